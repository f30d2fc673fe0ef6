/*
 * Keeps one calculator register. Typed characters build up in InputText, UpdateValue parses them
 * into Value, and every change goes through FormatValue into DisplayText and, when one is given,
 * the label. FormatValue fits any double into MaxDigits characters: it rounds the fraction to the
 * places left after the integer part and falls back to "Over" or "0".
 */
#include "app/CalcRegister.h"

#include <cmath>

#include <QLabel>

namespace {

// The significant digits of x (> 0) rounded to sig digits, without trailing
// zeros, and its decimal exponent (the number of digits before the point).
void splitDigits(double x, int sig, QString &digits, int &exponent)
{
    // Scientific notation gives exactly sig digits; for example, 1500 with sig 18 reads
    // "1.50000000000000000e+03", so digits ends as "15" and exponent as 4.
    const QString e = QString::number(x, 'e', qMax(0, sig - 1));
    const int at = int(e.indexOf(u'e'));
    digits = e.left(at);
    digits.remove(u'.');
    exponent = e.mid(at + 1).toInt() + 1;
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
}

} // namespace

TCalcRegister::TCalcRegister(QLabel *display, int maxDigits) : MaxDigits(maxDigits), m_display(display)
{
    SetDisplay(QStringLiteral("0"));
}

QString TCalcRegister::FormatValue(double value, int maxDigits)
{
    if (value == 0.0 || !std::isfinite(value))
        return value == 0.0 ? QStringLiteral("0") : QStringLiteral("Over");
    const bool negative = value < 0;
    // A minus sign takes one of the characters, so a negative value gets one digit fewer.
    const int room = maxDigits - (negative ? 1 : 0);
    const double x = std::fabs(value);
    QString digits;
    int e = 0;
    splitDigits(x, 18, digits, e);
    if (e > room)
        return QStringLiteral("Over");
    // Below 3 - room, not even one digit fits after "0." and the leading zeros. With room 10, 1e-8
    // (exponent -7) still shows as "0.00000001", but 1e-9 gives "0".
    if (e < 3 - room)
        return QStringLiteral("0");
    QString text;
    if (e <= 0) {
        // The room minus "0." minus the -e zeros after the point is what is left for significant
        // digits.
        const int sig = room + e - 2;
        if (sig <= 0)
            return QStringLiteral("0");
        splitDigits(x, sig, digits, e);
    }
    // This is not an else: rounding above can carry into the integer part, and that case is then
    // formatted as a whole number. For example, 0.9999999999 rounds to 1 at 8 digits and is shown
    // as "1".
    if (e > 0) {
        // One place is left for the point, unless the integer part fills the room.
        splitDigits(x, e >= room ? room : room - 1, digits, e);
        // Rounding can also add a digit: 9999999999.5 with room 10 becomes 1e10, exponent 11,
        // hence "Over".
        if (e > room)
            return QStringLiteral("Over");
        if (digits.size() > e)
            text = digits.left(e) + u'.' + digits.mid(e);
        else
            text = digits + QString(e - digits.size(), u'0');
    } else {
        text = QStringLiteral("0.") + QString(-e, u'0') + digits;
    }
    if (digits == u"0")
        return QStringLiteral("0");
    return negative ? u'-' + text : text;
}

void TCalcRegister::SetDisplay(const QString &text)
{
    DisplayText = text;
    if (m_display)
        m_display->setText(text);
}

void TCalcRegister::InputChar(QChar c)
{
    if (InputText.size() >= MaxDigits)
        return;
    const bool point = InputText.contains(u'.');
    if (c == u'.') {
        // A second point is ignored, and a leading point becomes "0.". The raw text is shown so
        // that a trailing point stays visible.
        if (!point)
            InputText = InputText.isEmpty() ? QStringLiteral("0.") : InputText + u'.';
        SetDisplay(InputText);
        return;
    }
    if (!c.isDigit())
        return;
    if (c == u'0') {
        // A lone "0" gets no second zero.
        if (InputText != u"0")
            InputText += c;
        // While zeros are typed after a point they stay visible.
        if (Value == 0.0 || point)
            SetDisplay(InputText);
        else
            UpdateValue();
        return;
    }
    // A first nonzero digit replaces the input while Value is 0 and there is no point (so "0"
    // becomes "7"); otherwise digits are appended.
    if (Value != 0.0 || point)
        InputText += c;
    else
        InputText = c;
    UpdateValue();
}

void TCalcRegister::Backspace()
{
    InputText.chop(1);
    UpdateValue();
}

void TCalcRegister::UpdateValue()
{
    bool ok = true;
    Value = InputText.isEmpty() ? 0.0 : InputText.toDouble(&ok);
    // An unreadable text is dropped so that the next digit starts afresh.
    if (!ok) {
        Value = 0.0;
        InputText.clear();
    }
    SetDisplay(FormatValue(Value, MaxDigits));
}

void TCalcRegister::SetValue(double value)
{
    Value = value;
    SetDisplay(FormatValue(Value, MaxDigits));
}

void TCalcRegister::Clear()
{
    InputText.clear();
    SetValue(0.0);
}

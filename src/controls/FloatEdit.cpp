/*
 * Edits one amount as text: SetValue writes its shortest form, while GetValue and storeText read
 * typed text back through Currency::fromString. The last good amount stays in m_value, so
 * unreadable text gives way to it.
 */
#include "controls/FloatEdit.h"

#include "controls/NumberText.h"
#include "engine/Utils.h"

using namespace Qt::StringLiterals;

TFloatEdit::TFloatEdit(QWidget *parent)
    : TNumberEdit(parent)
{
}

QString TFloatEdit::format(Currency value)
{
    QString t = value.toString(4);
    // Zeros are cut only after a point: a text of "12.5000" becomes "12.5", "3.0000" becomes "3",
    // and "100" keeps its zeros.
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}

void TFloatEdit::SetValue(Currency value)
{
    m_value = value;
    setText(format(value));
    emit valueSet();
}

Currency TFloatEdit::GetValue()
{
    bool ok = false;
    const Currency typed = Currency::fromString(text(), &ok);
    if (ok)
        m_value = typed;
    else
        SetValue(m_value);
    return m_value;
}

QString TFloatEdit::takesText() const
{
    return u"数を入れてください。"_s;
}

QString TFloatEdit::refusalOf(const QString &text) const
{
    const QString why = PlainAmountTextRefusal(this, text, takesText());
    if (!why.isEmpty())
        return why;
    bool ok = false;
    if (const Currency v = Currency::fromString(text, &ok); ok && pastBookDecimals(v))
        return BookDecimalsMessage(text);
    return TNumberEdit::refusalOf(text);
}

bool TFloatEdit::pastBookDecimals(Currency typed) const
{
    return m_bookAmount && IsPastBookDecimals(typed);
}

bool TFloatEdit::storeText(const QString &text)
{
    bool ok = false;
    const Currency v = Currency::fromString(text, &ok);
    // These are the same checks refusalOf makes first, so a text it would refuse leaves m_value as
    // it was.
    if (!ok || !PlainAmountTextRefusal(this, text, takesText()).isEmpty() || pastBookDecimals(v))
        return false;
    m_value = v;
    return true;
}

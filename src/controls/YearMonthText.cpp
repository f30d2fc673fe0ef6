/*
 * Turns what was typed in a year or month box into a TTypedPeriod. The digits are made plain and
 * trimmed, then parsed, then checked against the range, and an empty, unreadable or out-of-range
 * text gets a refusal naming the box. Years range over the book's first and last dates, and months
 * over 1 to 12.
 */
#include "controls/YearMonthText.h"

#include <QLineEdit>
#include <QRegularExpression>

#include "controls/NumberText.h"
#include "engine/DatModEvents.h"

using namespace Qt::StringLiterals;

int FirstBookYear()
{
    return FirstBookDate().year();
}

int LastBookYear()
{
    return LastBookDate().year();
}

void TakeEveryPeriodKey(QLineEdit *edit)
{
    edit->setValidator(new TPlainDigitsValidator(edit));
    // A length limit would drop the keys past it as silently as a validator.
    edit->setMaxLength(32767);
}

namespace {

TTypedPeriod readTyped(const QWidget *box, const QString &text, int first, int last, const QString &takes)
{
    const QString typed = PlainDigits(text).trimmed();
    TTypedPeriod read;
    if (typed.isEmpty()) {
        const QString caption = BoxCaption(box);
        // An empty text gets only what the box takes, prefixed with the box's caption when it has
        // one.
        read.refusal = caption.isEmpty() ? takes : caption + u"には"_s + takes;
        return read;
    }
    bool ok = false;
    // value is set even when the text is refused, so callers check taken() before using it.
    read.value = typed.toInt(&ok);
    // Digits too many for a number are a number past the limits all the same.
    static const QRegularExpression digits(u"^[+-]?[0-9]+$"_s);
    // A sign plus digits that toInt still rejects overflowed int, so "99999999999" is reported as
    // past the limits. Any other character makes the text unreadable.
    if (!ok && !digits.match(typed).hasMatch())
        read.refusal = UnreadableNumberMessage(box, typed, takes);
    else if (!ok || read.value < first || read.value > last)
        read.refusal = NumberPastLimitsMessage(box, typed, takes);
    return read;
}

} // namespace

TTypedPeriod ReadTypedYear(const QWidget *box, const QString &text)
{
    return readTyped(box, text, FirstBookYear(), LastBookYear(),
                     u"%1から%2までの年を入れてください。"_s.arg(FirstBookYear()).arg(LastBookYear()));
}

TTypedPeriod ReadTypedMonth(const QWidget *box, const QString &text)
{
    return readTyped(box, text, 1, 12, QString::fromUtf16(kMonthTakesText));
}

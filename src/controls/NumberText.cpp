/*
 * Turns text typed into the number boxes into plain digits, and builds the refusal messages those
 * boxes show. PlainDigits swaps full-width digits and signs one character for one, so
 * ReadQuantityText, EvalBalanceText and the validator all read the characters the user sees.
 * BoxCaption names a box by its buddy label, then by its accessible name, then by the nearest
 * label to its left on its line. The message builders put that caption in front of the typed text.
 */
#include "controls/NumberText.h"

#include <cmath>

#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

#include "engine/Utils.h"

using namespace Qt::StringLiterals;

QString PlainDigits(const QString &text)
{
    QString plain = text;
    for (QChar &c : plain) {
        const char16_t u = c.unicode();
        // The offset from the full-width zero is the digit: '５' is five past '０', so it becomes
        // '5'.
        if (u >= u'０' && u <= u'９')
            c = QChar(char16_t(u'0' + (u - u'０')));
        else if (u == u'－' || u == u'−')
            c = u'-';
        else if (u == u'＋')
            c = u'+';
        else if (u == u'．')
            c = u'.';
        else if (u == u'\u3000')
            c = u' ';
    }
    return plain;
}

namespace {

QString captionOf(const QLabel *label)
{
    QString caption = label->text();
    // An accelerator in parentheses goes first, so "金額(&A)" becomes "金額"; removing the lone
    // ampersands first would leave "(A)" behind.
    caption.remove(QRegularExpression(u"\\(&.\\)"_s));
    caption.remove(u'&');
    // A loop, so a caption ending in several colons loses them all.
    while (caption.endsWith(u'：') || caption.endsWith(u':'))
        caption.chop(1);
    return caption.trimmed();
}

} // namespace

QString BoxCaption(const QWidget *box)
{
    if (!box)
        return QString();
    const QWidget *window = box->window();
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    // A label tied to the box wins over any label placed near it, and the first one found is used.
    for (const QLabel *label : labels)
        if (label->buddy() == box)
            return captionOf(label);
    if (!box->accessibleName().isEmpty())
        return box->accessibleName();
    // Most of the dialogs set their captions beside the boxes without tying
    // them: the nearest label on the box's left, on its line.
    const QRect boxRect(box->mapTo(window, QPoint(0, 0)), box->size());
    const QLabel *nearest = nullptr;
    int nearestGap = 0;
    for (const QLabel *label : labels) {
        if (!label->isVisibleTo(window) || label->text().trimmed().isEmpty())
            continue;
        const QRect r(label->mapTo(window, QPoint(0, 0)), label->size());
        const int middle = r.center().y();
        // A label must end left of the box, and its vertical middle must fall within the box's
        // rows. For a box spanning x 100 to 200 and y 40 to 60, a label ending at x 90 with its
        // middle at y 50 is kept, with a gap of 10.
        if (r.right() > boxRect.left() || middle < boxRect.top() || middle > boxRect.bottom())
            continue;
        const int gap = boxRect.left() - r.right();
        if (!nearest || gap < nearestGap) {
            nearest = label;
            nearestGap = gap;
        }
    }
    return nearest ? captionOf(nearest) : QString();
}

namespace {

QString boxPrefix(const QWidget *box)
{
    const QString caption = BoxCaption(box);
    return caption.isEmpty() ? QString() : u"%1の"_s.arg(caption);
}

} // namespace

std::optional<double> ReadQuantityText(const QString &text)
{
    // Commas are dropped, so "1,000" reads as 1000. Text that converts to infinity or NaN is
    // refused.
    const QString plain = PlainDigits(text).remove(u',').trimmed();
    bool ok = false;
    const double quantity = plain.toDouble(&ok);
    if (!ok || !std::isfinite(quantity))
        return std::nullopt;
    return quantity;
}

QString UnreadableNumberMessage(const QWidget *box, const QString &typed, const QString &takes)
{
    return u"%1「%2」は数として読めません。%3"_s.arg(boxPrefix(box), typed.trimmed(), takes);
}

QString NumberPastLimitsMessage(const QWidget *box, const QString &typed, const QString &takes)
{
    return u"%1「%2」は入れられる範囲を超えています。%3"_s.arg(boxPrefix(box), typed.trimmed(), takes);
}

QString AmountRefusalMessage(const QWidget *box, const QString &typed, const QString &why)
{
    // A number the book holds fewer decimals of is a number all the same,
    // and its refusal already names it.
    if (why.contains(BookDecimalsRule()))
        return why;
    // A reason that names the amount rule means the number was readable but too large.
    return why.contains(AmountRule())
               ? NumberPastLimitsMessage(box, typed, u"\n"_s + why)
               : UnreadableNumberMessage(box, typed,
                                         u"\n%1\n金額は、数か 1000*2 のような式で、%2です。"_s.arg(why, AmountRule()));
}

QString PlainAmountTextRefusal(const QWidget *box, const QString &typed, const QString &takes)
{
    const QString why = PlainAmountRefusal(typed);
    if (!why.isEmpty())
        return AmountRefusalMessage(box, typed, why);
    bool number = false;
    (void)Currency::fromString(QString(typed).remove(u','), &number);
    return number ? QString() : UnreadableNumberMessage(box, typed, takes);
}

QString PlainBookAmountTextRefusal(const QWidget *box, const QString &typed, const QString &takes)
{
    const QString why = PlainAmountTextRefusal(box, typed, takes);
    // The book's decimals are checked only once the plain check has passed.
    return why.isEmpty() ? PlainBookAmountRefusal(typed) : why;
}

Currency EvalBalanceText(const QString &text, Currency shown, int taxCalcMode)
{
    // Full-width digits and signs are the ones they look like, as in every number box.
    const QString plain = PlainDigits(text);
    // Without the shown amount, a leading minus can only be the sign.
    const bool leadingMinus = plain.trimmed().startsWith(u'-');
    // With a leading minus, an empty Currency stands in for the shown amount, so "-1" is minus one
    // rather than the shown amount less one.
    return EvalBookAmount(plain, leadingMinus ? Currency() : shown, taxCalcMode);
}

QValidator::State TPlainDigitsValidator::validate(QString &text, int &) const
{
    // One character for one: the cursor stays where it was.
    text = PlainDigits(text);
    return Acceptable;
}

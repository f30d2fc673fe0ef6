#pragma once

#include <optional>

#include <QString>
#include <QValidator>

#include "platform/db/Currency.h"

class QWidget;

// What the number boxes share about the text typed into them.

// Digits typed in full width, as an input method commits them ("１５"), are
// the digits they look like; so are the full-width minus, plus and point.
// Any other character is left as it is, to be refused by the box.
QString PlainDigits(const QString &text);

// The box's name as its window shows it: the text of the label that names
// it, without its accelerator and colon; empty when no label names it.
QString BoxCaption(const QWidget *box);

// The refusal of a typed text the box cannot take: the box, what was typed
// and why, then what it takes ("0から20までの数を入れてください。").
QString UnreadableNumberMessage(const QWidget *box, const QString &typed, const QString &takes);
QString NumberPastLimitsMessage(const QWidget *box, const QString &typed, const QString &takes);

// The refusal of an amount typed into a box that the amount rules refused
// (`why`, as EvalAmountText threw it): past the limits when the rule is what
// refused it, a number of more decimals than the book holds as the book's
// rule said it (it names what was typed), else no number, with what an
// amount may be.
QString AmountRefusalMessage(const QWidget *box, const QString &typed, const QString &why);

// The refusal of a plain amount typed into a box that takes a number only
// (no expression): a number past the rule of every amount with the rule
// (AmountRefusalMessage), any other text as no number with `takes`; empty
// when the box can take the text.
QString PlainAmountTextRefusal(const QWidget *box, const QString &typed, const QString &takes);
// The same for a box whose number becomes one of the book's amounts: a
// number of more decimals than the book's currency holds is refused too
// (BookDecimalsMessage).
QString PlainBookAmountTextRefusal(const QWidget *box, const QString &typed, const QString &takes);

// An amount typed into a box that holds a value of its own (an account's
// opening balance, a scheduled card's amount) rather than a figure to be
// worked on: a leading minus is the number's sign ("-1" is minus one), as a
// user typing a negative value over the shown one or into an empty box means
// it; "+", "*" and "/" in front still work on `shown` ("*2" doubles it), and
// an operator written after the shown amount works as written ("1,000-1" is
// 999); full-width digits are digits. Read as the book keeps it, by EvalBookAmount (a number of more
// decimals than the book holds refused, a computation rounded by the book's
// rule taxCalcMode); throws as that does, with its reasons.
Currency EvalBalanceText(const QString &text, Currency shown, int taxCalcMode);

// A quantity typed (an item's 数量): a number, full-width digits and
// thousands separators read as PlainDigits reads them; nullopt for any
// other text, which the caller refuses naming it.
std::optional<double> ReadQuantityText(const QString &text);

// The validator of the number boxes built on a line edit: full-width digits
// become digits as they come in, typed, committed by an input method, pasted
// or dropped; no character is ever dropped, so that what is no number stays
// on screen to be refused when the typing ends, never read as another number.
class TPlainDigitsValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &text, int &pos) const override;
};

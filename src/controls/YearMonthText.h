#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// What the year and month boxes share, a plain line edit or an editable list
// of years: the number is read when the typing ends (Enter, the box left),
// never at each key, so the "1" of a "12" never moves a page to January.
// Full-width digits are the digits they look like, and a key the box cannot
// take (a letter, a minus, a slash) stays on screen so the whole text is
// refused with the reason; cut to the keys it could take, "26/13/01" would
// have been read as the year 2613 or the month 26 without a word.

// The years the boxes take: those of the book's dates (1980 to 2079). A year
// outside them would show no figures, and nothing typed under it could be
// stored as that year.
int FirstBookYear();
int LastBookYear();

// Readies the line edit of a year or month box (an editable list's own too):
// full-width digits become digits as they come in, no key is dropped and no
// length cuts what is typed.
void TakeEveryPeriodKey(QLineEdit *edit);

// A year or month read from what was typed: the number, or the refusal that
// names the box, what was typed and what the box takes.
struct TTypedPeriod
{
    int value = 0;
    QString refusal;
    bool taken() const { return refusal.isEmpty(); }
};

// What a month box takes, as its refusals end.
inline constexpr char16_t kMonthTakesText[] = u"1から12までの月を入れてください。";

// A year of the book's years.
TTypedPeriod ReadTypedYear(const QWidget *box, const QString &text);
// A month from 1 to 12.
TTypedPeriod ReadTypedMonth(const QWidget *box, const QString &text);

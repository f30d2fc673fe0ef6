#pragma once

#include <QDate>
#include <QString>

// A date typed as a household user writes it on a slip: month and day only
// ("12/8", "1/5"). It means that day in the month the slip is for, so the
// year is the one that puts it in the period start..end, or, where no year
// does, next to it (1/5 on a December slip is the 5th of January after).
// The text of the whole date ("2026/12/08") the journal's date rule reads;
// any other text is given back as typed, for the rule to read or refuse.
QString CompleteMonthDay(const QString &typed, const QDate &start, const QDate &end);

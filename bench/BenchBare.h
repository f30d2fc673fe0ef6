#pragma once

#include <QDate>
#include <QList>
#include <QString>

class Database;

// The bare SQL of what a click shows: the plain statements an engineer would
// write by hand for the same figures and lines (never the program's own
// statements), read to the last row. Each is tried through the journal's
// index by date, through the index an engineer would add for the figures
// (by code pair, covering what the balances read, when the book has it; see
// BenchBooks::withEngineerIndexes) and as a plain scan of the table, twice
// each in turns, and the fastest counts. Figures the book keeps totals of
// (a year by month and code, what lies before it) are also read from those
// totals, and the faster of the two ways counts: a verdict against a slow
// statement would say nothing.
struct BareTime
{
    enum Plan { Scan = 0, DateIndex = 1, PairIndex = 2, KeptTotals = 3 };
    double ms = 0;
    Plan plan = DateIndex; // of the longest statement
};

namespace Bare {

// The journal page's month: the sums per day and category of the page's side,
// the month's budgets of that side, and the lines of the day and category shown.
BareTime journalMonth(Database &db, const QDate &start, const QDate &end, bool expense, const QDate &day, int code);
// A day and category of the journal page: its lines with their names, and
// the day's diary.
BareTime journalDay(Database &db, const QDate &day, int code, bool expense);
// The budget page: both months' budgets and both months' actuals of both sides.
BareTime budgetMonths(Database &db, const QDate &kako, const QDate &ima);
// The passbook page: every account's balance before, inside and after the
// month in one grouped scan by code pair, and the register's lines with names.
BareTime balances(Database &db, const QDate &monthStart, const QDate &monthEnd, const QDate &from, const QDate &to,
                  const QList<int> &codes);
// A year by month and category: the expense side, the income side or both
// codes of a line (the annual table and the income against expense chart).
enum class Side { Expense, Income, Pair };
BareTime year(Database &db, int year, Side side);
// The year by month and code pair, and every line before it by code pair:
// the figures of running balances.
BareTime yearWithCarry(Database &db, int year);
// A budget chart: one side's budgets and actuals of a month.
BareTime budgetMonth(Database &db, const QDate &month, bool expense);
// The diary days holding a text, newest first.
BareTime diarySearch(Database &db, const QString &text);
// The diary texts of the days a month's page shows.
BareTime diaryMonth(Database &db, const QDate &from, const QDate &to);
// The names the extraction page lists: categories, items, shops and persons.
BareTime nameLists(Database &db);
// The extraction of a category's lines in a period, with names, and their total.
BareTime extraction(Database &db, const QDate &start, const QDate &end, int expenseCode);
// The scheduled entries page: the cards and the lines of one card with names.
BareTime reserveCard(Database &db, int receiptNo);

} // namespace Bare

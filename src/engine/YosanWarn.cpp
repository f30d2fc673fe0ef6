/*
 * Holds one month's category budgets for one side, read from the Yosan table into rows that follow
 * the side's category cache. It computes budget rates and a pace figure from those rows.
 * LoadBudget fills the rows and the two totals; the rate and pace functions only read those totals
 * or their arguments.
 */
#include "engine/YosanWarn.h"

#include <algorithm>

#include <QHash>
#include <QVariant>

#include "engine/Book.h"
#include "engine/BookData.h"
#include "engine/HimokuCache.h"
#include "engine/SimeDate.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

TYosanWarn::TYosanWarn(THimokuKind kind)
    : Kind(kind)
{
}

void TYosanWarn::LoadBudget(const TBook &book, int year, int month, int monthShift)
{
    // Without an open database the rows still follow the cache, each with a zero budget, so row
    // indexes keep matching the table.
    if (book.data && book.data->DataOpen && book.data->MainDatabase.isOpen()) {
        LoadBudget(book, book.data->MainDatabase, year, month, monthShift);
        return;
    }
    Year = uint16_t(year);
    Month = uint16_t(month);
    WarnTotal = Currency();
    Total = Currency();
    Rows.clear();
    for (const THimokuData &h : (Kind == THimokuKind::Income ? book.caches->IriHimokuArray : book.caches->DeruHimokuArray))
        Rows << TYosanWarnRec{h.Code, h.YosanWarn, Currency()};
}

void TYosanWarn::LoadBudget(const TBook &book, Database &db, int year, int month, int monthShift)
{
    Year = uint16_t(year);
    Month = uint16_t(month);
    int calYear = 0;
    int calMonth = 0;
    // The fiscal month is turned into the calendar month, and the budget rows are keyed by that
    // month's first day.
    NendoToCalendar(year, month, book.values->CurSimeTuki, book.values->CurShiftNendo, monthShift, calYear, calMonth);
    const QDate budgetDate(calYear, calMonth, 1);
    WarnTotal = Currency();
    Total = Currency();
    Rows.clear();
    const THimokuArray &cache = Kind == THimokuKind::Income ? book.caches->IriHimokuArray : book.caches->DeruHimokuArray;
    for (const THimokuData &h : cache)
        Rows << TYosanWarnRec{h.Code, h.YosanWarn, Currency()};
    if (Rows.isEmpty() || !budgetDate.isValid())
        return;

    // One read of the month's budget rows in stored order; the first row of a
    // code is the one a locate would find. BUNRUI is not compared.
    QHash<int, Currency> budgets;
    Statement st(db, u"SELECT HIMOKUCODE, KINGAKU FROM Yosan WHERE RECDATE = ? ORDER BY rowid"_s);
    st.bind(1, budgetDate);
    while (st.next()) {
        if (st.isNull(0))
            continue;
        const int code = int(st.intValue(0));
        // A null amount counts as 0, and later rows of the same code are ignored.
        if (!budgets.contains(code))
            budgets.insert(code, st.isNull(1) ? Currency() : Currency::fromDouble(st.doubleValue(1)));
    }
    for (TYosanWarnRec &r : Rows) {
        // A category with no row gets a default Currency, which is 0.
        r.Yosan = budgets.value(r.Code);
        if (r.Warn)
            WarnTotal += r.Yosan;
        Total += r.Yosan;
    }
}

int TYosanWarn::BudgetRate(Currency amount, Currency budget)
{
    if (budget.isZero())
        return 0;
    // Example: 1234 against 5000 is 24.68, shown as 25; -1234 against 5000 gives -25.
    return int(RoundHalfAway(amount.toDouble() / budget.toDouble() * 100.0));
}

int TYosanWarn::TotalRate(Currency monthTotal) const
{
    return BudgetRate(monthTotal, Total);
}

double TYosanWarn::Pace(Currency warnAmount, const QDate &periodStart, const QDate &periodEnd,
                        const QDate &today) const
{
    return BudgetPace(warnAmount, WarnTotal, periodStart, periodEnd, today);
}

double TYosanWarn::BudgetPace(Currency warnAmount, Currency warnBudget, const QDate &periodStart,
                              const QDate &periodEnd, const QDate &today)
{
    // A zero or negative budget, a missing date or a reversed period gives 0 instead of a
    // division.
    if (warnBudget <= Currency() || !periodStart.isValid() || !periodEnd.isValid() || periodEnd < periodStart)
        return 0.0;
    const qint64 g = periodStart.daysTo(periodEnd) + 1;
    qint64 h = g;
    if (today.isValid() && today >= periodStart)
        h = std::min(g, periodStart.daysTo(today) + 1);
    // March 1 to 31 with today March 10 gives g = 31 and h = 10; 40000 spent of a 100000 warning
    // budget is 40000 / 32258.06 x 100, about 124.
    return warnAmount.toDouble() / (warnBudget.toDouble() * double(h) / double(g)) * 100.0;
}

#pragma once

#include <cstdint>

#include <QDate>
#include <QList>
#include <QString>

#include "engine/Book.h"
#include "engine/BookCodes.h"
#include "engine/HimokuCache.h"
#include "platform/db/Currency.h"

class Database;

// Budget (予算) and actual (実績) of one category for two accounting months:
// the current month (今) shown and a past month (過去) chosen for comparison.
struct TYosanJissekiRec
{
    int32_t Code = 0;
    QString Name;
    Currency KakoYosan;
    Currency KakoJisseki;
    Currency ImaYosan;
    Currency ImaJisseki;
};
using TYosanJissekiArray = QList<TYosanJissekiRec>;

// Budgets and actuals of every income and expense category of the open book.
// Row i of a side is entry i of the book's income or expense cache, so the
// caches must be loaded before a computation. A side is named by the kind of
// its categories, THimokuKind::Income or THimokuKind::Expense.
//
// A computation reads only what it shows: one grouped query on "Yosan.db" for
// the budget months, and the actuals from the totals the book keeps (the
// months' rows, and the lines of a month a closing day cuts, through the
// journal's date index); where those are not in place, one grouped query per
// side and month on the journal over the closing period, through the date
// index. The journal is never walked, however large the book.
//
// The figures stay as the last computation left them; nothing recomputes by
// itself when the journal or the budgets change.
class TYosanJissekiData
{
public:
    // Figures only, as a copy holds them; computing needs the book.
    TYosanJissekiData();
    // The figures of this book: its categories and accounting months. The
    // current month starts as the book's current year and month, and is the
    // figures' own from then on: computing never writes the book's values,
    // which other figures and pages share.
    explicit TYosanJissekiData(const TBook &book);

    TYosanJissekiArray IriRows;
    TYosanJissekiArray DeruRows;
    int32_t KakoYear = 0;   // fiscal year of the past month
    int32_t KakoMonth = 0;
    // Scheduled lines (RESERVED True) count as actuals. A line whose RESERVED
    // is empty is booked and always counts.
    bool IncludeReserved = false;
    // Copy of the special-categories switch for the budget page; not read here.
    bool TokubetuShow = false;

    Currency IriKakoYosan;
    Currency IriKakoJisseki;
    Currency IriImaYosan;
    Currency IriImaJisseki;
    Currency DeruKakoYosan;
    Currency DeruKakoJisseki;
    Currency DeruImaYosan;
    Currency DeruImaJisseki;

    // First day of the calendar month under which the current month's income
    // (expense) budget is stored; the budget page compares it with the lock date.
    QDate IriImaDate;
    QDate DeruImaDate;

    // The current month (fiscal year and month): the last one computed, or
    // the one the figures started from.
    uint16_t GetImaYear() const { return m_imaYear; }
    uint16_t GetImaMonth() const { return m_imaMonth; }
    void SetImaYear(uint16_t year) { m_imaYear = year; }
    void SetImaMonth(uint16_t month) { m_imaMonth = month; }

    // Stores both months here, then recomputes both sides from the book.
    // Without a database argument the book object is read; with no
    // book open the rows are rebuilt with zero amounts. Engine errors
    // propagate; the amounts read so far stay.
    void ChangeMonths(int kakoYear, int kakoMonth, int imaYear, int imaMonth);
    void ChangeMonths(Database &db, int kakoYear, int kakoMonth, int imaYear, int imaMonth);
    // ChangeMonths with the stored past month.
    void ChangeImaMonth(int year, int month);
    void ChangeImaMonth(Database &db, int year, int month);
    // ChangeMonths with the stored current month.
    void ChangeKakoMonth(int year, int month);
    void ChangeKakoMonth(Database &db, int year, int month);

    // Only the current month of one side, for a picture of that side: the
    // past month and the other side stay at zero (a kind that is neither
    // side leaves both at zero). Stores the current month like ChangeImaMonth.
    void ChangeImaSide(int year, int month, THimokuKind side);
    void ChangeImaSide(Database &db, int year, int month, THimokuKind side);

    // GetRows hands out the rows of the last computation (an implicitly
    // shared copy: cheap, and unaffected by the next computation); a kind
    // that is neither side leaves rows as it was, and has no rows to count.
    void GetRows(THimokuKind side, TYosanJissekiArray &rows) const;
    int RowCount(THimokuKind side) const;

private:
    struct Window
    {
        QDate start;
        QDate end;
        bool valid() const { return start.isValid() && end.isValid(); }
    };

    // Computes the windows whose bits are set in windowMask (1 << IriKako and
    // so on); the others stay at zero.
    void compute(Database &db, int kakoYear, int kakoMonth, int imaYear, int imaMonth, unsigned windowMask);
    void rebuildRows();
    // The row of a category code on one side, -1 for none.
    static int rowOf(const QList<std::pair<int, int>> &index, int code);
    void addBudgets(Database &db, const Window windows[4]);
    void addActuals(Database &db, const Window windows[4]);
    // The actuals from the totals the book keeps; false, with nothing added,
    // when they are not in place.
    bool addKeptActuals(Database &db, const Window windows[4]);
    void sumTotals();

    // The current month, kept here rather than in the book's values: the
    // budget page and the chart each compute their own figures.
    uint16_t m_imaYear = 0;
    uint16_t m_imaMonth = 0;
    // Each side's rows by category code, sorted by code: the figures of a
    // month come as a few hundred rows, each looked up on both sides, and
    // walking the category caches for each of them would visit every
    // category of the side once per row.
    QList<std::pair<int, int>> m_iriIndex;
    QList<std::pair<int, int>> m_deruIndex;
    // The category caches the rows were built from.
    TBook m_book;
    THimokuArray m_iriSource;
    THimokuArray m_deruSource;
};

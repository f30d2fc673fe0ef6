#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include "platform/db/Currency.h"

class Database;

// Every per-column array of a row has this many places. Index 0 is what lies
// before the span, 1 .. ColCount-1 the months (or years), ColCount the whole
// span; the places past ColCount are unused in yearly mode.
constexpr int NenSyukeiPlaces = 14;

// One column's dates; both days belong to the period.
struct TNenSyukeiPeriod
{
    QDate StartDate;
    QDate EndDate;
    int SimeBi = 0; // closing day of the month (monthly accounting-month mode)
};

// One row: a category, an account or a summary.
struct TNenSyukeiRec
{
    int32_t Code = 0;
    QString Name;
    bool Karigata = false;
    uint8_t Bunrui = 0;
    Currency Syokizan;
    std::array<TNenSyukeiPeriod, NenSyukeiPlaces> Periods;
    std::array<TNenSyukeiPeriod, NenSyukeiPlaces> ZenPeriods;
    std::array<Currency, NenSyukeiPlaces> Kingaku{};
    std::array<Currency, NenSyukeiPlaces> ZenKingaku{};
    std::array<double, NenSyukeiPlaces> Hiritu{};
    std::array<Currency, NenSyukeiPlaces> Ruikei{};
    std::array<Currency, NenSyukeiPlaces> ZenRuikei{};
    std::array<double, NenSyukeiPlaces> RuikeiHiritu{};
};
using TNenSyukeiArray = QList<TNenSyukeiRec>;

// What a computation covers. Whole: every figure of the rows. Movements: the
// income and expense categories' amounts inside the shown span and their sums
// (all that the chart's income, expense and balance contents draw): the
// journal is read for the shown span alone, and the accounts, what lies
// before the span and the year before stay at zero.
enum class TNenSyukeiScope { Whole, Movements };

// Annual totals of every visible income category, expense category and account
// for the twelve months of a fiscal year (or ten fiscal years), the same figures
// one year earlier, whole-span totals, running totals, four summary rows and
// year-on-year ratios. The annual page and the chart page read their figures
// here and keep their switches and filters here, so both show the same mode.
//
// Which rows take part is decided by the category caches alone (special rows
// only while the 特別 switch is on); a line counts only through codes found in
// them. Row i of a kind is entry i of its cache.
//
// The buckets of a computation are the pieces the period edges of the three
// groups and both spans cut the calendar into, the first one everything
// before; each bucket then lands in its period of every group and span. Sums
// are exact counts of ten-thousandths. The amounts come from the totals the
// book keeps of its journal (engine/JournalStretches.h): a few rows per code
// and year before the spans, whatever the book's age, and the lines of the
// months a period edge cuts. Quantities and filtered lines are added up from
// the lines themselves: one grouped query through the date index per code
// pair, what lies before the span read once and kept for the next
// computations (see Carry).
class TNenSyukeiData
{
public:
    TNenSyukeiData();

    TNenSyukeiArray IriRows;
    TNenSyukeiArray DeruRows;
    TNenSyukeiArray KouzaRows;
    TNenSyukeiArray SumRows; // 収入合計, 支出合計, 口座, 収支合計

    bool IncludeReserved = false;
    int32_t PersonCode = 0;
    int32_t KouzaCode = 0;
    bool Getuji = true;
    int32_t ColCount = 13;
    bool Getudo = true;
    bool ZenNenHi = false; // display switch of the pages
    bool Hassei = true;    // display switch of the pages
    std::array<QString, NenSyukeiPlaces> ColTitles;
    int32_t ShopCode = 0;
    int32_t HinmeiCode = 0;
    bool Suryou = false;
    int32_t HimokuCode = 0;
    QString HinmeiText;
    QString PersonText;
    QString ShopText;
    QString KouzaText;
    QString HimokuText;
    bool JyoukenOn = false;

    // Recomputes everything for the fiscal year from the data module's book
    // (with no book open, the rows are rebuilt with zero amounts). Engine errors
    // propagate.
    void Calculate(int year, TNenSyukeiScope scope = TNenSyukeiScope::Whole);
    void Calculate(Database &db, int year, TNenSyukeiScope scope = TNenSyukeiScope::Whole);
    // What the last computation covered.
    TNenSyukeiScope Scope = TNenSyukeiScope::Whole;

    // Monthly (13) or yearly (11) columns; nothing is recomputed.
    void SetGetuji(bool value);
    // The year shown is the program-wide CurYear.
    uint16_t GetYear() const;
    void SetYear(uint16_t year);

    // Kind 1 income, 2 expense, 3 accounts: the rows of the last computation
    // (an implicitly shared copy); any other kind gives an empty array.
    void GetRows(int kind, TNenSyukeiArray &rows) const;
    const TNenSyukeiArray &Rows(int kind) const;
    // Kind 1..4: summary row kind-1. Any other kind throws "集計タイプが範囲外です。".
    void GetSum(int kind, TNenSyukeiRec &rec) const;
    // Kind 1..3: the number of rows; 4: the summary rows (4). Else the exception.
    int RowCount(int kind) const;

    // The column of a date in a span (0 before period 1); -1 when the date
    // lies after the last period or between two periods.
    static int FindPeriodIndex(const std::array<TNenSyukeiPeriod, NenSyukeiPlaces> &periods, int colCount,
                               const QDate &date);

    // Forgets the totals carried into the span that are kept between
    // computations. They need no forgetting when the book changes: a write
    // of this connection or a commit of another, a flush that opened the
    // book again, another book, each makes the next computation read them
    // afresh.
    void ForgetCarry();

    // The first day a period 0 covers.
    static const QDate &EarliestDate();
    // An empty summary span (no row in its group) keeps start after end, both
    // formattable.
    static const QDate &EmptySpanStart();
    static const QDate &EmptySpanEnd();

private:
public:
    // A day's sum of one code pair kept in the carry.
    struct CarryDay
    {
        qint64 Day = 0; // Julian day
        int Kari = 0;
        int Kasi = 0;
    };

private:
    // What the computations read of the journal, kept for the next ones:
    // totals per (debit, credit) code pair of every line before UpTo (the
    // first day of a month), and per day and pair from UpTo to ReadTo. Most
    // of a long book lies before the spans, and a year is read again by
    // every computation near it. A later computation with the same
    // conditions on the same, unchanged connection (the same opening, no
    // write by it, no commit by another) reads only the days it lacks: none
    // for the same year, a year for the year before or after. Pages that are
    // shown again keep it: a visit after other pages reads nothing before
    // the span.
    struct Carry
    {
        bool Valid = false;
        quint64 Opening = 0; // the connection's opening number
        QString Path;
        qint64 DataVersion = -1;
        qint64 Changes = -1;
        QString Key;
        QDate UpTo;
        QDate ReadTo;
        QHash<QPair<int, int>, qint64> Sums;
        QList<std::pair<CarryDay, qint64>> Daily;
    };
    Carry m_carry;
    // The days of the last span read for its movements alone (no totals
    // before it), on the same terms as the carry.
    Carry m_span;

    void rebuildRows();
    void buildTitles(int year);
    void buildPeriods(Database *db, int year);
    void sumJournal(Database &db);
    // The buckets from firstBucket on, between the sorted edges, from the
    // book's kept totals, each through add(row, group, bucket, amount);
    // false when the book has none in place.
    bool sumKeptTotals(Database &db, const QList<QDate> &edges, int firstBucket,
                       const std::function<void(TNenSyukeiRec &, int, int, Currency)> &add);
    void finish();
};

// The one calculator of the program, alive for the whole run.
extern TNenSyukeiData NenSyukeiData;

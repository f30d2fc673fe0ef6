#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "engine/Book.h"
#include "engine/BookCodes.h"
#include "engine/BookStamp.h"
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

using TNenSyukeiPeriodArray = std::array<TNenSyukeiPeriod, NenSyukeiPlaces>;

// The periods of a row's columns, read as an array (Periods[i].StartDate).
// Every row of a group has the same ones, so the rows share one copy: a book
// of a few hundred categories would otherwise keep, and write at every
// computation, hundreds of copies of them.
class TNenSyukeiPeriods
{
public:
    // Every period empty (invalid dates).
    TNenSyukeiPeriods();
    explicit TNenSyukeiPeriods(const TNenSyukeiPeriodArray &periods);
    const TNenSyukeiPeriod &operator[](int i) const { return (*m_periods)[size_t(i)]; }
    const TNenSyukeiPeriodArray &array() const { return *m_periods; }

private:
    std::shared_ptr<const TNenSyukeiPeriodArray> m_periods;
};

// One row: a category, an account or a summary.
struct TNenSyukeiRec
{
    int32_t Code = 0;
    QString Name;
    bool Karigata = false;
    uint8_t Bunrui = 0;
    Currency Syokizan;
    TNenSyukeiPeriods Periods;
    TNenSyukeiPeriods ZenPeriods;
    std::array<Currency, NenSyukeiPlaces> Kingaku{};
    std::array<Currency, NenSyukeiPlaces> ZenKingaku{};
    std::array<double, NenSyukeiPlaces> Hiritu{};
    std::array<Currency, NenSyukeiPlaces> Ruikei{};
    std::array<Currency, NenSyukeiPlaces> ZenRuikei{};
    std::array<double, NenSyukeiPlaces> RuikeiHiritu{};
};
using TNenSyukeiArray = QList<TNenSyukeiRec>;

// The summary rows of the annual totals, in the order SumRows holds them:
// the income and the expense categories' totals, the accounts' (assets less
// liabilities) and the balance of income less expense.
enum class TNenSyukeiSum : uint8_t { Income, Expense, Accounts, Balance };

// What a computation covers. Whole: every figure of the rows. Movements: the
// income and expense categories' amounts inside the shown span and their sums
// (all that the chart's income, expense and balance contents draw): the
// journal is read for the shown span alone, and the accounts, what lies
// before the span and the year before stay at zero.
enum class TNenSyukeiScope { Whole, Movements };

// What the 集計 and グラフ pages switch and filter, handed to a computation as
// a value. The two display switches only travel with the figures: the
// computation itself never reads them.
struct TNenSyukeiSwitches
{
    bool IncludeReserved = false;
    bool Getuji = true; // monthly columns; else ten fiscal years
    bool Getudo = true; // accounting months; else calendar months
    bool ZenNenHi = false; // display: ratio to the year before
    bool Hassei = true;    // display: each period's own figures, not running totals
    bool Suryou = false;   // quantities instead of amounts
    // The conditions bar: a code of 0 means no condition on that field.
    bool JyoukenOn = false;
    int32_t HimokuCode = 0;
    int32_t HinmeiCode = 0;
    int32_t ShopCode = 0;
    int32_t PersonCode = 0;
    int32_t KouzaCode = 0;
    // The filter boxes' texts as chosen, for a page that shows them again.
    QString HimokuText = DefaultText();
    QString HinmeiText = DefaultText();
    QString ShopText = DefaultText();
    QString PersonText = DefaultText();
    QString KouzaText = DefaultText();

    // The number of columns of the figures: 13 monthly, 11 yearly.
    int ColumnCount() const { return Getuji ? 13 : 11; }
    // What a filter box shows while it chooses nothing.
    static QString DefaultText();
};

// The conditions bar's filters (codes of 0 filter nothing) as conditions of a
// statement on the journal's columns, each qualified by `prefix` ("M." or
// none): the totals and the lines listed behind a cell filter alike.
QStringList JyoukenConditions(int himoku, int hinmei, int shop, int person, int kouza,
                              const QString &prefix = QString());

// Annual totals of every visible income category, expense category and account
// for the twelve months of a fiscal year (or ten fiscal years), the same figures
// one year earlier, whole-span totals, running totals, four summary rows and
// year-on-year ratios. Each page (and each print or test) keeps its own
// calculator and hands it the switches the user set.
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
    // Figures only, as a copy holds them; computing needs the book.
    TNenSyukeiData() = default;
    // The figures of this book: its categories and its accounting months.
    explicit TNenSyukeiData(const TBook &book) : m_book(book) {}

    TNenSyukeiArray IriRows;
    TNenSyukeiArray DeruRows;
    TNenSyukeiArray KouzaRows;
    TNenSyukeiArray SumRows; // 収入合計, 支出合計, 口座, 収支合計 (TNenSyukeiSum)

    // The switches of the last computation (or, before one, of the next).
    TNenSyukeiSwitches Switches;
    int32_t ColCount = 13;
    std::array<QString, NenSyukeiPlaces> ColTitles;
    // The fiscal year of the last computation.
    int Year = 0;

    // Recomputes everything for the fiscal year from the book with these
    // switches (with no book, db null, the rows are rebuilt with zero
    // amounts). Engine errors propagate.
    void Calculate(Database *db, int year, const TNenSyukeiSwitches &switches,
                   TNenSyukeiScope scope = TNenSyukeiScope::Whole);
    // The same with the switches as they stand.
    void Calculate(Database &db, int year, TNenSyukeiScope scope = TNenSyukeiScope::Whole);
    // What the last computation covered.
    TNenSyukeiScope Scope = TNenSyukeiScope::Whole;

    // Monthly (13) or yearly (11) columns; nothing is recomputed.
    void SetGetuji(bool value);

    // The income, expense or account rows of the last computation (an
    // implicitly shared copy); None gives an empty array.
    void GetRows(THimokuKind kind, TNenSyukeiArray &rows) const;
    const TNenSyukeiArray &Rows(THimokuKind kind) const;
    // A summary row; before a computation (or for a value outside the
    // enumeration) it throws "集計タイプが範囲外です。".
    void GetSum(TNenSyukeiSum sum, TNenSyukeiRec &rec) const;
    // The summary row of a kind's rows (the accounts' for Account); None throws.
    static TNenSyukeiSum SumOf(THimokuKind kind);
    // The number of income, expense or account rows; None throws.
    int RowCount(THimokuKind kind) const;

    // The column of a date in a span (0 before period 1); -1 when the date
    // lies after the last period or between two periods.
    static int FindPeriodIndex(const TNenSyukeiPeriodArray &periods, int colCount, const QDate &date);

    // Forgets what is kept between computations: the last figures and the
    // totals carried into the span. Neither needs forgetting when the book
    // changes: a write by any road, another opening or another book each
    // makes the next computation read afresh (BookStamp.h).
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
    // What the figures in the rows were computed from. A computation from
    // the same state of the book, for the same year, switches, accounting
    // months and categories, keeps them as they are: a page shown again, or
    // another content of the chart, reads nothing. Figures of the whole
    // serve a computation of the movements alone, which they include.
    struct Made
    {
        TBookStamp stamp;
        int year = 0;
        TNenSyukeiScope scope = TNenSyukeiScope::Whole;
        TNenSyukeiSwitches switches;
        int simeTuki = 0;
        int shiftNendo = 0;
        QByteArray categories;
    };
    // The categories the figures are made of: the rows of the three kinds
    // and the closing settings of their group rows.
    QByteArray categoriesKey() const;
    bool stillMade(const TBookStamp &stamp, int year, TNenSyukeiScope scope, const QByteArray &categories) const;
    TBook m_book;
    std::optional<Made> m_made;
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

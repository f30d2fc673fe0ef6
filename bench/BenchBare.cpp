#include "BenchBare.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <malloc.h>

#include <QElapsedTimer>
#include <QStringList>

#include "platform/db/Database.h"
#include "platform/system/Exception.h"

using namespace Qt::StringLiterals;

namespace {

// Amounts are REAL in the book; summed as exact ten-thousandths, as any
// careful report sums money.
const QString Amount = u"SUM(CAST(ROUND(M.KINGAKU * 10000) AS INTEGER))"_s;
const QString Booked = u"COALESCE(M.RESERVED, 0) = 0"_s;
const QString Names = u"LEFT JOIN HinmeiMast H ON H.CODE = M.HINMEICODE LEFT JOIN ShopMast S ON S.CODE = M.SHOPCODE "
                      "LEFT JOIN Person P ON P.CODE = M.PERSONCODE"_s;

QString iso(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

const QString DateIndex = u"Master_RECDATE"_s;

// Every row and every column read, as a page reads what it shows.
void drain(Database &db, const QString &sql, const QVariantList &params = {})
{
    Statement st(db, sql);
    for (int i = 0; i < params.size(); ++i)
        st.bind(i + 1, params.at(i));
    const int columns = st.columnCount();
    while (st.next())
        for (int c = 0; c < columns; ++c)
            (void)st.value(c);
}

double timed(const std::function<void()> &run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The statements of one figure set, each timed as the engineer would pick
// it: with the journal (the table "Master M", "%J" in the text) read through
// the index named and as a plain scan, each twice in turns from the state the
// click left, the faster plan counting. A plan the engine cannot make with
// that index counts as not tried. Statements on other tables are timed as
// they are.
class BareClock
{
public:
    explicit BareClock(Database &db)
        : m_db(db), m_pairIndex(db.scalar(u"SELECT 1 FROM sqlite_master WHERE name = 'Master_PAIR'"_s).isValid())
    {
    }
    // The values drained above leave the allocator hundreds of thousands of
    // small freed blocks; it would sort them back together at the program's
    // next larger allocation, inside the next click's time. They are given
    // back here, untimed: the program's clicks pay for their own garbage, not
    // for the benchmark's.
    ~BareClock() { malloc_trim(0); }

    void statement(const QString &sql, const QVariantList &params = {}, const QString &index = DateIndex,
                   const QString &table = u"Master M"_s)
    {
        if (!sql.contains(u"%J"_s)) {
            const double a = timed([&] { drain(m_db, sql, params); });
            const double b = timed([&] { drain(m_db, sql, params); });
            m_total += (a + b) / 2;
            return;
        }
        struct Tried
        {
            QString sql;
            BareTime::Plan plan;
            double ms = 0;
            bool possible = true;
        };
        std::vector<Tried> plans;
        const auto via = [&](const QString &how, BareTime::Plan plan) {
            QString text = sql;
            text.replace(u"%J"_s, table + how);
            plans.push_back({text, plan});
        };
        via(u" INDEXED BY "_s + index, BareTime::DateIndex);
        if (m_pairIndex && table.startsWith(u"Master"_s))
            via(u" INDEXED BY Master_PAIR"_s, BareTime::PairIndex);
        via(u" NOT INDEXED"_s, BareTime::Scan);
        for (int i = 0; i < 2; ++i) {
            for (Tried &t : plans) {
                if (!t.possible)
                    continue;
                try {
                    t.ms += timed([&] { drain(m_db, t.sql, params); });
                } catch (const EDatabaseError &) {
                    // The engine cannot use that index for the statement.
                    t.possible = false;
                }
            }
        }
        const Tried *best = nullptr;
        for (const Tried &t : plans)
            if (t.possible && (!best || t.ms < best->ms))
                best = &t;
        const double ms = best->ms / 2;
        m_total += ms;
        if (ms >= m_longest) {
            m_longest = ms;
            m_plan = best->plan;
        }
    }

    BareTime time() const { return {m_total, m_plan}; }
    // A statement on the totals the book keeps, timed as it is, under its own plan.
    void kept(const QString &sql, const QVariantList &params = {})
    {
        const double a = timed([&] { drain(m_db, sql, params); });
        const double b = timed([&] { drain(m_db, sql, params); });
        const double ms = (a + b) / 2;
        m_total += ms;
        if (ms >= m_longest) {
            m_longest = ms;
            m_plan = BareTime::KeptTotals;
        }
    }

private:
    Database &m_db;
    bool m_pairIndex = false;
    double m_total = 0;
    double m_longest = -1;
    BareTime::Plan m_plan = BareTime::DateIndex;
};

void dayLines(BareClock &clock, const QDate &day, int code, bool expense)
{
    clock.statement(u"SELECT M.*, H.NAME, S.NAME, P.NAME FROM %J %1 WHERE M.RECDATE = ?1 AND M.%2 = ?2 AND %3 "
                    "ORDER BY M.GYONO"_s.arg(Names, expense ? u"KARICODE"_s : u"KASICODE"_s, Booked),
                    {iso(day), code});
}

} // namespace

namespace Bare {

// The faster of two ways to the same figures.
BareTime faster(const BareTime &a, const BareTime &b)
{
    return a.ms <= b.ms ? a : b;
}

BareTime journalMonth(Database &db, const QDate &start, const QDate &end, bool expense, const QDate &day, int code)
{
    BareClock clock(db);
    clock.statement(u"SELECT M.RECDATE, M.%1, %2 FROM %J WHERE M.RECDATE BETWEEN ?1 AND ?2 AND %3 GROUP BY 1, 2"_s.arg(
                        expense ? u"KARICODE"_s : u"KASICODE"_s, Amount, Booked),
                    {iso(start), iso(end)});
    clock.statement(u"SELECT HIMOKUCODE, SUM(KINGAKU) FROM Yosan WHERE RECDATE = ?1 AND BUNRUI = ?2 GROUP BY 1"_s,
                    {iso(QDate(start.year(), start.month(), 1)), expense ? 2 : 1});
    dayLines(clock, day, code, expense);
    return clock.time();
}

BareTime journalDay(Database &db, const QDate &day, int code, bool expense)
{
    BareClock clock(db);
    dayLines(clock, day, code, expense);
    clock.statement(u"SELECT MEMO FROM Memo WHERE RECDATE = ?1"_s, {iso(day)});
    return clock.time();
}

BareTime budgetMonths(Database &db, const QDate &kako, const QDate &ima)
{
    BareClock clock(db);
    clock.statement(u"SELECT RECDATE, BUNRUI, HIMOKUCODE, SUM(KINGAKU) FROM Yosan WHERE RECDATE IN (?1, ?2) "
                    "GROUP BY 1, 2, 3"_s,
                    {iso(kako), iso(ima)});
    for (const QDate &month : {kako, ima})
        clock.statement(u"SELECT M.KARICODE, M.KASICODE, %1 FROM %J WHERE M.RECDATE BETWEEN ?1 AND ?2 AND %2 "
                        "GROUP BY 1, 2"_s.arg(Amount, Booked),
                        {iso(month), iso(month.addMonths(1).addDays(-1))});
    return clock.time();
}

BareTime balances(Database &db, const QDate &monthStart, const QDate &monthEnd, const QDate &from, const QDate &to,
                  const QList<int> &codes)
{
    QStringList list;
    for (int c : codes)
        list << QString::number(c);
    const QString in = list.isEmpty() ? u"NULL"_s : list.join(u',');
    const QString registerLines =
        u"SELECT M.*, H.NAME, S.NAME, P.NAME FROM %J %1 WHERE M.RECDATE BETWEEN ?1 AND ?2 "
        "AND (M.KARICODE IN (%2) OR M.KASICODE IN (%2)) AND %3 ORDER BY M.RECDATE, M.DATANO"_s.arg(Names, in, Booked);
    BareClock clock(db);
    // Before the month, inside it, after it, and after today: every balance
    // the overview shows, by code pair.
    clock.statement(u"SELECT M.KARICODE, M.KASICODE, (M.RECDATE >= ?1) + (M.RECDATE > ?2) + 2 * (M.RECDATE > ?3), "
                    "%1 FROM %J WHERE M.RECDATE IS NOT NULL AND %2 GROUP BY 1, 2, 3"_s.arg(Amount, Booked),
                    {iso(monthStart), iso(monthEnd), iso(QDate::currentDate())});
    clock.statement(registerLines, {iso(from), iso(to)});
    // The same balances from the totals kept by year and month, the lines
    // of today's month by day.
    BareClock kept(db);
    const QDate today = QDate::currentDate();
    kept.kept(u"SELECT CODE, SUM(KARIGAKU), SUM(KASIGAKU) FROM MasterTotals WHERE KIND = 0 AND PERIOD <> ?1 AND "
              "RESERVED = 0 GROUP BY CODE"_s,
              {today.year()});
    kept.kept(u"SELECT PERIOD, CODE, KARIGAKU, KASIGAKU FROM MasterTotals WHERE KIND = 1 AND PERIOD BETWEEN ?1 AND ?2 "
              "AND RESERVED = 0"_s,
              {today.year() * 100, today.year() * 100 + 99});
    kept.statement(u"SELECT M.RECDATE, M.KARICODE, M.KASICODE, M.KINGAKU FROM %J WHERE M.RECDATE BETWEEN ?1 AND ?2 "
                   "AND %1"_s.arg(Booked),
                   {iso(QDate(today.year(), today.month(), 1)), iso(today)});
    kept.statement(registerLines, {iso(from), iso(to)});
    return faster(clock.time(), kept.time());
}

// The same figures from the totals the book keeps of its journal: its rows
// by month and code (and those by year before it), and the lines its
// triggers noted since they were last added in.
BareTime keptYear(Database &db, int year, bool carry)
{
    BareClock clock(db);
    clock.kept(u"SELECT PERIOD, CODE, KARIGAKU, KASIGAKU FROM MasterTotals WHERE KIND = 1 AND PERIOD BETWEEN ?1 AND ?2 "
               "AND RESERVED = 0"_s,
               {year * 100 + 1, year * 100 + 12});
    if (carry)
        clock.kept(u"SELECT CODE, SUM(KARIGAKU), SUM(KASIGAKU) FROM MasterTotals WHERE KIND = 0 AND PERIOD < ?1 AND "
                   "RESERVED = 0 GROUP BY CODE"_s,
                   {year});
    clock.kept(u"SELECT RECDATE, KARICODE, KASICODE, KINGAKU * SIGN FROM MasterTotalsLog WHERE COALESCE(RESERVED, 0) = 0"_s);
    return clock.time();
}

BareTime year(Database &db, int year, Side side)
{
    const QString codes = side == Side::Expense ? u"M.KARICODE"_s
                          : side == Side::Income ? u"M.KASICODE"_s
                                                 : u"M.KARICODE, M.KASICODE"_s;
    const QString groups = side == Side::Pair ? u"1, 2, 3"_s : u"1, 2"_s;
    BareClock clock(db);
    clock.statement(u"SELECT substr(M.RECDATE, 6, 2), %1, %2 FROM %J WHERE M.RECDATE BETWEEN ?1 AND ?2 AND %3 "
                    "GROUP BY %4"_s.arg(codes, Amount, Booked, groups),
                    {iso(QDate(year, 1, 1)), iso(QDate(year, 12, 31))});
    return faster(clock.time(), keptYear(db, year, false));
}

BareTime yearWithCarry(Database &db, int year)
{
    BareClock clock(db);
    clock.statement(u"SELECT CASE WHEN M.RECDATE < ?1 THEN '' ELSE substr(M.RECDATE, 6, 2) END, M.KARICODE, "
                    "M.KASICODE, %1 FROM %J WHERE M.RECDATE <= ?2 AND %2 GROUP BY 1, 2, 3"_s.arg(Amount, Booked),
                    {iso(QDate(year, 1, 1)), iso(QDate(year, 12, 31))});
    return faster(clock.time(), keptYear(db, year, true));
}

BareTime budgetMonth(Database &db, const QDate &month, bool expense)
{
    BareClock clock(db);
    clock.statement(u"SELECT HIMOKUCODE, SUM(KINGAKU) FROM Yosan WHERE RECDATE = ?1 AND BUNRUI = ?2 GROUP BY 1"_s,
                    {iso(month), expense ? 2 : 1});
    clock.statement(u"SELECT M.%1, %2 FROM %J WHERE M.RECDATE BETWEEN ?1 AND ?2 AND %3 GROUP BY 1"_s.arg(
                        expense ? u"KARICODE"_s : u"KASICODE"_s, Amount, Booked),
                    {iso(month), iso(month.addMonths(1).addDays(-1))});
    return clock.time();
}

BareTime diarySearch(Database &db, const QString &text)
{
    BareClock clock(db);
    clock.statement(u"SELECT DATANO, RECDATE, MEMO FROM %J WHERE instr(MEMO, ?1) > 0 ORDER BY RECDATE DESC"_s, {text},
                    u"Memo_RECDATE"_s, u"Memo"_s);
    return clock.time();
}

BareTime diaryMonth(Database &db, const QDate &from, const QDate &to)
{
    BareClock clock(db);
    clock.statement(u"SELECT RECDATE, MEMO FROM %J WHERE RECDATE BETWEEN ?1 AND ?2"_s, {iso(from), iso(to)},
                    u"Memo_RECDATE"_s, u"Memo"_s);
    return clock.time();
}

BareTime nameLists(Database &db)
{
    BareClock clock(db);
    for (const char *table : {"Himoku", "HinmeiMast", "ShopMast", "Person"})
        clock.statement(u"SELECT CODE, NAME FROM %1 ORDER BY NAME"_s.arg(QLatin1StringView(table)));
    return clock.time();
}

BareTime extraction(Database &db, const QDate &start, const QDate &end, int expenseCode)
{
    BareClock clock(db);
    // The expense lines of the category, and the income lines, of the period.
    const QString expense = u"M.RECDATE BETWEEN ?1 AND ?2 AND M.KARICODE = ?3 AND %1"_s.arg(Booked);
    const QString income =
        u"M.RECDATE BETWEEN ?1 AND ?2 AND M.KASICODE IN (SELECT CODE FROM Himoku WHERE BUNRUI = 1) AND %1"_s.arg(Booked);
    for (const QString &where : {expense, income}) {
        const QVariantList params = where == expense ? QVariantList{iso(start), iso(end), expenseCode}
                                                     : QVariantList{iso(start), iso(end)};
        clock.statement(u"SELECT M.*, H.NAME, S.NAME, P.NAME FROM %J %1 WHERE %2 ORDER BY M.RECDATE"_s.arg(Names, where),
                        params);
        clock.statement(u"SELECT SUM(M.KINGAKU) FROM %J WHERE %1"_s.arg(where), params);
    }
    return clock.time();
}

BareTime reserveCard(Database &db, int receiptNo)
{
    BareClock clock(db);
    clock.statement(u"SELECT * FROM ReserveList ORDER BY DATANO"_s);
    // No card chosen (none of the kind shown): no lines.
    if (receiptNo != 0)
        clock.statement(u"SELECT M.*, H.NAME, S.NAME, P.NAME FROM %J %1 WHERE M.RECEIPTNO = ?1 ORDER BY M.RECDATE, M.GYONO"_s
                        .arg(Names),
                    {receiptNo}, u"Master_RECEIPTNO"_s);
    return clock.time();
}

} // namespace Bare

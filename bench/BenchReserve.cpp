/*
 * measure opens the child's book once and times four steps in turn through warmThenTime. generate
 * fills the session's line data set and cancels it, and bareGenerate inserts the planned lines
 * inside a transaction it rolls back. Both leave the book as it was, so each second run meets the
 * same book. collect and bareCollect then read the due lines through the auto-register form and
 * through its SQL alone. collect passes back the form's row count, which is reported with the
 * times.
 */
#include <stdexcept>

#include "BenchParts.h"
#include "session/DatMod.h"
#include "engine/Holidays.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/ReserveCard.h"
#include "engine/Vocabulary.h"
#include "journal/FormAutoRegister.h"
#include "platform/db/Database.h"
#include "platform/db/LocalSql.h"

using namespace Qt::StringLiterals;

// Scheduled entries on the book: ten years of a monthly card generated into
// the journal lines (next to the bare SQL that writes the same lines, rolled
// back), and the start-up's collection of due lines (next to the bare SQL of
// the same query read row by row). The due day is three months ahead, so that
// the book's scheduled lines are due.
namespace {

// Monthly from January of this year to December nine years on, which makes 10 × 12 = 120 months
// with amounts from 1000 to 1011 by month; receipt 999999 marks its lines.
TReserveCard tenYears()
{
    const QDate today = QDate::currentDate();
    TReserveCard c;
    c.ReceiptNo = 999999;
    c.Kind = 2;
    c.KariCode = 1;
    c.KasiCode = 2;
    c.Monthly = true;
    for (int m = 0; m < 12; ++m)
        c.MonthGaku[m] = Currency::fromInt(1000 + m);
    c.PostDate = 0;
    c.HolidayShift = 4;
    c.StartYear = today.year();
    c.StartMonth = 1;
    c.EndYear = today.year() + 9;
    c.EndMonth = 12;
    return c;
}

double generate()
{
    TMeisaiClientDataSet &lines = *benchBook().data->MeisaiClt;
    lines.close();
    // Opened on receipt 999999 alone, so the data set holds only this card's lines.
    lines.setCommandText(u"SELECT * FROM \"Master.db\" D WHERE (RECEIPTNO = 999999)"_s);
    lines.open();
    lines.ResetEntryState();
    lines.CltDataStyle = TInputMode::Scheduled;
    lines.CltOrigin = TFrameKind::Reserve;
    QElapsedTimer timer;
    timer.start();
    const int added =
        GenerateReserveLines(benchBook().data, lines, tenYears(), QDate::currentDate(), benchBook().values->CurLockDate,
                             TableHolidayTest(benchBook().data->MainDatabase));
    const double took = elapsedMs(timer);
    // 120 proves every month got a line; cancelUpdates then drops them unsaved for the next run.
    if (added != 120)
        throw std::runtime_error("ten years did not give 120 lines");
    lines.cancelUpdates();
    lines.close();
    return took;
}

double bareGenerate()
{
    // Planned before the timer starts, so only the 120 inserts are timed.
    const QList<TReserveLinePlan> plan = PlanReserveLines(tenYears(), {}, QDate(), {});
    Database &db = benchBook().data->MainDatabase;
    QElapsedTimer timer;
    timer.start();
    db.exec(u"BEGIN"_s);
    Statement st(db, u"INSERT INTO Master (DATANO, GYONO, RECDATE, KINGAKU, KARICODE, KASICODE, RESERVED, LOOKUPNO, "
                     "RECEIPTNO, STYLE, ORIGIN) VALUES (?,1,?,?,1,2,1,?,999999,4,2)"_s);
    // The numbers count up from 2000000001 to 2000000120, within int; the rows never reach the
    // book.
    int dataNo = 2000000000;
    for (const TReserveLinePlan &p : plan) {
        st.bind(1, ++dataNo);
        st.bind(2, p.Date.toString(Qt::ISODate));
        st.bind(3, p.Amount.toDouble());
        st.bind(4, p.MonthCode);
        st.exec();
        st.reset();
    }
    // The timer stops before the ROLLBACK, so undoing the inserts is not counted.
    const double took = elapsedMs(timer);
    db.exec(u"ROLLBACK"_s);
    return took;
}

QDate dueDay()
{
    return QDate::currentDate().addMonths(3);
}

double collect(int &rows)
{
    TFormAutoRegister form(benchBook());
    QElapsedTimer timer;
    timer.start();
    rows = form.LoadDueEntries(dueDay());
    return elapsedMs(timer);
}

double bareCollect()
{
    // The same SQL the collection is built from, for the same due day and lock date, translated
    // before the timer starts.
    const QString sql = LocalSql::translate(DueEntriesSql(dueDay(), benchBook().values->CurLockDate).join(u'\n'));
    QElapsedTimer timer;
    timer.start();
    Statement st(benchBook().data->MainDatabase, sql);
    const int columns = st.columnCount();
    int rows = 0;
    while (st.next()) {
        // Every column of every row is read, so the bare figure includes fetching the values, as
        // the form's does.
        for (int c = 0; c < columns; ++c)
            (void)st.value(c);
        ++rows;
    }
    const double took = elapsedMs(timer);
    if (rows < 0)
        throw std::runtime_error("no rows");
    return took;
}

void measure(const BenchChild &child)
{
    openBenchBook(child);
    report("generate", warmThenTime(generate));
    report("generateSql", warmThenTime(bareGenerate));
    int rows = 0;
    // rows is taken by reference and keeps the count of the last, timed run.
    report("due", warmThenTime([&rows] { return collect(rows); }));
    report("dueSql", warmThenTime(bareCollect));
    report("dueRows", rows);
    closeBenchBook(false);
}

void print(const Figures &e, const Figures &l)
{
    row(u"(r) ten years of a monthly card generated (120 lines)"_s, ms(e[u"generate"_s]), ms(l[u"generate"_s]));
    row(u"    the same lines inserted by bare SQL (rolled back)"_s, ms(e[u"generateSql"_s]),
        ms(l[u"generateSql"_s]));
    // The bare time is floored at 0.001 ms, so a zero time gives a large ratio instead of a
    // division by zero.
    const double r = l[u"due"_s] / std::max(0.001, l[u"dueSql"_s]);
    row(u"(r) due scheduled lines collected at start-up (%1 rows)"_s.arg(int(l[u"dueRows"_s])), ms(e[u"due"_s]),
        ms(l[u"due"_s]), ratio(r), u"large <= 2 x bare SQL"_s, verdict(r <= 2.0));
    row(u"    the same SQL alone (bare)"_s, ms(e[u"dueSql"_s]), ms(l[u"dueSql"_s]));
}

} // namespace

BenchPart benchReserve()
{
    return {u"reserve"_s, measure, print};
}

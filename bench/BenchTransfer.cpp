/*
 * Loads the past month on the transfer page with every account shown and reserved lines left out.
 * It reports two figures, each the mean of Repeat runs: the page's RebuildTable and bareSums over
 * the page's own period. print sets the large book's two figures side by side and asks that the
 * rebuild take at most twice the bare time. The number of rows the bare queries returned is
 * reported as "rows" and shown in the ratio's caption.
 */
#include <stdexcept>

#include <QDate>

#include <sqlcipher/sqlite3.h>

#include "BenchParts.h"
#include "controls/CurrencyGrid.h"
#include "session/DatMod.h"
#include "engine/Vocabulary.h"
#include "journal/DeruHyou.h"
#include "journal/FrameKouza.h"

using namespace Qt::StringLiterals;

// The month on the transfer page with every account's month-end balance: the
// page's rebuild of its table (the month's in and out per day and account, the
// change before the month, the balances and the total assets), next to the bare
// SQL aggregates of the same sums run through the engine's C interface.
namespace {

// Each reported figure is the mean of this many back-to-back runs, so ten rebuilds of 3 ms each
// report 3 ms.
constexpr int Repeat = 10;

// Runs three grouped queries on the raw handle. The first gives the period's sums per day and
// account pair; the other two give the sums before the period start, by debit code and by credit
// code. Every column of every row is read and added up, and n counts rows across all three. The
// time covers preparing, binding, stepping and finalizing.
double bareSums(sqlite3 *db, const QDate &start, const QDate &end, int *rows)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray from = start.toString(Qt::ISODate).toLatin1(), to = end.toString(Qt::ISODate).toLatin1();
    const QByteArray booked = BookedLinesCondition().toLatin1();
    const QList<QByteArray> sqls{
        "SELECT RECDATE, KARICODE, KASICODE, SUM(KINGAKU) FROM Master WHERE (RECDATE BETWEEN ?1 AND ?2) AND " + booked
            + " GROUP BY RECDATE, KARICODE, KASICODE",
        "SELECT KARICODE, SUM(KINGAKU) FROM Master WHERE (RECDATE < ?1) AND " + booked + " GROUP BY KARICODE",
        "SELECT KASICODE, SUM(KINGAKU) FROM Master WHERE (RECDATE < ?1) AND " + booked + " GROUP BY KASICODE"};
    int n = 0;
    double sum = 0;
    for (const QByteArray &sql : sqls) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_bind_text(st, 1, from.constData(), -1, SQLITE_TRANSIENT);
        // Only the first query has a second parameter, ?2 for the period end; the two balance
        // queries take the start alone.
        if (sqlite3_bind_parameter_count(st) > 1)
            sqlite3_bind_text(st, 2, to.constData(), -1, SQLITE_TRANSIENT);
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // All columns but the last are codes or the date, read as integers; the last is the
            // summed amount, read as a double.
            for (int c = 0; c < cols - 1; ++c)
                sum += sqlite3_column_int(st, c);
            sum += sqlite3_column_double(st, cols - 1);
            ++n;
        }
        sqlite3_finalize(st);
    }
    if (rows)
        *rows = n;
    // The sum only ties the result to the values read: it adds 1e-9 ms when negative and nothing
    // otherwise.
    return elapsedMs(timer) + (sum < 0 ? 1e-9 : 0.0);
}

void measure(const BenchChild &child)
{
    TDatMod &dm = openBenchBook(child);
    // Set before the page is built, so the page's figures are made with the flag off.
    benchBook().values->IncludeReservedFlag = false;
    {
        TFrameKouza page(benchPageContext());
        page.resize(1280, 720);
        page.InitPage();
        page.SetShowKouzaOnly(false);
        if (!page.LoadCell(-1, -1, true, pastMonthDay()))
            throw std::runtime_error("the transfer page did not load the past month");
        // The bare queries take the period the page settled on, so both sides sum the same days.
        const QDate start = page.navigator()->PeriodStart, end = page.navigator()->PeriodEnd;
        auto pageRebuild = [&] {
            QElapsedTimer timer;
            timer.start();
            page.RebuildTable();
            return elapsedMs(timer);
        };
        int rows = 0;
        auto mean = [](const std::function<double()> &once) {
            double sum = 0;
            for (int i = 0; i < Repeat; ++i)
                sum += once();
            return sum / Repeat;
        };
        report("rebuild", warmThenTime([&] { return mean(pageRebuild); }));
        // rows keeps the count from the last bareSums run.
        report("bare", warmThenTime([&] { return mean([&] { return bareSums(dm.bookData().MainDatabase.handle(), start, end, &rows); }); }));
        report("rows", rows);
        page.LeavePage();
    }
    closeBenchBook(false);
}

void print(const Figures &e, const Figures &l)
{
    row(u"(t) transfer page month + balances (page)"_s, ms(e[u"rebuild"_s]), ms(l[u"rebuild"_s]));
    row(u"(u) same sums, bare SQL"_s, ms(e[u"bare"_s]), ms(l[u"bare"_s]));
    const double r = l[u"rebuild"_s] / l[u"bare"_s];
    row(u"    (t) / (u), large book (%1 sum rows)"_s.arg(int(l[u"rows"_s])), QString(), QString(), ratio(r), u"<= 2"_s,
        verdict(r <= 2));
}

} // namespace

BenchPart benchTransferMonth()
{
    return {u"transfer"_s, measure, print};
}

/*
 * Times four things on a book: opening it through a bare session and closing it, the same open
 * followed by the expense page laid out on its month, SQLite's quick_check, and a REINDEX of every
 * user table. Each figure comes from warmThenTime, so it is the second of two runs, and is
 * reported under its name. print sets the large book's figures beside the empty book's and judges
 * both open rows against a limit of 1.2 times the empty book's time.
 */
#include <stdexcept>

#include <QCoreApplication>

#include "BenchParts.h"
#include "GenerateBook.h"
#include "controls/CurrencyGrid.h"
#include "session/DatMod.h"
#include "journal/FrameDeru.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

// Opening a book as the program does (a clean start), and with the expense
// page showing its month; beside them what the engine's check and an index
// rebuild of the book would cost alone.
namespace {

double openBook(const BenchChild &child)
{
    // The timer stops before the close, so only the open is counted; closing without a backup
    // keeps every run the same.
    QElapsedTimer timer;
    timer.start();
    openBenchBook(child);
    const double took = elapsedMs(timer);
    closeBenchBook(false);
    return took;
}

double openAndShowExpensePage(const BenchChild &child)
{
    QElapsedTimer timer;
    timer.start();
    openBenchBook(child);
    double took = 0;
    {
        TFrameDeru page(benchPageContext());
        page.resize(1280, 720);
        page.show();
        page.InitPage();
        QCoreApplication::processEvents();
        // The page counts as shown only after an event pass, with more than two table rows, a
        // valid period start and the page attached; otherwise the run throws rather than report a
        // time for a half-built page.
        if (page.Hyou->rowCount() <= 2 || !page.navigator()->PeriodStart.isValid() || !page.attached())
            throw std::runtime_error("the expense page did not show its month");
        // The time covers the open, the page's setup and the first event pass, but neither
        // LeavePage nor the close.
        took = elapsedMs(timer);
        page.LeavePage();
    }
    closeBenchBook(false);
    return took;
}

void measure(const BenchChild &child)
{
    report("open", warmThenTime([&] { return openBook(child); }));
    report("page", warmThenTime([&] { return openAndShowExpensePage(child); }));
    Database db;
    db.open(GenerateBook::databasePath(child.book));
    report("check", warmThenTime([&] {
               QElapsedTimer timer;
               timer.start();
               Statement check(db, u"PRAGMA quick_check"_s);
               // quick_check returns its findings as rows, so the check has only run to its end
               // once every row is stepped.
               while (check.next()) {
               }
               return elapsedMs(timer);
           }));
    report("reindex", warmThenTime([&] {
               QElapsedTimer timer;
               timer.start();
               // Tables whose names begin with sqlite_ belong to the engine and are skipped.
               for (const QString &table : db.tableNames())
                   if (!table.startsWith(u"sqlite_"_s))
                       db.exec(u"REINDEX \"%1\""_s.arg(table));
               return elapsedMs(timer);
           }));
}

void print(const Figures &e, const Figures &l)
{
    // Large over empty, for example 60 ms empty and 66 ms large gives 1.10, which is met.
    const double open = l[u"open"_s] / e[u"open"_s];
    row(u"(a) open book (session, clean start)"_s, ms(e[u"open"_s]), ms(l[u"open"_s]), ratio(open),
        u"large <= 1.2 x empty"_s, verdict(open <= 1.2));
    const double page = l[u"page"_s] / e[u"page"_s];
    row(u"(a) open + month on the expense page"_s, ms(e[u"page"_s]), ms(l[u"page"_s]), ratio(page),
        u"large <= 1.2 x empty"_s, verdict(page <= 1.2));
    row(u"    integrity check alone (bare, warm)"_s, ms(e[u"check"_s]), ms(l[u"check"_s]));
    row(u"    REINDEX of every table alone (bare)"_s, ms(e[u"reindex"_s]), ms(l[u"reindex"_s]));
}

} // namespace

BenchPart benchOpen()
{
    return {u"open"_s, measure, print};
}

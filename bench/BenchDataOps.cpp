#include <functional>
#include <stdexcept>

#include <sqlcipher/sqlite3.h>

#include <QCheckBox>
#include <QPushButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTableView>

#include "BenchParts.h"
#include "books/DataOpJournalPage.h"
#include "books/DataOpSqlPage.h"
#include "books/DataOpSqlResult.h"
#include "books/FormDataOperation.h"
#include "session/DatMod.h"
#include "engine/DatModSql.h"
#include "engine/HimokuCache.h"
#include "platform/db/Database.h"
#include "platform/prompt/DialogScript.h"
#include "platform/ui/Dialogs.h"
#include "printing/ExcelExport.h"
#include "printing/NkPrinters.h"
#include "printing/ReportPreView.h"

using namespace Qt::StringLiterals;

// Opening the data operations window as the management page opens it: the
// window made over the main window's client area, its journal page listing
// every line of the book in date order at the first idle moment (the page's
// own routine), to the first rows painted. Beside it what follows once the
// rows are up: the rest of the listing read (the count shown, every row
// reachable), and the memory the window then takes, the grid scrolled to the
// last line.
//
// Then what the data operations hold while they work on the whole journal and
// what they keep once done, each against the memory before it began: the SQL
// page's `SELECT * FROM Master` shown read-only and editable (its time beside
// the bare fetch of the same statement, sqlite3_step alone, in the same run),
// the journal listing written to a workbook and printed to a PDF file.
namespace {

// The resident memory of this process in KB (VmRSS).
qint64 residentKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

struct Opening
{
    double firstRows = 0;
    double rest = 0;
    double windowKb = 0;
    int lines = 0;
};

// The book open as the program has it at start-up (the category lists, the
// second session), and a main window for the data operations to cover.
void onBook(const BenchChild &child, const std::function<void(TDatMod &, QWidget &)> &body)
{
    TDatMod &dm = openBenchBook(child);
    LoadHimokuCaches(*benchBook().caches, dm.bookData().MainDatabase, benchBook().values->TokubetuShowFlag);
    TDatModSql sql(dm.bookData());
    {
        QWidget mainWindow;
        mainWindow.resize(1280, 800);
        mainWindow.show();
        body(dm, mainWindow);
    }
    closeBenchBook(false);
}

Opening openWindow(const BenchChild &child)
{
    Opening o;
    onBook(child, [&](TDatMod &, QWidget &mainWindow) {
        QCoreApplication::processEvents();
        const qint64 before = residentKb();
        QElapsedTimer timer;
        timer.start();
        auto *form = new TFormDataOperation(benchBook(), benchSession(), &mainWindow);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        form->ApplicationEvents1Idle();
        TDataOpJournalPage &page = *form->TabMain;
        page.DBGridMain->viewport()->repaint();
        o.firstRows = elapsedMs(timer);
        if (!page.Model->isOpen() || (!child.emptyBook && page.Model->rowCount() == 0))
            throw std::runtime_error("the journal page did not list the book's lines");
        QElapsedTimer rest;
        rest.start();
        if (!page.CompleteListing())
            throw std::runtime_error("the rest of the listing was not read");
        o.rest = elapsedMs(rest);
        o.lines = page.Model->rowCount();
        page.DBGridMain->scrollToBottom();
        page.DBGridMain->viewport()->repaint();
        o.windowKb = double(residentKb() - before);
        delete form;
    });
    return o;
}

// Starts counting the peak resident memory afresh.
void resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// What a piece of work held at its peak and kept afterwards, above the
// memory before it; and how long it took.
struct Held
{
    double ms = 0;
    double peakKb = 0;
    double keptKb = 0;
};

Held hold(const std::function<void()> &work, const std::function<void()> &after)
{
    QCoreApplication::processEvents();
    const qint64 before = residentKb();
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    work();
    Held h;
    h.ms = elapsedMs(timer);
    after();
    QCoreApplication::processEvents();
    h.peakKb = double(peakMemoryKb() - before);
    h.keptKb = double(residentKb() - before);
    return h;
}

// sqlite3_step over the statement, nothing read: the least any result costs.
double bareFetch(Database &db, const QString &sql)
{
    QElapsedTimer timer;
    timer.start();
    Statement st(db, sql);
    qint64 rows = 0;
    while (sqlite3_step(st.handle()) == SQLITE_ROW)
        ++rows;
    if (rows == 0)
        throw std::runtime_error("the bare fetch read no rows");
    return elapsedMs(timer);
}

void measureWork(const BenchChild &child)
{
    onBook(child, [&](TDatMod &dm, QWidget &mainWindow) {
        auto *form = new TFormDataOperation(benchBook(), benchSession(), &mainWindow);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        form->ApplicationEvents1Idle();
        QCoreApplication::processEvents();

        // The SQL page, read-only and editable.
        const QString select = u"SELECT * FROM Master"_s;
        DialogScript::push({DialogScript::Kind::Message, mrOk, QString(), u"直接SQL文を発行"_s});
        form->ShowOperationPage(form->FrBtnSQL);
        TDataOpSqlPage &page = *form->TabSQL;
        for (const bool live : {false, true}) {
            page.ChkBoxRequestLive->setChecked(live);
            page.MemoSQL->setPlainText(select);
            int rows = 0;
            bareFetch(dm.bookData().MainDatabase, select); // the book's pages read once, for both alike
            const Held h = hold(
                [&] {
                    if (!page.RunWithResult() || page.CanModify() != live)
                        throw std::runtime_error("the SQL page did not show the result");
                    page.MyDBGridSql->scrollToBottom();
                    page.MyDBGridSql->viewport()->repaint();
                    rows = page.Model->rowCount();
                },
                [&] { page.CloseQuery(); });
            const double bare = bareFetch(dm.bookData().MainDatabase, select);
            const char *const key = live ? "sqllive" : "sql";
            report(QByteArray(key).append("_ms").constData(), h.ms);
            report(QByteArray(key).append("_bare").constData(), bare);
            report(QByteArray(key).append("_peak").constData(), h.peakKb);
            report(QByteArray(key).append("_kept").constData(), h.keptKb);
            report("sql_rows", rows);
        }

        // The journal listing: a workbook, then a PDF file of every page.
        form->ShowOperationPage(form->FrBtnMaster);
        TDataOpJournalPage &journal = *form->TabMain;
        journal.RefreshJournal();
        const QString workbook = QDir(child.work).filePath(u"listing.xlsx"_s);
        const Held xlsx = hold(
            [&] {
                TTableViewExcelExport ex;
                ex.View = journal.DBGridMain;
                QString why;
                if (!form->CompleteShownGrid() || !ex.execute(workbook, &why))
                    throw std::runtime_error(qPrintable(u"the workbook was not written: "_s + why));
            },
            [&] { journal.RefreshJournal(); });
        QFile::remove(workbook);
        report("xlsx_ms", xlsx.ms);
        report("xlsx_peak", xlsx.peakKb);
        report("xlsx_kept", xlsx.keptKb);
        const QString pdf = QDir(child.work).filePath(u"listing.pdf"_s);
        int pages = 0;
        const Held print = hold(
            [&] {
                if (!form->CompleteShownGrid())
                    throw std::runtime_error("the listing was not read");
                // An empty book's listing has nothing to print.
                if (journal.Model->rowCount() == 0)
                    return;
                const TBook book = benchBook();
                TFormLrpPreView preview(book.reg, *book.caches, form, lpOpeMain);
                if (!preview.BuildGridReport(journal.DBGridMain))
                    throw std::runtime_error("no report of the listing");
                NkPrinter().SelectPrinter(TNkPrinter::PdfTargetName());
                NkPrinter().SetPdfFile(pdf);
                preview.StartPage = 1;
                preview.EndPage = preview.PageCount;
                pages = preview.PageCount;
                if (!preview.PrintPages())
                    throw std::runtime_error("the listing was not printed");
            },
            [&] { journal.RefreshJournal(); });
        QFile::remove(pdf);
        report("pdf_ms", print.ms);
        report("pdf_peak", print.peakKb);
        report("pdf_kept", print.keptKb);
        report("pdf_pages", pages);
        delete form;
    });
}

void measure(const BenchChild &child)
{
    Opening last;
    report("open", warmThenTime([&] {
               last = openWindow(child);
               return last.firstRows;
           }));
    report("rest", last.rest);
    report("memory", last.windowKb);
    report("lines", last.lines);
    measureWork(child);
}

void print(const Figures &e, const Figures &l)
{
    const double open = e[u"open"_s] > 0 ? l[u"open"_s] / e[u"open"_s] : 0;
    row(u"(o) data operations window, first rows"_s, ms(e[u"open"_s]), ms(l[u"open"_s]), ratio(open),
        u"large <= 1.5 x empty"_s, verdict(open > 0 && open <= 1.5));
    row(u"    then the rest of the listing (%1 lines)"_s.arg(int(l[u"lines"_s])), ms(e[u"rest"_s]),
        ms(l[u"rest"_s]));
    const double more = l[u"memory"_s] - e[u"memory"_s];
    row(u"    memory of the window, at the last line"_s, mb(e[u"memory"_s]), mb(l[u"memory"_s]),
        u"+"_s + mb(more), u"large <= empty + 50 MB"_s, verdict(more <= 50 * 1024));
    const auto held = [&](const QString &what, const char *key) {
        const QString peak = QString::fromLatin1(key) + u"_peak"_s, kept = QString::fromLatin1(key) + u"_kept"_s;
        const double peakMore = l[peak] - e[peak], keptMore = l[kept] - e[kept];
        row(u"    %1: memory at its peak"_s.arg(what), mb(e[peak]), mb(l[peak]), u"+"_s + mb(peakMore),
            u"large <= empty + 100 MB"_s, verdict(peakMore <= 100 * 1024));
        row(u"    %1: memory kept afterwards"_s.arg(what), mb(e[kept]), mb(l[kept]), u"+"_s + mb(keptMore),
            u"large <= empty + 100 MB"_s, verdict(keptMore <= 100 * 1024));
    };
    for (const auto &[what, key] : {std::pair{u"read-only"_s, "sql"}, std::pair{u"editable"_s, "sqllive"}}) {
        const QString ms = QString::fromLatin1(key) + u"_ms"_s, bare = QString::fromLatin1(key) + u"_bare"_s;
        const double times = l[bare] > 0 ? l[ms] / l[bare] : 0;
        row(u"(o) SQL page, SELECT * FROM Master %1 (%2 rows)"_s.arg(what).arg(int(l[u"sql_rows"_s])),
            ::ms(e[ms]), ::ms(l[ms]), ratio(times), u"large <= 2 x bare fetch (%1)"_s.arg(::ms(l[bare])),
            verdict(times > 0 && times <= 2));
        held(u"SQL page "_s + what, key);
    }
    row(u"(o) data operations' listing to a workbook"_s, ms(e[u"xlsx_ms"_s]), ms(l[u"xlsx_ms"_s]));
    held(u"workbook"_s, "xlsx");
    row(u"(o) data operations' listing printed to PDF (%1 pages)"_s.arg(int(l[u"pdf_pages"_s])), ms(e[u"pdf_ms"_s]),
        ms(l[u"pdf_ms"_s]));
    held(u"print"_s, "pdf");
}

} // namespace

BenchPart benchDataOps()
{
    return {u"dataops"_s, measure, print};
}

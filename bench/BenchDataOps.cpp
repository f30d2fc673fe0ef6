#include <stdexcept>

#include <QCoreApplication>
#include <QFile>
#include <QTableView>

#include "BenchParts.h"
#include "books/DataOpJournalPage.h"
#include "books/FormDataOperation.h"
#include "engine/DatMod.h"
#include "engine/DatModSql.h"
#include "engine/HimokuCache.h"

using namespace Qt::StringLiterals;

// Opening the data operations window as the management page opens it: the
// window made over the main window's client area, its journal page listing
// every line of the book in date order at the first idle moment (the page's
// own routine), to the first rows painted. Beside it what follows once the
// rows are up: the rest of the listing read (the count shown, every row
// reachable), and the memory the window then takes, the grid scrolled to the
// last line.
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

Opening openWindow(const BenchChild &child)
{
    TDatMod &dm = openBenchBook(child);
    // The category lists as the program fills them at start-up.
    LoadHimokuCaches(dm.MainDatabase);
    TDatModSql sql(dm.MainDatabase);
    DatModSql = &sql;
    Opening o;
    {
        QWidget mainWindow;
        mainWindow.resize(1280, 800);
        mainWindow.show();
        QCoreApplication::processEvents();
        const qint64 before = residentKb();
        QElapsedTimer timer;
        timer.start();
        auto *form = new TFormDataOperation(&mainWindow);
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
    }
    DatModSql = nullptr;
    closeBenchBook(false);
    return o;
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
}

} // namespace

BenchPart benchDataOps()
{
    return {u"dataops"_s, measure, print};
}

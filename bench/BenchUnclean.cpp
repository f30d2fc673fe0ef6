#include <algorithm>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>
#include <QTest>
#include <QTimer>

#include "BenchParts.h"
#include "GenerateBook.h"
#include "app/MainForm.h"
#include "controls/CurrencyGrid.h"
#include "controls/MySpeedButton.h"
#include "engine/DatMod.h"
#include "engine/DatModLock.h"
#include "journal/DeruPeriodNavigator.h"
#include "journal/FrameDeru.h"
#include "pagekit/PageNo.h"

using namespace Qt::StringLiterals;

// A start of the program after an unclean end (a kill, a crash: the book's
// lock file still says open, so the opening checks the whole book) against
// a clean start of the same book, each timed as the user meets it: from the
// program's start until its first click is answered. The click is the one
// before the month (◀) on the expense page the program opens on, sent as the
// window system sends it as soon as the page shows its month, behind
// whatever the program still has to do; it is answered when the page shows
// the month before and has painted it. The event loop runs as the
// program's own does: it waits when it has nothing to do, which is when the
// program's work at idle moments comes. The check may go on aside of the
// window after that: when it ended is shown beside, for information. The
// two starts take turns within each round, their order swapped from pair to
// pair, and the ratio is the median of the pairs' ratios. Cold (the file
// dropped from the system's cache), the unclean start next to reading the
// same file with cat, for information only.
namespace {

void markLeftOpen(const QString &folder)
{
    TDatModLock lock;
    if (!lock.acquireShared(folder) || !lock.tryExclusive())
        throw std::runtime_error("cannot take the book's lock");
    lock.markOpen();
    lock.release();
}

// Counts the paints the window's widgets get.
class PaintWatch : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct Start
{
    double shown = 0;    // the expense page shows the book's month
    double answered = 0; // the first click answered
    double checked = 0;  // the check aside ended (by the time the book showed, when never seen running)
};

// Notes when the check aside is first seen ended, having been seen running;
// one that ended before the book was shown ended by then.
struct CheckWatch
{
    bool running = false;
    double ended = 0;
    void look(const QElapsedTimer &timer)
    {
        if (ended > 0 || !benchBook().dm)
            return;
        if (benchBook().dm->BookCheckRunning())
            running = true;
        else if (running)
            ended = elapsedMs(timer);
    }
};

// A turn of the event loop as the program's own takes it: it waits for
// events when it has none (the program's work at idle moments comes then),
// woken within a millisecond by the measurement's own timer to look.
void turn()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

template<class Done>
void runUntil(const QElapsedTimer &timer, CheckWatch &check, const char *what, Done done)
{
    QTimer wake;
    wake.start(1);
    for (;;) {
        check.look(timer);
        if (done())
            return;
        turn();
        if (timer.elapsed() > 180000)
            throw std::runtime_error(what);
    }
}

Start start(const BenchChild &child, bool unclean, bool cold)
{
    if (unclean)
        markLeftOpen(child.book);
    if (cold)
        dropFromCache(GenerateBook::databasePath(child.book));
    prepareProgramSettings(child);
    Start s;
    CheckWatch check;
    QElapsedTimer timer;
    timer.start();
    TMainForm *window = launchProgram();
    TFrameDeru *page = nullptr;
    runUntil(timer, check, "the program did not show the book", [&] {
        page = qobject_cast<TFrameDeru *>(window->frameOf(TPageNo::Deru));
        return benchBook().dm && benchBook().dm->DataOpen && page && page->navigator()->PeriodStart.isValid() &&
               page->Hyou->rowCount() > 2;
    });
    s.shown = elapsedMs(timer);

    PaintWatch paints;
    qApp->installEventFilter(&paints);
    const QDate before = page->navigator()->PeriodStart;
    QMetaObject::invokeMethod(
        qApp, [page] { QTest::mouseClick(page->navigator()->MySpdBtnPriMonth, Qt::LeftButton); },
        Qt::QueuedConnection);
    runUntil(timer, check, "the month did not change", [&] { return page->navigator()->PeriodStart < before; });
    // The paints the click asked for come in the event loop's next turns.
    s.answered = elapsedMs(timer);
    QTimer wake;
    wake.start(1);
    for (int quiet = 0; quiet < 3;) {
        const int seen = paints.paints;
        check.look(timer);
        turn();
        if (paints.paints != seen) {
            s.answered = elapsedMs(timer);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    qApp->removeEventFilter(&paints);

    if (unclean) {
        runUntil(timer, check, "the check did not end", [] { return !benchBook().dm->BookCheckRunning(); });
        s.checked = check.running ? check.ended : s.shown;
    }
    stopProgram();
    return s;
}

void measure(const BenchChild &child)
{
    const QString file = GenerateBook::databasePath(child.book);
    start(child, false, false); // warms the caches the program would have warm
    std::vector<double> clean, unclean, ratios, shownClean, shownUnclean, checked;
    for (int pair = 0; pair < 3; ++pair) {
        Start c, u;
        if (pair % 2 == 0) {
            c = start(child, false, false);
            u = start(child, true, false);
        } else {
            u = start(child, true, false);
            c = start(child, false, false);
        }
        clean.push_back(c.answered);
        unclean.push_back(u.answered);
        ratios.push_back(u.answered / c.answered);
        shownClean.push_back(c.shown);
        shownUnclean.push_back(u.shown);
        checked.push_back(u.checked);
    }
    report("clean", median(clean));
    report("unclean", median(unclean));
    report("ratio", median(ratios));
    report("shownclean", median(shownClean));
    report("shownunclean", median(shownUnclean));
    report("checked", median(checked));

    if (!dropFromCache(file)) {
        report("cold", 0);
        return;
    }
    report("cold", 1);
    const QString quoted = u"'"_s + QString(file).replace(u"'"_s, u"'\\''"_s) + u"'"_s;
    dropFromCache(file);
    report("cat", shellMs(u"cat "_s + quoted + u" > /dev/null"_s));
    const Start c = start(child, false, true);
    report("coldclean", c.answered);
    const Start u = start(child, true, true);
    report("coldunclean", u.answered);
    report("coldchecked", u.checked);
}

void print(const Figures &e, const Figures &l)
{
    const double r = l[u"ratio"_s];
    row(u"(e) start after an unclean end, until the first click is answered"_s, ms(e[u"unclean"_s]),
        ms(l[u"unclean"_s]));
    row(u"    clean start, until the first click is answered (same runs)"_s, ms(e[u"clean"_s]), ms(l[u"clean"_s]));
    row(u"    unclean / clean, empty book (median of the pairs)"_s, QString(), QString(), ratio(e[u"ratio"_s]),
        u"(no target)"_s);
    row(u"    unclean / clean, large book (median of the pairs)"_s, QString(), QString(), ratio(r), u"<= 1.2"_s,
        verdict(r <= 1.2));
    row(u"      its rounds"_s, QString(), QString(),
        ratio(l[u"ratio~min"_s]) + u"-"_s + ratio(l[u"ratio~max"_s]), u"<= 1.2"_s,
        verdictOfSpread(l[u"ratio~min"_s], l[u"ratio~max"_s], 1.2));
    row(u"    the book shown, after an unclean end"_s, ms(e[u"shownunclean"_s]), ms(l[u"shownunclean"_s]));
    row(u"    the book shown, clean start"_s, ms(e[u"shownclean"_s]), ms(l[u"shownclean"_s]));
    row(u"    the check aside of the window ended by"_s, ms(e[u"checked"_s]), ms(l[u"checked"_s]), QString(),
        u"(no target)"_s);
    if (l[u"cold"_s] < 1) {
        row(u"    cold starts"_s, u"n/a"_s, u"n/a"_s, QString(), u"(no target)"_s,
            u"not measured: the cache cannot be dropped here"_s);
        return;
    }
    row(u"    cat of the book file to /dev/null, cold"_s, ms(e[u"cat"_s]), ms(l[u"cat"_s]));
    row(u"    clean start, cold, until the first click is answered"_s, ms(e[u"coldclean"_s]),
        ms(l[u"coldclean"_s]));
    row(u"    start after an unclean end, cold, until the first click"_s, ms(e[u"coldunclean"_s]),
        ms(l[u"coldunclean"_s]), QString(), u"(no target)"_s);
    row(u"    the check aside ended by, cold"_s, ms(e[u"coldchecked"_s]), ms(l[u"coldchecked"_s]), QString(),
        u"(no target)"_s);
}

} // namespace

BenchPart benchUncleanStart()
{
    return {u"unclean"_s, measure, print};
}

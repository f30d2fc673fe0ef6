#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>
#include <QProgressDialog>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "BenchParts.h"
#include "GenerateBook.h"
#include "annual/FrameNenSyusi.h"
#include "app/MainForm.h"
#include "chart/FrameChart.h"
#include "controls/ChartView.h"
#include "controls/ColorPageControl.h"
#include "controls/CurrencyGrid.h"
#include "controls/MySpeedButton.h"
#include "engine/BookCheck.h"
#include "session/DatMod.h"
#include "engine/DatModEvents.h"
#include "session/DatModLock.h"
#include "engine/MeisaiClientDataSet.h"
#include "journal/DeruPeriodNavigator.h"
#include "journal/FrameDeru.h"
#include "pagekit/PageNo.h"
#include "passbook/FrameKouzaSyukei.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

// A start of the program after an unclean end (a kill, a crash: the book's
// lock file still says open, so the book is checked aside of the window)
// against a clean start of the same book, each timed as the user meets it:
// from the program's start until its first click is answered. Five first
// clicks, each in starts of its own: the month before (◀) on the expense page
// the program opens on, the tabs 通帳, 集計 and グラフ (whose figures come
// from the totals the book keeps of its journal, and after an unclean end
// from the check's sum of the journal, which they wait for) and F12 on a
// line typed on that page (a save, which waits for the check's verdict).
// The click is sent as the window system sends it as soon as the page shows
// its month, behind whatever the program still has to do; it is answered
// when the page shows what was asked (the month before, the passbook's
// register with its balances, the year's table, the chart, the line in the
// book) and has painted it. The event loop runs as
// the program's own does: it waits when it has nothing to do, which is when
// the program's work at idle moments comes. The check may go on aside of the
// window after that: when it ended is shown beside, for information. The two
// starts take turns within each round, their order swapped from pair to pair,
// and the ratio is the median of the pairs' ratios. Cold (the file dropped
// from the system's cache), the unclean start next to reading the same file
// with cat, for information only.
namespace {

enum class FirstClick { PriorMonth, Passbook, Annual, Chart, Save };

constexpr FirstClick FirstClicks[] = {FirstClick::PriorMonth, FirstClick::Passbook, FirstClick::Annual,
                                      FirstClick::Chart, FirstClick::Save};

TPageNo tabOf(FirstClick first)
{
    switch (first) {
    case FirstClick::Annual:
        return TPageNo::Syukei;
    case FirstClick::Chart:
        return TPageNo::Chart;
    default:
        return TPageNo::Tutyo;
    }
}

void markLeftOpen(const QString &folder)
{
    TDatModLock lock;
    if (!lock.acquireShared(folder) || !lock.tryExclusive())
        throw std::runtime_error("cannot take the book's lock");
    lock.markOpen();
    lock.release();
}

// Counts the paints the window's widgets get, and notes when the check's
// bar first comes up.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(const QElapsedTimer &timer) : m_timer(timer) {}
    int paints = 0;
    double bar = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        const auto *dialog = qobject_cast<QProgressDialog *>(watched);
        if (bar < 0 && event->type() == QEvent::Show && dialog && dialog->labelText() == BookCheckCaption())
            bar = elapsedMs(m_timer);
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer &m_timer;
};

struct Start
{
    double shown = 0;    // the expense page shows the book's month
    double answered = 0; // the first click answered
    double checked = 0;  // the check aside ended (by the time the book showed, when never seen running)
    double clicked = 0;  // the first click sent
    double bar = -1;     // the check's bar came up (never: -1)
};

// Notes when the check aside is first seen ended, having been seen running;
// one that ended before the book was shown ended by then.
struct CheckWatch
{
    bool running = false;
    double ended = 0;
    void look(const QElapsedTimer &timer)
    {
        if (ended > 0 || !benchSession())
            return;
        if (benchSession()->crashCheck().running())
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

const char *clickName(FirstClick first)
{
    switch (first) {
    case FirstClick::PriorMonth:
        return "month";
    case FirstClick::Passbook:
        return "tutyo";
    case FirstClick::Annual:
        return "syukei";
    case FirstClick::Chart:
        return "chart";
    case FirstClick::Save:
        return "save";
    }
    return "";
}

Start start(const BenchChild &child, FirstClick first, bool unclean, bool cold)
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
        return benchBook().data && benchBook().data->DataOpen && page && page->navigator()->PeriodStart.isValid() &&
               page->Hyou->rowCount() > 2;
    });
    s.shown = elapsedMs(timer);

    // The line F12 saves is typed before the click, untimed, as the first
    // thing a user does on the shown page.
    qint64 lastLine = 0;
    Database &book = benchBook().data->MainDatabase;
    if (first == FirstClick::Save) {
        lastLine = book.scalar(u"SELECT MAX(DATANO) FROM Master"_s).toLongLong();
        typeLineForF12(window, page);
    }

    PaintWatch paints(timer);
    qApp->installEventFilter(&paints);
    const QDate before = page->navigator()->PeriodStart;
    QMetaObject::invokeMethod(
        qApp,
        [page, window, first, &s, &timer] {
            s.clicked = elapsedMs(timer);
            switch (first) {
            case FirstClick::PriorMonth:
                QTest::mouseClick(page->navigator()->MySpdBtnPriMonth, Qt::LeftButton);
                break;
            case FirstClick::Passbook:
            case FirstClick::Annual:
            case FirstClick::Chart: {
                QTabBar *bar = window->MainPageControl->tabBar();
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(PageIndex(tabOf(first))).center());
                break;
            }
            case FirstClick::Save:
                QTest::keyClick(page->Hyou, Qt::Key_F12);
                break;
            }
        },
        Qt::QueuedConnection);
    TMeisaiClientDataSet &lines = *MeisaiClt(*benchBook().data);
    const std::string unanswered = std::string("the first click was not answered: ") + clickName(first);
    runUntil(timer, check, unanswered.c_str(), [&] {
        switch (first) {
        case FirstClick::PriorMonth:
            return page->navigator()->PeriodStart < before;
        case FirstClick::Passbook: {
            // Before the figures the register may show the lines without
            // their balances: the click is answered once they are there.
            auto *tutyo = qobject_cast<TFrameKouzaSyukei *>(window->frameOf(TPageNo::Tutyo));
            return tutyo && tutyo->isVisible() && tutyo->Register && tutyo->Register->IsOpen()
                && tutyo->Register->Subject().balancesKnown;
        }
        case FirstClick::Annual: {
            // The year is set as its figures are asked, and read only
            // between the event loop's turns, once they have come.
            auto *syukei = qobject_cast<TFrameNenSyusi *>(window->frameOf(TPageNo::Syukei));
            return syukei && syukei->isVisible() && syukei->figures().Year != 0;
        }
        case FirstClick::Chart: {
            auto *chart = qobject_cast<TFrameChart *>(window->frameOf(TPageNo::Chart));
            if (!chart || !chart->isVisible())
                return false;
            const TChartFigures &drawn = chart->NenkanChart->Figures();
            return !drawn.bars.isEmpty() || !drawn.lines.isEmpty();
        }
        case FirstClick::Save:
            return lines.changeCount() == 0;
        }
        return true;
    });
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
    s.bar = paints.bar;

    if (unclean) {
        runUntil(timer, check, "the check did not end", [] { return !benchSession()->crashCheck().running(); });
        s.checked = check.running ? check.ended : s.shown;
    }
    if (first == FirstClick::Save) {
        // The saved line goes again, inside the program, so that the close
        // marks the book closed as it is and the next start is a clean one.
        if (book.scalar(u"SELECT COUNT(*) FROM Master WHERE DATANO > ?"_s, {lastLine}).toInt() != 1)
            throw std::runtime_error("F12 did not save the line");
        book.exec(u"DELETE FROM Master WHERE DATANO > %1"_s.arg(lastLine));
    }
    stopProgram();
    return s;
}

QString figure(FirstClick first, const char *what)
{
    return QString::fromLatin1(clickName(first)) + QLatin1Char('.') + QString::fromLatin1(what);
}

void measure(const BenchChild &child)
{
    const QString file = GenerateBook::databasePath(child.book);
    for (const FirstClick first : FirstClicks) {
        start(child, first, false, false); // warms the caches the program would have warm
        std::vector<double> clean, unclean, ratios, shownClean, shownUnclean, checked, bars;
        for (int pair = 0; pair < 3; ++pair) {
            Start c, u;
            if (pair % 2 == 0) {
                c = start(child, first, false, false);
                u = start(child, first, true, false);
            } else {
                u = start(child, first, true, false);
                c = start(child, first, false, false);
            }
            clean.push_back(c.answered);
            unclean.push_back(u.answered);
            ratios.push_back(u.answered / c.answered);
            shownClean.push_back(c.shown);
            shownUnclean.push_back(u.shown);
            checked.push_back(u.checked);
            bars.push_back(u.bar < 0 ? -1 : u.bar - u.clicked);
        }
        const auto put = [first](const char *what, double value) {
            report(figure(first, what).toLatin1().constData(), value);
        };
        put("clean", median(clean));
        put("unclean", median(unclean));
        put("ratio", median(ratios));
        put("shownclean", median(shownClean));
        put("shownunclean", median(shownUnclean));
        put("checked", median(checked));
        put("bar", median(bars));
    }

    if (!dropFromCache(file)) {
        report("cold", 0);
        return;
    }
    report("cold", 1);
    const QString quoted = u"'"_s + QString(file).replace(u"'"_s, u"'\\''"_s) + u"'"_s;
    dropFromCache(file);
    report("cat", shellMs(u"cat "_s + quoted + u" > /dev/null"_s));
    const Start c = start(child, FirstClick::PriorMonth, false, true);
    report("coldclean", c.answered);
    const Start u = start(child, FirstClick::PriorMonth, true, true);
    report("coldunclean", u.answered);
    report("coldchecked", u.checked);
}

void print(const Figures &e, const Figures &l)
{
    const QString captions[] = {u"the month before (◀)"_s, u"the tab 通帳"_s, u"the tab 集計"_s, u"the tab グラフ"_s,
                                u"F12 on a typed line"_s};
    // Within this of the clean start's same first click: the month before
    // reads nothing the check holds; the pages' figures wait for its sum of
    // the journal, and the save for its verdict.
    const double limits[] = {1.2, 1.5, 1.5, 1.5, 1.5};
    int n = 0;
    for (const FirstClick first : FirstClicks) {
        const auto f = [first](const Figures &figures, const char *what) { return figures[figure(first, what)]; };
        const QString &caption = captions[n];
        const double Limit = limits[n++];
        const QString limit = u"<= %1"_s.arg(Limit);
        const double r = f(l, "ratio");
        row(u"(e) start after an unclean end, until the first click is answered: "_s + caption, ms(f(e, "unclean")),
            ms(f(l, "unclean")));
        row(u"    clean start, until the same first click is answered (same runs)"_s, ms(f(e, "clean")),
            ms(f(l, "clean")));
        row(u"    unclean / clean, empty book (median of the pairs)"_s, QString(), QString(), ratio(f(e, "ratio")),
            u"(no target)"_s);
        row(u"    unclean / clean, large book (median of the pairs)"_s, QString(), QString(), ratio(r), limit,
            verdict(r <= Limit));
        row(u"      its rounds"_s, QString(), QString(),
            ratio(f(l, "ratio~min")) + u"-"_s + ratio(f(l, "ratio~max")), limit,
            verdictOfSpread(f(l, "ratio~min"), f(l, "ratio~max"), Limit));
        row(u"    the book shown, after an unclean end"_s, ms(f(e, "shownunclean")), ms(f(l, "shownunclean")));
        row(u"    the book shown, clean start"_s, ms(f(e, "shownclean")), ms(f(l, "shownclean")));
        row(u"    the check aside of the window ended by"_s, ms(f(e, "checked")), ms(f(l, "checked")), QString(),
            u"(no target)"_s);
        // Within half a second of the click when a wait shows it; -1: the
        // click waited too little for a bar.
        const double bar = f(l, "bar");
        row(u"    the check's bar up after the click (-1: none)"_s, ms(f(e, "bar")), ms(bar), QString(),
            u"<= 500 ms"_s, bar < 0 ? u"no bar"_s : verdict(bar <= 500));
    }
    if (l[u"cold"_s] < 1) {
        row(u"    cold starts"_s, u"n/a"_s, u"n/a"_s, QString(), u"(no target)"_s,
            u"not measured: the cache cannot be dropped here"_s);
        return;
    }
    row(u"    cat of the book file to /dev/null, cold"_s, ms(e[u"cat"_s]), ms(l[u"cat"_s]));
    row(u"    clean start, cold, until the first click (◀) is answered"_s, ms(e[u"coldclean"_s]),
        ms(l[u"coldclean"_s]));
    row(u"    start after an unclean end, cold, until the first click (◀)"_s, ms(e[u"coldunclean"_s]),
        ms(l[u"coldunclean"_s]), QString(), u"(no target)"_s);
    row(u"    the check aside ended by, cold"_s, ms(e[u"coldchecked"_s]), ms(l[u"coldchecked"_s]), QString(),
        u"(no target)"_s);
}

} // namespace

BenchPart benchUncleanStart()
{
    return {u"unclean"_s, measure, print};
}

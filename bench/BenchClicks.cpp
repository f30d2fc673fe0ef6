#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include "BenchBare.h"
#include "BenchBooks.h"
#include "BenchIdle.h"
#include "BenchParts.h"
#include "GenerateBook.h"
#include "annual/FrameNenSyusi.h"
#include "figures/NenSyukeiData.h"
#include "app/MainForm.h"
#include "budget/FrameYosan.h"
#include "chart/ChartContents.h"
#include "chart/FrameChart.h"
#include "controls/ChartView.h"
#include "controls/ColorPageControl.h"
#include "controls/ColorTabBar.h"
#include "controls/ColorUpDown.h"
#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "controls/MyDateTimePicker.h"
#include "controls/MySpeedButton.h"
#include "diary/FormMemoSearch.h"
#include "diary/FrameMemoList.h"
#include "session/DatMod.h"
#include "engine/DatModEvents.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/HimokuCache.h"
#include "engine/Vocabulary.h"
#include "extraction/FrameTyuSyutu.h"
#include "journal/FrameDeru.h"
#include "journal/DeruSelecterWiring.h"
#include "journal/DeruPeriodNavigator.h"
#include "platform/db/Field.h"
#include "passbook/FrameKouzaSyukei.h"
#include "reserve/FrameReserve.h"

using namespace Qt::StringLiterals;

// The clicks a user makes most, each timed as the user meets it: from the
// click, through the handler and everything the event loop does because of
// it (deferred work, layout, painting the window, any animation) until the
// program is idle again (BenchIdle.h), in the state a user reaches it in: a
// page's first visit, a visit after other pages, a change of month, year or
// content. The pages whose figures add up the years (通帳, 集計, グラフ) are
// also clicked first thing after a fresh start, each in a program of its
// own, so that no page visited before has computed anything for them. The
// same roads run on the empty book and on the large one; next to them the
// bare SQL of what the click shows on the large book (BenchBare.h), timed
// right after the click on a copy of the book with the engineer's index.
// A click on the large book may take what it takes on the empty one plus
// twice that bare SQL; a click of those pages (for a chart content, its
// figures) at most 1.5 times the empty book's, judged on the ratios of the
// rounds: where the limit lies within their spread, the spread is printed
// and no verdict.
//
// Before the clicks: the program's start, from the moment the parent started
// this process (exec) and from the program's own code, until it is idle with
// the expense page's month shown, when the first click is answered at once.
namespace {

struct Click
{
    QByteArray key;
    QString label;
};

// The click on a chart content's radio button, by the content's number.
QByteArray contentKey(int content)
{
    return "chart" + QByteArray::number(content);
}

// In the order a user goes; the chart's contents each in turn, as its table
// lists them, so that a content added to the table is timed too.
const QList<Click> &clicks()
{
    static const QList<Click> list = [] {
        QList<Click> l{
            {"dayCell", u"支出 a day and category cell"_s},
            {"monthBack", u"支出 the month before (◀)"_s},
            {"saveF12", u"支出 one line saved (F12)"_s},
            {"chartTab", u"グラフ tab, first visit (支出実績)"_s},
        };
        for (const TChartContentRow &row : ChartContentRows())
            l.append({contentKey(int(row.kind)), u"グラフ "_s + row.title.toString()});
        l.append({"chartYear", u"グラフ the year before (%1)"_s.arg(ChartContentRows().back().title)});
        l += QList<Click>{
            {"syukeiTab", u"集計 tab, first visit"_s},
            {"syukeiYear", u"集計 the year before"_s},
            {"tutyoTab", u"通帳 tab, first visit"_s},
            {"yosanTab", u"予算 tab, first visit"_s},
            {"yosanMonth", u"予算 the month before (◀)"_s},
            {"nikkiTab", u"日記 tab"_s},
            {"nikkiSearch", u"日記 search"_s},
            {"tyusyutuTab", u"抽出 tab"_s},
            {"tyusyutuRun", u"抽出 with a category (実行)"_s},
            {"reserveTab", u"予約 tab"_s},
            {"syukeiAgain", u"集計 tab, after other pages"_s},
            {"tutyoAgain", u"通帳 tab, after other pages"_s},
            {"chartAgain", u"グラフ tab, after other pages"_s},
            {"deruAgain", u"支出 tab, after other pages"_s},
            {"tutyoFresh", u"通帳 tab, first after a fresh start"_s},
            {"syukeiFresh", u"集計 tab, first after a fresh start"_s},
            {"syukeiYearFresh", u"集計 the year before, after it"_s},
            {"chartTabFresh", u"グラフ tab, first after a fresh start"_s},
            {"chart3Fresh", u"グラフ 口座推移, after it"_s},
            {"tyusyutuRunFresh", u"抽出 with a category (実行), fresh start"_s},
            {"tyusyutuRunYear", u"    the same on the large book's lines of the year alone"_s},
        };
        return l;
    }();
    return list;
}

// The clicks whose figures add up the book's years: held to 1.5 times the
// empty book's same click (a chart content: its figures).
bool addsUpTheYears(const QString &key)
{
    return key.startsWith(u"tutyo"_s) || key.startsWith(u"syukei"_s) || key.startsWith(u"chart"_s);
}

// The child variants of the part: one fresh start each. "tyusyutuYear" runs
// the extraction of "tyusyutu" on the large book's lines of the searched year
// alone, and only for the large book: both find the same lines, so the two
// tell what the other years cost the search.
const QStringList FreshStarts = {u"tutyo"_s, u"syukei"_s, u"chart"_s, u"tyusyutu"_s, u"tyusyutuYear"_s};

qint64 monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

BenchApplication &application()
{
    BenchApplication *app = BenchApplication::instance();
    if (!app)
        throw std::runtime_error("the clicks need the benchmark's application");
    return *app;
}

template <class Page> Page *page(TMainForm *window, TPageNo pageNo)
{
    auto *p = dynamic_cast<Page *>(window->frameOf(pageNo));
    if (!p || !p->isVisible())
        throw std::runtime_error(("page " + QString::number(PageIndex(pageNo)) + " is not shown").toStdString());
    return p;
}

// A left click in the middle of a widget, or at a point of it.
void click(QWidget *w, QPoint at = QPoint())
{
    if (!w || !w->isVisible() || !w->isEnabled())
        throw std::runtime_error(("cannot click " + (w ? w->objectName() : u"nothing"_s)).toStdString());
    QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
}

void clickTab(TMainForm *window, TPageNo pageNo)
{
    QTabBar *bar = window->MainPageControl->tabBar();
    click(bar, bar->tabRect(PageIndex(pageNo)).center());
}

void report(const Click &c, double value)
{
    ::report(c.key.constData(), value);
}

void reportBare(const Click &c, const BareTime &t)
{
    ::report((c.key + "_bare").constData(), t.ms);
    ::report((c.key + "_plan").constData(), int(t.plan));
}

// One drawing of what the chart shows: the same figures drawn afresh on the
// content's emptied chart and painted, untouched by any calculator. A chart
// click may take its figures (reportFigures) plus ChartDrawingMs.
constexpr double ChartDrawingMs = 5.0;

void reportDrawing(const Click &c, TFrameChart *chart)
{
    BenchApplication &app = *BenchApplication::instance();
    TChartOptions o;
    o.Hiritu = chart->Hiritu();
    o.IncludeReserved = benchBook().values->IncludeReservedFlag;
    o.Suryou = chart->switches().Suryou;
    o.YearText = chart->CmbYear->currentText();
    o.MonthText = chart->EditMonth->text();
    TChartContents &series = *chart->Series;
    series.FreeSeries();
    chart->NenkanChart->SetFigures(series.Figures);
    app.untilIdle(app.now());
    const int content = chart->Content();
    ::report((c.key + "_draw").constData(), app.clickUntilIdle([&] {
        series.Draw(content, {chart->ChartNenSyukei, chart->ChartYosan}, o);
        chart->NenkanChart->SetFigures(series.Figures);
    }));
}

// The figures alone of what the chart shows, computed again as the page
// computes them for its content, without a drawing: afresh, not the
// figures the calculator keeps for an unchanged book.
void reportFigures(const Click &c, TFrameChart *chart)
{
    const int content = chart->Content();
    TNenSyukeiSwitches &switches = chart->switches();
    switches.IncludeReserved = benchBook().values->IncludeReservedFlag;
    TNenSyukeiData &figures = chart->ChartNenSyukei;
    figures.ForgetCarry();
    QElapsedTimer timer;
    timer.start();
    const TChartContentRow &row = ChartContentAt(content);
    switch (row.calculator) {
    case TChartCalculator::YearLines:
        figures.Calculate(&benchBook().data->MainDatabase, chart->shownYear(), switches, TNenSyukeiScope::Movements);
        break;
    case TChartCalculator::YearBalances:
        figures.Calculate(&benchBook().data->MainDatabase, chart->shownYear(), switches);
        break;
    case TChartCalculator::MonthBudget:
        chart->ChartYosan.ChangeImaSide(chart->shownYear(), chart->shownMonth(), row.side);
        break;
    }
    ::report((c.key + "_fig").constData(), double(timer.nsecsElapsed()) / 1e6);
}

const Click &find(const QByteArray &key)
{
    for (const Click &c : clicks())
        if (c.key == key)
            return c;
    throw std::runtime_error("no click " + key.toStdString());
}

// The bare SQL of what a chart content shows: the year's lines of its side
// (or of both), the year with every line before it, or its side's budget of
// the month.
BareTime contentBare(Database &db, TFrameChart *chart, const TChartContentRow &row)
{
    switch (row.calculator) {
    case TChartCalculator::YearLines:
        return Bare::year(db, chart->shownYear(),
                          row.side == THimokuKind::Income    ? Bare::Side::Income
                          : row.side == THimokuKind::Expense ? Bare::Side::Expense
                                                             : Bare::Side::Pair);
    case TChartCalculator::YearBalances:
        return Bare::yearWithCarry(db, chart->shownYear());
    case TChartCalculator::MonthBudget:
        return Bare::budgetMonth(db, QDate(chart->shownYear(), chart->shownMonth(), 1),
                                 row.side == THimokuKind::Expense);
    }
    throw std::runtime_error("a chart content of no calculator");
}

// The busiest expense category of the book, for the extraction.
int busiestExpenseCategory(Database &db)
{
    return db.scalar(u"SELECT KARICODE FROM Master WHERE KARICODE IN (SELECT CODE FROM Himoku WHERE BUNRUI = 2) "
                     "GROUP BY KARICODE ORDER BY COUNT(*) DESC LIMIT 1"_s)
        .toInt();
}

// 集計's tab, then the year before, the page left on this year (untimed).
void clickAnnual(TMainForm *window, Database &db, const char *tabKey, const char *yearKey)
{
    BenchApplication &app = application();
    const Click &c = find(tabKey);
    report(c, app.clickUntilIdle([&] { clickTab(window, TPageNo::Syukei); }));
    auto *syukei = page<TFrameNenSyusi>(window, TPageNo::Syukei);
    reportBare(c, Bare::yearWithCarry(db, syukei->year()));
    const Click &cy = find(yearKey);
    const int year = syukei->year() - 1;
    const int index = syukei->CmbBoxYear->findText(QString::number(year));
    if (index < 0)
        throw std::runtime_error("the annual page lists no year before");
    report(cy, app.clickUntilIdle([&] { syukei->CmbBoxYear->setCurrentIndex(index); }));
    if (syukei->year() != year)
        throw std::runtime_error("the annual page's year did not change");
    reportBare(cy, Bare::year(db, syukei->year(), Bare::Side::Pair));
    syukei->CmbBoxYear->setCurrentIndex(syukei->CmbBoxYear->findText(QString::number(year + 1)));
    app.untilIdle(app.now());
}

// The bare SQL of the passbook's figures and register as shown.
BareTime passbookBare(Database &db, TFrameKouzaSyukei *tutyo)
{
    const TRegisterSubject &s = tutyo->Register->Subject();
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    return Bare::balances(db, first, first.addMonths(1).addDays(-1), s.start, s.end, s.filterCodes);
}

// 通帳's tab, when the program shows it.
void clickPassbook(TMainForm *window, Database &db, const char *key)
{
    if (!window->MainPageControl->isTabVisible(PageIndex(TPageNo::Tutyo)))
        return;
    BenchApplication &app = application();
    const Click &c = find(key);
    report(c, app.clickUntilIdle([&] { clickTab(window, TPageNo::Tutyo); }));
    auto *tutyo = page<TFrameKouzaSyukei>(window, TPageNo::Tutyo);
    if (!tutyo->Register->IsOpen())
        throw std::runtime_error("the passbook opened no register");
    reportBare(c, passbookBare(db, tutyo));
}

// The extraction page shown: the expense category picked from its box's list
// (filled when it drops down; on the empty book the first one), then 実行.
void extract(TMainForm *window, Database &db, int category, const char *key)
{
    BenchApplication &app = application();
    auto *tyusyutu = page<TFrameTyuSyutu>(window, TPageNo::Tyusyutu);
    if (category == 0 && !benchBook().caches->DeruHimokuArray.isEmpty())
        category = benchBook().caches->DeruHimokuArray.first().Code;
    const QString name = FindHimokuName(category, &benchBook().caches->AllHimokuArray);
    tyusyutu->CmbDeruHimoku->showPopup();
    app.untilIdle(app.now());
    tyusyutu->CmbDeruHimoku->hidePopup();
    const int index = tyusyutu->CmbDeruHimoku->findText(name);
    if (index < 0)
        throw std::runtime_error("the extraction page does not list the category");
    tyusyutu->CmbDeruHimoku->setCurrentIndex(index);
    app.untilIdle(app.now());
    const Click &cr = find(key);
    report(cr, app.clickUntilIdle([&] { click(tyusyutu->FrBtnExecute); }));
    reportBare(cr, Bare::extraction(db, tyusyutu->DTPStart->date(), tyusyutu->DTPEnd->date(), category));
}

// The first click of a fresh start, on one of the pages whose figures add up
// the years; for the chart, its balances content after its first content.
void measureFresh(const BenchChild &child, Database *bareDb)
{
    BenchApplication &app = application();
    const bool yearLines = child.variant == u"tyusyutuYear"_s;
    // The lines of the searched year alone exist for the large book only
    // (the one with a copy for the bare SQL); on the others nothing runs.
    if (yearLines && child.bare.isEmpty())
        return;
    // The large book's busiest category, searched on either book.
    int category = 0;
    if (yearLines || child.variant == u"tyusyutu"_s) {
        Database large;
        large.open(GenerateBook::databasePath(child.book));
        category = busiestExpenseCategory(large);
    }
    BenchChild run = child;
    if (yearLines)
        run.book = BenchBooks(QFileInfo(child.book).absolutePath()).yearLinesBook(child.book, QDate::currentDate().year());
    prepareProgramSettings(run);
    TMainForm *window = launchProgram();
    app.untilIdle(app.now());
    if (!benchBook().data || !benchBook().data->DataOpen)
        throw std::runtime_error("the program did not open the book");
    Database &db = bareDb ? *bareDb : benchBook().data->MainDatabase;
    if (child.variant == u"tutyo"_s) {
        clickPassbook(window, db, "tutyoFresh");
    } else if (child.variant == u"syukei"_s) {
        clickAnnual(window, db, "syukeiFresh", "syukeiYearFresh");
    } else if (child.variant == u"chart"_s) {
        const Click &c = find("chartTabFresh");
        report(c, app.clickUntilIdle([&] { clickTab(window, TPageNo::Chart); }));
        auto *chart = page<TFrameChart>(window, TPageNo::Chart);
        reportBare(c, Bare::year(db, chart->shownYear(), Bare::Side::Expense));
        reportFigures(c, chart);
        const Click &ck = find("chart3Fresh");
        report(ck, app.clickUntilIdle([&] { click(chart->NayouButtons->button(ccKouza)); }));
        if (chart->Content() != ccKouza)
            throw std::runtime_error("the content did not change");
        reportBare(ck, Bare::yearWithCarry(db, chart->shownYear()));
        reportFigures(ck, chart);
    } else if (child.variant == u"tyusyutu"_s || yearLines) {
        // The tab untimed: the search is the click compared.
        clickTab(window, TPageNo::Tyusyutu);
        app.untilIdle(app.now());
        extract(window, db, category, yearLines ? "tyusyutuRunYear" : "tyusyutuRunFresh");
    } else {
        throw std::runtime_error(("no fresh start " + child.variant).toStdString());
    }
    stopProgram();
}

void measure(const BenchChild &child)
{
    BenchApplication &app = application();
    // The bare SQL runs on a connection of its own to the copy of the book
    // with the engineer's index, when there is one.
    std::unique_ptr<Database> bareDb;
    if (!child.bare.isEmpty()) {
        bareDb = std::make_unique<Database>();
        bareDb->open(GenerateBook::databasePath(child.bare));
    }
    if (!child.variant.isEmpty()) {
        measureFresh(child, bareDb.get());
        return;
    }
    const qint64 spawned = qgetenv("POMU_BENCH_SPAWNED_NS").toLongLong();
    // The line the save click wrote, taken out again before the program ends:
    // the books stay as they were made for the next rounds.
    qint64 savedLine = 0;

    // ---- the start -------------------------------------------------------------
    prepareProgramSettings(child);
    const qint64 begin = app.now();
    const qint64 beginMonotonic = monotonicNs();
    TMainForm *window = launchProgram();
    const double started = app.untilIdle(begin);
    ::report("start", started);
    if (spawned > 0)
        ::report("exec", double(beginMonotonic - spawned) / 1e6 + started);
    if (!benchBook().data || !benchBook().data->DataOpen)
        throw std::runtime_error("the program did not open the book");
    Database &db = bareDb ? *bareDb : benchBook().data->MainDatabase;

    // ---- the journal page ---------------------------------------------------------
    auto *deru = page<TFrameDeru>(window, TPageNo::Deru);
    if (deru->Hyou->rowCount() <= 2 || !deru->navigator()->PeriodStart.isValid())
        throw std::runtime_error("the expense page shows no month");
    const int firstRow = deru->Hyou->fixedRows();
    if (!deru->Hyou->isVisible()) {
        // A book with lines on today's first category opens with the list
        // for the detail's column beside them; the user goes back to the
        // table with its toolbar button, untimed.
        QAction *table = deru->selecterWiring()->columnButton(TSelectorKind::MonthTable);
        QAbstractButton *button = nullptr;
        for (QObject *o : table ? table->associatedObjects() : QObjectList())
            if (auto *b = qobject_cast<QAbstractButton *>(o); b && b->isVisible())
                button = b;
        if (!button)
            throw std::runtime_error("the expense page offers no way back to its table");
        click(button);
        app.untilIdle(app.now());
        if (!deru->Hyou->isVisible())
            throw std::runtime_error("the expense page does not show its table");
    }
    {
        // The 10th of the month in the first category's row.
        const Click &c = find("dayCell");
        const int col = deru->Hyou->fixedCols() + 9;
        deru->Hyou->model()->scrollIntoView(col, firstRow);
        const QRect cell = deru->Hyou->cellRect(col, firstRow);
        report(c, app.clickUntilIdle([&] { click(deru->Hyou->viewport(), cell.center()); }));
        if (deru->navigator()->Calender->date() != deru->navigator()->PeriodStart.addDays(9))
            throw std::runtime_error("the click on a day cell did not choose the day");
        reportBare(c, Bare::journalDay(db, deru->navigator()->Calender->date(), deru->curCode(), true));
    }
    {
        const Click &c = find("monthBack");
        const QDate before = deru->navigator()->PeriodStart;
        report(c, app.clickUntilIdle([&] { click(deru->navigator()->MySpdBtnPriMonth); }));
        if (deru->navigator()->PeriodStart >= before)
            throw std::runtime_error("the month did not change");
        reportBare(c, Bare::journalMonth(db, deru->navigator()->PeriodStart, deru->navigator()->PeriodEnd, true, deru->navigator()->Calender->date(),
                                         deru->curCode()));
    }

    {
        // A line typed on the day shown (untimed), then saved with F12 from
        // the grid, as a user saves: the save and everything the program
        // does after it until it is idle.
        const Click &c = find("saveF12");
        Database &book = benchBook().data->MainDatabase;
        const QDate day = deru->navigator()->Calender->date();
        const auto linesOfDay = [&] {
            return book.scalar(u"SELECT COUNT(*) FROM Master WHERE RECDATE = ?"_s, {day.toString(Qt::ISODate)}).toInt();
        };
        const int before = linesOfDay();
        typeLineForF12(window, deru);
        app.untilIdle(app.now());
        if (!deru->isAncestorOf(QApplication::focusWidget()))
            throw std::runtime_error("the expense page's table has no focus for F12");
        report(c, app.clickUntilIdle([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12); }));
        if (linesOfDay() != before + 1)
            throw std::runtime_error("F12 did not save the line");
        reportBare(c, BareTime{});
        savedLine = book.scalar(u"SELECT MAX(DATANO) FROM Master"_s).toLongLong();
    }

    // ---- the chart page ------------------------------------------------------------
    {
        const Click &c = find("chartTab");
        report(c, app.clickUntilIdle([&] { clickTab(window, TPageNo::Chart); }));
        auto *chart = page<TFrameChart>(window, TPageNo::Chart);
        if (chart->Content() != ccDeru)
            throw std::runtime_error("the chart page did not open on 支出実績");
        reportBare(c, Bare::year(db, chart->shownYear(), Bare::Side::Expense));
        reportDrawing(c, chart);
        reportFigures(c, chart);
        for (const TChartContentRow &row : ChartContentRows()) {
            const int content = int(row.kind);
            const Click &cc = find(contentKey(content));
            report(cc, app.clickUntilIdle([&] { click(chart->NayouButtons->button(content)); }));
            if (chart->Content() != content)
                throw std::runtime_error("the content did not change");
            reportDrawing(cc, chart);
            reportFigures(cc, chart);
            reportBare(cc, contentBare(db, chart, row));
        }
        const Click &cy = find("chartYear");
        const int year = chart->shownYear() - 1;
        report(cy, app.clickUntilIdle([&] { chart->YearEntered(QString::number(year)); }));
        if (chart->shownYear() != year)
            throw std::runtime_error("the chart's year did not change");
        reportDrawing(cy, chart);
        reportFigures(cy, chart);
        reportBare(cy, contentBare(db, chart, ChartContentAt(chart->Content())));
        // Back to this year and 支出実績 for the later visit, untimed.
        chart->YearEntered(QString::number(year + 1));
        chart->SetContent(ccDeru);
        app.untilIdle(app.now());
    }

    // ---- the annual table and the passbook ----------------------------------------------
    clickAnnual(window, db, "syukeiTab", "syukeiYear");
    clickPassbook(window, db, "tutyoTab");

    // ---- the budget page ------------------------------------------------------------------
    {
        const Click &c = find("yosanTab");
        report(c, app.clickUntilIdle([&] { clickTab(window, TPageNo::Yosan); }));
        auto *yosan = page<TFrameYosan>(window, TPageNo::Yosan);
        const auto months = [&] {
            return std::pair{QDate(yosan->KakoYear, yosan->KakoMonth, 1),
                             QDate(yosan->YosanJisseki.GetImaYear(), yosan->YosanJisseki.GetImaMonth(), 1)};
        };
        reportBare(c, Bare::budgetMonths(db, months().first, months().second));
        const Click &cm = find("yosanMonth");
        const int before = yosan->YosanJisseki.GetImaMonth();
        report(cm, app.clickUntilIdle([&] { click(yosan->UpDown_Ima->downButton()); }));
        if (yosan->YosanJisseki.GetImaMonth() == before)
            throw std::runtime_error("the budget month did not change");
        reportBare(cm, Bare::budgetMonths(db, months().first, months().second));
    }

    // ---- the diary ----------------------------------------------------------------------
    {
        const Click &c = find("nikkiTab");
        report(c, app.clickUntilIdle([&] { clickTab(window, TPageNo::Nikki); }));
        auto *nikki = page<TFrameMemoList>(window, TPageNo::Nikki);
        {
            const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
            reportBare(c, Bare::diaryMonth(db, first.addDays(-6), first.addMonths(1).addDays(6)));
        }
        // The search window, opened untimed; the search is the click timed.
        click(nikki->FrSearch);
        app.untilIdle(app.now());
        TFormMemoSearch *search = nikki->searchWindow();
        if (!search || !search->isVisible())
            throw std::runtime_error("the diary search did not open");
        const QString word = u"買い物"_s;
        search->EditSearch->setText(word);
        const Click &cs = find("nikkiSearch");
        report(cs, app.clickUntilIdle([&] { click(search->FrBtnPrePayed); }));
        reportBare(cs, Bare::diarySearch(db, word));
        search->close();
        app.untilIdle(app.now());
    }

    // ---- the extraction ------------------------------------------------------------------
    {
        const Click &c = find("tyusyutuTab");
        report(c, app.clickUntilIdle([&] { clickTab(window, TPageNo::Tyusyutu); }));
        page<TFrameTyuSyutu>(window, TPageNo::Tyusyutu);
        reportBare(c, Bare::nameLists(db));
        extract(window, db, busiestExpenseCategory(db), "tyusyutuRun");
    }

    // ---- the scheduled entries ------------------------------------------------------------
    {
        const Click &c = find("reserveTab");
        report(c, app.clickUntilIdle([&] { clickTab(window, TPageNo::Reserve); }));
        auto *reserve = page<TFrameReserve>(window, TPageNo::Reserve);
        reportBare(c, Bare::reserveCard(db, reserve->Shown.CardNo));
    }

    // ---- later visits ------------------------------------------------------------------------
    {
        const Click &c = find("syukeiAgain");
        report(c, app.clickUntilIdle([&] { clickTab(window, TPageNo::Syukei); }));
        auto *syukei = page<TFrameNenSyusi>(window, TPageNo::Syukei);
        reportBare(c, Bare::year(db, syukei->year(), Bare::Side::Pair));
    }
    clickPassbook(window, db, "tutyoAgain");
    {
        const Click &c = find("chartAgain");
        report(c, app.clickUntilIdle([&] { clickTab(window, TPageNo::Chart); }));
        reportDrawing(c, page<TFrameChart>(window, TPageNo::Chart));
        reportFigures(c, page<TFrameChart>(window, TPageNo::Chart));
        reportBare(c, Bare::year(db, page<TFrameChart>(window, TPageNo::Chart)->shownYear(), Bare::Side::Expense));
    }
    {
        const Click &c = find("deruAgain");
        report(c, app.clickUntilIdle([&] { clickTab(window, TPageNo::Deru); }));
        auto *again = page<TFrameDeru>(window, TPageNo::Deru);
        reportBare(c, Bare::journalMonth(db, again->navigator()->PeriodStart, again->navigator()->PeriodEnd, true, again->navigator()->Calender->date(),
                                         again->curCode()));
    }
    if (savedLine > 0)
        benchBook().data->MainDatabase.exec(u"DELETE FROM Master WHERE DATANO = %1"_s.arg(savedLine));
    stopProgram();
}

QString plan(double which)
{
    // The median of the rounds' codes: the plan most rounds took.
    return which >= 2.5 ? u"kept"_s : which >= 1.5 ? u"pair"_s : which >= 0.5 ? u"date"_s : u"scan"_s;
}

// A click held to another book's same click may take one and a half times
// its time, or, where that click is answered within two frames, one frame
// (16 ms) more: a click so quick is felt by the frames it takes, not by its
// ratio.
constexpr double FrameMs = 16.0;

double heldLimit(double other)
{
    return other < 2 * FrameMs ? other + FrameMs : 1.5 * other;
}

// The clicks held to the empty book's: those whose figures add up the
// book's years, and the save.
bool heldToEmpty(const QString &key)
{
    return addsUpTheYears(key) || key == u"saveF12"_s;
}

void print(const Figures &e, const Figures &n, const Figures &l)
{
    std::printf("\nclicks until the program is idle again, painting included (median ms), on the empty book, the large "
                "book without its lines and the large book, the large book's click against the empty book's (median "
                "of the rounds' ratios, their spread); the bare SQL of what the click shows on the large book, the "
                "fastest of the date index, the engineer's index by code pair, a plain scan and the totals the book "
                "keeps\n");
    std::printf("%-44s %8s %8s %8s %18s %8s %5s %8s  %-10s %8s %8s %8s  %s\n", "click", "empty", "nolines", "large",
                "x empty (rounds)", "bare SQL", "plan", "limit", "result", "drawing", "figures", "added", "result");
    const auto cell = [](const Figures &f, const QString &key) {
        return f.contains(key) ? QString::number(f[key], 'f', 1) : u"-"_s;
    };
    const auto ratio = [&](const QString &key) {
        if (!l.contains(key + u"~ratio"_s))
            return QString();
        return u"%1 (%2-%3)"_s.arg(l[key + u"~ratio"_s], 0, 'f', 2)
            .arg(l[key + u"~lo"_s], 0, 'f', 2)
            .arg(l[key + u"~hi"_s], 0, 'f', 2);
    };
    const auto byRounds = [&](const QString &key, double limit) {
        return l.contains(key + u"~lo"_s) ? verdictOfSpread(l[key + u"~lo"_s], l[key + u"~hi"_s], limit) : QString();
    };
    const auto start = [&](const char *key, const char *label) {
        const QString k = QString::fromLatin1(key);
        if (!l.contains(k))
            return;
        std::printf("%-44s %8s %8s %8s %18s %8s %5s %8s  %-10s\n", label, qPrintable(cell(e, k)), qPrintable(cell(n, k)),
                    qPrintable(cell(l, k)), qPrintable(ratio(k)), "", "", "x 1.2", qPrintable(byRounds(k, 1.2)));
    };
    start("exec", "start, exec until idle");
    start("start", "start, program's code until idle");
    for (const Click &c : clicks()) {
        const QString key = QString::fromLatin1(c.key);
        if (!l.contains(key))
            continue;
        const QString &label = c.label;
        const double bare = l[key + u"_bare"_s];
        const bool chart = l.contains(key + u"_fig"_s);
        QString limit, result;
        if (key == u"tyusyutuRunFresh"_s && l.contains(u"tyusyutuRunYear"_s)) {
            // The search on the large book against the same search on its
            // lines of the searched year alone: both list the same lines.
            const double year = l[u"tyusyutuRunYear"_s];
            limit = QString::number(heldLimit(year), 'f', 1);
            result = verdict(l[key] <= heldLimit(year)) + u" (x%1 of the year alone)"_s.arg(l[key] / year, 0, 'f', 2);
        } else if (key == u"tyusyutuRunYear"_s) {
            std::printf("%-44s %8s %8s %8s\n", qPrintable(label), "", "", qPrintable(cell(l, key)));
            continue;
        } else if (heldToEmpty(key)) {
            const double held = heldLimit(e[key]);
            limit = e[key] < 2 * FrameMs ? u"+%1"_s.arg(FrameMs, 0, 'f', 0) : u"x 1.5"_s;
            result = e[key] > 0 ? byRounds(key, held / e[key]) : QString();
        } else {
            limit = QString::number(e[key] + 2 * bare, 'f', 1);
            result = verdict(l[key] <= e[key] + 2 * bare);
        }
        // What a chart click adds to its figures (the drawing and the page's
        // own work) stays within ChartDrawingMs.
        QString drawing;
        if (l.contains(key + u"_draw"_s) && chart) {
            const double figures = l[key + u"_fig"_s];
            const double added = l[key] - figures;
            drawing = u"%1 %2 %3  %4"_s.arg(QString::number(l[key + u"_draw"_s], 'f', 1), 8)
                          .arg(QString::number(figures, 'f', 1), 8)
                          .arg(QString::number(added, 'f', 1), 8)
                          .arg(verdict(added <= ChartDrawingMs));
        }
        std::printf("%-44s %8s %8s %8s %18s %8.1f %5s %8s  %-10s %s\n", qPrintable(label), qPrintable(cell(e, key)),
                    qPrintable(cell(n, key)), qPrintable(cell(l, key)), qPrintable(ratio(key)), bare,
                    qPrintable(plan(l[key + u"_plan"_s])), qPrintable(limit), qPrintable(result), qPrintable(drawing));
        if (chart) {
            // A content's figures computed afresh may take what the empty
            // book's take plus twice the fastest bare SQL of them.
            const QString fig = key + u"_fig"_s;
            const double figureLimit = e[fig] + 2 * bare;
            std::printf("%-44s %8s %8s %8s %18s %8s %5s %8s  %-10s\n", "    its figures alone",
                        qPrintable(QString::number(e[fig], 'f', 2)), qPrintable(QString::number(n[fig], 'f', 2)),
                        qPrintable(QString::number(l[fig], 'f', 2)), qPrintable(ratio(fig)), "", "",
                        qPrintable(QString::number(figureLimit, 'f', 2)),
                        qPrintable(verdictOfSpread(l[fig + u"~min"_s], l[fig + u"~max"_s], figureLimit)));
        }
    }
    std::printf("(limit: for the pages that add up the years and the save, 1.5 x the empty book's click, or its click "
                "+ %.0f ms where it takes under %.0f ms, judged on the rounds' ratios; for the search, the same against "
                "the search on the large book's lines of the searched year alone; for the other clicks the empty "
                "book's click + 2 x the bare SQL, and for a chart content's figures the empty book's figures + 2 x the "
                "bare SQL; a limit within the spread of the rounds shows the spread, no verdict; for the charts also: "
                "one drawing of the shown figures, the computation of those figures alone and what the click adds to "
                "it on the large book, at most %.0f ms)\n",
                FrameMs, 2 * FrameMs, ChartDrawingMs);
}

} // namespace

BenchPart benchClicks()
{
    BenchPart part{u"clicks"_s, measure, [](const Figures &e, const Figures &l) { print(e, Figures(), l); }, print};
    part.variants = FreshStarts;
    part.wantsBareBook = true;
    return part;
}

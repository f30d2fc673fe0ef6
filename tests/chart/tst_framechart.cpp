#include <algorithm>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "TestEnv.h"
#include "PageContextFixture.h"
#include "dialogs/EngineDialogs.h"
#include "figures/NenSyukeiData.h"
#include "figures/YosanJissekiData.h"
#include "chart/ChartContents.h"
#include "chart/FrameChart.h"
#include "controls/ChartView.h"
#include "controls/ColorUpDown.h"
#include "controls/FrameBtn.h"
#include "session/DatMod.h"
#include "engine/DatModSql.h"
#include "engine/HimokuCache.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

using namespace Qt::StringLiterals;

namespace {

// Codes of the template book.
constexpr int Cash = 100;
constexpr int Salary = 101;
constexpr int Food = 107;  // first expense category: colour 0
constexpr int Goods = 108; // second: colour 1
constexpr int Bank = 123;
constexpr int Card = 125;  // a liability

QList<double> values(const TChartBarSet &set) { return set.values; }

// The value axis as the chart shows it.
TChartAxis axisOf(TFrameChart *p) { return p->NenkanChart->ShownValueAxis(); }

QList<double> months(std::initializer_list<std::pair<int, double>> nonZero, int count = 12)
{
    QList<double> v(count, 0.0);
    for (auto [month, value] : nonZero)
        v[month - 1] = value;
    return v;
}

} // namespace

// The chart page on a book made from the template, worked out by hand for
// calendar months of 2026:
//   食費    Jan 10,000 (cash)   Feb 3,000 (cash) + 6,000 (card)   Mar -1,000 (refund)
//   日用品  Jan 2,000           Feb -500 (refund)                Mar -200 (refund)
//   給与    Mar 300,000 into 普通預金
//   budgets for January: 食費 8,000, 日用品 2,000, nothing else.
class TestFrameChart : public QObject, public BookFixture::BookPlace
{
    Q_OBJECT

    std::unique_ptr<TDatModSql> sql;
    // The switches the page is handed, as the window hands them.
    TNenSyukeiSwitches switches;
    // What the page was handed; a page made beside it shares its navigator,
    // and so the year and month shown, as the window's pages do.
    TPageContext context;
    std::unique_ptr<TFrameChart> page;
    int dataNo = 5000;

    Database &db() { return dm->bookData().MainDatabase; }

    void addLine(const QString &date, double amount, int kari, int kasi)
    {
        InsertJournalLine(db(), {.dataNo = ++dataNo, .date = date, .amount = amount, .quantity = 0, .debit = kari,
                                 .credit = kasi});
    }

    TFrameChart *openPage(int content)
    {
        context = StandalonePageContext(dm->Book());
        page = std::make_unique<TFrameChart>(context, &switches, nullptr);
        page->resize(1100, 700);
        page->NayouButtons->button(content)->setChecked(true);
        page->InitPage();
        return page.get();
    }

    // The bars the chart draws with a visible length inside the plot.
    int visibleBars(TFrameChart *p)
    {
        const TChartView *v = p->NenkanChart;
        const QRectF plot = v->PlotArea().adjusted(-1, -1, 1, 1);
        int n = 0;
        for (int s = 0; s < v->Figures().bars.size(); ++s)
            for (int c = 0; c < v->Figures().categories.size(); ++c) {
                const QRectF r = v->BarRect(s, c);
                if (r.width() >= 1 && r.height() >= 1 && plot.contains(r))
                    ++n;
            }
        return n;
    }

    // Where the bars stand, sorted: two charts of the same figures and size
    // draw them in the same places.
    QStringList barPlaces(TFrameChart *p)
    {
        const TChartView *v = p->NenkanChart;
        QStringList out;
        for (int s = 0; s < v->Figures().bars.size(); ++s)
            for (int c = 0; c < v->Figures().categories.size(); ++c) {
                const QRect r = v->BarRect(s, c).toRect();
                if (!r.isEmpty())
                    out << u"%1 %2 %3 %4 %5"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                               .arg(v->Figures().bars[s].color.name());
            }
        out.sort();
        return out;
    }

    // The columns (point indexes) over which bars of a colour stand, from
    // where the chart draws them.
    QList<int> columnsOf(TFrameChart *p, const QColor &colour)
    {
        const TChartView *v = p->NenkanChart;
        const QRectF plot = v->PlotArea();
        const int points = int(p->Series->Points.size());
        QList<int> out;
        for (int s = 0; s < v->Figures().bars.size(); ++s) {
            if (v->Figures().bars[s].color != colour)
                continue;
            for (int c = 0; c < v->Figures().categories.size(); ++c) {
                const QRectF r = v->BarRect(s, c);
                if (r.height() < 1 || r.width() < 1 || !plot.adjusted(-1, -1, 1, 1).contains(r))
                    continue;
                const int column = int((r.center().x() - plot.left()) / (plot.width() / points));
                if (!out.contains(column))
                    out << column;
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The chart painted offscreen: pixels of the colour wanted inside the plot.
    int pixelsOf(TFrameChart *p, const QColor &colour)
    {
        const QImage image = p->NenkanChart->grab().toImage();
        const QRect plot = p->NenkanChart->PlotArea().toRect();
        int n = 0;
        for (int y = plot.top(); y < plot.bottom(); ++y)
            for (int x = plot.left(); x < plot.right(); ++x)
                if (image.pixelColor(x, y) == colour)
                    ++n;
        return n;
    }

    // Everything a drawing puts on the chart, in order: title, categories,
    // the value axis, each set (title, colours, values, marked bars) and
    // line, the sets the page keeps, and the legend.
    QStringList drawn(TFrameChart *p)
    {
        QStringList out;
        const TChartView *v = p->NenkanChart;
        const TChartFigures &f = v->Figures();
        const TChartContents &s = *p->Series;
        out << u"title "_s + f.title;
        out << u"points "_s + f.categories.join(u'|');
        const TChartAxis axis = v->ShownValueAxis();
        out << u"range %1 %2 ticks %3"_s.arg(axis.min).arg(axis.max).arg(axis.tickCount);
        auto setText = [](const TChartBarSet &set) {
            QStringList v;
            for (double x : set.values)
                v << QString::number(x);
            QStringList marked;
            for (int i : set.marked)
                marked << QString::number(i);
            return u"set %1 %2 %3 [%4] marked %5 %6"_s.arg(set.label, set.color.name(), set.border.name(),
                                                          v.join(u','), marked.join(u','), set.markedColor.name());
        };
        for (const TChartBarSet &set : f.bars)
            out << setText(set);
        for (const TChartLine &line : f.lines) {
            out << u"line %1 %2"_s.arg(line.name, line.color.name());
            for (const QPointF &pt : line.points)
                out << u"point %1 %2"_s.arg(pt.x()).arg(pt.y());
        }
        for (const QList<TChartBarSet> *sets : {&s.NegSeries, &s.PosSeries, &s.HorizSeries})
            for (const TChartBarSet &set : *sets)
                out << u"kept "_s + setText(set);
        out << u"legend "_s + v->LegendEntries().join(u'|') + u" "_s + v->LegendNote();
        return out;
    }

    // The page as drawn after its steps against a page that drew the same
    // content and year at once.
    void compareWithFresh(TFrameChart *p, int content, bool hiritu)
    {
        auto fresh = std::make_unique<TFrameChart>(context, &switches, nullptr);
        fresh->resize(p->size());
        fresh->NayouButtons->button(content)->setChecked(true);
        fresh->HyoujiButtons->button(hiritu ? 1 : 0)->setChecked(true);
        fresh->InitPage();
        fresh->Series->FreeSeries();
        fresh->Redraw();
        fresh->show();
        QVERIFY(QTest::qWaitForWindowExposed(fresh.get()));
        QTRY_COMPARE(drawn(p), drawn(fresh.get()));
        QVERIFY(!drawn(p).filter(u"set "_s).isEmpty());
        // And as many bars drawn, with a length, in the same places.
        QCOMPARE(visibleBars(p), visibleBars(fresh.get()));
        QCOMPARE(barPlaces(p), barPlaces(fresh.get()));
    }

    // More expense categories without figures, for a legend longer than the chart.
    void addExpenseCategories(int count)
    {
        Statement st(db(), u"INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, VISIBLE, SYSTEM, TOKUBETU, AITECODE, "
                           "YOSANWARN) VALUES (?, ?, ?, 2, 1, 0, 0, 100, 0)"_s);
        for (int i = 0; i < count; ++i) {
            st.reset();
            st.bind(1, 300 + i);
            st.bind(2, 100 + i);
            st.bind(3, u"追加費目%1"_s.arg(i));
            st.exec();
        }
        BookFixture::loadCaches(book(), db());
    }

    // Every listed entry is drawn inside the chart, above the note.
    bool entriesAboveTheNote(TChartView *view)
    {
        const QRectF note = view->LegendNoteRect();
        const QRectF area(view->rect());
        for (int i = 0; i < view->LegendEntries().size(); ++i) {
            const QRectF r = view->LegendEntryRect(i);
            if (!area.contains(r) || (!note.isEmpty() && r.bottom() > note.top()))
                return false;
        }
        return note.isEmpty() || area.contains(note);
    }

    // The index among the chart's sets of a category's listed set.
    int shownSet(TFrameChart *p, const QString &label)
    {
        const QList<TChartBarSet> &bars = p->NenkanChart->Figures().bars;
        for (int i = 0; i < bars.size(); ++i)
            if (bars[i].listed && bars[i].label == label)
                return i;
        return -1;
    }

private slots:
    void init()
    {
        openPlaceWithDialogs();
        book().values->Reset();
        switches = TNenSyukeiSwitches();
        const QString folder = makeBook(u"家計簿"_s);
        QVERIFY(!folder.isEmpty());
        windows.skipHolidayCheck = true;
        QString f = folder;
        QVERIFY(dm->OpenBook(u"家計簿"_s, f));
        sql = std::make_unique<TDatModSql>(dm->bookData());
        book().values->CurYear = 2026;
        book().values->CurMonth = 1;
        book().values->KouzaUseFlag = true;
        switches.Getudo = false; // calendar months: the card closes on the 15th
        dataNo = 5000;
        BookFixture::loadCaches(book(), db());
        addLine(u"2026-01-10"_s, 10000, Food, Cash);
        addLine(u"2026-01-15"_s, 2000, Goods, Cash);
        addLine(u"2026-02-10"_s, 3000, Food, Cash);
        addLine(u"2026-02-11"_s, 6000, Food, Card);
        addLine(u"2026-02-20"_s, -500, Goods, Cash);
        addLine(u"2026-03-05"_s, -1000, Food, Cash);
        addLine(u"2026-03-06"_s, -200, Goods, Cash);
        addLine(u"2026-03-25"_s, 300000, Bank, Salary);
        BookFixture::addBudget(db(), u"2026-01-01"_s, Food, 8000, 2);
        BookFixture::addBudget(db(), u"2026-01-01"_s, Goods, 2000, 2);
    }
    void cleanup()
    {
        page.reset();
        context = TPageContext();
        sql.reset();
        book().values->KouzaUseFlag = false;
        book().values->IncludeReservedFlag = false;
        switches = TNenSyukeiSwitches();
        closePlace();
    }

    // The colour table as the platform's colours, repeating after 28 rows;
    // no two of the 28 look alike (the first table drew 日用品 and 衣服・美容,
    // rows 1 and 9, in one green), so the categories of a chart are told
    // apart by their colours.
    void colourTable()
    {
        QCOMPARE(TChartContents::SeriesColor(0), QColor(255, 0, 0));
        QCOMPARE(TChartContents::SeriesColor(1), QColor(0, 255, 0));
        QCOMPARE(TChartContents::SeriesColor(5), QColor(0, 0, 255));
        QCOMPARE(TChartContents::SeriesColor(28), TChartContents::SeriesColor(0));
        QCOMPARE(TChartContents::SeriesColor(29), QColor(0, 255, 0));
        for (int i = 0; i < 28; ++i) {
            for (int j = i + 1; j < 28; ++j) {
                const QColor a = TChartContents::SeriesColor(i), b = TChartContents::SeriesColor(j);
                const int apart = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                                  + std::abs(a.blue() - b.blue());
                QVERIFY2(apart >= 127, qPrintable(u"%1 %2 and %3 %4"_s.arg(i).arg(a.name()).arg(j).arg(b.name())));
            }
        }
    }

    // 支出実績: a pair of sets per expense category, refunds in the negative
    // set, the title from the switches, twelve month points.
    void expenseByCategory()
    {
        TFrameChart *p = openPage(ccDeru);
        const TChartContents &s = *p->Series;
        QCOMPARE(s.Title, u"2026年度 支出実績　期間発生額　暦日集計 　単位（円）"_s);
        QCOMPARE(s.Points.size(), 12);
        QCOMPARE(s.Points.first(), u"1月"_s);
        QCOMPARE(s.Points.last(), u"12月"_s);
        const int rows = page->ChartNenSyukei.RowCount(THimokuKind::Expense);
        QCOMPARE(rows, 16);
        QCOMPARE(s.PosSeries.size(), rows);
        QCOMPARE(s.NegSeries.size(), rows);
        QCOMPARE(s.PosSeries[0].label, u"食費"_s);
        QCOMPARE(s.PosSeries[0].color, QColor(255, 0, 0));
        QCOMPARE(s.NegSeries[0].color, QColor(255, 0, 0));
        QCOMPARE(s.PosSeries[1].label, u"日用品"_s);
        QCOMPARE(s.PosSeries[1].color, QColor(0, 255, 0));
        QCOMPARE(values(s.PosSeries[0]), months({{1, 10000}, {2, 9000}}));
        QCOMPARE(values(s.NegSeries[0]), months({{3, -1000}}));
        QCOMPARE(values(s.PosSeries[1]), months({{1, 2000}}));
        QCOMPARE(values(s.NegSeries[1]), months({{2, -500}, {3, -200}}));
        QCOMPARE(s.ValueStore[1][1], Currency::fromInt(-500));
        // No category vanishes on the white plot: the white of row 8 has an
        // outline of another colour.
        const QColor plot = p->NenkanChart->Look().plotBackground;
        QCOMPARE(s.PosSeries[8].color, plot);
        for (const TChartBarSet &set : s.PosSeries)
            QVERIFY2(set.border.lightness() < plot.lightness() - 40, qPrintable(set.label));
        // The negative sets stay out of the legend, which lists the
        // categories from the last.
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        // Only the two negative sets with refunds are on the chart at all.
        QCOMPARE(p->NenkanChart->Figures().bars.size(), rows + 2);
        const QStringList legend = p->NenkanChart->LegendEntries();
        QCOMPARE(legend.size(), rows);
        QCOMPARE(legend.first(), s.PosSeries.last().label);
        QCOMPARE(legend.last(), u"食費"_s);

        // Yearly mode: ten years, labelled with the years.
        p->FrBtnNenji->SetDown(true);
        p->GetujiClick();
        QCOMPARE(p->Series->Points.size(), 10);
        QCOMPARE(p->Series->Points.last(), u"2026年"_s);
        QCOMPARE(p->Series->PosSeries[0].value(9), 18000.0); // 10,000 + 9,000 - 1,000
        QCOMPARE(p->Series->Title, u"支出実績　期間発生額　暦日集計 　単位（円）"_s);
    }

    // With the filter bar on, one category only; a stored category that the
    // content does not list draws nothing.
    void oneCategory()
    {
        TFrameChart *p = openPage(ccDeru);
        p->FrBtnJyouken->SetDown(true);
        p->JyoukenClick();
        QVERIFY(p->PnlBarJyouken->isVisibleTo(p));
        p->CmbBoxHimoku->setCurrentIndex(p->CmbBoxHimoku->findData(Goods));
        QVERIFY(p->FiltersPending);
        p->ApplyFilters();
        QCOMPARE(p->Series->PosSeries.size(), 1);
        QCOMPARE(p->Series->PosSeries[0].label, u"日用品"_s);
        QCOMPARE(p->Series->PosSeries[0].color, QColor(0, 255, 0)); // its own row's colour
        p->SetContent(ccIri);
        QCOMPARE(p->ChartHimoku, -1);
        QVERIFY(p->Series->PosSeries.isEmpty());
        // With the filter bar off, the category left in its box narrows nothing.
        p->SetContent(ccDeru);
        p->FrBtnJyouken->SetDown(false);
        p->JyoukenClick();
        QCOMPARE(p->Series->PosSeries.size(), 16);
    }

    // The item and shop lists of the filter bar are there when the bar is
    // shown, on any content, the calculator's chosen item chosen in them,
    // though every drawing before was made with the bar hidden.
    void filterListsWhenTheBarIsShown()
    {
        db().exec(u"INSERT INTO HinmeiMast (CODE, NAME, QUANTITY, GAKU, ZEIATUKAI) VALUES (9001, 'おにぎり', 1, 0, 0)"_s);
        db().exec(u"INSERT INTO HinmeiList (DATANO, HIMOKUCODE, OYACODE, KOCODE, VISIBLE) VALUES (9001, %1, 9001, 0, 1)"_s
                      .arg(Food));
        switches.HinmeiCode = 9001;
        switches.HinmeiText = u"おにぎり"_s;
        TFrameChart *p = openPage(ccKouza);
        p->SetContent(ccIri);
        p->SetContent(ccDeru);
        p->SetContent(ccKouza);
        p->FrBtnJyouken->SetDown(true);
        p->JyoukenClick();
        QVERIFY(p->PnlBarJyouken->isVisibleTo(p));
        QVERIFY(p->CmbBoxHinmei->count() > 1);
        QCOMPARE(p->CmbBoxHinmei->currentText(), switches.HinmeiText);
        QVERIFY(p->CmbBoxShop->count() >= 1);
        QCOMPARE(p->CmbBoxShop->currentText(), u"すべて"_s);
    }

    // 収入と支出 side by side with the balance line; 比率 drops the line.
    void incomeAgainstExpense()
    {
        TFrameChart *p = openPage(ccSyusi);
        const TChartContents &s = *p->Series;
        QCOMPARE(s.Title, u"2026年度  月別 収支バランス　 単位（円）"_s);
        QCOMPARE(s.PosSeries.size(), 2);
        QCOMPARE(s.PosSeries[0].label, u"収入実績"_s);
        QCOMPARE(s.PosSeries[0].color, QColor(0, 0, 255));
        QCOMPARE(s.PosSeries[1].label, u"支出実績"_s);
        QCOMPARE(s.PosSeries[1].color, QColor(255, 0, 0));
        QCOMPARE(values(s.PosSeries[0]), months({{3, 300000}}));
        QCOMPARE(values(s.PosSeries[1]), months({{1, 12000}, {2, 8500}, {3, -1200}}));
        QVERIFY(s.LineSeries);
        QCOMPARE(s.LineSeries->name, u"収支差額"_s);
        QCOMPARE(s.LineSeries->points[0].y(), -12000.0);
        QCOMPARE(s.LineSeries->points[2].y(), 301200.0);
        QCOMPARE(s.LineSeries->color, QColor(255, 128, 192));
        p->SetHiritu(true);
        QVERIFY(!p->Series->LineSeries);
        QCOMPARE(p->Series->Title, u"2026年度  月別 収支バランス　 単位（％）"_s);
    }

    // 口座推移: a liability is drawn below zero and keeps its own amount for
    // the label; the net worth line; 比率 is not offered.
    void accounts()
    {
        TFrameChart *p = openPage(ccKouza);
        const TChartContents &s = *p->Series;
        QVERIFY(s.Title.startsWith(u"2026年度 口座推移　期間発生額"_s));
        QVERIFY(!p->RadioGroup_Hyouji->isEnabled());
        const TNenSyukeiArray &rows = page->ChartNenSyukei.Rows(THimokuKind::Account);
        int card = -1, bank = -1;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].Code == Card)
                card = i;
            if (rows[i].Code == Bank)
                bank = i;
        }
        QVERIFY(card >= 0 && bank >= 0);
        QCOMPARE(s.PosSeries[card].label, u"クレジットカード"_s);
        QCOMPARE(s.PosSeries[card].color, TChartContents::SeriesColor(card));
        QCOMPARE(values(s.NegSeries[card]), months({{2, -6000}}));
        QCOMPARE(values(s.PosSeries[bank]), months({{3, 300000}}));
        QCOMPARE(s.ValueStore[card][1], Currency::fromInt(6000));
        p->NenkanChartClickSeries(s.NegSeries[card], 1, QPoint(50, 80));
        QCOMPARE(p->NenkanChart->LB_Bunrui->text(), u"クレジットカード: 6,000円"_s);
        QCOMPARE(s.LineSeries->name, u"資産・負債総合"_s);
        // Cash paid 10,000 + 2,000 in January: the net worth fell by 12,000.
        QCOMPARE(s.LineSeries->points[0].y(), -12000.0);
    }

    // Budget against actual: rows from the last up, two horizontal sets; with
    // 比率 the share, over 100 red, no budget labelled and zero.
    void budgetAgainstActual()
    {
        TFrameChart *p = openPage(ccDeruYosan);
        QVERIFY(p->EditMonth->isEnabled());
        QVERIFY(!p->FrBtnHassei->isEnabled());
        QVERIFY(!p->CmbBoxHimoku->isEnabled());
        const TChartContents &s = *p->Series;
        QCOMPARE(s.Title, u"2026年度 1月 予算と使用実績　単位（円）"_s);
        QCOMPARE(s.HorizSeries.size(), 2);
        QCOMPARE(s.HorizSeries[0].label, u"予算"_s);
        QCOMPARE(s.HorizSeries[1].label, u"実績"_s);
        const int n = int(s.HorizSeries[0].values.size());
        QCOMPARE(n, 16);
        QCOMPARE(s.Points.last(), u"食費"_s);
        QCOMPARE(s.Points[n - 2], u"日用品"_s);
        QCOMPARE(s.HorizSeries[0].value(n - 1), 8000.0);
        QCOMPARE(s.HorizSeries[1].value(n - 1), 10000.0);
        QCOMPARE(s.HorizSeries[0].value(n - 2), 2000.0);

        p->SetHiritu(true);
        const TChartContents &r = *p->Series;
        QCOMPARE(r.Title, u"2026年度 1月 予算に対する使用率　単位（％）"_s);
        QCOMPARE(r.HorizSeries.size(), 1);
        const TChartBarSet &set = r.HorizSeries[0];
        QCOMPARE(set.label, u"予算オーバー"_s);
        QCOMPARE(set.value(n - 1), 125.0);
        // Over budget red, as the legend names it; within budget blue.
        const QColor red(255, 0, 0), blue(0, 0, 255);
        QCOMPARE(set.color, red);
        QCOMPARE(set.markedColor, blue);
        QVERIFY(!set.marked.contains(n - 1));
        QCOMPARE(set.value(n - 2), 100.0);
        QVERIFY(set.marked.contains(n - 2)); // exactly 100: blue
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        TChartView *view = p->NenkanChart;
        QCOMPARE(view->LegendEntries(), QStringList{u"予算オーバー"_s});
        const QImage image = view->grab().toImage();
        const QRectF entry = view->LegendEntryRect(0);
        QCOMPARE(image.pixelColor(QPointF(entry.left() + 4, entry.center().y()).toPoint()), red);
        QCOMPARE(image.pixelColor(view->BarRect(0, n - 1).center().toPoint()), red);
        QCOMPARE(image.pixelColor(view->BarRect(0, n - 2).center().toPoint()), blue);
        // The share axis stands on round figures: 125% at most, 0 to 150 by 50.
        QCOMPARE(axisOf(p).min, 0.0);
        QCOMPARE(axisOf(p).max, 150.0);
        QCOMPARE(axisOf(p).tickCount, 4);
        QCOMPARE(r.Points[n - 3], u"住居費 予算無し"_s);
        QCOMPARE(set.value(n - 3), 0.0);
        p->NenkanChartClickSeries(set, n - 1, QPoint(40, 60));
        QCOMPARE(p->NenkanChart->LB_Bunrui->text(), u"食費: 125％"_s);

        // The month controls step the accounting month.
        p->StepMonth(false);
        QCOMPARE(p->shownYear(), 2025);
        QCOMPARE(p->shownMonth(), 12);
        QCOMPARE(p->Series->Title, u"2025年度 12月 予算に対する使用率　単位（％）"_s);
        // No such month, a year out of range: refused with the reason,
        // nothing changes, and the boxes show the chart's year and month again.
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"月の「13」は入れられる範囲を超えています。1から12までの月を入れてください。"_s)
            .answer(mrOk, u"年度の「1800」は入れられる範囲を超えています。1980から2079までの年を入れてください。"_s);
        p->EditMonth->setText(u"13"_s);
        p->MonthEntered(u"13"_s);
        QCOMPARE(p->shownMonth(), 12);
        QCOMPARE(p->EditMonth->text(), u"12"_s);
        p->CmbYear->setEditText(u"1800"_s);
        p->YearEntered(u"1800"_s);
        QCOMPARE(p->shownYear(), 2025);
        QCOMPARE(p->CmbYear->currentText(), u"2025"_s);
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
    }

    // Two categories of one name each keep a row of the budget chart, and a
    // name changed between drawings reaches the axis.
    void sameNamesKeepTheirRows()
    {
        TFrameChart *p = openPage(ccDeruYosan);
        const int n = int(p->Series->Points.size());
        const auto rename = [this, p](int code, const QString &name) {
            Statement st(db(), u"UPDATE Himoku SET NAME = ? WHERE CODE = ?"_s);
            st.bind(1, name);
            st.bind(2, code);
            st.exec();
            BookFixture::loadCaches(book(), db());
            p->Redraw();
        };
        rename(Goods, u"食費"_s);
        const QStringList points = p->Series->Points;
        QCOMPARE(points.size(), n);
        QCOMPARE(points[n - 2], u"食費"_s);
        QCOMPARE(points[n - 1], u"食費"_s);
        QCOMPARE(p->NenkanChart->Figures().categories, points);
        QCOMPARE(p->Series->HorizSeries[0].value(n - 2), 2000.0);
        QCOMPARE(p->Series->HorizSeries[0].value(n - 1), 8000.0);

        rename(Goods, u"雑貨"_s);
        QCOMPARE(p->Series->Points[n - 2], u"雑貨"_s);
        QCOMPARE(p->Series->Points[n - 1], u"食費"_s);
        QCOMPARE(p->NenkanChart->Figures().categories, p->Series->Points);
    }

    // The click label: the stored amount, nothing for zero, the share among
    // the positive bars, nothing where no bar is positive; hidden by its
    // three-second timer, which also switched the hint off.
    void valueLabel()
    {
        TFrameChart *p = openPage(ccDeru);
        TChartView *view = p->NenkanChart;
        const TChartContents &s = *p->Series;
        QVERIFY(view->HintShown());
        p->NenkanChartClickSeries(s.NegSeries[1], 1, QPoint(120, 200));
        QCOMPARE(view->LB_Bunrui->text(), u"日用品: -500円"_s);
        QVERIFY(!view->LB_Bunrui->isHidden());
        QCOMPARE(view->LB_Bunrui->x(), 120);
        QCOMPARE(view->LB_Bunrui->geometry().bottom() + 1, 200);
        QVERIFY(!view->HintShown());
        QVERIFY(view->LabelTimer.isActive());
        QVERIFY(view->LabelTimer.isSingleShot());
        QCOMPARE(view->LabelTimer.interval(), 3000);
        // The timer's tick hides the label.
        QVERIFY(QMetaObject::invokeMethod(&view->LabelTimer, "timeout"));
        QVERIFY(view->LB_Bunrui->isHidden());

        QCOMPARE(s.BarLabelText(s.PosSeries[0], 3), QString()); // April: 0

        p->SetHiritu(true);
        const TChartContents &r = *p->Series;
        QCOMPARE(r.BarLabelText(r.PosSeries[0], 0), u"食費: 83.3％"_s);
        QCOMPARE(r.BarLabelText(r.PosSeries[1], 0), u"日用品: 16.7％"_s);
        QCOMPARE(r.BarLabelText(r.PosSeries[0], 1), u"食費: 100.0％"_s);
        // March holds refunds only: no share, and no "inf" or "nan".
        QCOMPARE(r.BarLabelText(r.NegSeries[0], 2), QString());
        p->NenkanChartClickSeries(r.NegSeries[0], 2, QPoint(10, 40));
        QVERIFY(view->LB_Bunrui->isHidden());

        p->SetContent(ccSyusi);
        p->SetHiritu(false);
        QCOMPARE(p->Series->LineLabelText(0), u"収支差額: -12,000円"_s);
        QCOMPARE(p->Series->LineLabelText(3), QString());
    }

    // A content switched back draws its own figures again at the view's new
    // size, and a click on a bar of the expense chart, or on the accounts'
    // line, shows its value where the mouse was.
    void contentSwitchAndClicks()
    {
        TFrameChart *p = openPage(ccDeru);
        TChartView *view = p->NenkanChart;
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        const QStringList expense = drawn(p);

        p->SetContent(ccKouza);
        QCOMPARE(p->Series->Content, int(ccKouza));
        QVERIFY(p->Series->LineSeries);
        QVERIFY(view->Figures().title.contains(u"口座推移"_s));
        const QSize before = view->size();
        view->resize(before + QSize(40, 30));
        // Another year on the accounts, then back to the expense of 2026.
        p->ChangeMonth(2025, 1);
        p->ChangeMonth(2026, 1);

        p->SetContent(ccDeru);
        QCOMPARE(drawn(p), expense);
        QCOMPARE(p->Series->Title, u"2026年度 支出実績　期間発生額　暦日集計 　単位（円）"_s);
        QCOMPARE(values(p->Series->PosSeries[0]), months({{1, 10000}, {2, 9000}}));

        // A click on January's bar of 食費, then on the accounts' line.
        const int food = shownSet(p, u"食費"_s);
        QVERIFY(food >= 0);
        const QPoint bar = view->BarRect(food, 0).center().toPoint();
        QTest::mouseClick(view, Qt::LeftButton, {}, bar);
        QVERIFY(!view->LB_Bunrui->isHidden());
        QCOMPARE(view->LB_Bunrui->text(), u"食費: 10,000円"_s);
        QCOMPARE(view->LB_Bunrui->geometry().bottomLeft(), bar - QPoint(0, 1));
        QVERIFY(!view->IsZoomed());
        view->HideValueLabel();
        p->SetContent(ccKouza);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->PixelOf(0, -12000).toPoint());
        QCOMPARE(view->LB_Bunrui->text(), u"資産・負債総合: -12,000円"_s);
    }

    // Freezing the value axis keeps its range over a redraw with other
    // figures; released, the axis follows the figures again. With 比率 the
    // freeze buttons are hidden and released.
    void axisFreeze()
    {
        TFrameChart *p = openPage(ccDeru);
        TMySpeedButton *yFix = p->NenkanChart->MySpBtnYFix;
        TMySpeedButton *xFix = p->NenkanChart->MySpBtnXFix;
        QVERIFY(!yFix->isHidden());
        QVERIFY(xFix->isHidden());
        const double max2026 = axisOf(p).max;
        // 12,000 stacked in January and 1,200 of refunds below zero in March,
        // with a tenth to spare, on round ticks.
        QCOMPARE(max2026, 15000.0);
        QCOMPARE(axisOf(p).min, -5000.0);
        yFix->SetDown(true);
        p->ChangeMonth(2025, 1); // an empty year
        QCOMPARE(axisOf(p).max, max2026);
        yFix->SetDown(false);
        QCOMPARE(axisOf(p).max, 1000.0);
        p->ChangeMonth(2026, 1);
        QCOMPARE(axisOf(p).max, max2026);

        yFix->SetDown(true);
        p->SetHiritu(true);
        QVERIFY(yFix->isHidden());
        QVERIFY(!yFix->down());
        QCOMPARE(axisOf(p).max, 100.0);

        // Budget contents freeze the bottom axis instead.
        p->SetHiritu(false);
        p->SetContent(ccDeruYosan);
        QVERIFY(yFix->isHidden());
        QVERIFY(!xFix->isHidden());
        const double budgetMax = axisOf(p).max;
        QCOMPARE(budgetMax, 15000.0); // 10,000 actual for 食費, on round ticks
        xFix->SetDown(true);
        p->StepMonth(true); // February: no budget, other actuals
        QCOMPARE(axisOf(p).max, budgetMax);
    }

    // A content chosen by a click on its radio button, from a content whose
    // bars stand the other way, draws as its row says. Its bars stand as the
    // row says, and the freeze button offered is the one of the axis that
    // carries the amounts: the bottom axis's for horizontal bars, the left
    // axis's for vertical ones, whatever else the content is. A content of
    // one month puts up the month boxes in place of the totals' switches and
    // filters. The drawing names its content, which the value label reads.
    void contentByItsButton_data()
    {
        QTest::addColumn<int>("content");
        for (const TChartContentRow &row : ChartContentRows())
            QTest::newRow(row.title.toUtf8().constData()) << int(row.kind);
    }
    void contentByItsButton()
    {
        QFETCH(int, content);
        const TChartContentRow &row = ChartContentAt(content);
        const auto rows = ChartContentRows();
        const auto other = std::find_if(rows.begin(), rows.end(),
                                        [&](const TChartContentRow &r) { return r.bars != row.bars; });
        QVERIFY2(other != rows.end(), "no content's bars stand the other way");
        TFrameChart *p = openPage(other->kind);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        QAbstractButton *button = p->NayouButtons->button(content);
        QCOMPARE(button->text(), row.title.toString());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(p->Content(), content);
        QCOMPARE(p->Series->Content, content);
        const bool horizontal = row.bars == TChartBars::Horizontal;
        QCOMPARE(p->NenkanChart->Figures().barKind == TChartBarKind::Horizontal, horizontal);
        QCOMPARE(p->NenkanChart->MySpBtnXFix->isHidden(), !horizontal);
        QCOMPARE(p->NenkanChart->MySpBtnYFix->isHidden(), horizontal);
        for (QWidget *w : std::initializer_list<QWidget *>{p->EditMonth, p->LBGatu, p->UpDown_Ima})
            QCOMPARE(w->isEnabled(), row.monthBoxes);
        for (QWidget *w : std::initializer_list<QWidget *>{p->FrBtnHassei, p->FrBtnGetuji, p->FrBtnGetudo,
                                                            p->FrBtnSuryou, p->FrBtnJyouken, p->CmbBoxHimoku})
            QCOMPARE(w->isEnabled(), !row.monthBoxes);
    }

    // The page keeps the series of the content it shows and puts in only the
    // figures that changed: after other years, months, contents and
    // switches, a drawing shows exactly what a fresh chart of the same
    // figures shows.
    void redrawEqualsFresh_data()
    {
        QTest::addColumn<QList<QList<int>>>("steps"); // content, 比率, year, month[, axis frozen]
        using Steps = QList<QList<int>>;
        QTest::newRow("支出実績, another year and back")
            << Steps{{ccDeru, 0, 2026, 1}, {ccDeru, 0, 2025, 1}, {ccDeru, 0, 2026, 1}};
        // The frozen axis keeps the range: only the figures move the bars.
        QTest::newRow("支出実績, frozen axis, another year and back")
            << Steps{{ccDeru, 0, 2026, 1, 1}, {ccDeru, 0, 2025, 1}, {ccDeru, 0, 2026, 1}};
        QTest::newRow("支出予算, frozen axis, another month and back")
            << Steps{{ccDeruYosan, 0, 2026, 1, 1}, {ccDeruYosan, 0, 2026, 2}, {ccDeruYosan, 0, 2026, 1}};
        QTest::newRow("支出実績 比率, another year")
            << Steps{{ccDeru, 1, 2026, 1}, {ccDeru, 1, 2025, 1}};
        QTest::newRow("支出実績, accounts, 支出実績")
            << Steps{{ccDeru, 0, 2026, 1}, {ccKouza, 0, 2026, 1}, {ccDeru, 0, 2026, 1}};
        QTest::newRow("口座推移, another year and back")
            << Steps{{ccKouza, 0, 2026, 1}, {ccKouza, 0, 2025, 1}, {ccKouza, 0, 2026, 1}};
        QTest::newRow("収入と支出, 比率 and back")
            << Steps{{ccSyusi, 0, 2026, 1}, {ccSyusi, 1, 2026, 1}, {ccSyusi, 0, 2026, 1}};
        QTest::newRow("収入実績 to 支出実績") << Steps{{ccIri, 0, 2026, 1}, {ccDeru, 0, 2026, 1}};
        QTest::newRow("支出予算, another month") << Steps{{ccDeruYosan, 0, 2026, 1}, {ccDeruYosan, 0, 2026, 2}};
        QTest::newRow("支出予算, another month and back")
            << Steps{{ccDeruYosan, 0, 2026, 1}, {ccDeruYosan, 0, 2026, 2}, {ccDeruYosan, 0, 2026, 1}};
        QTest::newRow("支出予算 比率, another month") << Steps{{ccDeruYosan, 1, 2026, 1}, {ccDeruYosan, 1, 2026, 2}};
        QTest::newRow("口座推移, another year") << Steps{{ccKouza, 0, 2026, 1}, {ccKouza, 0, 2025, 1}};
        QTest::newRow("支出予算 to 収入予算") << Steps{{ccDeruYosan, 0, 2026, 1}, {ccIriYosan, 0, 2026, 1}};
        QTest::newRow("収入予算 比率 to 支出予算 比率") << Steps{{ccIriYosan, 1, 2026, 1}, {ccDeruYosan, 1, 2026, 1}};
        QTest::newRow("口座推移 to 支出実績, another year")
            << Steps{{ccKouza, 0, 2026, 1}, {ccDeru, 0, 2025, 1}, {ccDeru, 0, 2026, 1}};
        QTest::newRow("支出予算, 収入予算, 支出実績")
            << Steps{{ccDeruYosan, 0, 2026, 1}, {ccIriYosan, 0, 2026, 1}, {ccDeru, 0, 2026, 1}};
    }
    void redrawEqualsFresh()
    {
        QFETCH(QList<QList<int>>, steps);
        TFrameChart *p = openPage(steps.first()[0]);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        for (const QList<int> &step : steps) {
            p->SetContent(step[0]);
            p->SetHiritu(step[1] != 0);
            p->ChangeMonth(step[2], step[3]);
            if (step.size() > 4) {
                TChartView *view = p->NenkanChart;
                const bool horizontal = ChartContentAt(step[0]).bars == TChartBars::Horizontal;
                (horizontal ? view->MySpBtnXFix : view->MySpBtnYFix)->SetDown(step[4] != 0);
            }
            QCOMPARE(p->Content(), step[0]);
            QCOMPARE(p->shownYear(), step[2]);
        }

        compareWithFresh(p, steps.last()[0], steps.last()[1] != 0);
    }

    // New figures under the same axis range: the bars move all the same.
    void sameRangeOtherFigures()
    {
        // Refunds of both categories, as in 2026: the same sets stay on the chart.
        addLine(u"2024-02-10"_s, 11000, Food, Cash);
        addLine(u"2024-03-05"_s, -300, Food, Cash);
        addLine(u"2024-03-06"_s, -1100, Goods, Cash);
        TFrameChart *p = openPage(ccDeru);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        const QList<qreal> range{axisOf(p).min, axisOf(p).max};
        const QStringList before = barPlaces(p);
        p->ChangeMonth(2024, 1);
        QCOMPARE((QList<qreal>{axisOf(p).min, axisOf(p).max}), range);
        QVERIFY(p->NenkanChart->Figures().lines.isEmpty());
        QCOMPARE(p->NenkanChart->Figures().bars.size(), 18); // sixteen categories and two with refunds
        QVERIFY(barPlaces(p) != before);
        compareWithFresh(p, ccDeru, false);
    }

    // Every bar stands over its own month or year at once, after any switch:
    // a year whose expenses all fall in December (and the nine years before
    // it none) draws its bars over 12月, over its year in 年次, over 12月
    // again, and so after another content; the figures keep the value axis
    // as it was, so only the count of points changes.
    void barsStandOverTheirColumn()
    {
        addLine(u"2040-12-10"_s, 12000, Food, Cash);
        addLine(u"2040-12-12"_s, 3000, Goods, Cash);
        TFrameChart *p = openPage(ccDeru);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        const QColor food(255, 0, 0), goods(0, 255, 0);
        p->ChangeMonth(2040, 1);
        QCOMPARE(p->Series->Points.size(), 12);
        QTRY_COMPARE(columnsOf(p, food), QList<int>{11});
        QCOMPARE(columnsOf(p, goods), QList<int>{11});
        const double top = axisOf(p).max;
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(p->FrBtnNenji, Qt::LeftButton);
            QCOMPARE(p->Series->Points.size(), 10);
            QCOMPARE(p->Series->Points.last(), u"2040年"_s);
            QCOMPARE(axisOf(p).max, top);
            QTRY_COMPARE(columnsOf(p, food), QList<int>{9});
            QCOMPARE(columnsOf(p, goods), QList<int>{9});
            QTest::mouseClick(p->FrBtnGetuji, Qt::LeftButton);
            QCOMPARE(p->Series->Points.size(), 12);
            QTRY_COMPARE(columnsOf(p, food), QList<int>{11});
            QCOMPARE(columnsOf(p, goods), QList<int>{11});
        }
        compareWithFresh(p, ccDeru, false);
        QTest::mouseClick(p->FrBtnNenji, Qt::LeftButton);
        p->SetContent(ccKouza);
        p->SetContent(ccDeru);
        QTRY_COMPARE(columnsOf(p, food), QList<int>{9});
        compareWithFresh(p, ccDeru, false);
    }

    // A legend with more entries than its height holds lists those that fit,
    // the categories with figures first, and says how many it leaves out;
    // given the room, it lists every entry again.
    void legendCountsWhatItLeavesOut()
    {
        addExpenseCategories(40);
        TFrameChart *p = openPage(ccDeru);
        // Shrunk from a size where every entry fits, as a user would.
        p->resize(900, 2400);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        p->resize(900, 600);
        TChartView *view = p->NenkanChart;
        auto listed = [&] { return view->LegendEntries(); };
        auto drawnAboveTheNote = [&] { return entriesAboveTheNote(view); };
        const int entries = int(p->Series->PosSeries.size());
        QCOMPARE(entries, 16 + 40);
        QTRY_VERIFY(view->LegendEntriesLeftOut() > 0);
        QCOMPARE(int(listed().size()) + view->LegendEntriesLeftOut(), entries);
        // The only categories with a bar are listed.
        QVERIFY(listed().contains(u"食費"_s));
        QVERIFY(listed().contains(u"日用品"_s));
        QCOMPARE(view->LegendNote(), u"ほか %1 項目"_s.arg(view->LegendEntriesLeftOut()));
        QVERIFY(drawnAboveTheNote());

        p->resize(900, 2400);
        QTRY_COMPARE(view->LegendEntriesLeftOut(), 0);
        QCOMPARE(int(listed().size()), entries);
        QVERIFY(view->LegendNote().isEmpty());
        // Drawn again after a year without figures, the legend counts again.
        p->resize(900, 600);
        QTRY_VERIFY(view->LegendEntriesLeftOut() > 0);
        p->ChangeMonth(2025, 1);
        p->ChangeMonth(2026, 1);
        QTRY_VERIFY(view->LegendEntriesLeftOut() > 0);
        QCOMPARE(int(listed().size()) + view->LegendEntriesLeftOut(), entries);
        QVERIFY(listed().contains(u"食費"_s));
        QVERIFY(drawnAboveTheNote());
        // Another content and back, with the room changed meanwhile: the
        // legend lists what it left out again.
        p->SetContent(ccKouza);
        p->resize(900, 2400);
        QTRY_COMPARE(view->LegendEntriesLeftOut(), 0);
        p->SetContent(ccDeru);
        QTRY_COMPARE(int(listed().size()), entries);
        QCOMPARE(view->LegendEntriesLeftOut(), 0);
        QVERIFY(view->LegendNote().isEmpty());
    }

    // A content drawn for the first time on a page in sight lists at once
    // what its legend holds, the same entries as a legend fitted again after
    // a change of size.
    void firstDrawingListsWhatFits()
    {
        addExpenseCategories(40);
        TFrameChart *p = openPage(ccIri);
        p->resize(900, 600);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        TChartView *view = p->NenkanChart;
        p->SetContent(ccDeru);
        const int entries = int(p->Series->PosSeries.size());
        QCOMPARE(entries, 16 + 40);
        QVERIFY(view->LegendEntriesLeftOut() > 0);
        QCOMPARE(int(view->LegendEntries().size()) + view->LegendEntriesLeftOut(), entries);
        QVERIFY(view->LegendEntries().contains(u"食費"_s));
        QVERIFY(entriesAboveTheNote(view));
        const QStringList listed = view->LegendEntries();
        QCOMPARE(view->LegendNote(), u"ほか %1 項目"_s.arg(view->LegendEntriesLeftOut()));

        p->resize(900, 2400);
        QTRY_COMPARE(view->LegendEntriesLeftOut(), 0);
        p->resize(900, 600);
        QTRY_COMPARE(view->LegendEntries(), listed);
        QVERIFY(entriesAboveTheNote(view));
    }

    // Each content drawn offscreen: not blank, and as many bars with a
    // length as the figures have.
    void rendersBars_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<bool>("hiritu");
        QTest::addColumn<int>("bars");
        QTest::addColumn<QColor>("colour");
        // Food Jan, Feb, Mar (refund); Goods Jan, Feb and Mar (refunds).
        QTest::newRow("支出実績") << int(ccDeru) << false << 6 << QColor(255, 0, 0);
        QTest::newRow("収入実績") << int(ccIri) << false << 1 << QColor(255, 0, 0);
        // Income in March; expense in January, February and March (below zero).
        QTest::newRow("収入と支出") << int(ccSyusi) << false << 4 << QColor(0, 0, 255);
        // Cash Jan, Feb, Mar; card Feb; bank Mar.
        QTest::newRow("口座推移") << int(ccKouza) << false << 5 << QColor();
        QTest::newRow("支出予算と実績") << int(ccDeruYosan) << false << 4 << QColor(0, 0, 255);
        QTest::newRow("支出予算 比率") << int(ccDeruYosan) << true << 2 << QColor(255, 0, 0);
    }
    void rendersBars()
    {
        QFETCH(int, content);
        QFETCH(bool, hiritu);
        QFETCH(int, bars);
        QFETCH(QColor, colour);
        TFrameChart *p = openPage(content);
        p->SetHiritu(hiritu);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        QTRY_COMPARE(visibleBars(p), bars);
        if (colour.isValid())
            QVERIFY(pixelsOf(p, colour) > 50);
        const QImage image = p->NenkanChart->grab().toImage();
        QVERIFY(!image.isNull());
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 5, "the chart is blank");
    }
};

QTEST_MAIN(TestFrameChart)
#include "tst_framechart.moc"

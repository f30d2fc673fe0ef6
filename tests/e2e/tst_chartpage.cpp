#include <QLabel>
#include <QtTest>

#include "DialogQueue.h"
#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "app/PageFrames.h"
#include "figures/NenSyukeiData.h"
#include "app/MainForm.h"
#include "chart/FrameChart.h"
#include "controls/ChartView.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

// The グラフ page in the running program: picked from its tab on a book made
// from the template, a bar clicked with the mouse shows its amount.
class TestChartPage : public QObject, public JournalPageDriver
{
    Q_OBJECT

private slots:
    void init()
    {
        makeBook();
        SharedNenSyukeiSwitches() = TNenSyukeiSwitches();
    }
    void cleanup()
    {
        dropWorld();
        SharedNenSyukeiSwitches() = TNenSyukeiSwitches();
    }

    void clickABar()
    {
        QVERIFY(start());
        const QDate today = QDate::currentDate();
        InsertJournalLine(dm->MainDatabase, {.dataNo = 9001, .date = QDate(today.year(), today.month(), 1),
                                             .amount = 1234, .quantity = 0, .debit = 107, .credit = 100});
        QVERIFY(window->SelectPage(TPageNo::Chart));
        auto *page = qobject_cast<TFrameChart *>(window->frameOf(TPageNo::Chart));
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        QCOMPARE(page->Content(), int(ccDeru));
        QVERIFY(!page->Series->PosSeries.isEmpty());
        const TChartBarSet &food = page->Series->PosSeries.first();
        QCOMPARE(food.label, u"食費"_s);
        const int index = int(food.values.indexOf(1234.0));
        QVERIFY(index >= 0);

        // The middle of the bar, as the user sees it.
        TChartView *view = page->NenkanChart;
        QTRY_VERIFY(view->PlotArea().height() > 50);
        const QPoint at = view->PixelOf(index, 617).toPoint();
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
        QTRY_VERIFY(view->LB_Bunrui->isVisible());
        QCOMPARE(view->LB_Bunrui->text(), u"食費: 1,234円"_s);
        QVERIFY(view->LabelTimer.isActive());
        // A click is no zoom.
        QVERIFY(!view->IsZoomed());
    }

    // A content clicked shows its drawing at once: no animation runs after
    // the click, however the figures differ from what the chart showed. The
    // user's own zoom moves the axes in an animation, and the next drawing
    // is at once again.
    void drawingsShowAtOnce()
    {
        QVERIFY(start());
        const QDate today = QDate::currentDate();
        InsertJournalLine(dm->MainDatabase, {.dataNo = 9001, .date = QDate(today.year(), today.month(), 1),
                                             .amount = 123456, .quantity = 0, .debit = 107, .credit = 100});
        QVERIFY(window->SelectPage(TPageNo::Chart));
        auto *page = qobject_cast<TFrameChart *>(window->frameOf(TPageNo::Chart));
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        TChartView *view = page->NenkanChart;
        QTRY_VERIFY(view->PlotArea().height() > 50);
        for (int content : {int(ccIri), int(ccKouza), int(ccSyusi), int(ccDeruYosan), int(ccDeru)}) {
            QTest::mouseClick(page->NayouButtons->button(content), Qt::LeftButton);
            QCOMPARE(page->Content(), content);
            QCoreApplication::processEvents();
            QVERIFY2(!view->ZoomAnimating(), qPrintable(QString::number(content)));
            QCOMPARE(view->Figures().title, page->Series->Title);
        }
        page->YearEntered(QString::number(today.year() - 1));
        QCOMPARE(int(book().values->CurYear), today.year() - 1);
        QCoreApplication::processEvents();
        QVERIFY(!view->ZoomAnimating());

        const QRectF plot = view->PlotArea();
        const auto at = [&](double x, double y) {
            return (plot.topLeft() + QPointF(plot.width() * x, plot.height() * y)).toPoint();
        };
        QTest::mousePress(view, Qt::LeftButton, {}, at(0.2, 0.2));
        QTest::mouseMove(view, at(0.5, 0.5));
        QTest::mouseRelease(view, Qt::LeftButton, {}, at(0.6, 0.7));
        QVERIFY(view->IsZoomed());
        QVERIFY(view->ZoomAnimating());

        QTest::mouseClick(page->NayouButtons->button(ccIri), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!view->ZoomAnimating());
        QVERIFY(!view->IsZoomed());
    }

    // A drag over the plot area from top left to bottom right zooms the chart
    // shown, the reverse drag undoes it, a right click zooms back out; also on
    // a content's chart shown after another.
    void dragZoomsTheChartShown()
    {
        QVERIFY(start());
        QVERIFY(window->SelectPage(TPageNo::Chart));
        auto *page = qobject_cast<TFrameChart *>(window->frameOf(TPageNo::Chart));
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        TChartView *view = page->NenkanChart;
        const auto drag = [view](QPointF fromShare, QPointF toShare) {
            const QRectF plot = view->PlotArea();
            const auto at = [&](QPointF share) {
                return (plot.topLeft() + QPointF(plot.width() * share.x(), plot.height() * share.y())).toPoint();
            };
            QTest::mousePress(view, Qt::LeftButton, {}, at(fromShare));
            QTest::mouseMove(view, at((fromShare + toShare) / 2));
            QTest::mouseMove(view, at(toShare));
            QTest::mouseRelease(view, Qt::LeftButton, {}, at(toShare));
        };
        QTRY_VERIFY(view->PlotArea().height() > 50);
        drag({0.2, 0.2}, {0.6, 0.7});
        QVERIFY(view->IsZoomed());
        drag({0.6, 0.7}, {0.2, 0.2});
        QVERIFY(!view->IsZoomed());

        // The budget's value axis is the bottom one: a zoom narrows it too.
        page->SetContent(ccDeruYosan);
        QVERIFY(!view->IsZoomed());
        QTRY_VERIFY(view->PlotArea().height() > 50);
        const auto span = [view] { return view->ShownValueAxis().max - view->ShownValueAxis().min; };
        const double whole = span();
        drag({0.1, 0.1}, {0.5, 0.5});
        QVERIFY(view->IsZoomed());
        const double zoomed = span();
        QVERIFY(zoomed < whole * 0.6);
        QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
        QVERIFY(span() > zoomed * 1.5);
    }
};

QTEST_MAIN(TestChartPage)
#include "tst_chartpage.moc"

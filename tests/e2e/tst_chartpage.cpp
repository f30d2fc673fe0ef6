#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "DialogQueue.h"
#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "figures/NenSyukeiData.h"
#include "app/MainForm.h"
#include "chart/FrameChart.h"
#include "controls/ChartView.h"
#include "controls/FrameBtn.h"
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
    }
    void cleanup()
    {
        dropWorld();
    }

    void clickABar()
    {
        QVERIFY(start());
        const QDate today = QDate::currentDate();
        InsertJournalLine(dm->bookData().MainDatabase, {.dataNo = 9001, .date = QDate(today.year(), today.month(), 1),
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
        InsertJournalLine(dm->bookData().MainDatabase, {.dataNo = 9001, .date = QDate(today.year(), today.month(), 1),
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
        QCOMPARE(page->shownYear(), today.year() - 1);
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

    // A year typed into the year box and not entered, then a click on 累計額
    // or 期間発生額 (which take no focus, so the box keeps it): the click
    // draws the typed year, or says why it cannot and shows the year drawn.
    void typedYearTakenByTheClick()
    {
        QVERIFY(start());
        const int thisYear = QDate::currentDate().year();
        InsertJournalLine(dm->bookData().MainDatabase, {.dataNo = 9001, .date = QDate(thisYear - 1, 3, 3), .amount = 4321,
                                             .quantity = 0, .debit = 107, .credit = 100});
        QVERIFY(window->SelectPage(TPageNo::Chart));
        auto *page = qobject_cast<TFrameChart *>(window->frameOf(TPageNo::Chart));
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        QCOMPARE(page->shownYear(), thisYear);
        QLineEdit *year = page->CmbYear->lineEdit();
        const auto type = [&](const QString &text) {
            year->setFocus();
            QTRY_VERIFY(year->hasFocus());
            year->selectAll();
            QTest::keyClicks(year, text);
        };

        type(QString::number(thisYear - 1));
        QTest::mouseClick(page->FrBtnRuikei, Qt::LeftButton);
        QVERIFY(page->FrBtnRuikei->down());
        QCOMPARE(page->shownYear(), thisYear - 1);
        QCOMPARE(page->CmbYear->currentText(), QString::number(thisYear - 1));
        QVERIFY2(page->Series->Title.startsWith(QString::number(thisYear - 1)), qPrintable(page->Series->Title));
        QVERIFY2(page->Series->Title.contains(u"累計額"_s), qPrintable(page->Series->Title));
        const QList<double> food = page->Series->PosSeries.first().values;
        QVERIFY(food.contains(4321.0));

        // A year no chart has: refused with the reason, the drawn year kept.
        type(u"12"_s);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"年度の「12」は入れられる範囲を超えています。1980から2079までの年を入れてください。"_s);
        QTest::mouseClick(page->FrBtnHassei, Qt::LeftButton);
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        QVERIFY(page->FrBtnHassei->down());
        QCOMPARE(page->shownYear(), thisYear - 1);
        QCOMPARE(page->CmbYear->currentText(), QString::number(thisYear - 1));
        QVERIFY(page->Series->Title.contains(u"期間発生額"_s));
    }

    // After a drag zoom the value axis reads in round steps, grouped by
    // thousands, as before it.
    void zoomedAxisReadsLikeTheWhole()
    {
        QVERIFY(start());
        const QDate today = QDate::currentDate();
        InsertJournalLine(dm->bookData().MainDatabase, {.dataNo = 9001, .date = QDate(today.year(), today.month(), 1),
                                             .amount = 105750, .quantity = 0, .debit = 107, .credit = 100});
        QVERIFY(window->SelectPage(TPageNo::Chart));
        auto *page = qobject_cast<TFrameChart *>(window->frameOf(TPageNo::Chart));
        QVERIFY(page);
        TChartView *view = page->NenkanChart;
        QTRY_VERIFY(view->PlotArea().height() > 50);
        // Each label an amount grouped by thousands, the steps between them
        // all the same 1, 2, 2.5 or 5 times a power of ten.
        const auto grouped = [](const QStringList &labels) {
            QList<qint64> values;
            for (const QString &label : labels) {
                values << QString(label).remove(u',').toLongLong();
                if (label != QLocale(QLocale::English).toString(values.last()))
                    return false;
            }
            if (values.size() < 3 || values.last() < 10000)
                return false;
            const qint64 step = values[1] - values[0];
            qint64 power = 1;
            while (step % (power * 10) == 0)
                power *= 10;
            // 25 for 2.5 times a power of ten.
            const qint64 digits = step / power;
            if (digits != 1 && digits != 2 && digits != 5 && digits != 25)
                return false;
            for (int i = 1; i < values.size(); ++i)
                if (values[i] - values[i - 1] != step || values[i] % step != 0)
                    return false;
            return true;
        };
        QVERIFY2(grouped(view->ValueLabelsDrawn()), qPrintable(view->ValueLabelsDrawn().join(u" / "_s)));
        const QRectF plot = view->PlotArea();
        const auto at = [&](double x, double y) {
            return (plot.topLeft() + QPointF(plot.width() * x, plot.height() * y)).toPoint();
        };
        QTest::mousePress(view, Qt::LeftButton, {}, at(0.05, 0.13));
        QTest::mouseMove(view, at(0.3, 0.5));
        QTest::mouseRelease(view, Qt::LeftButton, {}, at(0.6, 0.87));
        QVERIFY(view->IsZoomed());
        QTRY_VERIFY(!view->ZoomAnimating());
        QVERIFY2(grouped(view->ValueLabelsDrawn()), qPrintable(view->ValueLabelsDrawn().join(u" / "_s)));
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

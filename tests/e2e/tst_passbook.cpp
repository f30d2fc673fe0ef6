#include <QtTest>

#include <QLabel>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>

#include "DialogQueue.h"
#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "PdfReader.h"
#include "PreviewPrint.h"
#include "WorkbookReader.h"
#include "controls/BevelLabel.h"
#include "controls/ChartView.h"
#include "controls/ColorPageControl.h"
#include "controls/CurrencyGrid.h"
#include "controls/ElidedLabel.h"
#include "controls/FrameBtn.h"
#include "journal/FrameDeru.h"
#include "passbook/FrameKouzaSyukei.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"
#include "printing/ExcelExport.h"

using namespace Qt::StringLiterals;

// The 通帳 page as a user reaches it: the program started on a book from the
// template, the page picked from its tab, an account's register opened from
// the overview and a line of it shown on the page it was entered on, the
// tables and the register exported to workbooks.
class TestPassbook : public QObject, public JournalPageDriver
{
    Q_OBJECT

    // A line of today, as the journal pages write one.
    void addLine(int dataNo, qint64 amount, int kari, int kasi)
    {
        Database db;
        db.open(folder + u"/PomuZenitData.db"_s);
        InsertJournalLine(db, {.dataNo = dataNo, .lineNo = 0, .date = QDate::currentDate().toString(Qt::ISODate),
                               .amount = amount, .debit = kari, .credit = kasi});
        db.exec(u"UPDATE AutoInc SET MAXNO = %1 WHERE NAME = 'master.db'"_s.arg(dataNo));
    }

    // 現金 (100) pays 1,234 for 食費 (107) today, entered on the expense page.
    void addExpense() { addLine(500, 1234, 107, 100); }

    TFrameKouzaSyukei *openPage()
    {
        if (!start() || !window->SelectPage(TPageNo::Tutyo))
            return nullptr;
        auto *page = qobject_cast<TFrameKouzaSyukei *>(window->frameOf(TPageNo::Tutyo));
        return page && page->isVisible() ? page : nullptr;
    }

    static int cashRowOf(TFrameKouzaSyukei *page)
    {
        for (int r = 2; r < page->PnlGaiyo->HyouSisan->rowCount(); ++r)
            if (page->PnlGaiyo->HyouSisan->cells(0, r) == u"  現金"_s)
                return r;
        return -1;
    }

    // Runs one entry of the 印刷 menu, the save dialog answered with file.
    static bool exportTo(TFrameKouzaSyukei *page, const char *entry, const QString &file)
    {
        DialogQueue dialogs;
        dialogs.saveFile(file);
        page->findChild<QAction *>(QString::fromLatin1(entry))->trigger();
        return dialogs.done() && QFile::exists(file);
    }

    // The column (from 1) of a title in a read-back sheet's row; 0 when none.
    static int columnOf(const QList<QStringList> &rows, int row, const QString &title)
    {
        for (int c = 1; c <= (row <= rows.size() ? rows[row - 1].size() : 0); ++c)
            if (SheetCell(rows, row, c) == title)
                return c;
        return 0;
    }

    // What of the page a user cannot read whole at the window's present
    // size, one line each; empty when every figure shows whole. The cells of
    // the money tables draw their text charOffset in from either side, the
    // register's 2 pixels.
    static QStringList cutFigures(TFrameKouzaSyukei *page)
    {
        QStringList cut;
        const auto wholeIn = [&cut](const QFontMetrics &fm, const QString &text, int room, const QString &where) {
            if (fm.horizontalAdvance(text) > room)
                cut << u"%1: \"%2\" in %3 px"_s.arg(where, text).arg(room);
        };
        if (page->View != 2) {
            TFrameBtn *all = page->PnlGaiyo->FrBtnAllGaku;
            wholeIn(all->fontMetrics(), all->text(), all->width(), u"FrBtnAllGaku"_s);
            for (TCurrencyGrid *g : {page->PnlGaiyo->HyouSisan, page->PnlGaiyo->HyouFusai}) {
                const QFontMetrics fm(g->font());
                const int room = g->model()->colWidth(1) - 2 * g->model()->charOffset();
                for (int r = 0; r < g->rowCount(); ++r)
                    wholeIn(fm, g->displayText(1, r), room, g->objectName());
                const QRect figures = g->cellRect(1, 0);
                if (figures.isEmpty() || figures.right() >= g->viewport()->width())
                    cut << u"%1: figures at %2 px in %3 px"_s.arg(g->objectName())
                               .arg(figures.right())
                               .arg(g->viewport()->width());
            }
        } else {
            TCurrencyGrid *g = page->ClrTabCntHyou->HyouSyousai;
            const QFontMetrics fm(g->font());
            for (int c = 1; c < g->colCount(); ++c)
                for (int r = 3; r < g->rowCount(); ++r)
                    wholeIn(fm, g->displayText(c, r), g->model()->colWidth(c) - 2 * g->model()->charOffset(),
                            u"HyouSyousai"_s);
            const QRect first = g->cellRect(1, 3);
            if (first.isEmpty() || first.right() >= g->viewport()->width())
                cut << u"HyouSyousai: the first account at %1 px in %2 px"_s.arg(first.right())
                           .arg(g->viewport()->width());
        }

        QTableView *grid = page->PnlMeisai->DBGridMeisai;
        const QFontMetrics fm(grid->font());
        for (const TRegisterCol col : {TRegisterCol::KariGaku, TRegisterCol::KasiGaku, TRegisterCol::ZanGaku}) {
            const int c = registerSection(col);
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                wholeIn(fm, grid->model()->index(r, c).data().toString(), grid->columnWidth(c) - 4,
                        u"register column %1"_s.arg(c));
        }
        const int balance = registerSection(TRegisterCol::ZanGaku);
        const int balanceEnd = grid->columnViewportPosition(balance) + grid->columnWidth(balance);
        if (balanceEnd > grid->viewport()->width())
            cut << u"register: 残金 ends at %1 px in %2 px"_s.arg(balanceEnd).arg(grid->viewport()->width());

        QLabel *period = page->PnlMeisai->LbGetudo;
        wholeIn(period->fontMetrics(), period->text(), period->contentsRect().width(), u"LbGetudo"_s);
        if (page->PnlMeisai->LbKouzaName->geometry().intersects(period->geometry()))
            cut << u"the register's name covers its period"_s;

        // The totals bar: every box holds its figure, no caption covers a
        // box, and the bar lies inside the register.
        QWidget *bar = page->PnlMeisai->PnlKingaku;
        QList<QRect> captions, boxes;
        for (QLabel *l : bar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            if (auto *box = qobject_cast<TBevelLabel *>(l)) {
                wholeIn(box->fontMetrics(), box->text(), box->textRect().width(), u"totals"_s);
                boxes << box->geometry();
            } else {
                captions << l->geometry();
                wholeIn(l->fontMetrics(), l->text(), l->contentsRect().width(), u"totals caption"_s);
            }
            if (!bar->rect().contains(l->geometry()))
                cut << u"totals: \"%1\" outside the bar"_s.arg(l->text());
        }
        for (const QRect &c : std::as_const(captions))
            for (const QRect &b : std::as_const(boxes))
                if (c.intersects(b))
                    cut << u"totals: a caption covers a box"_s;
        if (captions.size() != 5 || boxes.size() != 5)
            cut << u"totals: %1 captions and %2 boxes"_s.arg(captions.size()).arg(boxes.size());
        if (!bar->parentWidget()->rect().contains(bar->geometry()))
            cut << u"totals: the bar is cut by the register"_s;
        return cut;
    }

    // Counts the paintings of a widget's whole face.
    class WholePaints : public QObject
    {
    public:
        explicit WholePaints(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
        int count = 0;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint &&
                static_cast<QPaintEvent *>(event)->region().boundingRect() == m_widget->rect())
                ++count;
            return QObject::eventFilter(watched, event);
        }

    private:
        QWidget *m_widget;
    };

    static void settle()
    {
        for (int i = 0; i < 12; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
    }

private slots:
    void init()
    {
        makeBook();
        addExpense();
    }
    void cleanup() { dropWorld(); }

    // A small laptop's window (1059×600) and the testers' (1500×950) in every
    // view: the page never makes the window wider than that, and with the
    // figures of a long-kept book (eleven digits) and an account named with
    // twenty characters, every amount of the tables, the register, its
    // totals and the grand total shows whole; names give way in the small
    // window and show whole in the large one.
    void staysWholeInSmallAndLargeWindows_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("conditions"); // 条件集計 pressed: its bar shown
        QTest::addColumn<bool>("below");      // ↓ pressed: the register under the tables
        QTest::addColumn<bool>("print");      // 明細を印刷 in both windows
        QTest::newRow("資産概要") << 0 << false << false << false;
        QTest::newRow("収支概要") << 1 << false << false << false;
        QTest::newRow("口座詳細") << 2 << false << false << true;
        QTest::newRow("条件集計") << 0 << true << false << false;
        QTest::newRow("明細を下に") << 2 << false << true << false;
    }
    void staysWholeInSmallAndLargeWindows()
    {
        QFETCH(int, view);
        QFETCH(bool, conditions);
        QFETCH(bool, below);
        QFETCH(bool, print);
        const QString longName = u"家族みんなで使う共用の財布と小銭入れ口座"_s;
        QCOMPARE(longName.size(), 20);
        addLine(501, 98765432100, 100, 101); // 給与 into 現金
        {
            Database db;
            db.open(folder + u"/PomuZenitData.db"_s);
            db.exec(u"UPDATE Himoku SET NAME = '%1', SYOKIZAN = -1234567890 WHERE CODE = 100"_s.arg(longName));
        }
        TFrameKouzaSyukei *page = openPage();
        QVERIFY(page);
        window->resize(1059, 600);
        TFrameBtn *viewButton = view == 0 ? page->FrBtnGaiyo : view == 1 ? page->FrBtnSyusi : page->FrBtnSyousai;
        QTest::mouseClick(viewButton, Qt::LeftButton);
        QCOMPARE(page->View, view);
        if (conditions) {
            QTest::mouseClick(page->FrBtnJyouken, Qt::LeftButton);
            QVERIFY(page->PnlBarJyouken->isVisible());
        }
        if (below) {
            QTest::mouseClick(page->PnlMeisai->SpBtnMeisaiPnl, Qt::LeftButton);
            QCOMPARE(page->Split->orientation(), Qt::Vertical);
        }
        QTRY_VERIFY(page->Register->IsOpen());
        // The figures that need the room: the opening balance in the totals,
        // the salary in the register's 入金 (or in the income table).
        const auto showsLargeFigures = [page] {
            for (TBevelLabel *b : page->PnlMeisai->PnlKingaku->findChildren<TBevelLabel *>())
                if (b->text().contains(u"1,234,567,890"_s) || b->text().contains(u"98,765,432,100"_s))
                    return true;
            return false;
        };
        QTRY_VERIFY(showsLargeFigures());

        QVERIFY2(window->minimumSizeHint().width() <= 1059,
                 qPrintable(QString::number(window->minimumSizeHint().width())));
        QTRY_COMPARE(window->size(), QSize(1059, 600));
        QTRY_VERIFY2(cutFigures(page).isEmpty(), qPrintable(cutFigures(page).join(u"\n"_s)));
        // The paper has the register's columns as the user set them, whatever
        // the window squeezed.
        QTemporaryDir dir;
        const QString small = dir.filePath(u"small.pdf"_s), large = dir.filePath(u"large.pdf"_s);
        QAction *printRegister = page->findChild<QAction *>(u"MenuPrintMeisai"_s);
        QVERIFY(printRegister);
        if (print)
            QVERIFY(PrintThroughPreview(printRegister, small).printed);

        window->resize(1500, 950);
        QTRY_COMPARE(window->size(), QSize(1500, 950));
        QTRY_VERIFY2(cutFigures(page).isEmpty(), qPrintable(cutFigures(page).join(u"\n"_s)));
        if (print) {
            QVERIFY(PrintThroughPreview(printRegister, large).printed);
            const PdfReader::Page smallPage = PdfReader::pages(small).value(0);
            const PdfReader::Page largePage = PdfReader::pages(large).value(0);
            for (const QString &heading : {u"品名"_s, u"残金"_s}) {
                const PdfReader::Word *inSmall = smallPage.find(heading);
                const PdfReader::Word *inLarge = largePage.find(heading);
                QVERIFY2(inSmall && inLarge, qPrintable(heading));
                QCOMPARE(qRound(inSmall->box.left()), qRound(inLarge->box.left()));
            }
        }
        auto *title = qobject_cast<TElidedLabel *>(page->PnlMeisai->LbKouzaName);
        QVERIFY(title);
        if (view == 2) {
            QCOMPARE(title->text(), longName + u" の明細"_s);
            QTRY_COMPARE(title->shownText(), title->text());
        } else {
            for (TCurrencyGrid *g : {page->PnlGaiyo->HyouSisan, page->PnlGaiyo->HyouFusai}) {
                const QFontMetrics fm(g->font());
                for (int r = 0; r < g->rowCount(); ++r)
                    QVERIFY2(fm.horizontalAdvance(g->cells(0, r)) + 2 * g->model()->charOffset() <=
                                 g->model()->colWidth(0),
                             qPrintable(g->cells(0, r)));
            }
        }
    }

    void registerAndJump()
    {
        TFrameKouzaSyukei *page = openPage();
        QVERIFY(page);
        const int cashRow = cashRowOf(page);
        QVERIFY(cashRow > 0);
        QCOMPARE(page->PnlGaiyo->HyouSisan->getValue(1, cashRow), Currency::fromInt(-1234));
        page->SelectOverviewCell(page->PnlGaiyo->HyouSisan, 1, cashRow);
        QTRY_VERIFY(page->Register->IsOpen() && page->RegisterCode == 100);
        QCOMPARE(page->Register->Rows().last().DataNo, 500);
        QCOMPARE(page->CurrentRegisterRow(), page->Register->rowCount() - 1);
        QTRY_VERIFY(page->PnlMeisai->FrBtnEdit->isEnabled());

        // The journal page was left showing its monthly table, and keeps it.
        auto *deru = qobject_cast<TFrameDeru *>(window->frameOf(TPageNo::Deru));
        QVERIFY(deru);
        QCOMPARE(deru->PnLeftStack->currentWidget(), deru->Hyou);
        page->PnlMeisai->FrBtnEdit->click();
        QCOMPARE(window->currentPageNo(), int(TPageNo::Deru));
        QCOMPARE(deru->PnLeftStack->currentWidget(), deru->Hyou);
        QCOMPARE(MeisaiClt(dm->bookData())->fieldByName(u"DATANO"_s)->asInteger(), 500);
    }

    // Another program writes the book while the page is shown (a line of
    // 1,000 paid from 現金): the user's next click on the page answers from
    // the book as it is now, as the page's first showing does, in the
    // overview and in the register.
    void clicksSeeAnotherProgramsCommit_data()
    {
        QTest::addColumn<QString>("click");
        QTest::newRow("the asset row again") << u"row"_s;
        QTest::newRow("年間") << u"year"_s;
    }
    void clicksSeeAnotherProgramsCommit()
    {
        QFETCH(QString, click);
        TFrameKouzaSyukei *page = openPage();
        QVERIFY(page);
        TCurrencyGrid *assets = page->PnlGaiyo->HyouSisan;
        const int cashRow = cashRowOf(page);
        QVERIFY(cashRow > 0);
        const auto clickCash = [&] {
            const QRect r = assets->cellRect(1, cashRow);
            QVERIFY(!r.isEmpty());
            QTest::mouseClick(assets->viewport(), Qt::LeftButton, {}, r.center());
        };
        clickCash();
        QTRY_VERIFY(page->Register->IsOpen() && page->RegisterCode == 100);
        QCOMPARE(assets->getValue(1, cashRow), Currency::fromInt(-1234));
        QCOMPARE(page->Register->Rows().last().Balance, Currency::fromInt(-1234));
        const int lines = page->Register->rowCount();

        addLine(501, 1000, 107, 100);
        if (click == u"row")
            clickCash();
        else
            QTest::mouseClick(page->PnlMeisai->FrBtnNenkan, Qt::LeftButton);
        QTRY_COMPARE(assets->getValue(1, cashRow), Currency::fromInt(-2234));
        QTRY_COMPARE(page->Register->rowCount(), lines + 1);
        QCOMPARE(page->Register->Rows().last().Balance, Currency::fromInt(-2234));
        QVERIFY2(page->PnlMeisai->BvlbZanGaku->text().contains(u"2,234"_s),
                 qPrintable(page->PnlMeisai->BvlbZanGaku->text()));
    }

    // A click on the balance line puts the register on the last line of the
    // day clicked, and the date line on that day.
    void chartClickChoosesTheDay()
    {
        TFrameKouzaSyukei *page = openPage();
        QVERIFY(page);
        page->SelectOverviewCell(page->PnlGaiyo->HyouSisan, 1, cashRowOf(page));
        QTRY_VERIFY(page->Register->IsOpen() && page->RegisterCode == 100);
        TChartView *chart = page->PnlMeisai->NenkanChart;
        QTRY_VERIFY(chart->isVisible() && chart->PlotArea().height() > 20);
        const double today = double(QDate::currentDate().toJulianDay());
        // The first day, before the period: the brought-forward line.
        const QList<TChartDay> &days = page->PnlMeisai->ChartDays;
        QVERIFY(days.size() >= 2);
        const double first = double(days.first().Day.toJulianDay());
        QVERIFY(first < today);
        QTest::mouseClick(chart, Qt::LeftButton, {}, chart->PixelOf(first, days.first().Balance.toDouble()).toPoint());
        QCOMPARE(page->CurrentRegisterRow(), 0);
        QCOMPARE(chart->Figures().marker.x, first);

        QTest::mouseClick(chart, Qt::LeftButton, {}, chart->PixelOf(today, -1234).toPoint());
        QCOMPARE(page->CurrentRegisterRow(), page->Register->rowCount() - 1);
        QCOMPARE(page->Register->Rows()[page->CurrentRegisterRow()].DataNo, 500);
        QCOMPARE(chart->Figures().marker.x, today);
        QCOMPARE(chart->Figures().marker.y, -1234.0);
    }

    // The balance chart's value axis reaches a tenth past the highest and
    // lowest balance (both counted from 0) in whole thousands, and no further;
    // its ticks stand on round amounts.
    void balanceChartAxis_data()
    {
        QTest::addColumn<int>("opening"); // 現金's opening balance; today 1,234 goes out
        QTest::addColumn<double>("bottom");
        QTest::addColumn<double>("top");
        QTest::newRow("flat a million") << 1040000 << 0.0 << 1144000.0;
        QTest::newRow("below zero only") << 0 << -2000.0 << 0.0;
        QTest::newRow("across zero") << 500 << -1000.0 << 1000.0;
        QTest::newRow("exact thousands") << 10000 << 0.0 << 11000.0;
    }
    void balanceChartAxis()
    {
        QFETCH(int, opening);
        QFETCH(double, bottom);
        QFETCH(double, top);
        {
            Database db;
            db.open(folder + u"/PomuZenitData.db"_s);
            db.exec(u"UPDATE Himoku SET SYOKIZAN = %1 WHERE CODE = 100"_s.arg(opening));
        }
        TFrameKouzaSyukei *page = openPage();
        QVERIFY(page);
        const int cashRow = cashRowOf(page);
        QVERIFY(cashRow > 0);
        page->SelectOverviewCell(page->PnlGaiyo->HyouSisan, 1, cashRow);
        QTRY_VERIFY(page->Register->IsOpen() && page->RegisterCode == 100);
        QVERIFY(!page->PnlMeisai->ChartDays.isEmpty());
        QCOMPARE(page->PnlMeisai->ChartDays.first().Balance, Currency::fromInt(opening));
        const TChartAxis axis = page->PnlMeisai->NenkanChart->ShownValueAxis();
        QCOMPARE(axis.min, bottom);
        QCOMPARE(axis.max, top);
        QCOMPARE(axis.tickAnchor, 0.0);
        const double step = axis.tickInterval;
        QVERIFY(step > 0);
        const double power = std::pow(10.0, std::floor(std::log10(step)));
        QVERIFY2(QList<double>({1, 2, 2.5, 5}).contains(step / power), qPrintable(QString::number(step)));
        QVERIFY((top - bottom) / step <= 5.0);
    }

    // 通帳's tab clicked from 支出: the page opens with its first register,
    // and the tab strip and the frame around the pages are painted whole
    // once or twice for it, not again for each level of the page that takes
    // its size.
    void tabClickPaintsThePagesFrameOnce()
    {
        QVERIFY(start());
        settle();
        WholePaints frame(window->MainPageControl);
        QTabBar *bar = window->MainPageControl->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(PageIndex(TPageNo::Tutyo)).center());
        auto *page = qobject_cast<TFrameKouzaSyukei *>(window->frameOf(TPageNo::Tutyo));
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible() && page->Register->IsOpen());
        settle();
        QVERIFY(frame.count >= 1);
        QVERIFY2(frame.count <= 2, qPrintable(QString::number(frame.count)));
    }

    // 印刷 offers the spreadsheet exports: the register as shown (amounts as
    // numbers), the overview's two tables side by side under the date and the
    // total, and the detail table under its period; a closed register is
    // nothing to export and leaves no file.
    void exportsTablesAndRegister()
    {
        SetOpenExportedWorkbook(false);
        TFrameKouzaSyukei *page = openPage();
        QVERIFY(page);
        QVERIFY(page->PnlMeisai->FrBtnPrint->isVisible());
        const int cashRow = cashRowOf(page);
        QVERIFY(cashRow > 0);
        page->SelectOverviewCell(page->PnlGaiyo->HyouSisan, 1, cashRow);
        QTRY_VERIFY(page->Register->IsOpen() && page->RegisterCode == 100);
        QTemporaryDir dir;
        const QString meisai = dir.filePath(u"meisai.xlsx"_s);
        const QString gaiyo = dir.filePath(u"gaiyo.xlsx"_s);
        const QString syousai = dir.filePath(u"syousai.xlsx"_s);
        QVERIFY(exportTo(page, "MenuPrintMeisaiExcel", meisai));
        const QString meisaiTitle = page->PnlMeisai->LbKouzaName->text();
        const int registerRows = page->Register->rowCount();
        const QString balance = page->Register->data(
            page->Register->index(registerRows - 1, registerSection(TRegisterCol::ZanGaku))).toString();
        // The spent amount is a number cell, not the text the grid draws.
        const QString sheetXml = WorkbookXml(meisai, u"xl/worksheets/sheet1.xml"_s);
        QVERIFY2(sheetXml.contains(u"<v>1234</v>"_s), qPrintable(sheetXml.left(2000)));
        QVERIFY(WorkbookXml(meisai, u"xl/workbook.xml"_s).contains(meisaiTitle));

        QVERIFY(exportTo(page, "MenuPrintHyouExcel", gaiyo));
        QVERIFY(page->PnlGaiyo->RBtnGaiyoSyukeiBi->isChecked());
        const QString gaiyoHeader = page->PnlGaiyo->DTPGaiyoSimeBi->date().toString(u"yyyy年M月d日現在　　"_s)
            + page->PnlGaiyo->FrBtnAllGaku->text();
        const int sisanCols = page->PnlGaiyo->HyouSisan->colCount();
        const QString cashShown = page->PnlGaiyo->HyouSisan->displayText(1, cashRow);
        const QString fusaiTitle = page->PnlGaiyo->HyouFusai->displayText(0, 0);
        QVERIFY(WorkbookXml(gaiyo, u"xl/workbook.xml"_s).contains(u"資産概要"_s));

        page->SetView(2);
        QTRY_VERIFY(page->ClrTabCntHyou->HyouSyousai->colCount() > 1);
        int cashCol = -1;
        for (int c = 1; c < page->ClrTabCntHyou->HyouSyousai->colCount(); ++c)
            if (page->ClrTabCntHyou->HyouSyousai->cells(c, 0) == u"現金"_s)
                cashCol = c;
        QVERIFY(cashCol > 0);
        QCOMPARE(page->ClrTabCntHyou->HyouSyousai->getValue(cashCol, 5), Currency::fromInt(1234));
        QVERIFY(exportTo(page, "MenuPrintHyouExcel", syousai));
        const QString syousaiShown = page->ClrTabCntHyou->HyouSyousai->displayText(cashCol, 5);
        const QString periodStart = page->ClrTabCntHyou->CmbYear->currentText() + page->ClrTabCntHyou->LbNendo->text();
        QVERIFY(WorkbookXml(syousai, u"xl/workbook.xml"_s).contains(page->ClrTabCntHyou->TabHyou->tabText(page->ClrTabCntHyou->TabHyou->currentIndex())));

        // With the register closed there is nothing to export: the user is
        // told, no dialog is offered and no file is made.
        page->CloseRegister();
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"出力するデータがありません。"_s);
            page->findChild<QAction *>(u"MenuPrintMeisaiExcel"_s)->trigger();
            QVERIFY(dialogs.done());
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

        QString skip;
        const auto books = ReadWorkbooks({meisai, gaiyo, syousai}, &skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        const QList<QStringList> reg = books.value(u"meisai"_s);
        QCOMPARE(SheetCell(reg, 1, 1), u"日付"_s);
        // The carried balance first, the one line last, nothing after it.
        QCOMPARE(SheetCell(reg, 2, columnOf(reg, 1, u"品名"_s)), u"繰越残高"_s);
        QCOMPARE(SheetCell(reg, registerRows + 2, 1), QString());
        const int out = columnOf(reg, 1, u"出金"_s), left = columnOf(reg, 1, u"残金"_s);
        QVERIFY(out > 0 && left > 0);
        QCOMPARE(SheetCell(reg, registerRows + 1, out), u"1,234"_s);
        QCOMPARE(SheetCell(reg, registerRows + 1, left), balance);
        // A date value, shown in the workbook's date format.
        QCOMPARE(SheetCell(reg, registerRows + 1, 1), QDate::currentDate().toString(u"yyyy/MM/dd"_s));

        const QList<QStringList> sum = books.value(u"gaiyo"_s);
        QCOMPARE(SheetCell(sum, 1, 1), gaiyoHeader);
        QCOMPARE(SheetCell(sum, 3 + cashRow, 2), cashShown);
        QCOMPARE(cashShown, u"-1,234"_s);
        QCOMPARE(SheetCell(sum, 3, sisanCols + 2), fusaiTitle);
        QCOMPARE(SheetCell(sum, 3, sisanCols + 1), QString());

        const QList<QStringList> detail = books.value(u"syousai"_s);
        QVERIFY(SheetCell(detail, 1, 1).startsWith(periodStart));
        QCOMPARE(SheetCell(detail, 3, cashCol + 1), u"現金"_s);
        QCOMPARE(SheetCell(detail, 3 + 5, cashCol + 1), syousaiShown);
        QCOMPARE(syousaiShown, u"1,234"_s);
    }
};

QTEST_MAIN(TestPassbook)
#include "tst_passbook.moc"

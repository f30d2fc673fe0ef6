#include <cstring>

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QLineEdit>
#include <QStackedWidget>
#include <QtTest>

#include "DialogQueue.h"
#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "PdfReader.h"
#include "PreviewPrint.h"
#include "annual/FrameNenSyusi.h"
#include "budget/FrameYosan.h"
#include "chart/FrameChart.h"
#include "figures/NenSyukeiData.h"
#include "annual/NenSyusiMeisai.h"
#include "app/MainForm.h"
#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "controls/MyDBGrid.h"
#include "engine/MyRegistryIniFile.h"
#include "journal/FrameDeru.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "printing/ReportPreView.h"

using namespace Qt::StringLiterals;

namespace {

// Counts the rows read by whole-table scans of the journal on a connection
// while it lives.
// A statement on the journal itself, not on the totals kept of it.
bool readsJournal(const char *sql)
{
    for (const char *at = std::strstr(sql, "Master"); at; at = std::strstr(at + 1, "Master"))
        if (std::strncmp(at, "MasterTotals", 12) != 0)
            return true;
    return false;
}

class JournalScans
{
public:
    explicit JournalScans(Database &db) : m_db(db)
    {
        sqlite3_trace_v2(db.handle(), SQLITE_TRACE_PROFILE, &JournalScans::profiled, this);
    }
    ~JournalScans() { sqlite3_trace_v2(m_db.handle(), 0, nullptr, nullptr); }
    int steps() const { return m_steps; }

private:
    static int profiled(unsigned, void *self, void *statement, void *)
    {
        auto *st = static_cast<sqlite3_stmt *>(statement);
        const char *sql = sqlite3_sql(st);
        if (sql && readsJournal(sql))
            static_cast<JournalScans *>(self)->m_steps += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
        return 0;
    }
    Database &m_db;
    int m_steps = 0;
};

void addFoodLine(Database &db, int dataNo, const QDate &date, int amount)
{
    InsertJournalLine(db, {.dataNo = dataNo, .date = date, .amount = amount, .quantity = 0, .debit = 107, .credit = 100});
}

} // namespace

// The 集計 page in the running program: picked from its tab on a book made
// from the template, a cell clicked, and a listed line opened on its journal
// page through the jump the program's start-up wires.
class TestAnnualPage : public QObject, public JournalPageDriver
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

    void pickClickAndJump()
    {
        QVERIFY(start());
        const QDate day = QDate::currentDate().addDays(-QDate::currentDate().day() + 1);
        InsertJournalLine(dm->bookData().MainDatabase,
                          {.dataNo = 9001, .date = day, .amount = 1234, .quantity = 0, .debit = 107, .credit = 100});

        // The template's card closes on the 15th: the page warns once shown.
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"収支金額 と 資産合計 は一致しません"_s);
        QVERIFY(window->SelectPage(TPageNo::Syukei));
        auto *page = qobject_cast<TFrameNenSyusi *>(window->frameOf(TPageNo::Syukei));
        QVERIFY(page);
        QTRY_VERIFY(dialogs.done());
        QVERIFY(page->isVisible());

        int row = -1;
        for (int r = 1; r < page->DeruHyou->rowCount(); ++r)
            if (page->DeruHyou->objects(0, r).toInt() == 107)
                row = r;
        QVERIFY(row > 0);
        QCOMPARE(page->DeruHyou->getValue(1, row), Currency::fromInt(1234));

        // The user clicks the whole-year cell; the list follows when idle.
        page->DeruHyou->model()->scrollIntoView(1, row);
        const QRect cell = page->DeruHyou->cellRect(1, row);
        QVERIFY(!cell.isEmpty());
        QTest::mouseClick(page->DeruHyou->viewport(), Qt::LeftButton, {}, cell.center());
        QTRY_COMPARE(page->PnlMeisai->lineCount(), 1);
        QVERIFY(page->PnlMeisai->FrBtnEdit->isEnabled());

        QTest::mouseClick(page->PnlMeisai->FrBtnEdit, Qt::LeftButton);
        QTRY_COMPARE(window->currentPageNo(), int(TPageNo::Deru));
        // Leaving closed the list.
        QCOMPARE(page->PnlMeisai->query(), nullptr);
        // The journal page shows the line in its monthly table, the view it was left in.
        auto *deru = qobject_cast<TFrameDeru *>(window->frameOf(TPageNo::Deru));
        QVERIFY(deru);
        QCOMPARE(deru->PnLeftStack->currentWidget(), deru->Hyou);
        QCOMPARE(MeisaiClt(dm->bookData())->fieldByName(u"DATANO"_s)->asInteger(), 9001);
    }

    // The four tables as the user meets them: none shows a chosen cell at
    // first; a click in the expense table lights its column's title in the
    // 収支 row; after the 資産合計 row, a click in the 収支 row keeps the
    // account list with its captions (入金先, 出金元), its title and its
    // period, and the list prints under the name of what it lists.
    void selectionAcrossTables()
    {
        QVERIFY(start());
        const QDate day = QDate::currentDate().addDays(-QDate::currentDate().day() + 1);
        InsertJournalLine(dm->bookData().MainDatabase, {.dataNo = 9001, .date = day.toString(Qt::ISODate), .amount = 1234,
                                             .quantity = 0, .debit = 107, .credit = 100});
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"収支金額 と 資産合計 は一致しません"_s);
        QVERIFY(window->SelectPage(TPageNo::Syukei));
        auto *page = qobject_cast<TFrameNenSyusi *>(window->frameOf(TPageNo::Syukei));
        QVERIFY(page);
        QTRY_VERIFY(dialogs.done());
        const QList<TCurrencyGrid *> tables{page->SyusiHyou, page->IriHyou, page->DeruHyou, page->KouzaHyou};
        QVERIFY(page->KouzaHyou->isVisible());
        for (TCurrencyGrid *t : tables) {
            QVERIFY2(!t->model()->hasDataSelection(),
                     qPrintable(u"%1 %2,%3"_s.arg(t->objectName()).arg(t->model()->col()).arg(t->model()->row())));
            QCOMPARE(t->model()->fixSelCol(), -1);
        }
        auto click = [](TCurrencyGrid *t, int col, int row) {
            t->model()->scrollIntoView(col, row);
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->cellRect(col, row).center());
        };
        auto caption = [page](const QString &field) {
            for (const TMyDBGridColumn &c : page->PnlMeisai->DbGridMeisai->columns())
                if (c.fieldName == field)
                    return c.caption;
            return QString();
        };
        int row = -1;
        for (int r = 1; r < page->DeruHyou->rowCount(); ++r)
            if (page->DeruHyou->objects(0, r).toInt() == 107)
                row = r;
        QVERIFY(row > 0);
        click(page->DeruHyou, 3, row);
        QCOMPARE(page->SyusiHyou->model()->hotCol(), 3);
        QCOMPARE(page->SyusiHyou->model()->hotRow(), 0);
        // Its title lights up in the colour of a chosen cell; the others do not.
        const QColor lit(0xAB, 0xDB, 0xFF);
        const auto titleColour = [page](int col) {
            const QImage shown = page->SyusiHyou->viewport()->grab().toImage();
            return shown.pixelColor(page->SyusiHyou->cellRect(col, 0).topLeft() + QPoint(3, 3));
        };
        QCOMPARE(titleColour(3), lit);
        QVERIFY(titleColour(4) != lit);
        for (TCurrencyGrid *t : {page->IriHyou, page->KouzaHyou})
            QVERIFY(!t->model()->hasDataSelection());

        click(page->KouzaHyou, 1, 0);
        QTRY_VERIFY(page->PnlMeisai->query() && page->PnlMeisai->query()->isActive());
        QCOMPARE(page->PnlMeisai->lineCount(), 1);
        QCOMPARE(caption(u"HimokuName"_s), u"入金先"_s);
        QCOMPARE(caption(u"KouzaName"_s), u"出金元"_s);
        const int lines = page->PnlMeisai->lineCount();
        QCOMPARE(page->PnlMeisai->LbTitle->text(), u"資産合計"_s);
        const QString period = page->PnlMeisai->LbSimebi->text();
        click(page->SyusiHyou, 3, 1);
        QTRY_COMPARE(page->PnlMeisai->detailKind(), THimokuKind::None);
        QCOMPARE(page->PnlMeisai->lineCount(), lines);
        QCOMPARE(caption(u"HimokuName"_s), u"入金先"_s);
        QCOMPARE(caption(u"KouzaName"_s), u"出金元"_s);
        QCOMPARE(page->PnlMeisai->LbTitle->text(), u"資産合計"_s);
        QCOMPARE(page->PnlMeisai->LbSimebi->text(), period);
        QVERIFY(!page->KouzaHyou->model()->hasDataSelection());
        QCOMPARE(page->KouzaHyou->model()->fixSelCol(), -1);

        QTemporaryDir dir;
        const QString file = dir.filePath(u"lines.pdf"_s);
        QVERIFY(PrintThroughPreview(page->findChild<QAction *>(u"MenuPrintMeisei"_s), file).printed);
        const QString text = PdfPageText(file, 1);
        QVERIFY2(text.contains(u"資産合計"_s) && !text.contains(u"収　支"_s), qPrintable(text));
    }

    // At 1500×950, the testers' window, every name of the four tables shows
    // whole in the title column: クレジットカード, the template's longest, too.
    void namesShownWhole()
    {
        book().reg->WriteBoolAndUpdate(u"FrameNenSyusi"_s, u"ShowSyukeiMessage"_s, false);
        QVERIFY(start());
        window->resize(1500, 950);
        QVERIFY(window->SelectPage(TPageNo::Syukei));
        auto *page = qobject_cast<TFrameNenSyusi *>(window->frameOf(TPageNo::Syukei));
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        bool card = false;
        for (TCurrencyGrid *g : {page->SyusiHyou, page->IriHyou, page->DeruHyou, page->KouzaHyou}) {
            QVERIFY(g->isVisible());
            const QFontMetrics fm(g->font());
            const int room = 2 * g->model()->charOffset();
            for (int r = 0; r < g->rowCount(); ++r) {
                const QString name = g->cells(0, r).trimmed();
                card = card || name == u"クレジットカード"_s;
                QVERIFY2(fm.horizontalAdvance(name) + room < g->model()->colWidth(0),
                         qPrintable(u"%1 \"%2\" in %3 pixels"_s.arg(g->objectName(), name)
                                        .arg(g->model()->colWidth(0))));
            }
        }
        QVERIFY(card);
    }

    // A visit after other pages, with the book as it was, reads only the
    // shown years: the balances carried into them are kept from the visit
    // before. A line written since, by another program or by this one (after
    // which the window opens the book again), counts at the next visit.
    void laterVisitsKeepTheCarriedBalances()
    {
        book().reg->WriteBoolAndUpdate(u"FrameNenSyusi"_s, u"ShowSyukeiMessage"_s, false);
        const QDate january(QDate::currentDate().year(), 1, 1);
        {
            Database other;
            other.open(folder + u"/PomuZenitData.db"_s);
            addFoodLine(other, 9001, january.addYears(-5), 1000);
        }
        QVERIFY(start());
        QVERIFY(window->SelectPage(TPageNo::Syukei));
        auto *page = qobject_cast<TFrameNenSyusi *>(window->frameOf(TPageNo::Syukei));
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        // 累計: the first column shows the balances carried into the year.
        QTest::mouseClick(page->FrBtnRuikei, Qt::LeftButton);
        QVERIFY(page->FrBtnRuikei->down());
        const auto carried = [page] {
            for (int r = 1; r < page->KouzaHyou->rowCount(); ++r)
                if (page->KouzaHyou->objects(0, r).toInt() == 100)
                    return page->KouzaHyou->getValue(1, r);
            return Currency::fromInt(-999999);
        };
        const Currency first = carried();

        QVERIFY(window->SelectPage(TPageNo::Deru));
        {
            JournalScans scans(dm->bookData().MainDatabase);
            QVERIFY(window->SelectPage(TPageNo::Syukei));
            QTRY_VERIFY(page->isVisible());
            QCOMPARE(scans.steps(), 0);
        }
        QCOMPARE(carried(), first);

        QVERIFY(window->SelectPage(TPageNo::Deru));
        {
            Database other;
            other.open(folder + u"/PomuZenitData.db"_s);
            addFoodLine(other, 9002, january.addYears(-4), 500);
        }
        QVERIFY(window->SelectPage(TPageNo::Syukei));
        QCOMPARE(carried(), first - Currency::fromInt(500));

        // As the data operations write: straight into the book, the book
        // marked changed, and the window flushes it when the page changes.
        QVERIFY(window->SelectPage(TPageNo::Deru));
        addFoodLine(dm->bookData().MainDatabase, 9003, january.addYears(-3), 300);
        dm->bookData().DataChanged = true;
        QVERIFY(window->SelectPage(TPageNo::Syukei));
        QCOMPARE(carried(), first - Currency::fromInt(800));
    }

    // The year typed on 集計 is the year グラフ and 予算 show next, and the
    // month chosen on 予算 gives 集計 its year when it is shown again.
    void periodFollowsAcrossAnalysisPages()
    {
        book().reg->WriteBoolAndUpdate(u"FrameNenSyusi"_s, u"ShowSyukeiMessage"_s, false);
        QVERIFY(start());
        const int thisYear = QDate::currentDate().year();
        QVERIFY(window->SelectPage(TPageNo::Syukei));
        auto *annual = qobject_cast<TFrameNenSyusi *>(window->frameOf(TPageNo::Syukei));
        QVERIFY(annual);
        QTRY_VERIFY(annual->isVisible());
        QCOMPARE(annual->year(), thisYear);
        annual->CmbBoxYear->lineEdit()->selectAll();
        QTest::keyClicks(annual->CmbBoxYear->lineEdit(), QString::number(thisYear - 2));
        QCOMPARE(annual->year(), thisYear - 2);

        QVERIFY(window->SelectPage(TPageNo::Chart));
        auto *chart = qobject_cast<TFrameChart *>(window->frameOf(TPageNo::Chart));
        QVERIFY(chart);
        QTRY_VERIFY(chart->isVisible());
        QCOMPARE(chart->CmbYear->currentText(), QString::number(thisYear - 2));
        QVERIFY2(chart->Series->Title.startsWith(QString::number(thisYear - 2)), qPrintable(chart->Series->Title));

        QVERIFY(window->SelectPage(TPageNo::Yosan));
        auto *budget = qobject_cast<TFrameYosan *>(window->frameOf(TPageNo::Yosan));
        QVERIFY(budget);
        QTRY_VERIFY(budget->isVisible());
        QCOMPARE(budget->Edit_ImaNen->text(), QString::number(thisYear - 2));
        budget->Edit_ImaNen->setFocus();
        budget->Edit_ImaNen->selectAll();
        QTest::keyClicks(budget->Edit_ImaNen, QString::number(thisYear - 1));

        QVERIFY(window->SelectPage(TPageNo::Syukei));
        QTRY_VERIFY(annual->isVisible());
        QCOMPARE(annual->year(), thisYear - 1);
        QCOMPARE(annual->CmbBoxYear->currentText(), QString::number(thisYear - 1));
    }

    // 明細を印刷: the listed lines of the whole-year food cell as a grid
    // report under the row's name, "年収支" and the year, printed to PDF.
    void detailLinesReport()
    {
        QVERIFY(start());
        const QDate day = QDate::currentDate().addDays(-QDate::currentDate().day() + 1);
        InsertJournalLine(dm->bookData().MainDatabase,
                          {.dataNo = 9001, .date = day, .amount = 4321, .quantity = 0, .debit = 107, .credit = 100});
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"収支金額 と 資産合計 は一致しません"_s);
        QVERIFY(window->SelectPage(TPageNo::Syukei));
        auto *page = qobject_cast<TFrameNenSyusi *>(window->frameOf(TPageNo::Syukei));
        QVERIFY(page);
        QTRY_VERIFY(dialogs.done());
        int row = -1;
        for (int r = 1; r < page->DeruHyou->rowCount(); ++r)
            if (page->DeruHyou->objects(0, r).toInt() == 107)
                row = r;
        QVERIFY(row > 0);
        page->ShowDetail(page->DeruHyou, 1, row);
        QTRY_COMPARE(page->PnlMeisai->lineCount(), 1);

        QTemporaryDir dir;
        const QString file = dir.filePath(u"lines.pdf"_s);
        const PreviewPrint shown = PrintThroughPreview(page->findChild<QAction *>(u"MenuPrintMeisei"_s), file);
        QVERIFY(shown.printed);
        QVERIFY(!TFormLrpPreView::Open());
        QVERIFY2(shown.caption.startsWith(u"通帳"_s), qPrintable(shown.caption));
        QVERIFY(page->PnlMeisai->DbGridMeisai->isEnabled());
        const QString text = PdfPageText(file, 1);
        QVERIFY2(text.contains(page->DeruHyou->cells(0, row).trimmed()), qPrintable(text));
        QVERIFY(text.contains(u"年収支"_s));
        QVERIFY(text.contains(page->CmbBoxYear->currentText() + u" 年度"_s));
        QVERIFY(text.contains(u"4,321"_s));
        QVERIFY(PdfPageHasInk(file, 1));
    }

    // Every figure fits its cell: a large amount is never shown without its
    // leading digits or its minus sign.
    void largeFiguresAreShownWhole()
    {
        QVERIFY(start());
        const QDate day = QDate::currentDate().addDays(-QDate::currentDate().day() + 1);
        InsertJournalLine(dm->bookData().MainDatabase,
                          {.dataNo = 9001, .date = day, .amount = 99999999, .quantity = 0, .debit = 107, .credit = 100});
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"収支金額 と 資産合計 は一致しません"_s);
        QVERIFY(window->SelectPage(TPageNo::Syukei));
        auto *page = qobject_cast<TFrameNenSyusi *>(window->frameOf(TPageNo::Syukei));
        QVERIFY(page);
        QTRY_VERIFY(dialogs.done());
        const int titleWidth = page->DeruHyou->model()->colWidth(0);
        int wide = 0;
        for (TCurrencyGrid *g : {page->SyusiHyou, page->IriHyou, page->DeruHyou, page->KouzaHyou}) {
            const QFontMetrics fm(g->font());
            const int room = 2 * g->model()->charOffset();
            for (int r = 0; r < g->rowCount(); ++r)
                for (int c = 1; c < g->colCount(); ++c) {
                    if (g->getValue(c, r).isZero())
                        continue;
                    const QString text = g->displayText(c, r);
                    if (text.contains(u"99,999,999"_s))
                        ++wide;
                    QVERIFY2(fm.horizontalAdvance(text) + room < g->model()->colWidth(c),
                             qPrintable(u"%1 (%2, %3) \"%4\" in %5 pixels"_s.arg(g->objectName()).arg(c).arg(r)
                                            .arg(text).arg(g->model()->colWidth(c))));
                }
        }
        // The large line is there (expense, balance, cash), and the title
        // column kept its width.
        QVERIFY(wide >= 6);
        QCOMPARE(page->DeruHyou->model()->colWidth(0), titleWidth);
    }

    // The book refusing the year's figures or a cell's lines: the user is
    // told in Japanese what could not be done, never only the engine's words.
    void refusedReadsAreExplained()
    {
        QVERIFY(start());
        TFrameNenSyusi *page = nullptr;
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"収支金額 と 資産合計 は一致しません"_s);
            QVERIFY(window->SelectPage(TPageNo::Syukei));
            page = qobject_cast<TFrameNenSyusi *>(window->frameOf(TPageNo::Syukei));
            QVERIFY(page);
            QTRY_VERIFY(dialogs.done());
        }
        dm->bookData().MainDatabase.exec(u"ALTER TABLE Master RENAME TO Master_gone"_s);
        {
            DialogQueue dialogs;
            dialogs.errorBox(u"明細を読み込めませんでした。"_s);
            const QRect cell = page->DeruHyou->cellRect(3, 1);
            QVERIFY(cell.isValid());
            QTest::mouseClick(page->DeruHyou->viewport(), Qt::LeftButton, {}, cell.center());
            QTRY_VERIFY(dialogs.done());
        }
        {
            DialogQueue dialogs;
            dialogs.errorBox(u"集計できませんでした。"_s);
            page->CmbBoxYear->lineEdit()->selectAll();
            QTest::keyClicks(page->CmbBoxYear->lineEdit(), QString::number(page->year() - 1));
            QVERIFY(dialogs.done());
        }
        dm->bookData().MainDatabase.exec(u"ALTER TABLE Master_gone RENAME TO Master"_s);
    }
};

// The program's own application object, so that an error escaping a handler
// is shown as the program shows it.
int main(int argc, char *argv[])
{
    Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestAnnualPage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_annualpage.moc"

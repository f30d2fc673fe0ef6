#include <functional>

#include <QPlainTextEdit>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

#include "../imexport/ImportFixture.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "TestEnv.h"
#include "annual/FrameNenSyusi.h"
#include "books/DataOpSqlPage.h"
#include "books/FormDataOperation.h"
#include "books/FrameDataKanri.h"
#include "chart/ChartContents.h"
#include "chart/FrameChart.h"
#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/RecordNumbers.h"
#include "imexport/ImportRun.h"
#include "journal/DeruLineActions.h"
#include "journal/FrameDeru.h"
#include "journal/MeisaiGrid.h"
#include "passbook/FrameKouzaSyukei.h"
#include "passbook/KouzaOverviewPanel.h"
#include "platform/db/Database.h"
#include "platform/system/ShiftJis.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Cash = 100;
constexpr int Food = 107;

} // namespace

// The pages that keep their figures between visits (グラフ, 集計, 通帳) show
// the book's figures on their next showing after a write by any road: a line
// saved on the expense page, an import, a statement of the data operations,
// another program writing the book while it is open.
class TestFreshFigures : public QObject, public JournalPageDriver
{
    Q_OBJECT

    // What the three pages show of today's food bought with cash.
    struct Shown
    {
        double chartFood = 0;     // グラフ 支出実績: 食費 in this month's column
        Currency annualFood;      // 集計: 食費's total of the year
        Currency passbookCash;    // 通帳 資産概要: 現金's balance
    };

    bool look(Shown &shown)
    {
        auto *chart = show<TFrameChart>(TPageNo::Chart);
        if (!chart)
            return false;
        chart->SetContent(ccDeru);
        const QString month = u"%1月"_s.arg(QDate::currentDate().month());
        const qsizetype column = chart->Series->Points.indexOf(month);
        shown.chartFood = 0;
        for (const TChartBarSet &set : std::as_const(chart->Series->PosSeries))
            if (set.label == u"食費"_s && column >= 0)
                shown.chartFood = set.value(int(column));

        auto *annual = show<TFrameNenSyusi>(TPageNo::Syukei);
        if (!annual)
            return false;
        for (int r = 1; r < annual->DeruHyou->rowCount(); ++r)
            if (annual->DeruHyou->cells(0, r).trimmed() == u"食費"_s)
                shown.annualFood = annual->DeruHyou->getValue(1, r);

        auto *passbook = show<TFrameKouzaSyukei>(TPageNo::Tutyo);
        if (!passbook)
            return false;
        passbook->SetView(0);
        TCurrencyGrid *assets = passbook->PnlGaiyo->HyouSisan;
        for (int r = 2; r < assets->rowCount(); ++r)
            if (assets->cells(0, r).trimmed() == u"現金"_s)
                shown.passbookCash = assets->getValue(1, r);
        return true;
    }

    // ---- the roads, each adding 1,000 of food bought with cash today ----------------

    void savedOnTheExpensePage()
    {
        TFrameDeru *page = show<TFrameDeru>(TPageNo::Deru);
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        if (page->PnLeftStack->currentWidget() != page->Hyou)
            showTable(page);
        int col = 0, row = 0;
        startLineInCell(page, Food, QDate::currentDate(), col, row);
        typeInto(page, u"KINGAKU"_s, u"1000"_s, Qt::Key_Return);
        QTest::keyClick(page->MyDbGridMeisai, Qt::Key_F12);
        QTRY_COMPARE(MeisaiClt(dm->bookData())->changeCount(), 0);
    }

    void imported()
    {
        const QString csv = env->path(u"statement.csv"_s);
        QVERIFY(TestEnv::writeFile(
            csv, toShiftJis(QDate::currentDate().toString(u"yyyy/MM/dd"_s) + u",食費,現金,1000\r\n"_s)));
        TImportRun run(book(), dm->bookData().MainDatabase);
        QVERIFY(run.LoadFile(csv));
        ImportFixture::twoCategoryMap(run, 4);
        run.ReadRows();
        run.ValidateRows();
        run.ConvertRows(false);
        QCOMPARE(run.SaveRows(), 1);
    }

    void statementOfTheDataOperations()
    {
        runOnTheSqlPage(u"UPDATE Master SET KINGAKU = KINGAKU + 1000 WHERE DATANO = 9001"_s);
    }

    void anotherProgram()
    {
        Database other;
        other.open(folder + u"/PomuZenitData.db"_s);
        other.exec(u"UPDATE Master SET KINGAKU = KINGAKU + 1000 WHERE DATANO = 9001"_s);
    }

    // The book's triggers set aside, as a shell can: the kept totals are
    // left apart from the lines, and the pages must sum the lines.
    void anotherProgramWithoutTriggers()
    {
        Database other;
        other.open(folder + u"/PomuZenitData.db"_s);
        QCOMPARE(sqlite3_db_config(other.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr), SQLITE_OK);
        other.exec(u"UPDATE Master SET KINGAKU = KINGAKU + 1000 WHERE DATANO = 9001"_s);
    }

private slots:
    void init() { makeBook(); }
    void cleanup() { dropWorld(); }

    void newFiguresAfterEveryRoad_data()
    {
        QTest::addColumn<std::function<void(TestFreshFigures *)>>("write");
        using W = std::function<void(TestFreshFigures *)>;
        QTest::newRow("saved on the expense page") << W(&TestFreshFigures::savedOnTheExpensePage);
        QTest::newRow("imported") << W(&TestFreshFigures::imported);
        QTest::newRow("the data operations") << W(&TestFreshFigures::statementOfTheDataOperations);
        QTest::newRow("another program") << W(&TestFreshFigures::anotherProgram);
        QTest::newRow("another program without the triggers")
            << W(&TestFreshFigures::anotherProgramWithoutTriggers);
    }
    void newFiguresAfterEveryRoad()
    {
        QFETCH(std::function<void(TestFreshFigures *)>, write);
        QVERIFY(start());
        InsertJournalLine(dm->bookData().MainDatabase, {.dataNo = 9001, .date = QDate::currentDate(), .amount = 2500,
                                             .quantity = 0, .debit = Food, .credit = Cash});
        RecordNumbers::SetDataNo(dm->bookData().MainDatabase, u"Master.DB"_s, 9001);
        Shown before;
        QVERIFY(look(before));
        QCOMPARE(before.chartFood, 2500.0);
        // Shown again with nothing written: the same figures.
        Shown again;
        QVERIFY(look(again));
        QCOMPARE(again.annualFood, before.annualFood);

        write(this);
        Shown after;
        QVERIFY(look(after));
        QCOMPARE(after.chartFood, before.chartFood + 1000);
        QCOMPARE(after.annualFood, before.annualFood + Currency::fromInt(1000));
        QCOMPARE(after.passbookCash, before.passbookCash - Currency::fromInt(1000));
    }
};

QTEST_MAIN(TestFreshFigures)
#include "tst_freshfigures.moc"

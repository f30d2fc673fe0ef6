#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include "DialogQueue.h"
#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "annual/FrameNenSyusi.h"
#include "books/DataOpSqlPage.h"
#include "books/FormDataOperation.h"
#include "books/FrameDataKanri.h"
#include "budget/FrameYosan.h"
#include "budget/YosanTables.h"
#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "engine/CategoryCodeRules.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/RecordNumbers.h"
#include "journal/DeruMonthTable.h"
#include "journal/FrameDeru.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Cash = 100;
constexpr int Food = 107;
constexpr int Goods = 108;
constexpr int Renumbered = 428;

} // namespace

// 食費 renumbered while the program has the book open, by the SQL page of the
// data operations (as the categories' run-out message tells the user to) or
// by another program: the pages read the categories again before their next
// figure or save, whichever page was shown, and what the user types next
// lands on the category's new code. The book then holds no line or budget on
// a code it lacks, and 集計 shows 収支 equal to 資産合計 without a restart.
class TestCategoryFollow : public QObject, public JournalPageDriver
{
    Q_OBJECT

    Database &db() { return dm->bookData().MainDatabase; }

    static int budgetRow(TFrameYosan *p, int code)
    {
        for (int row = TYosanTables::FirstCategoryRow; row < p->YosanHyou->rowCount(); ++row)
            if (p->YosanHyou->objects(0, row).toInt() == code)
                return row;
        return -1;
    }

    // A budget typed into a row of the budget table: select, type, Enter.
    static void typeBudget(TFrameYosan *p, int row, const QString &text)
    {
        p->YosanHyou->setFocus();
        p->YosanHyou->selectCellAt(1, row);
        QVERIFY(p->YosanHyou->showEditor(QString(), true));
        QLineEdit *editor = p->YosanHyou->inplaceEditor();
        QVERIFY(editor);
        editor->selectAll();
        editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // A line of 1,000 typed on today's cell of a row of the expense table
    // (clicked as the user clicks it), saved with F12; the cell it lands on
    // must be the renumbered category's.
    void typeLine(TFrameDeru *page, int row)
    {
        const int col = page->table()->columnOfDate(QDate::currentDate());
        clickCell(page, col, row);
        QTRY_COMPARE(page->curCode(), Renumbered);
        QTRY_VERIFY(!page->cellLoadPending());
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QTRY_VERIFY(MeisaiClt(dm->bookData())->state() == DataSetState::Insert);
        typeInto(page, u"KINGAKU"_s, u"1000"_s, Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_F12);
        QTRY_COMPARE(MeisaiClt(dm->bookData())->changeCount(), 0);
    }

    void renumberOnTheSqlPage()
    {
        runOnTheSqlPage(u"UPDATE Himoku SET CODE = %1 WHERE CODE = %2"_s.arg(Renumbered).arg(Food));
    }

    void renumberByAnotherProgram()
    {
        Database other;
        other.open(folder + u"/PomuZenitData.db"_s);
        other.exec(u"UPDATE Himoku SET CODE = %1 WHERE CODE = %2"_s.arg(Renumbered).arg(Food));
    }

private slots:
    void init() { makeBook(); }
    void cleanup() { dropWorld(); }

    void theNextFigureOrSaveFollows_data()
    {
        QTest::addColumn<bool>("sqlPage");
        QTest::addColumn<int>("shown");
        QTest::newRow("the SQL page") << true << int(TPageNo::Kanri);
        QTest::newRow("another program, 予算 shown") << false << int(TPageNo::Yosan);
        QTest::newRow("another program, 支出 shown") << false << int(TPageNo::Deru);
    }
    void theNextFigureOrSaveFollows()
    {
        QFETCH(bool, sqlPage);
        QFETCH(int, shown);
        TFrameDeru *deru = start();
        QVERIFY(deru);
        QTRY_VERIFY(deru->attached());
        InsertJournalLine(db(), {.dataNo = 9001, .date = QDate::currentDate(), .amount = 2500, .quantity = 0,
                                 .debit = Food, .credit = Cash});
        RecordNumbers::SetDataNo(db(), u"Master.DB"_s, 9001);

        // Both pages read the categories as they were: 食費's rows are kept
        // where the user finds them, 日用品's cell is the one chosen.
        const int foodRow = deru->table()->rowOfCode(Food);
        QVERIFY(foodRow >= 0);
        clickCell(deru, deru->table()->columnOfDate(QDate::currentDate()), deru->table()->rowOfCode(Goods));
        QTRY_COMPARE(deru->curCode(), Goods);
        auto *yosan = show<TFrameYosan>(TPageNo::Yosan);
        QVERIFY(yosan);
        const int foodBudgetRow = budgetRow(yosan, Food);
        QVERIFY(foodBudgetRow >= 0);
        if (shown == int(TPageNo::Deru))
            QVERIFY(show<TFrameDeru>(TPageNo::Deru));

        if (sqlPage)
            renumberOnTheSqlPage();
        else
            renumberByAnotherProgram();

        if (shown == int(TPageNo::Deru)) {
            typeLine(deru, foodRow);
            QVERIFY(yosan = show<TFrameYosan>(TPageNo::Yosan));
            typeBudget(yosan, foodBudgetRow, u"30000"_s);
        } else {
            QVERIFY(yosan = show<TFrameYosan>(TPageNo::Yosan));
            typeBudget(yosan, foodBudgetRow, u"30000"_s);
            QVERIFY(deru = show<TFrameDeru>(TPageNo::Deru));
            typeLine(deru, foodRow);
        }

        // Every line and budget on a code the book has, the new ones on the
        // category's new code.
        QCOMPARE(StrandedCategoryCodes(db(), 10), QStringList());
        QCOMPARE(db().scalar(u"SELECT SUM(KINGAKU) FROM Master WHERE KARICODE = %1"_s.arg(Renumbered)).toInt(), 3500);
        QCOMPARE(db().scalar(u"SELECT group_concat(HIMOKUCODE || ':' || KINGAKU) FROM Yosan"_s).toString(),
                 u"%1:30000.0"_s.arg(Renumbered));
        QCOMPARE(yosan->YosanHyou->objects(0, foodBudgetRow).toInt(), Renumbered);

        // 集計 in the same session: 食費 carries its lines, and 収支 equals
        // 資産合計 in every column.
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"収支金額 と 資産合計 は一致しません"_s);
        auto *annual = show<TFrameNenSyusi>(TPageNo::Syukei);
        QVERIFY(annual);
        QTRY_VERIFY(dialogs.done());
        int foodAnnual = -1;
        for (int r = 1; r < annual->DeruHyou->rowCount(); ++r)
            if (annual->DeruHyou->objects(0, r).toInt() == Renumbered)
                foodAnnual = r;
        QVERIFY(foodAnnual > 0);
        QCOMPARE(annual->DeruHyou->getValue(1, foodAnnual), Currency::fromInt(3500));
        QVERIFY(annual->SyusiHyou->colCount() > 2);
        for (int col = 1; col < annual->SyusiHyou->colCount(); ++col)
            QCOMPARE(annual->SyusiHyou->getValue(col, 1), annual->KouzaHyou->getValue(col, 0));
    }
};

QTEST_MAIN(TestCategoryFollow)
#include "tst_categoryfollow.moc"

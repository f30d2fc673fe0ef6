#include <QtTest>

#include "PageContextFixture.h"
#include "controls/CurrencyGrid.h"
#include "engine/BookParts.h"
#include "engine/HimokuCache.h"
#include "journal/DeruHyou.h"
#include "journal/DeruMonthTable.h"
#include "journal/DeruPeriodNavigator.h"
#include "pagekit/PageLook.h"

using namespace Qt::StringLiterals;

// The monthly table as a model of its own, without a page or a book: which
// column a day is and which row a category, the sums that land in the cells,
// and the totals and header colours computed from them. The period is a
// month closing on the 20th (21 March to 20 April 2024, 31 days), so it
// crosses a month end and holds weekends and a holiday.
class TestDeruMonthTable : public QObject
{
    Q_OBJECT

    static constexpr int Food = 107;
    static constexpr int Rent = 110;
    static constexpr int Fun = 115;

    std::unique_ptr<QWidget> owner;
    TDeruPeriodNavigator *period = nullptr;
    THimokuArray categories;
    TDeruMonthTable *table = nullptr;

    static THimokuData category(int code, const QString &name, bool watched)
    {
        THimokuData h;
        h.Code = code;
        h.Name = name;
        h.YosanWarn = watched;
        return h;
    }
    void build(bool budgetRate)
    {
        table->ShowBudgetRate = budgetRate;
        table->SetFixedCounts();
        table->BeginRebuild();
        table->FillDayHeaders();
        table->FillRows();
    }
    Currency cell(int col, int row) { return table->view()->getValue(col, row); }

    // The test's own book: holidays and budget warnings of one test stay in it.
    std::unique_ptr<TBookParts> m_parts;

private slots:
    void init()
    {
        m_parts = std::make_unique<TBookParts>();
        owner = std::make_unique<QWidget>();
        period = new TDeruPeriodNavigator(m_parts->book(), owner.get());
        period->PeriodStart = QDate(2024, 3, 21);
        period->PeriodEnd = QDate(2024, 4, 20);
        period->PeriodDays = 31;
        categories = {category(Food, u"食費"_s, true), category(Rent, u"住居費"_s, false),
                      category(Fun, u"娯楽費"_s, true)};
        table = new TDeruMonthTable(m_parts->book(), period, &categories, TPagePalette(), owner.get());
        m_parts->caches.HoliDayList = {THoliDayRec{QDate(2024, 4, 1), u"試しの休日"_s}};
    }
    void cleanup() { owner.reset(); }

    void daysAndCategoriesFindTheirCells_data()
    {
        QTest::addColumn<bool>("budgetRate");
        QTest::newRow("plain") << false;
        QTest::newRow("with the budget rate column") << true;
    }
    void daysAndCategoriesFindTheirCells()
    {
        QFETCH(bool, budgetRate);
        build(budgetRate);
        const int first = budgetRate ? 3 : 2;
        QCOMPARE(table->firstDataCol(), first);
        QCOMPARE(table->view()->colCount(), first + 31);
        QCOMPARE(table->view()->rowCount(), 2 + 3);
        QCOMPARE(table->columnOfDate(QDate(2024, 3, 21)), first);
        QCOMPARE(table->columnOfDate(QDate(2024, 4, 1)), first + 11);
        QCOMPARE(table->columnOfDate(QDate(2024, 4, 20)), first + 30);
        // The days either side of the period have no column.
        QCOMPARE(table->columnOfDate(QDate(2024, 3, 20)), -1);
        QCOMPARE(table->columnOfDate(QDate(2024, 4, 21)), -1);
        QCOMPARE(table->rowOfCode(Food), 2);
        QCOMPARE(table->rowOfCode(Fun), 4);
        QCOMPARE(table->rowOfCode(999), -1);
        QCOMPARE(table->view()->cells(0, 3), u"住居費"_s);
        QCOMPARE(table->view()->cells(first + 11, 0), u"4/1 月"_s);
    }

    void sumsLandInTheirCellsAndAddUp()
    {
        build(false);
        const int first = table->firstDataCol();
        table->AddSums({{QDate(2024, 3, 21), Food, Currency::fromInt(1200)},
                        {QDate(2024, 3, 21), Food, Currency::fromInt(300)},
                        {QDate(2024, 4, 20), Rent, Currency::fromInt(80000)},
                        {QDate(2024, 4, 1), Fun, Currency::fromInt(2500)},
                        // A code the table has no row for (a hidden category) is passed over.
                        {QDate(2024, 4, 1), 999, Currency::fromInt(7)}});
        QCOMPARE(cell(first, 2), Currency::fromInt(1500));
        QCOMPARE(cell(first + 30, 3), Currency::fromInt(80000));
        QCOMPARE(cell(first + 11, 4), Currency::fromInt(2500));

        const Currency watched = table->CalcTotals(nullptr);
        // Only the rows whose budget is watched count towards the pace.
        QCOMPARE(watched, Currency::fromInt(1500 + 2500));
        QCOMPARE(cell(1, 2), Currency::fromInt(1500));
        QCOMPARE(cell(1, 3), Currency::fromInt(80000));
        QCOMPARE(cell(first, 1), Currency::fromInt(1500));
        QCOMPARE(cell(first + 11, 1), Currency::fromInt(2500));
        QCOMPARE(cell(first + 1, 1), Currency());
        QCOMPARE(cell(1, 1), Currency::fromInt(84000));
    }

    void dayHeadersAreColouredByWeekdayAndHoliday()
    {
        build(false);
        const int first = table->firstDataCol();
        const QColor red(0xFF, 0x00, 0x00), blue(0x00, 0x00, 0xFF);
        QCOMPARE(table->dayHeaderColor(first + 2), blue);   // 23 March, a Saturday
        QCOMPARE(table->dayHeaderColor(first + 3), red);    // 24 March, a Sunday
        QCOMPARE(table->dayHeaderColor(first + 11), red);   // 1 April, a holiday on a Monday
        QVERIFY(!table->dayHeaderColor(first + 12).isValid()); // 2 April, a working day
        QVERIFY(!table->dayHeaderColor(1).isValid());          // the totals column is no day
        QVERIFY(!table->dayHeaderColor(first + 31).isValid()); // past the last day
    }
};

QTEST_MAIN(TestDeruMonthTable)
#include "tst_derumonthtable.moc"

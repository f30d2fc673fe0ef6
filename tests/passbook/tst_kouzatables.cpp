#include <QtTest>

#include "controls/CurrencyGrid.h"
#include "controls/CurrencyGridSource.h"
#include "figures/KouzaSyukeiData.h"
#include "passbook/KouzaDetailModel.h"
#include "passbook/KouzaOverviewModel.h"

using namespace Qt::StringLiterals;

namespace {

TKouzaData item(const QString &name, uint8_t bunrui, bool karigata, int onDate, int all, uint8_t bu2 = 1)
{
    TKouzaData k;
    k.Name = name;
    k.Bunrui = bunrui;
    k.Karigata = karigata;
    k.Bu2 = accountKindOf(bu2);
    k.GaiyoZan = Currency::fromInt(onDate);
    k.ZenbuZan = Currency::fromInt(all);
    return k;
}

TBunruiInfo group(const QString &name, uint8_t bunrui, bool karigata, int count, int onDate)
{
    TBunruiInfo c;
    c.Name = name;
    c.Bunrui = bunrui;
    c.Karigata = karigata;
    c.Count = count;
    c.GaiyoZan = Currency::fromInt(onDate);
    return c;
}

// Two asset classes (one of them without accounts) and a liability class.
TKouzaSyukeiData figures()
{
    TKouzaSyukeiData d;
    d.Classes = {group(u"現金"_s, 10, true, 2, 1500), group(u"銀行"_s, 11, true, 0, 0),
                 group(u"クレジット"_s, 20, false, 1, -300)};
    d.Items = {item(u"財布"_s, 10, true, 1000, 1200), item(u"カード"_s, 20, false, -300, -350, 6),
               item(u"小遣い"_s, 10, true, 500, 400)};
    d.Computed = true;
    return d;
}

QStringList column(const QAbstractItemModel &m, int c)
{
    QStringList texts;
    for (int r = 0; r < m.rowCount(); ++r)
        texts << m.data(m.index(r, c)).toString();
    return texts;
}

} // namespace

// The passbook's money tables as models: which rows and columns they hold
// for a computation, and the money table showing them.
class TestKouzaTables : public QObject
{
    Q_OBJECT

private slots:
    // A class with no account has no row; the total adds the accounts, not
    // the classes; the date switch chooses the balance. Lists made before
    // their balances (the figures waiting for the check of the book) show
    // the same rows with every figure blank.
    void overviewRows_data()
    {
        QTest::addColumn<bool>("computed");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("onDate");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("amounts");
        QTest::newRow("assets on the date") << true << true << true
                                            << QStringList{u"資産"_s, u"合計"_s, u"現金"_s, u"  財布"_s, u"  小遣い"_s}
                                            << QStringList{u"合計"_s, u"1,500"_s, u"1,500"_s, u"1,000"_s, u"500"_s};
        QTest::newRow("assets, every line") << true << true << false
                                            << QStringList{u"資産"_s, u"合計"_s, u"現金"_s, u"  財布"_s, u"  小遣い"_s}
                                            << QStringList{u"合計"_s, u"1,600"_s, QString(), u"1,200"_s, u"400"_s};
        QTest::newRow("liabilities") << true << false << true
                                     << QStringList{u"負債"_s, u"合計"_s, u"クレジット"_s, u"  カード"_s}
                                     << QStringList{u"合計"_s, u"-300"_s, u"-300"_s, u"-300"_s};
        QTest::newRow("assets before their balances")
            << false << true << true << QStringList{u"資産"_s, u"合計"_s, u"現金"_s, u"  財布"_s, u"  小遣い"_s}
            << QStringList{u"合計"_s, QString(), QString(), QString(), QString()};
    }
    void overviewRows()
    {
        QFETCH(bool, computed);
        QFETCH(bool, left);
        QFETCH(bool, onDate);
        QFETCH(QStringList, names);
        QFETCH(QStringList, amounts);
        TKouzaSyukeiData d = figures();
        d.Computed = computed;
        TKouzaOverviewModel m;
        m.SetFigures(d, 0, left, onDate);
        QCOMPARE(column(m, 0), names);
        QCOMPARE(column(m, 1), amounts);
        QCOMPARE(m.Cells().size(), names.size() - TKouzaOverviewModel::FixedRows);
        // Each row names what a click on it opens: the class, then its accounts.
        QCOMPARE(m.Cells().first().Kind, uint8_t(0));
        QCOMPARE(m.Cells().at(1).Kind, uint8_t(1));
        QCOMPARE(m.Cells().at(1).Index, left ? 0 : 1);
    }

    // The income and expenditure overview lists categories without classes,
    // income on the left.
    void incomeAndExpenditure()
    {
        TKouzaSyukeiData d;
        d.Classes = {group(u"収入"_s, 1, false, 1, 0), group(u"支出"_s, 2, true, 2, 0)};
        d.Items = {item(u"給与"_s, 1, false, 3000, 0), item(u"食費"_s, 2, true, 800, 0),
                   item(u"雑費"_s, 2, true, 200, 0)};
        TKouzaOverviewModel income, expense;
        income.SetFigures(d, 1, true, true);
        expense.SetFigures(d, 1, false, true);
        QCOMPARE(column(income, 0), (QStringList{u"収入"_s, u"合計"_s, u"  給与"_s}));
        QCOMPARE(column(expense, 0), (QStringList{u"支出"_s, u"合計"_s, u"  食費"_s, u"  雑費"_s}));
        QCOMPARE(expense.Total(), Currency::fromInt(1000));
        QCOMPARE(expense.Cells().at(1).Kind, uint8_t(5));
        QCOMPARE(expense.Cells().at(1).Index, 2);
    }

    // The money tables show the models: their size, texts, amounts (red
    // negatives come from the amounts), alignments and the items of the
    // detail's headings.
    void gridsShowTheModels()
    {
        const TKouzaSyukeiData d = figures();
        TKouzaOverviewModel overview;
        TCurrencyGrid grid;
        grid.model()->setSize(5, 9);
        new TCurrencyGridSource(&grid, &overview);
        overview.SetFigures(d, 0, false, true);
        QCOMPARE(grid.colCount(), 2);
        QCOMPARE(grid.rowCount(), 4);
        QCOMPARE(grid.cells(0, 3), u"  カード"_s);
        QCOMPARE(grid.getValue(1, 3), Currency::fromInt(-300));
        QCOMPARE(grid.getCellAlignment(0, 3), CellAlignment::taLeftJustify);
        QCOMPARE(grid.getCellAlignment(1, 0), CellAlignment::taCenter);

        TKouzaDetailModel detail;
        TCurrencyGrid table;
        new TCurrencyGridSource(&table, &detail);
        detail.SetFigures(d, 6);
        QCOMPARE(table.colCount(), 2);
        QCOMPARE(table.rowCount(), 10); // accounting months: no search date rows
        QCOMPARE(table.cells(1, 0), u"カード"_s);
        QCOMPARE(table.objects(1, 0).toInt(), 1);
        QCOMPARE(table.getValue(1, 9), Currency::fromInt(-350));
        // A kind without accounts: one column that stands for none.
        detail.SetFigures(d, 9);
        QVERIFY(detail.IsEmpty());
        QCOMPARE(table.objects(1, 0).toInt(), -1);
        QVERIFY(table.cells(0, 1).isEmpty());
    }

    // Calendar months add the balance on the search date and what follows it;
    // the loans' kind names its money in and out as repaid and borrowed.
    void detailRowsFollowTheMonthMode()
    {
        TKouzaSyukeiData d = figures();
        d.GetudoMode = false;
        d.Items[0].KensakuZan = Currency::fromInt(900);
        d.Items[0].Bu2 = TAccountKind::Borrowing;
        TKouzaDetailModel m;
        m.SetFigures(d, 9);
        QCOMPARE(m.rowCount(), 12);
        QCOMPARE(m.data(m.index(3, 0)).toString(), u"前月　残高"_s);
        QCOMPARE(m.data(m.index(4, 0)).toString(), u"当月返済額"_s);
        QCOMPARE(m.data(m.index(10, 1), TCurrencyGridSource::AmountRole).value<Currency>(), Currency::fromInt(900));
        QCOMPARE(m.data(m.index(11, 1), TCurrencyGridSource::AmountRole).value<Currency>(), Currency::fromInt(300));
    }
};

QTEST_MAIN(TestKouzaTables)
#include "tst_kouzatables.moc"

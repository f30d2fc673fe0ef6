#include <QtTest>

#include "NenSyukeiExampleBook.h"
#include "figures/NenSyukeiData.h"
#include "engine/BookSchema.h"
#include "engine/HimokuCache.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/system/Exception.h"

using namespace Qt::StringLiterals;
using namespace NenSyukeiExample;

// The annual totals of the example book (tests/support/NenSyukeiExampleBook.h).
class TestNenSyukeiData : public QObject, public NenSyukeiExample::Book
{
    Q_OBJECT

private slots:
    void init() { openBook(); }
    void cleanup() { closeBook(); }

    // Every figure of the four arrays in calendar months for the example book.
    void monthlyFiguresOfTheExample()
    {
        addExampleLines();
        m_data.Switches.Getudo = false;
        m_data.Calculate(db(), 2026);
        QCOMPARE(book().values->CurYear, uint16_t(2026));
        QCOMPARE(m_data.ColCount, 13);
        QCOMPARE(m_data.ColTitles[0], u"期間以前"_s);
        QCOMPARE(m_data.ColTitles[1], u"1月"_s);
        QCOMPARE(m_data.ColTitles[12], u"12月"_s);
        QCOMPARE(m_data.ColTitles[13], u"年間"_s);

        const TNenSyukeiRec &salary = row(m_data.IriRows, Salary);
        QCOMPARE(salary.Kingaku[0], yen("300000"));
        QCOMPARE(salary.Kingaku[3], yen("250000.25"));
        QCOMPARE(salary.Kingaku[13], yen("250000.25"));  // column 0 is not in the total
        QCOMPARE(salary.ZenKingaku[6], yen("300000"));
        QCOMPARE(salary.Ruikei[0], Currency());          // no carried balance for income
        QCOMPARE(salary.Ruikei[12], yen("250000.25"));

        const TNenSyukeiRec &food = row(m_data.DeruRows, Food);
        const Currency foodCols[14] = {yen("700"),  yen("1200.75"), yen("3000"), yen("0.5"), {}, {}, {}, {}, {},
                                       {},          {},             {},          {},          yen("4201.25")};
        for (int i = 0; i < 14; ++i)
            QVERIFY2(food.Kingaku[i] == foodCols[i], qPrintable(u"food column %1"_s.arg(i)));
        QCOMPARE(food.ZenKingaku[3], yen("700"));
        QCOMPARE(food.ZenKingaku[13], yen("700"));
        const TNenSyukeiRec &goods = row(m_data.DeruRows, Goods);
        QCOMPARE(goods.Kingaku[4], Currency());
        QCOMPARE(goods.Kingaku[5], yen("12.75"));
        QCOMPARE(row(m_data.DeruRows, Hidden).Code, 0);   // hidden: no row

        // Balances: opening balance plus everything before, then month by month.
        const TNenSyukeiRec &cash = row(m_data.KouzaRows, Cash);
        QCOMPARE(cash.Kingaku[0], yen("-700"));
        QCOMPARE(cash.Ruikei[0], yen("9300"));
        QCOMPARE(cash.Kingaku[1], yen("48399.25"));
        QCOMPARE(cash.Ruikei[1], yen("57699.25"));
        QCOMPARE(cash.Ruikei[3], yen("57698.75"));
        QCOMPARE(cash.Ruikei[5], yen("57686"));
        QCOMPARE(cash.Ruikei[12], yen("57686"));
        QCOMPARE(cash.Ruikei[13], Currency());
        QCOMPARE(cash.Kingaku[13], yen("48386"));
        const TNenSyukeiRec &bank = row(m_data.KouzaRows, Bank);
        QCOMPARE(bank.Ruikei[0], yen("800000"));
        QCOMPARE(bank.Ruikei[1], yen("750000"));
        QCOMPARE(bank.Ruikei[2], yen("745000"));
        QCOMPARE(bank.Ruikei[3], yen("995000.25"));
        // A liability grows with credits: bought on the card, then repaid.
        const TNenSyukeiRec &card = row(m_data.KouzaRows, Card);
        QVERIFY(!card.Karigata);
        QCOMPARE(card.Ruikei[0], yen("2000"));
        QCOMPARE(card.Kingaku[2], yen("-2000"));
        QCOMPARE(card.Ruikei[2], Currency());

        // Summary rows; 口座 is assets minus liabilities.
        TNenSyukeiRec s;
        m_data.GetSum(TNenSyukeiSum::Income, s);
        QCOMPARE(s.Name, u"収入合計"_s);
        QCOMPARE(s.Kingaku[13], yen("250000.25"));
        m_data.GetSum(TNenSyukeiSum::Expense, s);
        QCOMPARE(s.Kingaku[13], yen("4214"));
        QCOMPARE(s.Periods[1].StartDate, QDate(2026, 1, 1));
        m_data.GetSum(TNenSyukeiSum::Accounts, s);
        QCOMPARE(s.Name, u"口座"_s);
        QCOMPARE(s.Kingaku[13], yen("245386.25"));  // the year's result less the hidden 400
        QCOMPARE(s.Ruikei[0], yen("807300"));
        QCOMPARE(s.Ruikei[12], yen("1052686.25"));
        m_data.GetSum(TNenSyukeiSum::Balance, s);
        QCOMPARE(s.Kingaku[13], yen("245786.25"));
        QCOMPARE(s.Kingaku[3], yen("249999.75"));

        // Ratios against the year before; none where the year before is 0.
        QCOMPARE(food.Hiritu[3], 0.5 / 700.0 * 100.0);
        QCOMPARE(food.Hiritu[1], 0.0);
        QCOMPARE(salary.Hiritu[13], 250000.25 / 300000.0 * 100.0);
    }

    // Scheduled lines count only when included; the filters of 条件集計 apply
    // only while it is on.
    void reservedLinesAndFilters()
    {
        addExampleLines();
        addLine(u"2026-06-01"_s, u"60"_s, Food, Cash, 0, 0, 7);
        m_data.Switches.Getudo = false;
        m_data.Switches.IncludeReserved = true;
        m_data.Calculate(db(), 2026);
        QCOMPARE(row(m_data.DeruRows, Food).Kingaku[3], yen("999.5"));

        m_data.Switches.IncludeReserved = false;
        m_data.Switches.PersonCode = 7;
        m_data.Calculate(db(), 2026);
        QCOMPARE(row(m_data.DeruRows, Food).Kingaku[13], yen("4261.25"));  // filter off
        m_data.Switches.JyoukenOn = true;
        m_data.Calculate(db(), 2026);
        QCOMPARE(row(m_data.DeruRows, Food).Kingaku[13], yen("60"));
        QCOMPARE(row(m_data.IriRows, Salary).Kingaku[13], Currency());
        m_data.Switches.PersonCode = 0;
        m_data.Switches.KouzaCode = Card;
        m_data.Calculate(db(), 2026);
        QCOMPARE(row(m_data.DeruRows, Food).Kingaku[13], yen("3000"));
        QCOMPARE(row(m_data.KouzaRows, Bank).Kingaku[13], yen("-5000"));
    }

    // Which column a date lands in, for the three closing days and calendar
    // months: both ends of a period count, a date after the span counts nowhere.
    void periodEdges_data()
    {
        QTest::addColumn<int>("closingDay");
        QTest::addColumn<bool>("getudo");
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("column");     // shown year, -1 none
        QTest::addColumn<int>("zenColumn");  // the year before, -1 none
        QTest::newRow("month end, last day of Jan") << 31 << true << u"2026-01-31"_s << 1 << -1;
        QTest::newRow("month end, Feb 1") << 31 << true << u"2026-02-01"_s << 2 << -1;
        QTest::newRow("month end, Dec 31 before") << 0 << true << u"2025-12-31"_s << 0 << 12;
        QTest::newRow("month end, after the span") << 31 << true << u"2027-01-01"_s << -1 << -1;
        QTest::newRow("25th, Jan 25") << 25 << true << u"2026-01-25"_s << 1 << -1;
        QTest::newRow("25th, Jan 26") << 25 << true << u"2026-01-26"_s << 2 << -1;
        QTest::newRow("25th, Dec 26 before") << 25 << true << u"2025-12-26"_s << 1 << -1;
        QTest::newRow("25th, Dec 25 before") << 25 << true << u"2025-12-25"_s << 0 << 12;
        QTest::newRow("25th, Dec 25") << 25 << true << u"2026-12-25"_s << 12 << -1;
        QTest::newRow("25th, Dec 26") << 25 << true << u"2026-12-26"_s << -1 << -1;
        QTest::newRow("10th, Jan 10") << 10 << true << u"2026-01-10"_s << 1 << -1;
        QTest::newRow("10th, Dec 11 before") << 10 << true << u"2025-12-11"_s << 1 << -1;
        QTest::newRow("10th, Jun 11") << 10 << true << u"2026-06-11"_s << 7 << -1;
        QTest::newRow("calendar, Jan 26") << 25 << false << u"2026-01-26"_s << 1 << -1;
        QTest::newRow("calendar, Dec 31") << 25 << false << u"2026-12-31"_s << 12 << -1;
    }
    void periodEdges()
    {
        QFETCH(int, closingDay);
        QFETCH(bool, getudo);
        QFETCH(QString, date);
        QFETCH(int, column);
        QFETCH(int, zenColumn);
        setGroupClosing(2, closingDay);
        addLine(date, u"10"_s, Food, Cash);
        m_data.Switches.Getudo = getudo;
        m_data.Calculate(db(), 2026);
        const TNenSyukeiRec &food = row(m_data.DeruRows, Food);
        for (int i = 0; i < 13; ++i) {
            QCOMPARE(food.Kingaku[i], i == column ? yen("10") : Currency());
            QCOMPARE(food.ZenKingaku[i], i == zenColumn ? yen("10") : Currency());
        }
        QCOMPARE(food.Kingaku[13], column >= 1 ? yen("10") : Currency());
        // Every expense row shares the group's periods.
        QCOMPARE(row(m_data.DeruRows, Goods).Periods[1].StartDate, food.Periods[1].StartDate);
    }

    // A fiscal year closing in March: April to March, titles and periods, also
    // in the yearly view.
    void shiftedFiscalYearAndYearlyView()
    {
        book().values->CurSimeTuki = 3;
        addLine(u"2025-03-31"_s, u"1"_s, Food, Cash);
        addLine(u"2025-04-01"_s, u"2"_s, Food, Cash);
        addLine(u"2026-03-31"_s, u"4"_s, Food, Cash);
        addLine(u"2026-04-01"_s, u"8"_s, Food, Cash);
        m_data.Switches.Getudo = false;
        m_data.Calculate(db(), 2026);
        QCOMPARE(m_data.ColTitles[1], u"4月"_s);
        QCOMPARE(m_data.ColTitles[12], u"3月"_s);
        const TNenSyukeiRec &food = row(m_data.DeruRows, Food);
        QCOMPARE(food.Periods[1].StartDate, QDate(2025, 4, 1));
        QCOMPARE(food.Periods[12].EndDate, QDate(2026, 3, 31));
        QCOMPARE(food.Kingaku[0], yen("1"));
        QCOMPARE(food.Kingaku[1], yen("2"));
        QCOMPARE(food.Kingaku[12], yen("4"));
        QCOMPARE(food.Kingaku[13], yen("6"));
        QCOMPARE(food.ZenKingaku[12], yen("1"));

        m_data.SetGetuji(false);
        QCOMPARE(m_data.ColCount, 11);
        m_data.Calculate(db(), 2026);
        QCOMPARE(m_data.ColTitles[10], u"2026年"_s);
        QCOMPARE(m_data.ColTitles[11], u"総合計"_s);
        QCOMPARE(m_data.ColTitles[0], u"繰越額"_s);
        const TNenSyukeiRec &y = row(m_data.DeruRows, Food);
        QCOMPARE(y.Periods[10].StartDate, QDate(2025, 4, 1));
        QCOMPARE(y.Kingaku[10], yen("6"));
        QCOMPARE(y.Kingaku[9], yen("1"));
        QCOMPARE(y.Kingaku[11], yen("7"));
        QCOMPARE(y.ZenKingaku[10], yen("1"));
        QCOMPARE(y.Hiritu[11], 0.0);  // no ratio for the ten-year total
        QCOMPARE(y.Hiritu[10], 600.0);
    }

    // The totals carried into the span are kept between computations: another
    // year, another closing day or calendar months give what a fresh
    // calculator gives, and a line written since is seen.
    void carriedTotalsStayRight()
    {
        addExampleLines();
        setGroupClosing(2, 25);
        auto same = [this](int year, bool getudo, bool getuji) {
            m_data.Switches.Getudo = getudo;
            m_data.SetGetuji(getuji);
            m_data.Calculate(db(), year);
            TNenSyukeiData fresh(book());
            fresh.Switches.Getudo = getudo;
            fresh.SetGetuji(getuji);
            fresh.Calculate(db(), year);
            for (const THimokuKind kind : {THimokuKind::Income, THimokuKind::Expense, THimokuKind::Account})
                for (int i = 0; i < fresh.RowCount(kind); ++i) {
                    const TNenSyukeiRec &a = m_data.Rows(kind).at(i);
                    const TNenSyukeiRec &b = fresh.Rows(kind).at(i);
                    if (a.Kingaku != b.Kingaku || a.ZenKingaku != b.ZenKingaku || a.Ruikei != b.Ruikei)
                        return false;
                }
            return true;
        };
        QVERIFY(same(2026, true, true));
        QVERIFY(same(2026, false, true));
        QVERIFY(same(2027, true, true));
        QVERIFY(same(2025, true, true));
        QVERIFY(same(2026, true, false));
        QVERIFY(same(2026, true, true));
        // Years back one by one, a jump far back and forward again.
        QVERIFY(same(2025, false, true));
        QVERIFY(same(2024, true, true));
        QVERIFY(same(2021, true, true));
        QVERIFY(same(2014, true, true));
        QVERIFY(same(2025, true, true));
        QVERIFY(same(2026, true, true));
        QCOMPARE(row(m_data.KouzaRows, Cash).Ruikei[0], yen("9300"));
        addLine(u"2020-05-05"_s, u"1000"_s, Food, Cash);
        m_data.Calculate(db(), 2026);
        QCOMPARE(row(m_data.KouzaRows, Cash).Ruikei[0], yen("8300"));
        m_data.Switches.IncludeReserved = true;
        addLine(u"2020-05-06"_s, u"50"_s, Food, Cash, 1);
        m_data.Calculate(db(), 2026);
        QCOMPARE(row(m_data.KouzaRows, Cash).Ruikei[0], yen("8250"));
    }

    // A connection opened again on the book (the window does so after a
    // save) is never taken for the one the totals were carried from, even at
    // the same address: a line written in between is counted.
    void carriedTotalsOfAnEarlierOpening()
    {
        addExampleLines();
        Database reader;
        reader.open(db().path());
        m_data.Calculate(reader, 2026);
        const Currency cash = row(m_data.KouzaRows, Cash).Ruikei[0];
        reader.close();
        addLine(u"2020-05-05"_s, u"1000"_s, Food, Cash);
        reader.open(db().path());
        m_data.Calculate(reader, 2026);
        QCOMPARE(row(m_data.KouzaRows, Cash).Ruikei[0], cash - yen("1000"));
    }

    // The chart's income, expense and balance contents ask for the movements
    // of the shown span alone: every figure they draw is the whole
    // computation's, whatever the closing days, months or filters.
    void movementsAreThoseOfTheWholeComputation_data()
    {
        QTest::addColumn<bool>("getudo");
        QTest::addColumn<bool>("getuji");
        QTest::addColumn<int>("expenseClosing");
        QTest::addColumn<bool>("reserved");
        QTest::addColumn<int>("person");
        QTest::newRow("accounting months") << true << true << 31 << false << 0;
        QTest::newRow("closing on the 25th") << true << true << 25 << false << 0;
        QTest::newRow("calendar months") << false << true << 25 << false << 0;
        QTest::newRow("scheduled lines too") << true << true << 31 << true << 0;
        QTest::newRow("a person's lines") << true << true << 31 << false << 7;
        QTest::newRow("ten years") << true << false << 25 << false << 0;
    }
    void movementsAreThoseOfTheWholeComputation()
    {
        QFETCH(bool, getudo);
        QFETCH(bool, getuji);
        QFETCH(int, expenseClosing);
        QFETCH(bool, reserved);
        QFETCH(int, person);
        addExampleLines();
        // Lines on the edges of the span and of its closing periods.
        addLine(u"2025-12-25"_s, u"11"_s, Food, Cash);
        addLine(u"2025-12-26"_s, u"13"_s, Food, Cash, 0, 0, 7);
        addLine(u"2025-12-31"_s, u"17"_s, Bank, Salary, 0, 0, 7);
        addLine(u"2026-12-25"_s, u"19"_s, Food, Cash);
        addLine(u"2026-12-26"_s, u"23"_s, Goods, Cash, 1);
        addLine(u"2026-12-31"_s, u"29"_s, Bank, Salary);
        addLine(u"2026-06-01"_s, u"31"_s, Goods, Cash, 0, 0, 7);
        setGroupClosing(2, expenseClosing);
        auto configure = [&](TNenSyukeiData &d) {
            d.Switches.Getudo = getudo;
            d.SetGetuji(getuji);
            d.Switches.IncludeReserved = reserved;
            d.Switches.JyoukenOn = person != 0;
            d.Switches.PersonCode = person;
        };
        TNenSyukeiData whole(book());
        configure(whole);
        whole.Calculate(db(), 2026);
        configure(m_data);
        m_data.Calculate(db(), 2026, TNenSyukeiScope::Movements);
        const int cc = whole.ColCount;
        auto sameFigures = [cc](const TNenSyukeiRec &a, const TNenSyukeiRec &b) {
            for (int i = 1; i <= cc; ++i)
                if (a.Kingaku[i] != b.Kingaku[i] || a.Ruikei[i] != b.Ruikei[i])
                    return false;
            return true;
        };
        int nonZero = 0;
        for (const THimokuKind kind : {THimokuKind::Income, THimokuKind::Expense}) {
            QCOMPARE(m_data.RowCount(kind), whole.RowCount(kind));
            for (int i = 0; i < whole.RowCount(kind); ++i) {
                QVERIFY2(sameFigures(m_data.Rows(kind).at(i), whole.Rows(kind).at(i)),
                         qPrintable(whole.Rows(kind).at(i).Name));
                nonZero += whole.Rows(kind).at(i).Kingaku[cc].isZero() ? 0 : 1;
            }
        }
        QVERIFY(nonZero > 0);
        for (const TNenSyukeiSum sum : {TNenSyukeiSum::Income, TNenSyukeiSum::Expense, TNenSyukeiSum::Balance}) {
            TNenSyukeiRec a, b;
            m_data.GetSum(sum, a);
            whole.GetSum(sum, b);
            QVERIFY2(sameFigures(a, b), qPrintable(b.Name));
        }
    }

    // The span's days are kept for the next content of the same year; a line
    // written since, another filter or another year is read afresh.
    void keptMovementsFollowTheBook()
    {
        addExampleLines();
        auto food = [this] {
            m_data.Calculate(db(), 2026, TNenSyukeiScope::Movements);
            return row(m_data.DeruRows, Food).Kingaku[m_data.ColCount];
        };
        const Currency before = food();
        QCOMPARE(before, food());
        addLine(u"2026-07-07"_s, u"77"_s, Food, Cash);
        QCOMPARE(food(), before + yen("77"));
        addLine(u"2026-07-08"_s, u"5"_s, Food, Cash, 1);
        QCOMPARE(food(), before + yen("77"));
        m_data.Switches.IncludeReserved = true;
        // The example's scheduled 999 and the 5 above.
        QCOMPARE(food(), before + yen("1081"));
        m_data.Calculate(db(), 2025, TNenSyukeiScope::Movements);
        QCOMPARE(row(m_data.DeruRows, Food).Kingaku[m_data.ColCount], yen("700"));
        // Written by another connection: its commit is seen too.
        {
            Database other;
            other.open(db().path());
            Statement(other, u"UPDATE Master SET KINGAKU = 1700 WHERE RECDATE = '2025-03-10'"_s).exec();
        }
        m_data.Calculate(db(), 2025, TNenSyukeiScope::Movements);
        QCOMPARE(row(m_data.DeruRows, Food).Kingaku[m_data.ColCount], yen("1700"));
    }

    // Quantities: a transfer adds its quantity to the debit account only.
    void quantities()
    {
        addLine(u"2026-02-01"_s, u"5000"_s, Cash, Bank, 0, 2.5);
        addLine(u"2026-02-02"_s, u"300"_s, Food, Cash, 0, 3);
        m_data.Switches.Suryou = true;
        m_data.Switches.Getudo = false;
        m_data.Calculate(db(), 2026);
        // The purchase names no debit account, so its credit account takes it.
        QCOMPARE(row(m_data.KouzaRows, Cash).Kingaku[2], yen("5.5"));
        QCOMPARE(row(m_data.KouzaRows, Bank).Kingaku[2], Currency());
        QCOMPARE(row(m_data.DeruRows, Food).Kingaku[2], yen("3"));
    }

    // Kinds outside the range; with no visible account the accounts' summary
    // keeps an empty span that can still be formatted.
    void kindsAndEmptyAccounts()
    {
        db().exec(u"UPDATE Himoku SET VISIBLE = 0 WHERE BUNRUI >= 3"_s);
        BookFixture::loadCaches(book(), db());
        m_data.Calculate(db(), 2026);
        QCOMPARE(m_data.RowCount(THimokuKind::Account), 0);
        QCOMPARE(m_data.SumRows.size(), 4);
        TNenSyukeiArray rows;
        m_data.GetRows(THimokuKind::None, rows);
        QVERIFY(rows.isEmpty());
        TNenSyukeiRec s;
        m_data.GetSum(TNenSyukeiSum::Accounts, s);
        QVERIFY(s.Periods[1].StartDate > s.Periods[1].EndDate);
        QVERIFY(!s.Periods[1].StartDate.toString(u"yy.MM.dd"_s).isEmpty());
        // A number read from elsewhere past the last summary, and a summary
        // asked of figures never computed, are refused alike.
        QVERIFY_THROWS_EXCEPTION(Exception, m_data.GetSum(TNenSyukeiSum(4), s));
        QVERIFY_THROWS_EXCEPTION(Exception, TNenSyukeiData().GetSum(TNenSyukeiSum::Income, s));
        QVERIFY_THROWS_EXCEPTION(Exception, m_data.RowCount(THimokuKind::None));
        QVERIFY_THROWS_EXCEPTION(Exception, TNenSyukeiData::SumOf(THimokuKind::None));
    }
};

QTEST_MAIN(TestNenSyukeiData)
#include "tst_nensyukeidata.moc"

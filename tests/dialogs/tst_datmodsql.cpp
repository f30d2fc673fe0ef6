/*
 * Tests the SQL data module against a seed book. It checks the texts and codes that the module
 * puts into combo boxes and item lists for categories, items, shops and persons, and it checks the
 * year-by-year holiday check that shows the missing-holiday dialog. init opens the book, adds five
 * categories and only then builds the module; cleanup destroys the module before closing the book.
 * Each dialog test registers its onNextModal callback before the call that shows the modal window,
 * so the callback can read the dialog and close it while the check is still running.
 */
#include <QtTest>

#include <functional>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "BookFixture.h"
#include "ComboItems.h"
#include "NextModal.h"
#include "TestEnv.h"
#include "controls/ListCombos.h"
#include "dialogs/EngineDialogs.h"
#include "dialogs/FormNonHoliday.h"
#include "engine/BookSchema.h"
#include "engine/DatModSql.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(THimokuList)

namespace {

// Parameters bind by position from 1, so params.at(0) fills the first '?' of the statement.
void exec(Database &db, const QString &sql, const QVariantList &params = {})
{
    Statement st(db, sql);
    for (int i = 0; i < params.size(); ++i)
        st.bind(i + 1, params.at(i));
    st.exec();
}

// TOKUBETU is always written as 0, and a row is visible unless told otherwise.
void addHimoku(Database &db, int code, int pos, const QString &name, int bunrui, bool visible = true)
{
    exec(db, u"INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, VISIBLE, TOKUBETU) VALUES (?, ?, ?, ?, ?, 0)"_s,
         {code, pos, name, bunrui, visible});
}

// Item (or shop) rows: a master row and its list row under a category.
void addItem(Database &db, const QString &prefix, int code, const QString &name, int himoku, int oya, int ko,
             bool visible = true)
{
    // The prefix picks the table pair: "Hinmei" writes HinmeiMast and HinmeiList, and "Shop"
    // writes ShopMast and ShopList.
    exec(db, u"INSERT INTO %1Mast (CODE, NAME) VALUES (?, ?)"_s.arg(prefix), {code, name});
    exec(db, u"INSERT INTO %1List (DATANO, HIMOKUCODE, OYACODE, KOCODE, VISIBLE) VALUES (NULL, ?, ?, ?, ?)"_s.arg(prefix),
         {himoku, oya, ko, visible});
}

// Dates step 3 days from January 1: a count of 10 gives Jan 1, 4, …, 28, and the count of 20 used
// here ends on Feb 27, so every date stays in the given year.
void addHolidays(Database &db, int year, int count)
{
    for (int i = 0; i < count; ++i)
        exec(db, u"INSERT INTO DateList (DATANO, RECDATE, NAME, TYPE) VALUES (NULL, ?, '祝日', 1)"_s,
             {QDate(year, 1, 1).addDays(i * 3)});
}

// Collects each item's Text in list order.
QStringList textsOf(const TListItems &items)
{
    QStringList texts;
    for (const TListItem &i : items)
        texts << i.Text;
    return texts;
}

} // namespace

// The seed book plus categories: income 101 給与; expense 202 住居 (POS 1), 201
// 食費 (POS 2), hidden 203 旧費目 (POS 3); credit card 301 (BUNRUI 9). Seed:
// hidden groups 1..3 (BUNRUI 1..3, POS 0), hidden 11..13 (BUNRUI 0, POS -1), cash 100.
class TestDatModSql : public QObject
{
    Q_OBJECT

    BookFixture::SeedBook m_book;
    Database &db() { return m_book.db; }
    std::unique_ptr<TDatModSql> m_sql;

private slots:
    void init()
    {
        m_book.open();
        addHimoku(db(), 101, 5, u"給与"_s, 1);
        addHimoku(db(), 202, 1, u"住居"_s, 2);
        addHimoku(db(), 201, 2, u"食費"_s, 2);
        addHimoku(db(), 203, 3, u"旧費目"_s, 2, false);
        addHimoku(db(), 301, 4, u"カード"_s, 9);
        m_sql = std::make_unique<TDatModSql>(db(), DialogWindows::shared());
    }
    void cleanup()
    {
        // The module was given a reference to the book's database, so it is destroyed first.
        m_sql.reset();
        m_book.close();
    }

    // With withAll, the row すべて with code 0 leads the list.
    void himokuLists_data()
    {
        QTest::addColumn<THimokuList>("list");
        QTest::addColumn<bool>("withAll");
        QTest::addColumn<bool>("withCode");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("income") << THimokuList::Income << false << false << QStringList{u"給与"_s} << QList<int>{101};
        // Expense follows POS, so 202 (POS 1) comes before 201 (POS 2); the hidden 203 is left
        // out.
        QTest::newRow("expense with all")
            << THimokuList::Expense << true << false << QStringList{u"すべて"_s, u"住居"_s, u"食費"_s}
            << QList<int>{0, 202, 201};
        // The cash account 100 comes from the seed, and card 301 comes from init.
        QTest::newRow("accounts") << THimokuList::Accounts << false << false << QStringList{u"現金"_s, u"カード"_s}
                                  << QList<int>{100, 301};
        // Hidden rows too: the input categories, the hidden expense and the
        // group rows whose BUNRUI is above 1.
        QTest::newRow("move targets")
            << THimokuList::ExpenseAccountsAndInputs << false << false
            << QStringList{u"口座フリー入力用"_s, u"金券入力用"_s, u"レシート入力用"_s, u"支出"_s, u"住居"_s,
                           u"食費"_s, u"旧費目"_s, u"口座"_s, u"現金"_s, u"カード"_s}
            << QList<int>{11, 12, 13, 2, 202, 201, 203, 3, 100, 301};
        QTest::newRow("income and expense") << THimokuList::IncomeAndExpense << false << false
                                            << QStringList{u"給与"_s, u"住居"_s, u"食費"_s}
                                            << QList<int>{101, 202, 201};
        QTest::newRow("all") << THimokuList::All << false << false
                             << QStringList{u"給与"_s, u"住居"_s, u"食費"_s, u"現金"_s, u"カード"_s}
                             << QList<int>{101, 202, 201, 100, 301};
        QTest::newRow("expense and accounts") << THimokuList::ExpenseAndAccounts << false << false
                                              << QStringList{u"住居"_s, u"食費"_s, u"現金"_s, u"カード"_s}
                                              << QList<int>{202, 201, 100, 301};
        QTest::newRow("income and accounts") << THimokuList::IncomeAndAccounts << false << false
                                             << QStringList{u"給与"_s, u"現金"_s, u"カード"_s}
                                             << QList<int>{101, 100, 301};
        // The code filler shows each category as "code: name".
        QTest::newRow("with code") << THimokuList::Income << true << true << QStringList{u"すべて"_s, u"101: 給与"_s}
                                   << QList<int>{0, 101};
    }
    void himokuLists()
    {
        QFETCH(THimokuList, list);
        QFETCH(bool, withAll);
        QFETCH(bool, withCode);
        QComboBox box;
        if (withCode)
            FillHimokuCodeCombo(*m_sql, &box, list, withAll);
        else
            FillHimokuCombo(*m_sql, &box, list, withAll);
        QTEST(textsOf(box), "texts");
        QTEST(codesOf(box), "codes");

        TListItems items;
        // GetHimokuList takes the label of the all row, or an empty string for none. Its items
        // hold plain names, so the texts of the "with code" row are not compared.
        m_sql->GetHimokuList(items, list, withAll ? u"すべて"_s : QString());
        if (!withCode)
            QTEST(textsOf(items), "texts");
    }

    // Refilling must keep the choice by value, not by index. After 教育 (POS 0) is added, the list
    // reads すべて, 教育, 住居, 食費, and index 2 is now 住居, yet 食費 / 201 stays chosen.
    void comboKeepsItsText()
    {
        QComboBox editable;
        editable.setEditable(true);
        FillHimokuCombo(*m_sql, &editable, THimokuList::Expense, true);
        editable.setCurrentIndex(2);
        editable.setEditText(u"食費"_s);
        addHimoku(db(), 204, 0, u"教育"_s, 2);
        FillHimokuCombo(*m_sql, &editable, THimokuList::Expense, true);
        QCOMPARE(editable.count(), 4);
        QCOMPARE(editable.currentText(), u"食費"_s);
        QCOMPARE(editable.currentData().toInt(), 201);

        // Switching the same box to IncomeAndExpense moves 住居 from index 0 to index 1, because 給与
        // comes first; the choice follows it.
        QComboBox list;
        FillHimokuCombo(*m_sql, &list, THimokuList::Expense, false);
        list.setCurrentIndex(list.findText(u"住居"_s));
        FillHimokuCombo(*m_sql, &list, THimokuList::IncomeAndExpense, false);
        QCOMPARE(list.currentText(), u"住居"_s);
        QCOMPARE(list.currentData().toInt(), 202);
    }

    void itemShopAndPersonLists_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("bunrui");
        QTest::addColumn<int>("himoku");
        QTest::addColumn<QStringList>("texts");
        // Items: 米 (first level) and パン (second level under 米) of 食費; 家賃 of
        // 住居; 古い of 食費 with a hidden list row; 賞与明細 of income 給与;
        // 旧品 of the hidden category 旧費目.
        QTest::newRow("items of a category") << u"Hinmei"_s << 0 << 201 << QStringList{u"パン"_s, u"米"_s};
        // Bunrui 2 with category 0 selects every expense item. 古い (hidden list row) and 旧品 (hidden
        // category) drop out, and so does the income item 賞与明細.
        QTest::newRow("items of expense") << u"Hinmei"_s << 2 << 0 << QStringList{u"パン"_s, u"家賃"_s, u"米"_s};
        QTest::newRow("items of all") << u"Hinmei"_s << 0 << 0
                                      << QStringList{u"パン"_s, u"家賃"_s, u"米"_s, u"賞与明細"_s};
        QTest::newRow("shops of a category") << u"Shop"_s << 0 << 201 << QStringList{u"パン"_s, u"米"_s};
        QTest::newRow("shops of all") << u"Shop"_s << 0 << 0
                                      << QStringList{u"パン"_s, u"家賃"_s, u"米"_s, u"賞与明細"_s};
    }
    void itemShopAndPersonLists()
    {
        QFETCH(QString, table);
        QFETCH(int, bunrui);
        QFETCH(int, himoku);
        // Codes run 201 to 206 in the order the rows are added. The OYACODE/KOCODE pair of パン
        // (201, 202) puts it under 米.
        addItem(db(), table, 201, u"米"_s, 201, 201, 0);
        addItem(db(), table, 202, u"パン"_s, 201, 201, 202);
        addItem(db(), table, 203, u"家賃"_s, 202, 203, 0);
        addItem(db(), table, 204, u"古い"_s, 201, 204, 0, false);
        addItem(db(), table, 205, u"賞与明細"_s, 101, 205, 0);
        addItem(db(), table, 206, u"旧品"_s, 203, 206, 0);
        QComboBox box;
        if (table == u"Hinmei")
            FillHinmeiCombo(*m_sql, &box, bunrui, himoku, false);
        else
            FillShopCombo(*m_sql, &box, bunrui, himoku, false);
        QTEST(textsOf(box), "texts");
        // Index in byCode plus 201 gives the code, e.g. 家賃 at index 2 has code 203.
        const QStringList byCode{u"米"_s, u"パン"_s, u"家賃"_s, u"古い"_s, u"賞与明細"_s};
        for (int i = 0; i < box.count(); ++i)
            QCOMPARE(box.itemData(i).toInt(), 201 + byCode.indexOf(box.itemText(i)));
    }

    void personList()
    {
        // 母 has VISIBLE 0 and is not listed.
        exec(db(), u"INSERT INTO Person (CODE, NAME, VISIBLE) VALUES (101, '父', 1), (102, '母', 0), (103, '子', 1)"_s);
        QComboBox box;
        FillPersonCombo(*m_sql, &box, true);
        QCOMPARE(textsOf(box), (QStringList{u"すべて"_s, u"父"_s, u"子"_s}));
        QCOMPARE(codesOf(box), (QList<int>{0, 101, 103}));
    }

    // A year with fewer than 10 national holidays is reported: 9 shows the dialog, 10 does not.
    void holidayCheckCountsNationalHolidays_data()
    {
        QTest::addColumn<int>("holidays");
        QTest::addColumn<bool>("reported");
        QTest::newRow("none") << 0 << true;
        QTest::newRow("9") << 9 << true;
        QTest::newRow("10") << 10 << false;
    }
    void holidayCheckCountsNationalHolidays()
    {
        QFETCH(int, holidays);
        QFETCH(bool, reported);
        addHolidays(db(), 2025, holidays);
        // Other kinds and other years do not count.
        exec(db(), u"INSERT INTO DateList (DATANO, RECDATE, NAME, TYPE) VALUES (NULL, '2025-06-01', '誕生日', 6)"_s);
        addHolidays(db(), 2024, 20);
        bool shown = false;
        // Each label's width is checked against its size hint, so a cut-off line of the note fails
        // the test.
        QPointer<QTimer> watch = onNextModal([&shown](QWidget *w) {
            shown = true;
            auto *form = qobject_cast<TFormNonHoliday *>(w);
            QVERIFY(form);
            // Every line of the note is shown whole.
            for (QLabel *label : {form->Label1, form->Label2, form->Label3})
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            // Cancel makes the check return mrCancel.
            form->FrCancel->click();
        });
        int year = 0;
        const int result = m_sql->CheckHolidayYears(2025, 2025, true, year);
        // When no dialog comes up, the watcher is still running and is removed here so it cannot
        // act in a later test. If the watcher has already deleted itself, the QPointer is null and
        // the delete does nothing.
        delete watch;
        QCOMPARE(shown, reported);
        QCOMPARE(result, reported ? int(mrCancel) : int(mrOk));
        // Only a reported check writes the year.
        if (reported)
            QCOMPARE(year, 2025);
    }

    void holidayCheckOverSeveralYears()
    {
        for (int y = 2014; y <= 2016; ++y)
            addHolidays(db(), y, 15);
        int year = -1;
        // Each of 2014 to 2016 has 15 holidays, so nothing is reported and year keeps -1.
        QCOMPARE(m_sql->CheckHolidayYears(2014, 2016, false, year), int(mrOk));
        QCOMPARE(year, -1);
        // A first year after the last one spans no year, so the result is mrOk.
        QCOMPARE(m_sql->CheckHolidayYears(2016, 2014, false, year), int(mrOk)); // no years

        // 2017 and 2019 missing: both listed, the weekends-only choice offered,
        // a click on the second picks it.
        addHolidays(db(), 2018, 15);
        QStringList listed;
        bool weekendShown = false;
        bool reasonFirst = false;
        QString label;
        onNextModal([&](QWidget *w) {
            auto *form = qobject_cast<TFormNonHoliday *>(w);
            QVERIFY(form);
            for (int i = 0; i < form->ListBox1->count(); ++i)
                listed << form->ListBox1->item(i)->text();
            weekendShown = form->FrBtnOnly->isVisible() && form->Label4->isVisible();
            label = form->Label1->text();
            // "…必要なため" leads on to the weekends-only hint under it.
            QVERIFY(form->Label2->y() < form->Label3->y() && form->Label3->y() < form->Label4->y());
            QListWidgetItem *second = form->ListBox1->item(1);
            form->ListBox1->setCurrentItem(second);
            // setCurrentItem does not emit itemClicked, so the click is sent by hand to pick 2019.
            emit form->ListBox1->itemClicked(second);
            // The weekends-only button ends the check with mrIgnore.
            form->FrBtnOnly->click();
        });
        QCOMPARE(m_sql->CheckHolidayYears(2016, 2019, false, year), int(mrIgnore));
        QCOMPARE(listed, (QStringList{u"2017年"_s, u"2019年"_s}));
        QVERIFY(weekendShown);
        QCOMPARE(label, u"下記の年の休日設定がされていないようです。"_s);
        QCOMPARE(year, 2019);

        // This year's check: its own text, no weekends-only choice, Yes.
        onNextModal([&](QWidget *w) {
            auto *form = qobject_cast<TFormNonHoliday *>(w);
            weekendShown = form->FrBtnOnly->isVisible() || form->Label4->isVisible();
            label = form->Label1->text();
            // Without the hint, "…必要なため" gives the reason before "事前に
            // カレンダーの設定が必要です。": the note ends in a whole sentence.
            reasonFirst = form->Label3->y() < form->Label2->y();
            // The calendar button ends the check with mrYes.
            form->FrCalender->click();
        });
        // The current-year flag switches Label1 to the 今年 text and hides the weekends-only choice.
        QCOMPARE(m_sql->CheckHolidayYears(2019, 2019, true, year), int(mrYes));
        QVERIFY(!weekendShown);
        QVERIFY(reasonFirst);
        QCOMPARE(label, u"今年の休日設定がされていないようです。"_s);
        QCOMPARE(year, 2019);
    }
};

QTEST_MAIN(TestDatModSql)
#include "tst_datmodsql.moc"

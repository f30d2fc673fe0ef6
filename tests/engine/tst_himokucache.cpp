/*
 * Checks the category caches that LoadHimokuCaches builds from a seeded book, and the lookup,
 * name, closing-period and holiday helpers that read them. init renews the run state, opens the
 * book, adds six categories and turns the special-category switch off. cleanup turns the switch
 * off, empties the caches and closes the book, so no cached rows carry into the next test. The
 * caches hold what the table had at load time, so each test loads after the inserts and updates it
 * wants reflected. Holidays follow the same pattern through LoadHolidayList, and a reload drops
 * any entries added by hand.
 */
#include <QtTest>

#include <memory>

#include "BookFixture.h"
#include "TestEnv.h"
#include "engine/BookSchema.h"
#include "engine/DatModSql.h"
#include "engine/EngineWindows.h"
#include "engine/HimokuCache.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

namespace {

// Flattens a cache into its codes in array order, so a whole cache compares as one list and an
// ordering mistake shows in the diff.
QList<int> codesOf(const THimokuArray &cache)
{
    QList<int> codes;
    for (const THimokuData &h : cache)
        codes << h.Code;
    return codes;
}

// A category row: the fields the caches read, the rest as a new book has them.
void addHimoku(Database &db, int code, int pos, const QString &name, int bunrui, bool visible = true,
               bool tokubetu = false, int simeBi = 31)
{
    // Only code, POS, name, bunrui, visibility, special flag and closing day vary per call; the
    // fixed opening balance 1234.5, cycle 1, payment day 10, holiday shift 2 and tax treatment 1
    // are what entriesCarryTheirFields expects to read back on row 301.
    BookFixture::addHimoku(db, {.code = code,
                                .pos = pos,
                                .name = name,
                                .bunrui = bunrui,
                                .syokizan = 1234.5,
                                .simeBi = simeBi,
                                .cycle = 1,
                                .furikomiBi = 10,
                                .holidayShift = 2,
                                .visible = visible,
                                .tokubetu = tokubetu,
                                .zeiAtukai = 1,
                                .yosanWarn = false});
}

// Passes a null QVariant as BookFixture::addDay's first argument; the holiday tests here only set
// date, name and type.
void addDay(Database &db, const QDate &date, const QString &name, int type)
{
    BookFixture::addDay(db, QVariant(), date, name, type);
}

} // namespace

// The seed book (groups 1..3 hidden, system rows 11, 12, 13, 99 hidden, cash 100
// at POS 1) plus:
//   201 expense POS 2, 202 special expense POS 1, 203 hidden expense POS 3,
//   101 income POS 5, 301 credit card (liability) POS 4 with closing day 0,
//   102 income POS 5 (same POS as 101: table order decides).
class TestHimokuCache : public QObject
{
    Q_OBJECT

    BookFixture::SeedBook m_book;
    Database &db() { return m_book.db; }
    // The run's caches and special-category switch, as the book hands them on.
    BookFixture::OwnBook m_own;
    // Each call returns a fresh TBook from m_own, but caches() and tokubetuSwitch() reach through
    // its pointers, so writes through them change the shared run state rather than a copy.
    TBook book() const { return m_own.book(); }
    THimokuCaches &caches() { return *book().caches; }
    bool &tokubetuSwitch() { return book().values->TokubetuShowFlag; }

private slots:
    void init()
    {
        m_own.renew();
        m_book.open();
        // 102 is added before 101, yet every cache lists 101 first, so insertion order does not
        // break the tie on POS 5.
        addHimoku(db(), 201, 2, u"食費"_s, 2);
        addHimoku(db(), 202, 1, u"冠婚葬祭"_s, 2, true, true);
        addHimoku(db(), 203, 3, u"旧費目"_s, 2, false);
        addHimoku(db(), 102, 5, u"賞与"_s, 1);
        addHimoku(db(), 101, 5, u"給与"_s, 1);
        addHimoku(db(), 301, 4, u"カード"_s, 9, true, false, 0);
        // The switch starts off in every test; only the data-driven cache test turns it on.
        tokubetuSwitch() = false;
    }
    void cleanup()
    {
        tokubetuSwitch() = false;
        // Emptying the caches here keeps one test's loaded rows from satisfying the next test's
        // lookups.
        ClearHimokuCaches(caches());
        m_book.close();
    }

    // Iri holds the bunrui 1 rows, Deru the visible bunrui 2 rows with special 202 only when the
    // switch is on, and Kouza cash 100 and card 301. All starts with the seven hidden seed rows,
    // then follows Visible's order with hidden 203 placed by its POS 3 between 201 and 301. Only
    // Deru differs between the two rows.
    void cachesHoldTheirRowsInPosOrder_data()
    {
        QTest::addColumn<bool>("tokubetuShow");
        QTest::addColumn<QList<int>>("iri");
        QTest::addColumn<QList<int>>("deru");
        QTest::addColumn<QList<int>>("kouza");
        QTest::addColumn<QList<int>>("visible");
        QTest::addColumn<QList<int>>("all");
        // Hidden seed rows: 1, 2, 3 (groups), 11, 12, 13 and 99 (POS -1, 0).
        const QList<int> visible{1, 2, 3, 100, 202, 201, 301, 101, 102};
        const QList<int> all{1, 2, 3, 11, 12, 13, 99, 1, 2, 3, 100, 202, 201, 203, 301, 101, 102};
        QTest::newRow("special hidden") << false << QList<int>{101, 102} << QList<int>{201} << QList<int>{100, 301}
                                        << visible << all;
        QTest::newRow("special shown") << true << QList<int>{101, 102} << QList<int>{202, 201}
                                       << QList<int>{100, 301} << visible << all;
    }
    void cachesHoldTheirRowsInPosOrder()
    {
        QFETCH(bool, tokubetuShow);
        // The switch is set before the load because Deru's contents are decided at load time from
        // the value passed in.
        tokubetuSwitch() = tokubetuShow;
        LoadHimokuCaches(caches(), db(), tokubetuSwitch());
        QTEST(codesOf(caches().IriHimokuArray), "iri");
        QTEST(codesOf(caches().DeruHimokuArray), "deru");
        QTEST(codesOf(caches().KouzaHimokuArray), "kouza");
        QTEST(codesOf(caches().VisibleHimokuArray), "visible");
        QTEST(codesOf(caches().AllHimokuArray), "all");
        // For Iri, Visible and All, each entry's No and ListIndex must equal its position in that
        // array; Deru and Kouza are not checked this way.
        for (const THimokuArray *cache :
             {&caches().IriHimokuArray, &caches().VisibleHimokuArray, &caches().AllHimokuArray})
            for (int i = 0; i < cache->size(); ++i) {
                QCOMPARE(cache->at(i).No, i);
                QCOMPARE(cache->at(i).ListIndex, i);
            }
    }

    void entriesCarryTheirFields()
    {
        // The April history row is inserted before the February one, so the sorted result below
        // shows the cache orders the history by start date, not by insertion.
        Statement(db(), u"INSERT INTO SimebiList (CODE, STARTDATE, SIMEBI) VALUES (301, '2024-04-01', 10)"_s).exec();
        Statement(db(), u"INSERT INTO SimebiList (CODE, STARTDATE, SIMEBI) VALUES (301, '2024-02-01', 0)"_s).exec();
        // Code 2 is a group row; its shift is read back both on the cached entry and through
        // GetGroupSimeShift.
        Statement(db(), u"UPDATE Himoku SET SIMESHIFT = -1 WHERE CODE = 2"_s).exec();
        LoadHimokuCaches(caches(), db(), tokubetuSwitch());

        THimokuData card;
        QVERIFY(GetHimokuData(caches(), 301, card));
        QCOMPARE(card.Name, u"カード"_s);
        QCOMPARE(card.Bunrui, uint8_t(9));
        QCOMPARE(card.Bu1, TClassGroup::Liability);
        QCOMPARE(card.Bu2, TAccountKind::Credit);
        QCOMPARE(card.Kind, THimokuKind::Account);
        QVERIFY(!card.Karigata); // a liability's normal side is credit
        QCOMPARE(card.SimeBi, 31); // stored 0: month end
        QCOMPARE(card.Syokizan, Currency::fromString(u"1234.5"_s));
        QCOMPARE(card.Cycle, 1);
        QCOMPARE(card.FurikomiBi, 10);
        QCOMPARE(card.HolidayShift, uint8_t(2));
        QCOMPARE(card.AiteCode, 100);
        QCOMPARE(card.ZeiAtukai, TTaxTreatment::Included);
        // History in start order, 0 read as 31 and the closing date cut to
        // February of a leap year.
        QCOMPARE(card.SimeHistoryCount, 2);
        QCOMPARE(card.SimeHistory.at(0).StartDate, QDate(2024, 2, 1));
        QCOMPARE(card.SimeHistory.at(0).SimeBi, 31);
        QCOMPARE(card.SimeHistory.at(0).SimeDate, QDate(2024, 2, 29));
        QCOMPARE(card.SimeHistory.at(1).SimeDate, QDate(2024, 4, 10));

        // Group rows: stored SIMEBI 0 stays 0, fixed payment fields, special.
        const THimokuData &expense = caches().VisibleHimokuArray.at(1);
        QCOMPARE(expense.Code, 2);
        QCOMPARE(expense.Name, u"支出"_s);
        QCOMPARE(expense.SimeBi, 0);
        QCOMPARE(expense.SimeShift, -1);
        QCOMPARE(expense.Kind, THimokuKind::Expense);
        QCOMPARE(expense.Bu1, TClassGroup::None);
        QVERIFY(expense.Tokubetu);
        QCOMPARE(expense.FurikomiBi, -1);
        QCOMPARE(expense.Cycle, -1);
        QCOMPARE(expense.AiteCode, -1);
        // GetGroupSimeShift returns the -1 stored on group row 2; group 1, which has no shift set,
        // and code 4 both read 0.
        QCOMPARE(GetGroupSimeShift(caches(), 2), -1);
        QCOMPARE(GetGroupSimeShift(caches(), 1), 0);
        QCOMPARE(GetGroupSimeShift(caches(), 4), 0);
    }

    void missingGroupRowIsAddedAtTheFirstRebuild()
    {
        // With group row 3 gone, the load must put it back in both the table and the caches, in
        // its place among the first three.
        Statement(db(), u"DELETE FROM Himoku WHERE CODE = 3"_s).exec();
        LoadHimokuCaches(caches(), db(), tokubetuSwitch());
        QCOMPARE(codesOf(caches().VisibleHimokuArray).mid(0, 3), (QList<int>{1, 2, 3}));
        QCOMPARE(codesOf(caches().AllHimokuArray).mid(0, 3), (QList<int>{1, 2, 3}));
        QCOMPARE(caches().VisibleHimokuArray.at(2).Name, u"口座"_s);
        QCOMPARE(caches().VisibleHimokuArray.at(2).SimeBi, 0);
        Statement st(db(), u"SELECT NAME, SIMEBI, SIMEHISTROY, SIMESHIFT, SIMEHOLIDAYSHIFT, VISIBLE "
                            "FROM Himoku WHERE CODE = 3"_s);
        QVERIFY(st.next());
        QCOMPARE(st.textValue(0), u"口座"_s);
        QCOMPARE(st.intValue(1), 0);
        QCOMPARE(st.intValue(2), 0);
        QCOMPARE(st.intValue(3), 0);
        QCOMPARE(st.intValue(4), 0);
        QCOMPARE(st.intValue(5), 0); // a group row, not a category to list
        QVERIFY(!st.next());
        // Added once, not at every rebuild.
        LoadHimokuCaches(caches(), db(), tokubetuSwitch());
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM Himoku WHERE CODE = 3"_s).toInt(), 1);
    }

    // kind and bu1 are compared as plain numbers through numberOf. Hidden 203 gives kind 0 and no
    // visible name like a missing code, but still reports bu1 2, unlike missing 999.
    void lookups_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("bu1");
        QTest::addColumn<QString>("visibleName");
        QTest::newRow("income") << 101 << 1 << 1 << u"給与"_s;
        QTest::newRow("expense") << 201 << 2 << 2 << u"食費"_s;
        QTest::newRow("special expense") << 202 << 2 << 2 << u"冠婚葬祭"_s;
        QTest::newRow("asset") << 100 << 3 << 3 << u"現金"_s;
        QTest::newRow("liability") << 301 << 3 << 4 << u"カード"_s;
        QTest::newRow("hidden") << 203 << 0 << 2 << QString();
        QTest::newRow("group row") << 2 << 0 << 0 << u"支出"_s; // the group entry comes first
        QTest::newRow("missing") << 999 << 0 << 0 << QString();
    }
    void lookups()
    {
        QFETCH(int, code);
        LoadHimokuCaches(caches(), db(), tokubetuSwitch());
        QTEST(numberOf(GetHimokuKind(caches(), code)), "kind");
        QTEST(numberOf(GetHimokuBu1(caches(), code)), "bu1");
        QTEST(FindHimokuName(code, &caches().VisibleHimokuArray), "visibleName");
    }

    void lookupsByName()
    {
        tokubetuSwitch() = false;
        LoadHimokuCaches(caches(), db(), tokubetuSwitch());
        // The third argument narrows the search: 給与 is found with 1 but not 2, the card with 3,
        // and 食費 not with 4.
        QCOMPARE(GetHimokuCodeByName(caches(), u"給与"_s, 1), 101);
        QCOMPARE(GetHimokuCodeByName(caches(), u"給与"_s, 2), -1);
        QCOMPARE(GetHimokuCodeByName(caches(), u"カード"_s, 3), 301);
        QCOMPARE(GetHimokuCodeByName(caches(), u"冠婚葬祭"_s, 2), -1); // special, switch off
        QCOMPARE(GetHimokuCodeByName(caches(), u"食費"_s, 4), -1);
        // FindHimokuCodeByName on the visible cache still finds special 202 with the switch off;
        // only the Deru-based lookup leaves it out.
        QCOMPARE(FindHimokuCodeByName(u"冠婚葬祭"_s, &caches().VisibleHimokuArray), 202);
        QCOMPARE(FindHimokuCodeByName(u"食費"_s, nullptr), -1);
        // Indexes are per cache: 201 is first in Deru but index 5 in Visible, after 1, 2, 3, 100
        // and 202.
        QCOMPARE(FindHimokuIndex(201, &caches().DeruHimokuArray), 0);
        QCOMPARE(FindHimokuIndex(201, &caches().VisibleHimokuArray), 5);
        QCOMPARE(FindHimokuIndex(201, nullptr), -1);
        // Defaults of a code that is not there.
        QCOMPARE(FindHimokuKarigata(999, &caches().VisibleHimokuArray), true);
        QCOMPARE(FindHimokuKarigata(301, &caches().VisibleHimokuArray), false);
        QCOMPARE(FindHimokuAiteCode(999, &caches().VisibleHimokuArray), -1);
        QCOMPARE(FindHimokuZeiAtukai(999, &caches().VisibleHimokuArray), TTaxTreatment::Unspecified);
        QCOMPARE(FindHimokuZeiAtukai(201, &caches().VisibleHimokuArray), TTaxTreatment::Included);
        // GetHimokuBunrui reads the database, not the caches, and gives 0 for an absent code.
        QCOMPARE(GetHimokuBunrui(db(), 301), 9);
        QCOMPARE(GetHimokuBunrui(db(), 999), 0);

        THimokuData record;
        // -7 is set so the test can tell whether a failed lookup writes into the record.
        record.Code = -7;
        QVERIFY(!GetHimokuData(caches(), 203, record)); // hidden
        QCOMPARE(record.Code, -7);              // untouched
        QVERIFY(GetAllHimokuData(caches(), 203, record));
        QCOMPARE(record.Name, u"旧費目"_s);
        // A miss here does write the record: it ends up holding the cache's first entry, 201 for
        // Deru, and with an empty cache a record whose Code is 0.
        QVERIFY(!FindHimokuData(999, &caches().DeruHimokuArray, record));
        QCOMPARE(record.Code, 201); // the cache's first record
        const THimokuArray empty;
        QVERIFY(!FindHimokuData(999, &empty, record));
        QCOMPARE(record.Code, 0);
    }

    void holidayList()
    {
        // Two type-1 rows share 5/3, 6/1 has only a type-6 row, and 7/1 has a type-5 row beside a
        // type-1 row; the loaded list keeps one entry per date that has a type-1 row, so size 2
        // and the first name on 5/3.
        addDay(db(), QDate(2024, 5, 3), u"憲法記念日"_s, 1);
        addDay(db(), QDate(2024, 5, 3), u"二度目"_s, 1);
        addDay(db(), QDate(2024, 6, 1), u"誕生日"_s, 6);
        addDay(db(), QDate(2024, 7, 1), u"記念日"_s, 5);
        addDay(db(), QDate(2024, 7, 1), u"会社"_s, 1);
        LoadHolidayList(caches(), db());
        QCOMPARE(caches().HoliDayList.size(), 2);
        QVERIFY(IsHoliday(caches(), QDate(2024, 5, 3)));
        QCOMPARE(GetHolidayName(caches(), QDate(2024, 5, 3)), u"憲法記念日"_s);
        QVERIFY(!IsHoliday(caches(), QDate(2024, 6, 1)));
        QCOMPARE(GetHolidayName(caches(), QDate(2024, 6, 1)), QString());
        QVERIFY(IsHoliday(caches(), QDate(2024, 7, 1)));
        // Adding a name to a date already listed does not grow the list; a new date is added.
        AddHoliday(caches(), u"別名"_s, QDate(2024, 5, 3));
        QCOMPARE(caches().HoliDayList.size(), 2);
        AddHoliday(caches(), u"臨時"_s, QDate(2024, 8, 1));
        QVERIFY(IsHoliday(caches(), QDate(2024, 8, 1)));
        // A rebuild reflects the table, not what was added by hand.
        LoadHolidayList(caches(), db());
        QVERIFY(!IsHoliday(caches(), QDate(2024, 8, 1)));
    }

    void rebuildsOnTheQueryModulesBook()
    {
        addDay(db(), QDate(2024, 5, 3), u"憲法記念日"_s, 1);
        {
            // sql lives only in this block; the TBook copy points at it, so the single-argument
            // loaders reach the database through it while filling the shared caches.
            TDatModSql sql(db(), TEngineWindows::none());
            TBook onQueryModule = book();
            onQueryModule.sql = &sql;
            LoadHimokuCaches(onQueryModule);
            LoadHolidayList(onQueryModule);
            QCOMPARE(codesOf(caches().DeruHimokuArray), QList<int>{201});
            QVERIFY(IsHoliday(caches(), QDate(2024, 5, 3)));
        }
        // Without a query module there is no book: the caches are emptied.
        LoadHimokuCaches(book());
        LoadHolidayList(book());
        QVERIFY(caches().DeruHimokuArray.isEmpty());
        QVERIFY(caches().VisibleHimokuArray.isEmpty());
        QVERIFY(caches().HoliDayList.isEmpty());
    }

    void closingPeriodsOfACachedCategory()
    {
        // Card 301 closes on the 20th with no shift; expense 201 closes on the 10th with shift -1.
        Statement(db(), u"UPDATE Himoku SET SIMEBI = 20 WHERE CODE = 301"_s).exec();
        Statement(db(), u"UPDATE Himoku SET SIMEBI = 10, SIMESHIFT = -1 WHERE CODE = 201"_s).exec();
        LoadHimokuCaches(caches(), db(), tokubetuSwitch());
        int closingDay = -5, simeShift = -5;
        QDate start, end;
        // For month 3 of 2024 with closing day 20, the period runs from the day after the February
        // close, 2024-02-21, through 2024-03-20.
        GetHimokuSimePeriod(caches(), db(), 301, 2024, 3, 12, 0, closingDay, simeShift, start, end);
        QCOMPARE(closingDay, 20);
        QCOMPARE(simeShift, 0);
        QCOMPARE(start, QDate(2024, 2, 21));
        QCOMPARE(end, QDate(2024, 3, 20));

        int nendo = 0, month = 0, days = 0;
        // 2024-04-05 lies in the period 2024-03-11 to 2024-04-10, which is reported as month 3,
        // one before the month it ends in, matching the -1 shift set on 201.
        FindHimokuSimeMonth(caches(), db(), 201, 12, 0, QDate(2024, 4, 5), nendo, month, closingDay, simeShift, days,
                            start, end);
        QCOMPARE(nendo, 2024);
        QCOMPARE(month, 3);
        QCOMPARE(start, QDate(2024, 3, 11));
        QCOMPARE(end, QDate(2024, 4, 10));

        // For 2024 the range 2023-12-21 to 2024-12-20 is bounded by the card's closing day 20 at
        // both ends.
        GetHimokuNendoPeriod(caches(), db(), 301, 2024, 12, 0, start, end);
        QCOMPARE(start, QDate(2023, 12, 21));
        QCOMPARE(end, QDate(2024, 12, 20));

        // A hidden code is not found: the outputs stay as passed in.
        closingDay = -5;
        // Sentinel dates and closing day show that a lookup of a hidden code writes none of the
        // outputs.
        start = end = QDate(2000, 1, 1);
        GetHimokuSimePeriod(caches(), db(), 203, 2024, 3, 12, 0, closingDay, simeShift, start, end);
        QCOMPARE(closingDay, -5);
        QCOMPARE(start, QDate(2000, 1, 1));
        GetHimokuNendoPeriod(caches(), db(), 203, 2024, 12, 0, start, end);
        QCOMPARE(end, QDate(2000, 1, 1));
    }
};

QTEST_GUILESS_MAIN(TestHimokuCache)
#include "tst_himokucache.moc"

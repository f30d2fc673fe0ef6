#include <QtTest>

#include <functional>

#include "BookFixture.h"
#include "JournalLine.h"
#include "engine/BookStamp.h"
#include "engine/HimokuCache.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

// The state of a book the pages key what they keep on: every road a write
// takes moves it, reading does not, and nothing is kept from inside a
// transaction that may still roll back.
class TestBookStamp : public QObject
{
    Q_OBJECT

    BookFixture::SeedBook m_book;
    Database &db() { return m_book.db; }

    void addLine(int dataNo, Database &on)
    {
        InsertJournalLine(on, {.dataNo = dataNo, .date = u"2026-05-01"_s, .amount = 100, .debit = 107, .credit = 100});
    }

private slots:
    void init()
    {
        m_book.open();
        addLine(1, db());
    }
    void cleanup() { m_book.close(); }

    void readsLeaveItAsItIs()
    {
        const TBookStamp before = TBookStamp::of(db());
        QVERIFY(before.opening != 0);
        db().scalar(u"SELECT SUM(KINGAKU) FROM Master"_s);
        QVERIFY(TBookStamp::of(db()).sameAs(before));
    }

    void everyWriteMovesIt_data()
    {
        QTest::addColumn<std::function<void(TestBookStamp *)>>("write");
        using W = std::function<void(TestBookStamp *)>;
        QTest::newRow("a line added") << W([](TestBookStamp *t) { t->addLine(2, t->db()); });
        QTest::newRow("an amount changed")
            << W([](TestBookStamp *t) { t->db().exec(u"UPDATE Master SET KINGAKU = 5 WHERE DATANO = 1"_s); });
        QTest::newRow("a line deleted") << W(
            [](TestBookStamp *t) { t->db().exec(u"DELETE FROM Master WHERE DATANO <> 0"_s); });
        QTest::newRow("a write rolled back") << W([](TestBookStamp *t) {
            Transaction tr(t->db());
            t->db().exec(u"UPDATE Master SET KINGAKU = 5 WHERE DATANO = 1"_s);
        });
        QTest::newRow("an item added") << W([](TestBookStamp *t) {
            t->db().exec(u"INSERT INTO HinmeiMast (CODE, NAME, QUANTITY, GAKU, ZEIATUKAI) VALUES (9001, 'x', 1, 0, 0)"_s);
        });
        QTest::newRow("a trigger dropped")
            << W([](TestBookStamp *t) { t->db().exec(u"DROP TRIGGER MasterTotals_Insert"_s); });
        QTest::newRow("another program's line") << W([](TestBookStamp *t) {
            Database other;
            other.open(t->m_book.path);
            t->addLine(3, other);
        });
        QTest::newRow("the book opened again") << W([](TestBookStamp *t) {
            t->db().close();
            t->db().open(t->m_book.path);
        });
    }
    void everyWriteMovesIt()
    {
        QFETCH(std::function<void(TestBookStamp *)>, write);
        const TBookStamp before = TBookStamp::of(db());
        write(this);
        QVERIFY(!TBookStamp::of(db()).sameAs(before));
    }

    // Inside a transaction nothing is kept: what it reads may roll back to
    // a state whose count of changes would not tell.
    void nothingKeptInsideATransaction()
    {
        Transaction tr(db());
        db().exec(u"UPDATE Master SET KINGAKU = 5 WHERE DATANO = 1"_s);
        const TBookStamp inside = TBookStamp::of(db());
        QVERIFY(!inside.sameAs(inside));
        QVERIFY(!TBookStamp::of(db()).sameAs(inside));
    }

    // The caches' contents, not their lists, tell one set of categories
    // from another.
    void categoriesByWhatTheyHold()
    {
        THimokuArray a(2);
        a[0].Code = 107;
        a[0].Name = u"食費"_s;
        a[1].Code = 108;
        THimokuArray same = a;
        same.detach();
        QCOMPARE(CategoriesKey(same), CategoriesKey(a));
        THimokuArray renamed = a;
        renamed[0].Name = u"食料"_s;
        QVERIFY(CategoriesKey(renamed) != CategoriesKey(a));
        THimokuArray closing = a;
        closing[1].SimeHistory << TSimebiChange{QDate(2026, 1, 1), 25, QDate(2026, 1, 25)};
        QVERIFY(CategoriesKey(closing) != CategoriesKey(a));
    }
};

QTEST_GUILESS_MAIN(TestBookStamp)
#include "tst_bookstamp.moc"

#include <optional>

#include <QtTest>

#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "engine/JournalRules.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Food = 107; // 食費 of the template
constexpr int Cash = 100; // 現金

} // namespace

// Two books open at once in one program, each on its own data module and in
// its own window, as the program could hold them: what one book's rules
// hold is its own, whatever the other book does meanwhile.
class TestTwoBooks : public QObject
{
    Q_OBJECT

    JournalPageDriver a;
    JournalPageDriver b;

    Database &dbOf(JournalPageDriver &d) { return d.dm->MainDatabase; }

private slots:
    void init()
    {
        a.makeBook();
        QVERIFY(a.start());
        b.makeBook();
        QVERIFY(b.start());
    }
    void cleanup()
    {
        b.dropWorld();
        a.dropWorld();
    }

    // Each book's line of 2024-05-01 lies on or before one book's lock date
    // and after the other's. Whichever book's rules are made last, and
    // whichever locks the later date, a delete through a book's connection
    // keeps that book's lock: its locked line stays, its open line goes.
    void eachBookKeepsItsOwnLock_data()
    {
        QTest::addColumn<bool>("aLocksLater");
        QTest::addColumn<bool>("aRulesLast");
        QTest::newRow("A locks later, B's rules made after A's") << true << false;
        QTest::newRow("B locks later, A's rules made after B's") << false << true;
        QTest::newRow("A locks later, A's rules made after B's") << true << true;
        QTest::newRow("B locks later, B's rules made after A's") << false << false;
    }
    void eachBookKeepsItsOwnLock()
    {
        QFETCH(bool, aLocksLater);
        QFETCH(bool, aRulesLast);
        const QDate lineDay(2024, 5, 1);
        for (JournalPageDriver *d : {&a, &b})
            InsertJournalLine(dbOf(*d), {.dataNo = 9001, .date = lineDay, .amount = 500, .debit = Food, .credit = Cash});
        a.book().values->CurLockDate = aLocksLater ? QDate(2024, 6, 30) : QDate(2024, 3, 31);
        b.book().values->CurLockDate = aLocksLater ? QDate(2024, 3, 31) : QDate(2024, 6, 30);

        std::optional<TJournalWriteRules> rulesA, rulesB;
        if (aRulesLast) {
            rulesB.emplace(b.book(), dbOf(b));
            rulesA.emplace(a.book(), dbOf(a));
        } else {
            rulesA.emplace(a.book(), dbOf(a));
            rulesB.emplace(b.book(), dbOf(b));
        }
        const auto deleteLine = [&](JournalPageDriver &d) {
            try {
                dbOf(d).exec(u"DELETE FROM Master WHERE DATANO = 9001"_s);
                return true;
            } catch (const EDatabaseError &) {
                return false;
            }
        };
        const auto lineLeft = [&](JournalPageDriver &d) {
            return dbOf(d).scalar(u"SELECT COUNT(*) FROM Master WHERE DATANO = 9001"_s).toInt() == 1;
        };
        JournalPageDriver &locking = aLocksLater ? a : b;
        JournalPageDriver &open = aLocksLater ? b : a;
        TJournalWriteRules &lockingRules = aLocksLater ? *rulesA : *rulesB;
        TJournalWriteRules &openRules = aLocksLater ? *rulesB : *rulesA;

        QVERIFY(!deleteLine(locking));
        QVERIFY(lineLeft(locking));
        QCOMPARE(lockingRules.refusal(), QString::fromUtf16(kLockedDeleteMessage));
        QVERIFY(deleteLine(open));
        QVERIFY(!lineLeft(open));
        QVERIFY(openRules.refusal().isEmpty());
    }
};

QTEST_MAIN(TestTwoBooks)
#include "tst_twobooks.moc"

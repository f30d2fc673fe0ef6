/*
 * Tests the shared engine utilities against a book made from the template, which init creates and
 * opens through the session module before every slot and cleanup closes after it. Each slot writes
 * rows straight into the book's database, either by SQL or with the journal-line helper. Where a
 * utility reads the account caches, the slot reloads them with loadCaches after changing the rows.
 * It then calls the utility and compares what comes back. The save-prompt slot is data-driven,
 * with one row per dialog answer.
 */
#include <QDir>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "TestEnv.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "engine/DataUtils.h"
#include "engine/HimokuCache.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Vocabulary.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

using namespace Qt::StringLiterals;

// The shared data utilities on an open book restored from the template: the
// journal sum, the save prompt, a credit account's payment day and the
// closing-day uniformity tests.
class TestBooksUtils : public QObject, private BookFixture::BookPlace
{
    Q_OBJECT

private:
    // Valid only between init and cleanup, while the book opened by init is open.
    Database &db() { return dm->bookData().MainDatabase; }

private slots:
    void init()
    {
        openPlace();
        QString folder = makeBook(u"book"_s);
        QVERIFY(!folder.isEmpty());
        QVERIFY(dm->OpenBook(u"book"_s, folder));
    }
    void cleanup() { closePlace(); }

    void sumKeepsTheCurrentRow()
    {
        Table master(db(), u"Master.DB"_s);
        // The table has not been opened yet, and the sum of a closed table compares equal to an
        // empty Currency.
        QCOMPARE(SumMeisaiKingaku(master), Currency()); // closed
        InsertJournalLine(db(), {.dataNo = 1, .date = "2026-01-05", .amount = 100.25, .debit = 107, .credit = 100});
        InsertJournalLine(db(), {.dataNo = 2, .date = "2026-01-05", .amount = -40, .debit = 107, .credit = 100});
        InsertJournalLine(db(), {.dataNo = 3, .date = "2026-01-05", .amount = 1000, .debit = 107, .credit = 100});
        master.open();
        master.first();
        master.next();
        const int here = master.fieldByName("DATANO")->asInteger();
        // The sum is 100.25 - 40 + 1000 = 1060.25, taken while the cursor sits on the second row.
        QCOMPARE(SumMeisaiKingaku(master), Currency::fromString(u"1060.25"_s));
        // Summing walks the table, yet the cursor must end on the row it started from.
        QCOMPARE(master.fieldByName("DATANO")->asInteger(), here);
        db().exec("DELETE FROM Master WHERE DATANO <> 0");
        // The refresh lets the open table see the delete, and the rows left then sum to zero.
        master.refresh();
        QCOMPARE(SumMeisaiKingaku(master), Currency());
    }

    void savePromptByAnswer_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("mayLeave");
        QTest::addColumn<QString>("stored");
        // For yes, the pending row is posted and saved; for no, it is dropped but leaving is still
        // allowed; for cancel, nothing is stored and leaving is refused.
        QTest::newRow("yes") << int(mrYes) << true << u"新しい人"_s;
        QTest::newRow("no") << int(mrNo) << true << QString();
        QTest::newRow("cancel") << int(mrCancel) << false << QString();
    }
    void savePromptByAnswer()
    {
        QFETCH(int, answer);
        QFETCH(bool, mayLeave);
        QFETCH(QString, stored);
        Query query(db());
        query.SQL << "SELECT * FROM \"Person.DB\"";
        Provider provider(query);
        ClientDataSet client;
        client.setProvider(&provider);
        client.open();
        {
            DialogQueue none;
            QVERIFY(ConfirmSaveChanges(dm->Windows(), &dm->bookData(), client)); // nothing pending: nothing asked
        }
        client.append();
        client.fieldByName("CODE")->setAsInteger(500);
        client.fieldByName("NAME")->setAsString(u"新しい人"_s);
        // left in insert: the prompt posts it first
        DialogQueue dialogs;
        dialogs.answer(answer, u"変更を保存しますか？"_s);
        QCOMPARE(ConfirmSaveChanges(dm->Windows(), &dm->bookData(), client), mayLeave);
        QVERIFY(dialogs.done());
        QCOMPARE(db().scalar("SELECT NAME FROM Person WHERE CODE = 500").toString(), stored);
        // After a cancel, the posted insert is still pending in the client; after yes or no, it
        // has been applied or discarded.
        QCOMPARE(client.changeCount(), answer == mrCancel ? 1 : 0);
    }

    void paymentDayOfACreditAccount()
    {
        // Paid on the month end of the month after closing, moved to the next
        // working day when that is a holiday.
        db().exec("INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, SIMEBI, CYCLE, FURIKOMIBI, HOLIDAYSHIFT, VISIBLE,"
                  " SYSTEM, TOKUBETU, SIMEHISTROY, SIMESHIFT) VALUES (900, 90, 'card', 9, 15, 1, 0, 2, 1, 0, 0, 0, 0)");
        // The caches are reloaded after the insert so that account 900 can be looked up from them.
        BookFixture::loadCaches(book(), db());
        book().values->CurSimeTuki = 12;
        book().values->CurShiftNendo = 0;
        THimokuData card;
        QVERIFY(GetHimokuData(*book().caches, 900, card));
        // The account closes on the 15th of December 2024, so it is paid at the end of the
        // following month: 2025-01-31.
        QCOMPARE(GetFurikomiDate(book(), 900, 2024, 12), QDate(2025, 1, 31));
        // 2024-03-31 is a Sunday: the day after.
        QCOMPARE(GetFurikomiDate(book(), 900, 2024, 2), QDate(2024, 4, 1));
        // An account code that is not in the table gives an invalid QDate.
        QVERIFY(!GetFurikomiDate(book(), 12345, 2024, 1).isValid());
    }

    void closingDayUniformity()
    {
        // Every row at month end, the group rows stored as 0 (also month end).
        db().exec("UPDATE Himoku SET SIMEBI = 31");
        // Codes 1 to 3 are stored as 0, which the checks must treat the same as closing at month
        // end.
        db().exec("UPDATE Himoku SET SIMEBI = 0 WHERE CODE IN (1, 2, 3)");
        BookFixture::loadCaches(book(), db());
        QVERIFY(IsSameIriDeruSime(*book().caches));
        QVERIFY(IsUniformSime(*book().caches));
        // An account closing on the 15th breaks the uniformity, not the pair.
        db().exec("INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, SIMEBI, VISIBLE, SYSTEM, TOKUBETU, SIMEHISTROY,"
                  " SIMESHIFT) VALUES (901, 91, 'bank', 5, 15, 1, 0, 0, 0, 0)");
        BookFixture::loadCaches(book(), db());
        QVERIFY(IsSameIriDeruSime(*book().caches));
        QVERIFY(!IsUniformSime(*book().caches));
        db().exec("UPDATE Himoku SET SIMEBI = 31 WHERE CODE = 901");
        // With SIMEHISTROY set on code 2 and every closing day back at month end, both checks now
        // fail.
        db().exec("UPDATE Himoku SET SIMEHISTROY = 1 WHERE CODE = 2");
        BookFixture::loadCaches(book(), db());
        QVERIFY(!IsSameIriDeruSime(*book().caches));
        QVERIFY(!IsUniformSime(*book().caches));
    }
};

// Generates the main() that runs every slot, calling init and cleanup around each one.
QTEST_MAIN(TestBooksUtils)
#include "tst_booksutils.moc"

#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "engine/BookCheck.h"
#include "engine/BookSchema.h"
#include "session/DatMod.h"
#include "engine/MasterCodes.h"
#include "engine/RecordNumbers.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

// The opening of a book from the shipped template whose layout was changed
// behind the program's back: a lost table of the program's that held nothing
// the user entered is made again, with the rows every book holds, and named;
// one that held the user's entries refuses the book; a trigger or a view the
// program did not make is named each time the book opens.
class TestBookLayout : public QObject, public BookFixture::BookPlace
{
    Q_OBJECT

    QString folder;

    // Changes the closed book's file as another program would.
    void alter(const QString &sql)
    {
        Database db;
        db.open(folder + u"/PomuZenitData.db"_s);
        db.exec(sql);
    }
    bool open()
    {
        QString f = folder;
        return bool(dm->OpenBook(u"家計簿"_s, f));
    }
    int scalar(const QString &sql) { return dm->bookData().MainDatabase.scalar(sql).toInt(); }

private slots:
    void init()
    {
        openPlace();
        folder = makeBook(u"家計簿"_s);
        QVERIFY(!folder.isEmpty());
        windows.skipHolidayCheck = true;
    }
    void cleanup() { closePlace(); }

    // A lost table that held the user's entries is not made again empty:
    // the book is not opened, the message names the table, the file and
    // where the backups are, and the book is left as it is for a restore.
    void lostTableOfEntriesRefusesTheBook_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("file");
        QTest::newRow("shop choices") << u"ShopList"_s << u"ShopList.db"_s;
        QTest::newRow("diary") << u"Memo"_s << u"Memo.db"_s;
        QTest::newRow("journal") << u"Master"_s << u"Master.DB"_s;
        QTest::newRow("items") << u"HinmeiMast"_s << u"HinmeiMast.db"_s;
    }
    void lostTableOfEntriesRefusesTheBook()
    {
        QFETCH(QString, table);
        QFETCH(QString, file);
        alter(u"DROP TABLE \"%1\""_s.arg(table));
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"家計簿のデータベースに、入力した内容を入れる次の表がありません。"_s
                                 u"このまま開くとその内容のない家計簿になるため、開きません。\r\r"_s
                             + file + u"\r\r"_s + folder + u"/PomuZenitData.db\r管理の「バックアップされた家計簿を復元する」で"_s);
        QVERIFY(!open());
        QVERIFY(dialogs.done());
        QVERIFY(!dm->bookData().DataOpen);
        Database db;
        db.open(folder + u"/PomuZenitData.db"_s);
        QVERIFY(!db.tableExists(table));
    }

    // A lost table that held nothing the user entered is made again with
    // the rows every book holds, and named; the book opens.
    void lostTableWithoutEntriesIsMadeAgain()
    {
        alter(u"DROP TABLE Number"_s);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"家計簿に次のテーブルがなかったため、作り直しました。\r\rNumber.db"_s);
        QVERIFY(open());
        QVERIFY(dialogs.done());
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM Number"_s), 3);
        // The next opening has nothing to say.
        dm->CloseAndBackUp(false);
        QVERIFY(open());
    }

    // The counters lost with their table start past every number in use: a
    // new name gets a code no row has.
    void lostCountersStartPastTheNumbersInUse()
    {
        QVERIFY(open());
        const int shop = GetOrAddMasterCode(dm->bookData().MainDatabase, u"ShopMast.db"_s, u"八百屋"_s, true);
        QVERIFY(shop > 100);
        dm->CloseAndBackUp(false);
        alter(u"DROP TABLE AutoInc"_s);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"AutoInc.db"_s);
        QVERIFY(open());
        QVERIFY(dialogs.done());
        QCOMPARE(RecordNumbers::GetNewDataNo(dm->bookData().MainDatabase, u"ShopMast.db"_s), shop + 1);
    }

    // A trigger another program left (one that empties the diary on every
    // save of a line) and a view are named at each opening; the book opens.
    void foreignTriggersAndViewsAreNamed()
    {
        alter(u"CREATE TRIGGER wipe AFTER INSERT ON Master BEGIN DELETE FROM Memo; END"_s);
        alter(u"CREATE VIEW lines AS SELECT * FROM Master"_s);
        for (int opening = 0; opening < 2; ++opening) {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"トリガー「wipe」\rビュー「lines」"_s);
            QVERIFY(open());
            QVERIFY(dialogs.done());
            QVERIFY(dm->bookData().DataOpen);
            dm->CloseAndBackUp(false);
        }
        alter(u"DROP TRIGGER wipe"_s);
        alter(u"DROP VIEW lines"_s);
        QVERIFY(open());
    }
};

QTEST_MAIN(TestBookLayout)
#include "tst_booklayout.moc"

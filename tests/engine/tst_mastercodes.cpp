/*
 * Tests the MasterCodes functions on a JournalBook that init opens and cleanup closes around each
 * test. They cover turning codes into names and names into codes, adding master rows on first use,
 * reading and saving item records, making a typed-in person visible, and adding items and shops to
 * a category's choice lists. Where a function is expected to show a message, a DialogQueue answers
 * it with mrOk, and done() confirms that the answer was used.
 */
#include <QtTest>

#include "DialogQueue.h"
#include "JournalBook.h"
#include "engine/MasterCodes.h"

// Codes and names of the masters and the choice lists.
class TestMasterCodes : public QObject
{
    Q_OBJECT

private:
    JournalBook book;

    // Reads the single value of a COUNT query as an int.
    static int rows(Database &db, const QString &sql) { return db.scalar(sql).toInt(); }

private slots:
    void init() { book.open(); }
    void cleanup() { book.close(); }

    void codeToName_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        // Code 0 names nothing and gives an empty string, while a code with no row gives a fixed
        // prefix followed by the code, so 57 ends in ":57".
        QTest::newRow("none") << "HinmeiMast.db" << 0 << "";
        QTest::newRow("system item") << "HinmeiMast.db" << 2 << "消費税";
        QTest::newRow("no row") << "HinmeiMast.db" << 57 << "不明なコード:57";
        QTest::newRow("category") << "Himoku.db" << 100 << "現金";
        QTest::newRow("unknown category") << "Himoku.db" << 4321 << "不明なコード:4321";
        QTest::newRow("no shop") << "ShopMast.db" << 0 << "";
        QTest::newRow("unknown person") << "Person.DB" << 5 << "不明なコード:5";
    }
    void codeToName()
    {
        QFETCH(QString, table);
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(MasterCodeToName(*book.data->tableByName(table), code), name);
    }

    void nameToCodeAndNewRows()
    {
        Table &items = *book.data->HinmeiMstTbl;
        // An empty name maps to 0 and an unknown name to -1; GetOrAddMasterCode then adds the row
        // and returns a code above 100, and a second call returns the same code without adding a
        // second row, as the count at the end confirms.
        QCOMPARE(MasterNameToCode(items, QString()), 0);
        QCOMPARE(MasterNameToCode(items, QStringLiteral("りんご")), -1);
        const int apple = GetOrAddMasterCode(items, QStringLiteral("りんご"));
        QVERIFY(apple > 100);
        QCOMPARE(MasterNameToCode(items, QStringLiteral("りんご")), apple);
        QCOMPARE(GetOrAddMasterCode(items, QStringLiteral("りんご")), apple);
        QCOMPARE(HinmeiCodeToName(*book.data, apple), QStringLiteral("りんご"));
        // A new item starts with quantity 1, no amount and no tax treatment of its own.
        const THinmeiValues rec = ReadHinmeiRec(items, apple);
        QCOMPARE(rec.code, apple);
        QCOMPARE(rec.quantity, 1.0);
        QCOMPARE(rec.amount, Currency());
        QCOMPARE(rec.zeiAtukai, 3);
        // Reading a code that has no row yields a record whose code is -1.
        QCOMPARE(ReadHinmeiRec(items, 9999).code, -1);
        // Names are matched exactly.
        QCOMPARE(MasterNameToCode(items, QStringLiteral("リンゴ")), -1);

        bool added = true;
        // The out-parameter tells a new row from an existing one: the second call for the same
        // name returns the same code and sets it to false.
        const int shop = GetOrAddCode(*book.data->ShopMstTbl, QStringLiteral("駅前店"), added);
        QVERIFY(added && shop > 100);
        QCOMPARE(GetOrAddCode(*book.data->ShopMstTbl, QStringLiteral("駅前店"), added), shop);
        QVERIFY(!added);
        QCOMPARE(ShopCodeToName(*book.data, shop), QStringLiteral("駅前店"));
        // The new rows are in the book.
        QCOMPARE(rows(book.data->MainDatabase, "SELECT COUNT(*) FROM HinmeiMast WHERE NAME = 'りんご'"), 1);
    }

    void itemValuesAreSaved()
    {
        Table &items = *book.data->HinmeiMstTbl;
        bool added = false;
        // Saving a new name adds a row; saving the same name again updates that row, returns its
        // code and leaves added false.
        const int code = SaveHinmeiMaster(items, QStringLiteral("米"), 1, Currency::fromDouble(2000), 0, added);
        QVERIFY(added);
        QCOMPARE(ReadHinmeiRec(items, code).quantity, 1.0);   // quantity 0 stores 1
        // The second save's 2 and 5 end up in the stored record as zeiAtukai 2 and quantity 5,
        // replacing the first save's values.
        QCOMPARE(SaveHinmeiMaster(items, QStringLiteral("米"), 2, Currency::fromDouble(1800), 5, added), code);
        QVERIFY(!added);
        const THinmeiValues rec = ReadHinmeiRec(items, code);
        QCOMPARE(rec.amount, Currency::fromDouble(1800));
        QCOMPARE(rec.quantity, 5.0);
        QCOMPARE(rec.zeiAtukai, 2);
        // An empty name saves nothing and returns 0.
        QCOMPARE(SaveHinmeiMaster(items, QString(), 0, Currency(), 1, added), 0);
    }

    void typedPersonJoinsTheListLater()
    {
        // A person added by name alone starts hidden; AddPerson on that name then makes the
        // existing row visible instead of adding another one, and returns true.
        const int person = GetOrAddMasterCode(*book.data->PersonTbl, QStringLiteral("花子"));
        QVERIFY(person > 100);
        QVERIFY(book.data->PersonTbl->locate("CODE", person));
        QCOMPARE(book.data->PersonTbl->fieldByName("VISIBLE")->asBoolean(), false);
        QVERIFY(AddPerson(*book.data, QStringLiteral("花子")));
        QVERIFY(book.data->PersonTbl->locate("CODE", person));
        QCOMPARE(book.data->PersonTbl->fieldByName("VISIBLE")->asBoolean(), true);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, QStringLiteral("すでに登録されています。"));
            // Once the person is visible, adding the name again shows the already-registered
            // message and returns false.
            QVERIFY(!AddPerson(*book.data, QStringLiteral("花子")));
            QVERIFY(dialogs.done());
        }
        QVERIFY(AddPerson(*book.data, QStringLiteral("次郎")));
        // A person added later gets a larger code than the earlier one.
        QVERIFY(MasterNameToCode(*book.data->PersonTbl, QStringLiteral("次郎")) > person);
    }

    void choiceLists()
    {
        Database &db = book.data->MainDatabase;
        const int category = book.food;
        // A new item is made and listed.
        QVERIFY(AddHinmeiListItem(*book.data, category, 0, QStringLiteral("卵"), 1, 1, Currency::fromDouble(250)));
        const int egg = MasterNameToCode(*book.data->HinmeiMstTbl, QStringLiteral("卵"));
        QVERIFY(egg > 100);
        // %3 is left open: arg(category) and arg(egg) fill %1 and %2, and each use below passes 0,
        // so a top-level entry is stored with the item as OYACODE and KOCODE 0.
        const QString count = QStringLiteral("SELECT COUNT(*) FROM HinmeiList WHERE HIMOKUCODE = %1 AND OYACODE = %2 "
                                             "AND KOCODE = %3").arg(category).arg(egg);
        QCOMPARE(rows(db, count.arg(0)), 1);
        // Listed and visible: told, nothing changes.
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, QStringLiteral("すでに登録されています。"));
            QVERIFY(!AddHinmeiListItem(*book.data, category, egg, QStringLiteral("卵"), 1, 1, Currency()));
            QVERIFY(dialogs.done());
        }
        QCOMPARE(rows(db, count.arg(0)), 1);
        // Hidden: shown again without a word.
        db.exec(QStringLiteral("UPDATE HinmeiList SET VISIBLE = 0"));
        // Reloads the table after the raw SQL change to VISIBLE.
        book.data->HinmeiLstTbl->refresh();
        // With no dialog queued, the call returns false and makes exactly the one row visible
        // again.
        QVERIFY(!AddHinmeiListItem(*book.data, category, egg, QStringLiteral("卵"), 1, 1, Currency()));
        QCOMPARE(rows(db, QStringLiteral("SELECT COUNT(*) FROM HinmeiList WHERE VISIBLE = 1")), 1);
        // Sub-items need a parent.
        QVERIFY(!AddHinmeiListSubItem(*book.data, category, 0, egg, QString(), 1, 1, Currency()));
        // With egg as the parent and child code 0, the name makes a new item listed under egg.
        QVERIFY(AddHinmeiListSubItem(*book.data, category, egg, 0, QStringLiteral("うずら卵"), 1, 1, Currency()));
        const int quail = MasterNameToCode(*book.data->HinmeiMstTbl, QStringLiteral("うずら卵"));
        QCOMPARE(rows(db, QStringLiteral("SELECT COUNT(*) FROM HinmeiList WHERE OYACODE = %1 AND KOCODE = %2")
                              .arg(egg).arg(quail)),
                 1);

        QVERIFY(AddShopListItem(*book.data, category, 0, QStringLiteral("八百屋")));
        const int shop = MasterNameToCode(*book.data->ShopMstTbl, QStringLiteral("八百屋"));
        QVERIFY(shop > 100);
        // A shop sub-item with parent 0 is refused; the next call, with the shop as parent, makes
        // the category's second ShopList row.
        QVERIFY(!AddShopListSubItem(*book.data, category, 0, shop, QString()));
        QVERIFY(AddShopListSubItem(*book.data, category, shop, 0, QStringLiteral("八百屋2号店")));
        QCOMPARE(rows(db, QStringLiteral("SELECT COUNT(*) FROM ShopList WHERE HIMOKUCODE = %1").arg(category)), 2);
    }
};

QTEST_GUILESS_MAIN(TestMasterCodes)
#include "tst_mastercodes.moc"

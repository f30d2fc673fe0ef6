#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "BookFixture.h"
#include "DataOpFixture.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "TestEnv.h"
#include "books/DataOpProgress.h"
#include "books/DataOpSqlPage.h"
#include "dialogs/HimokuSetteiRows.h"
#include "engine/FormatSettings.h"
#include "engine/AmountRules.h"
#include "engine/CategoryCodeRules.h"
#include "engine/DatModEvents.h"
#include "engine/MasterTotals.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiSave.h"
#include "engine/RecordNumbers.h"
#include "engine/Utils.h"
#include "engine/BookSchema.h"
#include "session/DataPassword.h"
#include "engine/EngineWindows.h"
#include "engine/JournalRules.h"
#include "platform/db/Database.h"
#include "platform/db/JournalRuleNames.h"
#include "platform/db/LocalSql.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

const QString kRefused = u"データは変更されていません。"_s;

// Presses キャンセル on the bar of the data operations once it is up: the
// statement under it runs until then.
void cancelTheBarWhenShown()
{
    auto *timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *bar = qobject_cast<QProgressDialog *>(w);
            if (bar && bar->objectName() == TDataOpProgress::dialogObjectName() && bar->isVisible()) {
                if (auto *cancel = bar->findChild<QPushButton *>())
                    QTest::mouseClick(cancel, Qt::LeftButton);
                timer->deleteLater();
                timer->stop();
                return;
            }
        }
    });
    timer->start();
}

} // namespace

// The SQL page of the data operations on a book made from the shipped
// template: what a typed statement may do, what the user is asked before it
// is committed, and what the book holds after each answer.
class TestDataOpSql : public QObject, public DataOpPlace
{
    Q_OBJECT

    int m_decimals = 0;

    TDataOpSqlPage &page()
    {
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"このページでは直接SQL文を発行して高度な操作を行います。"_s);
        form->ShowOperationPage(form->FrBtnSQL);
        return *form->TabSQL;
    }
    QString value(const QString &sql) { return db().scalar(sql).toString(); }
    void addDiary(const QString &date, const QString &text)
    {
        Statement st(db(), u"INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES ((SELECT COALESCE(MAX(DATANO), 0) + 1 "
                           "FROM Memo), ?, ?)"_s);
        st.bind(1, date);
        st.bind(2, text);
        st.exec();
    }
    QString backUpFolder() const
    {
        return book().reg->readString(u"CurrentFolders"_s, u"DataPlace"_s, QString()) + u"/AutoBackUp"_s;
    }

    // The statement is refused with the reason, typed on the page (nothing
    // written, the book not marked changed) and run by another program as
    // the sqlite3 shell runs it.
    void refusedOnEveryRoad(const QString &statement, const QString &reason, const QString &otherReason = QString())
    {
        const QString book =
            u"SELECT (SELECT group_concat(DATANO || ':' || IFNULL(RECDATE, '-') || ':' || "
            "IFNULL(KINGAKU, '-') || ':' || IFNULL(KARICODE, '-') || ':' || IFNULL(KASICODE, '-'), ' ') "
            "FROM Master) || (SELECT group_concat(CODE || NAME) FROM Himoku) || "
            "(SELECT group_concat(CODE || NAME) FROM HinmeiMast) || (SELECT group_concat(CODE || NAME) "
            "FROM ShopMast) || (SELECT group_concat(CODE || IFNULL(NAME, '')) FROM Person) || "
            "(SELECT COUNT(*) FROM ReserveList)"_s + amountsHeld();
        const QString before = value(book);
        dm->bookData().DataChanged = false;
        refusedOnThePage(page(), statement, reason);
        QCOMPARE(value(book), before);
        QVERIFY(!dm->bookData().DataChanged);
        // Another program, as the sqlite3 shell writes.
        Database other;
        other.open(db().path());
        other.exec(u"PRAGMA recursive_triggers = OFF"_s);
        try {
            other.exec(LocalSql::translate(statement));
            QFAIL("another program wrote it");
        } catch (const EDatabaseError &e) {
            const QString said = otherReason.isEmpty() ? reason : otherReason;
            QVERIFY2(e.message().startsWith(said), qPrintable(e.message()));
        }
        QCOMPARE(value(book), before);
    }

    // Every amount the book holds beside the journal's, as an SQL
    // expression of one text.
    static QString amountsHeld()
    {
        QString all;
        for (const TAmountColumns &amounts : BookAmountColumns())
            for (const QString &column : amounts.columns)
                all += u" || IFNULL((SELECT group_concat(IFNULL(%1, '-')) FROM %2), '')"_s.arg(column, amounts.table);
        return all;
    }
    // A row of `table` keyed `key` (its DATANO or CODE) with `amount` in
    // `column`, the rest as its page leaves it.
    static QString amountRow(const QString &table, const QString &column, int key, const QString &amount)
    {
        static const QHash<QString, QString> rows = {
            {u"Yosan"_s, u"INSERT INTO Yosan (DATANO, RECDATE, HIMOKUCODE, BUNRUI, %1) "
                         "VALUES (%2, '2026-01-01', 107, 2, %3)"_s},
            {u"ReserveList"_s, u"INSERT INTO ReserveList (DATANO, NAME, %1) VALUES (%2, '家賃', %3)"_s},
            {u"Himoku"_s, u"INSERT INTO Himoku (CODE, NAME, BUNRUI, %1) VALUES (%2, '口座%2', 3, %3)"_s},
            {u"HinmeiMast"_s, u"INSERT INTO HinmeiMast (CODE, NAME, %1) VALUES (%2, '品%2', %3)"_s},
        };
        return rows.value(table).arg(column).arg(key).arg(amount);
    }
    static QString keyOf(const QString &table)
    {
        return table == u"Himoku"_s || table == u"HinmeiMast"_s ? u"CODE"_s : u"DATANO"_s;
    }

    // A statement of the page refused with `reason`, said as changing nothing.
    void refusedOnThePage(TDataOpSqlPage &p, const QString &statement, const QString &reason)
    {
        p.MemoSQL->setPlainText(statement);
        DialogQueue dialogs;
        dialogs.answer(mrOk, reason);
        p.FrBtnNoDataSet->click();
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        QVERIFY(dialogs.shownTexts().constLast().endsWith(kRefused));
    }

    // A statement of the page committed with OK.
    void runAndCommit(TDataOpSqlPage &p, const QString &statement)
    {
        p.MemoSQL->setPlainText(statement);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"件のデータを変更します。"_s);
        p.FrBtnNoDataSet->click();
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
    }
    int number(const QString &sql) { return db().scalar(sql).toInt(); }
    int code(const QString &name, int group) { return GetHimokuCodeByName(*book().caches, name, group); }

    // The journal's lines as a page holds them; none loaded.
    TMeisaiClientDataSet &pageLines()
    {
        TMeisaiClientDataSet *m = MeisaiClt(dm->bookData());
        if (!m->isActive()) {
            m->setCommandText(u"SELECT * FROM MASTER.DB WHERE DATANO < 0"_s);
            m->open();
        }
        return *m;
    }
    // The page's save: empty when it went through, else what the user read.
    QString saveLines()
    {
        try {
            return ApplyMeisaiUpdates(book()) ? QString() : u"refused"_s;
        } catch (const ERecordNumberError &e) {
            return e.message();
        }
    }
    // Every place a category code is held beside the category: what holds
    // `code`, table by table.
    QString usesOf(int code)
    {
        QStringList counts;
        for (const TCategoryCodeUse &use : CategoryCodeUses()) {
            QStringList any;
            for (const QString &column : use.columns)
                any << column + u" = "_s + QString::number(code);
            counts << use.table + u":"_s +
                          QString::number(number(u"SELECT COUNT(*) FROM %1 WHERE %2"_s.arg(use.table, any.join(u" OR "_s))));
        }
        counts << u"AITECODE:"_s + QString::number(number(u"SELECT COUNT(*) FROM Himoku WHERE AITECODE = %1"_s.arg(code)));
        return counts.join(u' ');
    }

private slots:
    void init()
    {
        // A book whose currency keeps four decimals: the amounts here are
        // the rule of every amount, not the currency's.
        m_decimals = std::exchange(Formats().currencyDecimals, 4);
        QVERIFY(openDataOpBook());
        book().reg->WriteStringAndUpdate(u"CurrentFolders"_s, u"DataPlace"_s, env->path(u"place"_s));
        openDataOpForm();
        addDiary(u"2026-01-01"_s, u"元日"_s);
        addDiary(u"2026-01-02"_s, u"初売り"_s);
        addDiary(u"2026-01-03"_s, u"三日"_s);
    }
    void cleanup()
    {
        TDataOpProgress::setShowAfterMs(400);
        closeDataOpBook();
        Formats().currencyDecimals = m_decimals;
    }

    // Each statement as typed: refused with a Japanese reason and nothing
    // run, or run in a transaction after the question with what it changes,
    // committed on OK and rolled back on キャンセル. The book is read back.
    void statements_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("withResult");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("after");

        const QString diary = u"SELECT group_concat(MEMO, '/') FROM Memo"_s;
        const QString all = u"元日/初売り/三日"_s;
        const QString tables = u"SELECT group_concat(name, '/') FROM (SELECT name FROM sqlite_master "
                               "WHERE type IN ('table', 'trigger', 'view') AND name IN ('ShopList', 'Note', 'M2', "
                               "'wipe', 'v') ORDER BY name)"_s;

        QTest::newRow("delete the diary, OK") << u"DELETE FROM Memo"_s << false << u"3 件のデータを変更します。"_s
                                              << int(mrOk) << diary << QString();
        QTest::newRow("delete the diary, cancel") << u"DELETE FROM Memo"_s << false << u"3 件のデータを変更します。"_s
                                                  << int(mrCancel) << diary << all;
        QTest::newRow("quoted file name stored as typed")
            << u"UPDATE \"Memo.db\" SET MEMO = 'backup.db' WHERE RECDATE = '2026-01-02'"_s << false
            << u"1 件のデータを変更します。"_s << int(mrOk) << diary << u"元日/backup.db/三日"_s;
        QTest::newRow("drop a table of the book")
            << u"DROP TABLE ShopList"_s << false << u"家計簿のテーブル「ShopList」は削除できません。"_s << 0 << tables
            << u"ShopList"_s;
        QTest::newRow("drop it with a result, in odd case")
            << u"  dRoP\n table \"ShopList.db\""_s << true << u"家計簿のテーブル「ShopList」は削除できません。"_s << 0
            << tables << u"ShopList"_s;
        QTest::newRow("rename a table of the book")
            << u"ALTER TABLE Master RENAME TO M2"_s << false << u"家計簿のテーブル「Master」の名前や構成は変更できません。"_s
            << 0 << tables << u"ShopList"_s;
        QTest::newRow("a table of the user's, OK")
            << u"CREATE TABLE Note (X TEXT)"_s << false << u"テーブル「Note」を作成します。"_s << int(mrOk) << tables
            << u"Note/ShopList"_s;
        QTest::newRow("a table of the user's, cancel")
            << u"CREATE TABLE Note (X TEXT)"_s << false << u"テーブル「Note」を作成します。"_s << int(mrCancel) << tables
            << u"ShopList"_s;
        QTest::newRow("a table made and dropped again")
            << u"CREATE TABLE Note (X TEXT); DROP TABLE Note"_s << false
            << u"テーブル「Note」を作成します。\rテーブル「Note」を削除します。"_s << int(mrOk) << tables << u"ShopList"_s;
        QTest::newRow("a trigger that empties the diary")
            << u"CREATE TRIGGER wipe AFTER INSERT ON Master BEGIN DELETE FROM Memo; END"_s << true
            << u"トリガーは作成できません。"_s << 0 << tables << u"ShopList"_s;
        QTest::newRow("the journal's rules dropped")
            << u"DROP TRIGGER MasterRules_Update"_s << false << u"トリガー「MasterRules_Update」は削除できません。"_s
            << 0 << u"SELECT name FROM sqlite_master WHERE name = 'MasterRules_Update'"_s << u"MasterRules_Update"_s;
        QTest::newRow("a temporary view") << u"create temp view v as select 1"_s << false
                                          << u"ビューは作成できません。"_s << 0 << tables << u"ShopList"_s;
        QTest::newRow("writable schema after EXPLAIN")
            << u"eXpLaIn   PRAGMA writable_schema = ON"_s << true << u"PRAGMA writable_schema は実行できません。"_s << 0
            << u"PRAGMA writable_schema"_s << u"0"_s;
        QTest::newRow("the key after a comment")
            << u"/* x */ EXPLAIN PRAGMA rekey = 'zz'"_s << true << u"PRAGMA rekey は実行できません。"_s << 0 << diary
            << all;
        QTest::newRow("a transaction of the user's")
            << u"BEGIN; DELETE FROM Memo; COMMIT"_s << false << u"BEGIN、COMMIT、ROLLBACK、SAVEPOINT は実行できません。"_s
            << 0 << diary << all;
        QTest::newRow("a write before a refused statement")
            << u"DELETE FROM Memo;\n-- then\n ATTACH DATABASE 'other.db' AS o"_s << false
            << u"ほかのデータベースファイルを開く文（ATTACH、DETACH）は実行できません。"_s << 0 << diary << all;
        QTest::newRow("vacuum") << u"explain VACUUM"_s << false
                                << u"VACUUM は実行できません。\rVACUUM は家計簿のファイル全体を書き直すため"_s << 0
                                << diary << all;
        QTest::newRow("a comment after a statement")
            << u"DELETE FROM Memo WHERE RECDATE = '2026-01-01'; -- 元日だけ"_s << false << u"1 件のデータを変更します。"_s
            << int(mrOk) << diary << u"初売り/三日"_s;
        QTest::newRow("the book's layout may be read") << u"PRAGMA table_info(\"Memo.db\")"_s << true << QString()
                                                       << 0 << diary << all;
    }
    void statements()
    {
        QFETCH(QString, statement);
        QFETCH(bool, withResult);
        QFETCH(QString, asked);
        QFETCH(int, answer);
        QFETCH(QString, check);
        QFETCH(QString, after);
        TDataOpSqlPage &p = page();
        p.MemoSQL->setPlainText(statement);
        dm->bookData().DataChanged = false;
        DialogQueue dialogs;
        if (!asked.isEmpty())
            dialogs.answer(answer ? answer : int(mrOk), asked);
        (withResult ? p.FrBtnDataSet : p.FrBtnNoDataSet)->click();
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        if (!asked.isEmpty() && !answer)
            QVERIFY(dialogs.shownTexts().constLast().endsWith(kRefused));
        QCOMPARE(value(check), after);
        QCOMPARE(dm->bookData().DataChanged, answer == mrOk);
        QVERIFY(!db().inTransaction());
        // Nothing reached another file.
        QVERIFY(!QFile::exists(env->path(u"other.db"_s)));
        // The book opens again as it is.
        form.reset();
        dm->bookData().DataChanged = true;
        book().flush();
        QVERIFY(dm->bookData().DataOpen);
    }

    // A line of the journal keeps the book's rules whoever writes it: a
    // number the program can number and read lines by, a date that is
    // exactly a real day, an amount, both codes within what the pages read,
    // at least one of them naming something and the two not the same, item,
    // shop and person codes and slip numbers that are no negative numbers
    // nor beyond what the pages read. The journal's row 0 keeps the values
    // every book gives it: no line becomes row 0, row 0 no line, and it is
    // neither changed nor deleted. Typed on the page, each is refused with
    // the reason in Japanese and nothing written; another program writing
    // the book meets the same rule and the same words.
    void lineRulesOfTheBook_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("reason");
        const QString line = u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) VALUES (9, %1)"_s;
        const QString numbered = u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                                 "VALUES (%1, '2026-01-05', 100, 107, 100)"_s;
        const QString with = u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE, %1) "
                             "VALUES (9, '2026-01-05', 100, 107, 100, %2)"_s;
        const QString date = u"明細の日付が正しくありません。"_s;
        const QString amount = u"明細の金額が空欄か、数値ではありません。"_s;
        const QString codes = u"明細の費目・口座のコードが空欄か、整数ではありません。"_s;
        const QString codeRange = u"明細の費目・口座のコード（KARICODE、KASICODE）は 0 から 32767 までの整数に"_s;
        const QString masters = u"明細の品名・店名・使用者のコード（HINMEICODE、SHOPCODE、PERSONCODE）は空欄か、"_s;
        const QString number = u"明細のデータNo（DATANO）は 1 から 2147483647 までの整数にしてください。"_s;
        const QString same = u"出金元と入金先が同じです。"_s;
        const QString rowZero =
            u"データNo 0 の行は、家計簿が繰越残高のために持っている行です。変更も削除もできません。"_s;
        QTest::newRow("a date with a blank after it") << line.arg(u"'2026-01-05 ', 100, 107, 100"_s) << date;
        QTest::newRow("a date with a time") << line.arg(u"'2026-01-05T10:00', 100, 107, 100"_s) << date;
        QTest::newRow("a date of one-digit month") << line.arg(u"'2026-1-05', 100, 107, 100"_s) << date;
        QTest::newRow("a day no month has") << line.arg(u"'2026-02-30', 100, 107, 100"_s) << date;
        QTest::newRow("a date as a number") << line.arg(u"20260105, 100, 107, 100"_s) << date;
        QTest::newRow("no date") << line.arg(u"NULL, 100, 107, 100"_s) << date;
        QTest::newRow("a year the book cannot hold") << line.arg(u"'1979-12-31', 100, 107, 100"_s)
                                                     << u"日付は 1980/01/01 から"_s;
        QTest::newRow("no amount") << line.arg(u"'2026-01-05', NULL, 107, 100"_s) << amount;
        // The rule of every amount, in the words of the pages that refuse it.
        const QString tooLarge = AmountTooLargeMessage(), notKept = AmountNotKeptMessage();
        QTest::newRow("an amount past the range") << line.arg(u"'2026-01-05', 100000000000000, 107, 100"_s)
                                                  << tooLarge;
        QTest::newRow("sixteen digits") << line.arg(u"'2026-01-05', 12345678901234.56, 107, 100"_s) << notKept;
        QTest::newRow("sixteen digits, negative") << line.arg(u"'2026-01-05', -99999999999999.99, 107, 100"_s)
                                                  << notKept;
        QTest::newRow("sixteen digits, four of them decimals")
            << line.arg(u"'2026-01-05', 123456789012.3456, 107, 100"_s) << notKept;
        QTest::newRow("sixteen digits as text") << line.arg(u"'2026-01-05', '1234567890123.456', 107, 100"_s)
                                                << notKept;
        QTest::newRow("five decimals") << line.arg(u"'2026-01-05', 1.23456, 107, 100"_s) << AmountDecimalsMessage();
        QTest::newRow("a fifth decimal as text") << line.arg(u"'2026-01-05', '-0.00001', 107, 100"_s)
                                                 << AmountDecimalsMessage();
        QTest::newRow("letters for an amount") << line.arg(u"'2026-01-05', 'abc', 107, 100"_s) << amount;
        QTest::newRow("no code") << line.arg(u"'2026-01-05', 100, 107, NULL"_s) << codes;
        QTest::newRow("a code with decimals") << line.arg(u"'2026-01-05', 100, 107.5, 100"_s) << codes;
        QTest::newRow("both codes 0") << line.arg(u"'2026-01-05', 100, 0, 0"_s)
                                      << u"明細の費目・口座が指定されていません。"_s;
        QTest::newRow("a negative code") << line.arg(u"'2026-01-05', 100, 107, -100"_s) << codeRange;
        QTest::newRow("a code past what the pages read") << line.arg(u"'2026-01-05', 100, 40000, 100"_s) << codeRange;
        QTest::newRow("one category on both sides") << line.arg(u"'2026-01-05', 100, 107, 107"_s) << same;
        QTest::newRow("a negative shop") << with.arg(u"SHOPCODE"_s, u"-1"_s) << masters;
        QTest::newRow("an item as text") << with.arg(u"HINMEICODE"_s, u"'x'"_s) << masters;
        QTest::newRow("a person past the top") << with.arg(u"PERSONCODE"_s, u"2147483648"_s) << masters;
        QTest::newRow("a negative slip")
            << with.arg(u"RECEIPTNO"_s, u"-1"_s)
            << u"明細の伝票番号（RECEIPTNO）は 0 から 2147483647 までの整数にしてください。"_s;
        QTest::newRow("a slip month past the top")
            << with.arg(u"LOOKUPNO"_s, u"2147483648"_s)
            << u"明細の参照番号（LOOKUPNO）は 0 から 2147483647 までの整数にしてください。"_s;
        QTest::newRow("a slip line past what the pages read")
            << with.arg(u"GYONO"_s, u"40000"_s) << u"明細の行番号（GYONO）は 0 から 32767 までの整数にしてください。"_s;
        QTest::newRow("a line numbered past the top") << numbered.arg(u"2147483648"_s) << number;
        QTest::newRow("a line numbered at the engine's top") << numbered.arg(u"9223372036854775807"_s) << number;
        QTest::newRow("a negative line number") << numbered.arg(u"-5"_s) << number;
        QTest::newRow("a line of defaults") << u"INSERT INTO Master DEFAULT VALUES"_s << date;
        QTest::newRow("a date given a time") << u"UPDATE Master SET RECDATE = RECDATE || 'T10:00' WHERE DATANO = 1"_s
                                             << date;
        QTest::newRow("an amount emptied") << u"UPDATE Master SET KINGAKU = NULL WHERE DATANO = 1"_s << amount;
        QTest::newRow("an amount given a sixteenth digit")
            << u"UPDATE Master SET KINGAKU = 12345678901234.5 + 0.06 WHERE DATANO = 1"_s << notKept;
        QTest::newRow("an amount given a fifth decimal")
            << u"UPDATE Master SET KINGAKU = KINGAKU + 0.00001 WHERE DATANO = 1"_s << AmountDecimalsMessage();
        QTest::newRow("both codes emptied") << u"UPDATE Master SET KARICODE = 0, KASICODE = 0 WHERE DATANO = 1"_s
                                            << u"明細の費目・口座が指定されていません。"_s;
        QTest::newRow("a code made negative") << u"UPDATE Master SET KASICODE = -1 WHERE DATANO = 1"_s << codeRange;
        QTest::newRow("a side made the other") << u"UPDATE Master SET KASICODE = KARICODE WHERE DATANO = 1"_s << same;
        QTest::newRow("a line renumbered past the top")
            << u"UPDATE Master SET DATANO = 2147483648 WHERE DATANO = 1"_s << number;
        QTest::newRow("a line renumbered below 0") << u"UPDATE Master SET DATANO = -1 WHERE DATANO = 1"_s << number;
        QTest::newRow("row 0 made a line") << u"UPDATE Master SET DATANO = 9 WHERE DATANO = 0"_s << rowZero;
        QTest::newRow("a line made row 0") << u"UPDATE OR REPLACE Master SET DATANO = 0 WHERE DATANO = 1"_s << rowZero;
        QTest::newRow("row 0 replaced by a line")
            << u"INSERT OR REPLACE INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
               "VALUES (0, '2026-01-05', 100, 107, 100)"_s
            << rowZero;
        QTest::newRow("row 0 given a date")
            << u"UPDATE Master SET RECDATE = '2026-01-05' WHERE DATANO = 0"_s << rowZero;
        QTest::newRow("row 0 given letters for an amount")
            << u"UPDATE Master SET KINGAKU = 'abc' WHERE DATANO = 0"_s << rowZero;
        QTest::newRow("row 0 deleted") << u"DELETE FROM Master WHERE DATANO = 0"_s << rowZero;
        QTest::newRow("every row changed") << u"UPDATE Master SET KINGAKU = 5"_s << rowZero;
        QTest::newRow("every row deleted") << u"DELETE FROM Master"_s << rowZero;
    }
    void lineRulesOfTheBook()
    {
        QFETCH(QString, statement);
        QFETCH(QString, reason);
        InsertJournalLine(db(), {.dataNo = 1, .date = u"2026-01-05"_s, .amount = 100.0, .debit = 107, .credit = 100});
        refusedOnEveryRoad(statement, reason);
    }

    // The journal's numbers run out: the save says so with the highest number
    // a line holds and what to do. Done on this page, the save goes through,
    // also when the counter itself stood at the top (the program had given
    // the top number to the line renumbered since).
    void lineNumbersRunOutUntilTheAdviceIsFollowed()
    {
        const int food = code(u"食費"_s, 2), cash = code(u"現金"_s, 3);
        InsertJournalLine(db(), {.dataNo = 2147483646, .date = u"2026-01-05"_s, .amount = 100.0, .debit = food,
                                 .credit = cash});
        AppendPageLine(pageLines(), QDate(2026, 1, 6), 200, food, cash);
        QCOMPARE(saveLines(), QString());
        QCOMPARE(number(u"SELECT KINGAKU FROM Master WHERE DATANO = 2147483647"_s), 200);
        AppendPageLine(pageLines(), QDate(2026, 1, 7), 300, food, cash);
        const QString said = saveLines();
        QVERIFY2(said.contains(u"（いま使われているいちばん大きい番号：2147483647）"_s), qPrintable(said));
        QVERIFY2(said.contains(u"データ管理の「データを一括修正」の「SQL」で、番号の大きい明細の DATANO を空いている"
                               "小さな番号に変えてから"_s),
                 qPrintable(said));

        runAndCommit(page(), u"UPDATE Master SET DATANO = DATANO - 2147483000 WHERE DATANO > 2147483000"_s);
        QCOMPARE(saveLines(), QString());
        QCOMPARE(number(u"SELECT KINGAKU FROM Master WHERE DATANO = 648"_s), 300);
        QCOMPARE(number(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 3);
    }

    // Two new lines saved at once with one number left below the top, and
    // two new categories with one code left: each save is refused whole
    // with the run-out message, which names the highest number the book
    // holds, and nothing of it is written; once the advice is followed the
    // lines are saved, both.
    void twoSavedAtTheLastNumber()
    {
        const int food = code(u"食費"_s, 2), cash = code(u"現金"_s, 3);
        InsertJournalLine(db(), {.dataNo = 2147483646, .date = u"2026-01-05"_s, .amount = 100.0, .debit = food,
                                 .credit = cash});
        AppendPageLine(pageLines(), QDate(2026, 1, 6), 200, food, cash);
        AppendPageLine(pageLines(), QDate(2026, 1, 7), 300, food, cash);
        QString said = saveLines();
        QVERIFY2(said.contains(u"2 件分を付けると"_s), qPrintable(said));
        QVERIFY2(said.contains(u"（いま使われているいちばん大きい番号：2147483646）"_s), qPrintable(said));
        QCOMPARE(number(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 1);
        runAndCommit(page(), u"UPDATE Master SET DATANO = 5 WHERE DATANO = 2147483646"_s);
        QCOMPARE(saveLines(), QString());
        QCOMPARE(value(u"SELECT group_concat(DATANO || ':' || KINGAKU, ' ') FROM (SELECT * FROM Master "
                       "WHERE DATANO > 0 ORDER BY DATANO)"_s),
                 u"5:100.0 6:200.0 7:300.0"_s);

        db().exec(u"INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, VISIBLE, SYSTEM, AITECODE) "
                  "VALUES (32766, 90, '予備費', 2, 1, 0, %1)"_s.arg(cash));
        THimokuRows rows(db());
        rows.load(2, false);
        rows.addRow(u"冠婚葬祭"_s, -1, cash);
        rows.addRow(u"慶弔費"_s, -1, cash);
        QVERIFY(!rows.save(&said));
        QVERIFY2(said.contains(u"2 件分を付けると"_s), qPrintable(said));
        QVERIFY2(said.contains(u"（いま使われているいちばん大きい番号：32766）"_s), qPrintable(said));
        QCOMPARE(number(u"SELECT COUNT(*) FROM Himoku WHERE NAME IN ('冠婚葬祭', '慶弔費') OR CODE = 32767"_s), 0);
    }

    // The categories' codes run out at 32767. Renumbered on this page as the
    // message says, the category keeps its lines, budget, card and lists
    // (they move with it, the kept totals with them), and a new category
    // is saved.
    void categoryCodesRunOutUntilTheAdviceIsFollowed()
    {
        const int cash = code(u"現金"_s, 3);
        db().exec(u"INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, VISIBLE, SYSTEM, AITECODE) "
                  "VALUES (32767, 90, '予備費', 2, 1, 0, %1)"_s.arg(cash));
        for (int day = 1; day <= 3; ++day)
            InsertJournalLine(db(), {.dataNo = day, .date = QDate(2026, 1, day), .amount = 1000.0 * day,
                                     .debit = 32767, .credit = cash});
        db().exec(u"INSERT INTO Yosan (DATANO, RECDATE, HIMOKUCODE, KINGAKU, BUNRUI) "
                  "VALUES (1, '2026-01-01', 32767, 5000, 2)"_s);
        db().exec(u"INSERT INTO ReserveList (DATANO, NAME, KARICODE, KASICODE, VISIBLE) "
                  "VALUES (1, '保険', 32767, %1, 1)"_s.arg(cash));
        db().exec(u"INSERT INTO HinmeiList (DATANO, HIMOKUCODE, OYACODE, KOCODE, VISIBLE) VALUES (1, 32767, 0, 4, 1)"_s);
        const QString uses = u"Master:3 ReserveList:1 Yosan:1 HinmeiList:1 ShopList:0 SimebiList:0 AITECODE:0"_s;
        QCOMPARE(usesOf(32767), uses);

        THimokuRows rows(db());
        rows.load(2, false);
        rows.addRow(u"交際費"_s, -1, cash);
        QString why;
        QVERIFY(!rows.save(&why));
        QVERIFY2(why.contains(u"（いま使われているいちばん大きい番号：32767）"_s), qPrintable(why));
        QVERIFY2(why.contains(u"番号の大きい費目・口座の CODE を空いている小さな番号に変えてから"_s), qPrintable(why));
        QVERIFY2(why.contains(u"その費目・口座を使っている明細・予算・予約カードなども新しい番号に移ります。"_s),
                 qPrintable(why));

        runAndCommit(page(), u"UPDATE Himoku SET CODE = 428 WHERE CODE = 32767"_s);
        QCOMPARE(usesOf(428), uses);
        QCOMPARE(usesOf(32767), u"Master:0 ReserveList:0 Yosan:0 HinmeiList:0 ShopList:0 SimebiList:0 AITECODE:0"_s);
        QCOMPARE(number(u"SELECT SUM(KINGAKU) FROM Master WHERE KARICODE = 428"_s), 6000);
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);
        QVERIFY2(rows.save(&why), qPrintable(why));
        QCOMPARE(number(u"SELECT COUNT(*) FROM Himoku WHERE NAME = '交際費' AND CODE BETWEEN 1 AND 32767"_s), 1);
    }

    // A category's code changed by any road takes what uses it along: the
    // journal's sides, cards, budgets, lists, closing-day history and the
    // accounts other categories name; the totals the book keeps stay those
    // of its lines. (The sqlite3 shell runs without the program's rules on
    // the connection.)
    void recodedCategoryTakesItsUsesAlong_data()
    {
        QTest::addColumn<bool>("otherProgram");
        QTest::newRow("this page") << false;
        QTest::newRow("another program") << true;
    }
    void recodedCategoryTakesItsUsesAlong()
    {
        QFETCH(bool, otherProgram);
        const int food = code(u"食費"_s, 2), cash = code(u"現金"_s, 3);
        for (int day = 1; day <= 4; ++day)
            InsertJournalLine(db(), {.dataNo = day, .date = QDate(2026, 1, day), .amount = 250.0 * day,
                                     .debit = day % 2 ? food : cash, .credit = day % 2 ? cash : food});
        db().exec(u"INSERT INTO SimebiList (DATANO, CODE, STARTDATE, SIMEBI) VALUES (1, %1, '2026-01-01', 10)"_s.arg(cash));
        const QString cashUses = usesOf(cash), foodUses = usesOf(food);
        const int cashSum = number(u"SELECT SUM(KINGAKU) FROM Master WHERE KASICODE = %1"_s.arg(cash));
        const QString statement = u"UPDATE Himoku SET CODE = 4321 WHERE CODE = %1"_s.arg(cash);
        if (otherProgram) {
            Database other;
            other.open(db().path());
            other.exec(statement);
        } else {
            runAndCommit(page(), statement);
        }
        QCOMPARE(usesOf(4321), cashUses);
        QVERIFY(!cashUses.contains(u"AITECODE:0"_s));
        QCOMPARE(usesOf(cash), u"Master:0 ReserveList:0 Yosan:0 HinmeiList:0 ShopList:0 SimebiList:0 AITECODE:0"_s);
        QCOMPARE(usesOf(food), foodUses);
        QCOMPARE(number(u"SELECT SUM(KINGAKU) FROM Master WHERE KASICODE = 4321"_s), cashSum);
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);
    }

    // A category that a line, a card, a list or the closing-day history uses
    // is not deleted by any road; one that only budgets use goes, and its
    // budgets with it.
    void usedCategoryIsNotDeleted()
    {
        const int food = code(u"食費"_s, 2), cash = code(u"現金"_s, 3);
        InsertJournalLine(db(), {.dataNo = 1, .date = u"2026-01-05"_s, .amount = 100.0, .debit = food, .credit = cash});
        refusedOnEveryRoad(u"DELETE FROM Himoku WHERE CODE = %1"_s.arg(food), CategoryInUseMessage());
        db().exec(u"INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, VISIBLE, SYSTEM) VALUES (500, 90, '予備費', 2, 1, 0)"_s);
        db().exec(u"INSERT INTO Yosan (DATANO, RECDATE, HIMOKUCODE, KINGAKU, BUNRUI) VALUES (1, '2026-01-01', 500, 9, 2)"_s);
        db().exec(u"INSERT INTO ReserveList (DATANO, NAME, KARICODE, KASICODE, VISIBLE) VALUES (1, '保険', 500, %1, 1)"_s
                      .arg(cash));
        refusedOnEveryRoad(u"DELETE FROM Himoku WHERE CODE = 500"_s, CategoryInUseMessage());
        runAndCommit(page(), u"DELETE FROM ReserveList WHERE KARICODE = 500; DELETE FROM Himoku WHERE CODE = 500"_s);
        QCOMPARE(number(u"SELECT COUNT(*) FROM Himoku WHERE CODE = 500"_s), 0);
        QCOMPARE(number(u"SELECT COUNT(*) FROM Yosan WHERE HIMOKUCODE = 500"_s), 0);
    }

    // A category's code holds by the book's own rules on every connection,
    // also on one that lets no trigger fire from a trigger's work (the
    // sqlite3 shell's), where a REPLACE deletes the row it pushes out without
    // its delete rule: a code is never changed onto another category's, a
    // category never written over one the book has, and no line, budget,
    // card, list or closing-day history is written with a code no category
    // has. The page names a line's code itself; the book names the column.
    void categoryCodeRulesOfTheBook_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("onThePage");
        QTest::addColumn<QString>("fromAnother");
        const QString taken = CategoryCodeTakenMessage(), held = CategoryCodeHeldMessage();
        const auto missing = [](const QString &table) {
            for (const TCategoryCodeUse &use : CategoryCodeUses())
                if (use.table == table)
                    return MissingCategoryMessage(use);
            return QString();
        };
        const QString unknownLine = u"この家計簿にないコードの明細があるので保存できません。\r費目・口座のコード 999"_s;
        QTest::newRow("a code changed onto a used one, replacing it")
            << u"UPDATE OR REPLACE Himoku SET CODE = 108 WHERE CODE = 107"_s << taken << taken;
        QTest::newRow("a code changed onto a used one") << u"UPDATE Himoku SET CODE = 108 WHERE CODE = 107"_s << taken
                                                        << taken;
        QTest::newRow("a used category replaced")
            << u"REPLACE INTO Himoku (CODE, POS, NAME, BUNRUI, VISIBLE, SYSTEM) VALUES (107, 1, '収入にした', 1, 1, 0)"_s
            << held << held;
        QTest::newRow("a category added over one")
            << u"INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, VISIBLE, SYSTEM) VALUES (108, 1, '日用品2', 2, 1, 0)"_s
            << held << held;
        QTest::newRow("a line on a missing code")
            << u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) VALUES (9, '2026-01-05', 100, 999, 100)"_s
            << unknownLine << missing(u"Master"_s);
        QTest::newRow("a line moved onto a missing code") << u"UPDATE Master SET KASICODE = 999 WHERE DATANO = 1"_s
                                                          << unknownLine << missing(u"Master"_s);
        QTest::newRow("a budget on a missing code")
            << u"INSERT INTO Yosan (DATANO, RECDATE, HIMOKUCODE, KINGAKU, BUNRUI) VALUES (5, '2026-01-01', 999, 100, 2)"_s
            << missing(u"Yosan"_s) << missing(u"Yosan"_s);
        QTest::newRow("a budget moved onto a missing code") << u"UPDATE Yosan SET HIMOKUCODE = 999"_s
                                                            << missing(u"Yosan"_s) << missing(u"Yosan"_s);
        QTest::newRow("a card on a missing code")
            << u"INSERT INTO ReserveList (DATANO, NAME, KARICODE, KASICODE, VISIBLE) VALUES (5, '保険', 999, 100, 1)"_s
            << missing(u"ReserveList"_s) << missing(u"ReserveList"_s);
        QTest::newRow("an item listed under a missing code")
            << u"INSERT INTO HinmeiList (DATANO, HIMOKUCODE, OYACODE, KOCODE, VISIBLE) VALUES (9, 999, 4, 0, 1)"_s
            << missing(u"HinmeiList"_s) << missing(u"HinmeiList"_s);
        QTest::newRow("a shop listed under a missing code")
            << u"INSERT INTO ShopList (DATANO, HIMOKUCODE, OYACODE, KOCODE, VISIBLE) VALUES (9, 999, 0, 0, 1)"_s
            << missing(u"ShopList"_s) << missing(u"ShopList"_s);
        QTest::newRow("the closing days of a missing account")
            << u"INSERT INTO SimebiList (DATANO, CODE, STARTDATE, SIMEBI) VALUES (9, 999, '2026-01-01', 10)"_s
            << missing(u"SimebiList"_s) << missing(u"SimebiList"_s);
    }
    void categoryCodeRulesOfTheBook()
    {
        QFETCH(QString, statement);
        QFETCH(QString, onThePage);
        QFETCH(QString, fromAnother);
        InsertJournalLine(db(), {.dataNo = 1, .date = u"2026-01-05"_s, .amount = 100.0, .debit = 107, .credit = 100});
        InsertJournalLine(db(), {.dataNo = 2, .date = u"2026-01-06"_s, .amount = 300.0, .debit = 108, .credit = 100});
        db().exec(u"INSERT INTO Yosan (DATANO, RECDATE, HIMOKUCODE, KINGAKU, BUNRUI) VALUES (1, '2026-01-01', 107, 500, 2)"_s);
        const QString uses = usesOf(107) + usesOf(108);
        refusedOnEveryRoad(statement, onThePage, fromAnother);
        QCOMPARE(usesOf(107) + usesOf(108), uses);
        QCOMPARE(value(u"SELECT NAME || BUNRUI FROM Himoku WHERE CODE = 107"_s), u"食費2"_s);
    }

    // Rules another program dropped while the book is open: the page does
    // not change the categories meanwhile, and what the other program wrote
    // without them is said where it lies when the next opening puts the
    // rules back; the page's own advice mends it, and the opening after
    // says nothing.
    void rulesDroppedThenPutBack()
    {
        const int food = code(u"食費"_s, 2), goods = code(u"日用品"_s, 2), cash = code(u"現金"_s, 3);
        InsertJournalLine(db(), {.dataNo = 1, .date = u"2026-01-05"_s, .amount = 100.0, .debit = food, .credit = cash});
        InsertJournalLine(db(), {.dataNo = 2, .date = u"2026-01-06"_s, .amount = 300.0, .debit = goods, .credit = cash});
        {
            Database other;
            other.open(db().path());
            for (const QString &name : JournalRuleNames::categoryCodeTriggers())
                other.exec(u"DROP TRIGGER %1"_s.arg(name));
            other.exec(u"DELETE FROM Himoku WHERE CODE = %1"_s.arg(goods));
        }
        refusedOnThePage(page(), u"UPDATE Himoku SET CODE = 428 WHERE CODE = %1"_s.arg(food), CategoryRulesAwayMessage());
        QCOMPARE(number(u"SELECT COUNT(*) FROM Master WHERE KARICODE = %1"_s.arg(food)), 1);

        QString folder = dm->bookData().Folder();
        form.reset();
        sql.reset();
        dm->CloseData(false);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"費目・口座の一覧にないコードを使っているデータが 1 件あります。"_s);
            QVERIFY(dm->OpenBook(u"家計簿"_s, folder));
            QString why;
            QVERIFY2(dialogs.done(&why), qPrintable(why));
            const QString said = dialogs.shownTexts().constFirst();
            QVERIFY2(said.contains(u"明細 DATANO 2（RECDATE 2026-01-06） の KARICODE %1"_s.arg(goods)), qPrintable(said));
            QVERIFY2(said.contains(u"UPDATE Master SET KARICODE = 107 WHERE KARICODE = 157"_s), qPrintable(said));
        }
        QVERIFY(JournalBookRulesInPlace(db()));
        sql = std::make_unique<TDatModSql>(dm->bookData());
        BookFixture::loadCaches(book(), db());
        openDataOpForm();
        runAndCommit(page(), u"UPDATE Master SET KARICODE = %1 WHERE KARICODE = %2"_s.arg(food).arg(goods));
        QCOMPARE(StrandedCategoryCodes(db(), 10), QStringList());
        form.reset();
        sql.reset();
        dm->CloseData(false);
        DialogQueue quiet;
        QVERIFY(dm->OpenBook(u"家計簿"_s, folder));
        QVERIFY(quiet.done());
        QVERIFY(quiet.shownTexts().isEmpty());
        sql = std::make_unique<TDatModSql>(dm->bookData());
        openDataOpForm();
    }

    // A name the book keeps is no longer than its kind's rule, in
    // characters, and a code of the tables of names is one the pages read:
    // a statement that would store another is refused, on the page and from
    // another program alike.
    void nameRulesOfTheBook_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("reason");
        const QString add = u"INSERT INTO %1 (CODE, NAME) VALUES (%2, '%3')"_s;
        const QString category = u"費目・口座名は 20 文字までです。"_s;
        QTest::newRow("a category of 21") << add.arg(u"Himoku"_s).arg(500).arg(QString(21, u'費')) << category;
        QTest::newRow("a category renamed to 21")
            << u"UPDATE Himoku SET NAME = NAME || '%1' WHERE CODE = 100"_s.arg(QString(19, u'x')) << category;
        QTest::newRow("an item of 41") << add.arg(u"HinmeiMast"_s).arg(500).arg(QString(41, u'品'))
                                       << u"品名は 40 文字までです。"_s;
        QTest::newRow("a shop of 41") << add.arg(u"ShopMast"_s).arg(500).arg(QString(41, u'店'))
                                      << u"店名は 40 文字までです。"_s;
        QTest::newRow("a person of 21") << add.arg(u"Person"_s).arg(500).arg(QString(21, u'人'))
                                        << u"使用者名は 20 文字までです。"_s;
        QTest::newRow("a card of 17") << u"INSERT INTO ReserveList (DATANO, NAME) VALUES (1, '%1')"_s.arg(
                                             QString(17, u'予'))
                                      << u"予約カード名は 16 文字までです。"_s;
        QTest::newRow("a day's name of 21") << u"INSERT INTO DateList (DATANO, RECDATE, NAME, TYPE) "
                                                 "VALUES (99999, '2026-05-09', '%1', 1)"_s.arg(QString(21, u'休'))
                                              << u"休日の名称は 20 文字までです。"_s;
        QTest::newRow("a holiday rule's name of 21")
            << u"INSERT INTO DateMast (DATANO, NAME) VALUES (999, '%1')"_s.arg(QString(21, u'祝'))
            << u"休日の名称は 20 文字までです。"_s;
        QTest::newRow("a negative category code")
            << add.arg(u"Himoku"_s).arg(-5).arg(u"x"_s)
            << u"費目・口座のコード（CODE）は 1 から 32767 までの整数にしてください。"_s;
        QTest::newRow("a category code past what the pages read")
            << add.arg(u"Himoku"_s).arg(40000).arg(u"x"_s)
            << u"費目・口座のコード（CODE）は 1 から 32767 までの整数にしてください。"_s;
        QTest::newRow("a category renumbered below 1") << u"UPDATE Himoku SET CODE = 0 WHERE CODE = 100"_s
                                                       << u"費目・口座のコード（CODE）は 1 から 32767 までの整数に"_s;
        QTest::newRow("a negative item code") << add.arg(u"HinmeiMast"_s).arg(-1).arg(u"x"_s)
                                              << u"品名のコード（CODE）は 0 から 2147483647 までの整数に"_s;
        QTest::newRow("a person code past the top") << add.arg(u"Person"_s).arg(u"2147483648"_s).arg(u"x"_s)
                                                    << u"使用者のコード（CODE）は 0 から 2147483647 までの整数に"_s;
    }
    void nameRulesOfTheBook()
    {
        QFETCH(QString, statement);
        QFETCH(QString, reason);
        refusedOnEveryRoad(statement, reason);
    }

    // Names at their kind's length are the book's, a character outside the
    // basic plane counting once as everywhere; a longer name a book already
    // holds (from before the rule) stays, and its row may still be changed
    // otherwise.
    void namesWithinTheirRulePass()
    {
        db().exec(u"INSERT INTO Himoku (CODE, NAME) VALUES (500, '%1')"_s.arg(QString(20, u'費')));
        db().exec(u"INSERT INTO ShopMast (CODE, NAME) VALUES (500, '%1')"_s.arg(QString(40, u'店')));
        QString noodles;
        for (int i = 0; i < 20; ++i)
            noodles += u"\U0001F35C"_s;
        db().exec(u"INSERT INTO Person (CODE, NAME) VALUES (500, '%1')"_s.arg(noodles));
        db().exec(u"INSERT INTO DateMast (DATANO, NAME) VALUES (998, '%1')"_s.arg(u"𠮷"_s + QString(19, u'祝')));
        const QString older = QString(30, u'旧');
        for (const QString &rule : JournalRuleNames::triggers())
            db().exec(u"DROP TRIGGER "_s + rule);
        db().exec(u"INSERT INTO Himoku (CODE, NAME) VALUES (501, '%1')"_s.arg(older));
        QVERIFY(EnsureJournalBookRules(db()));
        db().exec(u"UPDATE Himoku SET MEMO = 'ok', NAME = NAME WHERE CODE = 501"_s);
        QCOMPARE(value(u"SELECT NAME || MEMO FROM Himoku WHERE CODE = 501"_s), older + u"ok"_s);
        QVERIFY_THROWS_EXCEPTION(
            EDatabaseError, db().exec(u"UPDATE Himoku SET NAME = '%1' WHERE CODE = 501"_s.arg(QString(25, u'新'))));
        QCOMPARE(value(u"SELECT COUNT(*) FROM Himoku WHERE CODE IN (500, 501)"_s), u"2"_s);
    }

    // What the program writes itself keeps the rules, as does a line
    // another program writes as they want it: row 0 written again with the
    // values every book gives it (also by a REPLACE of itself, as the sqlite3
    // shell copies rows), a line as the pages write it, a line whose number
    // the engine gives, the lines alone changed or deleted.
    void theProgramsOwnLinesPass()
    {
        db().exec(u"UPDATE Master SET KINGAKU = 0, KARICODE = 0, KASICODE = 0, RECDATE = NULL WHERE DATANO = 0"_s);
        {
            Database other;
            other.open(db().path());
            other.exec(u"PRAGMA recursive_triggers = OFF"_s);
            other.exec(u"REPLACE INTO Master SELECT * FROM Master WHERE DATANO = 0"_s);
        }
        InsertJournalLine(db(), {.dataNo = 1, .date = QDate(2026, 1, 5), .amount = 100.0, .debit = 107, .credit = 100});
        db().exec(u"INSERT INTO Master (RECDATE, KINGAKU, KARICODE, KASICODE) VALUES ('2026-01-06', 5, 107, 0)"_s);
        QCOMPARE(value(u"SELECT group_concat(DATANO) FROM Master"_s), u"0,1,2"_s);
        db().exec(u"UPDATE Master SET KINGAKU = 7 WHERE DATANO > 0"_s);
        db().exec(u"DELETE FROM Master WHERE DATANO <> 0"_s);
        QCOMPARE(value(u"SELECT group_concat(DATANO) FROM Master"_s), u"0"_s);
    }

    // A budget, a scheduled card's amounts, an account's initial balance and
    // an item's price keep the rule of every amount as the journal's amount
    // does, on the page and from another program alike, in the words of the
    // pages: a new row and a changed amount.
    void amountRulesOfTheBook_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("reason");
        const QString notKept = AmountNotKeptMessage();
        for (const TAmountColumns &amounts : BookAmountColumns())
            for (const QString &column : amounts.columns) {
                const QString where = amounts.table + u'.' + column;
                const auto row = [&](const char *name, const QString &statement, const QString &reason) {
                    QTest::addRow("%s, %s", qPrintable(where), name) << amounts.table << statement << reason;
                };
                row("sixteen digits", amountRow(amounts.table, column, 501, u"12345678901234.56"_s), notKept);
                row("sixteen digits, negative", amountRow(amounts.table, column, 501, u"-123456789012.3456"_s),
                    notKept);
                row("sixteen whole digits", amountRow(amounts.table, column, 501, u"-1234567890123456"_s),
                    AmountTooLargeMessage());
                row("five decimals", amountRow(amounts.table, column, 501, u"-1.23456"_s), AmountDecimalsMessage());
                row("letters", amountRow(amounts.table, column, 501, u"'abc'"_s), AmountNotANumberMessage());
                row("an empty text",
                    u"UPDATE %1 SET %2 = '' WHERE %3 = %4"_s.arg(amounts.table, column, keyOf(amounts.table))
                        .arg(900 + amounts.columns.indexOf(column)),
                    AmountNotANumberMessage());
                row("a digit added",
                    u"UPDATE %1 SET %2 = %2 + 0.006 WHERE %3 = %4"_s.arg(amounts.table, column, keyOf(amounts.table))
                        .arg(900 + amounts.columns.indexOf(column)),
                    notKept);
            }
    }
    void amountRulesOfTheBook()
    {
        QFETCH(QString, table);
        QFETCH(QString, statement);
        QFETCH(QString, reason);
        // The rows a change meets, one per column: fifteen digits, within
        // the rule.
        for (const TAmountColumns &amounts : BookAmountColumns())
            if (amounts.table == table)
                for (const QString &column : amounts.columns)
                    db().exec(amountRow(table, column, 900 + int(amounts.columns.indexOf(column)),
                                        u"1234567890123.45"_s));
        refusedOnEveryRoad(statement, reason);
    }

    // Every amount column takes fifteen digits, either sign, on the page and
    // from another program, and reads them back as written; one a book
    // already holds past the rule (from before it) stays, and its row may
    // still be changed otherwise.
    void amountsOfTheBookWithinTheRulePass()
    {
        TDataOpSqlPage &p = page();
        int key = 600;
        QStringList written;
        for (const TAmountColumns &amounts : BookAmountColumns())
            for (const QString &column : amounts.columns) {
                runAndCommit(p, amountRow(amounts.table, column, ++key, u"12345678901234.5"_s));
                Database other;
                other.open(db().path());
                other.exec(amountRow(amounts.table, column, ++key, u"-99999999999999"_s));
                other.exec(u"UPDATE %1 SET %2 = -%2 WHERE %3 = %4"_s.arg(amounts.table, column, keyOf(amounts.table))
                               .arg(key));
                written << value(u"SELECT group_concat(%1, ' ') FROM %2 WHERE %3 > 600"_s.arg(
                    column, amounts.table, keyOf(amounts.table)));
            }
        for (const QString &amounts : written)
            QVERIFY2(amounts.endsWith(u"12345678901234.5 99999999999999.0"_s), qPrintable(amounts));

        for (const QString &rule : JournalRuleNames::triggers())
            db().exec(u"DROP TRIGGER "_s + rule);
        db().exec(amountRow(u"Yosan"_s, u"KINGAKU"_s, 800, u"12345678901234.56"_s));
        db().exec(amountRow(u"ReserveList"_s, u"M3GAKU"_s, 800, u"12345678901234.56"_s));
        db().exec(amountRow(u"HinmeiMast"_s, u"GAKU"_s, 800, u"1.23456"_s));
        QVERIFY(EnsureJournalBookRules(db()));
        runAndCommit(p, u"UPDATE Yosan SET BUNRUI = 1, KINGAKU = KINGAKU WHERE DATANO = 800; "
                        "UPDATE ReserveList SET NAME = '駐車場', M4GAKU = 5 WHERE DATANO = 800; "
                        "UPDATE HinmeiMast SET NAME = '品八百' WHERE %1 = 800"_s.arg(keyOf(u"HinmeiMast"_s)));
        QCOMPARE(db().scalar(u"SELECT GAKU FROM HinmeiMast WHERE %1 = 800"_s.arg(keyOf(u"HinmeiMast"_s))).toDouble(),
                 1.23456);
        QCOMPARE(value(u"SELECT BUNRUI || ' ' || KINGAKU FROM Yosan WHERE DATANO = 800"_s),
                 u"1 12345678901234.6"_s);
        QCOMPARE(db().scalar(u"SELECT M3GAKU FROM ReserveList WHERE DATANO = 800"_s).toDouble(), 12345678901234.56);
        QCOMPARE(value(u"SELECT NAME || M4GAKU FROM ReserveList WHERE DATANO = 800"_s), u"駐車場5.0"_s);
    }

    // A journal line, a budget, a card's amounts, an initial balance or an
    // item's price written on the page with more decimals than the book's
    // currency holds is refused naming the amount, and nothing is written:
    // the pages would show it, and add it up, rounded. In a book that holds
    // them it is taken.
    void amountsOnThePageKeepTheBooksDecimals()
    {
        TDataOpSqlPage &p = page();
        const QString insert = u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                               "VALUES (%1, '2026-01-05', %2, 107, 100)"_s;
        const QString book =
            u"SELECT (SELECT group_concat(DATANO || ':' || KINGAKU, ' ') FROM Master WHERE DATANO > 0)"_s +
            amountsHeld();
        Formats().currencyDecimals = 0;
        runAndCommit(p, insert.arg(40).arg(u"100"_s));
        QStringList statements{insert.arg(41).arg(u"1.5"_s),
                               u"UPDATE Master SET KINGAKU = KINGAKU + 0.5 WHERE DATANO = 40"_s};
        // The amounts beside the journal's keep them too, new and changed.
        int key = 600;
        for (const TAmountColumns &amounts : BookAmountColumns())
            for (const QString &column : amounts.columns) {
                statements << amountRow(amounts.table, column, ++key, u"1.5"_s);
                db().exec(amountRow(amounts.table, column, ++key, u"100"_s));
                statements << u"UPDATE %1 SET %2 = 2.5 WHERE %3 = %4"_s.arg(amounts.table, column, keyOf(amounts.table))
                                  .arg(key);
            }
        const QString before = value(book);
        for (const QString &statement : std::as_const(statements)) {
            refusedOnThePage(p, statement, u"：この家計簿の金額は小数点以下 0 桁までです。"_s);
            QCOMPARE(value(book), before);
        }
        Formats().currencyDecimals = 2;
        runAndCommit(p, insert.arg(41).arg(u"1.5"_s));
        QCOMPARE(db().scalar(u"SELECT KINGAKU FROM Master WHERE DATANO = 41"_s).toDouble(), 1.5);
    }

    // Amounts of up to fifteen digits pass the book's rule, typed on the page
    // or written by another program, and read back as they were written.
    void amountsWithinTheRulePass()
    {
        const QStringList amounts = {u"99999999999999"_s, u"-99999999999999.9"_s, u"1234567890123.45"_s,
                                     u"123456789012.345"_s, u"12345678901.2345"_s, u"0.0001"_s};
        TDataOpSqlPage &p = page();
        for (int i = 0; i < amounts.size(); ++i)
            runAndCommit(p, u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                            "VALUES (%1, '2026-01-05', %2, 107, 100)"_s.arg(i + 1).arg(amounts.at(i)));
        {
            Database other;
            other.open(db().path());
            other.exec(u"UPDATE Master SET KINGAKU = -KINGAKU WHERE DATANO > 0"_s);
        }
        Statement st(db(), u"SELECT KINGAKU FROM Master WHERE DATANO > 0 ORDER BY DATANO"_s);
        QStringList back;
        while (st.next()) {
            const Currency amount = -Currency::fromDouble(st.doubleValue(0));
            back << amount.toString(amount.decimalsNeeded());
        }
        QCOMPARE(back, amounts);
    }

    // A protected book holds the rule of every amount against a program
    // that opens it with its password, as the sqlite3 shell of the cipher
    // does.
    void protectedBookKeepsTheAmountRule()
    {
        form.reset();
        dm->CloseAndBackUp(false);
        const QString folder = makeBook(u"保護"_s);
        const QString path = folder + u"/PomuZenitData.db"_s;
        RewriteBookKey(TEngineWindows::none(), path, QString(), u"secret1"_s);
        Database other;
        other.open(path, u"secret1"_s);
        QVERIFY(other.canRead());
        const QString line = u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                             "VALUES (1, '2026-01-05', %1, 107, 100)"_s;
        try {
            other.exec(line.arg(u"12345678901234.56"_s));
            QFAIL("another program wrote sixteen digits");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().startsWith(AmountNotKeptMessage()), qPrintable(e.message()));
        }
        other.exec(line.arg(u"12345678901234.5"_s));
        QCOMPARE(other.scalar(u"SELECT KINGAKU FROM Master WHERE DATANO = 1"_s).toDouble(), 12345678901234.5);
        // The book's other amounts, a budget and a scheduled card's.
        for (const QString &statement : {amountRow(u"Yosan"_s, u"KINGAKU"_s, 1, u"-12345678901234.56"_s),
                                         amountRow(u"ReserveList"_s, u"M12GAKU"_s, 1, u"12345678901234.56"_s)}) {
            try {
                other.exec(statement);
                QFAIL(qPrintable(u"another program wrote: "_s + statement));
            } catch (const EDatabaseError &e) {
                QVERIFY2(e.message().startsWith(AmountNotKeptMessage()), qPrintable(e.message()));
            }
        }
        QCOMPARE(other.scalar(u"SELECT COUNT(*) FROM Yosan"_s).toInt() +
                     other.scalar(u"SELECT COUNT(*) FROM ReserveList"_s).toInt(),
                 0);
    }

    // A memo of comments alone runs nothing and says so in Japanese, with
    // either button; the engine's "not an error" is never shown.
    void commentsAloneAreNoStatement_data()
    {
        QTest::addColumn<bool>("withResult");
        QTest::newRow("without result") << false;
        QTest::newRow("with result") << true;
    }
    void commentsAloneAreNoStatement()
    {
        QFETCH(bool, withResult);
        TDataOpSqlPage &p = page();
        p.MemoSQL->setPlainText(u"-- 来月また使う\n/* SELECT * FROM Memo */"_s);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"実行するSQL文がありません。入力されているのはコメントだけです。"_s);
        QVERIFY(!(withResult ? p.RunWithResult() : p.RunWithoutResult()));
        QVERIFY(dialogs.done());
        QVERIFY(!dialogs.shownTexts().join(u' ').contains(u"not an error"_s));
        QCOMPARE(p.Model->rowCount(), 0);
        QVERIFY(p.BvlLbSQLCount->text().isEmpty());
        QVERIFY(!db().inTransaction());
    }

    // The first statement that writes writes an automatic backup generation
    // of the book first, even when it is then cancelled; later ones do not.
    void backUpBeforeTheFirstWrite()
    {
        TDataOpSqlPage &p = page();
        const QString first = backUpFolder() + u"/家計簿_1.pbk"_s;
        QVERIFY(!QFile::exists(first));
        p.MemoSQL->setPlainText(u"SELECT COUNT(*) FROM Memo"_s);
        QVERIFY(p.RunWithResult());
        QVERIFY(!QFile::exists(first));
        DialogQueue dialogs;
        dialogs.answer(mrCancel, u"（実行前の家計簿は自動バックアップに保存しました。）"_s);
        p.MemoSQL->setPlainText(u"DELETE FROM Memo WHERE RECDATE = '2026-01-01'"_s);
        QVERIFY(!p.RunWithoutResult());
        QVERIFY(QFile::exists(first));
        dialogs.answer(mrOk, u"1 件のデータを変更します。"_s);
        QVERIFY(p.RunWithoutResult());
        QVERIFY(dialogs.done());
        QVERIFY(!dialogs.shownTexts().constLast().contains(u"自動バックアップ"_s));
        QVERIFY(!QFile::exists(backUpFolder() + u"/家計簿_2.pbk"_s));
        QCOMPARE(value(u"SELECT COUNT(*) FROM Memo"_s), u"2"_s);
    }

    // That backup is the session's own: a later session on the same book in
    // the same process writes one before its own first write.
    void aLaterSessionBacksUpBeforeItsFirstWrite()
    {
        const QString saved = u"（実行前の家計簿は自動バックアップに保存しました。）"_s;
        {
            TDataOpSqlPage &p = page();
            DialogQueue dialogs;
            dialogs.answer(mrOk, saved);
            p.MemoSQL->setPlainText(u"DELETE FROM Memo WHERE RECDATE = '2026-01-01'"_s);
            QVERIFY(p.RunWithoutResult());
            QVERIFY(dialogs.done());
        }

        QString folder = book().data->Folder();
        form.reset();
        sql.reset();
        dm->CloseAndBackUp(false);
        dm = std::make_unique<TDatMod>(windows);
        QVERIFY(dm->OpenBook(u"家計簿"_s, folder));
        sql = std::make_unique<TDatModSql>(dm->bookData());
        BookFixture::loadCaches(book(), db());
        openDataOpForm();
        TDataOpSqlPage &again = page();
        DialogQueue dialogs;
        dialogs.answer(mrOk, saved);
        again.MemoSQL->setPlainText(u"DELETE FROM Memo WHERE RECDATE = '2026-01-02'"_s);
        QVERIFY(again.RunWithoutResult());
        QVERIFY(dialogs.done());
        QCOMPARE(value(u"SELECT COUNT(*) FROM Memo"_s), u"1"_s);
    }

    // A statement that would run for ever: the bar comes up, キャンセル stops
    // the engine, the book is as it was and the page can run the next one.
    void slowStatementCancelled_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("withResult");
        QTest::newRow("a count without end")
            << u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT COUNT(*) FROM c"_s << true;
        QTest::newRow("a result without end")
            << u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c"_s << true;
        QTest::newRow("lines without end")
            << u"INSERT INTO Memo (DATANO, RECDATE, MEMO) SELECT x, '2030-01-01', 'x' FROM "
               "(WITH RECURSIVE c(x) AS (SELECT 100 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)"_s
            << false;
    }
    void slowStatementCancelled()
    {
        QFETCH(QString, statement);
        QFETCH(bool, withResult);
        TDataOpSqlPage &p = page();
        TDataOpProgress::setShowAfterMs(0);
        p.MemoSQL->setPlainText(statement);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"SQL文の実行をキャンセルしました。データは変更されていません。"_s);
        cancelTheBarWhenShown();
        QVERIFY(!(withResult ? p.RunWithResult() : p.RunWithoutResult()));
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        QVERIFY(!db().inTransaction());
        QCOMPARE(value(u"SELECT COUNT(*) FROM Memo"_s), u"3"_s);
        QCOMPARE(p.Model->rowCount(), 0);
        p.MemoSQL->setPlainText(u"SELECT MEMO FROM Memo ORDER BY RECDATE"_s);
        QVERIFY(p.RunWithResult());
        QCOMPARE(p.Model->rowCount(), 3);
        QCOMPARE(p.BvlLbSQLCount->text(), u"データ数：　3件"_s);
    }

    // On a book protected by the program's data password: the engine asks
    // the page's check before it acts on a key pragma, even one that is only
    // prepared under EXPLAIN, so the book keeps the user's password.
    void keyPragmaIsRefusedBeforeTheEngineActs()
    {
        form.reset();
        dm->CloseAndBackUp(false);
        QString folder = makeBook(u"保護"_s);
        QVERIFY(!folder.isEmpty());
        RewriteBookKey(TEngineWindows::none(), folder + u"/PomuZenitData.db"_s, QString(), u"secret1"_s);
        windows.password = [](const QString &, QString &typed) {
            typed = u"secret1"_s;
            return true;
        };
        QVERIFY(dm->OpenBook(u"保護"_s, folder));
        openDataOpForm();
        TDataOpSqlPage &p = page();
        DialogQueue dialogs;
        for (const QString &statement : {u"EXPLAIN PRAGMA rekey = 'zz'"_s, u"PRAGMA rekey = 'zz'"_s,
                                         u"explain pragma hexrekey = '0102'"_s}) {
            dialogs.answer(mrOk, u"は実行できません。"_s);
            p.MemoSQL->setPlainText(statement);
            QVERIFY(!p.RunWithResult());
        }
        QVERIFY(dialogs.done());
        form.reset();
        dm->CloseAndBackUp(false);
        // Only the user's password opens the book.
        for (const auto &[key, opens] : {std::pair{u"zz"_s, false}, std::pair{u"secret1"_s, true}}) {
            Database check;
            check.open(folder + u"/PomuZenitData.db"_s, key);
            QCOMPARE(check.canRead(), opens);
        }
    }
};

QTEST_MAIN(TestDataOpSql)
#include "tst_dataopsql.moc"

/*
 * Checks that LocalSql rewrites the dialect into SQLite text exactly, and that the rewritten text
 * behaves as intended. Data rows feed translate() with input text and the exact text expected
 * back, and tableName() is checked the same way with file names. Two tests open a real Database in
 * a TestEnv folder, run translated statements on a few hand-made rows and check the stored types,
 * counts and sums. The remaining tests check how statements() splits a text on ";" and that a
 * Query runs all of its statements or none of them.
 */
#include <QtTest>

#include "TestEnv.h"
#include "platform/db/Database.h"
#include "platform/db/LocalSql.h"
#include "platform/db/Query.h"

using namespace Qt::StringLiterals;

// The exact rewrites of the dialect, and what the rewritten texts do on a small
// hand-made table. That every text the program sends prepares on a new book is
// tested beside the book schema (tests/data/tst_booksql.cpp).
class TestLocalSql : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs an input text with the exact result of translate(); spacing, line breaks and
    // case outside the rewritten tokens must survive byte for byte.
    void translate_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");

        QTest::newRow("quoted file name with alias")
            << u"SELECT *\nFROM \"Master.db\" D\nORDER BY GYONO"_s << u"SELECT *\nFROM \"Master\" D\nORDER BY GYONO"_s;
        // The name is looked up and not only stripped: "MASTER.DB" comes back as the book's
        // mixed-case "Master", quoted.
        QTest::newRow("unquoted upper-case file name") << u"SELECT * FROM MASTER.DB"_s << u"SELECT * FROM \"Master\""_s;
        QTest::newRow("unquoted file name with alias, join")
            << u"FROM \"HinmeiList.db\" L, HinmeiMast.db H"_s << u"FROM \"HinmeiList\" L, \"HinmeiMast\" H"_s;
        // A name the book does not know only loses its extension and keeps its case and quotes.
        QTest::newRow("file name not of the book")
            << u"CREATE TABLE \"Memo2.db\" (X INTEGER)"_s << u"CREATE TABLE \"Memo2\" (X INTEGER)"_s;
        // The doubled quote in 'a''b' is left as it is, so already single-quoted strings are not
        // escaped a second time.
        QTest::newRow("already SQLite") << u"SELECT CODE FROM \"Himoku\" WHERE NAME = 'a''b'"_s
                                        << u"SELECT CODE FROM \"Himoku\" WHERE NAME = 'a''b'"_s;
        // "D." before a column is an alias prefix and not a file name, so only the item after FROM
        // changes.
        QTest::newRow("alias.column is not a file name")
            << u"SELECT D.DATANO FROM Master.db D"_s << u"SELECT D.DATANO FROM \"Master\" D"_s;
        QTest::newRow("true and false in any case")
            << u"WHERE (VISIBLE = TRUE) AND ((TOKUBETU = false) OR (TOKUBETU IS NULL)) AND (RESERVED = True)"_s
            << u"WHERE (VISIBLE = 1) AND ((TOKUBETU = 0) OR (TOKUBETU IS NULL)) AND (RESERVED = 1)"_s;
        // A single quote inside the old string is doubled (it's → it''s), and a doubled double
        // quote becomes one plain " inside the new single-quoted string.
        QTest::newRow("double-quoted strings become SQL strings")
            << u"UPDATE DATELIST\nSET NAME = \"みどりの日\"\nWHERE NAME = \"it's \"\"x\"\"\""_s
            << u"UPDATE DATELIST\nSET NAME = 'みどりの日'\nWHERE NAME = 'it''s \"x\"'"_s;
        QTest::newRow("LIKE with escape")
            << uR"(WHERE (H.NAME LIKE "%10^%%" ESCAPE "^"))"_s << uR"(WHERE (H.NAME LIKE '%10^%%' ESCAPE '^'))"_s;
        // Month-first dates become zero-padded ISO dates: "01/01/2003" → '2003-01-01'. Leading
        // spaces stay.
        QTest::newRow("month-first dates, double quotes")
            << uR"(  (RECDATE >= "01/01/2003") AND (RECDATE <= "12/31/2003"))"_s
            << uR"(  (RECDATE >= '2003-01-01') AND (RECDATE <= '2003-12-31'))"_s;
        // '2/9/2026' is read as month 2, day 9, so it becomes '2026-02-09'.
        QTest::newRow("month-first date, single quotes, alias")
            << uR"((D.RECDATE = '2/9/2026') and (KASICODE = 5))"_s
            << uR"((D.RECDATE = '2026-02-09') and (KASICODE = 5))"_s;
        QTest::newRow("date on the left, between")
            << uR"(WHERE "1/1/2007" < STARTDAY AND ENDDAY BETWEEN "1/1/2007" AND "12/31/2007")"_s
            << uR"(WHERE '2007-01-01' < STARTDAY AND ENDDAY BETWEEN '2007-01-01' AND '2007-12-31')"_s;
        // Beside NAME the same text is only requoted and not turned into a date, so the conversion
        // depends on the column being compared.
        QTest::newRow("date-like text beside a text column stays")
            << uR"(WHERE NAME = "1/1/2007")"_s << uR"(WHERE NAME = '1/1/2007')"_s;
        // February 30 does not exist, so apart from its quotes the text stays as it was written.
        QTest::newRow("impossible date stays")
            << uR"(WHERE RECDATE = "2/30/2026")"_s << uR"(WHERE RECDATE = '2/30/2026')"_s;
        // YEAR, MONTH and DAY, in any case and with spaces inside the parentheses, map to %Y, %m
        // and %d. The CAST to INTEGER makes strftime's text "05" compare equal to 5.
        QTest::newRow("extract")
            << u"WHERE (EXTRACT(YEAR FROM RECDATE) = 2026)\nAND EXTRACT(MONTH FROM D.RECDATE) = 5\nAND EXTRACT( day FROM RECDATE) = 4"_s
            << u"WHERE (CAST(strftime('%Y', RECDATE) AS INTEGER) = 2026)\nAND CAST(strftime('%m', D.RECDATE) AS INTEGER) = 5\nAND CAST(strftime('%d', RECDATE) AS INTEGER) = 4"_s;
        // "+" next to a quoted string becomes "||" and the string is single-quoted; "+\": \""
        // turns into "||': '".
        QTest::newRow("string concatenation")
            << uR"(SELECT CODE, NAME ,CAST(CODE AS CHAR(5)) +": " +  NAME AS CODENAME FROM Himoku.db)"_s
            << uR"(SELECT CODE, NAME ,CAST(CODE AS CHAR(5)) ||': ' ||  NAME AS CODENAME FROM "Himoku")"_s;
        QTest::newRow("numeric plus stays")
            << u"SELECT KINGAKU + 1, CODE+2 FROM Master.db"_s << u"SELECT KINGAKU + 1, CODE+2 FROM \"Master\""_s;
        // The memo type BLOB(240,1) becomes TEXT, so stored text keeps its form.
        QTest::newRow("memo column")
            << u"CREATE TABLE \"Memo2.db\"\n(\n  DATANO INTEGER\n ,RECDATE DATE\n ,MEMO BLOB(240,1)\n)"_s
            << u"CREATE TABLE \"Memo2\"\n(\n  DATANO INTEGER\n ,RECDATE DATE\n ,MEMO TEXT\n)"_s;
        // Several ADD clauses become one ALTER per column, joined by ";\n". MONEY gains REAL, and
        // the newline before ADD collapses to a space.
        QTest::newRow("alter table, several columns")
            << u"ALTER TABLE \"ReserveList.DB\" \n  ADD MONTHLY BOOLEAN\n, ADD M1GAKU MONEY"_s
            << u"ALTER TABLE \"ReserveList\" ADD MONTHLY BOOLEAN;\nALTER TABLE \"ReserveList\" ADD M1GAKU MONEY REAL"_s;
        // The UPDATE alias M is dropped: "M." disappears in SET and becomes "Master". in WHERE.
        // The subquery's own alias S stays.
        QTest::newRow("update with alias")
            << u"UPDATE \"Master.db\" M\nSET M.HINMEICODE = 120\nWHERE (M.HINMEICODE IN (SELECT S.CODE \n                FROM \"HinmeiMast.db\" S\n                WHERE S.NAME = \"繰越残高\"\n                      AND S.CODE <> 120))\nAND M.DATANO <> 0"_s
            << u"UPDATE \"Master\"\nSET HINMEICODE = 120\nWHERE (\"Master\".HINMEICODE IN (SELECT S.CODE \n                FROM \"HinmeiMast\" S\n                WHERE S.NAME = '繰越残高'\n                      AND S.CODE <> 120))\nAND \"Master\".DATANO <> 0"_s;
        // The conflict word stays the statement's own: "OR REPLACE" is no
        // table and no alias.
        QTest::newRow("update or replace")
            << u"UPDATE OR REPLACE Master SET DATANO = 5 WHERE DATANO = 6"_s
            << u"UPDATE OR REPLACE Master SET DATANO = 5 WHERE DATANO = 6"_s;
        // A lower-case conflict clause does not stop the alias from being removed.
        QTest::newRow("update or ignore, file name and alias")
            << u"update or ignore \"Master.db\" M set M.KINGAKU = 1 where M.DATANO = 6"_s
            << u"update or ignore \"Master\" set KINGAKU = 1 where \"Master\".DATANO = 6"_s;
        // Non-ASCII names and full-width parentheses pass through; only ".db" leaves the quoted
        // file name.
        QTest::newRow("Japanese names and stray full-width signs")
            << u"SELECT 分類名 FROM \"支出データ.db\" WHERE 分類名 = （1）"_s
            << u"SELECT 分類名 FROM \"支出データ\" WHERE 分類名 = （1）"_s;
        // Only table names are renamed: what the user stores stays as typed.
        QTest::newRow("file name in a single-quoted string")
            << u"UPDATE Memo SET MEMO = 'backup.db' WHERE MEMO <> 'Master.DB'"_s
            << u"UPDATE Memo SET MEMO = 'backup.db' WHERE MEMO <> 'Master.DB'"_s;
        // "Master.DB" in double quotes here is a value, so it becomes 'Master.DB' and not a table.
        QTest::newRow("file name in a double-quoted string")
            << u"UPDATE \"Memo.db\" SET MEMO = \"Master.DB\" WHERE MEMO = \"Person\""_s
            << u"UPDATE \"Memo\" SET MEMO = 'Master.DB' WHERE MEMO = 'Person'"_s;
        QTest::newRow("strings in a list of values")
            << u"INSERT INTO \"Memo.db\" (DATANO, MEMO) VALUES (1, \"a.db\"), (2, 'b.DB')"_s
            << u"INSERT INTO \"Memo\" (DATANO, MEMO) VALUES (1, 'a.db'), (2, 'b.DB')"_s;
        // Neither a block comment nor a line comment is rewritten.
        QTest::newRow("table names in comments")
            << u"SELECT 1 /* FROM \"Master.db\" */ -- Himoku.db\n"_s
            << u"SELECT 1 /* FROM \"Master.db\" */ -- Himoku.db\n"_s;
        // Backquoted and bracketed names outside FROM stay as they are, while `Master.db` after
        // FROM becomes "Master".
        QTest::newRow("quoted identifier that is no table")
            << u"SELECT `x.db`, [y.DB] FROM `Master.db` M"_s << u"SELECT `x.db`, [y.DB] FROM \"Master\" M"_s;
        // A table name that qualifies a column is renamed too, and the FROM list is followed past
        // "(SELECT 1, 2) X" to reach "HinmeiMast.db".
        QTest::newRow("qualified column and a FROM list past a subquery")
            << u"SELECT \"Master.db\".DATANO FROM \"Master.db\", (SELECT 1, 2) X, \"HinmeiMast.db\" H"_s
            << u"SELECT \"Master\".DATANO FROM \"Master\", (SELECT 1, 2) X, \"HinmeiMast\" H"_s;
        QTest::newRow("drop if exists")
            << u"DROP TABLE IF EXISTS \"Memo2.db\""_s << u"DROP TABLE IF EXISTS \"Memo2\""_s;
        // The :ReceiptNo parameter and the line comment with its "x" and TRUE come through
        // unchanged.
        QTest::newRow("parameters and comments untouched")
            << u"SELECT * FROM ReserveList.DB WHERE RECEIPTNO = :ReceiptNo -- \"x\" TRUE"_s
            << u"SELECT * FROM \"ReserveList\" WHERE RECEIPTNO = :ReceiptNo -- \"x\" TRUE"_s;
    }
    void translate()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(LocalSql::translate(sql), expected);
    }

    // Known tables take the book's spelling whatever the input case, with quotes and extension
    // dropped; "Memo_old" is unknown and keeps its own.
    void tableNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::newRow("upper") << u"MASTER.DB"_s << u"Master"_s;
        QTest::newRow("quoted") << u"\"Person.DB\""_s << u"Person"_s;
        QTest::newRow("lower") << u"hinmeimast.db"_s << u"HinmeiMast"_s;
        QTest::newRow("no extension") << u"datelist"_s << u"DateList"_s;
        QTest::newRow("foreign") << u"Memo_old.db"_s << u"Memo_old"_s;
    }
    void tableNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QCOMPARE(LocalSql::tableName(file), table);
    }

    // columnType() builds a declared type from a letter and a size, and typeLetter() reads both
    // back. Only 'A' carries a size (20). back starts at -1, so a typeLetter() that never writes
    // the size fails even where 0 is expected.
    void columnTypesRoundTrip()
    {
        const QList<QPair<QChar, int>> letters = {{u'S', 0}, {u'I', 0}, {u'N', 0},  {u'$', 0},
                                                  {u'D', 0}, {u'L', 0}, {u'A', 20}, {u'M', 0}};
        for (const auto &[letter, size] : letters) {
            int back = -1;
            QCOMPARE(LocalSql::typeLetter(LocalSql::columnType(letter, size), &back), letter);
            QCOMPARE(back, size);
        }
        // A plain BLOB maps to no letter. The one-argument call shows the size pointer is
        // optional.
        QVERIFY(LocalSql::typeLetter(u"BLOB"_s).isNull());
    }

    // The rewritten texts do on SQLite what the dialect means: the memo column
    // keeps text that looks like a number, amounts stay real, dates compare in
    // order, EXTRACT gives numbers and True matches stored 1.
    void rewrittenTextsWork()
    {
        TestEnv env;
        Database db;
        db.open(env.path(u"t.db"_s), QString(), true);
        // Built through translate(), so MEMO is declared TEXT.
        db.exec(LocalSql::translate(u"CREATE TABLE \"Memo.db\" (DATANO INTEGER, RECDATE DATE, MEMO BLOB(240,1))"_s));
        // KINGAKU is declared "MONEY REAL", the form translate() gives MONEY. SQLite gives any
        // type containing "REAL" real affinity.
        db.exec(
            u"CREATE TABLE Master (DATANO INTEGER PRIMARY KEY, RECDATE DATE, KINGAKU MONEY REAL, RESERVED BOOLEAN)"_s);
        // statements() translates the text and splits it into one ALTER per column, so RATE is
        // declared MONEY REAL.
        for (const QString &s : LocalSql::statements(u"ALTER TABLE \"Master.db\" ADD NOTE CHAR(10), ADD RATE MONEY"_s))
            db.exec(s);
        db.exec(u"INSERT INTO Memo VALUES (1, '2026-12-31', '1.50')"_s);
        // The six values fill the four declared columns, then NOTE and RATE from the ALTERs.
        // RESERVED is 1, NULL and 0 in turn.
        db.exec(u"INSERT INTO Master VALUES (1, '2007-01-01', 1500, 1, 'a', 2)"_s);
        db.exec(u"INSERT INTO Master VALUES (2, '2007-05-04', 20.5, NULL, 'b', 3)"_s);
        db.exec(u"INSERT INTO Master VALUES (3, '2006-12-31', 7, 0, 'c', 4)"_s);

        // typeof(MEMO) || MEMO joins the type name and the value, so text storage gives "text"
        // followed by "1.50" unchanged.
        QCOMPARE(db.scalar(u"SELECT typeof(MEMO) || MEMO FROM Memo"_s).toString(), u"text1.50"_s);
        // The integer 1500 comes back as real because of the REAL in the declared type; plain
        // MONEY would have numeric affinity and keep it as an integer.
        QCOMPARE(db.scalar(u"SELECT typeof(KINGAKU) FROM Master WHERE DATANO = 1"_s).toString(), u"real"_s);
        QCOMPARE(db.scalar(u"SELECT typeof(RATE) FROM Master WHERE DATANO = 1"_s).toString(), u"real"_s);

        // Every filter passes through translate() with the alias M, so date, TRUE/FALSE and
        // EXTRACT rewrites all apply.
        auto count = [&](const QString &where) {
            return db.scalar(LocalSql::translate(u"SELECT COUNT(*) FROM \"Master.DB\" M WHERE "_s + where)).toInt();
        };
        // '2007-01-01' as ISO text compares in date order; only 2007-05-04 is later, since row 1
        // is equal and row 3 earlier.
        QCOMPARE(count(u"RECDATE > \"1/1/2007\""_s), 1);
        QCOMPARE(count(u"M.RECDATE >= \"01/01/2007\" AND M.RECDATE <= \"12/31/2007\""_s), 2);
        QCOMPARE(count(u"EXTRACT(MONTH FROM RECDATE) = 5 AND EXTRACT(DAY FROM RECDATE) = 4"_s), 1);
        QCOMPARE(count(u"EXTRACT(YEAR FROM RECDATE) = 2006"_s), 1);
        QCOMPARE(count(u"RESERVED = TRUE"_s), 1);
        QCOMPARE(count(u"RESERVED = FALSE"_s), 1); // the empty flag is neither
        // NOTE 'b', '-' and "2" are joined with || to give "b-2"; in SQLite, "+" would add them as
        // numbers.
        QCOMPARE(db.scalar(LocalSql::translate(
                               u"SELECT NOTE + \"-\" + CAST(DATANO AS CHAR(5)) FROM Master.db WHERE DATANO = 2"_s))
                     .toString(),
                 u"b-2"_s);

        // The subquery picks DATANO 1, the only RESERVED = 1 row, so only that amount becomes 9.
        db.exec(LocalSql::translate(
            u"UPDATE \"Master.db\" M SET M.KINGAKU = 9 WHERE M.DATANO IN (SELECT S.DATANO FROM Master.db S WHERE S.RESERVED = TRUE)"_s));
        QCOMPARE(db.scalar(u"SELECT KINGAKU FROM Master WHERE DATANO = 1"_s).toDouble(), 9.0);
        // 9 + 20.5 + 7 = 36.5, which shows rows 2 and 3 were not touched.
        QCOMPARE(db.scalar(u"SELECT SUM(KINGAKU) FROM Master"_s).toDouble(), 36.5);
    }

    // The ";" inside the string "a;b" does not split it, and the trailing ";" yields no empty
    // third part.
    void severalStatements()
    {
        const QStringList parts =
            LocalSql::statements(u"UPDATE Himoku.db SET NAME = \"a;b\"; DELETE FROM Himoku.db WHERE CODE > 100;"_s);
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0), u"UPDATE \"Himoku\" SET NAME = 'a;b'"_s);
        QCOMPARE(parts.at(1), u"DELETE FROM \"Himoku\" WHERE CODE > 100"_s);
        // A trigger's body is one statement with its own ";"s.
        const QStringList trigger = LocalSql::statements(
            u"create temp trigger t after insert on Master begin delete from Memo; "
            "select case when 1 then 2 end; end; DELETE FROM Memo"_s);
        // The ";"s between begin and the last end, including after a CASE's own end, stay inside
        // the trigger statement.
        QCOMPARE(trigger.size(), 2);
        QVERIFY(trigger.at(0).endsWith(u"end; end"_s));
        QCOMPARE(trigger.at(1), u"DELETE FROM Memo"_s);
    }
    // A query that adds several columns in one text adds all of them, or none
    // when one fails.
    void queryRunsEveryStatement()
    {
        TestEnv env;
        Database db;
        db.open(env.path(u"q.db"_s), QString(), true);
        db.exec(u"CREATE TABLE Master (DATANO INTEGER PRIMARY KEY)"_s);
        Query q(db);
        // One SQL line holding two ADD clauses; execSQL() must run both resulting statements.
        q.SQL << u"ALTER TABLE \"Master.db\" ADD NOTE CHAR(10), ADD RATE MONEY"_s;
        q.execSQL();
        Statement info(db, u"PRAGMA table_info(Master)"_s);
        QStringList cols;
        while (info.next())
            cols << info.textValue(1);
        QCOMPARE(cols, QStringList({u"DATANO"_s, u"NOTE"_s, u"RATE"_s}));

        Query bad(db);
        // EXTRA would be added first, then NOTE fails as a duplicate.
        bad.SQL << u"ALTER TABLE \"Master.db\" ADD EXTRA CHAR(5), ADD NOTE CHAR(10)"_s;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, bad.execSQL());
        Statement again(db, u"PRAGMA table_info(Master)"_s);
        int count = 0;
        while (again.next())
            ++count;
        // Still 3 columns: EXTRA was undone together with the failed NOTE.
        QCOMPARE(count, 3);
    }
};

QTEST_GUILESS_MAIN(TestLocalSql)
#include "tst_localsql.moc"

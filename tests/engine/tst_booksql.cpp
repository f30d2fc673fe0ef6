/*
 * Checks that the program's SQL texts, written in the older dialect, still prepare and run once
 * LocalSql rewrites them for the book's database. addTexts supplies one data row per text to
 * textsRunOnANewBook, which passes each text through run. upgradeTexts first rebuilds three tables
 * in an older layout and then applies the upgrade texts one after another, committing each.
 * results seeds a few rows and compares what some rewritten texts return. Every slot works through
 * m_db, and init opens a fresh book before each slot while cleanup closes it afterwards, so no
 * slot or data row sees another's changes.
 */
#include <QtTest>

#include "BookFixture.h"
#include "JournalLine.h"
#include "TestEnv.h"
#include "engine/BookSchema.h"
#include "platform/db/Database.h"
#include "platform/db/LocalSql.h"

using namespace Qt::StringLiterals;

// The SQL texts the program sends, written as the program builds them (the older
// dialect: table files, double-quoted strings, month-first dates, True/False,
// EXTRACT), with their placeholders filled. Each one, rewritten, must prepare and
// run on a new book; a few are checked for their results.
class TestBookSql : public QObject
{
    Q_OBJECT

    BookFixture::SeedBook m_book;
    // Bound to the fixture's database, which works only because m_book is declared first and is
    // therefore built before this reference is initialised.
    Database &m_db = m_book.db;

    // Opens the seed book under the schema's own database file name; init calls this before every
    // slot and every data row.
    void openNewBook() { m_book.open(BookSchema::databaseFileName()); }
    void closeBook() { m_book.close(); }

    // Prepares and runs every statement of the rewritten text inside a transaction
    // that is rolled back, parameters bound to 1. Returns the rows of the last
    // statement's first column.
    QStringList run(const QString &sql, bool keep = false)
    {
        // Collects the first column as text, so a sum comes back in the form "600.0" and a count
        // as "1".
        QStringList rows;
        // Commit is called only when keep is set. A statement that throws partway through
        // therefore leaves the transaction uncommitted, and the book is left as the header comment
        // describes.
        Transaction transaction(m_db);
        // One source text can yield several statements. They are prepared and stepped in order, so
        // each later statement sees the changes of the earlier ones.
        for (const QString &statement : LocalSql::statements(sql)) {
            // Preparing happens here, so a rewrite that produces invalid SQL throws at this point
            // rather than when stepping.
            Statement st(m_db, statement);
            // Placeholders are numbered from 1. A text such as "WHERE RECEIPTNO = :ReceiptNo" has
            // one parameter and gets 1, while a text with no placeholders skips the loop entirely.
            for (int i = 1; i <= st.parameterCount(); ++i)
                st.bind(i, 1);
            // Cleared for every statement, so only the last statement's rows are returned; for an
            // UPDATE or DELETE the list ends up empty.
            rows.clear();
            // Stepping to the end is what actually runs a statement, so UPDATE and DELETE texts
            // are also stepped here even though they return no rows.
            while (st.next())
                rows << st.textValue(0);
        }
        // Keeping matters to upgradeTexts and results: each later text or check reads the columns
        // or values an earlier one wrote.
        if (keep)
            transaction.commit();
        // Returned after the transaction has ended, so a caller that did not keep its changes
        // still gets the rows that were read before the rollback.
        return rows;
    }

    // Fills the single "sql" column for textsRunOnANewBook. The rows are grouped by the pages that
    // send them, and each row is only required to prepare and run.
    static void addTexts()
    {
        QTest::addColumn<QString>("sql");
        // Joins the lines with newlines so the rewriter sees the same line breaks and spacing that
        // the program sends. QTest uses the row name as the label of each data row.
        auto row = [](const char *name, const QStringList &lines) { QTest::newRow(name) << lines.join(u'\n'); };

        // Session, caches and list builders.
        row("journal provider", {u"SELECT * FROM MASTER.DB"_s});
        // Names the table as a quoted file name with an extension. Other rows write the same table
        // unquoted or in another case (Master.DB, MASTER.DB), and all of them must reach the same
        // table.
        row("duplicate codes",
            {u"SELECT CODE , COUNT(CODE) AS COUNTCODE"_s, u"FROM \"Himoku.db\""_s, u"GROUP BY CODE"_s});
        // The named placeholder :Code is bound to 1 by run.
        row("closing day of a group", {u"SELECT CODE,SIMEBI,SIMEHISTROY,SIMESHIFT,SIMEHOLIDAYSHIFT,SIMEADDDAY"_s,
                                       u"FROM Himoku.db"_s, u"WHERE CODE = :Code"_s});
        // Another unquoted file-name table with a named placeholder.
        row("scheduled card", {u"SELECT * FROM ReserveList.DB WHERE RECEIPTNO = :ReceiptNo"_s});
        // A write run inside the rolled-back transaction, so the new book stays unchanged for
        // later rows.
        row("month change", {u"UPDATE \"Master.db\""_s, u"SET LOOKUPNO = 260300000"_s, u"WHERE RECEIPTNO = 12"_s});
        // Uses the dialect's TRUE and FALSE literals next to an IS NULL test in the same
        // condition.
        row("category cache", {u"SELECT *"_s, u"FROM Himoku.db"_s, u"WHERE (VISIBLE = TRUE)"_s,
                               u"AND ((TOKUBETU = FALSE) OR (TOKUBETU IS NULL))"_s, u"ORDER BY POS"_s});
        // Uses unquoted SimebiList.db together with ORDER BY on a date column.
        row("closing-day history",
            {u"SELECT *"_s, u"FROM SimebiList.db"_s, u"WHERE CODE = 100"_s, u"ORDER BY STARTDATE"_s});
        // The text ends with a trailing space after SELECT *, which the rewrite has to tolerate.
        row("tax rates", {u"SELECT * "_s, u"FROM ZeiList.db"_s, u"ORDER BY STARTDATE"_s});
        // DISTINCT with WHERE split across lines that start with spaces; kind 5 below uses the
        // same shape with a longer OR chain.
        row("category list kind 1", {u"SELECT DISTINCT POS,NAME,CODE,BUNRUI"_s, u"FROM \"Himoku.db\""_s, u"WHERE"_s,
                                     u"(BUNRUI = 1) AND"_s, u" (VISIBLE = TRUE)"_s, u" ORDER BY BUNRUI,POS,CODE"_s});
        // A long chain of parenthesised OR terms spread over many lines.
        row("category list kind 5", {u"SELECT DISTINCT POS,NAME,CODE,BUNRUI"_s, u"FROM \"Himoku.db\""_s, u"WHERE"_s,
                                     u"("_s, u"(BUNRUI > 1) OR"_s, u"(CODE = 1) OR"_s, u"(CODE = 2) OR"_s,
                                     u"(CODE = 3) OR"_s, u"(CODE = 11) OR"_s, u"(CODE = 12) OR"_s, u"(CODE = 13) OR"_s,
                                     u"(CODE = 99) OR"_s, u"(CODE = 100)"_s, u")"_s, u" ORDER BY BUNRUI,POS,CODE"_s});
        // Correlated aliases inside IN subqueries, with quoted file names aliased as M and L.
        row("item list by category",
            {u"SELECT DISTINCT M.NAME ,M.CODE"_s, u"FROM \"HinmeiMast.db\" M"_s, u"WHERE"_s,
             u"(M.CODE IN (SELECT L.OYACODE"_s, u"            FROM \"HinmeiList.db\" L"_s,
             u"     WHERE (L.VISIBLE = TRUE) AND (L.HIMOKUCODE = 101)))"_s, u"OR"_s, u"(M.CODE IN (SELECT L.KOCODE"_s,
             u"            FROM \"HinmeiList.db\" L"_s, u"     WHERE (L.VISIBLE = TRUE) AND (L.HIMOKUCODE = 101)))"_s,
             u"ORDER BY M.NAME"_s});
        // Subqueries that join two tables through a comma, each qualified by its alias.
        row("shop list by class",
            {u"SELECT DISTINCT M.NAME ,M.CODE"_s, u"FROM \"ShopMast.db\" M"_s, u"WHERE"_s,
             u"(M.CODE IN (SELECT L.OYACODE"_s, u"            FROM \"ShopList.db\" L, \"Himoku.db\" H"_s,
             u"            WHERE (L.VISIBLE = TRUE) AND (L.HIMOKUCODE = H.CODE)"_s,
             u"            AND (H.VISIBLE = TRUE) AND (H.BUNRUI = 2)))"_s, u"OR"_s, u"(M.CODE IN (SELECT L.KOCODE"_s,
             u"            FROM \"ShopList.db\" L, \"Himoku.db\" H"_s,
             u"            WHERE (L.VISIBLE = TRUE) AND (L.HIMOKUCODE = H.CODE) AND (H.VISIBLE = TRUE)))"_s,
             u"ORDER BY M.NAME"_s});
        // A lower-case alias d on a quoted file name.
        row("person list",
            {u"SELECT DISTINCT d.CODE, d.NAME"_s, u"FROM \"Person.db\" d"_s, u"WHERE d.VISIBLE = TRUE"_s});
        // Uses EXTRACT(YEAR FROM ...), which results checks against seeded dates.
        row("holiday count", {u"SELECT COUNT(*) as COUNTS"_s, u"FROM DateList.db"_s,
                              u"WHERE (EXTRACT(YEAR FROM RECDATE) = 2026)"_s, u"AND (TYPE = 1)"_s});

        // Schema upgrade texts that run on a current book.
        row("journal lines of a system name",
            {u"SELECT COUNT(DATANO) AS COUNTS"_s, u"FROM \"Master.db\" M, \"HinmeiMast.db\" S"_s,
             u"WHERE M.HINMEICODE = S.CODE"_s, u"AND S.NAME = \"自動引落\""_s, u"AND M.STYLE <> 6   "_s});
        // An UPDATE with a table alias and a qualified SET M.HINMEICODE. The text also compares
        // against a double-quoted string literal, which the rewrite must tell apart from the
        // double-quoted table name at the top of the same text.
        row("move journal lines to a user row",
            {u"UPDATE \"Master.db\" M"_s, u"SET M.HINMEICODE = 101"_s, u"WHERE (M.HINMEICODE IN (SELECT S.CODE "_s,
             u"                FROM \"HinmeiMast.db\" S"_s, u"                WHERE S.NAME = \"繰越残高\""_s,
             u"                      AND S.CODE <> 101))"_s, u"AND M.DATANO <> 0"_s});
        // An unconditional update limited only by a not-equal test.
        row("tax treatment of categories", {u"UPDATE \"Himoku.db\""_s, u"SET ZEIATUKAI = 3"_s, u"WHERE BUNRUI <> 2"_s});
        // Sets a column to the TRUE literal.
        row("budget warning on", {u"UPDATE \"Himoku.db\""_s, u"SET YOSANWARN = TRUE"_s});
        // Writes a decimal literal into rows where the column IS NULL.
        row("item defaults", {u"UPDATE \"HinmeiMast.db\""_s, u"SET QUANTITY = 1.0"_s, u"WHERE QUANTITY IS NULL"_s});
        // A CREATE TABLE using the old type spelling BLOB(240,1) and leading-comma column lines.
        row("memo table", {u"CREATE TABLE \"Memo2.db\""_s, u"("_s, u"  DATANO INTEGER"_s, u" ,RECDATE DATE"_s,
                           u" ,MEMO BLOB(240,1)"_s, u")"_s});
        // Compares against a month-first date without leading zeros, "1/1/2007", and uses EXTRACT
        // on month and day; results runs this text and checks which rows change.
        row("Showa day names", {u"UPDATE DATELIST"_s, u"SET NAME = \"昭和の日\""_s, u"WHERE RECDATE > \"1/1/2007\""_s,
                                u"AND EXTRACT(MONTH FROM RECDATE) = 4"_s, u"AND EXTRACT(DAY FROM RECDATE) = 29"_s});
        // Takes the same shape as the upgrade text that upgradeTexts runs on an older Himoku
        // layout.
        row("closing day added", {u"UPDATE \"Himoku.db\""_s, u"SET SIMEADDDAY = 0"_s});

        // Journal pages.
        row("day query", {u"SELECT *"_s, u"FROM \"Master.db\" D"_s, u"WHERE                  "_s,
                          u"(RECDATE = '12/31/2026') and ((KARICODE = 100) or (KASICODE = 100))"_s,
                          u"and ((KARICODE in (100,99)) and (KASICODE in (100,99)))"_s, u"AND (RESERVED = FALSE)"_s,
                          u"ORDER BY RECDATE,STYLE,GYONO"_s});
        // Month-first bounds in double quotes on an aliased table; results checks that both ends
        // count as whole days.
        row("period query", {u"SELECT *"_s, u"FROM \"Master.db\" D"_s, u"WHERE                  "_s,
                             u"  (D.RECDATE >= \"12/01/2026\")"_s, u" and (D.RECDATE <= \"12/31/2026\")"_s,
                             u"AND (RESERVED = FALSE)"_s, u"ORDER BY RECDATE,STYLE,GYONO"_s});
        // SUM with GROUP BY under DISTINCT. RECEIPTNO is also selected under the alias ORIGIN
        // while the WHERE clause filters on ORIGIN.
        row("receipt list",
            {u"SELECT DISTINCT RECDATE,RECEIPTNO,SHOPCODE, SUM(KINGAKU) AS KINGAKU,RECEIPTNO AS ORIGIN"_s,
             u"FROM \"Master.db\""_s, u"WHERE"_s, u"  (RECDATE >= \"11/26/2026\") AND (RECDATE <= \"12/25/2026\")"_s,
             u" AND (ORIGIN = 2)"_s, u" AND (STYLE = 2)"_s, u"AND (RESERVED = FALSE)"_s,
             u"GROUP BY RECDATE,RECEIPTNO,SHOPCODE"_s});
        // Filters LOOKUPNO within a half-open numeric range and groups by four columns.
        row("bill list, expense page",
            {u"SELECT DISTINCT RECEIPTNO,LOOKUPNO,KASICODE  AS CREDITCODE, SUM(KINGAKU) AS KINGAKU,ORIGIN"_s,
             u"FROM \"Master.db\""_s, u"WHERE"_s, u"(STYLE = 3)"_s, u" AND (ORIGIN = 2)"_s,
             u" AND (RESERVED = FALSE)"_s, u" AND (LOOKUPNO >= 261200000) AND (LOOKUPNO < 261300000)"_s,
             u"GROUP BY RECEIPTNO,LOOKUPNO,KASICODE,ORIGIN"_s});
        // An OR of two values inside AND terms, grouped by two columns.
        row("bill list, transfer page",
            {u"SELECT DISTINCT RECEIPTNO,LOOKUPNO,RECEIPTNO AS CREDITCODE, SUM(KINGAKU) AS KINGAKU,RECEIPTNO AS ORIGIN"_s,
             u"FROM \"Master.db\""_s, u"WHERE"_s, u"(STYLE = 8)"_s, u" AND ((ORIGIN = 2) OR (ORIGIN = 3))"_s,
             u" AND (LOOKUPNO >= 261200000) AND (LOOKUPNO < 261300000)"_s, u"GROUP BY RECEIPTNO,LOOKUPNO"_s});
        // Mixes lower-case and upper-case AND in the same WHERE.
        row("slip lines",
            {u"SELECT *"_s, u"FROM \"Master.db\" D"_s, u"WHERE                  "_s, u"(RECEIPTNO = 5)"_s,
             u"and (STYLE = 2)"_s, u"and (ORIGIN = 2)"_s, u"AND (RESERVED = FALSE)"_s, u"ORDER BY GYONO"_s});
        // Selects everything with a named placeholder from an unquoted file name.
        row("slip sum", {u"SELECT *"_s, u"FROM Master.DB"_s, u"WHERE RECEIPTNO = :ReceiptNo"_s});
        // Joins two quoted file names through a comma with aliases, with the condition continuing
        // on an indented line.
        row("voucher items", {u"SELECT DISTINCT H.CODE, H.NAME"_s, u"FROM \"HinmeiList.db\" L, \"HinmeiMast.db\" H"_s,
                              u"WHERE L.HIMOKUCODE = 12 AND L.OYACODE = 120"_s, u"      AND (H.CODE = L.KOCODE)"_s,
                              u"ORDER BY  H.NAME"_s});
        // Uses the mixed-case column spelling H.Name, which must resolve like NAME.
        row("voucher accounts", {u"SELECT H.CODE, H.Name"_s, u"FROM \"Himoku.db\" H"_s, u"WHERE (H.VISIBLE = TRUE)"_s,
                                 u" AND (H.BUNRUI > 2)"_s, u" AND (H.CODE <> 105)"_s});

        // Selector lists.
        row("selector categories by code",
            {u"SELECT H.CODE, H.Name,H.POS"_s, u"FROM \"Himoku.db\" H"_s, u"WHERE (H.VISIBLE = true)"_s,
             u" AND (H.BUNRUI > 2)"_s, u" AND (H.CODE <> 100)"_s,
             u" AND (CAST(H.CODE AS CHAR(10)) LIKE '10%')  AND (H.CODE >= 100)"_s, u"ORDER BY H.POS"_s});
        // LIKE with ESCAPE, where both the pattern and the escape character are double-quoted
        // strings. With "^" as the escape, "%10^%%" matches any name that contains the three
        // characters 10%. The text also nests three levels of IN subqueries and contains a line
        // that starts with tabs.
        row("selector categories of an item",
            {u"SELECT HK.CODE, HK.Name,HK.POS"_s,
             u"FROM \"Himoku.db\" HK"_s,
             u"WHERE (HK.VISIBLE = TRUE)"_s,
             u" AND (HK.BUNRUI = 2)"_s,
             u"AND"_s,
             u"("_s,
             u" (HK.CODE IN (SELECT L.HIMOKUCODE"_s,
             u"              FROM \"HinmeiList.DB\" L"_s,
             u"              WHERE (L.OYACODE"_s,
             u"IN (SELECT HM.CODE FROM \"HinmeiMast.db\" HM WHERE (HM.NAME LIKE \"%10^%%\" ESCAPE \"^\"))"_s,
             u"                    )"_s,
             u"\t\t\t OR"_s,
             u"                    (L.KOCODE"_s,
             u"IN (SELECT HM.CODE FROM \"HinmeiMast.db\" HM WHERE (HM.NAME LIKE \"%10^%%\" ESCAPE \"^\"))"_s,
             u"                    )"_s,
             u" )           )"_s,
             u"OR"_s,
             u" (HK.CODE IN (SELECT M.KARICODE"_s,
             u"              FROM \"Master.DB\" M"_s,
             u"              WHERE M.HINMEICODE"_s,
             u"IN (SELECT HM.CODE FROM \"HinmeiMast.db\" HM WHERE (HM.NAME LIKE \"%10^%%\" ESCAPE \"^\"))"_s,
             u" )           )"_s,
             u")"_s,
             u"ORDER BY HK.POS"_s});
        // The LIKE pattern holds a non-ASCII character between wildcards, and three IN subqueries
        // are joined by OR.
        row("selector items filtered", {u"SELECT DISTINCT H.CODE, H.NAME"_s,
                                        u"FROM \"HinmeiMast.db\" H"_s,
                                        u"WHERE"_s,
                                        u"(H.NAME LIKE \"%米%\")"_s,
                                        u"AND"_s,
                                        u"("_s,
                                        u" (H.CODE IN (SELECT L.OYACODE"_s,
                                        u"              FROM \"HinmeiList.DB\" L"_s,
                                        u"              WHERE L.HIMOKUCODE = 101"_s,
                                        u" )           )"_s,
                                        u" OR"_s,
                                        u" (H.CODE IN (SELECT L.KOCODE"_s,
                                        u"              FROM \"HinmeiList.DB\" L"_s,
                                        u"              WHERE L.HIMOKUCODE = 101"_s,
                                        u" )           )"_s,
                                        u" OR"_s,
                                        u" (H.CODE IN (SELECT M.HINMEICODE"_s,
                                        u"              FROM \"Master.DB\" M"_s,
                                        u"              WHERE M.KARICODE = 101"_s,
                                        u" )           )"_s,
                                        u" )"_s,
                                        u"ORDER BY H.NAME"_s});
        // Two spaces follow DISTINCT, and the ORDER BY has extra spaces before the column.
        row("selector shops", {u"SELECT DISTINCT  S.CODE, S.NAME"_s, u"FROM \"ShopList.db\" L, \"ShopMast.db\" S"_s,
                               u"WHERE"_s, u"(L.HIMOKUCODE = 101)"_s, u"AND"_s, u"(L.KOCODE = 0)"_s,
                               u"AND (S.CODE = L.OYACODE)"_s, u"AND (L.VISIBLE = TRUE)"_s, u"ORDER BY  S.NAME"_s});
        // Casts a number to CHAR(10) before LIKE, so '10%' matches codes whose digits begin with
        // 10, for example 101 but not 110.
        row("selector persons by code",
            {u"SELECT DISTINCT P.CODE, P.NAME"_s, u"FROM \"Person.db\" P"_s, u"WHERE"_s,
             u"(CAST(P.CODE AS CHAR(10)) LIKE '10%') AND (P.CODE > 100)"_s, u"ORDER BY  P.NAME"_s});
        // Uses the spelling CHARACTER(10) and a mixed-case alias.
        row("selector numbers", {u"SELECT N.CODE, CAST(N.CODE AS CHARACTER(10)) as Name "_s, u"FROM \"Number.db\" N"_s,
                                 u"WHERE (N.CODE < 3)"_s});
        // A DELETE whose two placeholders are both bound to 1.
        row("choice rows deleted",
            {u"DELETE FROM HinmeiList.db"_s, u"WHERE (HIMOKUCODE = :HIMOKUCODE)"_s, u"  AND (OYACODE = :OYACODE)"_s});
        // Aliases d and d1 and a column renamed with a lower-case as.
        row("sub-list",
            {u"SELECT DISTINCT d.KOCODE as CODE, d1.NAME"_s, u"FROM \"ShopList.db\" d, \"ShopMast.db\" d1"_s,
             u"WHERE (d.HIMOKUCODE = 101)"_s, u"     AND (d.OYACODE = 120)"_s, u"     AND (d.KOCODE = d1.CODE )"_s,
             u"     AND (d.KOCODE <> 0)"_s, u"ORDER BY  d1.NAME"_s});
        // Orders by a date and then a number.
        row("card lines",
            {u"SELECT *"_s, u"FROM \"Master.db\" D"_s, u"WHERE (RECEIPTNO = 3)"_s, u"ORDER BY RECDATE,GYONO"_s});
        // COUNT(*) with an alias and a named placeholder.
        row("card line count",
            {u"SELECT COUNT(*) AS COUNTDATA"_s, u"FROM Master.DB"_s, u"WHERE RECEIPTNO = :ReceiptNo"_s});
        // Uses mixed-case True and two month-first bounds, one of them exclusive.
        row("due scheduled lines", {u"SELECT *"_s, u"FROM \"Master.db\" D"_s, u"WHERE (RESERVED = True)"_s,
                                    u"  AND (RECDATE <= \"12/10/2026\")"_s, u"  AND (RECDATE > \"11/30/2026\")"_s,
                                    u"ORDER BY RECDATE,GYONO"_s});
        // DESC ordering on an unquoted file name.
        row("diary list", {u"SELECT DATANO,RECDATE"_s, u"FROM Memo.db"_s, u"ORDER BY RECDATE DESC"_s});

        // Analysis, management and settings pages.
        row("annual detail",
            {u"SELECT M.DATANO,M.RECDATE,M.QUANTITY,M.KINGAKU,M.HINMEICODE,M.SHOPCODE,M.PERSONCODE,M.RESERVED,"
             u"M.KARICODE AS CODE,M.KASICODE AS KOUZACODE,H.NAME"_s,
             u"FROM \"Master.db\" M"_s, u"LEFT OUTER JOIN Himoku.db H ON (M.KARICODE = H.CODE)"_s, u"WHERE "_s,
             u"(M.RECDATE  >=  \"04/01/2026\") and (M.RECDATE  <=  \"03/31/2027\")"_s,
             u"AND ((KARICODE IN (SELECT CODE FROM Himoku.db WHERE BUNRUI >= 2)) OR (KASICODE IN (SELECT CODE FROM "
             u"Himoku.db WHERE BUNRUI > 2)))"_s,
             u"AND (M.HINMEICODE = 4)"_s, u"and (M.RESERVED = FALSE) "_s, u"ORDER BY H.NAME DESC"_s});
        // Only a lower bound, with extra parentheses and spaces around it.
        row("account totals scan", {u"SELECT RECDATE,KARICODE,KASICODE,KINGAKU,RESERVED"_s, u"FROM Master.db"_s,
                                    u"WHERE (  (RECDATE >= \"01/01/2026\") )"_s});
        // IN lists on both sides of an OR inside nested parentheses.
        row("account register", {u"SELECT DATANO,RECDATE,KARICODE,KASICODE,KINGAKU"_s, u"FROM Master.db"_s, u"WHERE"_s,
                                 u"("_s, u"(RECDATE >= \"12/01/2026\") AND (RECDATE <= \"12/31/2026\")"_s, u"AND ( "_s,
                                 u"   (KARICODE IN (100,101))"_s, u"OR (KASICODE IN (100,101))"_s, u") "_s,
                                 u"AND (RESERVED = FALSE)"_s, u") "_s});
        // Arithmetic in the select list, an aliased unquoted second table, and a LIKE with "^" as
        // the escape inside a subquery.
        row("extraction list",
            {u"SELECT DATANO,RECDATE,KARICODE,KASICODE,QUANTITY,KINGAKU/QUANTITY*100  AS KINGAKU,HINMEICODE,SHOPCODE,"
             u"PERSONCODE,RESERVED,M.NAME"_s,
             u"FROM \"Master.db\", ShopMast.db M"_s, u"WHERE "_s, u" ("_s,
             u"  (KARICODE IN (SELECT CODE FROM Himoku.db WHERE BUNRUI = 2))"_s, u" )"_s, u"AND"_s,
             u"  (RESERVED = FALSE)"_s, u"AND"_s, u" ("_s, u"("_s,
             u"  ((RECDATE >= \"01/01/2003\") AND (RECDATE <= \"12/31/2003\"))"_s,
             u"    AND     ((KARICODE = 101) AND (SHOPCODE IN (SELECT CODE FROM ShopMast.db WHERE NAME Like \"10^%%\" "
             u"ESCAPE \"^\")))"_s,
             u")"_s, u" )"_s, u"AND"_s, u"    (QUANTITY <> 0)"_s, u" AND (HINMEICODE = M.CODE)"_s,
             u"ORDER BY M.NAME DESC"_s});
        // Aggregates over a quotient, grouped by one column and ordered by an aggregate's alias.
        row("extraction statistics",
            {u"SELECT MAX(KINGAKU/QUANTITY) AS MAXVALUE,MIN(KINGAKU/QUANTITY) AS MINVALUE,AVG(KINGAKU/QUANTITY) AS "
             u"AVGVALUE,COUNT(KINGAKU) AS COUNTVALUE, SUM(KINGAKU/QUANTITY) AS SUMVALUE, HINMEICODE AS SHOPCODE, "
             u"HINMEICODE"_s,
             u"FROM \"Master.db\""_s, u"WHERE "_s, u" ("_s,
             u"  (KASICODE IN (SELECT CODE FROM Himoku.db WHERE BUNRUI = 1))"_s, u" )"_s, u"AND"_s,
             u"   (KINGAKU > 0)"_s, u"AND"_s, u"   (QUANTITY <> 0)"_s, u""_s, u"GROUP BY HINMEICODE"_s,
             u"ORDER BY COUNTVALUE DESC"_s});
        // SUM under an alias that is the same as the column name.
        row("extraction total",
            {u"SELECT SUM(KINGAKU) AS KINGAKU"_s, u"FROM \"Master.db\""_s, u"WHERE "_s, u"  (RESERVED = FALSE)"_s});
        // NOT in front of a parenthesised condition that contains a LIKE subquery.
        row("journal operations",
            {u"SELECT DATANO,RECDATE,KARICODE,KASICODE,QUANTITY,KINGAKU,HINMEICODE,SHOPCODE,PERSONCODE,RESERVED,"
             u"M.NAME"_s,
             u"FROM \"Master.db\", Person.db M"_s, u"WHERE "_s,
             u"  ((RECDATE >= \"01/01/2026\") AND (RECDATE <= "
             u"\"12/31/2026\"))"_s,
             u"    AND NOT ((KARICODE = 101) AND (HINMEICODE IN (SELECT CODE FROM HinmeiMast.db WHERE NAME Like "
             u"\"米%\")))"_s,
             u"AND"_s, u" (PERSONCODE = M.CODE)"_s, u"ORDER BY M.NAME DESC"_s});
        // A doubled quote inside a double-quoted string, which the rewrite has to keep as one
        // quote character within the value.
        row("master rows", {u"SELECT *"_s, u"FROM HinmeiMast.db"_s, u"WHERE (CODE > 100) AND (NAME = \"a\"\"b\")"_s,
                            u"ORDER BY NAME DESC"_s});
        // A DELETE with an OR of two equality tests.
        row("choices of a removed item",
            {u"DELETE FROM HinmeiList.db"_s, u"WHERE (OYACODE = 120) OR (KOCODE = 120)"_s});
        // An UPDATE on the upper-case file spelling Master.DB.
        row("journal rewritten",
            {u"UPDATE Master.DB"_s, u"SET HINMEICODE = 101"_s, u"WHERE (DATANO > 0) AND (HINMEICODE = 120)"_s});
        // An UPDATE of one column to a number, filtered on the same column.
        row("choices rewritten", {u"UPDATE ShopList.db"_s, u"SET KOCODE = 101"_s, u"WHERE KOCODE = 120"_s});
        // Concatenates a CAST with + and a double-quoted separator; results shows what this
        // produces for two rows.
        row("lookup with code and name", {u"SELECT CODE, NAME ,CAST(CODE AS CHAR(5)) +\": \" +  NAME AS CODENAME"_s,
                                          u"FROM Himoku.db"_s, u"WHERE (CODE >= 100) OR"_s, u"(CODE = 11) OR"_s,
                                          u"(CODE = 12) OR"_s, u"(CODE = 13)"_s, u"ORDER BY NAME"_s});
        // Three tables joined through commas, one with LIKE on a non-ASCII prefix.
        row("choice list", {u"SELECT L.DATANO,L.HIMOKUCODE,L.OYACODE,L.KOCODE,L.VISIBLE,S.NAME"_s,
                            u"FROM HinmeiList.db L, Himoku.db S, HinmeiMast.db OY"_s, u"WHERE "_s,
                            u"(L.HIMOKUCODE = 101)"_s, u"AND"_s, u"(OY.NAME LIKE \"米%\") AND (OY.CODE = L.OYACODE)"_s,
                            u"AND"_s, u" (L.HIMOKUCODE = S.CODE)"_s, u"ORDER BY S.NAME DESC"_s});
        // COUNT(*) grouped by three columns.
        row("duplicate choices", {u"SELECT HIMOKUCODE,OYACODE,KOCODE,COUNT(*) AS DUPCOUNT"_s, u"FROM ShopList.db"_s,
                                  u"GROUP BY HIMOKUCODE,OYACODE,KOCODE"_s});
        // A DELETE whose conditions are separated by double spaces.
        row("duplicates removed",
            {u"DELETE FROM ShopList.db"_s,
             u"WHERE (DATANO <> 3) AND  (HIMOKUCODE = 101) AND (OYACODE = 120) AND (KOCODE = 0)"_s});
        // Selects everything from a quoted upper-case file name.
        row("free SQL table", {u"SELECT *"_s, u"FROM \"ReserveList.DB\""_s});
        // Orders by a boolean column DESC and then by another column.
        row("settings page",
            {u"SELECT *"_s, u"FROM \"Himoku.db\" H"_s, u"WHERE  (H.BUNRUI > 2)"_s, u"ORDER BY VISIBLE DESC, POS"_s});
        // Compares against a double-quoted non-ASCII string.
        row("name in use", {u"SELECT CODE"_s, u"FROM Himoku.db"_s, u"WHERE (CODE <> 101) AND (NAME = \"食費\")"_s});
        // Like the closing-day history row, but filtered by a placeholder and with a trailing
        // space after SELECT *.
        row("closing-day history dialog",
            {u"SELECT * "_s, u"FROM SimebiList.db"_s, u"WHERE CODE = :Code"_s, u"ORDER BY STARTDATE"_s});
        // A DELETE on the upper-case spelling Person.DB.
        row("table reset", {u"DELETE FROM Person.DB"_s, u"WHERE CODE > 100"_s});
    }

private slots:
    // Runs before every slot and every data row, so each text starts on a fresh book.
    void init() { openNewBook(); }
    // Closes the book even after a failed check; QTest runs cleanup after each data row too.
    void cleanup() { closeBook(); }

    // The data function shares its name with the test slot plus _data, which is how QTest pairs
    // the two.
    void textsRunOnANewBook_data() { addTexts(); }
    // Only preparing and running matter here, so the rows that run returns are ignored.
    void textsRunOnANewBook()
    {
        QFETCH(QString, sql);
        // A failure is reported as the database's message followed by the rewritten text, so the
        // rewrite that broke can be read straight from the test log.
        try {
            run(sql);
        } catch (const EDatabaseError &e) {
            // Translates again only to print the text; this call runs only after a failure.
            QFAIL(qPrintable(e.message() + u"\n--- rewritten:\n"_s + LocalSql::translate(sql)));
        }
    }

    // Texts of the schema upgrade that change an older layout: each runs on a table
    // of that layout.
    void upgradeTexts()
    {
        // Rebuilds a table in an older layout: it copies the book's definition, removes the named
        // fields, appends the extra ones, drops the current table and creates the copy. Indexes
        // are cleared so the create statements build no index on a removed column.
        auto oldLayout = [&](const QString &table, const QStringList &without, const QList<SchemaField> &extra = {}) {
            TableDef def = *BookSchema::table(table);
            def.fields.removeIf([&](const SchemaField &f) { return without.contains(f.name); });
            def.fields += extra;
            def.indexes.clear();
            // Plain SQL sent without the rewrite, addressing the table by its name in the book.
            m_db.exec(u"DROP TABLE \"%1\""_s.arg(def.name));
            for (const QString &s : BookSchema::createStatements(def))
                m_db.exec(s);
        };
        // Thirteen names: MONTHLY followed by M1GAKU through M12GAKU.
        QStringList added = {u"MONTHLY"_s};
        for (int m = 1; m <= 12; ++m)
            added << u"M%1GAKU"_s.arg(m);
        // This ReserveList lacks those thirteen columns and ZEIATUKAI, and has ZEIKOMI with type
        // letter L, which the upgrade reads.
        oldLayout(u"ReserveList"_s, added + QStringList{u"ZEIATUKAI"_s}, {{u"ZEIKOMI"_s, u'L'}});
        // These four Himoku columns are the ones the upgrade texts add back.
        oldLayout(u"Himoku"_s, {u"ZEIATUKAI"_s, u"YOSANWARN"_s, u"SIMEHOLIDAYSHIFT"_s, u"SIMEADDDAY"_s});
        // This ShopList has SHOPCODE in place of OYACODE and KOCODE, matching what the last
        // upgrade text copies from.
        oldLayout(u"ShopList"_s, {u"OYACODE"_s, u"KOCODE"_s}, {{u"SHOPCODE"_s, u'I'}});
        // One row with SHOPCODE 120 gives the final comparison something to check.
        m_db.exec(u"INSERT INTO ShopList (DATANO, HIMOKUCODE, VISIBLE, SHOPCODE) VALUES (1, 101, 1, 120)"_s);

        // Built as one ALTER with thirteen comma-led ADD clauses, in the same shape the program
        // sends.
        QStringList alter = {u"ALTER TABLE \"ReserveList.DB\" "_s, u"  ADD MONTHLY BOOLEAN"_s};
        for (int m = 1; m <= 12; ++m)
            alter << u", ADD M%1GAKU MONEY"_s.arg(m);
        // The order is required: each column is added before any UPDATE that writes it. ZEIATUKAI
        // is added before it is set from ZEIKOMI, and OYACODE and KOCODE are added before SHOPCODE
        // is copied into them.
        const QStringList texts = {
            alter.join(u'\n'),
            u"ALTER TABLE \"ReserveList.DB\"\n  ADD ZEIATUKAI SMALLINT"_s,
            u"UPDATE \"ReserveList.DB\"\nSET ZEIATUKAI = 1\nWHERE ZEIKOMI = TRUE"_s,
            u"ALTER TABLE \"Himoku.db\"\n  ADD ZEIATUKAI SMALLINT\n, ADD YOSANWARN BOOLEAN"_s,
            u"ALTER TABLE \"Himoku.db\"\n  ADD SIMEHOLIDAYSHIFT SMALLINT"_s,
            u"ALTER TABLE \"Himoku.db\"\n  ADD SIMEADDDAY SMALLINT"_s,
            u"UPDATE \"Himoku.db\"\nSET SIMEADDDAY = 0"_s,
            u"ALTER TABLE \"ShopList.db\"\n  ADD OYACODE INTEGER\n ,ADD KOCODE INTEGER"_s,
            u"UPDATE \"ShopList.db\"\nSET OYACODE = SHOPCODE\n   ,KOCODE = 0"_s,
        };
        for (const QString &text : texts) {
            try {
                // Kept, so each added column is still present for the next text.
                run(text, true);
            } catch (const EDatabaseError &e) {
                QFAIL(qPrintable(e.message()));
            }
        }
        // The row inserted above now holds OYACODE 120 copied from SHOPCODE and KOCODE 0, which
        // SQLite's || joins into "120,0".
        QCOMPARE(m_db.scalar(u"SELECT OYACODE || ',' || KOCODE FROM ShopList"_s).toString(), u"120,0"_s);
        // The columns added by the rewritten texts have the book's types.
        Statement info(m_db, u"PRAGMA table_info(ReserveList)"_s);
        // table_info gives the name in column 1 and the declared type in column 2, listed in table
        // order.
        QStringList types;
        while (info.next())
            if (info.textValue(1).startsWith(u'M'))
                types << QString(LocalSql::typeLetter(info.textValue(2)));
        // MONTHLY comes first and maps to L from BOOLEAN; the twelve monthly amounts map to $ from
        // MONEY. Thirteen letters in total, the same set the older layout removed.
        QCOMPARE(types, QStringList({u"L"_s, u"$"_s, u"$"_s, u"$"_s, u"$"_s, u"$"_s, u"$"_s, u"$"_s, u"$"_s, u"$"_s,
                                     u"$"_s, u"$"_s, u"$"_s}));
    }

    // What some rewritten texts give on small data.
    void results()
    {
        // Adds category 101 with BUNRUI 2. The seed book already holds code 100, which the later
        // checks also return.
        m_db.exec(u"INSERT INTO Himoku (CODE, NAME, BUNRUI, VISIBLE) VALUES (101, '食費', 2, 1)"_s);
        InsertJournalLine(m_db, {.dataNo = 1, .date = u"2026-12-31"_s, .amount = 500, .debit = 101, .credit = 100});
        InsertJournalLine(m_db, {.dataNo = 2, .date = u"2027-01-01"_s, .amount = 70, .debit = 101, .credit = 100,
                                 .reserved = QVariant()});
        InsertJournalLine(m_db, {.dataNo = 3, .date = u"2026-12-01"_s, .amount = 30, .debit = 101, .credit = 100,
                                 .reserved = 1});
        // Two rows are dated 04-29, one before and one after 2007. Both 2026 rows are dated, but
        // only one of them has TYPE 1.
        m_db.exec(u"INSERT INTO DateList (DATANO, RECDATE, NAME, TYPE) VALUES (1, '2008-04-29', 'みどりの日', 1), "
                  u"(2, '2006-04-29', 'みどりの日', 1), (3, '2026-01-01', '元日', 1), (4, '2026-02-11', 'x', 5)"_s);

        // Of the two 2026 rows, only the one with TYPE 1 counts, which gives "1".
        QCOMPARE(run(u"SELECT COUNT(*) as COUNTS\nFROM DateList.db\nWHERE (EXTRACT(YEAR FROM RECDATE) = 2026)\n"
                     u"AND (TYPE = 1)"_s),
                 QStringList({u"1"_s}));
        // Only the 2008 row falls after 1/1/2007 and is on 4/29, so only that row is renamed. Keep
        // is set so the scalar check below sees the change.
        run(u"UPDATE DATELIST\nSET NAME = \"昭和の日\"\nWHERE RECDATE > \"1/1/2007\"\n"
            u"AND EXTRACT(MONTH FROM RECDATE) = 4\nAND EXTRACT(DAY FROM RECDATE) = 29"_s,
            true);
        // The renamed 2008 row is expected first and the untouched 2006 row second, in the order
        // the rows were inserted.
        QCOMPARE(m_db.scalar(u"SELECT group_concat(NAME) FROM DateList WHERE RECDATE LIKE '%-04-29'"_s).toString(),
                 u"昭和の日,みどりの日"_s);
        // Month-first bounds are inclusive days; an empty RESERVED is not False.
        QCOMPARE(run(u"SELECT DATANO\nFROM \"Master.db\" D\nWHERE  (D.RECDATE >= \"12/01/2026\")\n"
                     u" and (D.RECDATE <= \"12/31/2026\")\nAND (RESERVED = FALSE)\nORDER BY RECDATE"_s),
                 QStringList({u"1"_s}));
        QCOMPARE(
            run(u"SELECT DATANO\nFROM \"Master.db\" D\nWHERE (RESERVED = True)\n  AND (RECDATE <= \"12/10/2026\")"_s),
            QStringList({u"3"_s}));
        // Here + concatenates text: CAST(100 AS CHAR(5)), ": " and the name give "100: " followed
        // by the name. Codes 100 and 101 are the only ones at or above 100.
        QCOMPARE(run(u"SELECT CAST(CODE AS CHAR(5)) +\": \" +  NAME AS CODENAME\nFROM Himoku.db\nWHERE (CODE >= 100)\n"
                     u"ORDER BY CODE"_s),
                 QStringList({u"100: 現金"_s, u"101: 食費"_s}));
        // Category 101 has BUNRUI 2, so only the seeded 100 passes the BUNRUI > 2 test.
        QCOMPARE(run(u"SELECT H.CODE, H.Name\nFROM \"Himoku.db\" H\nWHERE (H.VISIBLE = TRUE)\n AND (H.BUNRUI > 2)"_s),
                 QStringList({u"100"_s}));
        // All three lines are debited to 101, whose BUNRUI is 2, and no RESERVED filter applies:
        // 500 + 70 + 30 = 600, which comes back as the real "600.0".
        QCOMPARE(run(u"SELECT SUM(KINGAKU) AS KINGAKU\nFROM \"Master.db\"\nWHERE (KARICODE IN (SELECT CODE FROM "
                     u"Himoku.db WHERE BUNRUI = 2))"_s),
                 QStringList({u"600.0"_s}));
    }
};

// Runs the tests under a QCoreApplication with no GUI. The .moc include is needed because the
// Q_OBJECT class is declared inside this .cpp file.
QTEST_GUILESS_MAIN(TestBookSql)
#include "tst_booksql.moc"

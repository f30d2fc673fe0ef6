/*
 * Tests the extraction query builder TTyuSyutuSql against a real book made from the template, into
 * which initTestCase writes item and shop masters and ten journal lines whose dates, scheduled
 * flags, quantities and names sit on the edges the cases probe. Each case sets the builder's
 * Options and the panel of one result (income, expense or transfers), has BuildSql or
 * BuildPanelConditions produce the SQL text, and runs that text through Query so the local-SQL
 * rewrite applies. It then compares the DATANO set, the sort order, the totals or the statistics
 * with figures worked out from kLines. The book and m_db are opened once and shared by every case,
 * so linesWithoutMasterRows removes the line it adds through a scope guard. m_names mirrors the
 * four name masters so that an order by name can be checked.
 */
#include <QtTest>

#include <algorithm>

#include "BookFixture.h"
#include "JournalLine.h"
#include "session/BookFolders.h"
#include "figures/TyuSyutuColumns.h"
#include "figures/TyuSyutuSql.h"
#include "platform/db/Database.h"
#include "platform/db/LocalSql.h"
#include "platform/db/Query.h"

using namespace Qt::StringLiterals;

namespace {

// Codes of the template book.
constexpr int Cash = 100, Bank = 123, Salary = 101, Food = 107, Daily = 108, Me = 101, Family = 102;
// Items and shops the fixture adds.
constexpr int Milk = 201, AUnder1 = 202, AB1 = 203, Percent = 204, Quote = 205, Bread = 206;
// Shop codes reuse the numbers of the item codes above; only the master table and the column they
// are stored in tell them apart.
constexpr int Marusyo = 201, Marunouti = 202, Konbini = 203;

struct Line
{
    int dataNo;
    const char *date;
    int kari, kasi;
    double amount, quantity;
    int item, shop, person;
    // Written to RESERVED as NULL when -1. The "period" and "with scheduled" rows show that 0 and
    // NULL both count as booked, while 1 counts only when scheduled lines are included.
    int reserved; // -1 empty
};

// 2025 is the year the cases look at; 4 is in 2026, 7 in 2024; 5 is scheduled,
// 6 has an empty RESERVED (booked); 10 names a shop the master does not hold.
const Line kLines[] = {
    {1, "2025-03-01", Food, Cash, 300, 2, Milk, Marusyo, Me, 0},
    {2, "2025-06-10", Food, Bank, 500, 0, Bread, Marunouti, Family, 0},
    {3, "2025-12-31", Daily, Cash, 1000, 4, AUnder1, Konbini, Me, 0},
    {4, "2026-01-01", Daily, Cash, 2000, 1, AB1, Marusyo, 0, 0},
    {5, "2025-07-07", Food, Cash, 800, 1, Percent, Marusyo, Me, 1},
    {6, "2025-08-08", Food, Cash, 150, 3, Quote, Marunouti, Me, -1},
    {7, "2024-12-31", Food, Cash, -50, 1, Milk, Marusyo, Me, 0},
    {8, "2025-05-05", Cash, Salary, 250000, 0, 0, 0, Me, 0},
    {9, "2025-09-09", Bank, Cash, 10000, 0, 0, 0, 0, 0},
    {10, "2025-04-04", Food, Cash, 120, 2, Milk, 999, Me, 0},
};

// Linear search of kLines by DATANO; returns nullptr for any number not in the table.
const Line *lineOf(int dataNo)
{
    for (const Line &l : kLines)
        if (l.dataNo == dataNo)
            return &l;
    return nullptr;
}

// Takes the list by value and sorts the copy, so a query's result can be compared as a set
// whatever order its ORDER BY gave.
QList<int> sorted(QList<int> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

struct Row
{
    QVariantMap values;
};

// Runs an SQL text as the page does (through the local-SQL rewrite).
QList<QVariantMap> runRows(Database &db, const QStringList &sql)
{
    Query q(db);
    q.SQL = sql;
    q.open();
    QList<QVariantMap> rows;
    // Walks from first() until eof(), copying every field's value; an empty result gives an empty
    // list.
    for (q.first(); !q.eof(); q.next()) {
        QVariantMap m;
        // Keys are upper-cased, so cases can look up DATANO, HINMEICODE or COUNTVALUE however the
        // statement spells them.
        for (Field *f : q.fields())
            m.insert(f->fieldName().toUpper(), f->value());
        rows << m;
    }
    return rows;
}

// Reduces each row to its DATANO and keeps the statement's row order, which linesWithoutMasterRows
// reads through listed.first().
QList<int> dataNos(const QList<QVariantMap> &rows)
{
    QList<int> out;
    for (const QVariantMap &m : rows)
        out << m.value(u"DATANO"_s).toInt();
    return out;
}

// A field as if typed: with code 0 the builder finds entries by the text, whereas a non-zero code
// is used directly (panelLinesAndChosenCodes). An empty text or すべて sets no condition, as the
// "period" and "add nothing" rows show.
TTyuSyutuField named(const QString &text) { return {text, 0}; }

} // namespace

// The extraction builder on a book from the template: every condition kind,
// the combination of runs, names that look like SQL or LIKE patterns, sorting
// by each key and the totals and statistics the queries give.
class TestTyuSyutuSql : public QObject, public BookFixture::BookPlace
{
    Q_OBJECT

    Database m_db;
    // Code-to-name maps of Himoku, HinmeiMast, ShopMast and Person, filled once in initTestCase.
    // sortingByEachKey rebuilds each row's sort key from them, and a code with no row gives an
    // empty QString.
    QHash<int, QString> m_names[4]; // himoku, hinmei, shop, person

    // Every builder starts with the 2025 span in force: cases that leave startChecked and
    // endChecked alone list only 2025 lines.
    TTyuSyutuSql make()
    {
        TTyuSyutuSql b(m_db);
        b.Options.start = QDate(2025, 1, 1);
        b.Options.end = QDate(2025, 12, 31);
        return b;
    }
    // A builder over the whole book with the statistics, by-shop and per-unit switches.
    TTyuSyutuSql wholeBook(bool statistics, bool byShop, bool quantity)
    {
        TTyuSyutuSql b = make();
        b.Options.startChecked = b.Options.endChecked = false;
        b.Options.takane = statistics;
        b.Options.byShop = byShop;
        b.Options.quantity = quantity;
        // Resets the sort to the default key of the list or of the statistics, matching the switch
        // just set; sortingByEachKey calls SortBy only when the wanted key differs from it.
        b.ResetSort(statistics);
        return b;
    }
    QList<int> run(TTyuSyutuSql &b, int result)
    {
        // Transfers are built with Mode 0 and the other two results with Mode 1. BuildSql fills
        // Results[result].sql, and the numbers come back in the statement's own order.
        b.Mode = result == TTyuSyutuSql::Kouza ? 0 : 1;
        b.BuildSql(false);
        return dataNos(runRows(m_db, b.Results[result].sql));
    }

private slots:
    void initTestCase()
    {
        openPlace();
        // An empty folder means the book could not be made, and none of the inserts below could
        // run.
        const QString folder = makeBook(u"extract"_s, false);
        QVERIFY(!folder.isEmpty());
        m_db.open(folder + u"/PomuZenitData.db"_s);
        // Names are bound as parameters, so quotes, a semicolon, _ or % reach the masters
        // unchanged; any quoting of them in the extraction statements is then the builder's own.
        auto master = [this](const QString &table, int code, const QString &name) {
            Statement st(m_db, u"INSERT INTO %1 (CODE, NAME) VALUES (?, ?)"_s.arg(table));
            st.bind(1, code);
            st.bind(2, name);
            st.exec();
        };
        master(u"HinmeiMast"_s, Milk, u"牛乳"_s);
        // A_1 beside AB1, and 50%オフ, are there so that a LIKE wildcard taken as such would match
        // extra items: "A_" would also find AB1, and a leading % would find every item.
        master(u"HinmeiMast"_s, AUnder1, u"A_1"_s);
        master(u"HinmeiMast"_s, AB1, u"AB1"_s);
        master(u"HinmeiMast"_s, Percent, u"50%オフ"_s);
        master(u"HinmeiMast"_s, Quote, u"O'Brien; DELETE FROM Master"_s);
        master(u"HinmeiMast"_s, Bread, u"パン"_s);
        master(u"ShopMast"_s, Marusyo, u"丸正"_s);
        master(u"ShopMast"_s, Marunouti, u"丸の内店"_s);
        master(u"ShopMast"_s, Konbini, u"コンビニ\"A\""_s);
        for (const Line &l : kLines)
            InsertJournalLine(m_db, {.dataNo = l.dataNo, .lineNo = 0, .date = QString::fromLatin1(l.date),
                                     .amount = l.amount, .quantity = l.quantity, .shop = l.shop, .item = l.item,
                                     .person = l.person, .debitSide = 1, .debit = l.kari, .credit = l.kasi,
                                     .reserved = l.reserved < 0 ? QVariant() : QVariant(l.reserved)});
        // Names are read back from the book itself, so the template's category, account and person
        // names land in m_names too, in the index order the maps use.
        const char *tables[] = {"Himoku", "HinmeiMast", "ShopMast", "Person"};
        for (int t = 0; t < 4; ++t) {
            Statement names(m_db, u"SELECT CODE, NAME FROM %1"_s.arg(QString::fromLatin1(tables[t])));
            while (names.next())
                m_names[t].insert(int(names.intValue(0)), names.textValue(1));
        }
    }
    void cleanupTestCase()
    {
        m_db.close();
        closePlace();
    }

    // Each condition kind alone and combined, picked or excluded, exact or fuzzy.
    void conditionsSelectTheirLines_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QDate>("start"); // invalid: unticked
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("fields"); // category, item, shop, person, account
        QTest::addColumn<bool>("pickUp");
        // 0 is an exact match, 1 starts with and 2 contains, as the rows using them show.
        QTest::addColumn<int>("like");
        QTest::addColumn<bool>("reserved");
        QTest::addColumn<QList<int>>("expected");
        // none is an invalid QDate, which the case turns into an unticked bound rather than a
        // date.
        const QDate y0(2025, 1, 1), y1(2025, 12, 31), none;
        const int deru = TTyuSyutuSql::Deru;
        auto f = [](const QString &c, const QString &i, const QString &s, const QString &p, const QString &a) {
            return QStringList{c, i, s, p, a};
        };
        // すべて in category, person and account, with item and shop empty, is the panel with no
        // condition; only the period and the scheduled switch then choose lines.
        const QStringList all = f(u"すべて"_s, {}, {}, u"すべて"_s, u"すべて"_s);
        QTest::newRow("period") << deru << y0 << y1 << all << true << 0 << false << QList<int>{1, 2, 3, 6, 10};
        QTest::newRow("from a day") << deru << QDate(2025, 6, 10) << none << all << true << 0 << false
                                    << QList<int>{2, 3, 4, 6};
        QTest::newRow("up to a day") << deru << none << QDate(2025, 3, 1) << all << true << 0 << false
                                     << QList<int>{1, 7};
        QTest::newRow("whole book") << deru << none << none << all << true << 0 << false
                                    << QList<int>{1, 2, 3, 4, 6, 7, 10};
        QTest::newRow("with scheduled") << deru << y0 << y1 << all << true << 0 << true
                                        << QList<int>{1, 2, 3, 5, 6, 10};
        QTest::newRow("category") << deru << y0 << y1 << f(u"食費"_s, {}, {}, {}, {}) << true << 0 << false
                                  << QList<int>{1, 2, 6, 10};
        QTest::newRow("item") << deru << y0 << y1 << f({}, u"牛乳"_s, {}, {}, {}) << true << 0 << false
                              << QList<int>{1, 10};
        QTest::newRow("shop") << deru << y0 << y1 << f({}, {}, u"丸正"_s, {}, {}) << true << 0 << false
                              << QList<int>{1};
        QTest::newRow("person") << deru << y0 << y1 << f({}, {}, {}, u"家族"_s, {}) << true << 0 << false
                                << QList<int>{2};
        QTest::newRow("account") << deru << y0 << y1 << f({}, {}, {}, {}, u"普通預金"_s) << true << 0 << false
                                 << QList<int>{2};
        QTest::newRow("combined") << deru << y0 << y1 << f(u"食費"_s, {}, u"丸の内店"_s, u"自分"_s, u"現金"_s) << true
                                  << 0 << false << QList<int>{6};
        // Excluding an item and a shop drops only the lines that have both.
        QTest::newRow("exclude both") << deru << y0 << y1 << f({}, u"牛乳"_s, u"丸正"_s, {}, {}) << false << 0 << false
                                      << QList<int>{2, 3, 6, 10};
        // A name that matches no entry selects nothing; the condition is not dropped.
        QTest::newRow("unknown name") << deru << y0 << y1 << f({}, u"ない品"_s, {}, {}, {}) << true << 0 << false
                                      << QList<int>{};
        QTest::newRow("name with quote and semicolon")
            << deru << y0 << y1 << f({}, u"O'Brien; DELETE FROM Master"_s, {}, {}, {}) << true << 0 << false
            << QList<int>{6};
        QTest::newRow("starts with") << deru << y0 << y1 << f({}, {}, u"丸"_s, {}, {}) << true << 1 << false
                                     << QList<int>{1, 2, 6};
        QTest::newRow("contains") << deru << y0 << y1 << f({}, {}, u"の内"_s, {}, {}) << true << 2 << false
                                  << QList<int>{2, 6};
        QTest::newRow("underscore is a letter") << deru << none << none << f({}, u"A_"_s, {}, {}, {}) << true << 1
                                                << false << QList<int>{3};
        QTest::newRow("percent is a letter") << deru << none << none << f({}, u"0%"_s, {}, {}, {}) << true << 2
                                             << true << QList<int>{5};
        QTest::newRow("leading percent") << deru << none << none << f({}, u"%"_s, {}, {}, {}) << true << 1 << true
                                         << QList<int>{};
        QTest::newRow("fuzzy quote") << deru << y0 << y1 << f({}, u"'Brien;"_s, {}, {}, {}) << true << 2 << false
                                     << QList<int>{6};
        QTest::newRow("fuzzy double quote") << deru << y0 << y1 << f({}, {}, u"\"A\""_s, {}, {}) << true << 2
                                            << false << QList<int>{3};
        QTest::newRow("fuzzy exclude") << deru << y0 << y1 << f({}, {}, u"丸"_s, {}, {}) << false << 1 << false
                                       << QList<int>{3, 10};
        QTest::newRow("income category") << int(TTyuSyutuSql::Iri) << y0 << y1 << f(u"給与"_s, {}, {}, {}, u"現金"_s)
                                         << true << 0 << false << QList<int>{8};
        QTest::newRow("transfer accounts") << int(TTyuSyutuSql::Kouza) << y0 << y1
                                           << f(u"普通預金"_s, {}, {}, {}, u"現金"_s) << true << 0 << false
                                           << QList<int>{9};
    }
    void conditionsSelectTheirLines()
    {
        QFETCH(int, result);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QStringList, fields);
        QFETCH(bool, pickUp);
        QFETCH(int, like);
        QFETCH(bool, reserved);
        QFETCH(QList<int>, expected);
        TTyuSyutuSql b = make();
        b.Options.startChecked = start.isValid();
        b.Options.endChecked = end.isValid();
        if (start.isValid())
            b.Options.start = start;
        if (end.isValid())
            b.Options.end = end;
        b.Options.like = like;
        // The same fuzzy mode is given to the account field, so the like rows reach every name
        // field.
        b.Options.likeKouza = like;
        b.Options.includeReserved = reserved;
        TTyuSyutuPanel &p = b.Panels[result];
        p.himoku = named(fields[0]);
        p.hinmei = named(fields[1]);
        p.shop = named(fields[2]);
        p.person = named(fields[3]);
        p.kouza = named(fields[4]);
        p.pickUp = pickUp;
        const QString count = m_db.scalar(u"SELECT COUNT(*) || ':' || COUNT(DISTINCT NAME) FROM HinmeiMast"_s).toString();
        QCOMPARE(sorted(run(b, result)), expected);
        // A name that looks like SQL changed nothing in the book.
        QCOMPARE(m_db.scalar(u"SELECT COUNT(*) || ':' || COUNT(DISTINCT NAME) FROM HinmeiMast"_s).toString(), count);
        // Master holds the ten fixture lines plus the template's own line, the count
        // transfersWithoutConditionsListEveryLine also expects.
        QCOMPARE(m_db.scalar(u"SELECT COUNT(*) FROM Master"_s).toInt(), int(std::size(kLines)) + 1);
    }

    // The condition lines keep the shape the page lists them in for the user:
    // an opening and a closing parenthesis, the period on an indented line, each
    // further condition on its own line led by AND, a left-out entry as NOT; and
    // the chosen entry's code stands in place of a name look-up.
    void panelLinesAndChosenCodes()
    {
        TTyuSyutuSql b = make();
        b.Options.start = QDate(2003, 1, 1);
        b.Options.end = QDate(2003, 12, 31);
        b.Panels[TTyuSyutuSql::Deru].himoku = {u"食費"_s, Food};
        // Worked: the chosen category's code 107 becomes KARICODE = 107 with no name look-up. The
        // dates stand double-quoted as MM/dd/yyyy; periodSearchReadsByTheDateIndex shows that the
        // local-SQL rewrite turns them into single-quoted ISO text.
        QCOMPARE(b.BuildPanelConditions(TTyuSyutuSql::Deru),
                 (QStringList{u"("_s, u"  ((J.RECDATE >= \"01/01/2003\") AND (J.RECDATE <= \"12/31/2003\"))"_s,
                              u"    AND     ((J.KARICODE = 107))"_s, u")"_s}));
        b.Options.startChecked = b.Options.endChecked = false;
        b.Panels[TTyuSyutuSql::Deru] = {};
        // Codes 5 and 7 have no master rows and both names are the same, so the condition can only
        // come from the codes. Both sit inside one NOT, which is why excluding an item and a shop
        // drops only lines that have both.
        b.Panels[TTyuSyutuSql::Deru].hinmei = {u"別名"_s, 5};
        b.Panels[TTyuSyutuSql::Deru].shop = {u"別名"_s, 7};
        b.Panels[TTyuSyutuSql::Deru].pickUp = false;
        QCOMPARE(b.BuildPanelConditions(TTyuSyutuSql::Deru),
                 (QStringList{u"("_s, u"NOT ((J.HINMEICODE = 5) AND (J.SHOPCODE = 7))"_s, u")"_s}));
        b.Panels[TTyuSyutuSql::Deru] = {};
        // With no period and an empty panel the list is empty, without even the parentheses.
        QVERIFY(b.BuildPanelConditions(TTyuSyutuSql::Deru).isEmpty());
    }

    // No condition at all on the transfers with scheduled lines: every journal line.
    void transfersWithoutConditionsListEveryLine()
    {
        TTyuSyutuSql b = make();
        b.Options.startChecked = b.Options.endChecked = false;
        b.Options.includeReserved = true;
        const QList<int> all = run(b, TTyuSyutuSql::Kouza);
        // With nothing to filter, the third line of the statement is an empty string.
        QCOMPARE(b.Results[TTyuSyutuSql::Kouza].sql.at(2), QString());
        QCOMPARE(all.size(), int(std::size(kLines)) + 1); // with the book's line 0
    }

    // New, add and narrow after a run; a panel without conditions keeps the base.
    void runsCombine_data()
    {
        QTest::addColumn<int>("next");
        QTest::addColumn<QString>("secondShop");
        QTest::addColumn<QList<int>>("expected");
        // Worked: food over the whole book gives 1, 2, 6, 7 and 10; shop 丸正 alone gives 1, 4 and
        // 7. "new" yields the second set, "add" the union 1, 2, 4, 6, 7, 10 and "narrow" the
        // intersection 1, 7.
        QTest::newRow("new") << 0 << u"丸正"_s << QList<int>{1, 4, 7};
        QTest::newRow("add") << 1 << u"丸正"_s << QList<int>{1, 2, 4, 6, 7, 10};
        QTest::newRow("narrow") << 2 << u"丸正"_s << QList<int>{1, 7};
        // With the second panel empty (category すべて, no shop), both add and narrow keep the first
        // run's lines.
        QTest::newRow("add nothing") << 1 << QString() << QList<int>{1, 2, 6, 7, 10};
        QTest::newRow("narrow by nothing") << 2 << QString() << QList<int>{1, 2, 6, 7, 10};
    }
    void runsCombine()
    {
        QFETCH(int, next);
        QFETCH(QString, secondShop);
        QFETCH(QList<int>, expected);
        TTyuSyutuSql b = make();
        b.Options.startChecked = b.Options.endChecked = false;
        const int deru = TTyuSyutuSql::Deru;
        b.Panels[deru].himoku = named(u"食費"_s);
        QCOMPARE(sorted(run(b, deru)), (QList<int>{1, 2, 6, 7, 10}));
        // Accept stores the run just made as the base that the next run combines with;
        // Options.next then chooses new, add or narrow.
        b.Accept(deru);
        const QStringList base = b.Results[deru].baseConditions;
        b.Options.next = next;
        b.Panels[deru].himoku = named(u"すべて"_s);
        b.Panels[deru].shop = named(secondShop);
        QCOMPARE(sorted(run(b, deru)), expected);
        // Narrowing wraps the base in parentheses, then appends AND and the new panel's
        // conditions, in that order of lines.
        if (next == 2 && !secondShop.isEmpty()) {
            const QStringList work = b.Results[deru].workConditions;
            QCOMPARE(work.first(), u"("_s);
            QCOMPARE(work.mid(1, base.size()), base);
            QCOMPARE(work.mid(base.size() + 1, 2), (QStringList{u")"_s, u"AND"_s}));
            QCOMPARE(work.mid(base.size() + 3), b.BuildPanelConditions(deru));
        }
        // A third run narrows what the second gave, not the first.
        b.Accept(deru);
        // The person filter applies to what the second run gave, so the expected list keeps those
        // of expected whose person is Me in kLines.
        b.Options.next = 2;
        b.Panels[deru].shop = named({});
        b.Panels[deru].person = named(u"自分"_s);
        QList<int> third;
        for (int n : expected)
            if (lineOf(n)->person == Me)
                third << n;
        QCOMPARE(sorted(run(b, deru)), third);
    }

    // Every key sorts the list (also with per-unit amounts and a name join)
    // and the statistics; the same column again reverses the order.
    void sortingByEachKey_data()
    {
        QTest::addColumn<bool>("statistics");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("quantity");
        for (bool q : {false, true}) {
            const QString suffix = q ? u" per unit"_s : QString();
            // Column names are the builder's sort keys, ParsonName included as spelled.
            for (const char *c : {"RECDATE", "KariName", "KasiName", "Hinmei", "QUANTITY", "KINGAKU", "ShopName",
                                  "ParsonName"})
                QTest::addRow("list %s%s", c, qPrintable(suffix)) << false << QString::fromLatin1(c) << q;
            for (const char *c : {"Hinmei", "ShopName", "MAXVALUE", "MINVALUE", "AVGVALUE", "COUNTVALUE", "SUMVALUE"})
                QTest::addRow("statistics %s%s", c, qPrintable(suffix)) << true << QString::fromLatin1(c) << q;
        }
    }
    void sortingByEachKey()
    {
        QFETCH(bool, statistics);
        QFETCH(QString, column);
        QFETCH(bool, quantity);
        const int deru = TTyuSyutuSql::Deru;
        TTyuSyutuSql b = wholeBook(statistics, statistics, quantity);
        // SortBy on a new key sorts ascending, and on the current key it flips the order; calling
        // it only when the key differs keeps the first pass ascending.
        if (b.Results[deru].sortColumn != column)
            b.SortBy(deru, column);
        // Keys that are not value columns are names. key() below rebuilds what the rows were
        // ordered by: the name from m_names, or the raw column value.
        const bool byName = !TTyuSyutuSql::IsValueColumn(column);
        QCOMPARE(b.Results[deru].orderExpression, byName ? u"M.NAME"_s : column);
        for (bool descending : {false, true}) {
            if (descending)
                b.SortBy(deru, column);
            QCOMPARE(b.Results[deru].descending, descending);
            b.Mode = 1;
            b.BuildSql(false);
            const QList<QVariantMap> rows = runRows(m_db, b.Results[deru].sql);
            QVERIFY(!rows.isEmpty());
            auto key = [&](const QVariantMap &m) -> QVariant {
                // t is the m_names index: category and account names for the debit or credit side,
                // then items, shops and persons.
                const int t = column == u"KariName" || column == u"KasiName" ? 0
                              : column == u"Hinmei"                          ? 1
                              : column == u"ShopName"                        ? 2
                                                                             : 3;
                if (!byName)
                    return m.value(column.toUpper());
                const QString codeField = column == u"KariName"   ? u"KARICODE"_s
                                          : column == u"KasiName" ? u"KASICODE"_s
                                          : column == u"Hinmei"   ? u"HINMEICODE"_s
                                          : column == u"ShopName" ? u"SHOPCODE"_s
                                                                  : u"PERSONCODE"_s;
                // A line without a master row of that name sorts as an empty name.
                return m_names[t].value(m.value(codeField).toInt());
            };
            for (qsizetype i = 1; i < rows.size(); ++i) {
                // Adjacent rows must not go against the order; equal keys may come in either
                // order.
                const int order = compareValues(key(rows[i - 1]), key(rows[i]));
                QVERIFY2(descending ? order >= 0 : order <= 0, qPrintable(column));
            }
            // Sorting by a name lists the same lines as any other order, shop
            // 999 of line 10 without a master row among them.
            if (!statistics)
                QCOMPARE(rows.size(), 7 - (quantity ? 1 : 0)); // line 2 has no quantity
        }
    }

    // The total is the sum of the raw amounts of the listed lines, whatever
    // the grid shows per unit; statistics total the lines they cover.
    void totalsMatchTheListedLines_data()
    {
        QTest::addColumn<bool>("quantity");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("statistics");
        // A null category sets no condition. "ない" names no entry and lists nothing, so its total
        // must be 0.
        QTest::newRow("all") << false << QString() << false;
        QTest::newRow("food") << false << u"食費"_s << false;
        QTest::newRow("per unit") << true << QString() << false;
        QTest::newRow("nothing") << false << u"ない"_s << false;
        QTest::newRow("statistics") << false << QString() << true;
        QTest::newRow("statistics per unit") << true << QString() << true;
    }
    void totalsMatchTheListedLines()
    {
        QFETCH(bool, quantity);
        QFETCH(QString, category);
        QFETCH(bool, statistics);
        const int deru = TTyuSyutuSql::Deru;
        TTyuSyutuSql b = make();
        b.Options.startChecked = b.Options.endChecked = false;
        b.Options.quantity = quantity;
        b.Panels[deru].himoku = named(category);
        // The lines the list shows.
        const QList<int> listed = run(b, deru);
        double raw = 0;
        for (int n : listed)
            raw += lineOf(n)->amount;
        if (!statistics) {
            // QueryTotal must give this sum of raw amounts whether or not the grid shows per-unit
            // figures.
            QCOMPARE(b.QueryTotal(deru), Currency::fromDouble(raw));
            return;
        }
        b.Options.takane = true;
        b.Options.byShop = true;
        b.ResetSort(true);
        b.BuildSql(false);
        // Statistics count the lines above 0.
        double covered = 0;
        for (int n : listed)
            if (lineOf(n)->amount > 0)
                covered += lineOf(n)->amount;
        QCOMPARE(b.QueryTotal(deru), Currency::fromDouble(covered));
        double sumOfCounts = 0;
        // Only checks that the statistics statement returns groups with counts; the per-group
        // figures are checked in statisticsPerUnit.
        for (const QVariantMap &m : runRows(m_db, b.Results[deru].sql))
            sumOfCounts += m.value(u"COUNTVALUE"_s).toInt();
        QVERIFY(sumOfCounts > 0);
    }

    // A line whose item, shop and person have no master row (a book imported
    // without the code-0 rows) is listed under empty names when the list is
    // sorted by a name, and counted under an empty item name by the statistics.
    void linesWithoutMasterRows()
    {
        const int deru = TTyuSyutuSql::Deru;
        InsertJournalLine(m_db, {.dataNo = 11, .lineNo = 0, .date = u"2025-10-10"_s, .amount = 700, .shop = 999,
                                 .item = 998, .person = 999, .debitSide = 1, .debit = Food, .credit = Cash});
        const auto drop = qScopeGuard([this] { m_db.exec(u"DELETE FROM Master WHERE DATANO = 11"_s); });
        for (const char *column : {"Hinmei", "ShopName", "ParsonName"}) {
            TTyuSyutuSql b = make();
            b.SortBy(deru, QString::fromLatin1(column));
            const QList<int> listed = run(b, deru);
            QCOMPARE(sorted(listed), (QList<int>{1, 2, 3, 6, 10, 11}));
            // The empty name first (shop 999 of line 10 has no row either).
            const QList<int> unnamed = qstrcmp(column, "ShopName") == 0 ? QList<int>{10, 11} : QList<int>{11};
            QVERIFY(unnamed.contains(listed.first()));
        }
        TTyuSyutuSql b = make();
        b.Options.takane = true;
        b.ResetSort(true);
        b.Mode = 1;
        b.BuildSql(false);
        QVariantMap unnamed;
        for (const QVariantMap &m : runRows(m_db, b.Results[deru].sql))
            if (m.value(u"HINMEICODE"_s).toInt() == 998)
                unnamed = m;
        QCOMPARE(unnamed.value(u"COUNTVALUE"_s).toInt(), 1);
        QCOMPARE(unnamed.value(u"SUMVALUE"_s).toDouble(), 700.0);
        QCOMPARE(b.QueryTotal(deru), Currency::fromInt(300 + 500 + 1000 + 150 + 120 + 700));
    }

    // Statistics per item: highest, lowest, average, count and sum, per unit
    // and per 100 units without the lines of quantity 0.
    void statisticsPerUnit_data()
    {
        QTest::addColumn<bool>("quantity");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QList<double>>("milk");  // max, min, avg, count, sum
        QTest::addColumn<bool>("breadListed");
        // Milk 2025: 300 for 2, 120 for 2 (line 7 of 2024 and refunds left out).
        QTest::newRow("amounts") << false << 0 << QList<double>{300, 120, 210, 2, 420} << true;
        QTest::newRow("per unit") << true << 0 << QList<double>{150, 60, 105, 2, 210} << false;
        // Unit 1 scales the per-unit figures by 100: 150 becomes 15000 and the sum 21000, while
        // the count stays 2.
        QTest::newRow("per 100 units") << true << 1 << QList<double>{15000, 6000, 10500, 2, 21000} << false;
    }
    void statisticsPerUnit()
    {
        QFETCH(bool, quantity);
        QFETCH(int, unit);
        QFETCH(QList<double>, milk);
        QFETCH(bool, breadListed);
        const int deru = TTyuSyutuSql::Deru;
        TTyuSyutuSql b = make();
        b.Options.takane = true;
        b.Options.quantity = quantity;
        b.Options.quantityUnit = unit;
        b.ResetSort(true);
        b.Mode = 1;
        // make() keeps the 2025 span and no by-shop grouping, so each row stands for one item.
        b.BuildSql(false);
        QHash<int, QVariantMap> byItem;
        for (const QVariantMap &m : runRows(m_db, b.Results[deru].sql)) {
            // Item only: the shop column carries the item.
            QCOMPARE(m.value(u"SHOPCODE"_s), m.value(u"HINMEICODE"_s));
            byItem.insert(m.value(u"HINMEICODE"_s).toInt(), m);
        }
        QVERIFY(byItem.contains(Milk));
        const QVariantMap m = byItem.value(Milk);
        const char *names[] = {"MAXVALUE", "MINVALUE", "AVGVALUE", "COUNTVALUE", "SUMVALUE"};
        // QCOMPARE compares doubles fuzzily, so an average computed by the engine need not match
        // 105 to the last bit.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(m.value(QString::fromLatin1(names[i])).toDouble(), milk[i]);
        QCOMPARE(byItem.contains(Bread), breadListed); // quantity 0
        QVERIFY(!byItem.contains(Percent));              // scheduled
    }

    // A period's search reads the journal by its date index, whatever stands
    // beside the period: the dates reach the engine as text in the book's
    // own form, never as a double-quoted word it might take for a column.
    void periodSearchReadsByTheDateIndex_data()
    {
        QTest::addColumn<int>("code"); // 0: the name typed
        QTest::addColumn<bool>("statistics");
        QTest::newRow("category picked from the list") << Food << false;
        QTest::newRow("category typed by name") << 0 << false;
        QTest::newRow("statistics of a category") << Food << true;
    }
    void periodSearchReadsByTheDateIndex()
    {
        QFETCH(int, code);
        QFETCH(bool, statistics);
        const int deru = TTyuSyutuSql::Deru;
        TTyuSyutuSql b = make();
        b.Options.takane = statistics;
        b.ResetSort(statistics);
        // Code 0 makes the builder find 食費 by name, while Food is used as a code; both must give
        // the same lines and the same date handling.
        b.Panels[deru].himoku = {u"食費"_s, code};
        const QList<int> found = run(b, deru);
        if (!statistics)
            QCOMPARE(sorted(found), (QList<int>{1, 2, 6, 10}));
        // Both the list statement and the total statement are checked, each after the local-SQL
        // rewrite the page applies.
        for (const QStringList &lines : {b.Results[deru].sql, b.BuildTotalSql(deru)}) {
            const QString sql = LocalSql::translate(lines.join(u'\n'));
            QVERIFY2(sql.contains(u"'2025-01-01'"_s) && sql.contains(u"'2025-12-31'"_s), qPrintable(sql));
            QVERIFY2(!sql.contains(u"\"2025"_s) && !sql.contains(u"/2025"_s), qPrintable(sql));
            // Column 3 of SQLite's EXPLAIN QUERY PLAN is the step's text; a range on
            // Master_RECDATE shows the bounds are compared as text against the date index.
            Statement plan(m_db, u"EXPLAIN QUERY PLAN "_s + sql);
            QStringList steps;
            while (plan.next())
                steps << plan.textValue(3);
            QVERIFY2(steps.join(u'\n').contains(u"USING INDEX Master_RECDATE (RECDATE>? AND RECDATE<?)"_s),
                     qPrintable(steps.join(u'\n')));
        }
    }

    // What a grid shows, in the user's order, is read from what its statement
    // selects: a shown column the statement lacks would stay blank.
    void shownColumnsAreSelected_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("statistics");
        QTest::addColumn<bool>("quantity");
        QTest::addColumn<bool>("byShop");
        QTest::addColumn<QStringList>("shown");
        const int iri = TTyuSyutuSql::Iri, deru = TTyuSyutuSql::Deru;
        // The tail of every list: amount, shop and person after the name columns.
        const QStringList tail{u"KINGAKU"_s, u"SHOPCODE"_s, u"PERSONCODE"_s};
        QTest::newRow("expense list") << deru << false << false << false
                                      << QStringList{u"RECDATE"_s, u"KARICODE"_s, u"KASICODE"_s, u"HINMEICODE"_s}
                                             + tail;
        // For income the category is the credit side, so KASICODE comes before KARICODE.
        QTest::newRow("income list, category first")
            << iri << false << false << false
            << QStringList{u"RECDATE"_s, u"KASICODE"_s, u"KARICODE"_s, u"HINMEICODE"_s} + tail;
        // QUANTITY follows the item only in the per-unit list.
        QTest::newRow("list per unit with quantities")
            << deru << false << true << false
            << QStringList{u"RECDATE"_s, u"KARICODE"_s, u"KASICODE"_s, u"HINMEICODE"_s, u"QUANTITY"_s} + tail;
        const QStringList figures{u"MAXVALUE"_s, u"MINVALUE"_s, u"AVGVALUE"_s, u"COUNTVALUE"_s, u"SUMVALUE"_s};
        QTest::newRow("statistics per item") << deru << true << false << false
                                             << QStringList{u"HINMEICODE"_s} + figures;
        // By shop adds SHOPCODE after the item code, ahead of the five figures.
        QTest::newRow("statistics by shop, per unit")
            << iri << true << true << true << QStringList{u"HINMEICODE"_s, u"SHOPCODE"_s} + figures;
    }
    void shownColumnsAreSelected()
    {
        QFETCH(int, result);
        QFETCH(bool, statistics);
        QFETCH(bool, quantity);
        QFETCH(bool, byShop);
        QFETCH(QStringList, shown);
        QStringList fields;
        // TyuSyutuShownColumns takes income-or-not, statistics, quantity and by-shop in that order
        // and returns the grid's columns in display order.
        for (const TTyuSyutuColumn *c : TyuSyutuShownColumns(result == TTyuSyutuSql::Iri, statistics, quantity, byShop))
            fields << c->field.toString();
        QCOMPARE(fields, shown);

        // The statement is built over the whole book with the same switches, and findField must
        // find each shown column among the fields it selects.
        TTyuSyutuSql b = wholeBook(statistics, byShop, quantity);
        b.Mode = 1;
        b.BuildSql(false);
        Query q(m_db);
        q.SQL = b.Results[result].sql;
        q.open();
        for (const QString &f : shown)
            QVERIFY2(q.findField(f), qPrintable(f));
    }
};

QTEST_MAIN(TestTyuSyutuSql)
#include "tst_tyusyutusql.moc"

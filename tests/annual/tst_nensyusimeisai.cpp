/*
 * Checks the detail list of the annual summary page against the example book. For each chosen
 * cell, given by kind, code and period column, the panel's query must list lines whose signed
 * amounts add up to the value the summary computed for that cell. A second test checks that
 * clicking column titles changes the sort. Each case opens the book in init and closes it in
 * cleanup, so lines added by one case never reach another. Within a case the order is: add lines,
 * run the summary, take the cell's row, build a request from that row and the same switches, then
 * list the lines.
 */
#include <QtTest>

#include "NenSyukeiExampleBook.h"
#include "PageContextFixture.h"
#include "figures/NenSyukeiData.h"
#include "annual/NenSyusiMeisai.h"
#include "controls/MyDBGrid.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

using namespace Qt::StringLiterals;
using namespace NenSyukeiExample;

// The detail list of the 集計 page over the example book
// (tests/support/NenSyukeiExampleBook.h).
class TestNenSyusiMeisai : public QObject, public NenSyukeiExample::Book
{
    Q_OBJECT

private slots:
    void init() { openBook(); }
    void cleanup() { closeBook(); }

    // The detail list of a cell lists exactly the lines that make up the cell.
    void detailListsTheLinesOfACell_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("column");  // 13: the whole year
        QTest::addColumn<bool>("reserved");
        // The conditions bar: a person's lines, or the lines of an account.
        QTest::addColumn<int>("person");
        QTest::addColumn<int>("kouza");
        QTest::newRow("expense category, March") << 2 << int(Food) << 3 << false << 0 << 0;
        QTest::newRow("expense category, March with scheduled") << 2 << int(Food) << 3 << true << 0 << 0;
        QTest::newRow("expense total, whole year") << 2 << 0 << 13 << false << 0 << 0;
        QTest::newRow("income total, whole year") << 1 << 0 << 13 << false << 0 << 0;
        QTest::newRow("account, January") << 3 << int(Cash) << 1 << false << 0 << 0;
        QTest::newRow("account total, February") << 3 << 0 << 2 << false << 0 << 0;
        QTest::newRow("expense total, one person") << 2 << 0 << 13 << false << 7 << 0;
        QTest::newRow("expense category, by card") << 2 << int(Food) << 13 << false << 0 << int(Card);
    }
    void detailListsTheLinesOfACell()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(int, column);
        QFETCH(bool, reserved);
        QFETCH(int, person);
        QFETCH(int, kouza);
        addExampleLines();
        // An extra June line whose last argument equals the person code 7 used by the one-person
        // case, so that case has a line to find.
        addLine(u"2026-06-01"_s, u"60"_s, Food, Cash, 0, 0, 7);
        // The switches set here are copied into the request below, so the list filters the same
        // way the summary did.
        m_data.Switches.Getudo = false;
        m_data.Switches.IncludeReserved = reserved;
        m_data.Switches.JyoukenOn = person != 0 || kouza != 0;
        m_data.Switches.PersonCode = person;
        m_data.Switches.KouzaCode = kouza;
        m_data.Calculate(db(), 2026);
        TNenSyukeiRec rec;
        // A code of 0 takes the kind's total row from GetSum; any other code takes that code's
        // row.
        if (code == 0)
            m_data.GetSum(TNenSyukeiData::SumOf(himokuKindOf(kind)), rec);
        else
            rec = row(m_data.Rows(himokuKindOf(kind)), code);

        TNenSyusiMeisaiRequest r;
        r.Kind = himokuKindOf(kind);
        r.Code = code;
        // The request's dates come from the cell's own period, so column 13 uses whatever range
        // the summary gives the whole year.
        r.StartDate = rec.Periods[column].StartDate;
        r.EndDate = rec.Periods[column].EndDate;
        r.IncludeReserved = reserved;
        r.JyoukenOn = m_data.Switches.JyoukenOn;
        r.PersonCode = person;
        r.KouzaCode = kouza;
        // The panel runs without a main window: it gets the book's caches and the navigator of a
        // standalone context.
        TNenSyusiMeisai panel(*book().caches, StandalonePageContext(book()).navigator);
        panel.ShowLines(db(), r);
        Query *q = panel.query();
        QVERIFY(q && q->isActive());

        // The lines' own sum, signed as the table counts them, is the cell.
        Currency sum;
        int lines = 0;
        for (q->first(); !q->eof(); q->next()) {
            ++lines;
            const Currency v = q->fieldByName(u"KINGAKU"_s)->asCurrency();
            // Income and expense lines add their amount unchanged.
            if (kind != 3) {
                sum += v;
                continue;
            }
            // Account lines: the debit raises an asset and lowers a liability;
            // summed over all accounts as net worth, a debit adds and a credit
            // takes away.
            const int kari = q->fieldByName(u"CODE"_s)->asInteger();
            const int kasi = q->fieldByName(u"KOUZACODE"_s)->asInteger();
            for (const TNenSyukeiRec &a : m_data.KouzaRows) {
                // For the account total, a line adds for its debit account and subtracts for its
                // credit account. A transfer of 500 between two listed accounts gives +500 and
                // -500, which cancel.
                if (code == 0) {
                    if (a.Code == kari)
                        sum += v;
                    if (a.Code == kasi)
                        sum -= v;
                } else if (a.Code == code) {
                    // For a single account, Karigata picks the sign. On a Karigata account a debit
                    // of 300 adds 300 and a credit takes 300 away; on any other account the signs
                    // are reversed.
                    if (kari == code)
                        sum += a.Karigata ? v : -v;
                    if (kasi == code)
                        sum += a.Karigata ? -v : v;
                }
            }
        }
        // Without this check, an empty list would sum to zero and pass against any cell whose
        // value is zero.
        QVERIFY(lines > 0);
        QCOMPARE(sum, rec.Kingaku[column]);
    }

    // Sorting by a name orders by it; a second click reverses the order.
    void detailSortsByName()
    {
        addExampleLines();
        TNenSyusiMeisaiRequest r;
        r.Kind = THimokuKind::Expense;
        r.StartDate = QDate(2026, 1, 1);
        r.EndDate = QDate(2026, 12, 31);
        TNenSyusiMeisai panel(*book().caches, StandalonePageContext(book()).navigator);
        panel.ShowLines(db(), r);
        // Before any click the list is sorted by amount, descending, so the first row holds the
        // largest amount.
        QCOMPARE(panel.sortField(), u"KINGAKU"_s);
        QVERIFY(panel.sortDescending());
        QCOMPARE(panel.query()->fieldByName(u"KINGAKU"_s)->asCurrency(), yen("3000"));
        // himokuColumn stays -1 if no column shows the category name.
        int himokuColumn = -1;
        for (int i = 0; i < panel.DbGridMeisai->columnCount(); ++i)
            if (panel.DbGridMeisai->column(i).fieldName == u"HimokuName"_s)
                himokuColumn = i;
        // The first click on a new column sorts it ascending; a second click on the same column
        // reverses it and marks the caption with ↓.
        panel.TitleClick(himokuColumn);
        QCOMPARE(panel.sortField(), u"HimokuName"_s);
        QVERIFY(!panel.sortDescending());
        QCOMPARE(panel.query()->fieldByName(u"HimokuName"_s)->asString(), u"日用品"_s);
        panel.TitleClick(himokuColumn);
        QVERIFY(panel.sortDescending());
        QCOMPARE(panel.query()->fieldByName(u"HimokuName"_s)->asString(), u"食費"_s);
        QVERIFY(panel.DbGridMeisai->column(himokuColumn).caption.endsWith(u"↓"_s));
    }
};

QTEST_MAIN(TestNenSyusiMeisai)
#include "tst_nensyusimeisai.moc"

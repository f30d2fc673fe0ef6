#include <QtTest>

#include <functional>
#include <map>
#include <tuple>

#include "BookFixture.h"
#include "JournalLine.h"
#include "JournalSums.h"
#include "engine/JournalStretches.h"
#include "engine/MasterTotals.h"
#include "platform/db/Database.h"
#include "platform/db/JournalRuleNames.h"

using namespace Qt::StringLiterals;
using namespace JournalSums;

// The journal's sums per code between dates, from the totals the book keeps:
// a span's figures read only what lies between its first and last date, and
// the rows read are kept for the next computation in the same state of the
// book, which every road of a write ends.
class TestJournalStretches : public QObject
{
    Q_OBJECT

    BookFixture::SeedBook m_book;
    Database &db() { return m_book.db; }
    // The rows the book's computations have read, as its parts keep them.
    TKeptStretchRows m_kept;
    int m_no = 0;

    void line(const QVariant &date, const QVariant &amount, const QVariant &kari, const QVariant &kasi,
              const QVariant &reserved = 0, Database *on = nullptr)
    {
        InsertJournalLine(on ? *on : db(), {.dataNo = ++m_no, .date = date, .amount = amount, .debit = kari,
                                            .credit = kasi, .reserved = reserved});
    }
    // Three years of lines, and the dates a book of an earlier version, before
    // the book held its lines to their rules, can hold that sort among the
    // real ones: "2025-03" before "2025-03-01", a text after a day, no date.
    void fillBook()
    {
        for (const QString &rule : JournalRuleNames::triggers())
            db().exec(u"DROP TRIGGER "_s + rule);
        Transaction t(db());
        const QVariant codes[] = {100, 101, 201, 202, 302};
        for (int i = 0; i < 900; ++i)
            line(QDate(2024, 1, 1).addDays(i * 37 % 1096).toString(Qt::ISODate), (i * 7919 % 100000) / 100.0,
                 codes[i % 5], codes[(i / 5) % 5], i % 17 == 0 ? 1 : 0);
        for (const QVariant &date : {QVariant(), QVariant(u"2025-03"_s), QVariant(u"2025-03-31x"_s),
                                     QVariant(u"2025-00-05"_s), QVariant(u"abc"_s), QVariant(20250304)})
            line(date, 7, 201, 100);
        t.commit();
        Transaction fold(db());
        MasterTotals::Fold(db(), nullptr);
        fold.commit();
    }

private slots:
    void init()
    {
        m_book.open();
        m_no = 0;
        fillBook();
    }
    void cleanup() { m_book.close(); }

    // A span's stretches between its first and last date are the lines'; the
    // rest stays empty, whatever lies before, after or without a date.
    void spanBetweenItsDates_data()
    {
        QTest::addColumn<QList<QDate>>("edges");
        QTest::addColumn<bool>("reserved");
        QTest::newRow("the months of a year") << monthStarts(QDate(2025, 1, 1), 13) << false;
        QTest::newRow("the months of a year, scheduled too") << monthStarts(QDate(2025, 1, 1), 13) << true;
        QTest::newRow("closing on the 25th") << monthStarts(QDate(2024, 12, 1), 13, 26) << false;
        QTest::newRow("two years apart") << QList<QDate>{QDate(2024, 3, 1), QDate(2026, 6, 1)} << false;
        QTest::newRow("cuts in one month")
            << QList<QDate>{QDate(2025, 3, 1), QDate(2025, 3, 10), QDate(2025, 3, 31), QDate(2025, 4, 1)} << false;
        QTest::newRow("one date") << QList<QDate>{QDate(2025, 1, 1)} << false;
        QTest::newRow("a date mid-year") << QList<QDate>{QDate(2025, 6, 15)} << true;
        // The passbook's: today, the cards' closing days and their years.
        QTest::newRow("cards' closing days")
            << QList<QDate>{QDate(2024, 12, 16), QDate(2024, 12, 21), QDate(2025, 1, 1),  QDate(2025, 11, 16),
                            QDate(2025, 11, 21), QDate(2025, 12, 1),  QDate(2025, 12, 11), QDate(2025, 12, 16),
                            QDate(2026, 1, 1),   QDate(2026, 1, 11)}
            << false;
    }
    void spanBetweenItsDates()
    {
        QFETCH(QList<QDate>, edges);
        QFETCH(bool, reserved);
        const int n = int(edges.size());
        QCOMPARE(describe(fromKept(db(), m_kept, nullptr, edges, reserved, TStretchSpan::Between)),
                 describe(fromLines(db(), edges, reserved, 1, n - 1)));
        // The whole calendar from the same rows read.
        QCOMPARE(describe(fromKept(db(), m_kept, nullptr, edges, reserved, TStretchSpan::All)),
                 describe(fromLines(db(), edges, reserved, -1, n)));
    }

    // Computed again in the same state, the sums are the same; after a
    // write by any road they are the lines' again.
    void followsEveryWrite_data()
    {
        QTest::addColumn<std::function<void(TestJournalStretches *)>>("write");
        using W = std::function<void(TestJournalStretches *)>;
        QTest::newRow("a line of this program") << W([](TestJournalStretches *t) { t->line(u"2025-05-05"_s, 500, 201, 100); });
        QTest::newRow("an amount changed") << W([](TestJournalStretches *t) {
            t->db().exec(u"UPDATE Master SET KINGAKU = KINGAKU + 3 WHERE DATANO % 5 = 0"_s);
        });
        QTest::newRow("lines scheduled")
            << W([](TestJournalStretches *t) { t->db().exec(u"UPDATE Master SET RESERVED = 1 WHERE DATANO < 50"_s); });
        QTest::newRow("folded into the totals") << W([](TestJournalStretches *t) {
            t->line(u"2024-02-02"_s, 9, 202, 100);
            Transaction fold(t->db());
            MasterTotals::Fold(t->db(), nullptr);
            fold.commit();
        });
        QTest::newRow("another program's lines") << W([](TestJournalStretches *t) {
            Database other;
            other.open(t->m_book.path);
            other.exec(u"DELETE FROM Master WHERE DATANO % 7 = 0"_s);
            t->line(u"2025-03-15"_s, 5000, 202, 302, 0, &other);
        });
    }
    void followsEveryWrite()
    {
        QFETCH(std::function<void(TestJournalStretches *)>, write);
        const QList<QDate> edges = monthStarts(QDate(2024, 12, 1), 14, 26);
        const int n = int(edges.size());
        for (const TStretchSpan span : {TStretchSpan::All, TStretchSpan::Between})
            fromKept(db(), m_kept, nullptr, edges, false, span);
        write(this);
        QCOMPARE(describe(fromKept(db(), m_kept, nullptr, edges, false, TStretchSpan::All)), describe(fromLines(db(), edges, false, -1, n)));
        QCOMPARE(describe(fromKept(db(), m_kept, nullptr, edges, false, TStretchSpan::Between)),
                 describe(fromLines(db(), edges, false, 1, n - 1)));
    }
};

QTEST_GUILESS_MAIN(TestJournalStretches)
#include "tst_journalstretches.moc"

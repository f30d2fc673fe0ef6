#include <QtTest>

#include <functional>
#include <map>
#include <tuple>

#include "BookFixture.h"
#include "JournalLine.h"
#include "engine/JournalStretches.h"
#include "engine/MasterTotals.h"
#include "platform/db/Database.h"
#include "platform/db/JournalRuleNames.h"

using namespace Qt::StringLiterals;

namespace {

// (code, debit side, stretch) -> ten-thousandths; stretch -1 for no date.
using Sums = std::map<std::tuple<qint64, bool, int>, qint64>;

// What the lines add up to by the engine's own comparisons of their dates
// with the edges, in the stretches from `lowest` to `highest`.
Sums fromLines(Database &db, const QList<QDate> &edges, bool includeReserved, int lowest, int highest)
{
    QString stretch = u"CASE WHEN RECDATE IS NULL THEN -1"_s;
    for (int i = 0; i < edges.size(); ++i)
        stretch += u" WHEN RECDATE < '%1' THEN %2"_s.arg(edges.at(i).toString(Qt::ISODate)).arg(i);
    stretch += u" ELSE %1 END"_s.arg(edges.size());
    const QString booked = includeReserved ? QString() : u" AND COALESCE(RESERVED, 0) = 0"_s;
    Sums sums;
    for (const bool debit : {true, false}) {
        const QString code = debit ? u"KARICODE"_s : u"KASICODE"_s;
        Statement st(db, u"SELECT CAST(%1 AS INTEGER), %2, SUM(CAST(ROUND(KINGAKU * 10000) AS INTEGER)) FROM Master "
                         "WHERE %1 IS NOT NULL%3 GROUP BY 1, 2"_s.arg(code, stretch, booked));
        while (st.next()) {
            const int s = int(st.intValue(1));
            if (st.intValue(2) != 0 && s >= lowest && s <= highest)
                sums[{st.intValue(0), debit, s}] = st.intValue(2);
        }
    }
    return sums;
}

Sums fromKept(Database &db, const QList<QDate> &edges, bool includeReserved, TStretchSpan span)
{
    TJournalStretches kept;
    if (!kept.Compute(db, edges, includeReserved, span))
        return {{{0, false, -99}, 1}};
    Sums sums;
    for (auto it = kept.Codes().cbegin(); it != kept.Codes().cend(); ++it) {
        for (const bool debit : {true, false}) {
            const QList<qint64> &s = debit ? it->Debit : it->Credit;
            for (int i = 0; i < s.size(); ++i)
                if (s.at(i) != 0)
                    sums[{it.key(), debit, i}] = s.at(i);
            if (const qint64 undated = debit ? it->UndatedDebit : it->UndatedCredit; undated != 0)
                sums[{it.key(), debit, -1}] = undated;
        }
    }
    return sums;
}

QString describe(const Sums &sums)
{
    QStringList out;
    for (const auto &[key, v] : sums)
        out << u"%1%2@%3=%4"_s.arg(std::get<0>(key)).arg(std::get<1>(key) ? u"D"_s : u"C"_s).arg(std::get<2>(key)).arg(v);
    return out.join(u' ');
}

QList<QDate> monthStarts(const QDate &first, int count, int day = 1)
{
    QList<QDate> dates;
    for (int i = 0; i < count; ++i)
        dates << QDate(first.year(), first.month(), 1).addMonths(i).addDays(day - 1);
    return dates;
}

} // namespace

// The journal's sums per code between dates, from the totals the book keeps:
// a span's figures read only what lies between its first and last date, and
// the rows read are kept for the next computation in the same state of the
// book, which every road of a write ends.
class TestJournalStretches : public QObject
{
    Q_OBJECT

    BookFixture::SeedBook m_book;
    Database &db() { return m_book.db; }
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
        MasterTotals::Fold(db());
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
    }
    void spanBetweenItsDates()
    {
        QFETCH(QList<QDate>, edges);
        QFETCH(bool, reserved);
        const int n = int(edges.size());
        QCOMPARE(describe(fromKept(db(), edges, reserved, TStretchSpan::Between)),
                 describe(fromLines(db(), edges, reserved, 1, n - 1)));
        // The whole calendar from the same rows read.
        QCOMPARE(describe(fromKept(db(), edges, reserved, TStretchSpan::All)),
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
            MasterTotals::Fold(t->db());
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
            fromKept(db(), edges, false, span);
        write(this);
        QCOMPARE(describe(fromKept(db(), edges, false, TStretchSpan::All)), describe(fromLines(db(), edges, false, -1, n)));
        QCOMPARE(describe(fromKept(db(), edges, false, TStretchSpan::Between)),
                 describe(fromLines(db(), edges, false, 1, n - 1)));
    }
};

QTEST_GUILESS_MAIN(TestJournalStretches)
#include "tst_journalstretches.moc"

#include <sqlcipher/sqlite3.h>

#include <QScopeGuard>
#include <QtTest>

#include <map>
#include <tuple>

#include "BookFixture.h"
#include "JournalLine.h"
#include "JournalSums.h"
#include "engine/JournalStretches.h"
#include "engine/MasterTotals.h"
#include "platform/db/Database.h"
#include "platform/db/JournalRuleNames.h"
#include "platform/db/KeptTotalsNames.h"

using namespace Qt::StringLiterals;
using namespace JournalSums;

// The totals the book keeps of its journal, on books whose lines carry what
// the user's own SQL can leave in them: the sums read from the totals are
// those of the lines, after every kind of write, by this connection or by
// another program; books without them get them; totals that differ are made
// again; a long append adds its lines at the end.
class TestMasterTotals : public QObject
{
    Q_OBJECT

    BookFixture::SeedBook m_book;
    Database &db() { return m_book.db; }
    // The rows the book's computations have read, and what the run knows of
    // its totals, as its parts keep them.
    TKeptStretchRows m_kept;
    TKeptTotalsTrust m_trust;
    int m_no = 0;

    int line(const QVariant &date, const QVariant &amount, const QVariant &kari, const QVariant &kasi,
             const QVariant &reserved = 0, Database *on = nullptr)
    {
        InsertJournalLine(on ? *on : db(), {.dataNo = ++m_no, .date = date, .amount = amount, .debit = kari,
                                            .credit = kasi, .reserved = reserved});
        return m_no;
    }
    // Three years of lines over a few categories and accounts, and the odd
    // values a statement of the user's could leave in a book of an earlier
    // version, before the book held its lines to their rules: no date, dates
    // that are not dates, amounts and codes of another type, no code.
    void fillBook()
    {
        for (const QString &rule : JournalRuleNames::triggers())
            db().exec(u"DROP TRIGGER "_s + rule);
        Transaction t(db());
        const QVariant codes[] = {100, 101, 201, 202, 302, QVariant()};
        for (int i = 0; i < 1500; ++i) {
            const QDate date = QDate(2024, 1, 1).addDays(i * 37 % 1096);
            line(date.toString(Qt::ISODate), (i * 7919 % 100000) / 100.0, codes[i % 6], codes[(i / 6) % 5],
                 i % 17 == 0 ? 1 : 0);
        }
        line(QVariant(), 111, 201, 100);
        for (const QVariant &date : {QVariant(u""_s), QVariant(u"2025/03/04"_s), QVariant(u"2025-03"_s),
                                     QVariant(u"2025-03-31x"_s), QVariant(u"abc"_s), QVariant(20250304),
                                     QVariant(QByteArray("2025-03-05")), QVariant(u"2025-3-05"_s)})
            line(date, 7, 201, 100);
        line(u"2025-03-20"_s, QVariant(), 201, 100);
        line(u"2025-03-21"_s, u"12.5"_s, u"201"_s, 3.7);
        line(u"2025-03-22"_s, 9, 201, 100, QVariant());
        t.commit();
        fold();
    }
    void fold()
    {
        Transaction t(db());
        MasterTotals::Fold(db(), &m_trust);
        t.commit();
    }

private slots:
    void init()
    {
        m_book.open();
        m_trust.forget();
        m_no = 0;
    }
    void cleanup() { m_book.close(); }

    // Sums by stretch from the totals against the lines, for the cuts the
    // figures make: none, months, a closing day, several cuts in one month,
    // the edge of a year, dates outside every line; booked lines or all;
    // with lines another program wrote since the last fold.
    void stretchesAreThoseOfTheLines_data()
    {
        QTest::addColumn<QList<QDate>>("edges");
        QTest::addColumn<bool>("reserved");
        QTest::addColumn<bool>("otherProgram");
        const QList<std::pair<const char *, QList<QDate>>> cuts = {
            {"no cut", {}},
            {"month starts", monthStarts(QDate(2025, 1, 1), 13)},
            {"closing on the 25th", monthStarts(QDate(2024, 12, 1), 13, 26)},
            {"several cuts in one month",
             {QDate(2025, 3, 1), QDate(2025, 3, 10), QDate(2025, 3, 11), QDate(2025, 3, 31), QDate(2025, 4, 1)}},
            {"the end of a year", {QDate(2026, 12, 13), QDate(2027, 1, 1)}},
            {"around every line", {QDate(2000, 1, 1), QDate(2030, 1, 1)}},
        };
        for (const auto &[name, edges] : cuts) {
            QTest::addRow("%s, booked", name) << edges << false << false;
            QTest::addRow("%s, scheduled too", name) << edges << true << false;
            QTest::addRow("%s, another program's lines", name) << edges << false << true;
        }
    }
    void stretchesAreThoseOfTheLines()
    {
        QFETCH(QList<QDate>, edges);
        QFETCH(bool, reserved);
        QFETCH(bool, otherProgram);
        fillBook();
        if (otherProgram) {
            Database other;
            other.open(m_book.path);
            other.exec(u"UPDATE Master SET KINGAKU = KINGAKU + 1 WHERE DATANO % 7 = 0"_s);
            other.exec(u"UPDATE Master SET RECDATE = '2025-03-15' WHERE DATANO % 11 = 0"_s);
            other.exec(u"DELETE FROM Master WHERE DATANO % 13 = 0"_s);
            line(u"2025-03-10"_s, 5000, 202, 302, 0, &other);
            QVERIFY(MasterTotals::LoggedRows(db()) > 0);
        }
        QCOMPARE(describe(fromKept(db(), m_kept, &m_trust, edges, reserved)), describe(fromLines(db(), edges, reserved)));
    }

    // Every kind of write leaves notes the totals take in, whether the writer
    // lets a line a REPLACE pushes out fire its delete trigger (recursive
    // triggers, as this program's connection) or not (as the sqlite3 shell
    // and most programs): the note of such a line waits until the write that
    // pushes it out happens. A change of a column the totals do not depend
    // on leaves none; a write that does not happen leaves a waiting note
    // that counts nothing.
    void everyWriteIsTakenIn_data()
    {
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("notes");
        const QList<std::tuple<const char *, QString, bool, int>> writes = {
            {"insert",
             u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) VALUES (9001, '2025-06-01', 10, 201, 100)"_s,
             false, 1},
            {"amount", u"UPDATE Master SET KINGAKU = 1234.5678 WHERE DATANO = 3"_s, false, 2},
            {"date into another year", u"UPDATE Master SET RECDATE = '2019-02-03' WHERE DATANO = 4"_s, false, 2},
            {"codes", u"UPDATE Master SET KARICODE = 202, KASICODE = NULL WHERE DATANO = 5"_s, false, 2},
            {"scheduled flag", u"UPDATE Master SET RESERVED = 1 WHERE DATANO = 6"_s, false, 2},
            {"the same values again", u"UPDATE Master SET KINGAKU = KINGAKU, RECDATE = RECDATE"_s, false, 0},
            {"a line moved in its day", u"UPDATE Master SET GYONO = 9 WHERE DATANO = 7"_s, false, 0},
            {"delete", u"DELETE FROM Master WHERE DATANO BETWEEN 8 AND 10"_s, false, 3},
            {"insert or replace over a line",
             u"INSERT OR REPLACE INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
             "VALUES (11, '2026-01-01', 99, 101, 302)"_s,
             false, 2},
            {"a line replaced by itself, as the shell writes it", u"REPLACE INTO Master SELECT * FROM Master WHERE DATANO = 14"_s,
             false, 2},
            {"update or replace onto a line", u"UPDATE OR REPLACE Master SET DATANO = 12 WHERE DATANO = 13"_s, false, 1},
            {"update or replace onto a line, with a new amount",
             u"UPDATE OR REPLACE Master SET DATANO = 15, KINGAKU = 1 WHERE DATANO = 16"_s, false, 3},
            {"insert or ignore, ignored",
             u"INSERT OR IGNORE INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
             "VALUES (17, '2026-01-01', 99, 101, 302)"_s,
             false, 1},
            {"update or ignore, ignored", u"UPDATE OR IGNORE Master SET DATANO = 18 WHERE DATANO = 19"_s, false, 1},
            {"a statement that fails on its second row",
             u"INSERT OR FAIL INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
             "VALUES (9002, '2025-06-02', 5, 201, 100), (20, '2025-06-03', 6, 201, 100)"_s,
             true, 2},
            {"a statement that is undone", u"UPDATE Master SET DATANO = 21 WHERE DATANO IN (22, 23)"_s, true, 0},
            {"everything", u"DELETE FROM Master"_s, false, 1513},
        };
        for (const bool recursive : {true, false})
            for (const auto &[name, statement, fails, notes] : writes)
                QTest::addRow("%s, recursive triggers %s", name, recursive ? "on" : "off")
                    << recursive << statement << fails << notes;
    }
    void everyWriteIsTakenIn()
    {
        QFETCH(bool, recursive);
        QFETCH(QString, statement);
        QFETCH(bool, fails);
        QFETCH(int, notes);
        fillBook();
        db().exec(recursive ? u"PRAGMA recursive_triggers = ON"_s : u"PRAGMA recursive_triggers = OFF"_s);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, db().exec(statement));
        else
            db().exec(statement);
        QCOMPARE(MasterTotals::LoggedRows(db()), qint64(notes));
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);
        fold();
        QCOMPARE(MasterTotals::LoggedRows(db()), qint64(0));
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);
    }

    // Folded inside the writing transaction of a connection that has the
    // fold as its commit hook (as the session's has): a commit leaves no
    // note behind, a rollback takes the notes and the fold back alike.
    void foldedWithTheCommit()
    {
        fillBook();
        db().setBeforeCommit([this] { MasterTotals::Fold(db(), &m_trust); });
        const QVariant before = db().scalar(u"SELECT group_concat(KARIGAKU) FROM MasterTotals"_s);
        {
            Transaction t(db());
            line(u"2025-05-05"_s, 500, 201, 100);
            MasterTotals::Fold(db(), &m_trust);
        }
        QCOMPARE(db().scalar(u"SELECT group_concat(KARIGAKU) FROM MasterTotals"_s), before);
        QCOMPARE(MasterTotals::LoggedRows(db()), qint64(0));
        {
            Transaction t(db());
            line(u"2025-05-05"_s, 500, 201, 100);
            t.commit();
        }
        QCOMPARE(MasterTotals::LoggedRows(db()), qint64(0));
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);
        QVERIFY(db().scalar(u"SELECT group_concat(KARIGAKU) FROM MasterTotals"_s) != before);
    }

    // A book made before the totals (or one whose trigger was replaced by
    // someone else's of the same name) gets them, filled from its lines.
    void madeForABookWithout_data()
    {
        QTest::addColumn<QString>("loss");
        QTest::newRow("an earlier version's book")
            << u"DROP TRIGGER MasterTotals_Insert; DROP TRIGGER MasterTotals_Update; DROP TRIGGER MasterTotals_Delete; "
               "DROP TABLE MasterTotals; DROP TABLE MasterTotalsLog"_s;
        QTest::newRow("a trigger of the same name that does nothing")
            << u"DROP TRIGGER MasterTotals_Update; CREATE TRIGGER MasterTotals_Update AFTER UPDATE ON Master "
               "BEGIN SELECT 1; END"_s;
    }
    void madeForABookWithout()
    {
        QFETCH(QString, loss);
        fillBook();
        db().exec(loss);
        db().exec(u"UPDATE Master SET KINGAKU = KINGAKU * 2 WHERE DATANO % 3 = 0"_s);
        TJournalStretches kept(m_kept, &m_trust);
        const QList<QDate> edges = monthStarts(QDate(2025, 1, 1), 13, 26);
        QVERIFY(!kept.Compute(db(), edges, false));
        QVERIFY(MasterTotals::Ensure(db(), &m_trust));
        QVERIFY(MasterTotals::InPlace(db(), &m_trust));
        QCOMPARE(describe(fromKept(db(), m_kept, &m_trust, edges, false)), describe(fromLines(db(), edges, false)));
        QVERIFY(!MasterTotals::Ensure(db(), &m_trust));
    }

    // The whole-file check's part: totals that differ from the lines are
    // made again, and totals that agree are left as they are.
    void checkMendsWhatDiffers()
    {
        fillBook();
        QVERIFY(!MasterTotals::CheckAndMend(db(), &m_trust));
        db().exec(u"UPDATE MasterTotals SET KASIGAKU = KASIGAKU + 1 WHERE KIND = 1 AND PERIOD = 202503"_s);
        db().exec(u"DELETE FROM MasterTotalsLog"_s);
        db().exec(u"INSERT INTO MasterTotals VALUES (0, 1999, 201, 0, 5, 0)"_s);
        QVERIFY(MasterTotals::CountDifferences(db()) > 1);
        QVERIFY(MasterTotals::CheckAndMend(db(), &m_trust));
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);
        QVERIFY(MasterTotals::InPlace(db(), &m_trust));
    }

    // The comparison made in pieces (the check aside of the window reads the
    // journal in stretches of line numbers, each on a connection of its own)
    // finds what CountDifferences finds, for totals that agree and for totals
    // someone changed; until it has ended the totals are not used, and its
    // end makes them again when they differed.
    void comparisonInPiecesFindsWhatCountDifferencesFinds()
    {
        fillBook();
        const qint64 first = db().scalar(u"SELECT MIN(_rowid_) FROM Master"_s).toLongLong();
        const qint64 last = db().scalar(u"SELECT MAX(_rowid_) FROM Master"_s).toLongLong();
        const auto inPieces = [&](int pieces) {
            TMasterTotalsFreshSum sum;
            const qint64 span = last - first + 1;
            for (int i = 0; i < pieces; ++i) {
                TMasterTotalsFreshSum piece;
                piece.addJournal(db(), first + span * i / pieces, first + span * (i + 1) / pieces - 1);
                sum.add(std::move(piece));
            }
            return sum.differences(db());
        };
        for (const int pieces : {1, 2, 3, 7})
            QCOMPARE(inPieces(pieces), 0);
        db().exec(u"UPDATE MasterTotals SET KASIGAKU = KASIGAKU + 1 WHERE KIND = 1 AND PERIOD = 202503"_s);
        db().exec(u"DELETE FROM MasterTotalsLog"_s);
        db().exec(u"INSERT INTO MasterTotals VALUES (0, 1999, 201, 0, 5, 0)"_s);
        const int differences = MasterTotals::CountDifferences(db());
        QVERIFY(differences > 1);
        for (const int pieces : {1, 2, 3, 7})
            QCOMPARE(inPieces(pieces), differences);

        MasterTotals::AwaitComparison(m_trust);
        TJournalStretches kept(m_kept, &m_trust);
        QVERIFY(!kept.Compute(db(), {QDate(2025, 1, 1)}, false));
        QVERIFY(MasterTotals::SettleComparison(db(), m_trust, differences));
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);
        QVERIFY(kept.Compute(db(), {QDate(2025, 1, 1)}, false));
        MasterTotals::AwaitComparison(m_trust);
        QVERIFY(!MasterTotals::SettleComparison(db(), m_trust, 0));
        QVERIFY(MasterTotals::InPlace(db(), &m_trust));
    }

    // While the comparison is awaited the figures read the journal's sum it
    // is made from, as soon as its waiter has it, never the totals (changed
    // here by someone): the lines' own figures, with scheduled lines, undated
    // lines and dates that are not dates where the totals put them; without
    // the sum they are not computed from the totals until the comparison has
    // ended, and the totals made again then give the same.
    void figuresBeforeTheComparisonReadTheJournalsSum()
    {
        fillBook();
        const QList<QDate> edges{QDate(2024, 7, 15), QDate(2025, 1, 1), QDate(2025, 3, 10)};
        db().exec(u"UPDATE MasterTotals SET KASIGAKU = KASIGAKU + 7 WHERE KIND = 1 AND PERIOD = 202406"_s);
        db().exec(u"INSERT INTO MasterTotals VALUES (0, 1999, 201, 0, 5, 0)"_s);
        const int differences = MasterTotals::CountDifferences(db());
        QVERIFY(differences > 1);
        auto sum = std::make_shared<TMasterTotalsFreshSum>();
        // In two pieces, as the check's readers add it up.
        sum->addJournal(db(), 0, 700);
        TMasterTotalsFreshSum rest;
        rest.addJournal(db(), 701, m_no);
        sum->add(std::move(rest));
        QCOMPARE(sum->differences(db()), differences);

        std::shared_ptr<const TMasterTotalsFreshSum> handed;
        int waits = 0;
        m_trust.setJournalSumWaiter([&](Database &, bool wait) {
            waits += wait ? 1 : 0;
            return handed;
        });
        const auto noWaiter = qScopeGuard([this] { m_trust.setJournalSumWaiter({}); });
        MasterTotals::AwaitComparison(m_trust);
        QVERIFY(MasterTotals::FiguresAwaitComparison(db(), &m_trust));
        TKeptStretchRows rows;
        QCOMPARE(describe(fromKept(db(), rows, &m_trust, edges, true)), u"0C@-99=1"_s);
        handed = sum;
        QVERIFY(!MasterTotals::FiguresAwaitComparison(db(), &m_trust));
        for (const bool reserved : {true, false})
            QCOMPARE(describe(fromKept(db(), rows, &m_trust, edges, reserved)), describe(fromLines(db(), edges, reserved)));
        QCOMPARE(waits, 3);

        QVERIFY(MasterTotals::SettleComparison(db(), m_trust, differences));
        QVERIFY(!MasterTotals::FiguresAwaitComparison(db(), &m_trust));
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);
        TKeptStretchRows after;
        QCOMPARE(describe(fromKept(db(), after, &m_trust, edges, true)), describe(fromLines(db(), edges, true)));
        QCOMPARE(waits, 3);
    }

    // Lines appended in bulk leave no note one by one and are added at the
    // end, whatever numbers other lines of the book have; should the
    // transaction be rolled back, the trigger is back too; lines of the
    // numbers there already are counted one by one.
    void appendedLinesAddedAtTheEnd()
    {
        fillBook();
        // Numbered above the lines to come, by another program.
        db().exec(u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                  "VALUES (99999, '2025-02-02', 3, 201, 100)"_s);
        fold();
        {
            Transaction t(db(), Database::TransactionMode::Immediate);
            TMasterTotalsAppend append(db(), &m_trust, m_no + 1, m_no + 400);
            for (int i = 0; i < 400; ++i)
                line(QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate), 100 + i, 201 + i % 2, 100, i % 50 == 0);
            QCOMPARE(MasterTotals::LoggedRows(db()), qint64(0));
            append.finish();
            QVERIFY(MasterTotals::InPlace(db(), &m_trust));
            t.commit();
        }
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);
        {
            Transaction t(db(), Database::TransactionMode::Immediate);
            TMasterTotalsAppend append(db(), &m_trust, m_no + 1, m_no + 1);
            line(u"2025-01-01"_s, 1, 201, 100);
            QVERIFY(!MasterTotals::InPlace(db(), &m_trust));
        }
        QVERIFY(MasterTotals::InPlace(db(), &m_trust));
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);
        {
            Transaction t(db(), Database::TransactionMode::Immediate);
            TMasterTotalsAppend append(db(), &m_trust, m_no + 1, 99999);
            line(u"2025-01-02"_s, 7, 201, 100);
            QVERIFY(MasterTotals::InPlace(db(), &m_trust));
            append.finish();
            MasterTotals::Fold(db(), &m_trust);
            t.commit();
        }
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);
    }

    // Another connection's commit on a book a connection watches has the
    // totals compared with the lines before they are trusted again: a writer
    // with the triggers set aside (the shell's ".dbconfig enable_trigger
    // off") leaves them wrong, the figures then come from the lines, and the
    // watching connection's next commit, or its release of the book, makes
    // them again; a book it cannot write then stays known as apart.
    void anotherWritersWriteIsNoticed()
    {
        fillBook();
        db().setBeforeCommit([this] { MasterTotals::Fold(db(), &m_trust); });
        MasterTotals::Watch(db(), m_trust);
        const QList<QDate> edges = monthStarts(QDate(2025, 1, 1), 13);
        Database other;
        other.open(m_book.path);
        QCOMPARE(sqlite3_db_config(other.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr), SQLITE_OK);
        const auto writeWithoutTriggers = [&] {
            const qint64 notes = MasterTotals::LoggedRows(other);
            other.exec(u"UPDATE Master SET KINGAKU = KINGAKU + 100 WHERE DATANO % 5 = 0"_s);
            QCOMPARE(MasterTotals::LoggedRows(other), notes);
        };

        // A commit of another that the triggers saw is compared and trusted.
        other.exec(u"PRAGMA recursive_triggers = OFF"_s);
        QCOMPARE(sqlite3_db_config(other.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr), SQLITE_OK);
        other.exec(u"REPLACE INTO Master SELECT * FROM Master WHERE DATANO = 40"_s);
        QVERIFY(MasterTotals::InPlace(db(), &m_trust));
        QCOMPARE(sqlite3_db_config(other.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr), SQLITE_OK);

        writeWithoutTriggers();
        QVERIFY(MasterTotals::CountDifferences(db()) > 0);
        QVERIFY(!MasterTotals::InPlace(db(), &m_trust));
        QVERIFY(m_trust.leftApart());
        QVERIFY(!TJournalStretches(m_kept, &m_trust).Compute(db(), edges, false));
        {
            Transaction t(db());
            line(u"2025-05-05"_s, 500, 201, 100);
            t.commit();
        }
        QVERIFY(MasterTotals::InPlace(db(), &m_trust));
        QVERIFY(!m_trust.leftApart());
        QCOMPARE(describe(fromKept(db(), m_kept, &m_trust, edges, false)), describe(fromLines(db(), edges, false)));

        writeWithoutTriggers();
        {
            // A rollback keeps them apart.
            Transaction t(db());
            line(u"2025-05-06"_s, 500, 201, 100);
            MasterTotals::Fold(db(), &m_trust);
        }
        QVERIFY(m_trust.leftApart());
        QVERIFY(MasterTotals::Release(db(), m_trust));
        QVERIFY(!m_trust.leftApart());
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);

        MasterTotals::Watch(db(), m_trust);
        writeWithoutTriggers();
        const int wait = Database::defaultBusyTimeout();
        Database::setDefaultBusyTimeout(50);
        const auto restore = qScopeGuard([wait] { Database::setDefaultBusyTimeout(wait); });
        db().setBusyTimeout(50);
        other.begin(Database::TransactionMode::Exclusive);
        QVERIFY(!MasterTotals::Release(db(), m_trust));
        other.rollback();
        QVERIFY(m_trust.leftApart());
    }

    // A book that cannot be written while it opens (another program holds
    // it) keeps its lines as the source of the figures for the run, and
    // gets its totals at an opening that can write.
    void aBookThatCannotBeWrittenCountsFromItsLines()
    {
        fillBook();
        db().exec(u"DROP TRIGGER MasterTotals_Delete"_s);
        const int wait = Database::defaultBusyTimeout();
        Database::setDefaultBusyTimeout(50);
        const auto restore = qScopeGuard([wait] { Database::setDefaultBusyTimeout(wait); });
        Database opening;
        opening.open(m_book.path);
        {
            Database holder;
            holder.open(m_book.path);
            holder.begin(Database::TransactionMode::Exclusive);
            MasterTotals::Settle(opening, m_trust, false);
            holder.rollback();
        }
        TJournalStretches kept(m_kept, &m_trust);
        QVERIFY(!kept.Compute(opening, {QDate(2025, 1, 1)}, false));
        MasterTotals::Settle(opening, m_trust, false);
        QVERIFY(kept.Compute(opening, {QDate(2025, 1, 1)}, false));
        QCOMPARE(describe(fromKept(opening, m_kept, &m_trust, {QDate(2025, 1, 1)}, false)),
                 describe(fromLines(opening, {QDate(2025, 1, 1)}, false)));
    }
};

QTEST_GUILESS_MAIN(TestMasterTotals)
#include "tst_mastertotals.moc"

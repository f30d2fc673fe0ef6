#include <QtTest>

#include "JournalLine.h"
#include "BookFixture.h"
#include "TestEnv.h"
#include "engine/BookCheck.h"
#include "session/BookCheckRun.h"
#include "session/BookFolders.h"
#include "engine/BookSchema.h"
#include "engine/EngineWindows.h"
#include "engine/JournalRules.h"
#include "engine/MasterTotals.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

namespace {

// A book from the template in the environment with lines in its journal
// (kept in its totals by the template's triggers); its database file.
QString bookWithLines(TestEnv &env, int lines)
{
    const QString folder = env.path(u"book"_s);
    QDir().mkpath(folder);
    if (!CreateBookFromTemplate(TEngineWindows::none(), folder))
        return QString();
    const QString path = folder + u"/PomuZenitData.db"_s;
    Database db;
    db.open(path);
    Transaction t(db);
    AddBareCategories(db, {201, 202, 203, 204, 205, 206, 207});
    db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE, RESERVED) "
            "SELECT i, date('2004-01-01', '+' || (i % 7000) || ' days'), i % 977, 201 + i % 7, 100, i % 13 = 0 FROM n"_s
                .arg(lines));
    MasterTotals::Fold(db, nullptr);
    t.commit();
    return path;
}

// Whether another connection may write into the book right now.
bool writable(const QString &path)
{
    Database db;
    db.open(path);
    db.setBusyTimeout(0);
    try {
        db.exec(u"UPDATE Memo SET MEMO = MEMO WHERE 0"_s);
        db.exec(u"BEGIN IMMEDIATE"_s);
        db.exec(u"ROLLBACK"_s);
        return true;
    } catch (const EDatabaseError &e) {
        if (!e.isBusy())
            throw;
        return false;
    }
}

} // namespace

// The check after an unclean end on its own connection: it reads a book made
// from the template and finds it sound, finds a damaged index, and refuses a
// key that does not open the book with the engine's error rather than calling
// the book sound. The records of the schema, which the engine's check passes,
// are read again; the check aside of the window finds what the check does and
// compares the kept totals, keeping writers out until its verdict (and after
// one of damage, until it is let go); of the tables a book lacks only those
// without the user's entries are made again.
class TestBookCheck : public QObject
{
    Q_OBJECT

private slots:
    void soundDamagedAndLocked()
    {
        TestEnv env;
        const QString folder = env.path(QStringLiteral("book"));
        QDir().mkpath(folder);
        QVERIFY(CreateBookFromTemplate(TEngineWindows::none(), folder));
        const QString path = folder + QStringLiteral("/PomuZenitData.db");
        qint64 root = 0, pageSize = 0;
        {
            Database db;
            db.open(path);
            db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                   "INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                                   "SELECT i, date('2024-01-01', '+' || (i % 300) || ' days'), i, 107, 100 FROM n"));
            root = db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Master_RECDATE'"))
                       .toLongLong();
            pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        }
        QCOMPARE(CheckBookIntegrity(TEngineWindows::none(), path, QString()), QStringList{QStringLiteral("ok")});

        bool refused = false;
        try {
            CheckBookIntegrity(TEngineWindows::none(), path, QStringLiteral("not the key"));
        } catch (const EDatabaseError &) {
            refused = true;
        }
        QVERIFY(refused);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek((root - 1) * pageSize + 20));
        file.write(QByteArray(200, char(0xff)));
        file.close();
        const QStringList problems = CheckBookIntegrity(TEngineWindows::none(), path, QString());
        QVERIFY(!problems.isEmpty());
        QVERIFY(problems != QStringList{QStringLiteral("ok")});
    }

    // A book of many megabytes: the check waits for the sweep that reads the
    // file ahead of it, and still ends and reads the right bytes, so a page
    // damaged at the far end of the file is found.
    void damageAtTheEndOfALargeBook()
    {
        TestEnv env;
        const QString folder = env.path(QStringLiteral("book"));
        QDir().mkpath(folder);
        QVERIFY(CreateBookFromTemplate(TEngineWindows::none(), folder));
        const QString path = folder + QStringLiteral("/PomuZenitData.db");
        qint64 pageSize = 0;
        {
            Database db;
            db.open(path);
            db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120000) "
                                   "INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                                   "SELECT i, date('2004-01-01', '+' || (i % 7000) || ' days'), i, 107, 100 FROM n"));
            pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        }
        const qint64 size = QFileInfo(path).size();
        QVERIFY2(size > 4 * (1 << 20), qPrintable(QString::number(size)));
        QCOMPARE(CheckBookIntegrity(TEngineWindows::none(), path, QString()), QStringList{QStringLiteral("ok")});

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(size - pageSize));
        file.write(QByteArray(8, char(0xff)));
        file.close();
        const QStringList problems = CheckBookIntegrity(TEngineWindows::none(), path, QString());
        QVERIFY(!problems.isEmpty());
        QVERIFY(problems != QStringList{QStringLiteral("ok")});
    }

    // One bit flipped in the schema, as found in an archive a restore said
    // it had finished: the engine here reads every row and its own checks
    // pass the book, which a later engine refuses whole. The check names it.
    void schemaRecordsAreChecked_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("said");
        QTest::newRow("the name in its record")
            << QByteArray("Master_RECDATE") << 1
            << u"家計簿の定義「Mcster_RECDATE」が壊れています（定義文の名前は「Master_RECDATE」です）。"_s;
        QTest::newRow("the name in its statement")
            << QByteArray("INDEX \"Master_RECDATE\"") << 8
            << u"家計簿の定義「Master_RECDATE」が壊れています（定義文の名前は「Mcster_RECDATE」です）。"_s;
        QTest::newRow("its table in its record")
            << QByteArray("Master_RECDATEMaster") << 15
            << u"家計簿の定義「Master_RECDATE」が壊れています（表「Mcster」が定義文の「Master」と違います）。"_s;
        // This one the engine itself refuses as it reads the schema.
        QTest::newRow("its statement")
            << QByteArray("(RECDATE)") << 8 << u"家計簿のデータベースが壊れています。"_s;
    }
    void schemaRecordsAreChecked()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, offset);
        QFETCH(QString, said);
        TestEnv env;
        const QString path = bookWithLines(env, 100);
        QVERIFY(!path.isEmpty());
        QCOMPARE(CheckBookIntegrity(TEngineWindows::none(), path, QString(), CipherSettings(), true), QStringList{u"ok"_s});
        BookFixture::flipBitInSchema(path, "indexMaster_RECDATEMaster", text, offset);
        for (const bool whole : {false, true}) {
            QStringList problems;
            try {
                problems = CheckBookIntegrity(TEngineWindows::none(), path, QString(), CipherSettings(), whole);
            } catch (const EDatabaseError &e) {
                problems << e.message();
            }
            QVERIFY2(!problems.isEmpty() && problems.first().startsWith(said), qPrintable(problems.join(u'\n')));
        }
    }

    // A book as the opening leaves it (the kept totals and the journal's
    // rules in place) holds only the program's own statements, which the
    // check need not make again; a statement of the user's own is looked at
    // and passes when it is sound.
    void programsOwnSchemaIsKnown()
    {
        TestEnv env;
        const QString path = bookWithLines(env, 10);
        QVERIFY(!path.isEmpty());
        Database db;
        db.open(path);
        TKeptTotalsTrust trust;
        MasterTotals::Settle(db, trust, true);
        EnsureJournalBookRules(db);
        QVERIFY(MasterTotals::InPlace(db, &trust));
        QVERIFY(SchemaIsTheProgramsOwn(db));
        db.exec(u"CREATE VIEW Spending AS SELECT RECDATE, KINGAKU FROM Master"_s);
        QVERIFY(!SchemaIsTheProgramsOwn(db));
        QCOMPARE(SchemaRecordProblems(db), QStringList());
    }

    // The check aside of the window: a sound book with its totals as its
    // lines say, the same with totals someone changed, a row that does not
    // read. A long journal is read in stretches on threads of their own.
    void checkAsideFindsWhatTheCheckFinds_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("harm");
        QTest::newRow("sound") << 3000 << QString();
        QTest::newRow("totals changed") << 3000 << u"totals"_s;
        QTest::newRow("totals changed, long journal") << 250000 << u"totals"_s;
        QTest::newRow("a row that does not read") << 3000 << u"row"_s;
        QTest::newRow("an index name") << 3000 << u"schema"_s;
    }
    void checkAsideFindsWhatTheCheckFinds()
    {
        QFETCH(int, lines);
        QFETCH(QString, harm);
        TestEnv env;
        const QString path = bookWithLines(env, lines);
        QVERIFY(!path.isEmpty());
        int differences = 0;
        if (harm == u"totals"_s) {
            Database db;
            db.open(path);
            db.exec(u"UPDATE MasterTotals SET KARIGAKU = KARIGAKU + 1 WHERE KIND = 1 AND PERIOD = 200403"_s);
            db.exec(u"DELETE FROM MasterTotals WHERE KIND = 0 AND PERIOD = 2019"_s);
            differences = MasterTotals::CountDifferences(db);
            QVERIFY(differences > 2);
        } else if (harm == u"row"_s) {
            BookFixture::makeRowUnreadable(path, true);
        } else if (harm == u"schema"_s) {
            BookFixture::flipBitInIndexName(path);
        }
        std::atomic<int> ends{0};
        TBookCheckRun run(path, QString(), CipherSettings(), [&ends] { ++ends; });
        // While it reads, no one writes into the book: a save waits for the
        // verdict (another connection that would not wait is refused). A
        // sound book lets the writers in a moment before its verdict is
        // told, once the journal is read whole.
        int refused = 0;
        bool wroteDuringTheCheck = false;
        const TBookCheckVerdict verdict = run.wait([&](int) {
            const bool wrote = writable(path);
            wroteDuringTheCheck = wroteDuringTheCheck || (wrote && !run.ended() && !run.journalSum());
            refused += wrote ? 0 : 1;
        });
        QTRY_COMPARE(ends.load(), 1);
        QVERIFY(!wroteDuringTheCheck);
        if (lines > 100000)
            QVERIFY(refused > 0);
        QCOMPARE(verdict.sound(), harm.isEmpty() || harm == u"totals"_s);
        if (harm == u"row"_s)
            QVERIFY2(verdict.rows.join(u' ').startsWith(u"Master: "_s), qPrintable(verdict.detail()));
        else if (harm == u"schema"_s)
            QVERIFY2(verdict.detail().contains(u"Mcster_RECDATE"_s), qPrintable(verdict.detail()));
        else
            QCOMPARE(verdict.totalsDifferences, differences);
        // A sound book takes writes again at once; a damaged one only once
        // the check is let go.
        QCOMPARE(writable(path), verdict.sound());
        run.release();
        QTRY_VERIFY(writable(path));
    }

    // Of the tables a book lacks, only those that hold nothing the user
    // entered are made again: the counters (set past the numbers in use)
    // and the fixed list of numbers. A lost journal, category list, diary
    // and the rest are named, never made again empty.
    void onlyTablesWithoutEntriesAreMadeAgain()
    {
        TestEnv env;
        const QString path = bookWithLines(env, 50);
        QVERIFY(!path.isEmpty());
        Database db;
        db.open(path);
        QStringList expectLost;
        for (const TableDef &t : BookSchema::tables()) {
            db.exec(u"DROP TABLE \"%1\""_s.arg(t.name));
            if (t.name != u"AutoInc"_s && t.name != u"Number"_s)
                expectLost << t.fileName;
        }
        QCOMPARE(MissingEntryTables(db), expectLost);
        QCOMPARE(RecreateMissingTables(db), (QStringList{u"AutoInc.db"_s, u"Number.db"_s}));
        QCOMPARE(MissingEntryTables(db), expectLost);
        QVERIFY(!db.tableExists(u"Master"_s));
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM Number"_s).toInt(), 3);
    }
};

QTEST_MAIN(TestBookCheck)
#include "tst_bookcheck.moc"

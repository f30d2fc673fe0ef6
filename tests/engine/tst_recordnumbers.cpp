#include <iostream>
#include <string>

#include <QtTest>

#include "JournalLine.h"
#include "BookFixture.h"
#include "TestEnv.h"
#include "engine/BookSchema.h"
#include "engine/RecordNumbers.h"
#include "platform/db/Database.h"
#include "platform/db/JournalRuleNames.h"

using namespace Qt::StringLiterals;

namespace {

const char *const HelperFlag = "--take-numbers";

// The second process of the concurrency test: opens the book, waits for "go" on
// its input so that both processes start taking together, then takes count numbers
// and writes each one (or "x" for a failed take) on a line of its own.
int takeNumbersHelper(const QString &path, int count)
{
    Database db;
    db.open(path);
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    for (int i = 0; i < count; ++i) {
        try {
            std::cout << RecordNumbers::GetNewDataNo(db, u"Master.DB"_s) << '\n';
        } catch (const ERecordNumberError &) {
            std::cout << "x\n";
        }
    }
    std::cout.flush();
    return 0;
}

} // namespace

class TestRecordNumbers : public QObject
{
    Q_OBJECT

    BookFixture::SeedBook m_book;
    Database &m_db = m_book.db;

    int maxNo(const QString &name)
    {
        const QVariant v = m_db.scalar(u"SELECT MAXNO FROM AutoInc WHERE NAME = ?"_s, {name});
        return v.isValid() ? v.toInt() : -1;
    }

private slots:
    void init() { m_book.open(BookSchema::databaseFileName()); }
    void cleanup() { m_book.close(); }

    void counters()
    {
        // A counter with no row starts at 1 and gets its row.
        QCOMPARE(maxNo(u"master.db"_s), -1);
        QCOMPARE(RecordNumbers::GetNewDataNo(m_db, u"Master.DB"_s), 1);
        QCOMPARE(maxNo(u"master.db"_s), 1);
        // The name is taken in any case.
        QCOMPARE(RecordNumbers::GetNewDataNo(m_db, u"master.db"_s), 2);
        QCOMPARE(RecordNumbers::GetNewDataNo(m_db, u"MASTER.DB"_s), 3);
        // Counters are independent; the new book numbers user categories from 101.
        QCOMPARE(RecordNumbers::GetNewDataNo(m_db, u"Himoku.db"_s), 101);
        QCOMPARE(RecordNumbers::GetNewDataNo(m_db, u"receiptno"_s), 1);
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM AutoInc WHERE NAME = 'master.db'"_s).toInt(), 1);

        RecordNumbers::SetDataNo(m_db, u"Master.DB"_s, 500);
        QCOMPARE(RecordNumbers::GetNewDataNo(m_db, u"master.db"_s), 501);
        RecordNumbers::SetDataNo(m_db, u"DateList.db"_s, 7); // a missing row is made
        QCOMPARE(maxNo(u"datelist.db"_s), 7);
        QCOMPARE(RecordNumbers::GetNewDataNo(m_db, u"DateList.db"_s), 8);
    }

    // Numbers written without the counter (a line typed on the SQL page, a
    // slip number or a category another program wrote): the next number
    // lies above every one in use, whatever the counter says.
    void aboveEveryNumberInUse_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<int>("next");
        const QString line = u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                             "VALUES (%1, '2026-01-05', 1, 107, 100)"_s;
        QTest::newRow("a line above the counter") << line.arg(900) << u"Master.DB"_s << 901;
        QTest::newRow("a line with the counter's next number") << line.arg(11) << u"Master.DB"_s << 12;
        QTest::newRow("a line below the counter") << line.arg(5) << u"Master.DB"_s << 11;
        QTest::newRow("a slip of the journal")
            << u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE, RECEIPTNO) "
               "VALUES (3, '2026-01-05', 1, 107, 100, 77)"_s
            << u"receiptno"_s << 78;
        QTest::newRow("a slip of a scheduled card")
            << u"INSERT INTO ReserveList (DATANO, RECEIPTNO) VALUES (1, 300)"_s << u"receiptno"_s << 301;
        QTest::newRow("a text for a slip number")
            << u"INSERT INTO ReserveList (DATANO, RECEIPTNO) VALUES (1, 'abc')"_s << u"receiptno"_s << 11;
        QTest::newRow("a category") << u"INSERT INTO Himoku (CODE, NAME) VALUES (250, 'x')"_s << u"Himoku.db"_s
                                    << 251;
    }
    void aboveEveryNumberInUse()
    {
        QFETCH(QString, written);
        QFETCH(QString, counter);
        QFETCH(int, next);
        RecordNumbers::SetDataNo(m_db, counter, 10);
        AddBareCategories(m_db, {107});
        m_db.exec(written);
        QCOMPARE(RecordNumbers::GetNewDataNo(m_db, counter), next);
        QCOMPARE(maxNo(counter.toLower()), next);
    }

    // Numbers never wrap: a number in use at the top of what the program
    // can number (or one an earlier version let in beyond it) leaves none to
    // give, and a run of numbers
    // that would pass the top is not given at all. Said in Japanese with
    // what ran out and what to do; the counter stays.
    void numbersRunOut_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("first"); // 0: none given
        QTest::addColumn<QString>("said");
        const QString line = u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                             "VALUES (%1, '2026-01-05', 1, 107, 100)"_s;
        const QString lines = u"明細の番号（DATANO）が、このプログラムで扱える上限の 2147483647 に達しています。"_s;
        QTest::newRow("a line at the top") << line.arg(2147483647) << u"Master.DB"_s << 1 << 0 << lines;
        QTest::newRow("a line of an earlier version beyond it")
            << line.arg(u"9223372036854775807"_s) << u"Master.DB"_s << 1 << 0 << lines;
        QTest::newRow("an import's lines that would pass it")
            << line.arg(2147483640) << u"Master.DB"_s << 8 << 0
            << u"明細の番号（DATANO）は、8 件分を付けると、このプログラムで扱える上限の 2147483647 を超えます。"_s;
        QTest::newRow("an import's lines up to it")
            << line.arg(2147483640) << u"Master.DB"_s << 7 << 2147483641 << QString();
        QTest::newRow("a slip at the top")
            << u"INSERT INTO ReserveList (DATANO, RECEIPTNO) VALUES (1, 2147483647)"_s << u"receiptno"_s << 1 << 0
            << u"伝票の番号（RECEIPTNO）が、このプログラムで扱える上限の 2147483647 に達しています。"_s;
        QTest::newRow("a category at the top of what pages read")
            << u"INSERT INTO Himoku (CODE, NAME) VALUES (32767, 'x')"_s << u"Himoku.db"_s << 1 << 0
            << u"費目・口座の番号（CODE）が、このプログラムで扱える上限の 32767 に達しています。"_s;
    }
    void numbersRunOut()
    {
        QFETCH(QString, written);
        QFETCH(QString, counter);
        QFETCH(int, count);
        QFETCH(int, first);
        QFETCH(QString, said);
        RecordNumbers::SetDataNo(m_db, counter, 10);
        // As an earlier version's book, which had none of the rules on
        // numbers.
        for (const QString &rule : JournalRuleNames::triggers())
            m_db.exec(u"DROP TRIGGER IF EXISTS %1"_s.arg(rule));
        AddBareCategories(m_db, {107});
        m_db.exec(written);
        const int before = maxNo(counter.toLower());
        try {
            QCOMPARE(RecordNumbers::GetNewDataNos(m_db, counter, count), first);
            QVERIFY2(first, "numbers beyond the range were given");
            QCOMPARE(maxNo(counter.toLower()), first + count - 1);
        } catch (const ERecordNumberError &e) {
            QVERIFY2(!first, qPrintable(e.message()));
            QVERIFY2(e.message().startsWith(u"データ番号を取得できません。\r"_s + said), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"データ管理の「データを一括修正」の「SQL」で"_s), qPrintable(e.message()));
            QCOMPARE(maxNo(counter.toLower()), before);
        }
    }

    // A counter at the top (it gave the top number, or another program set
    // it there or beyond) while no row holds a number that high: the numbers
    // above the highest a row holds are given, and the counter follows; the
    // message of a run-out names what blocks, never the counter.
    void counterAtTheTopGivesWhatNoRowHolds_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<qint64>("top");
        QTest::addColumn<int>("next");
        QTest::newRow("lines") << u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                                  "VALUES (41, '2026-01-05', 1, 107, 100)"_s
                               << u"Master.DB"_s << qint64(2147483647) << 42;
        QTest::newRow("lines, counter past the engine's top")
            << u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) VALUES (41, '2026-01-05', 1, 107, "
               "100)"_s
            << u"Master.DB"_s << qint64(9223372036854775807) << 42;
        QTest::newRow("categories") << u"INSERT INTO Himoku (CODE, NAME) VALUES (250, 'x')"_s << u"Himoku.db"_s
                                    << qint64(32767) << 251;
        QTest::newRow("slips") << u"INSERT INTO ReserveList (DATANO, RECEIPTNO) VALUES (1, 77)"_s << u"receiptno"_s
                               << qint64(2147483647) << 78;
        QTest::newRow("budgets, not numbered by a key")
            << u"INSERT INTO Yosan (DATANO, RECDATE, HIMOKUCODE, KINGAKU) VALUES (9, '2026-01-01', 107, 1)"_s
            << u"Yosan.db"_s << qint64(2147483647) << 10;
    }
    void counterAtTheTopGivesWhatNoRowHolds()
    {
        QFETCH(QString, written);
        QFETCH(QString, counter);
        QFETCH(qint64, top);
        QFETCH(int, next);
        RecordNumbers::SetDataNo(m_db, counter, 10);
        AddBareCategories(m_db, {107});
        m_db.exec(written);
        Statement atTheTop(m_db, u"UPDATE AutoInc SET MAXNO = ? WHERE NAME = ?"_s);
        atTheTop.bind(1, top);
        atTheTop.bind(2, counter.toLower());
        atTheTop.exec();
        QCOMPARE(RecordNumbers::GetNewDataNo(m_db, counter), next);
        QCOMPARE(maxNo(counter.toLower()), next);
        QCOMPARE(RecordNumbers::GetNewDataNo(m_db, counter), next + 1);
    }

    // Taken inside the caller's transaction, a number goes with it.
    void insideCallerTransaction()
    {
        m_db.begin();
        QCOMPARE(RecordNumbers::GetNewDataNo(m_db, u"Master.DB"_s), 1);
        QVERIFY(m_db.inTransaction());
        m_db.rollback();
        QCOMPARE(maxNo(u"master.db"_s), -1);
        m_db.begin();
        QCOMPARE(RecordNumbers::GetNewDataNo(m_db, u"Master.DB"_s), 1);
        m_db.commit();
        QCOMPARE(maxNo(u"master.db"_s), 1);
    }

    void missingCounterTableIsAnEngineError()
    {
        m_db.exec(u"DROP TABLE AutoInc"_s);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, RecordNumbers::GetNewDataNo(m_db, u"Master.DB"_s));
    }

    // Another connection holds the book: every try fails, the caller gets the
    // fixed message after the tries, and nothing of the tries is left behind.
    void busyBookExhaustsTheTries()
    {
        RecordNumbers::SetDataNo(m_db, u"Master.DB"_s, 41);
        m_db.setBusyTimeout(1234);
        Database other;
        other.open(m_book.path);
        other.begin(Database::TransactionMode::Exclusive);

        QElapsedTimer timer;
        timer.start();
        try {
            RecordNumbers::GetNewDataNo(m_db, u"Master.DB"_s);
            QFAIL("a number was taken from a busy book");
        } catch (const ERecordNumberError &e) {
            QVERIFY2(
                e.message().startsWith(u"データ番号を取得できません。\r家計簿をほかのプログラムが書き込んでいる間は"_s),
                qPrintable(e.message()));
        }
        // 20 tries with 50 ms after each failed one but the last.
        QVERIFY(timer.elapsed() >= (RecordNumbers::Tries - 1) * RecordNumbers::RetryDelayMs);
        try {
            RecordNumbers::SetDataNo(m_db, u"Master.DB"_s, 90);
            QFAIL("a counter was set on a busy book");
        } catch (const ERecordNumberError &e) {
            QCOMPARE(e.message(), u"データ番号を設定できません"_s);
        }
        QVERIFY(!m_db.inTransaction());
        QCOMPARE(m_db.scalar(u"PRAGMA busy_timeout"_s).toInt(), 1234);

        other.rollback();
        QCOMPARE(RecordNumbers::GetNewDataNo(m_db, u"Master.DB"_s), 42);
    }

    // Two processes take numbers from one counter at the same time: no number is
    // given twice, and every number given is counted.
    void concurrentProcessesNeverShareANumber()
    {
        const int count = 300;
        QProcess helper;
        helper.start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(HelperFlag), m_book.path, QString::number(count)});
        QVERIFY(helper.waitForStarted());

        Database own;
        own.open(m_book.path);
        // Both start together: the helper has its book open and waits for "go".
        QTRY_VERIFY_WITH_TIMEOUT(helper.canReadLine() || helper.waitForReadyRead(100), 30000);
        QCOMPARE(helper.readLine().trimmed(), QByteArray("ready"));
        helper.write("go\n");
        QVERIFY(helper.waitForBytesWritten());
        QList<int> mine;
        for (int i = 0; i < count; ++i) {
            try {
                mine << RecordNumbers::GetNewDataNo(own, u"Master.DB"_s);
            } catch (const ERecordNumberError &) {
                // A try-out under heavy contention is allowed; a shared number is not.
            }
        }
        QVERIFY(helper.waitForFinished(120000));
        QCOMPARE(helper.exitCode(), 0);

        QList<int> theirs;
        for (const QByteArray &line : helper.readAllStandardOutput().split('\n')) {
            bool ok = false;
            const int n = line.trimmed().toInt(&ok);
            if (ok)
                theirs << n;
        }
        QVERIFY(!mine.isEmpty());
        QVERIFY(!theirs.isEmpty());
        QVERIFY(std::is_sorted(mine.begin(), mine.end()));
        QVERIFY(std::is_sorted(theirs.begin(), theirs.end()));

        QSet<int> all(mine.begin(), mine.end());
        for (int n : theirs)
            QVERIFY2(!all.contains(n), qPrintable(u"number %1 given twice"_s.arg(n)));
        all.unite(QSet<int>(theirs.begin(), theirs.end()));
        const int given = int(mine.size() + theirs.size());
        QCOMPARE(int(all.size()), given);
        QCOMPARE(maxNo(u"master.db"_s), given);
        QCOMPARE(*std::max_element(all.begin(), all.end()), given);
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], HelperFlag) == 0)
        return takeNumbersHelper(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    QCoreApplication app(argc, argv);
    TestRecordNumbers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordnumbers.moc"

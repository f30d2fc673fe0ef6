#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QtTest>

#include "TestEnv.h"
#include "engine/EngineWindows.h"
#include "session/DatModBackUp.h"
#include "session/DatModLock.h"
#include "engine/DatModSchema.h"

// Automatic backup generations and the book lock file: the two pieces of the
// session that work on plain files.
class TestDatModBackUp : public QObject
{
    Q_OBJECT

private:
    static void writeText(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    static QByteArray readText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void rotation_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("before");   // contents of generations 1.. before
        QTest::addColumn<QStringList>("after");    // contents of generations 1.. after

        QTest::newRow("full set shifts, oldest dropped")
            << 3 << QStringList{"a", "b", "c"} << QStringList{"new", "a", "b", "<missing>"};
        QTest::newRow("one generation moves to two")
            << 3 << QStringList{"a"} << QStringList{"new", "a", "<missing>"};
        QTest::newRow("first backup") << 10 << QStringList{} << QStringList{"new", "<missing>"};
        QTest::newRow("count one keeps only the new") << 1 << QStringList{"a"} << QStringList{"new", "<missing>"};
        QTest::newRow("count zero writes nothing") << 0 << QStringList{"a"} << QStringList{"a", "<missing>"};
    }

    void rotation()
    {
        QFETCH(int, count);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        TestEnv env;
        const QString folder = env.path("AutoBackUp");
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < before.size(); ++i)
            writeText(folder + "/家計簿1_" + QString::number(i + 1) + ".pbk", before[i].toUtf8());
        // Another book's generations are never touched.
        writeText(folder + "/家計簿10_1.pbk", "other");

        QString error;
        const bool ok = WriteBackUpGeneration(folder, QStringLiteral("家計簿1"), count,
                                              [](const QString &file, QString *) {
                                                  QFile f(file);
                                                  return f.open(QIODevice::WriteOnly) && f.write("new") == 3;
                                              },
                                              &error);
        QVERIFY2(ok, qPrintable(error));
        for (int i = 0; i < after.size(); ++i)
            QCOMPARE(readText(folder + "/家計簿1_" + QString::number(i + 1) + ".pbk"), after[i].toUtf8());
        QCOMPARE(readText(folder + "/家計簿10_1.pbk"), QByteArray("other"));
        // Nothing half-written is left behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(".part").size(), 0);
    }

    void failedWriteKeepsGenerations()
    {
        TestEnv env;
        const QString folder = env.path("AutoBackUp");
        QVERIFY(QDir().mkpath(folder));
        writeText(folder + "/B_1.pbk", "a");
        writeText(folder + "/B_2.pbk", "b");
        QString error;
        const bool ok = WriteBackUpGeneration(folder, "B", 2,
                                              [](const QString &file, QString *why) {
                                                  writeText(file, "half"); // a partial archive
                                                  *why = QStringLiteral("ディスクがいっぱいです");
                                                  return false;
                                              },
                                              &error);
        QVERIFY(!ok);
        QCOMPARE(error, QStringLiteral("ディスクがいっぱいです"));
        QCOMPARE(readText(folder + "/B_1.pbk"), QByteArray("a"));
        QCOMPARE(readText(folder + "/B_2.pbk"), QByteArray("b"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
    }

    void missingFolderIsCreated()
    {
        TestEnv env;
        const QString folder = env.path("a/b/AutoBackUp");
        QVERIFY(WriteBackUpGeneration(folder, "B", 5, [](const QString &file, QString *) {
            writeText(file, "x");
            return true;
        }));
        QCOMPARE(readText(folder + "/B_1.pbk"), QByteArray("x"));
    }

    void lockSharedAndExclusive()
    {
        TestEnv env;
        const QString book = env.path("book");
        QVERIFY(QDir().mkpath(book));
        TDatModLock first, second;
        QVERIFY(first.acquireShared(book));
        QVERIFY(QFile::exists(book + "/PomuZenitData.lck"));
        // Two openers share the book.
        QVERIFY(second.acquireShared(book));
        // Neither can repair while the other has it open, and both keep their share.
        QVERIFY(!first.tryExclusive());
        QVERIFY(first.isHeld());
        QVERIFY(!first.isExclusive());
        second.release();
        QVERIFY(first.tryExclusive());
        // While one repairs, a second opener cannot get exclusive access either.
        TDatModLock third;
        first.makeShared();
        QVERIFY(third.acquireShared(book));
        QVERIFY(!third.tryExclusive());
        first.release();
        QVERIFY(third.tryExclusive());
        third.release();
        // The lock file stays: it is never deleted while someone could lock it.
        QVERIFY(QFile::exists(book + "/PomuZenitData.lck"));
    }

    // The book archived as found while this process still reads it: the
    // engine's read lock on the file is still held afterwards, so another
    // program cannot write under a reading that has not ended.
    void archiveOfAnOpenBookKeepsTheEnginesLocks()
    {
        TestEnv env;
        const QString folder = env.path("book");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u'/' + DatModSchema::databaseFileName();
        Database db;
        db.open(path, QString(), true);
        db.exec("CREATE TABLE t(x)");
        db.exec("INSERT INTO t VALUES(1)");
        db.begin();
        QCOMPARE(db.scalar("SELECT count(*) FROM t").toInt(), 1);
        QVERIFY(WriteBookArchive(TEngineWindows::none(), env.path("found.pbk"), folder, "B", nullptr, QString(), db.handle()));
        QVERIFY(QFileInfo(env.path("found.pbk")).size() > 0);
        // Another process asks whether it could take the write lock over the
        // range the engine's readers hold.
        const QByteArray file = QFile::encodeName(path);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(file.constData(), O_RDWR);
            struct flock probe{};
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            probe.l_start = 0x40000002;
            probe.l_len = 510;
            ::_exit(fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the engine's read lock was dropped by the archive");
        db.rollback();
    }

    void lockInReadOnlyFolderFails()
    {
        TestEnv env;
        TDatModLock lock;
        QVERIFY(!lock.acquireShared(env.path("does/not/exist")));
        QVERIFY(!lock.isHeld());
    }
};

QTEST_GUILESS_MAIN(TestDatModBackUp)
#include "tst_datmodbackup.moc"

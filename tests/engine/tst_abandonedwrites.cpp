#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include "BookFixture.h"
#include "KeptCopyCheck.h"
#include "TestEnv.h"
#include "engine/EngineWindows.h"
#include "engine/BackUp.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "session/DatModBackUp.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/prompt/DialogScript.h"
#include "platform/system/FileOps.h"

using namespace Qt::StringLiterals;

namespace {

const QString Name = u"家計簿"_s;

// The child's work, until it is killed: automatic generations written one
// after another as the close writes them, or an archive restored over the
// book again and again as the backup form restores it.
[[noreturn]] void writeUntilKilled(TDatMod &dm, QString folder, const QString &archive, int report)
{
    DialogScript::start();
    if (!dm.OpenDataFolder(Name, folder))
        ::_exit(2);
    dm.CloseData(false);
    const char started = 's';
    if (::write(report, &started, 1) != 1)
        ::_exit(3);
    for (;;) {
        if (archive.isEmpty()) {
            if (!dm.WriteAutoBackUp())
                ::_exit(4);
            continue;
        }
        TBackUp restore(TEngineWindows::none());
        SetUpQuietBookRestore(restore, archive, folder);
        if (!restore.Restore())
            ::_exit(5);
    }
}

} // namespace

// Automatic backups and restores killed at random moments leave the hidden
// temporary files of their writes beside what they wrote; the next start
// removes them before the book is shown, and only them: files of the user's
// with names like them stay.
class TestAbandonedWrites : public QObject, private BookFixture::BookPlace
{
    Q_OBJECT

private slots:
    void init() { openPlace(); }
    void cleanup() { closePlace(); }

    void nextStartRemovesWhatKilledWritesLeft_data()
    {
        QTest::addColumn<bool>("restoring");
        QTest::newRow("automatic backup") << false;
        QTest::newRow("restore") << true;
    }
    void nextStartRemovesWhatKilledWritesLeft()
    {
        QFETCH(bool, restoring);
        book().reg->WriteIntegerAndUpdate(u"BackUp"_s, u"AutoBackUpCount"_s, 3);
        const QString folder = makeBook(Name);
        QVERIFY(!folder.isEmpty());
        const QString generations = dm->AutoBackUpFolder();
        QDir().mkpath(generations);
        const QString archive = restoring ? env->path(u"book.pbk"_s) : QString();
        if (restoring)
            QVERIFY(WriteBookArchive(TEngineWindows::none(), archive, folder, Name));
        const QStringList usersOwn{generations + u"/.家計簿_1.pbk.old"_s, generations + u"/家計簿_1.pbk.part"_s,
                                   generations + u"/.rekey-notes"_s, folder + u"/.PomuZenitData.ini.bak"_s,
                                   folder + u"/.memo"_s};
        int usersHidden = 0;
        for (const QString &file : usersOwn) {
            QVERIFY(TestEnv::writeFile(file, "the user's"));
            usersHidden += QFileInfo(file).fileName().startsWith(u'.');
        }

        QRandomGenerator random(1212);
        QElapsedTimer wall;
        wall.start();
        int kills = 0, leftBehind = 0;
        // Until some kill has left something for the start to remove (most
        // fall where nothing is half written), within bounds.
        while (kills < 60 && (kills < 8 || wall.elapsed() < 6000 || leftBehind == 0)) {
            int pipeEnds[2];
            QCOMPARE(::pipe(pipeEnds), 0);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(pipeEnds[0]);
                writeUntilKilled(*dm, folder, archive, pipeEnds[1]);
            }
            ::close(pipeEnds[1]);
            pollfd started{pipeEnds[0], POLLIN, 0};
            char byte = 0;
            const bool running = ::poll(&started, 1, 20000) == 1 && ::read(pipeEnds[0], &byte, 1) == 1;
            ::close(pipeEnds[0]);
            if (running)
                QThread::usleep(random.bounded(5000, 60000));
            ::kill(pid, SIGKILL);
            int status = 0;
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            QVERIFY2(running && WIFSIGNALED(status), "the writing child ended by itself");
            ++kills;
            // The copy a close packs from, in the temporary folder.
            const QStringList copies = QDir(QDir::tempPath()).entryList({u"pomu-snapshot-*"_s}, QDir::Files);
            const QStringList left = KeptCopyCheck::leftovers(generations) + KeptCopyCheck::leftovers(folder);
            leftBehind += int(left.size()) - usersHidden + int(copies.size());

            // The next start, as the program makes it.
            DialogScript::start();
            QVERIFY(BookFixture::openRegisteredBook(*dm));
            QVERIFY(dm->bookData().DataOpen);
            QCOMPARE(DialogScript::shown().size(), 0);
            DialogScript::stop();
            dm->CloseAndBackUp(false);
            QCOMPARE(QDir(QDir::tempPath()).entryList({u"pomu-snapshot-*"_s}, QDir::Files), QStringList());
            QStringList stayed = KeptCopyCheck::leftovers(generations) + KeptCopyCheck::leftovers(folder);
            stayed.sort();
            QCOMPARE(stayed, (QStringList{u".PomuZenitData.ini.bak"_s, u".memo"_s, u".rekey-notes"_s,
                                          u".家計簿_1.pbk.old"_s}));
            for (const QString &file : usersOwn)
                QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        }
        qInfo("%d kills, %d leftovers removed by the next start", kills, leftBehind);
        // The kills did leave something for the start to remove.
        QVERIFY(leftBehind > 0);
    }

    // A safety copy is written again in place when the data password
    // changes: what a write killed there left goes at the next start, as from
    // the book's own folder, and the user's files in it stay.
    void nextStartRemovesWhatKilledWritesLeftInASafetyCopy()
    {
        const QString folder = makeBook(Name);
        QVERIFY(!folder.isEmpty());
        dm->CloseAndBackUp(false);
        const QString safety = folder + u"20240101000000"_s;
        QVERIFY(FileOps::copy(folder + u"/*"_s, safety));
        QCOMPARE(SafetyCopiesOf(folder), QStringList{safety});
        const QStringList leftovers{safety + u"/.PomuZenitData.ini.Ab12Cd"_s, safety + u"/.PomuZenitData.db.Xy34Zw"_s};
        const QStringList usersOwn{safety + u"/.PomuZenitData.ini.bak"_s, safety + u"/.memo"_s};
        for (const QString &file : leftovers + usersOwn)
            QVERIFY(TestEnv::writeFile(file, "left"));
        DialogScript::start();
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QCOMPARE(DialogScript::shown().size(), 0);
        DialogScript::stop();
        for (const QString &file : leftovers)
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
        for (const QString &file : usersOwn)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    }

    // A power cut during the moves of the generations at a close leaves the
    // new archive whole under its temporary name, and the generations
    // under their old or their new numbers: the next start finishes the
    // moves, keeping the count, and removes no whole archive. One cut short
    // while it was being written goes.
    void cutMovesOfTheGenerationsAreFinished_data()
    {
        QTest::addColumn<QStringList>("before"); // generations 1..3 as left ("" none)
        QTest::addColumn<QString>("partial");    // whole, half or none
        QTest::addColumn<QStringList>("after");  // generations 1..4 after the start
        QTest::addColumn<QString>("setAside");   // the oldest as the moves set it aside ("" none)

        QTest::newRow("cut before the moves") << QStringList{u"a"_s, u"b"_s, u""_s} << u"whole"_s
                                              << QStringList{u"new"_s, u"a"_s, u"b"_s, u""_s} << QString();
        QTest::newRow("cut after the first move") << QStringList{u"a"_s, u""_s, u"b"_s} << u"whole"_s
                                                  << QStringList{u"new"_s, u"a"_s, u"b"_s, u""_s} << QString();
        QTest::newRow("cut before the last name") << QStringList{u""_s, u"a"_s, u"b"_s} << u"whole"_s
                                                  << QStringList{u"new"_s, u"a"_s, u"b"_s, u""_s} << QString();
        QTest::newRow("every number taken: the oldest goes")
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << u"whole"_s << QStringList{u"new"_s, u"a"_s, u"b"_s, u""_s} << QString();
        QTest::newRow("cut with the oldest set aside")
            << QStringList{u"a"_s, u"b"_s, u""_s} << u"whole"_s << QStringList{u"new"_s, u"a"_s, u"b"_s, u""_s}
            << u"c"_s;
        QTest::newRow("cut while it was written") << QStringList{u"a"_s, u"b"_s, u""_s} << u"half"_s
                                                  << QStringList{u"a"_s, u"b"_s, u""_s, u""_s} << QString();
    }
    void cutMovesOfTheGenerationsAreFinished()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, partial);
        QFETCH(QStringList, after);
        QFETCH(QString, setAside);
        book().reg->WriteIntegerAndUpdate(u"BackUp"_s, u"AutoBackUpCount"_s, 3);
        const QString folder = makeBook(Name);
        QVERIFY(!folder.isEmpty());
        const QString generations = dm->AutoBackUpFolder();
        QVERIFY(QDir().mkpath(generations));
        const auto generation = [&](int n) { return generations + u'/' + BackUpGenerationName(Name, n); };
        for (int n = 1; n <= before.size(); ++n)
            if (!before.at(n - 1).isEmpty())
                QVERIFY(TestEnv::writeFile(generation(n), before.at(n - 1).toUtf8()));
        const QString asideFile = generations + u"/."_s + BackUpGenerationName(Name, 3) + u".Ab12Cd"_s;
        if (!setAside.isEmpty())
            QVERIFY(TestEnv::writeFile(asideFile, setAside.toUtf8()));
        const QString left = generations + u"/."_s + BackUpGenerationName(Name, 1) + u".part"_s;
        QVERIFY(WriteBookArchive(TEngineWindows::none(), left, folder, Name));
        QFile archive(left);
        QVERIFY(archive.open(QIODevice::ReadOnly));
        const QByteArray newest = archive.readAll();
        archive.close();
        if (partial == u"half")
            QVERIFY(archive.resize(newest.size() / 2));

        DialogScript::start();
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QCOMPARE(DialogScript::shown().size(), 0);
        DialogScript::stop();
        for (int n = 1; n <= after.size(); ++n) {
            QFile f(generation(n));
            const QString expected = after.at(n - 1);
            if (expected.isEmpty()) {
                QVERIFY2(!f.exists(), qPrintable(f.fileName()));
                continue;
            }
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
            QCOMPARE(f.readAll(), expected == u"new" ? newest : expected.toUtf8());
        }
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY(!QFileInfo::exists(asideFile));
    }
};

QTEST_MAIN(TestAbandonedWrites)
#include "tst_abandonedwrites.moc"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "engine/BackUp.h"
#include "engine/BookCheck.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "session/DatModBackUp.h"
#include "session/DatModLock.h"
#include "engine/EngineWindows.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiSave.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Database.h"
#include "platform/prompt/DialogScript.h"

using namespace Qt::StringLiterals;

namespace {

// Lines per saved batch, by batch number: the provider's road and the large
// saves' direct one.
int batchSize(int batch)
{
    static const int sizes[] = {1, 3, 40, 270};
    return sizes[batch % 4];
}

// The line amounts tell their batch and their place in it: batch * 1000 + line.
void addLine(ClientDataSet &c, int batch, int line)
{
    // Every ninth line names a new item: its row and its counter belong to
    // the save too.
    AppendPageLine(c, QDate(2024, 5, 1 + line % 28), batch * 1000 + line, 107, 100, // 食費, 現金 of the template
                   line % 9 == 0 ? u"品"_s + QString::number(batch) + u"-"_s + QString::number(line) : QString());
}

// The other process: opens the book and saves batch after batch, reporting
// each one saved, until it is killed.
[[noreturn]] void saveUntilKilled(TDatMod &dm, const QString &name, QString folder, int report)
{
    DialogScript::start();
    if (!dm.OpenBook(name, folder) || !dm.bookData().DataOpen)
        ::_exit(2);
    for (int batch = 1;; ++batch) {
        TMeisaiClientDataSet &c = *dm.bookData().MeisaiClt;
        c.close();
        c.setCommandText(u"SELECT * FROM MASTER.DB WHERE DATANO < 0"_s);
        c.open();
        for (int line = 0; line < batchSize(batch); ++line)
            addLine(c, batch, line);
        // A page cache of two pages makes the engine write the save's pages
        // into the book file long before the commit: for most of the save
        // the file holds half of it, as it does in the moments of any commit.
        dm.bookData().MainDatabase.exec(u"PRAGMA cache_size = 2"_s);
        try {
            if (!ApplyMeisaiUpdates(BookFixture::testBook(&dm)))
                ::_exit(4);
        } catch (...) {
            ::_exit(5);
        }
        const char saved = 's';
        if (::write(report, &saved, 1) != 1)
            ::_exit(3);
        // Another program pauses between its saves, as its user does. Saves
        // back to back would hold the book for good, and a reader would rightly
        // give up with the busy message rather than take a generation.
        ::usleep(30 * 1000);
    }
}

} // namespace

// A book shared with another process: its commits and its lock file hold the
// book for a while, and that must read as a busy book, never as a closed,
// protected or lost one, and never as a wait without end.
class TestSharedBook : public QObject, private BookFixture::BookPlace
{
    Q_OBJECT

private:
    QString folder;

    QString databasePath() const { return folder + "/PomuZenitData.db"; }

    // Another process writing: holds the book exclusively until it commits a
    // moment after it said it has the book. Joined however the test ends.
    struct Writer
    {
        std::thread thread;
        ~Writer()
        {
            if (thread.joinable())
                thread.join();
        }
        void join() { thread.join(); }
    };
    Writer holdBookWhileWriting(QSemaphore &holding)
    {
        const QString path = databasePath();
        return Writer{std::thread([path, &holding] {
            Database other;
            other.open(path);
            other.begin(Database::TransactionMode::Exclusive);
            other.exec("INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES (77, '2024-05-01', 'other')");
            holding.release();
            QThread::msleep(300);
            other.commit();
        })};
    }

    // What is wrong with the book an archive restores: empty when it passes
    // the whole check, every row reads, its batches are whole and its
    // counters are not behind its numbers.
    QString restoredFaults(const QString &archive, const QString &scratch)
    {
        QDir(scratch).removeRecursively();
        QDir().mkpath(scratch);
        TBackUp restore(TEngineWindows::none());
        SetUpQuietBookRestore(restore, archive, scratch);
        if (!restore.Restore())
            return u"does not restore"_s;
        const QString path = scratch + u"/PomuZenitData.db"_s;
        try {
            const QStringList check = CheckBookIntegrity(TEngineWindows::none(), path, QString(), CipherSettings(), true);
            if (check != QStringList{u"ok"_s})
                return u"integrity: "_s + check.join(u", "_s);
            const QStringList unread = ReadEveryRow(TEngineWindows::none(), path, QString());
            if (!unread.isEmpty())
                return u"rows that do not read: "_s + unread.join(u", "_s);
            Database db;
            db.open(path);
            Statement batches(db, u"SELECT CAST(KINGAKU AS INTEGER) / 1000, COUNT(*) FROM Master WHERE DATANO > 0 "
                                  u"GROUP BY 1"_s);
            while (batches.next())
                if (batches.intValue(1) != batchSize(int(batches.intValue(0))))
                    return u"batch %1 in part"_s.arg(batches.intValue(0));
            const auto behind = [&db](const QString &counter, const QString &highest) {
                return db.scalar(u"SELECT MAXNO FROM AutoInc WHERE NAME = ?"_s, {counter}).toLongLong()
                    < db.scalar(highest).toLongLong();
            };
            if (behind(u"master.db"_s, u"SELECT MAX(DATANO) FROM Master"_s))
                return u"the journal's counter is behind its lines"_s;
            if (behind(u"hinmeimast.db"_s, u"SELECT MAX(CODE) FROM HinmeiMast"_s))
                return u"the items' counter is behind the items"_s;
        } catch (const EDatabaseError &e) {
            return e.message();
        }
        return QString();
    }

private slots:
    void init()
    {
        openPlace();
        folder = makeBook(u"家計簿"_s);
        QVERIFY(!folder.isEmpty());
    }
    void cleanup()
    {
        TDatModLock::setWaitMs(5000);
        closePlace();
    }

    // The table flush after a good save meets another process's commit: it
    // waits for it, and the book stays open with the other's row in view.
    void anotherCommitDoesNotCloseTheBook()
    {
        QString f = folder;
        QVERIFY(dm->OpenBook(u"家計簿"_s, f));
        DialogQueue dialogs;
        QSemaphore holding;
        Writer other = holdBookWhileWriting(holding);
        holding.acquire();
        dm->bookData().DataChanged = true;
        dm->bookData().Flush();
        other.join();
        QVERIFY(dialogs.done());
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(BookIniOf(book()));
        QVERIFY(!dm->bookData().DataChanged);
        QCOMPARE(dm->bookData().MainDatabase.scalar("SELECT MEMO FROM Memo WHERE DATANO = 77").toString(), u"other"_s);
    }

    // Opening while another process writes: the book has no data password, and
    // none is asked for; the opening waits and succeeds.
    void busyBookIsNotTakenForAProtectedOne()
    {
        bool asked = false;
        windows.password = [&asked](const QString &, QString &) {
            asked = true;
            return false;
        };
        DialogQueue dialogs;
        QSemaphore holding;
        Writer other = holdBookWhileWriting(holding);
        holding.acquire();
        QString f = folder;
        const bool opened = bool(dm->OpenBook(u"家計簿"_s, f));
        other.join();
        QVERIFY(!asked);
        QVERIFY(opened);
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(dialogs.done());
    }

    // Another process saves batch after batch while this one opens the book
    // and closes it with its automatic backup, again and again: every
    // generation is one state of the book, and restores whole.
    void generationsTakenWhileAnotherProcessSavesRestoreWhole()
    {
        constexpr int closes = 10;
        book().reg->WriteIntegerAndUpdate(u"BackUp"_s, u"AutoBackUpCount"_s, closes + 1);
        int pipeEnds[2];
        QCOMPARE(::pipe(pipeEnds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeEnds[0]);
            saveUntilKilled(*dm, u"家計簿"_s, folder, pipeEnds[1]);
        }
        ::close(pipeEnds[1]);
        const auto cleanUp = qScopeGuard([&] {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ::close(pipeEnds[0]);
        });
        // Each close comes once the other process has saved again.
        const auto nextSave = [&] {
            pollfd saved{pipeEnds[0], POLLIN, 0};
            char byte = 0;
            return ::poll(&saved, 1, 20000) == 1 && ::read(pipeEnds[0], &byte, 1) == 1;
        };
        for (int n = 0; n < closes; ++n) {
            QVERIFY2(nextSave(), "the other process stopped saving");
            DialogQueue dialogs;
            QString f = folder;
            QVERIFY(dm->OpenBook(u"家計簿"_s, f));
            dm->CloseAndBackUp(true);
            QVERIFY(dialogs.done());
        }
        const QStringList archives = KeptArchivesOf(dm->AutoBackUpFolder(), u"家計簿"_s);
        QCOMPARE(archives.size(), closes);
        QStringList faults;
        for (const QString &archive : archives) {
            const QString fault = restoredFaults(archive, env->path(u"scratch"_s));
            if (!fault.isEmpty())
                faults << QFileInfo(archive).fileName() + u": "_s + fault;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A process holds the lock file exclusively and does not let go: the
    // opening gives up after its wait and says the book is in use; once the
    // lock is free the book opens.
    void heldLockFileEndsTheWait()
    {
        TDatModLock::setWaitMs(200);
        const QByteArray lockPath = QFile::encodeName(folder + "/" + TDatModLock::fileName());
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"家計簿はほかのプログラムが使用中のため開けません。"_s);
            QString f = folder;
            QVERIFY(!dm->OpenBook(u"家計簿"_s, f));
            QVERIFY(dialogs.done());
            QCOMPARE(dialogs.shownTexts().size(), 1);
            QVERIFY(dialogs.shownTexts().first().startsWith(u"家計簿はほかのプログラムが使用中のため開けません。"_s));
            QVERIFY(!dm->bookData().DataOpen);
        }
        ::close(fd);
        DialogQueue dialogs;
        QString f = folder;
        QVERIFY(dm->OpenBook(u"家計簿"_s, f));
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(dialogs.done());
    }
};

QTEST_MAIN(TestSharedBook)
#include "tst_sharedbook.moc"

#include <csignal>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QtTest>

#include "BookFixture.h"
#include "KilledChild.h"
#include "TestEnv.h"
#include "TestWindows.h"
#include "engine/DerivedData.h"
#include "engine/KeptLines.h"
#include "engine/WorkProgress.h"
#include "platform/db/Database.h"
#include "platform/prompt/DialogScript.h"
#include "platform/prompt/Messages.h"
#include "session/DatMod.h"
#include "session/DatModBackUp.h"
#include "session/DatModLock.h"
#include "session/OwedNotes.h"

using Answer = DialogScript::Answer;
using Kind = DialogScript::Kind;
using namespace Qt::StringLiterals;

// What a kill while a message is up leaves unsaid: the check after a kill
// found the kept totals of a book damaged with a line typed, mended the book
// and kept the line in a file, and the program was killed while the message
// that says so was up. The next start says the mend, where the book as found
// is and the file of the lines not yet taken in, once; a file taken in
// since is no news.
class TestOwedNotes : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    TestWindows windows;
    std::unique_ptr<TDatMod> dm;
    QString folder;
    QString key;

    QString bookFile() const { return folder + u"/PomuZenitData.db"_s; }

    void makeDamagedBookAfterAKill()
    {
        folder = env->path(u"books/C"_s);
        QVERIFY(BookFixture::writeEmptyBook(folder, key));
        BookFixture::damageRootPage(bookFile(), u"MasterTotals"_s, key);
        TDatModLock killed;
        QVERIFY(killed.acquireShared(folder) && killed.tryExclusive());
        killed.markOpen();
    }
    void startSession()
    {
        dm = std::make_unique<TDatMod>(TestWindows::scripted());
        dm->UserIni()->WriteStringAndUpdate(u"CurrentFolders"_s, u"DataPlace"_s, env->path(u"place"_s));
        dm->UserIni()->WriteStringAndUpdate(u"DataFolders"_s, u"C"_s, folder);
        windows.password = [this](const QString &, QString &password) {
            password = key;
            return true;
        };
        dm->SetWindows(windows);
    }
    // The program up to the mend's message, killed there: the file of the
    // line typed holds the mark it was given.
    void mendKilledAtItsMessage()
    {
        windows.keepLines = [](const QString &file, const QString &mark) {
            QFile kept(file);
            return TKeptEdits{kept.open(QIODevice::WriteOnly) && kept.write(mark.toUtf8()) > 0 ? 1 : 0};
        };
        startSession();
        const bool killed = KilledChild::run(
            [this](int report) {
                DialogScript::stop();
                DialogScript::setRefuseUnscripted(false);
                SetMessageWindows(MessageWindows{[](MsgDlgType, const QString &, const QString &text, MsgDlgButtons) {
                    // Killed while the mend's message is up.
                    if (text.contains(u"入力した明細から作り直しました"_s))
                        ::kill(::getpid(), SIGKILL);
                    return int(mrOk);
                }});
                const char started = 's';
                if (::write(report, &started, 1) != 1)
                    ::_exit(3);
                if (!BookFixture::openRegisteredBook(*dm) || !dm->crashCheck().running())
                    ::_exit(4);
                (void)QTest::qWaitFor([] { return false; }, 20000);
                ::_exit(5);
            },
            -1);
        QVERIFY(killed);
        windows.keepLines = nullptr;
        dm.reset();
    }
    QString keptFile() const
    {
        const QStringList kept =
            QDir(env->path(u"place/AutoBackUp"_s)).entryList({u"C_未保存の明細_*.pep"_s}, QDir::Files);
        return kept.size() == 1 ? env->path(u"place/AutoBackUp/"_s) + kept.first() : QString();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        windows = TestWindows();
        WorkProgress::ShowAfterMs = 0;
        DialogScript::start();
    }
    void cleanup()
    {
        const QStringList failures = DialogScript::failures();
        const int pending = DialogScript::pending();
        DialogScript::stop();
        dm.reset();
        env.reset();
        WorkProgress::ShowAfterMs = 400;
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QCOMPARE(pending, 0);
    }

    void mendKilledAtItsMessageIsSaidOnceAtTheNextStart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("takenIn");
        QTest::newRow("plain") << QString() << false;
        QTest::newRow("protected") << u"abc"_s << false;
        QTest::newRow("lines taken in since") << QString() << true;
    }
    void mendKilledAtItsMessageIsSaidOnceAtTheNextStart()
    {
        QFETCH(QString, key);
        QFETCH(bool, takenIn);
        this->key = key;
        makeDamagedBookAfterAKill();
        mendKilledAtItsMessage();
        const QString kept = keptFile();
        QVERIFY(!kept.isEmpty());
        const QString asFound = env->path(u"place/AutoBackUp/"_s) + DamagedBackUpName(u"C"_s);
        QVERIFY(QFile::exists(asFound));
        if (takenIn) {
            QFile file(kept);
            QVERIFY(file.open(QIODevice::ReadOnly));
            Database db;
            db.open(bookFile(), key);
            MarkKeptLinesTakenIn(db, QString::fromUtf8(file.readAll()));
        }

        startSession();
        DialogScript::push(Answer{Kind::Message, mrOk, QString(),
                                  u"前回プログラムが終わる前に、次のことをお知らせできませんでした。\r\r"_s
                                      + DerivedDataMendedText(asFound)});
        QVERIFY(BookFixture::openRegisteredBook(*dm) && dm->bookData().DataOpen);
        QTRY_VERIFY(!dm->crashCheck().running());
        const QString said = DialogScript::shown().value(0).text;
        QCOMPARE(said.contains(kept), !takenIn);
        QCOMPARE(said.contains(u"パスワードで保護されています"_s), !takenIn && !key.isEmpty());
        QCOMPARE(DialogScript::shown().size(), 1);
        dm->CloseAndBackUp(false);
        dm.reset();

        // Said once: the start after it says nothing.
        startSession();
        QVERIFY(BookFixture::openRegisteredBook(*dm) && dm->bookData().DataOpen);
        dm->CloseAndBackUp(false);
        QCOMPARE(DialogScript::shown().size(), 1);
        QVERIFY(!QFile::exists(env->path(u"place/AutoBackUp/"_s) + OwedNotesFileName(u"C"_s)));
    }
};

QTEST_MAIN(TestOwedNotes)
#include "tst_owednotes.moc"

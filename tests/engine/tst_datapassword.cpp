#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

#include "TestWindows.h"
#include "BookFixture.h"
#include "JournalLine.h"
#include "PasswordPrompts.h"
#include "TestEnv.h"
#include "engine/BackUp.h"
#include "session/BookFolders.h"
#include "engine/BookNotepad.h"
#include "session/DatMod.h"
#include "session/DatModBackUp.h"
#include "session/DatModLock.h"
#include "session/DataPassword.h"
#include "engine/EngineWindows.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/prompt/DialogScript.h"
#include "platform/ui/Dialogs.h"

// The data password of a book made from the shipped template: set, changed and
// removed through the session, the log-in, and a damaged or busy book told
// from a protected one.
using namespace Qt::StringLiterals;

class TestDataPassword : public QObject, private PasswordPrompts
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    TestWindows windows;
    std::unique_ptr<TDatMod> dm;

    QString makeBook(const QString &name)
    {
        const QString folder = env->path("books/" + name);
        QDir().mkpath(folder);
        if (!CreateBookFromTemplate(TEngineWindows::none(), folder))
            return QString();
        // Lines with texts of their own, to look for in the file.
        Database db;
        db.open(folder + "/PomuZenitData.db");
        InsertJournalLine(db, {.dataNo = 901, .date = "2024-05-01", .amount = 1200, .debit = 107, .credit = 100});
        db.exec("INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES (901, '2024-05-01', 'himitsu-no-memo')");
        return folder;
    }
    bool open(const QString &folder)
    {
        QString f = folder;
        return bool(dm->OpenBook("book", f));
    }
    int journalRows() const
    {
        return dm->bookData().MainDatabase.scalar("SELECT COUNT(*) FROM Master WHERE DATANO = 901").toInt();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        dm = std::make_unique<TDatMod>(windows);
        dm->UserIni()->WriteStringAndUpdate("CurrentFolders", "DataPlace", env->path("place"));
        installPasswordAnswers(windows, *dm);
        DialogScript::start();
    }
    void cleanup()
    {
        const QStringList failures = DialogScript::failures();
        const int pending = DialogScript::pending();
        DialogScript::stop();
        if (dm->bookData().DataOpen)
            dm->CloseAndBackUp(false);
        dm.reset();
        env.reset();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
        QCOMPARE(pending, 0);
    }

    // A book under a password, opened by a module handed the windows that
    // show nothing: the password is refused as a cancel, without an input
    // box, and the book stays shut; the session's word on it goes to those
    // windows too, so nothing at all is shown.
    void windowsThatShowNothingRefuseThePassword()
    {
        const QString folder = makeBook("b");
        RewriteBookKey(TEngineWindows::none(), folder + "/PomuZenitData.db", QString(), "pw");
        dm->SetWindows(TEngineWindows::none());
        QString f = folder;
        const TBookOpening opening = dm->OpenBook("book", f);
        QVERIFY(!opening);
        QVERIFY(opening.passwordCancelled());
        QVERIFY(!dm->bookData().DataOpen);
        QVERIFY(DialogScript::shown().isEmpty());

        // The same opening with windows that show messages says why, once.
        dm->SetWindows(TestWindows::scripted());
        DialogScript::push({DialogScript::Kind::Message, mrOk, QString(), "家計簿を開けませんでした。"});
        QVERIFY(!dm->OpenBook("book", f));
        const QList<DialogScript::Shown> shown = DialogScript::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).kind, DialogScript::Kind::Message);
    }

    // Set, change and remove: the prompts of each, the file at rest (no plain
    // header, no readable text while protected), the lines kept, and the
    // next log-in asking only for the password the book now has.
    void setChangeRemove_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("set") << QString() << QStringLiteral("abc123");
        QTest::newRow("change") << QStringLiteral("old1") << QStringLiteral("new2");
        QTest::newRow("remove") << QStringLiteral("old1") << QString();
    }
    void setChangeRemove()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        // A desktop whose file-creation mask lets everyone read new files.
        const mode_t mask = ::umask(022);
        const auto restoreMask = qScopeGuard([mask] { ::umask(mask); });
        const QString folder = makeBook("b");
        const QString file = folder + "/PomuZenitData.db";
        if (!before.isEmpty())
            RewriteBookKey(TEngineWindows::none(), file, QString(), before);

        answerPasswords(before.isEmpty() ? QStringList() : QStringList{before});
        QVERIFY(open(folder));
        QCOMPARE(journalRows(), 1);

        QStringList answers;
        if (!before.isEmpty())
            answers << before;
        answers << after << after;
        answerPasswords(answers);
        // The generation the change's close wrote keeps the password removed.
        const QString generation = dm->AutoBackUpFolder() + "/" + BackUpGenerationName("book", 1);
        if (after.isEmpty())
            DialogScript::push({DialogScript::Kind::Message, mrOk, QString(),
                                "パスワードを解除しました。次のバックアップは解除する前のパスワードで保護されたままです。"
                                "これらから復元するときは、解除する前のパスワードを入力してください。\r"
                                    + generation});
        QVERIFY(dm->ChangeDataPassword());
        if (after.isEmpty()) {
            const QString scratch = env->path("scratch");
            QVERIFY(QDir().mkpath(scratch));
            TBackUp r(TEngineWindows::none());
            SetUpQuietBookRestore(r, generation, scratch);
            QVERIFY(r.Restore());
            Database plain, old;
            plain.open(scratch + "/PomuZenitData.db");
            QVERIFY(!plain.canRead());
            old.open(scratch + "/PomuZenitData.db", before);
            QVERIFY(old.canRead());
        }
        QStringList expected;
        if (!before.isEmpty())
            expected << "現在のパスワードを入力してください。";
        expected << "新しいパスワードを入力してください。\r半角英数だけです。（空欄で解除） [shown]"
                 << "もう一度新しいパスワードを入力してください。\r今回は * で隠します。";
        QCOMPARE(prompts, expected);
        QVERIFY(!dm->bookData().DataOpen);
        QVERIFY(!QFile::exists(file + ".new"));

        const QByteArray bytes = fileBytes(file);
        QCOMPARE(bytes.startsWith("SQLite format 3"), after.isEmpty());
        QCOMPARE(bytes.contains("himitsu-no-memo"), after.isEmpty());
        QCOMPARE(BookFileLooksKeyed(file), !after.isEmpty());
        // The book written anew, its lock file and its settings stay the
        // user's alone.
        for (const QString &name : {u"PomuZenitData.db"_s, u"PomuZenitData.lck"_s, u"PomuZenitData.ini"_s}) {
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(folder + u'/' + name).constData(), &st), 0);
            QCOMPARE(st.st_mode & 07777, mode_t(0600));
        }
        // The settings file says what the book is now.
        const BookProtection recorded = ReadBookProtection(folder);
        QVERIFY(recorded.known);
        QCOMPARE(recorded.isProtected, !after.isEmpty());

        // The book is opened again with the log-in, which asks for the
        // password it has now (and nothing when it has none).
        answerPasswords(after.isEmpty() ? QStringList() : QStringList{after});
        QVERIFY(dm->LoginAndOpen());
        QCOMPARE(prompts, after.isEmpty() ? QStringList() : QStringList{"パスワードの入力 :"});
        QCOMPARE(journalRows(), 1);
        dm->CloseAndBackUp(false);

        // After a log-out the password is asked, only when there is one.
        answerPasswords(after.isEmpty() ? QStringList() : QStringList{after});
        QVERIFY(open(folder));
        QCOMPARE(prompts.size(), after.isEmpty() ? 0 : 1);
        QCOMPARE(journalRows(), 1);
    }

    // Refusals change nothing: a wrong current password then cancel, a cancel
    // at either new entry, and two entries that differ.
    void refusedChangesKeepTheBook_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong current, cancel") << QStringList{"nope", "<cancel>"} << QString();
        QTest::newRow("cancel first entry") << QStringList{"key1", "<cancel>"} << QString();
        QTest::newRow("cancel second entry") << QStringList{"key1", "new", "<cancel>"} << QString();
        QTest::newRow("entries differ") << QStringList{"key1", "new", "neW"}
                                        << QStringLiteral("新しいパスワードが間違っています。\rもう一度最初から初めてください。");
    }
    void refusedChangesKeepTheBook()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, message);
        const QString folder = makeBook("b");
        const QString file = folder + "/PomuZenitData.db";
        RewriteBookKey(TEngineWindows::none(), file, QString(), "key1");
        answerPasswords({"key1"});
        QVERIFY(open(folder));
        const QByteArray before = fileBytes(file);

        answerPasswords(answers);
        if (!message.isEmpty())
            expectMessage(mrOk, message);
        QVERIFY(!dm->ChangeDataPassword());
        QCOMPARE(fileBytes(file), before);
        answerPasswords({"key1"});
        QVERIFY(open(folder));
        QCOMPARE(journalRows(), 1);
    }

    // The log-in: the right password opens at once, a wrong one is asked
    // again with the changed prompt, a cancel ends the loop and says nothing.
    void logIn_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("asked");
        QTest::newRow("right") << QStringList{"pw"} << true << 1;
        QTest::newRow("wrong, then right") << QStringList{"bad", "pw"} << true << 2;
        QTest::newRow("wrong, then cancel") << QStringList{"bad", "<cancel>"} << false << 2;
        QTest::newRow("cancel") << QStringList{"<cancel>"} << false << 1;
    }
    void logIn()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, opens);
        QFETCH(int, asked);
        const QString folder = makeBook("b");
        ProtectBookFolder(TEngineWindows::none(), dm->bookData().BookIni(), folder, QString(), "pw");
        answerPasswords(answers);
        QString f = folder;
        const TBookOpening opening = dm->OpenBook("book", f);
        QCOMPARE(bool(opening), opens);
        QCOMPARE(prompts.size(), asked);
        QCOMPARE(prompts.first(), QStringLiteral("パスワードの入力 :"));
        if (asked > 1)
            // The likely cause first; a restore named only with what it replaces.
            QVERIFY2(prompts.at(1).startsWith(QStringLiteral("パスワードが違います。入力したパスワードを確かめて"))
                         && prompts.at(1).contains(QStringLiteral("家計簿はバックアップを作ったときの内容に置き換わり、"
                                                                  "そのあとで入力した内容は失われます。")),
                     qPrintable(prompts.at(1)));
        QCOMPARE(dm->bookData().DataOpen, opens);
        QCOMPARE(opening.passwordCancelled(), !opens);
    }

    // A damaged book is said once with its message and asks no password:
    // also random bytes in whole pages, which look like an encrypted book,
    // once the book's settings file says it has no password.
    void damagedBookIsNotAskedAPassword_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("zeroed") << "zeroed";
        QTest::newRow("random bytes") << "random";
        QTest::newRow("random bytes in whole pages, recorded plain") << "random pages";
    }
    void damagedBookIsNotAskedAPassword()
    {
        QFETCH(QString, damage);
        const QString folder = makeBook("b");
        const QString file = folder + "/PomuZenitData.db";
        if (damage == "random pages") {
            // The log-in records that the book has no password.
            QVERIFY(open(folder));
            dm->CloseAndBackUp(false);
            QVERIFY(ReadBookProtection(folder).known);
        }
        QByteArray bytes = fileBytes(file);
        if (damage == "truncated")
            bytes = bytes.left(bytes.size() / 3 + 100);
        else if (damage == "zeroed")
            bytes.fill('\0');
        else {
            QRandomGenerator rng(20);
            for (char &c : bytes)
                c = char(rng.bounded(256));
            if (damage == "random")
                bytes.chop(300);
            QCOMPARE(bytes.size() % 512 == 0, damage == "random pages");
        }
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();

        answerPasswords({"anything"});
        expectMessage(mrOk, "家計簿のデータベースが壊れています。");
        QVERIFY(!open(folder));
        QVERIFY(prompts.isEmpty());
        QVERIFY(!dm->bookData().DataOpen);
    }

    // Random bytes in whole pages of a book this version never opened look
    // like an encrypted book and are asked a password; given up on, the user
    // is told it needs one or is damaged, and how to bring it back.
    void unknownFileGivenUpOnIsExplained()
    {
        const QString folder = makeBook("b");
        const QString file = folder + "/PomuZenitData.db";
        QByteArray bytes = fileBytes(file);
        QRandomGenerator rng(5);
        for (char &c : bytes)
            c = char(rng.bounded(256));
        QVERIFY(TestEnv::writeFile(file, bytes));
        QVERIFY(!ReadBookProtection(folder).known);

        answerPasswords({"guess", "<cancel>"});
        expectMessage(mrOk, "家計簿を開けませんでした。この家計簿はパスワードで保護されているか、壊れています。\r" + file
                                + "\rパスワードがわからないときや壊れているときは、管理の「バックアップされた家計簿を復元する」で");
        QVERIFY(!open(folder));
        QCOMPARE(prompts.size(), 2);
        QVERIFY(!dm->bookData().DataOpen);
    }

    // Another process writing the book: said as busy, once, no password.
    void busyBookIsNotAskedAPassword()
    {
        const QString folder = makeBook("b");
        Database::setDefaultBusyTimeout(0);
        Database other;
        other.open(folder + "/PomuZenitData.db");
        other.exec("BEGIN EXCLUSIVE");
        answerPasswords({"anything"});
        expectMessage(mrOk, "使用中");
        QVERIFY(!open(folder));
        other.exec("ROLLBACK");
        Database::setDefaultBusyTimeout(5000);
        QVERIFY(prompts.isEmpty());
        QVERIFY(!dm->bookData().DataOpen);
    }

    // Every copy the program keeps of a book, after a password is set or
    // changed: the automatic generations (the one the change itself writes
    // too), the damaged book's archive and a restore's safety copy hold the
    // book only under the new password, and no plain notepad beside it.
    void keptCopiesFollowThePassword_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("set") << QString() << QStringLiteral("abc123");
        QTest::newRow("change") << QStringLiteral("old1") << QStringLiteral("new2");
    }
    void keptCopiesFollowThePassword()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        dm->UserIni()->WriteIntegerAndUpdate("BackUp", "AutoBackUpCount", 3);
        const QString folder = makeBook("b");
        QVERIFY(TestEnv::writeFile(folder + "/MemoRandum.txt", "himitsu-no-notepad"));
        // A few sessions, then a restore's safety copy and a damaged book's
        // archive: all of them plain.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(open(folder));
            dm->CloseAndBackUp(true);
        }
        const QString safety = folder + "20240101000000";
        QDir().mkpath(safety);
        for (const char *name : {"PomuZenitData.db", "PomuZenitData.ini", "MemoRandum.txt"})
            QVERIFY(QFile::copy(folder + "/" + name, safety + "/" + name));
        const QString generations = dm->AutoBackUpFolder();
        QVERIFY(WriteBookArchive(TEngineWindows::none(), generations + "/" + DamagedBackUpName("book"), folder, "book"));
        if (!before.isEmpty()) {
            QVERIFY(open(folder));
            answerPasswords({before, before});
            QVERIFY(dm->ChangeDataPassword());
            answerPasswords({before});
            QVERIFY(dm->LoginAndOpen());
            dm->CloseAndBackUp(true);
        }

        answerPasswords(before.isEmpty() ? QStringList() : QStringList{before});
        QVERIFY(open(folder));
        answerPasswords(before.isEmpty() ? QStringList{after, after} : QStringList{before, after, after});
        QVERIFY(dm->ChangeDataPassword());

        const QStringList archives = KeptArchivesOf(generations, "book");
        QCOMPARE(archives.size(), 4); // three generations and the damaged one
        QStringList kept = SafetyCopiesOf(folder);
        QCOMPARE(kept, QStringList{safety});
        for (const QString &archive : archives) {
            const QString scratch = env->path("scratch/" + QFileInfo(archive).fileName());
            TBackUp r(TEngineWindows::none());
            r.NoMessage = true;
            r.CheckOverWrite = false;
            r.BackUpFileName = archive;
            r.DataKind = BookArchiveKind;
            r.RestoreDir = scratch;
            QDir().mkpath(scratch);
            QVERIFY2(r.Restore(), qPrintable(archive));
            kept << scratch;
        }
        for (const QString &copy : std::as_const(kept)) {
            const QString db = copy + "/PomuZenitData.db";
            QVERIFY2(!QFile::exists(copy + "/MemoRandum.txt"), qPrintable(copy));
            for (const QString &name : QDir(copy).entryList(QDir::Files))
                QVERIFY2(!fileBytes(copy + "/" + name).contains("himitsu"), qPrintable(copy + "/" + name));
            QVERIFY(!fileBytes(db).startsWith("SQLite format 3"));
            QStringList wrongKeys{QString()};
            if (!before.isEmpty())
                wrongKeys << before;
            for (const QString &other : std::as_const(wrongKeys)) {
                Database wrong;
                wrong.open(db, other);
                QVERIFY2(!wrong.canRead(), qPrintable(copy));
            }
            Database right;
            right.open(db, after);
            QVERIFY2(right.canRead(), qPrintable(copy));
            QCOMPARE(right.scalar("SELECT MEMO FROM MemoRandum").toString(), QStringLiteral("himitsu-no-notepad"));
            QCOMPARE(right.scalar("SELECT COUNT(*) FROM Memo WHERE MEMO = 'himitsu-no-memo'").toInt(), 1);
        }
    }

    // A kept copy that cannot be written again under the new password (a
    // damaged archive, one under a password the user no longer has) was
    // never readable without a password: it stays as it is, named as what
    // it is; the other generations are written again as usual.
    void keptCopyThatCannotFollowIsKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("damaged archive") << "damaged"
                                         << "次のバックアップは開けなかったため（壊れています）、書き直さずにそのまま残しています。\r";
        QTest::newRow("archive under another password")
            << "other password"
            << "次のバックアップは新しいパスワードで書き直していないため、以前のパスワードで保護されたまま残っています。"
               "これらから復元するときは、そのバックアップを作ったときのパスワードを入力してください。\r";
    }
    void keptCopyThatCannotFollowIsKept()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString folder = makeBook("b");
        QVERIFY(open(folder));
        dm->CloseAndBackUp(true);
        const QString generations = dm->AutoBackUpFolder();
        const QString stray = generations + "/" + BackUpGenerationName("book", 7);
        if (kind == "damaged") {
            QVERIFY(TestEnv::writeFile(stray, "KirBackUpData and then nothing a restore could read"));
        } else {
            const QString other = env->path("other");
            QDir().mkpath(other);
            for (const char *name : {"PomuZenitData.db", "PomuZenitData.ini"})
                QVERIFY(QFile::copy(folder + "/" + name, other + "/" + name));
            ProtectBookFolder(TEngineWindows::none(), dm->bookData().BookIni(), other, QString(), "forgotten");
            QVERIFY(WriteBookArchive(TEngineWindows::none(), stray, other, "book"));
        }
        const QByteArray strayBytes = fileBytes(stray);
        QVERIFY(open(folder));
        answerPasswords({"pw", "pw"});
        expectMessage(mrOk, message + stray);
        QVERIFY(dm->ChangeDataPassword());
        QCOMPARE(fileBytes(stray), strayBytes);
        QCOMPARE(KeptArchivesOf(generations, "book").size(), 3);
    }

    // While the book has a password its notepad is inside the encrypted
    // database; removing the password brings it back as the plain file.
    void notepadFollowsThePassword()
    {
        const QString folder = makeBook("b");
        QVERIFY(TestEnv::writeFile(folder + "/MemoRandum.txt", "himitsu-no-notepad"));
        QVERIFY(open(folder));
        answerPasswords({"pw", "pw"});
        QVERIFY(dm->ChangeDataPassword());
        QVERIFY(!QFile::exists(folder + "/MemoRandum.txt"));
        answerPasswords({"pw"});
        QVERIFY(dm->LoginAndOpen());
        QVERIFY(NotepadInDatabase(dm->bookData().MainDatabase));
        answerPasswords({"pw", "", ""});
        expectMessage(mrOk, "パスワードを解除しました。次のバックアップは解除する前のパスワードで保護されたままです。");
        QVERIFY(dm->ChangeDataPassword());
        QCOMPARE(fileBytes(folder + "/MemoRandum.txt"), QByteArray("himitsu-no-notepad"));
        QVERIFY(dm->LoginAndOpen());
        QVERIFY(!dm->bookData().MainDatabase.tableExists("MemoRandum"));
    }

    // A protected book opens with the settings it was keyed with, whatever
    // the cipher library's defaults are: a new key is given them explicitly
    // (so even a library of other defaults keys a book every version reads),
    // they are recorded in the settings file, and a book keyed before there
    // was a record gets the ones every such book has.
    void cipherSettingsOfTheBook_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("keyed by the change") << true;
        QTest::newRow("keyed before the record") << false;
    }
    void cipherSettingsOfTheBook()
    {
        QFETCH(bool, recorded);
        const QString folder = makeBook("b");
        const QString file = folder + "/PomuZenitData.db";
        if (!recorded)
            RewriteBookKey(TEngineWindows::none(), file, QString(), "pw");
        // Another version's defaults, as a distribution may ship them.
        Database defaults;
        defaults.open(env->path("defaults.db"), QString(), true);
        defaults.exec("PRAGMA cipher_default_page_size = 4096");
        defaults.exec("PRAGMA cipher_default_kdf_iter = 4000");
        const auto libraryDefaults = [&defaults] {
            defaults.exec("PRAGMA cipher_default_page_size = 1024");
            defaults.exec("PRAGMA cipher_default_kdf_iter = 64000");
        };
        auto backToDefaults = qScopeGuard(libraryDefaults);
        if (recorded) {
            QVERIFY(open(folder));
            answerPasswords({"pw", "pw"});
            QVERIFY(dm->ChangeDataPassword());
            TMyMemIniFile ini(TMyMemIniFile::fileIn(folder));
            QCOMPARE(ini.readString("DataPassword", "CipherPageSize", ""), QStringLiteral("1024"));
            QCOMPARE(ini.readString("DataPassword", "CipherKdfIter", ""), QStringLiteral("64000"));
            QCOMPARE(ini.readString("DataPassword", "CipherHmacAlgorithm", ""), QStringLiteral("HMAC_SHA1"));
            QCOMPARE(ini.readString("DataPassword", "CipherKdfAlgorithm", ""), QStringLiteral("PBKDF2_HMAC_SHA1"));
        } else {
            QVERIFY(!ReadBookProtection(folder).known);
        }
        answerPasswords({"pw"});
        QVERIFY(open(folder));
        QCOMPARE(prompts, QStringList{"パスワードの入力 :"});
        QCOMPARE(journalRows(), 1);
        dm->CloseAndBackUp(false);

        // With the library's own defaults and nothing but the key, the file
        // opens: it was keyed with the settings every version reads.
        libraryDefaults();
        backToDefaults.dismiss();
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &raw), SQLITE_OK);
        const int keyed = sqlite3_exec(raw, "PRAGMA key = 'pw'; SELECT count(*) FROM sqlite_master;", nullptr,
                                       nullptr, nullptr);
        sqlite3_close(raw);
        QCOMPARE(keyed, SQLITE_OK);
    }

    // What a password change killed part-way leaves beside the book (the new
    // file and its journal) is gone after the next opening, and the book
    // opens as it was.
    void killedChangeLeavesNothingBehind()
    {
        const QString folder = makeBook("b");
        const QString file = folder + "/PomuZenitData.db";
        QVERIFY(QFile::copy(file, file + ".new"));
        QVERIFY(TestEnv::writeFile(file + ".new-journal", QByteArray(4096, 'j')));
        QVERIFY(open(folder));
        QVERIFY(!QFile::exists(file + ".new"));
        QVERIFY(!QFile::exists(file + ".new-journal"));
        QCOMPARE(journalRows(), 1);
    }

    // The book is written anew by a change: while another process has it
    // open the change is refused, and the book stays as it was.
    void changeRefusedWhileAnotherProcessHasTheBook()
    {
        const QString folder = makeBook("b");
        const QString file = folder + "/PomuZenitData.db";
        QVERIFY(open(folder));
        TDatModLock other;
        QVERIFY(other.acquireShared(folder));
        answerPasswords({"pw", "pw"});
        expectMessage(mrOk, "家計簿はほかのプログラムが使用中のため、パスワードを変更できません。");
        QVERIFY(!dm->ChangeDataPassword());
        QVERIFY(fileBytes(file).startsWith("SQLite format 3"));
    }

    // The archive carries the encrypted file as it is: restored elsewhere it
    // is still encrypted and opens with its password.
    void protectedBookBackUpRestores()
    {
        const QString folder = makeBook("b");
        const QString file = folder + "/PomuZenitData.db";
        RewriteBookKey(TEngineWindows::none(), file, QString(), "pw");
        TestWindows yes;
        yes.archive = [](TBackUp::MessageKind, TBackUp::Buttons, const QString &) { return true; };
        TBackUp b(yes);
        b.NoMessage = true;
        b.BackUpFileName = env->path("archive/b.pbk");
        QDir().mkpath(env->path("archive"));
        b.FileList() << file << folder + "/PomuZenitData.ini";
        QVERIFY(b.BackUp());

        TBackUp r(yes);
        r.NoMessage = true;
        r.BackUpFileName = b.BackUpFileName;
        r.RestoreDir = env->path("restored");
        QVERIFY(r.Restore());
        QCOMPARE(fileBytes(r.RestoreDir + "/PomuZenitData.db"), fileBytes(file));

        answerPasswords({"pw"});
        QVERIFY(open(r.RestoreDir));
        QCOMPARE(journalRows(), 1);
    }
};

QTEST_MAIN(TestDataPassword)
#include "tst_datapassword.moc"

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

#include "BackUpWindow.h"
#include "BookFixture.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "TestEnv.h"
#include "books/FormBackUp.h"
#include "dialogs/EngineDialogs.h"
#include "engine/BackUp.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "session/DatModBackUp.h"
#include "session/DatModLock.h"
#include "session/DataPassword.h"
#include "engine/EngineWindows.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/db/Database.h"
#include "platform/prompt/DialogScript.h"
#include "platform/system/Folders.h"
#include "platform/db/KeptTotalsNames.h"

using namespace Qt::StringLiterals;

// Backing up the open book and restoring archives through the backup form:
// the archive's book name, the file name remembered, the safety copy of a
// replaced book and its return when the restore fails, lost books, new names.
class TestBooksBackUp : public QObject, private BookFixture::BookPlace
{
    Q_OBJECT

private:
    bool openBook(const QString &name)
    {
        QString folder = BookFolder(userStore(), name);
        return bool(dm->OpenBook(name, folder));
    }
    static int memoRows(const QString &folder)
    {
        Database db;
        db.open(folder + "/PomuZenitData.db");
        return db.scalar("SELECT COUNT(*) FROM Memo").toInt();
    }
    static void addMemo(const QString &folder, int dataNo)
    {
        Database db;
        db.open(folder + "/PomuZenitData.db");
        db.exec(QString("INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES (%1, '2024-05-01', 'x')").arg(dataNo));
    }
    static QString archiveName(const QString &archive)
    {
        // Restoring into a scratch folder with a handler that stops tells the name.
        TBackUp r(TEngineWindows::none());
        r.BackUpFileName = archive;
        r.DataKind = BookArchiveKind;
        r.RestoreDir = QDir::tempPath();
        QString seen;
        QObject::connect(&r, &TBackUp::beforeWriteRestore, [&seen](const QString &, QString *name, bool *go) {
            seen = *name;
            *go = false;
        });
        r.Restore();
        return seen;
    }
    // Makes an archive of a book and closes it again.
    QString archiveOf(const QString &name, const QString &file)
    {
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"終了しました。"_s);
        if (!openBook(name) || !BackUpBook(book(), *dm, file, false))
            return QString();
        dm->CloseAndBackUp(false);
        return file;
    }
    void runForm(bool backUpMode, const QString &file)
    {
        TFormBackUp form(book(), *dm);
        RunBackUpWindow(form, backUpMode, file);
    }

    // Every row of every table of the book, in row order; the engine's error
    // when the book cannot be read whole.
    static QString bookDump(const QString &folder)
    {
        try {
            Database db;
            db.open(folder + "/PomuZenitData.db");
            QStringList out;
            Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
            while (tables.next()) {
                // The kept totals have no row numbers; they list in their key's order.
                const QString order = KeptTotalsNames::table() == tables.textValue(0) ? QString() : " ORDER BY rowid";
                Statement rows(db, QString("SELECT * FROM \"%1\"%2").arg(tables.textValue(0), order));
                out << tables.textValue(0);
                while (rows.next()) {
                    QStringList cells;
                    for (int c = 0; c < rows.columnCount(); ++c)
                        cells << rows.value(c).toString();
                    out << cells.join('|');
                }
            }
            out << db.scalar("PRAGMA quick_check").toString();
            return out.join('\n');
        } catch (const EDatabaseError &e) {
            return e.message();
        }
    }
    // Whether the archive holds a book that passes the integrity check.
    bool archiveIsSound(const QString &archive)
    {
        const QString scratch = env->path("scratch");
        QDir(scratch).removeRecursively();
        QDir().mkpath(scratch);
        TBackUp r(TEngineWindows::none());
        r.BackUpFileName = archive;
        r.DataKind = BookArchiveKind;
        r.RestoreDir = scratch;
        r.CheckOverWrite = false;
        return r.Restore() && bookDump(scratch).endsWith("\nok");
    }
    // Overwrites everything after the first page (the schema) with a pattern:
    // the book lists its tables but cannot read any of them.
    static void damageBook(const QString &folder)
    {
        QFile f(folder + "/PomuZenitData.db");
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        QVERIFY(size > 8192);
        QVERIFY(f.seek(4096));
        QCOMPARE(f.write(QByteArray(size - 4096, char(0xAA))), size - 4096);
    }
    // Flips one bit of an indexed value in the journal table's row, leaving
    // the index as it was: every page reads, and only the whole check finds
    // the row and its index entry apart.
    static void flipIndexedValue(const QString &folder)
    {
        const QString path = folder + "/PomuZenitData.db";
        {
            Database db;
            db.open(path);
            InsertJournalLine(db, {.dataNo = 777, .date = "2077-07-17", .amount = 1, .debit = 107, .credit = 100});
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        const qint64 pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
        bool flipped = false;
        for (qsizetype at = bytes.indexOf("2077-07-17"); at >= 0 && !flipped; at = bytes.indexOf("2077-07-17", at + 1)) {
            const qint64 page = at / pageSize;
            const char kind = bytes[page * pageSize + (page == 0 ? 100 : 0)];
            if (kind == 0x0D) { // a leaf page of a table, not of an index
                bytes[at + 3] = char(bytes[at + 3] ^ 0x01);
                flipped = true;
            }
        }
        QVERIFY(flipped);
        QVERIFY(f.seek(0));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // A row the journal's date index lost: the index held no entry for it when
    // it was written, and now says it covers every row.
    static void dropIndexRow(const QString &folder)
    {
        Database db;
        db.open(folder + "/PomuZenitData.db");
        const QString full = db.scalar("SELECT sql FROM sqlite_master WHERE name = 'Master_RECDATE'").toString();
        QVERIFY(!full.isEmpty());
        db.exec("DROP INDEX Master_RECDATE");
        db.exec(full + " WHERE DATANO <> 777");
        InsertJournalLine(db, {.dataNo = 777, .date = "2077-07-17", .amount = 1, .debit = 107, .credit = 100});
        db.exec("PRAGMA writable_schema = ON");
        Statement put(db, "UPDATE sqlite_master SET sql = ? WHERE name = 'Master_RECDATE'");
        put.bind(1, full);
        put.exec();
        db.exec("PRAGMA writable_schema = OFF");
    }
    static QString checkOf(const QString &folder, const char *pragma)
    {
        Database db;
        db.open(folder + "/PomuZenitData.db");
        return db.scalar(QString("PRAGMA %1").arg(pragma)).toString();
    }

    // A writer killed in the middle of a large transaction: its journal is left
    // hot beside a book file it had half written.
    static void killWriterMidTransaction(const QString &folder)
    {
        const QByteArray path = QFile::encodeName(folder + "/PomuZenitData.db");
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            sqlite3 *db = nullptr;
            sqlite3_open(path.constData(), &db);
            // A tiny cache makes the engine write changed pages into the book
            // file long before the commit, its journal synced first.
            const int rc = sqlite3_exec(db,
                                        "PRAGMA cache_size = 2; BEGIN;"
                                        "UPDATE Memo SET MEMO = MEMO || 'changed by the killed writer';"
                                        "UPDATE Himoku SET NAME = NAME || 'x';"
                                        "UPDATE HinmeiMast SET NAME = NAME || 'x';",
                                        nullptr, nullptr, nullptr);
            const char done = rc == SQLITE_OK ? 'y' : 'n';
            if (::write(ready[1], &done, 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char done = 0;
        QCOMPARE(::read(ready[0], &done, 1), ssize_t(1));
        ::close(ready[0]);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        QCOMPARE(done, 'y');
        QVERIFY(QFileInfo(folder + "/PomuZenitData.db-journal").size() > 0);
    }

private slots:
    void init() { openPlaceWithDialogs(); }
    void cleanup() { closePlace(); }

    void backUpThroughTheForm()
    {
        makeBook(u"家計簿1"_s);
        QVERIFY(openBook(u"家計簿1"_s));
        // Another book marked current must not label the archive.
        book().reg->WriteStringAndUpdate("CurrentFolders", "Current", u"他の本"_s);

        TFormBackUp form(book(), *dm);
        form.BackUpMode = true;
        form.FormShow();
        QCOMPARE(form.windowTitle(), u"バックアップ"_s);
        QVERIFY(form.LbEditFileName->text().endsWith(u"/家計簿1.pbk"_s));

        const QString typed = env->path("out/save.dat");
        QDir().mkpath(env->path("out"));
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"終了しました。"_s);
        runForm(true, typed);
        QVERIFY(dialogs.done());
        const QString written = env->path("out/save.pbk");
        QVERIFY(QFile::exists(written));
        QVERIFY(!QFile::exists(typed));
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(archiveName(written), u"家計簿1"_s);
        QCOMPARE(book().reg->readString("BackUp", "BackUpFileName", QString()), written);
        QCOMPARE(BookIniOf(book())->readString("BackUp", "BackUpFileName", QString()), written);
    }

    // The restore window proposes a file in a folder that is there; a
    // restore it cannot make names the file and why (not there, not an
    // archive of this program, damaged where), and the book stays open.
    void refusedRestoreNamesTheFileAndWhy_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("why");
        QTest::newRow("not there") << u"none"_s << u"このファイルはありません。"_s;
        QTest::newRow("not an archive") << u"text"_s << u"このプログラムのバックアップファイルではありません。"_s;
        QTest::newRow("damaged") << u"cut"_s << u"ファイルが壊れています（「"_s;
    }
    void refusedRestoreNamesTheFileAndWhy()
    {
        QFETCH(QString, file);
        QFETCH(QString, why);
        makeBook(u"家計簿1"_s);
        QVERIFY(!QFileInfo::exists(Folders::desktopFolder()));
        QVERIFY(openBook(u"家計簿1"_s));
        TFormBackUp form(book(), *dm);
        form.BackUpMode = false;
        form.FormShow();
        const QString proposed = form.LbEditFileName->text();
        QVERIFY2(QFileInfo(QFileInfo(proposed).absolutePath()).isDir(), qPrintable(proposed));
        if (file == u"text") {
            QFile text(proposed);
            QVERIFY(text.open(QIODevice::WriteOnly) && text.write("家計簿のメモ\n") > 0);
        } else if (file == u"cut") {
            QCOMPARE(archiveOf(u"家計簿1"_s, proposed), proposed);
            QVERIFY(openBook(u"家計簿1"_s));
            QFile archive(proposed);
            QVERIFY(archive.resize(archive.size() / 2));
        }
        DialogQueue dialogs;
        dialogs.answer(mrOk, TBackUp::WrongDiskMessage + u"\r"_s + proposed + u"\r"_s + why);
        RunBackUpWindow(form, false, proposed);
        QVERIFY(dialogs.done());
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(dm->bookName(), u"家計簿1"_s);
    }

    void failedBackUpKeepsTheBookOpenAndTheFormerName()
    {
        makeBook(u"家計簿1"_s);
        QVERIFY(openBook(u"家計簿1"_s));
        const QString former = env->path("former.pbk");
        BookIniOf(book())->WriteStringAndUpdate("BackUp", "BackUpFileName", former);

        // A folder that cannot be made: a file stands where it would go.
        QFile blocker(env->path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        DialogQueue dialogs;
        dialogs.answer(mrYes, u"バックアップ先のフォルダを作成しますか？"_s);
        runForm(true, env->path("blocker/sub/book.pbk"));
        QVERIFY(dialogs.done());
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(BookIniOf(book())->readString("BackUp", "BackUpFileName", QString()), former);
        QCOMPARE(book().reg->readString("BackUp", "BackUpFileName", QString()), former);
    }

    void restoreOverARegisteredBookKeepsASafetyCopy()
    {
        const QString folder = makeBook(u"家計簿1"_s);
        const QString archive = archiveOf(u"家計簿1"_s, env->path("b.pbk"));
        QVERIFY(!archive.isEmpty());
        addMemo(folder, 5); // written after the backup: the restore takes it away
        QVERIFY(openBook(u"家計簿1"_s));

        DialogQueue dialogs;
        dialogs.answer(mrYes, u"現在の 家計簿1と置き換えていいですか？"_s)
            .answer(mrYes, u"上書きしますか？"_s)
            .answer(mrOk, u"終了しました。"_s);
        TFormBackUp form(book(), *dm);
        RunBackUpWindow(form, false, archive);
        QVERIFY(dialogs.done());
        QCOMPARE(form.windowTitle(), u"バックアップファイルの復元"_s);
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(dm->bookName(), u"家計簿1"_s);
        QCOMPARE(memoRows(folder), 0);
        // The safety copy is a sibling named with the time, holding the replaced book.
        QVERIFY(form.SafetyCopyFolder.startsWith(folder));
        QCOMPARE(form.SafetyCopyFolder.size(), folder.size() + 14);
        QCOMPARE(memoRows(form.SafetyCopyFolder), 1);
        // The copy of the replaced book is the user's alone, as the book was.
        const auto mode = [](const QString &path) {
            struct stat st;
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        QCOMPARE(mode(form.SafetyCopyFolder), 0700);
        for (const QString &name : QDir(form.SafetyCopyFolder).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(mode(form.SafetyCopyFolder + u'/' + name) == 0600, qPrintable(name));
        QVERIFY(!form.RestoredToNewFolder);
        QCOMPARE(BookIniOf(book())->readString("BackUp", "BackUpFileName", QString()), archive);
    }

    // A crash left the replaced book's journal behind: the restore takes it
    // away after the safety copy has it, so the restored book opens exactly
    // as archived instead of having the old journal played over it.
    void restoreIsNotPlayedOverByAStaleJournal()
    {
        const QString folder = makeBook(u"家計簿1"_s);
        addMemo(folder, 5);
        const QString archive = archiveOf(u"家計簿1"_s, env->path("b.pbk"));
        QVERIFY(!archive.isEmpty());
        const QString archived = bookDump(folder);
        QVERIFY(archived.endsWith("\nok"));
        for (int n = 10; n < 400; ++n)
            addMemo(folder, n);
        killWriterMidTransaction(folder);

        DialogQueue dialogs;
        dialogs.answer(mrYes, u"現在の 家計簿1と置き換えていいですか？"_s)
            .answer(mrYes, u"上書きしますか？"_s)
            .answer(mrOk, u"終了しました。"_s);
        TFormBackUp form(book(), *dm);
        form.BackUpMode = false;
        form.LbEditFileName->setText(archive);
        QVERIFY(form.DoRestore());
        QVERIFY(dialogs.done());
        QVERIFY(!QFileInfo::exists(folder + "/PomuZenitData.db-journal"));
        QVERIFY(QFileInfo(form.SafetyCopyFolder + "/PomuZenitData.db-journal").size() > 0);
        QVERIFY(dm->bookData().DataOpen);
        dm->CloseAndBackUp(false);
        QCOMPARE(bookDump(folder), archived);
    }

    // An archive whose book is damaged is not reported restored: the replaced
    // book comes back from the safety copy. Damage the quick check passes (an
    // index apart from its table) is found too, and so is a damaged record of
    // the schema that the engine's checks pass.
    void damagedRestoredBookIsRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("unreadable pages") << "pages";
        QTest::newRow("flipped bit in an indexed value") << "bit";
        QTest::newRow("index lost a row") << "index";
        QTest::newRow("flipped bit in a row's header") << "row";
        QTest::newRow("flipped bit in an index's name in the schema") << "schema";
    }
    void damagedRestoredBookIsRefused()
    {
        QFETCH(QString, damage);
        const QString folder = makeBook(u"家計簿1"_s);
        const QString archive = env->path("bad.pbk");
        {
            const QString bad = env->path("bad");
            QDir().mkpath(bad);
            for (const QString &file : {QString("PomuZenitData.ini"), QString("PomuZenitData.db")})
                QVERIFY(QFile::copy(folder + "/" + file, bad + "/" + file));
            if (damage == "pages") {
                damageBook(bad);
            } else if (damage == "row") {
                // Every page and index checks: only reading the row finds it.
                BookFixture::makeRowUnreadable(bad + "/PomuZenitData.db");
                QCOMPARE(checkOf(bad, "integrity_check"), QStringLiteral("ok"));
            } else if (damage == "schema") {
                // This engine reads every row of it; a later one refuses the
                // whole file.
                BookFixture::flipBitInIndexName(bad + "/PomuZenitData.db");
                QCOMPARE(checkOf(bad, "integrity_check"), QStringLiteral("ok"));
            } else {
                if (damage == "bit")
                    flipIndexedValue(bad);
                else
                    dropIndexRow(bad);
                QCOMPARE(checkOf(bad, "quick_check"), QStringLiteral("ok"));
                QVERIFY(checkOf(bad, "integrity_check") != QStringLiteral("ok"));
            }
            QVERIFY(WriteBookArchive(TEngineWindows::none(), archive, bad, u"家計簿1"_s));
        }
        addMemo(folder, 5);
        const QString before = bookDump(folder);
        DialogQueue dialogs;
        dialogs.answer(mrYes, u"現在の 家計簿1と置き換えていいですか？"_s)
            .answer(mrYes, u"上書きしますか？"_s)
            .answer(mrOk, damage == "row" ? u"復元した家計簿のデータベースに問題があります。\r次の表に読めない行があります。\rMemo: "_s
                          : damage == "schema"
                              ? u"復元した家計簿のデータベースに問題があります。\r家計簿の定義「Mcster_RECDATE」が壊れています"
                                "（定義文の名前は「Master_RECDATE」です）。"_s
                              : u"復元した家計簿のデータベースに問題があります。"_s);
        TFormBackUp form(book(), *dm);
        form.BackUpMode = false;
        form.LbEditFileName->setText(archive);
        QVERIFY(!form.DoRestore());
        // The refusal is the word: no キャンセル the user did not make, and
        // the safety copy goes once the book is back as it was. What the
        // engine found is one line under it, as in every message.
        QVERIFY(dialogs.done());
        const QString said = DialogScript::shown().value(DialogScript::shown().size() - 1).text;
        QVERIFY2(said.count(u'\r') <= 2, qPrintable(said));
        QCOMPARE(bookDump(folder), before);
        QCOMPARE(SafetyCopiesOf(folder), QStringList());
    }

    // A restored protected book is checked with its password, asked once:
    // the log-in after the restore asks nothing more. A cancelled question
    // is a cancelled restore, and the replaced book comes back.
    void protectedArchiveIsCheckedWithItsPassword_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("password given") << false;
        QTest::newRow("question cancelled") << true;
    }
    void protectedArchiveIsCheckedWithItsPassword()
    {
        QFETCH(bool, cancel);
        const QString folder = makeBook(u"家計簿1"_s);
        const QString archive = env->path("p.pbk");
        {
            const QString protectedBook = env->path("protected");
            QDir().mkpath(protectedBook);
            for (const QString &file : {QString("PomuZenitData.ini"), QString("PomuZenitData.db")})
                QVERIFY(QFile::copy(folder + "/" + file, protectedBook + "/" + file));
            ProtectBookFolder(TEngineWindows::none(), dm->bookData().BookIni(), protectedBook, QString(), "pw");
            QVERIFY(WriteBookArchive(TEngineWindows::none(), archive, protectedBook, u"家計簿1"_s));
        }
        addMemo(folder, 5);
        const QString before = bookDump(folder);
        QStringList prompts;
        windows.password = [&](const QString &prompt, QString &password) {
            prompts << prompt;
            password = prompts.size() == 1 ? "wrong" : "pw";
            return !(cancel && prompts.size() == 2);
        };
        DialogQueue dialogs;
        dialogs.answer(mrYes, u"現在の 家計簿1と置き換えていいですか？"_s).answer(mrYes, u"上書きしますか？"_s);
        dialogs.answer(mrOk, cancel ? u"キャンセルしました。"_s : u"終了しました。"_s);
        TFormBackUp form(book(), *dm);
        form.BackUpMode = false;
        form.LbEditFileName->setText(archive);
        QCOMPARE(form.DoRestore(), !cancel);
        QVERIFY(dialogs.done());
        QCOMPARE(prompts, (QStringList{u"復元した家計簿のパスワードを入力してください。"_s,
                                       u"パスワードが違います。このバックアップを作ったときの家計簿のパスワードを入力してください。\rもう一度 :"_s}));
        if (cancel) {
            QCOMPARE(bookDump(folder), before);
            return;
        }
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(dm->password().BookProtected());
    }

    // Every restore over a book leaves a safety copy beside it; the last few
    // are kept and older ones go.
    void restoreKeepsTheLastFewSafetyCopies()
    {
        const QString folder = makeBook(u"家計簿1"_s);
        const QString archive = archiveOf(u"家計簿1"_s, env->path("b.pbk"));
        for (const char *time : {"20200101000000", "20210101000000", "20220101000000", "20230101000000"})
            QVERIFY(TestEnv::writeFile(folder + time + "/PomuZenitData.db", "old"));
        DialogQueue dialogs;
        dialogs.answer(mrYes, u"置き換えていいですか？"_s).answer(mrYes, u"上書きしますか？"_s).answer(mrOk, u"終了しました。"_s);
        TFormBackUp form(book(), *dm);
        form.BackUpMode = false;
        form.LbEditFileName->setText(archive);
        QVERIFY(form.DoRestore());
        QVERIFY(dialogs.done());
        QCOMPARE(SafetyCopiesOf(folder),
                 (QStringList{folder + "20220101000000", folder + "20230101000000", form.SafetyCopyFolder}));
    }

    // A manual backup whose target name is a link to a file elsewhere: the
    // question names the file and says it is a link, the link is replaced by
    // the archive (readable by the user alone), and the file elsewhere stays.
    void backUpTargetThatIsALink()
    {
        makeBook(u"家計簿1"_s);
        QVERIFY(openBook(u"家計簿1"_s));
        const QString elsewhere = env->path("elsewhere/victim.txt");
        QVERIFY(TestEnv::writeFile(elsewhere, "VICTIM"));
        QFile::setPermissions(elsewhere, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                             | QFileDevice::ReadOther);
        const QString target = env->path("out/book.pbk");
        QDir().mkpath(env->path("out"));
        QVERIFY(QFile::link(elsewhere, target));
        DialogQueue dialogs;
        dialogs.answer(mrYes, u"上書きしてよろしいですか？\r"_s + target + u"\r(このファイルはリンクです。リンク先の "_s + elsewhere)
            .answer(mrOk, u"終了しました。"_s);
        runForm(true, target);
        QVERIFY(dialogs.done());
        QVERIFY(dm->bookData().DataOpen);
        const QFileInfo written(target);
        QVERIFY(!written.isSymLink());
        QCOMPARE(written.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                          | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QCOMPARE(archiveName(target), u"家計簿1"_s);
        QFile victim(elsewhere);
        QVERIFY(victim.open(QIODevice::ReadOnly));
        QCOMPARE(victim.readAll(), QByteArray("VICTIM"));
    }

    // A damaged book writes its automatic backup apart: however many sessions
    // it has, the good generations stay, and the lock file asks the next
    // opening for a check.
    void damagedBookNeverPushesGoodGenerationsOut()
    {
        const QString folder = makeBook(u"家計簿1"_s);
        book().reg->WriteIntegerAndUpdate("BackUp", "AutoBackUpCount", 3);
        const QString backUps = place() + "/AutoBackUp/";
        for (int i = 0; i < 3; ++i) {
            DialogQueue dialogs;
            QVERIFY(openBook(u"家計簿1"_s));
            dm->CloseAndBackUp(true);
            QVERIFY(dialogs.done());
        }
        damageBook(folder);
        for (int i = 0; i < 4; ++i) {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"家計簿のデータベースが壊れています。"_s);
            QVERIFY(!openBook(u"家計簿1"_s));
            dm->CloseAndBackUp(true);
            QVERIFY(dialogs.done());
        }
        for (int n = 1; n <= 3; ++n)
            QVERIFY2(archiveIsSound(backUps + BackUpGenerationName(u"家計簿1"_s, n)), qPrintable(QString::number(n)));
        QVERIFY(!QFileInfo::exists(backUps + BackUpGenerationName(u"家計簿1"_s, 4)));
        const QString apart = backUps + DamagedBackUpName(u"家計簿1"_s);
        QVERIFY(QFileInfo::exists(apart));
        QVERIFY(!archiveIsSound(apart));
        QFile lock(folder + "/" + TDatModLock::fileName());
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readAll(), QByteArray("damaged\n"));
    }

    void failedRestoreBringsTheReplacedBookBack()
    {
        const QString folder = makeBook(u"家計簿1"_s);
        const QString archive = archiveOf(u"家計簿1"_s, env->path("b.pbk"));
        addMemo(folder, 5);
        QVERIFY(openBook(u"家計簿1"_s));

        DialogQueue dialogs;
        dialogs.answer(mrYes, u"置き換えていいですか？"_s)
            .answer(mrNo, u"上書きしますか？"_s)
            .answer(mrOk, u"キャンセルしました。"_s);
        runForm(false, archive);
        QVERIFY(dialogs.done());
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(dm->bookName(), u"家計簿1"_s);
        QCOMPARE(memoRows(folder), 1);
    }

    // A restore over a book on a disk with room for the restored book but
    // not for the safety copy as well: refused before anything is written,
    // with why and where, no copy left beside the book and no キャンセル the
    // user did not make. The drive's room is the seam's, less what the
    // safety copies beside the book take.
    void restoreWithoutRoomForItsCopyIsRefusedFirst()
    {
        const QString folder = makeBook(u"家計簿1"_s);
        const QString archive = archiveOf(u"家計簿1"_s, env->path("b.pbk"));
        addMemo(folder, 5);
        QVERIFY(openBook(u"家計簿1"_s));
        const QString before = bookDump(folder);
        qint64 bookBytes = 0;
        for (const QString &file : BookFileList(folder))
            bookBytes += QFileInfo(file).size();
        const qint64 disk = bookBytes + 51200 + 4096;
        const auto copiesBytes = [folder] {
            qint64 taken = 0;
            for (const QString &copy : SafetyCopiesOf(folder))
                for (const QFileInfo &file : QDir(copy).entryInfoList(QDir::Files | QDir::Hidden))
                    taken += file.size();
            return taken;
        };

        DialogQueue dialogs;
        dialogs.answer(mrYes, u"置き換えていいですか？"_s)
            .answer(mrOk, u"ディスクの空きが足りないため、復元できません。家計簿は元のままです。\r"_s + folder + u"\r"_s);
        // The drive as the book's windows tell it to the restore.
        windows.room = [&](const QString &) { return disk - copiesBytes(); };
        TFormBackUp form(book(), *dm);
        RunBackUpWindow(form, false, archive);
        QVERIFY(dialogs.done());
        QCOMPARE(SafetyCopiesOf(folder), QStringList());
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(bookDump(folder), before);
    }

    void lostBookIsRestoredUnderItsOwnName()
    {
        const QString folder = makeBook(u"家計簿1"_s);
        const QString archive = archiveOf(u"家計簿1"_s, env->path("b.pbk"));
        QVERIFY(QDir(folder).removeRecursively());

        DialogQueue dialogs;
        dialogs.answer(mrYes, u"現在の 家計簿1と置き換えていいですか？"_s).answer(mrOk, u"終了しました。"_s);
        runForm(false, archive);
        QVERIFY(dialogs.done());
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(dm->dataFolder(), folder);
        QCOMPARE(BookFolder(userStore(), u"家計簿1"_s), folder);
    }

    void unregisteredArchiveBecomesANewBook()
    {
        makeBook(u"家計簿1"_s);
        const QString archive = archiveOf(u"家計簿1"_s, env->path("b.pbk"));
        UnregisterBook(userStore(), u"家計簿1"_s);
        RegisterBook(userStore(), u"取られた"_s, place() + "/x", false);
        QDir().mkpath(place() + "/既存");

        DialogQueue dialogs;
        dialogs.answer(mrYes, u"家計簿1は新規データベースです。登録しますか？"_s)
            .input(u"取られた"_s, u"データの名称を入力してください。"_s) // registered
            .input(u"既存"_s, u"この名称はすでに使われています。"_s)     // folder exists
            .input(u"a/b"_s, u"この名称はすでに使われています。"_s)      // no folder name
            .answer(mrOk, u"使えません"_s)
            .input(u"戻った本"_s)
            .answer(mrOk, u"終了しました。"_s);
        TFormBackUp form(book(), *dm);
        form.BackUpMode = false;
        form.FormShow();
        form.LbEditFileName->setText(archive);
        QVERIFY(form.DoRestore());
        QVERIFY(dialogs.done());
        QVERIFY(form.RestoredToNewFolder);
        QCOMPARE(BookFolder(userStore(), u"戻った本"_s), place() + "/戻った本");
        QCOMPARE(CurrentBookName(userStore()), u"戻った本"_s);
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(dm->bookName(), u"戻った本"_s);
        QVERIFY(!BookIniOf(book())->valueExists("BackUp", "BackUpFileName"));
    }

    void answeringNoToReplaceAsksANewName()
    {
        const QString folder = makeBook(u"家計簿1"_s);
        const QString archive = archiveOf(u"家計簿1"_s, env->path("b.pbk"));
        addMemo(folder, 5);
        DialogQueue dialogs;
        dialogs.answer(mrNo, u"置き換えていいですか？"_s)
            .input(u"写し"_s, u"データの名称を入力してください。"_s)
            .answer(mrOk, u"終了しました。"_s);
        runForm(false, archive);
        QVERIFY(dialogs.done());
        QCOMPARE(dm->bookName(), u"写し"_s);
        QCOMPARE(memoRows(folder), 1); // the registered book is untouched
        QCOMPARE(memoRows(place() + "/写し"), 0);
    }
};

QTEST_MAIN(TestBooksBackUp)
#include "tst_booksbackup.moc"

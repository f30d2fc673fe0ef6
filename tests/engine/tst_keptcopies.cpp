#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include "BookFixture.h"
#include "KeptCopyCheck.h"
#include "PasswordPrompts.h"
#include "TestEnv.h"
#include "session/DatMod.h"
#include "session/DatModBackUp.h"
#include "session/DataPassword.h"
#include "engine/EngineWindows.h"
#include "session/KeptCopies.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/prompt/DialogScript.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

// The copies the program keeps of a book follow its data password: a change
// refused while some could neither follow nor be removed, a change cut short
// finished at the next opening, and copies that can go nowhere named.
class TestKeptCopies : public QObject, private BookFixture::BookPlace, private PasswordPrompts
{
    Q_OBJECT

private:
    bool open(const QString &folder)
    {
        QString f = folder;
        return bool(dm->OpenBook("book", f));
    }
    // A book with two automatic generations and a restore's safety copy,
    // all under key ("" for none) as the book is.
    QString bookWithCopies(const QString &key)
    {
        book().reg->WriteIntegerAndUpdate("BackUp", "AutoBackUpCount", 3);
        const QString folder = makeBook("book");
        if (!key.isEmpty())
            ProtectBookFolder(TEngineWindows::none(), dm->bookData().BookIni(), folder, QString(), key);
        for (int i = 0; i < 2; ++i) {
            answerPasswords(key.isEmpty() ? QStringList() : QStringList{key});
            if (!open(folder))
                return QString();
            dm->CloseAndBackUp(true);
        }
        const QString safety = folder + "20240101000000";
        QDir().mkpath(safety);
        for (const char *name : {"PomuZenitData.db", "PomuZenitData.ini"})
            QFile::copy(folder + "/" + name, safety + "/" + name);
        return folder;
    }
    QStringList keptDatabases(const QString &folder)
    {
        return KeptCopyCheck::keptDatabases(dm->AutoBackUpFolder(), "book", folder, env->path("scratch"));
    }

private slots:
    void init()
    {
        openPlace();
        installPasswordAnswers(windows, *dm);
        DialogScript::start();
    }
    void cleanup()
    {
        const QStringList failures = DialogScript::failures();
        const int pending = DialogScript::pending();
        DialogScript::stop();
        closePlace();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
        QCOMPARE(pending, 0);
    }

    // A folder holding copies that can neither be written again nor removed
    // (the generations' folder refusing new files): the change is refused
    // before the book is touched, naming the folder and why.
    void changeRefusedWhenCopiesCanNeitherFollowNorGo()
    {
        const QString folder = bookWithCopies(QString());
        QVERIFY(!folder.isEmpty());
        const QString generations = dm->AutoBackUpFolder();
        const QByteArray before = fileBytes(folder + "/PomuZenitData.db");
        QVERIFY(open(folder));
        UnwritableFolder readOnly(generations);
        if (!readOnly.ok())
            QSKIP("no way to make a folder refuse new files here");
        answerPasswords({"pw", "pw"});
        // The generation the change writes first cannot be written either:
        // one refusal, one box, the reason in Japanese.
        expectMessage(mrOk, "次のフォルダに書き込めないため、そこにあるバックアップを新しいパスワードで書き直すことも"
                            "削除することもできません。パスワードは変更していません。\r" + generations
                                + "\r(このフォルダに書き込む権限がありません。詳細: ");
        QVERIFY(!dm->ChangeDataPassword());
        QCOMPARE(DialogScript::shown().size(), 1);
        QCOMPARE(fileBytes(folder + "/PomuZenitData.db"), before);
        QVERIFY(!ReadBookProtection(folder).isProtected);
        QVERIFY(!KeptCopiesPending(folder));
    }

    // A change cut short (a kill, a crash) after the book got its new key
    // and before its copies followed, or before the book did: the next
    // opening finishes it before the book is shown and says what it did.
    // Copies still under the old password are written again once it is
    // given; when it is not, they stay under it, named so, never removed.
    void cutShortChangeIsFinishedAtOpening_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("bookKeyed");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("copiesKey"); // the key every copy opens with afterwards
        const QString finished = QStringLiteral("前回のパスワードの変更が途中で止まっていたため、続きを済ませました。\r"
                                                "次のバックアップを家計簿のパスワードで書き直しました。");
        QTest::newRow("set, cut after the book") << QString() << true << QStringList{"new2"} << finished << "new2";
        QTest::newRow("change, old password given")
            << QStringLiteral("old1") << true << QStringList{"new2", "wrong", "old1"} << finished << "new2";
        QTest::newRow("change, old password not given")
            << QStringLiteral("old1") << true << QStringList{"new2", "<cancel>"}
            << QStringLiteral("前回のパスワードの変更が途中で止まっていたため、続きを行いました。\r\r"
                              "次のバックアップは新しいパスワードで書き直していないため、以前のパスワードで保護されたまま"
                              "残っています。これらから復元するときは、そのバックアップを作ったときのパスワードを入力してください。")
            << "old1";
        QTest::newRow("set, cut before the book")
            << QString() << false << QStringList()
            << QStringLiteral("前回のパスワードの変更は途中で止まったため、家計簿のパスワードは変わっていません。\r"
                              "家計簿にはパスワードがかかっていません。")
            << QString();
    }
    void cutShortChangeIsFinishedAtOpening()
    {
        QFETCH(QString, before);
        QFETCH(bool, bookKeyed);
        QFETCH(QStringList, answers);
        QFETCH(QString, message);
        QFETCH(QString, copiesKey);
        const QString folder = bookWithCopies(before);
        QVERIFY(!folder.isEmpty());
        QCOMPARE(keptDatabases(folder).size(), 3);
        // Where the kill left it: the mark set, and the book written under
        // its new key or not yet.
        MarkKeptCopiesPending(dm->bookData().BookIni(), folder);
        if (bookKeyed)
            ProtectBookFolder(TEngineWindows::none(), dm->bookData().BookIni(), folder, before, "new2");

        answerPasswords(answers);
        expectMessage(mrOk, message);
        QVERIFY(open(folder));
        // The question names the backup and how far the work has come.
        if (answers.size() > 1)
            QCOMPARE(prompts.mid(1, 1),
                     QStringList{"以前の別のパスワードが必要です。\r前回のパスワードの変更が途中で止まったため、次のバックアップは"
                                 "以前のパスワードのままです（書き直すバックアップ 3 件のうち 1 件目）。\r"
                                 + dm->AutoBackUpFolder() + "/" + BackUpGenerationName("book", 1)
                                 + "\r以前のパスワードを入力してください。（キャンセルすると、以前のパスワードのバックアップは"
                                   "書き直さずにそのまま残します）"});
        QVERIFY(!KeptCopiesPending(folder));
        const QString key = bookKeyed ? QStringLiteral("new2") : before;
        QCOMPARE(dm->password().BookProtected(), !key.isEmpty());
        // Every copy is there, under the password the message gives it.
        const QStringList databases = keptDatabases(folder);
        QCOMPARE(databases.size(), 3);
        for (const QString &database : databases) {
            QVERIFY2(KeptCopyCheck::opensWith(database, copiesKey), qPrintable(database));
            if (!copiesKey.isEmpty())
                QVERIFY2(!KeptCopyCheck::opensWith(database, QString()), qPrintable(database));
        }
    }

    // Copies readable without a password that cannot follow when the
    // opening finishes a change (their folder refuses new files): the user
    // is asked whether they go, told which; chosen to go and stuck, each is
    // named with the reason, and the mark stays until a later opening has
    // them follow.
    void copiesThatCannotGoAreNamed()
    {
        const QString folder = bookWithCopies(QString());
        QVERIFY(!folder.isEmpty());
        const QString generations = dm->AutoBackUpFolder();
        const QStringList archives = KeptArchivesOf(generations, "book");
        QCOMPARE(archives.size(), 2);
        MarkKeptCopiesPending(dm->bookData().BookIni(), folder);
        ProtectBookFolder(TEngineWindows::none(), dm->bookData().BookIni(), folder, QString(), "pw");
        {
            UnwritableFolder readOnly(generations);
            if (!readOnly.ok())
                QSKIP("no way to make a folder refuse new files here");
            answerPasswords({"pw"});
            expectMessage(mrYes, "次のバックアップは新しいパスワードで書き直していないため、パスワードなしで読めます。\r"
                                     + archives.join("\r") + "\r\r削除しますか？");
            expectMessage(mrOk, "次のバックアップは削除できませんでした。パスワードなしで読めます。"
                                "ファイルを確かめて削除してください。\r"
                                + archives.first() + "\r(");
            QVERIFY(open(folder));
            // Each named with the system's reason.
            const QString said = DialogScript::shown().last().text;
            for (const QString &archive : archives)
                QVERIFY2(said.contains(QRegularExpression(QRegularExpression::escape(archive) + "\r\\(.+\\)")),
                         qPrintable(said));
            QVERIFY(KeptCopiesPending(folder));
            dm->CloseAndBackUp(false);
        }
        answerPasswords({"pw"});
        expectMessage(mrOk, "次のバックアップを家計簿のパスワードで書き直しました。");
        QVERIFY(open(folder));
        QVERIFY(!KeptCopiesPending(folder));
        for (const QString &database : keptDatabases(folder))
            QVERIFY2(!KeptCopyCheck::opensWith(database, QString()), qPrintable(database));
    }

    // A copy readable without a password that can be neither written again
    // nor removed while the change runs (a file the file system will not
    // let go of): the user chose it to go, and it is named with the reason,
    // never said removed. The log-in right after the change does not say it
    // again; a later opening, once the file can go, has it follow.
    void copyThatCannotGoDuringTheChangeIsNamed()
    {
        const QString folder = bookWithCopies(QString());
        QVERIFY(!folder.isEmpty());
        const QString safety = SafetyCopiesOf(folder).value(0);
        QVERIFY(open(folder));
        {
            UnwritableFile stubborn(safety + "/PomuZenitData.db");
            if (!stubborn.ok())
                QSKIP("no way to make a file refuse to be replaced here");
            answerPasswords({"pw", "pw"});
            const QString ask = "次のバックアップは新しいパスワードで書き直していないため、パスワードなしで読めます。\r" + safety;
            const QString left = "次のバックアップは削除できませんでした。パスワードなしで読めます。"
                                 "ファイルを確かめて削除してください。\r"
                                 + safety + "\r(削除する権限がないか、変更できないように設定されています。詳細: ";
            expectMessage(mrYes, ask);
            expectMessage(mrOk, left);
            QVERIFY(dm->ChangeDataPassword());
            QVERIFY(KeptCopiesPending(folder));
            answerPasswords({"pw"});
            QVERIFY(dm->LoginAndOpen());
            dm->CloseAndBackUp(false);
            // A later start, the copy still stuck: the change is not said to
            // have been cut short, nor finished.
            answerPasswords({"pw"});
            expectMessage(mrYes, ask);
            expectMessage(mrOk, "前回のパスワードの変更のときに書き直せなかったバックアップが、まだ残っています。\r\r" + left);
            QVERIFY(open(folder));
            QVERIFY(KeptCopiesPending(folder));
            dm->CloseAndBackUp(false);
        }
        answerPasswords({"pw"});
        expectMessage(mrOk, "前回のパスワードの変更のときに書き直せなかったバックアップを片付けました。\r"
                            "次のバックアップを家計簿のパスワードで書き直しました。\r" + safety);
        QVERIFY(open(folder));
        QVERIFY(!KeptCopiesPending(folder));
        QVERIFY(!KeptCopyCheck::opensWith(safety + "/PomuZenitData.db", QString()));
        QVERIFY(KeptCopyCheck::opensWith(safety + "/PomuZenitData.db", "pw"));
    }

    // A copy under the older password that cannot follow is left under that
    // password, named with it, never said readable without one nor removed.
    void copyLeftUnderAnOlderPasswordIsSaidAsSuch()
    {
        const QString folder = bookWithCopies(u"old1"_s);
        QVERIFY(!folder.isEmpty());
        const QString safety = SafetyCopiesOf(folder).value(0);
        answerPasswords({u"old1"_s});
        QVERIFY(open(folder));
        UnwritableFile stubborn(safety + u"/PomuZenitData.db"_s);
        if (!stubborn.ok())
            QSKIP("no way to make a file refuse to be replaced here");
        answerPasswords({u"old1"_s, u"new2"_s, u"new2"_s});
        expectMessage(mrOk, u"次のバックアップは新しいパスワードで書き直していないため、変更する前のパスワードで保護された"
                            u"まま残っています。これらから復元するときは、変更する前のパスワードを入力してください。\r"_s
                                + safety);
        QVERIFY(dm->ChangeDataPassword());
        QVERIFY(!DialogScript::shown().last().text.contains(u"パスワードなしで読める"_s));
        QVERIFY(!KeptCopiesPending(folder));
        QVERIFY(KeptCopyCheck::opensWith(safety + u"/PomuZenitData.db"_s, u"old1"_s));
    }
};

QTEST_MAIN(TestKeptCopies)
#include "tst_keptcopies.moc"

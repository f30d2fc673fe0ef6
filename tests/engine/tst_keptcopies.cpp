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
    // given, and removed when it is not.
    void cutShortChangeIsFinishedAtOpening_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("bookKeyed");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("copiesKept");
        const QString finished = QStringLiteral("前回のパスワードの変更が途中で止まっていたため、続きを済ませました。\r"
                                                "次のバックアップを家計簿のパスワードで書き直しました。");
        QTest::newRow("set, cut after the book") << QString() << true << QStringList{"new2"} << finished << true;
        QTest::newRow("change, old password given")
            << QStringLiteral("old1") << true << QStringList{"new2", "wrong", "old1"} << finished << true;
        // Copies under the older password were never readable without one,
        // and are not said to have been.
        QTest::newRow("change, old password not given")
            << QStringLiteral("old1") << true << QStringList{"new2", "<cancel>"}
            << QStringLiteral("前回のパスワードの変更が途中で止まっていたため、続きを済ませました。\r\r"
                              "次のバックアップは開けなかったため（以前のパスワードが入力されなかったか、壊れています）、"
                              "新しいパスワードで書き直さずに削除しました。")
            << false;
        QTest::newRow("set, cut before the book")
            << QString() << false << QStringList()
            << QStringLiteral("前回のパスワードの変更は途中で止まったため、家計簿のパスワードは変わっていません。\r"
                              "家計簿にはパスワードがかかっていません。")
            << true;
    }
    void cutShortChangeIsFinishedAtOpening()
    {
        QFETCH(QString, before);
        QFETCH(bool, bookKeyed);
        QFETCH(QStringList, answers);
        QFETCH(QString, message);
        QFETCH(bool, copiesKept);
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
        if (answers.size() > 1)
            QCOMPARE(prompts.mid(1, 1), QStringList{"以前の別のパスワードが必要です。\r"
                                                    "前回のパスワードの変更が途中で止まったため、以前のパスワードのままの"
                                                    "バックアップがあります。\r（キャンセルすると、そのバックアップは削除します）"});
        QVERIFY(!KeptCopiesPending(folder));
        const QString key = bookKeyed ? QStringLiteral("new2") : before;
        QCOMPARE(dm->BookProtected(), !key.isEmpty());
        const QStringList databases = keptDatabases(folder);
        QCOMPARE(databases.size(), copiesKept ? 3 : 0);
        for (const QString &database : databases) {
            QVERIFY2(KeptCopyCheck::opensWith(database, key), qPrintable(database));
            if (!key.isEmpty())
                QVERIFY2(!KeptCopyCheck::opensWith(database, QString()), qPrintable(database));
        }
    }

    // Copies that can neither follow nor be removed when the opening
    // finishes a change: each is named with the reason, and the mark stays
    // until a later opening has them follow.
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
            expectMessage(mrOk, "次のバックアップは書き直すことも削除することもできませんでした。"
                                "パスワードなしで読めるおそれがあります。ファイルを確かめて削除してください。\r"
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

    // A copy that can be neither written again nor removed while the change
    // runs (a file the file system will not let go of): named with the
    // reason, never said removed. The log-in right after the change does
    // not say it again; a later opening, once the file can go, has it follow.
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
            const QString left = "次のバックアップは書き直すことも削除することもできませんでした。"
                                 "パスワードなしで読めるおそれがあります。ファイルを確かめて削除してください。\r"
                                 + safety + "\r(削除する権限がないか、変更できないように設定されています。詳細: ";
            expectMessage(mrOk, left);
            QVERIFY(dm->ChangeDataPassword());
            QVERIFY(KeptCopiesPending(folder));
            answerPasswords({"pw"});
            QVERIFY(dm->LoginAndOpen());
            dm->CloseAndBackUp(false);
            // A later start, the copy still stuck: the change is not said to
            // have been cut short, nor finished.
            answerPasswords({"pw"});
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

    // A copy under the older password that can neither follow nor go is said
    // to be left under that password, never readable without one.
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
        expectMessage(mrOk, u"次のバックアップは書き直すことも削除することもできませんでした。"
                            u"以前のパスワードのまま残っています。ファイルを確かめて削除してください。\r"_s
                                + safety + u"\r("_s);
        QVERIFY(dm->ChangeDataPassword());
        QVERIFY(!DialogScript::shown().last().text.contains(u"パスワードなしで読める"_s));
        QVERIFY(KeptCopiesPending(folder));
    }
};

QTEST_MAIN(TestKeptCopies)
#include "tst_keptcopies.moc"

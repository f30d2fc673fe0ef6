#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>

#include "JournalLine.h"
#include "BookFixture.h"
#include "KeptCopyCheck.h"
#include "KilledChild.h"
#include "TestEnv.h"
#include "TestWindows.h"
#include "session/DatMod.h"
#include "session/DatModBackUp.h"
#include "session/DatModLock.h"
#include "engine/DerivedData.h"
#include "engine/EngineWindows.h"
#include "engine/MasterTotals.h"
#include "engine/WorkProgress.h"
#include "platform/db/Database.h"
#include "platform/db/PageReader.h"
#include "platform/prompt/DialogScript.h"
#include "platform/prompt/Messages.h"

using Answer = DialogScript::Answer;
using Kind = DialogScript::Kind;

namespace {

const QString Key = QStringLiteral("abc");
// A text of the book's own that a copy readable in the clear would show.
const QByteArray Secret("himitsu-no-memo");

// The child's work: open the book, which mends it before it shows it, until
// it is killed or done. Reports on the pipe as the opening starts.
[[noreturn]] void openUntilKilled(TDatMod &dm, TestWindows &windows, int report)
{
    DialogScript::start(); // a message in the child answers at once
    for (int i = 0; i < 4; ++i)
        DialogScript::push(Answer{Kind::Message, mrOk, QString(), QString()});
    windows.password = [](const QString &, QString &password) {
        password = Key;
        return true;
    };
    const char started = 's';
    if (::write(report, &started, 1) != 1)
        ::_exit(3);
    try {
        ::_exit(BookFixture::openRegisteredBook(dm) && dm.bookData().DataOpen ? 0 : 4);
    } catch (...) {
        ::_exit(5);
    }
}

} // namespace

// A book under a data password found damaged after an unclean end is
// judged through its key as a plain book is: damage in what the program
// derives from the lines alone (the kept totals, an index) is mended with
// every line, the book as found kept byte for byte under the password,
// and damage to the lines refused; a right password on a book whose
// schema cannot be read is told the damage, never asked again. Nothing of
// the book is ever readable without its password, whenever the mend is
// killed.
class TestProtectedMend : public QObject
{
    Q_OBJECT

    // Shows no bar but keeps the captions of those asked for.
    struct CaptionWindows : TestWindows
    {
        mutable QStringList captions;
        std::unique_ptr<WorkProgressWindow> progressWindow(const QString &caption) const override
        {
            captions << caption;
            return nullptr;
        }
    };

    std::unique_ptr<TestEnv> env;
    CaptionWindows bars;
    TestWindows windows;
    std::unique_ptr<TDatMod> dm;
    QString folder;

    QString bookFile() const { return folder + QStringLiteral("/PomuZenitData.db"); }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void expectMessage(const QString &text)
    {
        DialogScript::push(Answer{Kind::Message, mrOk, QString(), text});
    }
    QString lockMark() const { return QString::fromLatin1(readAll(folder + "/" + TDatModLock::fileName())); }
    // The lock file as a kill leaves it (saying open), or as a verdict of
    // damage leaves it.
    void markLock(bool damaged)
    {
        TDatModLock lock;
        QVERIFY(lock.acquireShared(folder) && lock.tryExclusive());
        if (damaged)
            lock.markDamaged();
        else
            lock.markOpen();
    }
    void answerPassword(QStringList answers, int *asked = nullptr)
    {
        windows.password = [answers, asked](const QString &, QString &password) mutable {
            if (asked)
                ++*asked;
            if (answers.isEmpty())
                return false;
            password = answers.takeFirst();
            return true;
        };
    }
    int journalLines() const
    {
        Database db;
        db.open(bookFile(), Key);
        return db.scalar("SELECT SUM(1) FROM Master NOT INDEXED").toInt();
    }
    // Journal lines numbered first to last, dated by the expression of
    // their number i, folded into the kept totals as the program's own
    // commit folds them.
    static void addLines(Database &db, int first, int last, const QString &date)
    {
        AddBareCategories(db, {107});
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                               "INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                               "SELECT i, %3, i, 107, 100 FROM n")
                    .arg(first)
                    .arg(last)
                    .arg(date));
        Transaction fold(db, Database::TransactionMode::Immediate);
        MasterTotals::Fold(db, nullptr);
        fold.commit();
    }
    // A protected book with a memo and 3,000 lines, so that the journal,
    // its indexes and the kept totals span many pages.
    void makeBook()
    {
        folder = env->path("books/秘密");
        QVERIFY(BookFixture::writeEmptyBook(folder, Key, QByteArray(), [](Database &db) {
            db.exec("INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES (901, '2024-05-01', 'himitsu-no-memo')");
            addLines(db, 1, 3000, "date('2024-01-01', '+' || (i % 300) || ' days')");
        }));
        dm->UserIni()->WriteStringAndUpdate("DataFolders", "秘密", folder);
    }
    qint64 rootPage(const QString &object) const
    {
        Database db;
        db.open(bookFile(), Key);
        return db.scalar("SELECT rootpage FROM sqlite_master WHERE name = ?", {object}).toLongLong();
    }
    // Tears a page of the book file as a cut write does: bytes of it
    // overwritten from at (past the first page's salt unless told), which
    // the key's check of the page then refuses.
    void tearPage(qint64 number, int at = 20)
    {
        QVERIFY(number >= 1);
        QFile file(bookFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek((number - 1) * CipherSettings().pageSize + at));
        QCOMPARE(file.write(QByteArray(200, char(0xff))), 200);
    }
    // The first page of the tree rooted at root that holds no other page
    // (a leaf), read through the key.
    qint64 firstLeaf(qint64 root) const
    {
        PageReader pages(bookFile(), Key, CipherSettings());
        qint64 number = root;
        QByteArray page = pages.page(number);
        // The first page's tree begins after the file's header.
        int at = number == 1 ? 100 : 0;
        while (!page.isEmpty() && (quint8(page.at(at)) == 0x02 || quint8(page.at(at)) == 0x05)) {
            const int cell = (quint8(page.at(at + 12)) << 8) | quint8(page.at(at + 13));
            number = (qint64(quint8(page.at(cell))) << 24) | (quint8(page.at(cell + 1)) << 16)
                | (quint8(page.at(cell + 2)) << 8) | quint8(page.at(cell + 3));
            page = pages.page(number);
            at = 0;
        }
        return page.isEmpty() || number == root ? 0 : number;
    }
    void harm(const QString &what)
    {
        if (what == "kept totals")
            tearPage(rootPage("MasterTotals"));
        else if (what == "index")
            tearPage(rootPage("Master_RECDATE"));
        else if (what == "index leaf")
            tearPage(firstLeaf(rootPage("Master_RECEIPTNO")));
        else if (what == "journal page")
            tearPage(rootPage("Master"));
        else if (what == "journal leaf")
            tearPage(firstLeaf(rootPage("Master")));
        else if (what == "diary page")
            tearPage(rootPage("Memo"));
        else
            QFAIL(qPrintable("no such harm: " + what));
    }
    QByteArray bookInArchive(const QString &archive)
    {
        const QStringList databases = KeptCopyCheck::keptDatabases(dm->AutoBackUpFolder(), "秘密", folder,
                                                                   env->path("unpacked"));
        for (const QString &database : databases)
            if (database.contains(QFileInfo(archive).fileName() + "/"))
                return readAll(database);
        return QByteArray();
    }
    // Every file of the test's world: none is a database in the clear or
    // shows the book's text, and every copy kept of the book opens with its
    // key alone.
    void expectNothingReadableWithoutTheKey(const QString &moment)
    {
        QDirIterator files(env->path(""), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QByteArray bytes = readAll(file);
            QVERIFY2(!bytes.startsWith(QByteArray("SQLite format 3\0", 16)) && !bytes.contains(Secret),
                     qPrintable(moment + ": " + file));
        }
        const QStringList kept = KeptCopyCheck::keptDatabases(dm->AutoBackUpFolder(), "秘密", folder,
                                                              env->path("unpacked"));
        for (const QString &database : kept + QStringList{bookFile()}) {
            QVERIFY2(KeptCopyCheck::opensWith(database, Key), qPrintable(moment + ": " + database));
            QVERIFY2(!KeptCopyCheck::opensWith(database, QString()), qPrintable(moment + ": " + database));
        }
        QDir(env->path("unpacked")).removeRecursively();
    }

    // Runs the opening in a child, killed delayMs after it started (never,
    // when negative); true when it was killed before it ended.
    bool runOpening(int delayMs)
    {
        return KilledChild::run([this](int report) { openUntilKilled(*dm, windows, report); }, delayMs);
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        windows = TestWindows();
        windows.base = &bars;
        dm = std::make_unique<TDatMod>(windows);
        dm->UserIni()->WriteStringAndUpdate("CurrentFolders", "DataPlace", env->path("place"));
        DialogScript::start();
        makeBook();
    }
    void cleanup()
    {
        const QStringList failures = DialogScript::failures();
        const int pending = DialogScript::pending();
        DialogScript::stop();
        dm.reset();
        env.reset();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
        QCOMPARE(pending, 0);
    }

    // The pages of a protected book as the engine reads them: its first
    // page holds the header of the engine's own page count, each root of
    // its schema is a page of its kind, and neither a wrong key nor none
    // reads any page; a torn page fails alone.
    void pagesReadThroughTheKey()
    {
        Database db;
        db.open(bookFile(), Key);
        const qint64 count = db.scalar("PRAGMA page_count").toLongLong();
        PageReader pages(bookFile(), Key, CipherSettings());
        QVERIFY(pages.keyOpensFile());
        QCOMPARE(pages.usableSize(), 1024 - 48);
        const QByteArray first = pages.page(1);
        QVERIFY(first.startsWith(QByteArray("SQLite format 3\0", 16)));
        QCOMPARE((qint64(quint8(first.at(30))) << 8) | quint8(first.at(31)), count);
        // A table keyed by its rows' own key is a tree of an index's kind.
        Statement roots(db, "SELECT name, rootpage, type = 'table' AND sql NOT LIKE '%WITHOUT ROWID%' "
                            "FROM sqlite_master WHERE rootpage > 1");
        int seen = 0;
        while (roots.next()) {
            const QByteArray page = pages.page(roots.intValue(1));
            const QList<quint8> kinds = roots.intValue(2) ? QList<quint8>{0x05, 0x0d} : QList<quint8>{0x02, 0x0a};
            QVERIFY2(!page.isEmpty() && kinds.contains(quint8(page.at(0))), qPrintable(roots.textValue(0)));
            ++seen;
        }
        QVERIFY(seen > 20);
        QVERIFY(pages.page(count + 1).isEmpty());
        db.close();
        for (const QString &other : {QStringLiteral("abd"), QString()}) {
            PageReader wrong(bookFile(), other, CipherSettings());
            QVERIFY(!wrong.keyOpensFile());
            QVERIFY(wrong.page(2).isEmpty());
        }
        const qint64 totals = rootPage("MasterTotals");
        tearPage(totals);
        PageReader torn(bookFile(), Key, CipherSettings());
        QVERIFY(torn.keyOpensFile());
        QVERIFY(torn.page(totals).isEmpty());
        QVERIFY(!torn.page(totals + 1).isEmpty());
    }

    // Found by the check after a kill of a book with a generation and,
    // saved after it, ten lines added, two changed and one deleted: what
    // the program derives from the lines made again with every line, and
    // said in one sentence without a word of restoring; the lines' own
    // damage refused with how to restore, the newest backup's date and
    // what a restore of it loses (under its bar), or that this cannot be
    // told where the journal itself is torn. Either way the book as found
    // is archived byte for byte, under its password, and nothing is left
    // beside the book.
    void damageOfAProtectedBookIsJudgedThroughItsKey_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("loss");
        QTest::newRow("kept totals") << "kept totals" << QString();
        QTest::newRow("index") << "index" << QString();
        QTest::newRow("index leaf") << "index leaf" << QString();
        QTest::newRow("diary page") << "diary page"
                                    << "復元すると、そのあとで保存した明細の 10 件追加、2 件変更、1 件削除"
                                       "（日付 2024/01/06〜2025/02/10）が失われます。";
        // A torn page of the journal, leaf or root, hides which lines the
        // book still holds: no count is better than a wrong one.
        QTest::newRow("journal leaf") << "journal leaf" << "そのあとで保存した明細がいくつあるかは、わかりません。";
        QTest::newRow("journal page") << "journal page" << "そのあとで保存した明細がいくつあるかは、わかりません。";
    }
    void damageOfAProtectedBookIsJudgedThroughItsKey()
    {
        QFETCH(QString, what);
        QFETCH(QString, loss);
        answerPassword({Key, Key});
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        dm->CloseAndBackUp(true);
        const QString generation = dm->AutoBackUpFolder() + "/" + BackUpGenerationName("秘密", 1);
        QVERIFY(QFile::exists(generation));
        const int before = journalLines();
        {
            Database db;
            db.open(bookFile(), Key);
            addLines(db, 3001, 3010, "date('2025-01-31', '+' || (i - 3000) || ' days')");
            // Lines 5 and 6 (dated 2024/01/06 and 07) changed, line 7 deleted.
            Transaction change(db, Database::TransactionMode::Immediate);
            db.exec("UPDATE Master SET KINGAKU = KINGAKU + 1 WHERE DATANO IN (5, 6)");
            db.exec("DELETE FROM Master WHERE DATANO = 7");
            MasterTotals::Fold(db, nullptr);
            change.commit();
        }
        const int lines = journalLines();
        QCOMPARE(lines, before + 10 - 1);
        harm(what);
        const QByteArray asFound = readAll(bookFile());
        markLock(false);
        const QString archive = dm->AutoBackUpFolder() + "/" + DamagedBackUpName("秘密");
        if (loss.isEmpty()) {
            QVERIFY(BookFixture::openRegisteredBook(*dm));
            QVERIFY(dm->crashCheck().running());
            expectMessage(DerivedDataMendedText(archive));
            QVERIFY(dm->crashCheck().settleForSave());
            QVERIFY(dm->bookData().DataOpen && !dm->bookDamaged());
            QVERIFY(!DialogScript::shown().value(0).text.contains("復元"));
            QCOMPARE(MasterTotals::CountDifferences(dm->bookData().MainDatabase), 0);
            dm->CloseAndBackUp(false);
            QCOMPARE(journalLines(), lines);
            QCOMPARE(readAll(folder + "/" + TDatModLock::fileName()), TDatModLock::closedMark(bookFile()));
        } else {
            // Met by the opening's own reading or by the check, whichever
            // comes first, and said once.
            expectMessage("家計簿のデータベースが壊れています。\r" + bookFile());
            const int showAfter = WorkProgress::ShowAfterMs;
            WorkProgress::ShowAfterMs = 0;
            const auto shownAgain = qScopeGuard([showAfter] { WorkProgress::ShowAfterMs = showAfter; });
            bars.captions.clear();
            BookFixture::openRegisteredBook(*dm);
            QVERIFY2(bars.captions.contains("自動バックアップと家計簿の明細を比べています"),
                     qPrintable(bars.captions.join(" / ")));
            QVERIFY(!dm->bookData().DataOpen);
            QVERIFY(readAll(bookFile()) == asFound);
            QCOMPARE(lockMark(), "damaged\n");
            const QString said = DialogScript::shown().value(0).text;
            const QString backedUpAt = QFileInfo(generation).lastModified().toString("yyyy/MM/dd HH:mm");
            QVERIFY2(said.contains("管理の「バックアップされた家計簿を復元する」")
                         && said.contains("いちばん新しい自動バックアップは " + backedUpAt + " のものです。" + loss),
                     qPrintable(said));
        }
        QCOMPARE(DialogScript::shown().size(), 1);
        QVERIFY(bookInArchive(archive) == asFound);
        QVERIFY(QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());
        expectNothingReadableWithoutTheKey(what);
    }

    // Damage in the kept totals alone that cannot be mended (the book as
    // found cannot be archived: a file stands where the backups go) is
    // refused without sending the user to a backup, which would cost the
    // lines saved since: the next opening mends it.
    void derivedDamageNotMendedAdvisesNoRestore()
    {
        const int lines = journalLines();
        harm("kept totals");
        markLock(false);
        const QString generations = dm->AutoBackUpFolder();
        QDir(generations).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(generations).absolutePath()));
        QVERIFY(TestEnv::writeFile(generations, "not a folder"));
        answerPassword({Key, Key});
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QVERIFY(dm->crashCheck().running());
        expectMessage("家計簿のデータベースが壊れています。\r" + bookFile());
        expectMessage("自動バックアップを作成できませんでした。");
        QVERIFY(!dm->crashCheck().settleForSave());
        QVERIFY(!dm->bookData().DataOpen);
        const QString said = DialogScript::shown().value(0).text;
        QVERIFY2(said.contains("\r\r入力した明細は失われていないため、復元する必要はありません。")
                     && said.contains(DerivedDataNotMendedText(QString()))
                     && !said.contains("バックアップされた家計簿を復元する"),
                 qPrintable(said));
        QCOMPARE(lockMark(), "damaged\n");
        QVERIFY(QFile::remove(generations));
        expectMessage(DerivedDataMendedText(generations + "/" + DamagedBackUpName("秘密")));
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QVERIFY(dm->bookData().DataOpen);
        dm->CloseAndBackUp(false);
        QCOMPARE(journalLines(), lines);
    }

    // A right password on a book whose schema has a torn page beyond the
    // first is told the damage at once, a wrong one before it asked again
    // as before; a cancelled question on a sound book says nothing.
    void rightPasswordOnAnUnreadableSchemaIsToldTheDamage_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<int>("asked");
        QTest::newRow("right at once") << QStringList{Key} << 1;
        QTest::newRow("wrong, then right") << QStringList{"xyz", Key} << 2;
    }
    void rightPasswordOnAnUnreadableSchemaIsToldTheDamage()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, asked);
        // The schema's records span pages under its first: one of them torn.
        {
            PageReader pages(bookFile(), Key, CipherSettings());
            const QByteArray first = pages.page(1);
            QCOMPARE(quint8(first.at(100)), quint8(0x05));
        }
        tearPage(firstLeaf(1));
        int questions = 0;
        answerPassword(typed, &questions);
        expectMessage("家計簿のデータベースが壊れています。\r" + bookFile());
        BookFixture::openRegisteredBook(*dm);
        QVERIFY(!dm->bookData().DataOpen);
        QCOMPARE(questions, asked);
        QVERIFY(DialogScript::shown().value(0).text.contains("バックアップ"));
    }

    // A book whose first page, the one its password is tried on, is torn
    // past its salt: the right password proves itself on the pages after
    // it, and the book is told damaged at once, archived as found byte for
    // byte, its lock saying damaged, as a right password on a book with a
    // later page torn is; a wrong password is asked again with no word of
    // damage. A torn salt proves nothing: the right password is asked
    // again too, and the question says that a torn start reads so.
    void tornFirstPageIsToldFromAWrongPassword_data()
    {
        QTest::addColumn<int>("tornFrom");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("damage");
        QTest::newRow("right password") << 20 << QStringList{Key} << 1 << true;
        QTest::newRow("wrong, then right") << 20 << QStringList{"xyz", Key} << 2 << true;
        QTest::newRow("wrong password") << 20 << QStringList{"xyz"} << 2 << false;
        QTest::newRow("right password, salt torn") << 0 << QStringList{Key} << 2 << false;
    }
    void tornFirstPageIsToldFromAWrongPassword()
    {
        QFETCH(int, tornFrom);
        QFETCH(QStringList, typed);
        QFETCH(int, asked);
        QFETCH(bool, damage);
        // Opened and closed once, as every protected book has been: its
        // protection recorded and a generation kept.
        answerPassword({Key});
        QVERIFY(BookFixture::openRegisteredBook(*dm) && dm->bookData().DataOpen);
        dm->CloseAndBackUp(true);
        tearPage(1, tornFrom);
        const QByteArray asFound = readAll(bookFile());
        QStringList prompts;
        windows.password = [&prompts, typed](const QString &prompt, QString &password) mutable {
            prompts << prompt;
            if (typed.isEmpty())
                return false;
            password = typed.takeFirst();
            return true;
        };
        const QString archive = dm->AutoBackUpFolder() + "/" + DamagedBackUpName("秘密");
        if (damage)
            expectMessage("家計簿のデータベースが壊れています。\r" + bookFile());
        BookFixture::openRegisteredBook(*dm);
        QVERIFY(!dm->bookData().DataOpen);
        QCOMPARE(prompts.size(), asked);
        // Asked again, the user hears that a torn start reads as a wrong password.
        if (asked > 1)
            QVERIFY2(prompts.at(1).startsWith("パスワードが違います。")
                         && prompts.at(1).contains("先頭が壊れていると、正しいパスワードも違うと判断されます"),
                     qPrintable(prompts.at(1)));
        QVERIFY(readAll(bookFile()) == asFound);
        if (damage) {
            QCOMPARE(DialogScript::shown().size(), 1);
            const QString said = DialogScript::shown().value(0).text;
            QVERIFY2(said.contains("管理の「バックアップされた家計簿を復元する」")
                         && said.contains("そのあとで保存した明細がいくつあるかは、わかりません。"),
                     qPrintable(said));
            QCOMPARE(lockMark(), "damaged\n");
            QVERIFY(bookInArchive(archive) == asFound);
        } else {
            QVERIFY(DialogScript::shown().isEmpty());
            QVERIFY(lockMark() != "damaged\n");
            QVERIFY(!QFile::exists(archive));
        }
    }

    // A save into the open book that meets a torn page of its journal:
    // where the page would say its refusal and wait on the user, the lock
    // already says damaged and the book is archived as found, under its
    // password; the book is then let go and refused once, as its check
    // refuses it.
    void saveThatMeetsTheDamageHasTheBookKeptBeforeItsRefusal()
    {
        answerPassword({Key});
        QVERIFY(BookFixture::openRegisteredBook(*dm) && dm->bookData().DataOpen);
        QVERIFY(!dm->crashCheck().running());
        tearPage(firstLeaf(rootPage("Master")));
        Database &db = dm->bookData().MainDatabase;
        // What the connection keeps of the page goes: it reads the torn one.
        db.exec("PRAGMA shrink_memory");
        const QByteArray asFound = readAll(bookFile());
        const QString archive = dm->AutoBackUpFolder() + "/" + DamagedBackUpName("秘密");
        bool refused = false;
        try {
            Transaction save(db, Database::TransactionMode::Immediate);
            db.exec("UPDATE Master SET KINGAKU = KINGAKU + 1 WHERE DATANO < 5");
            save.commit();
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.isDamage(), qPrintable(e.message()));
            refused = true;
            QCOMPARE(lockMark(), "damaged\n");
            QVERIFY(bookInArchive(archive) == asFound);
        }
        QVERIFY(refused);
        expectMessage("家計簿のデータベースが壊れています。\r" + bookFile());
        QTRY_VERIFY(!dm->bookData().DataOpen && DialogScript::pending() == 0);
        QCOMPARE(DialogScript::shown().size(), 1);
        QVERIFY(readAll(bookFile()) == asFound);
        expectNothingReadableWithoutTheKey("after the refusal");
    }

    // The check of a protected book just restored whose schema has a torn
    // page, the first one (its salt whole) among them: the right password
    // is asked once and the book told damaged.
    void restoredBookWithATornSchemaIsToldDamaged_data()
    {
        QTest::addColumn<bool>("firstPage");
        QTest::newRow("a page under the first") << false;
        QTest::newRow("the first page, past its salt") << true;
    }
    void restoredBookWithATornSchemaIsToldDamaged()
    {
        QFETCH(bool, firstPage);
        tearPage(firstPage ? 1 : firstLeaf(1));
        int asked = 0;
        bool cancelled = false;
        const QString found = CheckRestoredBook(
            TEngineWindows::none(), folder,
            [&asked](const QString &, QString &typed) {
                ++asked;
                typed = asked == 1 ? QStringLiteral("xyz") : Key;
                return asked <= 3;
            },
            nullptr, &cancelled);
        QCOMPARE(asked, 2);
        QVERIFY(!cancelled);
        QVERIFY2(found.startsWith("家計簿のデータベースが壊れています"), qPrintable(found));
    }

    // Kills spread over the mend of a protected book (its archive as found,
    // the copies it judges and makes, the new book put in place): after
    // each, no file anywhere is a database in the clear or shows the
    // book's text, every copy kept of the book opens with its password and
    // none without it, and the next opening mends or opens the book with
    // every line.
    void killedMendLeavesNothingReadableWithoutThePassword()
    {
        const int lines = journalLines();
        harm("kept totals");
        markLock(true);
        const QString pristine = env->path("pristine");
        QVERIFY(QDir().mkpath(pristine));
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : names)
            QVERIFY(QFile::copy(folder + "/" + name, pristine + "/" + name));
        const auto reset = [&] {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QDir(dm->AutoBackUpFolder()).removeRecursively());
            QVERIFY(QDir().mkpath(folder));
            for (const QString &name : names)
                QVERIFY(QFile::copy(pristine + "/" + name, folder + "/" + name));
        };
        QElapsedTimer took;
        took.start();
        QVERIFY(!runOpening(-1));
        const qint64 whole = took.elapsed();
        expectNothingReadableWithoutTheKey("uninterrupted");
        QCOMPARE(journalLines(), lines);
        reset();

        constexpr int Kills = 8;
        int killed = 0;
        for (int i = 0; i < Kills; ++i) {
            const int delay = int(whole * (2 * i + 1) / (2 * Kills));
            const QString moment = QStringLiteral("killed after %1 of %2 ms").arg(delay).arg(whole);
            if (runOpening(delay))
                ++killed;
            expectNothingReadableWithoutTheKey(moment);
            // The next opening mends the book or finds it mended, and
            // refuses nothing.
            DialogScript::stop();
            DialogScript::start();
            for (int m = 0; m < 3; ++m)
                DialogScript::push(Answer{Kind::Message, mrOk, QString(), QString()});
            answerPassword({Key});
            QVERIFY2(BookFixture::openRegisteredBook(*dm) && dm->bookData().DataOpen, qPrintable(moment));
            dm->CloseAndBackUp(false);
            for (const DialogScript::Shown &shown : DialogScript::shown())
                QVERIFY2(!shown.text.contains("壊れています"), qPrintable(moment + ": " + shown.text));
            DialogScript::stop();
            DialogScript::start();
            QVERIFY2(journalLines() == lines, qPrintable(moment));
            expectNothingReadableWithoutTheKey(moment + ", opened again");
            reset();
        }
        QVERIFY(killed >= Kills / 2);
    }
};

QTEST_MAIN(TestProtectedMend)
#include "tst_protectedmend.moc"

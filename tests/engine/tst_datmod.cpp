#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "FileSizeLimit.h"
#include "JournalLine.h"
#include "TestEnv.h"
#include "TestWindows.h"
#include "engine/BackUp.h"
#include "engine/BookCheck.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "session/DataPassword.h"
#include "session/DatModBackUp.h"
#include "session/DatModLock.h"
#include "engine/DatModSchema.h"
#include "engine/DerivedData.h"
#include "engine/EngineWindows.h"
#include "engine/HimokuCache.h"
#include "engine/MasterTotals.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiSave.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/SchemaUpgrade.h"
#include "engine/Vocabulary.h"
#include "engine/WorkProgress.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/prompt/DialogScript.h"
#include "platform/ui/Dialogs.h"

using Answer = DialogScript::Answer;
using Kind = DialogScript::Kind;

namespace {

// Windows that show no bar but keep the captions of those asked for, and
// call back at every value a bar is given.
struct RecordingWindows : TestWindows
{
    mutable QStringList captions;
    std::function<void()> onValue;

    struct Bar : WorkProgressWindow
    {
        const RecordingWindows &windows;
        explicit Bar(const RecordingWindows &w) : windows(w) {}
        void setValue(int) override
        {
            if (windows.onValue)
                windows.onValue();
        }
    };
    std::unique_ptr<WorkProgressWindow> progressWindow(const QString &caption) const override
    {
        captions << caption;
        return std::make_unique<Bar>(*this);
    }
};

} // namespace

// Opening, flushing and closing a book through the session, on books made by
// the schema routine in the test's own folder, with dialogs answered by script.
class TestDatMod : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    RecordingWindows bars;
    std::unique_ptr<TDatMod> dm;

    QString makeBook(const QString &name, const QString &key = QString(), const QByteArray &ini = QByteArray())
    {
        const QString folder = env->path("books/" + name);
        BookFixture::writeEmptyBook(folder, key, ini);
        return folder;
    }
    // A book from the shipped template, whose categories and accounts a
    // journal page's save checks its lines against.
    QString makeTemplateBook(const QString &name)
    {
        const QString folder = env->path("books/" + name);
        QDir().mkpath(folder);
        if (!CreateBookFromTemplate(TEngineWindows::none(), folder))
            return QString();
        return folder;
    }
    void registerBook(const QString &name, const QString &folder)
    {
        dm->UserIni()->WriteStringAndUpdate("DataFolders", name, folder);
    }
    static void expectMessage(int result, const QString &text)
    {
        DialogScript::push(Answer{Kind::Message, result, QString(), text});
    }
    static void expectFolder(const QString &path)
    {
        DialogScript::push(Answer{Kind::Folder, path.isEmpty() ? int(mrCancel) : int(mrOk), path, QString()});
    }
    // Adds the lines numbered first to last to the journal, a day apart
    // over 300 days, folded into the kept totals as the program's own commit
    // puts them; the page size.
    static qint64 addJournalLines(const QString &path, const QString &key, int first, int last)
    {
        Database db;
        db.open(path, key);
        AddBareCategories(db, {107});
        db.exec(QString("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                        "INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                        "SELECT i, date('2024-01-01', '+' || (i % 300) || ' days'), i, 107, 100 FROM n")
                    .arg(first)
                    .arg(last));
        Transaction fold(db, Database::TransactionMode::Immediate);
        MasterTotals::Fold(db, nullptr);
        fold.commit();
        return db.scalar("PRAGMA page_size").toLongLong();
    }
    // Fills the journal so that its trees and the totals kept of it span
    // pages; the page size.
    static qint64 fillJournal(const QString &path, const QString &key = QString())
    {
        return addJournalLines(path, key, 1, 3000);
    }
    static qint64 rootPage(const QString &path, const QString &object, const QString &key = QString())
    {
        Database db;
        db.open(path, key);
        return db.scalar("SELECT rootpage FROM sqlite_master WHERE name = ?", {object}).toLongLong();
    }
    // The bytes of a page of a book without a data password, and back.
    static QByteArray readPage(const QString &path, qint64 page, qint64 pageSize)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.seek((page - 1) * pageSize) ? file.read(pageSize) : QByteArray();
    }
    static bool writePage(const QString &path, qint64 page, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.seek((page - 1) * bytes.size())
            && file.write(bytes) == bytes.size() && file.flush();
    }
    static int twoBytes(const QByteArray &page, int at) { return (quint8(page.at(at)) << 8) | quint8(page.at(at + 1)); }
    // Fills the journal, then has the inner root page of its table lose its
    // last cell, as a lost write of that page can leave it: the cell count
    // one lower and the cell's bytes counted as fragments. The engine's check
    // then says only that the pages under the cell are never used; the lines
    // on them are missing from every read of the table, while the journal's
    // indexes and the kept totals still count them.
    static void loseJournalPage(const QString &path)
    {
        const qint64 pageSize = fillJournal(path);
        const qint64 root = rootPage(path, "Master");
        QByteArray page = readPage(path, root, pageSize);
        QVERIFY(root > 1 && page.size() == pageSize);
        QCOMPARE(quint8(page.at(0)), quint8(0x05));
        const int cells = twoBytes(page, 3);
        QVERIFY(cells > 1);
        const int cell = twoBytes(page, 12 + 2 * (cells - 1));
        int size = 4 + 1; // the child's page number and the row number's last byte
        while (quint8(page.at(cell + size - 1)) & 0x80)
            ++size;
        page[3] = char((cells - 1) >> 8);
        page[4] = char((cells - 1) & 0xff);
        page[7] = char(quint8(page.at(7)) + size);
        QVERIFY(writePage(path, root, page));
    }
    // Fills the journal of a book (protected or not), then adds lines past
    // its last and puts back the root page of its table as it was before
    // them, as when the write of that page after a split of its last leaf
    // was lost: the leaves the lines went to are reached by nothing, and
    // the engine's check says only that they are never used.
    static void loseJournalPageWrite(const QString &path, const QString &key)
    {
        const qint64 pageSize = fillJournal(path, key);
        const qint64 root = rootPage(path, "Master", key);
        const QByteArray before = readPage(path, root, pageSize);
        QVERIFY(root > 1 && before.size() == pageSize);
        addJournalLines(path, key, 3001, 3300);
        QVERIFY(readPage(path, root, pageSize) != before);
        QVERIFY(writePage(path, root, before));
        Database db;
        db.open(path, key);
        const QStringList found = db.scalar("PRAGMA quick_check").toString().split('\n');
        QVERIFY2(found.filter(QRegularExpression("^Page \\d+ is never used$")).size() == found.size() - 1
                     && found.size() > 1,
                 qPrintable(found.join(" / ")));
    }
    // Fills the journal, then miscounts the fragments of the first leaf of
    // the index named: damage the engine's check finds on that page alone,
    // which a rebuild of the index would mend.
    static void damageIndexLeaf(const QString &path, const QString &index)
    {
        const qint64 pageSize = fillJournal(path);
        qint64 number = rootPage(path, index);
        QByteArray page = readPage(path, number, pageSize);
        while (quint8(page.at(0)) == 0x02) {
            const int cell = twoBytes(page, 12);
            number = (qint64(twoBytes(page, cell)) << 16) | twoBytes(page, cell + 2);
            page = readPage(path, number, pageSize);
        }
        QCOMPARE(quint8(page.at(0)), quint8(0x0a));
        page[7] = char(quint8(page.at(7)) + 5);
        QVERIFY(writePage(path, number, page));
    }
    static void damageDateIndex(const QString &path) { BookFixture::damageRootPage(path, "Master_RECDATE"); }
    // Harm done to a closed book, by name: what the program derives from the
    // lines ("index", "index leaf", "kept totals"), or what the user entered
    // ("journal page", "journal page without its parent", "unreadable line",
    // "unreadable diary row").
    static void harmBook(const QString &path, const QString &harm)
    {
        if (harm == "index")
            damageDateIndex(path);
        else if (harm == "kept totals")
            BookFixture::damageRootPage(path, "MasterTotals");
        else if (harm == "journal page")
            BookFixture::damageRootPage(path, "Master");
        else if (harm == "journal page without its parent")
            loseJournalPage(path);
        else if (harm == "index leaf")
            damageIndexLeaf(path, "Master_RECEIPTNO");
        else if (harm == "unreadable line")
            BookFixture::makeRowUnreadable(path, true);
        else if (harm == "unreadable diary row")
            BookFixture::makeRowUnreadable(path);
        else
            QFAIL(qPrintable("no such harm: " + harm));
    }
    static bool derivedOnly(const QString &harm)
    {
        return harm == "index" || harm == "index leaf" || harm == "kept totals";
    }
    // The lines of the journal a harmed book still holds: those harmBook
    // wrote and the template's row 0.
    static int journalLines(const QString &path, const QString &key = QString())
    {
        Database db;
        db.open(path, key);
        // Not COUNT(*), which the engine takes from an index whenever it can.
        return db.scalar("SELECT SUM(1) FROM Master NOT INDEXED").toInt();
    }
    // The book file an archive holds, unpacked as a restore would.
    QByteArray bookInArchive(const QString &archive)
    {
        const QString folder = env->path("unpacked/" + QFileInfo(archive).fileName());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        TBackUp restore(TEngineWindows::none());
        SetUpQuietBookRestore(restore, archive, folder);
        try {
            if (!restore.Restore())
                return QByteArray();
        } catch (const EBackUpError &) {
            return QByteArray();
        }
        return readAll(folder + "/PomuZenitData.db");
    }
    // The hidden files beside the book (the program's copies at work).
    static QStringList leftoversBeside(const QString &folder)
    {
        return QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden);
    }
    static QString lockMark(const QString &folder) { return QString::fromLatin1(readAll(folder + "/" + TDatModLock::fileName())); }
    // The lock file of a closed book as a kill leaves it: saying open.
    static void markKilled(const QString &folder)
    {
        TDatModLock killed;
        QVERIFY(killed.acquireShared(folder) && killed.tryExclusive());
        killed.markOpen();
    }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static int masterRows(Database &db)
    {
        return db.scalar("SELECT COUNT(*) FROM Master").toInt();
    }
    static void appendJournalRow(Table *master, int dataNo)
    {
        AddBareCategories(master->database(), {107});
        master->append();
        master->fieldByName("DATANO")->setAsInteger(dataNo);
        master->fieldByName("RECDATE")->setAsDate(QDate(2024, 5, 1));
        master->fieldByName("KINGAKU")->setAsInteger(1200);
        master->fieldByName("KARICODE")->setAsInteger(107);
        master->fieldByName("KASICODE")->setAsInteger(100);
        master->post();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        dm = std::make_unique<TDatMod>(TestWindows::scripted());
        QCOMPARE(dm->Book().data, &dm->bookData());
        QCOMPARE(dm->Book().reg, dm->UserIni());
        dm->UserIni()->WriteStringAndUpdate("CurrentFolders", "DataPlace", env->path("place"));
        // Every bar comes up at once, and is noted.
        static_cast<TestWindows &>(bars) = TestWindows();
        bars.captions.clear();
        bars.onValue = nullptr;
        dm->SetWindows(bars);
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
        bars.onValue = nullptr;
        WorkProgress::ShowAfterMs = 400;
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
        QCOMPARE(pending, 0);
    }

    // The road of a book: start-up opening, reading and writing tables, the
    // flush, closing with the automatic generation, and opening it again.
    void openWriteCloseReopen()
    {
        const QString folder = makeBook("家計簿1", QString(), "[Sime]\nSimeTuki=3\nLockDate=45000\n");
        registerBook("家計簿1", folder);
        dm->UserIni()->WriteIntegerAndUpdate("BackUp", "AutoBackUpCount", 2);

        const TStartupOpening started = BookFixture::openRegisteredBook(*dm);
        QVERIFY(started);
        QVERIFY(dm->folderReady() && dm->bookData().DataOpen && !started.cancelled);
        QCOMPARE(dm->bookName(), QStringLiteral("家計簿1"));
        QCOMPARE(dm->UserIni()->readString("CurrentFolders", "Current", ""), QStringLiteral("家計簿1"));
        // The book's own values are read into the program-wide ones.
        QCOMPARE(int(BookFixture::testBook(dm.get()).values->CurSimeTuki), 3);
        QCOMPARE(BookFixture::testBook(dm.get()).values->CurLockDate, QDate(2023, 3, 15));
        QVERIFY(dm->bookData().BookIni() != nullptr);
        // The category caches are built from the book.
        QCOMPARE(FindHimokuName(100, &BookFixture::testBook(dm.get()).caches->AllHimokuArray), QStringLiteral("現金"));

        // Every table is open and reads the seed rows.
        for (Table *t : dm->bookData().tables())
            QVERIFY2(t->isActive(), qPrintable(t->name()));
        QVERIFY(dm->bookData().HimokuTbl->locate("CODE", 100));
        QCOMPARE(dm->bookData().HimokuTbl->fieldByName("NAME")->asString(), QStringLiteral("現金"));
        // The user-row view hides the system categories.
        QVERIFY(!dm->bookData().HimokuTbl2->locate("CODE", 99));

        // While the book is open other processes may share it, but none can repair it.
        TDatModLock other;
        QVERIFY(other.acquireShared(folder));
        QVERIFY(!other.tryExclusive());
        other.release();

        QVERIFY(!dm->bookData().DataChanged);
        appendJournalRow(dm->bookData().MasterTbl, 5);
        QVERIFY(dm->bookData().DataChanged);
        dm->bookData().Flush();
        QVERIFY(!dm->bookData().DataChanged);
        QVERIFY(dm->bookData().DataOpen && dm->bookData().MasterTbl->isActive() && dm->bookData().BookIni() != nullptr);
        QVERIFY(dm->bookData().MasterTbl->locate("DATANO", 5));

        // Three closes with two generations kept: numbers 1 and 2 remain, and
        // number 1 is the newest, an archive of this book under its own name.
        const QString genFolder = env->path("place/AutoBackUp");
        QStringList captions;
        const QMetaObject::Connection said =
            connect(dm.get(), &TDatMod::captionText, this, [&captions](const QString &text) { captions << text; });
        for (int round = 0; round < 3; ++round) {
            captions.clear();
            dm->CloseAndBackUp(true);
            QCOMPARE(captions, (QStringList{"自動バックアップ中", "オフライン"}));
            QVERIFY(!dm->bookData().DataOpen && dm->bookData().BookIni() == nullptr && !dm->bookData().MainDatabase.isOpen());
            if (round == 1) {
                // The row written in round 0 left the flag set: a flush now must
                // not bring the closed book back; the next opening settles it.
                QVERIFY(dm->bookData().DataChanged);
                dm->bookData().Flush();
                QVERIFY(!dm->bookData().DataOpen && !dm->bookData().MainDatabase.isOpen());
            }
            // The folder is let go: another process may now take it alone.
            QVERIFY(other.acquireShared(folder));
            QVERIFY(other.tryExclusive());
            other.release();
            QString f = folder;
            QVERIFY(dm->OpenBook("家計簿1", f));
            QVERIFY(!dm->bookData().DataChanged);
            if (round == 0)
                appendJournalRow(dm->bookData().MasterTbl, 6);
        }
        QVERIFY(QFile::exists(genFolder + "/家計簿1_1.pbk"));
        QVERIFY(QFile::exists(genFolder + "/家計簿1_2.pbk"));
        QVERIFY(!QFile::exists(genFolder + "/家計簿1_3.pbk"));

        TestWindows yes;
        yes.archive = [](TBackUp::MessageKind, TBackUp::Buttons, const QString &) { return true; };
        TBackUp restore(yes);
        restore.BackUpFileName = genFolder + "/家計簿1_1.pbk";
        restore.DataKind = "ZenitBackUp_100 ";
        restore.RestoreDir = env->path("restored");
        restore.NoMessage = true;
        QVERIFY(restore.Restore());
        QCOMPARE(restore.DataName, QStringLiteral("家計簿1"));
        Database copy;
        copy.open(env->path("restored/PomuZenitData.db"));
        QCOMPARE(copy.scalar("SELECT COUNT(*) FROM Master WHERE DATANO IN (5, 6)").toInt(), 2);

        // Reopened, the rows written before are there.
        QVERIFY(dm->bookData().MasterTbl->locate("DATANO", 6));
        dm->CloseAndBackUp(false);
        disconnect(said);
    }

    // The flush reopens every table and the data sets that were open, leaves the
    // closed ones closed, makes a new per-book store, and never touches the
    // journal data set's change log.
    void flushKeepsClientChangesAndReopens()
    {
        const QString folder = makeBook("B");
        registerBook("B", folder);
        QVERIFY(BookFixture::openRegisteredBook(*dm));

        Query other(dm->bookData().MainDatabase);
        other.SQL << "SELECT CODE, NAME FROM \"Himoku.db\"";
        dm->bookData().RegisterDataSet(&other);
        other.open();
        dm->bookData().SelecterSql->SQL << "SELECT CODE, NAME FROM \"Person.DB\"";
        QVERIFY(!dm->bookData().SelecterSql->isActive());
        dm->bookData().HimokuTbl->close();

        InsertJournalLine(dm->bookData().MainDatabase,
                          {.dataNo = 1, .date = "2026-01-05", .amount = 100, .debit = 107, .credit = 100});
        dm->bookData().MeisaiClt->open();
        QVERIFY(dm->bookData().MeisaiClt->locate("DATANO", 1));
        dm->bookData().MeisaiClt->edit();
        dm->bookData().MeisaiClt->fieldByName("KINGAKU")->setAsInteger(777);
        dm->bookData().MeisaiClt->post();
        QCOMPARE(dm->bookData().MeisaiClt->changeCount(), 1);
        QVERIFY(dm->bookData().DataChanged);

        dm->bookData().BookIni()->WriteIntegerAndUpdate("State", "TaxCalc", 2);
        dm->bookData().BookIni()->writeString("Iri", "Seen", "1"); // not flushed by the writer itself
        dm->bookData().Flush();

        QVERIFY(!dm->bookData().DataChanged);
        // The store was flushed to its file and opened again from it (a new
        // store may reuse the old one's address, so the file is what tells).
        QVERIFY(dm->bookData().BookIni() != nullptr);
        {
            QFile file(TMyMemIniFile::fileIn(folder));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().contains("Seen=1"));
        }
        QCOMPARE(dm->bookData().BookIni()->readString("Iri", "Seen", ""), QStringLiteral("1"));
        QVERIFY(dm->bookData().HimokuTbl->isActive());
        QVERIFY(other.isActive());
        QVERIFY(!dm->bookData().SelecterSql->isActive());
        QVERIFY(dm->bookData().MeisaiClt->isActive());
        QCOMPARE(dm->bookData().MeisaiClt->changeCount(), 1);
        QCOMPARE(dm->bookData().MeisaiClt->fieldByName("KINGAKU")->asInteger(), 777);

        // Nothing changed: no flush, so a table closed meanwhile stays closed.
        dm->bookData().HimokuTbl->close();
        dm->bookData().Flush();
        QVERIFY(!dm->bookData().HimokuTbl->isActive());

        // The change log still applies after the flush.
        QCOMPARE(dm->bookData().MeisaiClt->applyUpdates(-1), 0);
        QCOMPARE(dm->bookData().MainDatabase.scalar("SELECT KINGAKU FROM Master WHERE DATANO = 1").toInt(), 777);
        dm->bookData().UnregisterDataSet(&other);
        dm->CloseAndBackUp(false);
    }

    // A flush whose close fails (the settings file cannot be replaced) leaves
    // the book open with its store and the flag set, so the next flush retries.
    void failedFlushLeavesUsableBook()
    {
        const QString folder = makeBook("B");
        registerBook("B", folder);
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        // A folder in place of the settings file: writing it out fails.
        QFile::remove(folder + "/PomuZenitData.ini");
        QVERIFY(QDir().mkpath(folder + "/PomuZenitData.ini"));
        appendJournalRow(dm->bookData().MasterTbl, 9);
        bool raised = false;
        try {
            dm->bookData().Flush();
        } catch (const std::exception &) {
            raised = true;
        }
        QVERIFY(raised);
        QVERIFY(dm->bookData().DataChanged);
        QVERIFY(dm->bookData().DataOpen && dm->bookData().BookIni() != nullptr && dm->bookData().MasterTbl->isActive());
        QVERIFY(dm->bookData().MasterTbl->locate("DATANO", 9));
        QDir(folder + "/PomuZenitData.ini").removeRecursively();
        dm->bookData().Flush();
        QVERIFY(!dm->bookData().DataChanged);
        dm->CloseAndBackUp(false);
    }

    // A book whose database vanished cannot be reopened by the flush: it counts
    // as closed, the user is told and the window is asked to show the book list.
    void lostBookIsClosedAndSaid()
    {
        const QString folder = makeBook("B");
        registerBook("B", folder);
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        bool lost = false;
        QObject listening;
        connect(dm.get(), &TDatMod::bookLost, &listening, [&lost] { lost = true; });
        appendJournalRow(dm->bookData().MasterTbl, 9);
        QVERIFY(QDir(folder).removeRecursively());
        expectMessage(mrOk, "家計簿を開き直せませんでした。");
        QVERIFY_THROWS_EXCEPTION(EAbort, dm->bookData().Flush());
        QVERIFY(lost);
        QVERIFY(!dm->bookData().DataOpen && !dm->folderReady() && dm->bookData().BookIni() == nullptr && !dm->bookData().MainDatabase.isOpen());
    }

    // A failed automatic backup still closes the book, and says so.
    void failedBackUpStillCloses()
    {
        const QString folder = makeBook("B");
        registerBook("B", folder);
        QFile blocker(env->path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        dm->UserIni()->WriteStringAndUpdate("BackUp", "BackUpPlace", env->path("blocker/gen"));
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        expectMessage(mrOk, "自動バックアップを作成できませんでした。");
        dm->CloseAndBackUp(true);
        QVERIFY(!dm->bookData().DataOpen && !dm->bookData().MainDatabase.isOpen() && dm->bookData().BookIni() == nullptr);
        TDatModLock other;
        QVERIFY(other.acquireShared(folder));
        QVERIFY(other.tryExclusive());
    }

    // A registered book whose folder was moved: the message, the offer to
    // correct, the folder picker and the offer to store the correction.
    void movedFolder_data()
    {
        QTest::addColumn<bool>("correct");
        QTest::addColumn<bool>("store");
        QTest::newRow("corrected and stored") << true << true;
        QTest::newRow("corrected, not stored") << true << false;
        QTest::newRow("not corrected") << false << false;
    }
    void movedFolder()
    {
        QFETCH(bool, correct);
        QFETCH(bool, store);
        const QString moved = makeBook("B");
        const QString old = env->path("books/old-place");
        registerBook("B", old);

        expectMessage(mrOk, "家計簿のデータフォルダが見つかりません。\r\n\r\n" + old);
        expectMessage(correct ? mrYes : mrNo, "データフォルダの設定を修正しますか？");
        if (correct) {
            expectFolder(moved);
            expectMessage(store ? mrYes : mrNo, "修正したデータフォルダの設定を保存しますか");
        }
        const bool started = bool(BookFixture::openRegisteredBook(*dm));
        QCOMPARE(started, correct);
        QCOMPARE(dm->bookData().DataOpen, correct);
        QCOMPARE(dm->dataFolder(), correct ? moved : QString());
        QCOMPARE(dm->UserIni()->readString("DataFolders", "B", ""), store ? moved : old);
        if (correct)
            dm->CloseAndBackUp(false);
    }

    // A book folder without the book database gets the missing-table message.
    void missingDatabase()
    {
        const QString folder = env->path("books/empty");
        QVERIFY(QDir().mkpath(folder));
        expectMessage(mrOk, "テーブルが見つかりません。\rPomuZenitData.db");
        expectMessage(mrNo, "データフォルダの設定を修正しますか？");
        QString f = folder;
        QVERIFY(!dm->OpenBook("E", f));
        QVERIFY(!dm->folderReady() && !dm->bookData().DataOpen);
    }

    // "Current" naming a book that was taken off the list never brings it back.
    void staleCurrentOpensTheListedBook()
    {
        const QString folder = makeBook("残った");
        registerBook("残った", folder);
        dm->UserIni()->WriteStringAndUpdate("CurrentFolders", "Current", "消した");
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(dm->bookName(), QStringLiteral("残った"));
        QCOMPARE(dm->UserIni()->readSection("DataFolders"), QStringList{"残った"});
        QCOMPARE(dm->UserIni()->readString("CurrentFolders", "Current", ""), QStringLiteral("残った"));
        dm->CloseAndBackUp(false);
    }

    // A book with a data password: the prompt, a wrong password asked again
    // with the changed prompt, and a cancel that opens nothing and says nothing.
    void dataPassword()
    {
        const QString folder = makeBook("秘密", "abc");
        QStringList prompts;
        QStringList typed{"wrong", "abc"};
        bars.password = [&](const QString &prompt, QString &password) {
            prompts << prompt;
            if (typed.isEmpty())
                return false;
            password = typed.takeFirst();
            return true;
        };
        QString f = folder;
        QVERIFY(dm->OpenBook("秘密", f));
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(prompts, (QStringList{"パスワードの入力 :", WrongPasswordPrompt()}));
        QVERIFY(dm->bookData().HimokuTbl->locate("CODE", 100));

        // The flush keeps the password; the close forgets it.
        appendJournalRow(dm->bookData().MasterTbl, 3);
        dm->bookData().Flush();
        QVERIFY(dm->bookData().MasterTbl->locate("DATANO", 3));

        // Going straight on to a book without a password asks nothing.
        const QString plain = makeBook("B");
        QString p = plain;
        QVERIFY(dm->OpenBook("B", p));
        QCOMPARE(prompts.size(), 2);
        QVERIFY(dm->bookData().HimokuTbl->locate("CODE", 100));
        dm->CloseAndBackUp(false);

        prompts.clear();
        f = folder;
        const TBookOpening cancelled = dm->OpenBook("秘密", f);
        QVERIFY(!cancelled);
        QCOMPARE(prompts, QStringList{"パスワードの入力 :"});
        QVERIFY(cancelled.passwordCancelled());
        QVERIFY(!dm->bookData().DataOpen);
    }

    // The repair runs only when no other process has the book; the book opens
    // either way.
    void repairNeedsTheBookAlone()
    {
        const QString folder = makeBook("B");
        // A book of an older level shows whether the repair ran: it upgrades it.
        const auto level = [&folder] {
            return TMyMemIniFile(TMyMemIniFile::fileIn(folder)).readInteger("DataLevel", "DataLevel", 0);
        };
        TMyMemIniFile(TMyMemIniFile::fileIn(folder)).WriteIntegerAndUpdate("DataLevel", "DataLevel", 5);
        TDatModLock other;
        QVERIFY(other.acquireShared(folder));
        QString f = folder;
        QVERIFY(dm->OpenBook("B", f));
        QCOMPARE(level(), 5);
        QVERIFY(dm->bookData().DataOpen);
        other.release();
        QVERIFY(dm->RepairDataFiles(folder));
        QCOMPARE(level(), CurrentBookLevel());
        // The repair closed the data; reopening brings every table back.
        dm->OpenData(false);
        QVERIFY(dm->bookData().MasterTbl->isActive());
        // A dropped index comes back, and so do the item indexes a book of
        // an earlier version lacks, behind a bar; an opening that lacks none
        // shows none.
        dm->CloseData(false);
        const QStringList dropped{"Master_RECDATE", "Master_ITEMS_KARICODE", "Master_ITEMS_KASICODE"};
        {
            Database db;
            db.open(folder + "/PomuZenitData.db");
            for (const QString &index : dropped)
                db.exec("DROP INDEX " + index);
        }
        bars.captions.clear();
        QVERIFY(dm->RepairDataFiles(folder));
        QCOMPARE(bars.captions, QStringList{MissingIndexesCaption()});
        {
            Database db;
            db.open(folder + "/PomuZenitData.db");
            for (const QString &index : dropped)
                QVERIFY2(db.scalar("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", {index}).isValid(),
                         qPrintable(index));
        }
        bars.captions.clear();
        QVERIFY(dm->RepairDataFiles(folder));
        QCOMPARE(bars.captions, QStringList());
    }

    // Only a book the check finds damaged is taken for damaged.
    void onlyADamagedBookIsTakenForDamaged_data()
    {
        QTest::addColumn<QStringList>("check");
        QTest::addColumn<bool>("rebuild");
        QTest::newRow("sound") << QStringList{"ok"} << false;
        QTest::newRow("damaged") << QStringList{"*** in database main ***\nPage 53 is never used"} << true;
        QTest::newRow("ok among problems") << QStringList{"ok", "row 3 missing from index Master_RECDATE"} << true;
        QTest::newRow("no answer") << QStringList{} << true;
    }
    void onlyADamagedBookIsTakenForDamaged()
    {
        QFETCH(QStringList, check);
        QFETCH(bool, rebuild);
        QCOMPARE(BookFoundDamaged(check), rebuild);
    }

    // A damaged journal page, which no rebuild of the indexes mends, is
    // told once in Japanese, the engine's findings shortened to one line as
    // the detail, and the repair stops without raising.
    void damagedBookIsTold()
    {
        const QString folder = makeBook("B");
        BookFixture::damageRootPage(folder + "/PomuZenitData.db", "Master");
        DialogQueue dialogs;
        dialogs.answer(mrOk, "家計簿のデータベースが壊れています。");
        QVERIFY(!dm->RepairDataFiles(folder));
        QVERIFY(dialogs.done());
        const QString said = dialogs.shownTexts().value(0);
        const QString detail = said.section("\r\r（詳細）", 1);
        QVERIFY2(detail.startsWith("On tree page ") && !detail.contains('\r') && detail.contains("（ほか "),
                 qPrintable(said));
        QVERIFY(!said.contains("*** in database"));
        // However the run ends, the next opening checks it before showing it.
        QCOMPARE(lockMark(folder), "damaged\n");
    }
    // The whole-file check runs when the last session did not close the book:
    // a clean close marks the lock file, an opening marks it open again, and
    // a close while another process has the book leaves it marked open.
    void checkRunsAfterAnUncleanEnd()
    {
        const QString folder = makeBook("C");
        registerBook("C", folder);
        const QString lockPath = folder + "/" + TDatModLock::fileName();
        auto mark = [&lockPath]() {
            QFile f(lockPath);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QString f = folder;
        QVERIFY(dm->OpenBook("C", f));
        QCOMPARE(mark(), QByteArray("open\n"));
        dm->CloseAndBackUp(false);
        QCOMPARE(mark(), TDatModLock::closedMark(folder + "/PomuZenitData.db"));
        QVERIFY(mark().startsWith("closed "));
        QVERIFY(dm->OpenBook("C", f));
        QCOMPARE(mark(), QByteArray("open\n"));

        // Another process still has the book: closing does not mark it closed.
        {
            TDatModLock other;
            QVERIFY(other.acquireShared(folder));
            dm->CloseAndBackUp(false);
            QCOMPARE(mark(), QByteArray("open\n"));
        }
    }

    // Leaving a book for another (another book opened, a new one made or
    // converted) closes it as a log-out does: its lock says closed with the
    // clean close's mark. A book only pointed at and never logged in keeps
    // what its lock said (a crash's open stays open, to be checked), and so
    // does one another process still has open.
    void leavingABookMarksItClosed_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("heldElsewhere");
        QTest::addColumn<bool>("closed");
        QTest::newRow("logged in") << true << false << true;
        QTest::newRow("only pointed at after a crash") << false << false << false;
        QTest::newRow("another process has it") << true << true << false;
    }
    void leavingABookMarksItClosed()
    {
        QFETCH(bool, loggedIn);
        QFETCH(bool, heldElsewhere);
        QFETCH(bool, closed);
        const QString left = makeBook("L");
        const QString next = makeBook("N");
        const QString lockPath = left + "/" + TDatModLock::fileName();
        QVERIFY(TestEnv::writeFile(lockPath, "open\n")); // as a kill leaves it
        QString folder = left;
        QVERIFY(loggedIn ? bool(dm->OpenBook("L", folder)) : dm->OpenDataFolder("L", folder));
        TDatModLock other;
        if (heldElsewhere)
            QVERIFY(other.acquireShared(left));
        QString nextFolder = next;
        QVERIFY(dm->OpenBook("N", nextFolder));
        QCOMPARE(readAll(lockPath),
                 closed ? TDatModLock::closedMark(left + "/PomuZenitData.db") : QByteArray("open\n"));
        dm->CloseAndBackUp(false);
    }

    // A start after a session that did not end (the lock file still says
    // open, as a kill leaves it) shows the book at once and checks it aside.
    // What must wait for the verdict waits under the check's bar: figures of
    // the kept totals (which then read the totals, made again when they
    // differ from the lines) and a save. Damage to what the program derives
    // from the lines (an index, the kept totals) is made again from them and
    // said in one sentence, the book as found kept beside the generations;
    // the book stays open and the waiting save goes into it. Damage to what
    // the user entered lets the book go with one message in Japanese (the
    // engine's findings in one line as the detail): the save is not written,
    // the generations stay as they were (the damaged book's archive apart)
    // and the next start checks the book before it shows it.
    void uncleanEndIsCheckedAsideOfTheShownBook_data()
    {
        QTest::addColumn<QString>("harm");
        QTest::newRow("totals changed") << "totals";
        QTest::newRow("damaged index") << "index";
        QTest::newRow("damaged index leaf") << "index leaf";
        QTest::newRow("damaged kept totals") << "kept totals";
        QTest::newRow("damaged journal page") << "journal page";
        QTest::newRow("journal page without its parent") << "journal page without its parent";
        QTest::newRow("unreadable journal line") << "unreadable line";
        QTest::newRow("unreadable diary row, read as the book opens") << "unreadable diary row";
    }
    void uncleanEndIsCheckedAsideOfTheShownBook()
    {
        QFETCH(QString, harm);
        const QString folder = makeTemplateBook("C");
        QVERIFY(!folder.isEmpty());
        registerBook("C", folder);
        const QString path = folder + "/PomuZenitData.db";
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        dm->CloseAndBackUp(true);
        const QString generations = dm->AutoBackUpFolder();
        const QString generation = generations + "/C_1.pbk";
        const QString keptAsFound = generations + "/" + DamagedBackUpName("C");
        const QByteArray kept = readAll(generation);
        QVERIFY(!kept.isEmpty());
        if (harm == "totals") {
            Database db;
            db.open(path);
            db.exec("INSERT INTO MasterTotals VALUES (1, 202401, 201, 0, 50000, 0)");
        } else {
            harmBook(path, harm);
        }
        const int linesBefore = derivedOnly(harm) || harm == "totals" ? journalLines(path) : -1;
        const QByteArray harmed = readAll(path);
        markKilled(folder);
        bars.captions.clear();
        bool lost = false;
        QObject listening;
        connect(dm.get(), &TDatMod::bookLost, &listening, [&lost] { lost = true; });
        const QString said = "家計簿のデータベースが壊れています。\r" + path
            + "\r\r管理の「バックアップされた家計簿を復元する」で、自動バックアップ（" + generations
            + "）から復元してください。\rいちばん新しい自動バックアップは ";
        if (harm == "unreadable diary row") {
            expectMessage(mrOk, said);
            QVERIFY(BookFixture::openRegisteredBook(*dm));
            QVERIFY(DialogScript::shown().value(0).text.contains("\r\r（詳細）Memo: "));
            QVERIFY(!dm->bookData().DataOpen && !dm->crashCheck().running());
            QCOMPARE(lockMark(folder), "damaged\n");
            return;
        }
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(dm->crashCheck().running());
        if (harm == "totals") {
            // The figures wait for the verdict and read the totals, made
            // again as the lines have them.
            QVERIFY(MasterTotals::InPlace(dm->bookData().MainDatabase, dm->Book().keptTrust));
            QVERIFY(!dm->crashCheck().running());
            QVERIFY2(bars.captions == QStringList{BookCheckCaption()}, qPrintable(bars.captions.join(" / ")));
            QCOMPARE(MasterTotals::CountDifferences(dm->bookData().MainDatabase), 0);
            appendJournalRow(dm->bookData().MasterTbl, 4321);
            QVERIFY(dm->bookData().DataOpen && !lost);
            dm->CloseAndBackUp(true);
            QCOMPARE(TDatModLock::closedMark(path), readAll(folder + "/" + TDatModLock::fileName()));
            QVERIFY(readAll(generation) != kept);
            QCOMPARE(journalLines(path), linesBefore + 1);
            return;
        }
        // A line typed and saved before the verdict: the save waits for it
        // under the check's bar.
        TMeisaiClientDataSet &lines = *dm->bookData().MeisaiClt;
        lines.close();
        lines.setCommandText("SELECT * FROM MASTER.DB WHERE DATANO < 0");
        lines.open();
        AppendPageLine(lines, QDate(2024, 5, 1), 4321, 107, 100);
        if (derivedOnly(harm)) {
            expectMessage(mrOk, DerivedDataMendedText(keptAsFound));
            QVERIFY(ApplyMeisaiUpdates(BookFixture::testBook(dm.get())));
            QCOMPARE(bars.captions.value(0), BookCheckCaption());
            QVERIFY(dm->bookData().DataOpen && !lost && !dm->bookDamaged());
            QCOMPARE(DialogScript::pending(), 0);
            QCOMPARE(lockMark(folder), "open\n");
            QVERIFY(bookInArchive(keptAsFound) == harmed);
            QCOMPARE(readAll(generation), kept);
            QVERIFY(MasterTotals::InPlace(dm->bookData().MainDatabase, dm->Book().keptTrust));
            QCOMPARE(MasterTotals::CountDifferences(dm->bookData().MainDatabase), 0);
            QCOMPARE(dm->bookData().MainDatabase.scalar("PRAGMA integrity_check").toString(), "ok");
            dm->CloseAndBackUp(false);
            QCOMPARE(journalLines(path), linesBefore + 1);
            return;
        }
        // Shown as a kill leaves it, then refused once the check has found
        // it: nothing of the save written, the book as found kept beside the
        // generations; the next start refuses it before showing it.
        const QByteArray asFound = readAll(path);
        expectMessage(mrOk, said);
        QVERIFY(!ApplyMeisaiUpdates(BookFixture::testBook(dm.get())));
        QVERIFY(readAll(path) == asFound);
        // The save waits under a bar: the check's while it still reads, or,
        // on a machine slow to come to the save, the one over the damage it
        // has already found.
        QVERIFY2(bars.captions.value(0) == BookCheckCaption() || bars.captions.value(0) == DamagedBookCaption(),
                 qPrintable(bars.captions.join(" / ")));
        QVERIFY(!dm->bookData().DataOpen && lost);
        QCOMPARE(DialogScript::pending(), 0);
        const QString detail = DialogScript::shown().value(0).text.section("\r\r（詳細）", 1);
        QVERIFY2(!detail.isEmpty() && !detail.contains('\r') && !detail.contains("*** in database"), qPrintable(detail));
        QVERIFY(harmed == asFound);
        QVERIFY(bookInArchive(keptAsFound) == asFound);
        QCOMPARE(lockMark(folder), "damaged\n");
        QCOMPARE(readAll(generation), kept);
        QVERIFY(!QFile::exists(generations + "/C_2.pbk"));
        dm->CloseAndBackUp(true);
        QCOMPARE(readAll(generation), kept);
        QVERIFY(!QFile::exists(generations + "/C_2.pbk"));
        expectMessage(mrOk, said);
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QVERIFY(!dm->bookData().DataOpen);
        QVERIFY(!dm->crashCheck().running());
    }

    // A book found damaged stays marked so until a check passes it (mended,
    // or restored): killed at any moment while the book is checked again,
    // the program leaves its lock file saying damaged, never open, so that
    // the next start checks the book before it shows it. Sent to restore a
    // backup where there is none, the user is told what to do instead.
    void bookFoundDamagedStaysMarkedWhileCheckedAgain_data()
    {
        QTest::addColumn<QString>("harm");
        QTest::newRow("damaged journal page") << "journal page";
        QTest::newRow("damaged kept totals") << "kept totals";
    }
    void bookFoundDamagedStaysMarkedWhileCheckedAgain()
    {
        QFETCH(QString, harm);
        const QString folder = makeBook("C");
        registerBook("C", folder);
        harmBook(folder + "/PomuZenitData.db", harm);
        {
            TDatModLock found;
            QVERIFY(found.acquireShared(folder) && found.tryExclusive());
            found.markDamaged();
        }
        QStringList marks;
        bars.onValue = [&] { marks << lockMark(folder); };
        const bool mended = derivedOnly(harm);
        expectMessage(mrOk, mended ? QString("集計用のデータ")
                                   : "\r\r管理の「バックアップされた家計簿を復元する」で、ほかの場所に保存したバックアップから"
                                     "復元してください（自動バックアップ（" + dm->AutoBackUpFolder()
                                         + "）には、この家計簿のバックアップはまだありません）。バックアップがひとつもないときは、"
                                           "管理の「新しく家計簿データを作成する」で新しい家計簿を作ってください。");
        BookFixture::openRegisteredBook(*dm);
        QCOMPARE(dm->bookData().DataOpen, mended);
        QVERIFY(!marks.isEmpty());
        QCOMPARE(marks.filter("damaged").size(), marks.size());
        QCOMPARE(lockMark(folder), mended ? "open\n" : "damaged\n");
    }
    // Damage in the kept totals alone, found by the check after a kill of a
    // plain or a protected book, is mended whoever settles the verdict and
    // nothing is said of restoring: its end taken up by the event loop with
    // lines typed (kept in their file, which stays and which the one message
    // names), or the program's close (which then keeps a generation of the
    // book with every line and records itself closed).
    void damagedTotalsAreMendedWhoeverSettlesTheVerdict_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("closed");
        QTest::newRow("verdict, plain") << QString() << false;
        QTest::newRow("close, plain") << QString() << true;
        QTest::newRow("verdict, protected") << QString("abc") << false;
        QTest::newRow("close, protected") << QString("abc") << true;
    }
    void damagedTotalsAreMendedWhoeverSettlesTheVerdict()
    {
        QFETCH(QString, key);
        QFETCH(bool, closed);
        const QString folder = makeBook("C", key);
        registerBook("C", folder);
        const QString path = folder + "/PomuZenitData.db";
        BookFixture::damageRootPage(path, "MasterTotals", key);
        const int lines = journalLines(path, key);
        markKilled(folder);
        bars.password = [&key](const QString &, QString &password) {
            password = key;
            return true;
        };
        QString keptFile;
        bars.keepLines = [&keptFile](const QString &file, const QString &) {
            keptFile = file;
            QFile kept(file);
            return TKeptEdits{kept.open(QIODevice::WriteOnly) && kept.write("typed\n") > 0 ? 1 : 0};
        };
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QVERIFY(dm->crashCheck().running());
        const QString generations = dm->AutoBackUpFolder();
        const QString mended = DerivedDataMendedText(generations + "/" + DamagedBackUpName("C"));
        if (closed) {
            expectMessage(mrOk, mended);
            dm->CloseAndBackUp(true);
            QVERIFY(QFile::exists(generations + "/C_1.pbk"));
            QCOMPARE(readAll(folder + "/" + TDatModLock::fileName()), TDatModLock::closedMark(path));
        } else {
            expectMessage(mrOk, mended + "\r\r保存していなかった明細 1 件は");
            QTRY_VERIFY(!dm->crashCheck().running() && DialogScript::pending() == 0);
            QVERIFY(dm->bookData().DataOpen && !dm->bookDamaged());
            QVERIFY(QFile::exists(keptFile));
            QVERIFY(DialogScript::shown().value(0).text.endsWith("\r" + keptFile));
            dm->CloseAndBackUp(false);
        }
        QCOMPARE(DialogScript::shown().size(), 1);
        QVERIFY(!DialogScript::shown().value(0).text.contains("復元"));
        QCOMPARE(journalLines(path, key), lines);
    }

    // A check cut short (the program ended or killed while it ran) leaves
    // the lock file saying open, and the next start checks the book again.
    void checkCutShortIsDoneAgain()
    {
        const QString folder = makeBook("C");
        registerBook("C", folder);
        markKilled(folder);
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(dm->crashCheck().running());
        dm.reset();
        QCOMPARE(readAll(folder + "/" + TDatModLock::fileName()), QByteArray("open\n"));
        dm = std::make_unique<TDatMod>(TestWindows::scripted());
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(dm->crashCheck().running());
        QVERIFY(dm->crashCheck().settleForSave());
        QVERIFY(!dm->crashCheck().running());
        QVERIFY(MasterTotals::InPlace(dm->bookData().MainDatabase, dm->Book().keptTrust));
    }

    // A protected book whose journal lost a page's write is refused as
    // found, the book and its archive byte for byte as they were, however
    // sound its totals and its indexes: the lines they count are gone from
    // the journal.
    void protectedBookThatLostAJournalPageIsRefused()
    {
        const QString folder = makeBook("秘密", "abc");
        registerBook("秘密", folder);
        const QString path = folder + "/PomuZenitData.db";
        loseJournalPageWrite(path, "abc");
        const QByteArray asFound = readAll(path);
        bars.password = [](const QString &, QString &password) {
            password = "abc";
            return true;
        };
        expectMessage(mrOk, "家計簿のデータベースが壊れています。\r" + path);
        BookFixture::openRegisteredBook(*dm);
        QVERIFY(!dm->bookData().DataOpen);
        QVERIFY(readAll(path) == asFound);
        QVERIFY(bookInArchive(dm->AutoBackUpFolder() + "/" + DamagedBackUpName("秘密")) == asFound);
        QVERIFY(leftoversBeside(folder).isEmpty());
        QCOMPARE(lockMark(folder), "damaged\n");
    }

    // A mend cut short leaves its copies beside the book, and the engine's
    // journal of one: the next start removes them, and nothing of the
    // user's that only looks like them.
    void nextStartRemovesAMendCutShort()
    {
        const QString folder = makeBook("C");
        registerBook("C", folder);
        const QStringList ours{".PomuZenitData.db.Ab12Cd", ".PomuZenitData.db.Ab12Cd-journal"};
        const QStringList users{".PomuZenitData.db.Ab12Cd-journal.mine", ".PomuZenitData.db.my-journal"};
        for (const QString &name : ours + users)
            QVERIFY(TestEnv::writeFile(folder + "/" + name, "x"));
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QVERIFY(dm->bookData().DataOpen);
        QStringList left = leftoversBeside(folder);
        left.sort();
        QCOMPARE(left, users);
    }

    // Nothing is written into a book the check aside finds damaged: a write
    // made before the verdict (here a table's, not the journal page's save)
    // waits for it under the check's bar and is refused in the damage's own
    // words, not as a book busy with another program; none of it reaches
    // the file, and the verdict is said when it is taken up.
    void nothingIsWrittenIntoABookFoundDamaged()
    {
        const QString folder = makeBook("C");
        registerBook("C", folder);
        const QString path = folder + "/PomuZenitData.db";
        BookFixture::makeRowUnreadable(path, true);
        markKilled(folder);
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QVERIFY(dm->bookData().DataOpen && dm->crashCheck().running());
        QString refusal;
        try {
            appendJournalRow(dm->bookData().MasterTbl, 4321); // the line's number is the first thing written
        } catch (const std::exception &e) {
            refusal = QString::fromUtf8(e.what());
        }
        QVERIFY2(refusal.contains("壊れている") && !refusal.contains("使用中"), qPrintable(refusal));
        QCOMPARE(bars.captions, QStringList{BookCheckCaption()});
        expectMessage(mrOk, "家計簿のデータベースが壊れています。\r" + path);
        QVERIFY(!dm->crashCheck().settleForSave());
        QVERIFY(!dm->bookData().DataOpen);
        Database db;
        db.open(path);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM Master NOT INDEXED WHERE DATANO = 4321").toInt(), 0);
    }

    // A copy of a book whose journal table was dropped (by another program,
    // an older mistake) is not opened with an empty journal: the start says
    // which table is missing, the file, and where the backups are and how to
    // restore one; its backup at close goes apart, and after several starts
    // the generations are still those of the whole book.
    void bookWithoutItsJournalIsNotOpened()
    {
        const QString folder = makeBook("C");
        registerBook("C", folder);
        const QString path = folder + "/PomuZenitData.db";
        dm->UserIni()->WriteIntegerAndUpdate("BackUp", "AutoBackUpCount", 3);
        for (int round = 0; round < 3; ++round) {
            QVERIFY(BookFixture::openRegisteredBook(*dm));
            appendJournalRow(dm->bookData().MasterTbl, 100 + round);
            dm->CloseAndBackUp(true);
        }
        const QString generations = dm->AutoBackUpFolder();
        QMap<QString, QByteArray> before;
        for (const QString &name : QDir(generations).entryList(QDir::Files))
            before[name] = readAll(generations + "/" + name);
        QCOMPARE(before.keys(), (QStringList{"C_1.pbk", "C_2.pbk", "C_3.pbk"}));
        {
            Database db;
            db.open(path);
            db.exec("DROP TABLE Master");
        }
        for (int start = 0; start < 4; ++start) {
            expectMessage(mrOk, "家計簿のデータベースに、入力した内容を入れる次の表がありません。"
                                "このまま開くとその内容のない家計簿になるため、開きません。\r\rMaster.DB\r\r"
                                + path + "\r管理の「バックアップされた家計簿を復元する」で、自動バックアップ（" + generations
                                + "）から復元してください。");
            BookFixture::openRegisteredBook(*dm);
            QVERIFY(!dm->bookData().DataOpen);
            dm->CloseAndBackUp(true);
            QMap<QString, QByteArray> after;
            for (const QString &name : QDir(generations).entryList(QDir::Files))
                if (name != DamagedBackUpName("C"))
                    after[name] = readAll(generations + "/" + name);
            QCOMPARE(after, before);
            QVERIFY(QFile::exists(generations + "/" + DamagedBackUpName("C")));
        }
        Database db;
        db.open(path);
        QVERIFY(!db.tableExists("Master"));
    }

    // Random bytes in place of a book this program has opened before: said
    // as a damaged book, naming the file, where the backups are and the
    // button that restores one, the engine's words only as the detail; the
    // generations are left as they were.
    void randomBytesInAKnownBookAreSaidAsDamage()
    {
        const QString folder = makeBook("C");
        registerBook("C", folder);
        const QString path = folder + "/PomuZenitData.db";
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        dm->CloseAndBackUp(true);
        const QString generations = dm->AutoBackUpFolder();
        const QByteArray kept = readAll(generations + "/C_1.pbk");
        {
            QFile file(path);
            const qint64 size = file.size();
            QVERIFY(file.open(QIODevice::WriteOnly));
            QRandomGenerator random(64017);
            QByteArray bytes(size, Qt::Uninitialized);
            for (char &c : bytes)
                c = char(random.bounded(256));
            QCOMPARE(file.write(bytes), size);
        }
        expectMessage(mrOk, "家計簿のデータベースが壊れています。\r" + path
                                + "\r\r管理の「バックアップされた家計簿を復元する」で、自動バックアップ（" + generations
                                + "）から復元してください。\rいちばん新しい自動バックアップは ");
        BookFixture::openRegisteredBook(*dm);
        QVERIFY(!dm->bookData().DataOpen);
        QVERIFY(DialogScript::shown().value(0).text.endsWith("\r\r（詳細）file is encrypted or is not a database"));
        dm->CloseAndBackUp(true);
        QCOMPARE(readAll(generations + "/C_1.pbk"), kept);
        QVERIFY(!QFile::exists(generations + "/C_2.pbk"));
        QVERIFY(QFile::exists(generations + "/" + DamagedBackUpName("C")));
    }

    // The generation an advice to restore named is what the restore proposes
    // while that file is there, and a book that opens ends the proposal.
    void theAdvisedGenerationLastsUntilABookOpens()
    {
        const QString folder = makeBook("C");
        registerBook("C", folder);
        const QString path = folder + "/PomuZenitData.db";
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        dm->CloseAndBackUp(true);
        QVERIFY(dm->advisedRestore().isEmpty());
        const QString generation = dm->AutoBackUpFolder() + "/C_1.pbk";
        const QByteArray whole = readAll(path);
        {
            Database db;
            db.open(path);
            db.exec("DROP TABLE Master");
        }
        expectMessage(mrOk, "家計簿のデータベースに、入力した内容を入れる次の表がありません。");
        BookFixture::openRegisteredBook(*dm);
        QVERIFY(!dm->bookData().DataOpen);
        QCOMPARE(dm->advisedRestore(), generation);
        dm->CloseAndBackUp(true);
        // Gone from its folder, it is proposed no more; back, it is again.
        QVERIFY(QFile::rename(generation, generation + ".away"));
        QVERIFY(dm->advisedRestore().isEmpty());
        QVERIFY(QFile::rename(generation + ".away", generation));
        QCOMPARE(dm->advisedRestore(), generation);
        QVERIFY(TestEnv::writeFile(path, whole));
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(dm->advisedRestore().isEmpty());
    }

    // A book closed cleanly and then changed while closed (a damaged copy put
    // in its place) is checked at its next opening, before it is shown: damage
    // to what the user entered is told (also a row whose pages and indexes
    // pass the engine's check), and the book's backup at the end goes apart
    // from the generations; damage to what the program derives from the
    // lines is made again from them, said in one sentence, the book as found
    // kept beside the generations, and the book opens with every line.
    void bookChangedWhileClosedIsChecked_data()
    {
        QTest::addColumn<QString>("harm");
        QTest::newRow("damaged index") << "index";
        QTest::newRow("damaged index leaf") << "index leaf";
        QTest::newRow("damaged kept totals") << "kept totals";
        QTest::newRow("damaged journal page") << "journal page";
        QTest::newRow("journal page without its parent") << "journal page without its parent";
        QTest::newRow("unreadable diary row") << "unreadable diary row";
    }
    void bookChangedWhileClosedIsChecked()
    {
        QFETCH(QString, harm);
        const QString folder = makeBook("C");
        registerBook("C", folder);
        const QString path = folder + "/PomuZenitData.db";
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        dm->CloseAndBackUp(true);
        const QString damaged = env->path("damaged.db");
        QVERIFY(QFile::copy(path, damaged));
        harmBook(damaged, harm);
        const int lines = derivedOnly(harm) ? journalLines(damaged) : -1;
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(damaged, path));
        const QByteArray asFound = readAll(path);
        const QString generations = dm->AutoBackUpFolder();
        const QStringList before = QDir(generations).entryList(QDir::Files);
        if (derivedOnly(harm)) {
            expectMessage(mrOk, DerivedDataMendedText(generations + "/" + DamagedBackUpName("C")));
            QVERIFY(BookFixture::openRegisteredBook(*dm));
            QVERIFY(dm->bookData().DataOpen);
            QCOMPARE(journalLines(path), lines);
            QCOMPARE(MasterTotals::CountDifferences(dm->bookData().MainDatabase), 0);
            QCOMPARE(QDir(generations).entryList(QDir::Files), before + QStringList{DamagedBackUpName("C")});
            QVERIFY(bookInArchive(generations + "/" + DamagedBackUpName("C")) == asFound);
            QVERIFY(leftoversBeside(folder).isEmpty());
            return;
        }
        // Said once, in Japanese, with how to restore the book; the book is
        // not shown, so nothing reads its damage again. The book and its
        // archive are as found, byte for byte.
        expectMessage(mrOk, "家計簿のデータベースが壊れています。\r" + path + "\r\r管理の「バックアップされた家計簿を復元する」で");
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QVERIFY(!dm->bookData().DataOpen);
        QVERIFY(readAll(path) == asFound);
        QVERIFY(bookInArchive(generations + "/" + DamagedBackUpName("C")) == asFound);
        QVERIFY(leftoversBeside(folder).isEmpty());
        // Its backup at the end goes apart: the generations stay those of
        // the sound book.
        dm->CloseAndBackUp(true);
        QCOMPARE(QDir(generations).entryList(QDir::Files), before + QStringList{DamagedBackUpName("C")});
    }

    // A book file of no bytes is said as damage, once, without sending the
    // user to correct the folder setting.
    void emptyBookFileIsSaidAsDamage()
    {
        const QString folder = makeBook("B");
        registerBook("B", folder);
        QFile book(folder + "/PomuZenitData.db");
        QVERIFY(book.resize(0));
        expectMessage(mrOk, "家計簿のデータベースが空です (0 バイト)。家計簿が壊れています。");
        QVERIFY(!BookFixture::openRegisteredBook(*dm));
        QVERIFY(!dm->bookData().DataOpen);
    }

    // A lock file the program cannot write, or a folder in its place: the
    // opening says which file and what is wrong with it, before the engine
    // is tried, and the book stays closed.
    void unusableLockFileIsSaid_data()
    {
        QTest::addColumn<bool>("folderInPlace");
        QTest::newRow("folder in its place") << true;
        QTest::newRow("read-only file") << false;
    }
    void unusableLockFileIsSaid()
    {
        QFETCH(bool, folderInPlace);
        const QString folder = makeBook("B");
        registerBook("B", folder);
        const QString lock = folder + "/" + TDatModLock::fileName();
        QFile::remove(lock);
        std::unique_ptr<UnwritableFile> readOnly;
        if (folderInPlace) {
            QVERIFY(QDir().mkpath(lock));
        } else {
            QVERIFY(TestEnv::writeFile(lock, "closed\n"));
            QFile::setPermissions(lock, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
            // Root writes a read-only file; the file system's flag stops it.
            if (::geteuid() == 0) {
                readOnly = std::make_unique<UnwritableFile>(lock);
                if (!readOnly->ok())
                    QSKIP("no way to make a file refuse writes here");
            }
        }
        expectMessage(mrOk, folderInPlace
                                ? "家計簿のロックファイルと同じ名前のフォルダがあるため、家計簿を開けません。\r" + lock
                                : "家計簿のロックファイルに書き込めないため、家計簿を開けません。\r" + lock + "\r");
        QVERIFY(!BookFixture::openRegisteredBook(*dm));
        QVERIFY(!dm->bookData().DataOpen);
    }

    // A book folder that takes no new files, with the lock file of an earlier
    // run left in it or without: the opening says so, naming the folder,
    // before anything can be typed, and the book stays closed.
    void unwritableFolderIsSaidAtOpening_data()
    {
        QTest::addColumn<bool>("lockFileLeft");
        QTest::newRow("lock file of an earlier run") << true;
        QTest::newRow("no lock file") << false;
    }
    void unwritableFolderIsSaidAtOpening()
    {
        QFETCH(bool, lockFileLeft);
        const QString folder = makeBook("B");
        registerBook("B", folder);
        if (lockFileLeft) {
            TDatModLock earlier;
            QVERIFY(earlier.acquireShared(folder));
        }
        QCOMPARE(QFileInfo::exists(folder + "/" + TDatModLock::fileName()), lockFileLeft);
        UnwritableFolder readOnly(folder);
        if (!readOnly.ok())
            QSKIP("no way to make a folder refuse new files here");
        expectMessage(mrOk, "家計簿のフォルダに書き込めないため、家計簿を開けません。\r" + folder);
        QVERIFY(!BookFixture::openRegisteredBook(*dm));
        QVERIFY(!dm->bookData().DataOpen);
    }

    // Another process holds the book just after a save, so the flush cannot
    // open it again: the book is given up, and the message says the lines are
    // in the book, so that nobody types them twice.
    void bookHeldAfterASaveSaysTheLinesAreSaved()
    {
        const QString folder = makeBook("B");
        registerBook("B", folder);
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        bool lost = false;
        QObject listening;
        connect(dm.get(), &TDatMod::bookLost, &listening, [&lost] { lost = true; });
        appendJournalRow(dm->bookData().MasterTbl, 9);
        Database::setDefaultBusyTimeout(0);
        const auto waitAgain = qScopeGuard([] { Database::setDefaultBusyTimeout(5000); });
        Database other;
        other.open(folder + "/PomuZenitData.db");
        other.exec("BEGIN EXCLUSIVE");
        expectMessage(mrOk, "入力した内容は家計簿に保存されています。\r家計簿を開き直せませんでした。");
        QVERIFY_THROWS_EXCEPTION(EAbort, dm->bookData().Flush());
        other.exec("ROLLBACK");
        QVERIFY(lost);
        QVERIFY(!dm->bookData().DataOpen);
        QCOMPARE(other.scalar("SELECT COUNT(*) FROM Master WHERE DATANO = 9").toInt(), 1);
    }

    // A full disk at the close: one message that the backup was not written,
    // the close goes on, the book and the generations stay as they were.
    void fullDiskAtCloseIsSaidOnce()
    {
        const QString folder = makeBook("B");
        registerBook("B", folder);
        const QString generations = env->path("generations");
        dm->UserIni()->WriteStringAndUpdate("BackUp", "BackUpPlace", generations);
        dm->UserIni()->WriteIntegerAndUpdate("BackUp", "AutoBackUpCount", 3);
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        dm->CloseAndBackUp(true);
        const QString first = generations + "/" + BackUpGenerationName("B", 1);
        const QByteArray firstBytes = readAll(first);
        QVERIFY(!firstBytes.isEmpty());

        QVERIFY(BookFixture::openRegisteredBook(*dm));
        appendJournalRow(dm->bookData().MasterTbl, 9);
        // A full disk cannot be made on demand: the module is told what is left.
        bars.room = [](const QString &) { return qint64(10000); };
        expectMessage(mrOk, "自動バックアップを作成できませんでした。\rディスクの空きが足りないため、バックアップファイルを"
                            "書けませんでした。\r必要な空き: ");
        dm->CloseAndBackUp(true);
        // Named by the generation it would have been, not its temporary name.
        QVERIFY(DialogScript::shown().last().text.endsWith(first));
        QVERIFY(!dm->bookData().DataOpen && !dm->bookData().MainDatabase.isOpen());
        QCOMPARE(QDir(generations).entryList(QDir::Files | QDir::Hidden), QStringList{BackUpGenerationName("B", 1)});
        QCOMPARE(readAll(first), firstBytes);
        Database db;
        db.open(folder + "/PomuZenitData.db");
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM Master WHERE DATANO = 9").toInt(), 1);
    }

    // Past a generation that cannot be moved on (a folder under a
    // generation's name; a generation made unchangeable), every close keeps
    // every generation as it is, the oldest too, instead of losing one at
    // each close or writing over generation 1, and says that the backups
    // could not rotate, naming the file.
    void stuckGenerationStopsTheRotation_data()
    {
        QTest::addColumn<QString>("stuck");
        QTest::addColumn<int>("stuckNo");
        QTest::newRow("a folder in the oldest one's place") << "folder" << 10;
        QTest::newRow("a folder in the middle") << "folder" << 5;
        QTest::newRow("a generation made unchangeable") << "unchangeable" << 2;
    }
    void stuckGenerationStopsTheRotation()
    {
        QFETCH(QString, stuck);
        QFETCH(int, stuckNo);
        const QString folder = makeBook("B");
        registerBook("B", folder);
        const QString generations = env->path("generations");
        const int count = 10;
        dm->UserIni()->WriteStringAndUpdate("BackUp", "BackUpPlace", generations);
        dm->UserIni()->WriteIntegerAndUpdate("BackUp", "AutoBackUpCount", count);
        for (int i = 0; i < count; ++i) {
            QVERIFY(BookFixture::openRegisteredBook(*dm));
            appendJournalRow(dm->bookData().MasterTbl, 10 + i);
            dm->CloseAndBackUp(true);
        }
        const auto generation = [&](int n) { return generations + "/" + BackUpGenerationName("B", n); };
        const QString named = generation(stuckNo);
        std::unique_ptr<UnwritableFile> unchangeable;
        if (stuck == "folder") {
            QVERIFY(QFile::remove(named));
            QVERIFY(TestEnv::writeFile(named + "/inside", "x"));
        } else {
            unchangeable = std::make_unique<UnwritableFile>(named);
            if (!unchangeable->ok())
                QSKIP("no file can be made unchangeable here");
        }
        QMap<QString, QByteArray> before;
        for (const QString &name : QDir(generations).entryList(QDir::Files | QDir::Hidden))
            before.insert(name, readAll(generations + "/" + name));
        QCOMPARE(before.size(), stuck == "folder" ? count - 1 : count);

        for (int close = 0; close < 2; ++close) {
            QVERIFY(BookFixture::openRegisteredBook(*dm));
            appendJournalRow(dm->bookData().MasterTbl, 30 + close);
            expectMessage(mrOk, "自動バックアップを作成できませんでした。\r古いバックアップの世代を繰り下げられないため、"
                                "新しい世代を作れませんでした。前回までのバックアップはそのまま残っています。\r"
                                    + named + "\r");
            dm->CloseAndBackUp(true);
        }
        unchangeable.reset();
        QMap<QString, QByteArray> after;
        for (const QString &name : QDir(generations).entryList(QDir::Files | QDir::Hidden))
            after.insert(name, readAll(generations + "/" + name));
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        if (stuck == "folder")
            QVERIFY(QFileInfo(named).isDir());
    }

    // A backup the disk refuses says why in the user's words, with the
    // system's own text only as the detail, and names the generation.
    void refusedBackUpSaysWhyInJapanese()
    {
        const QString folder = makeBook("B");
        registerBook("B", folder);
        const QString generations = env->path("generations");
        dm->UserIni()->WriteStringAndUpdate("BackUp", "BackUpPlace", generations);
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        appendJournalRow(dm->bookData().MasterTbl, 9);
        expectMessage(mrOk, "自動バックアップを作成できませんでした。\rバックアップファイルを書けませんでした。\r" + generations + "/"
                                + BackUpGenerationName("B", 1) + "\rファイルの大きさの上限を超えました。");
        {
            FileSizeLimit full(4096);
            dm->CloseAndBackUp(true);
        }
        const QString told = DialogScript::shown().last().text;
        QVERIFY2(told.endsWith("（詳細）" + qt_error_string(EFBIG)), qPrintable(told));
    }

    // A book an earlier version left open to others is the user's alone
    // from its opening: the folder 0700, each of its files 0600; a file the
    // user made read-only is closed to others and stays read-only.
    void openedBookBecomesTheUsersAlone()
    {
        const QString folder = makeBook("B");
        registerBook("B", folder);
        QVERIFY(TestEnv::writeFile(folder + "/MemoRandum.txt", "memo"));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QVERIFY(files.size() >= 3);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        for (const QString &file : files)
            QCOMPARE(::chmod(QFile::encodeName(folder + "/" + file).constData(), 0644), 0);
        const QString memo = folder + "/MemoRandum.txt";
        QCOMPARE(::chmod(QFile::encodeName(memo).constData(), 0444), 0);
        // A generation of the book an earlier version left open to others,
        // beside a file of the user's own in the same backup folder.
        const QString backUps = dm->AutoBackUpFolder();
        QVERIFY(QDir().mkpath(backUps));
        const QString generation = backUps + "/" + BackUpGenerationName("B", 1);
        const QString usersOwn = backUps + "/notes.txt";
        for (const QString &file : {generation, usersOwn}) {
            QVERIFY(TestEnv::writeFile(file, "x"));
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        }
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        const auto mode = [](const QString &path) {
            struct stat st;
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        QCOMPARE(mode(folder), 0700);
        for (const QString &file : QDir(folder).entryList(QDir::Files))
            QVERIFY2(mode(folder + "/" + file) == (file == "MemoRandum.txt" ? 0400 : 0600), qPrintable(file));
        QCOMPARE(mode(memo), 0400);
        QCOMPARE(mode(generation), 0600);
        QCOMPARE(mode(usersOwn), 0644);
    }

    // A close whose last writes the disk refuses says so: the book's
    // settings (the book itself closed whole and is recorded so), or the
    // lock file's closed mark (the next opening then checks the book).
    void closeThatCannotRecordItselfSaysSo_data()
    {
        QTest::addColumn<bool>("settingsChanged");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("recordedClosed");
        QTest::newRow("the book's settings refused") << true << 100
                                                    << "家計簿の設定ファイルに書き込めませんでした。家計簿のデータは保存されています。"
                                                    << true;
        QTest::newRow("the closed mark refused") << false << 16
                                                << "家計簿を閉じたことを記録できませんでした。次に開くときに家計簿を点検します。"
                                                << false;
    }
    void closeThatCannotRecordItselfSaysSo()
    {
        QFETCH(bool, settingsChanged);
        QFETCH(int, limit);
        QFETCH(QString, said);
        QFETCH(bool, recordedClosed);
        const QString folder = makeBook("B");
        registerBook("B", folder);
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        if (settingsChanged)
            dm->bookData().BookIni()->writeString("State", "TokubetuShow", "1");
        expectMessage(mrOk, said);
        {
            FileSizeLimit full(static_cast<rlim_t>(limit));
            dm->CloseAndBackUp(false);
        }
        QVERIFY(!dm->bookData().DataOpen);
        // What the next opening reads of it.
        TDatModLock lock;
        QVERIFY(lock.acquireShared(folder));
        QCOMPARE(lock.wasClosedCleanly(folder + "/PomuZenitData.db"), recordedClosed);
    }
};

QTEST_MAIN(TestDatMod)
#include "tst_datmod.moc"

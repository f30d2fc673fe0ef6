#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QLineEdit>
#include "platform/prompt/DialogScript.h"
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "TestEnv.h"
#include "books/FormBackUp.h"
#include "engine/EngineWindows.h"
#include "engine/BackUp.h"
#include "dialogs/ModalForm.h"
#include "engine/BookCheck.h"
#include "engine/DerivedData.h"
#include "engine/WorkProgress.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "session/DatModBackUp.h"
#include "session/DatModLock.h"
#include "session/DataPassword.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

namespace {

const QString Name = u"家計簿1"_s;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Windows that keep what every bar said (its caption, then each line under
// it), the rest as the program's dialogs answer it.
struct BarWords : TestWindows
{
    mutable QStringList said;

    struct Bar : WorkProgressWindow
    {
        QStringList &said;
        explicit Bar(QStringList &s) : said(s) {}
        void setValue(int) override {}
        void setText(const QString &text) override { said << u"  "_s + text; }
    };
    std::unique_ptr<WorkProgressWindow> progressWindow(const QString &caption) const override
    {
        said << caption;
        return std::make_unique<Bar>(said);
    }
};

} // namespace

// Books that come to harm where no reading of the program sees it, and the
// road back the program shows: a page of a table damaged on the disk while
// the book is open, a journal page its tree no longer reaches, a plain
// book's torn header. The generations are never pushed out by a damaged
// book, the advice to restore names a backup that is itself whole and counts
// only what it can prove, and the restore it leads to gives a whole book.
class TestDamagedBooks : public QObject, private BookFixture::BookPlace
{
    Q_OBJECT

    QString folder;
    QString generations;
    QString key;

    QString bookFile() const { return folder + u"/PomuZenitData.db"_s; }
    QString generation(int n) const { return generations + u'/' + BackUpGenerationName(Name, n); }

    // The book from the template (under key when there is one), with count
    // generations, each written by a close after a line of its own.
    void bookWithGenerations(int count)
    {
        book().reg->WriteIntegerAndUpdate(u"BackUp"_s, u"AutoBackUpCount"_s, count);
        folder = makeBook(Name);
        QVERIFY(!folder.isEmpty());
        if (!key.isEmpty())
            ProtectBookFolder(TEngineWindows::none(), nullptr, folder, QString(), key);
        windows.password = [this](const QString &, QString &typed) {
            typed = key;
            return !key.isEmpty();
        };
        DialogQueue quiet;
        for (int i = 0; i < count; ++i) {
            QVERIFY(BookFixture::openRegisteredBook(*dm));
            QVERIFY(dm->bookData().DataOpen);
            dm->bookData().MainDatabase.exec(
                u"INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES (%1, '2024-05-01', 'session %1')"_s.arg(900 + i));
            dm->CloseAndBackUp(true);
        }
        QVERIFY(quiet.done());
        generations = dm->AutoBackUpFolder();
        QCOMPARE(KeptArchivesOf(generations, Name).size(), count);
    }

    // The page of the item list on the disk overwritten: its header when the
    // book is plain (no tree can read it), its middle when the book is under
    // a key (the page fails its code).
    void harmTheItemList()
    {
        qint64 root = 0, pageSize = 0;
        {
            Database db;
            db.open(bookFile(), key);
            root = db.scalar(u"SELECT rootpage FROM sqlite_master WHERE name = 'HinmeiMast'"_s).toLongLong();
            pageSize = db.scalar(u"PRAGMA page_size"_s).toLongLong();
        }
        QVERIFY(root > 1 && pageSize > 0);
        QFile file(bookFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek((root - 1) * pageSize + (key.isEmpty() ? 0 : pageSize / 2)));
        QCOMPARE(file.write(QByteArray(200, char(0xff))), qint64(200));
    }

    // The book's lock as the program leaves it for a book found damaged: its
    // next opening checks it before it shows it.
    void markDamaged()
    {
        TDatModLock lock;
        QVERIFY(lock.acquireShared(folder) && lock.tryExclusive());
        lock.markDamaged();
    }

    QMap<QString, QByteArray> generationBytes() const
    {
        QMap<QString, QByteArray> bytes;
        for (const QString &archive : KeptArchivesOf(generations, Name))
            if (!archive.endsWith(DamagedBackUpName(Name)))
                bytes.insert(archive, readAll(archive));
        return bytes;
    }

    // 管理 → バックアップされた家計簿を復元する, as the advice says: the
    // window's own proposal taken, 実行 clicked, the book replaced. The file
    // the window proposed.
    QString restoreAsAdvised()
    {
        QString proposed;
        TFormBackUp form(book(), *dm);
        form.BackUpMode = false;
        ModalForms::push([&proposed](QDialog &d) {
            auto &f = dynamic_cast<TFormBackUp &>(d);
            proposed = f.LbEditFileName->text();
            f.ClrBtnExecuteClick();
            return f.result();
        });
        DialogQueue dialogs;
        dialogs.answer(mrYes, u"現在の "_s + Name + u"と置き換えていいですか？"_s)
            .answer(mrYes, u"上書きしますか？"_s)
            .answer(mrOk, u"終了しました。"_s);
        form.showModal();
        if (!dialogs.done())
            return u"<the restore said something else>"_s;
        return proposed;
    }

private slots:
    void init()
    {
        openPlaceWithDialogs();
        key.clear();
    }
    void cleanup()
    {
        windows.password = nullptr;
        closePlace();
    }

    // A page of the item list damaged on the disk while the book is open:
    // the close reads every page it would keep, writes no generation, keeps
    // every earlier one as it was and the book as found apart, marks the
    // book damaged and says so. The next start names the newest generation
    // that is itself whole (one an earlier version wrote from the damaged
    // book is said damaged), and the restore the advice leads to starts at
    // that generation and gives a whole book.
    void damageWhileOpenNeverCostsAGeneration_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("newestDamaged"); // generation 1 an older version wrote of a damaged book
        QTest::newRow("plain") << QString() << false;
        QTest::newRow("protected") << u"pw"_s << false;
        QTest::newRow("plain, the newest generation damaged") << QString() << true;
    }
    void damageWhileOpenNeverCostsAGeneration()
    {
        QFETCH(QString, password);
        QFETCH(bool, newestDamaged);
        key = password;
        bookWithGenerations(3);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QVERIFY(dm->bookData().DataOpen);
        harmTheItemList();
        const QMap<QString, QByteArray> before = generationBytes();
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"自動バックアップを作成できませんでした。\r家計簿のデータベースが壊れているため、"
                                 u"自動バックアップの世代を作りませんでした。前回までのバックアップはそのまま残っています。\r"_s
                                     + bookFile() + u"\r壊れた家計簿は、見つかったときのまま次のファイルに残しました。\r"_s
                                     + generations + u'/' + DamagedBackUpName(Name));
            dm->CloseAndBackUp(true);
            QVERIFY(dialogs.done());
            QVERIFY2(DialogScript::shown().value(0).text.contains(u"\r\r（詳細）"_s),
                     qPrintable(DialogScript::shown().value(0).text));
        }
        QCOMPARE(generationBytes(), before);
        QCOMPARE(readAll(folder + u'/' + TDatModLock::fileName()), QByteArray("damaged\n"));
        QVERIFY(QFileInfo::exists(generations + u'/' + DamagedBackUpName(Name)));

        QString advised = generation(1);
        QString named = u"）から復元してください。\rいちばん新しい自動バックアップは "_s;
        if (newestDamaged) {
            // As an earlier version's close wrote it: the damaged book as the newest.
            QVERIFY(WriteBookArchive(TEngineWindows::none(), generation(1), folder, Name));
            advised = generation(2);
            named = u"）の「"_s + BackUpGenerationName(Name, 2) + u"」から復元してください。\r次の自動バックアップは壊れているため、"
                    u"復元に使えません。\r"_s
                + generation(1) + u"\r壊れていない自動バックアップのうち、いちばん新しいのは "_s;
        }
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"家計簿のデータベースが壊れています。\r"_s + bookFile()
                                     + u"\r\r管理の「バックアップされた家計簿を復元する」で、自動バックアップ（"_s + generations
                                     + named);
            QVERIFY(BookFixture::openRegisteredBook(*dm));
            QVERIFY(!dm->bookData().DataOpen);
            QVERIFY(dialogs.done());
            // The engine's words in one line under the message.
            const QString said = DialogScript::shown().value(0).text;
            const QString detail = said.mid(said.indexOf(u"（詳細）"_s));
            QVERIFY2(!detail.contains(u'\r') && !detail.contains(u'\n'), qPrintable(said));
        }

        // The restore the advice leads to, followed to its end.
        QCOMPARE(restoreAsAdvised(), advised);
        QVERIFY(dm->bookData().DataOpen);
        dm->CloseAndBackUp(false);
        QCOMPARE(CheckBookIntegrity(TEngineWindows::none(), bookFile(), key, ReadBookProtection(folder).cipher, true),
                 QStringList{u"ok"_s});
        QVERIFY(ReadEveryRow(TEngineWindows::none(), bookFile(), key, ReadBookProtection(folder).cipher).isEmpty());
    }

    // A page of the journal its tree no longer reaches (its parent lost the
    // pointer to it): the lines on it are not the user's deletions, and the
    // advice says the deletions cannot be counted instead of counting them;
    // the line added after the backup is counted. The bars over the refusal
    // name each step, none the making again of a book that is not made again.
    void unreachedJournalPageIsNoDeletion()
    {
        bookWithGenerations(1);
        if (QTest::currentTestFailed())
            return;
        {
            Database db;
            db.open(bookFile());
            db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                    u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                    u"SELECT 10000 + i, date('2024-01-01', '+' || (i % 300) || ' days'), i, 107, 100 FROM n"_s);
        }
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        dm->CloseAndBackUp(true);
        qint64 root = 0, pageSize = 0;
        {
            // One line deleted and one added after the backup.
            Database db;
            db.open(bookFile());
            db.exec(u"DELETE FROM Master WHERE DATANO = 10001"_s);
            InsertJournalLine(db, {.dataNo = 20001, .date = "2024-12-01", .amount = 5, .debit = 107, .credit = 100});
            root = db.scalar(u"SELECT rootpage FROM sqlite_master WHERE name = 'Master'"_s).toLongLong();
            pageSize = db.scalar(u"PRAGMA page_size"_s).toLongLong();
        }
        {
            // The journal's inner page holds one cell fewer: the page that
            // cell led to is reached by no tree.
            QFile file(bookFile());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek((root - 1) * pageSize));
            QByteArray header = file.read(12);
            QCOMPARE(quint8(header[0]), quint8(0x05));
            const int cells = (quint8(header[3]) << 8) | quint8(header[4]);
            QVERIFY(cells > 2);
            header[3] = char((cells - 1) >> 8);
            header[4] = char((cells - 1) & 0xff);
            QVERIFY(file.seek((root - 1) * pageSize));
            QCOMPARE(file.write(header), qint64(12));
        }
        markDamaged();
        // Every bar shown at once, each keeping what it said.
        BarWords bars;
        bars.base = windows.base;
        windows.base = &bars;
        const int showAfter = WorkProgress::ShowAfterMs;
        WorkProgress::ShowAfterMs = 0;
        const auto restore = qScopeGuard([&] {
            WorkProgress::ShowAfterMs = showAfter;
            windows.base = bars.base;
        });
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"家計簿のデータベースが壊れています。"_s);
        QVERIFY(BookFixture::openRegisteredBook(*dm));
        QVERIFY(!dm->bookData().DataOpen);
        QVERIFY(dialogs.done());
        // The bars name the steps the refusal went through; none says the
        // book is being made again, which it is not.
        const QString steps = bars.said.join(u'\n');
        QVERIFY2(!steps.contains(DerivedDataMendCaption()), qPrintable(steps));
        for (const QString &step : {DamagedBookCaption(), u"  見つかったときの家計簿をバックアップしています"_s,
                                    u"  どこが壊れているかを調べています"_s, u"自動バックアップと家計簿の明細を比べています"_s})
            QVERIFY2(bars.said.contains(step), qPrintable(steps));
        const QString said = DialogScript::shown().value(0).text;
        QVERIFY2(said.contains(u"復元すると、そのあとで保存した明細の 1 件追加（日付 2024/12/01）が失われます。"_s),
                 qPrintable(said));
        QVERIFY2(said.contains(u"削除した明細があるかどうかは、家計簿の明細のページが壊れているため、わかりません"_s),
                 qPrintable(said));
        QVERIFY2(!said.contains(u"件削除"_s), qPrintable(said));
    }

    // A plain book whose first bytes are torn (the engine then reads a format
    // it does not know): no password is asked, whether its settings record it
    // as plain or record nothing; it is said damaged, kept as found byte for
    // byte beside the generations, and its lock says damaged, also after a
    // kill, as on the other roads.
    void plainBookWithATornHeaderIsSaidDamaged_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("killed");
        QTest::newRow("recorded as plain") << true << false;
        QTest::newRow("recorded as plain, after a kill") << true << true;
        QTest::newRow("no record") << false << false;
    }
    void plainBookWithATornHeaderIsSaidDamaged()
    {
        QFETCH(bool, recorded);
        QFETCH(bool, killed);
        bookWithGenerations(1);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(ReadBookProtection(folder).known);
        QVERIFY(!ReadBookProtection(folder).isProtected);
        if (!recorded)
            ChangeBookSettings(nullptr, folder, [](TMyMemIniFile &ini) { ini.eraseSection(DataPasswordSection()); });
        QCOMPARE(ReadBookProtection(folder).known, recorded);
        {
            QFile file(bookFile());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QCOMPARE(file.write(QByteArray(512, char(0xff))), qint64(512));
        }
        if (killed) {
            TDatModLock lock;
            QVERIFY(lock.acquireShared(folder) && lock.tryExclusive());
            lock.markOpen();
        }
        const QByteArray asFound = readAll(bookFile());
        bool asked = false;
        windows.password = [&asked](const QString &, QString &) {
            asked = true;
            return false;
        };
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"家計簿のデータベースが壊れています。\r"_s + bookFile());
        BookFixture::openRegisteredBook(*dm);
        QVERIFY(dialogs.done());
        QVERIFY(!asked);
        QVERIFY(!dm->bookData().DataOpen);
        QCOMPARE(readAll(folder + u'/' + TDatModLock::fileName()), QByteArray("damaged\n"));
        const QString kept = env->path(u"kept"_s);
        QVERIFY(QDir().mkpath(kept));
        TBackUp unpack(TEngineWindows::none());
        SetUpQuietBookRestore(unpack, generations + u'/' + DamagedBackUpName(Name), kept);
        QVERIFY(unpack.Restore());
        QCOMPARE(readAll(kept + u"/PomuZenitData.db"_s), asFound);
    }
};

QTEST_MAIN(TestDamagedBooks)
#include "tst_damagedbooks.moc"

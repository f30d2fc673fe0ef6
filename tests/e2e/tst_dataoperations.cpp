#include <QtTest>

#include "DialogQueue.h"
#include "JournalPageDriver.h"
#include "books/DataOpSqlPage.h"
#include "books/FormDataOperation.h"
#include "books/FrameDataKanri.h"
#include "controls/FrameBtn.h"
#include "engine/DatModLock.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

// The data operations in the running program, opened from the management
// page as a user opens them, on a book made from the template.
class TestDataOperations : public QObject, public JournalPageDriver
{
    Q_OBJECT

    TFrameDataKanri *kanri = nullptr;

    // 管理 → データを一括修正, after its warning.
    void openDataOperations()
    {
        QVERIFY(window->SelectPage(TPageNo::Kanri));
        kanri = qobject_cast<TFrameDataKanri *>(window->currentFrame());
        QVERIFY(kanri);
        kanri->ApplicationEvents1Idle();
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"必ずバックアップをとってから実行してください。"_s);
        QTest::mouseClick(kanri->FrBtnOperation, Qt::LeftButton);
        QVERIFY(dialogs.done());
        QVERIFY(FormDataOperation);
        QTRY_VERIFY(FormDataOperation->isVisible());
    }

private slots:
    void init()
    {
        makeBook();
        QVERIFY(start());
    }
    void cleanup() { dropWorld(); }

    // The book cannot be opened again when the dialog ends (here a table of
    // it went behind the program's back): the user is told, the book counts
    // as closed, and the program goes on on the management page, the book's
    // lock let go.
    void failedReopenClosesTheBookAndGoesOn()
    {
        openDataOperations();
        DatMod->MainDatabase.exec(u"DROP TABLE ShopList"_s);
        DatMod->DataChanged = true;
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"家計簿を開き直せませんでした。家計簿を閉じます。"_s);
        QTest::mouseClick(FormDataOperation->FrBtnEnd, Qt::LeftButton);
        QTRY_VERIFY(!FormDataOperation);
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        QVERIFY(!DatMod->DataOpen);
        QVERIFY(window->inRescueLayout());
        QVERIFY(qobject_cast<TFrameDataKanri *>(window->currentFrame()));
        QVERIFY(window->windowTitle().endsWith(u"[オフライン]"_s));
        // Another program may take the book now.
        TDatModLock other;
        QVERIFY(other.acquireShared(folder));
        QVERIFY(other.tryExclusive());
        // The files as they were are kept beside the backup generations.
        const QString backups = RegIni->readString(u"CurrentFolders"_s, u"DataPlace"_s, QString()) + u"/AutoBackUp"_s;
        QVERIFY2(QFile::exists(backups + u"/家計簿_damaged.pbk"_s), qPrintable(QDir(backups).entryList().join(u' ')));
        QVERIFY(!QFile::exists(backups + u"/家計簿_1.pbk"_s));
    }

    // A book closed and opened again under the shown page, as a conversion
    // started from the rescue page or the data operations' reopen do, is what
    // the page shows afterwards, not what it read before.
    void shownPageFollowsTheBookOpenedUnderIt()
    {
        auto *page = qobject_cast<TFrameDeru *>(window->currentFrame());
        QVERIFY(page);
        QVERIFY(!page->categoryList().isEmpty());
        const int code = page->categoryList().first().Code;
        DatMod->CloseAndBackUp(false);
        {
            Database book;
            book.open(folder + u"/PomuZenitData.db"_s);
            Statement(book, u"UPDATE Himoku SET NAME = '変換した費目' WHERE CODE = %1"_s.arg(code)).exec();
            book.close();
        }
        QString pointed = folder;
        QVERIFY(DatMod->OpenDataFolder(u"家計簿"_s, pointed, true));
        QVERIFY(DatMod->LoginAndOpen());
        QCOMPARE(window->currentFrame(), page);
        QTRY_COMPARE(page->categoryList().first().Name, u"変換した費目"_s);
    }
};

QTEST_MAIN(TestDataOperations)
#include "tst_dataoperations.moc"

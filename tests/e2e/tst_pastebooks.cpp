#include <QtTest>

#include "DialogQueue.h"
#include "JournalPageDriver.h"
#include "books/FrameDataKanri.h"
#include "controls/FrameBtn.h"
#include "shelf/FormSelectData.h"
#include "dialogs/ModalForm.h"
#include "engine/HimokuCache.h"
#include "journal/DeruLineActions.h"
#include "journal/DeruLineMenu.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"

using namespace Qt::StringLiterals;

// Lines copied in one book and pasted into another in the same run, the
// other book opened from the management page: the lines carry their names,
// not the first book's codes.
class TestPasteBooks : public QObject, public JournalPageDriver
{
    Q_OBJECT

    TFrameDeru *page = nullptr;
    QString otherFolder;

    void showToday(const QString &category = u"食費"_s)
    {
        const int code = GetHimokuCodeByName(*book().caches, category, 2);
        QVERIFY(code > 0);
        clickCell(page, page->table()->columnOfDate(QDate::currentDate()), page->table()->rowOfCode(code));
        QTRY_VERIFY(!page->cellLoadPending());
    }

    void addLine(const QString &item, const QString &amount, const QString &shop, const QString &account)
    {
        newLine(page);
        typeInto(page, u"HinmeiName"_s, item, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, amount, Qt::Key_Tab);
        typeInto(page, u"ShopName"_s, shop, Qt::Key_Tab);
        if (!account.isEmpty())
            typeInto(page, u"KASICODE"_s, account, Qt::Key_Tab);
        // 登録
        page->lineActions()->DataSetPost1->trigger();
        QTRY_VERIFY(!MeisaiClt(dm->bookData())->isEditing());
    }

    // Every line of the shown day into the line clipboard: すべて選択, Ctrl+C.
    void copyAll()
    {
        page->MyDbGridMeisai->setFocus();
        page->LineMenu->UpdateActions();
        page->LineMenu->ActSelectAll->trigger();
        QTest::keyClick(page->MyDbGridMeisai, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(CopyClt(dm->bookData())->recordCount() > 0);
    }

    // 他の家計簿を開く on the management page, the other book chosen.
    void openOtherBook()
    {
        QVERIFY(window->SelectPage(TPageNo::Kanri));
        auto *kanri = qobject_cast<TFrameDataKanri *>(window->frameOf(TPageNo::Kanri));
        QVERIFY(kanri);
        ModalForms::push([this](QDialog &d) {
            auto &c = dynamic_cast<TFormSelectData &>(d);
            c.SelectBook(int(BookNames(book().reg).indexOf(u"別の家計簿"_s)));
            c.ActionOpenExecute();
            return c.result();
        });
        QTest::mouseClick(kanri->FrBtnOtherOpen, Qt::LeftButton);
        QCOMPARE(ModalForms::pending(), 0);
        QTRY_COMPARE(dm->dataFolder(), otherFolder);
        QVERIFY(window->SelectPage(TPageNo::Deru));
        page = qobject_cast<TFrameDeru *>(window->frameOf(TPageNo::Deru));
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
    }

    void pasteIntoToday()
    {
        showToday();
        page->MyDbGridMeisai->setFocus();
        page->LineMenu->UpdateActions();
        QTest::keyClick(page->MyDbGridMeisai, Qt::Key_V, Qt::ControlModifier);
    }

    // The lines of a book as item / shop / amount / account names, read back
    // from its file by the names its own masters give the codes.
    static QStringList storedLines(const QString &folder)
    {
        Database book;
        book.open(folder + u"/PomuZenitData.db"_s);
        Statement st(book, u"SELECT IFNULL(H.NAME, '?' || M.HINMEICODE), IFNULL(S.NAME, '?' || M.SHOPCODE), M.KINGAKU, "
                           "IFNULL(K.NAME, '?' || M.KASICODE), IFNULL(C.NAME, '?' || M.KARICODE) FROM Master M "
                           "LEFT JOIN HinmeiMast H ON H.CODE = M.HINMEICODE LEFT JOIN ShopMast S ON S.CODE = M.SHOPCODE "
                           "LEFT JOIN Himoku K ON K.CODE = M.KASICODE LEFT JOIN Himoku C ON C.CODE = M.KARICODE "
                           "WHERE M.DATANO > 0 ORDER BY M.KINGAKU"_s);
        QStringList out;
        while (st.next())
            out << u"%1/%2/%3/%4/%5"_s.arg(st.textValue(0), st.textValue(1)).arg(int(st.doubleValue(2)))
                       .arg(st.textValue(3), st.textValue(4));
        return out;
    }

private slots:
    void init()
    {
        makeBook();
        otherFolder = env->path(u"books/別の家計簿"_s);
        QDir().mkpath(otherFolder);
        QVERIFY(CreateBookFromTemplate(TEngineWindows::none(), otherFolder));
        // The other book has an item the first one numbers differently.
        Database other;
        other.open(otherFolder + u"/PomuZenitData.db"_s);
        other.exec(u"INSERT INTO HinmeiMast (CODE,NAME,QUANTITY,GAKU,ZEIATUKAI) "
                   "SELECT MAX(CODE) + 1, 'りんご', 1, 0, 3 FROM HinmeiMast"_s);
        other.exec(u"INSERT INTO HinmeiMast (CODE,NAME,QUANTITY,GAKU,ZEIATUKAI) "
                   "SELECT MAX(CODE) + 1, '牛乳', 1, 0, 3 FROM HinmeiMast"_s);
        other.close();
        // The first book has a card of its own.
        Database first;
        first.open(folder + u"/PomuZenitData.db"_s);
        first.exec(u"CREATE TEMP TABLE card AS SELECT * FROM Himoku WHERE CODE = 125"_s);
        first.exec(u"UPDATE card SET CODE = 900, NAME = 'Aカード', POS = 90"_s);
        first.exec(u"INSERT INTO Himoku SELECT * FROM card"_s);
        first.exec(u"CREATE TEMP TABLE own AS SELECT * FROM Himoku WHERE CODE = 107"_s);
        first.exec(u"UPDATE own SET CODE = 901, NAME = 'A費目', POS = 91"_s);
        first.exec(u"INSERT INTO Himoku SELECT * FROM own"_s);
        first.close();
        page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        // Registered once the program runs (with two books it would ask which at the start).
        RegisterBook(book().reg, u"別の家計簿"_s, otherFolder, false);
    }
    void cleanup()
    {
        ModalForms::clear();
        page = nullptr;
        dropWorld();
    }

    // Two lines of the first book pasted into the other keep their items,
    // shops and accounts by name: 牛乳 is the other book's own, パン and the
    // shops are new there and registered at its save after the user agreed.
    void linesCarryTheirNames()
    {
        DialogQueue dialogs;
        showToday();
        addLine(u"パン"_s, u"300"_s, u"パン屋"_s, QString());
        addLine(u"牛乳"_s, u"200"_s, u"スーパー"_s, QString());
        page->lineActions()->DataSetApplyUpdates1->trigger();
        QTRY_COMPARE(storedLines(folder).size(), 2);
        copyAll();

        openOtherBook();
        dialogs.answer(mrNo, u"品名「パン」"_s);
        pasteIntoToday();
        QCOMPARE(MeisaiClt(dm->bookData())->recordCount(), 0);
        dialogs.answer(mrYes, u"店名「スーパー」"_s);
        pasteIntoToday();
        QCOMPARE(MeisaiClt(dm->bookData())->recordCount(), 2);
        page->lineActions()->DataSetApplyUpdates1->trigger();
        QTRY_COMPARE(MeisaiClt(dm->bookData())->changeCount(), 0);
        QVERIFY(dialogs.done());
        QCOMPARE(storedLines(otherFolder),
                 (QStringList{u"牛乳/スーパー/200/現金/食費"_s, u"パン/パン屋/300/現金/食費"_s}));
        QCOMPARE(dm->bookData().MainDatabase.scalar(u"SELECT COUNT(*) FROM HinmeiMast WHERE NAME = '牛乳'"_s).toInt(), 1);
    }

    // A card purchase cannot arrive as a cash line: the card is not in the
    // other book, so nothing is pasted and the user is told which.
    void missingAccountIsRefused()
    {
        DialogQueue dialogs;
        showToday();
        addLine(u"本"_s, u"1500"_s, u"書店"_s, u"Aカード"_s);
        page->lineActions()->DataSetApplyUpdates1->trigger();
        QTRY_COMPARE(storedLines(folder), QStringList{u"本/書店/1500/Aカード/食費"_s});
        copyAll();

        openOtherBook();
        dialogs.answer(mrOk, u"口座「Aカード」"_s);
        pasteIntoToday();
        QVERIFY(dialogs.done());
        QCOMPARE(MeisaiClt(dm->bookData())->recordCount(), 0);
        QVERIFY(!MeisaiClt(dm->bookData())->isEditing());
    }

    // A line of a category the other book does not have, pasted into a day
    // of a category there, takes the page's own category: the missing one is
    // not what the paste writes, so nothing is refused.
    void pageCategoryNeedsNoMatch()
    {
        DialogQueue dialogs;
        showToday(u"A費目"_s);
        addLine(u"ノート"_s, u"500"_s, u"文具店"_s, QString());
        page->lineActions()->DataSetApplyUpdates1->trigger();
        QTRY_COMPARE(storedLines(folder), QStringList{u"ノート/文具店/500/現金/A費目"_s});
        copyAll();

        openOtherBook();
        dialogs.answer(mrYes, u"品名「ノート」"_s);
        pasteIntoToday();
        QCOMPARE(MeisaiClt(dm->bookData())->recordCount(), 1);
        page->lineActions()->DataSetApplyUpdates1->trigger();
        QTRY_COMPARE(MeisaiClt(dm->bookData())->changeCount(), 0);
        QVERIFY(dialogs.done());
        QCOMPARE(storedLines(otherFolder), QStringList{u"ノート/文具店/500/現金/食費"_s});
    }
};

QTEST_MAIN(TestPasteBooks)
#include "tst_pastebooks.moc"

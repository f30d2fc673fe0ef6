#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QSplitter>
#include <QStackedWidget>
#include <QtTest>

#include "DialogQueue.h"
#include "SelectorPageDriver.h"
#include "journal/DeruSlipSide.h"
#include "journal/DeruSelecterWiring.h"
#include "journal/DeruDiaryStrip.h"
#include "journal/DeruTopBar.h"
#include "chooser/ChoicePanel.h"
#include "chooser/FormFukuHinmei.h"
#include "chooser/FrameSelecter.h"
#include "chooser/SelecterHeader.h"
#include "controls/FrameBtn.h"
#include "engine/HimokuCache.h"
#include "engine/MasterCodes.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"

using namespace Qt::StringLiterals;

// The selector beside the expense page's lines, in the ways a user reaches
// it: the add-choice boxes after a choice, a choice with no slip open, the
// category list narrowed by the line's item, Ctrl-clicks in a row, the
// header's sizes across a restart and the sub-list window's first place.
class TestSelecterWays : public QObject, public SelectorPageDriver
{
    Q_OBJECT

    // The receipt mode with a new receipt started.
    void newReceipt()
    {
        QTest::mouseClick(page->topBar()->FrBtnReceipt, Qt::LeftButton);
        QTRY_COMPARE(page->inputMode(), 2);
        QTest::mouseClick(page->slipSide()->SlipPanel->SpBtnNewReceipt, Qt::LeftButton);
        QTRY_VERIFY(MeisaiClt(dm->bookData())->isActive());
    }

private slots:
    void init() { makeBook(); }
    void cleanup()
    {
        page = nullptr;
        dropWorld();
    }

    // A chosen item shows its own price, quantity and tax treatment in the
    // add-choice boxes, whatever was typed there for an earlier 登録; the
    // next 登録 of a new name takes what the boxes show.
    void chosenItemShowsItsValues()
    {
        DialogQueue dialogs;
        openPage();
        QVERIFY(AddHinmeiListItem(dm->bookData(), food, -1, u"りんご"_s, 1, 2.0, Currency::fromInt(150)));
        openFood();
        openColumn(9);
        TChoicePanel *panel = page->FrSelecter->PnlTuika;
        panel->EditTuika->setText(u"ぶどう"_s);
        panel->EditGaku->setText(u"480"_s);
        panel->EditQuantity->setText(u"6"_s);
        panel->CmbZeiAtukai->setCurrentIndex(2);
        QTest::keyClick(panel->EditTuika, Qt::Key_Return);
        QVERIFY(page->FrSelecter->LocateName(u"ぶどう"_s));

        setMode(0);
        pick(u"りんご"_s);
        QCOMPARE(panel->EditTuika->text(), u"りんご"_s);
        QCOMPARE(panel->EditGaku->text(), u"150"_s);
        QCOMPARE(panel->EditQuantity->text(), u"2"_s);
        QCOMPARE(panel->CmbZeiAtukai->currentIndex(), 1);

        panel->EditTuika->setText(u"なし"_s);
        QTest::keyClick(panel->EditTuika, Qt::Key_Return);
        const THinmeiValues pear = ReadHinmeiRec(*dm->bookData().HinmeiMstTbl,
                                                 MasterNameToCode(*dm->bookData().HinmeiMstTbl, u"なし"_s));
        QCOMPARE(pear.amount, Currency::fromInt(150));
        QCOMPARE(pear.quantity, 2.0);
        QCOMPARE(pear.zeiAtukai, 1);
        QVERIFY(dialogs.done());
    }

    // In the receipt mode with no receipt open, a choice asks for a new
    // receipt by the button's caption; No leaves it, Yes starts one.
    void choiceWithoutSlipOffersOne()
    {
        DialogQueue dialogs;
        openPage();
        QVERIFY(AddShopListItem(dm->bookData(), 13, -1, u"駅前スーパー"_s));
        QTest::mouseClick(page->topBar()->FrBtnReceipt, Qt::LeftButton);
        QTRY_COMPARE(page->inputMode(), 2);
        QVERIFY(!MeisaiClt(dm->bookData())->isActive());
        openColumn(11);
        setMode(3);
        dialogs.answer(mrNo, u"新規レシートを作りますか？"_s);
        pick(u"駅前スーパー"_s);
        QVERIFY(!MeisaiClt(dm->bookData())->isActive());
        dialogs.answer(mrYes, u"新規レシートを作りますか？"_s);
        pick(u"駅前スーパー"_s);
        QTRY_VERIFY(MeisaiClt(dm->bookData())->isActive());
        QVERIFY(ReceiptClt(dm->bookData())->isActive() && ReceiptClt(dm->bookData())->recordCount() == 1);
        QVERIFY(dialogs.done());
    }

    // Alt on the empty category cell of a receipt line lists the categories
    // of the line's item (registered there or booked to), not every one.
    void itemNarrowsTheCategories()
    {
        DialogQueue dialogs;
        openPage();
        QVERIFY(AddHinmeiListItem(dm->bookData(), food, -1, u"牛乳"_s, 3, 1.0, Currency()));
        QVERIFY(AddHinmeiListItem(dm->bookData(), goods, -1, u"洗剤"_s, 3, 1.0, Currency()));
        newReceipt();
        newLine(page);
        typeInto(page, u"HinmeiName"_s, u"牛乳"_s, Qt::Key_Tab);
        clickGridCell(0, u"KARICODE"_s);
        QCOMPARE(page->FrSelecter->SelectorKind, 7);
        QVERIFY(page->FrSelecter->choiceCount() > 2);
        QTest::keyClick(page->MyDbGridMeisai, Qt::Key_Alt);
        QVERIFY(page->FrSelecter->FilteredList);
        QCOMPARE(page->FrSelecter->choiceCount(), 1);
        QCOMPARE(page->FrSelecter->GetChoiceName(), u"食費"_s);
        // Alt again: the whole list is back, and 食費 is chosen for the line.
        QTest::keyClick(page->MyDbGridMeisai, Qt::Key_Alt);
        QVERIFY(page->FrSelecter->choiceCount() > 2);
        setMode(3);
        pick(u"食費"_s);
        QCOMPARE(MeisaiClt(dm->bookData())->fieldByName(u"KARICODE"_s)->asInteger(), food);
        QVERIFY(page->SaveJournal());
        QVERIFY(dialogs.done());
    }

    // After a choice the list follows the line the cursor went to, a line
    // of another category; with Ctrl held on the tiles it stays, so two
    // Ctrl-clicks fill two lines from one list.
    void ctrlKeepsTheList_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::newRow("ctrl held") << true;
        QTest::newRow("plain clicks") << false;
    }
    void ctrlKeepsTheList()
    {
        QFETCH(bool, ctrl);
        DialogQueue dialogs;
        openPage();
        QVERIFY(AddHinmeiListItem(dm->bookData(), food, -1, u"りんご"_s, 3, 1.0, Currency()));
        QVERIFY(AddHinmeiListItem(dm->bookData(), food, -1, u"みかん"_s, 3, 1.0, Currency()));
        QVERIFY(AddHinmeiListItem(dm->bookData(), goods, -1, u"洗剤"_s, 3, 1.0, Currency()));
        newReceipt();
        newLine(page);
        typeInto(page, u"KARICODE"_s, u"食費"_s, Qt::Key_Return);
        newLine(page);
        typeInto(page, u"KARICODE"_s, u"日用品"_s, Qt::Key_Return);
        clickGridCell(0, u"HinmeiName"_s);
        QCOMPARE(page->FrSelecter->SelectorKind, 9);
        QTRY_COMPARE(page->FrSelecter->ListCode, food);
        setMode(4);
        const Qt::KeyboardModifiers keys = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        pick(u"りんご"_s, Qt::LeftButton, keys);
        QTRY_COMPARE(MeisaiClt(dm->bookData())->recNo(), 2);
        // The list is followed (or kept) once the choice has ended.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(MeisaiClt(dm->bookData())->recNo(), 2);
        QCOMPARE(page->FrSelecter->ListCode, ctrl ? food : goods);
        pick(ctrl ? u"みかん"_s : u"洗剤"_s, Qt::LeftButton, keys);
        QCOMPARE(lineText(0, "HinmeiName"), u"りんご"_s);
        QCOMPARE(lineText(1, "HinmeiName"), ctrl ? u"みかん"_s : u"洗剤"_s);
        QVERIFY(page->SaveJournal());
        QVERIFY(dialogs.done());
    }

    // A release on the header writes its own sizes (tile width and height),
    // a drag of the diary strip's splitter the strip's height; both are read
    // back at the next start.
    void headerSizesComeBack()
    {
        DialogQueue dialogs;
        openPage();
        openFood();
        openColumn(9);
        TFrameSelecter *sel = page->FrSelecter;
        TSelecterHeader *head = sel->HeadCtlSelecter;
        QTRY_VERIFY(head->isVisible());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const int w = head->sectionWidth();
        QTest::mousePress(head, Qt::LeftButton, {}, QPoint(w, head->height() / 2));
        QTest::mouseMove(head, QPoint(w * 2 / 3, head->height() / 2));
        QTest::mouseRelease(head, Qt::LeftButton, {}, QPoint(w * 2 / 3, head->height() / 2));
        QTest::mouseClick(head, Qt::LeftButton, {}, QPoint(head->sectionWidth() / 4, head->height() / 2));
        const int width = sel->GetPanelWidth();
        const int height = sel->RowHeight;
        QCOMPARE(book().reg->readInteger(u"FrameDeru"_s, u"SelecterPanelWidth"_s, -1), width);
        QCOMPARE(book().reg->readInteger(u"FrameDeru"_s, u"SelecterPanelHeight"_s, -1), height);

        QSplitterHandle *handle = page->diaryStrip()->SplitKondate->handle(1);
        const int strip = page->diaryStrip()->PnlKondate->height();
        const QPoint from = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from - QPoint(0, 40));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from - QPoint(0, 40));
        QTRY_VERIFY(page->diaryStrip()->PnlKondate->height() > strip);
        const int stripHeight = page->diaryStrip()->PnlKondate->height();
        QCOMPARE(book().reg->readInteger(u"FrameDeru"_s, u"PnlTuikaHeight"_s, -1), stripHeight);
        QVERIFY(dialogs.done());
        stop();
        openPage();
        QCOMPARE(page->FrSelecter->GetPanelWidth(), width);
        QCOMPARE(page->FrSelecter->RowHeight, height);
        QTRY_COMPARE(page->diaryStrip()->PnlKondate->height(), stripHeight);
    }

    // With no placement stored, the item sub-list opens beside the selector:
    // the selector's title, write modes and header stay free to click.
    void subListOpensBesideTheSelector()
    {
        DialogQueue dialogs;
        QVERIFY(!book().reg->valueExists(u"HinmeiForm"_s, u"Left"_s));
        openPage();
        QVERIFY(AddHinmeiListItem(dm->bookData(), food, -1, u"りんご"_s, 3, 1.0, Currency()));
        openFood();
        openColumn(9);
        setMode(1);
        pick(u"りんご"_s, Qt::RightButton);
        TFormFukuHinmei *sub = ExistingFormFukuHinmei(window.get());
        QVERIFY(sub);
        QTRY_VERIFY(sub->isVisible());
        TFrameSelecter *sel = page->FrSelecter;
        const QPoint top = sel->mapToGlobal(QPoint(0, 0));
        const QRect buttons(top, QSize(sel->width(), sel->DBCtlGridSelecter->mapTo(sel, QPoint(0, 0)).y()));
        QVERIFY2(!sub->frameGeometry().intersects(buttons),
                 qPrintable(u"%1,%2 %3x%4"_s.arg(sub->frameGeometry().x()).arg(sub->frameGeometry().y())
                                .arg(sub->frameGeometry().width()).arg(sub->frameGeometry().height())));
        QVERIFY(dialogs.done());
    }
};

QTEST_MAIN(TestSelecterWays)
#include "tst_selecterways.moc"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QToolBar>
#include <QtTest>

#include "DialogQueue.h"
#include "ReservePageDriver.h"
#include "controls/FrameBtn.h"
#include "dialogs/ModalForm.h"
#include "journal/DeruLineActions.h"
#include "journal/DeruSlipSide.h"
#include "journal/DeruTopBar.h"
#include "journal/SlipPanel.h"

using namespace Qt::StringLiterals;

// The buttons of the entry pages take no focus, so a value still being typed
// (a slip header box, a cell of the scheduled lines) is never left before one
// is clicked: a real click on 保存, 登録 or another card takes it into the
// book, or refuses it with the reason and leaves it to correct.
class TestButtonsTakeTyping : public QObject, private ReservePageDriver
{
    Q_OBJECT

    // A real click on the bar's button of an action, as the user makes it.
    static void clickAction(QToolBar *bar, QAction *action)
    {
        QWidget *button = bar->widgetForAction(action);
        QVERIFY2(button && button->isVisible(), qPrintable(action->text()));
        QTRY_VERIFY2(action->isEnabled(), qPrintable(action->text() + u" stays disabled"_s));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Clicks into a box and types over what it shows, leaving it unfinished.
    static void typeOver(QLineEdit *box, const QString &text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        box->setFocus();
        box->selectAll();
        typeText(box, text);
        QVERIFY(box->hasFocus());
    }

    QString slipShops()
    {
        return db().scalar(u"SELECT group_concat(S.NAME) FROM Master M JOIN ShopMast S ON S.CODE = M.SHOPCODE "
                           "WHERE M.DATANO > 0"_s)
            .toString();
    }

    // The expense page in receipt mode with one saved receipt: a line of 300
    // at 駅前スーパー on the period's first day.
    TFrameDeru *savedReceipt()
    {
        TFrameDeru *page = start();
        if (!page)
            return nullptr;
        if (!QTest::qWaitFor([page] { return page->attached(); }))
            return nullptr;
        QTest::mouseClick(page->topBar()->FrBtnReceipt, Qt::LeftButton);
        if (!QTest::qWaitFor([page] { return page->inputMode() == 2; }))
            return nullptr;
        QTest::mouseClick(page->slipSide()->SlipPanel->SpBtnNewReceipt, Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return ReceiptClt(dm->bookData())->recordCount() == 1 && MeisaiClt(dm->bookData())->isActive(); }))
            return nullptr;
        typeHeader(page->slipSide()->SlipPanel->DBEditDate, page->navigator()->PeriodStart.toString(u"yy/MM/dd"_s));
        typeHeader(page->slipSide()->SlipPanel->DBEditShop, u"駅前スーパー"_s);
        newLine(page);
        typeInto(page, u"KARICODE"_s, u"食費"_s, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, u"300"_s, Qt::Key_Return);
        TDeruLineActions *actions = page->lineActions();
        clickAction(actions->TlBarDBNav, actions->DataSetApplyUpdates1);
        if (!QTest::qWaitFor([this] { return MeisaiClt(dm->bookData())->changeCount() == 0; }))
            return nullptr;
        return slipShops() == u"駅前スーパー"_s ? page : nullptr;
    }

    // The 予約 page with a saved expense card and its three months of lines.
    TFrameReserve *savedCard(int &no)
    {
        TFrameReserve *page = openPage();
        if (!page)
            return nullptr;
        fillCard(page, u"保険"_s, u"3000"_s, 5);
        if (!page->SaveCard() || !page->LinePanel->SaveLines())
            return nullptr;
        no = page->Shown.CardNo;
        return dm->bookData().MeisaiClt->recordCount() == 3 ? page : nullptr;
    }

    // The first scheduled line's amount cell opened with a click and typed
    // into, its editor left open.
    QLineEdit *typeFirstAmount(TFrameReserve *page, const QString &text)
    {
        TMeisaiGrid *grid = page->LinePanel->MyDbGridMeisai;
        int col = -1;
        for (int i = 0; i < grid->columnCount(); ++i)
            if (grid->column(i).fieldName == u"KINGAKU")
                col = i;
        const QModelIndex cell = grid->dataModel()->index(0, col);
        if (!cell.isValid())
            return nullptr;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        if (!QTest::qWaitFor([&] { return grid->currentIndex() == cell; }))
            return nullptr;
        QTest::keyClicks(grid, text.left(1));
        if (!QTest::qWaitFor([grid] { return grid->editorMode(); }))
            return nullptr;
        auto *editor = qobject_cast<QLineEdit *>(grid->inplaceEditor());
        if (!editor)
            return nullptr;
        QTest::keyClicks(editor, text.mid(1));
        return editor->hasFocus() ? editor : nullptr;
    }

private slots:
    void init()
    {
        makeBook();
        readCodes();
    }
    void cleanup()
    {
        ModalForms::clear();
        dropWorld();
    }

    // A shop name typed into the receipt's header and not yet entered: 保存,
    // or 登録 and then 保存, puts it on the slip's lines and into the book.
    void receiptHeaderTypedThenClicked_data()
    {
        QTest::addColumn<bool>("postFirst");
        QTest::newRow("保存") << false;
        QTest::newRow("登録 then 保存") << true;
    }
    void receiptHeaderTypedThenClicked()
    {
        QFETCH(bool, postFirst);
        DialogQueue dialogs;
        TFrameDeru *page = savedReceipt();
        QVERIFY(page);
        TDeruLineActions *actions = page->lineActions();
        QVERIFY(!actions->DataSetApplyUpdates1->isEnabled());
        typeOver(page->slipSide()->SlipPanel->DBEditShop, u"駅前マーケット"_s);
        if (postFirst) {
            clickAction(actions->TlBarDBNav, actions->DataSetPost1);
            TMeisaiClientDataSet *lines = MeisaiClt(dm->bookData());
            lines->first();
            QCOMPARE(lines->fieldByName(u"ShopName"_s)->asString(), u"駅前マーケット"_s);
            QCOMPARE(slipShops(), u"駅前スーパー"_s);
        }
        clickAction(actions->TlBarDBNav, actions->DataSetApplyUpdates1);
        QTRY_COMPARE(slipShops(), u"駅前マーケット"_s);
        QCOMPARE(MeisaiClt(dm->bookData())->changeCount(), 0);
        QVERIFY(dialogs.done());
    }

    // A header date that is no day, typed and not entered: 保存 says why,
    // the box keeps the text with the keyboard, and the book its date.
    void receiptHeaderRefusedByTheClick()
    {
        DialogQueue dialogs;
        TFrameDeru *page = savedReceipt();
        QVERIFY(page);
        const QString before = db().scalar(u"SELECT RECDATE FROM Master WHERE DATANO > 0"_s).toString();
        TSlipFieldEdit *date = page->slipSide()->SlipPanel->DBEditDate;
        typeOver(date, u"26/02/30"_s);
        dialogs.answer(mrOk, u"無効な日付です。"_s);
        TDeruLineActions *actions = page->lineActions();
        clickAction(actions->TlBarDBNav, actions->DataSetApplyUpdates1);
        QTRY_COMPARE(dialogs.pending(), 0);
        QVERIFY(dialogs.done());
        QCOMPARE(date->text(), u"26/02/30"_s);
        QTRY_VERIFY(date->hasFocus());
        QCOMPARE(db().scalar(u"SELECT RECDATE FROM Master WHERE DATANO > 0"_s).toString(), before);
        // Corrected where it stayed, the next click takes it.
        const QDate next = page->navigator()->PeriodStart.addDays(1);
        date->selectAll();
        typeText(date, next.toString(u"yy/MM/dd"_s));
        clickAction(actions->TlBarDBNav, actions->DataSetApplyUpdates1);
        QTRY_COMPARE(db().scalar(u"SELECT RECDATE FROM Master WHERE DATANO > 0"_s).toString(),
                     next.toString(Qt::ISODate));
    }

    // A scheduled line's amount typed and not entered: 保存, 登録 then 保存,
    // or a click on another card's tab writes it into the book.
    void reserveAmountTypedThenClicked_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("保存") << u"保存"_s;
        QTest::newRow("登録 then 保存") << u"登録"_s;
        QTest::newRow("another card") << u"card"_s;
    }
    void reserveAmountTypedThenClicked()
    {
        QFETCH(QString, road);
        int no = 0;
        TFrameReserve *page = savedCard(no);
        QVERIFY(page);
        TReserveLinePanel *panel = page->LinePanel;
        if (road == u"card"_s) {
            // A second card, so that there is another tab to click.
            page->NewCard();
            fillCard(page, u"電話"_s, u"5000"_s, 10);
            QVERIFY(page->SaveCard());
            QVERIFY(panel->SaveLines());
            for (int i = 0; i < page->CTabCnt->count(); ++i)
                if (page->CTabCnt->tabData(i).toInt() == no)
                    QTest::mouseClick(page->CTabCnt, Qt::LeftButton, {}, page->CTabCnt->tabRect(i).center());
            QTRY_COMPARE(page->Shown.CardNo, no);
        }
        QVERIFY(typeFirstAmount(page, u"4500"_s));
        if (road == u"保存"_s) {
            clickAction(panel->TlBarDBNav, panel->DataSetApplyUpdates1);
        } else if (road == u"登録"_s) {
            clickAction(panel->TlBarDBNav, panel->DataSetPost1);
            QVERIFY(!panel->MyDbGridMeisai->editorMode());
            clickAction(panel->TlBarDBNav, panel->DataSetApplyUpdates1);
        } else {
            for (int i = 0; i < page->CTabCnt->count(); ++i)
                if (page->CTabCnt->tabData(i).toInt() != no && page->CTabCnt->tabData(i).toInt() > 0)
                    QTest::mouseClick(page->CTabCnt, Qt::LeftButton, {}, page->CTabCnt->tabRect(i).center());
            QTRY_VERIFY(page->Shown.CardNo != no);
        }
        QTRY_COMPARE(count(u"RECEIPTNO = %1 AND KINGAKU = 4500"_s.arg(no)), 1);
        QCOMPARE(count(u"RECEIPTNO = %1 AND KINGAKU = 3000"_s.arg(no)), 2);
    }

    // An amount that is none, typed and not entered: 保存 says why and the
    // cell keeps the text with the keyboard; nothing is written.
    void reserveAmountRefusedByTheClick()
    {
        int no = 0;
        TFrameReserve *page = savedCard(no);
        QVERIFY(page);
        QLineEdit *editor = typeFirstAmount(page, u"45x"_s);
        QVERIFY(editor);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"式が正しくありません。"_s);
        clickAction(page->LinePanel->TlBarDBNav, page->LinePanel->DataSetApplyUpdates1);
        QTRY_COMPARE(dialogs.pending(), 0);
        QVERIFY(dialogs.done());
        QCOMPARE(editor->text(), u"45x"_s);
        QTRY_VERIFY(editor->hasFocus());
        QCOMPARE(count(u"RECEIPTNO = %1 AND KINGAKU = 3000"_s.arg(no)), 3);
        // Escape gives the text up; the line keeps its amount.
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!page->LinePanel->MyDbGridMeisai->editorMode());
        QCOMPARE(dm->bookData().MeisaiClt->changeCount(), 0);
    }
};

QTEST_MAIN(TestButtonsTakeTyping)
#include "tst_buttonstaketyping.moc"

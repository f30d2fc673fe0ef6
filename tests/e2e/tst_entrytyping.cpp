#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include "DialogQueue.h"
#include "JournalPageDriver.h"
#include "journal/DeruLineActions.h"
#include "journal/DeruOldValues.h"
#include "journal/DeruSlipSide.h"
#include "journal/DeruPeriodNavigator.h"
#include "chooser/FrameSelecter.h"
#include "controls/BevelLabel.h"
#include "controls/FrameBtn.h"
#include "controls/MyCalendar.h"
#include "controls/MySpeedButton.h"
#include "engine/DatModEvents.h"
#include "engine/HimokuCache.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MyMemIniFile.h"
#include "engine/Vocabulary.h"
#include "journal/FrameIri.h"
#include "journal/FormPrePayed.h"
#include "journal/FrameKouza.h"
#include "journal/MeisaiGrid.h"
#include "journal/OldValueHeader.h"
#include "journal/ReceiptList.h"
#include "journal/SlipPanel.h"
#include "journal/DeruTopBar.h"
#include "journal/DeruPanelLayout.h"
#include "journal/DeruDetailTotals.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/prompt/DialogScript.h"

using namespace Qt::StringLiterals;

// What a user types into the three journal pages reaches the book as typed:
// the sequences of keys and clicks that lost, zeroed or swapped a line.
class TestEntryTyping : public QObject, public JournalPageDriver
{
    Q_OBJECT

    // A page shown as the user gets there: its tab, the page left first.
    template <class Page> Page *showPage(TPageNo pageNo)
    {
        if (!window->SelectPage(pageNo))
            return nullptr;
        auto *page = qobject_cast<Page *>(window->frameOf(pageNo));
        if (page && !QTest::qWaitFor([page] { return page->attached(); }, 5000))
            return nullptr;
        return page;
    }

    TMeisaiClientDataSet *lines() { return MeisaiClt(dm->bookData()); }
    int count(const QString &sql, const QVariantList &args = {})
    {
        return dm->bookData().MainDatabase.scalar(sql, args).toInt();
    }

    static void loadCell(TFrameDeru *page, int code, const QDate &date)
    {
        // The table may be behind the selector of the column last typed in.
        if (page->PnLeftStack->currentWidget() != page->Hyou)
            showTable(page);
        clickCell(page, page->table()->columnOfDate(date), page->table()->rowOfCode(code));
        QTRY_VERIFY(page->curCode() == code && page->curDate() == date && !page->cellLoadPending());
    }

    // A button of the navigator bar as the user presses it; the extra
    // controls are shown first when the button is among them.
    static void clickNavButton(TFrameDeru *page, QAction *action)
    {
        if (!action->isVisible())
            QTest::mouseClick(page->panelLayout()->SpBtnControl, Qt::LeftButton);
        QWidget *button = page->lineActions()->TlBarDBNav->widgetForAction(action);
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Keys typed where the focus is, each to the widget that has it then (the
    // first key into a cell opens its editor, which takes the next ones).
    static void typeKeys(const QString &text)
    {
        for (QChar c : text) {
            QWidget *w = QApplication::focusWidget();
            QVERIFY(w);
            QTest::keyClick(w, c.toLatin1());
        }
    }

    // Empties a cell of the current line through its editor and leaves it with key.
    static void clearInto(TFrameDeru *page, const QString &field, Qt::Key key)
    {
        QLineEdit *editor = nullptr;
        openCellEditor(page, field, editor);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(editor->text(), QString());
        QTest::keyClick(editor, key);
    }

    // A page shown afresh, as after a visit to another page: it reads the book's options again.
    TFrameDeru *showPageAfresh(TPageNo pageNo)
    {
        if (!window->SelectPage(pageNo == TPageNo::Kouza ? TPageNo::Iri : TPageNo::Kouza))
            return nullptr;
        return showPage<TFrameDeru>(pageNo);
    }

    // F12 on the grid raises the real refusal box, which is closed with Enter
    // held a moment: its repeats and its release then reach the grid.
    static void closeRefusalWithEnter(QWidget *grid, const QString &message)
    {
        QString shown;
        DialogScript::setRefuseUnscripted(false);
        QTimer::singleShot(0, grid, [&shown] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                if (auto *m = qobject_cast<QMessageBox *>(box))
                    shown = m->text();
                QTest::keyPress(box, Qt::Key_Return);
            }
        });
        QTest::keyClick(grid, Qt::Key_F12);
        DialogScript::setRefuseUnscripted(true);
        QCOMPARE(shown, message);
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s, true);
            QApplication::sendEvent(grid, &repeat);
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, u"\r"_s, false);
        QApplication::sendEvent(grid, &release);
        // A window manager gives the page's window back its activation when
        // the box is gone (the offscreen platform does not): its shortcuts
        // (F12) work only in the active window.
        grid->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(grid->window()));
    }

    // The program started, today's 食費 cell of the expense page loaded; null
    // when it did not come up.
    TFrameDeru *startOnTodaysFood()
    {
        TFrameDeru *page = start();
        if (!page || !QTest::qWaitFor([page] { return page->attached(); }, 5000))
            return nullptr;
        loadCell(page, GetHimokuCodeByName(*book().caches, u"食費"_s, 2), QDate::currentDate());
        return QTest::currentTestFailed() ? nullptr : page;
    }

    // The section of the strip over a detail column, and its text.
    static int sectionOf(TFrameDeru *page, const QString &field)
    {
        const int col = gridColumn(page, field);
        for (int s = 1; s < page->oldValues()->HdCtrOldValue->count(); ++s)
            if (page->oldValues()->LastEntered.ColumnOfSection(s) == col)
                return s;
        return -1;
    }
    static QString stripText(TFrameDeru *page, const QString &field)
    {
        const int s = sectionOf(page, field);
        return s < 0 ? u"<none>"_s : page->oldValues()->HdCtrOldValue->section(s).text;
    }

    // How many of the shown lines hold the amount in the field.
    int linesWith(const QString &field, int amount)
    {
        lines()->checkBrowseMode();
        int n = 0;
        for (int row = 0; row < lines()->recordCount(); ++row)
            n += lineText(row, qPrintable(field)) == QString::number(amount) ? 1 : 0;
        return n;
    }

    // 普通預金 typed as the current line's counterpart, left with Tab (which
    // opens the next cell) and Escape: the next cell selected, no editor open.
    void typeCounterpart(TFrameDeru *page)
    {
        const int col = gridColumn(page, u"AiteCode"_s);
        typeInto(page, u"AiteCode"_s, u"普通預金"_s, Qt::Key_Tab);
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        QTRY_VERIFY(grid->editorMode() && grid->currentIndex().column() == col + 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!grid->editorMode());
        QCOMPARE(lines()->fieldByName(u"AiteCode"_s)->asInteger(),
                 GetHimokuCodeByName(*book().caches, u"普通預金"_s, 3));
    }

    // A slip mode's button, then a new slip; a new voucher slip is its
    // purchase: ten tickets of 1,000 for 10,000.
    void openNewSlip(TFrameDeru *page, int mode)
    {
        TFrameBtn *button = mode == 2   ? page->topBar()->FrBtnReceipt
                            : mode == 3 ? page->topBar()->FrBtnCredit
                            : mode == 7 ? page->topBar()->FrBtnFree
                                        : page->topBar()->FrBtnPrePayed;
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(page->inputMode(), mode);
        QTimer purchase;
        purchase.setInterval(10);
        QObject::connect(&purchase, &QTimer::timeout, page, [page, &purchase] {
            auto *kouza = qobject_cast<TFrameKouza *>(page);
            TFormPrePayed *form = kouza ? kouza->voucherDialog() : nullptr;
            if (!form || !form->isVisible())
                return;
            purchase.stop();
            for (const auto &[box, text] :
                 {std::pair{form->FltEditGakumen, u"1000"_s}, std::pair{form->FltEditPayed, u"10000"_s}}) {
                box->setFocus();
                box->selectAll();
                QTest::keyClicks(box, text);
                QTest::keyClick(box, Qt::Key_Tab);
            }
            form->IntEditQuant->setValue(10);
            QTest::mouseClick(form->SpBtnApply, Qt::LeftButton);
        });
        if (mode == 8)
            purchase.start();
        QTest::mouseClick(page->slipSide()->SlipPanel->SpBtnNewReceipt, Qt::LeftButton);
        QTRY_VERIFY(ReceiptClt(dm->bookData())->recordCount() >= 1 && lines()->isActive());
        if (mode == 8) {
            QTRY_VERIFY(!purchase.isActive() && lines()->recordCount() > 0);
            // A window manager gives the page's window back its activation
            // when the dialog is gone (the offscreen platform does not).
            page->window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(page->window()));
        }
    }

    static QPoint cellCenter(TFrameDeru *page, int row, const QString &field)
    {
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        return grid->visualRect(grid->dataModel()->index(row, gridColumn(page, field))).center();
    }

private slots:
    void init() { makeBook(); }
    void cleanup() { dropWorld(); }

    // 振替, 挿入, 普通預金 Tab テスト Tab 1000 Tab and a click on 保存 while the
    // empty 出金額 cell is open: 1,000 goes from the bank into cash.
    void emptySecondAmountKeepsTheFirst()
    {
        DialogQueue dialogs;
        QVERIFY(start());
        auto *page = showPage<TFrameKouza>(TPageNo::Kouza);
        QVERIFY(page);
        const int cash = GetHimokuCodeByName(*book().caches, u"現金"_s, 3);
        const int bank = GetHimokuCodeByName(*book().caches, u"普通預金"_s, 3);
        QVERIFY(cash > 0 && bank > 0);
        const QDate today = QDate::currentDate();
        loadCell(page, cash, today);
        clickNavButton(page, page->lineActions()->DataSetInsert1);
        QTRY_COMPARE(lines()->state(), DataSetState::Insert);
        typeInto(page, u"AiteCode"_s, u"普通預金"_s, Qt::Key_Tab);
        typeInto(page, u"HinmeiName"_s, u"テスト"_s, Qt::Key_Tab);
        typeInto(page, u"KariGaku"_s, u"1000"_s, Qt::Key_Tab);
        QTRY_VERIFY(page->MyDbGridMeisai->editorMode());
        QCOMPARE(page->MyDbGridMeisai->currentIndex().column(), gridColumn(page, u"KasiGaku"_s));
        clickNavButton(page, page->lineActions()->DataSetApplyUpdates1);
        QTRY_COMPARE(lines()->changeCount(), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM Master WHERE KINGAKU = 1000 AND KARICODE = ? AND KASICODE = ?"_s,
                       {cash, bank}),
                 1);
        QCOMPARE(count(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 1);
        QVERIFY(dialogs.done());
    }

    // 振替: the amount typed before the counterpart. The counterpart typed
    // after it goes to the line's other side, as one chosen from the list
    // does; the save books the line as typed instead of saying a side is
    // missing.
    void counterpartTypedAfterTheAmount_data()
    {
        QTest::addColumn<QString>("side");
        QTest::newRow("入金額") << u"KariGaku"_s;
        QTest::newRow("出金額") << u"KasiGaku"_s;
    }
    void counterpartTypedAfterTheAmount()
    {
        QFETCH(QString, side);
        DialogQueue dialogs;
        QVERIFY(start());
        auto *page = showPage<TFrameKouza>(TPageNo::Kouza);
        QVERIFY(page);
        const int cash = GetHimokuCodeByName(*book().caches, u"現金"_s, 3);
        const int bank = GetHimokuCodeByName(*book().caches, u"普通預金"_s, 3);
        loadCell(page, cash, QDate::currentDate());
        clickNavButton(page, page->lineActions()->DataSetInsert1);
        QTRY_COMPARE(lines()->state(), DataSetState::Insert);
        typeInto(page, side, u"1000"_s, Qt::Key_Return);
        lines()->first();
        typeInto(page, u"AiteCode"_s, u"普通預金"_s, Qt::Key_Return);
        QTest::keyClick(page->MyDbGridMeisai, Qt::Key_F12);
        QTRY_COMPARE(lines()->changeCount(), 0);
        const bool in = side == u"KariGaku";
        QCOMPARE(count(u"SELECT COUNT(*) FROM Master WHERE KINGAKU = 1000 AND KARICODE = ? AND KASICODE = ?"_s,
                       {in ? cash : bank, in ? bank : cash}),
                 1);
        QVERIFY(dialogs.done());
    }

    // 保存 clicked while a cell's text is still being typed takes the text,
    // as F12 does.
    void saveButtonPostsTheOpenCell()
    {
        DialogQueue dialogs;
        TFrameDeru *page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, 2);
        loadCell(page, food, QDate::currentDate());
        newLine(page);
        typeInto(page, u"HinmeiName"_s, u"パン"_s, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, u"300"_s, Qt::Key_Return);
        QTest::keyClick(page->MyDbGridMeisai, Qt::Key_F12);
        QTRY_COMPARE(lines()->changeCount(), 0);
        QCOMPARE(count(u"SELECT KINGAKU FROM Master WHERE DATANO > 0"_s), 300);

        QTest::mouseClick(page->MyDbGridMeisai->viewport(), Qt::LeftButton, {}, cellCenter(page, 0, u"KINGAKU"_s));
        QTRY_COMPARE(page->MyDbGridMeisai->currentIndex().row(), 0);
        typeKeys(u"450"_s);
        QTRY_VERIFY(page->MyDbGridMeisai->editorMode());
        clickNavButton(page, page->lineActions()->DataSetApplyUpdates1);
        QTRY_COMPARE(count(u"SELECT KINGAKU FROM Master WHERE DATANO > 0"_s), 450);
        QCOMPARE(lines()->changeCount(), 0);

        // A text the cell refuses: 保存 says why, and the text stays to correct.
        QCOMPARE(page->MyDbGridMeisai->currentIndex(),
                 page->MyDbGridMeisai->dataModel()->index(0, gridColumn(page, u"KINGAKU"_s)));
        typeKeys(u"10-"_s);
        QTRY_VERIFY(page->MyDbGridMeisai->editorMode());
        dialogs.answer(mrOk, u"式が正しくありません。"_s);
        clickNavButton(page, page->lineActions()->DataSetApplyUpdates1);
        QTRY_COMPARE(dialogs.pending(), 0);
        QVERIFY(page->MyDbGridMeisai->editorMode());
        QCOMPARE(qobject_cast<QLineEdit *>(page->MyDbGridMeisai->inplaceEditor())->text(), u"10-"_s);
        QCOMPARE(count(u"SELECT KINGAKU FROM Master WHERE DATANO > 0"_s), 450);
        auto *editor = qobject_cast<QLineEdit *>(page->MyDbGridMeisai->inplaceEditor());
        editor->selectAll();
        QTest::keyClicks(editor, u"600"_s);
        clickNavButton(page, page->lineActions()->DataSetApplyUpdates1);
        QTRY_COMPARE(count(u"SELECT KINGAKU FROM Master WHERE DATANO > 0"_s), 600);
        QVERIFY(dialogs.done());
    }

    // An account name that is no listed one ("クレジット" for "クレジットカード")
    // leaves the line on its account and says why, on Enter and on 保存 or F12
    // pressed while the editor still holds the name: nothing is booked on an
    // account the user did not choose. The name corrected then goes in.
    void unknownAccountNameSaysWhyAndBooksNothing_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("保存") << true;
        QTest::newRow("F12") << false;
    }
    void unknownAccountNameSaysWhyAndBooksNothing()
    {
        QFETCH(bool, byButton);
        DialogQueue dialogs;
        TFrameDeru *page = startOnTodaysFood();
        QVERIFY(page);
        const int cash = GetHimokuCodeByName(*book().caches, u"現金"_s, 3);
        const int card = GetHimokuCodeByName(*book().caches, u"クレジットカード"_s, 3);
        QVERIFY(cash > 0 && card > 0);
        const QString why = u"「クレジット」という名前の口座はありません。\r口座は一覧にある名前をそのとおりに"
                            "入力するか、一覧から選んでください。"_s;
        newLine(page);
        typeInto(page, u"HinmeiName"_s, u"パン"_s, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, u"300"_s, Qt::Key_Tab);
        QCOMPARE(lines()->fieldByName(u"KASICODE"_s)->asInteger(), cash);

        QLineEdit *editor = nullptr;
        openCellEditor(page, u"KASICODE"_s, editor);
        QVERIFY(editor);
        typeText(editor, u"クレジット"_s);
        dialogs.answer(mrOk, why);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(dialogs.pending(), 0);
        QVERIFY(page->MyDbGridMeisai->editorMode());
        QCOMPARE(qobject_cast<QLineEdit *>(page->MyDbGridMeisai->inplaceEditor())->text(), u"クレジット"_s);
        QCOMPARE(lines()->fieldByName(u"KASICODE"_s)->asInteger(), cash);

        dialogs.answer(mrOk, why);
        if (byButton)
            clickNavButton(page, page->lineActions()->DataSetApplyUpdates1);
        else
            QTest::keyClick(page->MyDbGridMeisai->inplaceEditor(), Qt::Key_F12);
        QTRY_COMPARE(dialogs.pending(), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 0);
        QVERIFY(page->MyDbGridMeisai->editorMode());

        editor = qobject_cast<QLineEdit *>(page->MyDbGridMeisai->inplaceEditor());
        QVERIFY(editor);
        editor->setFocus();
        editor->selectAll();
        typeText(editor, u"クレジットカード"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!page->MyDbGridMeisai->editorMode());
        clickNavButton(page, page->lineActions()->DataSetApplyUpdates1);
        QTRY_COMPARE(lines()->changeCount(), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0 AND KINGAKU = 300 AND KASICODE = ?"_s, {card}),
                 1);
        QCOMPARE(count(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 1);
        QVERIFY(dialogs.done());
    }

    // A click below the last line starts a new line: the typing that follows
    // never lands in the saved line above.
    void clickBelowTheLinesStartsANewLine()
    {
        DialogQueue dialogs;
        QVERIFY(start());
        auto *page = showPage<TFrameIri>(TPageNo::Iri);
        QVERIFY(page);
        const int salary = GetHimokuCodeByName(*book().caches, u"給与"_s, 1);
        loadCell(page, salary, QDate::currentDate());
        newLine(page);
        typeInto(page, u"HinmeiName"_s, u"給料"_s, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, u"200000"_s, Qt::Key_Return);
        QTest::keyClick(page->MyDbGridMeisai, Qt::Key_F12);
        QTRY_COMPARE(lines()->changeCount(), 0);
        QCOMPARE(lines()->recordCount(), 1);

        TMeisaiGrid *grid = page->MyDbGridMeisai;
        const QRect last = grid->visualRect(grid->dataModel()->index(0, gridColumn(page, u"HinmeiName"_s)));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, last.center() + QPoint(0, 3 * last.height()));
        typeKeys(u"side"_s);
        QTRY_VERIFY(grid->editorMode());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        typeKeys(u"5000"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_F12);
        QTRY_COMPARE(lines()->changeCount(), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 2);
        QCOMPARE(count(u"SELECT KINGAKU FROM Master m JOIN HinmeiMast h ON h.CODE = m.HINMEICODE WHERE h.NAME = '給料'"_s),
                 200000);
        QCOMPARE(count(u"SELECT KINGAKU FROM Master m JOIN HinmeiMast h ON h.CODE = m.HINMEICODE WHERE h.NAME = 'side'"_s),
                 5000);
        QVERIFY(dialogs.done());
    }

    // The first click into the empty lines of a new bill opens the clicked
    // cell of a new line, and what is typed goes there.
    void firstClickIntoANewSlipTakesTheTyping_data()
    {
        QTest::addColumn<int>("pageNo");
        QTest::newRow("expense bill") << int(TPageNo::Deru);
        QTest::newRow("income transfer slip") << int(TPageNo::Iri);
    }
    void firstClickIntoANewSlipTakesTheTyping()
    {
        QFETCH(int, pageNo);
        DialogQueue dialogs;
        QVERIFY(start());
        auto *page = showPage<TFrameDeru>(PageAt(pageNo));
        QVERIFY(page);
        QTest::mouseClick(page->topBar()->FrBtnCredit, Qt::LeftButton);
        QTRY_COMPARE(page->inputMode(), 3);
        QTest::mouseClick(page->slipSide()->SlipPanel->SpBtnNewReceipt, Qt::LeftButton);
        QTRY_VERIFY(ReceiptClt(dm->bookData())->recordCount() == 1 && lines()->isActive());
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        QCOMPARE(grid->dataModel()->rowCount(), 0);
        const int col = gridColumn(page, u"HinmeiName"_s);
        const int x = grid->columnViewportPosition(col) + grid->columnWidth(col) / 2;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(x, 10));
        typeKeys(u"pen"_s);
        QTRY_VERIFY(grid->editorMode());
        QCOMPARE(grid->currentIndex().column(), col);
        QCOMPARE(qobject_cast<QLineEdit *>(grid->inplaceEditor())->text(), u"pen"_s);
        QTest::keyClick(grid->inplaceEditor(), Qt::Key_Escape);
        page->CancelAllChanges();
        QVERIFY(dialogs.done());
    }

    // A slip line saved without a date is refused for its missing date and
    // stays as typed; it is never asked about as lying outside the month.
    void undatedSlipLineSaysTheDateIsMissing()
    {
        DialogQueue dialogs;
        QVERIFY(start());
        auto *page = showPage<TFrameIri>(TPageNo::Iri);
        QVERIFY(page);
        QTest::mouseClick(page->topBar()->FrBtnCredit, Qt::LeftButton);
        QTRY_COMPARE(page->inputMode(), 3);
        QTest::mouseClick(page->slipSide()->SlipPanel->SpBtnNewReceipt, Qt::LeftButton);
        QTRY_VERIFY(ReceiptClt(dm->bookData())->recordCount() == 1 && lines()->isActive());
        typeHeader(page->slipSide()->SlipPanel->DBEditCredit, u"普通預金"_s);
        newLine(page);
        QVERIFY(lines()->fieldByName(u"RECDATE"_s)->isNull());
        typeInto(page, u"KASICODE"_s, u"給与"_s, Qt::Key_Tab);
        typeInto(page, u"HinmeiName"_s, u"賞与"_s, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, u"80000"_s, Qt::Key_Tab);
        dialogs.answer(mrOk, u"日付が未定です。"_s);
        QTest::keyClick(page->MyDbGridMeisai, Qt::Key_F12);
        QTRY_COMPARE(dialogs.pending(), 0);
        QVERIFY(dialogs.done());
        QCOMPARE(count(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 0);
        QCOMPARE(lines()->recordCount(), 1);
        QCOMPARE(lines()->fieldByName(u"HinmeiName"_s)->asString(), u"賞与"_s);
        QCOMPARE(lines()->fieldByName(u"KINGAKU"_s)->asCurrency(), Currency::fromInt(80000));
        page->CancelAllChanges();
    }

    // Each page's own captions and totals from its first switch into a slip
    // mode: the income page takes bank transfers, the transfer page shows the
    // money in and out of a voucher and a single amount in free slips.
    void firstSwitchIntoASlipModeShowsThePagesOwnForm_data()
    {
        QTest::addColumn<int>("pageNo");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<bool>("payShown");
        QTest::addColumn<bool>("twoSides");
        QTest::addColumn<bool>("taxShown");
        QTest::newRow("expense bill") << int(TPageNo::Deru) << 3 << u"請求書"_s << u"請求書入力"_s << u"クレジット名"_s
                                      << true << false << true;
        QTest::newRow("income transfer") << int(TPageNo::Iri) << 3 << u"口座振込"_s << u"口座振込入力"_s << u"振込口座"_s
                                         << false << false << false;
        QTest::newRow("transfer voucher") << int(TPageNo::Kouza) << 8 << u"金券"_s << u"金券入力"_s << u"金券名"_s
                                          << false << true << false;
        QTest::newRow("transfer free slip") << int(TPageNo::Kouza) << 7 << u"フリー"_s << u"自由入力"_s << QString()
                                            << false << false << false;
    }
    void firstSwitchIntoASlipModeShowsThePagesOwnForm()
    {
        QFETCH(int, pageNo);
        QFETCH(int, mode);
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, credit);
        QFETCH(bool, payShown);
        QFETCH(bool, twoSides);
        QFETCH(bool, taxShown);
        DialogQueue dialogs;
        QVERIFY(start());
        auto *page = showPage<TFrameDeru>(PageAt(pageNo));
        QVERIFY(page);
        TFrameBtn *modeButton = mode == 3 ? page->topBar()->FrBtnCredit : mode == 7 ? page->topBar()->FrBtnFree : page->topBar()->FrBtnPrePayed;
        QCOMPARE(modeButton->text(), button);
        QTest::mouseClick(modeButton, Qt::LeftButton);
        QTRY_COMPARE(page->inputMode(), mode);
        TSlipPanel *slip = page->slipSide()->SlipPanel;
        QCOMPARE(slip->LbReceiptTitle->text(), title);
        QCOMPARE(slip->PnlCreditInfo->isVisible(), !credit.isEmpty());
        if (!credit.isEmpty())
            QCOMPARE(slip->LbCredit->text(), credit);
        QCOMPARE(slip->DBEditPayDate->isVisible(), payShown);
        QCOMPARE(slip->DBEditPayKouza->isVisible(), payShown);
        QVERIFY(slip->BbLbKarigou->isVisible());
        QCOMPARE(slip->BbLbKasigou->isVisible(), twoSides);
        QCOMPARE(slip->BbLbKari->isVisible(), twoSides);
        QCOMPARE(slip->LbZeiGoukei->isVisible(), taxShown);
        QCOMPARE(slip->BbLbZeiKarigou->isVisible(), taxShown);
        // The table's cell totals give way to the slip's.
        QVERIFY(!page->detailTotals()->BbLbKarigou->isVisible());
        QVERIFY(!page->detailTotals()->BbLbKasigou->isVisible());
        QVERIFY(dialogs.done());
    }

    // The detail columns' titles with every option on: the quantity column
    // is titled 数量 after 品名, on each page.
    void columnTitlesWithEveryOption_data()
    {
        QTest::addColumn<int>("pageNo");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("expense") << int(TPageNo::Deru) << u"Deru"_s
                                 << QStringList{u"品名"_s, u"数量"_s, u"金額"_s, u"店名"_s, u"使用者"_s,
                                                u"出金口座"_s, u"税扱"_s, u"予約"_s};
        QTest::newRow("income") << int(TPageNo::Iri) << u"Iri"_s
                                << QStringList{u"品名"_s, u"数量"_s, u"金額"_s, u"店名"_s, u"使用者"_s,
                                               u"振込先"_s, u"予約"_s};
        QTest::newRow("transfer") << int(TPageNo::Kouza) << u"Kouza"_s
                                  << QStringList{u"相手口座"_s, u"品名"_s, u"数量"_s, u"入金額"_s, u"出金額"_s,
                                                 u"店名"_s, u"使用者"_s, u"予約"_s};
    }
    void columnTitlesWithEveryOption()
    {
        QFETCH(int, pageNo);
        QFETCH(QString, section);
        QFETCH(QStringList, titles);
        DialogQueue dialogs;
        QVERIFY(start());
        BookIniOf(book())->WriteBoolAndUpdate(section, u"UseQuantity"_s, true);
        BookIniOf(book())->WriteBoolAndUpdate(u"State"_s, u"KouzaUse"_s, true);
        book().values->KouzaUseFlag = true;
        auto *page = showPage<TFrameDeru>(PageAt(pageNo));
        QVERIFY(page);
        QTest::mouseClick(page->topBar()->SpBtnReserve, Qt::LeftButton);
        QTRY_VERIFY(book().values->IncludeReservedFlag);
        QStringList shown;
        for (const TMyDBGridColumn &c : page->MyDbGridMeisai->columns())
            if (c.visible)
                shown << c.caption;
        QCOMPARE(shown, titles);
        QVERIFY(dialogs.done());
    }

    // A save refused for a line just typed leaves the cursor on that line,
    // not on the saved line the Enter before moved to: 削除 then takes away
    // the refused line and the saved one stays.
    void refusedSaveStaysOnTheRefusedLine_data()
    {
        QTest::addColumn<int>("pageNo");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QStringList>("saved");  // field, text, field, text, ...
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("expense table") << int(TPageNo::Deru) << 1 << u"食費"_s
                                       << QStringList{u"HinmeiName"_s, u"パン"_s, u"KINGAKU"_s, u"300"_s}
                                       << QStringList{u"HinmeiName"_s, u"自分へ"_s, u"KINGAKU"_s, u"500"_s,
                                                      u"KASICODE"_s, QString()}
                                       << u"出金口座が未定です。"_s;
        QTest::newRow("income table") << int(TPageNo::Iri) << 1 << u"給与"_s
                                      << QStringList{u"HinmeiName"_s, u"給料"_s, u"KINGAKU"_s, u"300"_s}
                                      << QStringList{u"HinmeiName"_s, u"自分へ"_s, u"KINGAKU"_s, u"500"_s,
                                                     u"KARICODE"_s, QString()}
                                      << u"入金口座が未定です。"_s;
        QTest::newRow("transfer table") << int(TPageNo::Kouza) << 1 << u"現金"_s
                                        << QStringList{u"AiteCode"_s, u"普通預金"_s, u"HinmeiName"_s, u"引き出し"_s,
                                                       u"KariGaku"_s, u"10000"_s}
                                        << QStringList{u"AiteCode"_s, u"現金"_s, u"HinmeiName"_s, u"自分へ"_s,
                                                       u"KariGaku"_s, u"5000"_s}
                                        << u"出金元と入金先が同じです。"_s;
        QTest::newRow("expense receipt") << int(TPageNo::Deru) << 2 << QString()
                                         << QStringList{u"KARICODE"_s, u"食費"_s, u"HinmeiName"_s, u"パン"_s,
                                                        u"KINGAKU"_s, u"300"_s}
                                         << QStringList{u"KARICODE"_s, u"食費"_s, u"HinmeiName"_s, u"自分へ"_s,
                                                        u"KINGAKU"_s, u"500"_s, u"KASICODE"_s, QString()}
                                         << u"出金口座が未定です。"_s;
    }
    void refusedSaveStaysOnTheRefusedLine()
    {
        QFETCH(int, pageNo);
        QFETCH(int, mode);
        QFETCH(QString, cell);
        QFETCH(QStringList, saved);
        QFETCH(QStringList, refused);
        QFETCH(QString, message);
        // The real refusal box is shown between the two scripted parts.
        std::optional<DialogQueue> dialogs(std::in_place);
        QVERIFY(start());
        // The account columns are there with account management on.
        BookIniOf(book())->WriteBoolAndUpdate(u"State"_s, u"KouzaUse"_s, true);
        book().values->KouzaUseFlag = true;
        TFrameDeru *page = showPageAfresh(PageAt(pageNo));
        QVERIFY(page);
        if (mode == 1) {
            const int code = GetHimokuCodeByName(*book().caches, cell, numberOf(page->kind()));
            QVERIFY(code > 0);
            loadCell(page, code, QDate::currentDate());
        } else {
            QTest::mouseClick(page->topBar()->FrBtnReceipt, Qt::LeftButton);
            QTRY_COMPARE(page->inputMode(), mode);
            QTest::mouseClick(page->slipSide()->SlipPanel->SpBtnNewReceipt, Qt::LeftButton);
            QTRY_VERIFY(ReceiptClt(dm->bookData())->recordCount() == 1 && lines()->isActive());
        }
        auto typeLine = [page](const QStringList &cells) {
            for (int i = 0; i < cells.size(); i += 2) {
                const Qt::Key key = i + 2 < cells.size() ? Qt::Key_Tab : Qt::Key_Return;
                if (cells[i + 1].isEmpty())
                    clearInto(page, cells[i], key);
                else
                    typeInto(page, cells[i], cells[i + 1], key);
            }
        };
        newLine(page);
        typeLine(saved);
        QTest::keyClick(page->MyDbGridMeisai, Qt::Key_F12);
        QTRY_COMPARE(lines()->changeCount(), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 1);
        const QString savedItem = saved[saved.indexOf(u"HinmeiName"_s) + 1];
        const QString refusedItem = refused[refused.indexOf(u"HinmeiName"_s) + 1];

        // 挿入 on the saved line, the new line typed and left with Enter.
        lines()->first();
        QTRY_COMPARE(page->MyDbGridMeisai->currentIndex().row(), 0);
        clickNavButton(page, page->lineActions()->DataSetInsert1);
        QTRY_COMPARE(lines()->state(), DataSetState::Insert);
        typeLine(refused);
        QTRY_COMPARE(lines()->fieldByName(u"HinmeiName"_s)->asString(), savedItem);

        QVERIFY(dialogs->done());
        dialogs.reset();
        closeRefusalWithEnter(page->MyDbGridMeisai, message);
        dialogs.emplace();
        QCOMPARE(lines()->fieldByName(u"HinmeiName"_s)->asString(), refusedItem);
        QCOMPARE(page->MyDbGridMeisai->currentIndex().row(), lines()->recNo() - 1);

        clickNavButton(page, page->lineActions()->DataSetDelete1);
        QTRY_COMPARE(lines()->recordCount(), 1);
        QCOMPARE(lines()->fieldByName(u"HinmeiName"_s)->asString(), savedItem);
        QTest::keyClick(page->MyDbGridMeisai, Qt::Key_F12);
        QTRY_COMPARE(lines()->changeCount(), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM Master m JOIN HinmeiMast h ON h.CODE = m.HINMEICODE "
                       "WHERE m.DATANO > 0 AND h.NAME = ?"_s,
                       {savedItem}),
                 1);
        QCOMPARE(count(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 1);
        QVERIFY(dialogs->done());
    }

    // Typing into a locked day is refused with the lock message, which names
    // the lock date; the day's saved line and the book stay as they were.
    void lockedDaySaysWhy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("typing on the saved line") << u"type"_s;
        QTest::newRow("Down past the last line") << u"down"_s;
        QTest::newRow("a click below the lines") << u"below"_s;
    }
    void lockedDaySaysWhy()
    {
        QFETCH(QString, how);
        DialogQueue dialogs;
        TFrameDeru *page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, 2);
        const QDate day = QDate::currentDate().addDays(-1);
        loadCell(page, food, day);
        newLine(page);
        typeInto(page, u"HinmeiName"_s, u"パン"_s, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, u"300"_s, Qt::Key_Return);
        QTest::keyClick(page->MyDbGridMeisai, Qt::Key_F12);
        QTRY_COMPARE(lines()->changeCount(), 0);
        // Locked as the lock-date dialog does it, and the day shown afresh.
        book().values->CurLockDate = day;
        CopyLockDate(dm->bookData(), day);
        struct Unlock
        {
            TProgramValues *values;
            ~Unlock() { values->CurLockDate = QDate(); }
        } unlock{book().values};
        loadCell(page, food, day.addDays(-1));
        loadCell(page, food, day);
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        const QModelIndex amount = grid->dataModel()->index(0, gridColumn(page, u"KINGAKU"_s));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(amount).center());
        QTRY_COMPARE(grid->currentIndex(), amount);

        dialogs.answer(mrOk, day.toString(u"yyyy/MM/dd"_s));
        if (how == u"type") {
            QTest::keyClick(grid, Qt::Key_5);
        } else if (how == u"down") {
            QTest::keyClick(grid, Qt::Key_Down);
        } else {
            const QRect r = grid->visualRect(amount);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center() + QPoint(0, 3 * r.height()));
        }
        QTRY_COMPARE(dialogs.pending(), 0);
        QVERIFY(dialogs.done());
        QVERIFY(dialogs.shownTexts().constLast().startsWith(u"ロックされた日付のデータは入力できません。"_s));
        QVERIFY(!grid->editorMode());
        QCOMPARE(lines()->recordCount(), 1);
        QVERIFY(lines()->state() != DataSetState::Insert);
        QCOMPARE(lines()->fieldByName(u"KINGAKU"_s)->asCurrency(), Currency::fromInt(300));
        QCOMPARE(lines()->changeCount(), 0);
    }

    // The page and its date cells stay within the years the book can hold
    // (1980 to 2079); a year typed in the date box is taken, one outside is
    // refused with the range named, and so is a month step out of them.
    void datesStayWithinTheBooksYears()
    {
        DialogQueue dialogs;
        TFrameDeru *page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        auto typeDate = [page](const QString &text) {
            QTest::mouseClick(page->navigator()->Calender, Qt::LeftButton);
            page->navigator()->Calender->setFocus();
            page->navigator()->Calender->setCurrentSectionIndex(0);
            QLineEdit *edit = page->navigator()->Calender->findChild<QLineEdit *>();
            QVERIFY(edit);
            edit->selectAll();
            QTest::keyClicks(page->navigator()->Calender, text);
            QTest::keyClick(page->navigator()->Calender, Qt::Key_Return);
        };
        typeDate(u"1990/01/01"_s);
        QTRY_COMPARE(page->curDate(), QDate(1990, 1, 1));
        QTRY_VERIFY(!page->cellLoadPending());

        dialogs.answer(mrOk, u"1980/01/01 から 2079/12/31"_s);
        typeDate(u"1975/06/01"_s);
        QTRY_COMPARE(dialogs.pending(), 0);
        QCOMPARE(page->navigator()->Calender->date(), QDate(1990, 1, 1));
        QCOMPARE(page->curDate(), QDate(1990, 1, 1));

        typeDate(u"1980/06/15"_s);
        QTRY_COMPARE(page->curDate(), QDate(1980, 6, 15));
        QTRY_VERIFY(!page->cellLoadPending());
        dialogs.answer(mrOk, u"1980/01/01 から 2079/12/31"_s);
        QTest::mouseClick(page->navigator()->MySpdBtnPriYear, Qt::LeftButton);
        QTRY_COMPARE(dialogs.pending(), 0);
        QTest::mouseClick(page->navigator()->MySpdBtnPriMonth, Qt::LeftButton);
        QTRY_VERIFY(!page->cellLoadPending());
        QCOMPARE(page->curDate(), QDate(1980, 5, 15));

        typeDate(u"2079/07/01"_s);
        QTRY_COMPARE(page->curDate(), QDate(2079, 7, 1));
        QTRY_VERIFY(!page->cellLoadPending());
        dialogs.answer(mrOk, u"1980/01/01 から 2079/12/31"_s);
        QTest::mouseClick(page->navigator()->MySpdBtnNextYear, Qt::LeftButton);
        QTRY_COMPARE(dialogs.pending(), 0);
        QTRY_VERIFY(!page->cellLoadPending());
        QCOMPARE(page->curDate(), QDate(2079, 7, 1));
        QCOMPARE(page->navigator()->ShownYear, 2079);
        QVERIFY(dialogs.done());
    }

    // A date cell refuses a date the book cannot hold, naming the range; the
    // line keeps its date and nothing of it is saved.
    void dateCellRefusesYearsTheBookCannotHold_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("1899") << u"1899/12/31"_s;
        QTest::newRow("2100") << u"2100/01/01"_s;
        QTest::newRow("1979") << u"1979/12/31"_s;
    }
    void dateCellRefusesYearsTheBookCannotHold()
    {
        QFETCH(QString, typed);
        DialogQueue dialogs;
        TFrameDeru *page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        QTest::mouseClick(page->topBar()->FrBtnFree, Qt::LeftButton);
        QTRY_COMPARE(page->inputMode(), 7);
        QTest::mouseClick(page->slipSide()->SlipPanel->SpBtnNewReceipt, Qt::LeftButton);
        QTRY_VERIFY(ReceiptClt(dm->bookData())->recordCount() == 1 && lines()->isActive());
        newLine(page);
        const QDate before = page->navigator()->PeriodStart;
        typeInto(page, u"RECDATE"_s, before.toString(u"yy/MM/dd"_s), Qt::Key_Tab);
        typeInto(page, u"KARICODE"_s, u"食費"_s, Qt::Key_Tab);
        typeInto(page, u"HinmeiName"_s, u"パン"_s, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, u"300"_s, Qt::Key_Return);
        lines()->first();
        QCOMPARE(lines()->fieldByName(u"RECDATE"_s)->asDate(), before);

        dialogs.answer(mrOk, u"1980/01/01 から 2079/12/31"_s);
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        const QModelIndex date = grid->dataModel()->index(0, gridColumn(page, u"RECDATE"_s));
        grid->setFocus();
        grid->setCurrentIndex(date);
        grid->edit(date);
        QTRY_VERIFY(grid->editorMode());
        auto *editor = qobject_cast<QLineEdit *>(grid->inplaceEditor());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(dialogs.pending(), 0);
        QVERIFY(dialogs.done());
        QTest::keyClick(grid->inplaceEditor(), Qt::Key_Escape);
        QTRY_VERIFY(!grid->editorMode());
        QCOMPARE(lines()->fieldByName(u"RECDATE"_s)->asDate(), before);
        QTest::keyClick(grid, Qt::Key_F12);
        QTRY_COMPARE(lines()->changeCount(), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0 AND (RECDATE < '1980-01-01' OR RECDATE > '2079-12-31')"_s),
                 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 1);
    }

    // A new withdrawal date picked on a saved bill's calendar is a change of
    // the bill: 保存, 元に戻す and 全取消 offer themselves at once, and leaving
    // the page keeps it in the book.
    void billHeaderChangeMarksTheBillChanged()
    {
        DialogQueue dialogs;
        TFrameDeru *page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        QTest::mouseClick(page->topBar()->FrBtnCredit, Qt::LeftButton);
        QTRY_COMPARE(page->inputMode(), 3);
        QTest::mouseClick(page->slipSide()->SlipPanel->SpBtnNewReceipt, Qt::LeftButton);
        QTRY_VERIFY(ReceiptClt(dm->bookData())->recordCount() == 1 && lines()->isActive());
        typeHeader(page->slipSide()->SlipPanel->DBEditCredit, u"クレジットカード"_s);
        newLine(page);
        typeInto(page, u"RECDATE"_s, page->navigator()->PeriodStart.toString(u"yy/MM/dd"_s), Qt::Key_Tab);
        typeInto(page, u"KARICODE"_s, u"食費"_s, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, u"1200"_s, Qt::Key_Return);
        QTest::keyClick(page->MyDbGridMeisai, Qt::Key_F12);
        QTRY_COMPARE(lines()->changeCount(), 0);
        const QDate payDate = ReceiptClt(dm->bookData())->fieldByName(u"PayDate"_s)->asDate();
        QVERIFY(payDate.isValid());
        QVERIFY(!page->lineActions()->DataSetApplyUpdates1->isEnabled());

        // The 引落日 column's calendar, a day after the present withdrawal date.
        QAction *payColumn = nullptr;
        for (QAction *a : page->ToolBar1->actions())
            if (a->text() == u"引落日"_s)
                payColumn = a;
        QVERIFY(payColumn);
        QTest::mouseClick(page->ToolBar1->widgetForAction(payColumn), Qt::LeftButton);
        TFrameSelecter *sel = page->FrSelecter;
        QTRY_VERIFY(sel->CalendarShown && sel->MyCalendar->isVisible());
        sel->RGKakiKata->button(1)->click();
        TMyCalendar *cal = sel->MyCalendar;
        const QDate target = payDate.addDays(1);
        const qint64 offset = cal->cellDate(0, 0).daysTo(target);
        QVERIFY(offset >= 0 && offset < 42);
        QTest::mouseClick(cal, Qt::LeftButton, {}, cal->cellRect(int(offset % 7), int(offset / 7) + 2).center());
        QTRY_COMPARE(ReceiptClt(dm->bookData())->fieldByName(u"PayDate"_s)->asDate(), target);
        QVERIFY(page->lineActions()->DataSetApplyUpdates1->isEnabled());
        QVERIFY(page->lineActions()->DataSetUndo1->isEnabled());
        QVERIFY(page->lineActions()->DataSetCancelUpdates1->isEnabled());

        QVERIFY(window->SelectPage(TPageNo::Iri));
        QVERIFY(!page->attached());
        QCOMPARE(dm->bookData().MainDatabase.scalar(u"SELECT RECDATE FROM Master WHERE STYLE = 6"_s).toString(),
                 target.toString(Qt::ISODate));
        QVERIFY(dialogs.done());
    }

    // The receipt's date calendar: a date typed into the slip's date box is
    // the one it shows selected, the national holidays are red as in the
    // tables, and in 閲覧 a click on a day writes nothing.
    void slipDateCalendarFollowsTheTypedDate()
    {
        DialogQueue dialogs;
        TFrameDeru *page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        QTest::mouseClick(page->topBar()->FrBtnReceipt, Qt::LeftButton);
        QTRY_COMPARE(page->inputMode(), 2);
        QTest::mouseClick(page->slipSide()->SlipPanel->SpBtnNewReceipt, Qt::LeftButton);
        QTRY_VERIFY(ReceiptClt(dm->bookData())->recordCount() == 1);
        TFrameSelecter *sel = page->FrSelecter;
        TMyCalendar *cal = sel->MyCalendar;
        QTRY_VERIFY(sel->CalendarShown && cal->isVisible());
        QVERIFY(!book().caches->HoliDayList.isEmpty());
        for (const THoliDayRec &h : std::as_const(book().caches->HoliDayList))
            QVERIFY2(cal->isHoliday(h.Date), qPrintable(h.Date.toString(Qt::ISODate)));

        const QDate typed = page->navigator()->PeriodStart.addDays(2);
        typeHeader(page->slipSide()->SlipPanel->DBEditDate, typed.toString(u"yy/MM/dd"_s));
        QTRY_COMPARE(ReceiptClt(dm->bookData())->fieldByName(u"RecDate"_s)->asDate(), typed);
        QTRY_COMPARE(cal->SelectedDate, typed);

        sel->RGKakiKata->button(0)->click();
        const QDate other = typed.addDays(1);
        const qint64 offset = cal->cellDate(0, 0).daysTo(other);
        QVERIFY(offset >= 0 && offset < 42);
        QTest::mouseClick(cal, Qt::LeftButton, {}, cal->cellRect(int(offset % 7), int(offset / 7) + 2).center());
        QCOMPARE(ReceiptClt(dm->bookData())->fieldByName(u"RecDate"_s)->asDate(), typed);
        QCOMPARE(cal->SelectedDate, typed);
        page->CancelAllChanges();
        QVERIFY(dialogs.done());
    }

    // The strip of values over the columns shows what was typed on this day;
    // after a move to another day it shows no figure of the day left.
    void valueStripStartsAfreshOnAnotherDay()
    {
        DialogQueue dialogs;
        TFrameDeru *page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, 2);
        const QDate first = page->navigator()->PeriodStart;
        loadCell(page, food, first);
        newLine(page);
        typeInto(page, u"HinmeiName"_s, u"パン"_s, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, u"1000"_s, Qt::Key_Tab);
        QCOMPARE(stripText(page, u"KINGAKU"_s), u"1,000"_s);
        loadCell(page, food, first.addDays(1));
        QCOMPARE(stripText(page, u"KINGAKU"_s), QString());
        QCOMPARE(stripText(page, u"HinmeiName"_s), QString());
        QVERIFY(dialogs.done());
    }

    // Tab on a selected cell with no editor open moves to the next cell of
    // the line, as Tab from an open editor does, so the amount typed next
    // lands there: on a line made with 挿入 and walked from its first cell,
    // and on one started by a click below the lines, from its 品名; in table
    // entry and every slip mode of the page. Nothing of it is lost by the save.
    void tabFromASelectedCellMovesAlongTheLine_data()
    {
        QTest::addColumn<int>("pageNo");
        QTest::addColumn<QList<int>>("modes");
        QTest::newRow("expense") << int(TPageNo::Deru) << QList<int>{1, 2, 3, 7};
        QTest::newRow("income") << int(TPageNo::Iri) << QList<int>{1, 2, 3, 7};
        QTest::newRow("transfer") << int(TPageNo::Kouza) << QList<int>{1, 3, 7, 8};
    }
    void tabFromASelectedCellMovesAlongTheLine()
    {
        QFETCH(int, pageNo);
        QFETCH(QList<int>, modes);
        DialogQueue dialogs;
        QVERIFY(start());
        TFrameDeru *page = showPageAfresh(PageAt(pageNo));
        QVERIFY(page);
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        for (int mode : modes) {
            const QByteArray where = "mode " + QByteArray::number(mode);
            if (mode == 1) {
                const QString cell = page->kind() == TFrameKind::Income    ? u"給与"_s
                                   : page->kind() == TFrameKind::Expense ? u"食費"_s
                                                                         : u"現金"_s;
                loadCell(page, GetHimokuCodeByName(*book().caches, cell, numberOf(page->kind())), QDate::currentDate());
            } else {
                openNewSlip(page, mode);
            }
            const QString amount = page->kind() == TFrameKind::Transfer && mode != 7 ? u"KariGaku"_s : u"KINGAKU"_s;
            const int money = gridColumn(page, amount);
            const int item = money - 1;
            QCOMPARE(gridColumn(page, u"HinmeiName"_s), item);
            // A transfer in table entry is booked with its counterpart, typed first.
            const bool counterpart = page->kind() == TFrameKind::Transfer && mode == 1;
            const int before = lines()->recordCount();
            // Tab on the selected cell, no editor open: the grid keeps the keys.
            auto tabTo = [&](int col) {
                QVERIFY(!grid->editorMode());
                QTest::keyClick(grid, Qt::Key_Tab);
                QVERIFY2(grid->hasFocus(), where);
                QCOMPARE(grid->currentIndex().column(), col);
            };
            // Digits typed where the keys go, Enter: the line holds them.
            auto typeAmount = [&](int value) {
                typeKeys(QString::number(value));
                QTRY_VERIFY(grid->editorMode());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QTRY_VERIFY(!grid->editorMode());
                QVERIFY2(linesWith(amount, value) == 1, where);
            };

            // 挿入, then Tab by Tab from the new line's first cell to the amount.
            grid->setFocus();
            if (before > 0)
                grid->setCurrentIndex(grid->dataModel()->index(grid->currentIndex().row(), 0));
            clickNavButton(page, page->lineActions()->DataSetInsert1);
            QTRY_COMPARE(lines()->state(), DataSetState::Insert);
            QTRY_VERIFY(grid->hasFocus());
            QCOMPARE(grid->currentIndex().column(), 0);
            if (counterpart)
                typeCounterpart(page);
            for (int col = grid->currentIndex().column() + 1; col <= money; ++col)
                tabTo(col);
            typeAmount(1234);

            // A click below the lines, a click on the new line's 品名, Tab.
            const int x = grid->columnViewportPosition(item) + grid->columnWidth(item) / 2;
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(x, grid->viewport()->height() - 4));
            QTRY_COMPARE(lines()->state(), DataSetState::Insert);
            if (counterpart)
                typeCounterpart(page);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              cellCenter(page, grid->currentIndex().row(), u"HinmeiName"_s));
            QTRY_COMPARE(grid->currentIndex().column(), item);
            tabTo(money);
            typeAmount(567);
            QVERIFY2(lines()->recordCount() == before + 2, where);

            if (mode == 1) {
                QTest::keyClick(grid, Qt::Key_F12);
                QTRY_COMPARE(lines()->changeCount(), 0);
                QCOMPARE(count(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0 AND KINGAKU IN (1234, 567)"_s), 2);
            } else {
                page->CancelAllChanges();
            }
        }
        QVERIFY(dialogs.done());
    }

    // Tab on the last cell of the last line goes on to the first cell of a
    // new line, never back to the first line, whose item the next keys would
    // overwrite; Shift+Tab goes back along the line and onto the line above.
    void tabPastTheLastCellStartsANewLine_data()
    {
        QTest::addColumn<bool>("fromEditor");
        QTest::newRow("selected cell") << false;
        QTest::newRow("open editor") << true;
    }
    void tabPastTheLastCellStartsANewLine()
    {
        QFETCH(bool, fromEditor);
        DialogQueue dialogs;
        TFrameDeru *page = startOnTodaysFood();
        QVERIFY(page);
        newLine(page);
        typeInto(page, u"HinmeiName"_s, u"パン"_s, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, u"300"_s, Qt::Key_Return);
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        const int last = grid->columnCount() - 1;
        QTest::keyClick(grid, Qt::Key_Up);
        QTRY_VERIFY(grid->currentIndex().row() == 0 && lines()->recordCount() == 1);
        grid->setCurrentIndex(grid->dataModel()->index(0, last));
        if (fromEditor) {
            QTest::keyClick(grid, Qt::Key_F2);
            QTRY_VERIFY(grid->editorMode());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(grid->currentIndex(), grid->dataModel()->index(1, 0));
        QCOMPARE(grid->editorMode(), fromEditor);
        QCOMPARE(lines()->state(), DataSetState::Insert);
        typeKeys(u"milk"_s);
        QTRY_VERIFY(grid->editorMode());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(grid->currentIndex(), grid->dataModel()->index(1, 1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!grid->editorMode());
        QTest::keyClick(grid, Qt::Key_Backtab);
        QCOMPARE(grid->currentIndex(), grid->dataModel()->index(1, 0));
        QTest::keyClick(grid, Qt::Key_Backtab);
        QTRY_COMPARE(grid->currentIndex(), grid->dataModel()->index(0, last));
        QCOMPARE(lineText(0, "HinmeiName"), u"パン"_s);
        QCOMPARE(lineText(1, "HinmeiName"), u"milk"_s);
        QTest::keyClick(grid, Qt::Key_F12);
        QTRY_COMPARE(lines()->changeCount(), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 2);
        QVERIFY(dialogs.done());
    }

    // The strip of values over the columns shows the values last entered in
    // them, which a click on a section repeats: over a new line's empty
    // amount it shows the amount entered before, and a click writes that
    // amount, never one the strip does not show.
    void valueStripShowsWhatAClickRepeats()
    {
        DialogQueue dialogs;
        TFrameDeru *page = startOnTodaysFood();
        QVERIFY(page);
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        newLine(page);
        typeInto(page, u"HinmeiName"_s, u"パン"_s, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, u"5000"_s, Qt::Key_Return);
        QTRY_VERIFY(lines()->state() == DataSetState::Insert);
        QCOMPARE(stripText(page, u"HinmeiName"_s), u"パン"_s);
        QCOMPARE(stripText(page, u"KINGAKU"_s), u"5,000"_s);
        typeInto(page, u"HinmeiName"_s, u"牛乳"_s, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!grid->editorMode());
        QCOMPARE(stripText(page, u"HinmeiName"_s), u"牛乳"_s);
        QCOMPARE(lines()->fieldByName(u"KINGAKU"_s)->asString(), QString());
        QCOMPARE(stripText(page, u"KINGAKU"_s), u"5,000"_s);
        // The amount's section clicked in 変更: the line gets what it shows.
        page->FrSelecter->RGKakiKata->button(3)->click();
        TOldValueHeader *h = page->oldValues()->HdCtrOldValue;
        const int amount = sectionOf(page, u"KINGAKU"_s);
        QTest::mouseClick(h, Qt::LeftButton, {}, QPoint(h->sectionLeft(amount) + h->section(amount).width / 2, h->height() / 2));
        QTRY_COMPARE(lines()->fieldByName(u"KINGAKU"_s)->asCurrency(), Currency::fromInt(5000));
        QCOMPARE(stripText(page, u"KINGAKU"_s), u"5,000"_s);
        // Typed over, the strip shows the amount entered last.
        typeInto(page, u"KINGAKU"_s, u"200"_s, Qt::Key_Return);
        QTRY_COMPARE(stripText(page, u"KINGAKU"_s), u"200"_s);
        page->CancelAllChanges();
        QVERIFY(dialogs.done());
    }

    // The real refusal box closed with Enter, the key held a moment: its
    // repeats and its release stay with the box, and the grid stays on the
    // refused line.
    void enterClosingARefusalNeverReachesTheGrid()
    {
        QVERIFY(start());
        auto *page = showPage<TFrameKouza>(TPageNo::Kouza);
        QVERIFY(page);
        const int cash = GetHimokuCodeByName(*book().caches, u"現金"_s, 3);
        loadCell(page, cash, QDate::currentDate());
        {
            DialogQueue dialogs;
            newLine(page);
            typeInto(page, u"AiteCode"_s, u"普通預金"_s, Qt::Key_Tab);
            typeInto(page, u"HinmeiName"_s, u"引き出し"_s, Qt::Key_Tab);
            typeInto(page, u"KariGaku"_s, u"10000"_s, Qt::Key_Return);
            QTest::keyClick(page->MyDbGridMeisai, Qt::Key_F12);
            QTRY_COMPARE(lines()->changeCount(), 0);
            lines()->first();
            clickNavButton(page, page->lineActions()->DataSetInsert1);
            typeInto(page, u"AiteCode"_s, u"現金"_s, Qt::Key_Tab);
            typeInto(page, u"HinmeiName"_s, u"自分へ"_s, Qt::Key_Tab);
            typeInto(page, u"KariGaku"_s, u"5000"_s, Qt::Key_Return);
            QVERIFY(dialogs.done());
        }
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        closeRefusalWithEnter(grid, u"出金元と入金先が同じです。"_s);
        QCOMPARE(lines()->fieldByName(u"HinmeiName"_s)->asString(), u"自分へ"_s);
        QCOMPARE(grid->currentIndex().row(), lines()->recNo() - 1);
        QCOMPARE(lines()->recordCount(), 2);
        page->CancelAllChanges();
    }
};

QTEST_MAIN(TestEntryTyping)
#include "tst_entrytyping.moc"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QTabBar>
#include <QtTest>

#include "DialogQueue.h"
#include "ReservePageDriver.h"
#include "chooser/FrameSelecter.h"
#include "controls/ShapeBtn.h"
#include "dialogs/ModalForm.h"
#include "engine/FormatSettings.h"
#include "engine/HimokuCache.h"
#include "engine/Holidays.h"
#include "engine/MasterCodes.h"
#include "engine/MyMemIniFile.h"
#include "engine/RecordNumbers.h"
#include "engine/Utils.h"
#include "engine/ReserveCard.h"
#include "journal/FormAutoRegister.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "reserve/FormReseveMonthly.h"
#include "reserve/FrameReserve.h"

using namespace Qt::StringLiterals;

// Scheduled entries as a user meets them: the program started on a book
// from the template, cards made on the 予約 page through its controls and
// the selector, their lines generated and saved, and the start-up dialog
// booking the due lines.
class TestReservePage : public QObject, private ReservePageDriver
{
    Q_OBJECT

    // The monthly dialog shown as the user sees it, January's amount
    // selected to be typed over.
    static QLineEdit *typeOverJanuary(TFormReseveMonthly &form)
    {
        form.show();
        QApplication::setActiveWindow(&form);
        (void)QTest::qWaitForWindowActive(&form);
        QLineEdit *january = form.DBEdits[0];
        QTest::mouseClick(january, Qt::LeftButton);
        january->selectAll();
        return january;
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

    // A card made through the page's controls is saved with its numbers and
    // new item; its three months of lines are generated and saved, dated
    // days after today scheduled and the others booked; a second card gets
    // the next name.
    void cardGeneratesLines()
    {
        TFrameReserve *page = openPage();
        QVERIFY(page);
        QCOMPARE(page->CmbBoxSyusiIdo->currentText(), u" 支 出"_s);
        QCOMPARE(page->CTabCnt->count(), 1);
        QCOMPARE(page->CTabCnt->tabText(0), u"新規予約1"_s);
        fillCard(page, u"家賃"_s, u"80000"_s, 25);
        QVERIFY(page->CardEditor->ShpBtnCardPost->isEnabled());
        QVERIFY(page->SaveCard());
        const int no = page->Shown.CardNo;
        QVERIFY(no > 0);
        QCOMPARE(page->CTabCnt->tabText(page->CTabCnt->currentIndex()), u"新規予約1"_s);
        QVERIFY(cardValue(no, u"DATANO"_s).toInt() > 0);
        QCOMPARE(cardValue(no, u"KARICODE"_s).toInt(), food);
        QCOMPARE(cardValue(no, u"KASICODE"_s).toInt(), cash);
        QCOMPARE(cardValue(no, u"POSTDATE"_s).toInt(), 25);
        const int item = cardValue(no, u"HINMEICODE"_s).toInt();
        QVERIFY(item > 0);
        QCOMPARE(HinmeiCodeToName(dm->bookData(), item), u"家賃"_s);

        // Generated and saved with the card.
        TMeisaiClientDataSet *lines = dm->bookData().MeisaiClt;
        QCOMPARE(lines->recordCount(), 3);
        QCOMPARE(lines->changeCount(), 0);
        QCOMPARE(page->LinePanel->BvLbGoukei->text(), u"240,000"_s);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QCOMPARE(count(u"RECEIPTNO = %1 AND KINGAKU = 80000 AND HINMEICODE = %2"_s.arg(no).arg(item)), 3);
        QCOMPARE(count(u"RECEIPTNO = %1 AND RESERVED = 1"_s.arg(no)),
                 count(u"RECEIPTNO = %1 AND RECDATE > '%2'"_s.arg(no).arg(today)));
        QCOMPARE(count(u"RECEIPTNO = %1 AND RESERVED = 0"_s.arg(no)),
                 count(u"RECEIPTNO = %1 AND RECDATE <= '%2'"_s.arg(no).arg(today)));

        // 再生成 on the saved lines adds nothing.
        QCOMPARE(page->MakeList(), 0);

        page->NewCard();
        QCOMPARE(page->Shown.CardNo, 0);
        QCOMPARE(page->CTabCnt->count(), 2);
        QCOMPARE(page->CTabCnt->tabText(page->CTabCnt->currentIndex()), u"新規予約2"_s);
        // An empty new card is dropped when the user moves on.
        page->CTabCnt->setCurrentIndex(0);
        QCOMPARE(page->Shown.CardNo, no);
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM ReserveList"_s).toInt(), 1);

        // A filled card left for another tab is saved with its lines, and
        // the tab chosen is the card shown.
        page->NewCard();
        fillCard(page, u"駐車場"_s, u"12000"_s, 1);
        page->CTabCnt->setCurrentIndex(0);
        QCOMPARE(page->Shown.CardNo, no);
        QCOMPARE(page->CTabCnt->tabData(page->CTabCnt->currentIndex()).toInt(), no);
        QCOMPARE(page->CardEditor->DBEditKingaku->text(), u"80000"_s);
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM ReserveList"_s).toInt(), 2);
        QCOMPARE(count(u"KINGAKU = 12000"_s), 3);
    }

    // Monthly amounts typed in the dialog reach the card; Enter through the
    // amount edit keeps the card monthly; 取消 drops the amounts.
    void monthlyAmounts()
    {
        TFrameReserve *page = openPage();
        QVERIFY(page);
        fillCard(page, u"電気代"_s, u"1000"_s, 10);
        QVERIFY(page->SaveCard());
        QVERIFY(page->LinePanel->SaveLines());
        const int no = page->Shown.CardNo;

        ModalForms::push([](QDialog &d) {
            auto &form = dynamic_cast<TFormReseveMonthly &>(d);
            for (int m = 0; m < 12; ++m)
                form.DBEdits[m]->setText(QString::number((m + 1) * 100));
            form.DBEdits[2]->setText(u"0"_s);
            // The last value is still being typed when 閉じる is pressed.
            form.DBEdits[11]->setFocus();
            form.DBEdits[11]->setText(u"5,000"_s);
            form.SpBtnlClose->click();
            return form.result();
        });
        page->CardEditor->ClrBtnMonthGaku->click();
        QVERIFY(page->CardEditor->RdMonthly->isChecked());
        // Passing through the amount edit with Enter changes nothing.
        page->CardEditor->DBEditKingaku->setFocus();
        QTest::keyClick(page->CardEditor->DBEditKingaku, Qt::Key_Return);
        QVERIFY(page->CardEditor->RdMonthly->isChecked());
        QVERIFY(page->SaveCard());
        QCOMPARE(cardValue(no, u"MONTHLY"_s).toInt(), 1);
        QCOMPARE(cardValue(no, u"M2GAKU"_s).toInt(), 200);
        QCOMPARE(cardValue(no, u"M3GAKU"_s).toInt(), 0);
        QCOMPARE(cardValue(no, u"M12GAKU"_s).toInt(), 5000);

        // Letters cannot be typed into an amount; 取消 drops the typed amounts.
        QString afterLetters;
        ModalForms::push([&afterLetters](QDialog &d) {
            auto &form = dynamic_cast<TFormReseveMonthly &>(d);
            QTest::keyClicks(form.DBEdits[1], u"abc"_s);
            afterLetters = form.DBEdits[1]->text();
            form.DBEdits[1]->setText(u"999"_s);
            form.SpBtnlClose->click();
            return form.result();
        });
        page->CardEditor->ClrBtnMonthGaku->click();
        QCOMPARE(afterLetters, u"200"_s);
        QCOMPARE(page->ReserveCardClt()->fieldByName(u"M2GAKU"_s)->asCurrency(), Currency::fromInt(999));
        page->CancelCard();
        QCOMPARE(page->ReserveCardClt()->fieldByName(u"M2GAKU"_s)->asCurrency(), Currency::fromInt(200));
        QCOMPARE(cardValue(no, u"M2GAKU"_s).toInt(), 200);

        // Typing an amount is what makes the card a fixed one.
        QVERIFY(page->CardEditor->RdMonthly->isChecked());
        page->CardEditor->DBEditKingaku->setFocus();
        QTest::keyClick(page->CardEditor->DBEditKingaku, Qt::Key_5);
        QVERIFY(page->CardEditor->RdFixed->isChecked());
        QVERIFY(!page->ReserveCardClt()->fieldByName(u"MONTHLY"_s)->asBoolean());
    }

    // The first Escape gives up every amount typed since the dialog opened,
    // one already left with Tab too, and the dialog stays; the second closes
    // it with the card's amounts as they were.
    void monthlyEscapeGivesUpTheTyping()
    {
        TFrameReserve *page = openSavedCard(u"電気代"_s, u"1000"_s, 10);
        QVERIFY(page);
        const Currency before = page->ReserveCardClt()->fieldByName(u"M1GAKU"_s)->asCurrency();
        QStringList shownAfterEscape;
        bool openAfterEscape = false, openAtEnd = true;
        ModalForms::push([&](QDialog &d) {
            auto &form = dynamic_cast<TFormReseveMonthly &>(d);
            form.show();
            QApplication::setActiveWindow(&form);
            (void)QTest::qWaitForWindowActive(&form);
            const QString january = form.DBEdits[0]->text(), february = form.DBEdits[1]->text();
            QTest::mouseClick(form.DBEdits[0], Qt::LeftButton);
            form.DBEdits[0]->selectAll();
            QTest::keyClicks(form.DBEdits[0], u"900"_s);
            QTest::keyClick(form.DBEdits[0], Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), u"7"_s);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            openAfterEscape = form.isVisible();
            shownAfterEscape = {form.DBEdits[0]->text(), form.DBEdits[1]->text(), january, february};
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            openAtEnd = form.isVisible();
            return form.result();
        });
        page->CardEditor->ClrBtnMonthGaku->click();
        QVERIFY(openAfterEscape);
        QCOMPARE(shownAfterEscape.at(0), shownAfterEscape.at(2));
        QCOMPARE(shownAfterEscape.at(1), shownAfterEscape.at(3));
        QVERIFY(!openAtEnd);
        QCOMPARE(page->ReserveCardClt()->fieldByName(u"M1GAKU"_s)->asCurrency(), before);
        QVERIFY(page->ReserveCardClt()->fieldByName(u"M1GAKU"_s)->asCurrency() != Currency::fromInt(900));
    }

    // A month's amount typed with the input method's full-width digits is
    // that number; a letter or a slash is refused with the reason as it is
    // typed, and the box keeps what it had.
    void monthlyAmountTyping()
    {
        TFrameReserve *page = openSavedCard(u"電気代"_s, u"1000"_s, 10);
        QVERIFY(page);
        QStringList shown;
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"１月の金額には数字を入力してください。"_s);
        ModalForms::push([&](QDialog &d) {
            auto &form = dynamic_cast<TFormReseveMonthly &>(d);
            QLineEdit *january = typeOverJanuary(form);
            QInputMethodEvent commit;
            commit.setCommitString(u"１２３"_s);
            QApplication::sendEvent(january, &commit);
            shown << january->text();
            QTest::keyClicks(january, u"/"_s);
            (void)QTest::qWaitFor([&dialogs] { return dialogs.pending() == 0; }, 2000);
            shown << january->text();
            form.SpBtnlClose->click();
            return form.result();
        });
        page->CardEditor->ClrBtnMonthGaku->click();
        QVERIFY(dialogs.done());
        QCOMPARE(shown, (QStringList{u"123"_s, u"123"_s}));
        QCOMPARE(page->ReserveCardClt()->fieldByName(u"M1GAKU"_s)->asCurrency(), Currency::fromInt(123));
    }

    // A month's amount keeps the rule of every amount and the book's
    // decimals, as the card's own amount does: fourteen whole digits, and
    // four decimals in a book that holds them, are taken; what is past them
    // is refused with the rule and the card keeps its amount.
    void monthlyAmountKeepsTheRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("decimals"); // the book's currency decimals
        QTest::addColumn<QString>("refusal"); // empty: taken
        QTest::addColumn<QString>("stored");  // empty: the amount as it was
        QTest::newRow("fourteen whole digits") << u"-99,999,999,999,999"_s << 0 << QString() << u"-99999999999999"_s;
        QTest::newRow("four decimals") << u"1234.5678"_s << 4 << QString() << u"1234.5678"_s;
        QTest::newRow("fifteen whole digits") << u"100000000000000"_s << 0 << AmountTooLargeMessage() << QString();
        QTest::newRow("five decimals") << u"1.23456"_s << 4 << AmountDecimalsMessage() << QString();
        QTest::newRow("a decimal past a yen book")
            << u"1.5"_s << 0 << u"1.5：この家計簿の金額は小数点以下 0 桁までです。"_s << QString();
    }
    void monthlyAmountKeepsTheRule()
    {
        QFETCH(QString, typed);
        QFETCH(int, decimals);
        QFETCH(QString, refusal);
        QFETCH(QString, stored);
        TFrameReserve *page = openSavedCard(u"電気代"_s, u"1000"_s, 10);
        QVERIFY(page);
        // As the book's settings would say it once it is open.
        const int was = Formats().currencyDecimals;
        Formats().currencyDecimals = decimals;
        const auto restore = qScopeGuard([was] { Formats().currencyDecimals = was; });
        const Currency before = page->ReserveCardClt()->fieldByName(u"M1GAKU"_s)->asCurrency();
        DialogQueue dialogs;
        if (!refusal.isEmpty())
            dialogs.answer(mrOk, refusal);
        ModalForms::push([&](QDialog &d) {
            auto &form = dynamic_cast<TFormReseveMonthly &>(d);
            QLineEdit *january = typeOverJanuary(form);
            QTest::keyClicks(january, typed);
            form.SpBtnlClose->click();
            // Refused, the dialog stays: the typing is given up and it closes.
            if (form.isVisible()) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
            return form.result();
        });
        page->CardEditor->ClrBtnMonthGaku->click();
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        const Currency amount = page->ReserveCardClt()->fieldByName(u"M1GAKU"_s)->asCurrency();
        QCOMPARE(amount, stored.isEmpty() ? before : Currency::fromString(stored));
        QVERIFY(page->SaveCard());
        QCOMPARE(Currency::fromDouble(db().scalar(u"SELECT M1GAKU FROM ReserveList WHERE DATANO = %1"_s
                                                      .arg(page->Shown.CardNo)).toDouble()),
                 amount);
    }

    // An edited line is saved, not dropped, when the card is cancelled or the
    // kind changes; deleting the card keeps its row (RECKIND 0) and its lines.
    void pendingLinesAndDelete()
    {
        TFrameReserve *page = openPage();
        QVERIFY(page);
        fillCard(page, u"保険"_s, u"3000"_s, 5);
        QVERIFY(page->SaveCard());
        QVERIFY(page->LinePanel->SaveLines());
        const int no = page->Shown.CardNo;
        TMeisaiClientDataSet *lines = dm->bookData().MeisaiClt;
        lines->last();
        lines->edit();
        lines->fieldByName(u"KINGAKU"_s)->setAsCurrency(Currency::fromInt(3333));
        lines->post();
        page->CancelCard();
        QCOMPARE(count(u"RECEIPTNO = %1 AND KINGAKU = 3333"_s.arg(no)), 1);

        lines->first();
        lines->edit();
        lines->fieldByName(u"KINGAKU"_s)->setAsCurrency(Currency::fromInt(1111));
        lines->post();
        pick(page->CmbBoxSyusiIdo, u" 収 入"_s);
        QCOMPARE(page->Shown.CardKind, 1);
        QCOMPARE(count(u"RECEIPTNO = %1 AND KINGAKU = 1111"_s.arg(no)), 1);
        pick(page->CmbBoxSyusiIdo, u" 支 出"_s);
        QCOMPARE(page->Shown.CardNo, no);

        DialogQueue dialogs;
        dialogs.answer(mrOk, u"カード情報のみ削除"_s);
        page->DeleteCard();
        QVERIFY(dialogs.done());
        QCOMPARE(cardValue(no, u"RECKIND"_s).toInt(), 0);
        QCOMPARE(count(u"RECEIPTNO = %1"_s.arg(no)), 3);
        QCOMPARE(page->Shown.CardNo, 0);
        QCOMPARE(page->CTabCnt->count(), 1);
    }

    // The program started on a book with due lines offers them at once:
    // one is booked, one set back to 記入しない, one deleted; the line dated
    // tomorrow and the one the lock date holds stay scheduled, and the user
    // is told of the locked one. The month table counts the booked line only.
    void startupBooksDueLines()
    {
        const QDate today = QDate::currentDate();
        // First start: no due lines, no dialog; the lock date is set.
        QVERIFY(start());
        QCOMPARE(ModalForms::pending(), 0);
        const QDate lock = today.addDays(-20);
        BookIniOf(book())->WriteIntegerAndUpdate(u"Sime"_s, u"LockDate"_s, int(DateToDayNumber(lock)));
        stop();

        addScheduled(today, 1, 2000);
        addScheduled(today, 2, 300);
        addScheduled(today, 3, 50);
        addScheduled(today.addDays(1), 1, 4000);
        addScheduled(lock, 1, 7000);

        DialogQueue dialogs;
        dialogs.answer(mrOk, u"締め日以前の予約データが 1 件"_s);
        dialogs.answer(mrOk, u"レコードを削除してもよいですか？"_s);
        QStringList offered;
        bool located = true;
        ModalForms::push([this, &offered, &located](QDialog &d) {
            auto &form = dynamic_cast<TFormAutoRegister &>(d);
            TMeisaiClientDataSet *lines = dm->bookData().MeisaiClt;
            for (lines->first(); !lines->eof(); lines->next())
                offered << lines->fieldByName(u"KINGAKU"_s)->asCurrency().toString() + u":"_s
                        + lines->fieldByName(u"RESERVED"_s)->displayText();
            located = located && lines->locate(u"GYONO"_s, 2);
            lines->edit();
            lines->fieldByName(u"RESERVED"_s)->setText(TFormAutoRegister::KeepText);
            lines->post();
            located = located && lines->locate(u"GYONO"_s, 3);
            form.BtnDelete->click();
            form.BtnSave->click();
            return form.result();
        });
        TFrameDeru *deru = start();
        QVERIFY(deru);
        QVERIFY(dialogs.done());
        QCOMPARE(ModalForms::pending(), 0);
        QVERIFY(located);
        QCOMPARE(offered, (QStringList{u"2000:記入する"_s, u"300:記入する"_s, u"50:記入する"_s}));
        QCOMPARE(count(u"KINGAKU = 2000 AND RESERVED = 0"_s), 1);
        QCOMPARE(count(u"KINGAKU = 300 AND RESERVED = 1"_s), 1);
        QCOMPARE(count(u"KINGAKU = 50"_s), 0);
        QCOMPARE(count(u"KINGAKU = 4000 AND RESERVED = 1"_s), 1);
        QCOMPARE(count(u"KINGAKU = 7000 AND RESERVED = 1"_s), 1);
        QTRY_VERIFY(deru->attached());
        const int col = deru->table()->columnOfDate(today);
        const int row = deru->table()->rowOfCode(food);
        QVERIFY(col >= 0 && row >= 0);
        QTRY_COMPARE(deru->Hyou->getValue(col, row), Currency::fromInt(2000));
    }

    // 保存しない leaves everything scheduled, and the same lines come again
    // at the next start; 全取消 then 保存 books nothing.
    void startupWithoutSaving()
    {
        const QDate today = QDate::currentDate();
        addScheduled(today, 1, 2000);
        addScheduled(today.addDays(-1), 1, 100);
        int shown = 0;
        ModalForms::push([this, &shown](QDialog &d) {
            auto &form = dynamic_cast<TFormAutoRegister &>(d);
            shown = dm->bookData().MeisaiClt->recordCount();
            form.ShapeBtn2->click();
            return form.result();
        });
        QVERIFY(start());
        QCOMPARE(shown, 2);
        QCOMPARE(count(u"RESERVED = 1"_s), 2);
        stop();

        QString afterCancel;
        ModalForms::push([this, &shown, &afterCancel](QDialog &d) {
            auto &form = dynamic_cast<TFormAutoRegister &>(d);
            shown = dm->bookData().MeisaiClt->recordCount();
            form.BtnCancelAll->click();
            afterCancel = dm->bookData().MeisaiClt->fieldByName(u"RESERVED"_s)->displayText();
            form.BtnSave->setEnabled(true);
            form.Save();
            return form.result();
        });
        QVERIFY(start());
        QCOMPARE(shown, 2);
        QCOMPARE(afterCancel, TFormAutoRegister::KeepText);
        QCOMPARE(count(u"RESERVED = 1"_s), 2);
        QCOMPARE(ModalForms::pending(), 0);
    }
};

QTEST_MAIN(TestReservePage)
#include "tst_reservepage.moc"

#include <algorithm>
#include <functional>

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "DialogQueue.h"
#include "JournalPageDriver.h"
#include "controls/FrameBtn.h"
#include "engine/HimokuCache.h"
#include "journal/DeruSlipSide.h"
#include "journal/FormPrePayed.h"
#include "journal/FrameKouza.h"
#include "journal/DeruTopBar.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

// The amounts typed into 金券購入 on the transfer page, as a user types and
// leaves the boxes: what is no amount is refused as a journal cell refuses
// it, the typed text kept, and nothing is registered until it is mended.
class TestVoucherAmounts : public QObject, public JournalPageDriver
{
    Q_OBJECT

    // Types into a box and leaves it with Tab; what no key gives (kana,
    // full-width digits) comes as the input method commits it.
    static void typeAndLeave(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; })) {
            QTest::keyClicks(box, text);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(box, &commit);
        }
        QTest::keyClick(box, Qt::Key_Tab);
    }

    // The transfer page in voucher entry, its 金券購入 button ready.
    TFrameKouza *voucherPage()
    {
        window->ShowPage(TPageNo::Kouza);
        auto *page = qobject_cast<TFrameKouza *>(window->frameOf(TPageNo::Kouza));
        if (!page || !QTest::qWaitFor([page] { return page->attached(); }, 3000))
            return nullptr;
        QTest::mouseClick(page->topBar()->FrBtnPrePayed, Qt::LeftButton);
        return QTest::qWaitFor([page] { return page->inputMode() == 8; }, 3000) ? page : nullptr;
    }

    // Clicks 金券購入 and, once the purchase is up and active, runs act on it
    // while it is open; false when no purchase came up.
    bool onPurchase(TFrameKouza *page, const std::function<void(TFormPrePayed *)> &act)
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, this, [&] {
            TFormPrePayed *form = page->voucherDialog();
            if (!form || !form->isVisible() || ran)
                return;
            ran = true;
            form->activateWindow();
            (void)QTest::qWaitForWindowActive(form);
            act(form);
        });
        poll.start();
        QTest::mouseClick(page->slipSide()->SlipPanel->SpBtnNewReceipt, Qt::LeftButton);
        return ran;
    }

private slots:
    void init() { makeBook(); }
    void cleanup() { dropWorld(); }

    void typedAmountsAreChecked_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters") << u"abc"_s << u"式が正しくありません。"_s;
        QTest::newRow("twenty digits") << u"99999999999999999999"_s << u"99,999,999,999,999"_s;
        QTest::newRow("expression") << u"10*"_s << u"式が正しくありません。"_s;
    }

    // 額面 with text that is no amount: leaving it tells why and keeps the
    // text; 登録 is refused the same way; mended, the purchase is booked as
    // typed. A face value that makes the purchase larger than an amount can
    // be is refused naming the limit.
    void typedAmountsAreChecked()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        DialogQueue dialogs;
        QVERIFY(start());
        TFrameKouza *page = voucherPage();
        QVERIFY(page);
        const int voucher = GetHimokuCodeByName(*book().caches, u"電子マネー"_s, 3);

        QStringList seen;
        QVERIFY(onPurchase(page, [&](TFormPrePayed *form) {
            dialogs.answer(mrOk, message);
            typeAndLeave(form->FltEditGakumen, typed);
            seen << form->FltEditGakumen->text() << form->BvLbMasiGaku->text();
            typeAndLeave(form->FltEditPayed, u"10000"_s);
            dialogs.answer(mrOk, message);
            QTest::mouseClick(form->SpBtnApply, Qt::LeftButton);
            seen << form->FltEditGakumen->text() << QString::number(form->isVisible());

            // Large enough for an amount, too large times the quantity.
            form->IntEditQuant->setValue(100);
            dialogs.answer(mrOk, u"額面×数量が大きすぎます"_s);
            typeAndLeave(form->FltEditGakumen, u"9999999999999"_s);
            seen << form->BvLbMasiGaku->text();

            typeAndLeave(form->FltEditGakumen, u"1000"_s);
            form->IntEditQuant->setValue(11);
            seen << form->BvLbMasiGaku->text();
            QTest::mouseClick(form->SpBtnApply, Qt::LeftButton);
        }));
        QCOMPARE(seen, (QStringList{typed, QString(), typed, u"1"_s, QString(), u"1,000"_s}));
        QVERIFY(page->SaveJournal());
        QVERIFY(dialogs.done());
        Statement st(dm->bookData().MainDatabase,
                     u"SELECT KARICODE, KASICODE, KINGAKU FROM Master WHERE DATANO > 0 ORDER BY KINGAKU DESC"_s);
        QVERIFY(st.next());
        QCOMPARE(int(st.intValue(0)), voucher);
        QCOMPARE(int(st.intValue(1)), 100);
        QCOMPARE(st.doubleValue(2), 10000.0);
        QVERIFY(st.next());
        QCOMPARE(st.doubleValue(2), 1000.0);
        QVERIFY(!st.next());
    }

    // Given up with キャンセル or the window's ×, the purchase opens again at
    // the very next click of 金券購入, every time, and nothing is booked.
    void opensAgainAtEveryClick()
    {
        DialogQueue dialogs;
        QVERIFY(start());
        TFrameKouza *page = voucherPage();
        QVERIFY(page);
        for (int click = 1; click <= 4; ++click) {
            QVERIFY2(onPurchase(page,
                                [click](TFormPrePayed *form) {
                                    typeAndLeave(form->EditHinmei, u"千円券"_s);
                                    if (click % 2)
                                        QTest::mouseClick(form->SpBtnUndo, Qt::LeftButton);
                                    else
                                        form->close();
                                }),
                     qPrintable(u"click %1 opened nothing"_s.arg(click)));
            QVERIFY(!page->voucherDialog());
        }
        QVERIFY(page->SaveJournal());
        QCOMPARE(dm->bookData().MainDatabase.scalar(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s).toInt(), 0);
        QVERIFY(dialogs.done());
    }

    // A ticket's price (額面 beside 選択肢名称) is read as every amount is:
    // what is no amount is refused naming the box and the text, and no ticket
    // is registered; digits in full width are digits.
    void ticketPriceIsAnAmount()
    {
        DialogQueue dialogs;
        QVERIFY(start());
        TFrameKouza *page = voucherPage();
        QVERIFY(page);
        QStringList seen;
        QVERIFY(onPurchase(page, [&](TFormPrePayed *form) {
            QTest::mouseClick(form->TolBtnHinmei, Qt::LeftButton);
            typeAndLeave(form->EditTuika, u"千円券"_s);
            for (const QString &price : {u"abc"_s, u"99999999999999999999"_s}) {
                typeAndLeave(form->EditGaku, price);
                dialogs.answer(mrOk, u"額面の「%1」は"_s.arg(price));
                QTest::mouseClick(form->FrBtnAppendList, Qt::LeftButton);
                seen << QString::number(form->DBCtlGridSelecter->count()) << form->EditGaku->text();
            }
            form->EditGaku->clear();
            typeAndLeave(form->EditGaku, u"１０００"_s);
            QTest::mouseClick(form->FrBtnAppendList, Qt::LeftButton);
            seen << QString::number(form->DBCtlGridSelecter->count());
            form->ChooseListRow(0);
            seen << form->FltEditGakumen->text();
            QTest::mouseClick(form->SpBtnUndo, Qt::LeftButton);
        }));
        QCOMPARE(seen, (QStringList{u"0"_s, u"abc"_s, u"0"_s, u"99999999999999999999"_s, u"1"_s, u"1,000"_s}));
        QVERIFY(dialogs.done());
    }
};

QTEST_MAIN(TestVoucherAmounts)
#include "tst_voucheramounts.moc"

#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "DialogQueue.h"
#include "ReservePageDriver.h"
#include "chooser/FrameSelecter.h"
#include "controls/ShapeBtn.h"
#include "dialogs/ModalForm.h"
#include "engine/MasterCodes.h"
#include "engine/ReserveCard.h"
#include "reserve/FrameReserve.h"

using namespace Qt::StringLiterals;

// The scheduled-entry card typed into as a journal line is: names typed into
// 費目 and 出金口座 are taken (and a name that is none refused), a name typed
// into 品名 stays there, and the card's 保存 writes the card with its lines.
class TestReserveTyping : public QObject, private ReservePageDriver
{
    Q_OBJECT

    // Text committed by the input method into a box, then Enter.
    static void typeName(QLineEdit *box, const QString &text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(box, &commit);
        QTest::keyClick(box, Qt::Key_Return);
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

    // 食費 typed into 費目 is taken; げんきん into 出金口座 is refused with the
    // text kept, 現金 taken; 家 typed into 品名 narrows the items and stays in
    // 品名; 保存 writes the card and its three months of lines.
    void typedCardIsSaved()
    {
        DialogQueue dialogs;
        TFrameReserve *page = openPage();
        QVERIFY(page);
        QVERIFY(AddHinmeiListItem(dm->bookData(), food, -1, u"家賃"_s, 3, 1.0, Currency()));
        QVERIFY(AddHinmeiListItem(dm->bookData(), food, -1, u"電気代"_s, 3, 1.0, Currency()));
        typeName(page->CardEditor->DBEditHimoku, u"食費"_s);
        QCOMPARE(page->ReserveCardClt()->fieldByName(u"KARICODE"_s)->asInteger(), food);
        QTRY_VERIFY(page->CardEditor->DBEditAite->hasFocus());

        dialogs.answer(mrOk, u"「げんきん」という出金口座はありません"_s);
        typeName(page->CardEditor->DBEditAite, u"げんきん"_s);
        QVERIFY(dialogs.done());
        QCOMPARE(page->CardEditor->DBEditAite->text(), u"げんきん"_s);
        QVERIFY(page->CardEditor->DBEditAite->hasFocus());
        QVERIFY(page->ReserveCardClt()->fieldByName(u"KASICODE"_s)->asInteger() <= 0);
        typeName(page->CardEditor->DBEditAite, u"現金"_s);
        QCOMPARE(page->ReserveCardClt()->fieldByName(u"KASICODE"_s)->asInteger(), cash);

        // Typing narrows the item choices; the text stays in 品名 and the
        // selector's own filter box is left alone.
        QTest::mouseClick(page->CardEditor->DBEditHinmei, Qt::LeftButton);
        QTRY_VERIFY(page->CardEditor->DBEditHinmei->hasFocus());
        QTRY_COMPARE(page->FrSelecter->choiceCount(), 2);
        QInputMethodEvent commit;
        commit.setCommitString(u"家"_s);
        QApplication::sendEvent(page->CardEditor->DBEditHinmei, &commit);
        QCOMPARE(page->FrSelecter->choiceCount(), 1);
        QCOMPARE(page->FrSelecter->GetChoiceName(), u"家賃"_s);
        QVERIFY(page->FrSelecter->EditAssist->text().isEmpty());
        QCOMPARE(page->CardEditor->DBEditHinmei->text(), u"家"_s);
        typeName(page->CardEditor->DBEditHinmei, u"家賃"_s);
        QCOMPARE(page->CardEditor->DBEditHinmei->text(), u"家賃"_s);
        page->CardEditor->DBEditKingaku->setFocus();
        page->CardEditor->DBEditKingaku->selectAll();
        QTest::keyClicks(page->CardEditor->DBEditKingaku, u"80000"_s);
        pick(page->CardEditor->DBCmbBoxPostDate, u"25"_s);
        const QDate prev = QDate::currentDate().addMonths(-1), next = QDate::currentDate().addMonths(1);
        pick(page->CardEditor->DBCmbBoxStartYear, QString::number(prev.year()));
        pick(page->CardEditor->DBCmbBoxStartMonth, QString::number(prev.month()));
        pick(page->CardEditor->DBCmbBoxEndYear, QString::number(next.year()));
        pick(page->CardEditor->DBCmbBoxEndMonth, QString::number(next.month()));

        // 保存 writes the card and the lines it makes; nothing is left pending.
        QTest::mouseClick(page->CardEditor->ShpBtnCardPost, Qt::LeftButton);
        const int no = page->Shown.CardNo;
        QVERIFY(no > 0);
        QCOMPARE(cardValue(no, u"KARICODE"_s).toInt(), food);
        QCOMPARE(cardValue(no, u"KASICODE"_s).toInt(), cash);
        QCOMPARE(HinmeiCodeToName(dm->bookData(), cardValue(no, u"HINMEICODE"_s).toInt()), u"家賃"_s);
        QCOMPARE(count(u"RECEIPTNO = %1 AND KINGAKU = 80000"_s.arg(no)), 3);
        QVERIFY(!page->LinesChanged());
        QVERIFY(page->LinePanel->LbPending->isHidden());
        QVERIFY(dialogs.done());
    }

    // The amount typed into the card and left with Enter: an amount as a
    // journal line takes it (full-width digits as digits, an expression on the
    // card's amount), a leading minus being the sign; what is no amount is
    // refused with the rule, the text kept in the box and the card's amount
    // left as it was.
    void typedAmountIsTakenOrRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // the card's amount after it
        QTest::addColumn<QString>("message"); // empty: taken
        QTest::newRow("digits") << u"80000"_s << u"80000"_s << QString();
        QTest::newRow("full-width digits") << u"８００００"_s << u"80000"_s << QString();
        QTest::newRow("a minus is the sign") << u"-1"_s << u"-1"_s << QString();
        QTest::newRow("twice the amount") << u"*2"_s << u"2000"_s << QString();
        QTest::newRow("letters") << u"abc"_s << u"1000"_s << u"金額の「abc」は数として読めません。"_s;
        QTest::newRow("a day") << u"26/02/30"_s << u"1000"_s << u"式が正しくありません。"_s;
        QTest::newRow("fifteen digits") << u"123456789012345"_s << u"1000"_s << u"金額の「123456789012345」は入れられる範囲を超えています。\n金額が大きすぎます。"_s;
    }
    void typedAmountIsTakenOrRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        DialogQueue dialogs;
        TFrameReserve *page = openPage();
        QVERIFY(page);
        QLineEdit *box = page->CardEditor->DBEditKingaku;
        const auto typeAmount = [box](const QString &text) {
            QTest::mouseClick(box, Qt::LeftButton);
            QTRY_VERIFY(box->hasFocus());
            box->selectAll();
            if (text.at(0).unicode() < 128) {
                QTest::keyClicks(box, text);
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(text);
                QApplication::sendEvent(box, &commit);
            }
            QTest::keyClick(box, Qt::Key_Return);
        };
        typeAmount(u"1000"_s);
        const auto amount = [page] { return page->ReserveCardClt()->fieldByName(u"KINGAKU"_s)->asCurrency(); };
        QCOMPARE(amount(), Currency::fromInt(1000));
        if (!message.isEmpty())
            dialogs.answer(mrOk, message);
        typeAmount(typed);
        QTRY_COMPARE(dialogs.pending(), 0);
        QVERIFY(dialogs.done());
        QCOMPARE(amount(), Currency::fromString(stored));
        if (message.isEmpty()) {
            QCOMPARE(box->text(), stored);
        } else {
            QCOMPARE(box->text(), typed);
            QTRY_VERIFY(box->hasFocus());
            // Corrected, it is taken.
            typeAmount(u"500"_s);
            QCOMPARE(amount(), Currency::fromInt(500));
        }
    }

    // Text pasted into カード名 that is longer than a card's name or holds a
    // line break is refused with the reason: the box and the card keep the
    // name they had. A line copied with its line end goes in as the line.
    void pastedCardNameIsRefusedOrTaken_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        QTest::newRow("45 characters") << QString(45, QChar(0x3042)) << u"家賃"_s << u"16文字まで"_s;
        QTest::newRow("line break") << u"家賃\n光熱費"_s << u"家賃"_s << u"制御文字"_s;
        QTest::newRow("one line with its end") << u"の引落し\r\n"_s << u"家賃の引落し"_s << QString();
    }
    void pastedCardNameIsRefusedOrTaken()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        DialogQueue dialogs;
        TFrameReserve *page = openPage();
        QVERIFY(page);
        QLineEdit *box = page->CardEditor->DBEditCardName;
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(u"家賃"_s);
        QApplication::sendEvent(box, &commit);
        QCOMPARE(page->ReserveCardClt()->fieldByName(u"NAME"_s)->asString(), u"家賃"_s);
        QGuiApplication::clipboard()->setText(pasted);
        if (!message.isEmpty())
            dialogs.answer(mrOk, message);
        box->end(false);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(dialogs.pending(), 0);
        QCOMPARE(box->text(), kept);
        QCOMPARE(page->ReserveCardClt()->fieldByName(u"NAME"_s)->asString(), kept);
        QGuiApplication::clipboard()->clear();
        QVERIFY(dialogs.done());
    }
};

QTEST_MAIN(TestReserveTyping)
#include "tst_reservetyping.moc"

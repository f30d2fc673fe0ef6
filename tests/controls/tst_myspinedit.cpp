#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QtTest>

#include "DialogQueue.h"
#include "controls/FloatSpinEdit.h"
#include "controls/MySpinEdit.h"
#include "controls/TimerSpeedButton.h"

using namespace Qt::StringLiterals;

// The integer spin edit through its keys and buttons: steps with and without
// wrapping, only digits typed or pasted, and a box left with text that is no
// number (or out of range) showing the value it holds.
class TestMySpinEdit : public QObject
{
    Q_OBJECT

    struct Box
    {
        QWidget window;
        TMySpinEdit *edit;
        QLineEdit *other;
        Box()
        {
            edit = new TMySpinEdit(&window);
            other = new QLineEdit(&window);
            other->move(0, 40);
            edit->setMinValue(1);
            edit->setMaxValue(12);
            window.show();
            window.activateWindow();
            (void)QTest::qWaitForWindowActive(&window);
            edit->setFocus();
        }
    };

private slots:
    void steps_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("overs");
        QTest::addColumn<int>("unders");
        QTest::newRow("wraps over the top") << true << 12 << true << 1 << 1 << 0;
        QTest::newRow("wraps under the bottom") << true << 1 << false << 12 << 0 << 1;
        QTest::newRow("stops at the top") << false << 12 << true << 12 << 0 << 0;
        QTest::newRow("stops at the bottom") << false << 1 << false << 1 << 0 << 0;
        QTest::newRow("steps inside") << true << 5 << true << 6 << 0 << 0;
    }
    void steps()
    {
        QFETCH(bool, loop);
        QFETCH(int, start);
        QFETCH(bool, up);
        QFETCH(int, shown);
        QFETCH(int, overs);
        QFETCH(int, unders);
        Box b;
        b.edit->setLoop(loop);
        b.edit->SetValue(start);
        QSignalSpy over(b.edit, &TMySpinEdit::overStepped);
        QSignalSpy under(b.edit, &TMySpinEdit::underStepped);
        QTest::mouseClick(up ? b.edit->button()->upButton() : b.edit->button()->downButton(), Qt::LeftButton);
        QCOMPARE(b.edit->text(), QString::number(shown));
        QCOMPARE(b.edit->GetValue(), shown);
        QCOMPARE(over.count(), overs);
        QCOMPARE(under.count(), unders);
        // The arrow keys step the same way.
        b.edit->SetValue(start);
        QTest::keyClick(b.edit, up ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(b.edit->GetValue(), shown);
    }

    // A minus sign, a decimal point and letters stay as typed or pasted: the
    // text is refused on leaving, never read as the digits left over.
    void textThatIsNoWholeNumberIsRefused()
    {
        Box b;
        QTRY_VERIFY(b.edit->hasFocus());
        b.edit->SetValue(7);
        for (const QString &typed : {u"-2.5a7"_s, u"2.5"_s}) {
            b.edit->setFocus();
            QTRY_VERIFY(b.edit->hasFocus());
            b.edit->selectAll();
            QTest::keyClicks(b.edit, typed);
            QCOMPARE(b.edit->text(), typed);
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"「%1」は数として読めません。1から12までの数を入れてください。"_s.arg(typed));
            QTest::keyClick(b.edit, Qt::Key_Tab);
            QTRY_VERIFY(!b.edit->hasFocus());
            QVERIFY(dialogs.done());
            QCOMPARE(b.edit->text(), u"7"_s);
            QCOMPARE(b.edit->GetValue(), 7);
        }
    }

    // Leaving the box: a number outside the range shows the end it reads as
    // (with Loop the other end, told once), an empty box the least value.
    void leavingShowsTheValueHeld_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("overs");
        QTest::newRow("too large") << false << u"25"_s << u"12"_s << 0;
        QTest::newRow("too large, looping") << true << u"25"_s << u"1"_s << 1;
        QTest::newRow("empty") << false << QString() << u"1"_s << 0;
        QTest::newRow("inside") << false << u"7"_s << u"7"_s << 0;
    }
    void leavingShowsTheValueHeld()
    {
        QFETCH(bool, loop);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, overs);
        Box b;
        QTRY_VERIFY(b.edit->hasFocus());
        b.edit->setLoop(loop);
        QSignalSpy over(b.edit, &TMySpinEdit::overStepped);
        b.edit->selectAll();
        QTest::keyClick(b.edit, Qt::Key_Backspace);
        QTest::keyClicks(b.edit, typed);
        QTest::keyClick(b.edit, Qt::Key_Tab);
        QTRY_VERIFY(!b.edit->hasFocus());
        QCOMPARE(b.edit->text(), shown);
        QCOMPARE(b.edit->GetValue(), shown.toInt());
        QCOMPARE(over.count(), overs);
    }
};

QTEST_MAIN(TestMySpinEdit)
#include "tst_myspinedit.moc"

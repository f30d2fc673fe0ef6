/*
 * Drives the integer edit, the amount edit and the real-number spin edit through typed keys,
 * Enter, focus moving away, mouse clicks and direct calls, then checks the text shown, the value
 * stored, the text colour and how often the owner was signalled. Each expected refusal is queued
 * in a DialogQueue with its exact wording and an mrOk answer before the action that raises it, and
 * done() then confirms the queue was used up. Form<Edit> gives a shown window with the edit
 * focused and a plain line edit to move focus to. Table-driven cases pair each slot with its _data
 * slot, where a row's empty message means the text is taken.
 */
#include <QtTest>
#include <QtWidgets>

#include "DialogQueue.h"
#include "controls/ColorValue.h"
#include "controls/FloatEdit.h"
#include "controls/FloatSpinEdit.h"
#include "controls/IntegerEdit.h"
#include "controls/TimerSpeedButton.h"
#include "engine/Utils.h"

using namespace Qt::StringLiterals;

// The numeric edit boxes and the real-number spin edit: which text they take, which
// value they give, and when they tell their owner.
class TestNumericEdit : public QObject
{
    Q_OBJECT

    // A window with the box under test and a second box to leave it for.
    template <typename Edit>
    struct Form
    {
        QWidget window;
        Edit *edit;
        QLineEdit *other;
        // Form connects nothing, so this stays zero until a test hooks its own valueSet counter to
        // it.
        int fired = 0;
        Form()
        {
            auto *lay = new QVBoxLayout(&window);
            edit = new Edit(&window);
            other = new QLineEdit(&window);
            lay->addWidget(edit);
            lay->addWidget(other);
            // Showing and activating before setFocus lets the focus land; tests still wait for
            // qWaitForWindowActive before relying on it.
            window.show();
            window.activateWindow();
            edit->setFocus();
        }
    };

    // The palette's Text role is how these tests tell a pending, unread text from one the edit has
    // accepted.
    static QColor textColor(const QLineEdit *e) { return e->palette().color(QPalette::Text); }

private slots:
    void integerTypingAndEnter()
    {
        Form<TIntegerEdit> f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // A fresh integer edit shows 0, takes no input-method text and is right aligned; all three
        // are fixed here before any typing.
        QCOMPARE(f.edit->text(), QStringLiteral("0"));
        QVERIFY(!f.edit->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(f.edit->alignment() & Qt::AlignRight);
        connect(f.edit, &TNumberEdit::valueSet, [&f] { ++f.fired; });
        f.edit->clear();
        // A key the box cannot take stays as typed and the text is refused
        // on Enter, never read as the digits around it.
        QTest::keyClicks(f.edit, QStringLiteral("12a-"));
        QCOMPARE(f.edit->text(), QStringLiteral("12a-"));
        // While the typed text is not yet read, the text colour differs from the black it returns
        // to once a value is accepted.
        QCOMPARE(textColor(f.edit), ColorValue::fromBgr(0xFF0000));
        QCOMPARE(f.fired, 0);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, QStringLiteral("「12a-」は数として読めません。整数を入れてください。"));
            QTest::keyClick(f.edit, Qt::Key_Return);
            QVERIFY(dialogs.done());
        }
        // After the refusal the stored value is still the earlier 0 and the text is rewritten to
        // match it.
        QCOMPARE(f.edit->storedValue(), 0);
        QCOMPARE(f.edit->text(), QStringLiteral("0"));
        // Reset so that the single signal counted below belongs to the accepted 12 alone, whatever
        // the refusal emitted.
        f.fired = 0;
        f.edit->clear();
        QTest::keyClicks(f.edit, QStringLiteral("12"));
        QTest::keyClick(f.edit, Qt::Key_Return);
        QCOMPARE(textColor(f.edit), QColor(Qt::black));
        QCOMPARE(f.edit->storedValue(), 12);
        QCOMPARE(f.fired, 1);
    }

    void floatRefusedTextBringsPreviousValueBack()
    {
        Form<TFloatEdit> f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.edit->SetValue(Currency::fromString(QStringLiteral("250.5")));
        connect(f.edit, &TNumberEdit::valueSet, [&f] { ++f.fired; });
        f.edit->clear();
        QTest::keyClicks(f.edit, QStringLiteral("1-2"));
        QCOMPARE(f.edit->text(), QStringLiteral("1-2"));
        DialogQueue dialogs;
        dialogs.answer(mrOk, QStringLiteral("「1-2」は数として読めません。"));
        QTest::keyClick(f.edit, Qt::Key_Return);
        QVERIFY(dialogs.done());
        QCOMPARE(f.edit->text(), QStringLiteral("250.5"));
        // Bringing the previous value back counts as setting it: valueSet fires once even though
        // the typed text was refused.
        QCOMPARE(f.fired, 1);
    }

    void floatAccept_data()
    {
        QTest::addColumn<QString>("text");
        // Every refused row therefore expects 7, the value set in floatAccept before the text.
        QTest::addColumn<QString>("value"); // stored afterwards; the previous value is 7
        QTest::addColumn<QString>("said");  // the refusal, when refused
        const QString noNumber = u"は数として読めません。数を入れてください。"_s;
        const QString pastRule = u"は入れられる範囲を超えています。\n"_s;
        QTest::newRow("decimal") << "12.5" << "12.5" << QString();
        QTest::newRow("negative") << "-3" << "-3" << QString();
        QTest::newRow("blanks around") << " 40 " << "40" << QString();
        QTest::newRow("empty is zero") << "" << "0" << QString();
        // Four decimals are the most an amount keeps: 0.0001 is taken, while 1.23456 below is
        // refused with the decimals rule.
        QTest::newRow("four decimals") << "0.0001" << "0.0001" << QString();
        QTest::newRow("lone point") << "." << "7" << u"「.」"_s + noNumber;
        QTest::newRow("two points") << "1.2.3" << "7" << u"「1.2.3」"_s + noNumber;
        QTest::newRow("minus inside") << "1-2" << "7" << u"「1-2」"_s + noNumber;
        // A number past the rule of every amount is refused with the rule.
        QTest::newRow("too large") << "123456789012345" << "7"
                                   << u"「123456789012345」"_s + pastRule + AmountTooLargeMessage();
        QTest::newRow("five decimals") << "1.23456" << "7" << u"「1.23456」"_s + pastRule + AmountDecimalsMessage();
        QTest::newRow("sixteen digits") << "12345678901234.56" << "7"
                                        << u"「12345678901234.56」"_s + pastRule + AmountNotKeptMessage();
    }
    void floatAccept()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(QString, said);
        // The edit is never shown; acceptText is called directly, so no focus or key handling is
        // involved.
        TFloatEdit e;
        e.SetValue(Currency::fromInt(7));
        e.setText(text);
        // A text that is no amount is refused with a word.
        DialogQueue dialogs;
        if (!said.isEmpty())
            dialogs.answer(mrOk, said);
        e.acceptText();
        QVERIFY(dialogs.done());
        // Comparing through Currency::fromString makes " 40 " and "40" the same amount, and "" the
        // zero amount.
        QCOMPARE(e.storedValue(), Currency::fromString(value));
    }

    void integerAccept_data()
    {
        QTest::addColumn<QString>("text");
        // The body treats an expected 7 as a refusal and queues the message, so no row that is
        // taken may expect 7.
        QTest::addColumn<int>("value"); // previous value 7
        QTest::newRow("digits") << "305" << 305;
        QTest::newRow("negative from code") << "-5" << -5;
        QTest::newRow("decimal is no integer") << "2.5" << 7;
        // 2147483648 is one past the largest 32-bit int, so it is refused rather than wrapped.
        QTest::newRow("beyond 32 bits") << "2147483648" << 7;
        QTest::newRow("full-width digits") << "１２" << 12;
        QTest::newRow("empty is zero") << "" << 0;
    }
    void integerAccept()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        TIntegerEdit e;
        e.SetValue(7);
        e.setText(text);
        DialogQueue dialogs;
        if (value == 7)
            dialogs.answer(mrOk, u"「%1」は数として読めません。整数を入れてください。"_s.arg(text));
        e.acceptText();
        QVERIFY(dialogs.done());
        QCOMPARE(e.storedValue(), value);
    }

    // Emptying the text and leaving stores zero and rewrites the text as "0"; the count of two
    // valueSet signals is pinned here, so any change to leaving must keep it.
    void leavingStoresReformatsAndFiresTwice()
    {
        Form<TIntegerEdit> f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.edit->SetValue(55);
        connect(f.edit, &TNumberEdit::valueSet, [&f] { ++f.fired; });
        f.edit->selectAll();
        QTest::keyClick(f.edit, Qt::Key_Backspace);
        QCOMPARE(textColor(f.edit), ColorValue::fromBgr(0xFF0000));
        f.other->setFocus();
        QTRY_VERIFY(f.other->hasFocus());
        QCOMPARE(f.edit->text(), QStringLiteral("0"));
        QCOMPARE(f.edit->storedValue(), 0);
        QCOMPARE(f.fired, 2);
        QCOMPARE(textColor(f.edit), QColor(Qt::black));
    }

    // GetValue reads the current text without signalling when it is a number; when it is not, it
    // restores the last good value, 8.25 here, rewrites the text and fires once.
    void getValueReadsTextOrRestores()
    {
        TFloatEdit e;
        e.SetValue(Currency::fromInt(3));
        int fired = 0;
        connect(&e, &TNumberEdit::valueSet, [&fired] { ++fired; });
        e.setText(QStringLiteral("8.25"));
        QCOMPARE(e.GetValue(), Currency::fromString(QStringLiteral("8.25")));
        QCOMPARE(fired, 0);
        e.setText(QStringLiteral("abc"));
        QCOMPARE(e.GetValue(), Currency::fromString(QStringLiteral("8.25")));
        QCOMPARE(e.text(), QStringLiteral("8.25"));
        QCOMPARE(fired, 1);
    }

    void clickSelectsWholeText()
    {
        Form<TIntegerEdit> f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.edit->SetValue(1234);
        f.other->setFocus();
        QTRY_VERIFY(f.other->hasFocus());
        // The click lands 5 pixels from the left at mid height after focus was elsewhere; the
        // whole text is still selected, not just a caret placed.
        QTest::mouseClick(f.edit, Qt::LeftButton, {}, QPoint(5, f.edit->height() / 2));
        QCOMPARE(f.edit->selectedText(), QStringLiteral("1234"));
    }

    // Entering by keyboard selects the whole text only with AutoSelect.
    void keyboardEntrySelectsWithAutoSelect_data()
    {
        QTest::addColumn<bool>("spin");
        QTest::addColumn<bool>("autoSelect");
        QTest::newRow("number, on") << false << true;
        QTest::newRow("number, off") << false << false;
        QTest::newRow("spin, on") << true << true;
        QTest::newRow("spin, off") << true << false;
    }
    void keyboardEntrySelectsWithAutoSelect()
    {
        QFETCH(bool, spin);
        QFETCH(bool, autoSelect);
        // A generic lambda lets one body check both Form types; TabFocusReason marks the entry as
        // coming from the keyboard.
        auto check = [autoSelect](auto &f) {
            QVERIFY(QTest::qWaitForWindowActive(&f.window));
            f.edit->setAutoSelect(autoSelect);
            f.edit->setText(QStringLiteral("1234"));
            f.other->setFocus();
            QTRY_VERIFY(f.other->hasFocus());
            f.edit->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(f.edit->hasFocus());
            QCOMPARE(f.edit->selectedText(), autoSelect ? QStringLiteral("1234") : QString());
        };
        if (spin) {
            Form<TFloatSpinEdit> f;
            check(f);
        } else {
            Form<TIntegerEdit> f;
            check(f);
        }
    }

    // Cut and Paste of the context menu reach the spin edit only while its
    // editor is enabled.
    void spinContextMenuPaste_data()
    {
        QTest::addColumn<bool>("editorEnabled");
        QTest::newRow("editor on") << true;
        QTest::newRow("editor off") << false;
    }
    void spinContextMenuPaste()
    {
        QFETCH(bool, editorEnabled);
        TFloatSpinEdit e;
        e.setText(QStringLiteral("12"));
        e.selectAll();
        e.setEditorEnabled(editorEnabled);
        QGuiApplication::clipboard()->setText(QStringLiteral("34"));
        // The menu is owned here and deleted at the end; actions are found by QLineEdit's own
        // translated captions, with any shortcut text after the tab cut off.
        std::unique_ptr<QMenu> menu(e.createContextMenu());
        QAction *paste = nullptr, *cut = nullptr;
        for (QAction *a : menu->actions()) {
            const QString caption = a->text().section(QLatin1Char('\t'), 0, 0);
            if (caption == QLineEdit::tr("&Paste"))
                paste = a;
            else if (caption == QLineEdit::tr("Cu&t"))
                cut = a;
        }
        QVERIFY(paste && cut);
        QCOMPARE(cut->isEnabled(), editorEnabled);
        QCOMPARE(paste->isEnabled(), editorEnabled);
        // Paste is triggered in both rows; while the editor is off the disabled action leaves "12"
        // in place.
        paste->trigger();
        QCOMPARE(e.text(), editorEnabled ? QStringLiteral("34") : QStringLiteral("12"));
    }

    void spinEnterRefuses_data()
    {
        QTest::addColumn<double>("minValue");
        QTest::addColumn<double>("maxValue");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("told"); // a number past the limits or no number refused, the number held kept
        // Minimum and maximum both 0 mean no range, so 70 is taken as typed.
        QTest::newRow("no range") << 0.0 << 0.0 << "70" << "70" << QString();
        // A refused text is replaced by the number the edit held, 0 for a fresh edit, never by the
        // nearest limit.
        QTest::newRow("above max") << 5.0 << 50.0 << "70" << "0"
                                   << "「70」は入れられる範囲を超えています。5から50までの数を入れてください。";
        QTest::newRow("below min") << 5.0 << 50.0 << "3" << "0"
                                   << "「3」は入れられる範囲を超えています。5から50までの数を入れてください。";
        QTest::newRow("inside") << 5.0 << 50.0 << "20.5" << "20.5" << QString();
        QTest::newRow("no number is refused, the number held kept")
            << 5.0 << 50.0 << "x" << "0" << "「x」は数として読めません。5から50までの数を入れてください。";
    }
    void spinEnterRefuses()
    {
        QFETCH(double, minValue);
        QFETCH(double, maxValue);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, told);
        DialogQueue dialogs;
        if (!told.isEmpty())
            dialogs.answer(mrOk, told);
        TFloatSpinEdit e;
        e.setMinValue(minValue);
        e.setMaxValue(maxValue);
        int fired = 0;
        connect(&e, &TFloatSpinEdit::changeValue, [&fired] { ++fired; });
        e.setText(typed);
        QTest::keyClick(&e, Qt::Key_Return);
        QCOMPARE(e.text(), shown);
        // changeValue fires once on Enter in every row, whether the text was taken or refused.
        QCOMPARE(fired, 1);
        QVERIFY(dialogs.done());
    }

    void spinSteps()
    {
        TFloatSpinEdit e;
        QCOMPARE(e.GetValue(), 0.0);
        e.setIncrement(0.1);
        // Three steps of 0.1 from 0 must show 0.3 exactly, not a long binary fraction.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&e, Qt::Key_Up);
        QCOMPARE(e.text(), QStringLiteral("0.3"));
        e.setMinValue(0);
        e.setMaxValue(0.35);
        // With 0.35 as maximum, Up from 0.3 stops at 0.35 instead of 0.4; Down then steps a full
        // increment to 0.25.
        QTest::keyClick(&e, Qt::Key_Up);
        QCOMPARE(e.text(), QStringLiteral("0.35"));
        QTest::keyClick(&e, Qt::Key_Down);
        QCOMPARE(e.text(), QStringLiteral("0.25"));
        // Read-only blocks UpClick, so the text stays 0.25.
        e.setReadOnly(true);
        e.UpClick();
        QCOMPARE(e.text(), QStringLiteral("0.25"));

        // The spin button's own buttons step too.
        e.setReadOnly(false);
        e.button()->upButton()->Click();
        QCOMPARE(e.text(), QStringLiteral("0.35"));
        e.button()->downButton()->Click();
        QCOMPARE(e.text(), QStringLiteral("0.25"));
    }

    void spinTyping()
    {
        TFloatSpinEdit e;
        e.clear();
        QTest::keyClicks(&e, QStringLiteral("-1a2.5e"));
        // Typing is not filtered key by key: letters, a second minus and an exponent all stay on
        // screen until the text is read.
        QCOMPARE(e.text(), QStringLiteral("-1a2.5e"));
        // With the editor off, neither a digit nor Backspace changes the text.
        e.setEditorEnabled(false);
        QTest::keyClicks(&e, QStringLiteral("9"));
        QTest::keyClick(&e, Qt::Key_Backspace);
        QCOMPARE(e.text(), QStringLiteral("-1a2.5e"));
    }

    void spinLeavingReplacesBadText()
    {
        Form<TFloatSpinEdit> f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.edit->setMinValue(1);
        f.edit->setMaxValue(9);
        f.edit->SetValue(4);
        f.edit->setFocus();
        QTRY_VERIFY(f.edit->hasFocus());
        f.edit->selectAll();
        QTest::keyClicks(f.edit, QStringLiteral("12"));
        // A number past the limits gives way to the number held, with a word
        // naming it: never the nearest limit, a number nobody typed.
        DialogQueue dialogs;
        dialogs.answer(mrOk, QStringLiteral("「12」は入れられる範囲を超えています。1から9までの数を入れてください。"));
        f.other->setFocus();
        QTRY_VERIFY(f.other->hasFocus());
        QCOMPARE(f.edit->text(), QStringLiteral("4"));
        QVERIFY(dialogs.done());
        // A text that is no number gives way to the number held, with a word.
        f.edit->setFocus();
        QTRY_VERIFY(f.edit->hasFocus());
        f.edit->selectAll();
        QTest::keyClicks(f.edit, QStringLiteral("1e3"));
        // The same queue is reused after done(): a second answer is queued for the second refusal.
        dialogs.answer(mrOk, QStringLiteral("「1e3」は数として読めません。1から9までの数を入れてください。"));
        f.other->setFocus();
        QTRY_VERIFY(f.other->hasFocus());
        QVERIFY(dialogs.done());
        QCOMPARE(f.edit->text(), QStringLiteral("4"));
    }

    void spinButtonGeometry()
    {
        QRect up, down;
        // For a 15 by 17 size the up half is rows 0 to 7 and the down half starts at row 7 and
        // runs 10 rows to 17, so the two share row 7.
        TSpinButton::calcGeometry(QSize(15, 17), &up, &down);
        QCOMPARE(up, QRect(0, 0, 15, 8));
        QCOMPARE(down, QRect(0, 7, 15, 10));
        TSpinButton::calcGeometry(QSize(10, 20), &up, &down);
        // A width of 10 still gives an up button 15 wide, so the button width does not follow a
        // narrower size given.
        QCOMPARE(up.width(), 15);
    }
};

// QTEST_MAIN makes the application object and runs each private slot, every _data row in turn; the
// moc include is needed because the Q_OBJECT class lives in this file.
QTEST_MAIN(TestNumericEdit)
#include "tst_numericedit.moc"

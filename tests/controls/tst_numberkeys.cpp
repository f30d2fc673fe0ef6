#include <memory>

#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "DialogQueue.h"
#include "controls/FloatEdit.h"
#include "controls/FloatSpinEdit.h"
#include "controls/IntegerEdit.h"
#include "controls/MySpinEdit.h"
#include "controls/NumberSpin.h"
#include "controls/NumberText.h"
#include "platform/system/Exception.h"

using namespace Qt::StringLiterals;

// One rule for every number box of the house, whole or with decimals, spin
// box or plain edit: full-width digits, typed or committed by an input
// method, are digits; a key the box cannot take is never dropped so that
// another number is stored, but refused with a message naming the box, what
// was typed and what it takes, the box keeping the number it had.
class TestNumberKeys : public QObject
{
    Q_OBJECT

    // A box named by its label, holding 10, and a box to leave it for.
    struct Window
    {
        QWidget window;
        QWidget *box = nullptr;
        QLineEdit *next = nullptr;
        std::function<double()> value;

        explicit Window(const QString &kind)
        {
            auto *row = new QHBoxLayout(&window);
            row->addWidget(new QLabel(u"保存数"_s, &window));
            if (kind == u"TSpinNumber") {
                auto *b = new TSpinNumber(&window);
                b->setRange(0, 20);
                b->setValue(10);
                value = [b] { return double(b->value()); };
                box = b;
            } else if (kind == u"TSpinReal") {
                auto *b = new TSpinReal(&window);
                b->setRange(0, 20);
                b->setDecimals(2);
                b->setValue(10);
                value = [b] { return b->value(); };
                box = b;
            } else if (kind == u"TFloatSpinEdit") {
                auto *b = new TFloatSpinEdit(&window);
                b->setMinValue(0);
                b->setMaxValue(20);
                b->SetValue(10);
                value = [b] { return b->GetValue(); };
                box = b;
            } else if (kind == u"TMySpinEdit") {
                auto *b = new TMySpinEdit(&window);
                b->setMinValue(0);
                b->setMaxValue(20);
                b->SetValue(10);
                value = [b] { return double(b->GetValue()); };
                box = b;
            } else if (kind == u"TIntegerEdit") {
                auto *b = new TIntegerEdit(&window);
                b->SetValue(10);
                value = [b] { return double(b->storedValue()); };
                box = b;
            } else {
                auto *b = new TFloatEdit(&window);
                b->SetValue(Currency::fromInt(10));
                value = [b] { return b->storedValue().toDouble(); };
                box = b;
            }
            row->addWidget(box);
            next = new QLineEdit(&window);
            row->addWidget(next);
        }

        QLineEdit *edit() const
        {
            if (auto *line = qobject_cast<QLineEdit *>(box))
                return line;
            return box->findChild<QLineEdit *>();
        }

        bool open()
        {
            window.show();
            if (!QTest::qWaitForWindowActive(&window))
                return false;
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            return box->hasFocus();
        }
    };

    // Keys as the keyboard sends them, one character each; a character
    // outside Latin-1 carries its text only, as an input method's key does.
    static void typeKeys(QWidget *box, const QString &keys)
    {
        for (QChar c : keys) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(box, c.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
            QApplication::sendEvent(box, &release);
        }
    }

    static void addKinds(const std::function<void(const char *)> &add)
    {
        for (const char *kind : {"TSpinNumber", "TSpinReal", "TFloatSpinEdit", "TMySpinEdit", "TIntegerEdit",
                                 "TFloatEdit"})
            add(kind);
    }

private slots:
    void fullWidthDigitsAreDigits_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("committed"); // by an input method, else typed as keys
        addKinds([](const char *kind) {
            QTest::addRow("%s, typed", kind) << QString::fromLatin1(kind) << false;
            QTest::addRow("%s, committed", kind) << QString::fromLatin1(kind) << true;
        });
    }
    void fullWidthDigitsAreDigits()
    {
        QFETCH(QString, kind);
        QFETCH(bool, committed);
        DialogQueue dialogs; // none may come
        Window w(kind);
        QVERIFY(w.open());
        if (committed) {
            QInputMethodEvent commit;
            commit.setCommitString(u"１５"_s);
            QApplication::sendEvent(w.box, &commit);
        } else {
            typeKeys(w.box, u"１５"_s);
        }
        QVERIFY2(w.edit()->text().startsWith(u"15"_s), qPrintable(w.edit()->text()));
        QTest::keyClick(w.box, Qt::Key_Tab);
        QTRY_VERIFY(w.next->hasFocus());
        QCOMPARE(w.value(), 15.0);
        QVERIFY(dialogs.done());
    }

    void keyTheBoxCannotTakeIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("ends");
        QTest::addColumn<QString>("told");
        addKinds([](const char *kind) {
            const QString k = QString::fromLatin1(kind);
            QTest::addRow("%s: 1e3, Enter", kind) << k << u"1e3"_s << u"Enter"_s << u"保存数の「1e3」は数として読めません。"_s;
            QTest::addRow("%s: 1e3, left", kind) << k << u"1e3"_s << u"Tab"_s << u"保存数の「1e3」は数として読めません。"_s;
            QTest::addRow("%s: 1x5, Enter", kind) << k << u"1x5"_s << u"Enter"_s << u"保存数の「1x5」は数として読めません。"_s;
        });
        // A minus where the box takes no number below zero.
        for (const char *kind : {"TSpinNumber", "TSpinReal"})
            QTest::addRow("%s: -1", kind) << QString::fromLatin1(kind) << u"-1"_s << u"Enter"_s
                                         << u"保存数の「-1」は入れられる範囲を超えています。0から20までの数を入れてください。"_s;
    }
    void keyTheBoxCannotTakeIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, ends);
        QFETCH(QString, told);
        DialogQueue dialogs;
        dialogs.answer(mrOk, told);
        Window w(kind);
        QVERIFY(w.open());
        typeKeys(w.box, typed);
        // Every key stays on screen until the typing ends.
        QVERIFY2(w.edit()->text().startsWith(typed), qPrintable(w.edit()->text()));
        QTest::keyClick(w.box, ends == u"Enter" ? Qt::Key_Return : Qt::Key_Tab);
        QVERIFY(dialogs.done());
        QCOMPARE(w.value(), 10.0);
        QVERIFY2(w.edit()->text().startsWith(u"10"_s), qPrintable(w.edit()->text()));
    }

    // A box that holds a balance of its own: a leading minus is the sign
    // whatever the box showed; the other leading operators, and an
    // expression typed after the shown amount, still work on it; what is no
    // amount is refused with the engine's reason.
    void balanceTakesTheMinusAsItsSign_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected"); // an amount, or the refusal
        QTest::newRow("minus over a balance") << u"-1"_s << u"1000"_s << u"-1"_s;
        QTest::newRow("minus into an empty box") << u"-1"_s << u"0"_s << u"-1"_s;
        QTest::newRow("minus with blanks") << u" -2,500 "_s << u"1000"_s << u"-2500"_s;
        QTest::newRow("signed expression") << u"-100+50"_s << u"1000"_s << u"-50"_s;
        QTest::newRow("minus after the shown amount") << u"1,000-1"_s << u"1000"_s << u"999"_s;
        QTest::newRow("leading plus adds") << u"+500"_s << u"1000"_s << u"1500"_s;
        QTest::newRow("leading star doubles") << u"*2"_s << u"1000"_s << u"2000"_s;
        QTest::newRow("full-width digits and minus") << u"－１,２００"_s << u"1000"_s << u"-1200"_s;
        QTest::newRow("minus alone") << u"-"_s << u"1000"_s << u"式が正しくありません。"_s;
        QTest::newRow("minus and letters") << u"-abc"_s << u"1000"_s << u"式が正しくありません。"_s;
        // The test's book holds no decimals: a signed number with one is a
        // number all the same, refused; worked out, it is rounded.
        QTest::newRow("signed decimal past the book's")
            << u"-1.5"_s << u"1000"_s << u"-1.5：この家計簿の金額は小数点以下 0 桁までです。"_s;
        QTest::newRow("computed decimal rounded") << u"*1.5"_s << u"1001"_s << u"1502"_s;
    }
    void balanceTakesTheMinusAsItsSign()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        bool number = false;
        const Currency want = Currency::fromString(expected, &number);
        try {
            const Currency got = EvalBalanceText(typed, Currency::fromString(shown), 0);
            QVERIFY2(number, qPrintable(u"no refusal, got "_s + got.toString(4)));
            QCOMPARE(got.toString(4), want.toString(4));
        } catch (const Exception &e) {
            QVERIFY2(!number, qPrintable(u"refused: "_s + e.message()));
            QCOMPARE(e.message(), expected);
        }
    }
};

QTEST_MAIN(TestNumberKeys)
#include "tst_numberkeys.moc"

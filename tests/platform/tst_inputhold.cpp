#include <optional>

#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "platform/prompt/WaitBars.h"
#include "platform/ui/InputHold.h"

// The windows under a bar of work take no input while it is up, yet what is
// pressed on them is handed on, not thrown away; the bar itself and a
// question that comes up over it take their own clicks. The clicks go
// through the window system, as the user's pointer makes them: a window
// blocked by a modal bar would never see them.
class TestInputHold : public QObject
{
    Q_OBJECT

    // A window with a button, shown.
    struct Window
    {
        QWidget widget;
        QPushButton *button = new QPushButton(QStringLiteral("押す"), &widget);
        Window()
        {
            widget.setGeometry(100, 100, 300, 200);
            button->setGeometry(20, 20, 120, 40);
            widget.show();
        }
    };

    // A bar of work with キャンセル over parent.
    struct Bar
    {
        QProgressDialog dialog;
        std::optional<TInputHold::Bar> hold;
        explicit Bar(QWidget *parent) : dialog(QStringLiteral("作業中"), QStringLiteral("キャンセル"), 0, 100, parent)
        {
            dialog.setMinimumDuration(0);
            hold.emplace(&dialog);
            dialog.show();
        }
        ~Bar()
        {
            dialog.hide();
            hold.reset();
        }
    };

    static void clickAsTheUser(QWidget *widget)
    {
        QWidget *top = widget->window();
        QVERIFY(top->windowHandle());
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, widget->rect().center()));
    }

private slots:
    // A button pressed under the bar is not clicked but handed on, once; the
    // bar's going frees the window, whose button then takes the click.
    void pressOnAWindowUnderTheBarIsHandedOn()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
        QSignalSpy clicked(window.button, &QPushButton::clicked);
        QSignalSpy held(&TInputHold::instance(), &TInputHold::pressHeld);
        QSignalSpy released(&TInputHold::instance(), &TInputHold::released);
        {
            Bar bar(&window.widget);
            QVERIFY(QTest::qWaitForWindowExposed(&bar.dialog));
            QVERIFY(WaitBars::up());
            clickAsTheUser(window.button);
            QCOMPARE(clicked.size(), 0);
            QCOMPARE(held.size(), 1);
            QCOMPARE(held.first().first().value<QWidget *>(), window.button);
            QCOMPARE(released.size(), 0);
        }
        QCOMPARE(released.size(), 1);
        QVERIFY(!WaitBars::up());
        QVERIFY(!TInputHold::instance().holding());
        clickAsTheUser(window.button);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(held.size(), 1);
    }

    // キャンセル on the bar is heard; a key typed on the bar is handed on
    // (it was meant for the window under it), not given to the bar, unless
    // it presses キャンセル.
    void theBarTakesItsOwnInput()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
        QSignalSpy held(&TInputHold::instance(), &TInputHold::pressHeld);
        Bar bar(&window.widget);
        QVERIFY(QTest::qWaitForWindowExposed(&bar.dialog));
        QTest::keyClick(&bar.dialog, Qt::Key_8);
        QCOMPARE(held.size(), 1);
        QTest::keyClick(&bar.dialog, Qt::Key_Escape);
        QCOMPARE(held.size(), 1);
        bar.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar.dialog));
        auto *cancel = bar.dialog.findChild<QPushButton *>();
        QVERIFY(cancel);
        clickAsTheUser(cancel);
        QVERIFY(bar.dialog.wasCanceled());
        QCOMPARE(held.size(), 1);
        // Without キャンセル, Escape would close the bar while its work goes on.
        bar.dialog.setCancelButton(nullptr);
        bar.dialog.show();
        QTest::keyClick(&bar.dialog, Qt::Key_Escape);
        QCOMPARE(held.size(), 2);
        QVERIFY(bar.dialog.isVisible());
    }

    // A question that comes up over the bar takes its clicks; the window
    // shown before the bar still takes none.
    void aQuestionOverTheBarTakesItsClicks()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
        QSignalSpy clicked(window.button, &QPushButton::clicked);
        Bar bar(&window.widget);
        QDialog question(&bar.dialog);
        auto *yes = new QPushButton(QStringLiteral("はい"), &question);
        (new QVBoxLayout(&question))->addWidget(yes);
        connect(yes, &QPushButton::clicked, &question, &QDialog::accept);
        // The clicks once the question is up; it is closed should they fail.
        QTimer up;
        connect(&up, &QTimer::timeout, &question, [&] {
            if (!question.isVisible() || !question.windowHandle() || !question.windowHandle()->isExposed())
                return;
            up.stop();
            clickAsTheUser(window.button);
            clickAsTheUser(yes);
            if (question.isVisible())
                question.reject();
        });
        up.start(10);
        const int answer = question.exec();
        QCOMPARE(answer, int(QDialog::Accepted));
        QCOMPARE(clicked.size(), 0);
    }

    // A window held on its own: its presses are handed on, another window
    // takes its clicks.
    void aWindowHeldAloneLeavesTheOthers()
    {
        Window held;
        Window other;
        other.widget.move(500, 100);
        QVERIFY(QTest::qWaitForWindowExposed(&held.widget) && QTest::qWaitForWindowExposed(&other.widget));
        QSignalSpy heldClicked(held.button, &QPushButton::clicked);
        QSignalSpy otherClicked(other.button, &QPushButton::clicked);
        QSignalSpy handedOn(&TInputHold::instance(), &TInputHold::pressHeld);
        {
            const TInputHold::Windows hold({&held.widget});
            clickAsTheUser(held.button);
            clickAsTheUser(other.button);
            QTest::keyClick(held.button, Qt::Key_A);
        }
        QCOMPARE(heldClicked.size(), 0);
        QCOMPARE(otherClicked.size(), 1);
        QCOMPARE(handedOn.size(), 2);
    }

    // Japanese typed into a held window comes as an input method commits
    // it, past the keys: its composition is kept from the box and its
    // commit handed on as a key is; once the hold is gone the box takes it.
    void inputMethodTextIsHeldAsKeysAre()
    {
        QWidget window;
        auto *box = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setFocus();
        QSignalSpy handedOn(&TInputHold::instance(), &TInputHold::pressHeld);
        const auto compose = [box](const QString &preedit, const QString &commit) {
            QInputMethodEvent composing(preedit, {});
            QCoreApplication::sendEvent(box, &composing);
            QInputMethodEvent committed;
            committed.setCommitString(commit);
            QCoreApplication::sendEvent(box, &committed);
        };
        {
            const TInputHold::Windows hold({&window});
            compose(QStringLiteral("にほんご"), QStringLiteral("日本語"));
            QCOMPARE(box->text(), QString());
            QCOMPARE(handedOn.size(), 1);
        }
        compose(QStringLiteral("にっき"), QStringLiteral("日記"));
        QCOMPARE(box->text(), QStringLiteral("日記"));
        QCOMPARE(handedOn.size(), 1);
    }
};

QTEST_MAIN(TestInputHold)
#include "tst_inputhold.moc"

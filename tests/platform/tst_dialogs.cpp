/*
 * Drives the program's dialogs in two ways: through DialogScript and its DialogQueue wrapper,
 * which answer dialogs in call order and record what was shown, and with unscripted refusal turned
 * off, so that a real QMessageBox opens and a zero-delay timer presses its buttons or keys from
 * inside its modal loop. Other tests post events or wait for idle in real event loops to see how
 * exceptions thrown in handlers are shown, check that the key closing a dialog does not leak to
 * the window behind, and check WaitCursor nesting and the input-method switch. main builds the
 * program's own Application, so every test runs under it.
 */
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "DialogQueue.h"
#include "platform/db/Abort.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IdleHook.h"
#include "platform/ui/InputMethod.h"

namespace {
// An object whose event handler throws what it is told to.
class Thrower : public QObject
{
public:
    // The work run when a QEvent::User arrives; it must be set before such an event is posted.
    std::function<void()> action;
    bool event(QEvent *e) override
    {
        // Only QEvent::User runs action; every other event goes to QObject, so the object
        // otherwise behaves as usual.
        if (e->type() == QEvent::User) {
            action();
            return true;
        }
        return QObject::event(e);
    }
};
// A window behind the dialogs that counts the key events it is given.
class KeyCounter : public QWidget
{
public:
    // Counts the presses and releases that reach this window; the tests expect them to stay at
    // zero while the dialog's closing key is still down.
    int presses = 0;
    int releases = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++presses; }
    void keyReleaseEvent(QKeyEvent *) override { ++releases; }
};

// sendEvent delivers at once, so the event can live on the stack and the counts are already
// updated when the call returns.
void sendKey(QWidget *to, QEvent::Type type, int key, bool autoRepeat)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(to, &event);
}
} // namespace

// Message dialogs with their buttons and captions, the scripted answers tests
// rely on, and what happens to exceptions that reach the event loop.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void scriptedAnswersInOrder()
    {
        DialogQueue dialogs;
        // One answer is taken per dialog, in call order, and a text given with answer must appear
        // in the dialog's text. cancelInput cancels the next input dialog, which is why InputBox
        // below returns its default "def", and saveFile(QString()) answers a save dialog with an
        // empty path.
        dialogs.answer(mrYes, QStringLiteral("削除")).answer(mrCancel).input(QStringLiteral("家計簿2"))
            .cancelInput().openFile(QStringLiteral("/x/a.pbk")).saveFile(QString()).folder(QStringLiteral("/books"));
        QCOMPARE(MessageDlg(QStringLiteral("削除しますか？"), MsgDlgType::Confirmation, mbYesNo), int(mrYes));
        QCOMPARE(MessageDlg(QStringLiteral("保存しますか？"), MsgDlgType::Warning, mbYesNoCancel), int(mrCancel));
        QString name = QStringLiteral("old");
        QVERIFY(InputQuery(QStringLiteral("新規"), QStringLiteral("名前"), name));
        QCOMPARE(name, QStringLiteral("家計簿2"));
        QCOMPARE(InputBox(QStringLiteral("新規"), QStringLiteral("名前"), QStringLiteral("def")), QStringLiteral("def"));
        QCOMPARE(OpenFileDialog(nullptr, QStringLiteral("開く"), QString(), QString()), QStringLiteral("/x/a.pbk"));
        QVERIFY(SaveFileDialog(nullptr, QStringLiteral("保存"), QString(), QString()).isEmpty());
        QCOMPARE(SelectFolderDialog(nullptr, QStringLiteral("フォルダ"), QString()), QStringLiteral("/books"));
        // done() is true once every queued answer has been used.
        QVERIFY(dialogs.done());
        // shown() keeps each message dialog with its caption, and the caption follows the message
        // type.
        QCOMPARE(dialogs.shown().first().caption, QStringLiteral("確認"));
        QCOMPARE(dialogs.shown().at(1).caption, QStringLiteral("警告"));
    }

    void helpSaysNoHelpFile()
    {
        DialogQueue dialogs;
        dialogs.answer(mrOk, QStringLiteral("ヘルプファイルはインストールされていません。"));
        // ShowHelp, whatever its context number, shows one information message in place of help.
        ShowHelp(1234);
        QVERIFY(dialogs.done());
        QCOMPARE(dialogs.shown().first().caption, QStringLiteral("情報"));
    }

    void unexpectedDialogFailsWithItsText_data()
    {
        QTest::addColumn<bool>("queueAnswer");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing queued") << false << "unexpected message dialog";
        QTest::newRow("other text expected") << true << "expected text containing \"別の\"";
    }
    void unexpectedDialogFailsWithItsText()
    {
        QFETCH(bool, queueAnswer);
        QFETCH(QString, reason);
        // start and stop bracket a script used directly; push adds one expected dialog: its kind,
        // result, input text and expected message text.
        DialogScript::start();
        if (queueAnswer)
            DialogScript::push({DialogScript::Kind::Message, mrOk, QString(), QStringLiteral("別の")});
        try {
            MessageDlg(QStringLiteral("ファイルが壊れています。"), MsgDlgType::Error, mbOK);
            QFAIL("the dialog did not throw");
        } catch (const EUnexpectedDialog &e) {
            QVERIFY2(e.message().contains(QStringLiteral("ファイルが壊れています。")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        // The failure is kept in failures() as well as thrown, and this one call leaves exactly
        // one entry, which names the dialog's text.
        QCOMPARE(DialogScript::failures().size(), 1);
        QVERIFY(DialogScript::failures().first().contains(QStringLiteral("ファイルが壊れています。")));
        DialogScript::stop();
    }

    void wrongKindOfDialogFails()
    {
        DialogScript::start();
        // An Input answer at the head of the script does not satisfy a message dialog.
        DialogScript::push({DialogScript::Kind::Input, mrOk, QStringLiteral("x"), QString()});
        QVERIFY_THROWS_EXCEPTION(EUnexpectedDialog, MessageDlg(QStringLiteral("t"), MsgDlgType::Information, mbOK));
        DialogScript::stop();
    }

    void offscreenWithoutScriptRefuses()
    {
        // Nobody could press a button: the dialog must not wait for ever.
        QVERIFY_THROWS_EXCEPTION(EUnexpectedDialog, MessageDlg(QStringLiteral("誰も答えない"), MsgDlgType::Information, mbOK));
    }

    // The real window: captions of the kinds, Japanese button texts, and which
    // button Escape means.
    void realMessageBox_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<uint>("buttons");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("press");     // a button text, or "<escape>"
        QTest::addColumn<int>("result");
        QTest::newRow("confirmation yes/no/cancel")
            << int(MsgDlgType::Confirmation) << uint(mbYesNoCancel) << "確認"
            << QStringList{"はい", "いいえ", "キャンセル"} << "いいえ" << int(mrNo);
        QTest::newRow("escape is cancel")
            << int(MsgDlgType::Warning) << uint(mbYesNoCancel) << "警告"
            << QStringList{"はい", "いいえ", "キャンセル"} << "<escape>" << int(mrCancel);
        QTest::newRow("escape is no without cancel")
            << int(MsgDlgType::Confirmation) << uint(mbYesNo) << "確認"
            << QStringList{"はい", "いいえ"} << "<escape>" << int(mrNo);
        QTest::newRow("batch replacement")
            << int(MsgDlgType::Confirmation) << uint(mbYes | mbNo | mbAbort | mbYesToAll) << "確認"
            << QStringList{"はい", "いいえ", "中止", "すべてはい"} << "すべてはい" << int(mrYesToAll);
        QTest::newRow("abort") << int(MsgDlgType::Confirmation) << uint(mbYes | mbNo | mbAbort) << "確認"
            << QStringList{"はい", "いいえ", "中止"} << "中止" << int(mrAbort);
        QTest::newRow("error ok") << int(MsgDlgType::Error) << uint(mbOK) << "エラー"
            << QStringList{"OK"} << "OK" << int(mrOk);
        QTest::newRow("information ok/cancel") << int(MsgDlgType::Information) << uint(mbOKCancel) << "情報"
            << QStringList{"OK", "キャンセル"} << "OK" << int(mrOk);
        QTest::newRow("help stays open") << int(MsgDlgType::Confirmation) << uint(mbYes | mbNo | mbHelp) << "確認"
            << QStringList{"はい", "いいえ", "ヘルプ"} << "はい" << int(mrYes);
    }
    void realMessageBox()
    {
        QFETCH(int, type);
        QFETCH(uint, buttons);
        QFETCH(QString, caption);
        QFETCH(QStringList, texts);
        QFETCH(QString, press);
        QFETCH(int, result);
        // This lets a real QMessageBox open; it is turned back on before any QCOMPARE, because a
        // failing compare returns at once and would otherwise leave it off.
        DialogScript::setRefuseUnscripted(false);
        QString seenCaption, seenBody;
        QStringList seenTexts;
        bool helpLeftItOpen = false;
        // A zero-delay timer fires only once the dialog's modal loop is running, so at that point
        // the box is the active modal widget.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seenCaption = box->windowTitle();
            seenBody = box->text();
            QPushButton *target = nullptr;
            for (QAbstractButton *b : box->buttons()) {
                seenTexts << b->text();
                if (b->text() == press)
                    target = qobject_cast<QPushButton *>(b);
                if (b->text() == QStringLiteral("ヘルプ")) {
                    // The help note is itself a modal box: close it, then check.
                    QTimer::singleShot(0, box, [] {
                        if (auto *note = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                            note->accept();
                    });
                    // The click runs the help note's own modal loop; the inner timer closes the
                    // note, and only then is the box checked for still being open.
                    b->click();
                    helpLeftItOpen = box->isVisible();
                }
            }
            // "<escape>" stands for the key rather than a button text; the rows expect Cancel, or
            // No when there is no Cancel.
            if (press == QLatin1String("<escape>"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (target)
                target->click();
        });
        // The body uses "\r" between its lines to check how the box shows it.
        const int got = MessageDlg(QStringLiteral("本文\r二行目"), MsgDlgType(type), buttons);
        DialogScript::setRefuseUnscripted(true);
        QCOMPARE(seenCaption, caption);
        QCOMPARE(seenBody, QStringLiteral("本文\n二行目")); // "\r" breaks the line as written
        // Both lists are sorted, so the order in which the buttons are laid out does not matter.
        seenTexts.sort();
        texts.sort();
        QCOMPARE(seenTexts, texts);
        QCOMPARE(got, result);
        if (buttons & mbHelp)
            QVERIFY(helpLeftItOpen);
    }

    // The key that closes a dialog stays in it: its repeats while held and its
    // release never reach the window behind; the next press of it does.
    void closingKeyStaysInTheDialog_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("plainMessage");
        QTest::newRow("Enter on a message dialog") << int(Qt::Key_Return) << false;
        QTest::newRow("Escape on a message dialog") << int(Qt::Key_Escape) << false;
        QTest::newRow("Enter on a plain message") << int(Qt::Key_Return) << true;
    }
    void closingKeyStaysInTheDialog()
    {
        QFETCH(int, key);
        QFETCH(bool, plainMessage);
        KeyCounter behind;
        behind.show();
        behind.setFocus();
        DialogScript::setRefuseUnscripted(false);
        bool closedOnPress = false;
        QTimer::singleShot(0, this, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return;
            // Only the press is sent; the dialog must close on it without waiting for the release.
            QTest::keyPress(box, Qt::Key(key));
            closedOnPress = !box->isVisible();
        });
        if (plainMessage)
            ShowMessage(QStringLiteral("閉じるキー"));
        else
            MessageDlg(QStringLiteral("閉じるキー"), MsgDlgType::Error, mbOK);
        DialogScript::setRefuseUnscripted(true);
        QVERIFY(closedOnPress);
        // The key is still down: repeats, then its release.
        sendKey(&behind, QEvent::KeyRelease, key, true);
        sendKey(&behind, QEvent::KeyPress, key, true);
        sendKey(&behind, QEvent::KeyRelease, key, false);
        QCOMPARE(behind.presses, 0);
        QCOMPARE(behind.releases, 0);
        // Pressed again, it is the window's.
        sendKey(&behind, QEvent::KeyPress, key, false);
        sendKey(&behind, QEvent::KeyRelease, key, false);
        QCOMPARE(behind.presses, 1);
        QCOMPARE(behind.releases, 1);
    }

    // Exceptions that leave an event handler: EAbort says nothing, anything else
    // is shown in the standard error box, and the loop goes on.
    void exceptionsReachingTheLoop_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown"); // empty: no box
        QTest::newRow("abort is silent") << 0 << "";
        QTest::newRow("own exception") << 1 << "書き込めません。";
        QTest::newRow("std exception") << 2 << "engine said no";
        QTest::newRow("anything else") << 3 << "不明なエラーが発生しました。";
    }
    void exceptionsReachingTheLoop()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        DialogQueue dialogs;
        // errorBox queues the text the error box is expected to show; with nothing queued, any box
        // would make the test fail.
        if (!shown.isEmpty())
            dialogs.errorBox(shown);
        Thrower thrower;
        // Each kind throws a different type: EAbort from Abort(), the program's Exception, a
        // std::exception, and a plain int, which has no text of its own.
        thrower.action = [kind] {
            switch (kind) {
            case 0: Abort();
            case 1: throw Exception(QStringLiteral("書き込めません。"));
            case 2: throw std::runtime_error("engine said no");
            default: throw 42;
            }
        };
        // Posting the event makes the exception leave a handler inside the event loop rather than
        // in this test's own call.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        bool after = false;
        QTimer::singleShot(0, this, [&] { after = true; });
        // QTRY_VERIFY keeps processing events until the timer has fired; that the loop got that
        // far shows it went on after the throw.
        QTRY_VERIFY(after);
        QVERIFY(dialogs.done());
        // Every kind except the abort shows exactly one box.
        QCOMPARE(dialogs.shown().size(), shown.isEmpty() ? 0 : 1);
    }

    // Idle comes when a real event loop runs out of events and is about to wait.
    void idleHook()
    {
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); }); // fails the test, never waited out
        // Idle ends the loop with 0; only the 5000 ms guard returns 1.
        auto connection = connect(IdleHook::instance(), &IdleHook::idle, &loop, [&] { loop.exit(0); });
        QCOMPARE(loop.exec(), 0);
        // The first handler is disconnected so that it cannot end the second run before the throw.
        disconnect(connection);

        // An exception in idle work is shown like any other, and idle goes on.
        DialogQueue dialogs;
        dialogs.errorBox(QStringLiteral("idle broke"));
        bool thrown = false;
        connection = connect(IdleHook::instance(), &IdleHook::idle, &loop, [&] {
            if (!thrown) {
                thrown = true;
                QTimer::singleShot(0, &loop, [] {}); // something to wake the loop again
                throw Exception(QStringLiteral("idle broke"));
            }
            // This is the second idle, after the throw, and it ends the loop normally.
            loop.exit(0);
        });
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
        // A result of 0 shows that idle came again after the exception.
        QCOMPARE(loop.exec(), 0);
        disconnect(connection);
        QVERIFY(thrown);
        // done() confirms that the error box with the thrown text was shown.
        QVERIFY(dialogs.done());
    }

    void waitCursorNestsAndSurvivesExceptions()
    {
        // No override cursor may be active before the test, or the last check would prove nothing.
        QVERIFY(!QGuiApplication::overrideCursor());
        {
            WaitCursor outer;
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            try {
                // inner is destroyed while the exception unwinds, and that must remove only its
                // own override and leave the outer one in place.
                WaitCursor inner;
                throw Exception(QStringLiteral("x"));
            } catch (const Exception &) {
            }
            QVERIFY(QGuiApplication::overrideCursor());
        }
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void inputMethodSwitch()
    {
        QLineEdit edit;
        // Turning the input method off also asks for numeric input, and turning it on undoes both.
        SetInputMethodOff(&edit);
        QVERIFY(!edit.testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(edit.inputMethodHints() & Qt::ImhPreferNumbers);
        SetInputMethodOn(&edit);
        QVERIFY(edit.testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(!(edit.inputMethodHints() & Qt::ImhPreferNumbers));
    }
};

int main(int argc, char **argv)
{
    // The program's Application is built here instead of using a test macro, so every slot runs
    // under it.
    Application app(argc, argv);
    TestDialogs test;
    // qExec runs the private slots in order, with the command line's test options.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dialogs.moc"

/*
 * Checks how the prompt functions choose between script answers, installed message windows and a
 * default close result. The first test installs no windows and expects each prompt to end as if it
 * were closed. The second installs MessageWindows callbacks that record every call in an Asked
 * entry, so captions, texts and buttons can be checked; then a DialogQueue answers before the
 * windows are reached. cleanup() restores the shared settings after each test.
 */
#include <QtTest>

#include "DialogQueue.h"
#include "platform/prompt/DialogScript.h"
#include "platform/prompt/Messages.h"
#include "platform/ui/Dialogs.h"

// The questions without a widget: what no script answers goes to the windows
// handed in, with the dialog's caption; without windows nothing waits and the
// dialog ends as closing it would.
class TestPrompt : public QObject
{
    Q_OBJECT

    struct Asked
    {
        QString caption, text;
        // Zero because only the message callback records buttons.
        MsgDlgButtons buttons = 0;
    };

private slots:
    // Runs after every test function, so one test's windows, caption or unscripted setting never
    // reach the next.
    void cleanup()
    {
        DialogScript::setRefuseUnscripted(true);
        SetMessageCaption(QString());
        InstallMessageWindows();
    }

    void withoutWindowsEndsAsClosing_data()
    {
        QTest::addColumn<uint>("buttons");
        QTest::addColumn<int>("result");
        // Closing picks Cancel when offered, else No, else OK, and no buttons counts as OK. Yes
        // alone still gives Cancel, though Cancel is not among the buttons.
        QTest::newRow("cancel first") << uint(mbYesNoCancel) << int(mrCancel);
        QTest::newRow("no without cancel") << uint(mbYesNo) << int(mrNo);
        QTest::newRow("ok alone") << uint(mbOK) << int(mrOk);
        QTest::newRow("no buttons is ok") << 0u << int(mrOk);
        QTest::newRow("yes alone") << uint(mbYes) << int(mrCancel);
    }
    void withoutWindowsEndsAsClosing()
    {
        QFETCH(uint, buttons);
        SetMessageWindows({});
        // Otherwise a prompt no script answers would be refused instead of reaching the empty
        // windows.
        DialogScript::setRefuseUnscripted(false);
        QTEST(MessageDlg(QStringLiteral("誰もいない"), MsgDlgType::Confirmation, buttons), "result");
        QString value = QStringLiteral("元");
        // InputQuery reports false and leaves value untouched; InputBox hands back its default.
        QVERIFY(!InputQuery(QStringLiteral("名前"), QStringLiteral("入力"), value));
        QCOMPARE(value, QStringLiteral("元"));
        QCOMPARE(InputBox(QStringLiteral("名前"), QStringLiteral("入力"), QStringLiteral("既定")), QStringLiteral("既定"));
        QVERIFY(AskForFolder(QStringLiteral("フォルダ"), QStringLiteral("/tmp")).isEmpty());
        // Both must return without any window to wait on.
        ShowMessage(QStringLiteral("通知"));
        ShowExceptionBox(QStringLiteral("例外"));
    }

    void windowsGetWhatTheScriptLeaves()
    {
        QList<Asked> asked;
        MessageWindows w;
        // Each callback records what it was given. The message one answers Yes, input types a
        // value and reports OK, and folder returns a fixed path.
        w.message = [&](MsgDlgType, const QString &caption, const QString &text, MsgDlgButtons buttons) {
            asked.append({caption, text, buttons});
            return int(mrYes);
        };
        w.plain = [&](const QString &caption, const QString &text) { asked.append({caption, text}); };
        w.input = [&](const QString &caption, const QString &prompt, QString &value) {
            asked.append({caption, prompt});
            value = QStringLiteral("打った");
            return true;
        };
        w.folder = [&](const QString &title, const QString &start) {
            asked.append({title, start});
            return QStringLiteral("/選んだ");
        };
        w.errorBox = [&](const QString &caption, const QString &text) { asked.append({caption, text}); };
        SetMessageWindows(w);
        // This caption is used for plain messages and the exception box; MessageDlg takes its
        // type's own caption instead.
        SetMessageCaption(QStringLiteral("家計簿"));
        DialogScript::setRefuseUnscripted(false);

        QCOMPARE(MessageDlg(QStringLiteral("消す？"), MsgDlgType::Warning, 0), int(mrYes));
        ShowMessage(QStringLiteral("済んだ"));
        QString value;
        QVERIFY(InputQuery(QStringLiteral("名前"), QStringLiteral("新しい名前"), value));
        QCOMPARE(value, QStringLiteral("打った"));
        QCOMPARE(AskForFolder(QStringLiteral("場所"), QStringLiteral("/start")), QStringLiteral("/選んだ"));
        ShowExceptionBox(QStringLiteral("壊れた"));
        QCOMPARE(asked.size(), 5);
        QCOMPARE(asked[0].caption, QStringLiteral("警告"));
        QCOMPARE(asked[0].buttons, MsgDlgButtons(mbOK)); // no buttons given: OK
        QCOMPARE(asked[1].caption, QStringLiteral("家計簿"));
        QCOMPARE(asked[2].text, QStringLiteral("新しい名前"));
        // The folder callback gets the start folder as its second argument, recorded as text.
        QCOMPARE(asked[3].text, QStringLiteral("/start"));
        QCOMPARE(asked[4].caption, QStringLiteral("家計簿"));
        QCOMPARE(asked[4].text, QStringLiteral("壊れた"));

        // A scripted answer comes first: the window is not asked.
        asked.clear();
        DialogQueue dialogs;
        // Answers are taken in order, No for the next message and a path for the next folder
        // prompt; done() is true once both are used.
        dialogs.answer(mrNo).folder(QStringLiteral("/台本"));
        QCOMPARE(MessageDlg(QStringLiteral("消す？"), MsgDlgType::Warning, mbYesNo), int(mrNo));
        QCOMPARE(AskForFolder(QStringLiteral("場所"), QString()), QStringLiteral("/台本"));
        QVERIFY(dialogs.done());
        QVERIFY(asked.isEmpty());
    }
};

QTEST_MAIN(TestPrompt)
#include "tst_prompt.moc"

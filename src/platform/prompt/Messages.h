#pragma once

#include <functional>

#include <QString>

#include "platform/prompt/MessageKinds.h"

// The questions every part of the program asks the user: message dialogs, the
// input box and the choice of a folder. Each goes through DialogScript first,
// so tests answer them from a queue (see DialogScript.h); what is left is shown
// by the windows handed in with SetMessageWindows (platform/ui installs its
// own, InstallMessageWindows), so that a room without widgets can ask without
// knowing one. The book engine and the session do not call these: they ask
// the windows they are handed, which the program answers through these.

// The caption of the program's message boxes. The application's display name
// is left unset: the platform would append it to every window's title.
void SetMessageCaption(const QString &caption);
// That caption, or the application's display name while none is set.
QString MessageCaption();

// Shows a message dialog with the kind's caption (警告, エラー, 情報, 確認) and
// icon and the given buttons; returns the button pressed. Escape or closing the
// window answers キャンセル when shown, else いいえ, else OK. ヘルプ says that no
// help file is installed and leaves the dialog open.
int MessageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, int helpContext = 0);

// A plain message box with the application title as caption and an OK button.
void ShowMessage(const QString &text);

// The input box: true and the typed text in value after OK; false (value kept)
// after キャンセル.
bool InputQuery(const QString &caption, const QString &prompt, QString &value);
// The input box giving the typed text, or def after キャンセル.
QString InputBox(const QString &caption, const QString &prompt, const QString &def);

// The folder dialog over the active window: the chosen folder, or an empty
// text when the user cancelled.
QString AskForFolder(const QString &title, const QString &startFolder);

// The standard error box of an exception that reached the event loop: the
// application title as caption, the exception's text, OK.
void ShowExceptionBox(const QString &text);

// The text shown when a help action is used: no help file comes with the program.
QString NoHelpText();
// What every help action does (contents or a context topic): says, in an
// information dialog, that no help file is installed.
void ShowHelp(int helpContext = 0);

// The windows that show what no script answered. Each is given the caption the
// dialog carries. Without them (a program that installed none) nothing is
// shown: the text goes to the error output and the dialog ends as closing its
// window would (キャンセル, else いいえ, else OK; the input and folder dialogs
// as cancelled).
struct MessageWindows
{
    std::function<int(MsgDlgType type, const QString &caption, const QString &text, MsgDlgButtons buttons)>
        message;
    std::function<void(const QString &caption, const QString &text)> plain;
    std::function<bool(const QString &caption, const QString &prompt, QString &value)> input;
    std::function<QString(const QString &title, const QString &startFolder)> folder;
    std::function<void(const QString &caption, const QString &text)> errorBox;
};
void SetMessageWindows(const MessageWindows &windows);

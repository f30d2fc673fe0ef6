/*
 * Each asking function first offers its dialog to DialogScript and returns a scripted answer when
 * there is one. Otherwise it calls the matching function installed in windows(). When none is
 * installed, it prints the caption and text to stderr and returns what closing the window would
 * give. ShowExceptionBox goes through answerErrorBox, which never throws.
 */
#include "platform/prompt/Messages.h"

#include <cstdio>

#include <QGuiApplication>

#include "platform/prompt/DialogScript.h"

namespace {

QString captionOf(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return QStringLiteral("警告");
    case MsgDlgType::Error: return QStringLiteral("エラー");
    case MsgDlgType::Information: return QStringLiteral("情報");
    case MsgDlgType::Confirmation: return QStringLiteral("確認");
    }
    return QString();
}

QString &messageCaption()
{
    // Empty until SetMessageCaption is called, which is what makes MessageCaption fall back to the
    // display name.
    static QString caption;
    return caption;
}

// Kept in a function so that windows installed while the program's statics
// are still being made (the test defaults) are not overwritten afterwards.
MessageWindows &windows()
{
    static MessageWindows w;
    return w;
}

void unshown(const QString &caption, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
}

} // namespace

void SetMessageWindows(const MessageWindows &w)
{
    windows() = w;
}

QString NoHelpText()
{
    return QStringLiteral("ヘルプファイルはインストールされていません。");
}

void SetMessageCaption(const QString &caption)
{
    messageCaption() = caption;
}

QString MessageCaption()
{
    return messageCaption().isEmpty() ? QGuiApplication::applicationDisplayName() : messageCaption();
}

int MessageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, int helpContext)
{
    Q_UNUSED(helpContext);
    // No buttons means OK, so an unshown message then ends with mrOk through ClosedMessageAnswer.
    if (buttons == 0)
        buttons = mbOK;
    // The caption is the kind's word, not MessageCaption().
    const QString caption = captionOf(type);
    DialogScript::Answer answer;
    // The scripted result is returned as it is, without checking it against the buttons offered.
    if (DialogScript::answerFor(DialogScript::Kind::Message, caption, text, &answer))
        return answer.result;
    if (windows().message)
        return windows().message(type, caption, text, buttons);
    unshown(caption, text);
    return ClosedMessageAnswer(buttons);
}

void ShowMessage(const QString &text)
{
    const QString caption = MessageCaption();
    DialogScript::Answer answer;
    // A scripted answer's result is ignored here; the answer is only consumed.
    if (DialogScript::answerFor(DialogScript::Kind::Message, caption, text, &answer))
        return;
    if (windows().plain)
        windows().plain(caption, text);
    else
        unshown(caption, text);
}

bool InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    DialogScript::Answer answer;
    if (DialogScript::answerFor(DialogScript::Kind::Input, caption, prompt, &answer)) {
        // Any result but mrOk, for example mrCancel (2), leaves value untouched.
        if (answer.result != mrOk)
            return false;
        value = answer.text;
        return true;
    }
    if (windows().input)
        return windows().input(caption, prompt, value);
    unshown(caption, prompt);
    return false;
}

QString InputBox(const QString &caption, const QString &prompt, const QString &def)
{
    QString value = def;
    // value starts as def, so def comes back both after キャンセル and when a window returns true
    // without changing the text.
    return InputQuery(caption, prompt, value) ? value : def;
}

QString AskForFolder(const QString &title, const QString &startFolder)
{
    DialogScript::Answer answer;
    // The title is passed as both caption and text, so an answer's expect is matched against the
    // title.
    if (DialogScript::answerFor(DialogScript::Kind::Folder, title, title, &answer))
        return answer.result == mrOk ? answer.text : QString();
    if (windows().folder)
        return windows().folder(title, startFolder);
    // The start folder is printed in place of a text.
    unshown(title, startFolder);
    return QString();
}

void ShowExceptionBox(const QString &text)
{
    const QString caption = MessageCaption();
    // answerErrorBox returns true when a script is active or on the offscreen platform, so a
    // window is used only otherwise.
    if (DialogScript::answerErrorBox(caption, text))
        return;
    if (windows().errorBox)
        windows().errorBox(caption, text);
    else
        unshown(caption, text);
}

void ShowHelp(int helpContext)
{
    // helpContext is passed on, but MessageDlg ignores it.
    MessageDlg(NoHelpText(), MsgDlgType::Information, mbOK, helpContext);
}

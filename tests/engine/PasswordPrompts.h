#pragma once

// The session's password questions answered as a user types them, and
// its messages expected, for the tests of the data password.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "TestWindows.h"
#include "session/DatMod.h"
#include "platform/prompt/DialogScript.h"

struct PasswordPrompts
{
    // Each question's prompt, with " [shown]" when the dialog would show
    // what is typed.
    QStringList prompts;
    // The answers still to give, in turn; "<cancel>" cancels, and a question
    // with none left is cancelled.
    QStringList typed;

    void installPasswordAnswers(TestWindows &windows, TDatMod &module)
    {
        windows.password = [this, &module](const QString &prompt, QString &password) {
            prompts << prompt + (module.passwordMasked() ? "" : " [shown]");
            if (typed.isEmpty())
                return false;
            password = typed.takeFirst();
            return password != "<cancel>";
        };
    }
    void answerPasswords(const QStringList &answers)
    {
        typed = answers;
        prompts.clear();
    }
    static void expectMessage(int result, const QString &text)
    {
        DialogScript::push(DialogScript::Answer{DialogScript::Kind::Message, result, QString(), text});
    }
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

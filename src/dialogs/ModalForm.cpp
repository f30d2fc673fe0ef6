/*
 * Runs a form modally unless a queued script handler answers it and sets its result; offscreen, an
 * unanswered form throws instead of waiting.
 */
#include "dialogs/ModalForm.h"

#include <QDialog>
#include <QGuiApplication>

#include "platform/prompt/DialogScript.h"

int ModalForms::exec(QDialog &form)
{
    FormScript::Handler handler;
    if (FormScript::takeNext(&handler)) {
        const int result = handler(form);
        form.setResult(result);
        return result;
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        throw EUnexpectedDialog(QStringLiteral("unexpected form: ") + form.windowTitle());
    return form.exec();
}

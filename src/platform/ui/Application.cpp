/*
 * Runs every event delivery inside a try block so that no exception leaves the event loop. A
 * caught exception is rethrown inside handleException and sorted by type: it is dropped silently,
 * shown through its own message, or shown as a generic box.
 */
#include "platform/ui/Application.h"

#include <exception>

#include "platform/db/Abort.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EmptyPaste.h"

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    installEventFilter(new EmptyPasteGuard(this));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleException(std::current_exception());
    }
    // Reached only after an exception, so the event counts as not handled.
    return false;
}

void Application::handleException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        // Silent by design.
    } catch (const Exception &e) {
        ShowExceptionBox(e.message());
    } catch (const std::exception &e) {
        // The function is static and has no this, so the instance is looked up; outside an
        // Application, or with nothing set, every std::exception gets its box.
        const auto *application = qobject_cast<Application *>(QCoreApplication::instance());
        if (application && application->m_saidElsewhere && application->m_saidElsewhere->saidElsewhere(e))
            return;
        ShowExceptionBox(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowExceptionBox(QStringLiteral("不明なエラーが発生しました。"));
    }
}

// Linked into the test programs of the rooms that open the engine's dialogs:
// as the application object is made, the book engine is handed its dialogs
// the way the program's start-up hands them (a test that lets the progress bar,
// the holiday question or the reconcile come up sees the real window).

#include <QCoreApplication>

#include "dialogs/EngineDialogs.h"

static void installEngineDialogs()
{
    InstallEngineDialogs();
}

Q_COREAPP_STARTUP_FUNCTION(installEngineDialogs)

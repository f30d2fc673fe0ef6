#pragma once

#include "engine/EngineWindows.h"

class TDatMod;

// The program's windows: dialogs over the window the work belongs to (a
// program without widgets shows no bar); the other questions are answered as
// every module's windows answer them, unless a subclass answers them too
// (the start-up's book steps, BookStartup.h; the program's own, app/).
class TEngineDialogs : public TEngineWindows
{
public:
    std::unique_ptr<WorkProgressWindow> progressWindow(const QString &caption) const override;
    int askMissingHolidays(const QList<int> &years, bool oneYear, int &chosenYear) const override;
    void showHolidayCalendar(Database &db, int year, TBookData *book) const override;
    ReconcileAction askReconcile(ClientDataSet &dataSet, UpdateKind kind, const ReconcileError &error) const override;
};

// Hands a data module the windows the engine asks through: the bar of long
// work, the missing-holiday question and the holiday calendar after a book
// opens, and the reconcile of a journal row a save could not write. The query
// module that asked reads its book's holidays again once the calendar is
// closed; the calendar's saves go through that query module's data module
// (which notes the change and flushes its tables). The program's start-up
// calls it; a test of these windows calls it too. The windows hold nothing of
// their own, so one set serves every module of the run.
void InstallEngineDialogs(TDatMod &dm);

// Those windows, for the work that runs outside a data module.
const TEngineWindows &ProgramEngineWindows();

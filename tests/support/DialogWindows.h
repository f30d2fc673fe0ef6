#pragma once

#include "dialogs/EngineDialogs.h"
#include "dialogs/ReconcileErrorForm.h"
#include "engine/DatModSql.h"
#include "engine/WorkProgress.h"

#include "TestWindows.h"

// The engine's questions put in the program's dialogs, for the tests of the
// rooms below the program (which cannot link its own answers, app's
// TProgramWindows): the bar, the missing-holiday question and the calendar,
// the reconcile of a refused row and an archive's questions in message boxes,
// and, as TestWindows, the messages, the line of text, the folder and the
// error box in the program's message windows (which the test's DialogScript
// answers). The rest is answered as the windows that show nothing answer it:
// no password, no kept copy's key, no lines kept; the drive as the system
// says. A test hands them to its session, or as the base of its TestWindows.
class DialogWindows : public TestWindows
{
public:
    std::unique_ptr<WorkProgressWindow> progressWindow(const QString &caption) const override
    {
        return ShowProgressDialog(caption);
    }
    int askMissingHolidays(const QList<int> &years, bool oneYear, int &chosenYear) const override
    {
        return AskMissingHolidays(years, oneYear, chosenYear);
    }
    void showHolidayCalendar(Database &db, int year, TBookData *book) const override { ShowHolidayCalendar(db, year, book); }
    ReconcileAction askReconcile(ClientDataSet &dataSet, UpdateKind kind, const ReconcileError &error) const override
    {
        return HandleReconcileError(dataSet, kind, error);
    }
    void checkHolidays(TDatModSql &queryModule, int year) const override { queryModule.CheckBookHolidays(year); }
    bool askArchive(ArchiveMessageKind kind, ArchiveButtons buttons, const QString &text) const override
    {
        return AskArchiveMessage(kind, buttons, text);
    }

    // One set serves every test of a run: they hold nothing of their own.
    static const DialogWindows &shared()
    {
        static const DialogWindows windows;
        return windows;
    }
};

#pragma once

#include "dialogs/EngineDialogs.h"
#include "dialogs/ReconcileErrorForm.h"
#include "engine/DatModSql.h"
#include "engine/EngineWindows.h"
#include "engine/WorkProgress.h"
#include "platform/prompt/Messages.h"

// The engine's questions put in the program's dialogs, for the tests of the
// rooms below the program (which cannot link its own answers, app's
// TProgramWindows): the bar, the missing-holiday question and the calendar,
// the reconcile of a refused row and an archive's questions in message boxes,
// and the messages, the line of text, the folder and the error box in the
// program's message windows (which the test's DialogScript answers).
// The rest is answered as the windows that show nothing answer it: no password,
// no kept copy's key, no lines kept; the drive as the system says. A test
// hands them to its session, or as the base of its TestWindows.
class DialogWindows : public TEngineWindows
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
    bool askDataPassword(const QString &prompt, bool masked, QString &password) const override
    {
        return none().askDataPassword(prompt, masked, password);
    }
    void checkHolidays(TDatModSql &queryModule, int year) const override { queryModule.CheckBookHolidays(year); }
    qint64 freeBytes(const QString &path) const override { return none().freeBytes(path); }
    TKeptEdits keepTypedLines(const TBook &book, const QString &file, const QString &mark) const override
    {
        return none().keepTypedLines(book, file, mark);
    }
    bool askArchive(ArchiveMessageKind kind, ArchiveButtons buttons, const QString &text) const override
    {
        return AskArchiveMessage(kind, buttons, text);
    }
    bool isRemovableDrive(const QString &path) const override { return none().isRemovableDrive(path); }
    bool askKeptCopyKey(const QString &prompt, QString &key) const override
    {
        return none().askKeptCopyKey(prompt, key);
    }
    int message(const QString &text, MsgDlgType type, MsgDlgButtons buttons) const override
    {
        return MessageDlg(text, type, buttons);
    }
    bool askText(const QString &caption, const QString &prompt, QString &value) const override
    {
        return InputQuery(caption, prompt, value);
    }
    QString askFolder(const QString &title, const QString &startFolder) const override
    {
        return AskForFolder(title, startFolder);
    }
    void showError(const QString &text) const override { ShowExceptionBox(text); }

    // One set serves every test of a run: they hold nothing of their own.
    static const DialogWindows &shared()
    {
        static const DialogWindows windows;
        return windows;
    }
};

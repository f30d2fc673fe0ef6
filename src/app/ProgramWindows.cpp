/*
 * Answers the engine's questions and requests by handing each one to a program dialog, a message
 * window or a system helper. Every method is const, keeps no state and returns the callee's result
 * unchanged, so what the engine sees is exactly what the user or the helper gave. The engine
 * reaches these only through its TEngineWindows interface.
 */
#include "app/ProgramWindows.h"

#include "books/PasswordDlg.h"
#include "dialogs/EngineDialogs.h"
#include "dialogs/ReconcileErrorForm.h"
#include "engine/DatModSql.h"
#include "engine/WorkProgress.h"
#include "imexport/TypedLinesExport.h"
#include "platform/prompt/Messages.h"
#include "platform/system/DriveInfo.h"

std::unique_ptr<WorkProgressWindow> TProgramWindows::progressWindow(const QString &caption) const
{
    return ShowProgressDialog(caption);
}

// chosenYear is written by the dialog itself; the returned code goes back to the engine as it is.
int TProgramWindows::askMissingHolidays(const QList<int> &years, bool oneYear, int &chosenYear) const
{
    return AskMissingHolidays(years, oneYear, chosenYear);
}

void TProgramWindows::showHolidayCalendar(Database &db, int year, TBookData *book) const
{
    ShowHolidayCalendar(db, year, book);
}

ReconcileAction TProgramWindows::askReconcile(ClientDataSet &dataSet, UpdateKind kind, const ReconcileError &error) const
{
    return HandleReconcileError(dataSet, kind, error);
}

// The engine decides whether the typed text is masked; password is read and written in place, and
// true comes only from the dialog.
bool TProgramWindows::askDataPassword(const QString &prompt, bool masked, QString &password) const
{
    return TPasswordDlg::AskMasked(prompt, password, masked);
}

void TProgramWindows::checkHolidays(TDatModSql &queryModule, int year) const
{
    // Not a dialog: the check runs in the query module the engine passes in, for that year.
    queryModule.CheckBookHolidays(year);
}

qint64 TProgramWindows::freeBytes(const QString &path) const
{
    return DriveInfo::freeBytes(path);
}

// The lines are written to file under mark, and the result tells the engine what was kept.
TKeptEdits TProgramWindows::keepTypedLines(const TBook &book, const QString &file, const QString &mark) const
{
    return ExportTypedLines(book, file, mark);
}

bool TProgramWindows::askArchive(ArchiveMessageKind kind, ArchiveButtons buttons, const QString &text) const
{
    return AskArchiveMessage(kind, buttons, text);
}

bool TProgramWindows::isRemovableDrive(const QString &path) const
{
    return DriveInfo::isRemovable(path);
}

bool TProgramWindows::askKeptCopyKey(const QString &prompt, QString &key) const
{
    // The same masked dialog as the book's own password.
    return TPasswordDlg::Ask(prompt, key);
}

int TProgramWindows::message(const QString &text, MsgDlgType type, MsgDlgButtons buttons) const
{
    return MessageDlg(text, type, buttons);
}

bool TProgramWindows::askText(const QString &caption, const QString &prompt, QString &value) const
{
    return InputQuery(caption, prompt, value);
}

QString TProgramWindows::askFolder(const QString &title, const QString &startFolder) const
{
    return AskForFolder(title, startFolder);
}

void TProgramWindows::showError(const QString &text) const
{
    ShowExceptionBox(text);
}

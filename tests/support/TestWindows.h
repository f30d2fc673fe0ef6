#pragma once

#include <functional>

#include <QString>

#include "engine/EngineWindows.h"
#include "engine/WorkProgress.h"
#include "platform/prompt/Messages.h"

class Database;

// The windows a test hands its session: the answers the test sets, the
// rest as base answers them (the windows that show nothing unless the test
// hands the program's dialogs, DialogWindows.h, or the program's own), and
// the messages, the line of text, the folder and the error box as the
// program shows them (platform/prompt/Messages.h), so that the test's
// DialogScript answers them. Lives as long as the module it is handed to;
// scripted() serves a test that sets no answer of its own.
//
//     TestWindows windows;
//     windows.password = [](const QString &, QString &typed) { typed = "key"; return true; };
//     dm.SetWindows(windows);
class TestWindows : public TEngineWindows
{
public:
    const TEngineWindows *base = &TEngineWindows::none();

    std::function<bool(const QString &prompt, QString &password)> password;
    // The holiday check after an opening is skipped (its question and
    // calendar are the dialogs' tests').
    bool skipHolidayCheck = false;
    std::function<qint64(const QString &path)> room;
    std::function<TKeptEdits(const QString &file, const QString &mark)> keepLines;
    // An archive's questions and refusals, and whether a drive takes
    // removable media.
    std::function<bool(ArchiveMessageKind kind, ArchiveButtons buttons, const QString &text)> archive;
    std::function<bool(const QString &path)> removable;

    std::unique_ptr<WorkProgressWindow> progressWindow(const QString &caption) const override
    {
        return base->progressWindow(caption);
    }
    int askMissingHolidays(const QList<int> &years, bool oneYear, int &chosenYear) const override
    {
        return base->askMissingHolidays(years, oneYear, chosenYear);
    }
    void showHolidayCalendar(Database &db, int year, TBookData *book) const override
    {
        base->showHolidayCalendar(db, year, book);
    }
    ReconcileAction askReconcile(ClientDataSet &dataSet, UpdateKind kind, const ReconcileError &error) const override
    {
        return base->askReconcile(dataSet, kind, error);
    }
    bool askDataPassword(const QString &prompt, bool masked, QString &typed) const override
    {
        return password ? password(prompt, typed) : base->askDataPassword(prompt, masked, typed);
    }
    void checkHolidays(TDatModSql &queryModule, int year) const override
    {
        if (!skipHolidayCheck)
            base->checkHolidays(queryModule, year);
    }
    qint64 freeBytes(const QString &path) const override { return room ? room(path) : base->freeBytes(path); }
    TKeptEdits keepTypedLines(const TBook &book, const QString &file, const QString &mark) const override
    {
        return keepLines ? keepLines(file, mark) : base->keepTypedLines(book, file, mark);
    }
    bool askArchive(ArchiveMessageKind kind, ArchiveButtons buttons, const QString &text) const override
    {
        return archive ? archive(kind, buttons, text) : base->askArchive(kind, buttons, text);
    }
    bool isRemovableDrive(const QString &path) const override
    {
        return removable ? removable(path) : base->isRemovableDrive(path);
    }
    // The program asks a kept copy's key in the dialog of the data password,
    // and the test's password answers it there too.
    bool askKeptCopyKey(const QString &prompt, QString &key) const override
    {
        return password ? password(prompt, key) : base->askKeptCopyKey(prompt, key);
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

    static const TestWindows &scripted()
    {
        static const TestWindows windows;
        return windows;
    }
};

#pragma once

#include <functional>

#include <QString>

#include "engine/EngineWindows.h"
#include "engine/WorkProgress.h"

class Database;

// The windows a test hands its data module: the answers the test sets, the
// rest as base answers them (every module's windows unless the test hands
// the program's dialogs or the program's own). Lives as long as the module
// it is handed to.
//
//     TestWindows windows;
//     windows.password = [](const QString &, QString &typed) { typed = "key"; return true; };
//     dm.SetWindows(windows);
class TestWindows : public TEngineWindows
{
public:
    const TEngineWindows *base = &TEngineWindows::none();

    std::function<bool(TDatMod &)> firstBook;
    std::function<void(TDatMod &)> chooser;
    std::function<bool(const QString &prompt, QString &password)> password;
    // The holiday check after an opening is skipped (its question and
    // calendar are the dialogs' tests').
    bool skipHolidayCheck = false;
    std::function<qint64(const QString &path)> room;
    std::function<int(const QString &file)> keepLines;

    std::unique_ptr<WorkProgressWindow> progressWindow(const QString &caption) const override
    {
        return base->progressWindow(caption);
    }
    int askMissingHolidays(const QList<int> &years, bool oneYear, int &chosenYear) const override
    {
        return base->askMissingHolidays(years, oneYear, chosenYear);
    }
    void showHolidayCalendar(Database &db, int year, TDatMod *dm) const override
    {
        base->showHolidayCalendar(db, year, dm);
    }
    ReconcileAction askReconcile(ClientDataSet &dataSet, UpdateKind kind, const ReconcileError &error) const override
    {
        return base->askReconcile(dataSet, kind, error);
    }
    bool startFirstBook(TDatMod &dm) const override { return firstBook ? firstBook(dm) : base->startFirstBook(dm); }
    void chooseBook(TDatMod &dm) const override { chooser ? chooser(dm) : base->chooseBook(dm); }
    bool askDataPassword(TDatMod &dm, const QString &prompt, QString &typed) const override
    {
        return password ? password(prompt, typed) : base->askDataPassword(dm, prompt, typed);
    }
    void checkHolidays(TDatModSql &queryModule, int year) const override
    {
        if (!skipHolidayCheck)
            base->checkHolidays(queryModule, year);
    }
    qint64 freeBytes(const QString &path) const override { return room ? room(path) : base->freeBytes(path); }
    int keepTypedLines(TDatMod &dm, const QString &file) const override
    {
        return keepLines ? keepLines(file) : base->keepTypedLines(dm, file);
    }
};

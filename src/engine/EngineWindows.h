#pragma once

#include <memory>

#include <QList>

class ClientDataSet;
class Database;
class QString;
class TDatMod;
class WorkProgressWindow;
enum class ReconcileAction;
enum class UpdateKind;
struct ReconcileError;

// The windows the engine opens in the middle of its work: the bar of long
// work, the question of the years without holidays and the holiday calendar
// after a book opens, and the reconcile of a journal row a save could not
// write. The engine has no widgets of its own: whoever makes a data module
// hands it the windows to ask through (the program hands its dialogs), and
// the engine's routines that work outside a module are handed them by their
// caller. These, the ones every module starts with, show nothing and give the
// cautious answer: a cancel, no calendar, a stopped save.
class TEngineWindows
{
public:
    virtual ~TEngineWindows() = default;

    // The window of a bar under caption; none, nothing is shown.
    virtual std::unique_ptr<WorkProgressWindow> progressWindow(const QString &caption) const;
    // The years without holidays: the dialog's result (mrYes, mrNo, mrCancel)
    // and the year chosen in it. oneYear: the dialog speaks of this year only.
    virtual int askMissingHolidays(const QList<int> &years, bool oneYear, int &chosenYear) const;
    // The holiday calendar on a book, showing and setting up the year; its
    // saves go through dm (null for a query module on a bare database).
    virtual void showHolidayCalendar(Database &db, int year, TDatMod *dm) const;
    // A journal row the save could not write, put to the user.
    virtual ReconcileAction askReconcile(ClientDataSet &dataSet, UpdateKind kind, const ReconcileError &error) const;

    // The windows that show nothing.
    static const TEngineWindows &none();
};

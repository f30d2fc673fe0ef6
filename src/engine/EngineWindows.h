#pragma once

#include <memory>

#include <QList>
#include <QtGlobal>

class ClientDataSet;
class Database;
class QString;
class TDatMod;
class TDatModSql;
class WorkProgressWindow;
enum class ReconcileAction;
enum class UpdateKind;
struct ReconcileError;

// Everything the engine asks of the program in the middle of its work: the
// bar of long work, the question of the years without holidays and the
// holiday calendar after a book opens, the reconcile of a journal row a save
// could not write, and what the session asks when it opens and lets go of a
// book (the first book, the chooser, the data password, the holiday check,
// the room on a drive, the lines typed kept from a damaged book). The engine has no widgets of its own: whoever makes a data module
// hands it the windows to ask through (the program hands its dialogs and
// answers, a test its own), and the engine's routines that work outside a
// module are handed them by their caller. These, the ones every module starts
// with, show nothing and give the cautious answer: a cancel, no calendar, a
// stopped save, no first book, no chooser, no lines kept; the
// password is asked in the platform's input box, the holidays checked by the
// query module and the room read from the drive.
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

    // The first start (no book registered yet): base folder, start choice
    // and new book (or conversion). True on success; the book is then
    // pointed at (TDatMod::OpenDataFolder).
    virtual bool startFirstBook(TDatMod &dm) const;
    // The chooser of several books at start-up; opens the chosen book itself
    // (none open after it: the start-up was cancelled).
    virtual void chooseBook(TDatMod &dm) const;
    // The data password of the book dm opens: shows prompt (masked as dm
    // says), gives the typed text; false when cancelled.
    virtual bool askDataPassword(TDatMod &dm, const QString &prompt, QString &password) const;
    // This year's holiday check after a book opens, by the book's query module.
    virtual void checkHolidays(TDatModSql &queryModule, int year) const;
    // The room left on the drive of path, in bytes (negative: unknown).
    virtual qint64 freeBytes(const QString &path) const;
    // Writes the journal lines typed on dm's book and not yet in it (the
    // journal data set's new and changed lines) into file, in the program's
    // own exchange format, so that they can be imported into the book once it
    // is restored; the number of lines written (0: none, and no file). A file
    // that cannot be written throws Exception with the reason in Japanese.
    virtual int keepTypedLines(TDatMod &dm, const QString &file) const;

    // The windows that show nothing.
    static const TEngineWindows &none();
};

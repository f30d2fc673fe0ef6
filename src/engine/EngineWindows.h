#pragma once

#include <memory>

#include <QList>
#include <QtGlobal>

#include "engine/KeptLines.h"
#include "platform/prompt/MessageKinds.h"

class ClientDataSet;
class Database;
class QString;
class TBookData;
struct TBook;
class TDatModSql;
class WorkProgressWindow;
enum class ReconcileAction;
enum class UpdateKind;
struct ReconcileError;

// What an archive's message is, and the buttons it offers.
enum class ArchiveMessageKind { Confirmation, Information, Error };
enum class ArchiveButtons { YesNo, OkCancel, Ok };

// Everything the engine asks of the program in the middle of its work: the
// bar of long work, the question of the years without holidays and the
// holiday calendar after a book opens, the reconcile of a journal row a save
// could not write, what the session asks when it opens and lets go of a book
// (the data password, the holiday check, the room on a drive, the lines typed kept from a damaged
// book), what an archive asks while it is written or read (its questions and
// refusals, whether a drive takes removable media) and the key of a kept copy
// no known password opens. The engine has no widgets of its own: whoever
// makes a session hands it the windows to ask through (the program its
// own, app/ProgramWindows.h; a test its own), and the engine's routines that
// work outside a session are handed them by their caller.
//
// Every question is the implementer's to answer: a question added here is a
// compile error in each class that answers them until it answers it too.
class TEngineWindows
{
public:
    virtual ~TEngineWindows() = default;

    // The window of a bar under caption; null: nothing is shown.
    virtual std::unique_ptr<WorkProgressWindow> progressWindow(const QString &caption) const = 0;
    // The years without holidays: the dialog's result (mrYes, mrNo, mrCancel)
    // and the year chosen in it. oneYear: the dialog speaks of this year only.
    virtual int askMissingHolidays(const QList<int> &years, bool oneYear, int &chosenYear) const = 0;
    // The holiday calendar on a book, showing and setting up the year; its
    // saves go through dm (null for a query module on a bare database).
    virtual void showHolidayCalendar(Database &db, int year, TBookData *book) const = 0;
    // A journal row the save could not write, put to the user.
    virtual ReconcileAction askReconcile(ClientDataSet &dataSet, UpdateKind kind, const ReconcileError &error) const = 0;

    // A data password: shows prompt (what is typed hidden when masked),
    // gives the typed text; false when cancelled.
    virtual bool askDataPassword(const QString &prompt, bool masked, QString &password) const = 0;
    // This year's holiday check after a book opens, by the book's query module.
    virtual void checkHolidays(TDatModSql &queryModule, int year) const = 0;
    // The room left on the drive of path, in bytes (negative: unknown).
    virtual qint64 freeBytes(const QString &path) const = 0;
    // Writes what was done to the journal lines of dm's book and not saved
    // (the journal data set's new, changed and deleted lines) into file, in
    // the program's own exchange format under mark (KeptLines.h), so that it
    // can be imported into the book once it is mended or restored; what was
    // kept (none: no file). A file that cannot be written throws Exception
    // with the reason in Japanese.
    virtual TKeptEdits keepTypedLines(const TBook &book, const QString &file, const QString &mark) const = 0;

    // A question or refusal of an archive being written or read (a folder to
    // make, a file to overwrite, the next medium, an archive it cannot
    // take): true for Yes or OK, false for No or Cancel.
    virtual bool askArchive(ArchiveMessageKind kind, ArchiveButtons buttons, const QString &text) const = 0;
    // Whether the drive of path takes removable media, which an archive is
    // written to in volumes and read from with the medium asked for.
    virtual bool isRemovableDrive(const QString &path) const = 0;
    // The key of a kept copy of the book that none of the keys known opens
    // (the password of an earlier change), asked with prompt; false when
    // cancelled.
    virtual bool askKeptCopyKey(const QString &prompt, QString &key) const = 0;

    // A message, or a question put with buttons (MsgDlgBtn combined): the
    // button pressed (mrOk, mrYes, mrNo, mrCancel...).
    virtual int message(const QString &text, MsgDlgType type, MsgDlgButtons buttons) const = 0;
    // A line of text asked under caption with prompt: true and the text in
    // value after OK, false (value kept) when cancelled.
    virtual bool askText(const QString &caption, const QString &prompt, QString &value) const = 0;
    // A folder asked with title, starting at startFolder: the folder chosen,
    // empty when cancelled.
    virtual QString askFolder(const QString &title, const QString &startFolder) const = 0;
    // The error that ended a piece of work, in the box of an unexpected error.
    virtual void showError(const QString &text) const = 0;

    // The windows that show nothing, for work no person watches and that is
    // handed them by name (a throwaway unpack, a comparison, a book made to
    // be read): no bar, no calendar, no dialog, no box, no message; each
    // question gets the cautious answer (a cancel, a stopped save, no
    // password, no lines kept, No to every archive's question, no key, the
    // answer closing a message's window gives:
    // キャンセル, else いいえ, else OK), a drive is taken as fixed (no one is
    // there to change its medium), the holidays are checked by the query
    // module and the room is read from the drive. Nothing falls back on
    // them: whoever asks is handed the windows to ask through.
    static const TEngineWindows &none();
};

#pragma once

#include <memory>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "engine/Book.h"
#include "engine/BookData.h"
#include "engine/BookHolder.h"
#include "engine/BookOpener.h"
#include "session/BookGenerations.h"
#include "session/BookPassword.h"
#include "session/CrashCheck.h"
#include "session/DatModLock.h"
#include "session/WorkFolder.h"
#include "platform/db/Database.h"

class TEngineWindows;
class TDatModSql;
class TMyMemIniFile;
class TMyRegistryIniFile;

// What the repair at an opening came to. Used as a truth value, whether it
// ran to its end.
struct TBookRepair
{
    enum class Outcome {
        Done,
        // Stopped early (another process has the book, an error said): the
        // book opens all the same.
        StoppedEarly,
        SchemaUpgradeFailed, // said; the book is not opened
        DamagedBookRefused,  // said; the book is not opened
    };
    Outcome outcome = Outcome::StoppedEarly;
    // After a session that did not end, the rest of the check runs aside of
    // the shown book (TBookCheckRun), started by the log-in.
    bool checkAside = false;

    explicit operator bool() const { return outcome == Outcome::Done; }
    // Whether the book must not be opened.
    bool refusesBook() const
    {
        return outcome == Outcome::SchemaUpgradeFailed || outcome == Outcome::DamagedBookRefused;
    }
};

// What the start-up opening came to. Used as a truth value, false when it
// failed (said).
struct TStartupOpening
{
    bool ran = false;
    // The user ended the start-up without a book (the first-book steps or
    // the chooser closed without one): that failed in nothing.
    bool cancelled = false;

    explicit operator bool() const { return ran; }
};

// The session: the folder, the lock file, the log-in and
// the data password, the opening and closing of a book, its generations and
// restores, and the check after a crash. It owns the book object (TBookData:
// the book's connection, tables, data sets, their wiring, the kept totals,
// the book's parts and its per-book store) for the whole run, and the user's
// settings store. The start-up makes it first and destroys it last, and hands
// on its book (Book()); a test makes its own.
//
// It opens a book (check the folder, log in with the data password, repair,
// open the book object's tables, read the per-book settings into the book's
// values), flushes it (TBookData::Flush) and closes it, writing an automatic
// backup generation. Pages read and write the book object they are handed
// (TBook::data); only what opens, closes, backs up or restores books asks
// the session.
//
// Opening a book from its folder, as the book management does it:
//     QString folder = ...;
//     const bool open = dm.OpenDataFolder(name, folder) && dm.LoginAndOpen();
// or dm.OpenBook(name, folder), which does the same and says why the book
// did not open.
//
// Lock file: while a book is pointed at or open, the session holds a shared flock
// on "PomuZenitData.lck" in the book folder; the repair at every opening runs
// only when it can make that lock exclusive (no other process has the book).
class TDatMod : public QObject, public TBookOpener, private TBookHolder
{
    Q_OBJECT

    // Made first and freed last: the user's settings store, which the book's
    // parts are handed, and the book object.
    std::unique_ptr<TMyRegistryIniFile> m_userIni;
    TBookData m_data;
    // The work folder of the run.
    TWorkFolder m_workFolder;

public:
    // windows: what the session and the book ask the user through.
    explicit TDatMod(const TEngineWindows &windows, QObject *parent = nullptr);
    ~TDatMod() override;

    // The book object of the session: the book's connection, tables, data
    // sets and what it carries besides them. The session points it at the
    // book it opens and closes it; it is there, closed, while no book is.
    TBookData &bookData() override { return m_data; }
    const TBookData &bookData() const { return m_data; }

    // ---- state ------------------------------------------------------------

    // Whether a book folder is pointed at with its database open (the last
    // folder opening reached it, and no failed flush lost it since).
    bool folderReady() const override { return FolderReady; }
    // The folder and the name of the open (or pointed-at) book.
    QString dataFolder() const override { return DataFolder; }
    QString bookName() const override { return BookName; }
    // The book list renamed the book from to to: the open book keeps its new
    // name too, so that its next backup is labelled right.
    void bookRenamed(const QString &from, const QString &to) override;
    // The book failed its integrity check or the engine reported damage in
    // this session: its automatic backup is kept apart from the good
    // generations, and the next opening checks it.
    bool bookDamaged() const { return BookDamaged; }
    // Whether the password dialog hides what is typed (the first entry of a
    // new password is shown).
    bool passwordMasked() const override { return m_password.passwordMasked(); }
    // The program's start-up claims each book it opens for the user
    // (TDatModLock::claimForUser): a second copy of the program that missed
    // the single-instance guard is refused the book instead of opening it
    // beside the first. Other processes sharing the book claim nothing.
    void setClaimsBookForUser(bool claims) { ClaimsBookForUser = claims; }

    // ---- operations -------------------------------------------------------

    // The start of a run, before the start-up (app/Startup.h) decides what
    // opens: no book open, and what an earlier run left behind in the user's
    // settings, the temporary folder and (with a book registered) the
    // generation folder removed and said. The registered books, by name.
    QStringList BeginStartup();
    // The start-up opening of the book the start-up chose: name, registered
    // in folder, pointed at (a moved folder offered to pick) and logged in.
    // The window treats a book as open when the opening ran, folderReady()
    // and DataOpen; an error is said and the opening did not run.
    TStartupOpening OpenAtStartup(const QString &name, const QString &folder);
    // Points the module at a book folder: checks it (offering to pick a moved
    // folder, and to store the correction, which is then handed back in folder),
    // takes the shared lock and opens the database. True when the folder is
    // ready (folderReady()).
    bool OpenDataFolder(const QString &name, QString &folder, bool skipTableCheck = false) override;
    // Logs in (asking the data password when the book has one), repairs, opens
    // the tables and reads the book's settings; true when the book is open,
    // otherwise why not.
    TBookOpening LoginAndOpen() override;
    // OpenDataFolder, then LoginAndOpen when the folder is ready.
    TBookOpening OpenBook(const QString &name, QString &folder);
    // Closes every data set of the book and the database; client data sets stay
    // open. The per-book store is flushed and freed. removePasswords forgets the
    // data password, so the next log-in asks for it again. A check of the
    // book still running aside is waited for and settled first (its verdict
    // decides what a close may write of the book).
    void CloseData(bool removePasswords) override;
    // Opens the database and every table, the other data sets that were open,
    // and makes the per-book store. exclusive is accepted for the callers' sake;
    // exclusion between processes is the lock file's.
    void OpenData(bool exclusive);
    // Closes the book (passwords removed), writes the automatic backup
    // generation when asked, and lets go of the book folder. A generation
    // that could not be written is said, or with backUpFailure handed back
    // there unsaid.
    void CloseAndBackUp(bool writeBackUp, QString *backUpFailure = nullptr) override;
    // What work cut short left behind removed and finished, the integrity
    // check after an unclean end (the schema's records, quick_check and every
    // row read; a damaged book is archived as found and mended when the
    // damage is proven to lie in what the program derives from the lines),
    // schema upgrade, duplicate category check and the missing indexes made
    // again of the book in folder; stopped early when another process has
    // the book or the check fails. A book the check finds damaged and that
    // is not so mended is refused (DamagedBookRefused), as is one that cannot
    // be upgraded; otherwise the book opens either way. After a session that
    // did not end (the lock file still says open) only the schema's records
    // are read here: the rest of the check runs aside of the shown book
    // (checkAside), started by the log-in (TBookCheckRun), and the kept
    // totals are not used until it has ended. Each repair is one run of
    // TOpeningRepair (OpeningRepair.h).
    TBookRepair RepairDataFiles(const QString &folder);
    // The check after a crash of the book (CrashCheck.h): whether the check
    // aside of the shown book still runs (running()) or its verdict is still
    // to be settled (unsettled(): it runs, or its end waits for the window to
    // take it up, a verdict of damage then taking the book away for its
    // mend), letting a check held back (TCrashCheck::CheckStartsWhenIdle)
    // read now as it would at the window's first idle moment (letRead()),
    // and settleForSave(), which waits for the check aside of the book,
    // under its bar, and settles what it found, as its end does when the
    // event loop takes it up: a sound book
    // goes on, its kept totals made again should they differ from its lines;
    // a damaged one is let go without anything more written into it (its
    // backup at close kept apart from the generations, the next opening
    // checking it first, the journal lines typed and not saved kept in a
    // file, TEngineWindows::keepTypedLines), archived as found and what the
    // program derives from its lines made again when that is the damage, and
    // shown again when that mends it (the file of the lines typed then stays,
    // and the message names it, unless a save waits to write them into the
    // book mended), refused with how to restore it otherwise. A save calls it
    // before it writes. Closed or left for another book before the verdict,
    // a book whose damage lies in what is derived alone is mended as its
    // next opening would mend it. False when the book was found damaged and
    // let go; true also when no check ran.
    //
    // Until the verdict, whatever writes into the book waits for it first
    // under the same bar, and the figures that read the totals the book
    // keeps of its journal wait for it rather than add up every line; while
    // nobody waits, the check gives way to the window's answers to the user.
    // Damage the window's own reading meets while the book is shown (a page
    // reading a damaged row) is taken up the same way, once, when the window
    // is free: the check aside is stopped, and the book checked again at once.
    // saysDamageMet(): whether damage the window's reading met is about to
    // be said (by the session, once): whoever caught the error says nothing
    // of it.
    TCrashCheck &crashCheck() { return *m_crashCheck; }
    // The parent folder of new books.
    QString GetDataPlace() override;
    // The folder of the automatic generations ("BackUp"/"BackUpPlace", else
    // "AutoBackUp" in the place of new books).
    QString AutoBackUpFolder();
    // How many automatic generations are kept ("BackUp"/"AutoBackUpCount").
    int AutoBackUpCount();
    // The generation the last advice to restore named, while it is there and
    // no book has opened since: the restore starts at it (BookGenerations.h).
    QString advisedRestore() const override { return m_generations.advisedRestore(); }
    // The book on this module, its query module and what it owns, as every
    // part is handed it.
    TBook Book();
    // The user's settings store the module reads its books and places from
    // (made by the module when there was none).
    TMyRegistryIniFile *UserIni() const override;
    // The program's start and its close each write the user's settings and
    // the open book's once: while held (the calls nest), their changes stay
    // in memory, the store of a book opened meanwhile included, and the last
    // release writes each store whose text changed. What could not be
    // written comes back in the user's words (empty when everything was);
    // that store keeps its text in memory and tries again at its next write
    // without a word.
    void HoldSettingsWrites();
    QString ReleaseSettingsWrites();
    // The data password of the logged-in book (BookPassword.h): whether it
    // has one, the key it was opened with.
    const TBookPassword &password() const { return m_password; }
    // Asks a data password with the prompt through the windows; false when
    // cancelled.
    bool AskDataPassword(const QString &prompt, QString &password) override
    {
        return m_password.AskDataPassword(prompt, password);
    }
    // A password the user gave for the book about to be opened (a restored
    // one, checked with it): the log-in tries it before asking.
    void RememberDataPassword(const QString &password) override { m_password.RememberDataPassword(password); }
    // Sets, changes or removes the data password of the open book
    // (TBookPassword::ChangeDataPassword): the book stays closed, and the
    // caller logs in again.
    bool ChangeDataPassword() override { return m_password.ChangeDataPassword(); }
    // Reads the per-book settings into the book's values (the lock date
    // also into the journal data sets) and runs the after-open hooks.
    void ApplyBookSettings();
    // Writes the automatic backup generation of the closed book (a damaged
    // book's archive apart from the generations, as also with asDamaged);
    // false when it failed, and the user told, or the reason handed back in
    // *failure when given.
    bool WriteAutoBackUp(bool asDamaged = false, QString *failure = nullptr) override
    {
        return m_generations.WriteAutoBackUp(asDamaged, failure);
    }
    // The table flush, whether or not anything changed: the book closes and
    // reopens every data set and recreates the per-book store
    // (TBookData::Reopen; TBookData::Flush when something changed).
    void FlushTables();

    // ---- what the session asks of the program ------------------------------

    // The windows the engine asks through (progress, holidays, a journal row
    // the save refused, the first book, the chooser, the data password, the
    // schema upgrade, the room on a drive, the lines typed kept from a
    // damaged book, every message); first those it was made with.
    void SetWindows(const TEngineWindows &windows)
    {
        m_windows = &windows;
        m_data.SetWindows(windows);
    }
    const TEngineWindows &Windows() const override { return *m_windows; }

    // Puts text in the main window's caption ("自動バックアップ中", "オフライン").
    void setCaption(const QString &text) override;

signals:
    // The main window's caption text.
    void captionText(const QString &text);
    // After the book's values are read: caption and page arrangement.
    void bookShown();
    // The book could not be reopened after a failed flush and counts as closed
    // (the window shows the management page alone).
    void bookLost();
    // The shown book is about to be let go, found damaged: what is being
    // typed goes into its data sets now, while they can still take it (and
    // the lines typed be kept).
    void bookAboutToGo();

private:
    // The parts the session holds or runs, working on its book and state.
    friend class TBookGenerations;
    friend class TBookPassword;
    friend class TOpeningRepair;

    // What the book asks of the session that opened it.
    bool finishBookCheck() override;
    bool saysDamageMet() const override;
    bool settingsHeld() const override;
    [[noreturn]] void bookLostAtFlush(const std::exception &cause, bool written, bool busy) override;
    // Hands the book what it reopens itself with at a flush: its file, its
    // folder and the data password of the log-in.
    void handBookItsOpening();

    // What the check after a crash is handed of the session.
    class CrashCheckSide;

    // Checks the folder and the book database; shows the failure.
    bool CheckDataFolder(const QString &folder, bool skipTableCheck);
    // Says that the book file at path has no bytes; true then (the file is
    // damaged, and no folder setting mends that).
    bool ReportEmptyBookFile(const QString &path);
    // Whether the book folder takes new files and the book file and its
    // settings file writes; false after saying which, naming it.
    bool CheckBookWritable(const QString &folder);
    // Says what finishing work cut short came to (said), then names the
    // leftovers that could not be removed.
    void SayLeftovers(const QStringList &stuck, const QStringList &said = {});
    // CloseData without waiting for the check (the flush closes and reopens
    // the connection under it).
    void closeBook(bool removePasswords);
    // Closes everything without posting pending edits and without failing:
    // the way out when the orderly close could not finish.
    void abandonBook(bool removePasswords);
    // Marks the book of the lock as closed cleanly (or damaged), as a log-out
    // does, when this run marked it open and no other process has it open;
    // before the lock is let go for another book.
    void markLeftBook(bool damageSeen);
    void openDatabase();
    QString databasePath(const QString &folder) const;

    // The session's state the accessors above read (named as the session
    // has always named it).
    bool FolderReady = false;
    QString DataFolder;
    QString BookName;
    bool BookDamaged = false;
    bool ClaimsBookForUser = false;
    TDatModLock m_lock;
    // The folder whose lock this run marked open at its log-in; empty once
    // it is marked again.
    QString m_markedOpen;
    bool m_bookFileDamaged = false;
    int m_settingsHolds = 0;
    const TEngineWindows *m_windows;
    // The check after a crash, run aside of the shown book, and the damage
    // the window's reading meets, with what it is handed of the session.
    std::unique_ptr<CrashCheckSide> m_crashCheckSide;
    std::unique_ptr<TCrashCheck> m_crashCheck;
    // The data password of the book, and its automatic generations.
    TBookPassword m_password;
    TBookGenerations m_generations;
};

// An engine error's own text.
QString ErrorText(const std::exception &e);

// Whether the rows of the check of a book tell of damage (anything but the
// single row "ok").
bool BookFoundDamaged(const QStringList &quickCheck);

// The caption of the bar over the indexes an opening makes for a book that
// lacks them (one of an earlier version, or one whose index was dropped).
QString MissingIndexesCaption();

#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include "engine/KeptLines.h"
#include "platform/db/Database.h"

class TBookCheckRun;
class TBookData;
class TEngineWindows;
class TMasterTotalsFreshSum;
struct TBookCheckVerdict;

// What the check after a crash needs of the session it works for: the book
// it points at and its connection, the mark of damage and the lock file's
// record, the kept copies of a damaged book, letting go of the book and
// opening it again, and telling the window. The session hands one at the
// check's construction; a test may hand its own.
class TCrashCheckSession
{
public:
    virtual ~TCrashCheckSession() = default;

    // The book object, its connection and whether the book is open.
    virtual TBookData &bookData() = 0;
    // The windows the engine asks through.
    virtual const TEngineWindows &windows() const = 0;
    // The database file, the name and the data password of the book pointed
    // at (name empty when none is).
    virtual QString bookFile() const = 0;
    virtual QString bookName() const = 0;
    virtual QString bookKey() const = 0;
    // Whether the book was found damaged in this session (its backup then
    // kept apart from the generations), and setting it so.
    virtual bool bookDamaged() const = 0;
    virtual void setBookDamaged(bool damaged) = 0;
    // The lock file says damaged, or open again (the book mended), when no
    // other process has the book.
    virtual void markBookDamaged() = 0;
    virtual void markBookOpen() = 0;
    // The book archived as it is beside the generations; false when that
    // failed, said unless failure is given, which then gets the reason.
    virtual bool writeDamagedBackUp(QString *failure) = 0;
    // The folder of the automatic backups.
    virtual QString autoBackUpFolder() = 0;
    // How to bring the book back from a backup (TBookGenerations::RestoreAdvice),
    // the bar of its comparison up barAfterMs into it (-1: the bar's own
    // time).
    virtual QString restoreAdvice(int barAfterMs) = 0;
    // What was done to the journal lines and not saved written into file
    // under mark (TEngineWindows::keepTypedLines); what was kept.
    virtual TKeptEdits keepTypedLines(const QString &file, const QString &mark) = 0;
    // Lets go of the book without writing into it.
    virtual void letGoOfBook() = 0;
    // Logs in to the book again with the whole check before it; whether it
    // opened.
    virtual bool openBookAgain() = 0;
    // What the window is told (the session's signals of the same names).
    virtual void checkWaitBegins() = 0;
    virtual void checkWaitEnded(bool bookGoes) = 0;
    virtual void bookAboutToGo() = 0;
    virtual void bookLost() = 0;
};

// What a check that let go of a damaged book asks of the repair at the
// opening it causes (taken once).
struct TCheckBeforeShowing
{
    // Check the book before it is shown, whatever its lock file says.
    bool asked = false;
    // What the check aside found: the book is not read a second time
    // before its mend.
    QStringList found;
};

// The session's check of a book after an unclean end, run aside of the
// shown book (TBookCheckRun), and of damage the window's own reading meets:
// what waits for the verdict and how, and what a verdict of damage does with
// the book and with what the user typed (TDatMod::crashCheck says it for
// the session's callers, who reach it there). The session owns one for its whole life.
class TCrashCheck : public QObject
{
public:
    explicit TCrashCheck(TCrashCheckSession &session);
    ~TCrashCheck() override;

    // A log-in begins: damage met in an earlier opening is not this one's
    // to say.
    void openingBegins() { ++m_bookSession; }
    // What the repair of this opening is to check (see TCheckBeforeShowing).
    TCheckBeforeShowing takeCheckBeforeShowing();
    // The check aside of the shown book, started once the repair is done;
    // whenIdle: it starts reading at the window's first idle moment
    // (CheckStartsWhenIdle), otherwise once something waits.
    void start(bool whenIdle);
    // Whether the session's check aside starts reading at the window's first
    // idle moment after the book is shown (as it does), or only once
    // something waits for its verdict (tests, to meet the book shown before
    // the check has read it, however fast their machine).
    static bool CheckStartsWhenIdle;
    // The check let go of: stopped when it still runs, nothing waiting for it.
    void drop();
    // Whether the check aside still runs.
    bool running() const;
    // Whether its verdict is still to be settled (it runs, or its end waits
    // to be taken up).
    bool unsettled() const { return m_check != nullptr; }
    // The check held back until something waits starts reading now.
    void letRead();
    // Waits for the verdict under the check's bar and settles it (see
    // TDatMod::crashCheck); bookShown: the book is shown, and is opened
    // again with the check before it rather than only let go and told.
    bool settle(bool bookShown);
    // The same for a save of the lines typed: a book mended on the way is
    // shown again and the save writes them into it.
    bool settleForSave();
    // The book's connection met damage (Database::setOnDamage).
    void damageMet();
    // Whether damage the window's reading met is about to be said.
    bool saysDamageMet() const { return m_damagePending; }
    // The message for a book the engine or the check found damaged, with the
    // engine's findings shortened as the detail under it; linesDamaged false:
    // the damage lay in what is derived from the lines alone, and no restore
    // is advised. adviceBarAfterMs: how soon the bar of the advice's
    // comparison comes up (0: at once, the user waiting under a bar until
    // now; -1: the bar's own time).
    void sayDamaged(const QString &databaseFile, const QStringList &findings, const QString &more = QString(),
                    bool linesDamaged = true, int adviceBarAfterMs = -1);
    // A book the opening's own reading found damaged, before that is said:
    // the lock file says damaged and the book is archived as found. What
    // could not be kept, to be said with the damage.
    QString keepFoundDamaged();
    // What the user is told of a damaged book file, where the lines typed
    // and not saved were kept and, when the lines are damaged, how to
    // restore the book and what the restore loses.
    QString damagedBookText(const QString &databaseFile, bool linesDamaged = true, int adviceBarAfterMs = -1) const;
    // What the message of a book mended after damage says of the lines typed
    // and not saved: where they were kept, unless a save waits to write them
    // into the book mended. Said once: keptLinesSaid() once its message has
    // been answered.
    QString mendedBookNote();
    // The message that named the file of kept lines has been answered: the
    // next opening need not name it (OwedNotes.h).
    void keptLinesSaid();
    // How soon the bar of work done on a shown book found damaged comes up
    // (WorkProgress's showAfterMs): the user has waited since the book was
    // let go, with nothing on the window, and the bar comes a moment after
    // that, however long the letting go and the opening again took; -1
    // (the bar's own time) when no such book is away.
    int barAfterMs() const;
    // The mend of the book said once its message has been answered: the
    // message recorded first, so that a kill while it is up leaves the next
    // opening to say it (OwedNotes.h).
    void sayMended(const QString &keptAsFound, const QString &more = QString());

private:
    // The check's end as the event loop brings it.
    void takeUp(quint64 serial);
    // The verdict, waited for under the check's bar at full speed.
    TBookCheckVerdict waitForVerdict();
    // At the end of a wait under the check's bar: whether the shown book
    // was found damaged and is about to be let go for its mend.
    bool bookGoesAfterTheWait() const;
    // wait, under the check's bar unless a wait shows it already.
    template<class Wait>
    auto underTheBar(Wait wait);
    // Whether the window is inside something a book let go of would pull
    // out from under it (a dialog, a transaction, a wait for the verdict).
    bool windowIsBusy() const;
    // What the book's connection does on the locked book while the check
    // aside runs (Database::setWriterHold).
    Database::WriterHold holdForTheCheck() const;
    // Before the book's connection writes while the check runs: waits for
    // the verdict under its bar; refuses a damaged book's write.
    void awaitCheckBeforeWrite();
    // The kept totals asked for on db while the check runs
    // (TKeptTotalsTrust::setComparisonWaiter).
    void awaitCheckForFigures(Database &db);
    // The journal's fresh sum for the figures asked on db while the check
    // runs (TKeptTotalsTrust::setJournalSumWaiter): with wait, waited for under
    // the check's bar until the check has read the journal; null when the
    // figures are to wait for the verdict instead (or, without wait, when
    // it is not there yet).
    std::shared_ptr<const TMasterTotalsFreshSum> journalSumForFigures(Database &db, bool wait);
    // Whether figures asked on db now may wait for the check (the window's
    // own connection, outside a write and outside a wait).
    bool figuresMayWait(Database &db) const;
    // A book found damaged under a page that is still working: marked so and
    // kept as found at once, let go once the window is free.
    void holdDamagedBook();
    // A book found damaged while it is closed or left for another: made
    // again when the damage lies in what is derived from the lines alone
    // (said then); false otherwise, with why it was not when it was tried.
    bool mendLeftBook(const QString &file, const CipherSettings &cipher, QString *notMended);
    // A shown book found damaged and let go: opened again with the whole
    // check before it (which mends what can be mended), refused otherwise.
    bool checkAgainOrRefuse(const QString &file, const QStringList &findings);
    // The event loop's taking up of damage met.
    void takeUpDamage(quint64 session);
    // The lines typed and not saved kept in a file beside the damaged book's
    // archive (TEngineWindows::keepTypedLines), and what the damage message
    // says of them.
    void keepTypedLines();
    // The book shown again after damage: the lines kept in a file are said
    // (when the mend's message did not say them), or let go when a save
    // writes them into the book.
    void typedLinesAfterReopen();

    TCrashCheckSession &m_session;
    std::unique_ptr<TBookCheckRun> m_check;
    // The openings of the session so far (a count of the log-ins): damage
    // met in one is not taken up in the next.
    quint64 m_bookSession = 0;
    // What the repair of the opening this check causes is to check.
    TCheckBeforeShowing m_checkBeforeShowing;
    // Tells the check whose end the event loop brings from one started since.
    quint64 m_checkSerial = 0;
    // A settle is waiting for the check's verdict; the progress window's paint
    // lets queued events in, the check's own "ended" among them.
    bool m_settlingCheck = false;
    // That settle is for a book being left or closed, not shown again.
    bool m_leavingBook = false;
    // Something waits for the verdict under the check's bar.
    bool m_awaitingVerdict = false;
    // The window's loop tells the check when it is busy.
    QList<QMetaObject::Connection> m_checkWatch;
    // Damage the window's reading met, to be taken up once it is free.
    bool m_damagePending = false;
    // Where the lines typed were kept while a damaged book is let go, and
    // what the damage message says of them.
    QString m_keptLinesFile;
    TKeptEdits m_keptLines;
    QString m_keptLinesNote;
    // The file of kept lines the next opening names unless its message is
    // answered first.
    QString m_keptLinesOwed;
    // A save waits for the verdict with the lines typed on its page.
    bool m_saveWaits = false;
    // Since when the shown book found damaged is away (invalid: none is).
    QElapsedTimer m_awaySince;
};

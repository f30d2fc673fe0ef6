#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QString>
#include <QStringList>

#include "engine/BookCheck.h"
#include "platform/db/Database.h"

class TMasterTotalsFreshSum;

// What the whole-book check found.
struct TBookCheckVerdict
{
    // The schema's records and the engine's quick check of the pages: "ok"
    // alone when sound (CheckBookIntegrity's rows).
    QStringList pages;
    // The tables with rows the engine cannot read (ReadEveryRow's rows).
    QStringList rows;
    // The rows of the kept totals that differ from a fresh sum of the
    // journal; -1 when they could not be compared (the totals not there).
    int totalsDifferences = -1;
    // The engine refused the book before the check could end (its message).
    QString error;
    // Stopped before it ended: nothing is known.
    bool stopped = false;

    bool sound() const;
    // What was found, one line each, for the detail under a message.
    QString detail() const;
    // The same as the engine said it, for ShortFindings.
    QStringList findings() const;
};

// The whole-book check after a session that did not end (a kill, a crash, a
// power cut), run aside of the window so that the book is shown and answers
// clicks as after a clean end while the check reads it: the schema's
// records, the engine's check of every page, every row of every table, and a
// fresh sum of the journal for the comparison with the totals the book keeps,
// folded into the read of its rows so that the journal is read once. The
// journal comes first, and its sum is handed out as soon as it is added up
// (waitForJournal): figures asked meanwhile are the journal's own, from the
// same read, without waiting for the rest of the check.
//
// The engine reads the book only through a connection, so the check has
// connections of its own, each opened and used on one of its own threads
// (the window's thread keeps the book's connection to itself), and it only
// reads. It keeps out of the way of the window's answers to the user until
// someone waits for its verdict (TCheckStopper's pace, setWindowBusy), and
// from then on runs at full speed. For as long as it runs, one of them holds the book's write lock
// without writing: a save (of this program or of another process) waits in
// the engine until the check has ended, so that nothing is written into a
// book the check may yet find damaged, and the check reads one state of the
// book from end to end. The readers never hold up the window's reads. The
// wait is the check's own length, a fraction of a second on a book of many
// years, and a verdict of damage keeps the writers out until release(), when
// the window has let go of the book.
class TBookCheckRun
{
public:
    // Starts the check of the book file, and returns with the writers held
    // out (unless another writer held the book at that moment: the check's
    // thread then waits for it); the check reads the book once go() is
    // called (or wait()). ended is called on the check's own thread once the
    // verdict is there.
    TBookCheckRun(const QString &databaseFile, const QString &key, const CipherSettings &cipher,
                  std::function<void()> ended);
    // A check still running is stopped; the writers are let in and the
    // threads are waited for.
    ~TBookCheckRun();
    TBookCheckRun(const TBookCheckRun &) = delete;
    TBookCheckRun &operator=(const TBookCheckRun &) = delete;

    QString file() const { return m_file; }
    // Lets the check read the book: the window calls it once it has shown
    // the book, so that the check's reading does not slow down its start.
    void go();
    bool ended() const;
    // Thousandths of the check done.
    int permille() const;
    // Whether the window's thread is answering the user now: the check gives
    // way to it meanwhile, until someone waits for the verdict (hurry()).
    void setWindowBusy(bool busy);
    void hurry();
    // Waits for the verdict, at full speed (hurry()); step is called every
    // few milliseconds meanwhile with permille() (the window's bar).
    TBookCheckVerdict wait(const std::function<void(int permille)> &step = {});
    // Waits, the same way, only until the journal is read: its fresh sum,
    // every line counted as the kept totals count it; null when the journal
    // could not be read whole (the verdict tells why) or the check was
    // stopped.
    std::shared_ptr<const TMasterTotalsFreshSum> waitForJournal(const std::function<void(int permille)> &step = {});
    // The same sum when it is there already, null otherwise.
    std::shared_ptr<const TMasterTotalsFreshSum> journalSum() const;
    // Lets the writers in after a verdict of damage.
    void release();

private:
    void run();
    void readRows(TBookCheckVerdict &verdict);
    void readJournal(Database &db, TBookCheckVerdict &verdict);
    // The journal's read has ended, with its sum or without (null).
    void journalRead(std::shared_ptr<const TMasterTotalsFreshSum> sum);
    // Waits until ready() holds under the mutex, as wait() does.
    void waitUntil(const std::function<bool()> &ready, const std::function<void(int)> &step);
    void finish(const TBookCheckVerdict &verdict);
    bool openGate();
    void holdWriters();

    const QString m_file;
    const QString m_key;
    const CipherSettings m_cipher;
    const qint64 m_fileSize;
    std::function<void()> m_ended;

    TCheckStopper m_stopper;
    std::atomic<qint64> m_pagesRead{0};
    std::atomic<qint64> m_linesRead{0};
    std::atomic<qint64> m_lines{0};

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // The connection that holds the writers out (see the constructor).
    sqlite3 *m_gate = nullptr;
    bool m_holding = false;
    bool m_going = false;
    bool m_done = false;
    bool m_released = false;
    bool m_journalRead = false;
    std::shared_ptr<const TMasterTotalsFreshSum> m_journalSum;
    TBookCheckVerdict m_verdict;
    std::thread m_thread;
};

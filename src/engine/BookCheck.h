#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/db/Database.h"

class TEngineWindows;

// The check of a book after a session that did not close it: the engine's
// quick check of the whole file (opened with the data password key, if any),
// under a progress bar that follows the pages the check has read. While the
// check walks the file's trees, a second thread reads the file once from start
// to end, and the check takes each page only once that sweep has passed it, so
// that the pages come from the disk at its streaming speed rather than one seek
// at a time. Returns the check's rows (at most ten), "ok" alone
// when the book is sound; an engine error throws EDatabaseError.
// With whole, the engine's whole integrity check instead, which also finds an
// index and its table apart (a restored archive is checked so). Before the
// pages, every record of the schema is checked (SchemaRecordProblems); what
// is wrong there comes first in the rows.
QStringList CheckBookIntegrity(const TEngineWindows &windows, const QString &databaseFile, const QString &key,
                               const CipherSettings &cipher = CipherSettings(), bool whole = false);

// The window's say over a check that runs aside of it: its connections,
// which the window's thread may stop, and its pace.
//
// Each connection is known from its opening to its closing, and stop()
// interrupts the statement each is in (the check then ends with the engine's
// SQLITE_INTERRUPT) and every one opened after it.
//
// The check keeps out of the window's way while nobody waits for it: while
// the window's thread is answering the user (between its event loop's waking
// and its next wait, setWindowBusy), each of the check's threads pauses for a
// few milliseconds after every few of its own (breathe()), so that on a
// machine whose cores are all busy the click is answered first. Once someone
// waits for it (hurry()) the check does not pause until nobody waits any
// more (relax()), and it never gives way to other programs: it runs at the
// window's own priority, as a
// thread the system was told to put lower could not be put back by a program
// without privileges.
class TCheckStopper
{
public:
    void add(sqlite3 *db);
    void remove(sqlite3 *db);
    void stop();
    bool stopped() const { return m_stopped.load(); }

    void setWindowBusy(bool busy) { m_windowBusy.store(busy, std::memory_order_relaxed); }
    void hurry() { m_hurried.store(true, std::memory_order_relaxed); }
    // Nobody waits any more (what waited had what it needed): the check
    // gives way to the window again.
    void relax() { m_hurried.store(false, std::memory_order_relaxed); }
    bool hurried() const { return m_hurried.load(std::memory_order_relaxed); }
    // Called by the check's threads between small steps of their work.
    void breathe();

private:
    std::mutex m_mutex;
    std::vector<sqlite3 *> m_handles;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_windowBusy{false};
    std::atomic<bool> m_hurried{false};
};

// CheckBookIntegrity's quick check on a thread other than the window's: no
// bar; the bytes of the book read so far go into read.
QStringList CheckBookPagesAside(const QString &databaseFile, const QString &key, const CipherSettings &cipher,
                                std::atomic<qint64> &read, TCheckStopper &stopper);

// Every record of the book's schema made again, alone, in an empty database:
// a statement the engine cannot read, or one that makes an object of another
// name, kind or table than its record says, is damage the engine's own check
// passes (it reads only as much of a statement as it needs, and takes the
// record's name as it stands), and that a later version of the engine refuses
// the whole book for. One line per damaged record, in Japanese, at most ten;
// empty when every record is sound. A schema that cannot be read at all
// throws EDatabaseError.
QStringList SchemaRecordProblems(sqlite3 *db);
QStringList SchemaRecordProblems(Database &db);
// Whether every record of the schema is one of the program's own statements
// byte for byte, or a sound one of the engine's: SchemaRecordProblems then
// has nothing to make again (as in nearly every book). An engine error
// throws EDatabaseError.
bool SchemaIsTheProgramsOwn(Database &db);

// Reads every column of every row of every table of the book, under the
// check's progress bar. The integrity check walks the pages and matches each
// index with its table, but never decodes a row: a bit flipped in a row's
// header passes it, and the row then fails whoever reads it. Empty when every
// row reads; else, per table that failed, the table and the engine's text
// (at most ten). An engine error opening the file throws EDatabaseError.
QStringList ReadEveryRow(const TEngineWindows &windows, const QString &databaseFile, const QString &key,
                         const CipherSettings &cipher = CipherSettings());

// What ReadEveryRow found, said for the user ("次の表に読めない行があります。"
// and the tables); empty when it found nothing.
QString UnreadableRowsText(const QStringList &problems);

// The caption of the progress shown while the check runs.
QString BookCheckCaption();

// The engine's findings (its check's rows, a table's read error) as the
// detail under a message in Japanese: the first of them, and how many more
// there are; its headers and "ok" do not count. Empty when there is none.
QString ShortFindings(const QStringList &findings);

// The program's own tables that hold what the user entered (the journal,
// the categories and accounts, the budgets, the diary and the rest) and that
// the book lacks, by file name ("Master.DB"): lost to an older mistake or to
// a statement of another program. Such a book is not opened; made again
// empty, it would show a book without those entries, and its backups at
// close would push the good copies out.
QStringList MissingEntryTables(Database &db);

// The program's own tables that hold nothing the user entered (the record
// counters, the fixed list of numbers), when the book lacks them, made again
// from the template's layout with the rows every book holds, the counters
// set past every number in use when the counter table was the one lost. All
// in one transaction. The file names of the tables made ("AutoInc.db");
// throws EDatabaseError.
QStringList RecreateMissingTables(Database &db);

// Triggers and views in the book that are not the program's own (it makes
// no view, and only the triggers that keep its totals of the journal and
// those that hold the journal's lines to their rules): each
// one is someone else's, and a trigger changes the book behind the program's
// back on every save. One line each, "トリガー「x」" or "ビュー「x」".
QStringList ForeignSchemaObjects(Database &db);

// What the opening of a book says of both: the tables made again (the book
// then opens), and the triggers and views found (named, with how to remove
// them). False, after a message, when a lost table could not be made again.
// A book that lacks a table of the user's entries is refused before this
// (MissingEntryTables).
bool MendBookTables(const TEngineWindows &windows, Database &db);
void WarnForeignSchemaObjects(const TEngineWindows &windows, Database &db);

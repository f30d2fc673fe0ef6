#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include "engine/JournalLineKeys.h"

class Database;
class TMasterTotalsFreshSum;

namespace MasterTotals {

// Who can hand out, while a comparison is awaited (AwaitComparison), the
// fresh sum of the journal it is made from, as soon as it is added up (the
// check aside reads the journal first): figures that need not wait for the
// rest of the check read that sum instead of the totals, which are not
// trusted before the verdict. With wait false the waiter answers at once,
// null when the sum is not there yet.
using JournalSumWaiter = std::function<std::shared_ptr<const TMasterTotalsFreshSum>(Database &, bool wait)>;

} // namespace MasterTotals

// What this run knows of one book's kept totals beyond its file: that they
// could not be made or mended (distrusted), that a comparison made elsewhere
// is awaited and who can end that wait, the data version its watching
// connection last saw, and whether they were found apart from the lines
// after another connection's write. The book object holds one (TBookParts)
// for the book it holds, and forgets it when pointed at another book; so
// two book objects on one file keep their own, and a path spelt two ways
// cannot miss it. A connection of no book object is handed none.
class TKeptTotalsTrust
{
public:
    TKeptTotalsTrust();
    ~TKeptTotalsTrust();
    TKeptTotalsTrust(const TKeptTotalsTrust &) = delete;
    TKeptTotalsTrust &operator=(const TKeptTotalsTrust &) = delete;

    // Who can end the wait for the comparison: InPlace() with this trust
    // calls it first, and it may wait for the comparison and settle it, so
    // that the figures read the totals rather than add up every line. An
    // empty function takes it away.
    void setComparisonWaiter(std::function<void(Database &)> waiter);
    // Who hands out the journal's sum meanwhile (MasterTotals::JournalSumWaiter).
    void setJournalSumWaiter(MasterTotals::JournalSumWaiter waiter);
    // Whether the totals were found apart from the lines after another
    // connection's write and not made again since.
    bool leftApart() const;
    // The book object holds another book now: nothing of the last one is kept.
    void forget();

    // What MasterTotals.cpp keeps in it.
    struct State;
    const std::shared_ptr<State> &state() const { return m_state; }

private:
    std::shared_ptr<State> m_state;
};

// The totals a book keeps of its journal, so that a balance or the figures
// of a year never add up twenty years of lines on a click: for every code
// (category or account) and every year and month, the sum of the amounts of
// the lines that have it as their debit code and of those that have it as
// their credit code, scheduled lines (RESERVED set) apart from booked ones.
//
// Every write to the journal reaches them through triggers in the book, by
// whatever road it comes (a page's save, a paste, a posting, an import, the
// data operations, the user's own SQL, another program), whatever the
// writer's settings: a trigger only notes the line's date, codes, amount and
// flag in a log table, which costs a write little more than nothing; a line
// a REPLACE pushes out is noted as deleted whether or not the writer lets
// its delete trigger fire (recursive triggers). The log is added into the
// totals before the program's connection commits (Fold, installed as the
// connection's commit hook by the book object), and anyone reading the
// totals reads what is left in the log as well, so that the figures are
// always the journal's.
//
// The table "MasterTotals":
//   KIND       0 a year, 1 a month of a line whose date begins "yyyy-mm";
//              2 a date that is not one (PERIOD the text as it stands, a
//              blob as it is, '' for a number); 3 no date (PERIOD 0)
//   PERIOD     the year (2026) or the month (202605)
//   CODE       the code as an integer (a line's side without a code counts
//              nowhere)
//   RESERVED   1 for scheduled lines, 0 for booked ones
//   KARIGAKU   the sum of the amounts of the lines with CODE as their debit
//              code, in ten-thousandths
//   KASIGAKU   the same for the credit code
// A line counts in its year's row and in its month's row. A row whose lines
// have all gone is taken away (left at zero only when lines of amount 0 stay
// or another's amounts came back to it).
//
// The names of the tables and triggers are in platform/db/KeptTotalsNames.h.
namespace MasterTotals {

// The statements that make the tables and the triggers, as a new book has them.
QStringList CreateStatements();

// Whether the book holds the tables and the triggers as this program makes
// them; the totals serve only then. With the trust of the book object the
// connection belongs to (null for a connection of no book object, which
// knows only the file): not while it distrusts them or awaits a comparison
// (after calling its waiter), and on the connection it watches (Watch) a
// commit of another connection since the last look has the totals compared
// with the lines first: while they differ, this answers false and the
// figures come from the lines, until the watching connection's next commit
// (Fold) or its Release makes them again.
bool InPlace(Database &db, TKeptTotalsTrust *trust);

// Makes the tables and the triggers afresh (whatever had their names goes)
// and fills the totals from the journal. In the caller's transaction.
void Install(Database &db, TKeptTotalsTrust *trust);

// Installs them, in a transaction of its own, when they are not in place
// (a book made by an earlier version, a lost trigger). True when it did.
bool Ensure(Database &db, TKeptTotalsTrust *trust);

// Adds what the log holds into the totals and empties the log; nothing when
// the totals are not in place, and totals another connection's write left
// apart from the lines are made again instead. Meant to run inside the
// writing transaction, just before its commit.
void Fold(Database &db, TKeptTotalsTrust *trust);

// The rows of the totals that differ from a fresh sum of the journal (a row
// at zero counts as absent); 0 when they agree.
int CountDifferences(Database &db);

// The whole-file check's part: compares the totals with a fresh sum of the
// journal and, when they differ (or are not in place), makes them again, in
// a transaction of its own. True when they were made again.
bool CheckAndMend(Database &db, TKeptTotalsTrust *trust);

// The comparison of CheckAndMend made elsewhere (the whole-book check after
// an unclean end, which reads the journal on connections of its own aside of
// the window, TMasterTotalsFreshSum): until it ends, the book's totals are
// not used (InPlace() answers false and the figures come from the lines);
// its end gives the rows that differed (-1 when they could not be compared),
// and the totals are made again when any did, or when they are not in place.
// On the book object's connection, in a transaction of its own; true when
// they were made again. Who can end that wait early, and who hands out the
// journal's sum meanwhile, are the trust's waiters.
void AwaitComparison(TKeptTotalsTrust &trust);
bool SettleComparison(Database &db, TKeptTotalsTrust &trust, int differences);
// For the figures on db: the journal's sum while the comparison is awaited
// and the trust's waiter has it (waiting for it, under its bar); null
// otherwise (and without a trust), and the figures then ask InPlace().
std::shared_ptr<const TMasterTotalsFreshSum> AwaitedJournalSum(Database &db, TKeptTotalsTrust *trust);
// Whether figures asked on db now would wait: the comparison is awaited and
// its sum of the journal is not there yet.
bool FiguresAwaitComparison(Database &db, TKeptTotalsTrust *trust);

// Rows the log holds (0 without one): what the triggers wrote beside the
// journal since the last fold.
qint64 LoggedRows(Database &db);

// What the opening of a book does with them: Ensure(), and with check (after
// a session that did not end) CheckAndMend(); then what is left in the log
// goes into the totals. It never fails the opening:
// should the book refuse the writing, the trust distrusts the totals of this
// book for the rest of the run (InPlace() answers false) and the figures
// come from the lines.
void Settle(Database &db, TKeptTotalsTrust &trust, bool check);

// The connection that keeps the book open for the run (the book object's)
// watches it from now on: InPlace() with the trust notices another
// connection's commit.
void Watch(Database &db, TKeptTotalsTrust &trust);
// Before the watching connection lets go of the book: totals another
// connection's write left apart from the lines are made again, in a
// transaction of their own, and the watch ends. False when they are still
// apart (the book busy or unwritable): the book must not then be taken for
// one closed with its totals true (TKeptTotalsTrust::leftApart()).
bool Release(Database &db, TKeptTotalsTrust &trust);

} // namespace MasterTotals

// Many new lines appended to the journal in one transaction (an import),
// numbered first to last: the insert triggers are set aside while they are
// written, and the lines are added to the totals in one go by finish(),
// which puts the triggers back. Only lines of those numbers may be inserted
// meanwhile (by plain INSERT), and none of them changed or deleted again;
// should the book hold a line of one of them already, the triggers stay and
// count each line as it comes. Made and finished inside the writing
// transaction; should the transaction end otherwise, its rollback takes the
// change of the triggers back with it. Nothing is set aside while the totals
// are not in place (InPlace, with the trust of the book object db belongs to).
class TMasterTotalsAppend
{
public:
    TMasterTotalsAppend(Database &db, TKeptTotalsTrust *trust, qint64 first, qint64 last);
    void finish();

private:
    Database &m_db;
    qint64 m_first = 0;
    qint64 m_last = 0;
    bool m_active = false;
};

// A fresh sum of the journal added up in pieces, each on the connection and
// thread that reads it (the whole-book check splits the journal by line
// number over a few threads), and compared with the kept totals at the end
// as CountDifferences compares them. Its read of the journal decodes every
// column of every line as it goes, so that the check reads the journal once
// for both: a line the engine cannot read fails the read with its error.
class TMasterTotalsFreshSum
{
public:
    TMasterTotalsFreshSum();
    ~TMasterTotalsFreshSum();
    TMasterTotalsFreshSum(TMasterTotalsFreshSum &&) noexcept;
    TMasterTotalsFreshSum &operator=(TMasterTotalsFreshSum &&) noexcept;

    // Adds the lines whose row number lies in [first, last], read on db;
    // progress is called every few thousand lines with the lines read, and
    // ends the read early (nothing more is added) when it answers false.
    // An engine error throws EDatabaseError.
    void addJournal(Database &db, qint64 first, qint64 last, const std::function<bool(qint64 lines)> &progress = {});
    void add(TMasterTotalsFreshSum &&other);
    // The rows of the kept totals and their log, read on db, that differ
    // from this sum of the whole journal (a row at zero counts as absent).
    int differences(Database &db) const;
    // Every row this sum of the whole journal makes, as the table of the
    // totals would hold it (the years' rows with the months'), rows at zero
    // included.
    void forEachRow(const std::function<void(int kind, const JournalLineKeys::Period &period, qint64 code,
                                             bool reserved, qint64 debit, qint64 credit)> &row) const;

private:
    // The sums, of a type of the totals' own file.
    std::shared_ptr<void> d;
};

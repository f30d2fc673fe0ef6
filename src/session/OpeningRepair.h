#pragma once

#include <QString>
#include <QStringList>

class Database;
class TBookData;
class TDatMod;
class TDatModLock;
class TEngineWindows;
struct TBookRepair;

// The repair at every opening of a book, one run for the book the session
// opens: what work cut short left behind removed and finished, the check of
// the book (before it is shown, or aside of it after a session that did not
// end) with the mend or refusal of a damaged book, the notes an earlier run
// owes, the schema upgrade, the indexes made again, and the kept totals and
// the journal's rules settled. The session makes one for each repair
// (TDatMod::RepairDataFiles).
class TOpeningRepair
{
public:
    explicit TOpeningRepair(TDatMod &session);

    // TDatMod::RepairDataFiles.
    TBookRepair RepairDataFiles(const QString &folder);

private:
    // How the repair checks the book before it is shown.
    struct OpeningCheck;

    // At an opening, while no other process has the book: removes what work
    // cut short left in the book's and the generations' folders and finishes
    // a password change cut short (KeptCopies.h).
    void FinishAbandonedWork(const QString &folder);
    // The whole check of the book in folder before it is shown, its pages
    // and then its rows, under one bar: "ok" alone when it is sound.
    QStringList checkBeforeShowing(const QString &folder);
    // A book the check before showing found damaged: archived as found,
    // then mended when the damage is proven to lie in the derived parts
    // alone (DerivedData.h), refused and said otherwise (false).
    bool mendOrRefuse(const QString &folder, const QStringList &found, TDatModLock &lock);
    // What an earlier run of the program left unsaid of the book in folder,
    // the session's (a mend, a file of kept lines not taken into db since;
    // OwedNotes.h): said once.
    void sayEarlierNotes(const QString &folder, Database *db);
    // RepairDataFiles once it has the book alone and open on db.
    TBookRepair repairOpenBook(Database &db, const QString &folder, TDatModLock &lock);
    // How the book in folder is checked at this opening, from what its lock
    // file says of its last session and what the check after a crash asks;
    // the lock file then says open, unless it says damaged.
    OpeningCheck planOpeningCheck(Database &db, const QString &folder, TDatModLock &lock);
    // What the check before showing found (the single row "ok" when it
    // found the book sound or did not run).
    QStringList checkFindings(const OpeningCheck &check, const QString &folder);
    // The book on db brought up to the current schema level (SchemaUpgrade.h);
    // false after saying why it cannot be.
    bool upgradeSchema(Database &db, const QString &folder);
    // The indexes the book lacks (an older level, a lost one) made again,
    // all or none; not those of the categories while their codes repeat.
    void remakeMissingIndexes(Database &db);
    // The kept totals settled at the opening (compared with the lines when
    // compareTotals, left to the check aside when checkAside) and the rules
    // every writer of the journal meets given to the book.
    void settleTotalsAndRules(Database &db, bool compareTotals, bool checkAside);
    bool CheckDuplicateHimokuCodes(Database &db);
    const TEngineWindows &Windows() const;

    TDatMod &m_dm;
    // The session's book object.
    TBookData &m_data;
};

#pragma once

#include <memory>
#include <vector>

#include <QList>
#include <QSet>
#include <QString>

#include "engine/Book.h"
#include "engine/BookHolder.h"
#include "engine/MeisaiClientDataSet.h"
#include "platform/db/Database.h"

class DataSet;
class Provider;
class Query;
class Table;
class TBookParts;
class TDatModSql;
class TEngineWindows;
class TMyMemIniFile;
class TMyRegistryIniFile;

// The book object: one book's connection, tables, data sets and their
// wiring, with what the book carries besides them (TBookParts: the values
// read from it, its caches, the journal's save state and the budget
// warnings) and its per-book store. The session owns one for its whole life
// and points it at the book it opens; the pages are handed it in TBook
// (book.data) and read and write the book through it. The book never reaches
// the session: what it cannot decide alone (the wait for the check after a
// crash, giving up a book it cannot reopen) it asks its holder (TBookHolder),
// and whatever it must ask the user it asks its windows.
//
// It holds the database connection MainDatabase on the book's database file,
// one Table per book table (and four filtered views of the master tables),
// its own queries and the three journal client data sets, whose row events
// and field rules are installed over it when it is made (InstallTableEvents).
class TBookData
{
public:
    // userIni: the user's settings store the book's parts are handed.
    // windows: what the book's rules ask the user through.
    TBookData(TMyRegistryIniFile *userIni, const TEngineWindows &windows);
    ~TBookData();
    TBookData(const TBookData &) = delete;
    TBookData &operator=(const TBookData &) = delete;

    Database MainDatabase;

    // The book tables in component order.
    Table *ZeiLstTbl = nullptr;      // "ZeiList.DB"
    Table *HinmeiMstTbl = nullptr;   // "HinmeiMast.db"
    Table *HinmeiLstTbl = nullptr;   // "HinmeiList.db"
    Table *PersonTbl = nullptr;      // "Person.DB"
    Table *ShopLstTbl = nullptr;     // "ShopList.db"
    Table *ShopMstTbl = nullptr;     // "ShopMast.db"
    Table *HimokuTbl = nullptr;      // "Himoku.db"
    Table *AutoIncTbl = nullptr;     // "AutoInc.db"
    Table *MasterTbl = nullptr;      // "Master.DB"
    Table *YosanTbl = nullptr;       // "Yosan.db"
    Table *MemoTbl = nullptr;        // "Memo.db"
    Table *NumberTbl = nullptr;      // "Number.db"
    Table *DayMstTbl = nullptr;      // "DateMast.DB"
    Table *DateLstTbl = nullptr;     // "DateList.db"
    Table *ReserveLstTbl = nullptr;  // "ReserveList.DB"
    Table *SimebiListTbl = nullptr;  // "SimebiList.db"
    // Views of user rows only (filtered by code).
    Table *HinmeiMstTbl2 = nullptr;  // CODE > 100
    Table *ShopMstTbl2 = nullptr;    // CODE > 100
    Table *PersonTbl2 = nullptr;     // CODE > 100
    Table *HimokuTbl2 = nullptr;     // CODE > 99

    Query *MesaiSql = nullptr;       // "SELECT * FROM MASTER.DB"
    Query *ReceiptSql = nullptr;     // text set by the slip list
    Query *PageSimebiSql = nullptr;  // closing-day fields of one category (live)
    Query *SelecterSql = nullptr;    // choice lists of the selector
    Query *FukuSelecterSql = nullptr;
    Provider *MeisaiPrv = nullptr;   // over MesaiSql, writes Master.DB
    Provider *ReceiptPrv = nullptr;  // over ReceiptSql
    // The journal data sets.
    TMeisaiClientDataSet *MeisaiClt = nullptr;  // journal lines of the shown day, slip or card
    TMeisaiClientDataSet *ReceiptClt = nullptr; // one row per slip, filter "RECEIPTNO <> 0"
    TMeisaiClientDataSet *CopyClt = nullptr;    // the journal pages' line clipboard (in memory)

    bool DataChanged = false;        // something was written since the last flush
    bool DataOpen = false;           // the book's tables are open
    bool SuspendFieldEvents = false; // journal switches (field rules)
    bool KeepDataNo = false;
    bool BulkEditing = false;
    bool IsUncFolder = false;        // the book lives on a network path: its pages re-read the tables

    // Every table of the book (the sixteen, then the four views), in component order.
    QList<Table *> tables() const;
    // The table on a file name in any case ("master.db"), or a view by component
    // name (HimokuTbl2); nullptr when none.
    Table *tableByName(const QString &name) const;

    // Data sets of other owners on the book (pages and dialogs; the query
    // module's are known already) that the close and the flush must close and
    // reopen along with the book's own: closed ones stay closed, open ones are
    // opened again. An owner unregisters its data set before destroying it.
    void RegisterDataSet(DataSet *dataSet);
    void UnregisterDataSet(DataSet *dataSet);
    // The data sets other than the tables that the close and reopen take care
    // of: the book's queries, the query module's and the registered ones.
    QList<DataSet *> otherDataSets() const;
    // Every data set of the book, the tables first.
    QList<DataSet *> allDataSets() const;
    // Posts pending edits and closes every data set, each remembering
    // whether it was open.
    void CloseDataSets();
    // Opens every table and the other data sets that were open.
    void ReopenDataSets();
    // Re-reads every table, so rows written by another process show.
    void RefreshTables();
    // After-post and after-delete handler of every table: records the change.
    void MasterTblAfterPost(DataSet &dataSet);

    // The book handed to pages and the engine's routines: this book object,
    // its query module and its parts.
    TBook book();

    // Whoever opened the book and answers what it cannot decide alone; none
    // (null) for a book object of a test.
    void SetHolder(TBookHolder *holder) { m_holder = holder; }
    // The windows the book's rules ask through (a journal row its save could
    // not write, every message); first those it was made with.
    void SetWindows(const TEngineWindows &windows) { m_windows = &windows; }
    const TEngineWindows &Windows() const { return *m_windows; }
    // The book's closing and the waits for its check.
    TBookEvents &events() { return m_events; }

    // What the book is reopened with by its own flush: its database file,
    // its folder (for the per-book store) and the data password it was
    // opened with (empty for none). Handed at each opening, forgotten with
    // the password at a log-out.
    void SetOpenedWith(const QString &databaseFile, const QString &folder, const QString &key);
    void ForgetKey() { m_key.clear(); }
    // The data password the book was opened with (empty for none): what is
    // kept of the book outside it is kept under it.
    QString Key() const { return m_key; }
    // The folder of the book it was last opened on (its notepad, the line
    // clipboard's origin); empty before the first opening.
    QString Folder() const { return m_folder; }
    bool Protected() const { return !m_key.isEmpty(); }

    // The flush: when something changed, closes and reopens every data set
    // of the book under the hourglass (client data sets keep their rows and
    // change logs), recreates the per-book store and clears DataChanged;
    // nothing while the book is closed or unchanged. An error propagates
    // with the flag still set, the book left usable; when it cannot be
    // reopened at all the holder gives the book up.
    void Flush();
    // The flush's close and reopen, whether or not anything changed or the
    // book is open (an opening flushes in place of the plain reopen).
    void Reopen();
    // Closes the connection and every data set (posting pending edits) and
    // writes and frees the per-book store; the closing is told.
    void CloseBook();
    // Opens the connection on the book it was opened with, when it is
    // closed (the holder has checked the folder and holds its lock).
    void OpenConnection();
    // The connection, every table and the other data sets that were open,
    // and the per-book store.
    void OpenBook();
    // Waits for the check of the book aside of it (TBookHolder); true
    // without a holder.
    bool FinishBookCheck();
    // Whether damage met is about to be said by the holder.
    bool SaysDamageMet() const;

    // The field rules are installed once (InstallTableEvents).
    bool EventsInstalled = false;

    // The query module on this book's database, which the close and the
    // flush close and reopen along with the book's own data sets and which
    // checks the holidays of a book just opened; null for none.
    TDatModSql *QueryModule() const { return m_sql; }
    void SetQueryModule(TDatModSql *sql) { m_sql = sql; }

    // What the book carries besides its tables, made once for the session's
    // whole life: the values and caches of one book stay readable after it
    // closes, until the next one opens.
    TBookParts &parts() const { return *m_parts; }
    // The per-book store of the open book; null while no book is open.
    TMyMemIniFile *BookIni() const { return m_bookIni.get(); }
    // Makes the per-book store from the settings file in folder, when there
    // is none; held: its writes stay in memory until released.
    void openBookIni(const QString &folder, bool held);
    // Lets go of the per-book store (the caller writes it).
    std::unique_ptr<TMyMemIniFile> takeBookIni();

    // Whether the book in folder had its backup written before a statement
    // of the user's own SQL first wrote to it, in this book object's life
    // (the session's), and the note that it had.
    bool BackedUpBeforeUserSql(const QString &folder) const;
    void NoteBackedUpBeforeUserSql(const QString &folder);

private:
    std::vector<std::unique_ptr<Table>> m_tables;
    std::vector<std::unique_ptr<Query>> m_queries;
    std::vector<std::unique_ptr<Provider>> m_providers;
    std::vector<std::unique_ptr<TMeisaiClientDataSet>> m_clients;
    QList<DataSet *> m_external;
    TDatModSql *m_sql = nullptr;
    TBookHolder *m_holder = nullptr;
    const TEngineWindows *m_windows;
    TBookEvents m_events;
    QString m_databaseFile;
    QString m_folder;
    QString m_key;
    std::unique_ptr<TBookParts> m_parts;
    std::unique_ptr<TMyMemIniFile> m_bookIni;
    // The folders of BackedUpBeforeUserSql, as SamePath compares them.
    QSet<QString> m_backedUpBeforeUserSql;
};

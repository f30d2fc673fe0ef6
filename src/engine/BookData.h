#pragma once

#include <memory>
#include <vector>

#include <QList>
#include <QString>

#include "engine/MeisaiClientDataSet.h"
#include "platform/db/Database.h"

class DataSet;
class Provider;
class Query;
class Table;
class TBookParts;
class TDatModSql;
class TMyMemIniFile;
class TMyRegistryIniFile;

// The book object: one book's connection, tables, data sets and their
// wiring, with what the book carries besides them (TBookParts: the values
// read from it, its caches, the journal's save state and the budget
// warnings) and its per-book store. The session (TDatMod) owns one for its
// whole life and points it at the book it opens; the pages are handed it in
// TBook (book.data) and read and write the book through it, never through the
// session.
//
// It holds the database connection MainDatabase on the book's database file,
// one Table per book table (and four filtered views of the master tables),
// its own queries and the three journal client data sets, whose row events
// and field rules the session installs when it is made (InstallTableEvents).
class TBookData
{
public:
    // userIni: the user's settings store the book's parts are handed.
    explicit TBookData(TMyRegistryIniFile *userIni);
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

private:
    std::vector<std::unique_ptr<Table>> m_tables;
    std::vector<std::unique_ptr<Query>> m_queries;
    std::vector<std::unique_ptr<Provider>> m_providers;
    std::vector<std::unique_ptr<TMeisaiClientDataSet>> m_clients;
    QList<DataSet *> m_external;
    TDatModSql *m_sql = nullptr;
    std::unique_ptr<TBookParts> m_parts;
    std::unique_ptr<TMyMemIniFile> m_bookIni;
};

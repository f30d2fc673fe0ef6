/*
 * Builds and runs one book's data layer. The constructor makes every table, filtered view, query,
 * provider and journal client data set from the schema lists, and wires each table's post and
 * delete to set DataChanged. It also hooks the kept totals into each commit. CloseBook and
 * OpenBook bracket a book's use, closing and reopening the connection, the data sets and the
 * per-book settings store in a fixed order. Flush and Reopen chain the two to write everything and
 * start afresh, and hand a book that cannot be reopened to the holder. The data sets of the book,
 * of the query module and of registered owners are closed and reopened together, each remembering
 * through its tag whether it was open.
 */
#include "engine/BookData.h"

#include <QDir>
#include <QScopeGuard>

#include "engine/BookParts.h"
#include "engine/EngineWindows.h"
#include "engine/DatModSchema.h"
#include "engine/DatModSql.h"
#include "engine/MasterTotals.h"
#include "engine/MyMemIniFile.h"
#include "engine/Utils.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/prompt/WaitCursor.h"

namespace {

// Maps a schema column's one-letter type to a field type; any letter not listed here becomes Memo,
// so 'X' yields FieldType::Memo.
FieldType fieldTypeOf(QChar letter)
{
    switch (letter.unicode()) {
    case 'S': return FieldType::Smallint;
    case 'I': return FieldType::Integer;
    case 'N': return FieldType::Float;
    case '$': return FieldType::Currency;
    case 'D': return FieldType::Date;
    case 'L': return FieldType::Boolean;
    case 'A': return FieldType::String;
    default: return FieldType::Memo;
    }
}

// Calculated columns become internal calculated fields and all others data fields; only a column
// named exactly DATANO is marked as the key.
FieldDef fieldDefOf(const DatModSchema::Column &column)
{
    FieldDef def;
    def.name = column.name;
    def.type = fieldTypeOf(column.type);
    def.size = column.size;
    def.kind = column.calculated ? FieldKind::InternalCalc : FieldKind::Data;
    def.key = column.name == QLatin1String("DATANO");
    return def;
}

} // namespace

TBookData::TBookData(TMyRegistryIniFile *userIni, const TEngineWindows &windows)
    : m_windows(&windows), m_parts(std::make_unique<TBookParts>(userIni))
{
    // What the journal's triggers noted goes into the kept totals inside the
    // transaction that wrote it.
    MainDatabase.setBeforeCommit([this] { MasterTotals::Fold(MainDatabase, &m_parts->keptTrust); });

    // Tables in component order, then the views of user rows.
    for (const DatModSchema::TableInfo &info : DatModSchema::tables()) {
        // Tables are made in the order DatModSchema::tables() gives, which is the order tables()
        // and tableByName later walk.
        auto table = std::make_unique<Table>(MainDatabase, info.fileName);
        table->setName(info.component);
        m_tables.push_back(std::move(table));
    }
    // The filtered views are appended after all the plain tables, each a Table on its own file
    // name with the view's filter switched on.
    for (const DatModSchema::ViewInfo &view : DatModSchema::filteredViews()) {
        auto table = std::make_unique<Table>(MainDatabase, view.fileName);
        table->setName(view.component);
        table->setFilter(view.filter);
        table->setFiltered(true);
        m_tables.push_back(std::move(table));
    }
    // Looks a component up by exact name among the tables just made; a name the schema does not
    // list leaves its member pointer null instead of failing here.
    auto tableNamed = [this](const char *component) {
        for (const auto &t : m_tables)
            if (t->name() == QLatin1String(component))
                return t.get();
        return static_cast<Table *>(nullptr);
    };
    ZeiLstTbl = tableNamed("ZeiLstTbl");
    HinmeiMstTbl = tableNamed("HinmeiMstTbl");
    HinmeiLstTbl = tableNamed("HinmeiLstTbl");
    PersonTbl = tableNamed("PersonTbl");
    ShopLstTbl = tableNamed("ShopLstTbl");
    ShopMstTbl = tableNamed("ShopMstTbl");
    HimokuTbl = tableNamed("HimokuTbl");
    AutoIncTbl = tableNamed("AutoIncTbl");
    MasterTbl = tableNamed("MasterTbl");
    YosanTbl = tableNamed("YosanTbl");
    MemoTbl = tableNamed("MemoTbl");
    NumberTbl = tableNamed("NumberTbl");
    DayMstTbl = tableNamed("DayMstTbl");
    DateLstTbl = tableNamed("DateLstTbl");
    ReserveLstTbl = tableNamed("ReserveLstTbl");
    SimebiListTbl = tableNamed("SimebiListTbl");
    HinmeiMstTbl2 = tableNamed("HinmeiMstTbl2");
    ShopMstTbl2 = tableNamed("ShopMstTbl2");
    PersonTbl2 = tableNamed("PersonTbl2");
    HimokuTbl2 = tableNamed("HimokuTbl2");
    // Every table and view, not only MasterTbl, sets DataChanged after a post or a delete, which
    // is what gives Flush something to do.
    for (const auto &t : m_tables) {
        t->AfterPost = [this](DataSet &ds) { MasterTblAfterPost(ds); };
        t->AfterDelete = [this](DataSet &ds) { MasterTblAfterPost(ds); };
    }

    // Ownership of each query stays in m_queries for this object's life; the member gets a plain
    // pointer.
    auto makeQuery = [this](const char *name) {
        auto query = std::make_unique<Query>(MainDatabase);
        query->setName(QLatin1String(name));
        Query *q = query.get();
        m_queries.push_back(std::move(query));
        return q;
    };
    MesaiSql = makeQuery("MesaiSql");
    MesaiSql->SQL << QStringLiteral("SELECT * FROM MASTER.DB");
    ReceiptSql = makeQuery("ReceiptSql");
    PageSimebiSql = makeQuery("PageSimebiSql");
    PageSimebiSql->SQL << QStringLiteral("SELECT CODE,SIMEBI,SIMEHISTROY,SIMESHIFT,SIMEHOLIDAYSHIFT,SIMEADDDAY")
                       << QStringLiteral("FROM Himoku.db") << QStringLiteral("WHERE CODE = :Code");
    // The query is set live and, like the tables, marks the book changed after each post, so edits
    // made through it are flushed too.
    PageSimebiSql->setRequestLive(true);
    PageSimebiSql->AfterPost = [this](DataSet &ds) { MasterTblAfterPost(ds); };
    SelecterSql = makeQuery("SelecterSql");
    FukuSelecterSql = makeQuery("FukuSelecterSql");

    // Both providers read through their query and name Master.DB as their table; the clients below
    // are set on them.
    m_providers.push_back(std::make_unique<Provider>(*MesaiSql, QStringLiteral("Master.DB")));
    MeisaiPrv = m_providers.back().get();
    m_providers.push_back(std::make_unique<Provider>(*ReceiptSql, QStringLiteral("Master.DB")));
    ReceiptPrv = m_providers.back().get();

    // One list of journal definitions serves both MeisaiClt and CopyClt, so the two carry
    // identical fields.
    QList<FieldDef> meisaiDefs;
    for (const DatModSchema::Column &c : DatModSchema::meisaiColumns())
        meisaiDefs << fieldDefOf(c);

    auto makeClient = [this](const char *name) {
        auto client = std::make_unique<TMeisaiClientDataSet>();
        client->setName(QLatin1String(name));
        TMeisaiClientDataSet *c = client.get();
        m_clients.push_back(std::move(client));
        return c;
    };
    MeisaiClt = makeClient("MeisaiClt");
    MeisaiClt->setProvider(MeisaiPrv);
    MeisaiClt->setFieldDefs(meisaiDefs);

    ReceiptClt = makeClient("ReceiptClt");
    ReceiptClt->setProvider(ReceiptPrv);
    {
        QList<FieldDef> calc;
        for (const DatModSchema::Column &c : DatModSchema::receiptCalcColumns())
            calc << fieldDefOf(c);
        // Takes a calculated field from the schema by name; a name missing there still gets one,
        // an internal calculated Integer of size 0, so the list below always has its twelve
        // entries.
        auto calcNamed = [&calc](const QString &name) {
            for (const FieldDef &d : calc)
                if (d.name == name)
                    return d;
            return FieldDef{name, FieldType::Integer, 0, FieldKind::InternalCalc, false};
        };
        auto data = [](const QString &name, FieldType type) {
            return FieldDef{name, type, 0, FieldKind::Data, false};
        };
        // The order of this list is the order of ReceiptClt's fields; only RECEIPTNO, KINGAKU and
        // ORIGIN are data fields, each with size 0, and the other nine are calculated.
        ReceiptClt->setFieldDefs({calcNamed(QStringLiteral("RecDate")), data(QStringLiteral("RECEIPTNO"), FieldType::Integer),
                                  calcNamed(QStringLiteral("ShopCode")), data(QStringLiteral("KINGAKU"), FieldType::Currency),
                                  calcNamed(QStringLiteral("CreditCode")), calcNamed(QStringLiteral("PayKouza")),
                                  calcNamed(QStringLiteral("PayDate")), calcNamed(QStringLiteral("LookupNo")),
                                  data(QStringLiteral("ORIGIN"), FieldType::Smallint), calcNamed(QStringLiteral("ShopName")),
                                  calcNamed(QStringLiteral("KariGaku")), calcNamed(QStringLiteral("KasiGaku"))});
    }
    ReceiptClt->setFilter(DatModSchema::receiptFilter());
    ReceiptClt->setFiltered(true);

    // CopyClt has no provider; createDataSet gives it an empty data set with the journal fields
    // straight away.
    CopyClt = makeClient("CopyClt");
    CopyClt->setFieldDefs(meisaiDefs);
    CopyClt->createDataSet();
}

TBookData::~TBookData()
{
    // The query module, when one was set, is told the book is going before this object's members
    // are destroyed.
    if (m_sql)
        m_sql->BookGone();
}

QList<Table *> TBookData::tables() const
{
    QList<Table *> out;
    for (const auto &t : m_tables)
        out << t.get();
    return out;
}

// Component names are searched before file names, both ignoring case: "himokutbl2" finds the view
// and "master.db" finds MasterTbl. When a view has the same file name as a table, a search by file
// name returns the table, because tables come before views in m_tables.
Table *TBookData::tableByName(const QString &name) const
{
    for (const auto &t : m_tables)
        if (t->name().compare(name, Qt::CaseInsensitive) == 0)
            return t.get();
    for (const auto &t : m_tables)
        if (t->tableName().compare(name, Qt::CaseInsensitive) == 0)
            return t.get();
    return nullptr;
}

void TBookData::RegisterDataSet(DataSet *dataSet)
{
    // Null and already registered data sets are ignored, so registering one twice still leaves a
    // single entry.
    if (dataSet && !m_external.contains(dataSet))
        m_external << dataSet;
}

void TBookData::UnregisterDataSet(DataSet *dataSet)
{
    // An unknown or null pointer leaves the list unchanged.
    m_external.removeAll(dataSet);
}

// Only the flag is set and the data set is not looked at, so one handler serves posts and deletes
// of every table and of PageSimebiSql.
void TBookData::MasterTblAfterPost(DataSet &)
{
    DataChanged = true;
}

QList<DataSet *> TBookData::otherDataSets() const
{
    QList<DataSet *> sets;
    for (const auto &q : m_queries)
        sets << q.get();
    // The query module's four queries are added only when a module is set, and each one only when
    // it exists.
    if (m_sql)
        for (Query *q : {m_sql->ListSql, m_sql->TaxSql, m_sql->HimokuSql, m_sql->SimebiSql})
            if (q)
                sets << q;
    // Registered data sets come last, in the order they were registered.
    sets << m_external;
    return sets;
}

QList<DataSet *> TBookData::allDataSets() const
{
    QList<DataSet *> sets;
    for (const auto &t : m_tables)
        sets << t.get();
    sets << otherDataSets();
    return sets;
}

void TBookData::CloseDataSets()
{
    // Each set has its controls disabled before its pending edit is posted and it is closed. Its
    // tag becomes 1 if it was open and 0 if not, and ReopenDataSets reads that tag for every set
    // but the tables.
    for (DataSet *ds : allDataSets()) {
        ds->disableControls();
        if (ds->isEditing())
            ds->post();
        ds->tag = ds->isActive() ? 1 : 0;
        ds->close();
    }
}

void TBookData::ReopenDataSets()
{
    const QList<DataSet *> others = otherDataSets();
    // Tables are opened whatever their tag; only the other data sets follow it. enableControls is
    // repeated until no disable is left, so a set disabled twice, by CloseDataSets and by a
    // caller, ends fully enabled.
    for (const auto &t : m_tables) {
        if (!t->isActive())
            t->open();
        while (t->controlsDisabled())
            t->enableControls();
    }
    for (DataSet *ds : others) {
        if (ds->tag == 1 && !ds->isActive())
            ds->open();
        while (ds->controlsDisabled())
            ds->enableControls();
    }
}

void TBookData::RefreshTables()
{
    // Closed tables are skipped, so a refresh never opens one.
    for (const auto &t : m_tables)
        if (t->isActive())
            t->refresh();
}

void TBookData::openBookIni(const QString &folder, bool held)
{
    // An existing store is kept as it is, so a second call does not replace it or lose its held
    // writes.
    if (m_bookIni)
        return;
    m_bookIni = std::make_unique<TMyMemIniFile>(TMyMemIniFile::fileIn(folder));
    if (held)
        m_bookIni->holdWrites();
}

std::unique_ptr<TMyMemIniFile> TBookData::takeBookIni()
{
    // Leaves m_bookIni null; the caller owns the store from here and must write it.
    return std::move(m_bookIni);
}

TBook TBookData::book()
{
    return m_parts->book(this, m_sql);
}

bool TBookData::BackedUpBeforeUserSql(const QString &folder) const
{
    // Folders are compared after QDir::cleanPath, so "C:/Books/a/" and "C:/Books/./a" count as the
    // same folder.
    return m_backedUpBeforeUserSql.contains(QDir::cleanPath(folder));
}

void TBookData::NoteBackedUpBeforeUserSql(const QString &folder)
{
    m_backedUpBeforeUserSql.insert(QDir::cleanPath(folder));
}

void TBookData::SetOpenedWith(const QString &databaseFile, const QString &folder, const QString &key)
{
    // What the run knew of the last book's kept totals is not this one's.
    if (!SamePath(databaseFile, m_databaseFile))
        m_parts->keptTrust.forget();
    // When SamePath finds the same file as before, the kept-totals trust survives; only a
    // different file drops it.
    m_databaseFile = databaseFile;
    m_folder = folder;
    m_key = key;
}

bool TBookData::FinishBookCheck()
{
    // Without a holder the check counts as finished and passed, while SaysDamageMet answers false.
    return !m_holder || m_holder->finishBookCheck();
}

bool TBookData::SaysDamageMet() const
{
    return m_holder && m_holder->saysDamageMet();
}

void TBookData::CloseBook()
{
    // Said also when the settings file refuses its last write: the book is
    // closed all the same.
    const auto closed = qScopeGuard([this] { emit m_events.closed(); });
    // DataOpen is cleared first, so Flush does nothing even when the close fails partway.
    DataOpen = false;
    if (MainDatabase.isOpen()) {
        // Data sets are closed, with their edits posted, and the kept totals released while the
        // connection is still open.
        CloseDataSets();
        MasterTotals::Release(MainDatabase, m_parts->keptTrust);
        MainDatabase.close();
    }
    // The book's settings go with the book, held or not: the store is
    // made again from the file at the next opening.
    if (const std::unique_ptr<TMyMemIniFile> store = takeBookIni())
        store->commit();
}

void TBookData::OpenConnection()
{
    // Nothing happens on an open connection, so Watch is set up once per opening.
    if (!MainDatabase.isOpen()) {
        MainDatabase.open(m_databaseFile, m_key);
        // Another program's write while the book is open has its kept
        // totals compared with the lines before they are trusted again.
        MasterTotals::Watch(MainDatabase, m_parts->keptTrust);
    }
}

void TBookData::OpenBook()
{
    // The connection must be open before ReopenDataSets opens the tables on it. The store comes
    // after, held when the holder says settings writes are held, and DataOpen is set only once all
    // of these succeeded.
    OpenConnection();
    ReopenDataSets();
    openBookIni(m_folder, m_holder && m_holder->settingsHeld());
    DataOpen = true;
}

void TBookData::Flush()
{
    // A closed book has nothing to flush; its flag is settled by the next
    // opening, which flushes in place of the plain reopen.
    if (!DataChanged || !DataOpen)
        return;
    // The wait cursor stays until Reopen returns or throws.
    WaitCursor wait;
    Reopen();
}

void TBookData::Reopen()
{
    // Once the close has posted every pending edit, everything of the book is
    // written; only the reopen is left to fail.
    bool written = false;
    try {
        CloseBook();
        written = true;
        OpenBook();
    } catch (const std::exception &e) {
        // Leave a usable book: reopen what can be reopened, so the per-book store
        // exists again, and let the error go on to the caller with the flag
        // still set. When even that fails, the book counts as closed.
        auto *engineError = dynamic_cast<const EDatabaseError *>(&e);
        bool busy = engineError && engineError->isBusy();
        bool reopened = false;
        // Another process's commit holds the book for a moment: a busy answer
        // after the engine's own wait is worth a few more waits before the
        // book is given up as lost.
        for (int attempt = 0; attempt < 3 && !reopened; ++attempt) {
            try {
                OpenBook();
                reopened = true;
            } catch (const EDatabaseError &again) {
                busy = again.isBusy();
                if (!busy)
                    break;
            } catch (const std::exception &) {
                busy = false;
                break;
            }
        }
        // The first error is the one rethrown, not one from a retry; without a holder it is
        // rethrown even when the book stayed closed.
        if (reopened || !m_holder)
            throw;
        // busy is the last attempt's answer; bookLostAtFlush never returns.
        m_holder->bookLostAtFlush(e, written, busy);
    }
    // Reached only when the close and the open both ran without an exception, so a failed flush
    // leaves the flag set.
    DataChanged = false;
}

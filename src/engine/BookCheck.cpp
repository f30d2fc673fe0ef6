#include "engine/BookCheck.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>

#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include "engine/BookSchema.h"
#include "engine/EngineWindows.h"
#include "engine/JournalRules.h"
#include "engine/MasterTotals.h"
#include "engine/RecordNumbers.h"
#include "engine/WorkProgress.h"
#include "platform/db/Database.h"
#include "platform/db/JournalRuleNames.h"
#include "platform/db/KeptTotalsNames.h"

namespace {

// Reads the file through the system's cache on its own thread until done or
// told to stop. It touches no connection: it only brings the pages from the
// disk in one sweep, and tells how far it has come. The check walks the file's
// trees, which jump about the file; a page it asked for on its own would be a
// seek that competes with the sweep, so the check waits until the sweep has
// passed the page and then finds it in the system's cache.
class ReadAhead
{
public:
    explicit ReadAhead(const QString &path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            finish(); // the check itself then says what is wrong with the file
            return;
        }
        m_thread = std::thread([this, fd] {
            posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
            std::vector<char> buffer(1 << 20);
            qint64 position = 0;
            while (!m_stop.load(std::memory_order_relaxed)) {
                const ssize_t n = ::read(fd, buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                position += n;
                reach(position);
            }
            ::close(fd);
            // At the end, on an error or when stopped, nobody waits any more:
            // the pages past this point are read by the check itself.
            finish();
        });
    }
    ~ReadAhead()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // Returns once the sweep has read the file up to end, or has ended.
    void waitFor(qint64 end)
    {
        if (m_reached.load(std::memory_order_acquire) >= end)
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_moved.wait(lock, [&] { return m_reached.load(std::memory_order_acquire) >= end; });
    }

private:
    void reach(qint64 position)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_reached.store(position, std::memory_order_release);
        }
        m_moved.notify_all();
    }
    void finish() { reach(std::numeric_limits<qint64>::max()); }

    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_reached{0};
    std::mutex m_mutex;
    std::condition_variable m_moved;
    std::thread m_thread;
};

// ---- a file system layer that counts what the check reads --------------------
//
// The engine's check runs as one step of its program, so its own progress
// callback never comes while it works. The check's connection is opened through
// this layer instead: it passes everything to the system's default layer and
// counts the bytes read from the book file, and every so often moves the bar
// (on this thread, the one running the check, so the window stays painted).

struct Counter
{
    WorkProgress *bar = nullptr;
    ReadAhead *ahead = nullptr;
    qint64 total = 0;
    // Also read by the window's thread while a check runs aside.
    std::atomic<qint64> *read = nullptr;
    qint64 shownAt = 0;
    // The pace of a check aside of the window.
    TCheckStopper *stopper = nullptr;
};
// Each thread that runs a check counts its own reads: a check run aside of
// the window counts while the window's thread opens or checks other files.
thread_local Counter *activeCounter = nullptr;

sqlite3_vfs *realVfs = nullptr;
sqlite3_vfs countingVfs;

struct CountingFile
{
    sqlite3_file base;
    bool mainDb;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

CountingFile *cf(sqlite3_file *f)
{
    return reinterpret_cast<CountingFile *>(f);
}

int cRead(sqlite3_file *f, void *buf, int amount, sqlite3_int64 offset)
{
    sqlite3_file *r = cf(f)->real();
    if (cf(f)->mainDb && activeCounter && activeCounter->ahead)
        activeCounter->ahead->waitFor(offset + amount);
    const int rc = r->pMethods->xRead(r, buf, amount, offset);
    if (cf(f)->mainDb && activeCounter && activeCounter->read) {
        Counter &c = *activeCounter;
        const qint64 read = c.read->fetch_add(amount, std::memory_order_relaxed) + amount;
        if (c.bar && read - c.shownAt >= 256 * 1024) {
            c.shownAt = read;
            // Never the whole bar while the check still runs.
            c.bar->step(qMin<qint64>(999, c.total > 0 ? read * 1000 / c.total : 0), 1000);
        }
        if (c.stopper)
            c.stopper->breathe();
    }
    return rc;
}

int cClose(sqlite3_file *f)
{
    sqlite3_file *r = cf(f)->real();
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int cWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o) { return cf(f)->real()->pMethods->xWrite(cf(f)->real(), b, n, o); }
int cTruncate(sqlite3_file *f, sqlite3_int64 size) { return cf(f)->real()->pMethods->xTruncate(cf(f)->real(), size); }
int cSync(sqlite3_file *f, int flags) { return cf(f)->real()->pMethods->xSync(cf(f)->real(), flags); }
int cFileSize(sqlite3_file *f, sqlite3_int64 *size) { return cf(f)->real()->pMethods->xFileSize(cf(f)->real(), size); }
int cLock(sqlite3_file *f, int lock) { return cf(f)->real()->pMethods->xLock(cf(f)->real(), lock); }
int cUnlock(sqlite3_file *f, int lock) { return cf(f)->real()->pMethods->xUnlock(cf(f)->real(), lock); }
int cCheckReservedLock(sqlite3_file *f, int *out) { return cf(f)->real()->pMethods->xCheckReservedLock(cf(f)->real(), out); }
int cFileControl(sqlite3_file *f, int op, void *arg) { return cf(f)->real()->pMethods->xFileControl(cf(f)->real(), op, arg); }
int cSectorSize(sqlite3_file *f) { return cf(f)->real()->pMethods->xSectorSize(cf(f)->real()); }
int cDeviceCharacteristics(sqlite3_file *f) { return cf(f)->real()->pMethods->xDeviceCharacteristics(cf(f)->real()); }
int cShmMap(sqlite3_file *f, int pg, int sz, int ext, void volatile **p) { return cf(f)->real()->pMethods->xShmMap(cf(f)->real(), pg, sz, ext, p); }
int cShmLock(sqlite3_file *f, int ofs, int n, int flags) { return cf(f)->real()->pMethods->xShmLock(cf(f)->real(), ofs, n, flags); }
void cShmBarrier(sqlite3_file *f) { cf(f)->real()->pMethods->xShmBarrier(cf(f)->real()); }
int cShmUnmap(sqlite3_file *f, int del) { return cf(f)->real()->pMethods->xShmUnmap(cf(f)->real(), del); }
int cFetch(sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return cf(f)->real()->pMethods->xFetch(cf(f)->real(), o, n, p); }
int cUnfetch(sqlite3_file *f, sqlite3_int64 o, void *p) { return cf(f)->real()->pMethods->xUnfetch(cf(f)->real(), o, p); }

// One table of methods per version the real layer's files may have.
sqlite3_io_methods countingMethods[4];

int cOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    CountingFile *f = cf(file);
    std::memset(f, 0, sizeof(CountingFile));
    f->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int rc = realVfs->xOpen(realVfs, name, f->real(), flags, outFlags);
    if (f->real()->pMethods) {
        const int version = qBound(1, f->real()->pMethods->iVersion, 3);
        f->base.pMethods = &countingMethods[version];
    }
    return rc;
}

int cDelete(sqlite3_vfs *, const char *name, int syncDir) { return realVfs->xDelete(realVfs, name, syncDir); }
int cAccess(sqlite3_vfs *, const char *name, int flags, int *out) { return realVfs->xAccess(realVfs, name, flags, out); }
int cFullPathname(sqlite3_vfs *, const char *name, int n, char *out) { return realVfs->xFullPathname(realVfs, name, n, out); }
void *cDlOpen(sqlite3_vfs *, const char *name) { return realVfs->xDlOpen(realVfs, name); }
void cDlError(sqlite3_vfs *, int n, char *msg) { realVfs->xDlError(realVfs, n, msg); }
void (*cDlSym(sqlite3_vfs *, void *h, const char *sym))(void) { return realVfs->xDlSym(realVfs, h, sym); }
void cDlClose(sqlite3_vfs *, void *h) { realVfs->xDlClose(realVfs, h); }
int cRandomness(sqlite3_vfs *, int n, char *out) { return realVfs->xRandomness(realVfs, n, out); }
int cSleep(sqlite3_vfs *, int us) { return realVfs->xSleep(realVfs, us); }
int cCurrentTime(sqlite3_vfs *, double *t) { return realVfs->xCurrentTime(realVfs, t); }
int cGetLastError(sqlite3_vfs *, int n, char *out) { return realVfs->xGetLastError ? realVfs->xGetLastError(realVfs, n, out) : 0; }
int cCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *t) { return realVfs->xCurrentTimeInt64(realVfs, t); }

const char CountingVfsName[] = "pomu-counting";

void registerCountingVfs()
{
    static const bool registered = [] {
        realVfs = sqlite3_vfs_find(nullptr);
        if (!realVfs)
            return false;
        for (int v = 1; v <= 3; ++v) {
            sqlite3_io_methods &m = countingMethods[v];
            m = sqlite3_io_methods{v,        cClose,           cRead,       cWrite,         cTruncate,
                                   cSync,    cFileSize,        cLock,       cUnlock,        cCheckReservedLock,
                                   cFileControl, cSectorSize, cDeviceCharacteristics, nullptr, nullptr,
                                   nullptr,  nullptr,          nullptr,     nullptr};
            if (v >= 2) {
                m.xShmMap = cShmMap;
                m.xShmLock = cShmLock;
                m.xShmBarrier = cShmBarrier;
                m.xShmUnmap = cShmUnmap;
            }
            if (v >= 3) {
                m.xFetch = cFetch;
                m.xUnfetch = cUnfetch;
            }
        }
        std::memset(&countingVfs, 0, sizeof countingVfs);
        countingVfs.iVersion = 2;
        countingVfs.szOsFile = int(sizeof(CountingFile)) + realVfs->szOsFile;
        countingVfs.mxPathname = realVfs->mxPathname;
        countingVfs.zName = CountingVfsName;
        countingVfs.xOpen = cOpen;
        countingVfs.xDelete = cDelete;
        countingVfs.xAccess = cAccess;
        countingVfs.xFullPathname = cFullPathname;
        countingVfs.xDlOpen = cDlOpen;
        countingVfs.xDlError = cDlError;
        countingVfs.xDlSym = cDlSym;
        countingVfs.xDlClose = cDlClose;
        countingVfs.xRandomness = cRandomness;
        countingVfs.xSleep = cSleep;
        countingVfs.xCurrentTime = cCurrentTime;
        countingVfs.xGetLastError = cGetLastError;
        countingVfs.xCurrentTimeInt64 = cCurrentTimeInt64;
        return sqlite3_vfs_register(&countingVfs, 0) == SQLITE_OK;
    }();
    if (!registered)
        throw EDatabaseError(QStringLiteral("データベースの点検を始められません"));
}

// The check's own connection, closed however the check ends.
struct CheckConnection
{
    sqlite3 *db = nullptr;
    TCheckStopper *stopper = nullptr;
    ~CheckConnection()
    {
        if (stopper && db)
            stopper->remove(db);
        sqlite3_close_v2(db);
    }
    void fail(int rc) const
    {
        throw EDatabaseError(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("open failed"), rc);
    }
    void exec(const QString &sql) const
    {
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
    }
    // Opens the book through the counting layer, with its key.
    void open(const QString &databaseFile, const QString &key, const CipherSettings &cipher)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(databaseFile).constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, CountingVfsName);
        if (rc != SQLITE_OK)
            fail(rc);
        if (stopper)
            stopper->add(db);
        if (!key.isEmpty()) {
            QString quoted = key;
            quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
            exec(QStringLiteral("PRAGMA key = '%1'").arg(quoted));
            for (const QString &statement : cipher.pragmas())
                exec(statement);
        }
        // The check reads every page once, holding only the path from a tree's
        // root to the page it is at; a page cache bigger than the processor's own
        // caches would only spread the same work over more memory.
        exec(QStringLiteral("PRAGMA cache_size = 64"));
    }
};

struct ActiveCounter
{
    explicit ActiveCounter(Counter *c) { activeCounter = c; }
    ~ActiveCounter() { activeCounter = nullptr; }
};

// A check's connection on the book through the counting layer, with the file
// read ahead of it; under the check's bar when it runs on the window's
// thread, counting into a figure the window reads when it runs aside.
struct CountedCheck
{
    std::optional<WorkProgress> bar;
    std::atomic<qint64> ownRead{0};
    ReadAhead readAhead;
    Counter counter;
    ActiveCounter active;
    CheckConnection connection;

    // Under a bar of windows on the window's thread; aside (windows null),
    // counting into read.
    CountedCheck(const TEngineWindows *windows, const QString &databaseFile, const QString &key,
                 const CipherSettings &cipher, std::atomic<qint64> *read = nullptr, TCheckStopper *stopper = nullptr)
        : bar(windows ? std::optional<WorkProgress>(std::in_place, *windows, BookCheckCaption()) : std::nullopt),
          readAhead(databaseFile),
          counter{bar ? &*bar : nullptr, &readAhead, QFileInfo(databaseFile).size(), read ? read : &ownRead, 0,
                  stopper},
          active(&counter)
    {
        registerCountingVfs();
        connection.stopper = stopper;
        connection.open(databaseFile, key, cipher);
    }
    void done()
    {
        if (bar)
            bar->step(1000, 1000);
    }
};

// The rows of a statement's first column, at most limit; an engine error throws.
QStringList firstColumn(const CheckConnection &c, const char *sql, int limit)
{
    QStringList rows;
    sqlite3_stmt *st = nullptr;
    const int prepared = sqlite3_prepare_v2(c.db, sql, -1, &st, nullptr);
    if (prepared != SQLITE_OK)
        c.fail(prepared);
    int stepped = SQLITE_ROW;
    while (rows.size() < limit && (stepped = sqlite3_step(st)) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (stepped != SQLITE_ROW && stepped != SQLITE_DONE)
        c.fail(stepped);
    return rows;
}

// The schema's records first (a damaged one passes the engine's check), then
// the engine's check of the pages.
QStringList checkPages(CountedCheck &check, bool whole)
{
    const QStringList schema = SchemaRecordProblems(check.connection.db);
    QStringList problems = firstColumn(check.connection, whole ? "PRAGMA integrity_check" : "PRAGMA quick_check", 10);
    if (!schema.isEmpty() && problems == QStringList{QStringLiteral("ok")})
        problems.clear();
    return schema + problems;
}

} // namespace

void TCheckStopper::add(sqlite3 *db)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_handles.push_back(db);
    if (m_stopped.load())
        sqlite3_interrupt(db);
}

void TCheckStopper::remove(sqlite3 *db)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_handles.erase(std::remove(m_handles.begin(), m_handles.end(), db), m_handles.end());
}

void TCheckStopper::stop()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    for (sqlite3 *db : m_handles)
        sqlite3_interrupt(db);
}

void TCheckStopper::breathe()
{
    // Work this long, then a pause three times as long, while the window is
    // busy: a click's own work takes a core's time at once, and the check
    // still moves on at a quarter of its pace.
    constexpr auto Work = std::chrono::milliseconds(2);
    constexpr auto Pause = std::chrono::milliseconds(6);
    thread_local auto lastPause = std::chrono::steady_clock::now();
    if (!m_windowBusy.load(std::memory_order_relaxed) || m_hurried.load(std::memory_order_relaxed)
        || m_stopped.load(std::memory_order_relaxed)) {
        lastPause = std::chrono::steady_clock::now();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPause < Work)
        return;
    std::this_thread::sleep_for(Pause);
    lastPause = std::chrono::steady_clock::now();
}

QString BookCheckCaption()
{
    return QStringLiteral("家計簿のデータを点検しています");
}

QString ShortFindings(const QStringList &findings)
{
    // The engine's check may give all it found in one row, a line each.
    QStringList lines;
    for (const QString &finding : findings)
        for (const QString &line : finding.split(QRegularExpression(QStringLiteral("[\\r\\n]")), Qt::SkipEmptyParts))
            if (line != QLatin1String("ok") && !line.startsWith(QLatin1String("*** in database ")))
                lines << line;
    if (lines.isEmpty())
        return QString();
    if (lines.size() == 1)
        return lines.first();
    return lines.first() + QStringLiteral("（ほか %1 件）").arg(lines.size() - 1);
}

QStringList CheckBookIntegrity(const TEngineWindows &windows, const QString &databaseFile, const QString &key,
                               const CipherSettings &cipher, bool whole)
{
    CountedCheck check(&windows, databaseFile, key, cipher);
    const QStringList problems = checkPages(check, whole);
    check.done();
    return problems;
}

QStringList CheckBookPagesAside(const QString &databaseFile, const QString &key, const CipherSettings &cipher,
                                std::atomic<qint64> &read, TCheckStopper &stopper)
{
    CountedCheck check(nullptr, databaseFile, key, cipher, &read, &stopper);
    return checkPages(check, false);
}

QStringList ReadEveryRow(const TEngineWindows &windows, const QString &databaseFile, const QString &key,
                         const CipherSettings &cipher)
{
    CountedCheck check(&windows, databaseFile, key, cipher);
    CheckConnection &c = check.connection;
    const QStringList tables = firstColumn(c, "SELECT name FROM sqlite_master WHERE type = 'table'", 1 << 30);
    QStringList problems;
    for (const QString &table : tables) {
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        sqlite3_stmt *st = nullptr;
        int stepped = sqlite3_prepare_v2(c.db, QStringLiteral("SELECT * FROM \"%1\"").arg(quoted).toUtf8().constData(),
                                         -1, &st, nullptr);
        // Each step decodes every column of its row into the result, a long
        // text's overflow pages included; nothing more need be asked of it.
        if (stepped == SQLITE_OK)
            while ((stepped = sqlite3_step(st)) == SQLITE_ROW) {
            }
        if (stepped != SQLITE_DONE)
            problems << table + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(c.db));
        sqlite3_finalize(st);
        if (problems.size() >= 10)
            break;
    }
    check.done();
    return problems;
}

namespace {

// One record of the schema, as the book holds it.
struct SchemaRecord
{
    qint64 rowid = 0;
    QByteArray type;
    QByteArray name;
    QByteArray table;
    QByteArray sql;
    bool hasSql = false;
};

QByteArray columnBytes(sqlite3_stmt *st, int column)
{
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, column)), sqlite3_column_bytes(st, column));
}

// The statements that make each kind, in the order a copy of the schema is
// made again: the tables before what is made on them.
int kindOrder(const QByteArray &type)
{
    static const QList<QByteArray> order = {"table", "index", "view", "trigger"};
    const int at = int(order.indexOf(type));
    return at < 0 ? int(order.size()) : at;
}

// The engine's own objects have no statement of their own to read again:
// their names follow the engine's rules, which a changed byte breaks.
bool engineObjectSound(const SchemaRecord &r)
{
    if (!r.hasSql) {
        const QByteArray prefix = "sqlite_autoindex_" + r.table + '_';
        if (r.type != "index" || !r.name.startsWith(prefix) || r.name.size() == prefix.size())
            return false;
        for (const char c : r.name.mid(prefix.size()))
            if (c < '0' || c > '9')
                return false;
        return true;
    }
    static const QList<QByteArray> tables = {"sqlite_sequence", "sqlite_stat1", "sqlite_stat2", "sqlite_stat3",
                                             "sqlite_stat4"};
    return r.type == "table" && tables.contains(r.name) && r.table == r.name
        && r.sql.startsWith("CREATE TABLE " + r.name + '(');
}

QString nameText(const QByteArray &name)
{
    return QString::fromUtf8(name);
}

// The record the engine keeps of one of the program's statements: its kind
// and name as the statement gives them, and the table it is made on (the
// word after ON for an index or a trigger).
SchemaRecord recordOf(const QString &statement)
{
    // A name as a word of the statement: up to a parenthesis, without the
    // double quotes around it.
    const auto nameIn = [](QByteArray word) {
        const qsizetype end = word.indexOf('(');
        if (end >= 0)
            word.truncate(end);
        if (word.size() >= 2 && word.startsWith('"') && word.endsWith('"'))
            word = word.mid(1, word.size() - 2).replace("\"\"", "\"");
        return word;
    };
    SchemaRecord r;
    r.sql = statement.toUtf8();
    r.hasSql = true;
    const QList<QByteArray> words = r.sql.simplified().split(' ');
    const qsizetype kind = words.size() > 1 && words.at(1) == "UNIQUE" ? 2 : 1;
    if (words.size() <= kind + 1)
        return r;
    r.type = words.at(kind).toLower();
    r.name = nameIn(words.at(kind + 1));
    r.table = r.name;
    if (r.type != "table") {
        const qsizetype on = words.indexOf("ON", kind + 2);
        r.table = on > 0 && on + 1 < words.size() ? nameIn(words.at(on + 1)) : QByteArray();
    }
    return r;
}

// The records of the schema as the program writes them: each object's kind,
// table and statement, by name.
const QHash<QByteArray, SchemaRecord> &programsOwnRecords()
{
    static const QHash<QByteArray, SchemaRecord> records = [] {
        QHash<QByteArray, SchemaRecord> out;
        const auto add = [&out](const QString &sql) {
            const SchemaRecord r = recordOf(sql);
            out.insert(r.name, r);
        };
        for (const TableDef &t : BookSchema::tables()) {
            add(BookSchema::createStatements(t).first());
            for (const IndexDef &index : t.indexes)
                add(BookSchema::createIndexStatement(t, index));
        }
        for (const QString &sql : MasterTotals::CreateStatements())
            add(sql);
        for (const QString &sql : JournalBookRuleStatements())
            add(sql);
        return out;
    }();
    return records;
}

// A record exactly as the program writes it, or one of the engine's own
// that keeps the engine's rules: nothing to read again.
bool programsOwn(const SchemaRecord &r)
{
    if (r.name.left(7).compare("sqlite_", Qt::CaseInsensitive) == 0)
        return engineObjectSound(r);
    const auto found = programsOwnRecords().constFind(r.name);
    return found != programsOwnRecords().constEnd() && r.hasSql && found->type == r.type && found->table == r.table
        && found->sql == r.sql;
}

// Every record of the book's schema, in the order of its rowids.
QList<SchemaRecord> schemaRecords(sqlite3 *book)
{
    QList<SchemaRecord> records;
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(book, "SELECT rowid, type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid", -1,
                                &st, nullptr);
    if (rc == SQLITE_OK)
        rc = SQLITE_ROW;
    while (rc == SQLITE_ROW && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        SchemaRecord r;
        r.rowid = sqlite3_column_int64(st, 0);
        r.type = columnBytes(st, 1);
        r.name = columnBytes(st, 2);
        r.table = columnBytes(st, 3);
        r.hasSql = sqlite3_column_type(st, 4) != SQLITE_NULL;
        r.sql = columnBytes(st, 4);
        records << r;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(book)), rc);
    return records;
}

} // namespace

bool SchemaIsTheProgramsOwn(Database &db)
{
    const QList<SchemaRecord> records = schemaRecords(db.handle());
    return std::all_of(records.cbegin(), records.cend(), programsOwn);
}

QStringList SchemaRecordProblems(sqlite3 *book)
{
    // The engine reads each record's statement only as far as it needs to
    // find the pages of the object, and takes the record's name as it
    // stands: a changed byte in a name, or a statement it can no longer
    // read, passes its check here and is refused by a later version of the
    // engine as a damaged schema, the whole book with it. Each statement is
    // made again in an empty database of its own, and what it makes must be
    // what the record says.
    QList<SchemaRecord> records = schemaRecords(book);
    // A book of the program's own layout, as nearly every one is, has only
    // records that are the program's statements byte for byte.
    if (std::all_of(records.cbegin(), records.cend(), programsOwn))
        return {};
    std::stable_sort(records.begin(), records.end(),
                     [](const SchemaRecord &a, const SchemaRecord &b) { return kindOrder(a.type) < kindOrder(b.type); });

    sqlite3 *copy = nullptr;
    if (sqlite3_open_v2(":memory:", &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(copy);
        throw EDatabaseError(QStringLiteral("データベースの点検を始められません"));
    }
    const auto closeCopy = qScopeGuard([copy] { sqlite3_close(copy); });
    // What the last statement made: the first record after those made before.
    const auto newest = [copy] {
        qint64 rowid = 0;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(copy, "SELECT MAX(rowid) FROM sqlite_master", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            rowid = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return rowid;
    };
    sqlite3_stmt *made = nullptr;
    sqlite3_prepare_v2(copy, "SELECT type, name, tbl_name FROM sqlite_master WHERE rowid > ? ORDER BY rowid LIMIT 1",
                       -1, &made, nullptr);
    const auto finalizeMade = qScopeGuard([made] { sqlite3_finalize(made); });

    QStringList problems;
    const auto damaged = [&problems](const QByteArray &name, const QString &why) {
        problems << QStringLiteral("家計簿の定義「%1」が壊れています（%2）。").arg(nameText(name), why);
    };
    for (const SchemaRecord &r : std::as_const(records)) {
        if (problems.size() >= 10)
            break;
        if (r.name.left(7).compare("sqlite_", Qt::CaseInsensitive) == 0) {
            if (!engineObjectSound(r))
                damaged(r.name, QStringLiteral("データベースエンジンの名前の規則に合いません"));
            continue;
        }
        if (!r.hasSql) {
            damaged(r.name, QStringLiteral("定義文がありません"));
            continue;
        }
        if (kindOrder(r.type) > 3) {
            damaged(r.name, QStringLiteral("種類「%1」がありません").arg(nameText(r.type)));
            continue;
        }
        // A virtual table makes tables of its own that have records of their
        // own: only its kind is looked at.
        if (r.sql.simplified().left(21).toUpper() == "CREATE VIRTUAL TABLE ") {
            if (r.type != "table")
                damaged(r.name, QStringLiteral("種類が定義文と違います"));
            continue;
        }
        const qint64 before = newest();
        char *error = nullptr;
        if (sqlite3_exec(copy, r.sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            damaged(r.name, QStringLiteral("定義文を読めません: ") + QString::fromUtf8(error ? error : "?"));
            sqlite3_free(error);
            continue;
        }
        sqlite3_reset(made);
        sqlite3_bind_int64(made, 1, before);
        if (sqlite3_step(made) != SQLITE_ROW) {
            damaged(r.name, QStringLiteral("定義文が何も作りません"));
            continue;
        }
        const QByteArray type = columnBytes(made, 0), name = columnBytes(made, 1), table = columnBytes(made, 2);
        sqlite3_reset(made);
        if (name != r.name)
            damaged(r.name, QStringLiteral("定義文の名前は「%1」です").arg(nameText(name)));
        else if (type != r.type)
            damaged(r.name, QStringLiteral("種類「%1」が定義文の「%2」と違います").arg(nameText(r.type), nameText(type)));
        else if (table != r.table)
            damaged(r.name, QStringLiteral("表「%1」が定義文の「%2」と違います").arg(nameText(r.table), nameText(table)));
    }
    return problems;
}

QStringList SchemaRecordProblems(Database &db)
{
    return SchemaRecordProblems(db.handle());
}

QString UnreadableRowsText(const QStringList &problems)
{
    if (problems.isEmpty())
        return QString();
    return QStringLiteral("次の表に読めない行があります。\r") + problems.join(QLatin1Char('\r'));
}

namespace {

// After the counter table was made again: each counter past the highest
// number its table holds, so no new row takes a number in use.
void raiseCounters(Database &db)
{
    for (const TableDef &t : BookSchema::tables()) {
        QString key = t.keyFields.size() == 1 ? t.keyFields.first() : QString();
        if (key.isEmpty() && t.field(QStringLiteral("DATANO")))
            key = QStringLiteral("DATANO");
        if (key.isEmpty() || t.field(key)->type == QLatin1Char('A') || !db.tableExists(t.name))
            continue;
        const int highest = db.scalar(QStringLiteral("SELECT MAX(\"%1\") FROM \"%2\"").arg(key, t.name)).toInt();
        if (highest > 0) {
            qlonglong counter = 0;
            const QVariant stored =
                db.scalar(QStringLiteral("SELECT MAXNO FROM AutoInc WHERE NAME = ?"), {t.counterName()});
            counter = stored.toLongLong();
            if (highest > counter)
                RecordNumbers::SetDataNo(db, t.fileName, highest);
        }
    }
    // Slips are numbered by a counter of their own.
    if (!db.tableExists(QStringLiteral("Master")))
        return;
    const int slips = db.scalar(QStringLiteral("SELECT MAX(RECEIPTNO) FROM Master")).toInt();
    if (slips > 0)
        RecordNumbers::SetDataNo(db, QStringLiteral("receiptno"), slips);
}

} // namespace

namespace {

// The tables a book can be given again without losing anything the user
// entered: the record counters (set past every number in use) and the fixed
// list of numbers the selector offers. Every other table holds what the user
// typed or chose: the journal, the categories and accounts, the items, shops
// and persons with the lists of them under each category, the budgets, the
// diary, the scheduled entries, the closing days, the tax rates, and the
// calendar's days and rules. One of those made again empty would open a
// book that has lost them, and its backups at close would push the good
// copies out of the generations.
bool holdsNoEntries(const TableDef &t)
{
    return t.name == QLatin1String("AutoInc") || t.name == QLatin1String("Number");
}

} // namespace

QStringList MissingEntryTables(Database &db)
{
    QStringList missing;
    for (const TableDef &t : BookSchema::tables())
        if (!holdsNoEntries(t) && !db.tableExists(t.name))
            missing << t.fileName;
    return missing;
}

QStringList RecreateMissingTables(Database &db)
{
    QList<const TableDef *> missing;
    for (const TableDef &t : BookSchema::tables())
        if (holdsNoEntries(t) && !db.tableExists(t.name))
            missing << &t;
    if (missing.isEmpty())
        return {};
    QStringList made;
    bool counters = false;
    Transaction transaction(db, Database::TransactionMode::Immediate);
    for (const TableDef *t : std::as_const(missing)) {
        for (const QString &sql : BookSchema::createStatements(*t))
            db.exec(sql);
        BookSchema::seedTable(db, t->name);
        made << t->fileName;
        counters = counters || t->name == QLatin1String("AutoInc");
    }
    if (counters)
        raiseCounters(db);
    transaction.commit();
    return made;
}

namespace {

// The triggers that keep the book's totals of its journal (MasterTotals.h)
// and those that hold its lines to their rules (JournalRules.h).
bool isOwnSchemaObject(const QString &type, const QString &name)
{
    return type == QLatin1String("trigger") && (KeptTotalsNames::isTrigger(name) || JournalRuleNames::isTrigger(name));
}

} // namespace

QStringList ForeignSchemaObjects(Database &db)
{
    QStringList found;
    Statement st(db, QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') "
                                    "ORDER BY type, name"));
    while (st.next()) {
        if (isOwnSchemaObject(st.textValue(0), st.textValue(1)))
            continue;
        found << (st.textValue(0) == QLatin1String("trigger") ? QStringLiteral("トリガー「%1」")
                                                               : QStringLiteral("ビュー「%1」"))
                     .arg(st.textValue(1));
    }
    return found;
}

bool MendBookTables(const TEngineWindows &windows, Database &db)
{
    QStringList made;
    try {
        made = RecreateMissingTables(db);
    } catch (const EDatabaseError &e) {
        windows.message(QStringLiteral("家計簿のテーブルが足りず、作り直すこともできませんでした。\r") + e.message(),
                   MsgDlgType::Error, mbOK);
        return false;
    } catch (const ERecordNumberError &e) {
        windows.message(QStringLiteral("家計簿のテーブルが足りず、作り直すこともできませんでした。\r") + e.message(),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    // Nothing the user entered was in them: the counters start past every
    // number in use, and the list of numbers is the same in every book.
    if (!made.isEmpty())
        windows.message(QStringLiteral("家計簿に次のテーブルがなかったため、作り直しました。\r\r") +
                       made.join(QLatin1Char('\r')),
                   MsgDlgType::Information, mbOK);
    return true;
}

void WarnForeignSchemaObjects(const TEngineWindows &windows, Database &db)
{
    QStringList found;
    try {
        found = ForeignSchemaObjects(db);
    } catch (const EDatabaseError &) {
        // A book that cannot list its own layout says so when its tables open.
        return;
    }
    if (found.isEmpty())
        return;
    windows.message(QStringLiteral("この家計簿には、このプログラムが作ったものではない次のトリガーまたはビューがあります。\r\r") +
                   found.join(QLatin1Char('\r')) +
                   QStringLiteral("\r\rトリガーは家計簿を保存するたびに、知らないうちにデータを変えてしまうおそれが"
                                  "あります。心当たりがなければ、管理の「データを一括修正」の SQL ページで "
                                  "DROP TRIGGER（ビューは DROP VIEW）を実行して削除してください。"),
               MsgDlgType::Warning, mbOK);
}

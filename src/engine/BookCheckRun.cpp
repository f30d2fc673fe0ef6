#include "engine/BookCheckRun.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include <sqlcipher/sqlite3.h>

#include "engine/MasterTotals.h"

namespace {

// One connection of the check, on the thread that opens it, known to the
// stopper for as long as it is open.
class CheckDatabase
{
public:
    CheckDatabase(const QString &file, const QString &key, const CipherSettings &cipher, TCheckStopper &stopper)
        : m_stopper(stopper)
    {
        db.setCipher(cipher);
        db.open(file, key);
        m_stopper.add(db.handle());
        // Each page is read once, in the order of its tree: a cache of more
        // than the path from the root would only hold memory.
        db.exec(QStringLiteral("PRAGMA cache_size = 64"));
    }
    ~CheckDatabase()
    {
        if (db.isOpen()) {
            m_stopper.remove(db.handle());
            db.rollback();
        }
    }
    Database db;

private:
    TCheckStopper &m_stopper;
};

// Lines of the journal a thread reads at least; fewer are read by one.
constexpr qint64 LinesPerThread = 100000;
// Threads that read the journal at most, beside the one that walks the
// pages: more would end the check sooner, but take more of the memory's
// bandwidth and the processor's caches from the window while it runs.
constexpr int MostReaders = 2;

QString quoted(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

EDatabaseError stoppedError()
{
    return EDatabaseError(QStringLiteral("interrupted"), SQLITE_INTERRUPT);
}

} // namespace

bool TBookCheckVerdict::sound() const
{
    return !stopped && error.isEmpty() && pages == QStringList{QStringLiteral("ok")} && rows.isEmpty();
}

QStringList TBookCheckVerdict::findings() const
{
    QStringList lines;
    if (!error.isEmpty())
        lines << error;
    if (pages != QStringList{QStringLiteral("ok")})
        lines << pages;
    return lines << rows;
}

QString TBookCheckVerdict::detail() const
{
    // The rows that cannot be read under the words that say so.
    QStringList lines = findings().mid(0, findings().size() - rows.size());
    if (!rows.isEmpty())
        lines << UnreadableRowsText(rows);
    return lines.join(QLatin1Char('\r'));
}

TBookCheckRun::TBookCheckRun(const QString &databaseFile, const QString &key, const CipherSettings &cipher,
                             std::function<void()> ended)
    : m_file(databaseFile), m_key(key), m_cipher(cipher), m_fileSize(QFileInfo(databaseFile).size()),
      m_ended(std::move(ended))
{
    // The book's write lock is taken here, before anything after the start
    // of the check can write (a save that came before the check's hold would
    // go into a book not yet checked): on a connection of its own that the
    // check's thread takes over, in the engine's serialized mode, and lets go
    // of at the end. Opening one and taking the lock is cheaper on this
    // thread than waiting for the check's thread to start and do it.
    m_holding = openGate();
    m_thread = std::thread([this] { run(); });
}

bool TBookCheckRun::openGate()
{
    if (sqlite3_open_v2(QFile::encodeName(m_file).constData(), &m_gate, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                        nullptr)
        != SQLITE_OK)
        return false;
    QStringList setUp;
    if (!m_key.isEmpty()) {
        QString quoted = m_key;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        setUp << QStringLiteral("PRAGMA key = '%1'").arg(quoted) << m_cipher.pragmas();
    }
    for (const QString &statement : std::as_const(setUp))
        if (sqlite3_exec(m_gate, statement.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    // Another writer's commit at this very moment: the check's thread waits
    // for it, not the window.
    return sqlite3_exec(m_gate, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

TBookCheckRun::~TBookCheckRun()
{
    m_stopper.stop();
    go();
    release();
    if (m_thread.joinable())
        m_thread.join();
}

void TBookCheckRun::go()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_going = true;
    }
    m_changed.notify_all();
}

bool TBookCheckRun::ended() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_done;
}

int TBookCheckRun::permille() const
{
    if (ended())
        return 1000;
    const qint64 read = m_pagesRead.load(std::memory_order_relaxed);
    const qint64 pages = m_fileSize > 0 ? std::min<qint64>(1000, read * 1000 / m_fileSize) : 0;
    const qint64 lines = m_lines.load(std::memory_order_relaxed);
    const qint64 rows = lines > 0 ? std::min<qint64>(1000, m_linesRead.load(std::memory_order_relaxed) * 1000 / lines)
                                  : 0;
    return int(std::min<qint64>(999, (pages + rows) / 2));
}

void TBookCheckRun::setWindowBusy(bool busy)
{
    m_stopper.setWindowBusy(busy);
}

void TBookCheckRun::hurry()
{
    m_stopper.hurry();
}

TBookCheckVerdict TBookCheckRun::wait(const std::function<void(int)> &step)
{
    // Someone waits: the check no longer gives way to the window.
    hurry();
    go();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_done) {
        m_changed.wait_for(lock, std::chrono::milliseconds(30));
        if (step && !m_done) {
            lock.unlock();
            step(permille());
            lock.lock();
        }
    }
    return m_verdict;
}

void TBookCheckRun::release()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
    }
    m_changed.notify_all();
}

void TBookCheckRun::holdWriters()
{
    if (!m_gate)
        throw EDatabaseError(QStringLiteral("open failed"), SQLITE_CANTOPEN);
    // Another writer's commit holds the lock for a moment: the engine's own
    // wait covers it, and a longer one is waited out as long as the check
    // is wanted.
    sqlite3_busy_timeout(m_gate, Database::defaultBusyTimeout());
    while (!m_holding) {
        const int rc = sqlite3_exec(m_gate, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            m_holding = true;
        else if ((rc & 0xff) != SQLITE_BUSY || m_stopper.stopped())
            throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(m_gate)), rc);
    }
}

void TBookCheckRun::run()
{
    TBookCheckVerdict verdict;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_going; });
    }
    try {
        holdWriters();
        // The pages on a thread of their own: the engine's check walks the
        // file's trees while the rows are read beside it.
        QStringList pages;
        QString pagesError;
        bool pagesStopped = false;
        std::thread pagesThread([&] {
            try {
                pages = CheckBookPagesAside(m_file, m_key, m_cipher, m_pagesRead, m_stopper);
            } catch (const EDatabaseError &e) {
                pagesStopped = e.isInterrupt();
                pagesError = e.message();
            }
        });
        {
            const auto join = qScopeGuard([&pagesThread] { pagesThread.join(); });
            readRows(verdict);
        }
        if (pagesStopped || m_stopper.stopped())
            throw stoppedError();
        verdict.pages = pages;
        verdict.error = pagesError;
    } catch (const EDatabaseError &e) {
        if (e.isInterrupt() || m_stopper.stopped())
            verdict.stopped = true;
        else
            verdict.error = e.message();
    }
    finish(verdict);
    if (!verdict.sound() && !verdict.stopped) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_released; });
    }
    if (m_holding)
        sqlite3_exec(m_gate, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_gate);
    m_gate = nullptr;
}

void TBookCheckRun::readRows(TBookCheckVerdict &verdict)
{
    CheckDatabase reader(m_file, m_key, m_cipher, m_stopper);
    Database &db = reader.db;
    QStringList tables;
    {
        Statement st(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
        while (st.next())
            tables << st.textValue(0);
    }
    bool journal = false;
    for (const QString &table : std::as_const(tables)) {
        if (table.compare(QLatin1String("Master"), Qt::CaseInsensitive) == 0) {
            journal = true;
            continue;
        }
        try {
            // Each step decodes every column of its row, a long text's
            // overflow pages included.
            Statement st(db, QStringLiteral("SELECT * FROM ") + quoted(table));
            while (st.next())
                m_stopper.breathe();
        } catch (const EDatabaseError &e) {
            if (e.isInterrupt())
                throw;
            verdict.rows << table + QStringLiteral(": ") + e.engineText();
        }
    }
    if (!journal)
        return;

    // The journal, in a few stretches of line numbers on threads of their
    // own when it is long: its read is most of the check.
    qint64 first = 0, last = -1;
    {
        Statement bounds(db, QStringLiteral("SELECT MIN(_rowid_), MAX(_rowid_) FROM Master"));
        if (bounds.next() && !bounds.isNull(0)) {
            first = bounds.intValue(0);
            last = bounds.intValue(1);
        }
    }
    const qint64 span = last - first + 1;
    m_lines = std::max<qint64>(span, 0);
    const int threads = span <= 0 ? 1
                                  : int(std::clamp<qint64>(span / LinesPerThread, 1,
                                                           std::max(1, QThread::idealThreadCount() - 2)));
    const int parts = std::min(threads, MostReaders);
    std::vector<TMasterTotalsFreshSum> sums(parts);
    std::vector<QString> errors(parts);
    const auto readPart = [&](int part, Database &on) {
        const qint64 from = first + span * part / parts;
        const qint64 to = part == parts - 1 ? last : first + span * (part + 1) / parts - 1;
        try {
            sums[size_t(part)].addJournal(on, from, to, [this](qint64) {
                m_linesRead.fetch_add(4096, std::memory_order_relaxed);
                m_stopper.breathe();
                return !m_stopper.stopped();
            });
        } catch (const EDatabaseError &e) {
            errors[size_t(part)] = e.isInterrupt() ? QString() : e.engineText();
        }
    };
    std::vector<std::thread> helpers;
    {
        const auto join = qScopeGuard([&helpers] {
            for (std::thread &t : helpers)
                t.join();
        });
        for (int part = 1; part < parts; ++part)
            helpers.emplace_back([&, part] {
                try {
                    CheckDatabase own(m_file, m_key, m_cipher, m_stopper);
                    readPart(part, own.db);
                } catch (const EDatabaseError &e) {
                    errors[size_t(part)] = e.isInterrupt() ? QString() : e.engineText();
                }
            });
        readPart(0, db);
    }
    if (m_stopper.stopped())
        throw stoppedError();
    for (const QString &error : errors) {
        if (!error.isEmpty()) {
            verdict.rows.prepend(QStringLiteral("Master: ") + error);
            return;
        }
    }
    for (int part = 1; part < parts; ++part)
        sums[0].add(std::move(sums[size_t(part)]));
    try {
        verdict.totalsDifferences = sums[0].differences(db);
    } catch (const EDatabaseError &e) {
        if (e.isInterrupt())
            throw;
        // Totals the book lacks are made again at the end; damage is damage.
        if (e.isDamage())
            verdict.rows << e.engineText();
    }
}

void TBookCheckRun::finish(const TBookCheckVerdict &verdict)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_verdict = verdict;
        m_done = true;
    }
    m_changed.notify_all();
    if (m_ended && !verdict.stopped)
        m_ended();
}

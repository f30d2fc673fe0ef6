#include "session/BookCheckRun.h"

#include <algorithm>
#include <chrono>
#include <deque>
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
// Line numbers a reader takes at a time: small enough for the readers to
// end together, large enough that a statement's start costs nothing.
constexpr qint64 JournalStretch = 16384;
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

void TBookCheckRun::waitUntil(const std::function<bool()> &ready, const std::function<void(int)> &step)
{
    // Someone waits: the check no longer gives way to the window.
    hurry();
    go();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!ready()) {
        m_changed.wait_for(lock, std::chrono::milliseconds(30));
        if (step && !ready()) {
            lock.unlock();
            step(permille());
            lock.lock();
        }
    }
}

TBookCheckVerdict TBookCheckRun::wait(const std::function<void(int)> &step)
{
    waitUntil([this] { return m_done; }, step);
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_verdict;
}

std::shared_ptr<const TMasterTotalsFreshSum> TBookCheckRun::waitForJournal(const std::function<void(int)> &step)
{
    waitUntil([this] { return m_journalRead || m_done; }, step);
    // The figures have what they waited for; the rest of the check gives way
    // to the window drawing them, until someone waits for the verdict.
    m_stopper.relax();
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_journalSum;
}

std::shared_ptr<const TMasterTotalsFreshSum> TBookCheckRun::journalSum() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_journalSum;
}

void TBookCheckRun::journalRead(std::shared_ptr<const TMasterTotalsFreshSum> sum)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_journalSum = std::move(sum);
        m_journalRead = true;
    }
    m_changed.notify_all();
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
    // A sound book takes writes again before its verdict is told, so that
    // whoever the verdict lets write is not refused as busy by the hold.
    const auto letWritersIn = [this] {
        if (m_holding)
            sqlite3_exec(m_gate, "ROLLBACK", nullptr, nullptr, nullptr);
        m_holding = false;
        sqlite3_close_v2(m_gate);
        m_gate = nullptr;
    };
    if (verdict.sound())
        letWritersIn();
    finish(verdict);
    if (!verdict.sound() && !verdict.stopped) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_released; });
    }
    if (m_gate)
        letWritersIn();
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
    // The journal first: the figures asked before the verdict wait for its
    // sum alone.
    const auto journal = std::find_if(tables.cbegin(), tables.cend(), [](const QString &table) {
        return table.compare(QLatin1String("Master"), Qt::CaseInsensitive) == 0;
    });
    if (journal != tables.cend()) {
        const QString name = *journal;
        tables.removeAll(name);
        readJournal(db, verdict);
    } else {
        journalRead(nullptr);
    }
    for (const QString &table : std::as_const(tables)) {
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
}

void TBookCheckRun::readJournal(Database &db, TBookCheckVerdict &verdict)
{
    // Whatever ends the read without a sum lets a figure waiting for it go
    // on to the verdict.
    bool summed = false;
    const auto unsummed = qScopeGuard([this, &summed] {
        if (!summed)
            journalRead(nullptr);
    });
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
    // Its read is most of the check: in stretches of line numbers, each
    // taken by whichever reader is free, a few readers while the window may
    // want the machine, as many as the cores allow once someone waits.
    const int hurriedReaders = span <= 0 ? 1
                                         : int(std::clamp<qint64>(span / LinesPerThread, 1,
                                                                  std::max(1, QThread::idealThreadCount() - 2)));
    const int calmReaders = std::min(hurriedReaders, MostReaders);
    // Line numbers far apart (a line numbered near the highest there is)
    // take longer stretches, so that their count stays small.
    const qint64 stretch = std::max(JournalStretch, span / 512);
    std::atomic<qint64> next{first};
    std::atomic<bool> failed{false};
    // One sum and one error per reader, the first the calling thread's; a
    // deque keeps them in place as readers are added.
    std::deque<TMasterTotalsFreshSum> sums(1);
    std::deque<QString> errors(1);
    // One stretch into sum; false once there is none left to take.
    const auto readStretch = [&](TMasterTotalsFreshSum &sum, QString &error, Database &on) {
        const qint64 from = next.fetch_add(stretch);
        if (from > last || failed.load() || m_stopper.stopped())
            return false;
        try {
            sum.addJournal(on, from, std::min(last, from + stretch - 1), [this](qint64) {
                m_linesRead.fetch_add(4096, std::memory_order_relaxed);
                m_stopper.breathe();
                return !m_stopper.stopped();
            });
            return true;
        } catch (const EDatabaseError &e) {
            if (!e.isInterrupt())
                error = e.engineText();
            failed = true;
            return false;
        }
    };
    std::vector<std::thread> helpers;
    const auto addReaders = [&](int readers) {
        while (int(helpers.size()) + 1 < readers) {
            TMasterTotalsFreshSum &sum = sums.emplace_back();
            QString &error = errors.emplace_back();
            helpers.emplace_back([&, &sum = sum, &error = error] {
                try {
                    CheckDatabase own(m_file, m_key, m_cipher, m_stopper);
                    while (readStretch(sum, error, own.db)) {
                    }
                } catch (const EDatabaseError &e) {
                    if (!e.isInterrupt())
                        error = e.engineText();
                    failed = true;
                }
            });
        }
    };
    {
        const auto join = qScopeGuard([&helpers] {
            for (std::thread &t : helpers)
                t.join();
        });
        addReaders(calmReaders);
        // The calling thread reads one stretch at a time, and adds readers
        // between them once someone waits.
        do {
            if (m_stopper.hurried())
                addReaders(hurriedReaders);
        } while (readStretch(sums[0], errors[0], db));
    }
    if (m_stopper.stopped())
        throw stoppedError();
    for (const QString &error : errors) {
        if (!error.isEmpty()) {
            verdict.rows.prepend(QStringLiteral("Master: ") + error);
            return;
        }
    }
    for (size_t reader = 1; reader < sums.size(); ++reader)
        sums[0].add(std::move(sums[reader]));
    const auto sum = std::make_shared<const TMasterTotalsFreshSum>(std::move(sums[0]));
    summed = true;
    journalRead(sum);
    try {
        verdict.totalsDifferences = sum->differences(db);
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

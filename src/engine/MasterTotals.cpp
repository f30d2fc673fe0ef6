#include "engine/MasterTotals.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include <sqlcipher/sqlite3.h>

#include <QHash>

#include "engine/JournalLineKeys.h"
#include "platform/db/Database.h"
#include "platform/db/KeptTotalsNames.h"

using namespace Qt::StringLiterals;

// The window's thread alone reads the totals of a book object's book.
struct TKeptTotalsTrust::State
{
    // The totals could not be made or mended in this run.
    bool distrusted = false;
    // They wait for a comparison made elsewhere, with whoever can end the
    // wait and whoever hands out the journal's sum meanwhile.
    bool awaited = false;
    std::function<void(Database &)> comparisonWaiter;
    MasterTotals::JournalSumWaiter journalSumWaiter;
    // The opening number of the connection that watches the book (0: none)
    // and the data version it last saw.
    quint64 watching = 0;
    qint64 seenVersion = 0;
    // Found apart from the lines after another connection's write and not
    // made again since.
    bool leftApart = false;
};

TKeptTotalsTrust::TKeptTotalsTrust() : m_state(std::make_shared<State>()) {}
TKeptTotalsTrust::~TKeptTotalsTrust() = default;

void TKeptTotalsTrust::setComparisonWaiter(std::function<void(Database &)> waiter)
{
    m_state->comparisonWaiter = std::move(waiter);
}

void TKeptTotalsTrust::setJournalSumWaiter(MasterTotals::JournalSumWaiter waiter)
{
    m_state->journalSumWaiter = std::move(waiter);
}

bool TKeptTotalsTrust::leftApart() const
{
    return m_state->leftApart;
}

void TKeptTotalsTrust::forget()
{
    // A new state: a rollback of a transaction on the last book cannot mark
    // this one apart.
    m_state = std::make_shared<State>();
}

namespace {

using JournalLineKeys::Period;

// One row of the totals, as the engine orders its key.
struct Key
{
    int kind = 0;
    Period period;
    qint64 code = 0;
    int reserved = 0;

    bool operator<(const Key &o) const
    {
        return std::tie(kind, period, code, reserved) < std::tie(o.kind, o.period, o.code, o.reserved);
    }
    bool operator==(const Key &o) const
    {
        return kind == o.kind && period == o.period && code == o.code && reserved == o.reserved;
    }
};

struct Sums
{
    qint64 debit = 0;
    qint64 credit = 0;
    bool zero() const { return debit == 0 && credit == 0; }
    bool operator==(const Sums &) const = default;
};

// Wraps instead of overflowing, as the engine's own sums never get near.
qint64 added(qint64 a, qint64 b)
{
    return qint64(quint64(a) + quint64(b));
}

// Totals being added up. A twenty-year book gives hundreds of thousands of
// additions into tens of thousands of rows: the rows of years and months
// (nearly all) sit in a hash under one number, the few others in an ordered
// map.
class Totals
{
public:
    void add(const Key &key, qint64 debit, qint64 credit)
    {
        Sums &s = packs(key) ? m_packed[pack(key)] : m_other[key];
        s.debit = added(s.debit, debit);
        s.credit = added(s.credit, credit);
    }
    void add(const Totals &other)
    {
        for (const auto &[key, sums] : other.rows())
            add(key, sums.debit, sums.credit);
    }
    // Every line of the statement (JournalLineKeys::select) into its month's
    // (or other period's) row, on the side of each code it has; the years'
    // rows follow from the months' (addYears).
    void addLines(Statement &st, const std::function<bool()> &goOn = {})
    {
        using namespace JournalLineKeys;
        while (st.next()) {
            if (goOn && !goOn())
                return;
            const Line line = Line::read(st);
            for (const auto &[debit, code] : {std::pair{true, line.debitCode}, std::pair{false, line.creditCode}}) {
                if (!code)
                    continue;
                const qint64 d = debit ? line.amount : 0;
                const qint64 c = debit ? 0 : line.amount;
                if (line.kind != KindYear) {
                    add(Key{line.kind, line.period, *code, line.reserved}, d, c);
                    continue;
                }
                add(Key{KindMonth, Period::number(line.month), *code, line.reserved}, d, c);
            }
        }
    }
    // The months' rows added up into their years' rows.
    void addYears()
    {
        QHash<quint64, Sums> years;
        for (auto it = m_packed.cbegin(); it != m_packed.cend(); ++it) {
            const Key key = unpack(it.key());
            if (key.kind != JournalLineKeys::KindMonth)
                continue;
            Sums &y = years[pack(Key{JournalLineKeys::KindYear, Period::number(key.period.value / 100), key.code,
                                     key.reserved})];
            y.debit = added(y.debit, it->debit);
            y.credit = added(y.credit, it->credit);
        }
        for (auto it = years.cbegin(); it != years.cend(); ++it) {
            Sums &s = m_packed[it.key()];
            s.debit = added(s.debit, it->debit);
            s.credit = added(s.credit, it->credit);
        }
    }
    // In the table's key order.
    std::vector<std::pair<Key, Sums>> rows() const
    {
        std::vector<std::pair<Key, Sums>> out;
        out.reserve(size_t(m_packed.size()) + m_other.size());
        for (auto it = m_packed.cbegin(); it != m_packed.cend(); ++it)
            out.emplace_back(unpack(it.key()), *it);
        for (const auto &row : m_other)
            out.push_back(row);
        std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        return out;
    }
    // The rows that differ from other's (a row at zero counts as absent).
    int differences(const Totals &other) const
    {
        int n = 0;
        for (auto it = m_packed.cbegin(); it != m_packed.cend(); ++it)
            n += *it == other.m_packed.value(it.key()) ? 0 : 1;
        for (auto it = other.m_packed.cbegin(); it != other.m_packed.cend(); ++it)
            n += !it->zero() && !m_packed.contains(it.key()) ? 1 : 0;
        for (const auto &[key, sums] : m_other) {
            const auto found = other.m_other.find(key);
            n += sums == (found == other.m_other.end() ? Sums() : found->second) ? 0 : 1;
        }
        for (const auto &[key, sums] : other.m_other)
            n += !sums.zero() && m_other.find(key) == m_other.end() ? 1 : 0;
        return n;
    }

private:
    // Kind (2 bits), flag (1), a period of 0 .. 2^24 (29) and a code within
    // 32 bits make one number.
    static bool packs(const Key &key)
    {
        return key.kind != JournalLineKeys::KindOther && key.period.type == Period::Integer && key.period.value >= 0 &&
               key.period.value < (1 << 24) && key.code >= std::numeric_limits<qint32>::min() &&
               key.code <= std::numeric_limits<qint32>::max();
    }
    static quint64 pack(const Key &key)
    {
        return quint64(key.kind) << 62 | quint64(key.reserved) << 61 | quint64(key.period.value) << 32 |
               quint64(quint32(qint32(key.code)));
    }
    static Key unpack(quint64 packed)
    {
        return Key{int(packed >> 62), Period::number(qint64(packed >> 32 & ((1 << 24) - 1))),
                   qint64(qint32(quint32(packed))), int(packed >> 61 & 1)};
    }

    QHash<quint64, Sums> m_packed;
    std::map<Key, Sums> m_other;
};

Totals journal(Database &db, const QString &where = QString())
{
    Totals totals;
    Statement st(db, JournalLineKeys::select(u"Master"_s, QString(), where));
    totals.addLines(st);
    totals.addYears();
    return totals;
}

Totals logged(Database &db)
{
    Totals totals;
    Statement st(db, JournalLineKeys::select(KeptTotalsNames::logTable(), u"SIGN"_s));
    totals.addLines(st);
    totals.addYears();
    return totals;
}

Totals readKept(Database &db)
{
    Totals kept;
    Statement st(db, u"SELECT KIND, PERIOD, CODE, RESERVED, KARIGAKU, KASIGAKU FROM %1"_s.arg(KeptTotalsNames::table()));
    while (st.next())
        kept.add(Key{int(st.intValue(0)), Period::read(st, 1), st.intValue(2), int(st.intValue(3))}, st.intValue(4),
                 st.intValue(5));
    return kept;
}

void bindKey(Statement &st, int first, const Key &key)
{
    st.bind(first, key.kind);
    key.period.bind(st, first + 1);
    st.bind(first + 2, key.code);
    st.bind(first + 3, key.reserved);
}

// Rows of an empty table, in key order so that the table's pages fill up.
void insertAll(Database &db, const Totals &totals)
{
    Statement st(db, u"INSERT INTO %1 (KIND, PERIOD, CODE, RESERVED, KARIGAKU, KASIGAKU) VALUES (?, ?, ?, ?, ?, ?)"_s.arg(
                         KeptTotalsNames::table()));
    for (const auto &[key, sums] : totals.rows()) {
        if (sums.zero())
            continue;
        st.reset();
        bindKey(st, 1, key);
        st.bind(5, sums.debit);
        st.bind(6, sums.credit);
        st.exec();
    }
}

// Sums added to what the table holds.
void addAll(Database &db, const Totals &totals)
{
    const QString table = KeptTotalsNames::table();
    Statement insert(db, u"INSERT OR IGNORE INTO %1 (KIND, PERIOD, CODE, RESERVED, KARIGAKU, KASIGAKU) "
                         "VALUES (?, ?, ?, ?, 0, 0)"_s.arg(table));
    Statement update(db, u"UPDATE %1 SET KARIGAKU = KARIGAKU + ?, KASIGAKU = KASIGAKU + ? WHERE KIND = ? AND "
                         "PERIOD = ? AND CODE = ? AND RESERVED = ?"_s.arg(table));
    // A row whose lines have gone is taken away, so that a book emptied of
    // years of lines reads no rows of them.
    Statement drop(db, u"DELETE FROM %1 WHERE KIND = ? AND PERIOD = ? AND CODE = ? AND RESERVED = ? AND "
                       "KARIGAKU = 0 AND KASIGAKU = 0"_s.arg(table));
    for (const auto &[key, sums] : totals.rows()) {
        if (sums.zero())
            continue;
        insert.reset();
        bindKey(insert, 1, key);
        insert.exec();
        update.reset();
        update.bind(1, sums.debit);
        update.bind(2, sums.credit);
        bindKey(update, 3, key);
        update.exec();
        if (sums.debit < 0 || sums.credit < 0) {
            drop.reset();
            bindKey(drop, 1, key);
            drop.exec();
        }
    }
}

// What a trigger writes into the log for the row NEW or OLD.
QString logged(const QString &row, int sign)
{
    return u"INSERT INTO %1 (RECDATE, KARICODE, KASICODE, RESERVED, KINGAKU, SIGN) VALUES (%2.RECDATE, %2.KARICODE, "
           "%2.KASICODE, %2.RESERVED, %2.KINGAKU, %3);"_s
        .arg(KeptTotalsNames::logTable(), row)
        .arg(sign);
}

// A REPLACE (INSERT OR REPLACE, UPDATE OR REPLACE) pushes the line that holds
// the number out of the journal, and that delete fires the delete trigger
// only on a connection with recursive triggers on; the sqlite3 shell and
// most programs have them off. So before a line takes a number, the line
// that holds it is noted with SIGN 0, waiting: the write that follows takes
// it out (SIGN -1) when it happens, or the delete trigger, when it fires,
// drops the waiting note and writes its own. A write that never happens
// (OR IGNORE, a failed row) leaves the note at 0, which counts nothing and
// goes with the next fold.
QString noteWaiting(const QString &number)
{
    return u"DELETE FROM %1 WHERE SIGN = 0 AND DATANO = %2; INSERT INTO %1 (RECDATE, KARICODE, KASICODE, RESERVED, "
           "KINGAKU, SIGN, DATANO) SELECT RECDATE, KARICODE, KASICODE, RESERVED, KINGAKU, 0, DATANO FROM Master "
           "WHERE DATANO = %2;"_s.arg(KeptTotalsNames::logTable(), number);
}

QString takeWaiting(const QString &number)
{
    return u"UPDATE %1 SET SIGN = -1 WHERE SIGN = 0 AND DATANO = %2;"_s.arg(KeptTotalsNames::logTable(), number);
}

QString dropWaiting(const QString &number)
{
    return u"DELETE FROM %1 WHERE SIGN = 0 AND DATANO = %2;"_s.arg(KeptTotalsNames::logTable(), number);
}

QString insertTrigger()
{
    return u"CREATE TRIGGER %1 AFTER INSERT ON Master BEGIN %2 %3 END"_s.arg(
        KeptTotalsNames::triggers().at(0), takeWaiting(u"NEW.DATANO"_s), logged(u"NEW"_s, 1));
}

QString replaceTrigger()
{
    return u"CREATE TRIGGER %1 BEFORE INSERT ON Master BEGIN %2 END"_s.arg(KeptTotalsNames::triggers().at(3),
                                                                          noteWaiting(u"NEW.DATANO"_s));
}

// The objects of the totals, by name, in the order CreateStatements() gives them.
QStringList objectNames()
{
    const QStringList &t = KeptTotalsNames::triggers();
    return {KeptTotalsNames::table(), KeptTotalsNames::logTable(), t.at(0), t.at(1), t.at(2),
            KeptTotalsNames::logIndex(), t.at(3), t.at(4), t.at(5)};
}

bool logExists(Database &db)
{
    return db.tableExists(KeptTotalsNames::logTable());
}

// The tables, index and triggers are this program's, as CreateStatements()
// makes them.
bool definitionsInPlace(Database &db)
{
    QHash<QString, QString> expected;
    const QStringList statements = MasterTotals::CreateStatements();
    const QStringList names = objectNames();
    for (int i = 0; i < names.size(); ++i)
        expected.insert(names.at(i).toLower(), statements.at(i).simplified());
    Statement st(db, u"SELECT name, sql FROM sqlite_master WHERE type IN ('table', 'index', 'trigger') AND "
                     "name IN ('%1')"_s.arg(names.join(u"', '"_s)));
    int found = 0;
    while (st.next()) {
        if (st.textValue(1).simplified() != expected.value(st.textValue(0).toLower()))
            return false;
        ++found;
    }
    return found == names.size();
}

// ---- another connection's writes -------------------------------------------
//
// The book object's connection watches its book: any commit of another
// connection (another program, the sqlite3 shell, a copy of this one) moves
// the engine's data version of the book as this connection sees it, and the
// totals are then compared with the lines before they are trusted again. The
// triggers count every write made with them; a writer that set triggers aside
// (the shell's ".dbconfig enable_trigger off"), a book copied over while open
// or a program that wrote the totals itself would otherwise leave every
// figure wrong without a word.

qint64 dataVersion(Database &db)
{
    return db.scalar(u"PRAGMA data_version"_s).toLongLong();
}

bool isApart(const TKeptTotalsTrust *trust)
{
    return trust && trust->state()->leftApart;
}

bool isDistrusted(const TKeptTotalsTrust *trust)
{
    return trust && trust->state()->distrusted;
}

bool isAwaited(const TKeptTotalsTrust *trust)
{
    return trust && trust->state()->awaited;
}

// The data version of the watching connection when another connection has
// committed since its last look; none otherwise (and on a connection that
// does not watch).
std::optional<qint64> anotherWrite(Database &db, const TKeptTotalsTrust *trust)
{
    if (!trust || trust->state()->watching == 0 || trust->state()->watching != db.openingNumber())
        return std::nullopt;
    const qint64 seen = trust->state()->seenVersion;
    const qint64 now = dataVersion(db);
    return now == seen ? std::nullopt : std::optional<qint64>(now);
}

// Compares the totals with the lines after another's write; the look counts
// as taken only once the comparison is done, so that one cut short by an
// error is made again at the next look.
void compareAfter(Database &db, TKeptTotalsTrust &trust, qint64 version)
{
    const bool apart = MasterTotals::CountDifferences(db) != 0;
    TKeptTotalsTrust::State &state = *trust.state();
    if (state.watching == db.openingNumber())
        state.seenVersion = version;
    state.leftApart = apart;
}

// Whether the book's totals (in place) differ from its lines after another
// connection's write, as far as this run knows; a watching connection that
// sees a new write compares them now.
bool apartFromLines(Database &db, TKeptTotalsTrust *trust)
{
    if (const std::optional<qint64> version = anotherWrite(db, trust))
        compareAfter(db, *trust, *version);
    return isApart(trust);
}

// Totals to be made afresh in db's transaction: another connection's write
// left them apart from the lines (compared now, if it is new). Nothing is
// read of the book's layout unless another wrote or they were left apart.
bool toBeMadeAfresh(Database &db, TKeptTotalsTrust *trust)
{
    const std::optional<qint64> version = anotherWrite(db, trust);
    if (!version && !isApart(trust))
        return false;
    if (!definitionsInPlace(db))
        return false;
    if (version)
        compareAfter(db, *trust, *version);
    return isApart(trust);
}

// Totals made afresh in the transaction of db agree with the lines once it
// commits; should it be rolled back, they are apart as before (while the
// trust lasts).
void madeAfresh(Database &db, TKeptTotalsTrust *trust)
{
    if (!isApart(trust))
        return;
    trust->state()->leftApart = false;
    db.afterCommit({}, [held = std::weak_ptr<TKeptTotalsTrust::State>(trust->state())] {
        if (const std::shared_ptr<TKeptTotalsTrust::State> state = held.lock())
            state->leftApart = true;
    });
}

} // namespace

namespace MasterTotals {

QStringList CreateStatements()
{
    const QStringList &triggers = KeptTotalsNames::triggers();
    // The columns the totals depend on; a change of any other (a line moved
    // within its day, a note) writes nothing beside the journal.
    const QString changed = u"OLD.RECDATE IS NOT NEW.RECDATE OR OLD.KINGAKU IS NOT NEW.KINGAKU OR OLD.KARICODE IS NOT "
                            "NEW.KARICODE OR OLD.KASICODE IS NOT NEW.KASICODE OR OLD.RESERVED IS NOT NEW.RESERVED"_s;
    const QString renumbered = u"NEW.DATANO IS NOT OLD.DATANO"_s;
    return {
        u"CREATE TABLE %1 (KIND INTEGER NOT NULL, PERIOD NOT NULL, CODE INTEGER NOT NULL, RESERVED INTEGER NOT NULL, "
        "KARIGAKU INTEGER NOT NULL, KASIGAKU INTEGER NOT NULL, PRIMARY KEY (KIND, PERIOD, CODE, RESERVED)) "
        "WITHOUT ROWID"_s.arg(KeptTotalsNames::table()),
        // No declared types: the values stay exactly as the journal held them.
        // DATANO is kept only for the notes that wait (SIGN 0).
        u"CREATE TABLE %1 (RECDATE, KARICODE, KASICODE, RESERVED, KINGAKU, SIGN INTEGER NOT NULL, DATANO)"_s.arg(
            KeptTotalsNames::logTable()),
        insertTrigger(),
        u"CREATE TRIGGER %1 AFTER DELETE ON Master BEGIN %2 %3 END"_s.arg(triggers.at(1), dropWaiting(u"OLD.DATANO"_s),
                                                                         logged(u"OLD"_s, -1)),
        u"CREATE TRIGGER %1 AFTER UPDATE OF RECDATE, KINGAKU, KARICODE, KASICODE, RESERVED ON Master WHEN %2 "
        "BEGIN %3 %4 END"_s.arg(triggers.at(2), changed, logged(u"OLD"_s, -1), logged(u"NEW"_s, 1)),
        // The notes that wait are a handful at most, however long the log.
        u"CREATE INDEX %1 ON %2 (DATANO) WHERE SIGN = 0"_s.arg(KeptTotalsNames::logIndex(), KeptTotalsNames::logTable()),
        replaceTrigger(),
        u"CREATE TRIGGER %1 BEFORE UPDATE OF DATANO ON Master WHEN %2 BEGIN %3 END"_s.arg(
            triggers.at(4), renumbered, noteWaiting(u"NEW.DATANO"_s)),
        u"CREATE TRIGGER %1 AFTER UPDATE OF DATANO ON Master WHEN %2 BEGIN %3 %4 END"_s.arg(
            triggers.at(5), renumbered, takeWaiting(u"NEW.DATANO"_s), dropWaiting(u"OLD.DATANO"_s)),
    };
}

bool InPlace(Database &db, TKeptTotalsTrust *trust)
{
    if (isAwaited(trust)) {
        // The comparison's end is waited for, and looked at again; a copy of
        // the waiter, as the wait may take it away.
        const std::function<void(Database &)> waiter = trust->state()->comparisonWaiter;
        if (waiter)
            waiter(db);
    }
    if (isDistrusted(trust))
        return false;
    return definitionsInPlace(db) && !apartFromLines(db, trust);
}

void Install(Database &db, TKeptTotalsTrust *trust)
{
    for (const QString &trigger : KeptTotalsNames::triggers())
        db.exec(u"DROP TRIGGER IF EXISTS %1"_s.arg(trigger));
    db.exec(u"DROP INDEX IF EXISTS %1"_s.arg(KeptTotalsNames::logIndex()));
    for (const QString &table : {KeptTotalsNames::table(), KeptTotalsNames::logTable()})
        db.exec(u"DROP TABLE IF EXISTS %1"_s.arg(table));
    for (const QString &sql : CreateStatements())
        db.exec(sql);
    insertAll(db, journal(db));
    madeAfresh(db, trust);
}

namespace {

// Install() in a transaction of its own.
void installAlone(Database &db, TKeptTotalsTrust *trust)
{
    Transaction transaction(db, Database::TransactionMode::Immediate);
    Install(db, trust);
    transaction.commit();
}

} // namespace

bool Ensure(Database &db, TKeptTotalsTrust *trust)
{
    if (InPlace(db, trust))
        return false;
    installAlone(db, trust);
    return true;
}

void Fold(Database &db, TKeptTotalsTrust *trust)
{
    // Totals another connection's write left apart from the lines are made
    // afresh with this transaction's own writes in them.
    if (!isDistrusted(trust) && toBeMadeAfresh(db, trust)) {
        Install(db, trust);
        return;
    }
    if (!logExists(db) || !db.scalar(u"SELECT 1 FROM %1 LIMIT 1"_s.arg(KeptTotalsNames::logTable())).isValid())
        return;
    // Totals that are not this program's are made again at the next opening;
    // until then the log is read beside them.
    if (!InPlace(db, trust))
        return;
    addAll(db, logged(db));
    db.exec(u"DELETE FROM %1"_s.arg(KeptTotalsNames::logTable()));
}

int CountDifferences(Database &db)
{
    Totals kept = readKept(db);
    kept.add(logged(db));
    return kept.differences(journal(db));
}

bool CheckAndMend(Database &db, TKeptTotalsTrust *trust)
{
    if (InPlace(db, trust) && CountDifferences(db) == 0)
        return false;
    installAlone(db, trust);
    return true;
}

qint64 LoggedRows(Database &db)
{
    if (!logExists(db))
        return 0;
    return db.scalar(u"SELECT COUNT(*) FROM %1"_s.arg(KeptTotalsNames::logTable())).toLongLong();
}

void AwaitComparison(TKeptTotalsTrust &trust)
{
    trust.state()->distrusted = true;
    trust.state()->awaited = true;
}

std::shared_ptr<const TMasterTotalsFreshSum> AwaitedJournalSum(Database &db, TKeptTotalsTrust *trust)
{
    if (!isAwaited(trust))
        return nullptr;
    // A copy of the waiter, as the wait may take it away.
    const JournalSumWaiter waiter = trust->state()->journalSumWaiter;
    return waiter ? waiter(db, true) : nullptr;
}

bool FiguresAwaitComparison(Database &db, TKeptTotalsTrust *trust)
{
    if (!isAwaited(trust))
        return false;
    const JournalSumWaiter waiter = trust->state()->journalSumWaiter;
    return !waiter || !waiter(db, false);
}

bool SettleComparison(Database &db, TKeptTotalsTrust &trust, int differences)
{
    trust.state()->distrusted = false;
    trust.state()->awaited = false;
    try {
        if (differences == 0 && InPlace(db, &trust))
            return false;
        installAlone(db, &trust);
        return true;
    } catch (const EDatabaseError &) {
        // As at the opening: the figures come from the lines for this run.
        trust.state()->distrusted = true;
        return false;
    }
}

void Settle(Database &db, TKeptTotalsTrust &trust, bool check)
{
    trust.state()->distrusted = false;
    trust.state()->awaited = false;
    try {
        if (check ? CheckAndMend(db, &trust) : Ensure(db, &trust))
            return;
        // What another program (or a connection without the fold) left in
        // the log goes into the totals now.
        if (LoggedRows(db) > 0) {
            Transaction transaction(db, Database::TransactionMode::Immediate);
            Fold(db, &trust);
            transaction.commit();
        }
    } catch (const EDatabaseError &) {
        // A book that cannot be written (a folder without the right, a full
        // disk) opens all the same; its figures are added up from the lines.
        trust.state()->distrusted = true;
    }
}

void Watch(Database &db, TKeptTotalsTrust &trust)
{
    qint64 version = 0;
    try {
        // A wrong key must not read as a damaged book: the engine is asked
        // nothing of the file before it can be read.
        if (!db.canRead())
            return;
        version = dataVersion(db);
    } catch (const EDatabaseError &) {
        // Not readable yet (a protected book before its password): the
        // opening that follows watches it.
        return;
    }
    // Watched already: what another wrote since the last look stays to be seen.
    TKeptTotalsTrust::State &state = *trust.state();
    if (state.watching == db.openingNumber())
        return;
    state.watching = db.openingNumber();
    state.seenVersion = version;
}

bool Release(Database &db, TKeptTotalsTrust &trust)
{
    if (trust.state()->watching != db.openingNumber() || db.openingNumber() == 0)
        return !trust.leftApart();
    bool settled = true;
    try {
        if (!isDistrusted(&trust) && toBeMadeAfresh(db, &trust))
            installAlone(db, &trust);
    } catch (const EDatabaseError &) {
        // The book is busy or cannot be written: what another wrote may not
        // have been looked at, and the next opening compares.
        settled = false;
    }
    trust.state()->watching = 0;
    if (!settled)
        trust.state()->leftApart = true;
    return !trust.leftApart();
}

} // namespace MasterTotals

TMasterTotalsAppend::TMasterTotalsAppend(Database &db, TKeptTotalsTrust *trust, qint64 first, qint64 last)
    : m_db(db), m_first(first), m_last(last)
{
    // Lines already there under these numbers would be counted twice; the
    // triggers then count the new ones one by one, as for any other write.
    if (first > last || !MasterTotals::InPlace(db, trust) ||
        db.scalar(u"SELECT 1 FROM Master WHERE DATANO BETWEEN ? AND ? LIMIT 1"_s, {first, last}).isValid())
        return;
    const QStringList &triggers = KeptTotalsNames::triggers();
    for (const QString &trigger : {triggers.at(0), triggers.at(3)})
        db.exec(u"DROP TRIGGER %1"_s.arg(trigger));
    m_active = true;
}

void TMasterTotalsAppend::finish()
{
    if (!m_active)
        return;
    addAll(m_db, journal(m_db, u"DATANO BETWEEN %1 AND %2"_s.arg(m_first).arg(m_last)));
    m_db.exec(insertTrigger());
    m_db.exec(replaceTrigger());
    m_active = false;
}

namespace {

Totals &sumsOf(const std::shared_ptr<void> &d)
{
    return *static_cast<Totals *>(d.get());
}

} // namespace

TMasterTotalsFreshSum::TMasterTotalsFreshSum() : d(std::make_shared<Totals>()) {}
TMasterTotalsFreshSum::~TMasterTotalsFreshSum() = default;
TMasterTotalsFreshSum::TMasterTotalsFreshSum(TMasterTotalsFreshSum &&) noexcept = default;
TMasterTotalsFreshSum &TMasterTotalsFreshSum::operator=(TMasterTotalsFreshSum &&) noexcept = default;

void TMasterTotalsFreshSum::addJournal(Database &db, qint64 first, qint64 last,
                                       const std::function<bool(qint64)> &progress)
{
    const QString where = u"_rowid_ BETWEEN %1 AND %2"_s.arg(first).arg(last);
    QString sql = JournalLineKeys::select(u"Master"_s, QString(), where);
    // Every column of the line after the ones the sum reads: the engine then
    // decodes the whole line at each step, which is the check's read of it.
    const QString from = u" FROM Master WHERE "_s;
    const bool together = sql.count(from) == 1;
    if (together)
        sql.replace(from, u", Master.*"_s + from);
    Statement st(db, sql);
    Totals &totals = sumsOf(d);
    qint64 lines = 0;
    const auto counted = [&] { return !progress || ++lines % 4096 != 0 || progress(lines); };
    totals.addLines(st, counted);
    if (!together) {
        Statement whole(db, u"SELECT * FROM Master WHERE "_s + where);
        while (whole.next()) {
        }
    }
}

void TMasterTotalsFreshSum::add(TMasterTotalsFreshSum &&other)
{
    sumsOf(d).add(sumsOf(other.d));
}

int TMasterTotalsFreshSum::differences(Database &db) const
{
    Totals fresh = sumsOf(d);
    fresh.addYears();
    Totals kept = readKept(db);
    kept.add(logged(db));
    return kept.differences(fresh);
}

void TMasterTotalsFreshSum::forEachRow(
    const std::function<void(int, const JournalLineKeys::Period &, qint64, bool, qint64, qint64)> &row) const
{
    Totals whole = sumsOf(d);
    whole.addYears();
    for (const auto &[key, sums] : whole.rows())
        row(key.kind, key.period, key.code, key.reserved != 0, sums.debit, sums.credit);
}

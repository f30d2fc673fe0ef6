#include "engine/MasterTotals.h"

#include <map>
#include <tuple>

#include <sqlcipher/sqlite3.h>

#include <QHash>
#include <QSet>

#include "engine/JournalLineKeys.h"
#include "platform/db/Database.h"
#include "platform/db/KeptTotalsNames.h"

using namespace Qt::StringLiterals;

namespace {

// One row of the totals, as the engine orders its key.
struct Key
{
    int kind = 0;
    JournalLineKeys::Period period;
    qint64 code = 0;
    int reserved = 0;

    bool operator<(const Key &o) const
    {
        return std::tie(kind, period, code, reserved) < std::tie(o.kind, o.period, o.code, o.reserved);
    }
};

struct Sums
{
    qint64 debit = 0;
    qint64 credit = 0;
    bool zero() const { return debit == 0 && credit == 0; }
};

using TotalsMap = std::map<Key, Sums>;

// Wraps instead of overflowing, as the engine's own sums never get near.
qint64 added(qint64 a, qint64 b)
{
    return qint64(quint64(a) + quint64(b));
}

// Every line the statement gives (JournalLineKeys::select) into its year's or
// other period's row and its month's row, on the side of each code it has.
void addLines(Statement &st, TotalsMap &into)
{
    using namespace JournalLineKeys;
    while (st.next()) {
        const Line line = Line::read(st);
        for (const auto &[side, code] : {std::pair{0, line.debitCode}, std::pair{1, line.creditCode}}) {
            if (!code)
                continue;
            auto add = [&](int kind, const Period &period) {
                Sums &s = into[Key{kind, period, *code, line.reserved}];
                qint64 &v = side == 0 ? s.debit : s.credit;
                v = added(v, line.amount);
            };
            add(line.kind, line.period);
            if (line.kind == KindYear)
                add(KindMonth, Period::number(line.month));
        }
    }
}

void addJournal(Database &db, TotalsMap &into, const QString &where = QString())
{
    Statement st(db, JournalLineKeys::select(u"Master"_s, QString(), where));
    addLines(st, into);
}

void addLog(Database &db, TotalsMap &into)
{
    Statement st(db, JournalLineKeys::select(KeptTotalsNames::logTable(), u"SIGN"_s));
    addLines(st, into);
}

TotalsMap readKept(Database &db)
{
    TotalsMap kept;
    Statement st(db, u"SELECT KIND, PERIOD, CODE, RESERVED, KARIGAKU, KASIGAKU FROM %1"_s.arg(KeptTotalsNames::table()));
    while (st.next()) {
        Sums &s = kept[Key{int(st.intValue(0)), JournalLineKeys::Period::read(st, 1), st.intValue(2), int(st.intValue(3))}];
        s.debit = added(s.debit, st.intValue(4));
        s.credit = added(s.credit, st.intValue(5));
    }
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
void insertAll(Database &db, const TotalsMap &totals)
{
    Statement st(db, u"INSERT INTO %1 (KIND, PERIOD, CODE, RESERVED, KARIGAKU, KASIGAKU) VALUES (?, ?, ?, ?, ?, ?)"_s.arg(
                         KeptTotalsNames::table()));
    for (const auto &[key, sums] : totals) {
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
void addAll(Database &db, const TotalsMap &totals)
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
    for (const auto &[key, sums] : totals) {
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

QString insertTrigger()
{
    return u"CREATE TRIGGER %1 AFTER INSERT ON Master BEGIN %2 END"_s.arg(KeptTotalsNames::triggers().at(0),
                                                                         logged(u"NEW"_s, 1));
}

// Books whose totals could not be made or mended in this run.
QSet<QString> &distrusted()
{
    static QSet<QString> paths;
    return paths;
}

bool logExists(Database &db)
{
    return db.tableExists(KeptTotalsNames::logTable());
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
    return {
        u"CREATE TABLE %1 (KIND INTEGER NOT NULL, PERIOD NOT NULL, CODE INTEGER NOT NULL, RESERVED INTEGER NOT NULL, "
        "KARIGAKU INTEGER NOT NULL, KASIGAKU INTEGER NOT NULL, PRIMARY KEY (KIND, PERIOD, CODE, RESERVED)) "
        "WITHOUT ROWID"_s.arg(KeptTotalsNames::table()),
        // No declared types: the values stay exactly as the journal held them.
        u"CREATE TABLE %1 (RECDATE, KARICODE, KASICODE, RESERVED, KINGAKU, SIGN INTEGER NOT NULL)"_s.arg(
            KeptTotalsNames::logTable()),
        insertTrigger(),
        u"CREATE TRIGGER %1 AFTER DELETE ON Master BEGIN %2 END"_s.arg(triggers.at(1), logged(u"OLD"_s, -1)),
        u"CREATE TRIGGER %1 AFTER UPDATE OF RECDATE, KINGAKU, KARICODE, KASICODE, RESERVED ON Master WHEN %2 "
        "BEGIN %3 %4 END"_s.arg(triggers.at(2), changed, logged(u"OLD"_s, -1), logged(u"NEW"_s, 1)),
    };
}

bool InPlace(Database &db)
{
    if (distrusted().contains(db.path()))
        return false;
    QHash<QString, QString> expected;
    const QStringList statements = CreateStatements();
    const QStringList names = QStringList{KeptTotalsNames::table(), KeptTotalsNames::logTable()} +
                              KeptTotalsNames::triggers();
    for (int i = 0; i < names.size(); ++i)
        expected.insert(names.at(i).toLower(), statements.at(i).simplified());
    Statement st(db, u"SELECT name, sql FROM sqlite_master WHERE type IN ('table', 'trigger') AND name IN ('%1')"_s.arg(
                         names.join(u"', '"_s)));
    int found = 0;
    while (st.next()) {
        if (st.textValue(1).simplified() != expected.value(st.textValue(0).toLower()))
            return false;
        ++found;
    }
    return found == names.size();
}

void Install(Database &db)
{
    for (const QString &trigger : KeptTotalsNames::triggers())
        db.exec(u"DROP TRIGGER IF EXISTS %1"_s.arg(trigger));
    for (const QString &table : {KeptTotalsNames::table(), KeptTotalsNames::logTable()})
        db.exec(u"DROP TABLE IF EXISTS %1"_s.arg(table));
    for (const QString &sql : CreateStatements())
        db.exec(sql);
    TotalsMap totals;
    addJournal(db, totals);
    insertAll(db, totals);
}

bool Ensure(Database &db)
{
    if (InPlace(db))
        return false;
    Transaction transaction(db, Database::TransactionMode::Immediate);
    Install(db);
    transaction.commit();
    return true;
}

void Fold(Database &db)
{
    if (!logExists(db) || !db.scalar(u"SELECT 1 FROM %1 LIMIT 1"_s.arg(KeptTotalsNames::logTable())).isValid())
        return;
    // Totals that are not this program's are made again at the next opening;
    // until then the log is read beside them.
    if (!InPlace(db))
        return;
    TotalsMap logged;
    addLog(db, logged);
    addAll(db, logged);
    db.exec(u"DELETE FROM %1"_s.arg(KeptTotalsNames::logTable()));
}

int CountDifferences(Database &db)
{
    TotalsMap fresh;
    addJournal(db, fresh);
    TotalsMap kept = readKept(db);
    addLog(db, kept);
    int differences = 0;
    for (const auto &[key, sums] : kept) {
        const auto it = fresh.find(key);
        const Sums other = it == fresh.end() ? Sums() : it->second;
        if (sums.debit != other.debit || sums.credit != other.credit)
            ++differences;
    }
    for (const auto &[key, sums] : fresh)
        if (!sums.zero() && kept.find(key) == kept.end())
            ++differences;
    return differences;
}

bool CheckAndMend(Database &db)
{
    if (InPlace(db) && CountDifferences(db) == 0)
        return false;
    Transaction transaction(db, Database::TransactionMode::Immediate);
    Install(db);
    transaction.commit();
    return true;
}

qint64 LoggedRows(Database &db)
{
    if (!logExists(db))
        return 0;
    return db.scalar(u"SELECT COUNT(*) FROM %1"_s.arg(KeptTotalsNames::logTable())).toLongLong();
}

void Settle(Database &db, bool check)
{
    distrusted().remove(db.path());
    try {
        if (check ? CheckAndMend(db) : Ensure(db))
            return;
        // What another program (or a connection without the fold) left in
        // the log goes into the totals now.
        if (LoggedRows(db) > 0) {
            Transaction transaction(db, Database::TransactionMode::Immediate);
            Fold(db);
            transaction.commit();
        }
    } catch (const EDatabaseError &) {
        // A book that cannot be written (a folder without the right, a full
        // disk) opens all the same; its figures are added up from the lines.
        distrusted().insert(db.path());
    }
}

} // namespace MasterTotals

TMasterTotalsAppend::TMasterTotalsAppend(Database &db) : m_db(db)
{
    if (!MasterTotals::InPlace(db))
        return;
    m_after = db.scalar(u"SELECT MAX(DATANO) FROM Master"_s).toLongLong();
    db.exec(u"DROP TRIGGER %1"_s.arg(KeptTotalsNames::triggers().at(0)));
    m_active = true;
}

void TMasterTotalsAppend::finish()
{
    if (!m_active)
        return;
    TotalsMap appended;
    addJournal(m_db, appended, u"DATANO > %1"_s.arg(m_after));
    addAll(m_db, appended);
    m_db.exec(insertTrigger());
    m_active = false;
}

#include "engine/RecordNumbers.h"

#include <algorithm>
#include <functional>
#include <limits>

#include <QHash>
#include <QThread>
#include <QVariant>

#include "engine/BookSchema.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

ERecordNumberError::ERecordNumberError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

// Runs step in one try: its own BEGIN IMMEDIATE transaction, or a savepoint inside
// the caller's transaction. Any engine error (a busy book above all) rolls the try
// back, so a failed try leaves no half-done counter row behind, and yields false.
bool runTry(Database &db, const std::function<void()> &step)
{
    const bool nested = db.inTransaction();
    try {
        if (nested)
            db.exec(u"SAVEPOINT record_number"_s);
        else
            db.begin(Database::TransactionMode::Immediate);
    } catch (const EDatabaseError &e) {
        // Only a busy book is worth another try; a book that refuses the
        // write for another reason (found damaged, read-only) says why.
        if (!e.isBusy())
            throw;
        return false;
    }
    try {
        step();
        if (nested)
            db.exec(u"RELEASE record_number"_s);
        else
            db.commit();
        return true;
    } catch (const EDatabaseError &e) {
        // Inside the caller's transaction only a busy answer is worth another
        // try. Any other error, and above all one after which the engine
        // rolled the caller's transaction back by itself, ends the caller's
        // work: a further try would run outside its transaction, and the rest
        // of the caller's writes with it.
        if (nested && (!db.inTransaction() || !e.isBusy())) {
            if (db.inTransaction()) {
                try {
                    db.exec(u"ROLLBACK TO record_number"_s);
                    db.exec(u"RELEASE record_number"_s);
                } catch (const EDatabaseError &) {
                    // The caller rolls its transaction back on this error anyway.
                }
            }
            throw;
        }
        try {
            if (nested) {
                db.exec(u"ROLLBACK TO record_number"_s);
                db.exec(u"RELEASE record_number"_s);
            } else if (db.inTransaction()) {
                db.rollback();
            }
        } catch (const EDatabaseError &) {
            // The engine rolls back on its own after some errors; nothing is left.
        }
        return false;
    }
}

// Puts the connection's own busy wait back however the tries end.
class BusyTimeoutOff
{
public:
    explicit BusyTimeoutOff(Database &db) : m_db(db), m_old(db.busyTimeout())
    {
        m_db.setBusyTimeout(0);
    }
    ~BusyTimeoutOff() { m_db.setBusyTimeout(m_old); }

private:
    Database &m_db;
    int m_old;
};

// Up to Tries tries of step, RetryDelayMs apart, with the engine's own wait off: a
// busy book must answer at once so that the tries, not the engine, pace the wait.
bool retry(Database &db, const std::function<void()> &step)
{
    BusyTimeoutOff noWait(db);
    const bool nested = db.inTransaction();
    bool probed = false;
    bool done = false;
    for (int attempt = 0; attempt < RecordNumbers::Tries && !done; ++attempt) {
        if (!probed) {
            // A missing counter table is not a busy counter: that error reaches
            // the caller with the engine's text. Busy while reading the schema is
            // one failed try like any other.
            try {
                Statement probe(db, u"SELECT NAME, MAXNO FROM AutoInc WHERE 0"_s);
                probed = true;
            } catch (const EDatabaseError &e) {
                if (!e.isBusy())
                    throw;
            }
        }
        // The caller's transaction must still be there for each try.
        if (nested && !db.inTransaction())
            throw EDatabaseError(u"cannot commit - no transaction is active"_s);
        if (probed)
            done = runTry(db, step);
        if (!done && attempt + 1 < RecordNumbers::Tries)
            QThread::msleep(RecordNumbers::RetryDelayMs);
    }
    return done;
}

// The counter row (exact, case-sensitive name); rowid 0 when there is none.
qlonglong findCounter(Database &db, const QString &name, qlonglong *maxNo)
{
    Statement st(db, u"SELECT rowid, MAXNO FROM AutoInc WHERE NAME = ? ORDER BY rowid LIMIT 1"_s);
    st.bind(1, name);
    if (!st.next())
        return 0;
    *maxNo = st.isNull(1) ? 0 : st.intValue(1);
    return st.intValue(0);
}

void writeCounter(Database &db, qlonglong rowid, const QString &name, qlonglong value)
{
    if (rowid) {
        Statement st(db, u"UPDATE AutoInc SET MAXNO = ? WHERE rowid = ?"_s);
        st.bind(1, value);
        st.bind(2, rowid);
        st.exec();
    } else {
        Statement st(db, u"INSERT INTO AutoInc (NAME, MAXNO) VALUES (?, ?)"_s);
        st.bind(1, name);
        st.bind(2, value);
        st.exec();
    }
}

// The highest number in use of what the counter numbers, where the book can
// tell it at once: the key of a table numbered by its key (the journal's
// DATANO, a category's CODE), and the slip numbers of the journal and the
// scheduled cards. A line typed on the SQL page or written by another
// program takes a number without moving the counter; the next number given
// must still lie above it. 0 for the other counters (and a table the book
// lacks).
qlonglong highestInUse(Database &db, const QString &name)
{
    if (name == u"receiptno") {
        // Down the journal's slip index from the highest number; a text or
        // a blob in the column (written by hand) sorts above every number
        // and is passed over.
        const auto highest = [&db](const char *table) {
            if (!db.tableExists(QLatin1String(table)))
                return 0LL;
            return db.scalar(u"SELECT RECEIPTNO FROM %1 WHERE RECEIPTNO <= 9223372036854775807 "
                             "ORDER BY RECEIPTNO DESC LIMIT 1"_s.arg(QLatin1String(table)))
                .toLongLong();
        };
        return std::max(highest("Master"), highest("ReserveList"));
    }
    for (const TableDef &table : BookSchema::tables()) {
        // A single key is the table's row number, always an integer: its
        // highest is found without reading the table.
        if (table.counterName() == name && table.keyFields.size() == 1 && db.tableExists(table.name))
            return db.scalar(u"SELECT MAX(\"%1\") FROM \"%2\""_s.arg(table.keyFields.first(), table.name)).toLongLong();
    }
    return 0;
}

// The highest number a row holds in the column the counter numbers, for every
// counter: what is left once the counter itself has run out. Only whole
// numbers count; 0 when there is none.
qlonglong highestHeld(Database &db, const QString &name);

} // namespace

namespace {

const QString kBusyMessage =
    u"データ番号を取得できません。\r家計簿をほかのプログラムが書き込んでいる間は番号を付けられません。"
    "しばらくしてから、もう一度やり直してください。"_s;

// What a counter numbers, as the user knows it: the rows' name, the column
// and the table it numbers, and the highest number the program holds there.
struct TCounterTarget
{
    QString rows;
    QString column;
    int limit = std::numeric_limits<int>::max();
};

QString rowsWord(const QString &table)
{
    static const QHash<QString, QString> words = {
        {u"Master"_s, u"明細"_s},      {u"Himoku"_s, u"費目・口座"_s}, {u"HinmeiMast"_s, u"品名"_s},
        {u"ShopMast"_s, u"店名"_s},    {u"Person"_s, u"使用者"_s},     {u"ReserveList"_s, u"予約カード"_s},
        {u"ZeiList"_s, u"消費税率"_s}, {u"Memo"_s, u"日記"_s},         {u"Yosan"_s, u"予算"_s},
    };
    return words.value(table, table);
}

TCounterTarget targetOf(const QString &name)
{
    if (name == u"receiptno")
        return {u"伝票"_s, u"RECEIPTNO"_s, std::numeric_limits<int>::max()};
    for (const TableDef &table : BookSchema::tables()) {
        if (table.counterName() != name)
            continue;
        const QString column = table.keyFields.size() == 1 ? table.keyFields.first()
                               : table.field(u"DATANO"_s)  ? u"DATANO"_s
                                                           : u"CODE"_s;
        const SchemaField *field = table.field(column);
        const int limit =
            field && field->type == u'S' ? std::numeric_limits<qint16>::max() : std::numeric_limits<int>::max();
        return {rowsWord(table.name), column, limit};
    }
    return {name, u"DATANO"_s, std::numeric_limits<int>::max()};
}

qlonglong highestHeld(Database &db, const QString &name)
{
    if (name == u"receiptno")
        return highestInUse(db, name);
    for (const TableDef &table : BookSchema::tables()) {
        if (table.counterName() != name || !db.tableExists(table.name))
            continue;
        return db.scalar(u"SELECT MAX(\"%1\") FROM \"%2\" WHERE typeof(\"%1\") = 'integer'"_s.arg(
                             targetOf(name).column, table.name))
            .toLongLong();
    }
    return 0;
}

} // namespace

int RecordNumbers::Limit(const QString &tableName)
{
    return targetOf(tableName.toLower()).limit;
}

QString RecordNumbers::ExhaustedMessage(const QString &tableName, qint64 highest, int count)
{
    const TCounterTarget target = targetOf(tableName.toLower());
    const QString ran =
        count > 1
            ? u"%1の番号（%2）は、%3 件分を付けると、このプログラムで扱える上限の %4 を超えます。"_s
                  .arg(target.rows, target.column)
                  .arg(count)
                  .arg(target.limit)
            : u"%1の番号（%2）が、このプログラムで扱える上限の %3 に達しています。"_s.arg(target.rows, target.column)
                  .arg(target.limit);
    // A category's code moves the lines, budgets and cards that use it along
    // (the book's own rules): the user is told so, lest they fear for them.
    const QString along = tableName.toLower() == u"himoku.db"
                              ? u"その%1を使っている明細・予算・予約カードなども新しい番号に移ります。"_s.arg(target.rows)
                              : QString();
    return u"データ番号を取得できません。\r"_s + ran +
           u"\r（いま使われているいちばん大きい番号：%1）\r\r"_s.arg(highest) +
           u"番号は使われているいちばん大きい番号の次から付けます。データ管理の「データを一括修正」の「SQL」で、"
           "番号の大きい%1の %2 を空いている小さな番号に変えてから、もう一度やり直してください。"_s.arg(target.rows,
                                                                                                        target.column) +
           along;
}

int RecordNumbers::GetNewDataNo(Database &db, const QString &tableName)
{
    return GetNewDataNos(db, tableName, 1);
}

int RecordNumbers::GetNewDataNos(Database &db, const QString &tableName, int count)
{
    const QString name = tableName.toLower();
    const qint64 limit = Limit(name);
    count = std::max(count, 1);
    int result = -1;
    bool exhausted = false;
    qint64 highest = 0;
    const bool done = retry(db, [&] {
        qlonglong maxNo = 0;
        const qlonglong rowid = findCounter(db, name, &maxNo);
        // The last number given and the highest in use may each be anything
        // another program wrote, up to the engine's own top: compared, never
        // added to, so that nothing wraps.
        highest = std::max<qlonglong>({rowid ? maxNo : 0, highestInUse(db, name), 0});
        exhausted = highest >= limit || limit - highest < count;
        if (exhausted) {
            // The counter went past every number a row still holds (rows
            // removed or renumbered lower, numbers taken for rows never
            // written): what blocks is the highest number held, and the
            // numbers above it are free again.
            highest = std::max<qlonglong>(highestHeld(db, name), 0);
            exhausted = highest >= limit || limit - highest < count;
            if (exhausted)
                return;
        }
        writeCounter(db, rowid, name, highest + count);
        result = int(highest + 1);
    });
    if (exhausted)
        throw ERecordNumberError(ExhaustedMessage(tableName, highest, count));
    if (!done)
        throw ERecordNumberError(kBusyMessage);
    return result;
}

void RecordNumbers::SetDataNo(Database &db, const QString &tableName, int value)
{
    const QString name = tableName.toLower();
    const bool done = retry(db, [&] {
        qlonglong maxNo = 0;
        writeCounter(db, findCounter(db, name, &maxNo), name, value);
    });
    if (!done)
        throw ERecordNumberError(u"データ番号を設定できません"_s);
}

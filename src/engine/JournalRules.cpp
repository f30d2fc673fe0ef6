#include "engine/JournalRules.h"

#include <sqlcipher/sqlite3.h>

#include "engine/DatModEvents.h"
#include "engine/HimokuCache.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

namespace {

const char *const kMasterTables[3] = {"HinmeiMast", "ShopMast", "Person"};
const char16_t *const kMasterWords[3] = {u"品名", u"店名", u"使用者"};

// Group rows (1 to 3) and no code (0 or less) are not looked up.
bool isCategoryCode(int code)
{
    return code > AccountGroupCode;
}

// The codes of `table` among `codes` that the book has.
std::set<int> codesIn(Database &db, const QString &table, const std::set<int> &codes)
{
    std::set<int> found;
    if (codes.empty())
        return found;
    QStringList list;
    for (int code : codes)
        list << QString::number(code);
    Statement st(db, u"SELECT CODE FROM \"%1\" WHERE CODE IN (%2)"_s.arg(table, list.join(u',')));
    while (st.next())
        found.insert(int(st.intValue(0)));
    return found;
}

// A stored date as the rules read it: `date` is invalid for null; false for
// a value that is no date at all.
bool storedDate(const QVariant &value, QDate &date)
{
    date = QDate();
    if (!value.isValid() || value.isNull())
        return true;
    date = QDate::fromString(value.toString(), Qt::ISODate);
    return date.isValid();
}

bool onOrBeforeLock(const QDate &lockDate, const QDate &date)
{
    return lockDate.isValid() && date.isValid() && date <= lockDate;
}

QString amountRefusal(const QVariant &amount)
{
    if (!amount.isValid() || amount.isNull())
        return QString();
    bool number = false;
    double value = 0;
    switch (amount.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        number = true;
        value = amount.toDouble();
        break;
    default:
        break;
    }
    if (!number)
        return u"式が正しくありません。"_s;
    return IsAmountInRange(value) ? QString() : QString::fromUtf16(kAmountTooLargeMessage);
}

} // namespace

QStringList UnknownJournalCodes(const THimokuCaches &caches, Database &db, const std::set<int> &himoku,
                                const std::array<std::set<int>, 3> &masters, TKnownJournalCodes *known)
{
    TKnownJournalCodes none;
    TKnownJournalCodes &k = known ? *known : none;
    QStringList unknown;
    std::set<int> askBook;
    for (int code : himoku)
        if (isCategoryCode(code) && !k.himoku.count(code) && FindHimokuIndex(code, &caches.AllHimokuArray) < 0)
            askBook.insert(code);
        else if (isCategoryCode(code))
            k.himoku.insert(code);
    const std::set<int> added = codesIn(db, u"Himoku"_s, askBook);
    for (int code : askBook) {
        if (added.count(code))
            k.himoku.insert(code);
        else
            unknown << u"費目・口座のコード %1"_s.arg(code);
    }
    for (int i = 0; i < 3; ++i) {
        std::set<int> ask;
        for (int code : masters[std::size_t(i)])
            if (code > 0 && !k.masters[std::size_t(i)].count(code))
                ask.insert(code);
        const std::set<int> found = codesIn(db, QLatin1String(kMasterTables[i]), ask);
        for (int code : ask) {
            if (found.count(code))
                k.masters[std::size_t(i)].insert(code);
            else
                unknown << u"%1のコード %2"_s.arg(QString::fromUtf16(kMasterWords[i])).arg(code);
        }
    }
    return unknown;
}

QString UnknownJournalCodesMessage(const QStringList &unknown)
{
    return u"この家計簿にないコードの明細があるので保存できません。\r"_s + unknown.join(u"、"_s);
}

QString JournalLineRefusal(const TBook &book, Database &db, const TJournalLineValues *before,
                           const TJournalLineValues *after, TKnownJournalCodes *known)
{
    const QDate lockDate = book.values->CurLockDate;
    QDate oldDate, newDate;
    if (before && storedDate(before->recDate, oldDate) && onOrBeforeLock(lockDate, oldDate))
        return QString::fromUtf16(after ? kLockedDateMessage : kLockedDeleteMessage);
    if (!after)
        return QString();
    if (!storedDate(after->recDate, newDate))
        return QString::fromUtf16(kInvalidDateMessage);
    if (newDate.isValid() && !IsBookDate(newDate))
        return BookDateRangeMessage();
    if (onOrBeforeLock(lockDate, newDate))
        return QString::fromUtf16(kLockedDateMessage);
    if (const QString why = amountRefusal(after->amount); !why.isEmpty())
        return why;
    std::set<int> himoku;
    std::array<std::set<int>, 3> masters;
    if (!before || before->kari != after->kari)
        himoku.insert(after->kari);
    if (!before || before->kasi != after->kasi)
        himoku.insert(after->kasi);
    for (std::size_t i = 0; i < 3; ++i)
        if (!before || before->masters[i] != after->masters[i])
            masters[i].insert(after->masters[i]);
    const QStringList unknown = UnknownJournalCodes(*book.caches, db, himoku, masters, known);
    return unknown.isEmpty() ? QString() : UnknownJournalCodesMessage(unknown);
}

// ---- the rules on a connection ------------------------------------------------

namespace {

// The rules alive, if any: the engine's function of a trigger left behind
// (a connection that outlived its rules) lets every row pass.
TJournalWriteRules *liveRules = nullptr;
// The connection the function was made on, by its opening number.
quint64 functionOpening = 0;

const char *const kFunction = "pz_journal_rule";
const QString kLine = u"%1.RECDATE, %1.KINGAKU, %1.KARICODE, %1.KASICODE, %1.HINMEICODE, %1.SHOPCODE, %1.PERSONCODE"_s;
const QString kNoLine = u"NULL, NULL, NULL, NULL, NULL, NULL, NULL"_s;

QVariant argValue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return QVariant(sqlite3_value_double(v));
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

TJournalLineValues lineOf(sqlite3_value **argv)
{
    TJournalLineValues line;
    line.recDate = argValue(argv[0]);
    line.amount = argValue(argv[1]);
    line.kari = sqlite3_value_int(argv[2]);
    line.kasi = sqlite3_value_int(argv[3]);
    for (std::size_t i = 0; i < 3; ++i)
        line.masters[i] = sqlite3_value_int(argv[4 + i]);
    return line;
}

} // namespace

void TJournalWriteRules::check(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    TJournalWriteRules *rules = liveRules;
    if (!rules || argc != 16) {
        sqlite3_result_null(context);
        return;
    }
    // Arguments: whether there is a line before, its seven values, whether
    // there is one after, its seven values.
    const bool hasBefore = sqlite3_value_int(argv[0]) != 0;
    const bool hasAfter = sqlite3_value_int(argv[8]) != 0;
    const TJournalLineValues before = lineOf(argv + 1);
    const TJournalLineValues after = lineOf(argv + 9);
    QString why;
    try {
        why = JournalLineRefusal(rules->m_book, rules->m_db, hasBefore ? &before : nullptr, hasAfter ? &after : nullptr,
                                 &rules->m_known);
    } catch (const EDatabaseError &e) {
        why = e.message();
    }
    if (why.isEmpty()) {
        sqlite3_result_null(context);
        return;
    }
    if (rules->m_refusal.isEmpty())
        rules->m_refusal = why;
    const QByteArray text = why.toUtf8();
    sqlite3_result_error(context, text.constData(), int(text.size()));
}

TJournalWriteRules::TJournalWriteRules(const TBook &book, Database &db) : m_book(book), m_db(db)
{
    if (functionOpening != db.openingNumber()) {
        const int rc = sqlite3_create_function_v2(db.handle(), kFunction, 16, SQLITE_UTF8, nullptr, &check, nullptr,
                                                  nullptr, nullptr);
        if (rc != SQLITE_OK)
            db.raise(rc);
        functionOpening = db.openingNumber();
    }
    m_recursiveBefore = db.scalar(u"PRAGMA recursive_triggers"_s).toInt() != 0;
    // A REPLACE removes the line it replaces without a delete trigger unless
    // triggers may fire from within triggers' work.
    db.exec(u"PRAGMA recursive_triggers = ON"_s);
    const QString call = u"SELECT %1(%2, %3, %4, %5); "_s;
    const auto trigger = [&](const char *name, const char *when, const QString &before, const QString &after) {
        db.exec(u"CREATE TEMP TRIGGER IF NOT EXISTS pz_rule_%1 BEFORE %2 ON main.Master BEGIN "_s.arg(
                    QLatin1String(name), QLatin1String(when)) +
                call.arg(QLatin1String(kFunction), before == kNoLine ? u"0"_s : u"1"_s, before,
                         after == kNoLine ? u"0"_s : u"1"_s, after) +
                u"END"_s);
    };
    trigger("insert", "INSERT", kNoLine, kLine.arg(u"NEW"_s));
    trigger("update", "UPDATE", kLine.arg(u"OLD"_s), kLine.arg(u"NEW"_s));
    trigger("delete", "DELETE", kLine.arg(u"OLD"_s), kNoLine);
    liveRules = this;
}

TJournalWriteRules::~TJournalWriteRules()
{
    if (liveRules == this)
        liveRules = nullptr;
    if (!m_db.isOpen())
        return;
    try {
        for (const char *name : {"insert", "update", "delete"})
            m_db.exec(u"DROP TRIGGER IF EXISTS temp.pz_rule_%1"_s.arg(QLatin1String(name)));
        if (!m_recursiveBefore)
            m_db.exec(u"PRAGMA recursive_triggers = OFF"_s);
    } catch (const EDatabaseError &) {
        // The book is busy or gone: the triggers go with the connection, and
        // without live rules they let every row pass.
    }
}

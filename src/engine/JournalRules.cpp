#include "engine/JournalRules.h"

#include <algorithm>
#include <limits>
#include <memory>

#include <sqlcipher/sqlite3.h>

#include <QSet>

#include "engine/AmountRules.h"
#include "engine/BookRuleSql.h"
#include "engine/BookSchema.h"
#include "engine/CategoryCodeRules.h"
#include "engine/DatModEvents.h"
#include "engine/HimokuCache.h"
#include "engine/NameRules.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/db/JournalRuleNames.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kLargestCategoryCode = std::numeric_limits<qint16>::max();
constexpr qint64 kLargestNumber = std::numeric_limits<int>::max();

// A whole number column of the line as the pages read it, and what the user
// knows it as.
struct TNumberColumn
{
    const char *column;
    const char16_t *word;
    qint64 highest;
};

// The slip's numbers of a line (0 or empty: no slip).
constexpr TNumberColumn kSlipNumbers[] = {
    {"RECEIPTNO", u"伝票番号", kLargestNumber},
    {"LOOKUPNO", u"参照番号", kLargestNumber},
    {"GYONO", u"行番号", std::numeric_limits<qint16>::max()},
};

QString numberMessage(const QString &word, const QString &column, qint64 lowest, qint64 highest)
{
    return u"明細の%1（%2）は %3 から %4 までの整数にしてください。"_s.arg(word, column).arg(lowest).arg(highest);
}

QString lineNumberMessage()
{
    return numberMessage(u"データNo"_s, u"DATANO"_s, 1, kLargestNumber);
}

QString categoryCodesMessage()
{
    return u"明細の費目・口座のコード（KARICODE、KASICODE）は 0 から %1 までの整数にしてください。"_s.arg(
        kLargestCategoryCode);
}

QString masterCodesMessage()
{
    return u"明細の品名・店名・使用者のコード（HINMEICODE、SHOPCODE、PERSONCODE）は空欄か、0 から %1 までの整数にして"
           "ください。"_s.arg(kLargestNumber);
}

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
// a value that is no date at all. Only a text of exactly yyyy-mm-dd naming a
// real day is one: "2026-01-05 " and "2026-01-05T10:00" are not, whatever a
// lenient reading would make of them.
bool storedDate(const QVariant &value, QDate &date)
{
    date = QDate();
    if (!value.isValid() || value.isNull())
        return true;
    if (value.typeId() != QMetaType::QString)
        return false;
    const QString text = value.toString();
    if (text.size() != 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    date = QDate::fromString(text, u"yyyy-MM-dd"_s);
    return date.isValid();
}

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// A code as the rules read it: 0 for none (null), and false for a value that
// is no integer.
bool storedCode(const QVariant &value, qint64 &code)
{
    code = 0;
    if (isNull(value))
        return true;
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int)
        return false;
    code = value.toLongLong();
    return true;
}

bool within(qint64 value, qint64 highest)
{
    return value >= 0 && value <= highest;
}

bool onOrBeforeLock(const QDate &lockDate, const QDate &date)
{
    return lockDate.isValid() && date.isValid() && date <= lockDate;
}

// Why a stored amount the rule of every amount keeps is still one the book
// does not take: more decimals than its currency holds, which the pages
// would show, and add up, rounded. Named as the engine holds it.
QString storedBookDecimalsRefusal(double value)
{
    return IsPastBookDecimals(Currency::fromDouble(value)) ? BookDecimalsMessage(QString::number(value, 'g', 15))
                                                           : QString();
}

QString amountRefusal(const QVariant &amount)
{
    if (isNull(amount))
        return QString::fromUtf16(kLineAmountMessage);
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
        return QString::fromUtf16(kLineAmountMessage);
    if (const QString why = StoredAmountRefusal(value); !why.isEmpty())
        return why;
    return storedBookDecimalsRefusal(value);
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
    // As the book's own rules: a line is looked at in what it changes; row 0
    // and what would become of it are the book's own rule on row 0 to say.
    if (after->rowZero || (before && before->rowZero))
        return QString();
    const auto changed = [before](const QVariant &was, const QVariant &is) {
        return !before || isNull(was) != isNull(is) || was != is;
    };
    const bool dateChanged = !before || changed(before->recDate, after->recDate);
    const bool dateRead = storedDate(after->recDate, newDate);
    if (dateChanged && (!dateRead || !newDate.isValid()))
        return QString::fromUtf16(kLineDateMessage);
    if (dateChanged && !IsBookDate(newDate))
        return BookDateRangeMessage();
    if (onOrBeforeLock(lockDate, newDate))
        return QString::fromUtf16(kLockedDateMessage);
    if (changed(before ? before->amount : QVariant(), after->amount))
        if (const QString why = amountRefusal(after->amount); !why.isEmpty())
            return why;
    qint64 kari = 0, kasi = 0, oldKari = 0, oldKasi = 0;
    const bool codesChanged = changed(before ? before->kari : QVariant(), after->kari) ||
                              changed(before ? before->kasi : QVariant(), after->kasi);
    const bool codesRead = storedCode(after->kari, kari) && storedCode(after->kasi, kasi);
    if (codesChanged && (!codesRead || isNull(after->kari) || isNull(after->kasi)))
        return QString::fromUtf16(kLineCodesMessage);
    if (codesChanged && !(within(kari, kLargestCategoryCode) && within(kasi, kLargestCategoryCode)))
        return categoryCodesMessage();
    if (codesChanged && kari <= 0 && kasi <= 0)
        return QString::fromUtf16(kLineNoCodeMessage);
    if (codesChanged && kari == kasi)
        return QString::fromUtf16(kLineSameSidesMessage);
    std::array<qint64, 3> masterCodes = {0, 0, 0};
    bool mastersChanged = false, mastersRead = true;
    for (std::size_t i = 0; i < 3; ++i) {
        mastersChanged = mastersChanged || changed(before ? before->masters[i] : QVariant(), after->masters[i]);
        mastersRead =
            storedCode(after->masters[i], masterCodes[i]) && within(masterCodes[i], kLargestNumber) && mastersRead;
    }
    if (mastersChanged && !mastersRead)
        return masterCodesMessage();
    if (before) {
        storedCode(before->kari, oldKari);
        storedCode(before->kasi, oldKasi);
    }
    // Every code looked up below is one the pages read whole.
    std::set<int> himoku;
    std::array<std::set<int>, 3> masters;
    if (!before || oldKari != kari)
        himoku.insert(int(std::clamp<qint64>(kari, -1, kLargestCategoryCode)));
    if (!before || oldKasi != kasi)
        himoku.insert(int(std::clamp<qint64>(kasi, -1, kLargestCategoryCode)));
    for (std::size_t i = 0; i < 3; ++i)
        if (!before || changed(before->masters[i], after->masters[i]))
            masters[i].insert(int(std::clamp<qint64>(masterCodes[i], -1, kLargestNumber)));
    const QStringList unknown = UnknownJournalCodes(*book.caches, db, himoku, masters, known);
    return unknown.isEmpty() ? QString() : UnknownJournalCodesMessage(unknown);
}

// ---- the rules in the book ----------------------------------------------------

namespace {

// `value` empty, or a whole number from 0 to highest.
QString emptyOrNumber(const QString &value, qint64 highest)
{
    return u"(%1 IS NULL OR (typeof(%1) = 'integer' AND %1 BETWEEN 0 AND %2))"_s.arg(value).arg(highest);
}

// NEW holds row 0 exactly as every book has it.
QString isRowZero()
{
    QStringList same;
    for (const auto &[column, value] : BookSchema::journalRowZero()) {
        QString literal = u"NULL"_s;
        if (value.isValid() && !value.isNull())
            literal = value.typeId() == QMetaType::Bool ? QString::number(value.toBool() ? 1 : 0) : value.toString();
        same << u"NEW.%1 IS %2"_s.arg(column, literal);
    }
    return same.join(u" AND "_s);
}

// The checks of the line NEW; each one only where `changes` (a condition per
// rule: the date, the amount, the categories, the items, shops and persons,
// the slip's numbers) says the write reaches it, and all only where `line`
// says NEW is a line and not row 0.
QString lineChecks(const QString &line, const std::array<QString, 5> &changes)
{
    const auto when = [&line](const QString &change, const QString &fails) {
        QStringList all;
        for (const QString &part : {line, change, fails})
            if (!part.isEmpty())
                all << u"(%1)"_s.arg(part);
        return all.join(u" AND "_s);
    };
    const QString date = u"NEW.RECDATE"_s;
    // The engine's date() keeps a day no month has ("2026-02-30") as it is;
    // through the day number it comes back as the day it means.
    const QString dateOk = u"typeof(%1) = 'text' AND %1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND "
                           "date(julianday(%1)) IS %1"_s.arg(date);
    const QString amountOk = u"typeof(NEW.KINGAKU) IN ('integer', 'real')"_s;
    const QString codesOk = u"typeof(NEW.KARICODE) = 'integer' AND typeof(NEW.KASICODE) = 'integer'"_s;
    const QString codesInRange =
        u"NEW.KARICODE BETWEEN 0 AND %1 AND NEW.KASICODE BETWEEN 0 AND %1"_s.arg(kLargestCategoryCode);
    QString checks =
        BookRuleSql::refusalWhen(when(changes[0], u"NOT (%1)"_s.arg(dateOk)), QString::fromUtf16(kLineDateMessage)) +
        BookRuleSql::refusalWhen(
            when(changes[0], u"%1 NOT BETWEEN '%2' AND '%3'"_s.arg(date, FirstBookDate().toString(Qt::ISODate),
                                                                   LastBookDate().toString(Qt::ISODate))),
            BookDateRangeMessage()) +
        BookRuleSql::refusalWhen(when(changes[1], u"NOT (%1)"_s.arg(amountOk)),
                                 QString::fromUtf16(kLineAmountMessage));
    for (const TAmountRuleFailure &failure : AmountRuleFailures(u"NEW.KINGAKU"_s))
        checks += BookRuleSql::refusalWhen(when(changes[1], failure.fails), failure.why);
    checks +=
        BookRuleSql::refusalWhen(when(changes[2], u"NOT (%1)"_s.arg(codesOk)), QString::fromUtf16(kLineCodesMessage)) +
        BookRuleSql::refusalWhen(when(changes[2], u"NOT (%1)"_s.arg(codesInRange)), categoryCodesMessage()) +
        BookRuleSql::refusalWhen(when(changes[2], u"NEW.KARICODE <= 0 AND NEW.KASICODE <= 0"_s),
                                 QString::fromUtf16(kLineNoCodeMessage)) +
        BookRuleSql::refusalWhen(when(changes[2], u"NEW.KARICODE = NEW.KASICODE"_s),
                                 QString::fromUtf16(kLineSameSidesMessage));
    QStringList masters;
    for (const char *column : {"HINMEICODE", "SHOPCODE", "PERSONCODE"})
        masters << emptyOrNumber(u"NEW."_s + QLatin1String(column), kLargestNumber);
    checks +=
        BookRuleSql::refusalWhen(when(changes[3], u"NOT (%1)"_s.arg(masters.join(u" AND "_s))), masterCodesMessage());
    for (const TNumberColumn &number : kSlipNumbers) {
        const QString column = QLatin1String(number.column);
        checks +=
            BookRuleSql::refusalWhen(when(changes[4], u"NOT "_s + emptyOrNumber(u"NEW."_s + column, number.highest)),
                                     numberMessage(QString::fromUtf16(number.word), column, 0, number.highest));
    }
    return checks;
}

} // namespace

QStringList JournalBookRuleStatements()
{
    const QStringList &names = JournalRuleNames::journalTriggers();
    const QString rowZeroWhy = QString::fromUtf16(kRowZeroMessage);
    const QString changedCodes = u"NEW.KARICODE IS NOT OLD.KARICODE OR NEW.KASICODE IS NOT OLD.KASICODE"_s;
    const QString changedMasters =
        u"NEW.HINMEICODE IS NOT OLD.HINMEICODE OR NEW.SHOPCODE IS NOT OLD.SHOPCODE OR NEW.PERSONCODE IS NOT OLD.PERSONCODE"_s;
    const QString changedSlip =
        u"NEW.RECEIPTNO IS NOT OLD.RECEIPTNO OR NEW.LOOKUPNO IS NOT OLD.LOOKUPNO OR NEW.GYONO IS NOT OLD.GYONO"_s;
    // A line's number is known to the rules only after the insert, when the
    // engine has given one to a line written without it.
    const QString outsideNumbers = u"NEW.DATANO < 0 OR NEW.DATANO > %1"_s.arg(kLargestNumber);
    QStringList statements = {
        u"CREATE TRIGGER %1 BEFORE INSERT ON Master BEGIN %2 %3 END"_s.arg(
            names.at(0), BookRuleSql::refusalWhen(u"NEW.DATANO IS 0 AND NOT (%1)"_s.arg(isRowZero()), rowZeroWhy),
            lineChecks(u"NEW.DATANO IS NOT 0"_s, {})),
        // Row 0 is looked at by a trigger of its own (below): a line never
        // becomes row 0 nor row 0 a line.
        u"CREATE TRIGGER %1 BEFORE UPDATE OF DATANO, RECDATE, KINGAKU, KARICODE, KASICODE, HINMEICODE, SHOPCODE, "
        "PERSONCODE, RECEIPTNO, LOOKUPNO, GYONO ON Master WHEN NEW.DATANO IS NOT 0 AND OLD.DATANO IS NOT 0 "
        "BEGIN %2 %3 END"_s.arg(
            names.at(1),
            BookRuleSql::refusalWhen(u"NEW.DATANO IS NOT OLD.DATANO AND (%1)"_s.arg(outsideNumbers),
                                     lineNumberMessage()),
            lineChecks(QString(), {u"NEW.RECDATE IS NOT OLD.RECDATE"_s, u"NEW.KINGAKU IS NOT OLD.KINGAKU"_s,
                                   changedCodes, changedMasters, changedSlip})),
        u"CREATE TRIGGER %1 BEFORE DELETE ON Master WHEN OLD.DATANO IS 0 BEGIN SELECT RAISE(ABORT, %2); END"_s.arg(
            names.at(2), BookRuleSql::text(rowZeroWhy)),
        u"CREATE TRIGGER %1 AFTER INSERT ON Master WHEN %2 BEGIN SELECT RAISE(ABORT, %3); END"_s.arg(
            names.at(3), outsideNumbers, BookRuleSql::text(lineNumberMessage())),
        u"CREATE TRIGGER %1 BEFORE UPDATE ON Master WHEN OLD.DATANO IS 0 OR NEW.DATANO IS 0 BEGIN %2 END"_s.arg(
            names.at(4), BookRuleSql::refusalWhen(u"NOT (%1)"_s.arg(isRowZero()), rowZeroWhy)),
    };
    return statements + NameTableRuleStatements() + CategoryCodeRuleStatements() + AmountColumnRuleStatements();
}

bool IsBookRuleRefusal(const QString &text)
{
    static const QSet<QString> messages = [] {
        QSet<QString> all;
        for (const char16_t *why : {kLineDateMessage, kLineAmountMessage, kLineCodesMessage, kLineNoCodeMessage,
                                    kLineSameSidesMessage, kRowZeroMessage})
            all << QString::fromUtf16(why);
        all << BookDateRangeMessage() << lineNumberMessage() << categoryCodesMessage() << masterCodesMessage();
        for (const TNumberColumn &number : kSlipNumbers)
            all << numberMessage(QString::fromUtf16(number.word), QLatin1String(number.column), 0, number.highest);
        for (const QString &why : NameTableRuleMessages())
            all << why;
        for (const QString &why : CategoryCodeRuleMessages())
            all << why;
        all << AmountTooLargeMessage() << AmountNotKeptMessage() << AmountDecimalsMessage()
            << AmountNotANumberMessage();
        return all;
    }();
    return messages.contains(text);
}

void InstallJournalBookRules(Database &db)
{
    for (const QString &name : JournalRuleNames::triggers())
        db.exec(u"DROP TRIGGER IF EXISTS %1"_s.arg(name));
    for (const QString &sql : JournalBookRuleStatements())
        db.exec(sql);
}

bool JournalBookRulesInPlace(Database &db)
{
    const QStringList names = JournalRuleNames::triggers();
    const QStringList statements = JournalBookRuleStatements();
    int same = 0;
    Statement st(db, u"SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name IN ('%1')"_s.arg(
                         names.join(u"', '"_s)));
    while (st.next()) {
        const int i = int(names.indexOf(st.textValue(0)));
        same += i >= 0 && st.textValue(1).simplified() == statements.at(i).simplified() ? 1 : 0;
    }
    return same == names.size();
}

bool EnsureJournalBookRules(Database &db)
{
    if (JournalBookRulesInPlace(db))
        return false;
    Transaction transaction(db, Database::TransactionMode::Immediate);
    InstallJournalBookRules(db);
    transaction.commit();
    return true;
}

// ---- the rules on a connection ------------------------------------------------

namespace {

const char *const kFunction = "pz_journal_rule";
const char *const kDecimalsFunction = "pz_journal_rule_decimals";
const QString kLine =
    u"%1.RECDATE, %1.KINGAKU, %1.KARICODE, %1.KASICODE, %1.HINMEICODE, %1.SHOPCODE, %1.PERSONCODE, %1.DATANO"_s;
const QString kNoLine = u"NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"_s;
// Whether there is a line, and its values as kLine gives them.
constexpr int kLineArgs = 9;

QVariant argValue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return QVariant(sqlite3_value_double(v));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

TJournalLineValues lineOf(sqlite3_value **argv)
{
    TJournalLineValues line;
    line.recDate = argValue(argv[0]);
    line.amount = argValue(argv[1]);
    line.kari = argValue(argv[2]);
    line.kasi = argValue(argv[3]);
    for (std::size_t i = 0; i < 3; ++i)
        line.masters[i] = argValue(argv[4 + i]);
    line.rowZero = sqlite3_value_type(argv[7]) == SQLITE_INTEGER && sqlite3_value_int64(argv[7]) == 0;
    return line;
}

} // namespace

// What the function of a connection asks: the rules it was made for, until
// they end. The engine keeps one reference as the function's own data and
// lets it go when the function is taken away or the connection closes; the
// rules keep the other, so either may end first.
struct TJournalWriteRules::Slot
{
    TJournalWriteRules *rules = nullptr;
};

namespace {

using RulesSlotRef = std::shared_ptr<TJournalWriteRules::Slot>;

void releaseRulesSlot(void *data)
{
    delete static_cast<RulesSlotRef *>(data);
}

} // namespace

void TJournalWriteRules::check(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // A function whose rules have ended (a trigger that outlived them) lets
    // every row pass.
    const auto *slot = static_cast<const RulesSlotRef *>(sqlite3_user_data(context));
    TJournalWriteRules *rules = slot && *slot ? (*slot)->rules : nullptr;
    if (!rules || argc != 2 * kLineArgs) {
        sqlite3_result_null(context);
        return;
    }
    // Arguments: whether there is a line before, its values (kLine), whether
    // there is one after, its values.
    const bool hasBefore = sqlite3_value_int(argv[0]) != 0;
    const bool hasAfter = sqlite3_value_int(argv[kLineArgs]) != 0;
    const TJournalLineValues before = lineOf(argv + 1);
    const TJournalLineValues after = lineOf(argv + kLineArgs + 1);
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

void TJournalWriteRules::checkDecimals(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    const auto *slot = static_cast<const RulesSlotRef *>(sqlite3_user_data(context));
    TJournalWriteRules *rules = slot && *slot ? (*slot)->rules : nullptr;
    const int type = argc == 1 ? sqlite3_value_type(argv[0]) : SQLITE_NULL;
    // A text or nothing is the book's own rules' to say.
    if (!rules || (type != SQLITE_INTEGER && type != SQLITE_FLOAT)) {
        sqlite3_result_null(context);
        return;
    }
    const double value = sqlite3_value_double(argv[0]);
    // An amount past the rule of every amount is the book's own rules' to say.
    const QString why = StoredAmountRefusal(value).isEmpty() ? storedBookDecimalsRefusal(value) : QString();
    if (why.isEmpty()) {
        sqlite3_result_null(context);
        return;
    }
    if (rules->m_refusal.isEmpty())
        rules->m_refusal = why;
    const QByteArray text = why.toUtf8();
    sqlite3_result_error(context, text.constData(), int(text.size()));
}

namespace {

// The connection's triggers that hold the amounts beside the journal's to
// the book's decimals, one for a new row and one for a change of a table.
QStringList decimalsTriggerNames()
{
    QStringList names;
    for (int n = 0; n < int(BookAmountColumns().size()); ++n)
        names << u"pz_rule_decimals_%1_insert"_s.arg(n) << u"pz_rule_decimals_%1_update"_s.arg(n);
    return names;
}

} // namespace

TJournalWriteRules::TJournalWriteRules(const TBook &book, Database &db)
    : m_book(book), m_db(db), m_slot(std::make_shared<Slot>()), m_opening(db.openingNumber())
{
    // The function is this connection's and asks these rules alone: rules
    // made at the same time on another book's connection have a function of
    // their own, with that book's lock date and lists. The engine frees its
    // reference when the function goes, whichever way it goes.
    auto *data = new RulesSlotRef(m_slot);
    const int rc = sqlite3_create_function_v2(db.handle(), kFunction, 2 * kLineArgs, SQLITE_UTF8, data, &check,
                                              nullptr, nullptr, &releaseRulesSlot);
    if (rc != SQLITE_OK)
        db.raise(rc);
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
    auto *decimalsData = new RulesSlotRef(m_slot);
    const int decimalsRc = sqlite3_create_function_v2(db.handle(), kDecimalsFunction, 1, SQLITE_UTF8, decimalsData,
                                                      &checkDecimals, nullptr, nullptr, &releaseRulesSlot);
    if (decimalsRc != SQLITE_OK)
        db.raise(decimalsRc);
    const QStringList decimalsNames = decimalsTriggerNames();
    for (int n = 0; n < int(BookAmountColumns().size()); ++n) {
        const TAmountColumns &amounts = BookAmountColumns().at(n);
        QString inserted, updated;
        for (const QString &column : amounts.columns) {
            inserted += u"SELECT %1(NEW.\"%2\"); "_s.arg(QLatin1String(kDecimalsFunction), column);
            updated += u"SELECT %1(NEW.\"%2\") WHERE NEW.\"%2\" IS NOT OLD.\"%2\"; "_s.arg(
                QLatin1String(kDecimalsFunction), column);
        }
        db.exec(u"CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE INSERT ON main.\"%2\" BEGIN %3END"_s.arg(
            decimalsNames.at(2 * n), amounts.table, inserted));
        db.exec(u"CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE UPDATE OF %2 ON main.\"%3\" BEGIN %4END"_s.arg(
            decimalsNames.at(2 * n + 1), amounts.columns.join(u", "_s), amounts.table, updated));
    }
    // Only rules made whole answer: should a step above fail, the function
    // lets every row pass, as it does once the rules have ended.
    m_slot->rules = this;
}

TJournalWriteRules::~TJournalWriteRules()
{
    m_slot->rules = nullptr;
    // Closed, or opened again since: the triggers and the function went with
    // the connection they were made on.
    if (!m_db.isOpen() || m_db.openingNumber() != m_opening)
        return;
    try {
        for (const char *name : {"insert", "update", "delete"})
            m_db.exec(u"DROP TRIGGER IF EXISTS temp.pz_rule_%1"_s.arg(QLatin1String(name)));
        for (const QString &name : decimalsTriggerNames())
            m_db.exec(u"DROP TRIGGER IF EXISTS temp.%1"_s.arg(name));
        if (!m_recursiveBefore)
            m_db.exec(u"PRAGMA recursive_triggers = OFF"_s);
    } catch (const EDatabaseError &) {
        // The book is busy or gone: the triggers go with the connection, and
        // the function, without its rules, lets every row pass.
        return;
    }
    // Nothing calls the function any more: it goes too, so that the next
    // rules on this connection make theirs afresh instead of replacing one
    // (which the engine refuses while a statement is under way). Refused
    // all the same, it stays and lets every row pass.
    sqlite3_create_function_v2(m_db.handle(), kFunction, 2 * kLineArgs, SQLITE_UTF8, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(m_db.handle(), kDecimalsFunction, 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
}

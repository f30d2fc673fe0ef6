#pragma once

#include <array>
#include <memory>
#include <set>

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "engine/Book.h"

class Database;
struct THimokuCaches;
struct sqlite3_context;
struct Mem;

// The rules a stored journal line keeps whatever road changes it: the
// journal pages' save, a paste, an import, a bulk change of the data
// operations, a statement the user typed on the SQL page or a cell of its
// editable result, another program writing the book.
//
// In the book itself (triggers of its own, which every writer meets): a
// line's number (DATANO) is a whole number from 1 to 2147483647, what the
// program numbers and reads lines by; its date is a text yyyy-mm-dd naming a
// real day within the years a book can hold; its amount is a number the
// rule of every amount keeps (its range and its digits: StoredAmountRefusal,
// refused with the same words as on the pages); both its category and account codes are
// there, whole numbers from 0 to 32767 (what every page reads them into), at
// least one names something (above 0) and the two are not the same; its
// item, shop and person codes and its slip's numbers are empty or whole
// numbers from 0 up to what the pages read them into. A change of a line is
// looked at only in what it changes, so that a line an earlier version let
// in may still be changed otherwise. The journal's row 0 (no date, no codes:
// what the book carries over) keeps exactly the values every book gives it:
// it is neither deleted nor changed otherwise, no line becomes row 0 and row
// 0 no line. The tables of names have rules of their own (NameRules.h), as
// have the book's other amounts (AmountRules.h).
//
// Beside them, where the program writes on the user's behalf
// (TJournalWriteRules): a line on or before the book's lock date is neither
// changed nor deleted and no line is moved onto it; a category, account,
// item, shop or person code names a row the book has.

// What the rules read of one journal line, as the book stores it.
struct TJournalLineValues
{
    QVariant recDate; // RECDATE: a date text yyyy-mm-dd, or null
    QVariant amount;  // KINGAKU
    QVariant kari, kasi;                    // KARICODE, KASICODE: integers, or null
    std::array<QVariant, 3> masters;        // HINMEICODE, SHOPCODE, PERSONCODE: integers, or null
    bool rowZero = false;                   // DATANO 0: what the book carries over
};

inline constexpr char16_t kLockedDeleteMessage[] = u"ロックされた日付のデータは削除できません。";
// The refusals of the book's own rules.
inline constexpr char16_t kLineDateMessage[] =
    u"明細の日付が正しくありません。\n日付は 2026-01-05 のように「年-月-日」の形で、実在する日を入れてください。";
inline constexpr char16_t kLineAmountMessage[] = u"明細の金額が空欄か、数値ではありません。";
inline constexpr char16_t kLineCodesMessage[] =
    u"明細の費目・口座のコードが空欄か、整数ではありません。";
inline constexpr char16_t kLineNoCodeMessage[] =
    u"明細の費目・口座が指定されていません。\n入金先と出金元の少なくとも一方を指定してください。";
// In the journal pages' words.
inline constexpr char16_t kLineSameSidesMessage[] = u"出金元と入金先が同じです。";
inline constexpr char16_t kRowZeroMessage[] =
    u"データNo 0 の行は、家計簿が繰越残高のために持っている行です。変更も削除もできません。\n"
    u"明細だけを変更・削除するときは、条件に DATANO > 0 を加えて、この行を除いてください。";

// The rules the book holds in itself, as a new book has them: the
// statements that make them (the journal's, the tables of names', the
// categories' codes' and the other amounts').
QStringList JournalBookRuleStatements();
// Whether an engine's text is the refusal of one of those rules (or of the
// tables of names' or the categories' codes' rules), so that it is shown as
// the reason it is.
bool IsBookRuleRefusal(const QString &text);
// Makes them (in place of whatever had their names) when the book lacks them
// or holds them otherwise than this program makes them; in a transaction of
// its own. True when it did. A book of an earlier version gets them so at
// its opening; the lines it holds stay as they are.
bool EnsureJournalBookRules(Database &db);
// Whether the book holds every one of them as this program makes them.
bool JournalBookRulesInPlace(Database &db);
// Makes them in the caller's transaction.
void InstallJournalBookRules(Database &db);

// Codes the checks have found in the book, so that a change of many lines
// asks the book for each code once.
struct TKnownJournalCodes
{
    std::set<int> himoku;
    std::array<std::set<int>, 3> masters;
};

// The codes among these that the book does not have, one text each
// ("費目・口座のコード 999", "店名のコード 5"); empty when all are the book's.
// Category and account codes 1 to 3 are the lists' group rows and 0 or less
// is no code: neither is looked up. A category added since the category
// lists were read (caches) is still the book's.
QStringList UnknownJournalCodes(const THimokuCaches &caches, Database &db, const std::set<int> &himoku,
                                const std::array<std::set<int>, 3> &masters, TKnownJournalCodes *known = nullptr);
// The refusal that lists them.
QString UnknownJournalCodesMessage(const QStringList &unknown);

// Why a change of a stored journal line is refused, in the words of the
// journal pages; empty when it passes. before is the line as the book holds
// it (nullptr for a new line), after the line as it is to be stored (nullptr
// for a delete). A code is looked at only where it changes: a line read with
// a code its book no longer has is not refused for an unrelated change. The
// lock date and the category lists are the book's.
QString JournalLineRefusal(const TBook &book, Database &db, const TJournalLineValues *before,
                           const TJournalLineValues *after, TKnownJournalCodes *known = nullptr);

// While it lives, every row an INSERT, UPDATE or DELETE of the journal table
// touches on db passes JournalLineRefusal, a REPLACE that removes a line
// included: a refused row fails its statement (the statement's changes are
// undone by the engine) with the refusal as the engine's text, and refusal()
// keeps the first one. Made and ended outside a transaction: its triggers
// are the connection's own (TEMP, named pz_rule_…, a name UserSqlGuard keeps
// the user's statements from dropping) and never reach the book's file.
// The amounts the book keeps beside the journal's (BookAmountColumns) are
// held to the decimals of the book's currency the same way.
class TJournalWriteRules
{
public:
    TJournalWriteRules(const TBook &book, Database &db);
    ~TJournalWriteRules();
    TJournalWriteRules(const TJournalWriteRules &) = delete;
    TJournalWriteRules &operator=(const TJournalWriteRules &) = delete;

    QString refusal() const { return m_refusal; }
    void clearRefusal() { m_refusal.clear(); }

    struct Slot;

private:
    static void check(sqlite3_context *context, int argc, Mem **argv);
    static void checkDecimals(sqlite3_context *context, int argc, Mem **argv);

    TBook m_book;
    Database &m_db;
    // What the connection's function asks for these rules (JournalRules.cpp).
    std::shared_ptr<Slot> m_slot;
    quint64 m_opening = 0;
    QString m_refusal;
    TKnownJournalCodes m_known;
    bool m_recursiveBefore = false;
};

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The names a book keeps and how long each may be, in characters (a kanji is
// one, as a letter is): one rule per kind of name, the same for every road
// that makes one. Where the user types a name, a longer one is refused with
// the rule; where a name comes from outside the book (an import, the
// conversion of a first version's data) it is cut to the rule and the user is
// told which names were cut; a statement of the SQL page or another program
// that stores a longer name is refused by the book itself (below). A name a
// book already holds stays as it is, however long, until it is changed.

enum class TNameKind { Category, Item, Shop, Person, Card, Holiday };

inline constexpr int kCategoryNameLength = 20; // Himoku.NAME: categories and accounts
inline constexpr int kItemNameLength = 40;     // HinmeiMast.NAME
inline constexpr int kShopNameLength = 40;     // ShopMast.NAME
inline constexpr int kPersonNameLength = 20;   // Person.NAME
inline constexpr int kCardNameLength = 16;     // ReserveList.NAME: a scheduled card
inline constexpr int kHolidayNameLength = 20;  // DateList.NAME and DateMast.NAME: a day of the calendar
// Not a name, but typed beside one: a category's note (Himoku.MEMO). An
// imported category keeps its whole name there, however long.
inline constexpr int kCategoryMemoLength = 40;

struct TNameRule
{
    TNameKind kind;
    QStringView table; // the table that keeps the name in its NAME column
    QStringView word;  // what the user calls the name
    int length;
};

const TNameRule &NameRule(TNameKind kind);
const QList<TNameRule> &NameRules();

// The length of a name as the rules count it: characters, so that a
// character outside the basic plane counts once, as the book's engine counts
// it.
int NameLength(const QString &name);
// The name cut to the kind's length, never inside a character.
QString CutName(TNameKind kind, const QString &name);
// The refusal of a name longer than its kind's rule: "品名は 40 文字までです。"
QString NameTooLongMessage(TNameKind kind);
// One line per cut name for the user: "　品名「…」→「…」".
QString CutNamesList(TNameKind kind, const QStringList &wholeNames);

// The rules the book holds in itself for the tables of names (categories,
// items, shops, persons, scheduled cards, the calendar's days and its rules): a name within its kind's length
// and a code within what the program numbers and holds (a category's from 1
// to 32767, the others' from 0 to 2147483647; 0 is the "none" row of the
// items, shops and persons). Only what a write changes is looked at. The
// triggers' names are in platform/db/JournalRuleNames.h, in the order of
// these statements.
QStringList NameTableRuleStatements();
// The texts those rules refuse with, so that a window that meets one shows
// it as the reason, not as an engine's detail.
QStringList NameTableRuleMessages();

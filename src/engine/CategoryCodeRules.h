#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Database;

// Where a book holds a category's code beside the category itself: the
// journal's sides, the scheduled cards' sides, the budgets, the lists of
// items and shops per category and the accounts' closing-day history. (The
// kept totals follow the journal by its own rules.)
struct TCategoryCodeUse
{
    QString table;
    QStringList columns;
    // Whether the use keeps the category from being deleted; the other uses
    // (the budgets) are deleted with it.
    bool keepsCategory = true;
    // What the user knows the rows as, and the columns that tell a row
    // (its number first).
    QString rows;
    QStringList shownBy;
};
const QList<TCategoryCodeUse> &CategoryCodeUses();

// The rules the book holds in itself so that no road (the pages, the SQL page,
// another program, whatever its settings) takes a code away from what uses it
// or lets a use name a category the book does not have: a category whose code
// is changed takes its journal lines, cards, budgets, lists, closing-day
// history and the accounts other categories name with it; a code is never
// changed onto another category's, nor a category written over one the book
// has (a REPLACE would delete that one without its delete rule on a
// connection that does not let triggers fire from triggers); a category that
// a use keeping it uses is not deleted, and a deleted one takes its budgets
// with it; a row of a use is not written with a code (a whole number above 0)
// no category has. The triggers' names are in platform/db/JournalRuleNames.h,
// in the order of these statements.
QStringList CategoryCodeRuleStatements();
// The refusals of those rules.
QString CategoryInUseMessage();
QString CategoryCodeTakenMessage();
QString CategoryCodeHeldMessage();
QString MissingCategoryMessage(const TCategoryCodeUse &use);
QStringList CategoryCodeRuleMessages();

// Whether rows of `table` are categories or hold their codes.
bool HoldsCategoryCodes(const QString &table);
// Why the SQL page does not write them while the book's rules are away (a
// trigger dropped by another program): nothing would keep a use from being
// left without its category until the opening puts the rules back.
QString CategoryRulesAwayMessage();

// The rows of the uses whose code names no category of the book (written
// while its rules were away, or by an earlier version), one text each
// ("明細 DATANO 12（RECDATE 2026-01-05）の KARICODE 157"), at most `most`
// of them; total is set to how many there are in all.
QStringList StrandedCategoryCodes(Database &db, int most, int *total = nullptr);
// What the user is told of them, with what to do; empty when there are none.
QString StrandedCategoryCodesMessage(Database &db);

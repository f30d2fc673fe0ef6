#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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
};
const QList<TCategoryCodeUse> &CategoryCodeUses();

// The rules the book holds in itself so that no road (the pages, the SQL page,
// another program) takes a code away from what uses it: a category whose code
// is changed takes its journal lines, cards, budgets, lists, closing-day
// history and the accounts other categories name with it; a category that a
// use keeping it uses is not deleted, and a deleted one takes its budgets
// with it. The triggers' names are in
// platform/db/JournalRuleNames.h, in the order of these statements.
QStringList CategoryCodeRuleStatements();
// The refusal of deleting a category that is used.
QString CategoryInUseMessage();

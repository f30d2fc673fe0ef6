#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rule of every amount (Utils.h: a whole part of up to fourteen digits,
// up to four decimals, fifteen digits in all) as the book holds it in
// itself, so that a budget, a scheduled card, an account's initial balance
// or an item's price written on the SQL page or by another program meets the
// same rule, in the same words, as one typed on its page. The journal's amount keeps it among the
// journal's rules (JournalRules.h); these are the book's other amounts.
// Only what a write changes is looked at: a book that already holds an
// amount past the rule opens, and its row may still be changed otherwise.

// The conditions on `amount` (an SQL expression) under which the rule fails,
// each with its refusal: past the range (AmountTooLargeMessage), more digits
// than kept (AmountNotKeptMessage), more decimals than kept
// (AmountDecimalsMessage). An empty amount or one that is no number fails
// none.
struct TAmountRuleFailure
{
    QString fails;
    QString why;
};
QList<TAmountRuleFailure> AmountRuleFailures(const QString &amount);

// The columns of the book that hold money, beside the journal's: table by
// table.
struct TAmountColumns
{
    QString table;
    QStringList columns;
};
const QList<TAmountColumns> &BookAmountColumns();

// The triggers that hold them to the rule: before an insert and before an
// update of one of them, table by table. Their names are in
// platform/db/JournalRuleNames.h, in the order of these statements.
QStringList AmountColumnRuleStatements();

#include "engine/AmountRules.h"

#include "engine/BookRuleSql.h"
#include "engine/Utils.h"
#include "platform/db/JournalRuleNames.h"

using namespace Qt::StringLiterals;

namespace {

// Whether `amount`, within the range, has more digits than an amount keeps
// (StoredAmountRefusal, in the engine's words, which another program's
// connection has too): an amount whose whole part leaves it fewer than four
// decimals must be the number those decimals write. The engine's round()
// gives back the nearest number of a decimal text, as a stored amount is.
QString amountPastDigits(const QString &amount)
{
    const int wholeDigits = int(QString::number(kAmountLimit).size());
    const int leastWhole = kAmountDigits - kAmountDecimals + 1; // from here on fewer than four decimals are left
    QString decimals = u"CASE"_s;
    for (int whole = wholeDigits; whole >= leastWhole; --whole)
        decimals += u" WHEN abs(%1) >= 1e%2 THEN %3"_s.arg(amount).arg(whole - 1).arg(qMax(0, kAmountDigits - whole));
    decimals += u" END"_s;
    return u"abs(%1) >= 1e%2 AND round(%1, %3) <> %1"_s.arg(amount).arg(leastWhole - 1).arg(decimals);
}

// Whether `amount`, of fewer whole digits than amountPastDigits looks at, has
// more decimals than an amount keeps (StoredAmountRefusal): it is not the
// number its first four decimals write.
QString amountPastDecimals(const QString &amount)
{
    const int leastWhole = kAmountDigits - kAmountDecimals + 1;
    return u"abs(%1) < 1e%2 AND round(%1, %3) <> %1"_s.arg(amount).arg(leastWhole - 1).arg(kAmountDecimals);
}

// The checks of the columns of NEW; with `changedOnly`, of those the write
// changes.
QString checksOf(const TAmountColumns &amounts, bool changedOnly)
{
    QString checks;
    for (const QString &column : amounts.columns) {
        const QString value = u"NEW.\"%1\""_s.arg(column);
        const QString changed = changedOnly ? u" AND %1 IS NOT OLD.\"%2\""_s.arg(value, column) : QString();
        // The column's numeric kind has made a number of every text that
        // reads as one before the check sees it: a text left is none, and
        // the pages would read it as 0. An amount left empty (NULL) stays
        // allowed, as the pages write it so.
        checks += BookRuleSql::refusalWhen(u"typeof(%1) = 'text'%2"_s.arg(value, changed), AmountNotANumberMessage());
        const QString guard = u"typeof(%1) IN ('integer', 'real')"_s.arg(value) + changed;
        for (const TAmountRuleFailure &failure : AmountRuleFailures(value))
            checks += BookRuleSql::refusalWhen(u"%1 AND (%2)"_s.arg(guard, failure.fails), failure.why);
    }
    return checks;
}

} // namespace

QList<TAmountRuleFailure> AmountRuleFailures(const QString &amount)
{
    return {{u"abs(%1) >= %2"_s.arg(amount).arg(kAmountLimit + 1), AmountTooLargeMessage()},
            {amountPastDigits(amount), AmountNotKeptMessage()},
            {amountPastDecimals(amount), AmountDecimalsMessage()}};
}

const QList<TAmountColumns> &BookAmountColumns()
{
    static const QList<TAmountColumns> all = [] {
        QStringList card = {u"KINGAKU"_s};
        for (int m = 1; m <= 12; ++m)
            card << u"M%1GAKU"_s.arg(m);
        return QList<TAmountColumns>{
            {u"Yosan"_s, {u"KINGAKU"_s}},   // a budget
            {u"ReserveList"_s, card},       // a scheduled card's amount and its amounts month by month
            {u"Himoku"_s, {u"SYOKIZAN"_s}}, // an account's initial balance
            {u"HinmeiMast"_s, {u"GAKU"_s}}, // an item's price
        };
    }();
    return all;
}

QStringList AmountColumnRuleStatements()
{
    const QStringList &names = JournalRuleNames::amountTriggers();
    QStringList statements;
    int n = 0;
    for (const TAmountColumns &amounts : BookAmountColumns()) {
        statements << u"CREATE TRIGGER %1 BEFORE INSERT ON \"%2\" BEGIN %3 END"_s.arg(names.at(n), amounts.table,
                                                                                      checksOf(amounts, false));
        statements << u"CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON \"%3\" BEGIN %4 END"_s.arg(
            names.at(n + 1), amounts.columns.join(u", "_s), amounts.table, checksOf(amounts, true));
        n += 2;
    }
    return statements;
}

#pragma once

#include <QString>

// What the book's own rules (its triggers) are written with.
namespace BookRuleSql {

// A text as an SQL literal.
inline QString text(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// One refusal of a trigger: the statement fails with `why` when `fails` holds.
inline QString refusalWhen(const QString &fails, const QString &why)
{
    return QStringLiteral("SELECT RAISE(ABORT, %1) WHERE %2;").arg(text(why), fails);
}

} // namespace BookRuleSql

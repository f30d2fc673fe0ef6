#pragma once

#include <QString>
#include <QVariant>

// Small helpers the database classes share when they write SQL or compare
// field values.

// A table or column name as SQL must see it: in double quotes, its own double
// quotes doubled.
inline QString sqlQuoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A field value that holds nothing: never set, or SQL NULL.
inline bool isEmptyValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

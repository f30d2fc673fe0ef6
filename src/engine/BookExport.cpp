/*
 * Writes a book into a new file through SQLCipher's export. The helpers quote text for SQL, count
 * the rows of each table, and run the export itself, which attaches the new file, keys it, copies
 * everything and carries the version number across.
 */
#include "engine/BookExport.h"

#include <QStringList>

QString SqlTextLiteral(QString text)
{
    // Each single quote is doubled, so O'Neil becomes 'O''Neil'.
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QList<QPair<QString, qint64>> TableRowCounts(Database &db)
{
    QStringList names;
    {
        // Names are read to the end and the statement is closed before the counting queries run.
        Statement list(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (list.next())
            names << list.textValue(0);
    }
    QList<QPair<QString, qint64>> rows;
    for (const QString &name : names)
        rows << qMakePair(name, db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(name)).toLongLong());
    return rows;
}

void ExportBookInto(Database &from, const QString &fresh, const QString &key, const CipherSettings &cipher)
{
    const int userVersion = from.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    from.exec(QStringLiteral("ATTACH DATABASE %1 AS fresh KEY %2").arg(SqlTextLiteral(fresh), SqlTextLiteral(key)));
    // Keyed with settings of its own, never the library's defaults of the day.
    if (!key.isEmpty())
        for (const QString &statement : cipher.pragmas(QStringLiteral("fresh")))
            from.exec(statement);
    from.exec(QStringLiteral("SELECT sqlcipher_export('fresh')"));
    // The version number read before the attach is set on the copy by hand after the export.
    from.exec(QStringLiteral("PRAGMA fresh.user_version = %1").arg(userVersion));
    from.exec(QStringLiteral("DETACH DATABASE fresh"));
}

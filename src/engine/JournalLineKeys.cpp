#include "engine/JournalLineKeys.h"

#include <algorithm>
#include <cstring>

#include <sqlcipher/sqlite3.h>

#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

namespace JournalLineKeys {

namespace {

QByteArray columnBytes(const Statement &st, int column)
{
    sqlite3_stmt *h = st.handle();
    const int type = sqlite3_column_type(h, column);
    const void *p = type == SQLITE_BLOB ? sqlite3_column_blob(h, column)
                                        : static_cast<const void *>(sqlite3_column_text(h, column));
    return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(h, column));
}

} // namespace

Period Period::read(const Statement &st, int column)
{
    switch (sqlite3_column_type(st.handle(), column)) {
    case SQLITE_TEXT: return Period{Text, 0, columnBytes(st, column)};
    case SQLITE_BLOB: return Period{Blob, 0, columnBytes(st, column)};
    default: return number(st.intValue(column));
    }
}

void Period::bind(Statement &st, int index) const
{
    int rc = SQLITE_OK;
    switch (type) {
    case Integer: rc = sqlite3_bind_int64(st.handle(), index, value); break;
    case Text: rc = sqlite3_bind_text(st.handle(), index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT); break;
    case Blob: rc = sqlite3_bind_blob(st.handle(), index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT); break;
    }
    if (rc != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
}

bool Period::operator<(const Period &o) const
{
    if (type != o.type)
        return type < o.type;
    if (type == Integer)
        return value < o.value;
    return compareText(bytes, o.bytes) < 0;
}

Line Line::read(const Statement &st)
{
    Line line;
    if (st.intValue(0) != 0) {
        line.kind = KindYear;
        line.period = Period::number(st.intValue(1));
        line.month = st.intValue(2);
    } else if (st.isNull(1)) {
        line.kind = KindNone;
    } else {
        line.kind = KindOther;
        line.period = Period::read(st, 1);
    }
    if (!st.isNull(3))
        line.debitCode = st.intValue(3);
    if (!st.isNull(4))
        line.creditCode = st.intValue(4);
    line.reserved = st.intValue(5) != 0 ? 1 : 0;
    line.amount = st.intValue(6);
    if (sqlite3_column_type(st.handle(), 7) == SQLITE_TEXT)
        line.date = st.textView(7);
    return line;
}

QString select(const QString &table, const QString &sign, const QString &where)
{
    // A date counts by its month when it begins "yyyy-mm" as a text; the
    // journal's own comparisons with a day ("RECDATE < '2026-05-01'") then
    // agree with the month's place, whatever follows. Anything else is kept
    // as it stands and compared as the engine compares it.
    const QString dated = u"(typeof(RECDATE) = 'text' AND substr(RECDATE, 1, 7) GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]')"_s;
    QString sql = u"SELECT %1, CASE WHEN %1 THEN substr(RECDATE, 1, 4) + 0 WHEN RECDATE IS NULL THEN NULL "
                  "WHEN typeof(RECDATE) IN ('integer', 'real') THEN '' ELSE RECDATE END, "
                  "CASE WHEN %1 THEN (substr(RECDATE, 1, 4) || substr(RECDATE, 6, 2)) + 0 END, "
                  "CAST(KARICODE AS INTEGER), CAST(KASICODE AS INTEGER), COALESCE(RESERVED, 0) <> 0, "
                  "IFNULL(CAST(ROUND(KINGAKU * 10000) AS INTEGER), 0)%2, RECDATE FROM %3"_s.arg(
                      dated, sign.isEmpty() ? QString() : u" * "_s + sign, table);
    if (!where.isEmpty())
        sql += u" WHERE "_s + where;
    return sql;
}

int compareText(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    if (n > 0)
        if (const int c = std::memcmp(a.data(), b.data(), size_t(n)); c != 0)
            return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace JournalLineKeys

/*
 * Turns journal rows from select() into Line values, and carries their keys as Period values that
 * sort the way the database sorts them. A date whose text starts with four digits, a dash and two
 * digits counts by its year and month. Any other date is kept as its raw text, blob or empty text.
 * Integers order before texts and texts before blobs; texts and blobs compare byte by byte through
 * compareText. Period::read and bind move a key out of a statement and back in without changing
 * its storage type.
 */
#include "engine/JournalLineKeys.h"

#include <algorithm>
#include <cstring>

#include <sqlcipher/sqlite3.h>

#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

namespace JournalLineKeys {

namespace {

// Picks the blob pointer for a blob and the text pointer otherwise, then asks for the length after
// the pointer, so the byte count matches the form just fetched.
QByteArray columnBytes(const Statement &st, int column)
{
    sqlite3_stmt *h = st.handle();
    const int type = sqlite3_column_type(h, column);
    const void *p = type == SQLITE_BLOB ? sqlite3_column_blob(h, column)
                                        : static_cast<const void *>(sqlite3_column_text(h, column));
    return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(h, column));
}

// Reads count decimal digits starting at from into value and fails at the first non-digit; the
// caller keeps the range inside text. For example, "2026" gives 2026.
bool digits(QByteArrayView text, qsizetype from, qsizetype count, qint64 &value)
{
    value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

Period Period::read(const Statement &st, int column)
{
    switch (sqlite3_column_type(st.handle(), column)) {
    case SQLITE_TEXT: return Period{Text, 0, columnBytes(st, column)};
    case SQLITE_BLOB: return Period{Blob, 0, columnBytes(st, column)};
    // Every other column type becomes an integer period through intValue.
    default: return number(st.intValue(column));
    }
}

void Period::bind(Statement &st, int index) const
{
    int rc = SQLITE_OK;
    switch (type) {
    case Integer: rc = sqlite3_bind_int64(st.handle(), index, value); break;
    // SQLITE_TRANSIENT makes the engine copy the bytes, so this Period may go away before the
    // statement runs.
    case Text: rc = sqlite3_bind_text(st.handle(), index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT); break;
    case Blob: rc = sqlite3_bind_blob(st.handle(), index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT); break;
    }
    if (rc != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
}

bool Period::operator<(const Period &o) const
{
    // The enum order Integer < Text < Blob gives the engine's order across types.
    if (type != o.type)
        return type < o.type;
    if (type == Integer)
        return value < o.value;
    return compareText(bytes, o.bytes) < 0;
}

bool DatedMonth(QByteArrayView date, qint64 &year, qint64 &month)
{
    // "yyyy-mm" and anything after it; the first seven characters are then
    // the first seven bytes.
    qint64 m = 0;
    // The size check comes first so every at() and digits() stays in range. "2026-05-17" gives
    // year 2026 and month 202605, while "2026/05" fails.
    if (date.size() < 7 || date.at(4) != '-' || !digits(date, 0, 4, year) || !digits(date, 5, 2, m))
        return false;
    month = year * 100 + m;
    return true;
}

Line Line::read(const Statement &st)
{
    Line line;
    switch (sqlite3_column_type(st.handle(), 0)) {
    case SQLITE_NULL:
        line.kind = KindNone;
        break;
    case SQLITE_TEXT:
        // The view borrows the row's text and is valid only until the statement steps again.
        line.date = st.textView(0);
        if (DatedMonth(line.date, line.year, line.month)) {
            line.kind = KindYear;
            line.period = Period::number(line.year);
        } else {
            line.kind = KindOther;
            line.period = Period{Period::Text, 0, line.date.toByteArray()};
        }
        break;
    case SQLITE_BLOB:
        line.kind = KindOther;
        line.period = Period::read(st, 0);
        break;
    default:
        // A number stands before every date, as the empty text does.
        line.kind = KindOther;
        line.period = Period{Period::Text, 0, {}};
        break;
    }
    if (!st.isNull(1))
        line.debitCode = st.intValue(1);
    if (!st.isNull(2))
        line.creditCode = st.intValue(2);
    // Any nonzero flag folds to 1.
    line.reserved = st.intValue(3) != 0 ? 1 : 0;
    line.amount = st.intValue(4);
    return line;
}

QString select(const QString &table, const QString &sign, const QString &where)
{
    // KINGAKU becomes ten-thousandths, so 12.34 gives 123400 and a null amount gives 0. A sign
    // column multiplies that integer.
    QString sql = u"SELECT RECDATE, CAST(KARICODE AS INTEGER), CAST(KASICODE AS INTEGER), COALESCE(RESERVED, 0) <> 0, "
                  "IFNULL(CAST(ROUND(KINGAKU * 10000) AS INTEGER), 0)%1 FROM %2"_s.arg(
                      sign.isEmpty() ? QString() : u" * "_s + sign, table);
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
    // With equal prefixes the shorter sorts first, so "ab" comes before "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace JournalLineKeys

#include "main/DeruHyou.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <QHash>

#include <sqlcipher/sqlite3.h>

#include "platform/db/LocalSql.h"
#include "platform/db/Database.h"

QString BookedLinesCondition()
{
    return QStringLiteral("(COALESCE(RESERVED, 0) = 0)");
}

QString MonthSumsSql(const QString &codeField, bool includeReserved)
{
    // Only the two side columns are allowed: the name goes into the text.
    const QString code = codeField.compare(QLatin1String("KASICODE"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("KASICODE")
                             : QStringLiteral("KARICODE");
    // The lines themselves, not their sums: a month's lines rarely share a day
    // and a category, so grouping them in the engine buys almost nothing and
    // costs a sort of every line; they are added up as they are read.
    QString sql = QStringLiteral("SELECT RECDATE, %1, KINGAKU FROM \"Master.DB\" "
                                 "WHERE (RECDATE BETWEEN :StartDate AND :EndDate) AND (%1 IS NOT NULL)")
                      .arg(code);
    if (!includeReserved)
        sql += QStringLiteral(" AND ") + BookedLinesCondition();
    return LocalSql::translate(sql);
}

QList<TDayCodeSum> ReadMonthSums(Database &db, const QDate &start, const QDate &end, const QString &codeField,
                                 bool includeReserved)
{
    QList<TDayCodeSum> sums;
    if (!start.isValid() || !end.isValid() || end < start)
        return sums;
    Statement st(db, MonthSumsSql(codeField, includeReserved));
    st.bind(QStringLiteral(":StartDate"), start);
    st.bind(QStringLiteral(":EndDate"), end);
    sqlite3_stmt *h = st.handle();
    // Keyed by day of the period and code; the lines come in date order from
    // the index, so a date's text is turned into a day only when it changes.
    QHash<std::pair<qint64, int>, qsizetype> slot;
    QByteArray lastText;
    qint64 day = -1;
    while (st.next()) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(h, 0));
        const int length = sqlite3_column_bytes(h, 0);
        if (!text)
            continue;
        if (day < 0 || lastText.size() != length || memcmp(lastText.constData(), text, size_t(length)) != 0) {
            lastText = QByteArray(text, length);
            const QDate date = QDate::fromString(QLatin1StringView(lastText), Qt::ISODate);
            day = date.isValid() ? start.daysTo(date) : -1;
            if (day < 0)
                continue;
        }
        const auto key = std::pair<qint64, int>(day, sqlite3_column_int(h, 1));
        const Currency amount = Currency::fromDouble(sqlite3_column_double(h, 2));
        const auto it = slot.constFind(key);
        if (it != slot.constEnd()) {
            sums[*it].Amount += amount;
        } else {
            slot.insert(key, sums.size());
            sums.append(TDayCodeSum{start.addDays(key.first), key.second, amount});
        }
    }
    std::sort(sums.begin(), sums.end(), [](const TDayCodeSum &a, const TDayCodeSum &b) {
        return a.Date != b.Date ? a.Date < b.Date : a.Code < b.Code;
    });
    return sums;
}

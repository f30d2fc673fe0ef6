#include "journal/DeruHyou.h"

#include <algorithm>
#include <utility>

#include <QHash>

#include "platform/db/Database.h"
#include "platform/db/LocalSql.h"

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
    // Keyed by day of the period and code; the lines come in date order from
    // the index, so a date's text is turned into a day only when it changes.
    QHash<std::pair<qint64, int>, qsizetype> slot;
    QByteArray lastText;
    qint64 day = -1;
    while (st.next()) {
        if (st.isNull(0))
            continue;
        const QByteArrayView text = st.textView(0);
        if (day < 0 || text != lastText) {
            lastText = text.toByteArray();
            const QDate date = QDate::fromString(QLatin1StringView(lastText), Qt::ISODate);
            day = date.isValid() ? start.daysTo(date) : -1;
            if (day < 0)
                continue;
        }
        const auto key = std::pair<qint64, int>(day, int(st.intValue(1)));
        const Currency amount = Currency::fromDouble(st.doubleValue(2));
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

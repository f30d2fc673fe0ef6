/*
 * Completes a month/day text such as "1/5" into a whole yyyy/MM/dd date. It tries each year from
 * one before the period's start year to one after its end year, and keeps the valid date nearest
 * to start..end.
 */
#include "journal/MonthDayDate.h"

#include <limits>

#include <QRegularExpression>

QString CompleteMonthDay(const QString &typed, const QDate &start, const QDate &end)
{
    static const QRegularExpression monthDay(QStringLiteral("^\\s*(\\d{1,2})\\s*/\\s*(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch m = monthDay.match(typed);
    if (!m.hasMatch() || !start.isValid() || !end.isValid())
        return typed;
    const int month = m.captured(1).toInt();
    const int day = m.captured(2).toInt();
    QDate best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int year = start.year() - 1; year <= end.year() + 1; ++year) {
        const QDate date(year, month, day);
        if (!date.isValid())
            continue;
        // A date inside the period has distance 0. For example, with a period of
        // 2025/12/01..2025/12/31 and "1/5", 2025/01/05 lies 330 days before the start and
        // 2026/01/05 lies 5 days after the end, so 2026 wins. On a tie the earlier year stays,
        // since only a smaller distance replaces it.
        const qint64 distance = date < start ? date.daysTo(start) : date > end ? end.daysTo(date) : 0;
        if (distance < bestDistance) {
            best = date;
            bestDistance = distance;
        }
    }
    // No year makes it a day (2/30): the rule says so with the text as typed.
    if (!best.isValid())
        return typed;
    return best.toString(QStringLiteral("yyyy/MM/dd"));
}

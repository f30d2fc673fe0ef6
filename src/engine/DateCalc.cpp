/*
 * Stateless date arithmetic over QDate. It covers closing dates and periods for a closing day,
 * stepping a (fiscal year, month) pair, clamped encoding that throws EDateError, and the equinox
 * days. Closing day 0, 31 and -1 all mean month end.
 */
#include "engine/DateCalc.h"

EDateError::EDateError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

[[noreturn]] void raiseBadDate(int year, int month, int day)
{
    // Month and day are zero-padded to two digits, e.g. year 2023, month 2, day 30 gives
    // 2023/02/30 in the message.
    throw EDateError(QStringLiteral("%1/%2/%3 は正しい日付ではありません。")
                         .arg(year)
                         .arg(month, 2, 10, QLatin1Char('0'))
                         .arg(day, 2, 10, QLatin1Char('0')));
}

// Month end is stored as 0 or 31, and "none" (-1) is counted as month end too:
// a day that is not 1..30 must never become a day of the month.
bool isMonthEnd(int day)
{
    return day <= 0 || day >= 31;
}

} // namespace

int DaysOfMonth(int year, int month)
{
    if (month < 1 || month > 12)
        raiseBadDate(year, month, 1);
    return QDate(year, month, 1).daysInMonth();
}

QDate GetSimeDate(int year, int month, int day)
{
    const int last = DaysOfMonth(year, month);
    // A day at or past the month's length also clamps, e.g. day 30 in February 2023 gives February
    // 28.
    if (isMonthEnd(day) || day >= last)
        return QDate(year, month, last);
    return QDate(year, month, day);
}

bool GetSimePeriod(QDate &start, QDate &end, int year, int month, int day)
{
    // A negative day passes this test and is then treated as month end.
    if (day > 31 || month < 1 || month > 12 || year < 1 || year > 9999)
        return false;
    if (isMonthEnd(day)) {
        start = QDate(year, month, 1);
        end = QDate(year, month, start.daysInMonth());
        return true;
    }
    // The period runs from the day after the previous month's closing day, e.g. 2024, 1, 20 gives
    // 2023-12-21 to 2024-01-20.
    const int prevYear = month == 1 ? year - 1 : year;
    const int prevMonth = month == 1 ? 12 : month - 1;
    if (prevYear < 1)
        return false;
    const QDate newEnd = SafeEncodeDate(year, month, day);
    // The previous month's day is clamped before adding one, e.g. 2023, 3, 30 gives February 28 +
    // 1 = March 1 to March 30.
    const QDate newStart = SafeEncodeDate(prevYear, prevMonth, day).addDays(1);
    start = newStart;
    end = newEnd;
    return true;
}

void IncNendoMonth(int &nendo, int &month, int simeTuki)
{
    ++month;
    if (simeTuki == 12) {
        if (month == 13) {
            month = 1;
            ++nendo;
        }
        return;
    }
    // Tested before wrapping 13 to 1: with simeTuki 3, stepping month 3 to 4 starts the next
    // fiscal year.
    if (month == simeTuki + 1)
        ++nendo;
    if (month == 13)
        month = 1;
}

void DecNendoMonth(int &nendo, int &month, int simeTuki)
{
    --month;
    if (simeTuki == 12) {
        if (month == 0) {
            month = 12;
            --nendo;
        }
        return;
    }
    // With simeTuki 3, stepping month 4 back to 3 returns to the previous fiscal year.
    if (month == simeTuki)
        --nendo;
    if (month == 0)
        month = 12;
}

QDate SafeEncodeDate(int year, int month, int day)
{
    if (day < 1)
        raiseBadDate(year, month, day);
    const int last = DaysOfMonth(year, month);
    // A day past the month's end is cut, e.g. 2023, 2, 31 gives February 28.
    const QDate d(year, month, day > last ? last : day);
    if (!d.isValid())
        raiseBadDate(year, month, day);
    return d;
}

int DiffDays(const QDate &a, const QDate &b)
{
    // b.daysTo(a) is a minus b in days.
    return int(b.daysTo(a));
}

namespace {

QDate equinox(int year, int month, long double base, int fallbackDay)
{
    // Outside 1980..2099 the fixed fallback day is used.
    if (year < 1980 || year > 2099)
        return QDate(year, month, fallbackDay);
    // n / 4 is integer division, counting leap days since 1980.
    const int n = year - 1980;
    // Extended precision keeps the few years whose value lies close to a whole
    // day on the same side as the published tables.
    const long double v = base + 0.242194L * n - (n / 4);
    // Truncated to the day, e.g. 2024 March: n = 44, 20.8431 + 10.656536 - 11 = 20.499636, so
    // March 20.
    return QDate(year, month, int(v));
}

} // namespace

QDate GetSyunbunDate(int year)
{
    return equinox(year, 3, 20.8431L, 21);
}

QDate GetSyuubunDate(int year)
{
    return equinox(year, 9, 23.2488L, 23);
}

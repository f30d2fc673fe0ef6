/*
 * Tests the closing-date arithmetic: moving between a calendar year and month and a fiscal-year
 * label (nendo) with a step, and finding a fiscal year's dates. For an account's SimeSettings
 * (closing day, label shift, holiday rule, added days and a history of closing-day changes), it
 * checks the period of a month, finding the month and period that hold a date, and the payment
 * date. It also checks the text of a closing day, and reading an account's history and payment
 * fields from a book database. Holidays come either from the fixed set in holidays2024 or from the
 * book's day table through TableHolidayTest. findAndPeriodAgree checks, over a whole year of
 * dates, that FindHimokuSimeMonth and GetHimokuSimePeriod give the same periods.
 */
#include <QtTest>

#include <QSet>

#include "JournalLine.h"
#include "BookFixture.h"
#include "TestEnv.h"
#include "engine/BookSchema.h"
#include "engine/Holidays.h"
#include "engine/SimeDate.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

namespace {

// The national holidays of spring 2024 that matter to the cases below.
HolidayTest holidays2024()
{
    // Static, so the lambda returned below can use it without capturing anything; the test is
    // plain set membership.
    static const QSet<QDate> days{QDate(2024, 3, 20), QDate(2024, 4, 29), QDate(2024, 5, 3), QDate(2024, 5, 4),
                                  QDate(2024, 5, 5),  QDate(2024, 5, 6),  QDate(2024, 7, 15), QDate(2024, 8, 12)};
    return [](const QDate &d) { return days.contains(d); };
}

// Every field the tests do not pass defaults to zero, or to an empty history.
SimeSettings sime(int simeBi, int simeShift = 0, int rule = 0, int addDay = 0, const TSimebiChangeList &history = {})
{
    SimeSettings s;
    s.SimeBi = simeBi;
    s.SimeShift = simeShift;
    s.SimeHolidayShift = rule;
    s.SimeAddDay = addDay;
    s.SimeHistory = history;
    return s;
}

// The rows are appended in the order given; each one is built by MakeSimebiChange from its start
// date and closing day.
TSimebiChangeList history(std::initializer_list<std::pair<QDate, int>> rows)
{
    TSimebiChangeList list;
    for (const auto &[start, day] : rows)
        list.append(MakeSimebiChange(start, day));
    return list;
}

} // namespace

// Needed so that SimeSettings can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(SimeSettings)

class TestSimeDate : public QObject
{
    Q_OBJECT
private slots:
    void calendarToNendo_data()
    {
        QTest::addColumn<int>("simeTuki");
        QTest::addColumn<int>("shiftNendo");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("nendo");
        QTest::addColumn<int>("nendoMonth");
        // When the fiscal year closes in December, the label equals the calendar year and the
        // month is unchanged.
        QTest::newRow("12: calendar year") << 12 << 0 << 0 << 2024 << 12 << 2024 << 12;
        // A step of +1 moves from December 2024 across the year boundary to January of label 2025.
        QTest::newRow("12: step +1 over the year") << 12 << 0 << 1 << 2024 << 12 << 2025 << 1;
        QTest::newRow("12: step -1 over the year") << 12 << 0 << -1 << 2024 << 1 << 2023 << 12;
        // With a March close, April 2024 opens the fiscal year that ends in March 2025, labelled
        // 2025; a shiftNendo of -1 labels it 2024, after its first year.
        QTest::newRow("3: April starts the next number") << 3 << 0 << 0 << 2024 << 4 << 2025 << 4;
        QTest::newRow("3: April, shifted label") << 3 << -1 << 0 << 2024 << 4 << 2024 << 4;
        QTest::newRow("3: March ends the year") << 3 << 0 << 0 << 2024 << 3 << 2024 << 3;
        QTest::newRow("3: March, shifted label") << 3 << -1 << 0 << 2024 << 3 << 2023 << 3;
        QTest::newRow("3: January") << 3 << 0 << 0 << 2025 << 1 << 2025 << 1;
        // Stepping back from April crosses into the previous fiscal year: March 2024, label 2024.
        QTest::newRow("3: step -1 from April is March") << 3 << 0 << -1 << 2024 << 4 << 2024 << 3;
        QTest::newRow("3: step +1 from March is April") << 3 << -1 << 1 << 2024 << 3 << 2024 << 4;
    }
    void calendarToNendo()
    {
        QFETCH(int, simeTuki);
        QFETCH(int, shiftNendo);
        QFETCH(int, step);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, nendo);
        QFETCH(int, nendoMonth);
        int n = 0, m = 0;
        // The same arguments passed to NendoToCalendar must give back the original calendar year
        // and month, so the two functions undo each other, step included.
        CalendarToNendo(year, month, simeTuki, shiftNendo, step, n, m);
        QCOMPARE(n, nendo);
        QCOMPARE(m, nendoMonth);
        int y = 0, c = 0;
        NendoToCalendar(n, m, simeTuki, shiftNendo, step, y, c);
        QCOMPARE(y, year);
        QCOMPARE(c, month);
    }

    void nendoPeriod_data()
    {
        QTest::addColumn<int>("nendo");
        QTest::addColumn<int>("simeTuki");
        QTest::addColumn<int>("shiftNendo");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::newRow("calendar year") << 2024 << 12 << 0 << QDate(2024, 1, 1) << QDate(2024, 12, 31);
        // Label 2025 with a March close runs from 2024-04-01 to 2025-03-31; with shiftNendo -1 the
        // same dates are labelled 2024.
        QTest::newRow("closing March") << 2025 << 3 << 0 << QDate(2024, 4, 1) << QDate(2025, 3, 31);
        QTest::newRow("closing March, shifted label") << 2024 << 3 << -1 << QDate(2024, 4, 1) << QDate(2025, 3, 31);
        // A November close makes label 2025 run from 2024-12-01 to 2025-11-30.
        QTest::newRow("closing November") << 2025 << 11 << 0 << QDate(2024, 12, 1) << QDate(2025, 11, 30);
    }
    void nendoPeriod()
    {
        QFETCH(int, nendo);
        QFETCH(int, simeTuki);
        QFETCH(int, shiftNendo);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QDate s, e;
        GetNendoPeriod(nendo, simeTuki, shiftNendo, s, e);
        QCOMPARE(s, start);
        QCOMPARE(e, end);
        // An account closing at month end spans the same dates.
        GetHimokuNendoPeriod(sime(31), nendo, simeTuki, shiftNendo, holidays2024(), s, e);
        QCOMPARE(s, start);
        QCOMPARE(e, end);
    }

    void himokuNendoPeriod()
    {
        QDate s, e;
        // A close on the 25th in a calendar fiscal year 2024 starts the day after the previous
        // December's close, 2023-12-26, and ends 2024-12-25.
        GetHimokuNendoPeriod(sime(25), 2024, 12, 0, {}, s, e);
        QCOMPARE(s, QDate(2023, 12, 26));
        QCOMPARE(e, QDate(2024, 12, 25));
        // Closing 10, labelled a month earlier, fiscal year to March with the
        // label of its first year: April's period is April 11 to May 10.
        GetHimokuNendoPeriod(sime(10, -1), 2024, 3, -1, {}, s, e);
        // The period runs from the day after March 2024's close on the 10th to April 2025's close
        // on the 10th.
        QCOMPARE(s, QDate(2024, 4, 11));
        QCOMPARE(e, QDate(2025, 4, 10));
    }

    void himokuPeriod_data()
    {
        // closingDay is the closing day the function reports for the month, which is not always
        // the day in the settings.
        QTest::addColumn<SimeSettings>("settings");
        QTest::addColumn<int>("nendo");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("closingDay");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        // A period runs from the day after the previous month's close up to this month's close:
        // February 21 to March 20.
        QTest::newRow("20 March") << sime(20) << 2024 << 3 << 20 << QDate(2024, 2, 21) << QDate(2024, 3, 20);
        QTest::newRow("10 February leap") << sime(10) << 2024 << 2 << 10 << QDate(2024, 1, 11) << QDate(2024, 2, 10);
        QTest::newRow("10 March") << sime(10) << 2024 << 3 << 10 << QDate(2024, 2, 11) << QDate(2024, 3, 10);
        QTest::newRow("25 February") << sime(25) << 2023 << 2 << 25 << QDate(2023, 1, 26) << QDate(2023, 2, 25);
        QTest::newRow("25 March") << sime(25) << 2023 << 3 << 25 << QDate(2023, 2, 26) << QDate(2023, 3, 25);
        // A close on the 30th is cut to February 29 in 2024; March's period then starts on March 1
        // and ends on the 30th.
        QTest::newRow("30 February leap") << sime(30) << 2024 << 2 << 30 << QDate(2024, 1, 31) << QDate(2024, 2, 29);
        QTest::newRow("30 March leap") << sime(30) << 2024 << 3 << 30 << QDate(2024, 3, 1) << QDate(2024, 3, 30);
        QTest::newRow("30 February") << sime(30) << 2023 << 2 << 30 << QDate(2023, 1, 31) << QDate(2023, 2, 28);
        // 31 ends on the last day of each month; -1 and 0 act the same way and are reported as day
        // 31.
        QTest::newRow("31 February leap") << sime(31) << 2024 << 2 << 31 << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("31 February") << sime(31) << 2023 << 2 << 31 << QDate(2023, 2, 1) << QDate(2023, 2, 28);
        QTest::newRow("none February leap") << sime(-1) << 2024 << 2 << 31 << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("0 is month end") << sime(0) << 2023 << 4 << 31 << QDate(2023, 4, 1) << QDate(2023, 4, 30);
        // A label shift of -1 gives the month-3 label to the period that closes on April 10; a
        // shift of +1 gives it to the period closing February 25.
        QTest::newRow("10 labelled a month earlier") << sime(10, -1) << 2024 << 3 << 10 << QDate(2024, 3, 11)
                                                     << QDate(2024, 4, 10);
        QTest::newRow("25 labelled a month later") << sime(25, 1) << 2024 << 3 << 25 << QDate(2024, 1, 26)
                                                   << QDate(2024, 2, 25);
        // Rule 2 moves a close that falls on a Sunday forward: March 31, 2024 becomes April 1,
        // while the reported day stays 31, and April then starts on the 2nd.
        QTest::newRow("month end after Sunday, kept") << sime(31, 0, 2) << 2024 << 3 << 31 << QDate(2024, 3, 1)
                                                      << QDate(2024, 4, 1);
        QTest::newRow("April follows it") << sime(31, 0, 2) << 2024 << 4 << 31 << QDate(2024, 4, 2)
                                          << QDate(2024, 4, 30);
        // April 20, 2024 is a Saturday, so rule 3 moves the close back to the 19th and the added
        // day of -1 makes it the 18th. March 20 is a holiday in the set, so March's close becomes
        // the 18th as well, and April starts on the 19th.
        QTest::newRow("20 before weekend, one more day back") << sime(20, 0, 3, -1) << 2024 << 4 << 20
                                                              << QDate(2024, 3, 19) << QDate(2024, 4, 18);
        const TSimebiChangeList one = history({{QDate(2024, 1, 1), 25}});
        // A history row in force overrides the settings: 25 is used, not 10.
        QTest::newRow("one history row rules") << sime(10, 0, 0, 0, one) << 2024 << 4 << 25 << QDate(2024, 3, 26)
                                               << QDate(2024, 4, 25);
        const TSimebiChangeList two = history({{QDate(2024, 1, 1), 25}, {QDate(2024, 4, 1), 10}});
        // April falls under the row with day 10, but its period starts after March's close on the
        // 25th, so it runs only from 3/26 to 4/10.
        QTest::newRow("history: month of the change") << sime(31, 0, 0, 0, two) << 2024 << 4 << 10
                                                      << QDate(2024, 3, 26) << QDate(2024, 4, 10);
        QTest::newRow("history: month before") << sime(31, 0, 0, 0, two) << 2024 << 3 << 25 << QDate(2024, 2, 26)
                                               << QDate(2024, 3, 25);
        // Before the first row's start date, that first row's day 25 is still used, not the
        // settings' 31.
        QTest::newRow("history: before every row") << sime(31, 0, 0, 0, two) << 2023 << 12 << 25
                                                   << QDate(2023, 11, 26) << QDate(2023, 12, 25);
        const TSimebiChangeList ends = history({{QDate(2023, 1, 1), 31}, {QDate(2025, 1, 1), 20}});
        // A month-end close taken from the history stays on March 31 under rule 2, unlike the same
        // close taken from the settings in the March 2024 row above.
        QTest::newRow("history: shifted month end kept in its month")
            << sime(10, 0, 2, 0, ends) << 2024 << 3 << 31 << QDate(2024, 3, 1) << QDate(2024, 3, 31);
        const TSimebiChangeList none = history({{QDate(2023, 1, 1), 15}, {QDate(2024, 2, 1), -1}});
        // A history day of -1 closes at month end: February 2024 runs from the day after January's
        // close on the 15th to the 29th.
        QTest::newRow("history: none is month end") << sime(10, 0, 0, 0, none) << 2024 << 2 << 31
                                                    << QDate(2024, 1, 16) << QDate(2024, 2, 29);
    }
    void himokuPeriod()
    {
        QFETCH(SimeSettings, settings);
        QFETCH(int, nendo);
        QFETCH(int, month);
        QFETCH(int, closingDay);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        // shift starts at 99, so the check below proves that the function writes it; the fiscal
        // year here closes in December, with no label shift.
        int day = 0, shift = 99;
        QDate s, e;
        GetHimokuSimePeriod(settings, nendo, month, 12, 0, holidays2024(), day, shift, s, e);
        QCOMPARE(day, closingDay);
        QCOMPARE(shift, settings.SimeShift);
        QCOMPARE(s, start);
        QCOMPARE(e, end);
    }

    void findMonth_data()
    {
        QTest::addColumn<SimeSettings>("settings");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("nendo");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("days");
        // The day after a close on the 20th belongs to the next month: March 21 is in April's
        // period, which is 31 days long.
        QTest::newRow("20: the day after closing") << sime(20) << QDate(2024, 3, 21) << 2024 << 4 << QDate(2024, 3, 21)
                                                   << QDate(2024, 4, 20) << 31;
        QTest::newRow("20: closing day") << sime(20) << QDate(2024, 3, 20) << 2024 << 3 << QDate(2024, 2, 21)
                                         << QDate(2024, 3, 20) << 29;
        // With a shift of -1, April 5 lies in the period ending April 10, and that period is
        // labelled March.
        QTest::newRow("10 a month earlier: 04-05") << sime(10, -1) << QDate(2024, 4, 5) << 2024 << 3
                                                   << QDate(2024, 3, 11) << QDate(2024, 4, 10) << 31;
        QTest::newRow("10 a month earlier: 04-11") << sime(10, -1) << QDate(2024, 4, 11) << 2024 << 4
                                                   << QDate(2024, 4, 11) << QDate(2024, 5, 10) << 30;
        QTest::newRow("none: last day stays in its month") << sime(-1) << QDate(2024, 2, 29) << 2024 << 2
                                                           << QDate(2024, 2, 1) << QDate(2024, 2, 29) << 29;
        QTest::newRow("none: first day") << sime(-1) << QDate(2024, 3, 1) << 2024 << 3 << QDate(2024, 3, 1)
                                         << QDate(2024, 3, 31) << 31;
        // January 31 comes after January's close on the 30th, so it opens February's period, which
        // is 30 days long up to Feb 29.
        QTest::newRow("30: January 31 belongs to February") << sime(30) << QDate(2024, 1, 31) << 2024 << 2
                                                            << QDate(2024, 1, 31) << QDate(2024, 2, 29) << 30;
        // April 1 lies in March's period because the Sunday close moved to it, making March 32
        // days long.
        QTest::newRow("month end after Sunday: 04-01 is March's") << sime(31, 0, 2) << QDate(2024, 4, 1) << 2024 << 3
                                                                  << QDate(2024, 3, 1) << QDate(2024, 4, 1) << 32;
        const TSimebiChangeList two = history({{QDate(2024, 1, 1), 25}, {QDate(2024, 4, 1), 10}});
        QTest::newRow("history: 03-26 in the short April") << sime(31, 0, 0, 0, two) << QDate(2024, 3, 26) << 2024 << 4
                                                           << QDate(2024, 3, 26) << QDate(2024, 4, 10) << 16;
        QTest::newRow("history: 04-11 in May") << sime(31, 0, 0, 0, two) << QDate(2024, 4, 11) << 2024 << 5
                                               << QDate(2024, 4, 11) << QDate(2024, 5, 10) << 30;
    }
    void findMonth()
    {
        QFETCH(SimeSettings, settings);
        QFETCH(QDate, date);
        QFETCH(int, nendo);
        QFETCH(int, month);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(int, days);
        // The closing day and shift outputs are not checked in this test.
        int n = 0, m = 0, closingDay = 0, shift = 0, d = 0;
        QDate s, e;
        FindHimokuSimeMonth(settings, 12, 0, date, holidays2024(), n, m, closingDay, shift, d, s, e);
        QCOMPARE(n, nendo);
        QCOMPARE(m, month);
        QCOMPARE(s, start);
        QCOMPARE(e, end);
        QCOMPARE(d, days);
    }

    // For every date, the accounting month found for it has exactly the period
    // that was found, and that period holds the date: the two directions of the
    // arithmetic agree for every kind of closing day and fiscal setting.
    void findAndPeriodAgree()
    {
        // Cases are checked for 12 settings and 3 fiscal setups, each over the 366 dates from
        // 2023-11-01 to 2024-10-31, which take in Feb 29.
        const HolidayTest hol = holidays2024();
        // A history that ends in -1, so both the month-end close and the change rows take part in
        // the loop.
        const TSimebiChangeList two = history({{QDate(2024, 1, 1), 25}, {QDate(2024, 4, 1), 10}, {QDate(2024, 7, 1), -1}});
        const QList<SimeSettings> settings{sime(10), sime(25, -1), sime(30, 1), sime(31), sime(-1), sime(0, -1),
                                           sime(31, 0, 2), sime(20, 1, 4, 1), sime(5, 0, 3, -1),
                                           sime(31, 0, 0, 0, history({{QDate(2024, 2, 1), 30}})),
                                           sime(31, 0, 2, 0, two), sime(31, -1, 0, 0, two)};
        for (const auto &[simeTuki, shiftNendo] : {std::pair{12, 0}, std::pair{3, 0}, std::pair{3, -1}}) {
            for (qsizetype i = 0; i < settings.size(); ++i) {
                for (QDate date(2023, 11, 1); date <= QDate(2024, 10, 31); date = date.addDays(1)) {
                    const QString where = QStringLiteral("setting %1, %2").arg(i).arg(date.toString(Qt::ISODate));
                    int n = 0, m = 0, closingDay = 0, shift = 0, days = 0;
                    QDate s, e;
                    FindHimokuSimeMonth(settings[i], simeTuki, shiftNendo, date, hol, n, m, closingDay, shift, days, s,
                                        e);
                    // The period found must contain the date, and the day count must equal the
                    // inclusive length, so 3/26 to 4/10 is 16.
                    QVERIFY2(s <= date && date <= e, qPrintable(where));
                    QVERIFY2(days == s.daysTo(e) + 1, qPrintable(where));
                    int pDay = 0, pShift = 0;
                    QDate ps, pe;
                    // Asking for the period of the month that was found must give the same dates
                    // and the same reported closing day.
                    GetHimokuSimePeriod(settings[i], n, m, simeTuki, shiftNendo, hol, pDay, pShift, ps, pe);
                    QVERIFY2(ps == s && pe == e, qPrintable(where));
                    QVERIFY2(pDay == closingDay, qPrintable(where));
                }
            }
        }
    }

    void payment_data()
    {
        QTest::addColumn<int>("furikomiBi");
        QTest::addColumn<int>("cycle");
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("simeTuki");
        QTest::addColumn<int>("shiftNendo");
        QTest::addColumn<int>("nendo");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("expected");
        // A cycle of 0 pays in the closing month itself: March 27.
        QTest::newRow("cycle 0") << 27 << 0 << 0 << 12 << 0 << 2024 << 3 << QDate(2024, 3, 27);
        // Day 0 pays at month end; a cycle of 1 after December 2024 gives 2025-01-31.
        QTest::newRow("cycle 1 month end into next year") << 0 << 1 << 0 << 12 << 0 << 2024 << 12
                                                          << QDate(2025, 1, 31);
        // Payment day 31 is cut to February 29 in 2024; 899: -1 gives February 28 in 2023.
        QTest::newRow("cycle 1 cut to leap February") << 31 << 1 << 0 << 12 << 0 << 2024 << 1 << QDate(2024, 2, 29);
        QTest::newRow("cycle 1 none is month end") << -1 << 1 << 0 << 12 << 0 << 2023 << 1 << QDate(2023, 2, 28);
        // A cycle of 2 after November 2024 crosses the year to 2025-01-10.
        QTest::newRow("cycle 2 over the year") << 10 << 2 << 0 << 12 << 0 << 2024 << 11 << QDate(2025, 1, 10);
        // Two months after March comes May 6, 2024, a holiday. Rule 2 moves it forward to the 7th;
        // rule 1 moves it back past the holidays on the 5th, 4th and 3rd to the 2nd.
        QTest::newRow("cycle 2 on a holiday, after") << 6 << 2 << 2 << 12 << 0 << 2024 << 3 << QDate(2024, 5, 7);
        QTest::newRow("cycle 2 on a holiday, before") << 6 << 2 << 1 << 12 << 0 << 2024 << 3 << QDate(2024, 5, 2);
        // July 27, 2024 is a Saturday: rule 2 leaves it there, rule 3 moves it to Friday the 26th,
        // and rule 4 moves it to Monday the 29th.
        QTest::newRow("cycle 1 Saturday, rule 2 stays") << 27 << 1 << 2 << 12 << 0 << 2024 << 6 << QDate(2024, 7, 27);
        QTest::newRow("cycle 1 Saturday, rule 3") << 27 << 1 << 3 << 12 << 0 << 2024 << 6 << QDate(2024, 7, 26);
        QTest::newRow("cycle 1 Saturday, rule 4") << 27 << 1 << 4 << 12 << 0 << 2024 << 6 << QDate(2024, 7, 29);
        // Label 2024 with shiftNendo -1 and a March close puts month 3 in March 2025, so a cycle
        // of 1 pays on 2025-04-26.
        QTest::newRow("closing March, shifted label") << 26 << 1 << 0 << 3 << -1 << 2024 << 3 << QDate(2025, 4, 26);
    }
    void payment()
    {
        QFETCH(int, furikomiBi);
        QFETCH(int, cycle);
        QFETCH(int, rule);
        QFETCH(int, simeTuki);
        QFETCH(int, shiftNendo);
        QFETCH(int, nendo);
        QFETCH(int, month);
        QFETCH(QDate, expected);
        // The arguments are payment day, cycle and rule, then the label and month, then the fiscal
        // setup and the holiday test.
        QCOMPARE(GetFurikomiDate(furikomiBi, cycle, rule, nendo, month, simeTuki, shiftNendo, holidays2024()),
                 expected);
    }

    // -1 has its own text, 0 and 31 give the same month-end text, and any other day is its number
    // followed by a fixed suffix.
    void simebiText()
    {
        QCOMPARE(SimebiToText(-1), u"なし"_s);
        QCOMPARE(SimebiToText(0), u"月末"_s);
        QCOMPARE(SimebiToText(31), u"月末"_s);
        QCOMPARE(SimebiToText(15), u"15日"_s);
    }

    // The book's calendar decides the shift of a closing date: a date is a
    // holiday when any national-holiday row names it, so a personal row on it
    // (a birthday, read first) never makes it a workday.
    void closingShiftOnAHolidayWithAPersonalRow_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        // April's close on the 6th stays put under both rules, so each period starts on 4/7; only
        // May 6, a holiday, is moved: to the 7th under rule 2, and back past the 5th, 4th and 3rd
        // to the 2nd under rule 1.
        QTest::newRow("after holidays") << 2 << QDate(2024, 4, 7) << QDate(2024, 5, 7);
        QTest::newRow("before holidays") << 1 << QDate(2024, 4, 7) << QDate(2024, 5, 2);
    }
    void closingShiftOnAHolidayWithAPersonalRow()
    {
        QFETCH(int, rule);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        TestEnv env;
        Database db;
        db.open(env.path(QStringLiteral("book.db")), QString(), true);
        BookSchema::createEmptyBook(db);
        // Only the book's day table supplies holidays here, through TableHolidayTest, and not the
        // fixed set.
        BookFixture::addDay(db, 1, QDate(2024, 5, 3), u"憲法記念日"_s, DayKindNationalHoliday);
        BookFixture::addDay(db, 2, QDate(2024, 5, 4), u"みどりの日"_s, DayKindNationalHoliday);
        BookFixture::addDay(db, 3, QDate(2024, 5, 5), u"こどもの日"_s, DayKindNationalHoliday);
        // The row of kind 6 is inserted before the national-holiday row on the same date, so it is
        // met first.
        BookFixture::addDay(db, 4, QDate(2024, 5, 6), u"誕生日"_s, 6);
        BookFixture::addDay(db, 5, QDate(2024, 5, 6), u"振替休日"_s, DayKindNationalHoliday);
        int day = 0, shift = 0;
        QDate s, e;
        GetHimokuSimePeriod(sime(6, 0, rule), 2024, 5, 12, 0, TableHolidayTest(db), day, shift, s, e);
        QCOMPARE(s, start);
        QCOMPARE(e, end);
    }

    void historyFromTheBook()
    {
        TestEnv env;
        Database db;
        db.open(env.path(QStringLiteral("book.db")), QString(), true);
        BookSchema::createEmptyBook(db);
        // Account 200 has closing day 15, cycle 2 and payment day 27; its SimebiList rows are
        // inserted out of order, next to one row for account 201.
        db.exec(u"INSERT INTO Himoku (CODE, NAME, SIMEBI, CYCLE, FURIKOMIBI) VALUES (200, 'カード', 15, 2, 27)"_s);
        AddBareCategories(db, {201});
        db.exec(u"INSERT INTO SimebiList (DATANO, CODE, STARTDATE, SIMEBI) VALUES (1, 200, '2024-04-01', 10), (2, 200, '2024-02-01', 0), "
                "(3, 201, '2024-01-01', 5), (4, 200, '2023-06-01', -1)"_s);
        // Only code 200's three rows come back, sorted by start date. -1 and 0 are both stored as
        // 31, and SimeDate is the close in the start month: 2023-06-30, 2024-02-29 and 2024-04-10.
        const TSimebiChangeList list = LoadSimebiHistory(db, 200);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].StartDate, QDate(2023, 6, 1));
        QCOMPARE(list[0].SimeBi, 31);
        QCOMPARE(list[0].SimeDate, QDate(2023, 6, 30));
        QCOMPARE(list[1].SimeBi, 31);
        QCOMPARE(list[1].SimeDate, QDate(2024, 2, 29));
        QCOMPARE(list[2].SimeBi, 10);
        QCOMPARE(list[2].SimeDate, QDate(2024, 4, 10));
        // An account code with no rows gives an empty history, and the payment day and cycle both
        // read as 0.
        QVERIFY(LoadSimebiHistory(db, 999).isEmpty());
        QCOMPARE(GetHimokuFurikomibi(db, 200), 27);
        QCOMPARE(GetHimokuCycle(db, 200), 2);
        QCOMPARE(GetHimokuFurikomibi(db, 999), 0);
        QCOMPARE(GetHimokuCycle(db, 999), 0);
    }
};

// No GUI application object is created: these cases use only dates and the database.
QTEST_GUILESS_MAIN(TestSimeDate)
#include "tst_simedate.moc"

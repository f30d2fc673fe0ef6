/*
 * Decides which dates a book treats as holidays, moves dates off them by the four shift rules, and
 * expands the DateMast day rules into one year's DateList rows. A holiday test is a callable: an
 * empty one means Sundays only, while TableHolidayTest asks DateList on each call. Generation runs
 * LoadDayRules, LoadYearDays, GenerateYearRows (which clears Generated and feeds GenerateYearDays
 * into WriteDayRow), then SaveYearDays, as GenerateYearInBook does. The Changed and Generated
 * flags carry state between these steps, so only new or altered rows are written.
 */
#include "engine/Holidays.h"

#include <algorithm>

#include "engine/BookCodes.h"
#include "engine/DateCalc.h"
#include "platform/db/Database.h"

namespace {

// Rules with these names are placed on the computed equinox dates, never by their fields.
const QString kSyunbunName = QStringLiteral("春分の日");
const QString kSyuubunName = QStringLiteral("秋分の日");
// Names of the days GenerateYearDays adds itself; both are written as kind 1.
const QString kSubstituteName = QStringLiteral("振替休日");
const QString kInBetweenName = QStringLiteral("休日");

bool isSunday(const QDate &date)
{
    return date.dayOfWeek() == Qt::Sunday;
}

// An invalid date binds as SQL NULL rather than as a value.
QVariant dateValue(const QDate &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

// A NULL column gives an invalid date; the first 10 characters are parsed so a value with a time
// part, such as "2024-03-20 00:00:00", still reads as its ISO date.
QDate readDate(const Statement &st, int column)
{
    if (st.isNull(column))
        return QDate();
    return QDate::fromString(st.textValue(column).left(10), Qt::ISODate);
}

} // namespace

bool IsSaturday(const QDate &date)
{
    return date.dayOfWeek() == Qt::Saturday;
}

// Sunday counts whatever the test says; Saturday never counts here, and only rules 3 and 4 step
// over it.
bool IsTableHoliday(const HolidayTest &isHoliday, const QDate &date)
{
    if (isSunday(date))
        return true;
    return isHoliday && isHoliday(date);
}

void MoveBeforeHoliday(QDate &date, const HolidayTest &isHoliday)
{
    // For example, a Monday holiday steps to Sunday, which also counts, then to Saturday, where it
    // stops.
    while (IsTableHoliday(isHoliday, date))
        date = date.addDays(-1);
}

void MoveAfterHoliday(QDate &date, const HolidayTest &isHoliday)
{
    while (IsTableHoliday(isHoliday, date))
        date = date.addDays(1);
}

void MoveBeforeWeekendHoliday(QDate &date, const HolidayTest &isHoliday)
{
    bool moved;
    // Repeats until a pass moves nothing, because leaving a holiday can land on a Saturday and
    // leaving a Saturday can land on a holiday. A Monday holiday goes to Sunday in pass one, then
    // to Saturday and Friday in pass two, and stops at Friday in pass three if Friday is no
    // holiday.
    do {
        moved = false;
        if (IsTableHoliday(isHoliday, date)) {
            date = date.addDays(-1);
            moved = true;
        }
        if (IsSaturday(date)) {
            date = date.addDays(-1);
            moved = true;
        }
    } while (moved);
}

void MoveAfterWeekendHoliday(QDate &date, const HolidayTest &isHoliday)
{
    bool moved;
    // The mirror image: a Saturday moves to Sunday in pass one and to Monday in pass two, then
    // past Monday while Monday is a holiday.
    do {
        moved = false;
        if (IsTableHoliday(isHoliday, date)) {
            date = date.addDays(1);
            moved = true;
        }
        if (IsSaturday(date)) {
            date = date.addDays(1);
            moved = true;
        }
    } while (moved);
}

void ApplyHolidayShift(QDate &date, int rule, const HolidayTest &isHoliday)
{
    // A stored number outside the rules leaves the date where it is.
    switch (holidayShiftOf(rule)) {
    case THolidayShift::BeforeHoliday:
        MoveBeforeHoliday(date, isHoliday);
        break;
    case THolidayShift::AfterHoliday:
        MoveAfterHoliday(date, isHoliday);
        break;
    case THolidayShift::BeforeWeekendHoliday:
        MoveBeforeWeekendHoliday(date, isHoliday);
        break;
    case THolidayShift::AfterWeekendHoliday:
        MoveAfterWeekendHoliday(date, isHoliday);
        break;
    default:
        break;
    }
}

HolidayTest TableHolidayTest(Database &db)
{
    // The lambda holds a reference to db and prepares a fresh statement on every call, so each
    // date asked costs one query.
    return [&db](const QDate &date) {
        // Any holiday row of the date counts, as in the holiday list: a user's
        // own anniversary or birthday on a holiday stands beside it and must not
        // make it a workday for closing and payment dates.
        Statement st(db, QStringLiteral("SELECT 1 FROM DateList WHERE RECDATE = ? AND TYPE = ? LIMIT 1"));
        st.bind(1, date);
        st.bind(2, DayKindNationalHoliday);
        return st.next();
    };
}

bool IsTableHoliday(Database &db, bool sundaysOnly, const QDate &date)
{
    // With sundaysOnly set, the test is empty and the database is never read.
    return IsTableHoliday(sundaysOnly ? HolidayTest() : TableHolidayTest(db), date);
}

void ApplyHolidayShift(Database &db, QDate &date, int rule, bool sundaysOnly)
{
    ApplyHolidayShift(date, rule, sundaysOnly ? HolidayTest() : TableHolidayTest(db));
}

int RuleWeekday(const QDate &date)
{
    // Converts Qt's Monday 1..Sunday 7 to Sunday 1..Saturday 7: Sunday gives 7%7+1 = 1, Monday
    // 1%7+1 = 2, Saturday 6%7+1 = 7.
    return date.dayOfWeek() % 7 + 1; // Qt: Monday 1 .. Sunday 7
}

bool DayRuleMatches(const TDayRule &rule, const QDate &date)
{
    if (rule.Name == kSyunbunName || rule.Name == kSyuubunName)
        return false;
    // Without this check, a rule with every field zero and no bounds would match every day of the
    // year.
    const bool anySet = rule.ADay != 0 || rule.AMonth != 0 || rule.AYear != 0 || rule.AWeek != 0
                        || rule.Yobi != 0 || rule.StartDay.isValid() || rule.EndDay.isValid();
    if (!anySet)
        return false;
    // A field of 0 matches any date. AWeek is the week of the month counted from the 1st: days
    // 15..21 give (d-1)/7+1 = 3, so AWeek 3 with Yobi 2 selects the third Monday.
    return (rule.ADay == 0 || rule.ADay == date.day()) && (rule.AMonth == 0 || rule.AMonth == date.month())
           && (rule.AYear == 0 || rule.AYear == date.year())
           && (rule.AWeek == 0 || rule.AWeek == (date.day() - 1) / 7 + 1)
           && (rule.Yobi == 0 || rule.Yobi == RuleWeekday(date))
           && (!rule.StartDay.isValid() || rule.StartDay <= date) && (!rule.EndDay.isValid() || rule.EndDay >= date);
}

void GenerateYearDays(int year, const QList<TDayRule> &rules, const DayWriter &write)
{
    // The equinoxes are computed once per year and matched by rule name inside the day loop.
    const QDate syunbun = GetSyunbunDate(year);
    const QDate syuubun = GetSyuubunDate(year);

    // Only national-holiday rules (kind 1) count for substitute and in-between
    // days: a birthday or anniversary on a Sunday is no reason for a day off, and
    // a day made off this way is a national holiday itself.
    bool dayBeforeHadHoliday = false;
    // A two-day memory of kind-1 days: dayBeforeHadHoliday is the day before yesterday and
    // yesterdayHadHoliday is yesterday. substitutePending stays set from a Sunday holiday until a
    // day with no kind-1 rule.
    bool yesterdayHadHoliday = false;
    bool yesterdayWasSubstitute = false;
    bool substitutePending = false;

    for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1)) {
        bool holidayToday = false;
        for (const TDayRule &rule : rules) {
            const bool applies = DayRuleMatches(rule, d) || (d == syunbun && rule.Name == kSyunbunName)
                                 || (d == syuubun && rule.Name == kSyuubunName);
            if (!applies)
                continue;
            // Every matching rule is written, whatever its kind, so one date can get several rows.
            write(d, rule.Name, rule.Type);
            if (rule.Type != DayKindNationalHoliday)
                continue;
            holidayToday = true;
            // The substitute stays pending across consecutive holidays: a Sunday holiday followed
            // by a Monday holiday puts 振替休日 on Tuesday.
            if (isSunday(d))
                substitutePending = true;
            // A lone workday between two holidays is a day off, unless it is a
            // Sunday or already the substitute of the Sunday before it (that
            // name must stay).
            const QDate yesterday = d.addDays(-1);
            // Holidays on Tuesday and Thursday make Wednesday a 休日. The check runs once per
            // matching kind-1 rule of today; a repeat write of the same date, kind and name reuses
            // the same row in WriteDayRow.
            if (dayBeforeHadHoliday && !yesterdayHadHoliday && !isSunday(yesterday) && !yesterdayWasSubstitute)
                write(yesterday, kInBetweenName, DayKindNationalHoliday);
        }
        bool substituteToday = false;
        // The substitute day leaves holidayToday false, so it does not count as a holiday for
        // tomorrow's in-between test.
        if (!holidayToday && substitutePending) {
            write(d, kSubstituteName, DayKindNationalHoliday);
            substitutePending = false;
            substituteToday = true;
        }
        // Shifts the memory by one day before the next date.
        dayBeforeHadHoliday = yesterdayHadHoliday;
        yesterdayHadHoliday = holidayToday;
        yesterdayWasSubstitute = substituteToday;
    }
}

void WriteDayRow(QList<TDayRow> &days, const QDate &date, const QString &name, int type)
{
    const auto write = [&](TDayRow &row) {
        // Name and kind are changed only when they differ, so an unchanged row stays unmarked and
        // SaveYearDays skips it. Generated is set either way, so the search below cannot take the
        // row twice.
        if (row.Name != name || row.Type != type) {
            row.Name = name;
            row.Type = type;
            row.Changed = true;
        }
        row.Generated = true;
    };
    // The first choice is the exact row of this date, kind and name.
    for (TDayRow &row : days)
        if (row.RecDate == date && row.Type == type && row.Name == name)
            return write(row);
    // For a national holiday, a holiday row of the date not yet written this run takes the new
    // name, so a renamed holiday replaces its old row. Rows of other kinds are never reused this
    // way.
    if (type == DayKindNationalHoliday)
        for (TDayRow &row : days)
            if (row.RecDate == date && row.Type == type && !row.Generated)
                return write(row);
    TDayRow row;
    row.RecDate = date;
    row.Name = name;
    row.Type = type;
    row.Changed = true;
    row.Generated = true;
    // Keep date order so that the day grid and a later lookup see what the
    // loaded year would show.
    auto pos = std::upper_bound(days.begin(), days.end(), date,
                                [](const QDate &d, const TDayRow &r) { return d < r.RecDate; });
    // upper_bound puts the new row after every row of the same date; this needs days sorted by
    // date, as LoadYearDays gives them.
    days.insert(pos, row);
}

void GenerateYearRows(int year, const QList<TDayRule> &rules, QList<TDayRow> &days)
{
    // Clearing the flag lets WriteDayRow tell rows loaded from the book apart from rows this run
    // has already written. Rows the rules no longer produce are left as they are; nothing here
    // deletes.
    for (TDayRow &row : days)
        row.Generated = false;
    GenerateYearDays(year, rules,
                     [&days](const QDate &date, const QString &name, int type) { WriteDayRow(days, date, name, type); });
}

QList<TDayRule> LoadDayRules(Database &db)
{
    QList<TDayRule> rules;
    // rowid order keeps the table's order of the rules, which is the order their rows are written
    // for a date.
    Statement st(db, QStringLiteral("SELECT DATANO, NAME, AYEAR, AMONTH, ADAY, AWEEK, YOBI, TYPE, STARTDAY, ENDDAY "
                                    "FROM DateMast ORDER BY rowid"));
    while (st.next()) {
        TDayRule r;
        r.DataNo = qint32(st.intValue(0));
        r.Name = st.textValue(1);
        r.AYear = int(st.intValue(2));
        r.AMonth = int(st.intValue(3));
        r.ADay = int(st.intValue(4));
        r.AWeek = int(st.intValue(5));
        r.Yobi = int(st.intValue(6));
        r.Type = int(st.intValue(7));
        r.StartDay = readDate(st, 8);
        r.EndDay = readDate(st, 9);
        rules.append(r);
    }
    return rules;
}

QList<TDayRow> LoadYearDays(Database &db, int year)
{
    QList<TDayRow> days;
    // Sorted by date, as WriteDayRow's sorted insert requires; rowid breaks ties in table order.
    Statement st(db, QStringLiteral("SELECT rowid, DATANO, RECDATE, NAME, TYPE, COMMENT FROM DateList "
                                    "WHERE RECDATE >= ? AND RECDATE <= ? ORDER BY RECDATE, rowid"));
    st.bind(1, QDate(year, 1, 1));
    st.bind(2, QDate(year, 12, 31));
    while (st.next()) {
        TDayRow r;
        r.RowId = st.intValue(0);
        r.DataNo = qint32(st.intValue(1));
        r.RecDate = readDate(st, 2);
        r.Name = st.textValue(3);
        r.Type = int(st.intValue(4));
        r.Comment = st.textValue(5);
        days.append(r);
    }
    return days;
}

void SaveYearDays(Database &db, QList<TDayRow> &days, const std::function<qint32()> &nextDataNo)
{
    // Numbers are taken inside the write's transaction (the counter joins it), so
    // a failed save gives back its numbers too; the rows learn them only after
    // the commit, so a retried save never stores a number the counter gives again.
    QList<TDayRow> saved = days;
    Transaction tx(db);
    for (TDayRow &row : saved) {
        // Taking a number also marks the row changed, so an unnumbered but otherwise unchanged row
        // is still stored with its number.
        if (row.DataNo == 0) {
            row.DataNo = nextDataNo();
            row.Changed = true;
        }
    }
    Statement update(db, QStringLiteral("UPDATE DateList SET DATANO = ?, RECDATE = ?, NAME = ?, TYPE = ?, COMMENT = ? "
                                        "WHERE rowid = ?"));
    Statement insert(db, QStringLiteral("INSERT INTO DateList (DATANO, RECDATE, NAME, TYPE, COMMENT) "
                                        "VALUES (?, ?, ?, ?, ?)"));
    for (TDayRow &row : saved) {
        if (!row.Changed)
            continue;
        // A row with RowId 0 is inserted, and its new rowid is read back so a later save updates
        // it rather than inserting it again.
        Statement &st = row.RowId ? update : insert;
        st.reset();
        st.bind(1, row.DataNo);
        st.bind(2, dateValue(row.RecDate));
        st.bind(3, row.Name);
        st.bind(4, row.Type);
        // A null Comment is stored as NULL; an empty but non-null one is stored as an empty
        // string.
        st.bind(5, row.Comment.isNull() ? QVariant() : QVariant(row.Comment));
        if (row.RowId)
            st.bind(6, row.RowId);
        st.exec();
        if (!row.RowId)
            row.RowId = db.lastInsertRowId();
        row.Changed = false;
    }
    tx.commit();
    days = saved;
}

void GenerateYearInBook(Database &db, int year, const std::function<qint32()> &nextDataNo)
{
    const QList<TDayRule> rules = LoadDayRules(db);
    // The year's existing rows are loaded first, so generation updates them rather than adding
    // duplicates.
    QList<TDayRow> days = LoadYearDays(db, year);
    GenerateYearRows(year, rules, days);
    SaveYearDays(db, days, nextDataNo);
}

bool YearHasHolidays(Database &db, int year)
{
    // Counts kind-1 rows from 1 January to 31 December inclusive; rows of other kinds do not
    // count.
    const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM DateList WHERE TYPE = 1 "
                                                "AND RECDATE >= ? AND RECDATE <= ?"),
                                 {QDate(year, 1, 1), QDate(year, 12, 31)});
    return n.toLongLong() > 0;
}

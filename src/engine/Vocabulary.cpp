/*
 * Implements the range-safe name lookups, the class lookup, the month code, the day-number
 * conversions and the reset of the open book's values. Every name lookup goes through nameAt,
 * which reads a table only for an index inside it.
 */
#include "engine/Vocabulary.h"

namespace {
// Outside the table, numberWhenOutside picks the index as text (for names) or an empty text (for
// marks).
template <std::size_t N>
QString nameAt(const std::array<QStringView, N> &table, int index, bool numberWhenOutside)
{
    if (index >= 0 && std::size_t(index) < N)
        return table[std::size_t(index)].toString();
    return numberWhenOutside ? QString::number(index) : QString();
}

const QDate DayZero(1899, 12, 30);
} // namespace

void TProgramValues::Reset()
{
    const QDate today = QDate::currentDate();
    CurYear = uint16_t(today.year());
    CurMonth = uint16_t(today.month());
    IsWin9x = false;
    TaxCalcMode = 0;
    IncludeReservedFlag = false;
    TokubetuShowFlag = false;
    KouzaUseFlag = false;
    CurSimeTuki = 12;
    CurShiftNendo = 0;
    CurLockDate = QDate();
}

QString DayKindName(int kind) { return nameAt(DayKindNames, kind, true); }
QString HolidayShiftName(int shift) { return nameAt(HolidayShiftNames, shift, true); }
// Shifts -1..1 to indexes 0..2, so -1 gives "さらにその前日"; any other value is its number.
QString SimeAddDayName(int value) { return value < -1 || value > 1 ? QString::number(value) : nameAt(SimeAddDayNames, value + 1, true); }
QString ZeiAtukaiName(int zei) { return nameAt(ZeiAtukaiNames, zei, true); }
QString ZeiAtukaiMark(int zei) { return nameAt(ZeiAtukaiMarks, zei, false); }

const TBunruiRec &BunruiRecOf(int code)
{
    if (code >= 0 && std::size_t(code) < BunruiTable.size())
        return BunruiTable[std::size_t(code)];
    return BunruiTable[0];
}

THimokuKind himokuKindOfClass(int bunrui)
{
    if (bunrui == IncomeClassCode)
        return THimokuKind::Income;
    return bunrui == ExpenseClassCode ? THimokuKind::Expense : THimokuKind::Account;
}

int32_t EncodeMonthCode(uint16_t year, uint16_t month)
{
    // 2024 and 3 give 24 x 10,000,000 + 3 x 100,000 = 240,300,000.
    return int32_t(year % 100) * 10000000 + int32_t(month) * 100000;
}

void DecodeMonthCode(int32_t code, uint16_t &year, uint16_t &month)
{
    // 240,300,000 gives month 300,000 / 100,000 = 3 and yy 24, so year 2024.
    month = uint16_t((code % 10000000) / 100000);
    const int yy = code / 10000000;
    year = uint16_t(yy < 80 ? 2000 + yy : 1900 + yy);
}

QString ProgramTitle()
{
    return QStringLiteral("ぽむぬろ君v3 Zenit");
}

QDate DayNumberToDate(double dayNumber)
{
    // The self-comparison is false only for NaN, which gives no date, as 0 does.
    if (dayNumber == 0.0 || !(dayNumber == dayNumber))
        return QDate();
    // The cast drops any fraction: 2.5 gives 1900-01-01.
    return DayZero.addDays(qint64(dayNumber));
}

double DateToDayNumber(const QDate &date)
{
    return date.isValid() ? double(DayZero.daysTo(date)) : 0.0;
}

/*
 * Holds import rows column by column: each field has a storage kind, with 32-bit narrow columns
 * for integers, entries, dates and bools, and 64-bit wide columns for amounts and the quantity. A
 * field's column is made by grow on the first non-null value written to it. append pads every used
 * column by one row before writing, so used columns stay as long as the presence list. setValue
 * turns a QVariant into the column's number and sets the field's presence bit; value checks that
 * bit first and then reverses the conversion. Each of the 27 fields fits one bit of a uint32_t.
 */
#include "imexport/ImportRows.h"

#include <bit>

#include <QDate>

#include "platform/db/Currency.h"

namespace {

enum class Storage { Int, Bool, Date, Amount, Float };

Storage storageOf(int field)
{
    switch (field) {
    case fKINGAKU:
    case fKariGaku:
    case fKasiGaku:
        return Storage::Amount;
    case fQUANTITY:
        return Storage::Float;
    case fRECDATE:
        return Storage::Date;
    case fKARISIDE:
    case fRESERVED:
    case fSucsses:
    case fMinus:
        return Storage::Bool;
    default:
        return Storage::Int;
    }
}

bool isWide(int field)
{
    const Storage s = storageOf(field);
    return s == Storage::Amount || s == Storage::Float;
}

} // namespace

void TImportRows::clear()
{
    // Given back, not only emptied: the next reading of the file may be far shorter.
    m_present = {};
    for (int f = 0; f < ImportFieldCount; ++f) {
        m_narrow[size_t(f)] = {};
        m_wide[size_t(f)] = {};
        m_used[size_t(f)] = false;
    }
    m_reserved = 0;
}

void TImportRows::reserve(int rows)
{
    // A negative count reserves nothing. The count is kept so that a column made later by grow
    // reserves as much.
    m_reserved = size_t(std::max(rows, 0));
    m_present.reserve(m_reserved);
    for (int f = 0; f < ImportFieldCount; ++f) {
        // Unused columns are skipped; grow reserves them when they first get a value.
        if (!m_used[size_t(f)])
            continue;
        if (isWide(f))
            m_wide[size_t(f)].reserve(m_reserved);
        else
            m_narrow[size_t(f)].reserve(m_reserved);
    }
}

void TImportRows::grow(int field)
{
    // The first value in a field: its column is made, zeros for the rows before.
    m_used[size_t(field)] = true;
    // Earlier rows get zeros with their presence bits still clear, so they keep reading as null.
    // During append, rows already counts the new row, since its presence word is pushed first.
    const size_t rows = m_present.size();
    if (isWide(field)) {
        m_wide[size_t(field)].reserve(std::max(m_reserved, rows));
        m_wide[size_t(field)].resize(rows);
    } else {
        m_narrow[size_t(field)].reserve(std::max(m_reserved, rows));
        m_narrow[size_t(field)].resize(rows);
    }
}

void TImportRows::append(const TImportRow &row)
{
    // Each used column grows with the presence list before set runs, so setValue indexes in range.
    // A field first used by this row is made by grow at the new size.
    m_present.push_back(0);
    for (int f = 0; f < ImportFieldCount; ++f) {
        if (!m_used[size_t(f)])
            continue;
        if (isWide(f))
            m_wide[size_t(f)].push_back(0);
        else
            m_narrow[size_t(f)].push_back(0);
    }
    set(size() - 1, row);
}

void TImportRows::set(int row, const TImportRow &values)
{
    for (int f = 0; f < ImportFieldCount; ++f)
        setValue(row, f, values[f]);
}

void TImportRows::setValue(int row, int field, const QVariant &value)
{
    uint32_t &present = m_present[size_t(row)];
    // Only the bit is cleared, and the old number stays in the column. value and entry never read
    // it, because isNull is checked first.
    if (value.isNull() || !value.isValid()) {
        // For example, fKINGAKU is field 9, so this clears bit 0x200.
        present &= ~(1u << field);
        return;
    }
    if (!m_used[size_t(field)])
        grow(field);
    present |= 1u << field;
    switch (storageOf(field)) {
    case Storage::Amount:
        m_wide[size_t(field)][size_t(row)] = value.value<Currency>().raw();
        break;
    case Storage::Float:
        // The double's bits are kept unchanged, so value gives back exactly the same double.
        m_wide[size_t(field)][size_t(row)] = std::bit_cast<int64_t>(value.toDouble());
        break;
    case Storage::Date:
        // Dates are kept as day numbers, and QDate::fromJulianDay in value turns them back.
        m_narrow[size_t(field)][size_t(row)] = int32_t(value.toDate().toJulianDay());
        break;
    case Storage::Bool:
        m_narrow[size_t(field)][size_t(row)] = value.toBool() ? 1 : 0;
        break;
    case Storage::Int:
        m_narrow[size_t(field)][size_t(row)] = value.toInt();
        break;
    }
}

QVariant TImportRows::value(int row, int field) const
{
    if (isNull(row, field))
        return QVariant();
    switch (storageOf(field)) {
    case Storage::Amount:
        return QVariant::fromValue(Currency::fromRaw(m_wide[size_t(field)][size_t(row)]));
    case Storage::Float:
        return std::bit_cast<double>(m_wide[size_t(field)][size_t(row)]);
    case Storage::Date:
        return QDate::fromJulianDay(m_narrow[size_t(field)][size_t(row)]);
    case Storage::Bool:
        return m_narrow[size_t(field)][size_t(row)] != 0;
    case Storage::Int:
        break;
    }
    return m_narrow[size_t(field)][size_t(row)];
}

TImportRow TImportRows::at(int row) const
{
    TImportRow r;
    for (int f = 0; f < ImportFieldCount; ++f)
        r[f] = value(row, f);
    return r;
}

bool TImportRows::good(int row) const
{
    // fSucsses is stored as a bool, 1 or 0; an empty one counts as not good.
    return !isNull(row, fSucsses) && m_narrow[fSucsses][size_t(row)] != 0;
}

int TImportRows::entry(int row, int field) const
{
    // This reads the narrow column, so it is meant only for fields stored in 32 bits.
    return isNull(row, field) ? -1 : m_narrow[size_t(field)][size_t(row)];
}

#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QVariant>

// Fields of the rows an import reads (ImportClt) and converts (InterClt). The
// category, item, shop, person, slip and tax fields hold converter entries.
enum ImportField {
    fImportNo, fDATANO, fRECEIPTNO, fLOOKUPNO, fGYONO, fRECDATE, fHimokuCode, fKARICODE, fKASICODE, fKINGAKU,
    fKariGaku, fKasiGaku, fQUANTITY, fZEIATUKAI, fKARIZEIATU, fKASIZEIATU, fHINMEICODE, fSHOPCODE, fPERSONCODE,
    fKARISIDE, fRECKIND, fSTYLE, fORIGIN, fRESERVED, fSucsses,
    // Set on a row whose amount the file wrote below zero, and on the lines
    // made of it: signed statements write withdrawals so, and the user is
    // asked before they become negative lines.
    fMinus,
    // What a row of a file of kept lines does (KeptLinesFile.h): 0 adds a
    // line, 1 changes a line of the book, 2 deletes one.
    fKept, ImportFieldCount
};

// One row being read, converted or saved, each field a QVariant (null when
// empty): dates as QDate, amounts as Currency, the quantity as double,
// KARISIDE, RESERVED, Sucsses and Minus as bool, everything else as int.
struct TImportRow
{
    std::array<QVariant, ImportFieldCount> v;
    QVariant &operator[](int f) { return v[size_t(f)]; }
    const QVariant &operator[](int f) const { return v[size_t(f)]; }
    bool good() const { return v[fSucsses].toBool(); }
    // A converter entry; -1 for null.
    int entry(int f) const { return v[size_t(f)].isNull() ? -1 : v[size_t(f)].toInt(); }
};

// The rows of an import, packed: a statement of a million lines is held in a
// few dozen bytes a row instead of the kilobyte its rows take as variants.
// Each field is a column of plain numbers made on the first row that has a
// value in it, so a field no row uses costs nothing; a bit per field and row
// tells empty from 0. Rows are handed out as TImportRow copies; a change is
// written back with set or setValue.
class TImportRows
{
public:
    int size() const { return int(m_present.size()); }
    bool isEmpty() const { return m_present.empty(); }
    void clear();
    void reserve(int rows);
    void append(const TImportRow &row);

    TImportRow at(int row) const;
    TImportRow first() const { return at(0); }
    void set(int row, const TImportRow &values);
    QVariant value(int row, int field) const;
    void setValue(int row, int field, const QVariant &value);
    bool isNull(int row, int field) const { return !(m_present[size_t(row)] & (1u << field)); }
    bool good(int row) const;
    // A converter entry; -1 for null.
    int entry(int row, int field) const;

    class const_iterator
    {
    public:
        const_iterator(const TImportRows *rows, int row) : m_rows(rows), m_row(row) {}
        TImportRow operator*() const { return m_rows->at(m_row); }
        const_iterator &operator++()
        {
            ++m_row;
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return m_row != other.m_row; }

    private:
        const TImportRows *m_rows;
        int m_row;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    // Every field's column holds 32-bit numbers (integers, entries, dates as
    // day numbers, bools) except the amounts (Currency's 64-bit raw value) and
    // the quantity (double, in the 64-bit column as its bits).
    std::vector<int64_t> &wide(int field);
    void grow(int field);
    std::vector<uint32_t> m_present;
    std::array<std::vector<int32_t>, ImportFieldCount> m_narrow;
    std::array<std::vector<int64_t>, ImportFieldCount> m_wide;
    std::array<bool, ImportFieldCount> m_used{};
    size_t m_reserved = 0;
};

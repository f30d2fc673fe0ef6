/*
 * Copies everything a printout needs from a TCurrencyGrid and its model into a plain TGridSnapshot
 * value. This covers the sizes, the fixed rows and columns, the font, the column widths, the
 * per-row stacking and every cell's texts, alignment and amount. shown and value answer
 * coordinates outside the table with an empty string and a default Currency. cell itself does no
 * such check.
 */
#include "controls/GridSnapshot.h"

#include "controls/CurrencyGrid.h"

namespace {
// This is the only bounds check. cell() indexes the vector directly.
bool inside(const TGridSnapshot &s, int col, int row) { return col >= 0 && row >= 0 && col < s.cols && row < s.rows; }
}

QString TGridSnapshot::shown(int col, int row) const { return inside(*this, col, row) ? cell(col, row).shown : QString(); }

Currency TGridSnapshot::value(int col, int row) const { return inside(*this, col, row) ? cell(col, row).value : Currency(); }

TGridSnapshot GridSnapshotOf(TCurrencyGrid &grid)
{
    CurrencyGridModel &model = *grid.model();
    TGridSnapshot s;
    s.cols = grid.colCount();
    s.rows = grid.rowCount();
    s.fixedCols = grid.fixedCols();
    s.fixedRows = grid.fixedRows();
    s.stack = model.stack();
    s.font = grid.font();
    // Reserving first and then pushing once per column or row leaves exactly cols widths and rows
    // flags.
    s.colWidths.reserve(size_t(s.cols));
    for (int c = 0; c < s.cols; ++c)
        s.colWidths.push_back(model.colWidth(c));
    s.rowStack.reserve(size_t(s.rows));
    for (int r = 0; r < s.rows; ++r)
        s.rowStack.push_back(model.getRowStack(r));
    // The product is formed in size_t, not int, before reserving.
    s.cells.reserve(size_t(s.rows) * size_t(s.cols));
    // Cells are stored row-major to match cell(), which uses row * cols + col. With cols = 4,
    // column 1 of row 2 is entry 9.
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.cols; ++c) {
            TGridSnapshot::Cell cell;
            model.cellText(c, r, cell.shown);
            model.stackText(c, r, cell.stack);
            // ownText is true only when the model's own cell string is non-empty. The shown text
            // may also come from an amount.
            cell.ownText = !model.cells(c, r).isEmpty();
            cell.alignment = model.getCellAlignment(c, r);
            cell.value = model.getValue(c, r);
            s.cells.push_back(std::move(cell));
        }
    }
    return s;
}

#pragma once

#include <vector>

#include <QFont>
#include <QString>

#include "platform/db/Currency.h"

class TCurrencyGrid;
enum class CellAlignment; // controls/CurrencyGridModel.h

// A money table as the page shows it at the moment it prints: per cell the
// text shown, the stack text under it, the alignment and the amount, with the
// column widths the page laid out and the grid's font. A print keeps this value, not the widget, so
// a page that redraws or goes away while its preview is open cannot change
// what is on paper.
struct TGridSnapshot
{
    struct Cell
    {
        QString shown;          // as the grid draws it (zero amounts blank)
        QString stack;          // the second amount under it, when the table stacks
        bool ownText = false;   // the cell holds a string of its own (a caption)
        CellAlignment alignment{};
        Currency value;
    };

    int cols = 0;
    int rows = 0;
    int fixedCols = 0;
    int fixedRows = 0;
    bool stack = false;            // the table draws a second amount per cell
    QFont font;                    // the grid's, which the paper's type follows
    std::vector<int> colWidths;    // per column
    std::vector<bool> rowStack;    // per row: the row is two lines tall
    std::vector<Cell> cells;       // row by row

    bool isEmpty() const { return cols == 0 || rows == 0; }
    const Cell &cell(int col, int row) const { return cells[size_t(row) * size_t(cols) + size_t(col)]; }
    // The shown text and the amount; empty and zero outside the table, as the
    // grid answers there.
    QString shown(int col, int row) const;
    Currency value(int col, int row) const;
    int colWidth(int col) const { return colWidths[size_t(col)]; }
};

// The table as the grid shows it now.
TGridSnapshot GridSnapshotOf(TCurrencyGrid &grid);

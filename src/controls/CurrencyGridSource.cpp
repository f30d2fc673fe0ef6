/*
 * Copies a table model's contents into a TCurrencyGrid's own cells: a reset reloads its size and
 * every cell, and dataChanged copies only the changed rectangle and repaints the flagged cells.
 * The source is a child of the model, so it is destroyed with it, and the grid is held through a
 * QPointer, so signals arriving after the grid is gone do nothing.
 */
#include "controls/CurrencyGridSource.h"

#include <QAbstractItemModel>

#include "controls/CurrencyGrid.h"

namespace {

CellAlignment cellAlignment(Qt::Alignment alignment)
{
    // AlignHCenter is tested before AlignRight, so a value with both centres; anything else,
    // justify included, is left.
    if (alignment & Qt::AlignHCenter)
        return CellAlignment::taCenter;
    if (alignment & Qt::AlignRight)
        return CellAlignment::taRightJustify;
    return CellAlignment::taLeftJustify;
}

} // namespace

TCurrencyGridSource::TCurrencyGridSource(TCurrencyGrid *grid, QAbstractItemModel *model)
    : QObject(model), m_grid(grid), m_model(model)
{
    connect(model, &QAbstractItemModel::modelReset, this, &TCurrencyGridSource::reload);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                if (!m_grid)
                    return;
                takeCells(topLeft.row(), bottomRight.row(), topLeft.column(), bottomRight.column());
                // setValue only flags cells, so this repaints the amounts just taken.
                m_grid->invalidateChangedCells();
            });
}

void TCurrencyGridSource::reload()
{
    if (!m_grid)
        return;
    // The column count first and the cells cleared before the rows are
    // counted: the cells that stay keep their place, and no amount, text or
    // object of the last contents survives into the new ones.
    m_grid->setColCount(m_model->columnCount());
    m_grid->clearAll();
    m_grid->setRowCount(m_model->rowCount());
    // An empty model gives a last row of -1, so no cell is visited.
    takeCells(0, m_model->rowCount() - 1, 0, m_model->columnCount() - 1);
    m_grid->viewport()->update();
}

void TCurrencyGridSource::takeCells(int firstRow, int lastRow, int firstCol, int lastCol)
{
    TCurrencyGrid &grid = *m_grid;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int col = firstCol; col <= lastCol; ++col) {
            const QModelIndex index = m_model->index(row, col);
            const QVariant amount = m_model->data(index, AmountRole);
            if (amount.isValid()) {
                // setValue also empties the cell's string, so the amount alone shows.
                grid.setValue(col, row, amount.value<Currency>());
            } else {
                const QString text = m_model->data(index, Qt::DisplayRole).toString();
                if (text != grid.cells(col, row))
                    grid.setCells(col, row, text);
            }
            const QVariant alignment = m_model->data(index, Qt::TextAlignmentRole);
            // Alignment and object are set only where the model gives them; otherwise the grid
            // keeps what it had.
            if (alignment.isValid())
                grid.setCellAlignment(col, row, cellAlignment(Qt::Alignment(alignment.toInt())));
            const QVariant object = m_model->data(index, ObjectRole);
            if (object.isValid())
                grid.setObjects(col, row, object);
        }
}

/*
 * Copies a table model into a TCurrencyGrid cell by cell, translating Qt alignments into the
 * grid's own, so that the grid then holds the figures itself.
 */
#include "passbook/MoneyTableModel.h"

#include "controls/CurrencyGrid.h"

namespace {

CellAlignment cellAlignment(Qt::Alignment alignment)
{
    // Centre is tested first, so a value with both the centre and right bits becomes taCenter; a
    // value with neither is left-justified.
    if (alignment & Qt::AlignHCenter)
        return CellAlignment::taCenter;
    if (alignment & Qt::AlignRight)
        return CellAlignment::taRightJustify;
    return CellAlignment::taLeftJustify;
}

} // namespace

QString TMoneyTableModel::AmountText(Currency amount)
{
    return amount.isZero() ? QString() : CurrencyGridModel::formatAmount(amount);
}

void TMoneyTableModel::ShowIn(TCurrencyGrid *grid) const
{
    const int cols = columnCount(), rows = rowCount();
    grid->model()->setSize(cols, rows);
    grid->clearAll();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QModelIndex i = index(r, c);
            if (const QVariant a = data(i, Qt::TextAlignmentRole); a.isValid())
                grid->setCellAlignment(c, r, cellAlignment(Qt::Alignment(a.toInt())));
            // An amount wins over a display text; the item index is attached independently of
            // both.
            if (const QVariant amount = data(i, AmountRole); amount.isValid())
                grid->setValue(c, r, amount.value<Currency>());
            else if (const QVariant text = data(i, Qt::DisplayRole); text.isValid())
                grid->setCells(c, r, text.toString());
            if (const QVariant item = data(i, ItemRole); item.isValid())
                grid->setObjects(c, r, item);
        }
    }
}

#pragma once

#include <QAbstractTableModel>

#include "platform/db/Currency.h"

class TCurrencyGrid;

// The figures of one of the passbook page's money tables as an item model:
// a cell holds a text (DisplayRole), or an amount (AmountRole, its text the
// money text), an alignment where it is not the table's own, and what it
// stands for (ItemRole). The money table (TCurrencyGrid) keeps cells of its
// own, which its prints and exports read; ShowIn makes it show the model
// (between the owner's setStopDrawCell(true) and (false), so it paints once).
class TMoneyTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role
    {
        AmountRole = Qt::UserRole + 1, // Currency
        ItemRole,                      // int: the index of the item the cell stands for
    };

    using QAbstractTableModel::QAbstractTableModel;

    // The table takes the model's size and every cell the model has something for.
    void ShowIn(TCurrencyGrid *grid) const;

protected:
    // An amount's text as the money table shows it: blank for zero.
    static QString AmountText(Currency amount);
};

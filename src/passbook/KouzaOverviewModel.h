#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include "platform/db/Currency.h"

class TKouzaSyukeiData;

// What a row of an overview table stands for.
struct TCellInfo
{
    uint8_t Kind = 0;  // 0 account class, 1 account, 5 income or expense category; 255 an empty row
    int32_t Index = 0; // into the class list (kind 0) or the item list
};
using TCellInfoArray = QList<TCellInfo>;

// One of the two tables of the passbook's overviews as a model: in the
// assets overview (資産概要) the assets or the liabilities, each class with
// its accounts under it; in the income and expenditure overview (収支概要)
// the income or the expense categories. Row 0 is the heading, row 1 the
// total, then a row per class or item (as many rows as the table keeps
// room for: at least one, empty when there is nothing to list). Column 0 is
// the name, column 1 the balance on the overview's date or of every line.
// Its roles are those a money table shows (TCurrencyGridSource).
class TKouzaOverviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int FixedRows = 2;

    using QAbstractTableModel::QAbstractTableModel;

    // left: the assets (or income) table, else the liabilities (or expense).
    // Lists without balances show the names with the figures blank.
    void SetFigures(const TKouzaSyukeiData &data, int view, bool left, bool onDate);

    // What each row from FixedRows on stands for.
    const TCellInfoArray &Cells() const { return m_cells; }
    Currency Total() const { return m_total; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        QString name;
        Currency amount;
        bool indented = false;
    };
    QString m_heading;
    QList<Row> m_rows; // from FixedRows on
    TCellInfoArray m_cells;
    Currency m_total;
    // The lists shown before their balances (TKouzaSyukeiData::Computed
    // false): the figure column stays blank.
    bool m_balancesKnown = true;
};

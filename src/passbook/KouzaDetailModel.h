#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "figures/KouzaSyukeiData.h"

// The account detail table (口座詳細) of the passbook page as a model: a
// column per account of the shown kind (ObjectRole of its heading: its index in
// the computation's items; the roles are those a money table shows,
// TCurrencyGridSource), a row per figure: the closing and the transfer
// day, the balance before the month, the money in and out, the change, the
// balance at the month's end, what follows it, every line, and on calendar
// months the balance on the search date and what follows that. Column 0 holds
// the rows' titles; with no account to show the table keeps one empty column.
class TKouzaDetailModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // kind: the account kind of the shown tab (BunruiTable's Bu2), 0 for every account.
    void SetFigures(const TKouzaSyukeiData &data, int kind);
    // No account of the kind: the table shows nothing but its frame.
    bool IsEmpty() const { return m_items.isEmpty(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<TKouzaData> m_accounts; // per account column, a copy of its figures
    QList<int> m_items;           // per account column, its index in the items
    bool m_getudo = true;
    bool m_loans = false;
    // The accounts listed before their figures are known.
    bool m_balancesKnown = true;
};

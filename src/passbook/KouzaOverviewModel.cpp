/*
 * Builds one side of an overview from a computation. SetFigures chooses the debit or credit side
 * from the view and the table's position. It then lists each class of that side that has accounts,
 * followed by that class's items, summing the items into the total and recording in m_cells what
 * each row stands for. The rows are padded up to the counted classes and items of the side, each
 * count at least one, so an empty side still shows blank rows. data answers from the stored rows,
 * the heading and the total, and blanks the figures while balances are unknown.
 */
#include "passbook/KouzaOverviewModel.h"

#include "controls/CurrencyGridSource.h"
#include "figures/KouzaSyukeiData.h"
#include "passbook/KouzaSyukeiLook.h"

using namespace Qt::StringLiterals;

void TKouzaOverviewModel::SetFigures(const TKouzaSyukeiData &data, int view, bool left, bool onDate)
{
    beginResetModel();
    m_balancesKnown = data.Computed;
    const bool assets = view == 0;
    // The assets overview lists the debit side on the left; the income and
    // expenditure overview the credit side (income).
    const bool side = left == assets;
    m_heading = left ? (assets ? u"資産"_s : u"収入"_s) : (assets ? u"負債"_s : u"支出"_s);
    int classes = 0;
    for (const TBunruiInfo &c : data.Classes)
        if (c.Karigata == side && c.Count > 0)
            ++classes;
    int items = 0;
    for (const TKouzaData &k : data.Items)
        if (k.Karigata == side)
            ++items;
    classes = qMax(classes, 1);
    items = qMax(items, 1);
    // An assets view with 2 classes and 5 items on the side gives 7 rows; with none it gives 1 + 1
    // = 2 blank rows. The income view counts items only.
    const int rows = assets ? classes + items : items;
    m_rows.clear();
    m_cells.clear();
    m_total = Currency();
    for (int ci = 0; ci < data.Classes.size(); ++ci) {
        const TBunruiInfo &c = data.Classes[ci];
        if (c.Karigata != side || c.Count == 0)
            continue;
        if (assets) {
            // Class rows appear only in the assets view and are not added to the total, so the
            // total sums the item rows alone.
            m_rows.append(Row{c.Name, onDate ? c.GaiyoZan : c.ZenbuZan, false});
            m_cells.append(TCellInfo{0, ci});
        }
        for (int ii = 0; ii < data.Items.size(); ++ii) {
            const TKouzaData &k = data.Items[ii];
            // Items are grouped under their class by Bunrui, following the class order of
            // data.Classes.
            if (k.Bunrui != c.Bunrui)
                continue;
            const Currency v = onDate ? k.GaiyoZan : k.ZenbuZan;
            m_rows.append(Row{k.Name, v, true});
            m_total += v;
            // Kind 1 marks an account and kind 5 a category; Index points into data.Items.
            m_cells.append(TCellInfo{uint8_t(assets ? 1 : 5), ii});
        }
    }
    // Rows kept but unused stay empty; a click on one closes the register.
    while (m_rows.size() < rows) {
        m_rows.append(Row{});
        m_cells.append(TCellInfo{255, -1});
    }
    endResetModel();
}

int TKouzaOverviewModel::rowCount(const QModelIndex &parent) const
{
    // The two fixed rows are the heading and the total.
    return parent.isValid() ? 0 : FixedRows + int(m_rows.size());
}

int TKouzaOverviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TKouzaOverviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = index.row(), c = index.column();
    // While balances are unknown, every figure cell below the heading is blank, the total
    // included; alignment is still given.
    if (c == 1 && r > 0 && !m_balancesKnown && role != Qt::TextAlignmentRole)
        return {};
    if (r < FixedRows) {
        // The heading row names the table and its column; the total row adds up the items.
        if (role == Qt::TextAlignmentRole && !(r == 1 && c == 1))
            return int(Qt::AlignCenter);
        // Only the total's figure is left to the grid's own alignment.
        if (r == 1 && c == 1)
            return role == TCurrencyGridSource::AmountRole        ? QVariant::fromValue(m_total)
                   : role == Qt::DisplayRole ? QVariant(KouzaSyukeiLook::amountText(m_total))
                                             : QVariant();
        if (role == Qt::DisplayRole)
            return r == 0 && c == 0 ? m_heading : u"合計"_s;
        return {};
    }
    const Row &row = m_rows.at(r - FixedRows);
    // Padding rows answer nothing for any role.
    if (m_cells.at(r - FixedRows).Kind == 255)
        return {};
    if (c == 0) {
        if (role == Qt::DisplayRole)
            return row.indented ? u"  "_s + row.name : row.name;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }
    if (role == TCurrencyGridSource::AmountRole)
        return QVariant::fromValue(row.amount);
    if (role == Qt::DisplayRole)
        return KouzaSyukeiLook::amountText(row.amount);
    return {};
}

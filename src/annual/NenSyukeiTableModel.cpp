/*
 * Serves the cells of one of the 集計 page's four tables from figures the page computed elsewhere,
 * reading them through the switches it holds by pointer. setFigures swaps both pointers inside a
 * model reset. rowCount and columnCount stay zero until the figures carry at least four summary
 * rows. data splits each cell into a figure cell, answered by figure and figureText, or a title
 * cell, answered with centring, a row's code and fixed or computed captions.
 */
#include "annual/NenSyukeiTableModel.h"

#include "controls/CurrencyGridModel.h"
#include "controls/CurrencyGridSource.h"
#include "figures/NenSyukeiData.h"

using namespace Qt::StringLiterals;

TNenSyukeiTableModel::TNenSyukeiTableModel(Table table, QObject *parent) : QAbstractTableModel(parent), m_table(table)
{
}

void TNenSyukeiTableModel::setFigures(const TNenSyukeiData &figures, const TNenSyukeiSwitches &switches)
{
    // The reset brackets the pointer swap so attached views drop every index and re-ask the
    // counts, which can differ entirely between two computations.
    beginResetModel();
    m_figures = &figures;
    m_switches = &switches;
    endResetModel();
}

bool TNenSyukeiTableModel::computed() const
{
    // Figures not computed yet have no summary rows: nothing to show.
    return m_figures && m_figures->SumRows.size() >= 4;
}

int TNenSyukeiTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !computed())
        return 0;
    switch (m_table) {
    case Table::Syusi: return 2;
    case Table::Iri:
    case Table::Deru:
    // The group-total row plus one per record of the table's kind: twelve expense categories give
    // thirteen rows.
    case Table::Kouza: return m_figures->RowCount(kind()) + 1;
    }
    return 0;
}

THimokuKind TNenSyukeiTableModel::kind() const
{
    switch (m_table) {
    case Table::Iri: return THimokuKind::Income;
    case Table::Deru: return THimokuKind::Expense;
    case Table::Kouza: return THimokuKind::Account;
    case Table::Syusi: break;
    }
    return THimokuKind::None;
}

int TNenSyukeiTableModel::columnCount(const QModelIndex &parent) const
{
    // The title column plus ColCount more; the total column and the period columns all read figure
    // arrays through the index worked out in figure.
    return parent.isValid() || !computed() ? 0 : m_figures->ColCount + 1;
}

bool TNenSyukeiTableModel::isFigure(int row, int col) const
{
    // In the balance table row 0 holds the column titles, so only row 1 carries figures there.
    return col >= 1 && (m_table != Table::Syusi || row == 1);
}

const TNenSyukeiRec &TNenSyukeiTableModel::record(int row) const
{
    // The balance table's figure row is the fourth summary, the others' row 0
    // their group's.
    if (m_table == Table::Syusi)
        return m_figures->SumRows.at(int(TNenSyukeiSum::Balance));
    // Row 0 reads the group's summary row chosen by SumOf, and later rows shift down by one into
    // Rows(kind), matching rowCount's extra row.
    return row == 0 ? m_figures->SumRows.at(int(TNenSyukeiData::SumOf(kind()))) : m_figures->Rows(kind()).at(row - 1);
}

Currency TNenSyukeiTableModel::figure(int row, int col) const
{
    const TNenSyukeiSwitches &s = *m_switches;
    const TNenSyukeiRec &rec = record(row);
    // The total column is the span's own total, or with running totals what
    // was carried into the span.
    const int index = col == 1 ? (s.Hassei ? m_figures->ColCount : 0) : col - 1;
    if (s.ZenNenHi)
        return Currency::fromDouble(s.Hassei ? rec.Hiritu[index] : rec.RuikeiHiritu[index]);
    return s.Hassei ? rec.Kingaku[index] : rec.Ruikei[index];
}

QString TNenSyukeiTableModel::ratioText(Currency percent)
{
    return percent.isZero() ? QString() : QString::number(percent.toDouble(), 'f', 1) + u"%"_s;
}

QString TNenSyukeiTableModel::figureText(int row, int col) const
{
    const Currency v = figure(row, col);
    if (m_switches->ZenNenHi)
        return ratioText(v);
    return v.isZero() ? QString() : CurrencyGridModel::formatAmount(v);
}

QVariant TNenSyukeiTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !computed())
        return {};
    const int row = index.row();
    const int col = index.column();
    if (isFigure(row, col)) {
        if (role == TCurrencyGridSource::AmountRole)
            return QVariant::fromValue(figure(row, col));
        if (role == Qt::DisplayRole)
            return figureText(row, col);
        return {};
    }
    const bool heading = m_table == Table::Syusi ? (row == 0) != (col == 0) : row == 0;
    if (role == Qt::TextAlignmentRole)
        return heading ? QVariant(int(Qt::AlignCenter)) : QVariant();
    // Category and account title cells hand out the row's code, which the page can read back for
    // the chosen row.
    if (role == TCurrencyGridSource::ObjectRole && m_table != Table::Syusi && row > 0)
        return m_figures->Rows(kind()).at(row - 1).Code;
    if (role != Qt::DisplayRole)
        return {};
    switch (m_table) {
    case Table::Syusi:
        if (row == 1)
            return u"収　支"_s;
        if (col == 0)
            return {};
        // Column 1's caption follows Hassei just as figure's choice of index does, so the title
        // always matches the total shown beneath it.
        return col == 1 ? (m_switches->Hassei ? u"費目合計"_s : u"前期繰越額"_s) : m_figures->ColTitles[col - 1];
    case Table::Iri: return row == 0 ? u"収入合計"_s : record(row).Name;
    case Table::Deru: return row == 0 ? u"支出合計"_s : record(row).Name;
    case Table::Kouza: return row == 0 ? u"資産合計"_s : record(row).Name;
    }
    return {};
}

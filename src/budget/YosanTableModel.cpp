/*
 * Serves the 予算 page's four tables (budget, actuals, past month, and the income and expense
 * summary) as Qt table models over one shared sheet that holds the side, the figures and the
 * unsaved budget edits. The budget-table model owns that sheet, and each other table is built on
 * it and reads the same sheet through a pointer, so figures and edits are set on the budget model.
 * Its resets are forwarded to the other tables. Any budget change makes them repaint whole,
 * because their rests, rates and summary are derived from the budgets. Amounts are served under
 * the grid's AmountRole and texts under DisplayRole.
 */
#include "budget/YosanTableModel.h"

#include "budget/YosanTables.h"
#include "controls/CurrencyGridSource.h"

using namespace Qt::StringLiterals;

namespace {

QVariant amountCell(Currency value) { return QVariant::fromValue(value); }

// A text cell: its text, and its alignment where one is given.
QVariant textCell(int role, const QString &text, Qt::Alignment alignment = {})
{
    if (role == Qt::DisplayRole)
        return text;
    // An alignment of 0 means none was given, so the role stays empty and the view's default
    // applies.
    if (role == Qt::TextAlignmentRole && alignment.toInt() != 0)
        return alignment.toInt();
    return {};
}

QVariant heading(int role, const QString &text) { return textCell(role, text, Qt::AlignCenter); }

// A rate is formatted only for its text: a table asks each cell for several
// roles, and the rates are most of the formatting a side's tables need.
QVariant rateCell(int role, Currency part, Currency whole)
{
    if (role == Qt::DisplayRole)
        return TYosanTables::RateText(part, whole);
    return role == Qt::TextAlignmentRole ? QVariant(int(Qt::AlignRight)) : QVariant();
}

} // namespace

// The budget table: its sheet is its own m_own, which the other tables then read.
TYosanTableModel::TYosanTableModel(QObject *parent)
    : QAbstractTableModel(parent), m_table(Table::Yosan), m_sheet(&m_own)
{
}

// A dependent table reads budget's sheet by pointer, so budget must outlive it. Its own m_own is
// never what it shows.
TYosanTableModel::TYosanTableModel(Table table, const TYosanTableModel &budget, QObject *parent)
    : QAbstractTableModel(parent), m_table(table), m_sheet(budget.m_sheet)
{
    // A reset of the budget model, for new figures or a new side, is a reset here too, since the
    // rows come from the same sheet.
    connect(&budget, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&budget, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    // A budget moves the rest, the rate and the summary: the whole (small)
    // table is told.
    connect(&budget, &QAbstractItemModel::dataChanged, this, [this] {
        // Guards against an empty index range when no rows exist.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
}

void TYosanTableModel::setFigures(THimokuKind side, const TYosanJissekiData &figures)
{
    // The edits are dropped, so a new month or side starts by showing the stored budgets.
    beginResetModel();
    // Any kind other than Income is shown as the expense side.
    m_own.side = side == THimokuKind::Income ? THimokuKind::Income : THimokuKind::Expense;
    m_own.figures = figures;
    m_own.edits.clear();
    endResetModel();
}

THimokuKind TYosanTableModel::side() const { return m_sheet->side; }

const TYosanJissekiArray &TYosanTableModel::rows() const
{
    return side() == THimokuKind::Income ? m_sheet->figures.IriRows : m_sheet->figures.DeruRows;
}

// Category rows start at FirstCategoryRow, so the record index is the row minus that offset. The
// heading and total rows above it have no record.
const TYosanJissekiRec &TYosanTableModel::record(int row) const { return rows().at(row - TYosanTables::FirstCategoryRow); }

int TYosanTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // The summary has a heading row and four figure rows. The other tables have the rows above the
    // categories plus one row per category of the side.
    return m_table == Table::Syusi ? 5 : int(rows().size()) + TYosanTables::FirstCategoryRow;
}

int TYosanTableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    switch (m_table) {
    case Table::Yosan: return 2;
    case Table::Jisseki:
    case Table::Kako: return 3;
    case Table::Syusi: return 4;
    }
    return 0;
}

// An unsaved edit wins over the stored figure, so every table shows a typed or copied budget
// before it is saved. A row outside the categories and the total gives zero.
Currency TYosanTableModel::budget(int row) const
{
    const auto edit = m_sheet->edits.constFind(row);
    if (edit != m_sheet->edits.cend())
        return *edit;
    const TYosanJissekiData &f = m_sheet->figures;
    if (row == TYosanTables::TotalRow)
        return side() == THimokuKind::Income ? f.IriImaYosan : f.DeruImaYosan;
    return row >= TYosanTables::FirstCategoryRow && row < rowCount() ? record(row).ImaYosan : Currency();
}

Currency TYosanTableModel::actual(int row) const
{
    const TYosanJissekiData &f = m_sheet->figures;
    if (row == TYosanTables::TotalRow)
        return side() == THimokuKind::Income ? f.IriImaJisseki : f.DeruImaJisseki;
    return record(row).ImaJisseki;
}

int TYosanTableModel::code(int row) const
{
    // Code 0 marks a row that is no category, such as the total or the heading.
    return row >= TYosanTables::FirstCategoryRow && row < rowCount() ? record(row).Code : 0;
}

QList<QPair<int, Currency>> TYosanTableModel::budgets(const QList<int> &rows) const
{
    QList<QPair<int, Currency>> list;
    // Each pair carries the row's shown budget, unsaved edit included.
    for (int row : rows)
        list.append({code(row), budget(row)});
    return list;
}

void TYosanTableModel::setBudget(int row, Currency amount)
{
    // Only the budget table holds edits. The heading row and rows past the end are ignored, while
    // the total row may be set.
    if (m_table != Table::Yosan || row < TYosanTables::TotalRow || row >= rowCount())
        return;
    m_own.edits.insert(row, amount);
    budgetsChanged(row, row);
}

void TYosanTableModel::copyFromPast(bool actual)
{
    if (m_table != Table::Yosan)
        return;
    const TYosanJissekiData &f = m_own.figures;
    const bool iri = side() == THimokuKind::Income;
    // The total is copied from the past totals in the figures, not summed from the rows, so it
    // equals the past table's total.
    m_own.edits.insert(TYosanTables::TotalRow, actual ? (iri ? f.IriKakoJisseki : f.DeruKakoJisseki)
                                        : (iri ? f.IriKakoYosan : f.DeruKakoYosan));
    for (int row = TYosanTables::FirstCategoryRow; row < rowCount(); ++row)
        m_own.edits.insert(row, actual ? record(row).KakoJisseki : record(row).KakoYosan);
    // One signal covers the total and every category row.
    budgetsChanged(TYosanTables::TotalRow, rowCount() - 1);
}

// Re-emits the row's change without touching its edit, so views read the cell again.
void TYosanTableModel::retake(int row)
{
    if (m_table == Table::Yosan && row >= TYosanTables::TotalRow && row < rowCount())
        budgetsChanged(row, row);
}

void TYosanTableModel::budgetsChanged(int firstRow, int lastRow)
{
    // Only column 1, the budget column, changes here. The other tables learn of it through the
    // connection made in their constructor and repaint whole.
    emit dataChanged(index(firstRow, 1), index(lastRow, 1));
}

Qt::ItemFlags TYosanTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The total and heading rows stay read-only in the grid, so only category budgets can be
    // typed.
    if (m_table == Table::Yosan && index.column() == 1 && index.row() >= TYosanTables::FirstCategoryRow)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TYosanTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Unlike flags, this also accepts the total row. A value that cannot become a Currency is
    // refused with false.
    if (role != Qt::EditRole || m_table != Table::Yosan || index.column() != 1 || index.row() < TYosanTables::TotalRow
        || !value.canConvert<Currency>())
        return false;
    setBudget(index.row(), value.value<Currency>());
    return true;
}

QVariant TYosanTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    return m_table == Table::Syusi ? syusiData(index.row(), index.column(), role)
                                   : tallData(index.row(), index.column(), role);
}

QVariant TYosanTableModel::tallData(int row, int col, int role) const
{
    const bool iri = side() == THimokuKind::Income;
    const bool amountRole = role == TCurrencyGridSource::AmountRole;
    const TYosanJissekiData &f = m_sheet->figures;
    // Row 0 holds the column headings.
    if (row == 0) {
        switch (m_table) {
        case Table::Yosan: return heading(role, col == 0 ? (iri ? u"収　入"_s : u"支　出"_s) : u"予　算"_s);
        case Table::Jisseki:
            if (col == 0)
                return heading(role, u"実　績"_s);
            if (col == 1)
                return heading(role, iri ? u"過不足"_s : u"残　り"_s);
            return heading(role, iri ? u"充足率"_s : u"使用率"_s);
        case Table::Kako:
            if (col == 0)
                return {}; // over the names, left blank
            return heading(role, col == 1 ? u"予　算"_s : u"実　績"_s);
        case Table::Syusi: break;
        }
        return {};
    }
    const bool total = row == TYosanTables::TotalRow;
    // The actuals table has no name column: its column 0 is the booked amount, read beside the
    // budget table's names.
    if (col == 0 && m_table != Table::Jisseki) {
        if (total)
            return heading(role, u"合　計"_s);
        // The budget table's name cell also hands the category code to the grid under ObjectRole.
        if (m_table == Table::Yosan && role == TCurrencyGridSource::ObjectRole)
            return record(row).Code;
        return textCell(role, record(row).Name, Qt::AlignLeft);
    }
    switch (m_table) {
    case Table::Yosan: return amountRole ? amountCell(budget(row)) : QVariant();
    case Table::Jisseki: {
        // The budget includes unsaved edits, so the rest and the rate move as a budget is typed.
        // Expense budget 30000 with 25000 booked leaves 5000. Income budget 300000 with 280000
        // booked is short by -20000.
        const Currency budgeted = budget(row);
        const Currency booked = actual(row);
        if (col == 2)
            return rateCell(role, booked, budgeted);
        if (!amountRole)
            return {};
        // Income is short when below its budget, expense has the rest left.
        return amountCell(col == 0 ? booked : iri ? booked - budgeted : budgeted - booked);
    }
    case Table::Kako: {
        if (!amountRole)
            return {};
        // The past month's figures come straight from the stored data and never from edits.
        if (total)
            return amountCell(col == 1 ? (iri ? f.IriKakoYosan : f.DeruKakoYosan)
                                   : (iri ? f.IriKakoJisseki : f.DeruKakoJisseki));
        return amountCell(col == 1 ? record(row).KakoYosan : record(row).KakoJisseki);
    }
    case Table::Syusi: break;
    }
    return {};
}

QVariant TYosanTableModel::syusiData(int row, int col, int role) const
{
    using T = TYosanTables;
    if (row == 0) {
        // Indexed by column. Column 0 sits over the row titles and stays blank.
        static const QString titles[] = {QString(), u"予　算"_s, u"実　績"_s, u"差　額"_s};
        return col == 0 ? QVariant() : heading(role, titles[col]);
    }
    if (col == 0) {
        // Indexed by row, so rows 1 to 4 are the income total, expense total, balance and rate.
        // The amount arrays below use the same order.
        static const QString titles[] = {QString(), u"収入合計"_s, u"支出合計"_s, u"収    支"_s, u"使 用 率"_s};
        return heading(role, titles[row]);
    }
    const TYosanJissekiData &f = m_sheet->figures;
    // The shown side's budget is the budget table's total, so a copy moves it.
    const bool iri = side() == THimokuKind::Income;
    // The side not shown always uses its stored budget, since only the shown side's edits are in
    // the sheet.
    const Currency iriYosan = iri ? budget(TYosanTables::TotalRow) : f.IriImaYosan;
    const Currency deruYosan = iri ? f.DeruImaYosan : budget(TYosanTables::TotalRow);
    const Currency iriJisseki = f.IriImaJisseki;
    const Currency deruJisseki = f.DeruImaJisseki;
    if (row == T::SyusiRate) {
        if (col == T::SyusiSagaku)
            return heading(role, u"－"_s);
        // Both rates take the expense as the part and the income as the whole, for the budgets and
        // for the actuals respectively.
        return col == T::SyusiYosan ? rateCell(role, deruYosan, iriYosan) : rateCell(role, deruJisseki, iriJisseki);
    }
    if (role != TCurrencyGridSource::AmountRole)
        return {};
    // Index 0 is unused so that each array lines up with the row numbers.
    const Currency yosan[] = {{}, iriYosan, deruYosan, iriYosan - deruYosan};
    const Currency jisseki[] = {{}, iriJisseki, deruJisseki, iriJisseki - deruJisseki};
    // Income budget 300000 with 320000 booked gives 20000. Expense budget 250000 with 260000
    // booked gives -10000. The balance, 50000 budgeted and 60000 booked, gives 10000.
    switch (col) {
    case T::SyusiYosan: return amountCell(yosan[row]);
    case T::SyusiJisseki: return amountCell(jisseki[row]);
    default:
        // 差額: actual - budget for income and the balance, budget - actual
        // for expense.
        return amountCell(row == T::SyusiDeru ? yosan[row] - jisseki[row] : jisseki[row] - yosan[row]);
    }
}

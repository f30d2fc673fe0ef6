/*
 * Builds and fills the monthly table of a journal page: two header rows (the days, then the day
 * totals) above one row per category, and one column per day of the period after the fixed name
 * and total columns, plus a budget-rate column when ShowBudgetRate is set. BeginRebuild must come
 * first, since it sizes and clears the grid from the current fixed counts and stops drawing; the
 * fill methods then write headers, names and amounts, CalcTotals sums them, and EndRebuild resumes
 * drawing. Sizes are read from and stored to the book's registry file under a section the caller
 * names. Day columns map to dates by their offset from the period start.
 */
#include "journal/DeruMonthTable.h"

#include <QFontInfo>
#include <QHash>
#include <QLocale>

#include "controls/CurrencyGrid.h"
#include "engine/DatModEvents.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/YosanWarn.h"
#include "journal/DeruHyou.h"
#include "journal/DeruLook.h"
#include "journal/DeruPeriodNavigator.h"
#include "pagekit/PageLook.h"

using namespace DeruLook;

TDeruMonthTable::TDeruMonthTable(const TBook &book, const TDeruPeriodNavigator *period,
                                 const THimokuArray *categories, const TPagePalette &colours, QWidget *viewParent)
    : QObject(viewParent)
    , m_book(book)
    , m_period(period)
    , m_categories(categories)
{
    // The grid is parented to viewParent, as is this object.
    m_view = new TCurrencyGrid(viewParent);
    m_view->setObjectName(QStringLiteral("Hyou"));
    m_view->setToolTip(QStringLiteral("表をクリックすると明細が右に表示されます。"));
    auto *hm = m_view->model();
    hm->setOptions(GridOption::FixedVertLine | GridOption::FixedHorzLine | GridOption::VertLine |
                   GridOption::HorzLine | GridOption::ColSizing | GridOption::RowSizing | GridOption::Editing);
    hm->setSizingOptions(SizingOption::soFixedColSizing | SizingOption::soFixedRowSizing |
                         SizingOption::soSameColSize | SizingOption::soSameRowSize | SizingOption::soSameAllRowSize);
    hm->setAllowEdit(false);
    hm->setCursorNoEdit(true);
    hm->setFixedColor(PaletteOr(colours.expenseHeader, QColor(0xE6, 0xE0, 0xD8)));
    hm->setRowOddColor(PaletteOr(colours.expenseOddRow, QColor(0xF4, 0xF8, 0xFF)));
    hm->setRowEvenColor(Qt::white);
    hm->setHotSelColor(kHotSelColor);
    hm->setSelColor(kSelColor);
    hm->setSelFontColor(Qt::black);
    m_view->setFixedRows(kFixedRows);
    // Two fixed columns to start with; SetFixedCounts adds the third for the budget rate.
    m_view->setFixedCols(2);
    // Red Sundays and holidays, blue Saturdays; a budget rate in grey unless
    // the category's budget is watched.
    hm->onDrawColor = [this](int col, int row, GridDrawState, QColor &fontColor, QColor &, QColor &) {
        // Row 0 holds the day headers; their colours come from DayInfo, which FillDayHeaders
        // fills.
        if (row == 0 && col >= firstDataCol()) {
            const QColor c = dayHeaderColor(col);
            if (c.isValid())
                fontColor = c;
        } else if (ShowBudgetRate && col == 2 && row >= kFixedRows) {
            // Rows past the category list, such as the one blank row BeginRebuild keeps for an
            // empty list, stay grey.
            const int i = row - kFixedRows;
            fontColor = i < m_categories->size() && (*m_categories)[i].YosanWarn ? QColor(Qt::black) : kGrey;
        }
    };
}

// BeginRebuild reads fixedCols, so after ShowBudgetRate changes this must run before the next
// rebuild for the rate column to appear or go; the fixed rows and columns are also made
// unselectable.
void TDeruMonthTable::SetFixedCounts()
{
    m_view->setFixedRows(kFixedRows);
    m_view->setFixedCols(ShowBudgetRate ? 3 : 2);
    m_view->model()->setNoSelectRows(kFixedRows);
    m_view->model()->setNoSelectCols(m_view->fixedCols());
}

void TDeruMonthTable::LoadLayout(const QString &section, bool twoAmounts)
{
    // With a 12-pixel font the row unit is 24, or 36 with twoAmounts; qMax keeps a zero or
    // negative pixel size from giving a zero height.
    const QFontMetrics fm(m_view->font());
    // The row unit is twice the font's pixel height: room for the amount and
    // the grid lines with air around them.
    const int unit = (twoAmounts ? 3 : 2) * qMax(1, QFontInfo(m_view->font()).pixelSize());
    SoftStringGridModel *m = m_view->model();
    // Nine digits plus two pixels is the width every day column starts from.
    const int defColWidth = m_book.reg->ReadOrWriteInteger(section, QStringLiteral("HyouDefaultColWidth"),
                                                           fm.horizontalAdvance(QStringLiteral("123456789")) + 2);
    const int defRowHeight = m_book.reg->ReadOrWriteInteger(section, QStringLiteral("HyouDefaultRowHeight"), unit);
    m->setDefaultColWidth(defColWidth);
    m->setDefaultRowHeight(defRowHeight);
    // Column 0 holds the names and is sized for a long one; column 1 holds totals; a third column,
    // the rate, needs only four digits unless twoAmounts.
    for (int c = 0; c < m->fixedCols(); ++c) {
        const int def = c == 0   ? fm.horizontalAdvance(QStringLiteral("水道、光熱費費")) + 8
                        : c == 1 || twoAmounts ? fm.horizontalAdvance(QStringLiteral("1234567890")) + 4
                                 : fm.horizontalAdvance(QStringLiteral("1234")) + 4;
        m->setColWidth(c, m_book.reg->ReadOrWriteInteger(section, QStringLiteral("HyouColWidth%1").arg(c), def));
    }
    // Only the header rows get their own stored heights; the category rows follow the default.
    for (int r = 0; r < m->fixedRows(); ++r)
        m->setRowHeight(r, m_book.reg->ReadOrWriteInteger(section, QStringLiteral("HyouRowHeight%1").arg(r), unit));
}

void TDeruMonthTable::SaveLayout(const QString &section)
{
    SoftStringGridModel *m = m_view->model();
    for (int c = 0; c < m->fixedCols(); ++c)
        storeSize(*m_book.reg, section, QStringLiteral("HyouColWidth%1").arg(c), m->colWidth(c));
    // The first day column's width is stored as the default that LoadLayout gives all day columns;
    // skipped when the table has no day column.
    if (m->colCount() > m->fixedCols())
        storeSize(*m_book.reg, section, QStringLiteral("HyouDefaultColWidth"), m->colWidth(m->fixedCols()));
    for (int r = 0; r < m->fixedRows(); ++r)
        storeSize(*m_book.reg, section, QStringLiteral("HyouRowHeight%1").arg(r), m->rowHeight(r));
    // Likewise the first category row's height becomes the default row height.
    if (m->rowCount() > m->fixedRows())
        storeSize(*m_book.reg, section, QStringLiteral("HyouDefaultRowHeight"), m->rowHeight(m->fixedRows()));
}

void TDeruMonthTable::BeginRebuild()
{
    m_view->setStopDrawCell(true);
    const int fixedCols = m_view->fixedCols();
    // At least one category row and one day column are kept, so an empty list or period still
    // leaves a data area.
    const int rows = m_view->fixedRows() + qMax<int>(1, m_categories->size());
    const int cols = fixedCols + qMax(m_period->PeriodDays, 1);
    m_view->model()->setSize(cols, rows);
    // Texts, objects and amounts of every cell; the table is filled with its
    // drawing stopped and shown once at the end.
    m_view->clearAll();
    // The header of the total column and the label of the total row; cells are addressed column
    // first, then row.
    m_view->setCells(1, 0, QStringLiteral("費目合計"));
    m_view->setCellAlignment(1, 0, CellAlignment::taCenter);
    m_view->setCells(0, 1, QStringLiteral("合 計"));
    m_view->setCellAlignment(0, 1, CellAlignment::taCenter);
    m_view->setCellAlignment(0, 0, CellAlignment::taCenter);
    if (ShowBudgetRate) {
        m_view->setCells(2, 0, QStringLiteral("％"));
        m_view->setCellAlignment(2, 0, CellAlignment::taCenter);
    }
    // RowAmounts gets one entry per row, fixed rows included, and is reset on every rebuild.
    RowAmounts = QList<Currency>(rows);
}

void TDeruMonthTable::EndRebuild()
{
    m_view->setStopDrawCell(false);
}

void TDeruMonthTable::FillDayHeaders()
{
    const int first = firstDataCol();
    const QDate start = m_period->PeriodStart;
    // DayInfo is indexed by column; the fixed columns keep invalid dates, so dayHeaderColor gives
    // them no colour.
    DayInfo = QList<TDayInfoRec>(m_view->colCount());
    const QLocale ja(QLocale::Japanese, QLocale::Japan);
    // With a period starting on the 1st and two fixed columns, column 4 shows the 3rd; nothing is
    // filled when the start date is invalid.
    for (int c = first; c < m_view->colCount() && start.isValid(); ++c) {
        const QDate d = start.addDays(c - first);
        m_view->setCells(c, 0, QStringLiteral("%1/%2 %3").arg(d.month()).arg(d.day()).arg(ja.dayName(d.dayOfWeek(), QLocale::ShortFormat)));
        m_view->setCellAlignment(c, 0, CellAlignment::taCenter);
        DayInfo[c] = TDayInfoRec{d, IsHoliday(*m_book.caches, d)};
    }
}

void TDeruMonthTable::FillRows()
{
    const THimokuArray &list = *m_categories;
    for (int i = 0; i < list.size(); ++i) {
        m_view->setCells(0, kFixedRows + i, list[i].Name);
        // The category code is kept as the cell's object beside its name.
        m_view->setObjects(0, kFixedRows + i, list[i].Code);
        m_view->setCellAlignment(0, kFixedRows + i, CellAlignment::taLeftJustify);
    }
}

void TDeruMonthTable::AddSums(const QList<TDayCodeSum> &sums)
{
    const THimokuArray &list = *m_categories;
    // Sums whose code has no row in the list are dropped.
    QHash<int, int> rowByCode;
    for (int i = 0; i < list.size(); ++i)
        rowByCode.insert(list[i].Code, kFixedRows + i);
    const int first = firstDataCol();
    const QDate start = m_period->PeriodStart;
    for (const TDayCodeSum &s : sums) {
        const auto it = rowByCode.constFind(s.Code);
        if (it == rowByCode.constEnd())
            continue;
        // For a start of June 1, two fixed columns and a sum dated June 5, the column is 6;
        // several sums for the same day and code add up in one cell.
        const int col = first + int(start.daysTo(s.Date));
        m_view->setValue(col, *it, m_view->getValue(col, *it) + s.Amount);
    }
}

// Puts each row's total in column 1 and each day's total in row 1, with the grand total at column
// 1, row 1, and returns the summed totals of the categories whose budget is watched.
Currency TDeruMonthTable::CalcTotals(const TYosanWarn *budget)
{
    const THimokuArray &list = *m_categories;
    const int first = firstDataCol();
    const int cols = m_view->colCount();
    const int n = int(list.size());
    Currency warnSum;
    // Sized so that index 1 exists even with no day columns.
    QList<Currency> colSums(qMax(cols, first)); // one pass; column 1 gets the grand total
    for (int i = 0; i < n; ++i) {
        const int row = kFixedRows + i;
        Currency sum;
        for (int c = first; c < cols; ++c) {
            const Currency v = m_view->getValue(c, row);
            sum += v;
            colSums[c] += v;
        }
        m_view->setValue(1, row, sum);
        colSums[1] += sum;
        if (list[i].YosanWarn)
            warnSum += sum;
    }
    // Column 0 and the rate column are left out of the total row.
    for (int c = 1; c < cols; ++c)
        if (c == 1 || c >= first)
            m_view->setValue(c, 1, colSums[c]);
    if (ShowBudgetRate && budget) {
        // The budgets by code: the warning object follows the whole cache, group rows included.
        QHash<int, Currency> budgets;
        // Only the first entry seen for each code is kept.
        for (const TYosanWarnRec &rec : std::as_const(budget->Rows))
            if (!budgets.contains(rec.Code))
                budgets.insert(rec.Code, rec.Yosan);
        for (int i = 0; i < n; ++i) {
            // A code with no budget entry gets a default-constructed Currency as its budget.
            const Currency amount = budgets.value(list[i].Code);
            m_view->setValue(2, kFixedRows + i,
                             Currency::fromInt(TYosanWarn::BudgetRate(m_view->getValue(1, kFixedRows + i), amount)));
        }
        // The grand total against the whole budget, shown only while some
        // category's budget is watched.
        m_view->setValue(2, 1,
                         Currency::fromInt(budget->WarnTotal.isZero() ? 0
                                                                      : budget->TotalRate(m_view->getValue(1, 1))));
    }
    return warnSum;
}

void TDeruMonthTable::Redraw(bool fullRedraw)
{
    // A full redraw repaints the cells that changed; otherwise the whole viewport is scheduled for
    // repainting.
    if (fullRedraw)
        m_view->invalidateChangedCells();
    else
        m_view->viewport()->update();
}

int TDeruMonthTable::firstDataCol() const
{
    return m_view->fixedCols();
}

int TDeruMonthTable::columnOfDate(const QDate &date) const
{
    const QDate start = m_period->PeriodStart;
    // -1 for an invalid period start or a date outside the period.
    if (!start.isValid() || date < start || date > m_period->PeriodEnd)
        return -1;
    return firstDataCol() + int(start.daysTo(date));
}

int TDeruMonthTable::rowOfCode(int code) const
{
    // A linear search; -1 when the code has no row.
    const THimokuArray &list = *m_categories;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].Code == code)
            return m_view->fixedRows() + i;
    return -1;
}

QColor TDeruMonthTable::dayHeaderColor(int col) const
{
    if (col < 0 || col >= DayInfo.size() || !DayInfo[col].Date.isValid())
        return QColor();
    const int dow = DayInfo[col].Date.dayOfWeek();
    // A holiday is red even when it falls on a Saturday.
    if (DayInfo[col].Holiday || dow == Qt::Sunday)
        return kRed;
    if (dow == Qt::Saturday)
        return kBlue;
    return QColor();
}

void TDeruMonthTable::ShowCell(const QDate &date, int code, bool rightEdge)
{
    // A day out of view comes in at the right edge, so the days before it
    // stay in sight.
    const int col = columnOfDate(date);
    const int row = rowOfCode(code);
    if (col < 0 || row < 0)
        return;
    SoftStringGridModel *hm = m_view->model();
    const int visible = qMax(1, hm->visibleColCount());
    // With 10 visible columns, two fixed columns and a target in column 25, the left column
    // becomes 16, making column 25 the last visible one; qBound keeps it between the first day
    // column and the furthest left column allowed.
    if (rightEdge || col < hm->leftCol() || col >= hm->leftCol() + visible)
        hm->setLeftCol(qBound(firstDataCol(), col - visible + 1, qMax(firstDataCol(), hm->maxLeftCol())));
    // Brings the row into view as well, and the column if the bound kept it out.
    hm->scrollIntoView(col, row);
}

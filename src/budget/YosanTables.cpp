/*
 * Wires the four grids to models over one set of figures: only the budget model is filled, and the
 * other three read it, so one setFigures call refills every table. The two static helpers format
 * rates and amounts as text.
 */
#include "budget/YosanTables.h"

#include "budget/YosanTableModel.h"
#include "controls/CurrencyGrid.h"
#include "controls/CurrencyGridSource.h"
#include "engine/Utils.h"

TYosanTables::TYosanTables(TCurrencyGrid *yosan, TCurrencyGrid *jisseki, TCurrencyGrid *kako, TCurrencyGrid *syusi,
                           QObject *parent)
    : QObject(parent), m_budgets(new TYosanTableModel(this))
{
    using Table = TYosanTableModel::Table;
    // The three reading models take the budget model by reference; it is created first, in the
    // initializer, so it outlives them.
    const std::pair<TCurrencyGrid *, TYosanTableModel *> views[] = {
        {yosan, m_budgets},
        {jisseki, new TYosanTableModel(Table::Jisseki, *m_budgets, this)},
        {kako, new TYosanTableModel(Table::Kako, *m_budgets, this)},
        {syusi, new TYosanTableModel(Table::Syusi, *m_budgets, this)},
    };
    for (const auto &[grid, model] : views) {
        new TCurrencyGridSource(grid, model);
        // The summary table keeps no fixed heading or total rows, so it needs no reset handler.
        if (grid == syusi)
            continue;
        // After the table took its new size: a side with no category keeps
        // one scrollable row, which stays empty, and the next side gets its
        // fixed heading and total back.
        connect(model, &QAbstractItemModel::modelReset, grid,
                [view = grid] { view->model()->setFixedRows(FirstCategoryRow); });
    }
}

void TYosanTables::FillTables(THimokuKind side, const TYosanJissekiData &data) { m_budgets->setFigures(side, data); }

QString TYosanTables::RateText(Currency part, Currency whole)
{
    if (whole.isZero())
        return {};
    // For example, part 1,500 over whole 1,200 gives 125.0, which rounds to 125 and reads "125%".
    const int64_t rate = RoundHalfAway(part.toDouble() / whole.toDouble() * 100.0);
    return KingakuToStr(Currency::fromInt(rate)) + u'%';
}

QString TYosanTables::PlainAmountText(Currency amount)
{
    if (amount.isZero())
        return {};
    QString text = amount.toString(4, false);
    // Only the fraction's trailing zeros go, e.g. 1234.5000 becomes 1234.5.
    while (text.endsWith(u'0'))
        text.chop(1);
    // A whole amount keeps no lone point, e.g. "30000." becomes "30000".
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

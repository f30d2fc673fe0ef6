#pragma once

#include <QObject>
#include <QString>

#include "engine/BookCodes.h"
#include "platform/db/Currency.h"

class TCurrencyGrid;
class TYosanJissekiData;
class TYosanTableModel;

// The budget page's four tables as views over the models of one side's
// figures (TYosanTableModel): each table takes its cells from its model, and a
// budget edit or a copy goes to the budget table's model, which the other
// three read, so the rest, the rates and the summary follow without the page
// writing a cell. Needs no book, so the figures can be checked, and timed,
// without the page.
//
// The tall tables (budget YosanHyou, actual JissekiHyou, past KakoHyou) keep
// the heading and the total row fixed; the layout of rows and columns is
// described in YosanTableModel.h.
class TYosanTables : public QObject
{
    Q_OBJECT
public:
    static constexpr int TotalRow = 1;
    static constexpr int FirstCategoryRow = 2;
    // Summary rows and columns.
    enum { SyusiIri = 1, SyusiDeru = 2, SyusiSyusi = 3, SyusiRate = 4 };
    enum { SyusiYosan = 1, SyusiJisseki = 2, SyusiSagaku = 3 };

    // The tables stay the caller's; the models are this object's.
    TYosanTables(TCurrencyGrid *yosan, TCurrencyGrid *jisseki, TCurrencyGrid *kako, TCurrencyGrid *syusi,
                 QObject *parent = nullptr);

    // Shows the income or the expense side of the calculator's last
    // computation, dropping every unsaved budget.
    void FillTables(THimokuKind side, const TYosanJissekiData &data);
    // The budget table's model: the shown budgets, unsaved ones included.
    TYosanTableModel &budgets() const { return *m_budgets; }

    // part / whole x 100, rounded half away from zero, formatted like an amount
    // and followed by "%" ("1,234%"); empty when whole is 0, so no budget and
    // budgets that cancel out to 0 never divide.
    static QString RateText(Currency part, Currency whole);
    // The amount as plain text for editing: no separators, no trailing zeros
    // ("30000", "1234.5", "-500"); empty for 0.
    static QString PlainAmountText(Currency amount);

private:
    TYosanTableModel *m_budgets;
};

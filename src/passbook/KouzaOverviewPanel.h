#pragma once

#include <cstdint>

#include <QList>
#include <QWidget>

#include "controls/CurrencyGrid.h"
#include "platform/db/Currency.h"

class QDateEdit;
class QRadioButton;
class TFrameBtn;
class TKouzaSyukeiData;

// What a row of an overview table stands for.
struct TCellInfo
{
    uint8_t Kind = 0;  // 0 account class, 1 account, 5 income or expense category
    int32_t Index = 0; // into the class list (kind 0) or the item list
};
using TCellInfoArray = QList<TCellInfo>;

// The left half of the passbook page in the two overviews (資産概要 and
// 収支概要): the date the balances are taken on (or every line entered), the
// grand total, and two tables side by side, assets and liabilities or income
// and expenditure, each row a class or an account of the computation.
//
// The panel only shows: what a click on a cell means is the page's, told by
// cellClicked; the rows remember what they stand for in SisanCells and
// FusaiCells.
class TKouzaOverviewPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TKouzaOverviewPanel(QWidget *parent = nullptr);

    // Fills both tables and the grand total from the computation; view 0 the
    // assets overview, 1 the income and expenditure overview.
    void Fill(const TKouzaSyukeiData &data, int view);

    QRadioButton *RBtnGaiyoSyukeiBi = nullptr;
    QRadioButton *RBtnAllData = nullptr;
    QDateEdit *DTPGaiyoSimeBi = nullptr;
    TFrameBtn *FrBtnAllGaku = nullptr;
    TCurrencyGrid *HyouSisan = nullptr;
    TCurrencyGrid *HyouFusai = nullptr;
    TCellInfoArray SisanCells, FusaiCells;

signals:
    // A cell of a table was selected or clicked.
    void cellClicked(TCurrencyGrid *grid, int col, int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The figures' column as wide as its widest figure, the names' column
    // the rest of the table.
    static void fitColumns(TCurrencyGrid *grid);
    static constexpr int AllGakuLeast = 260;

    void fillTable(const TKouzaSyukeiData &data, int view, TCurrencyGrid *grid, TCellInfoArray &cells, bool side,
                   Currency &total);
};

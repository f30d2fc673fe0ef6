#pragma once

#include <QWidget>

#include "controls/CurrencyGrid.h"
#include "controls/DayEdit.h"

class QRadioButton;
class TFrameBtn;
class TKouzaOverviewModel;
class TKouzaSyukeiData;

// The left half of the passbook page in the two overviews (資産概要 and
// 収支概要): the date the balances are taken on (or every line entered), the
// grand total, and two tables side by side, assets and liabilities or income
// and expenditure, each row a class or an account of the computation.
//
// The panel only shows: the tables are views of their models (SisanModel,
// FusaiModel), which also say what each row stands for; what a click on a
// cell means is the page's, told by cellClicked.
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
    TDayEdit *DTPGaiyoSimeBi = nullptr;
    TFrameBtn *FrBtnAllGaku = nullptr;
    TCurrencyGrid *HyouSisan = nullptr;
    TCurrencyGrid *HyouFusai = nullptr;
    TKouzaOverviewModel *SisanModel = nullptr;
    TKouzaOverviewModel *FusaiModel = nullptr;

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
};

#pragma once

#include <QWidget>

#include "controls/DayEdit.h"
#include "engine/Book.h"

class QComboBox;
class QLabel;
class QTabBar;
class TCurrencyGrid;
class TKouzaDetailModel;
class TKouzaSyukeiData;

// The left half of the passbook page in the account detail (口座詳細): a tab
// per account kind (全部 first), the year and month the table is for, the
// search date, and the table with a column per account: closing and transfer
// day, the balance before, the money in and out, the change, the balance at
// the end of the month, what follows, and on calendar months the balance on
// the search date.
//
// The panel only shows: the table is a view of its model (TableModel); a
// click on an account's column is told by columnClicked and the page opens
// that account's register.
class TKouzaDetailPanel : public QWidget
{
    Q_OBJECT
public:
    // The panel of the book whose accounting months and accounts these are.
    explicit TKouzaDetailPanel(const TBook &book, QWidget *parent = nullptr);

    // The years around this one and the months from the first of the closing
    // year, the given year and month chosen.
    void FillYearsAndMonths(int nendo, int getudo);
    // Shows a year and month without telling the page (its own choice).
    void ShowYearMonth(int nendo, int getudo);
    // The words of the year, month and date boxes: accounting or calendar.
    void SetPeriodWords(bool getudoMode);
    // "2024年度 4月分": the heading of the table's print and export.
    QString PeriodHeader() const;
    // A tab per account kind the book has; the kind shown stays shown.
    void FillTabs();
    // The table of the shown tab's accounts from the computation.
    void Fill(const TKouzaSyukeiData &data);

    QTabBar *TabHyou = nullptr;
    QComboBox *CmbYear = nullptr;
    QLabel *LbNendo = nullptr;
    QComboBox *CmbMonth = nullptr;
    QLabel *LbGetu = nullptr;
    QLabel *LbSyukei = nullptr;
    TDayEdit *DTPDateSearch = nullptr;
    TCurrencyGrid *HyouSyousai = nullptr;
    // The figures HyouSyousai shows.
    TKouzaDetailModel *TableModel = nullptr;

signals:
    // A cell of an account's column was selected.
    void columnClicked(int col);

private:
    TBook m_book;
};

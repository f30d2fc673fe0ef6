#pragma once

#include <QString>

#include "controls/GridSnapshot.h"
#include "printing/ReportEngine.h"
#include "printing/ReportItems.h"

class QPagedPaintDevice;

// What the budget report reads from the budget page: its summary table, the
// budget and actuals tables as the page shows them for each side, the month it
// shows, and the category rows of each side.
struct TBudgetSource
{
    struct Side
    {
        TGridSnapshot YosanHyou;
        TGridSnapshot JissekiHyou;
    };
    TGridSnapshot SyusiHyou;
    Side Income, Expense;
    QString ImaNen, NenCaption = QStringLiteral("年度"), ImaTuki, TukiCaption = QStringLiteral("月分");
    int IncomeRows = 0;
    int ExpenseRows = 0;

    // A page hands in all its tables or none.
    bool hasTables() const
    {
        return !SyusiHyou.isEmpty() && !Income.YosanHyou.isEmpty() && !Income.JissekiHyou.isEmpty() &&
               !Expense.YosanHyou.isEmpty() && !Expense.JissekiHyou.isEmpty();
    }
};

// The budget against the actuals of one month on one page: the month's summary
// above, then income on the left and expense on the right, one category a row.
class TFrameLrpYosan
{
public:
    TFrameLrpYosan();

    TLightRep LightRep;
    TLRLayoutPanel *LRLyoPnlTitle = nullptr;
    TLRItem *ItTitle = nullptr;
    TLRLayoutPanel *LRLyoPnlBottom = nullptr;
    TLRItem *ItemDate = nullptr;
    TLRLayoutPanel *LRLayoutPanel5 = nullptr;
    TLRItem *ITSyusi[5][5] = {};   // column i, row j
    TLRLayoutPanel *LRLyoPnlMain = nullptr;
    TLRGridPanel *LRGridPnlIri = nullptr;
    TLRGridPanel *LRGridPnlDeru = nullptr;
    TLRItem *Iri[5] = {};    // LRIriYosan_0, LRIriYosan_1, LRIriJisseki_0 .. _2
    TLRItem *Deru[5] = {};   // LRDeruYosan_0, … LRDeruJisseki_2

    void SetSource(const TBudgetSource &source) { m_source = source; }
    // 30 rows a side while both sides have at most 28 categories, else the
    // longer side's count and its two head rows, for both.
    static int PanelRows(int incomeRows, int expenseRows);
    bool Print(QPagedPaintDevice &device, QString *why = nullptr);
    bool PrintToPdf(const QString &file, QString *why = nullptr);

private:
    void printRow(bool income, int r, TPrintStatus &status);
    TBudgetSource m_source;
};

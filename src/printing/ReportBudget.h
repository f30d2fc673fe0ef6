#pragma once

#include <QString>

#include "controls/GridSnapshot.h"
#include "printing/ReportEngine.h"
#include "printing/ReportItems.h"
#include "printing/ReportPanels.h"

class QPagedPaintDevice;

// What the budget report reads from the budget page: its summary table, the
// budget and actuals tables as the page shows them for each side, and the
// month it shows.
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

    // A page hands in all its tables or none.
    bool hasTables() const
    {
        return !SyusiHyou.isEmpty() && !Income.YosanHyou.isEmpty() && !Income.JissekiHyou.isEmpty() &&
               !Expense.YosanHyou.isEmpty() && !Expense.JissekiHyou.isEmpty();
    }
};

// The budget against the actuals of one month: the month's summary above,
// then income on the left and expense on the right, one category a row, 28
// categories a page under the column titles and the totals; a book of more
// categories goes on to further pages, each under the title and the summary.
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

    // The rows of a side on a page, the column titles and the totals among them.
    static constexpr int RowsPerPage = 30;

    void SetSource(const TBudgetSource &source);
    // The pages of the longer side.
    int ComputePageCount() const;
    void PositionPage(int page) { m_pages.setPage(page); }
    bool Print(QPagedPaintDevice &device, QString *why = nullptr);
    bool PrintToPdf(const QString &file, QString *why = nullptr);

private:
    void printRow(bool income, int r, TPrintStatus &status);
    TBudgetSource m_source;
    TReportRowPages m_pages{2, RowsPerPage};
};

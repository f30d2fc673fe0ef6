#pragma once

#include <functional>

#include <QDate>
#include <QPair>
#include <QString>

#include "controls/GridSnapshot.h"
#include "platform/db/Currency.h"
#include "printing/ReportEngine.h"
#include "printing/ReportItems.h"
#include "printing/ReportPanels.h"

class QPagedPaintDevice;

// What the balance sheet reads from the account totals page: its two overview
// tables as shown (two fixed rows: the heads, then the totals), the view (0 assets and
// liabilities, 1 income and expense), the totals date when one is chosen, the
// caption of the page's total button, and which table rows are accounts (the
// others are group rows, printed bold).
struct TBalanceSheetSource
{
    TGridSnapshot HyouSisan;
    TGridSnapshot HyouFusai;
    int View = 0;
    bool SyukeiBi = false;
    QDate GaiyoSimeBi;
    QString AllGakuCaption;
    std::function<bool(bool left, int tableRow)> IsAccountRow;
};

// The household balance sheet ("わが家のバランスシート"): the left table
// (assets, or income) and the right one (liabilities, or expense) side by side,
// each with its head, its rows and its totals at the bottom; in the asset view
// the right side goes on with the household's own capital and its ratio. Thirty
// rows a side a page: a book of more accounts goes on to further pages, each
// under the title and the sides' heads.
class TFrameLrpSisanGaiyo
{
public:
    TFrameLrpSisanGaiyo();

    TLightRep LightRep;
    TLRLayoutPanel *LRLyoPnlTitle = nullptr;
    TLRItem *ItTitle = nullptr;
    TLRLayoutPanel *LRLyoPnlBottom = nullptr;
    TLRItem *ItemDate = nullptr;
    TLRLayoutPanel *LRLyoPnlMain = nullptr;
    TLRGridPanel *LRGridPnlIri = nullptr;
    TLRGridPanel *LRGridPnlDeru = nullptr;
    TLRItem *LRIriYosan_0 = nullptr, *LRIriYosan_1 = nullptr;
    TLRItem *LRDeruYosan_0 = nullptr, *LRDeruYosan_1 = nullptr;

    static constexpr int RowsPerPage = 30;

    void SetSource(const TBalanceSheetSource &source);
    // The rows each side prints: the head, the table's rows and its totals,
    // and on the right of the asset view the capital's five rows.
    static QPair<int, int> SideRows(int assetRows, int liabilityRows, int view);
    // The pages of the longer side.
    int ComputePageCount() const;
    void PositionPage(int page) { m_pages.setPage(page); }
    // The capital ratio text: "---" for totals adding up to zero.
    static QString RatioText(Currency assets, Currency liabilities);
    // The pages onto the device; false with the reason without tables.
    bool Print(QPagedPaintDevice &device, QString *why = nullptr);
    bool PrintToPdf(const QString &file, QString *why = nullptr);

private:
    void printRow(bool left, int r, TPrintStatus &status);
    TBalanceSheetSource m_source;
    // The head of each side ("資産の部") heads every page.
    TReportRowPages m_pages{1, RowsPerPage};
};

#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "printing/ReportEngine.h"
#include "printing/ReportItems.h"

class QAbstractItemModel;
class QPagedPaintDevice;
class QTableView;
struct THimokuCaches;
struct TListPrint;

// Any table of the program (a data grid or another table view) as a paged
// report, without a report designed for it: one report column per visible
// column in the order shown, one row per record, a title band, the column
// heads, an optional carry row bringing the balance of the previous page
// forward ("前ページより繰越"), and a footer with the print date, the page
// number and the title again. Dates print once per run of equal dates and
// again at the top of every page, Sundays and holidays in red, Saturdays in
// blue; negative amounts in red.
class TFrameAutoLightRep
{
public:
    // What a report column shows: the kind decides the colours.
    enum ColumnKind { ckText, ckDate, ckAmount };

    // `caches` gives the holidays the dates are coloured by; kept for the
    // report's life.
    explicit TFrameAutoLightRep(const THimokuCaches &caches);
    ~TFrameAutoLightRep();

    TLightRep LightRep;
    TLRLayoutPanel *LRLyoPnlTitle = nullptr;
    TLRLayoutPanel *LRLyoPnlMain = nullptr;
    TLRGridPanel *LRGridPanel = nullptr;
    TLRLayoutPanel *LRLyoPnlColumHead = nullptr;
    TLRLayoutPanel *LRLyoPnlGridTop = nullptr;
    TLRLayoutPanel *LRLyoPnlFooter = nullptr;
    TLRItem *ItTitle = nullptr;
    TLRItem *ItNenGetudo = nullptr;
    TLRItem *ItKikan = nullptr;
    TLRItem *ItSubTitle = nullptr;
    TLRItem *ItemDate = nullptr;
    TLRItem *ItemPage = nullptr;
    TLRItem *ItBottomTitle = nullptr;

    // The model columns whose value is carried to the next page and in whose
    // report column the carry label stands; the carry row exists when both are
    // set (before SetDBGrid).
    int BalanceField = -1;
    int CarryLabelField = -1;
    int PageCount = -1;
    int RowsPrinted = 0;
    QString LastDateText;
    bool AutoWidth = true;
    int ItemHMargin = 2;
    QColor ItemLineColor = QColor(0xFD, 0x99, 0x99);
    QList<TLRItem *> HeadItems, CarryItems;
    QList<TLRDBItem *> DataItems;
    QList<ColumnKind> Kinds;

    // Takes the list's columns and lays out; its model must outlive the report.
    void SetList(const TListPrint &list);
    // The list the view shows now (ListPrintOf).
    void SetDBGrid(QTableView *grid);
    // Rows per page, band heights, item places and widths; again after a paper change.
    void Layout();
    // The cursor over the grid's records; the pages move it.
    TReportCursor &DataSet() { return m_cursor; }
    int RecordCount() const { return m_cursor.recordCount(); }
    // Records per page after Layout.
    int RowsPerPage() const { return LRGridPanel->RowCount(); }
    // Sets PageCount from the records and the rows per page.
    int ComputePageCount();
    // Moves the cursor to the first record of the page.
    void PositionPage(int page);
    // Every page onto the device; false with the reason when there is nothing to print.
    bool Print(QPagedPaintDevice &device, QString *why = nullptr);
    // Every page into a PDF file whose text reads back as printed.
    bool PrintToPdf(const QString &file, QString *why = nullptr);

private:
    void AddColumn(const QString &caption, int width, int column, Qt::Alignment alignment, ColumnKind kind);
    void ApplyLineStyle();
    void ItemGetText(TLRItem *sender, QString &text);
    int fontHeight() const { return m_fontHeight; }

    TReportCursor m_cursor;
    const THimokuCaches &m_caches;
    int m_fontHeight = 12;
};

// A list as the grid report prints it: the model whose rows it shows, read as
// the report pages through them and never copied (a journal of many years is
// one model), and the columns the list showed, in the order shown, each with
// its heading, its width on the screen, its model column, its alignment and
// what it holds; the list's font height and the model row that is no line.
struct TListPrint
{
    struct Column
    {
        QString caption;
        int width = 0;
        int modelColumn = -1;
        Qt::Alignment alignment = Qt::AlignLeft;
        TFrameAutoLightRep::ColumnKind kind = TFrameAutoLightRep::ckText;
    };
    const QAbstractItemModel *model = nullptr;
    QList<Column> columns;
    int fontHeight = 12;   // pixels at 96 per inch
    int skipRow = -1;      // a blank new-entry row, or -1
    // Keeps the list still (true) while the report reads its model, and lets
    // it go (false): a line edited or re-sorted mid-print would shift the rows
    // under the pages.
    std::function<void(bool still)> holdStill;
};

// The list a view shows now, its model's rows all fetched first: a data grid by
// its own column list (a column whose field the data set lacks is left out),
// another view by its header's visible sections.
TListPrint ListPrintOf(QTableView &view);

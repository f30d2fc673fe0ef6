#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QColor>

#include "controls/GridSnapshot.h"
#include "printing/PrintPreView.h"

class TFormPrintPreViewHyou;

using TCalcRowHeightEvent = std::function<void(TFormPrintPreViewHyou *sender, int &rowHeight, int &fontHeight)>;

// The print of a page's money tables: up to four tables, each limited to a
// column range, stacked under a two-line header (title, subtitle and the print
// date). The widest table fills the body's width. While the rows fit the body's
// height at a readable size (MinimumPrintPoints and up) they fill one sheet,
// within the font's limits; a book with more categories or accounts than that
// has its rows carried on to further sheets at the print font's size, each
// sheet under the header and each table going on under its column titles
// again. Split in column halves (SetColumnPages(2)) the first half and the
// second of the same rows come on consecutive sheets, all at one scale. A
// single table with more columns than the sheet's width takes at the rows'
// type size (many accounts side by side) has its columns carried on to
// further sheets in the same way, its first column (the row titles) on each.
class TFormPrintPreViewHyou : public TFormPrintPreView
{
    Q_OBJECT
public:
    explicit TFormPrintPreViewHyou(TMyRegistryIniFile *reg, QWidget *parent = nullptr);
    ~TFormPrintPreViewHyou() override;

    void SetHyouTitle(const QString &text) { m_title = text; }
    void SetSubTitle(const QString &text) { m_subTitle = text; }
    QString hyouTitle() const { return m_title; }
    // The tables as their page showed them when it printed; a slot left unset
    // prints nothing, and the slots after it neither.
    void SetGrid1(TGridSnapshot grid, int first, int last) { setSlot(0, std::move(grid), first, last); }
    void SetGrid2(TGridSnapshot grid, int first, int last) { setSlot(1, std::move(grid), first, last); }
    void SetGrid3(TGridSnapshot grid, int first, int last) { setSlot(2, std::move(grid), first, last); }
    void SetGrid4(TGridSnapshot grid, int first, int last) { setSlot(3, std::move(grid), first, last); }
    void SetOnCalcRowHeight(TCalcRowHeightEvent event) { OnCalcRowHeight = std::move(event); }
    // 1: each table's whole column range on a sheet; 2: the columns split in
    // halves, on two sheets side by side.
    void SetColumnPages(int pages) { m_columnPages = qBound(1, pages, 2); }
    int ColumnPages() const { return m_columnPages; }

    // The smallest type the tables are printed in: rows that would need
    // smaller type to fit one sheet go on over more sheets instead.
    static constexpr double MinimumPrintPoints = 6.0;

    QColor EvenRowColor{0xF0, 0xF0, 0xF0};
    QColor CellLineColor{0x80, 0x80, 0xC0};
    QColor FrameLineColor{0x00, 0x00, 0x80};
    double TopRatio = 0;
    // The lower band of a journal page's monthly table leaves out column 1
    // (the month's total), which the upper band shows.
    bool LowerBandSkipsColumn1 = false;
    // The slots are bands of one table (its column ranges, as the journal
    // pages print their month): carried over sheets, every sheet shows the
    // same rows in each band, not the upper band's rows first and the lower
    // band's after them.
    bool BandsShareRows = false;
    TCalcRowHeightEvent OnCalcRowHeight;

    int RowHeight = 0;
    int FontHeight = 0;

    void DrawPage(QPainter &canvas) override;
    void DrawPreview() override;
    virtual void DrawHyouHeader(QPainter &canvas);
    void PageSeteiClick() override;

    // The column range of a slot for split mode 0 (all), 1 (first half) or 2.
    void SplitColumnRange(int slot, int mode, int first, int last, int &start, int &end) const;
    int ColumnsWidth(int slot, int start, int end) const;
    int TableRowUnits(int slot, int extra) const;

protected:
    void prepareShow() override;

private:
    struct Slot
    {
        TGridSnapshot grid;
        bool used = false;
        int first = 0;
        int last = 0;
    };
    // [column][row]: 0 left, 1 right, 2 centre, 3 not printed.
    using TAlignArray = std::vector<std::vector<unsigned char>>;
    // One run of a table's rows on a sheet.
    struct Stretch
    {
        int slot = 0;
        int first = 0, last = -1;    // rows drawn; on a table's first sheet its fixed rows are among them
        bool titlesAgain = false;    // going on from a sheet before: the fixed rows come first
        bool gapAbove = false;       // the blank row left between two tables
    };
    // The columns of each slot on one sheet of a row run.
    struct ColumnPage
    {
        int starts[4] = {0, 0, 0, 0};
        int ends[4] = {-1, -1, -1, -1};
    };
    // How the tables go onto paper, worked out in printer pixels (scale 1), so
    // that the preview and the printer break the rows and columns in the same
    // places.
    struct Layout
    {
        bool oneSheet = true;        // rows and font fitted to the body as ever
        int rowHeight = 0;           // of the sheets' rows, after OnCalcRowHeight
        int fontHeight = 0;
        int marginRowHeight = 0;     // the row height the cell margins follow
        std::vector<std::vector<Stretch>> sheets;
        // Each run of rows goes over these in turn; every page of a print
        // shares one scale, that of the widest (width, in the grid's units).
        std::vector<ColumnPage> columnPages;
        int width = 0;
    };

    void setSlot(int i, TGridSnapshot grid, int first, int last);
    Layout layOut();
    // The rows over sheets of room printer pixels at rows rh high.
    void layOutInTurn(Layout &layout, double room, int rh) const;
    void layOutSideBySide(Layout &layout, double room, int rh) const;
    // Every row of every table on one sheet.
    Layout oneSheet() const;
    // The column pages at the type of fontHeight printer pixels, cells kept
    // clear of their lines as the rows of marginRowHeight keep them.
    void layOutColumns(Layout &layout, int fontHeight, int marginRowHeight) const;
    // The single table's columns first..last in runs that each fit room
    // (in the grid's units) beside its first column.
    std::vector<std::pair<int, int>> columnRuns(int first, int last, double room) const;
    void DrawTablePage(QPainter &canvas, const Layout &layout);
    TAlignArray BuildAlignArray(const TGridSnapshot &grid, int start, int end) const;
    void DrawGridTable(QPainter &canvas, const TGridSnapshot &grid, const TAlignArray &align, bool stackCaptions,
                       const std::vector<int> &rows);
    void DrawCellText(QPainter &canvas, const QRect &rect, const QString &text, int hAlign, int vAlign);
    void chooseFont();

    Slot m_slots[4];
    int m_columnPages = 1;
    QString m_title;
    QString m_subTitle;
    int m_marginX = 0;
    int m_marginY = 0;
    double m_scaleX = 1.0;
    double m_y = 0;
};

/*
 * Prints up to four grid snapshots, read from slot 0 up to the first unused slot, as a titled
 * table. layOut works in printer pixels: it first shrinks rows to fit every table on one sheet,
 * and when the font would drop below a floor it breaks the rows over sheets at the print font's
 * size, either table after table or with all bands sharing rows. layOutColumns splits the columns
 * into column pages, by m_columnPages or by width for a lone table. Pages are sheets times column
 * pages; DrawTablePage maps a page back to both and draws at the target's scale.
 */
#include "printing/PrintPreViewHyou.h"

#include <cmath>

#include <QDate>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QPainter>

#include "engine/MyRegistryIniFile.h"
#include "printing/PageSetDlg.h"
#include "printing/PdfDocument.h"
#include "printing/PrintForm.h"

using namespace Qt::StringLiterals;

TFormPrintPreViewHyou::TFormPrintPreViewHyou(TMyRegistryIniFile *reg, QWidget *parent)
    : TFormPrintPreView(reg, parent)
{
    NeedPageCount = false;
    SetPaperOrientation(nkOrLandScape);
    FontEdit1->setVisible(true);
    // The font action is shown only here; a chosen font is stored and the tables laid out again.
    connect(FontEdit1, &QAction::triggered, this, [this] { chooseFont(); });
}

TFormPrintPreViewHyou::~TFormPrintPreViewHyou() = default;

void TFormPrintPreViewHyou::setSlot(int i, TGridSnapshot grid, int first, int last)
{
    // A slot holds a table snapshot and the column range first..last to print; the layout stops at
    // the first unused slot, so slots are filled from 0 up.
    m_slots[i] = Slot{std::move(grid), true, first, last};
}

void TFormPrintPreViewHyou::prepareShow()
{
    // Defaults go in only while the section is empty: paper 9, header on, margins 10/20/10/10, an
    // 8 header, no footer, landscape.
    if (m_reg && m_reg->SectionKeyCount(SaveSection) == 0)
        SavePageSettings(9, true, 10, 20, 10, 10, 8, 0, false, false);
    QColor color = Qt::black;
    // The stored font replaces PrintFont; the colour read with it is not kept.
    LoadFontFromRegistry(m_reg, SaveSection, PrintFont, color);
}

void TFormPrintPreViewHyou::chooseFont()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, PrintFont, this, u"フォントの選択"_s);
    // Cancelling leaves font and store untouched; an accepted font is stored before it is applied,
    // and the redraw lays the tables out again.
    if (!ok)
        return;
    SaveFontToRegistry(m_reg, SaveSection, chosen, Qt::black);
    PrintFont = chosen;
    Redraw();
}

void TFormPrintPreViewHyou::PageSeteiClick()
{
    TPageSetDlg dialog(this);
    dialog.GrpBoxFooter->setVisible(false);
    dialog.SetPreview(this);
    dialog.exec();
}

void TFormPrintPreViewHyou::DrawPage(QPainter &canvas)
{
    const Layout layout = layOut();
    if (Printing) {
        // Pages past the layout's count are not printed even when EndPage asks for them; a new
        // sheet is started between pages but not after the last.
        const int last = qMin(EndPage, int(layout.sheets.size() * layout.columnPages.size()));
        for (int page = StartPage; page <= last; ++page) {
            // May throw EAbort when the user cancelled, ending the run between pages.
            PrintProgressStep(page);
            DrawingPage = page;
            DrawTablePage(canvas, layout);
            if (page < last)
                NkPrinter().NewPage();
        }
        return;
    }
    DrawTablePage(canvas, layout);
}

void TFormPrintPreViewHyou::DrawPreview()
{
    // The sheets follow the paper, the margins and the font: counted again
    // whenever the preview is drawn anew.
    if (!Printing && m_slots[0].used) {
        const Layout layout = layOut();
        const int pages = int(layout.sheets.size() * layout.columnPages.size());
        if (pages != PageCount) {
            SetPageCount(pages);
            // The current page is kept in range: with 5 pages shrinking to 3, page 5 becomes page
            // 3.
            CurrentPage = DrawingPage = qBound(1, CurrentPage, pages);
            ShowPageCaption(Title, CurrentPage, PageCount);
        }
    }
    TFormPrintPreView::DrawPreview();
}

TFormPrintPreViewHyou::Layout TFormPrintPreViewHyou::oneSheet() const
{
    Layout layout;
    layout.sheets.emplace_back();
    // Every used table in order and whole, each after a one-row gap except the first.
    for (int i = 0; i < 4 && m_slots[i].used; ++i)
        layout.sheets.back().push_back(Stretch{i, 0, m_slots[i].grid.rows - 1, false, i > 0});
    return layout;
}

TFormPrintPreViewHyou::Layout TFormPrintPreViewHyou::layOut()
{
    Layout layout = oneSheet();
    // Called with no font height, layOutColumns gives the plain column pages without any split by
    // width.
    layOutColumns(layout, 0, 0);
    if (!m_slots[0].used)
        return layout;
    // The body as the printer has it.
    const qint64 bodyHeight = qint64(ViewHeight) - (HeaderOn ? HeaderHeight : 0) - (FooterOn ? FooterHeight : 0);
    // Room for rows in printer pixels: the body less 2 pixels of frame and the top band of
    // TopRatio of the page height.
    const double room = bodyHeight - 2 - PageHeight * TopRatio;
    // The minimum font size in printer pixels: at 600 dpi each point is 600/72 ≈ 8.33 pixels,
    // rounded up.
    const int floor = int(std::ceil(MinimumPrintPoints * NkPrinter().GetPixelsPerInch().y() / 72.0));
    // Row units of all tables: a two-line row counts 2, and each table after the first adds 1 for
    // the blank row above it.
    const int U = TableRowUnits(0, 0) + TableRowUnits(1, 1) + TableRowUnits(2, 1) + TableRowUnits(3, 1);
    if (U <= 0)
        return layout;

    // One sheet, as the rows and the font fit it.
    int rowHeight = int(std::nearbyint(room / U));
    int fontHeight = FontHeightAt(PrintFont, 1);
    // The font is held to 85% of the row and the row to 120% of the font: with room 4000 and U 50
    // the row is 80, a 100-pixel font becomes 68 and the row stays 80, while a 40-pixel font cuts
    // the row to 48.
    if (fontHeight > rowHeight * 0.85)
        fontHeight = int(std::trunc(rowHeight * 0.85));
    if (rowHeight > fontHeight * 1.2)
        rowHeight = int(std::trunc(fontHeight * 1.2));
    // Kept before the hook: the cell margins follow the fitted row, as DrawTablePage derives them
    // before its own hook call.
    const int fittedRowHeight = rowHeight;
    if (OnCalcRowHeight)
        OnCalcRowHeight(this, rowHeight, fontHeight);
    // Rounding gives each row up to half a pixel more than its share.
    if (fontHeight >= floor && qint64(rowHeight) * U <= room + U) {
        layOutColumns(layout, fontHeight, fittedRowHeight);
        return layout;
    }

    // Over sheets, at the print font's size and never below the floor.
    layout.oneSheet = false;
    // A font below the floor is raised to it, so the print breaks over sheets rather than
    // shrinking further.
    layout.fontHeight = qMax(floor, FontHeightAt(PrintFont, 1));
    layout.rowHeight = qMax(1, int(std::trunc(layout.fontHeight * 1.2)));
    // marginRowHeight keeps the row as it was before the hook, for the cell margins; rowHeight
    // takes what the hook makes of it, for the rows themselves.
    layout.marginRowHeight = layout.rowHeight;
    if (OnCalcRowHeight)
        OnCalcRowHeight(this, layout.rowHeight, layout.fontHeight);
    const int rh = qMax(1, layout.rowHeight);
    // The whole sheet from oneSheet is dropped; the breakers fill from one empty sheet.
    layout.sheets.assign(1, {});
    if (BandsShareRows)
        layOutSideBySide(layout, room, rh);
    else
        layOutInTurn(layout, room, rh);
    layOutColumns(layout, layout.fontHeight, layout.marginRowHeight);
    return layout;
}

void TFormPrintPreViewHyou::layOutColumns(Layout &layout, int fontHeight, int marginRowHeight) const
{
    layout.columnPages.clear();
    // With more than one column page, SplitColumnRange gives each page its part of every slot's
    // range by the page's number; otherwise the single page carries the slots' whole ranges.
    for (int half = 1; half <= m_columnPages; ++half) {
        ColumnPage page;
        for (int i = 0; i < 4; ++i) {
            if (m_columnPages <= 1) {
                page.starts[i] = m_slots[i].first;
                page.ends[i] = m_slots[i].last;
            } else {
                SplitColumnRange(i, half, m_slots[i].first, m_slots[i].last, page.starts[i], page.ends[i]);
            }
        }
        layout.columnPages.push_back(page);
    }
    const auto widest = [this, &layout] {
        int width = 0;
        for (const ColumnPage &page : layout.columnPages)
            for (int i = 0; i < 4; ++i)
                width = qMax(width, ColumnsWidth(i, page.starts[i], page.ends[i]));
        return width;
    };
    // The widest page's width in grid units, shared by every column page so that all of them draw
    // at one scale.
    layout.width = widest();
    // Bands of one table (a journal page's month) share the sheet's width
    // already; a single table is what may grow wider than a sheet.
    if (fontHeight <= 0 || !m_slots[0].used || m_slots[1].used || layout.width <= 0)
        return;
    const Slot &slot = m_slots[0];
    const TGridSnapshot &grid = slot.grid;
    QFont font = PrintedFace(PrintFont);
    font.setPixelSize(fontHeight);
    const QFontMetricsF metrics(font);
    // As the cells are drawn: clear of the table's frame on both sides.
    const int marginX = qMax(int(std::trunc(marginRowHeight * 0.1)), qMax(1, fontHeight / 10) / 2 + 1);
    // The scale at which every column holds its widest text at the rows' type.
    // The first column (the row titles) is on every sheet beside the range.
    std::vector<int> printed{0};
    for (int c = qMax(1, slot.first); c <= slot.last && c < grid.cols; ++c)
        printed.push_back(c);
    // scale turns grid widths into printer pixels: the largest ratio of a column's needed width
    // (text, both margins, 2 pixels of lines) to its grid width. A 64-unit column whose widest
    // text is 150 pixels with margin 10 needs (150 + 20 + 2) / 64 ≈ 2.69.
    double scale = 0;
    for (const int c : printed) {
        if (grid.colWidth(c) <= 0)
            continue;
        qreal text = 0;
        for (int r = 0; r < grid.rows; ++r) {
            const TGridSnapshot::Cell &cell = grid.cell(c, r);
            text = qMax(text, metrics.horizontalAdvance(cell.shown));
            if (grid.stack)
                text = qMax(text, metrics.horizontalAdvance(cell.stack));
        }
        scale = qMax(scale, (std::ceil(text) + 2 * marginX + 2) / grid.colWidth(c));
    }
    const double room = ViewWidth - 2;
    // If the whole width at that scale fits the view less 2 frame pixels, the column pages stay as
    // they are.
    if (scale <= 0 || layout.width * scale <= room)
        return;
    std::vector<ColumnPage> pages;
    for (const ColumnPage &base : layout.columnPages) {
        // Only slot 0's range is cut, into runs of room / scale grid units: 1998 pixels of room at
        // scale 2.69 gives about 743 units a run.
        for (const auto &[start, end] : columnRuns(base.starts[0], base.ends[0], room / scale)) {
            ColumnPage page = base;
            page.starts[0] = start;
            page.ends[0] = end;
            pages.push_back(page);
        }
    }
    layout.columnPages = std::move(pages);
    layout.width = widest();
}

std::vector<std::pair<int, int>> TFormPrintPreViewHyou::columnRuns(int first, int last, double room) const
{
    const TGridSnapshot &grid = m_slots[0].grid;
    std::vector<std::pair<int, int>> runs;
    int start = first;
    // Each run pays 2 for its frame and, unless it begins at column 0, the row-title column
    // repeated beside it. Example: room 400, a title column of 50 and columns 1–5 of 100 each give
    // runs 1–2, 3–4 and 5.
    double width = 2 + (first > 0 ? grid.colWidth(0) : 0);
    for (int c = first; c <= last; ++c) {
        const int w = grid.colWidth(c);
        // Every run takes at least one column, however wide.
        if (c > start && width + w > room) {
            runs.emplace_back(start, c - 1);
            start = c;
            width = 2 + grid.colWidth(0);
        }
        width += w;
    }
    runs.emplace_back(start, last);
    return runs;
}

namespace {

int rowHeightOf(const TGridSnapshot &grid, int r, int rh)
{
    // A row that shows a second line takes two row heights.
    return grid.rowStack[size_t(r)] ? 2 * rh : rh;
}

} // namespace

void TFormPrintPreViewHyou::layOutInTurn(Layout &layout, double room, int rh) const
{
    // The first table's fixed rows are the column titles of them all: a
    // sheet that goes on with a later table starts with them.
    const TGridSnapshot &top = m_slots[0].grid;
    // Slot 0's title rows head every later sheet that carries on with a later table.
    const int headRows = qMin(top.fixedRows, top.rows);
    double headHeight = 0;
    for (int r = 0; r < headRows; ++r)
        headHeight += rowHeightOf(top, r, rh);
    const auto newSheet = [&](int slot) {
        layout.sheets.emplace_back();
        // A sheet continuing slot 0 gets no extra head, since slot 0's own break repeats its
        // titles through titlesAgain.
        if (slot == 0 || headRows == 0)
            return 0.0;
        layout.sheets.back().push_back(Stretch{0, 0, headRows - 1, false, false});
        return headHeight;
    };
    double y = 0;
    for (int i = 0; i < 4 && m_slots[i].used; ++i) {
        const TGridSnapshot &grid = m_slots[i].grid;
        const int fixed = qMin(grid.fixedRows, grid.rows);
        double titles = 0;
        for (int r = 0; r < fixed; ++r)
            titles += rowHeightOf(grid, r, rh);
        // A table starts where its titles and its first row fit together.
        const double firstRow = fixed < grid.rows ? rowHeightOf(grid, fixed, rh) : 0;
        // A later table sits one blank row below the one before it, unless it moves to a fresh
        // sheet, whose top needs no gap.
        bool gap = y > 0;
        if (y > 0 && y + rh + titles + firstRow > room) {
            y = newSheet(i);
            gap = false;
        }
        if (gap)
            y += rh;
        // A run starts at row 0, so the table's own titles come first; a last of -1 keeps it empty
        // until a row is taken.
        Stretch run{i, 0, -1, false, gap};
        int bodyRows = 0;
        for (int r = 0; r < grid.rows; ++r) {
            const int h = rowHeightOf(grid, r, rh);
            // Every sheet takes at least one row, however tall.
            if (r >= fixed && bodyRows > 0 && y + h > room) {
                layout.sheets.back().push_back(run);
                // The new sheet holds the head rows (for a later table), then this table's titles
                // again, then the row that did not fit.
                y = newSheet(i) + titles;
                run = Stretch{i, r, r - 1, fixed > 0, false};
                bodyRows = 0;
            }
            run.last = r;
            y += h;
            if (r >= fixed)
                ++bodyRows;
        }
        layout.sheets.back().push_back(run);
    }
}

void TFormPrintPreViewHyou::layOutSideBySide(Layout &layout, double room, int rh) const
{
    // Every band holds the same rows: a sheet takes as many as fit in each
    // band under its titles, with a blank row between the bands.
    const TGridSnapshot &grid = m_slots[0].grid;
    int bands = 0;
    // Bands are the used slots counted from 0; rows are measured in slot 0's grid, and every band
    // takes the same row range.
    while (bands < 4 && m_slots[bands].used)
        ++bands;
    const int fixed = qMin(grid.fixedRows, grid.rows);
    double titles = 0;
    for (int r = 0; r < fixed; ++r)
        titles += rowHeightOf(grid, r, rh);
    // Each band gets an equal share of the room left after the blank rows between bands: room
    // 3000, three bands and rh 50 give (3000 − 100) / 3 ≈ 967 a band.
    const double perBand = (room - (bands - 1) * rh) / bands;
    const auto closeSheet = [&](int first, int last, bool again) {
        for (int i = 0; i < bands; ++i)
            layout.sheets.back().push_back(Stretch{i, first, last, again, i > 0});
    };
    int first = 0;
    bool again = false;
    // The first sheet's range starts at row 0 and so holds the titles; later sheets repeat them
    // through again.
    double y = titles;
    int bodyRows = 0;
    for (int r = fixed; r < grid.rows; ++r) {
        const int h = rowHeightOf(grid, r, rh);
        if (bodyRows > 0 && y + h > perBand) {
            closeSheet(first, r - 1, again);
            layout.sheets.emplace_back();
            first = r;
            again = fixed > 0;
            y = titles;
            bodyRows = 0;
        }
        y += h;
        ++bodyRows;
    }
    // The last sheet takes the rows that remain; a grid of title rows only yields one sheet of
    // them.
    closeSheet(first, grid.rows - 1, again);
}

void TFormPrintPreViewHyou::SplitColumnRange(int slot, int mode, int first, int last, int &start, int &end) const
{
    // Every slot is split from slot 0's fixed columns; the second half takes the extra column of
    // an odd count, and a mode other than 1 or 2 keeps the whole range. Example: columns 0–9 with
    // one fixed column split as 0–4 and 5–9; columns 3–9 as 3–5 and 6–9.
    const int F = m_slots[0].used ? m_slots[0].grid.fixedCols : 0;
    start = first;
    end = last;
    if (mode == 1) {
        end = first >= F ? first + (last - first + 1) / 2 - 1 : F + (last - F + 1) / 2 - 1;
    } else if (mode == 2) {
        start = first >= F ? first + (last - first + 1) / 2 : F + (last - F + 1) / 2;
    }
}

int TFormPrintPreViewHyou::ColumnsWidth(int slot, int start, int end) const
{
    if (!m_slots[slot].used)
        return 0;
    const TGridSnapshot &grid = m_slots[slot].grid;
    // 2 for the frame's lines, and the row-title column added when the range starts past it, as it
    // is drawn beside every column page.
    int width = 2;
    for (int c = start; c <= end; ++c)
        width += grid.colWidth(c);
    if (start > 0)
        width += grid.colWidth(0);
    return width;
}

int TFormPrintPreViewHyou::TableRowUnits(int slot, int extra) const
{
    if (!m_slots[slot].used)
        return 0;
    // extra counts the blank row set above a later table.
    int units = extra;
    for (const bool twoLines : m_slots[slot].grid.rowStack)
        units += twoLines ? 2 : 1;
    return units;
}

void TFormPrintPreViewHyou::DrawTablePage(QPainter &canvas, const Layout &layout)
{
    // Only the screen sheet is painted white first; the printer's sheet is left as it is.
    if (!Printing)
        canvas.fillRect(QRect(0, 0, ScaledPageWidth, ScaledPageHeight), Qt::white);
    if (!m_slots[0].used)
        return;
    DrawHyouHeader(canvas);
    canvas.setFont(PrintedFace(PrintFont));

    const int page = qMax(1, DrawingPage);
    const size_t across = qMax<size_t>(1, layout.columnPages.size());
    // Page numbers run across the column pages first: with 2 column pages, page 5 is sheet index
    // 2, column page 0.
    const size_t sheet = size_t(page - 1) / across;
    if (sheet >= layout.sheets.size() || layout.columnPages.empty())
        return;
    // The columns of the page being drawn; one reference width for all the
    // column pages of a print, so they share one scale.
    const ColumnPage &columns = layout.columnPages[size_t(page - 1) % across];
    const int *starts = columns.starts;
    const int *ends = columns.ends;
    const int W = layout.width;
    if (W <= 0)
        return;
    // Grid units to drawn pixels, from the body less its 2 frame pixels over the widest page, so
    // narrower column pages keep the same scale.
    m_scaleX = double(BodyWidth - 2) / W;
    if (layout.oneSheet) {
        const int U = TableRowUnits(0, 0) + TableRowUnits(1, 1) + TableRowUnits(2, 1) + TableRowUnits(3, 1);
        if (U <= 0)
            return;
        // The same fit as layOut's one-sheet case, done again at this device's scale so that
        // screen and paper keep one proportion.
        RowHeight = int(std::nearbyint((BodyHeight - 2 - ScaledPageHeight * TopRatio) / U));
        FontHeight = ScaledFontHeight(PrintFont);
        if (FontHeight > RowHeight * 0.85)
            FontHeight = int(std::trunc(RowHeight * 0.85));
        if (RowHeight > FontHeight * 1.2)
            RowHeight = int(std::trunc(FontHeight * 1.2));
    } else {
        // Cut, not rounded: the sheet's rows never come out taller than the
        // rows the printer's sheet was broken for.
        RowHeight = int(std::trunc(layout.marginRowHeight * Scale));
        FontHeight = int(std::trunc(layout.fontHeight * Scale));
    }
    // A body squeezed to nothing still draws readable-sized nothing, never a
    // negative font.
    RowHeight = qMax(1, RowHeight);
    FontHeight = qMax(1, FontHeight);
    // At least clear of the table's frame, whose pen is the widest.
    m_marginX = qMax(int(std::trunc(RowHeight * 0.1)), qMax(1, FontHeight / 10) / 2 + 1);
    // The vertical margin is 5% of the row.
    m_marginY = int(std::trunc(RowHeight * 0.05));
    // The hook sees the fitted values only for one sheet; a broken print went through it in
    // layOut, and here only its row height is scaled, after the margins took the row from before
    // the hook.
    if (layout.oneSheet) {
        if (OnCalcRowHeight)
            OnCalcRowHeight(this, RowHeight, FontHeight);
    } else {
        RowHeight = qMax(1, int(std::trunc(layout.rowHeight * Scale)));
    }
    // Tables start below the TopRatio band of the page; m_y then advances through every stretch
    // drawn.
    m_y = std::nearbyint(ScaledPageHeight * TopRatio + BodyTop + 1);

    for (const Stretch &run : layout.sheets[sheet]) {
        const TGridSnapshot &grid = m_slots[run.slot].grid;
        if (run.gapAbove)
            m_y += RowHeight;
        TAlignArray align = BuildAlignArray(grid, starts[run.slot], ends[run.slot]);
        // For the second band column 1 is blanked in every row, so it is skipped and takes no
        // width.
        if (run.slot == 1 && LowerBandSkipsColumn1 && align.size() > 1)
            std::fill(align[1].begin(), align[1].end(), 3);
        std::vector<int> rows;
        // A sheet that continues a table starts with its title rows.
        if (run.titlesAgain)
            for (int r = 0; r < qMin(grid.fixedRows, grid.rows); ++r)
                rows.push_back(r);
        for (int r = run.first; r <= run.last; ++r)
            rows.push_back(r);
        DrawGridTable(canvas, grid, align, run.slot == 1, rows);
    }
}

TFormPrintPreViewHyou::TAlignArray TFormPrintPreViewHyou::BuildAlignArray(const TGridSnapshot &grid, int start,
                                                                          int end) const
{
    const int cols = grid.cols, rows = grid.rows;
    // Code 3 marks a cell not drawn. Column 0 always shows with the cell's alignment; a column in
    // the range shows the cell's alignment when the cell has its own text and code 1 (right)
    // otherwise; every other column is skipped.
    TAlignArray align(size_t(cols), std::vector<unsigned char>(size_t(rows), 3));
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r) {
            if (c == 0 || (grid.cell(c, r).ownText && c >= start && c <= end))
                align[c][r] = static_cast<unsigned char>(grid.cell(c, r).alignment);
            else if (c >= start && c <= end)
                align[c][r] = 1;
        }
    }
    return align;
}

void TFormPrintPreViewHyou::DrawGridTable(QPainter &canvas, const TGridSnapshot &grid, const TAlignArray &align,
                                          bool lowerBand, const std::vector<int> &rows)
{
    // Cell lines are thinner than the frame: a sixteenth of the font height against a tenth.
    const int penWidth = qMax(1, FontHeight / 16);
    const double tableTop = m_y;
    const bool stack = grid.stack;
    double x = BodyLeft + 1;
    for (const int r : rows) {
        const int h = grid.rowStack[size_t(r)] ? 2 * RowHeight : RowHeight;
        x = BodyLeft + 1;
        for (int c = 0; c < grid.cols; ++c) {
            const int a = align[c][r];
            // A skipped cell takes no width, so the drawn columns close up.
            if (a == 3)
                continue;
            const double w = grid.colWidth(c) * m_scaleX;
            // Each cell ends one pixel before the next begins; the rectangle drawn one pixel
            // larger puts every line on the shared edge.
            const QRect rect(QPoint(int(std::trunc(x)), int(std::trunc(m_y))),
                             QPoint(int(std::trunc(x + w)) - 1, int(std::trunc(m_y + h)) - 1));
            // Shading follows the grid's row number, so a repeated title row keeps its colour on
            // every sheet.
            if (r % 2 == 0)
                canvas.fillRect(rect, EvenRowColor);
            const TGridSnapshot::Cell &cell = grid.cell(c, r);
            // In two-line tables the main text sits at the top and the second line right-aligned
            // at the bottom; the lower band's title column shows no second line.
            if (stack) {
                DrawCellText(canvas, rect, cell.shown, a, 0);
                if (!(lowerBand && c == 0))
                    DrawCellText(canvas, rect, cell.stack, 1, 2);
            } else {
                DrawCellText(canvas, rect, cell.shown, a, 1);
            }
            canvas.setPen(QPen(CellLineColor, penWidth));
            canvas.setBrush(Qt::NoBrush);
            canvas.drawRect(rect.adjusted(0, 0, 1, 1));
            x += w;
        }
        m_y += h;
    }
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(FrameLineColor, qMax(1, FontHeight / 10)));
    // The outer frame runs from the table's top to below the last row, out to where the last row's
    // cells ended.
    canvas.drawRect(QRect(QPoint(BodyLeft + 1, int(std::trunc(tableTop))),
                          QPoint(int(std::trunc(x)) + 1, int(std::trunc(m_y)) + 1)));
    int fixedWidth = 0;
    // A second frame closes off the fixed columns that are drawn in row 0.
    for (int c = 0; c < grid.fixedCols && c < grid.cols; ++c)
        if (grid.rows > 0 && align[c][0] != 3)
            fixedWidth += grid.colWidth(c);
    canvas.drawRect(QRect(QPoint(BodyLeft + 1, int(std::trunc(tableTop))),
                          QPoint(int(std::trunc(fixedWidth * m_scaleX)) + BodyLeft + 2, int(std::trunc(m_y)) + 1)));
}

void TFormPrintPreViewHyou::DrawCellText(QPainter &canvas, const QRect &rect, const QString &text, int hAlign,
                                         int vAlign)
{
    if (text.isEmpty())
        return;
    QFont font = canvas.font();
    font.setPixelSize(FontHeight);
    canvas.setFont(font);
    // The text keeps its margin from both lines of its cell, and a line is
    // never drawn over its strokes: a figure whose first stroke lay under the
    // cell's line would read wrong (8 as 3, a minus lost). A text too wide
    // for that room is drawn smaller until it fits, as measured; it is never
    // cut or wrapped.
    const qreal room = qMax(1, rect.width() - 2 * m_marginX);
    qreal textWidth = QFontMetricsF(font, canvas.device()).horizontalAdvance(text);
    for (int px = FontHeight; textWidth > room && px > 1;) {
        // Each pass shrinks in proportion to the overflow but by at least one pixel: with
        // FontHeight 40, room 100 and a text of 125 pixels, 32 is tried next.
        px = qMax(1, qMin(px - 1, int(px * room / textWidth)));
        font.setPixelSize(px);
        textWidth = QFontMetricsF(font, canvas.device()).horizontalAdvance(text);
    }
    canvas.setFont(font);
    const int width = int(std::ceil(textWidth));
    const int textHeight = canvas.fontMetrics().height();
    // hAlign 1 is right, 2 centred and anything else left; vAlign 0 is top, 1 centred and 2
    // bottom, each inside the margins.
    int x = rect.left() + m_marginX;
    if (hAlign == 1)
        x = rect.right() + 1 - m_marginX - width;
    else if (hAlign == 2)
        x = rect.left() + (rect.width() - width) / 2;
    int y = rect.top() + m_marginY;
    if (vAlign == 1)
        y = rect.top() + (rect.height() - textHeight) / 2;
    else if (vAlign == 2)
        y = rect.bottom() + 1 - m_marginY - textHeight;
    canvas.setPen(Qt::black);
    TextOut(canvas, x, y, text);
}

void TFormPrintPreViewHyou::DrawHyouHeader(QPainter &canvas)
{
    if (!HeaderOn)
        return;
    canvas.save();
    QFont font = PrintedFace(PrintFont);
    const int H = ScaledHeaderHeight;
    canvas.setPen(Qt::black);
    // The title takes half the header's height.
    font.setPixelSize(qMax(1, int(H * 0.5)));
    canvas.setFont(font);
    // Centred over the body (the body's left margin included); a title wider
    // than the body gets a smaller font rather than running off the sheet.
    int w = canvas.fontMetrics().horizontalAdvance(m_title);
    if (w > BodyWidth && w > 0) {
        // Shrunk in proportion: a 50-pixel title measuring 1200 over a 1000-pixel body is set at
        // 41 pixels.
        font.setPixelSize(qMax(1, int(qint64(font.pixelSize()) * BodyWidth / w)));
        canvas.setFont(font);
        w = canvas.fontMetrics().horizontalAdvance(m_title);
    }
    TextOut(canvas, BodyLeft + int((BodyWidth - w) / 2.0), ScaledViewTop, m_title);
    const int subHeight = qMax(1, int(H * 0.4));
    font.setPixelSize(subHeight);
    canvas.setFont(font);
    w = canvas.fontMetrics().horizontalAdvance(m_subTitle);
    // The subtitle, at 40% of the header's height, ends 8% of the header above the header's foot.
    TextOut(canvas, BodyLeft + int((BodyWidth - w) / 2.0), ScaledViewTop + H - subHeight - int(H * 0.08), m_subTitle);
    const QString date = PrintDateText();
    QFont nine = PrintFont;
    nine.setPointSize(9);
    // The date is 9 points at this scale, capped at a third of the header.
    const int dateHeight = qMax(1, qMin(int(H / 3.0), ScaledFontHeight(nine)));
    font.setPixelSize(dateHeight);
    canvas.setFont(font);
    w = canvas.fontMetrics().horizontalAdvance(date);
    // Right-aligned to the body with a gap of 5% of its own width.
    TextOut(canvas, BodyLeft + BodyWidth - int(w * 1.05), ScaledViewTop + H - dateHeight - int(H * 0.08), date);
    canvas.restore();
}

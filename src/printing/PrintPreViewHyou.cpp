#include "printing/PrintPreViewHyou.h"

#include <cmath>

#include <QDate>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QPainter>

#include "engine/MyRegistryIniFile.h"
#include "printing/PageSetDlg.h"
#include "printing/PdfDocument.h"

using namespace Qt::StringLiterals;

TFormPrintPreViewHyou::TFormPrintPreViewHyou(TMyRegistryIniFile *reg, QWidget *parent)
    : TFormPrintPreView(reg, parent)
{
    NeedPageCount = false;
    SetPaperOrientation(nkOrLandScape);
    FontEdit1->setVisible(true);
    connect(FontEdit1, &QAction::triggered, this, [this] { chooseFont(); });
}

TFormPrintPreViewHyou::~TFormPrintPreViewHyou() = default;

void TFormPrintPreViewHyou::setSlot(int i, TGridSnapshot grid, int first, int last)
{
    m_slots[i] = Slot{std::move(grid), true, first, last};
}

void TFormPrintPreViewHyou::prepareShow()
{
    if (m_reg && m_reg->SectionKeyCount(SaveSection) == 0)
        SavePageSettings(9, true, 10, 20, 10, 10, 8, 0, false, false);
    QColor color = Qt::black;
    LoadFontFromRegistry(m_reg, SaveSection, PrintFont, color);
}

void TFormPrintPreViewHyou::chooseFont()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, PrintFont, this, u"フォントの選択"_s);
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
    if (Printing) {
        for (int page = StartPage; page <= EndPage; ++page) {
            PrintProgressStep(page);
            DrawingPage = page;
            DrawTablePage(canvas);
            if (page < EndPage)
                NkPrinter().NewPage();
        }
        return;
    }
    DrawTablePage(canvas);
}

void TFormPrintPreViewHyou::SplitColumnRange(int slot, int mode, int first, int last, int &start, int &end) const
{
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
    int units = extra;
    for (const bool twoLines : m_slots[slot].grid.rowStack)
        units += twoLines ? 2 : 1;
    return units;
}

void TFormPrintPreViewHyou::DrawTablePage(QPainter &canvas)
{
    if (!Printing)
        canvas.fillRect(QRect(0, 0, ScaledPageWidth, ScaledPageHeight), Qt::white);
    if (!m_slots[0].used)
        return;
    DrawHyouHeader(canvas);
    canvas.setFont(PrintedFace(PrintFont));

    // Ranges per slot for the page being drawn; one reference width for both
    // pages of a split print, so they share one scale.
    int starts[4], ends[4];
    int W = 0;
    if (PageCount <= 1) {
        for (int i = 0; i < 4; ++i) {
            starts[i] = m_slots[i].first;
            ends[i] = m_slots[i].last;
            W = qMax(W, ColumnsWidth(i, starts[i], ends[i]));
        }
    } else {
        for (int mode = 1; mode <= 2; ++mode) {
            for (int i = 0; i < 4; ++i) {
                int s, e;
                SplitColumnRange(i, mode, m_slots[i].first, m_slots[i].last, s, e);
                W = qMax(W, ColumnsWidth(i, s, e));
                if (mode == qBound(1, DrawingPage, 2)) {
                    starts[i] = s;
                    ends[i] = e;
                }
            }
        }
    }
    if (W <= 0)
        return;
    m_scaleX = double(BodyWidth - 2) / W;
    const int U = TableRowUnits(0, 0) + TableRowUnits(1, 1) + TableRowUnits(2, 1) + TableRowUnits(3, 1);
    if (U <= 0)
        return;
    RowHeight = int(std::nearbyint((BodyHeight - 2 - ScaledPageHeight * TopRatio) / U));
    FontHeight = ScaledFontHeight(PrintFont);
    if (FontHeight > RowHeight * 0.85)
        FontHeight = int(std::trunc(RowHeight * 0.85));
    if (RowHeight > FontHeight * 1.2)
        RowHeight = int(std::trunc(FontHeight * 1.2));
    // A body squeezed to nothing still draws readable-sized nothing, never a
    // negative font.
    RowHeight = qMax(1, RowHeight);
    FontHeight = qMax(1, FontHeight);
    // At least clear of the table's frame, whose pen is the widest.
    m_marginX = qMax(int(std::trunc(RowHeight * 0.1)), qMax(1, FontHeight / 10) / 2 + 1);
    m_marginY = int(std::trunc(RowHeight * 0.05));
    if (OnCalcRowHeight)
        OnCalcRowHeight(this, RowHeight, FontHeight);
    m_y = std::nearbyint(ScaledPageHeight * TopRatio + BodyTop + 1);

    DrawGridTable(canvas, m_slots[0].grid, BuildAlignArray(m_slots[0].grid, starts[0], ends[0]), false);
    for (int i = 1; i < 4; ++i) {
        if (!m_slots[i].used)
            break;
        m_y += RowHeight;
        TAlignArray align = BuildAlignArray(m_slots[i].grid, starts[i], ends[i]);
        if (i == 1 && LowerBandSkipsColumn1 && align.size() > 1)
            std::fill(align[1].begin(), align[1].end(), 3);
        DrawGridTable(canvas, m_slots[i].grid, align, i == 1);
    }
}

TFormPrintPreViewHyou::TAlignArray TFormPrintPreViewHyou::BuildAlignArray(const TGridSnapshot &grid, int start,
                                                                          int end) const
{
    const int cols = grid.cols, rows = grid.rows;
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
                                          bool lowerBand)
{
    const int penWidth = qMax(1, FontHeight / 16);
    const double tableTop = m_y;
    const bool stack = grid.stack;
    double x = BodyLeft + 1;
    for (int r = 0; r < grid.rows; ++r) {
        const int h = grid.rowStack[size_t(r)] ? 2 * RowHeight : RowHeight;
        x = BodyLeft + 1;
        for (int c = 0; c < grid.cols; ++c) {
            const int a = align[c][r];
            if (a == 3)
                continue;
            const double w = grid.colWidth(c) * m_scaleX;
            const QRect rect(QPoint(int(std::trunc(x)), int(std::trunc(m_y))),
                             QPoint(int(std::trunc(x + w)) - 1, int(std::trunc(m_y + h)) - 1));
            if (r % 2 == 0)
                canvas.fillRect(rect, EvenRowColor);
            const TGridSnapshot::Cell &cell = grid.cell(c, r);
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
    canvas.drawRect(QRect(QPoint(BodyLeft + 1, int(std::trunc(tableTop))),
                          QPoint(int(std::trunc(x)) + 1, int(std::trunc(m_y)) + 1)));
    int fixedWidth = 0;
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
        px = qMax(1, qMin(px - 1, int(px * room / textWidth)));
        font.setPixelSize(px);
        textWidth = QFontMetricsF(font, canvas.device()).horizontalAdvance(text);
    }
    canvas.setFont(font);
    const int width = int(std::ceil(textWidth));
    const int textHeight = canvas.fontMetrics().height();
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
    font.setPixelSize(qMax(1, int(H * 0.5)));
    canvas.setFont(font);
    // Centred over the body (the body's left margin included); a title wider
    // than the body gets a smaller font rather than running off the sheet.
    int w = canvas.fontMetrics().horizontalAdvance(m_title);
    if (w > BodyWidth && w > 0) {
        font.setPixelSize(qMax(1, int(qint64(font.pixelSize()) * BodyWidth / w)));
        canvas.setFont(font);
        w = canvas.fontMetrics().horizontalAdvance(m_title);
    }
    TextOut(canvas, BodyLeft + int((BodyWidth - w) / 2.0), ScaledViewTop, m_title);
    const int subHeight = qMax(1, int(H * 0.4));
    font.setPixelSize(subHeight);
    canvas.setFont(font);
    w = canvas.fontMetrics().horizontalAdvance(m_subTitle);
    TextOut(canvas, BodyLeft + int((BodyWidth - w) / 2.0), ScaledViewTop + H - subHeight - int(H * 0.08), m_subTitle);
    const QString date = QDate::currentDate().toString(u"yyyy/MM/dd"_s) + u" 印刷"_s;
    QFont nine = PrintFont;
    nine.setPointSize(9);
    const int dateHeight = qMax(1, qMin(int(H / 3.0), ScaledFontHeight(nine)));
    font.setPixelSize(dateHeight);
    canvas.setFont(font);
    w = canvas.fontMetrics().horizontalAdvance(date);
    TextOut(canvas, BodyLeft + BodyWidth - int(w * 1.05), ScaledViewTop + H - dateHeight - int(H * 0.08), date);
    canvas.restore();
}

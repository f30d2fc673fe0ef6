/*
 * Paints the money grid cell by cell, choosing per cell between the base grid's saved-painter road
 * and a quick road that shares one painter state across cells. The base road is taken whenever an
 * owner painting callback is set. paintEvent takes the font metrics and amount glyphs once, and
 * paintCell draws the lines and then the cell. drawCell lays the background in the model's header
 * style and hands the content to drawCellContent, which places texts and amounts through drawText.
 * Quick-road amounts lying wholly inside their cell are gathered by pen colour and drawn together
 * in cellsPainted; the per-event fields are cleared after each paint event.
 */
#include "controls/CurrencyGrid.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include "controls/AmountGlyphs.h"
#include "controls/CellText.h"
#include "controls/ColorValue.h"
#include "controls/NumberText.h"

namespace {

// The light-grey outer edge drawn along the last column and the last row in the rounded and framed
// styles.
const QColor kSilver(0xC0, 0xC0, 0xC0);

void verticalGradient(QPainter &painter, const QRect &rect, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    painter.fillRect(rect, g);
}

void horizontalGradient(QPainter &painter, const QRect &rect, const QColor &left, const QColor &right)
{
    QLinearGradient g(rect.topLeft(), rect.topRight());
    g.setColorAt(0, left);
    g.setColorAt(1, right);
    painter.fillRect(rect, g);
}

// Lines in the cell's own pixel coordinates; right and bottom are exclusive, as
// the layout rules are written.
void hLine(QPainter &painter, const QColor &color, int x1, int x2, int y)
{
    // x1 10 and x2 15 fill pixels 10 to 14; an empty or reversed span draws nothing.
    if (x2 > x1)
        painter.fillRect(QRect(x1, y, x2 - x1, 1), color);
}

void vLine(QPainter &painter, const QColor &color, int x, int y1, int y2)
{
    if (y2 > y1)
        painter.fillRect(QRect(x, y1, 1, y2 - y1), color);
}

} // namespace

TCurrencyGrid::TCurrencyGrid(QWidget *parent)
    : TSoftStringGrid(new CurrencyGridModel, parent)
    , m_cmodel(static_cast<CurrencyGridModel *>(TSoftStringGrid::model()))
{
}

bool TCurrencyGrid::editingAllowed() const
{
    // The editing option alone does not open the editor: the page must allow it.
    return m_cmodel->allowEdit() && TSoftStringGrid::editingAllowed();
}

void TCurrencyGrid::editorMade(QLineEdit *editor)
{
    // Every key goes into the editor: full-width digits become the digits
    // they are, and a text that is no amount stays there for the page to
    // refuse with its reason when the typing ends, never dropped unsaid.
    editor->setValidator(new TPlainDigitsValidator(editor));
}

void TCurrencyGrid::paintEvent(QPaintEvent *event)
{
    // Taken before the base paints, so every quick-road cell in this event shares one metrics
    // object and one glyph set.
    m_paintMetrics.emplace(font());
    m_paintGlyphs = AmountGlyphs::forFont(font());
    m_painterHasOwnFont = false;
    TSoftStringGrid::paintEvent(event);
    // Cleared after painting: paintCell tests m_paintMetrics, so painting outside a paint event
    // falls to the base road, and leftover batches never carry into the next event.
    m_paintMetrics.reset();
    m_paintGlyphs = nullptr;
    m_glyphBatches.clear();
}

void TCurrencyGrid::cellsPainted(QPainter &painter)
{
    if (!m_paintGlyphs || m_glyphBatches.isEmpty())
        return;
    // Every batched amount was checked to lie inside its cell clip, so no clip is needed; one pen
    // per colour draws each batch in turn.
    painter.setClipping(false);
    for (auto it = m_glyphBatches.cbegin(); it != m_glyphBatches.cend(); ++it) {
        painter.setPen(QColor::fromRgba(it.key()));
        m_paintGlyphs->draw(painter, it.value());
    }
    m_glyphBatches.clear();
}

void TCurrencyGrid::paintCell(QPainter &painter, int col, int row, const QRect &rect, GridDrawState state)
{
    // Owners' painting events may draw anything anywhere and change any of the
    // painter's settings: their cells keep the clipped, saved painter.
    if (!m_paintMetrics || onBeforeDrawCellEX || onDrawCell || onDrawCellEX || onDrawText) {
        TSoftStringGrid::paintCell(painter, col, row, rect, state);
        return;
    }
    // The grid's own drawing stays inside the cell and its lines except for the
    // lines of the rounded and framed header styles and for texts too wide for
    // the cell; those set the clip themselves. Every cell sets the pen it uses.
    const int lw = model()->gridLineWidth();
    // Rect 0,0 80 by 20 with line width 1 gives a clip 81 by 21: the cell plus its right and
    // bottom lines.
    m_cellClip = rect.adjusted(0, 0, lw, lw);
    m_quickCell = true;
    drawGridLines(painter, col, row, rect);
    drawCell(painter, col, row, rect, state);
    m_quickCell = false;
}

void TCurrencyGrid::drawCell(QPainter &painter, int col, int row, const QRect &cellRect, GridDrawState state)
{
    m_cmodel->clearChanged(col, row);
    QRect rect = cellRect;
    // Starts from the grid's default-drawing setting; onBeforeDrawCellEX may clear it or move
    // rect, and the background still gets the original cellRect as well.
    bool background = defaultDrawing();
    if (onBeforeDrawCellEX)
        onBeforeDrawCellEX(painter, col, row, rect, background, state);
    if (!m_quickCell) {
        painter.setFont(font());
    } else if (!m_painterHasOwnFont) {
        painter.setFont(font());
        m_painterHasOwnFont = true;
    }
    GridCellColors colors = m_cmodel->cellColors(col, row, state);
    if (background) {
        // fsRect only fills rect and needs no clip; the clip is dropped right after, so the next
        // cell's drawing is not held to this one.
        const bool clip = m_quickCell && m_cmodel->fixCellStyle() != FixCellStyle::fsRect;
        if (clip)
            painter.setClipRect(m_cellClip);
        paintBackground(painter, col, row, cellRect, rect, state, colors);
        if (clip)
            painter.setClipping(false);
    }
    painter.setPen(colors.font);
    if (onDrawCell) {
        onDrawCell(painter, col, row, rect, state);
        return;
    }
    bool done = false;
    if (onDrawCellEX)
        onDrawCellEX(painter, col, row, rect, state, done);
    if (defaultDrawing() && !done)
        drawCellContent(painter, col, row, rect, state);
}

void TCurrencyGrid::paintBackground(QPainter &painter, int col, int row, const QRect &cellRect, const QRect &rect,
                                    GridDrawState state, GridCellColors &colors)
{
    const CurrencyGridModel &m = *m_cmodel;
    // R and B are exclusive: rect 10,20 80 by 18 gives R 90 and B 38, so the right line sits at x
    // 89 and runs from y 19, the line above, to 37.
    const int L = rect.x(), T = rect.y(), R = rect.x() + rect.width(), B = rect.y() + rect.height();
    const bool fixed = state.testFlag(GridDrawFlag::Fixed);
    const bool lastCol = col == m.colCount() - 1, lastRow = row == m.rowCount() - 1;
    const QColor rowColor = row % 2 ? m.rowOddColor() : m.rowEvenColor();

    switch (m.fixCellStyle()) {
    case FixCellStyle::fsRect:
        painter.fillRect(rect, colors.brush);
        return;

    case FixCellStyle::fsRoundRect:
        if (fixed) {
            // The extra pixel right and below covers the grid lines; cells with both col and row
            // above 0 take the alternating row colour there, the others m.color().
            painter.fillRect(rect.adjusted(0, 0, 1, 1), col > 0 && row > 0 ? rowColor : m.color());
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(kSilver);
            painter.setBrush(kSilver);
            // The silver rounded rect is the face's size shifted one pixel right and down: for L
            // 10 and R 90 both are 76 wide, at x 12 and x 11, and B - T - 3 high.
            painter.drawRoundedRect(QRectF(L + 2, T + 1, R - 1 - (L + 2) - 1, B - 1 - (T + 1) - 1), 4, 4);
            const QColor face = m.isHotTracked(col, row) ? m.hotTrackColor() : m.fixedColor();
            painter.setPen(face);
            painter.setBrush(face);
            painter.drawRoundedRect(QRectF(L + 1, T, R - 2 - (L + 1) - 1, B - 2 - T - 1), 4, 4);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.fillRect(rect, colors.brush);
            if (!lastCol)
                vLine(painter, colors.pen, R - 1, T - 1, B);
            if (!lastRow)
                hLine(painter, colors.pen, L, R, B - 1);
        }
        // In row 0 the edge starts at T + 4, leaving the rounded corner uncovered; likewise the
        // last row's edge starts at L + 4 in column 0.
        if (lastCol)
            vLine(painter, kSilver, R - 1, row == 0 ? T + 4 : T - 1, B);
        if (lastRow)
            hLine(painter, kSilver, col == 0 ? L + 4 : L, R, B - 1);
        return;

    case FixCellStyle::fsFrame:
        if (fixed) {
            if (rect != cellRect)
                painter.fillRect(cellRect.adjusted(0, 0, 1, 1), m.color());
            // A row header lights only in the unselectable columns and only for the current or the
            // hot row; byCol does the same for column headers.
            const bool byRow = m.rowHotTrack() && col < m.noSelectCols() && (row == m.row() || row == m.hotRow());
            const bool byCol = m.colHotTrack() && row < m.noSelectRows() && (col == m.col() || col == m.hotCol());
            if (byRow)
                verticalGradient(painter, rect, m.rowOddColor(), m.fixedColor());
            else if (byCol)
                horizontalGradient(painter, rect, m.fixedColor(), m.rowOddColor());
            else
                painter.fillRect(rect, m.fixedColor());
            hLine(painter, Qt::white, L, R - 1, B - 1);
            vLine(painter, Qt::white, R - 1, T - 1, B);
            if (byRow || byCol) {
                painter.setPen(m.hotTrackColor());
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(L, T, R - 1 - L - 1, B - 1 - T - 1);
            }
        } else {
            if (state.testFlag(GridDrawFlag::Selected))
                verticalGradient(painter, rect, ColorValue::adjustLuma(colors.brush, 45), colors.brush);
            else
                painter.fillRect(rect, colors.brush);
            if (!lastCol)
                vLine(painter, colors.pen, R - 1, T - 1, B);
            if (!lastRow)
                hLine(painter, colors.pen, L, R, B - 1);
        }
        // Drawn at x 0 and y 0 rather than at L and T, so only the first column and the first row
        // put a white line on the grid's outer left and top edge.
        if (col == 0)
            vLine(painter, Qt::white, 0, T - 1, B);
        if (row == 0)
            hLine(painter, Qt::white, L, R, 0);
        if (lastCol)
            vLine(painter, kSilver, R - 1, T - 1, B);
        if (lastRow)
            hLine(painter, kSilver, L, R, B - 1);
        return;
    }
}

void TCurrencyGrid::drawText(QPainter &painter, int col, int row, const QRect &rect, GridDrawState state,
                             QString text, int x, int y, int width, const QColor &color)
{
    painter.setPen(color);
    if (m_quickCell) {
        // Glyphs may reach a little past their advance (italics, side bearings):
        // a quarter of the line height is allowed for before clipping.
        const int margin = m_paintMetrics->height() / 4;
        // A line height of 16 gives a margin of 4, so the tested rect is the text's advance plus 4
        // pixels on each side, one line high.
        const bool clip = !m_cellClip.contains(QRect(x - margin, y, width + 2 * margin, m_paintMetrics->height()));
        if (clip)
            painter.setClipRect(m_cellClip);
        // Text that fits is batched for cellsPainted, which draws with clipping off; text that
        // needs the clip is drawn now, while the clip holds.
        if (m_paintGlyphs && m_paintGlyphs->covers(text)) {
            const QPointF origin(x, y + m_paintMetrics->ascent());
            if (clip)
                m_paintGlyphs->draw(painter, origin, text);
            else
                m_paintGlyphs->append(m_glyphBatches[color.rgba()], origin, text);
        } else
            painter.drawText(QPoint(x, y + m_paintMetrics->ascent()), text);
        if (clip)
            painter.setClipping(false);
        return;
    }
    QFont cellFont = painter.font();
    bool done = false;
    // onDrawText may change the text or the font; the font is then set on the painter, and that
    // font's own ascent places the baseline.
    if (onDrawText)
        onDrawText(painter, col, row, rect, state, text, cellFont, done);
    if (done)
        return;
    painter.setFont(cellFont);
    painter.drawText(QPoint(x, y + QFontMetrics(cellFont).ascent()), text);
}

void TCurrencyGrid::drawCellContent(QPainter &painter, int col, int row, const QRect &rect, GridDrawState state)
{
    CurrencyGridModel &m = *m_cmodel;
    // Owners may call this with a font of their own; the quick road has the grid's.
    std::optional<QFontMetrics> ownMetrics;
    if (!m_quickCell)
        ownMetrics.emplace(painter.font());
    // The quick road reuses the metrics taken in paintEvent; otherwise they come from the
    // painter's current font, which an owner may have set.
    const QFontMetrics &fm = m_quickCell ? *m_paintMetrics : *ownMetrics;
    const int co = m.charOffset();
    const int L = rect.x(), T = rect.y(), R = rect.x() + rect.width(), B = rect.y() + rect.height();
    const int h8 = fm.height();
    const QColor textColor = painter.pen().color();
    const bool hasString = !m.cells(col, row).isEmpty();
    const AmountGlyphs *glyphs = m_quickCell ? m_paintGlyphs : nullptr;
    auto advance = [&](const QString &text) {
        // Widths come from the same source that will draw the text, glyph set or font metrics, so
        // right alignment lands exactly.
        return glyphs && glyphs->covers(text) ? glyphs->advance(text) : fm.horizontalAdvance(text);
    };

    auto drawAligned = [&](const QString &text) {
        const int w = advance(text);
        int x = L + co + 1;
        switch (m.getCellAlignment(col, row)) {
        case CellAlignment::taLeftJustify: break;
        // L 10, R 90, co 2 and width 30 give left x 13, right x 58 and centre x 35.
        case CellAlignment::taRightJustify: x = R - w - co; break;
        case CellAlignment::taCenter: x = L + (R - L - w) / 2; break;
        }
        // The top offset co is used only when the row is taller than a text line plus co + 1;
        // shorter rows start at T.
        const int y = h8 + co + 1 < m.rowHeight(row) ? T + co : T;
        drawText(painter, col, row, rect, state, text, x, y, w, textColor);
    };

    if (hasString)
        drawAligned(m.displayText(col, row));
    if (m.dataDraw()) {
        const Currency value = m.getValue(col, row);
        if (!value.isZero()) {
            const QString text = FitAmountText(m.displayText(col, row), R - L - 2 * co - 1, advance);
            // With a stack the main amount goes on top and the stack amount at the bottom, one
            // pixel above where a lone amount sits.
            const int y = m.stack() ? T + co : B - h8 - co + 1;
            const int w = advance(text);
            drawText(painter, col, row, rect, state, text, R - w - co, y, w,
                     value < Currency() ? QColor(Qt::red) : textColor);
        }
        if (m.stack()) {
            const Currency sv = m.getStackValue(col, row);
            if (!sv.isZero()) {
                const QString text = FitAmountText(m.stackText(col, row), R - L - 2 * co - 1, advance);
                const int w = advance(text);
                drawText(painter, col, row, rect, state, text, R - w - co, B - h8 - co, w,
                         sv < Currency() ? QColor(Qt::red) : textColor);
            }
        }
    } else if (!hasString) {
        drawAligned(m.displayText(col, row));
    }
    // drawText may have left the pen red for a negative amount; the text colour is put back for
    // any owner drawing that follows.
    painter.setPen(textColor);
}

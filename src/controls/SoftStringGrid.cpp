/*
 * Draws a string grid held by SoftStringGridModel and turns mouse, wheel, key and input-method
 * events into model calls. The model's cellChanged, layoutChanged and selectionChanged signals
 * drive repainting one cell, re-syncing scroll bars and the editor, and closing an editor whose
 * cell is no longer current. The scroll bars count cells, and their values are written back as the
 * model's LeftCol and TopRow. Painting walks the fixed rows and columns, then the scrolled ones
 * from TopRow and LeftCol until past the viewport, handing each cell to paintCell, drawGridLines
 * and drawCell. One QLineEdit, made on first use and reused, is the in-place editor; hideEditor
 * stores its text into the model and reports it through onSetEditText.
 */
#include "controls/SoftStringGrid.h"

#include <algorithm>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "controls/ColorValue.h"

// Delegates to the protected constructor with a model of its own.
TSoftStringGrid::TSoftStringGrid(QWidget *parent)
    : TSoftStringGrid(new SoftStringGridModel, parent)
{
}

TSoftStringGrid::TSoftStringGrid(SoftStringGridModel *model, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_model(model)
{
    // The model becomes a child of the grid, so it is deleted with the widget.
    m_model->setParent(this);
    init();
}

TSoftStringGrid::~TSoftStringGrid() = default;

void TSoftStringGrid::init()
{
    m_inplaceEditorColor = ColorValue::fromBgr(0xD3F8FF);
    setFocusPolicy(Qt::StrongFocus);
    // Tracking lets mouseMoveEvent see moves with no button pressed, which is when the cursor is
    // set from the model.
    viewport()->setMouseTracking(true);
    // paintEvent covers every pixel, cells and the area past them, so Qt need not erase the
    // viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A step of 1 moves one cell, since the bar values count cells.
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    connect(m_model, &SoftStringGridModel::cellChanged, this, &TSoftStringGrid::repaintCell);
    connect(m_model, &SoftStringGridModel::layoutChanged, this, &TSoftStringGrid::onLayoutChanged);
    // A selection moved off the edited cell commits the editor's text and closes it.
    connect(m_model, &SoftStringGridModel::selectionChanged, this, [this] {
        if (m_editor && m_editor->isVisible()
            && (m_model->col() != m_editCol || m_model->row() != m_editRow))
            hideEditor(true);
    });
    updateScrollBars();
}

void TSoftStringGrid::setDefaultDrawing(bool on)
{
    m_defaultDrawing = on;
    viewport()->update();
}

void TSoftStringGrid::repaintCell(int col, int row)
{
    // While the model stops drawing, no repaint is queued; onLayoutChanged also skips its full
    // update while the stop holds.
    if (m_model->stopDrawCell())
        return;
    const QRect r = m_model->cellRect(col, row);
    if (r.isValid()) {
        const int lw = m_model->gridLineWidth();
        // The area grows by one pixel left and top and by the line width plus one right and
        // bottom, so the cell's grid lines and focus frame are redrawn too; with a line width of 1
        // that is 2 pixels right and below.
        viewport()->update(r.adjusted(-1, -1, lw + 1, lw + 1));
    }
}

void TSoftStringGrid::onLayoutChanged()
{
    updateScrollBars();
    if (m_editor && m_editor->isVisible()) {
        // The editor follows its cell after a layout change; a cell no longer on screen gives an
        // invalid rect, and the editor is then committed and closed.
        const QRect r = m_model->cellRect(m_editCol, m_editRow);
        if (r.isValid())
            m_editor->setGeometry(r);
        else
            hideEditor(true);
    }
    if (!m_model->stopDrawCell())
        viewport()->update();
}

void TSoftStringGrid::updateScrollBars()
{
    // The scroll bars count cells, not pixels: their value is LeftCol (TopRow).
    m_syncingScroll = true;
    QScrollBar *h = horizontalScrollBar();
    // The minimum is the fixed count and the maximum never drops below it; with 2 fixed columns
    // and a maxLeftCol of 1 the range is 2 to 2.
    h->setRange(m_model->fixedCols(), std::max(m_model->fixedCols(), m_model->maxLeftCol()));
    h->setPageStep(std::max(1, m_model->visibleColCount()));
    // Setting the value can call scrollContentsBy, which the flag makes return at once instead of
    // writing the value back into the model.
    h->setValue(m_model->leftCol());
    QScrollBar *v = verticalScrollBar();
    v->setRange(m_model->fixedRows(), std::max(m_model->fixedRows(), m_model->maxTopRow()));
    v->setPageStep(std::max(1, m_model->visibleRowCount()));
    v->setValue(m_model->topRow());
    m_syncingScroll = false;
}

void TSoftStringGrid::scrollContentsBy(int, int)
{
    if (m_syncingScroll)
        return;
    // Both bars are written back whichever one moved; LeftCol and TopRow are cell indexes.
    m_model->setLeftCol(horizontalScrollBar()->value());
    m_model->setTopRow(verticalScrollBar()->value());
}

void TSoftStringGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The model needs the client size to count visible cells and the furthest LeftCol and TopRow,
    // so the scroll bars are updated after it.
    m_model->setClientSize(viewport()->width(), viewport()->height());
    updateScrollBars();
}

// --- painting --------------------------------------------------------------------------

void TSoftStringGrid::paintEvent(QPaintEvent *event)
{
    if (m_model->stopDrawCell())
        return;
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const SoftStringGridModel &m = *m_model;
    const int lw = m.gridLineWidth();
    // The editor's focus counts as the grid's, so cells keep their focused look while the editor
    // is open.
    const bool focus = hasFocus() || (m_editor && m_editor->hasFocus());

    auto paintRow = [&](int row) {
        const int y = m.rowY(row);
        // A row is painted only when its band, with its line below, meets the dirty rectangle; a
        // negative y is skipped.
        if (y < 0 || y > dirty.bottom() || y + m.rowHeight(row) + lw < dirty.top())
            return;
        auto paintCol = [&](int col) {
            const int x = m.colX(col);
            if (x > dirty.right() || x + m.colWidth(col) + lw < dirty.left())
                return false;
            const QRect rect(x, y, m.colWidth(col), m.rowHeight(row));
            paintCell(painter, col, row, rect, m.drawState(col, row, focus));
            return true;
        };
        // Fixed columns are always painted, then scrolled columns from LeftCol until one starts
        // right of the viewport.
        for (int c = 0; c < m.fixedCols(); ++c)
            paintCol(c);
        for (int c = m.leftCol(); c < m.colCount(); ++c) {
            if (m.colX(c) > viewport()->width())
                break;
            paintCol(c);
        }
    };
    for (int r = 0; r < m.fixedRows(); ++r)
        paintRow(r);
    for (int r = m.topRow(); r < m.rowCount(); ++r) {
        if (m.rowY(r) > viewport()->height())
            break;
        paintRow(r);
    }
    // The hook runs after all cells and before the background fill below.
    cellsPainted(painter);

    // The part of the window the grid does not cover.
    int gridRight = m.fixedWidth(), gridBottom = m.fixedHeight();
    // The grid's width builds up from the fixed width; with a fixed width of 50, column widths of
    // 60 and a line width of 1 it goes 50, 111, 172, stopping once past the viewport.
    for (int c = m.leftCol(); c < m.colCount() && gridRight <= viewport()->width(); ++c)
        gridRight += m.colWidth(c) + lw;
    for (int r = m.topRow(); r < m.rowCount() && gridBottom <= viewport()->height(); ++r)
        gridBottom += m.rowHeight(r) + lw;
    const QColor back = m.color();
    // The strip right of the last column and the strip below the last row are filled with the grid
    // colour, each cut to the dirty rectangle.
    if (gridRight < viewport()->width())
        painter.fillRect(QRect(gridRight, 0, viewport()->width() - gridRight, viewport()->height()) & dirty, back);
    if (gridBottom < viewport()->height())
        painter.fillRect(QRect(0, gridBottom, std::min(gridRight, viewport()->width()),
                               viewport()->height() - gridBottom)
                             & dirty,
                         back);

    if (m.sizingState() != GridSizingState::None) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        painter.setPen(pen);
        // The dotted sizing line is drawn by XOR; the mouse handlers mark its old and new strips
        // dirty so both are redrawn.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        const int pos = m.sizingLinePos();
        if (m.sizingState() == GridSizingState::Col)
            painter.drawLine(pos, 0, pos, viewport()->height());
        else
            painter.drawLine(0, pos, viewport()->width(), pos);
    }
}

void TSoftStringGrid::paintCell(QPainter &painter, int col, int row, const QRect &rect, GridDrawState state)
{
    // Saving and restoring keeps each cell's clip and pen from reaching the next cell.
    painter.save();
    // The clip takes in the cell's grid lines: some header styles paint over them.
    const int lw = m_model->gridLineWidth();
    painter.setClipRect(rect.adjusted(0, 0, lw, lw));
    drawGridLines(painter, col, row, rect);
    drawCell(painter, col, row, rect, state);
    painter.restore();
}

void TSoftStringGrid::drawGridLines(QPainter &painter, int col, int row, const QRect &rect)
{
    const int lw = m_model->gridLineWidth();
    // With a line width of 0 or less, no line strip is painted.
    if (lw <= 0)
        return;
    const GridOptions o = m_model->options();
    const bool fixed = m_model->isFixed(col, row);
    const bool vert = fixed ? o.testFlag(GridOption::FixedVertLine) : o.testFlag(GridOption::VertLine);
    const bool horz = fixed ? o.testFlag(GridOption::FixedHorzLine) : o.testFlag(GridOption::HorzLine);
    // Fixed cells get black lines, data cells light grey ones.
    const QColor lineColor = fixed ? QColor(Qt::black) : QColor(0xC0, 0xC0, 0xC0);
    const QColor back = m_model->color();
    // The strip right of the cell and the strip below it are always painted, in the line colour or
    // the grid colour when that line is off, since the viewport is not erased before painting.
    painter.fillRect(QRect(rect.right() + 1, rect.top(), lw, rect.height() + lw), vert ? lineColor : back);
    // The bottom strip is one line width wider than the cell, so it also covers the corner where
    // the two lines meet.
    painter.fillRect(QRect(rect.left(), rect.bottom() + 1, rect.width() + lw, lw), horz ? lineColor : back);
}

void TSoftStringGrid::drawCell(QPainter &painter, int col, int row, const QRect &rect, GridDrawState state)
{
    if (m_defaultDrawing) {
        QColor brush = m_model->color();
        QColor text = palette().color(QPalette::Text);
        // The focused cell shows the selection colour only with DrawFocusSelected; otherwise it
        // keeps the plain colours and its dotted frame.
        const bool showSelected = state.testFlag(GridDrawFlag::Selected)
                                  && (!state.testFlag(GridDrawFlag::Focused)
                                      || m_model->options().testFlag(GridOption::DrawFocusSelected));
        // Fixed cells take the fixed colour even when selected.
        if (state.testFlag(GridDrawFlag::Fixed)) {
            brush = m_model->fixedColor();
        } else if (showSelected) {
            brush = palette().color(QPalette::Highlight);
            text = palette().color(QPalette::HighlightedText);
        }
        painter.fillRect(rect, brush);
        painter.setPen(text);
        // The text sits 2 pixels in from the left, top and right, on one line.
        painter.drawText(rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         m_model->cells(col, row));
        if (state.testFlag(GridDrawFlag::Focused)) {
            QPen pen(text, 1, Qt::DotLine);
            painter.setPen(pen);
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
    // The hook runs with or without default drawing, so the owner paints over the default look or
    // alone.
    if (onDrawCell)
        onDrawCell(painter, col, row, rect, state);
}

// --- mouse -----------------------------------------------------------------------------

QRect TSoftStringGrid::sizingLineRect(int pos) const
{
    // A 3-pixel strip centred on pos covers the 1-pixel sizing line.
    if (m_model->sizingState() == GridSizingState::Col)
        return QRect(pos - 1, 0, 3, viewport()->height());
    return QRect(0, pos - 1, viewport()->width(), 3);
}

void TSoftStringGrid::mousePressEvent(QMouseEvent *event)
{
    // A grid that cannot become the focus (a refused focus change elsewhere)
    // ignores the press, as the user's first action must not be lost silently.
    if (focusPolicy() != Qt::NoFocus) {
        // An open editor is committed before the focus moves, so its text is stored before the
        // press is handled.
        if (m_editor && m_editor->isVisible())
            hideEditor(true);
        setFocus(Qt::MouseFocusReason);
        // A refused focus change that left the focus outside the grid drops the press.
        if (!hasFocus() && QApplication::focusWidget() && !isAncestorOf(QApplication::focusWidget()))
            return;
    }
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        m_model->mousePress(p.x(), p.y(), event->modifiers());
        if (m_model->sizingState() != GridSizingState::None) {
            // The line position is kept so the next move can erase the strip it was drawn in.
            m_lastSizingPos = m_model->sizingLinePos();
            viewport()->update(sizingLineRect(m_lastSizingPos));
        }
    }
    event->accept();
}

void TSoftStringGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        m_model->mouseDrag(p.x(), p.y());
        if (m_model->sizingState() != GridSizingState::None) {
            // The old strip is marked dirty before the new position is taken, so the line is
            // redrawn in both places.
            viewport()->update(sizingLineRect(m_lastSizingPos));
            m_lastSizingPos = m_model->sizingLinePos();
            viewport()->update(sizingLineRect(m_lastSizingPos));
        }
    } else if (event->buttons() == Qt::NoButton && event->modifiers() == Qt::NoModifier) {
        // The cursor follows the model only while no button or modifier is held.
        viewport()->setCursor(m_model->cursorAt(p.x(), p.y()));
    }
}

void TSoftStringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // The sizing state is read before the release, which can end it, so the full repaint after a
    // drag still happens.
    const bool sizing = m_model->sizingState() != GridSizingState::None;
    m_model->mouseRelease(p.x(), p.y());
    if (sizing)
        viewport()->update();
}

void TSoftStringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // A double click opens the editor only on the current cell.
    if (event->button() == Qt::LeftButton && m_model->colAt(p.x()) == m_model->col()
        && m_model->rowAt(p.y()) == m_model->row())
        showEditor();
}

void TSoftStringGrid::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    // The model gets true for a negative vertical delta.
    if (dy != 0)
        m_model->wheel(dy < 0);
    event->accept();
}

namespace {

// Only the current cell, a chosen header cell and the frame look different
// with the focus. The base class repaints the whole widget, which on a table
// of a few hundred filled rows is most of what a click into it costs.
void repaintFocusLook(TSoftStringGrid &grid)
{
    // The frame is the widget's rectangle minus the viewport; only it and the focus-dependent
    // cells are repainted.
    grid.update(QRegion(grid.rect()).subtracted(QRegion(grid.viewport()->geometry())));
    const SoftStringGridModel &m = *grid.model();
    if (m.hasDataSelection())
        grid.repaintCell(m.col(), m.row());
    if (m.fixSelCol() >= 0 && m.fixSelRow() >= 0)
        grid.repaintCell(m.fixSelCol(), m.fixSelRow());
}

} // namespace

void TSoftStringGrid::focusInEvent(QFocusEvent *event)
{
    Q_UNUSED(event);
    repaintFocusLook(*this);
}

void TSoftStringGrid::focusOutEvent(QFocusEvent *event)
{
    Q_UNUSED(event);
    repaintFocusLook(*this);
}

bool TSoftStringGrid::focusNextPrevChild(bool next)
{
    // With the Tab option, Tab moves between cells instead of leaving the grid.
    if (m_model->options().testFlag(GridOption::Tabs) && m_model->hasDataSelection())
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// --- keys and the in-place editor -----------------------------------------------------------

void TSoftStringGrid::keyPressEvent(QKeyEvent *event)
{
    // The model sees every key first; what it handles goes no further.
    if (m_model->keyPress(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    // F2 opens the editor over the cell's own text with the cursor at the end.
    if (event->key() == Qt::Key_F2 && showEditor(QString(), false)) {
        event->accept();
        return;
    }
    const QString text = event->text();
    // A printable character typed without Ctrl opens the editor with that character instead of the
    // cell's text, cursor after it.
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)
        && editingAllowed() && m_model->hasDataSelection()) {
        showEditor(text, false);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TSoftStringGrid::inputMethodEvent(QInputMethodEvent *event)
{
    // A composition begun on the selected cell opens its editor over the
    // cell's text, which the composition replaces, and goes on there.
    const bool typing = !event->preeditString().isEmpty() || !event->commitString().isEmpty();
    // With no editor open, only an event carrying text tries to open one, with the cell's text
    // selected so the composition replaces it; otherwise the event goes to the base class.
    if (!isEditorOpen() && !(typing && showEditor(QString(), true))) {
        QAbstractScrollArea::inputMethodEvent(event);
        return;
    }
    // The event that opened the editor is itself passed on, so the composition goes on there.
    QApplication::sendEvent(m_editor, event);
    event->accept();
}

bool TSoftStringGrid::editingAllowed() const
{
    return m_model->options().testFlag(GridOption::Editing);
}

bool TSoftStringGrid::isEditorOpen() const
{
    return m_editor && m_editor->isVisible();
}

bool TSoftStringGrid::showEditor(const QString &initialText, bool selectAll)
{
    if (!editingAllowed() || !m_model->hasDataSelection())
        return false;
    const QRect r = m_model->cellRect(m_model->col(), m_model->row());
    if (!r.isValid())
        return false;
    // The editor is made once on the viewport, with the grid filtering its events, and then
    // reused.
    if (!m_editor) {
        m_editor = new QLineEdit(viewport());
        m_editor->setFrame(false);
        m_editor->installEventFilter(this);
        editorMade(m_editor);
        // Each text change puts the Base colour back when it differs from the editor colour, so
        // the editor colour holds while typing.
        connect(m_editor, &QLineEdit::textChanged, this, [this] {
            QPalette pal = m_editor->palette();
            if (pal.color(QPalette::Base) != m_inplaceEditorColor) {
                pal.setColor(QPalette::Base, m_inplaceEditorColor);
                m_editor->setPalette(pal);
            }
        });
    }
    m_editCol = m_model->col();
    m_editRow = m_model->row();
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, m_inplaceEditorColor);
    m_editor->setPalette(pal);
    m_editor->setFont(font());
    // The input method is set on each opening, since a descendant's answer may differ per cell.
    m_editor->setAttribute(Qt::WA_InputMethodEnabled, editorTakesInputMethod());
    m_editor->setGeometry(r);
    // An empty initial text means the cell's own text.
    m_editor->setText(initialText.isEmpty() ? m_model->cells(m_editCol, m_editRow) : initialText);
    if (selectAll)
        m_editor->selectAll();
    else
        m_editor->end(false);
    m_editor->show();
    m_editor->setFocus();
    return true;
}

void TSoftStringGrid::hideEditor(bool commit)
{
    if (!m_editor || !m_editor->isVisible())
        return;
    // Cell and text are copied first, since the edit position is cleared below.
    const int col = m_editCol, row = m_editRow;
    const QString text = m_editor->text();
    // Closed from its own keys the editor hands the focus back to the grid;
    // closed because the user went elsewhere, the focus stays where it went.
    const bool hadFocus = m_editor->hasFocus();
    // The editor is hidden and its position cleared before setCells, so the focus-out the hide can
    // cause and any model signal find the editor closed and do not commit twice.
    m_editor->hide();
    m_editCol = m_editRow = -1;
    if (hadFocus)
        setFocus();
    // Only a changed text is stored, and only then is onSetEditText called.
    if (commit && text != m_model->cells(col, row)) {
        m_model->setCells(col, row, text);
        if (onSetEditText)
            onSetEditText(col, row, text);
    }
}

bool TSoftStringGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: hideEditor(true); return true;
            case Qt::Key_Escape: hideEditor(false); return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // Up, Down and page keys commit the text, then go to the grid's own key handling
                // so the selection moves on.
                hideEditor(true);
                keyPressEvent(key);
                return true;
            default: break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // A focus-out with the editor still shown means the user went elsewhere, and the text
            // is committed.
            if (m_editor->isVisible() && !m_editor->hasFocus())
                hideEditor(true);
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

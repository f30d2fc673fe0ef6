/*
 * Helpers shared by the grids and shaped buttons. Each one returns early, or returns false, on a
 * null grid or button. Column changes follow one pattern: copy the column with column(i), change
 * the copy, then write it back with setColumn. Editing the local copy alone changes nothing.
 * GiveWayWidths is pure arithmetic on a width list and touches no widget.
 */
#include "controls/GridUtils.h"

#include <algorithm>

#include <QAction>
#include <QFont>
#include <QHeaderView>

#include "controls/MyDBGrid.h"
#include "controls/ShapeBtn.h"

bool IsGridEditing(const TMyDBGrid *grid, QAction *action, bool visibleWhileEditing)
{
    // A null grid counts as not editing, and the action's visibility is still set to match.
    const bool editing = grid && grid->editorMode();
    if (action)
        action->setVisible(visibleWhileEditing ? editing : !editing);
    return editing;
}

bool SetGridColumnVisible(TMyDBGrid *grid, const QString &field, bool visible, const QString &title)
{
    if (!grid)
        return false;
    // The grid's own column list: it exists before the grid has any data.
    const int count = int(grid->columns().size());
    for (int i = 0; i < count; ++i) {
        TMyDBGridColumn c = grid->column(i);
        // The first matching column wins, and later columns with the same field name are left as
        // they are.
        if (c.fieldName.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        c.visible = visible;
        if (!title.isEmpty())
            c.caption = title;
        grid->setColumn(i, c);
        return true;
    }
    return false;
}

void SetGridFont(TMyDBGrid *grid, const QFont &font)
{
    if (!grid)
        return;
    grid->setFont(font);
    // The titles are painted by the grid with the header's font.
    if (QHeaderView *header = grid->horizontalHeader())
        header->setFont(font);
    if (QHeaderView *rows = grid->verticalHeader())
        rows->setFont(font);
}

void AlternateColumnColors(TMyDBGrid *grid, const QColor &a, const QColor &b)
{
    if (!grid)
        return;
    const int count = int(grid->columns().size());
    for (int i = 0; i < count; ++i) {
        TMyDBGridColumn c = grid->column(i);
        // A non-zero i % 2 means an odd index, so columns 1, 3, 5 and so on get colour a.
        c.color = i % 2 ? a : b;
        grid->setColumn(i, c);
    }
}

void SetShapeBtnColors(TShapeBtn *button, const QColor &color, const QColor &downColor, const QColor &downEdgeColor,
                       const QColor &shadowCornerColor, const QColor &shadowWallColor, const QColor &upEdgeColor,
                       const QColor &hotColor)
{
    if (!button)
        return;
    button->setColor(color);
    button->setDownColor(downColor);
    button->setDownEdgeColor(downEdgeColor);
    button->setShadowCornerColor(shadowCornerColor);
    button->setShadowWallColor(shadowWallColor);
    button->setUpEdgeColor(upEdgeColor);
    button->setHotColor(hotColor);
}

QList<int> GiveWayWidths(QList<int> widths, const QList<bool> &mayShrink, int lastFigure, int room, int least)
{
    int need = 0;
    int slack = 0;
    // Only columns up to lastFigure and inside the list are counted. mayShrink must have an entry
    // for each of them.
    for (int c = 0; c <= lastFigure && c < widths.size(); ++c) {
        need += widths[c];
        if (mayShrink[c])
            slack += std::max(0, widths[c] - least);
    }
    // The cut is the overflow past room, capped at slack, so no column drops below least. For
    // example, widths 100, 80 and 60, with the first two shrinkable, lastFigure 2, room 200 and
    // least 40, give need 240, slack 100 and excess 40.
    const int excess = std::min(need - room, slack);
    // When everything already fits, or nothing can give way, the widths come back unchanged.
    if (excess <= 0)
        return widths;
    int taken = 0;
    int seen = 0;
    for (int c = 0; c <= lastFigure && c < widths.size(); ++c) {
        if (!mayShrink[c] || widths[c] <= least)
            continue;
        // Shares are cut from the running sum so they add up to the excess.
        seen += widths[c] - least;
        // qint64 keeps excess * seen from overflowing. Continuing the example, column 0 gets seen
        // 60 and upTo 24, so its width becomes 76. Column 1 gets seen 100 and upTo 40, so its
        // width becomes 64. The total is then 200.
        const int upTo = int(qint64(excess) * seen / slack);
        widths[c] -= upTo - taken;
        taken = upTo;
    }
    return widths;
}

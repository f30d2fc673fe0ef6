/*
 * Builds the page palette for a screen's colour depth and applies the user's common font and its
 * colour to fonts, grids and widgets, each apply doing nothing while commonFont is unset.
 */
#include "pagekit/PageLook.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QPalette>

#include "controls/MyDBGrid.h"

TPagePalette TPagePalette::forDepth(int colorDepth)
{
    // At a depth of 8 or less, every entry that goes through pick takes the system's button or
    // base colour instead of its RGB values.
    const bool low = colorDepth <= 8;
    const QColor face = QApplication::palette().color(QPalette::Button);
    const QColor window = QApplication::palette().color(QPalette::Base);
    auto pick = [&](int r, int g, int b, const QColor &lowColour) { return low ? lowColour : QColor(r, g, b); };
    TPagePalette p;
    p.expenseHeader = pick(255, 217, 217, face);
    p.expenseOddRow = pick(253, 248, 247, window);
    p.reserveBackground = pick(238, 235, 227, face);
    p.balanceHeader = pick(255, 218, 200, face);
    p.incomeHeader = pick(200, 217, 254, face);
    p.transferEvenRow = pick(247, 252, 244, window);
    p.neutralPanel = pick(213, 213, 215, face);
    p.reserveLineHeader = pick(210, 215, 225, face);
    p.incomeOddRow = pick(242, 244, 253, window);
    p.transferHeader = pick(188, 236, 215, face);
    p.expenseHotTrack = pick(255, 191, 207, face);
    p.incomeHotTrack = pick(164, 187, 255, face);
    // The two extraction colours stay fixed at every depth.
    p.extractionTotals = QColor(252, 224, 235);
    p.extractionBackground = QColor(216, 224, 250);
    return p;
}

void TPageLook::applyCommonFont(QFont &font) const
{
    if (!commonFont)
        return;
    // The callback also reports a colour, which is thrown away here because only the font is
    // wanted.
    QColor colour;
    commonFont(font, colour);
}

void TPageLook::applyCommonGridFont(TMyDBGrid *grid) const
{
    if (!grid || !commonFont)
        return;
    QFont font = grid->font();
    applyCommonFont(font);
    grid->setFont(font);
    // The horizontal header is given the same font as the grid.
    if (QWidget *header = grid->horizontalHeader())
        header->setFont(font);
    applyCommonTextColour(grid);
}

void TPageLook::applyCommonTextColour(QWidget *widget) const
{
    if (!widget || !commonFont)
        return;
    // A fresh font is passed only to get the colour back; setting both Text and WindowText colours
    // the text in editable cells and in labels.
    QFont font;
    QColor colour;
    commonFont(font, colour);
    QPalette p = widget->palette();
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

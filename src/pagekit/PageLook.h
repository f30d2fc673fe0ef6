#pragma once

#include <functional>

#include <QColor>

class QFont;
class QWidget;
class TMyDBGrid;

// The colours the pages paint their backgrounds and grids with, named after
// what they colour. The window sets them for its screen; a page made on its
// own gets them invalid and keeps its built-in colours, so every use checks
// isValid() where the page has a colour of its own.
struct TPagePalette
{
    // The fixed cells (headers, first columns), odd rows and hot-tracked cells
    // of the income, expense and transfer grids.
    QColor incomeHeader, incomeOddRow, incomeHotTrack;
    QColor expenseHeader, expenseOddRow, expenseHotTrack;
    QColor transferHeader, transferEvenRow;
    // The budget page's balance table header.
    QColor balanceHeader;
    // The budget page's past-years header and the extraction's condition boxes.
    QColor neutralPanel;
    // The scheduled-entry page's background and its line grid's header.
    QColor reserveBackground, reserveLineHeader;
    // The extraction page's background and its totals.
    QColor extractionBackground, extractionTotals;

    // The palette for a screen of that colour depth: 8 bits or less take the
    // system's button and window colours, where the pastel shades would dither.
    static TPagePalette forDepth(int colorDepth);
};

// An entry of the palette, or the page's own colour while the entry is unset.
inline QColor PaletteOr(const QColor &entry, const QColor &own)
{
    return entry.isValid() ? entry : own;
}

// How a page looks: its colours and the common font the user chose
// ("その他の変更"). Handed to a page when it is made; a copy shares the font
// source, which reads the user's choice each time, so a page that applies the
// font again (at RefreshPage) follows a change made meanwhile.
class TPageLook
{
public:
    TPagePalette palette;
    // Sets font to the window's font with the user's common font over it, and
    // colour to that font's colour. Unset for a page made on its own, which
    // keeps its own font and text colour.
    std::function<void(QFont &font, QColor &colour)> commonFont;

    bool hasCommonFont() const { return bool(commonFont); }
    void applyCommonFont(QFont &font) const;
    // The common font on the grid and its header, and its colour on the text.
    void applyCommonGridFont(TMyDBGrid *grid) const;
    void applyCommonTextColour(QWidget *widget) const;
};

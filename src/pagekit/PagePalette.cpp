/*
 * Holds twenty-three global page colours that stay invalid until SetPaletteColors fills them for a
 * screen's colour depth. At 8 bits or less, most entries take the system's button or base colour.
 * Entries 12, 20, 21 and 22 keep the same fixed RGB at every depth.
 */
#include "pagekit/PagePalette.h"

#include <QApplication>
#include <QPalette>

// These are default-constructed QColor values, which are invalid until SetPaletteColors runs.
QColor PaletteColor1, PaletteColor2, PaletteColor3, PaletteColor4, PaletteColor5, PaletteColor6, PaletteColor7,
    PaletteColor8, PaletteColor9, PaletteColor10, PaletteColor11, PaletteColor12, PaletteColor13, PaletteColor14,
    PaletteColor15, PaletteColor16, PaletteColor17, PaletteColor18, PaletteColor19, PaletteColor20, PaletteColor21,
    PaletteColor22, PaletteColor23;

void SetPaletteColors(int colorDepth)
{
    const bool low = colorDepth <= 8;
    // The system colours are read at the time of the call, so a later change to the application
    // palette is followed only if this is called again.
    const QColor face = QApplication::palette().color(QPalette::Button);
    const QColor window = QApplication::palette().color(QPalette::Base);
    // For example, at depth 8 PaletteColor1 becomes the button colour, while at depth 24 it
    // becomes QColor(255, 217, 217).
    auto pick = [&](int r, int g, int b, const QColor &lowColour) { return low ? lowColour : QColor(r, g, b); };
    PaletteColor1 = pick(255, 217, 217, face);
    PaletteColor2 = pick(253, 248, 247, window);
    PaletteColor3 = pick(238, 235, 227, face);
    PaletteColor4 = pick(255, 218, 200, face);
    PaletteColor5 = pick(200, 217, 254, face);
    PaletteColor6 = pick(251, 249, 240, window);
    PaletteColor7 = pick(247, 252, 244, window);
    PaletteColor8 = pick(254, 243, 222, face);
    PaletteColor9 = pick(213, 213, 215, face);
    PaletteColor10 = pick(255, 128, 128, face);
    PaletteColor11 = pick(210, 215, 225, face);
    PaletteColor12 = QColor(254, 249, 245);
    PaletteColor13 = pick(242, 244, 253, window);
    PaletteColor14 = pick(255, 242, 238, window);
    PaletteColor15 = pick(188, 236, 215, face);
    PaletteColor16 = pick(216, 218, 233, face);
    PaletteColor17 = pick(255, 191, 207, face);
    PaletteColor18 = pick(164, 187, 255, face);
    PaletteColor19 = pick(160, 235, 192, face);
    PaletteColor20 = QColor(252, 224, 235);
    PaletteColor21 = QColor(216, 224, 250);
    PaletteColor22 = QColor(223, 242, 228);
    PaletteColor23 = pick(245, 242, 231, window);
}

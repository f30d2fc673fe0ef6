#pragma once

#include <QColor>

// Page colours, set once by the main window; every page takes its background
// and grid colours from them. Invalid until set: a page made on its own keeps
// its built-in colours.
extern QColor PaletteColor1, PaletteColor2, PaletteColor3, PaletteColor4, PaletteColor5, PaletteColor6,
    PaletteColor7, PaletteColor8, PaletteColor9, PaletteColor10, PaletteColor11, PaletteColor12, PaletteColor13,
    PaletteColor14, PaletteColor15, PaletteColor16, PaletteColor17, PaletteColor18, PaletteColor19,
    PaletteColor20, PaletteColor21, PaletteColor22, PaletteColor23;
// Sets them for a screen's colour depth (8 bits or less: system colours).
void SetPaletteColors(int colorDepth);

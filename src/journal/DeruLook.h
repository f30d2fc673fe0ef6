#pragma once

#include <QColor>
#include <QSize>
#include <QString>

#include "controls/MySpeedButton.h"
#include "engine/MyRegistryIniFile.h"

// The colours and small habits the parts of a journal page share, so that the
// monthly table, the detail grid and the diary look alike on all three pages.
namespace DeruLook {

// Colours of the page (given as the screen's red, green, blue).
inline const QColor kHotSelColor{0xAB, 0xDB, 0xFF};
inline const QColor kSelColor{0xD1, 0xE4, 0xDC};
inline const QColor kMultiSelColor{0xDD, 0xEE, 0xFE};
inline const QColor kGridColor{0xFE, 0xF9, 0xF5};
inline const QColor kGridFixedColor{0xCA, 0xCF, 0xDB};
inline const QColor kReadOnlyColumnColor{0xF2, 0xF2, 0xF5};
inline const QColor kForeignLineColor{0xF4, 0xF4, 0xF2};
inline const QColor kLockedLineColor{0xFA, 0xFA, 0xF2};
inline const QColor kNavy{0x00, 0x00, 0x80};
inline const QColor kRed{0xFF, 0x00, 0x00};
inline const QColor kBlue{0x00, 0x00, 0xFF};
inline const QColor kGrey{0x80, 0x80, 0x80};

// The monthly table's header rows: the days, then the day totals.
constexpr int kFixedRows = 2;

inline bool isMoneyField(const QString &name)
{
    return name == u"KINGAKU" || name == u"KariGaku" || name == u"KasiGaku";
}

// Stores a size the user gave; an unchanged value is not written again (each
// write reaches the disk).
inline void storeSize(TMyRegistryIniFile &reg, const QString &section, const QString &key, int value)
{
    if (reg.readInteger(section, key, -1) != value)
        reg.WriteIntegerAndUpdate(section, key, value);
}

inline TMySpeedButton *makeSpeedButton(const QString &caption, QWidget *parent)
{
    auto *b = new TMySpeedButton(parent);
    b->setText(caption);
    b->setMinimumSize(QSize(36, 24));
    return b;
}

} // namespace DeruLook

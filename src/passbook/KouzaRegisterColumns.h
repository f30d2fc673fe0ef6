#pragma once

#include <cstdint>
#include <span>

#include <QStringView>
#include <Qt>

// The columns of the passbook register, in the order the grid shows them.
enum class TRegisterCol : uint8_t { Date, Kari, Kasi, Hinmei, Zei, KariGaku, KasiGaku, ZanGaku, Shop, Person };

// The number of columns: the last one's place plus one.
inline constexpr int RegisterColumnCount = int(TRegisterCol::Person) + 1;

// A column's section in the register's model and grid.
constexpr int registerSection(TRegisterCol col)
{
    return int(col);
}

// One column of the register, in one table that the model, its delegate and
// the panel's fitting read (and the print through the grid they make): the
// name its width is kept under, the heading, the text its first width is
// measured on, how its texts align, and what the page's fitting does with it
// (the amounts are besides never narrower than their widest figure). A
// column that lacks its row does not compile.
struct TKouzaRegisterColumn
{
    TRegisterCol id = TRegisterCol::Date;
    QStringView field = {};       // its width is kept as "Tutyou" + field in the settings
    QStringView caption = {};     // the heading on screen and on paper
    QStringView widthSample = {}; // the text whose width (plus 8) is its width until the user sets one
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool givesWay = false;        // a name that gives way, down to two characters, in a narrow register
    bool inFirstWidth = true;     // counted in the width the register first takes beside the tables
};

// Every column, its place in the table being its section.
std::span<const TKouzaRegisterColumn, RegisterColumnCount> KouzaRegisterColumns();
// The column of a section (0 .. RegisterColumnCount - 1).
const TKouzaRegisterColumn &KouzaRegisterColumnAt(int section);

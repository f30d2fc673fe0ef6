#include "passbook/KouzaRegisterColumns.h"

#include <array>

namespace {

constexpr Qt::Alignment kFigureAlign = Qt::AlignRight | Qt::AlignVCenter;

// The first widths are measured on texts as wide as the column's usual
// widest: a date with its weekday, a long category, item or shop name, and
// eight- and ten-digit amounts.
constexpr std::array<TKouzaRegisterColumn, RegisterColumnCount> kColumns{{
    {.id = TRegisterCol::Date, .field = u"RECDATE", .caption = u"日付", .widthSample = u"99.29.22 (金)"},
    {.id = TRegisterCol::Kari, .field = u"KariName", .caption = u"入金先", .widthSample = u"水道、光熱費",
     .givesWay = true},
    {.id = TRegisterCol::Kasi, .field = u"KasiName", .caption = u"出金元", .widthSample = u"水道、光熱費",
     .givesWay = true},
    {.id = TRegisterCol::Hinmei, .field = u"Hinmei", .caption = u"品名", .widthSample = u"アイスクリーム缶詰あ",
     .givesWay = true},
    {.id = TRegisterCol::Zei, .field = u"ZEIATUKAI", .caption = u"税", .widthSample = u"税",
     .alignment = Qt::AlignCenter},
    {.id = TRegisterCol::KariGaku, .field = u"KariGaku", .caption = u"入金", .widthSample = u"12,345,678",
     .alignment = kFigureAlign},
    {.id = TRegisterCol::KasiGaku, .field = u"KasiGaku", .caption = u"出金", .widthSample = u"12,345,678",
     .alignment = kFigureAlign},
    {.id = TRegisterCol::ZanGaku, .field = u"ZanGaku", .caption = u"残金", .widthSample = u"9,012,345,678",
     .alignment = kFigureAlign},
    {.id = TRegisterCol::Shop, .field = u"ShopName", .caption = u"店名", .widthSample = u"セブンイレブン"},
    // The register first takes the width of its columns up to the shop; the
    // persons are seen by widening it.
    {.id = TRegisterCol::Person, .field = u"ParsonName", .caption = u"使用者", .widthSample = u"共同社",
     .inFirstWidth = false},
}};

// Every row stands at its column's place and names its field, heading and
// first width: a row left out leaves a default row at the end, which fails
// here.
constexpr bool everyColumnInPlace()
{
    for (int i = 0; i < RegisterColumnCount; ++i) {
        const TKouzaRegisterColumn &c = kColumns[size_t(i)];
        if (registerSection(c.id) != i || c.field.isEmpty() || c.caption.isEmpty() || c.widthSample.isEmpty())
            return false;
    }
    return true;
}
static_assert(everyColumnInPlace(), "every register column has its row, in its place");

} // namespace

std::span<const TKouzaRegisterColumn, RegisterColumnCount> KouzaRegisterColumns()
{
    return kColumns;
}

const TKouzaRegisterColumn &KouzaRegisterColumnAt(int section)
{
    return kColumns.at(size_t(section));
}

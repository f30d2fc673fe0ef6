/*
 * Holds one constant table of the extraction result columns and answers three questions about it:
 * which column has a field, which column orders by a key, and which columns a grid shows in what
 * order. Both lookups scan the table in order, case-insensitively, and return pointers into it.
 * TyuSyutuShownColumns gives each column its place in the chosen grid, drops the columns that have
 * no place there, and sorts the rest by place.
 */
#include "figures/TyuSyutuColumns.h"

#include <algorithm>

namespace {

// The per-unit statements keep the spacing they have always shown under
// SQL表示, which is why some expressions carry a blank of their own.
constexpr TTyuSyutuColumn kColumns[] = {
    {.field = u"DATANO", .list = {u"J.DATANO", u"J.DATANO", u"J.DATANO"}},
    {.field = u"RECDATE", .caption = u"日付", .sortKey = u"RECDATE", .date = true, .listPlace = 0, .incomePlace = 0,
     .list = {u"J.RECDATE", u"J.RECDATE", u"J.RECDATE"}},
    {.field = u"KARICODE", .caption = u"入金先", .sortKey = u"KariName", .nameTable = u"Himoku.db", .listPlace = 1,
     .incomePlace = 2, .list = {u"J.KARICODE", u"J.KARICODE", u"J.KARICODE"}},
    {.field = u"KASICODE", .caption = u"出金元", .sortKey = u"KasiName", .nameTable = u"Himoku.db", .listPlace = 2,
     .incomePlace = 1, .list = {u"J.KASICODE", u"J.KASICODE", u"J.KASICODE"}},
    {.field = u"QUANTITY", .caption = u"数量", .sortKey = u"QUANTITY", .figure = true, .needsQuantity = true,
     .listPlace = 4, .incomePlace = 4, .list = {u"J.QUANTITY", u"J.QUANTITY", u"J.QUANTITY"}},
    {.field = u"KINGAKU", .caption = u"金額", .sortKey = u"KINGAKU", .figure = true, .money = true, .listPlace = 5,
     .incomePlace = 5,
     .list = {u"J.KINGAKU", u"J.KINGAKU/J.QUANTITY AS KINGAKU     ", u"J.KINGAKU/J.QUANTITY*100  AS KINGAKU"}},
    {.field = u"HINMEICODE", .caption = u"品名", .sortKey = u"Hinmei", .nameTable = u"HinmeiMast.db", .listPlace = 3,
     .incomePlace = 3, .statsPlace = 0, .list = {u"J.HINMEICODE", u"J.HINMEICODE", u"J.HINMEICODE"}},
    {.field = u"SHOPCODE", .caption = u"店名", .sortKey = u"ShopName", .nameTable = u"ShopMast.db",
     .needsByShop = true, .listPlace = 6, .incomePlace = 6, .statsPlace = 1,
     .list = {u"J.SHOPCODE", u"J.SHOPCODE", u"J.SHOPCODE"}},
    {.field = u"PERSONCODE", .caption = u"使用者", .sortKey = u"ParsonName", .nameTable = u"Person.db", .listPlace = 7,
     .incomePlace = 7, .list = {u"J.PERSONCODE", u"J.PERSONCODE", u"J.PERSONCODE"}},
    {.field = u"RESERVED", .list = {u"J.RESERVED", u"J.RESERVED", u"J.RESERVED"}},
    {.field = u"MAXVALUE", .caption = u"最高値", .sortKey = u"MAXVALUE", .figure = true, .money = true, .statsPlace = 2,
     .stats = {u"MAX(J.KINGAKU) AS MAXVALUE", u"MAX(J.KINGAKU/J.QUANTITY) AS MAXVALUE",
               u"MAX(J.KINGAKU/J.QUANTITY)*100 AS MAXVALUE"}},
    {.field = u"MINVALUE", .caption = u"最安値", .sortKey = u"MINVALUE", .figure = true, .money = true, .statsPlace = 3,
     .stats = {u"MIN(J.KINGAKU) AS MINVALUE ", u"MIN(J.KINGAKU/J.QUANTITY) AS MINVALUE",
               u"MIN(J.KINGAKU/J.QUANTITY)*100 AS MINVALUE"}},
    {.field = u"AVGVALUE", .caption = u"平均値", .sortKey = u"AVGVALUE", .figure = true, .money = true, .statsPlace = 4,
     .stats = {u"AVG(J.KINGAKU) AS AVGVALUE", u"AVG(J.KINGAKU/J.QUANTITY) AS AVGVALUE",
               u"AVG(J.KINGAKU/J.QUANTITY)*100 AS AVGVALUE"}},
    {.field = u"COUNTVALUE", .caption = u"件数", .sortKey = u"COUNTVALUE", .figure = true, .statsPlace = 5,
     .stats = {u"COUNT(J.KINGAKU) AS COUNTVALUE", u"COUNT(J.KINGAKU) AS COUNTVALUE",
               u"COUNT(J.KINGAKU) AS COUNTVALUE"}},
    {.field = u"SUMVALUE", .caption = u"総合計", .sortKey = u"SUMVALUE", .figure = true, .money = true, .statsPlace = 6,
     .stats = {u"SUM(J.KINGAKU) AS SUMVALUE", u" SUM(J.KINGAKU/J.QUANTITY) AS SUMVALUE",
               u" SUM(J.KINGAKU/J.QUANTITY)*100 AS SUMVALUE"}},
};

} // namespace

// The span views the static array, so its elements, and any pointer taken from them, last for the
// whole program.
std::span<const TTyuSyutuColumn> TyuSyutuColumns()
{
    return kColumns;
}

const TTyuSyutuColumn *TyuSyutuColumnOf(QStringView field)
{
    // Compared case-insensitively, so "kingaku" finds the KINGAKU column; fields are unique in the
    // table, so the first match is the only one.
    for (const TTyuSyutuColumn &c : kColumns)
        if (field.compare(c.field, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const TTyuSyutuColumn *TyuSyutuColumnSortedBy(QStringView sortKey)
{
    // DATANO and RESERVED have an empty sortKey, so an empty key would match them; it is refused
    // first.
    if (sortKey.isEmpty())
        return nullptr;
    // A key is either a field (RECDATE, SUMVALUE) or a master's name (KariName, ShopName); both
    // kinds are searched alike, and no two columns share a key.
    for (const TTyuSyutuColumn &c : kColumns)
        if (sortKey.compare(c.sortKey, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QList<const TTyuSyutuColumn *> TyuSyutuShownColumns(bool income, bool statistics, bool withQuantity, bool byShop)
{
    // A column's place in the chosen grid, or -1 when that grid leaves it out; statistics use
    // statsPlace and ignore needsQuantity, while lists use incomePlace or listPlace.
    const auto placeOf = [&](const TTyuSyutuColumn &c) {
        // Example: SHOPCODE has statsPlace 1 but needsByShop, so without byShop it gets -1 and the
        // statistics show places 0, 2, 3, 4, 5 and 6.
        if (statistics)
            return c.needsByShop && !byShop ? -1 : c.statsPlace;
        if (c.needsQuantity && !withQuantity)
            return -1;
        // In the income grid KARICODE and KASICODE swap their places (2 and 1 against 1 and 2),
        // because there the category is the credit side.
        return income ? c.incomePlace : c.listPlace;
    };
    QList<const TTyuSyutuColumn *> shown;
    for (const TTyuSyutuColumn &c : kColumns)
        if (placeOf(c) >= 0)
            shown << &c;
    // Places within one grid are distinct, so the unstable sort still gives one order; gaps, such
    // as a dropped quantity at place 4, simply close up.
    std::sort(shown.begin(), shown.end(),
              [&](const TTyuSyutuColumn *a, const TTyuSyutuColumn *b) { return placeOf(*a) < placeOf(*b); });
    return shown;
}

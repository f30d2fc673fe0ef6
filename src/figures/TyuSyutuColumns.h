#pragma once

#include <span>

#include <QList>
#include <QStringView>

// The columns of the extraction's results, in one table that the statements,
// the grids and the print all read: what the statement selects for a column,
// the heading the user reads, how a click on the heading orders the rows, the
// master whose name a code column shows, and whether the column is a figure
// (right-aligned) or an amount (written as money, red when negative).
//
// The table's order is the list statement's; where a column stands in a grid
// is its place there. The per-unit expressions divide by the quantity: the
// statement selects them under the column's own name, so the grid and the
// totals read the same field whichever is shown.
struct TTyuSyutuColumn
{
    // How many statement expressions a column has: the amount as booked, per
    // unit and per hundred units (TTyuSyutuOptions::quantity, quantityUnit).
    static constexpr int Units = 3;

    QStringView field = {};           // the result's field
    QStringView caption = {};         // the heading on screen and on paper
    QStringView sortKey = {};         // what a click on the heading orders by: the field, or its master's name
    QStringView nameTable = {};       // the master (local-SQL file name) whose names a code shows; empty for a value
    bool date = false;                // a date: written with its weekday, never narrowed
    bool figure = false;              // right-aligned: amounts, quantities, counts
    bool money = false;               // an amount: money text, red when negative
    bool needsQuantity = false;       // in the list only where the book's page enters quantities
    bool needsByShop = false;         // in the statistics only when they are by shop
    int listPlace = -1;               // place in the list's grid (expense and transfers); -1 not shown
    int incomePlace = -1;             // place in the income list's grid, where the category is the credit side
    int statsPlace = -1;              // place in the statistics' grid; -1 not shown
    QStringView list[Units] = {};     // the list statement's expression; empty: not selected there
    QStringView stats[Units] = {};    // the statistics statement's aggregate; empty: not an aggregate
};

// Every column the results know.
std::span<const TTyuSyutuColumn> TyuSyutuColumns();
// The column of a field (case-insensitive); null for an unknown field.
const TTyuSyutuColumn *TyuSyutuColumnOf(QStringView field);
// The column whose heading orders by that key (a field or a name); null for none.
const TTyuSyutuColumn *TyuSyutuColumnSortedBy(QStringView sortKey);
// The columns a result's grid shows, in their places: the list or the
// statistics, with the quantity column where the page enters quantities and
// the shop column where the statistics are by shop.
QList<const TTyuSyutuColumn *> TyuSyutuShownColumns(bool income, bool statistics, bool withQuantity, bool byShop);

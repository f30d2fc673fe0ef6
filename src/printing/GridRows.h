#pragma once

#include <QString>

class QAbstractItemModel;
class TMyDBGrid;

// What a print or an export takes of a grid on the screen.

// The model row of a data grid's new-entry row that nobody has typed into (a
// record being inserted with nothing written), or -1. Such a row is no line:
// it is never printed or exported.
int BlankNewEntryRow(const TMyDBGrid *grid);

// A column title as printed and exported: without the mark that shows the
// grid's sort order ("日付 ↑" gives "日付").
QString HeadingWithoutSortMark(const QString &caption);

// A model that fetches its rows as they are shown hands over all of them: a
// print or an export takes every row, not the ones scrolled to so far.
void FetchAllRows(QAbstractItemModel *model);

// A model answers this role of a column's header with true when the
// column's numbers are counts, not amounts (a line number, a quantity): an
// export writes them as plain numbers, without the money format that would
// add separators to a number or round a quantity of 1.5 to 2.
inline constexpr int PlainNumberColumnRole = 0x0100 + 0x504e; // Qt::UserRole + 'PN'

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

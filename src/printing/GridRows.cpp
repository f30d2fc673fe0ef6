/*
 * Helpers that printing and export share: finding a data grid's untouched new-entry row, stripping
 * a sort mark from a title, and making a lazily filled model load every row.
 */
#include "printing/GridRows.h"

#include <QAbstractItemModel>

#include "controls/MyDBGrid.h"
#include "platform/db/DataSet.h"

int BlankNewEntryRow(const TMyDBGrid *grid)
{
    const DataSet *ds = grid ? grid->dataSet() : nullptr;
    if (!ds || ds->state() != DataSetState::Insert || ds->modified())
        return -1;
    // While inserting, the data set's number is the new row's place.
    return qMax(0, ds->recNo() - 1);
}

QString HeadingWithoutSortMark(const QString &caption)
{
    QString text = caption.trimmed();
    if (text.endsWith(u'↑') || text.endsWith(u'↓'))
        text.chop(1);
    return text.trimmed();
}

void FetchAllRows(QAbstractItemModel *model)
{
    if (!model)
        return;
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
}

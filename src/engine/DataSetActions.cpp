/*
 * Actions that follow the data set of a data source. The constructor routes the action's trigger
 * to executeTarget. setDataSource routes the source's data and state changes to updateTarget,
 * which asks the subclass's enabledFor. executeTarget runs the subclass's execute and then
 * re-evaluates the enabled state. The change-log actions reach their log only through a cast to
 * ClientDataSet and do nothing for other data sets.
 */
#include "engine/DataSetActions.h"

#include "engine/EngineWindows.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"

namespace {

ClientDataSet *client(DataSet &dataSet)
{
    // A data set of any other kind gives nullptr, so every caller tests the result before use.
    return dynamic_cast<ClientDataSet *>(&dataSet);
}

bool hasChanges(DataSet &dataSet)
{
    ClientDataSet *c = client(dataSet);
    // True only for an active client data set with at least one logged change: an active
    // ClientDataSet with changeCount 0 gives false.
    return c && dataSet.isActive() && c->changeCount() > 0;
}

} // namespace

TDataSetAction::TDataSetAction(QObject *parent) : QAction(parent)
{
    connect(this, &QAction::triggered, this, [this] { executeTarget(); });
    // The action stays disabled until a data source with a data set is set.
    setEnabled(false);
}

void TDataSetAction::setDataSource(::DataSource *source)
{
    // Drops every connection from the previous source to this action, so its later signals no
    // longer reach it.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &::DataSource::dataChange, this, [this](Field *) { updateTarget(); });
        connect(source, &::DataSource::stateChange, this, [this] { updateTarget(); });
    }
    // Re-evaluated at once, so a nullptr source disables the action.
    updateTarget();
}

DataSet *TDataSetAction::target() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void TDataSetAction::updateTarget()
{
    DataSet *ds = target();
    setEnabled(ds && enabledFor(*ds));
}

void TDataSetAction::executeTarget()
{
    DataSet *ds = target();
    if (!ds) {
        setEnabled(false);
        return;
    }
    execute(*ds);
    // Re-evaluated after execute, because applying, cancelling or deleting changes what enabledFor
    // sees.
    updateTarget();
}

bool TDataSetApplyUpdates::enabledFor(DataSet &dataSet) const { return hasChanges(dataSet); }
void TDataSetApplyUpdates::execute(DataSet &dataSet)
{
    if (ClientDataSet *c = client(dataSet))
        c->applyUpdates(-1);
}

bool TDataSetCancelUpdates::enabledFor(DataSet &dataSet) const { return hasChanges(dataSet); }
void TDataSetCancelUpdates::execute(DataSet &dataSet)
{
    if (ClientDataSet *c = client(dataSet))
        c->cancelUpdates();
}

bool TDataSetRevertRecord::enabledFor(DataSet &dataSet) const
{
    ClientDataSet *c = client(dataSet);
    // Needs a current record whose update status is anything but Unmodified; an empty data set is
    // excluded first.
    return c && dataSet.isActive() && !dataSet.isEmpty() && c->updateStatus() != UpdateStatus::Unmodified;
}
void TDataSetRevertRecord::execute(DataSet &dataSet)
{
    if (ClientDataSet *c = client(dataSet))
        c->revertRecord();
}

bool TDataSetConfirmDelete::enabledFor(DataSet &dataSet) const
{
    // bof and eof both true means there is no current record to delete.
    return dataSet.isActive() && dataSet.canModify() && !(dataSet.bof() && dataSet.eof()) && !dataSet.isEmpty();
}
void TDataSetConfirmDelete::execute(DataSet &dataSet)
{
    // Any answer but mrCancel deletes.
    if (m_windows.message(QStringLiteral("レコードを削除してもよいですか？"), MsgDlgType::Confirmation, mbOKCancel)
        != mrCancel)
        dataSet.remove();
}

bool TDataSetUndo::enabledFor(DataSet &dataSet) const { return hasChanges(dataSet); }
void TDataSetUndo::execute(DataSet &dataSet)
{
    if (ClientDataSet *c = client(dataSet))
        c->undoLastChange(true);
}

bool TDataSetCopy::enabledFor(DataSet &dataSet) const { return dataSet.isActive() && !dataSet.isEmpty(); }

bool TDataSetPaste::enabledFor(DataSet &dataSet) const { return dataSet.isActive() && dataSet.canModify(); }

bool TDataSetAppend::enabledFor(DataSet &dataSet) const { return dataSet.isActive() && dataSet.canModify(); }
void TDataSetAppend::execute(DataSet &dataSet)
{
    // The cursor moves to the last record first, so the append follows it.
    dataSet.last();
    dataSet.append();
}

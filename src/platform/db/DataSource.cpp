/*
 * Relays a data set's notifications to the controls that show it. The data set calls dataEvent,
 * which sends each event through eventCame and then through the narrower signal for its kind.
 * setDataSet and the destructor keep attach and detach in step with the data set. Changing the
 * data set or the enabled state sends a layout change, a state change and a whole-data change, so
 * listeners rebuild.
 */
#include "platform/db/DataSource.h"

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::DataSource(DataSet *dataSet, QObject *parent) : QObject(parent)
{
    setDataSet(dataSet);
}

DataSource::~DataSource()
{
    // Detaches so the data set stops calling this source once it is destroyed.
    if (m_dataSet)
        m_dataSet->detachSource(this);
}

void DataSource::setDataSet(DataSet *dataSet)
{
    // Setting the same data set again does nothing and sends no signals.
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->detachSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->attachSource(this);
    // A disabled source stays silent here; setEnabled(true) sends the same three signals later.
    if (m_enabled) {
        emit eventCame(DataEvent::LayoutChange, nullptr);
        emit stateChange();
        emit dataChange(nullptr);
    }
}

void DataSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit eventCame(DataEvent::LayoutChange, nullptr);
    emit stateChange();
    emit dataChange(nullptr);
}

DataSetState DataSource::state() const
{
    return m_dataSet ? m_dataSet->state() : DataSetState::Inactive;
}

void DataSource::dataEvent(DataEvent ev, Field *field)
{
    // Events are dropped while disabled and are not replayed. Re-enabling sends a layout change
    // instead.
    if (!m_enabled)
        return;
    emit eventCame(ev, field);
    switch (ev) {
    case DataEvent::FieldChange:
        emit dataChange(field);
        break;
    case DataEvent::RecordChange:
    case DataEvent::DataSetChange:
    case DataEvent::DataSetScroll:
    case DataEvent::LayoutChange:
        emit dataChange(nullptr);
        break;
    case DataEvent::StateChange:
        emit stateChange();
        break;
    case DataEvent::UpdateData:
        emit updateData();
        break;
    }
}

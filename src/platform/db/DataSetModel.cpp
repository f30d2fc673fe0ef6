/*
 * Exposes a DataSource's data set as a flat Qt table. It caches the field index shown in each
 * column and the row count, and only rebuildColumns sets them, always inside a model reset. Events
 * from the source reach onEvent, which chooses between a full reset, repainting all rows or one
 * row, and only reporting the current row. Cells are read through cellText. setData moves the
 * cursor to the row, puts the record in edit and sets the field text. Its exceptions become a
 * false result, with lastError and lastRefused telling why.
 */
#include "platform/db/DataSetModel.h"

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

DataSetModel::DataSetModel(DataSource *source, QObject *parent) : QAbstractTableModel(parent)
{
    setDataSource(source);
}

DataSetModel::~DataSetModel() = default;

void DataSetModel::setDataSource(DataSource *source)
{
    // Drops every connection from the old source to this model, so events from a replaced source
    // no longer reach onEvent.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    // The reset begins before m_source changes, so a view never pairs the old counts with the new
    // data set.
    beginResetModel();
    m_source = source;
    if (m_source)
        connect(m_source, &DataSource::eventCame, this, &DataSetModel::onEvent);
    rebuildColumns();
    endResetModel();
}

void DataSetModel::setColumns(const QStringList &fieldNames)
{
    beginResetModel();
    m_columnNames = fieldNames;
    rebuildColumns();
    endResetModel();
}

void DataSetModel::rebuildColumns()
{
    m_columns.clear();
    m_rowCount = 0;
    DataSet *ds = dataSet();
    // A disabled source or an inactive data set shows no columns and no rows. m_source is non-null
    // here, because dataSet() returns nullptr without it.
    if (!ds || !ds->isActive() || !m_source->enabled())
        return;
    if (m_columnNames.isEmpty()) {
        for (Field *f : ds->fields())
            if (f->visible())
                m_columns << f->index();
    } else {
        // An empty name is a column without a field (shown blank, e.g. a
        // list's filler); other names without a field are left out.
        for (const QString &n : std::as_const(m_columnNames))
            if (n.isEmpty())
                m_columns << -1;
            else if (Field *f = ds->findField(n))
                m_columns << f->index();
    }
    // In the Insert state one extra row is added for the record being inserted; for example, 10
    // records while inserting give 11 rows.
    m_rowCount = ds->recordCount() + (ds->state() == DataSetState::Insert ? 1 : 0);
}

Field *DataSetModel::fieldAt(int column) const
{
    DataSet *ds = dataSet();
    // A filler column (-1) and an index at or past the data set's field count both give nullptr,
    // so data, header and flags are empty for them.
    if (!ds || column < 0 || column >= m_columns.size() || m_columns[column] < 0
        || m_columns[column] >= ds->fieldCount())
        return nullptr;
    return ds->field(m_columns[column]);
}

int DataSetModel::columnOf(const QString &fieldName) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (Field *f = fieldAt(c); f && f->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int DataSetModel::currentRow() const
{
    DataSet *ds = dataSet();
    if (!ds || !ds->isActive() || ds->isEmpty())
        return -1;
    // RecNo counts from 1 and model rows from 0, so RecNo 3 is row 2.
    return ds->recNo() - 1;
}

void DataSetModel::onEvent(DataEvent event, Field *field)
{
    switch (event) {
    case DataEvent::LayoutChange:
    case DataEvent::DataSetChange:
    case DataEvent::StateChange: {
        DataSet *ds = dataSet();
        // Uses the same row formula as rebuildColumns, without touching the cached count, so a
        // change in count can be detected.
        const int rows = ds && ds->isActive() ? ds->recordCount() + (ds->state() == DataSetState::Insert ? 1 : 0) : 0;
        // A reset is needed on a layout change, on a different row count, or when there were no
        // columns yet. Otherwise every cell is repainted in place, and views keep their selection.
        if (event == DataEvent::LayoutChange || rows != m_rowCount || m_columns.isEmpty()) {
            beginResetModel();
            rebuildColumns();
            endResetModel();
        } else if (m_rowCount > 0 && !m_columns.isEmpty()) {
            emit dataChanged(index(0, 0), index(m_rowCount - 1, int(m_columns.size()) - 1));
        }
        // Sent after any reset as well, so the view can select the current record again.
        emit currentRowChanged(currentRow());
        break;
    }
    case DataEvent::FieldChange:
    case DataEvent::RecordChange: {
        // These events concern only the current record, so only its row is repainted.
        const int row = currentRow();
        if (row >= 0 && row < m_rowCount && !m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
        break;
    }
    case DataEvent::DataSetScroll:
        emit currentRowChanged(currentRow());
        break;
    case DataEvent::UpdateData:
        break;
    }
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString DataSetModel::cellText(int row, Field *field, bool displayText) const
{
    DataSet *ds = dataSet();
    const int recNo = row + 1;
    // The current record (also while it is being edited or inserted) shows the
    // buffer; other rows are read without moving the cursor.
    if (ds->recNo() == recNo && !ds->isEmpty())
        return displayText ? field->displayText() : field->text();
    // While inserting, the new row sits at the cursor's RecNo and stored records below it shift
    // down one row. With the cursor at RecNo 3, row 4 (recNo 5) fetches stored record 4.
    int fetchNo = recNo;
    if (ds->state() == DataSetState::Insert && recNo > ds->recNo())
        fetchNo = recNo - 1;
    QVector<QVariant> values;
    // A record that cannot be fetched shows as a blank cell.
    if (!ds->fetchRecord(fetchNo, values))
        return QString();
    // The scope is given the fetched values and lasts until this function returns, so the field
    // text below is computed while it holds.
    DataSet::RecordScope scope(*ds, &values);
    try {
        return displayText ? field->displayText() : field->text();
    } catch (const std::exception &) {
        return QString();
    }
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    Field *field = fieldAt(index.column());
    // An index for a row past the cached count, or a non-field column, gives an empty value.
    if (!field || !index.isValid() || index.row() >= m_rowCount)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), field, true);
    case Qt::EditRole:
        return cellText(index.row(), field, false);
    case Qt::TextAlignmentRole:
        switch (field->dataType()) {
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Float:
        case FieldType::Currency:
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        }
    default:
        return QVariant();
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Field *field = fieldAt(index.column());
    DataSet *ds = dataSet();
    // Reuses flags, so an unmodifiable data set, a read-only field or a calculated field refuses
    // the edit before the cursor moves.
    if (!field || !ds || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Cleared on each call, so lastError and lastRefused describe only this edit.
    m_lastError.clear();
    m_lastRefused = false;
    try {
        if (ds->recNo() != index.row() + 1)
            ds->setRecNo(index.row() + 1);
        // A move that did not land on the row fails the edit, with no error recorded.
        if (ds->recNo() != index.row() + 1)
            return false;
        ds->edit();
        field->setText(value.toString());
    } catch (const EAbort &) {
        m_lastRefused = true;
        return false;
    } catch (const EDataSetError &e) {
        m_lastError = e.message();
        emit editFailed(m_lastError);
        return false;
    } catch (const std::exception &e) {
        m_lastError = QString::fromUtf8(e.what());
        emit editFailed(m_lastError);
        return false;
    }
    const QModelIndex left = this->index(index.row(), 0);
    const QModelIndex right = this->index(index.row(), int(m_columns.size()) - 1);
    emit dataChanged(left, right);
    return true;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        if (Field *f = fieldAt(section))
            return f->displayLabel();
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Field *field = fieldAt(index.column());
    if (!field)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    DataSet *ds = dataSet();
    if (ds && ds->canModify() && !field->readOnly() && field->kind() != FieldKind::Calculated)
        f |= Qt::ItemIsEditable;
    return f;
}

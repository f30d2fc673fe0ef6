#include "books/DataOpSqlResult.h"

#include <sqlcipher/sqlite3.h>

#include <QBrush>
#include <QDate>

#include "platform/db/Database.h"
#include "platform/db/UserSqlGuard.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int KeptResultBlocks = 16;

QString resultTable()
{
    return UserSqlGuard::resultDatabaseName() + u".rows"_s;
}

} // namespace

TDataOpSqlResult::TDataOpSqlResult(Database &db, QObject *parent) : QAbstractTableModel(parent), m_db(db) {}

TDataOpSqlResult::~TDataOpSqlResult()
{
    detach();
}

void TDataOpSqlResult::detach()
{
    if (m_insert) {
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
    }
    // A connection opened again since (the book flushed) has no such
    // database any more.
    if (m_attachedTo && m_attachedTo == m_db.handle() && !m_db.working() && !m_db.inTransaction()) {
        try {
            m_db.exec(u"DETACH DATABASE "_s + UserSqlGuard::resultDatabaseName());
        } catch (const EDatabaseError &) {
            // Still in use by a statement of the page's: it goes with the
            // connection when the book is next flushed or closed.
        }
    }
    m_attachedTo = nullptr;
}

void TDataOpSqlResult::begin(const QStringList &headers)
{
    clear();
    m_headers = headers;
    if (headers.isEmpty())
        return;
    // Kept in memory and never encrypted: the rows are already the book's
    // as read, and the file of a protected book is not written here.
    m_db.exec(u"ATTACH DATABASE ':memory:' AS %1 KEY ''"_s.arg(UserSqlGuard::resultDatabaseName()));
    m_attachedTo = m_db.handle();
    QStringList columns, marks;
    for (int c = 0; c < headers.size(); ++c) {
        // Columns without a type keep every value as the book had it: a text
        // of digits stays a text.
        columns << u"c%1"_s.arg(c);
        marks << u"?"_s;
    }
    m_db.exec(u"CREATE TABLE %1 (%2)"_s.arg(resultTable(), columns.join(u',')));
    const QByteArray insert = u"INSERT INTO %1 VALUES (%2)"_s.arg(resultTable(), marks.join(u',')).toUtf8();
    const int rc = sqlite3_prepare_v2(m_db.handle(), insert.constData(), int(insert.size()), &m_insert, nullptr);
    if (rc != SQLITE_OK)
        m_db.raise(rc);
}

void TDataOpSqlResult::addRow(sqlite3_stmt *st)
{
    if (!m_insert)
        return;
    const int columns = int(m_headers.size());
    for (int c = 0; c < columns; ++c)
        sqlite3_bind_value(m_insert, c + 1, sqlite3_column_value(st, c));
    const int rc = sqlite3_step(m_insert);
    sqlite3_reset(m_insert);
    if (rc != SQLITE_DONE)
        m_db.raise(rc);
    m_rowIds << sqlite3_last_insert_rowid(m_db.handle());
}

void TDataOpSqlResult::finish(const QList<TFormDataOperation::CellKind> &kinds)
{
    beginResetModel();
    m_kinds = kinds;
    m_open = true;
    forgetBlocks();
    endResetModel();
}

void TDataOpSqlResult::clear()
{
    beginResetModel();
    m_open = false;
    m_editable = false;
    m_headers.clear();
    m_kinds.clear();
    m_rowIds.clear();
    m_typedRow = -1;
    m_typed.clear();
    forgetBlocks();
    detach();
    endResetModel();
}

void TDataOpSqlResult::forgetBlocks()
{
    m_blocks.clear();
    m_recent.clear();
}

const QVector<TDataOpSqlResult::Row> &TDataOpSqlResult::block(int b) const
{
    static const QVector<Row> none;
    if (!m_open || !m_attachedTo || m_attachedTo != m_db.handle())
        return none;
    if (auto it = m_blocks.constFind(b); it != m_blocks.constEnd())
        return *it;
    const int from = b * BlockSize;
    const int to = qMin(int(m_rowIds.size()), from + BlockSize);
    if (from >= to)
        return none;
    QStringList ids;
    for (int r = from; r < to; ++r)
        ids << QString::number(m_rowIds.at(r));
    QHash<qint64, Row> byId;
    try {
        Statement st(m_db, u"SELECT rowid, * FROM %1 WHERE rowid IN (%2)"_s.arg(resultTable(), ids.join(u',')));
        while (st.next()) {
            Row row;
            for (int c = 1; c < st.columnCount(); ++c) {
                row.values << st.value(c);
                row.texts << st.textValue(c);
            }
            byId.insert(st.intValue(0), row);
        }
    } catch (const EDatabaseError &) {
        // Asked while the book is busy: shown empty now, read when next painted.
        return none;
    }
    QVector<Row> rows;
    rows.reserve(to - from);
    for (int r = from; r < to; ++r)
        rows << byId.value(m_rowIds.at(r));
    if (m_recent.size() >= KeptResultBlocks)
        m_blocks.remove(m_recent.takeFirst());
    m_recent << b;
    return *m_blocks.insert(b, rows);
}

QVariantList TDataOpSqlResult::rowValues(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return block(row / BlockSize).value(row % BlockSize).values;
}

QStringList TDataOpSqlResult::rowTexts(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return block(row / BlockSize).value(row % BlockSize).texts;
}

void TDataOpSqlResult::replaceRow(int row, const QVariantList &values)
{
    if (row < 0 || row >= rowCount() || values.size() != m_headers.size())
        return;
    QStringList sets;
    for (int c = 0; c < values.size(); ++c)
        sets << u"c%1 = ?"_s.arg(c);
    Statement st(m_db, u"UPDATE %1 SET %2 WHERE rowid = ?"_s.arg(resultTable(), sets.join(u',')));
    for (int c = 0; c < values.size(); ++c)
        st.bind(c + 1, values.at(c));
    st.bind(int(values.size()) + 1, m_rowIds.at(row));
    st.exec();
    forgetBlocks();
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TDataOpSqlResult::dropRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    Statement st(m_db, u"DELETE FROM %1 WHERE rowid = ?"_s.arg(resultTable()));
    st.bind(1, m_rowIds.at(row));
    st.exec();
    beginRemoveRows(QModelIndex(), row, row);
    m_rowIds.removeAt(row);
    forgetBlocks();
    endRemoveRows();
}

void TDataOpSqlResult::setTyped(int row, const QHash<int, QString> &texts)
{
    const int before = m_typedRow;
    m_typedRow = row;
    m_typed = texts;
    for (int r : {before, row})
        if (r >= 0 && r < rowCount())
            emit dataChanged(index(r, 0), index(r, columnCount() - 1));
}

void TDataOpSqlResult::clearTyped()
{
    setTyped(-1, {});
}

void TDataOpSqlResult::setEditable(bool editable)
{
    m_editable = editable;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TDataOpSqlResult::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_open ? 0 : int(m_rowIds.size());
}

int TDataOpSqlResult::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_open ? 0 : int(m_headers.size());
}

QVariant TDataOpSqlResult::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int r = index.row(), c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (r == m_typedRow && m_typed.contains(c))
            return m_typed.value(c);
        return rowTexts(r).value(c);
    case Qt::ForegroundRole: {
        const QColor colour = TFormDataOperation::CellColour(m_kinds.value(c), rowValues(r).value(c));
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    default:
        return QVariant();
    }
}

bool TDataOpSqlResult::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_editable || role != Qt::EditRole || !index.isValid() || index.row() >= rowCount())
        return false;
    emit cellTyped(index.row(), index.column(), value.toString());
    return true;
}

QVariant TDataOpSqlResult::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TDataOpSqlResult::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}

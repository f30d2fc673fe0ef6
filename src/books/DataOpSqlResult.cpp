#include "books/DataOpSqlResult.h"

#include <sqlcipher/sqlite3.h>

#include <memory>

#include <QBrush>
#include <QDate>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryFile>

#include "books/DataOpProgress.h"
#include "platform/db/Database.h"
#include "platform/db/UserSqlGuard.h"
#include "platform/system/Folders.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int KeptResultBlocks = 16;

QString resultTable()
{
    return UserSqlGuard::resultDatabaseName() + u".rows"_s;
}

// The engine's function of the copy counts into the count its result
// points it at while a fill is under way; the connection holds a share of
// that pointer for as long as the function is made on it, so that neither
// the result nor the connection outlives the other's use of it.
using RowCounter = std::shared_ptr<qint64 *>;

void countRow(sqlite3_context *context, int, sqlite3_value **)
{
    if (qint64 *rows = **static_cast<RowCounter *>(sqlite3_user_data(context)))
        ++*rows;
    sqlite3_result_null(context);
}

void dropCounter(void *counter)
{
    delete static_cast<RowCounter *>(counter);
}

} // namespace

TDataOpSqlResult::TDataOpSqlResult(Database &db, const THimokuCaches &caches, QObject *parent)
    : QAbstractTableModel(parent), m_db(db), m_caches(caches)
{
}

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
    // The rows go to a file of this user's own, named only until the engine
    // has it open: a result as large as the journal takes disk, not memory,
    // and nothing of it is left behind by a crash. Without a key of its own
    // it is encrypted with the book's key when the book has one.
    QTemporaryFile file(Folders::tempWorkFolder() + u"/pz-result-XXXXXX.db"_s);
    file.setAutoRemove(false);
    if (!file.open())
        throw EDatabaseError(u"結果セットの一時ファイルを作れませんでした。（%1）"_s.arg(file.errorString()));
    const QString path = file.fileName();
    file.close();
    const auto unlink = qScopeGuard([&path] { QFile::remove(path); });
    {
        Statement attach(m_db, u"ATTACH DATABASE ? AS %1"_s.arg(UserSqlGuard::resultDatabaseName()));
        attach.bind(1, path);
        attach.exec();
    }
    m_attachedTo = m_db.handle();
    // Its rows are thrown away with it: no journal and no waiting for the disk.
    m_db.exec(u"PRAGMA %1.journal_mode = OFF"_s.arg(UserSqlGuard::resultDatabaseName()));
    m_db.exec(u"PRAGMA %1.synchronous = OFF"_s.arg(UserSqlGuard::resultDatabaseName()));
    // Large pages: fewer of them to link and write for a long result.
    m_db.exec(u"PRAGMA %1.page_size = 16384"_s.arg(UserSqlGuard::resultDatabaseName()));
    QStringList columns, marks;
    for (int c = 0; c < headers.size(); ++c) {
        // Columns without a type keep every value as the book had it: a text
        // of digits stays a text.
        columns << u"c%1"_s.arg(c);
        marks << u"?"_s;
    }
    // The last column is the engine's count of the rows as it reads them.
    m_db.exec(u"CREATE TABLE %1 (%2, n)"_s.arg(resultTable(), columns.join(u',')));
    const QByteArray insert =
        u"INSERT INTO %1 VALUES (%2, NULL)"_s.arg(resultTable(), marks.join(u',')).toUtf8();
    const int rc = sqlite3_prepare_v2(m_db.handle(), insert.constData(), int(insert.size()), &m_insert, nullptr);
    if (rc != SQLITE_OK)
        m_db.raise(rc);
}

bool TDataOpSqlResult::fill(Statement &st, const QString &text, TDataOpProgress &progress)
{
    m_read = 0;
    progress.showRows(&m_read);
    const auto noCount = qScopeGuard([&progress] { progress.showRows(nullptr); });
    *m_counting = &m_read;
    const auto stopCounting = qScopeGuard([this] { *m_counting = nullptr; });
    // A query the engine can take as a subquery is copied by the engine
    // itself, one statement from the book into the result: as fast as
    // reading it, and the rows are counted as they come. The function is
    // made on the connection for this result's count (the engine drops the
    // share it is handed should it refuse).
    std::unique_ptr<Statement> copy;
    if (sqlite3_create_function_v2(m_db.handle(), "pz_result_row", 0, SQLITE_UTF8, new RowCounter(m_counting),
                                   &countRow, nullptr, nullptr, &dropCounter) == SQLITE_OK) {
        try {
            copy = std::make_unique<Statement>(
                m_db, u"INSERT INTO %1 SELECT *, pz_result_row() FROM (\n%2\n)"_s.arg(resultTable(), text));
            if (sqlite3_bind_parameter_count(copy->handle()) != 0)
                copy.reset();
        } catch (const EDatabaseError &) {
            // Not a query a subquery can hold (a PRAGMA, EXPLAIN): read below.
        }
    }
    if (copy) {
        copy->exec();
        m_count = int(m_db.scalar(u"SELECT COALESCE(MAX(rowid), 0) FROM %1"_s.arg(resultTable())).toLongLong());
        return true;
    }
    while (st.next()) {
        addRow(st.handle());
        if ((++m_read & 0x3ff) == 0 && progress.step())
            return false;
    }
    return true;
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
    ++m_count;
}

QList<bool> TDataOpSqlResult::datesOnly(const QList<int> &columns) const
{
    // A column is dates when it holds a value and every value it holds is a
    // date as the book writes dates (2024-01-31).
    QList<bool> dates;
    for (int c : columns) {
        const QString col = u"c%1"_s.arg(c);
        const bool any = m_db.scalar(u"SELECT EXISTS (SELECT 1 FROM %1 WHERE %2 IS NOT NULL)"_s.arg(resultTable(), col))
                             .toInt() != 0;
        const bool other =
            m_db.scalar(u"SELECT EXISTS (SELECT 1 FROM %1 WHERE %2 IS NOT NULL AND NOT (typeof(%2) = 'text' AND "
                        "%2 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND date(%2) = %2))"_s.arg(resultTable(),
                                                                                                       col))
                .toInt() != 0;
        dates << (any && !other);
    }
    return dates;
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
    m_count = 0;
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
    const int to = qMin(rowCount(), from + BlockSize);
    if (from >= to)
        return none;
    QHash<qint64, Row> byId;
    try {
        // Until a row is dropped the rows are stored in order from rowid 1.
        QString where = u"rowid BETWEEN %1 AND %2"_s.arg(from + 1).arg(to);
        if (!m_rowIds.isEmpty()) {
            QStringList ids;
            for (int r = from; r < to; ++r)
                ids << QString::number(m_rowIds.at(r));
            where = u"rowid IN (%1)"_s.arg(ids.join(u','));
        }
        Statement st(m_db, u"SELECT rowid, * FROM %1 WHERE %2"_s.arg(resultTable(), where));
        const int columns = int(m_headers.size());
        while (st.next()) {
            Row row;
            for (int c = 1; c <= columns; ++c) {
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
        rows << byId.value(rowIdOf(r));
    if (m_recent.size() >= KeptResultBlocks)
        m_blocks.remove(m_recent.takeFirst());
    m_recent << b;
    return *m_blocks.insert(b, rows);
}

qint64 TDataOpSqlResult::rowIdOf(int row) const
{
    return m_rowIds.isEmpty() ? row + 1 : m_rowIds.at(row);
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
    st.bind(int(values.size()) + 1, rowIdOf(row));
    st.exec();
    forgetBlocks();
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TDataOpSqlResult::dropRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    Statement st(m_db, u"DELETE FROM %1 WHERE rowid = ?"_s.arg(resultTable()));
    st.bind(1, rowIdOf(row));
    st.exec();
    // From the first row dropped on, each row keeps the number of its stored
    // row.
    if (m_rowIds.isEmpty()) {
        m_rowIds.reserve(m_count);
        for (qint64 id = 1; id <= m_count; ++id)
            m_rowIds << id;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_rowIds.removeAt(row);
    --m_count;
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
    return parent.isValid() || !m_open ? 0 : int(m_count);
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
        const QColor colour = TFormDataOperation::CellColour(m_caches, m_kinds.value(c), rowValues(r).value(c));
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

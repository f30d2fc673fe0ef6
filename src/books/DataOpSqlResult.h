#pragma once

#include <memory>

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include "books/FormDataOperation.h"

class Database;
struct THimokuCaches;
class Statement;
class TDataOpProgress;
struct sqlite3;
struct sqlite3_stmt;

// The result of a statement of the SQL page, as a grid model. The rows are
// kept in a database of their own, a file of the user's temporary folder
// that has no name once the engine holds it, attached to the book's
// connection while the result is shown (UserSqlGuard keeps every typed
// statement away from it), and read a block at a time as they are shown, a
// print or a workbook reads them: a result of a whole twenty-year journal
// costs disk, not memory, and the grid never holds more than a few blocks.
//
// The display role is the text the book holds, the edit role the typed value
// (a date, an amount), the foreground role the colour of the text. While the
// result can be edited, a cell typed into is handed on by cellTyped (the page
// checks it and keeps it for its line's post) and shows what was typed until
// the line is written or given up.
class TDataOpSqlResult : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Days are coloured by the holidays of caches.
    TDataOpSqlResult(Database &db, const THimokuCaches &caches, QObject *parent = nullptr);
    ~TDataOpSqlResult() override;

    // A new, empty result with these columns: the database in memory is
    // attached (outside any transaction) and its table made.
    void begin(const QStringList &headers);
    // Every row of st (a statement that only reads, prepared from text on
    // the same connection and not yet stepped), its values as the engine has
    // them; progress tells the rows read so far. False when キャンセル stopped
    // the reading; throws EDatabaseError (SQLITE_INTERRUPT when キャンセル
    // interrupted the engine).
    bool fill(Statement &st, const QString &text, TDataOpProgress &progress);
    // Of these columns, which hold dates only (and at least one).
    QList<bool> datesOnly(const QList<int> &columns) const;
    // The rows are all there: the kinds of the columns for their colours and
    // typed values, and the grid shows them.
    void finish(const QList<TFormDataOperation::CellKind> &kinds);
    // Drops the rows and lets the database in memory go.
    void clear();
    bool isOpen() const { return m_open; }

    // The values and the texts of a row as the book holds them.
    QVariantList rowValues(int row) const;
    QStringList rowTexts(int row) const;
    // After the row was written: its values as read back.
    void replaceRow(int row, const QVariantList &values);
    void dropRow(int row);
    // The texts typed into the line being edited, shown over its own.
    void setTyped(int row, const QHash<int, QString> &texts);
    void clearTyped();

    bool editable() const { return m_editable; }
    void setEditable(bool editable);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static constexpr int BlockSize = 200;

signals:
    void cellTyped(int row, int column, const QString &text);

private:
    struct Row
    {
        QVariantList values;
        QStringList texts;
    };
    // Appends the current row of st, its values as the engine has them.
    void addRow(sqlite3_stmt *st);
    qint64 rowIdOf(int row) const;
    const QVector<Row> &block(int index) const;
    void forgetBlocks();
    void detach();

    Database &m_db;
    const THimokuCaches &m_caches;
    sqlite3 *m_attachedTo = nullptr; // the connection the rows live on
    sqlite3_stmt *m_insert = nullptr;
    bool m_open = false;
    bool m_editable = false;
    QStringList m_headers;
    QList<TFormDataOperation::CellKind> m_kinds;
    qint64 m_count = 0;              // rows shown
    qint64 m_read = 0;               // rows read by the fill under way
    // Where the engine's function of the copy counts: m_read during a fill,
    // nowhere otherwise.
    std::shared_ptr<qint64 *> m_counting = std::make_shared<qint64 *>(nullptr);
    // The stored row of each shown row once a row was dropped; until then
    // row r is stored row r + 1.
    QVector<qint64> m_rowIds;
    int m_typedRow = -1;
    QHash<int, QString> m_typed;
    mutable QHash<int, QVector<Row>> m_blocks;
    mutable QList<int> m_recent;
};

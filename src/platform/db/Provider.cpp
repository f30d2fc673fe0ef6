/*
 * Moves rows between a query and a client data set. fetch runs the query with the client's command
 * text and parameter values, builds the client's fields from the query's field definitions and
 * copies every record into the client. It marks key fields from the table's primary key when the
 * query gave none. applyUpdates writes the client's inserted, modified and deleted rows to one
 * table inside a transaction or a savepoint, checking each against the table's current row by the
 * update mode, and lets the client's reconcile handler decide what happens to a row that fails.
 */
#include "platform/db/Provider.h"

#include <QRegularExpression>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/LocalSql.h"
#include "platform/db/SqlNames.h"

namespace {

// Two values are the same when both are null or invalid, or when neither is and compareValues
// finds them equal; a null against any value is a difference, so a column set from empty to 0
// counts as changed.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    return compareValues(a, b) == 0;
}

struct TableInfo
{
    QStringList columns;
    QStringList primaryKey;
};

// Column 1 of table_info is the column's name and column 5 its place in the primary key (0 when
// outside it). A table that does not exist lists no columns, and that is reported as an
// EDatabaseError.
TableInfo tableInfo(Database &db, const QString &table)
{
    TableInfo info;
    Statement st(db, QStringLiteral("PRAGMA table_info(%1)").arg(sqlQuoted(table)));
    while (st.next()) {
        info.columns << st.textValue(1);
        if (st.intValue(5) > 0)
            info.primaryKey << st.textValue(1);
    }
    if (info.columns.isEmpty())
        throw EDatabaseError(QStringLiteral("テーブル %1 がありません").arg(table));
    return info;
}

} // namespace

Provider::Provider(Query &query, const QString &updateTable) : m_query(query), m_updateTable(updateTable) {}

// The update table when one is set, else the first name after FROM in the query's text with
// enclosing double quotes taken off, then LocalSql::tableName's result for it when that is not
// empty. For SELECT a FROM "Orders" o the name is Orders. Throws when neither gives a name.
QString Provider::targetTable() const
{
    QString name = m_updateTable;
    if (name.isEmpty()) {
        static const QRegularExpression from(QStringLiteral(R"(\bFROM\s+("(?:[^"]|"")+"|[\w.]+))"),
                                             QRegularExpression::CaseInsensitiveOption);
        const auto m = from.match(m_query.sqlText());
        if (!m.hasMatch())
            throw EDataSetError(QStringLiteral("更新するテーブルが分かりません"));
        name = m.captured(1);
        if (name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
    }
    const QString t = LocalSql::tableName(name);
    return t.isEmpty() ? name : t;
}

void Provider::fetch(ClientDataSet &client)
{
    // The query is closed before its text and parameters change. The client's command text, when
    // set, becomes the query's SQL line by line, and each client parameter sets the query's
    // parameter of the same name; names the query lacks are ignored.
    m_query.close();
    if (!client.commandText().isEmpty())
        m_query.SQL = client.commandText().split(QLatin1Char('\n'));
    for (const Param &p : client.params())
        if (Param *q = m_query.findParam(p.name()))
            q->setValue(p.value());
    m_query.open();
    QList<FieldDef> defs;
    for (Field *f : m_query.fields())
        defs << f->def();
    client.createFields(defs);
    // Keys from the query's field definitions stand; only when no field is a key are the table's
    // primary key columns marked, by name. Any failure here leaves the fields unkeyed.
    bool anyKey = false;
    for (Field *f : client.fields())
        anyKey = anyKey || f->isKey();
    if (!anyKey) {
        try {
            const TableInfo info = tableInfo(m_query.database(), targetTable());
            for (const QString &k : info.primaryKey)
                if (Field *f = client.findField(k))
                    f->setKey(true);
        } catch (const std::exception &) {
            // A result that is not one table's rows can still be read; its
            // apply will say that no key is known.
        }
    }
    // Data fields and internal calculated fields take the query's column of the
    // same name (a list query can deliver what its rows show beside the table's
    // columns); calculated fields are the client's own.
    QList<int> map;
    // map[i] is the query's column for client field i, or -1 for calculated fields and names the
    // query lacks; those stay invalid in every row.
    for (Field *f : client.fields()) {
        Field *src = f->kind() == FieldKind::Calculated ? nullptr : m_query.findField(f->fieldName());
        map << (src ? src->index() : -1);
    }
    QVector<QVariant> src;
    const int count = m_query.recordCount();
    // Records are numbered from 1 to recordCount.
    for (int r = 1; r <= count; ++r) {
        m_query.fetchRecord(r, src);
        QVector<QVariant> values(client.fieldCount());
        for (int i = 0; i < values.size(); ++i)
            if (map[i] >= 0) {
                // A value the field cannot convert is kept as the query gave it rather than lost.
                try {
                    values[i] = client.field(i)->convert(src[map[i]]);
                } catch (const EDataSetError &) {
                    values[i] = src[map[i]];
                }
            }
        client.addRow(values);
    }
    m_query.close();
}

// Returns the number of failed attempts, each retry of a row counted again; a negative maxErrors
// allows any number. m_applied becomes the number of rows written, and stays 0 when the apply
// stops or throws.
int Provider::applyUpdates(ClientDataSet &client, int maxErrors)
{
    Database &db = m_query.database();
    const QString table = targetTable();
    const TableInfo info = tableInfo(db, table);

    // data lists the client's non-calculated fields whose names are the table's columns, compared
    // case-insensitively; keys lists those of them marked as key.
    QList<int> keys, data;
    for (Field *f : client.fields()) {
        if (f->isCalculated() || !info.columns.contains(f->fieldName(), Qt::CaseInsensitive))
            continue;
        data << f->index();
        if (f->isKey())
            keys << f->index();
    }
    // With no marked key, the table's primary key columns are found among the client's fields by
    // name.
    if (keys.isEmpty())
        for (const QString &k : info.primaryKey)
            if (Field *f = client.findField(k))
                keys << f->index();

    // Rows are written in the store's order. With nothing pending the apply returns 0 before a
    // missing key is reported.
    std::vector<std::shared_ptr<MemoryRow>> pending;
    for (const auto &row : client.store()->rows)
        if (row->status != UpdateStatus::Unmodified)
            pending.push_back(row);
    if (pending.empty())
        return 0;
    if (keys.isEmpty())
        throw EDataSetError(QStringLiteral("テーブル %1 の行を特定するキーがありません").arg(table));

    // Each key is matched on its original value, so a row whose key was edited is found by its old
    // key. An invalid original gives IS NULL and no parameter, keeping parameters in step with the
    // ? marks: keys id and code with originals 7 and invalid give id = ? AND code IS NULL with
    // parameters [7].
    auto keyWhere = [&](const MemoryRow &row, QVariantList &params) {
        QStringList parts;
        for (int k : keys) {
            const QVariant v = row.original.value(k);
            if (!v.isValid()) {
                parts << sqlQuoted(client.field(k)->fieldName()) + QStringLiteral(" IS NULL");
            } else {
                parts << sqlQuoted(client.field(k)->fieldName()) + QStringLiteral(" = ?");
                params << toSqlValue(v);
            }
        }
        return parts.join(QStringLiteral(" AND "));
    };
    // The table's row as the client's fields read it; false when it is gone.
    auto readCurrent = [&](const MemoryRow &row, QVector<QVariant> &cur) {
        QStringList cols;
        for (int f : data)
            cols << sqlQuoted(client.field(f)->fieldName());
        QVariantList params;
        const QString where = keyWhere(row, params);
        Statement st(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1")
                             .arg(cols.join(QLatin1Char(',')), sqlQuoted(table), where));
        for (int i = 0; i < params.size(); ++i)
            st.bind(i + 1, params[i]);
        if (!st.next())
            return false;
        // cur starts as the row's values, so fields outside data keep them; each data field takes
        // the table's value, converted as fetch does, or raw when conversion fails.
        cur = row.values;
        for (int i = 0; i < data.size(); ++i) {
            try {
                cur[data[i]] = client.field(data[i])->convert(st.value(i));
            } catch (const EDataSetError &) {
                cur[data[i]] = st.value(i);
            }
        }
        return true;
    };
    auto changedFields = [&](const MemoryRow &row) {
        QList<int> changed;
        for (int f : data)
            if (!sameValue(row.values.value(f), row.original.value(f)))
                changed << f;
        return changed;
    };
    // Checks the row read against the table's; fills cur and the error.
    auto check = [&](const MemoryRow &row, const QList<int> &compare, QVector<QVariant> &cur, ReconcileError &err) {
        // A row the table no longer has is a conflict in every mode, with rowMissing set and cur
        // emptied.
        if (!readCurrent(row, cur)) {
            cur.clear();
            err.conflict = true;
            err.rowMissing = true;
            err.message = QStringLiteral("レコードが見つかりません。他のユーザーによって削除されました");
            return false;
        }
        if (m_mode == UpdateMode::WhereKeyOnly)
            return true;
        // Any compared field whose table value differs from the row's original makes a conflict.
        for (int f : compare)
            if (!sameValue(cur.value(f), row.original.value(f))) {
                err.conflict = true;
                err.message = QStringLiteral("レコードは他のユーザーによって変更されています");
                return false;
            }
        return true;
    };
    auto bindAll = [](Statement &st, const QVariantList &params) {
        for (int i = 0; i < params.size(); ++i)
            st.bind(i + 1, params[i]);
    };
    // True when the row was written or needed no write; false with err filled when the row
    // conflicts or a statement fails. cur and err are cleared for each attempt.
    auto applyRow = [&](MemoryRow &row, UpdateKind kind, QVector<QVariant> &cur, ReconcileError &err) {
        cur.clear();
        err = ReconcileError();
        try {
            if (kind == UpdateKind::Insert) {
                QStringList cols, marks;
                QVariantList params;
                // Only fields with a valid value are inserted, leaving the table's defaults for
                // the rest; a row with none inserts DEFAULT VALUES.
                for (int f : data)
                    if (row.values.value(f).isValid()) {
                        cols << sqlQuoted(client.field(f)->fieldName());
                        marks << QStringLiteral("?");
                        params << toSqlValue(row.values.value(f));
                    }
                Statement st(db, cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(sqlQuoted(table))
                                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                      .arg(sqlQuoted(table), cols.join(QLatin1Char(',')),
                                                           marks.join(QLatin1Char(','))));
                bindAll(st, params);
                st.exec();
                // A key the table numbered comes back into the row.
                if (keys.size() == 1 && !row.values.value(keys.first()).isValid())
                    row.values[keys.first()] = client.field(keys.first())->convert(db.lastInsertRowId());
                return true;
            }
            // A modify with nothing changed returns before the table is read.
            const QList<int> changed = changedFields(row);
            if (kind == UpdateKind::Modify && changed.isEmpty())
                return true;   // nothing to write
            // Under WhereChanged a modify compares only the fields it changed, so a price edit
            // passes even when another user changed the name; deletes, and every other mode,
            // compare all data fields.
            const QList<int> compare = m_mode == UpdateMode::WhereChanged && kind == UpdateKind::Modify ? changed : data;
            if (!check(row, compare, cur, err))
                return false;
            QVariantList params;
            QString sql;
            if (kind == UpdateKind::Delete) {
                const QString where = keyWhere(row, params);
                sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(sqlQuoted(table), where);
            } else {
                // Only changed fields are set; their parameters come before the key's, matching
                // the order of the ? marks in SET and WHERE.
                QStringList sets;
                for (int f : changed) {
                    sets << sqlQuoted(client.field(f)->fieldName()) + QStringLiteral(" = ?");
                    params << toSqlValue(row.values.value(f));
                }
                const QString where = keyWhere(row, params);
                sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(sqlQuoted(table), sets.join(QLatin1Char(',')), where);
            }
            Statement st(db, sql);
            bindAll(st, params);
            st.exec();
            return true;
        } catch (const EDatabaseError &e) {
            // A busy book, a full disk, damage, or a transaction the engine
            // already rolled back is no row's fault: the whole apply ends, or
            // the later rows would be written outside any transaction.
            if (e.isBusy() || e.endsTransaction() || !db.inTransaction())
                throw;
            // Any other database error is this row's error alone, with err.conflict left false.
            err.message = e.message();
            return false;
        }
    };

    // Inside a caller's transaction the apply runs in the pz_apply savepoint so it can be undone
    // alone; otherwise it opens an immediate transaction of its own.
    const bool nested = db.inTransaction();
    if (nested)
        db.exec(QStringLiteral("SAVEPOINT pz_apply"));
    else
        db.begin(Database::TransactionMode::Immediate);
    // Keys the table gave inserted rows go back with the rows.
    auto forgetGivenKeys = [keys](const std::vector<std::shared_ptr<MemoryRow>> &rows) {
        // For each inserted row, keys whose original was invalid are cleared, dropping the numbers
        // the table gave in a write that was undone. keys is captured by value so this can run
        // after applyUpdates returns.
        for (const auto &row : rows)
            if (row->status == UpdateStatus::Inserted)
                for (int k : keys)
                    if (!row->original.value(k).isValid())
                        row->values[k] = QVariant();
    };
    auto rollback = [&] {
        // After some errors the engine has already rolled the caller's whole
        // transaction back; there is no savepoint left to return to then.
        if (nested) {
            // With no transaction left, the savepoint is gone with it and nothing is rolled back
            // here.
            if (db.inTransaction()) {
                try {
                    db.exec(QStringLiteral("ROLLBACK TO pz_apply"));
                    db.exec(QStringLiteral("RELEASE pz_apply"));
                } catch (const EDatabaseError &) {
                    // The caller's transaction ends in error anyway and rolls back.
                }
            }
        } else {
            db.rollback();
        }
    };

    // errors counts every failed attempt; stop ends the whole apply; applied lists the rows
    // written, in order.
    int errors = 0;
    bool stop = false;
    m_applied = 0;
    std::vector<std::shared_ptr<MemoryRow>> applied;
    try {
        for (const auto &row : pending) {
            // Inserted gives Insert, Deleted gives Delete, any other pending status Modify.
            const UpdateKind kind = row->status == UpdateStatus::Inserted ? UpdateKind::Insert
                : row->status == UpdateStatus::Deleted                   ? UpdateKind::Delete
                                                                         : UpdateKind::Modify;
            QVector<QVariant> cur;
            ReconcileError err;
            // A correction or merge is tried again; a handler that keeps
            // answering so cannot loop for ever.
            for (int attempt = 0; attempt < 8; ++attempt) {
                if (applyRow(*row, kind, cur, err)) {
                    applied.push_back(row);
                    break;
                }
                ++errors;
                // Without an OnReconcileError handler a failed row is skipped and stays pending.
                ReconcileAction action = ReconcileAction::Skip;
                if (client.OnReconcileError) {
                    // The handler sees the row, its kind and the table's current values between
                    // beginReconcile and endReconcile. endReconcile runs even when the handler
                    // throws, and the throw then undoes the whole apply.
                    client.beginReconcile(row.get(), kind, &cur);
                    try {
                        action = client.OnReconcileError(client, kind, err);
                    } catch (...) {
                        client.endReconcile();
                        throw;
                    }
                    client.endReconcile();
                }
                bool retry = false;
                switch (action) {
                case ReconcileAction::Skip:
                    break;
                case ReconcileAction::Abort:
                    stop = true;
                    break;
                case ReconcileAction::Merge:
                    // A row the table no longer holds cannot be merged, and Merge then acts as
                    // Skip.
                    if (!err.rowMissing && !cur.isEmpty()) {
                        // The table's values become the basis; the columns this
                        // row changed keep the row's values.
                        const QList<int> changed = changedFields(*row);
                        for (int f : data)
                            if (!changed.contains(f))
                                row->values[f] = cur[f];
                        // The originals become the table's values, so the next check compares
                        // against the table as it was just read.
                        for (int f : data)
                            row->original[f] = cur[f];
                        retry = true;
                    }
                    break;
                case ReconcileAction::Correct:
                    // The row is tried again with whatever the handler put into it.
                    retry = true;
                    break;
                case ReconcileAction::Cancel:
                    // Cancel reverts the row in the client and writes nothing for it.
                    client.revertRow(row);
                    break;
                // The row is reverted, then dropped from the store when the table has lost it, or
                // given the table's values as both current and original; the store's version rises
                // either way.
                case ReconcileAction::Refresh: {
                    client.revertRow(row);
                    auto &rows = client.store()->rows;
                    auto it = std::find(rows.begin(), rows.end(), row);
                    if (it != rows.end()) {
                        if (err.rowMissing || cur.isEmpty()) {
                            rows.erase(it);
                        } else {
                            row->values = cur;
                            row->original = cur;
                        }
                    }
                    ++client.store()->version;
                    break;
                }
                }
                // The error limit ends the apply even when the handler asked for another try: with
                // maxErrors 0 the first failure stops it.
                if (maxErrors >= 0 && errors > maxErrors)
                    stop = true;
                if (stop || !retry)
                    break;
            }
            if (stop)
                break;
        }
    } catch (...) {
        // Any exception undoes the apply, clears the keys the table gave and passes the exception
        // on.
        rollback();
        forgetGivenKeys(applied);
        throw;
    }
    if (stop) {
        // Nothing of this apply reaches the table, and every change stays
        // in the log.
        rollback();
        forgetGivenKeys(applied);
        return errors;
    }
    m_applied = int(applied.size());
    if (nested) {
        // Written, but not yet kept: the log forgets these rows only when the
        // caller's transaction commits. A failed commit leaves every line
        // pending, to be saved again.
        db.exec(QStringLiteral("RELEASE pz_apply"));
        // Both handlers touch the client only while its life token lives. On commit the client
        // finishes the applied rows; on rollback the keys the table gave them are cleared.
        std::weak_ptr<int> alive = client.lifeToken();
        ClientDataSet *target = &client;
        db.afterCommit(
            [alive, target, applied] {
                if (!alive.expired())
                    target->finishApplied(applied);
            },
            [alive, applied, forgetGivenKeys] {
                if (!alive.expired())
                    forgetGivenKeys(applied);
            });
    } else {
        // In its own transaction the apply commits at once and the client learns of the rows
        // written.
        db.commit();
        client.rowsApplied(applied);
    }
    return errors;
}

/*
 * Looks up and creates rows in the master tables (items, shops, persons, categories) and in the
 * item and shop choice lists, mostly through the book object's Table objects and, for the journal
 * save, through SQL on a Database. Lookups by name share one rule: 0 for an empty name, the CODE
 * on an exact match, -1 when none. A row is only created after a -1. Table writes append or edit,
 * set the fields inside a try that cancels on failure, post, then flush. The list functions first
 * resolve or create the master row, then add or re-show the list entry, and skip the list search
 * when the master row is brand new.
 */
#include "engine/MasterCodes.h"

#include <utility>

#include <QList>

#include "engine/BookData.h"
#include "engine/EngineWindows.h"
#include "engine/RecordNumbers.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/LocalSql.h"
#include "platform/db/Table.h"

namespace {

const QString kCode = QStringLiteral("CODE");
const QString kName = QStringLiteral("NAME");

// Every function here calls this before touching a table, so callers may pass a closed one.
void ensureOpen(Table &table)
{
    if (!table.isActive())
        table.open();
}

// The values a master row made from a typed name gets besides CODE and NAME:
// an item counts once at no price with its tax treatment left to the line;
// a person typed into a line does not join the person list.
QList<std::pair<QString, QVariant>> newRowValues(const QString &sqlTable)
{
    // The table name is matched without regard to case. Items get quantity 1, an empty Currency
    // and treatment 3, persons get VISIBLE false, and any other table only CODE and NAME.
    if (sqlTable.compare(QLatin1String("HinmeiMast"), Qt::CaseInsensitive) == 0)
        return {{QStringLiteral("QUANTITY"), 1.0},
                {QStringLiteral("GAKU"), QVariant::fromValue(Currency())},
                {QStringLiteral("ZEIATUKAI"), 3}};
    if (sqlTable.compare(QLatin1String("Person"), Qt::CaseInsensitive) == 0)
        return {{QStringLiteral("VISIBLE"), false}};
    return {};
}

// Appends a row named name. The module's new-record handler numbers it; a
// table without one (or with numbering kept off) is numbered here.
int appendNamed(Table &table, const QString &name, bool withTableValues)
{
    ensureOpen(table);
    table.append();
    // Cancelling discards the half-filled appended row before the exception goes on to the caller.
    try {
        table.fieldByName(kName)->setAsString(name);
        if (withTableValues)
            for (const auto &[field, value] : newRowValues(table.sqlTableName()))
                table.fieldByName(field)->setValue(value);
        Field *code = table.fieldByName(kCode);
        // A CODE that is still null after append and the fields has not been numbered by the
        // new-record handler, so the table's counter numbers it here.
        if (code->isNull())
            code->setAsInteger(RecordNumbers::GetNewDataNo(table.database(), table.tableName()));
        table.post();
    } catch (...) {
        table.cancel();
        throw;
    }
    table.flushBuffers();
    // CODE is read back after post and flush, so the caller gets the number the row was posted
    // with.
    return table.fieldByName(kCode)->asInteger();
}

const QString kAlreadyListed = QStringLiteral("すでに登録されています。");

// Finds (category, parent, child) in a choice list: a visible entry is told and
// refused, a hidden one shown again; otherwise a visible entry is appended.
// A new master row cannot be listed yet, so search is false for it.
bool addListEntry(const TBookData &data, Table &list, int category, int parent, int child, bool search = true)
{
    ensureOpen(list);
    const QString keys = QStringLiteral("HIMOKUCODE;OYACODE;KOCODE");
    // A visible match is refused with a message. A hidden match is made visible again but still
    // returns false, since no row was appended.
    if (search && list.locate(keys, QVariantList{category, parent, child})) {
        Field *visible = list.fieldByName(QStringLiteral("VISIBLE"));
        if (visible->asBoolean()) {
            data.Windows().message(kAlreadyListed, MsgDlgType::Information, mbOK);
            return false;
        }
        list.edit();
        visible->setAsBoolean(true);
        list.post();
        list.flushBuffers();
        return false;
    }
    list.append();
    try {
        list.fieldByName(QStringLiteral("HIMOKUCODE"))->setAsInteger(category);
        list.fieldByName(QStringLiteral("OYACODE"))->setAsInteger(parent);
        list.fieldByName(QStringLiteral("KOCODE"))->setAsInteger(child);
        list.fieldByName(QStringLiteral("VISIBLE"))->setAsBoolean(true);
        list.post();
    } catch (...) {
        list.cancel();
        throw;
    }
    list.flushBuffers();
    return true;
}

} // namespace

QString MasterCodeToName(Table &table, int code)
{
    // Code 0 returns at once, without opening the table.
    if (code == 0)
        return QString();
    ensureOpen(table);
    const QVariant name = table.lookup(kCode, code, kName);
    // An absent row and an empty NAME are treated alike, e.g. code 42 gives "不明なコード:42".
    if (!name.isValid() || name.isNull() || name.toString().isEmpty())
        return QStringLiteral("不明なコード:") + QString::number(code);
    return name.toString();
}

QString HimokuCodeToName(TBookData &data, int code) { return MasterCodeToName(*data.HimokuTbl, code); }
QString HinmeiCodeToName(TBookData &data, int code) { return MasterCodeToName(*data.HinmeiMstTbl, code); }
QString ShopCodeToName(TBookData &data, int code) { return MasterCodeToName(*data.ShopMstTbl, code); }
QString PersonCodeToName(TBookData &data, int code) { return MasterCodeToName(*data.PersonTbl, code); }

QString FieldCodeToName(Table &table, const Field &field)
{
    ensureOpen(table);
    if (field.isNull())
        return QString();
    return MasterCodeToName(table, field.asInteger());
}

THinmeiValues ReadHinmeiRec(Table &table, int code)
{
    THinmeiValues record;
    ensureOpen(table);
    // With several fields the lookup returns a list in field order. No row leaves the defaults:
    // code -1, quantity 1, treatment 3.
    const QVariant row = table.lookup(kCode, code, QStringLiteral("CODE;NAME;GAKU;ZEIATUKAI;QUANTITY"));
    if (!row.isValid())
        return record;
    const QVariantList values = row.toList();
    record.code = values.value(0).toInt();
    record.name = values.value(1).toString();
    record.amount = values.value(2).value<Currency>();
    record.zeiAtukai = values.value(3).toInt();
    record.quantity = values.value(4).toDouble();
    return record;
}

void ReadHinmeiRec(Table &table, const Field &field, THinmeiValues &record)
{
    // The record is reset first, so a null field leaves the defaults rather than what the record
    // held before.
    record = THinmeiValues();
    ensureOpen(table);
    if (!field.isNull())
        record = ReadHinmeiRec(table, field.asInteger());
}

int MasterNameToCode(Table &table, const QString &name)
{
    if (name.isEmpty())
        return 0;
    ensureOpen(table);
    const QVariant code = table.lookup(kName, name, kCode);
    // The NAME match is exact. Only a missing row gives -1; 0 is kept for the empty name above.
    return code.isValid() && !code.isNull() ? code.toInt() : -1;
}

int GetOrAddMasterCode(Table &table, const QString &name)
{
    const int code = MasterNameToCode(table, name);
    // An empty name returns 0 here, so it never creates a row.
    if (code != -1)
        return code;
    return appendNamed(table, name, true);
}

int GetOrAddMasterCode(Database &db, const QString &tableFileName, const QString &name, bool userRowsOnly)
{
    if (name.isEmpty())
        return 0;
    const QString sqlTable = LocalSql::tableName(tableFileName);
    // Of several rows with the same NAME, the lowest CODE wins. With userRowsOnly, rows 5 and 130
    // named alike give 130.
    const QVariant found = db.scalar(QStringLiteral("SELECT CODE FROM \"%1\" WHERE NAME = ?%2 ORDER BY CODE LIMIT 1")
                                         .arg(sqlTable, userRowsOnly ? QStringLiteral(" AND CODE > 100") : QString()),
                                     {name});
    if (found.isValid() && !found.isNull())
        return found.toInt();
    // The number is drawn on db before the insert, within whatever transaction the caller holds
    // open.
    const int code = RecordNumbers::GetNewDataNo(db, tableFileName);
    QStringList columns{kCode, kName};
    QVariantList values{code, name};
    for (const auto &[field, value] : newRowValues(sqlTable)) {
        columns << field;
        values << toSqlValue(value);
    }
    // One placeholder per column, e.g. an item has five columns, giving "?,?,?,?,?". Bind
    // positions start at 1.
    const QString marks = QStringList(QList<QString>(columns.size(), QStringLiteral("?"))).join(QLatin1Char(','));
    Statement insert(db, QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                             .arg(sqlTable, columns.join(QLatin1Char(',')), marks));
    for (int i = 0; i < values.size(); ++i)
        insert.bind(i + 1, values.at(i));
    insert.exec();
    return code;
}

int GetOrAddCode(Table &table, const QString &name, bool &added)
{
    // added starts false, so a found name or an empty name (code 0) reports no append.
    added = false;
    const int code = MasterNameToCode(table, name);
    if (code != -1)
        return code;
    added = true;
    return appendNamed(table, name, false);
}

int SaveHinmeiMaster(Table &table, const QString &name, int zeiAtukai, Currency amount, double quantity,
                     bool &added)
{
    added = false;
    if (name.isEmpty())
        return 0;
    ensureOpen(table);
    // An existing item of that NAME is overwritten with the new values rather than duplicated;
    // otherwise a row is appended.
    if (table.locate(kName, name)) {
        table.edit();
    } else {
        table.append();
        added = true;
    }
    try {
        table.fieldByName(kName)->setAsString(name);
        table.fieldByName(QStringLiteral("GAKU"))->setAsCurrency(amount);
        // A quantity of 0 or below is stored as 1.0.
        table.fieldByName(QStringLiteral("QUANTITY"))->setAsFloat(quantity > 0 ? quantity : 1.0);
        table.fieldByName(QStringLiteral("ZEIATUKAI"))->setAsInteger(zeiAtukai);
        table.post();
    } catch (...) {
        table.cancel();
        // added is reset because the appended row was cancelled.
        added = false;
        throw;
    }
    table.flushBuffers();
    return table.fieldByName(kCode)->asInteger();
}

namespace {

int resolveItem(TBookData &data, int itemCode, const QString &name, int zeiAtukai, double quantity, Currency amount,
                bool &added)
{
    added = false;
    // A positive code is used as given. Otherwise the item is saved by name, which updates an
    // existing item's amount, quantity and treatment, or returns 0 for an empty name.
    if (itemCode <= 0)
        itemCode = SaveHinmeiMaster(*data.HinmeiMstTbl, name, zeiAtukai, amount, quantity, added);
    return itemCode;
}

} // namespace

bool AddHinmeiListItem(TBookData &data, int category, int itemCode, const QString &name, int zeiAtukai,
                       double quantity, Currency amount)
{
    bool added = false;
    itemCode = resolveItem(data, itemCode, name, zeiAtukai, quantity, amount, added);
    // A just-appended item cannot be in the list yet, so the search is skipped for it.
    return addListEntry(data, *data.HinmeiLstTbl, category, itemCode, 0, !added);
}

bool AddHinmeiListSubItem(TBookData &data, int category, int parentCode, int itemCode, const QString &name,
                          int zeiAtukai, double quantity, Currency amount)
{
    // A missing parent refuses the sub-entry before any master row is written.
    if (parentCode <= 0)
        return false;
    bool added = false;
    itemCode = resolveItem(data, itemCode, name, zeiAtukai, quantity, amount, added);
    return addListEntry(data, *data.HinmeiLstTbl, category, parentCode, itemCode, !added);
}

bool AddShopListItem(TBookData &data, int category, int shopCode, const QString &name)
{
    if (shopCode <= 0) {
        bool added = false;
        // added is not passed on, so the list search always runs for shops.
        shopCode = GetOrAddCode(*data.ShopMstTbl, name, added);
    }
    return addListEntry(data, *data.ShopLstTbl, category, shopCode, 0);
}

bool AddShopListSubItem(TBookData &data, int category, int parentCode, int shopCode, const QString &name)
{
    if (parentCode <= 0)
        return false;
    if (shopCode <= 0) {
        bool added = false;
        shopCode = GetOrAddCode(*data.ShopMstTbl, name, added);
    }
    return addListEntry(data, *data.ShopLstTbl, category, parentCode, shopCode);
}

bool AddPerson(TBookData &data, const QString &name)
{
    Table &persons = *data.PersonTbl;
    ensureOpen(persons);
    Field *visible = persons.fieldByName(QStringLiteral("VISIBLE"));
    // Unlike addListEntry, re-showing a hidden person returns true. A new person is made visible,
    // whereas a person row made from a typed name gets VISIBLE false.
    if (persons.locate(kName, name)) {
        if (visible->asBoolean()) {
            data.Windows().message(kAlreadyListed, MsgDlgType::Information, mbOK);
            return false;
        }
        persons.edit();
        visible->setAsBoolean(true);
        persons.post();
        persons.flushBuffers();
        return true;
    }
    persons.append();
    try {
        persons.fieldByName(kName)->setAsString(name);
        visible->setAsBoolean(true);
        persons.post();
    } catch (...) {
        persons.cancel();
        throw;
    }
    persons.flushBuffers();
    return true;
}

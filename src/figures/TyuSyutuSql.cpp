/*
 * Builds the local-SQL statements of the extraction pages. For each result of the current mode,
 * the panel's period and name choices become WHERE lines, which are merged with the conditions
 * accepted earlier. Those conditions then go into either a detail list or a per-item statistics
 * statement. Each statement is kept as a list of lines in Results[result].sql: BuildTotalSql edits
 * a copy of these lines, so BuildSql must run before QueryTotal. SortBy and ResetSort change only
 * the ordering fields, which take effect at the next build. Accept turns the working conditions
 * into the base that the next merge extends.
 */
#include "figures/TyuSyutuSql.h"

#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "figures/TyuSyutuColumns.h"
#include "platform/db/Database.h"
#include "platform/db/LocalSql.h"

using namespace Qt::StringLiterals;

namespace {

// What a condition box shows while it chooses nothing (the boxes' own すべて).
const QString NoConditionText = u"すべて"_s;

bool isNoCondition(const TTyuSyutuField &value)
{
    // Trimmed, so a box that holds only blanks or the すべて text sets no condition.
    const QString text = value.text.trimmed();
    return text.isEmpty() || text == NoConditionText;
}

// The categories a result lists: income, expense, or none for the transfers
// (no side condition).
THimokuKind queryKind(int result)
{
    // Any other result (Kouza) yields None, so AppendWhere adds no category-class condition for
    // it.
    return result == TTyuSyutuSql::Iri    ? THimokuKind::Income
           : result == TTyuSyutuSql::Deru ? THimokuKind::Expense
                                          : THimokuKind::None;
}

} // namespace

TTyuSyutuSql::TTyuSyutuSql(Database &db) : m_db(db)
{
    // The panel's dates default to the current calendar year, 1 January to 31 December;
    // startChecked and endChecked decide whether they are used.
    const int year = QDate::currentDate().year();
    Options.start = QDate(year, 1, 1);
    Options.end = QDate(year, 12, 31);
}

QList<int> TTyuSyutuSql::ModeResults() const
{
    // Mode 1 builds both the income and the expense results; any other mode builds only the Kouza
    // result.
    return Mode == 1 ? QList<int>{Iri, Deru} : QList<int>{Kouza};
}

QString TTyuSyutuSql::DateLiteral(const QDate &date)
{
    // Month first: the 5th of March becomes 03/05 followed by the four-digit year, the form the
    // period conditions quote.
    return date.toString(u"MM/dd/yyyy"_s);
}

// ---- conditions ------------------------------------------------------------------------

void TTyuSyutuSql::BuildSql(bool keepConditions)
{
    for (int result : ModeResults()) {
        // With keepConditions the working conditions are reused as they stand, and only the
        // statement is rebuilt from them.
        if (!keepConditions)
            BuildConditions(result);
        // takane picks the statistics statement (aggregates per item) over the detail list.
        Results[result].sql = Options.takane ? BuildStatsSql(result) : BuildDetailSql(result);
    }
}

void TTyuSyutuSql::BuildConditions(int result)
{
    const QStringList newLines = BuildPanelConditions(result);
    TTyuSyutuResult &r = Results[result];
    // The working set restarts from the accepted base each time, so repeated builds never stack
    // the same panel lines twice.
    r.workConditions = r.baseConditions;
    MergeConditions(r.workConditions, newLines, Options.next);
}

void TTyuSyutuSql::MergeConditions(QStringList &working, const QStringList &newLines, int next)
{
    // next 0 replaces everything with the panel's lines (even with none); 1 joins them with OR and
    // any other value with AND. Example: working [A], new [B], next 1 gives ( A ) OR B.
    if (next == 0) {
        working = newLines;
        return;
    }
    // Nothing new leaves the earlier conditions as they are, with no dangling OR or AND.
    if (newLines.isEmpty())
        return;
    if (!working.isEmpty()) {
        // The earlier lines are bracketed so that the operator joins them as one term; an empty
        // earlier set takes the new lines alone.
        working.prepend(u"("_s);
        working << u")"_s << (next == 1 ? u"OR"_s : u"AND"_s);
    }
    working << newLines;
}

QStringList TTyuSyutuSql::BuildPanelConditions(int result) const
{
    QStringList lines;
    // Either bound may be off; with both off no period line is written.
    if (Options.startChecked && Options.endChecked)
        lines << u"  ((J.RECDATE >= \"%1\") AND (J.RECDATE <= \"%2\"))"_s.arg(DateLiteral(Options.start),
                                                                             DateLiteral(Options.end));
    else if (Options.startChecked)
        lines << u"  (J.RECDATE >= \"%1\") "_s.arg(DateLiteral(Options.start));
    else if (Options.endChecked)
        lines << u"  (J.RECDATE <= \"%1\")"_s.arg(DateLiteral(Options.end));
    // Kept so that the name conditions are joined to the period by AND only when a period line
    // exists.
    const bool period = !lines.isEmpty();

    const TTyuSyutuPanel &panel = Panels[result];
    // For income the category is the credit side and the account the debit side; for expense and
    // transfers it is the reverse.
    const QString himokuField = result == Iri ? u"J.KASICODE"_s : u"J.KARICODE"_s;
    const QString kouzaField = result == Iri ? u"J.KARICODE"_s : u"J.KASICODE"_s;
    const int like = LikeMode(result);
    QStringList conditions;
    auto add = [&](const QString &field, const TTyuSyutuField &value, const QString &table) {
        if (!isNoCondition(value))
            conditions << AddNameCondition(field, value, table, like);
    };
    add(himokuField, panel.himoku, u"Himoku.db"_s);
    add(u"J.HINMEICODE"_s, panel.hinmei, u"HinmeiMast.db"_s);
    add(u"J.SHOPCODE"_s, panel.shop, u"ShopMast.db"_s);
    add(u"J.PERSONCODE"_s, panel.person, u"Person.db"_s);
    add(kouzaField, panel.kouza, u"Himoku.db"_s);
    // Without name conditions, the period line alone (or nothing) is returned, with no brackets.
    if (conditions.isEmpty())
        return lines;
    // pickUp keeps the lines that meet every name condition; otherwise NOT (...) drops the lines
    // that meet all of them together, e.g. NOT ((J.KARICODE = 120) AND (J.SHOPCODE = 105)).
    lines << (period ? u"    AND "_s : QString()) + (panel.pickUp ? u"    ("_s : u"NOT ("_s)
                 + conditions.join(u" AND "_s) + u")"_s;
    // The whole panel block is bracketed so that MergeConditions can join it to earlier lines as
    // one term.
    lines.prepend(u"("_s);
    lines << u")"_s;
    return lines;
}

int TTyuSyutuSql::MasterCode(const QString &tableFile, const QString &name) const
{
    const QString table = LocalSql::tableName(tableFile);
    // The category table's rows up to 99 are its groups; the other masters
    // keep their fixed rows at 100 and below.
    const int above = table.compare(u"Himoku"_s, Qt::CaseInsensitive) == 0 ? 99 : 100;
    // When names repeat, the lowest matching code wins; with no matching row above the fixed rows
    // the result is -1, and the condition then compares with -1.
    Statement st(m_db, u"SELECT CODE FROM \"%1\" WHERE NAME = ? AND CODE > %2 ORDER BY CODE LIMIT 1"_s.arg(table)
                           .arg(above));
    // The name is bound as a parameter, not spliced into the text, so quotes in it need no
    // escaping.
    st.bind(1, name);
    return st.next() ? int(st.intValue(0)) : -1;
}

QString TTyuSyutuSql::AddNameCondition(const QString &field, const TTyuSyutuField &value, const QString &tableFile,
                                       int like) const
{
    // Modes 1 and 2 match a name by its start or by any part, through a subquery on the master;
    // every other mode compares one exact code.
    if (like == 1 || like == 2) {
        const QString operand = like == 1 ? MakeLikeStartsWith(value.text) : MakeLikeContains(value.text);
        return u"(%1 IN (SELECT CODE FROM %2 WHERE NAME Like %3))"_s.arg(field, tableFile, operand);
    }
    // A code already chosen in the box is used as it is; only typed text is looked up through
    // MasterCode.
    const int code = value.code > 0 ? value.code : MasterCode(tableFile, value.text);
    return u"(%1 = %2)"_s.arg(field).arg(code);
}

// ---- queries ---------------------------------------------------------------------------

int TTyuSyutuSql::Unit() const
{
    // 0 is the amount as booked, 1 per unit, 2 per hundred units: the index into a column's list
    // and stats expressions.
    return !Options.quantity ? 0 : Options.quantityUnit == 0 ? 1 : 2;
}

QString TTyuSyutuSql::SelectList(bool statistics) const
{
    const int unit = Unit();
    QStringList expressions;
    for (const TTyuSyutuColumn &c : TyuSyutuColumns()) {
        // Columns with no expression for the statement are skipped, so the list selects ten fields
        // and the statistics select only the five aggregates.
        const QStringView e = statistics ? c.stats[unit] : c.list[unit];
        if (!e.isEmpty())
            expressions << e.toString();
    }
    // The aggregates as booked have always been written apart, per unit close.
    return expressions.join(statistics && unit == 0 ? u", "_s : u","_s);
}

bool TTyuSyutuSql::IsValueColumn(const QString &fieldName)
{
    // True for a column ordered by its own field, such as RECDATE or SUMVALUE; a name key such as
    // KariName, or an unknown key, gives false.
    const TTyuSyutuColumn *column = TyuSyutuColumnSortedBy(fieldName);
    return column && column->nameTable.isEmpty();
}

bool TTyuSyutuSql::JoinFor(const QString &sortColumn, QString &join)
{
    const TTyuSyutuColumn *column = TyuSyutuColumnSortedBy(sortColumn);
    if (!column || column->nameTable.isEmpty())
        return false;
    // An outer join: a line whose code has no master row (a book imported
    // without the code-0 rows) is still listed and counted, under an empty name.
    join = u" LEFT OUTER JOIN %1 M ON (J.%2 = M.CODE)"_s.arg(column->nameTable, column->field);
    return true;
}

void TTyuSyutuSql::AppendWhere(QStringList &lines, int result, THimokuKind kind, bool &hasCondition) const
{
    const TTyuSyutuResult &r = Results[result];
    // Income and expense results keep only the lines whose category side belongs to the income or
    // expense class; transfers get no such condition.
    if (kind == THimokuKind::Income || kind == THimokuKind::Expense) {
        const bool income = kind == THimokuKind::Income;
        lines << u" ("_s
              << u"  (J.%1 IN (SELECT CODE FROM Himoku.db WHERE BUNRUI = %2))"_s
                     .arg(income ? u"KASICODE"_s : u"KARICODE"_s)
                     .arg(income ? IncomeClassCode : ExpenseClassCode)
              << u" )"_s;
        hasCondition = true;
    }
    if (!Options.includeReserved) {
        // Each block is preceded by AND only when something came before it; hasCondition carries
        // that state on to the caller's further additions.
        if (hasCondition)
            lines << u"AND"_s;
        // A line whose RESERVED is empty is booked, as everywhere in the book.
        lines << u"  (COALESCE(J.RESERVED, FALSE) = FALSE)"_s;
        hasCondition = true;
    }
    if (!r.workConditions.isEmpty()) {
        if (hasCondition)
            lines << u"AND"_s;
        lines << u" ("_s << r.workConditions << u" )"_s;
        hasCondition = true;
    }
}

QStringList TTyuSyutuSql::BuildDetailSql(int result) const
{
    const TTyuSyutuResult &r = Results[result];
    QString joinTable;
    // The name column is joined only while the result is ordered by a master's name; ordering by a
    // value needs no join.
    const bool join = JoinFor(r.sortColumn, joinTable) && r.orderExpression == u"M.NAME";
    QStringList lines;
    QString select = u"SELECT "_s + SelectList(false);
    if (join)
        select += u",M.NAME"_s;
    lines << select << u"FROM \"Master.db\" J"_s + (join ? joinTable : QString()) << u"WHERE "_s;
    // The index of the WHERE line, which is blanked at the end when no condition followed it.
    const int whereLine = int(lines.size()) - 1;
    bool hasCondition = false;
    AppendWhere(lines, result, queryKind(result), hasCondition);
    // In quantity mode, lines without a quantity are dropped, because the per-unit expressions
    // divide by it.
    if (Options.quantity) {
        if (hasCondition)
            lines << u"AND"_s;
        lines << u"    (J.QUANTITY <> 0)"_s;
        hasCondition = true;
    }
    lines << u"ORDER BY "_s + r.orderExpression + (r.descending ? u" DESC"_s : QString());
    if (!hasCondition)
        lines[whereLine] = QString();
    return lines;
}

QStringList TTyuSyutuSql::BuildStatsSql(int result) const
{
    const TTyuSyutuResult &r = Results[result];
    QString joinTable;
    const bool join = JoinFor(r.sortColumn, joinTable) && r.orderExpression == u"M.NAME";
    QString select = u"SELECT "_s + SelectList(true) + u", "_s;
    QString grouping;
    if (Options.byShop) {
        select += u"J.SHOPCODE, J.HINMEICODE"_s;
        grouping = u"GROUP BY J.HINMEICODE, J.SHOPCODE"_s;
    } else {
        // Without shops, the item code is also selected under the name SHOPCODE, so the result has
        // the same fields either way.
        select += u"J.HINMEICODE AS SHOPCODE, J.HINMEICODE"_s;
        grouping = u"GROUP BY J.HINMEICODE"_s;
    }
    if (join) {
        select += u", M.NAME"_s;
        // M.NAME is grouped as well, because it is selected next to the aggregates.
        grouping += u", M.NAME"_s;
    }
    QStringList lines;
    lines << select << u"FROM \"Master.db\" J"_s + (join ? joinTable : QString()) << u"WHERE "_s;
    bool hasCondition = false;
    AppendWhere(lines, result, queryKind(result), hasCondition);
    // The positive-amount condition is always present, so the statistics' WHERE is never empty.
    if (hasCondition)
        lines << u"AND"_s;
    lines << u"   (J.KINGAKU > 0)"_s;
    if (Options.quantity)
        lines << u"AND"_s << u"   (J.QUANTITY <> 0)"_s;
    lines << grouping;
    lines << u"ORDER BY "_s + r.orderExpression + (r.descending ? u" DESC"_s : QString());
    return lines;
}

QStringList TTyuSyutuSql::BuildTotalSql(int result) const
{
    // Works on a copy of the built statement, which is empty before BuildSql. The select line
    // becomes a plain sum and the ordering and grouping lines are dropped, so the total covers the
    // same lines the result lists.
    QStringList lines = Results[result].sql;
    if (lines.isEmpty())
        return lines;
    lines[0] = u"SELECT SUM(J.KINGAKU) AS KINGAKU"_s;
    // Walks back from the end so that a removal does not shift the lines still to be checked; the
    // select line is never removed.
    for (qsizetype i = lines.size() - 1; i > 0; --i)
        if (lines[i].startsWith(u"ORDER BY "_s) || lines[i].startsWith(u"GROUP BY "_s))
            lines.removeAt(i);
    return lines;
}

Currency TTyuSyutuSql::QueryTotal(int result) const
{
    const QStringList lines = BuildTotalSql(result);
    if (lines.isEmpty())
        return Currency();
    // The lines are joined with newlines and passed through LocalSql::translate before running.
    Statement st(m_db, LocalSql::translate(lines.join(u'\n')));
    // No row, or a NULL sum when no line matches, gives a zero amount.
    if (!st.next() || st.isNull(0))
        return Currency();
    return Currency::fromDouble(st.doubleValue(0));
}

QString TTyuSyutuSql::TotalColumn() const
{
    // In quantity mode no column is named as the total; otherwise it is SUMVALUE for the
    // statistics and KINGAKU for the list.
    if (Options.quantity)
        return QString();
    return Options.takane ? u"SUMVALUE"_s : u"KINGAKU"_s;
}

// ---- sorting ---------------------------------------------------------------------------

void TTyuSyutuSql::SortBy(int result, const QString &fieldName)
{
    QString join;
    const bool value = IsValueColumn(fieldName);
    if (!value && !JoinFor(fieldName, join))
        return; // a column that orders nothing (none such is shown)
    TTyuSyutuResult &r = Results[result];
    // Sorting by the same column again flips the direction; a new column starts ascending.
    if (r.sortColumn.compare(fieldName, Qt::CaseInsensitive) == 0) {
        r.descending = !r.descending;
    } else {
        r.sortColumn = fieldName;
        r.descending = false;
    }
    // Value columns order by their own field, and name columns by M.NAME, which the next build
    // joins.
    r.orderExpression = value ? fieldName : u"M.NAME"_s;
}

void TTyuSyutuSql::ResetSort(bool statistics)
{
    for (TTyuSyutuResult &r : Results) {
        // Statistics start ordered by item name (through the join), and lists by date.
        r.sortColumn = statistics ? u"Hinmei"_s : u"RECDATE"_s;
        r.orderExpression = statistics ? u"M.NAME"_s : u"RECDATE"_s;
        r.descending = false;
    }
}

void TTyuSyutuSql::Accept(int result)
{
    // The working conditions become the base that the next BuildConditions starts from and extends
    // according to Options.next.
    Results[result].baseConditions = Results[result].workConditions;
}

/*
 * Keeps the settings dialog's working copy of one page of the Himoku table and writes it back.
 * load() reads the page's rows and its group row, and readRow() turns stored flags into booleans
 * and ISO text into dates. Edits go through THimokuRow::set, addRow, removeRow and moveShown,
 * which mark rows as inserted or modified or queue a deleted code; renumber() rewrites POS of the
 * shown rows after each change of order or visibility. save() writes deletions, inserts and
 * updates through one SaveInTransaction call, converting values with toDb(), and clears the marks
 * and hands out new codes only after it succeeded; cancelAll() reloads.
 */
#include "dialogs/HimokuSetteiRows.h"

#include <QDate>
#include <QSet>

#include "dialogs/SaveInTransaction.h"
#include "engine/CategoryCodeRules.h"
#include "engine/NameRules.h"
#include "engine/RecordNumbers.h"
#include "engine/Vocabulary.h"
#include "platform/db/Currency.h"
#include "platform/db/Database.h"

namespace {

const QString kCode = QStringLiteral("CODE");
const QString kPos = QStringLiteral("POS");
const QString kName = QStringLiteral("NAME");

// The same value as far as the table is concerned (a stored 1 equals True).
bool sameValue(const QVariant &a, const QVariant &b)
{
    // A null differs from any non-null value and two nulls are equal. Values of different types
    // are compared as text, so an int 5 and a string "5" count as the same and set() leaves the
    // row unmarked.
    if (a.isNull() != b.isNull())
        return false;
    if (a.isNull())
        return true;
    if (a.typeId() == b.typeId())
        return a == b;
    return a.toString() == b.toString();
}

// Turns a held value into what the table stores: a date as ISO text (an invalid date becomes
// null), SYOKIZAN as a double whether it is held as Currency or as a number, a bool as 1 or 0, and
// anything else unchanged.
QVariant toDb(const QString &column, const QVariant &value)
{
    if (value.isNull())
        return QVariant();
    if (column == QStringLiteral("STARTDATE")) {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
    }
    if (column == QStringLiteral("SYOKIZAN")) {
        if (value.canConvert<Currency>() && value.typeId() == qMetaTypeId<Currency>())
            return value.value<Currency>().toDouble();
        return value.toDouble();
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    return value;
}

// Keeps only the columns listed in columns() and drops the rest of SELECT *. Names are upper-cased
// before they are matched, so a column stored in lower case is still found.
THimokuRow readRow(Statement &st)
{
    const QStringList cols = THimokuRows::columns();
    THimokuRow r;
    for (int c = 0; c < st.columnCount(); ++c) {
        const QString name = st.columnName(c).toUpper();
        if (!cols.contains(name))
            continue;
        QVariant value = st.value(c);
        // Flag columns become bool, so any nonzero value reads as true. A null stays null rather
        // than becoming false.
        if (name == QStringLiteral("VISIBLE") || name == QStringLiteral("SYSTEM") || name == QStringLiteral("TOKUBETU")
            || name == QStringLiteral("SIMEHISTROY") || name == QStringLiteral("YOSANWARN"))
            value = value.isNull() ? QVariant() : QVariant(value.toInt() != 0);
        else if (name == QStringLiteral("STARTDATE"))
            value = value.isNull() ? QVariant() : QVariant(QDate::fromString(value.toString(), Qt::ISODate));
        r.v.insert(name, value);
    }
    return r;
}

} // namespace

void THimokuRow::set(const QString &column, const QVariant &value)
{
    // Marks the row only on a real change. Because of this, renumber() giving a row the POS it
    // already has creates no pending update.
    if (sameValue(v.value(column), value))
        return;
    v.insert(column, value);
    modified = true;
}

QStringList THimokuRows::columns()
{
    // The order matters to save(): the insert binds the new code in place of the first column, and
    // the update skips index 0. CODE must therefore stay first.
    return {QStringLiteral("CODE"),        QStringLiteral("POS"),        QStringLiteral("NAME"),
            QStringLiteral("MEMO"),        QStringLiteral("BUNRUI"),     QStringLiteral("SYOKIZAN"),
            QStringLiteral("SIMEBI"),      QStringLiteral("CYCLE"),      QStringLiteral("FURIKOMIBI"),
            QStringLiteral("HOLIDAYSHIFT"), QStringLiteral("VISIBLE"),   QStringLiteral("SYSTEM"),
            QStringLiteral("STARTDATE"),   QStringLiteral("TOKUBETU"),   QStringLiteral("AITECODE"),
            QStringLiteral("SIMEHISTROY"), QStringLiteral("SIMESHIFT"),  QStringLiteral("OTHERCODE"),
            QStringLiteral("ZEIATUKAI"),   QStringLiteral("YOSANWARN"),  QStringLiteral("SIMEHOLIDAYSHIFT"),
            QStringLiteral("SIMEADDDAY")};
}

THimokuRows::THimokuRows(Database &db) : m_db(db) {}

void THimokuRows::load(int pageKind, bool showHidden)
{
    // Everything held before is dropped here, including queued deletions and unsaved rows, which
    // is what cancelAll() relies on.
    m_kind = pageKind;
    m_showHidden = showHidden;
    m_rows.clear();
    m_deletedCodes.clear();
    m_lcCount = 0;
    // The Transfer page takes every row whose BUNRUI is above ExpenseClassCode; the other pages
    // take only rows whose BUNRUI equals the page kind. CODE > AccountGroupCode leaves out the
    // group rows.
    const QString where = frameKind() == TFrameKind::Transfer ? QStringLiteral("BUNRUI > %1").arg(ExpenseClassCode)
                                                              : QStringLiteral("BUNRUI = ?");
    Statement st(m_db, QStringLiteral("SELECT * FROM Himoku WHERE ") + where
                           + QStringLiteral(" AND CODE > %1 ORDER BY COALESCE(VISIBLE, 0) DESC, POS, CODE")
                                 .arg(AccountGroupCode));
    // Only the non-Transfer query has a placeholder to bind.
    if (frameKind() != TFrameKind::Transfer)
        st.bind(1, pageKind);
    while (st.next()) {
        THimokuRow r = readRow(st);
        // lcIndex is numbered from 1 in load order and keeps counting for rows added later, so it
        // stays unique while the page is held.
        r.lcIndex = ++m_lcCount;
        m_rows.append(r);
    }
    // The group row is looked up by CODE = page kind. If no such row exists, m_group stays empty.
    m_group = THimokuRow();
    Statement group(m_db, QStringLiteral("SELECT * FROM Himoku WHERE CODE = ?"));
    group.bind(1, pageKind);
    if (group.next())
        m_group = readRow(group);
    // Renumbering right after a load can already mark rows. For example, shown rows stored with
    // POS 0, 2, 2 become 0, 1, 2; only the second row changes, and hasChanges() is then true at
    // once.
    renumber();
}

void THimokuRows::setShowHidden(bool show)
{
    m_showHidden = show;
    // Showing hidden rows gives them POS values after the visible ones; hiding them again leaves
    // those values as they are.
    renumber();
}

int THimokuRows::indexOfLc(int lcIndex) const
{
    // Linear search; -1 when no row has that number.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).lcIndex == lcIndex)
            return i;
    return -1;
}

int THimokuRows::indexOfCode(int code) const
{
    // Unsaved rows all hold CODE -1, so looking up -1 finds only the first of them.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).code() == code)
            return i;
    return -1;
}

QList<int> THimokuRows::shown() const
{
    QList<int> list;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_showHidden || m_rows.at(i).visible())
            list.append(i);
    return list;
}

bool THimokuRows::hasChanges() const
{
    if (!m_deletedCodes.isEmpty() || m_group.modified)
        return true;
    for (const THimokuRow &r : m_rows)
        if (r.inserted || r.modified)
            return true;
    return false;
}

bool THimokuRows::moveShown(int from, int to)
{
    // from and to are list lines, not indexes into m_rows. The list is taken before the move, so
    // both lines refer to the order as it was shown.
    const QList<int> list = shown();
    if (from < 0 || to < 0 || from >= list.size() || to >= list.size())
        return false;
    if (from == to)
        return true;
    const THimokuRow moving = m_rows.at(list.at(from));
    const int target = list.at(to);
    m_rows.removeAt(list.at(from));
    // Moving up, the row goes before the target; moving down, after it (the
    // removal has moved the target one up): the same index either way.
    m_rows.insert(target, moving);
    renumber();
    return true;
}

void THimokuRows::renumber()
{
    const QList<int> list = shown();
    for (int line = 0; line < list.size(); ++line)
        m_rows[list.at(line)].set(kPos, line);
}

QString THimokuRows::newName(const QString &stem) const
{
    // Names held here count with their pending values, including rows not yet saved.
    QSet<QString> used;
    for (const THimokuRow &r : m_rows)
        used.insert(r.name());
    Statement st(m_db, QStringLiteral("SELECT NAME FROM Himoku WHERE NAME LIKE ? ESCAPE '\\'"));
    QString pattern = stem;
    // Backslash, % and _ in the stem are escaped so that LIKE matches them literally; only the
    // trailing % acts as a wildcard.
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    st.bind(1, pattern + QLatin1Char('%'));
    while (st.next())
        used.insert(st.textValue(0));
    // The loop always ends because the set of used names is finite. With 新規1 and 新規2 taken, stem
    // 新規 gives 新規3.
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        if (!used.contains(name))
            return name;
    }
}

QVariantMap THimokuRows::defaults(int firstAccount) const
{
    QVariantMap v;
    // CODE -1 marks a row without a code until save() assigns one. POS 50 is replaced by
    // renumber() as soon as the row is shown.
    v.insert(QStringLiteral("CODE"), -1);
    v.insert(QStringLiteral("POS"), 50);
    v.insert(QStringLiteral("NAME"), QStringLiteral("新規"));
    v.insert(QStringLiteral("MEMO"), QVariant());
    v.insert(QStringLiteral("BUNRUI"), m_kind);
    v.insert(QStringLiteral("SYOKIZAN"), 0.0);
    v.insert(QStringLiteral("SIMEBI"), 31);
    v.insert(QStringLiteral("SIMEHOLIDAYSHIFT"), 0);
    // Transfer rows start with CYCLE 0 and FURIKOMIBI 31; the category pages start with -1 for
    // both.
    v.insert(QStringLiteral("CYCLE"), frameKind() == TFrameKind::Transfer ? 0 : -1);
    v.insert(QStringLiteral("FURIKOMIBI"), frameKind() == TFrameKind::Transfer ? 31 : -1);
    v.insert(QStringLiteral("HOLIDAYSHIFT"), 0);
    v.insert(QStringLiteral("VISIBLE"), true);
    v.insert(QStringLiteral("SYSTEM"), false);
    v.insert(QStringLiteral("STARTDATE"), QDate::currentDate());
    v.insert(QStringLiteral("TOKUBETU"), false);
    // Without a usable first account (zero or less), AITECODE falls back to 100.
    v.insert(QStringLiteral("AITECODE"), firstAccount > 0 ? firstAccount : 100);
    v.insert(QStringLiteral("SIMEHISTROY"), false);
    v.insert(QStringLiteral("SIMESHIFT"), 0);
    v.insert(QStringLiteral("SIMEADDDAY"), 0);
    v.insert(QStringLiteral("OTHERCODE"), 0);
    v.insert(QStringLiteral("ZEIATUKAI"), numberOf(frameKind() == TFrameKind::Expense ? TTaxTreatment::Included : TTaxTreatment::NotTaxed));
    v.insert(QStringLiteral("YOSANWARN"), true);
    return v;
}

int THimokuRows::addRow(const QString &stem, int atLine, int firstAccount)
{
    THimokuRow r;
    r.v = defaults(firstAccount);
    r.v.insert(kName, newName(stem));
    r.inserted = true;
    r.lcIndex = ++m_lcCount;
    const QList<int> list = shown();
    // A line inside the list inserts before the row shown there. A line outside it appends after
    // the last visible row while hidden rows are hidden, and at the very end otherwise, including
    // when the list is empty. The index into rows() is returned, not the list line.
    int at = int(m_rows.size());
    if (atLine >= 0 && atLine < list.size())
        at = list.at(atLine);
    else if (!list.isEmpty() && !m_showHidden)
        at = list.last() + 1; // after the last visible row, before the hidden ones
    m_rows.insert(at, r);
    renumber();
    return at;
}

bool THimokuRows::nameFree(int index, const QString &name, QString *why) const
{
    // Only the empty check uses the trimmed name; the length and uniqueness tests use the name as
    // given.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        if (why)
            *why = QStringLiteral("名称を入力してください。");
        return false;
    }
    // A new name keeps the rule every road into the book keeps (a name kept
    // from before the rule is only asked about when it is changed).
    if (NameLength(name) > kCategoryNameLength) {
        if (why)
            *why = NameTooLongMessage(TNameKind::Category);
        return false;
    }
    bool used = false;
    for (int i = 0; i < m_rows.size() && !used; ++i)
        used = i != index && m_rows.at(i).name() == name;
    if (!used) {
        // Rows of the other page kinds (and the group and system rows) as the
        // book holds them; rows held here answer with their pending names.
        Statement st(m_db, QStringLiteral("SELECT CODE FROM Himoku WHERE NAME = ?"));
        st.bind(1, name);
        const int own = index >= 0 && index < m_rows.size() ? m_rows.at(index).code() : -1;
        while (st.next() && !used) {
            const int code = int(st.intValue(0));
            // A stored row clashes only if it is not the row itself, is not held here (its pending
            // name was already checked above) and is not queued for deletion; a rename held here
            // therefore frees the old name.
            used = code != own && indexOfCode(code) < 0 && !m_deletedCodes.contains(code);
        }
    }
    const QString title = frameKind() == TFrameKind::Transfer ? QStringLiteral("口座名") : QStringLiteral("費目名");
    // The page's own column title is refused as a name as well.
    used = used || name == title;
    if (used && why)
        *why = QLatin1Char('"') + name + QStringLiteral("\" この名称は既に使用されていますので登録できません。");
    return !used;
}

bool THimokuRows::canDelete(int index, QString *why) const
{
    const THimokuRow &r = m_rows.at(index);
    // System rows are refused whatever their use, before any table is probed.
    if (r.system()) {
        if (why)
            *why = QStringLiteral("システム予約費目です。削除できません。\r「表示する」のチェックをはずして非表示にしてくだい。");
        return false;
    }
    const int code = r.code();
    // Unsaved rows hold CODE -1, so they are deletable without a query.
    if (code <= 0)
        return true;
    // Whatever the book's own rules would refuse to delete it for (its
    // budgets go with it).
    for (const TCategoryCodeUse &use : CategoryCodeUses()) {
        if (!use.keepsCategory)
            continue;
        QStringList any;
        // Every column of a use compares against the same ?1, so the code is bound once however
        // many columns there are.
        for (const QString &column : use.columns)
            any << column + QStringLiteral(" = ?1");
        Statement st(m_db, QStringLiteral("SELECT 1 FROM \"%1\" WHERE %2 LIMIT 1")
                               .arg(use.table, any.join(QStringLiteral(" OR "))));
        st.bind(1, code);
        if (st.next()) {
            if (why)
                *why = QStringLiteral("このデータは既に使用されていますので削除できません。\r"
                                      "「表示する」のチェックをはずして非表示にしてくだい。");
            return false;
        }
    }
    return true;
}

void THimokuRows::removeRow(int index)
{
    const int code = m_rows.at(index).code();
    // Only rows that exist in the book are queued for DELETE; an unsaved row simply disappears.
    if (!m_rows.at(index).inserted && code > 0)
        m_deletedCodes.append(code);
    m_rows.removeAt(index);
    renumber();
}

void THimokuRows::cancelAll()
{
    load(m_kind, m_showHidden);
}

bool THimokuRows::save(QString *why)
{
    bool anyVisible = false;
    for (const THimokuRow &r : m_rows)
        anyVisible = anyVisible || r.visible();
    // This check comes before hasChanges(), so a page without a visible row is refused even when
    // nothing changed.
    if (!anyVisible) {
        if (why)
            *why = QStringLiteral("設定を空にしないでください");
        return false;
    }
    if (!hasChanges())
        return true;
    const QStringList cols = columns();
    QList<std::pair<int, int>> newCodes; // row index, code
    int added = 0;
    for (const THimokuRow &r : m_rows)
        added += r.inserted ? 1 : 0;
    const bool saved = SaveInTransaction(m_db, [&] {
        // The new categories take their codes as one run: a save that the
        // codes left cannot hold is refused whole, naming the highest code a
        // category of the book holds.
        int nextCode = added > 0 ? RecordNumbers::GetNewDataNos(m_db, QStringLiteral("Himoku.db"), added) : 0;
        // Deletions run before inserts and updates inside the same transaction.
        for (int code : std::as_const(m_deletedCodes)) {
            Statement st(m_db, QStringLiteral("DELETE FROM Himoku WHERE CODE = ?"));
            st.bind(1, code);
            st.exec();
        }
        for (int i = 0; i < m_rows.size(); ++i) {
            const THimokuRow &r = m_rows.at(i);
            if (r.inserted) {
                const int code = nextCode++;
                newCodes.append({i, code});
                QStringList marks;
                for (int c = 0; c < cols.size(); ++c)
                    marks << QStringLiteral("?");
                Statement st(m_db, QStringLiteral("INSERT INTO Himoku (") + cols.join(QLatin1Char(','))
                                       + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
                for (int c = 0; c < cols.size(); ++c)
                    st.bind(c + 1, c == 0 ? QVariant(code) : toDb(cols.at(c), r.v.value(cols.at(c))));
                st.exec();
            } else if (r.modified) {
                QStringList sets;
                // CODE is never set by the update. With 22 columns, the 21 SET values are bound to
                // 1..21 and the row's code to 22.
                for (int c = 1; c < cols.size(); ++c)
                    sets << cols.at(c) + QStringLiteral(" = ?");
                Statement st(m_db, QStringLiteral("UPDATE Himoku SET ") + sets.join(QLatin1Char(','))
                                       + QStringLiteral(" WHERE CODE = ?"));
                for (int c = 1; c < cols.size(); ++c)
                    st.bind(c, toDb(cols.at(c), r.v.value(cols.at(c))));
                st.bind(int(cols.size()), r.code());
                st.exec();
            }
        }
        // Only the closing-day columns of the group row are written, and the row is found by the
        // page kind, which is its code.
        if (m_group.modified) {
            Statement st(m_db, QStringLiteral("UPDATE Himoku SET SIMEBI = ?, SIMESHIFT = ?, SIMEHOLIDAYSHIFT = ?, "
                                              "SIMEADDDAY = ?, SIMEHISTROY = ? WHERE CODE = ?"));
            int n = 0;
            for (const char *c : {"SIMEBI", "SIMESHIFT", "SIMEHOLIDAYSHIFT", "SIMEADDDAY", "SIMEHISTROY"})
                st.bind(++n, toDb(QLatin1String(c), m_group.v.value(QLatin1String(c))));
            st.bind(++n, m_kind);
            st.exec();
        }
    }, why);
    // On failure the held rows, marks and queued deletions are left as they were, and the reserved
    // codes are not handed out.
    if (!saved)
        return false;
    // Committed: only now do the held rows take their codes and lose their marks.
    for (const auto &[index, code] : newCodes)
        m_rows[index].v.insert(kCode, code);
    for (THimokuRow &r : m_rows) {
        r.inserted = false;
        r.modified = false;
    }
    m_group.modified = false;
    m_deletedCodes.clear();
    return true;
}

/*
 * Shows a list of rows with one column per entry of kListColumns, and converts between stored
 * field values and the text in the cells. displayText makes a cell's text from a row and a field
 * name. valueOf reads typed text back into a value or refuses it. pickList supplies the choices
 * that PickListDelegate offers in an editable combo. fill and showRow write the cells with
 * m_filling set, so only edits the user makes after setEditMode(true) are emitted as cellTyped
 * with the row, the field and the typed text.
 */
#include "dialogs/HimokuListView.h"

#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include "controls/CellText.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Currency.h"

namespace {

const QString kBunrui = QStringLiteral("BUNRUI");

// Example: 0 and 31 give 月末, -1 gives なし, 15 gives "15", and any other number, such as 32, is
// shown as it is.
QString dayText(const QVariant &v)
{
    const int d = v.toInt();
    if (d == 0 || d == 31)
        return QStringLiteral("月末");
    if (d == -1)
        return QStringLiteral("なし");
    return QString::number(d);
}

// "月末", "なし" or a day; a day outside the month is not read.
bool dayValue(const QString &text, QVariant *value)
{
    if (text == QStringLiteral("月末")) {
        *value = 31;
        return true;
    }
    if (text == QStringLiteral("なし")) {
        *value = -1;
        return true;
    }
    bool ok = false;
    // Spaces around the number are ignored. Values 0 through 31 are accepted, and 0 is kept as 0
    // rather than turned into 31; on refusal *value is not written.
    const int d = text.trimmed().toInt(&ok);
    if (!ok || d < 0 || d > 31)
        return false;
    *value = d;
    return true;
}

// SIMESHIFT's names, indexed with the value + 1.
const QStringList &monthShiftNames()
{
    // Indexes 0, 1 and 2 stand for the values -1, 0 and 1.
    static const QStringList names{QStringLiteral("一ヶ月前"), QStringLiteral("そのまま"), QStringLiteral("一ヶ月後")};
    return names;
}

template <typename Names>
int indexIn(const Names &names, const QString &text)
{
    // Works with any container that has size() and indexing by size_t; returns -1 when the text
    // matches no entry.
    for (int i = 0; i < int(names.size()); ++i)
        if (names[size_t(i)] == text)
            return i;
    return -1;
}

// Pick lists drop down in the cell; any text may still be typed.
class PickListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The column's field decides the editor: a field without a pick list gets the default
        // editor.
        const QStringList items = THimokuListView::pickList(THimokuListView::fields().value(index.column()));
        if (items.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *combo = new QComboBox(parent);
        // The combo is editable, so text outside the list still reaches valueOf, which decides
        // whether it is read.
        combo->setEditable(true);
        combo->addItems(items);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The combo's current text is stored as typed, not as an index.
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            model->setData(index, combo->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

THimokuListView::THimokuListView(QWidget *parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("MyDBGrid1"));
    // Columns follow kListColumns, so a column index is also an index into fields() and titles().
    setColumnCount(int(fields().size()));
    setHorizontalHeaderLabels(titles());
    // The view starts read-only; setEditMode switches editing on.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new PickListDelegate(this));
    // itemChanged also fires while fill writes the cells; m_filling and m_edit keep those writes,
    // and any change made in read-only mode, from being reported.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_filling || !m_edit)
            return;
        emit cellTyped(item->row(), fields().value(item->column()), item->text());
    });
}

namespace {

// The list's columns, each with its heading, in their order: a field and
// its heading are one row, so the two lists below cannot drift apart.
struct THimokuListColumn
{
    QStringView field;
    QStringView title;
};

constexpr THimokuListColumn kListColumns[] = {
    {u"CODE", u"内部ｺｰﾄﾞ"},
    {u"POS", u"位置"},
    {u"NAME", u"名称"},
    {u"BUNRUI", u"分類"},
    {u"Karigata", u"属性"},
    {u"SIMEBI", u"締日"},
    {u"SIMEHOLIDAYSHIFT", u"締日調整"},
    {u"SIMEADDDAY", u"締め日調整追加"},
    {u"SIMESHIFT", u"月度表記"},
    {u"CYCLE", u"振込月"},
    {u"FURIKOMIBI", u"振込日"},
    {u"VISIBLE", u"表示"},
    {u"TOKUBETU", u"特別費目"},
    {u"SYOKIZAN", u"初期残高"},
    {u"AITECODE", u"使用口座"},
    {u"SYSTEM", u"システム"},
    {u"Bu1Name", u"大分類"},
    {u"Bu2Name", u"小分類"},
    {u"HOLIDAYSHIFT", u"休日調整"},
    {u"ZEIATUKAI", u"税扱"},
    {u"STARTDATE", u"適用開始日"},
};

// part picks either the field member or the title member, so both lists are built from the same
// array in the same order.
QStringList listColumnsOf(QStringView THimokuListColumn::*part)
{
    QStringList out;
    for (const THimokuListColumn &c : kListColumns)
        out << (c.*part).toString();
    return out;
}

} // namespace

const QStringList &THimokuListView::fields()
{
    // Built once, on first use, and shared by every view.
    static const QStringList f = listColumnsOf(&THimokuListColumn::field);
    return f;
}

const QStringList &THimokuListView::titles()
{
    static const QStringList t = listColumnsOf(&THimokuListColumn::title);
    return t;
}

const QStringList &THimokuListView::cycleNames()
{
    // The index is the CYCLE value plus one: なし is -1, 当月 0, 翌月 1, 翌々月 2, "3ヵ月後" to "11ヵ月後" are 3
    // to 11, and 一年後 is 12.
    static const QStringList names = [] {
        QStringList n{QStringLiteral("なし"), QStringLiteral("当月"), QStringLiteral("翌月"), QStringLiteral("翌々月")};
        for (int m = 3; m <= 11; ++m)
            n << QStringLiteral("%1ヵ月後").arg(m);
        n << QStringLiteral("一年後");
        return n;
    }();
    return names;
}

bool THimokuListView::readOnly(const QString &field)
{
    // These cells get non-editable items in showRow, and valueOf refuses them.
    static const QStringList fixed{QStringLiteral("CODE"),    QStringLiteral("POS"),     QStringLiteral("Karigata"),
                                   QStringLiteral("SYSTEM"),  QStringLiteral("Bu1Name"), QStringLiteral("Bu2Name")};
    return fixed.contains(field);
}

QStringList THimokuListView::pickList(const QString &field)
{
    QStringList items;
    if (field == kBunrui) {
        // Entries 1 to 23 of BunruiTable, the same range valueOf accepts; entry 0 is never
        // offered.
        for (int b = 1; b <= 23; ++b)
            items << BunruiTable[size_t(b)].name.toString();
    } else if (field == QStringLiteral("SIMEHOLIDAYSHIFT")) {
        for (const QStringView n : HolidayShiftNames)
            items << n.toString();
    } else if (field == QStringLiteral("VISIBLE")) {
        items << QStringLiteral("○") << QStringLiteral("×");
    } else if (field == QStringLiteral("TOKUBETU")) {
        // TOKUBETU offers ○ and an empty entry, which valueOf reads as false.
        items << QStringLiteral("○") << QString();
    }
    return items;
}

QString THimokuListView::displayText(const THimokuRow &row, const QString &field, const QHash<int, QString> &names)
{
    // The row's BUNRUI picks the TBunruiRec used by the class, side and group columns.
    const QVariant v = row.value(field);
    const TBunruiRec &rec = BunruiRecOf(row.value(kBunrui).toInt());
    if (field == QStringLiteral("CODE"))
        return v.toInt() > 0 ? QString::number(v.toInt()) : QStringLiteral("新規");
    // POS is stored from 0 and shown from 1: a stored 0 shows "1".
    if (field == QStringLiteral("POS"))
        return QString::number(v.toInt() + 1);
    if (field == kBunrui)
        return rec.name.toString();
    if (field == QStringLiteral("Karigata"))
        return rec.side == 1 ? QStringLiteral("借方") : QStringLiteral("貸方");
    if (field == QStringLiteral("Bu1Name"))
        return Bunrui1Table[size_t(qBound(0, int(rec.bu1), int(Bunrui1Table.size()) - 1))].name.toString();
    if (field == QStringLiteral("Bu2Name"))
        return Bunrui2Table[size_t(qBound(0, int(rec.bu2), int(Bunrui2Table.size()) - 1))].name.toString();
    if (field == QStringLiteral("SIMEBI") || field == QStringLiteral("FURIKOMIBI"))
        return dayText(v);
    if (field == QStringLiteral("SIMEHOLIDAYSHIFT") || field == QStringLiteral("HOLIDAYSHIFT"))
        return HolidayShiftName(v.toInt());
    if (field == QStringLiteral("SIMEADDDAY"))
        return SimeAddDayName(v.toInt());
    // Clamped to -1..1, so a stored 5 shows 一ヶ月後.
    if (field == QStringLiteral("SIMESHIFT"))
        return monthShiftNames().at(qBound(-1, v.toInt(), 1) + 1);
    if (field == QStringLiteral("CYCLE")) {
        const int c = v.toInt();
        // Values from -1 to 12 have names; any other value, such as 20, is shown as its number.
        return c >= -1 && c + 1 < cycleNames().size() ? cycleNames().at(c + 1) : QString::number(c);
    }
    if (field == QStringLiteral("VISIBLE"))
        return v.toBool() ? QStringLiteral("○") : QStringLiteral("×");
    if (field == QStringLiteral("TOKUBETU"))
        return v.toBool() ? QStringLiteral("○") : QString();
    if (field == QStringLiteral("SYSTEM"))
        return v.toBool() ? QStringLiteral("システム") : QString();
    if (field == QStringLiteral("SYOKIZAN"))
        return KingakuToStr(Currency::fromDouble(v.toDouble()));
    if (field == QStringLiteral("AITECODE")) {
        const int code = v.toInt();
        if (code == 0)
            return QString();
        // An account code not found in names is shown as 不明なコード: followed by the code.
        const QString name = names.value(code);
        return name.isEmpty() ? QStringLiteral("不明なコード:") + QString::number(code) : name;
    }
    if (field == QStringLiteral("ZEIATUKAI"))
        return ZeiAtukaiName(v.toInt());
    if (field == QStringLiteral("STARTDATE"))
        return v.toDate().isValid() ? v.toDate().toString(QStringLiteral("yyyy/MM/dd")) : QString();
    // Other fields, such as NAME, show the stored value's text.
    return v.toString();
}

bool THimokuListView::valueOf(const QString &field, const QString &text, QVariant *value)
{
    // Returns true only when the text was read into *value. Read-only fields and fields with no
    // rule below, NAME and SYOKIZAN among them, return false.
    if (readOnly(field))
        return false;
    if (field == kBunrui) {
        // Only the classes a row may have; 未使用 would take it off every page.
        for (int b = 1; b <= 23; ++b)
            if (BunruiTable[size_t(b)].name == text) {
                *value = b;
                return true;
            }
        return false;
    }
    if (field == QStringLiteral("SIMEBI") || field == QStringLiteral("FURIKOMIBI"))
        return dayValue(text, value);
    if (field == QStringLiteral("CYCLE")) {
        // Reverse of displayText for CYCLE: 翌月 is index 2 and is stored as 1.
        const int i = int(cycleNames().indexOf(text));
        if (i < 0)
            return false;
        *value = i - 1;
        return true;
    }
    if (field == QStringLiteral("HOLIDAYSHIFT")) {
        // The index is stored as it is, unlike CYCLE, SIMEADDDAY and SIMESHIFT, which are offset
        // by one.
        const int i = indexIn(HolidayShiftNames, text);
        if (i < 0)
            return false;
        *value = i;
        return true;
    }
    // A name no entry of the column has is not read as any of them.
    if (field == QStringLiteral("SIMEHOLIDAYSHIFT")) {
        const int i = indexIn(HolidayShiftNames, text);
        if (i < 0)
            return false;
        *value = i;
        return true;
    }
    if (field == QStringLiteral("SIMEADDDAY")) {
        // The list index is stored minus one, so the first entry becomes -1.
        const int i = indexIn(SimeAddDayNames, text);
        if (i < 0)
            return false;
        *value = i - 1;
        return true;
    }
    if (field == QStringLiteral("SIMESHIFT")) {
        // 一ヶ月前, そのまま and 一ヶ月後 become -1, 0 and 1.
        const int i = int(monthShiftNames().indexOf(text));
        if (i < 0)
            return false;
        *value = i - 1;
        return true;
    }
    if (field == QStringLiteral("ZEIATUKAI")) {
        // Full names are tried first, then the marks.
        int i = indexIn(ZeiAtukaiNames, text);
        if (i < 0)
            i = indexIn(ZeiAtukaiMarks, text); // so an empty text is 対象外
        if (i < 0)
            return false;
        *value = i;
        return true;
    }
    if (field == QStringLiteral("VISIBLE") || field == QStringLiteral("TOKUBETU")) {
        // VISIBLE needs ○ or ×; TOKUBETU also takes blank text as false; anything else is refused.
        if (text == QStringLiteral("○"))
            *value = true;
        else if (text == QStringLiteral("×") || (field == QStringLiteral("TOKUBETU") && text.trimmed().isEmpty()))
            *value = false;
        else
            return false;
        return true;
    }
    if (field == QStringLiteral("STARTDATE")) {
        // A day by the date cells' rule, within the book's dates; empty is none.
        QDate day;
        // Any refusal text from CellDateRefusal means the text is not read.
        if (!CellDateRefusal(text, &day).isEmpty())
            return false;
        *value = day.isValid() ? QVariant(day) : QVariant();
        return true;
    }
    return false;
}

void THimokuListView::fill(const QList<THimokuRow> &rows, const QHash<int, QString> &names)
{
    // The current cell is kept by position, not by row, so after a fill with rows in another order
    // it can point at a different row; it is dropped when that position no longer exists.
    const int line = currentRow();
    const int column = currentColumn();
    m_filling = true;
    // setRowCount keeps the items of rows that remain; showRow updates their text and makes items
    // only where none exists yet.
    setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        showRow(r, rows.at(r), names);
    m_filling = false;
    if (line >= 0 && line < rowCount())
        setCurrentCell(line, qMax(0, column));
}

void THimokuListView::showRow(int line, const THimokuRow &row, const QHash<int, QString> &names)
{
    // The previous flag is restored, so showRow works both inside fill and on its own for a single
    // changed row.
    const bool filling = m_filling;
    m_filling = true;
    for (int c = 0; c < fields().size(); ++c) {
        QTableWidgetItem *item = this->item(line, c);
        if (!item) {
            item = new QTableWidgetItem;
            // Flags are set only when an item is made, so reused items keep theirs.
            if (readOnly(fields().at(c)))
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            setItem(line, c, item);
        }
        item->setText(displayText(row, fields().at(c), names));
    }
    m_filling = filling;
}

void THimokuListView::setEditMode(bool on)
{
    m_edit = on;
    // AnyKeyPressed lets typing start an edit; in read-only mode no trigger opens an editor.
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

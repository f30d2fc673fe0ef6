/*
 * Supplies per-column cell editors for an item view, keeping the rules in three hashes keyed by
 * column: lists (set by setList or setChoices), date ranges (setDates) and text lengths
 * (setTextLength). createEditor, setEditorData and setModelData each look the column up in these
 * hashes and fall back to the base delegate when the column has no rule or the editor is not the
 * expected kind. setModelData checks the date rule before the list rule, so a column with both is
 * handled as a date. Refusals go through tell, which keeps a second message from stacking on one
 * already shown. Two free functions commit or drop the editor open on a view's current index.
 */
#include "controls/PickListDelegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>

#include "controls/CellText.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

// The entry a typed text stands for: its whole text ("104: 穀物"), its value
// (the code, "104") or, when only one entry has it, the name after the code.
int findEntry(const TPickListDelegate::Entries &entries, const QString &typed)
{
    // Both sides are compared trimmed, so " 104 " typed matches an entry whose whole text or value
    // is "104"; an empty or all-blank text matches nothing.
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return -1;
    // Exact matches on the whole text or the value are tried first over all entries, and the first
    // such entry wins, so a typed code is never taken as a name.
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].first.trimmed() == t || entries[i].second == t)
            return i;
    // The name search compares everything after the first ": " of the whole text; with "104: 穀物"
    // that part is "穀物". A text without ": " gives an empty part, which never equals the non-empty
    // t.
    int found = -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].first.section(u": "_s, 1) != t)
            continue;
        // A second entry with the same name makes the typed text ambiguous, so nothing is chosen.
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

} // namespace

TPickListDelegate::TPickListDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void TPickListDelegate::setList(int column, const Entries &entries, int targetColumn)
{
    // Inserting replaces any list the column already had.
    m_lists.insert(column, List{entries, targetColumn});
}

void TPickListDelegate::setChoices(int column, const QStringList &texts)
{
    Entries entries;
    for (const QString &t : texts)
        entries.append({t, t});
    // Each text is its own value, and the value is written into the edited column itself.
    setList(column, entries, column);
}

void TPickListDelegate::setDates(int column, const QDate &first, const QDate &last)
{
    // Invalid first or last dates are passed on to CellDateRefusal as they are.
    m_dates.insert(column, {first, last});
}

void TPickListDelegate::setTextLength(int column, int length)
{
    m_lengths.insert(column, length);
}

void TPickListDelegate::clear()
{
    m_lists.clear();
    m_dates.clear();
    m_lengths.clear();
}

void TPickListDelegate::tell(const QString &why) const
{
    // The message box is modal, and the editor losing the focus to it can call setModelData again
    // with the same text; that nested call returns here without a second message.
    if (m_telling)
        return;
    m_telling = true;
    // The guard clears the flag on every way out of this method, so the next refusal is shown
    // again.
    const auto told = qScopeGuard([this] { m_telling = false; });
    MessageDlg(why, MsgDlgType::Error, mbOK);
}

QWidget *TPickListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const auto it = m_lists.constFind(index.column());
    if (it == m_lists.cend()) {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The length limit applies only when the base editor turns out to be a QLineEdit.
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && m_lengths.contains(index.column()))
            KeepOneLine(line, m_lengths.value(index.column()));
        return editor;
    }
    auto *combo = new QComboBox(parent);
    combo->setMaxVisibleItems(20);
    // Typed keys go into the text, never choose an entry by its first
    // letters unseen; what is typed is looked up when the cell is left.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const auto &[text, value] : it->entries)
        combo->addItem(text, value);
    return combo;
}

void TPickListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const auto it = m_lists.constFind(index.column());
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (it == m_lists.cend() || !combo) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // The current value is read from the target column, which may differ from the edited one;
    // findData gives -1 when no entry has that value, leaving the combo without a current item.
    const QString current = index.siblingAtColumn(it->target).data().toString();
    combo->setCurrentIndex(combo->findData(current));
    // A key typed into the cell replaces the shown choice.
    if (combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void TPickListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (const auto dates = m_dates.constFind(index.column()); dates != m_dates.cend()) {
        auto *line = qobject_cast<QLineEdit *>(editor);
        const QString typed = line ? line->text() : QString();
        QDate day;
        // A non-empty reason means the text was refused; returning without setData leaves the cell
        // as it was. An empty text yields an invalid day and so an empty value.
        if (const QString why = CellDateRefusal(typed, &day, dates->first, dates->second); !why.isEmpty()) {
            tell(why);
            return;
        }
        const QString value = day.isValid() ? day.toString(u"yyyy/MM/dd"_s) : QString();
        // The day shown already is no change.
        QDate shown;
        // The stored text is read by the same rule without a range; if it cannot be read, or names
        // another day, the new value is written.
        if (!CellDateRefusal(index.data(Qt::EditRole).toString(), &shown).isEmpty() || shown != day)
            model->setData(index, value);
        return;
    }
    const auto it = m_lists.constFind(index.column());
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (it == m_lists.cend() || !combo) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // The chosen value goes to the target column of the same row, not necessarily the cell being
    // edited.
    const QModelIndex target = index.siblingAtColumn(it->target);
    const int entry = findEntry(it->entries, combo->currentText());
    if (entry < 0) {
        // Left empty, the cell keeps its choice; anything else no entry
        // has is refused, naming it, and the cell keeps its choice too.
        if (!combo->currentText().trimmed().isEmpty())
            tell(u"「%1」は一覧にありません。\r一覧から選ぶか、一覧にある番号か名前を入力してください。"_s.arg(
                combo->currentText().trimmed()));
        return;
    }
    // Choosing what is there already writes nothing.
    const QString value = it->entries[entry].second;
    // Comparing first keeps the model's change handling from running when the same entry is chosen
    // again.
    if (target.data().toString() != value)
        model->setData(target, value);
}

void CommitOpenEditor(QAbstractItemView *view)
{
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return;
    QWidget *editor = view->indexWidget(current);
    if (!editor)
        return;
    QAbstractItemDelegate *delegate = view->itemDelegateForIndex(current);
    // commitData comes first, so the view passes the editor's text to setModelData while the
    // editor still exists; only then does closeEditor have the view let it go.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DropOpenEditor(QAbstractItemView *view)
{
    const QModelIndex current = view->currentIndex();
    // RevertModelCache closes the editor without commitData, so nothing typed reaches the model.
    if (QWidget *editor = current.isValid() ? view->indexWidget(current) : nullptr)
        emit view->itemDelegateForIndex(current)->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

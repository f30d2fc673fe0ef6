/*
 * Lets the user correct an import's conversion list in a grid with one row per list entry, entry 0
 * left out. Each row keeps a snapshot of its texts as last posted in m_posted. Any edit marks that
 * row as the edit row; posting refreshes its snapshot, and cancel writes the snapshot back into
 * the cells. The list itself stays untouched until Post, which rebuilds it from the grid through
 * m_rows, the map from grid row to list entry that survives deletions. The navigator drives the
 * editing through the TNavigatorRows overrides.
 */
#include "imexport/FormMatchList.h"

#include <functional>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controls/PickListDelegate.h"
#include "dialogs/ModalForm.h"
#include "engine/Vocabulary.h"

namespace {

const QStringList kKinds{QStringLiteral("収入費目"), QStringLiteral("支出費目"), QStringLiteral("口座")};
// The kind list's rows in the order above; an entry of no kind shows as an account.
int kindRow(THimokuKind kind)
{
    return kind == THimokuKind::Income ? 0 : kind == THimokuKind::Expense ? 1 : 2;
}
// Any other row, including the -1 that indexOf gives for a text not in kKinds, becomes Account.
THimokuKind kindOfRow(int row)
{
    return row == 0 ? THimokuKind::Income : row == 1 ? THimokuKind::Expense : THimokuKind::Account;
}
// 口座の目的: the empty first item is what a non-account row shows, and its index 0 is what Post stores
// for an account when no side is picked.
const QStringList kSides{QString(), QStringLiteral("口座へ入金"), QStringLiteral("口座から出金")};
// 税扱い: an entry's zeiAtukai is an index into this list, and an index out of range is shown as 対象外
// by the constructor.
const QStringList kTaxes{QStringLiteral("対象外"), QStringLiteral("内税"), QStringLiteral("外税")};

// The constructor connects the change handlers only after this setCurrentText, so setting the
// starting text does not count as an edit.
QComboBox *pick(QWidget *parent, const QStringList &items, const QString &current)
{
    auto *c = new QComboBox(parent);
    c->addItems(items);
    c->setCurrentText(current);
    return c;
}

// The 変換名称 editor tells its row at the first key typed: the entry is being
// edited from then on, so cancel can take it back before the text is handed in.
class TouchingDelegate : public QStyledItemDelegate
{
public:
    TouchingDelegate(std::function<void(int)> touched, QObject *parent)
        : QStyledItemDelegate(parent), m_touched(std::move(touched))
    {
    }
    // textEdited fires only for typing, not for setText, so showTexts restoring a row on cancel
    // raises no touch from here.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            const int row = index.row();
            connect(line, &QLineEdit::textEdited, line, [touched = m_touched, row] { touched(row); });
        }
        return editor;
    }

private:
    std::function<void(int)> m_touched;
};

// Columns 2 to 4 of every row hold the QComboBox set by pick, which is what the static_cast relies
// on.
QComboBox *comboAt(const QTableWidget *grid, int row, int column)
{
    return static_cast<QComboBox *>(grid->cellWidget(row, column));
}

} // namespace

TFormMatchList::TFormMatchList(TConvertPearArray &list, bool accountSide, bool taxColumn, QWidget *parent)
    : QDialog(parent), m_list(list)
{
    setWindowTitle(QStringLiteral("マッチリスト"));
    auto *v = new QVBoxLayout(this);
    // One row per entry after the first: a list of size 5 gives grid rows 0 to 3 for entries 1 to
    // 4, so grid row r starts as entry r + 1.
    DBGrid1 = new QTableWidget(int(list.size()) - 1, 5, this);
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("元の名称"), QStringLiteral("変換名称"), QStringLiteral("種類"),
                                        QStringLiteral("口座の目的"), QStringLiteral("税扱い")});
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    for (int i = 1; i < list.size(); ++i) {
        m_rows << i;
        const TConvertPear &p = list.at(i);
        auto *from = new QTableWidgetItem(p.fromName);
        from->setFlags(from->flags() & ~Qt::ItemIsEditable);
        DBGrid1->setItem(i - 1, 0, from);
        DBGrid1->setItem(i - 1, 1, new QTableWidgetItem(p.toName));
        DBGrid1->setCellWidget(i - 1, 2, pick(DBGrid1, kKinds, kKinds.at(kindRow(p.kind))));
        DBGrid1->setCellWidget(
            i - 1, 3, pick(DBGrid1, kSides, p.kind == THimokuKind::Account ? kSides.value(p.side) : QString()));
        DBGrid1->setCellWidget(i - 1, 4, pick(DBGrid1, kTaxes, kTaxes.value(p.zeiAtukai, kTaxes.first())));
    }
    DBGrid1->setColumnHidden(3, !accountSide);
    DBGrid1->setColumnHidden(4, taxColumn);
    for (int r = 0; r < DBGrid1->rowCount(); ++r) {
        // The snapshots are taken before any handler is connected, so they hold the texts the list
        // started with.
        m_posted << rowTexts(r);
        for (int c = 2; c <= 4; ++c) {
            QComboBox *combo = comboAt(DBGrid1, r, c);
            // The combo's row is searched for at each change instead of being captured, because
            // DeleteCurrent shifts the rows below a deleted one and a captured index would then
            // name the wrong row.
            connect(combo, &QComboBox::currentTextChanged, this, [this, combo] {
                for (int row = 0; row < DBGrid1->rowCount(); ++row)
                    for (int column = 2; column <= 4; ++column)
                        if (DBGrid1->cellWidget(row, column) == combo)
                            rowTouched(row);
            });
        }
    }
    v->addWidget(DBGrid1);
    auto *buttons = new QHBoxLayout;
    DBNavigator1 = new TMyDBNavigator(this);
    DBNavigator1->showEditButtons(true);
    DBNavigator1->setRows(this);
    buttons->addWidget(DBNavigator1);
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    buttons->addWidget(close);
    v->addLayout(buttons);
    if (DBGrid1->rowCount() > 0)
        DBGrid1->setCurrentCell(0, 1);
    // These are connected only after the items are filled, so the setup marks no row as edited;
    // itemChanged covers text handed in, and the delegate covers the first key, before the text is
    // handed in.
    connect(DBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) { rowTouched(item->row()); });
    DBGrid1->setItemDelegate(new TouchingDelegate([this](int row) { rowTouched(row); }, DBGrid1));
    // Leaving an entry posts its changes, as a data-aware grid does.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous) {
        // Only a move to another row posts; moving between columns of the edited row keeps the
        // edit open, and leaving a row that is not being edited posts nothing.
        if (row != previous && m_editRow >= 0 && m_editRow == previous)
            rowsPost();
        DBNavigator1->updateButtons();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    DBNavigator1->updateButtons();
    resize(640, 400);
}

TFormMatchList::RowTexts TFormMatchList::rowTexts(int row) const
{
    return {DBGrid1->item(row, 1)->text(), comboAt(DBGrid1, row, 2)->currentText(),
            comboAt(DBGrid1, row, 3)->currentText(), comboAt(DBGrid1, row, 4)->currentText()};
}

void TFormMatchList::showTexts(int row, const RowTexts &texts)
{
    // m_filling makes rowTouched ignore the itemChanged and currentTextChanged signals that these
    // setters raise, so restoring a row does not mark it as edited again.
    m_filling = true;
    DBGrid1->item(row, 1)->setText(texts[0]);
    for (int c = 2; c <= 4; ++c)
        comboAt(DBGrid1, row, c)->setCurrentText(texts[c - 1]);
    m_filling = false;
}

void TFormMatchList::rowTouched(int row)
{
    if (m_filling || row < 0)
        return;
    // A change in another row first posts the row being edited, so at most one row holds unposted
    // changes.
    if (m_editRow >= 0 && m_editRow != row)
        rowsPost();
    m_editRow = row;
    DBNavigator1->updateButtons();
}

int TFormMatchList::rowsCount() const
{
    return DBGrid1->rowCount();
}

int TFormMatchList::rowsCurrent() const
{
    return DBGrid1->currentRow();
}

void TFormMatchList::rowsSetCurrent(int row)
{
    // qMax keeps the cursor off column 0, the read-only 元の名称, and gives column 1 when there is no
    // current column (-1).
    DBGrid1->setCurrentCell(row, qMax(1, DBGrid1->currentColumn()));
}

void TFormMatchList::rowsEdit()
{
    const int row = DBGrid1->currentRow();
    if (row < 0)
        return;
    m_editRow = row;
    DBGrid1->setCurrentCell(row, 1);
    DBGrid1->editItem(DBGrid1->item(row, 1));
    DBNavigator1->updateButtons();
}

void TFormMatchList::rowsPost()
{
    // Called first so that text still in an open editor can reach the item before the snapshot
    // below is taken.
    CommitOpenEditor(DBGrid1);
    if (m_editRow >= 0 && m_editRow < m_posted.size())
        m_posted[m_editRow] = rowTexts(m_editRow);
    m_editRow = -1;
    DBNavigator1->updateButtons();
}

void TFormMatchList::rowsCancel()
{
    // An open cell editor is closed without handing its text on.
    DropOpenEditor(DBGrid1);
    // Writing the snapshot back restores 変換名称 and the three combos together; only the grid
    // changes, since the list waits for Post.
    if (m_editRow >= 0 && m_editRow < m_posted.size())
        showTexts(m_editRow, m_posted.at(m_editRow));
    m_editRow = -1;
    DBNavigator1->updateButtons();
}

void TFormMatchList::DeleteCurrent()
{
    const int row = DBGrid1->currentRow();
    if (row < 0 || row >= m_rows.size())
        return;
    // Keeps m_editRow on the same entry: with row 3 being edited and row 1 deleted, it becomes 2.
    // Deleting the edited row itself drops its unposted changes.
    if (m_editRow == row)
        m_editRow = -1;
    else if (m_editRow > row)
        --m_editRow;
    // The grid row, m_rows and m_posted are removed at the same index, so the three stay aligned.
    DBGrid1->removeRow(row);
    m_rows.removeAt(row);
    m_posted.removeAt(row);
    DBNavigator1->updateButtons();
}

bool TFormMatchList::Post()
{
    // Closing posts the entry being edited.
    rowsPost();
    // A deleted entry is forgotten: its name is looked up afresh when the
    // rows are read again.
    bool changed = m_rows.size() != m_list.size() - 1;
    // Entry 0 has no grid row and is carried over as it is.
    TConvertPearArray posted{m_list.at(0)};
    for (int r = 0; r < m_rows.size(); ++r) {
        const TConvertPear &old = m_list.at(m_rows.at(r));
        TConvertPear p = old;
        p.toName = DBGrid1->item(r, 1)->text().trimmed();
        // A text not in kKinds gives indexOf -1, which kindOfRow turns into Account.
        const int kind = int(kKinds.indexOf(static_cast<QComboBox *>(DBGrid1->cellWidget(r, 2))->currentText()));
        p.kind = kindOfRow(kind);
        const int side = int(kSides.indexOf(static_cast<QComboBox *>(DBGrid1->cellWidget(r, 3))->currentText()));
        // Only an account takes the picked side, with -1 read as 0; other kinds keep the side they
        // had.
        p.side = p.kind == THimokuKind::Account ? std::max(0, side) : p.side;
        const int tax = int(kTaxes.indexOf(static_cast<QComboBox *>(DBGrid1->cellWidget(r, 4))->currentText()));
        // A tax text not in kTaxes leaves the old value.
        if (tax >= 0)
            p.zeiAtukai = tax;
        // An emptied 変換名称 falls back to the old name instead of posting a blank one.
        if (p.toName.isEmpty())
            p.toName = old.toName;
        // A name typed anew is the whole name now; the entry's name is cut from it again.
        if (p.toName != old.toName)
            p.wholeName.clear();
        if (p.toName != old.toName || p.kind != old.kind || p.side != old.side || p.zeiAtukai != old.zeiAtukai)
            changed = true;
        posted << p;
    }
    // When nothing changed, the caller's list is left as it was.
    if (changed)
        m_list = posted;
    return changed;
}

bool TFormMatchList::Edit(TConvertPearArray &list, bool accountSide, bool taxColumn)
{
    TFormMatchList form(list, accountSide, taxColumn);
    ModalForms::exec(form);
    // Closing the list keeps what was typed, as its 閉じる does.
    return form.Post();
}

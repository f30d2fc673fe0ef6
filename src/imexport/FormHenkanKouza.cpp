/*
 * Lets the user choose, for each income and expense category of the first version's data, the
 * account its entries will use, and writes that choice into the caller's mapping. The constructor
 * fills two two-column tables with the category names and "現金". It also gives their account column
 * a combo editor whose pick list is rebuilt from AccountNames each time it opens. itemChanged
 * keeps every account cell non-empty by restoring the last non-empty value kept under
 * PreviousRole. OK copies the rows into the mapping and ends with mrOk, while キャンセル ends with
 * mrCancel.
 */
#include "imexport/FormHenkanKouza.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/CellText.h"
#include "imexport/CodeConvert.h"
#include "imexport/Ver1Data.h"
#include "platform/ui/Dialogs.h"

namespace {

const QString Genkin = QStringLiteral("現金");
// Each account cell keeps its last non-empty text under this role, and itemChanged puts that value
// back when the cell is emptied.
constexpr int PreviousRole = Qt::UserRole + 1;

// The account column's editor: the names typed so far to pick from, or a new
// one of at most an account name's length, a longer one refused with the rule.
class AccountDelegate : public QStyledItemDelegate
{
public:
    AccountDelegate(TFormHenkanKouza *form) : QStyledItemDelegate(form), m_form(form) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        // The list is taken each time an editor opens, so a name typed in any row of either table
        // is offered in every later edit.
        combo->addItems(m_form->AccountNames());
        KeepOneLine(combo->lineEdit(), kCategoryNameLength);
        combo->setAttribute(Qt::WA_InputMethodEnabled, true);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentText(index.data().toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The text is trimmed, so an entry of only spaces reaches the cell empty and itemChanged
        // restores the previous account.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText().trimmed());
    }

private:
    TFormHenkanKouza *m_form;
};

QTableWidget *makeEditor(const QString &himokuTitle, const QString &kouzaTitle, QWidget *parent)
{
    auto *t = new QTableWidget(0, 2, parent);
    t->setHorizontalHeaderLabels({himokuTitle, kouzaTitle});
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t->verticalHeader()->hide();
    // Column 0 still cannot be edited, because fill clears its editable flag.
    t->setEditTriggers(QAbstractItemView::AllEditTriggers);
    return t;
}

} // namespace

TFormHenkanKouza::TFormHenkanKouza(const Ver1Data &old, TKouzaHenkanList &mapping, QWidget *parent)
    : QDialog(parent), m_mapping(mapping)
{
    setObjectName(QStringLiteral("FormHenkanKouza"));
    setWindowTitle(QStringLiteral("口座設定"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("費目ごとに入出金時に使用する口座を設定できます。口座名を入力してください。"
                                            "(全て現金でもOKです。)"),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *lists = new QHBoxLayout();
    ValListEditIri = makeEditor(QStringLiteral("収入費目"), QStringLiteral("入金先 口座名"), this);
    ValListEditDeru = makeEditor(QStringLiteral("支出費目"), QStringLiteral("出金元 口座名"), this);
    lists->addWidget(ValListEditIri);
    lists->addWidget(ValListEditDeru);
    layout->addLayout(lists, 1);
    LbHideHimoku = new QLabel(QStringLiteral("注意）ここで表示される費目は、現在使用していないけど過去にデータが存在する"
                                             "費目も含まれます。"),
                              this);
    LbHideHimoku->setWordWrap(true);
    LbHideHimoku->hide();
    layout->addWidget(LbHideHimoku);
    auto *later = new QLabel(QStringLiteral("口座の名称、種類は変換完了後、口座の費目設定で修正してください。"), this);
    later->setWordWrap(true);
    layout->addWidget(later);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    FrBtnExec = new QPushButton(QStringLiteral("OK"), this);
    FrBtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(FrBtnExec);
    buttons->addWidget(FrBtnCancel);
    layout->addLayout(buttons);
    resize(640, 480);

    // The same flag goes to both calls, and its value after the second call decides whether the
    // note about categories with only past data is shown.
    bool pastOnly = false;
    fill(ValListEditIri, THenkan::HimokuNames(old, THimokuKind::Income, &pastOnly));
    fill(ValListEditDeru, THenkan::HimokuNames(old, THimokuKind::Expense, &pastOnly));
    LbHideHimoku->setVisible(pastOnly);

    for (QTableWidget *editor : {ValListEditIri, ValListEditDeru}) {
        editor->setItemDelegateForColumn(1, new AccountDelegate(this));
        connect(editor, &QTableWidget::itemChanged, this, &TFormHenkanKouza::itemChanged);
    }
    connect(FrBtnExec, &QPushButton::clicked, this, &TFormHenkanKouza::FrBtnExecClick);
    // Cancel ends without touching the mapping, so the caller keeps what it passed in.
    connect(FrBtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TFormHenkanKouza::fill(QTableWidget *editor, const QStringList &names)
{
    editor->setRowCount(int(names.size()));
    for (int r = 0; r < names.size(); ++r) {
        auto *name = new QTableWidgetItem(names.at(r));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        editor->setItem(r, 0, name);
        auto *account = new QTableWidgetItem(Genkin);
        // The previous value starts at the shown default, so emptying a cell before any other edit
        // gives back 現金.
        account->setData(PreviousRole, Genkin);
        editor->setItem(r, 1, account);
        // A name that CutHimokuName would shorten marks the form, and FormActivate then shows the
        // long-name notice.
        if (CutHimokuName(names.at(r)) != names.at(r))
            m_longName = true;
    }
}

QStringList TFormHenkanKouza::AccountNames() const
{
    QStringList names;
    for (const QTableWidget *editor : {ValListEditIri, ValListEditDeru}) {
        for (int r = 0; r < editor->rowCount(); ++r) {
            const QString name = editor->item(r, 1)->text();
            // Duplicates are dropped across both tables, so 現金 in ten rows appears once.
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
    }
    names.sort();
    return names;
}

void TFormHenkanKouza::SetAccount(QTableWidget *editor, int row, const QString &name)
{
    // This goes through itemChanged like a typed edit, so a blank or all-space name comes back as
    // the row's previous account.
    editor->item(row, 1)->setText(name.trimmed());
}

void TFormHenkanKouza::itemChanged(QTableWidgetItem *item)
{
    if (item->column() != 1)
        return;
    const QString text = item->text();
    if (text.isEmpty()) {
        // A row never goes without an account: the previous one comes back.
        item->setText(item->data(PreviousRole).toString());
        return;
    }
    // setData emits itemChanged again, and this check makes that second call do nothing instead of
    // looping. In the same way, the setText above re-enters with the previous text, which already
    // equals PreviousRole.
    if (item->data(PreviousRole).toString() != text)
        item->setData(PreviousRole, text);
}

void TFormHenkanKouza::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A zero-time timer defers the notice, so it opens after the dialog is on screen.
    QTimer::singleShot(0, this, &TFormHenkanKouza::FormActivate);
}

void TFormHenkanKouza::FormActivate()
{
    // Only the first showing gives the notice; later showings of the same dialog skip it.
    if (m_activated)
        return;
    m_activated = true;
    if (m_longName)
        MessageDlg(kLongHimokuNameNotice, MsgDlgType::Information, mbOK);
}

void TFormHenkanKouza::FrBtnExecClick()
{
    // The mapping is rebuilt from scratch: income rows come first, then expense rows, one entry
    // per row in table order.
    m_mapping.clear();
    for (const auto &[editor, kind] :
         {std::pair{ValListEditIri, THimokuKind::Income}, std::pair{ValListEditDeru, THimokuKind::Expense}}) {
        for (int r = 0; r < editor->rowCount(); ++r) {
            TKouzaHenkan entry;
            entry.kind = kind;
            entry.himokuName = editor->item(r, 0)->text();
            entry.kouzaName = editor->item(r, 1)->text();
            m_mapping << entry;
        }
    }
    done(mrOk);
}

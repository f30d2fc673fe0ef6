/*
 * A dialog that decides what one category or account name read from an import file stands for in
 * the book: an existing name or a new one. The constructor builds the widgets and fills m_choices,
 * first from the book's categories and then from the conversion's items; the combo box shows each
 * name once. selectionChanged keeps the controls enabled to match the chosen mode and the kind of
 * the picked name. BtnOKClick checks the input and fills Name, WholeName, Kind and Side, and Ask
 * copies them out after OK. wholeNameOf decides, from m_fileName and m_offered, when the whole
 * uncut name must go with a new name.
 */
#include "imexport/FormSelectHimoku.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/CellText.h"
#include "dialogs/ModalForm.h"
#include "engine/Vocabulary.h"
#include "imexport/CodeConvert.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"

namespace {

// Any kind other than Income or Expense, None included, is labelled as an account.
QString kindName(THimokuKind kind)
{
    return kind == THimokuKind::Income    ? QStringLiteral("収入費目")
           : kind == THimokuKind::Expense ? QStringLiteral("支出費目")
                                          : QStringLiteral("口座");
}

// Button ids are 0 to n-1 in item order and fill the grid row by row: with four items in two
// columns, id 2 lands at row 1, column 0. No button starts checked, so checkedId() stays -1 until
// the user picks one.
QWidget *radioGroup(const QString &title, const QStringList &items, int columns, QButtonGroup *&group,
                    QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), box);
        group->addButton(b, i);
        grid->addWidget(b, i / columns, i % columns);
    }
    return box;
}

} // namespace

// m_db comes from the conversion and may be null; the name check in BtnOKClick then relies on
// m_choices alone.
TFormSelectHimoku::TFormSelectHimoku(THimokuConvert &convert, const QString &text, bool accountSideMode,
                                     unsigned allowed, bool silent, QWidget *parent)
    : QDialog(parent), m_accountSideMode(accountSideMode), m_silent(silent), m_db(convert.BookDatabase())
{
    setWindowTitle(QStringLiteral("費目・口座の対応設定"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("読み込む　費目・口座名"), this));
    LbText = new QLabel(text, this);
    LbText->setStyleSheet(QStringLiteral("font-weight: bold"));
    v->addWidget(LbText);
    RdBtnKizon = new QRadioButton(QStringLiteral("既存の費目・口座を使用する。"), this);
    v->addWidget(RdBtnKizon);
    auto *h = new QHBoxLayout;
    CmbBoxSelect = new QComboBox(this);
    LbSyuSiIdo = new QLabel(this);
    h->addWidget(CmbBoxSelect, 1);
    h->addWidget(LbSyuSiIdo);
    v->addLayout(h);
    // Ids 0 and 1 of KizonKariKasi become sides 1 and 2 in BtnOKClick.
    RdGrpKizonKariKasi = radioGroup(QStringLiteral("口座の目的を指定してください。"),
                                    {QStringLiteral("口座へ入金"), QStringLiteral("口座から出金")}, 2, KizonKariKasi,
                                    this);
    v->addWidget(RdGrpKizonKariKasi);
    RdBtnNew = new QRadioButton(QStringLiteral("新規に作成する。"), this);
    v->addWidget(RdBtnNew);
    v->addWidget(new QLabel(QStringLiteral("新規名称"), this));
    // The name offered is the one that will be made: a file's line breaks and
    // tabs become blanks, and a name longer than the book keeps is offered
    // cut, as it will be stored.
    m_fileName = OneLineHimokuName(text);
    // m_offered equals m_fileName unless the cut shortened it; wholeNameOf relies on this to tell
    // whether the offered name stands for a longer one.
    m_offered = CutHimokuName(m_fileName);
    LbdEditNew = new QLineEdit(m_offered, this);
    KeepOneLine(LbdEditNew);
    v->addWidget(LbdEditNew);
    LbNameNote = new QLabel(this);
    LbNameNote->setWordWrap(true);
    LbNameNote->setStyleSheet(QStringLiteral("color: red"));
    v->addWidget(LbNameNote);
    // Refreshes the red note on each edit: it is empty while the typed name fits and stands for no
    // longer file name, and otherwise names the whole form and the cut form it will be stored as.
    const auto showCut = [this](const QString &typed) {
        const QString whole = wholeNameOf(typed);
        const QString cut = CutHimokuName(OneLineHimokuName(typed));
        LbNameNote->setText(whole.isEmpty()
                                ? QString()
                                : QStringLiteral("名称は %1 文字までのため、「%2」を「%3」として登録します。"
                                                 "元の名称は費目設定のメモ欄に転記されます。")
                                      .arg(kCategoryNameLength)
                                      .arg(whole, cut));
    };
    connect(LbdEditNew, &QLineEdit::textChanged, this, showCut);
    // Run once by hand so that a cut name offered at open already shows its note: wholeNameOf then
    // returns m_fileName.
    showCut(LbdEditNew->text());
    // Ids follow list order, so 0 is income and 1 is expense in both modes; 2 is an account, or in
    // account-side mode 2 and 3 are money into and out of an account. BtnOKClick maps the ids this
    // way.
    const QStringList purposes = accountSideMode
                                     ? QStringList{QStringLiteral("収入"), QStringLiteral("支出"),
                                                   QStringLiteral("口座へ入金"), QStringLiteral("口座から出金")}
                                     : QStringList{QStringLiteral("収入"), QStringLiteral("支出"), QStringLiteral("口座")};
    RdGrpSyuSiIdo = radioGroup(QStringLiteral("費目・口座の目的を指定してください。"), purposes,
                               accountSideMode ? 2 : 3, SyuSiIdo, this);
    v->addWidget(RdGrpSyuSiIdo);
    // In silent mode both purpose groups are hidden, and BtnOKClick then accepts a new name
    // without a purpose.
    RdGrpKizonKariKasi->setVisible(accountSideMode && !silent);
    RdGrpSyuSiIdo->setVisible(!silent);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    v->addWidget(buttons);
    // OK closes the dialog only when BtnOKClick returns true; otherwise it stays open after its
    // message.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (BtnOKClick())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Book rows get side 1 for income, 2 for expense and 0 for anything else.
    for (const auto &row : convert.BookCategories(allowed)) {
        const THimokuKind kind = himokuKindOfClass(row.bunrui);
        m_choices.append({row.name, kind, kind == THimokuKind::Income ? 1 : kind == THimokuKind::Expense ? 2 : 0});
    }
    // The conversion's items are read from index 1 to Count(). They come after the book rows, so a
    // lookup by name finds the book row first.
    for (int i = 1; i <= convert.Count(); ++i)
        m_choices.append({convert.Items.at(i).toName, convert.Items.at(i).kind, convert.Items.at(i).side});
    // Duplicate names are shown once in the box, while m_choices keeps every entry.
    QStringList names;
    for (const auto &c : m_choices)
        if (!names.contains(c.name))
            names << c.name;
    CmbBoxSelect->addItems(names);
    // The file's name is compared in its one-line form, the same form the list holds.
    const int at = names.indexOf(OneLineHimokuName(text));
    RdBtnKizon->setChecked(true);
    if (at >= 0) {
        CmbBoxSelect->setCurrentIndex(at);
    } else {
        // When the file's name is not known, the first name stays selected and the new-name mode
        // is checked instead. Because both buttons share a parent, checking RdBtnNew clears
        // RdBtnKizon.
        CmbBoxSelect->setCurrentIndex(names.isEmpty() ? -1 : 0);
        RdBtnNew->setChecked(true);
    }
    // The signals are connected only after the initial state is set, and selectionChanged is
    // called once by hand. The toggled signal of RdBtnKizon alone is enough, because it fires when
    // the button is cleared as well as when it is checked.
    connect(CmbBoxSelect, &QComboBox::currentIndexChanged, this, &TFormSelectHimoku::selectionChanged);
    connect(RdBtnKizon, &QRadioButton::toggled, this, &TFormSelectHimoku::selectionChanged);
    selectionChanged();
}

// The kind shown and the enabled state follow the first m_choices entry with the selected name. A
// name with no entry gets None, which kindName shows as an account.
void TFormSelectHimoku::selectionChanged()
{
    const QString name = CmbBoxSelect->currentText();
    THimokuKind kind = THimokuKind::None;
    for (const auto &c : m_choices)
        if (c.name == name) {
            kind = c.kind;
            break;
        }
    LbSyuSiIdo->setText(name.isEmpty() ? QString() : kindName(kind));
    const bool existing = RdBtnKizon->isChecked();
    CmbBoxSelect->setEnabled(existing);
    // The into/out-of choice applies only to an existing account in account-side mode.
    RdGrpKizonKariKasi->setEnabled(existing && m_accountSideMode && kind == THimokuKind::Account);
    LbdEditNew->setEnabled(!existing);
    RdGrpSyuSiIdo->setEnabled(!existing);
}

// Each early return shows one warning and leaves the dialog open. A true result means Name, Kind
// and Side are filled for the mode chosen.
bool TFormSelectHimoku::BtnOKClick()
{
    if (!RdBtnKizon->isChecked() && !RdBtnNew->isChecked()) {
        MessageDlg(QStringLiteral("処理方法を指定してください。"), MsgDlgType::Warning, mbOK);
        return false;
    }
    if (RdBtnKizon->isChecked()) {
        const QString name = CmbBoxSelect->currentText();
        const Choice *choice = nullptr;
        for (const auto &c : m_choices)
            if (c.name == name) {
                choice = &c;
                break;
            }
        // The box can be empty when neither the book nor the conversion offers any name.
        if (!choice) {
            MessageDlg(QStringLiteral("処理方法を指定してください。"), MsgDlgType::Warning, mbOK);
            return false;
        }
        Name = choice->name;
        WholeName.clear();
        Kind = choice->kind;
        // The side comes from the choice, unless the account-side question below overrides it.
        Side = choice->side;
        if (m_accountSideMode && !m_silent && Kind == THimokuKind::Account) {
            if (KizonKariKasi->checkedId() < 0) {
                MessageDlg(QStringLiteral("口座の目的を指定してください。"), MsgDlgType::Warning, mbOK);
                return false;
            }
            // Id 0 (into the account) gives side 1 and id 1 (out of the account) gives side 2.
            Side = KizonKariKasi->checkedId() == 0 ? 1 : 2;
        }
        return true;
    }
    // The typed name is reduced to one line first, so a name of only line breaks or tabs counts as
    // empty, if OneLineHimokuName turns them into blanks as the constructor's comment says.
    const QString name = OneLineHimokuName(LbdEditNew->text());
    if (name.isEmpty()) {
        MessageDlg(QStringLiteral("新規名称を入力してください。"), MsgDlgType::Warning, mbOK);
        return false;
    }
    const int purpose = SyuSiIdo->checkedId();
    // Outside silent mode a new name must have a purpose. In silent mode -1 is allowed and is
    // handled after the mapping below.
    if (!m_silent && purpose < 0) {
        MessageDlg(QStringLiteral("費目・口座の目的を指定してください。"), MsgDlgType::Warning, mbOK);
        return false;
    }
    const QString stored = CutHimokuName(name);
    // A name any row of the book holds (a group or system row too, which
    // the list does not offer) is taken, as the category settings say.
    bool taken =
        m_db && m_db->scalar(QStringLiteral("SELECT 1 FROM Himoku WHERE NAME IN (?, ?)"), {name, stored}).isValid();
    // Both the typed name and its cut form are checked against the list too, so a cut form that
    // matches an existing name is refused.
    for (const auto &c : m_choices)
        taken = taken || c.name == name || c.name == stored;
    if (taken) {
        MessageDlg(QStringLiteral("この名称は既に使用されています。名称を変更してください。"), MsgDlgType::Warning,
                   mbOK);
        return false;
    }
    Name = stored;
    WholeName = wholeNameOf(name);
    // Purposes: 収入, 支出, then 口座 or (account-side mode) 口座へ入金, 口座から出金.
    Kind = purpose == 0 ? THimokuKind::Income : purpose == 1 ? THimokuKind::Expense : THimokuKind::Account;
    // Income is side 1 and expense is side 2. In account-side mode id 2 is side 1 and id 3 is side
    // 2; a plain account is side 0.
    if (purpose == 0)
        Side = 1;
    else if (purpose == 1)
        Side = 2;
    else if (m_accountSideMode)
        Side = purpose == 2 ? 1 : 2;
    else
        Side = 0;
    // A silent new name with no purpose becomes a plain account. Without this step, account-side
    // mode would map id -1 to side 2.
    if (m_silent && purpose < 0) {
        Kind = THimokuKind::Account;
        Side = 0;
    }
    return true;
}

// Returns the name to keep as the whole form, or an empty string. A typed name longer than the
// limit is returned itself. An unchanged offered cut returns the file's name: a file name cut to
// m_offered gives back m_fileName. A short name that the user typed returns an empty string.
QString TFormSelectHimoku::wholeNameOf(const QString &typed) const
{
    const QString name = OneLineHimokuName(typed);
    // The cut changes the name only when it is too long.
    if (CutHimokuName(name) != name)
        return name;
    // The cut name as offered stands for the file's whole name, which the
    // memo keeps and the next import finds the row by.
    return name == m_offered && m_fileName != m_offered ? m_fileName : QString();
}

// The out-parameters are written only after OK; on Cancel they are left untouched.
bool TFormSelectHimoku::Ask(THimokuConvert &convert, const QString &text, bool accountSideMode, unsigned allowed,
                            bool silent, QString &name, THimokuKind &kind, int &side, QString *wholeName)
{
    TFormSelectHimoku form(convert, text, accountSideMode, allowed, silent);
    if (ModalForms::exec(form) != QDialog::Accepted)
        return false;
    name = form.Name;
    // Only the new-name mode passes on a whole name; an existing choice always passes an empty
    // string.
    if (wholeName)
        *wholeName = form.RdBtnNew->isChecked() ? form.WholeName : QString();
    kind = form.Kind;
    side = form.Side;
    return true;
}

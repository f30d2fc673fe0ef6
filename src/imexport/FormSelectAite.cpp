/*
 * Asks for the 相手口座 of an import in an editable combo, where the user picks an existing name or
 * types a new one. The choices are the names from BookCategories(0xF8), followed by the conversion
 * list's account entries, with no repeats. OK closes the dialog only when BtnOKClick accepts the
 * name. Ask then hands the trimmed name back to its caller.
 */
#include "imexport/FormSelectAite.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/ModalForm.h"
#include "imexport/CodeConvert.h"
#include "platform/ui/Dialogs.h"

TFormSelectAite::TFormSelectAite(THimokuConvert &convert, const QString &defaultName, QWidget *parent)
    : QDialog(parent), m_convert(convert)
{
    setWindowTitle(QStringLiteral("相手口座の設定"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("相手口座を指定してください"), this));
    CmbBoxAite = new QComboBox(this);
    CmbBoxAite->setEditable(true);
    v->addWidget(CmbBoxAite);
    v->addWidget(new QLabel(QStringLiteral("ここで新しい名前を入力して"), this));
    v->addWidget(new QLabel(QStringLiteral("新規に口座を作成することもできます。"), this));
    QStringList names;
    for (const auto &row : convert.BookCategories(0xF8))
        if (!names.contains(row.name))
            names << row.name;
    // Entries 1 through Count are read, after the book's names, so a name found in both places is
    // listed once, at the book's position.
    for (int i = 1; i <= convert.Count(); ++i)
        if (convert.Items.at(i).kind == THimokuKind::Account && !names.contains(convert.Items.at(i).toName))
            names << convert.Items.at(i).toName;
    CmbBoxAite->addItems(names);
    // A given default wins even when it is not among the names, since the combo is editable;
    // otherwise the first name is chosen.
    if (!defaultName.isEmpty())
        CmbBoxAite->setCurrentText(defaultName);
    else if (!names.isEmpty())
        CmbBoxAite->setCurrentIndex(0);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    v->addWidget(buttons);
    // accept is called only when the name passes, so after a warning the dialog stays open with
    // the text as typed.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (BtnOKClick())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TFormSelectAite::BtnOKClick()
{
    const QString name = CmbBoxAite->currentText().trimmed();
    if (name.isEmpty()) {
        MessageDlg(QStringLiteral("相手口座を指定してください。"), MsgDlgType::Warning, mbOK);
        return false;
    }
    // A name that a conversion entry of another kind already uses is refused; a name used by an
    // account entry passes.
    for (int i = 1; i <= m_convert.Count(); ++i)
        if (m_convert.Items.at(i).toName == name && m_convert.Items.at(i).kind != THimokuKind::Account) {
            MessageDlg(QStringLiteral("この名前はすでに使われています。"), MsgDlgType::Warning, mbOK);
            return false;
        }
    // Names returned by BookCategories(0x06) are refused as well.
    for (const auto &row : m_convert.BookCategories(0x06))
        if (row.name == name) {
            MessageDlg(QStringLiteral("この名前はすでに使われています。"), MsgDlgType::Warning, mbOK);
            return false;
        }
    return true;
}

bool TFormSelectAite::Ask(THimokuConvert &convert, QString &name)
{
    // name is both the default shown and the result; on cancel it is left as it was and false is
    // returned.
    TFormSelectAite form(convert, name);
    if (ModalForms::exec(form) != QDialog::Accepted)
        return false;
    name = form.CmbBoxAite->currentText().trimmed();
    return true;
}

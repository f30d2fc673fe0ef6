/*
 * Builds a small modal question: a prompt label, a line box capped at 40 characters and OK/キャンセル
 * buttons that end the dialog with mrOk or mrCancel. Execute fills in the caption, prompt and
 * starting text, runs the dialog through ModalForms::exec and, on OK, writes back the trimmed
 * text.
 */
#include "books/InputStringDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/ModalForm.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

TInputStringDlg::TInputStringDlg(QWidget *parent) : QDialog(parent)
{
    auto *v = new QVBoxLayout(this);
    LbPrompt = new QLabel(this);
    EditString = new QLineEdit(this);
    EditString->setMaxLength(40);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"キャンセル"_s, QDialogButtonBox::RejectRole);
    v->addWidget(LbPrompt);
    v->addWidget(EditString);
    v->addWidget(buttons);
    // The dialog ends with mrOk rather than QDialog::Accepted, which is the code Execute compares
    // against.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(mrOk); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(mrCancel); });
    resize(360, sizeHint().height());
}

bool TInputStringDlg::Execute(QWidget *owner, const QString &caption, const QString &prompt, QString &value)
{
    TInputStringDlg dlg(owner);
    dlg.setWindowTitle(caption);
    dlg.LbPrompt->setText(prompt);
    dlg.EditString->setText(value);
    if (ModalForms::exec(dlg) != mrOk)
        return false;
    value = dlg.EditString->text().trimmed();
    // When OK is pressed on blanks only, value is still overwritten: "  " becomes "" and the
    // result is false.
    return !value.isEmpty();
}

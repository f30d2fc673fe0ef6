/*
 * A small dialog that asks what one tax word read from a file means, as one of three treatments.
 * OK stays open until a radio button is chosen. Ask then returns the chosen button's id as the
 * treatment.
 */
#include "imexport/FormZeiSelect.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/ModalForm.h"
#include "platform/ui/Dialogs.h"

TFormZeiSelect::TFormZeiSelect(const QString &text, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("税扱いの設定"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("読み込む　税扱いの名称"), this));
    LbText = new QLabel(text, this);
    v->addWidget(LbText);
    auto *box = new QGroupBox(QStringLiteral("税扱いを指定してください。"), this);
    auto *bv = new QVBoxLayout(box);
    // Ids are 0, 1 and 2 in list order, matching the treatment numbers documented on Ask. No
    // button starts checked.
    RdGrpZei = new QButtonGroup(box);
    const QStringList names{QStringLiteral("対象外"), QStringLiteral("税込"), QStringLiteral("税抜")};
    for (int i = 0; i < names.size(); ++i) {
        auto *b = new QRadioButton(names.at(i), box);
        RdGrpZei->addButton(b, i);
        bv->addWidget(b);
    }
    v->addWidget(box);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    v->addWidget(buttons);
    // The dialog closes on OK only once a treatment is chosen.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (BtnOKClick())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Returns false and shows a warning while no button is checked, so OK cannot accept an unanswered
// question.
bool TFormZeiSelect::BtnOKClick()
{
    if (RdGrpZei->checkedId() < 0) {
        MessageDlg(QStringLiteral("税扱いを指定してください。"), MsgDlgType::Warning, mbOK);
        return false;
    }
    return true;
}

bool TFormZeiSelect::Ask(const QString &text, int &treatment)
{
    TFormZeiSelect form(text);
    if (ModalForms::exec(form) != QDialog::Accepted)
        return false;
    // The id is the treatment number, so the choice needs no further mapping.
    treatment = form.RdGrpZei->checkedId();
    return treatment >= 0;
}

#include "books/PasswordDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QVBoxLayout>

#include "controls/CellText.h"
#include "controls/ColorBtn.h"
#include "controls/NumberText.h"
#include "engine/DatMod.h"

namespace {

// The longest password the book takes.
constexpr int kPasswordLength = 8;

// A password is typed in half-width letters, digits and signs, at most eight
// of them. Full-width digits are the digits they look like; any other
// character, or a ninth, is refused with the rule, never dropped or cut
// without a word. The refusal does not repeat what was typed: the box may be
// masked.
class PasswordValidator : public QValidator
{
public:
    explicit PasswordValidator(QLineEdit *edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString &text, int &) const override
    {
        // One character for one: the cursor stays where it was.
        text = PlainDigits(text);
        QString why;
        for (const QChar c : std::as_const(text))
            if (c.unicode() < 0x21 || c.unicode() > 0x7e) {
                why = QStringLiteral("パスワードには半角の英字・数字・記号だけが使えます。");
                break;
            }
        if (why.isEmpty() && text.size() > kPasswordLength)
            why = QStringLiteral("パスワードは%1文字までです。（%2文字あります。）").arg(kPasswordLength).arg(text.size());
        if (why.isEmpty())
            return Acceptable;
        TellTypingRefused(m_edit, why);
        return Invalid;
    }

private:
    QLineEdit *m_edit;
};

} // namespace

TPasswordDlg::TPasswordDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("パスワード"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    LbMesaage = new QLabel(QStringLiteral("パスワードの入力してください :"), this);
    auto *limit = new QLabel(QStringLiteral("最大8文字"), this);
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    // No input method: a password is typed in half-width letters and digits.
    EditPassword->setAttribute(Qt::WA_InputMethodEnabled, false);
    EditPassword->setValidator(new PasswordValidator(EditPassword));
    EditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    ClrBtnOk = new TColorBtn(this);
    ClrBtnOk->setText(QStringLiteral("OK"));
    ClrBtnOk->setDefault(true);
    ClrBtnCancel = new TColorBtn(this);
    ClrBtnCancel->setText(QStringLiteral("キャンセル"));
    connect(ClrBtnOk, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(ClrBtnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(EditPassword, &QLineEdit::returnPressed, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LbMesaage);
    auto *row = new QHBoxLayout;
    row->addWidget(EditPassword, 1);
    row->addWidget(limit);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ClrBtnOk);
    buttons->addWidget(ClrBtnCancel);
    layout->addLayout(buttons);
    setMasked(true);
}

TPasswordDlg::~TPasswordDlg() = default;

void TPasswordDlg::setMasked(bool masked)
{
    EditPassword->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

void TPasswordDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    EditPassword->setFocus();
}

bool TPasswordDlg::Ask(const QString &prompt, QString &password)
{
    return askMasked(prompt, password, true);
}

TPasswordDlg::Question TPasswordDlg::HookFor(TDatMod &dm)
{
    return [&dm](const QString &prompt, QString &password) {
        return askMasked(prompt, password, dm.passwordMasked());
    };
}

bool TPasswordDlg::askMasked(const QString &prompt, QString &password, bool masked)
{
    TPasswordDlg dialog;
    // The prompts break their lines with CR, which a label shows as a space.
    QString shown = prompt;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    dialog.LbMesaage->setText(shown);
    dialog.setMasked(masked);
    dialog.EditPassword->clear();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    password = dialog.EditPassword->text();
    return true;
}

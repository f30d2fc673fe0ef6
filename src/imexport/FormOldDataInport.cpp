/*
 * Builds the folder step of the Ver1 import: a path field with a 参照 button, plus 次へ and キャンセル. 次へ
 * is enabled only while the field has text. Its handler checks that the folder exists and holds
 * the files Ver1Data looks for, and reports the missing file it is told of. Only then does it
 * store the cleaned path and close with mrOk.
 */
#include "imexport/FormOldDataInport.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "imexport/Ver1Data.h"
#include "platform/ui/Dialogs.h"

TFormOldDataInport::TFormOldDataInport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormOldDataInport"));
    setWindowTitle(QStringLiteral("Ver1データのインポート"));
    auto *layout = new QVBoxLayout(this);
    RdBtnOther = new QRadioButton(QStringLiteral("その他の場所"), this);
    RdBtnOther->setChecked(true);
    layout->addWidget(RdBtnOther);
    layout->addWidget(new QLabel(QStringLiteral("データフォルダを指定してください。"), this));
    auto *row = new QHBoxLayout();
    LbEditOther = new QLineEdit(this);
    LbEditOther->setMinimumWidth(360);
    FrBtnDir = new QPushButton(QStringLiteral("参照"), this);
    row->addWidget(LbEditOther, 1);
    row->addWidget(FrBtnDir);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    FrBtnNext = new QPushButton(QStringLiteral("次へ"), this);
    FrBtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(FrBtnNext);
    buttons->addWidget(FrBtnCancel);
    layout->addLayout(buttons);

    // updateNext runs on each keystroke and once after the wiring, so 次へ starts disabled for the
    // empty field.
    connect(LbEditOther, &QLineEdit::textChanged, this, &TFormOldDataInport::updateNext);
    connect(FrBtnDir, &QPushButton::clicked, this, &TFormOldDataInport::FrBtnDirClick);
    connect(FrBtnNext, &QPushButton::clicked, this, &TFormOldDataInport::FrBtnNextClick);
    connect(FrBtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    updateNext();
}

void TFormOldDataInport::updateNext()
{
    // A field of spaces still enables 次へ; FrBtnNextClick then trims it to nothing and returns
    // without a message.
    FrBtnNext->setEnabled(!LbEditOther->text().isEmpty());
}

void TFormOldDataInport::FrBtnDirClick()
{
    const QString chosen =
        SelectFolderDialog(this, QStringLiteral("データフォルダを指定してください。"), LbEditOther->text());
    // An empty result, as from a cancelled folder dialog, keeps the path already in the field.
    if (!chosen.isEmpty())
        LbEditOther->setText(chosen);
}

void TFormOldDataInport::FrBtnNextClick()
{
    const QString folder = LbEditOther->text().trimmed();
    if (folder.isEmpty())
        return;
    if (!QFileInfo(folder).isDir()) {
        MessageDlg(QStringLiteral("指定されたフォルダは存在しません。"), MsgDlgType::Error, mbOK);
        return;
    }
    // An empty result means every file was found; otherwise the name is shown in the error.
    const QString missing = Ver1Data::MissingFile(folder);
    if (!missing.isEmpty()) {
        MessageDlg(missing + QStringLiteral(" がありません。"), MsgDlgType::Error, mbOK);
        return;
    }
    // cleanPath drops a trailing separator and any . or .. parts, so /data/ver1/ is stored as
    // /data/ver1.
    m_folder = QDir::cleanPath(folder);
    done(mrOk);
}

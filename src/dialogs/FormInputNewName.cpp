/*
 * Builds a folder edit with a browse button and the new-book-name dialog that uses it. TDirEdit
 * keeps the folder only in its line edit, and the browser writes a chosen folder back into that
 * edit. TFormInputNewName stacks a title label, the name edit, the folder edit and OK/Cancel
 * buttons. OK accepts and Cancel rejects, and the caller reads both edits afterwards. setTitle
 * recolours the title through the label's palette.
 */
#include "dialogs/FormInputNewName.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"

TDirEdit::TDirEdit(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    // No margins, so the row takes no more room around the edit than a plain line edit would.
    row->setContentsMargins(0, 0, 0, 0);
    Edit = new QLineEdit(this);
    BtnBrowse = new QToolButton(this);
    BtnBrowse->setText(QStringLiteral("…"));
    // Stretch 1 gives any extra width to the edit, while the browse button keeps its own size.
    row->addWidget(Edit, 1);
    row->addWidget(BtnBrowse);
    connect(BtnBrowse, &QToolButton::clicked, this, &TDirEdit::browse);
}

QString TDirEdit::text() const
{
    return Edit->text();
}

void TDirEdit::setText(const QString &text)
{
    Edit->setText(text);
}

void TDirEdit::browse()
{
    // The browser starts at whatever folder is typed, with DialogTitle as its prompt.
    const QString chosen = SelectFolderDialog(this, DialogTitle, Edit->text());
    // An empty result leaves the typed folder as it was.
    if (!chosen.isEmpty())
        Edit->setText(chosen);
}

TFormInputNewName::TFormInputNewName(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormInputNewName"));
    setWindowTitle(QStringLiteral("新規家計簿名"));
    auto *layout = new QVBoxLayout(this);

    LbNewNameTitle = new QLabel(this);
    layout->addWidget(LbNewNameTitle);
    layout->addWidget(new QLabel(QStringLiteral("家計簿の名称"), this));
    EditKakeiboName = new QLineEdit(this);
    layout->addWidget(EditKakeiboName);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("家計簿の場所を変更する場合のみ変更します。（フォルダ指定）"), this));
    DirEditEditKakeiboDir = new TDirEdit(this);
    layout->addWidget(DirEditEditKakeiboDir);
    layout->addWidget(new QLabel(QStringLiteral("指定されたフォルダの下に家計簿の名称のフォルダを作ります。"), this));

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    // As the default button, OK is pressed by Enter in either edit.
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormInputNewName::setTitle(const QString &text, const QColor &color)
{
    LbNewNameTitle->setText(text);
    QPalette palette = LbNewNameTitle->palette();
    // WindowText is the role a QLabel draws its text with, so only the title's colour changes.
    palette.setColor(QPalette::WindowText, color);
    LbNewNameTitle->setPalette(palette);
}

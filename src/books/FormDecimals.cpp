/*
 * A dialog that chooses 0 or 2 currency decimals for the book. The constructor reads
 * State/CurrencyDecimals from the book's ini, starting from the global Formats value. OK writes
 * the choice through a TSettingsBatch, reads it back into Formats and closes with mrOk. Without an
 * ini, OK does nothing and the dialog stays open.
 */
#include "books/FormDecimals.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/FrameBtn.h"
#include "dialogs/ModalForm.h"
#include "dialogs/SettingsBatch.h"
#include "engine/Book.h"
#include "engine/FormatSettings.h"
#include "engine/MyMemIniFile.h"
#include "platform/ui/Dialogs.h"

TFormDecimals::TFormDecimals(const TBook &book, QWidget *parent) : QDialog(parent), m_book(book)
{
    setObjectName(QStringLiteral("FormDecimals"));
    setWindowTitle(QStringLiteral("小数点以下の表示"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    RdGrpDecimals = new QGroupBox(QStringLiteral("小数点以下の桁数"), this);
    RbZero = new QRadioButton(QStringLiteral("0桁"), RdGrpDecimals);
    RbTwo = new QRadioButton(QStringLiteral("2桁（ドル等の外貨）"), RdGrpDecimals);
    auto *g = new QVBoxLayout(RdGrpDecimals);
    g->addWidget(RbZero);
    g->addWidget(RbTwo);
    FrBtnOK = new TFrameBtn(this);
    FrBtnOK->setText(QStringLiteral("OK"));
    FrameBtn1 = new TFrameBtn(this);
    FrameBtn1->setText(QStringLiteral("キャンセル"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(RdGrpDecimals);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FrBtnOK);
    buttons->addWidget(FrameBtn1);
    v->addLayout(buttons);

    int decimals = Formats().currencyDecimals;
    if (TMyMemIniFile *ini = BookIniOf(m_book))
        decimals = ini->ReadOrWriteInteger(QStringLiteral("State"), QStringLiteral("CurrencyDecimals"), decimals);
    (decimals != 0 ? RbTwo : RbZero)->setChecked(true);
    connect(FrBtnOK, &QAbstractButton::clicked, this, &TFormDecimals::FrBtnOKClick);
    connect(FrameBtn1, &QAbstractButton::clicked, this, &QDialog::reject);
}

TFormDecimals::~TFormDecimals() = default;

void TFormDecimals::FrBtnOKClick()
{
    TMyMemIniFile *ini = BookIniOf(m_book);
    if (!ini)
        return;
    TSettingsBatch batch(*ini);
    batch.setInteger(QStringLiteral("State"), QStringLiteral("CurrencyDecimals"), RbTwo->isChecked() ? 2 : 0);
    // When the commit fails, the dialog stays open and Formats is not changed.
    if (!batch.commit())
        return;
    // The value is read back from the ini rather than taken from the button. qBound keeps it
    // within 0 to 4, and a missing key gives 0.
    Formats().currencyDecimals =
        qBound(0, ini->readInteger(QStringLiteral("State"), QStringLiteral("CurrencyDecimals"), 0), 4);
    done(mrOk);
}

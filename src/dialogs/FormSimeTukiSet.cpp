/*
 * Lets the user pick the month in which the book's fiscal year closes, and whether a fiscal year
 * is named by its starting or its ending calendar year. The constructor reads both settings from
 * the book's ini section "Sime", sets the combo and radio buttons from them, and wires the
 * signals. ShapeBtnOKClick writes both values back through one TSettingsBatch. Only when that
 * batch commits does it copy them into the book's current values and close with mrOk.
 */
#include "dialogs/FormSimeTukiSet.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/ColorBtn.h"
#include "dialogs/ModalForm.h"
#include "dialogs/SettingsBatch.h"
#include "engine/Book.h"
#include "engine/MyMemIniFile.h"
#include "engine/Vocabulary.h"
#include "platform/ui/Dialogs.h"

TFormSimeTukiSet::TFormSimeTukiSet(const TBook &book, QWidget *parent) : QDialog(parent), m_book(book)
{
    setObjectName(QStringLiteral("FormSimeTukiSet"));
    setWindowTitle(QStringLiteral("締め月の設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setProperty("HelpContext", 10045);
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems({QStringLiteral("１月締め"), QStringLiteral("２月締め"), QStringLiteral("３月締め"),
                         QStringLiteral("４月締め"), QStringLiteral("５月締め"), QStringLiteral("６月締め"),
                         QStringLiteral("７月締め"), QStringLiteral("８月締め"), QStringLiteral("９月締め"),
                         QStringLiteral("1０月締め"), QStringLiteral("1１月締め"), QStringLiteral("1２月締め")});
    RadioGroup1 = new QGroupBox(QStringLiteral("年度の表示方法"), this);
    RbStartYear = new QRadioButton(QStringLiteral("年初の年を使う。"), RadioGroup1);
    RbEndYear = new QRadioButton(QStringLiteral("年度末の年を使う。"), RadioGroup1);
    auto *rg = new QVBoxLayout(RadioGroup1);
    rg->addWidget(RbStartYear);
    rg->addWidget(RbEndYear);
    ShapeBtnOK = new TColorBtn(this);
    ShapeBtnOK->setText(QStringLiteral("OK"));
    ShapeBtnCancel = new TColorBtn(this);
    ShapeBtnCancel->setText(QStringLiteral("キャンセル"));

    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("一年間の集計期間を変更します。"), this));
    v->addWidget(new QLabel(QStringLiteral(" 年度の締め月を指定してください。 "), this));
    v->addWidget(ComboBox1);
    v->addWidget(RadioGroup1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ShapeBtnOK);
    buttons->addWidget(ShapeBtnCancel);
    v->addLayout(buttons);

    // Defaults used when the book has no ini are a December close and no shift, the same defaults
    // ReadOrWriteInteger is given.
    int month = 12, shift = 0;
    if (TMyMemIniFile *ini = BookIniOf(m_book)) {
        month = ini->ReadOrWriteInteger(QStringLiteral("Sime"), QStringLiteral("SimeTuki"), 12);
        shift = ini->ReadOrWriteInteger(QStringLiteral("Sime"), QStringLiteral("ShiftNendo"), 0);
    }
    // Clamped so that a stored month outside 1–12 still selects an item: 3 selects index 2, and 0
    // selects index 0 (January).
    ComboBox1->setCurrentIndex(qBound(1, month, 12) - 1);
    (shift == 0 ? RbEndYear : RbStartYear)->setChecked(true);
    // Called once by hand before the connect, so the group's enabled state matches the loaded
    // month from the start.
    ComboBox1Change();
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TFormSimeTukiSet::ComboBox1Change);
    connect(ShapeBtnOK, &QAbstractButton::clicked, this, &TFormSimeTukiSet::ShapeBtnOKClick);
    connect(ShapeBtnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

TFormSimeTukiSet::~TFormSimeTukiSet() = default;

void TFormSimeTukiSet::ComboBox1Change()
{
    // A year closing in December is the calendar year: nothing to name.
    RadioGroup1->setEnabled(ComboBox1->currentIndex() != 11);
}

void TFormSimeTukiSet::ShapeBtnOKClick()
{
    const int month = ComboBox1->currentIndex() + 1;
    // With a December close the radio choice is ignored and shift 0 is stored; otherwise 年初 gives
    // -1. Example: index 2 with 年初 checked stores month 3 and shift -1.
    const int shift = month == 12 ? 0 : (RbStartYear->isChecked() ? -1 : 0);
    TMyMemIniFile *ini = BookIniOf(m_book);
    // With no ini, or when the batch fails to commit, the dialog stays open and the book's values
    // are left as they were.
    if (!ini)
        return;
    TSettingsBatch batch(*ini);
    batch.setInteger(QStringLiteral("Sime"), QStringLiteral("SimeTuki"), month);
    batch.setInteger(QStringLiteral("Sime"), QStringLiteral("ShiftNendo"), shift);
    if (!batch.commit())
        return;
    // Updated only after the commit, so the running values never differ from what is stored.
    m_book.values->CurSimeTuki = uint16_t(month);
    m_book.values->CurShiftNendo = shift;
    done(mrOk);
}

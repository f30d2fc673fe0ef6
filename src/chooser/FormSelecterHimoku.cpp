/*
 * A modal dialog for choosing a category or account, which returns the chosen entry's code. The
 * caller sets an operation number, which picks the title, and a list kind. Each show started by
 * the program refills the combo box through the SQL module. The refill takes out code 12 and, when
 * the list kind maps to the item selector, code 13.
 */
#include "chooser/FormSelecterHimoku.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "controls/ListCombos.h"
#include "engine/DatModSql.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

// Removes only the first entry whose item data equals code. A code that is not in the box leaves
// it untouched.
void removeFirstCode(QComboBox *box, int code)
{
    const int i = box->findData(code);
    if (i >= 0)
        box->removeItem(i);
}

} // namespace

TFormSelecterHimoku::TFormSelecterHimoku(TDatModSql *sql, QWidget *parent) : QDialog(parent), m_sql(sql)
{
    setObjectName(u"FormSelecterHimoku"_s);
    setWindowTitle(u"費目・口座を選択してください。"_s);
    LbTitle = new QLabel(this);
    CmbBoxHimoku = new QComboBox(this);
    CmbBoxHimoku->setEditable(false);
    CmbBoxHimoku->setMaxVisibleItems(30);
    ShapeBtnOK = new QPushButton(u"OK"_s, this);
    ShapeBtnCancel = new QPushButton(u"キャンセル"_s, this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LbTitle);
    layout->addWidget(CmbBoxHimoku);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ShapeBtnOK);
    buttons->addWidget(ShapeBtnCancel);
    layout->addLayout(buttons);

    // Both buttons close through done() with mrOk or mrCancel, the values the caller compares
    // exec()'s result against.
    connect(ShapeBtnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(ShapeBtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TFormSelecterHimoku::SetOperation(uint8_t operation)
{
    m_operation = operation;
    switch (operation) {
    case 1: LbTitle->setText(u"削除"_s); break;
    case 2: LbTitle->setText(u"コピー先の費目・口座を選択肢ください。"_s); break;
    case 3: LbTitle->setText(u"移動先の費目・口座を選択肢ください。"_s); break;
    default: break;
    }
}

void TFormSelecterHimoku::SetListKind(uint8_t listKind)
{
    m_listKind = listKind;
}

int TFormSelecterHimoku::GetSelectedCode() const
{
    const int i = CmbBoxHimoku->currentIndex();
    // With no current entry the result is -1. Otherwise the code stored as the entry's item data
    // is read back as an int.
    return i < 0 ? -1 : CmbBoxHimoku->itemData(i).toInt();
}

void TFormSelecterHimoku::FillList()
{
    // Without an SQL module the box keeps whatever it held before.
    if (!m_sql)
        return;
    FillHimokuCombo(*m_sql, CmbBoxHimoku, THimokuList::ExpenseAccountsAndInputs, false);
    removeFirstCode(CmbBoxHimoku, 12);
    if (selectorKindOf(m_listKind) == TSelectorKind::Item)
        removeFirstCode(CmbBoxHimoku, 13);
}

void TFormSelecterHimoku::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shows started by the window system do not refill. Only shows started by the program rebuild
    // the list.
    if (!event->spontaneous())
        FillList();
}

/*
 * A panel under the selector that registers a typed name as a choice of the selector's current
 * category, or as a person, and deletes the selector's current choice. It takes the category, the
 * current choice and the book from the TFrameSelecter it was given, and after each change asks
 * that selector to show its list again. SetKind has to run before the panel acts, since the m_kind
 * it sets decides whether the panel shows at all and whether the price, quantity and tax boxes are
 * enabled. ReadChoiceValues, which the sub-list window also uses, turns the price and quantity
 * boxes into values or refuses them.
 */
#include "chooser/ChoicePanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "chooser/FrameSelecter.h"
#include "controls/CellText.h"
#include "controls/NumberText.h"
#include "engine/BookData.h"
#include "engine/FormatSettings.h"
#include "engine/HimokuCache.h"
#include "engine/MasterCodes.h"
#include "engine/NameRules.h"
#include "engine/Vocabulary.h"
#include "engine/Utils.h"
#include "platform/db/Currency.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

// The kinds whose choices the user registers here: items, shops and persons.
bool hasChoices(TSelectorKind kind)
{
    return isItemOrShopKind(kind) || kind == TSelectorKind::Person;
}

} // namespace

TChoicePanel::TChoicePanel(TFrameSelecter *selecter, QWidget *parent) : QWidget(parent), m_sel(selecter)
{
    setObjectName(u"PnlTuika"_s);
    // The name and the buttons on top, the item's values under them, so a
    // narrow window keeps every caption readable.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(3);
    layout->setVerticalSpacing(2);
    layout->addWidget(new QLabel(u"選択肢の追加"_s, this), 0, 0);
    EditTuika = new QLineEdit(this);
    EditTuika->setMinimumWidth(60);
    KeepOneLine(EditTuika, kItemNameLength);
    layout->addWidget(EditTuika, 0, 1, 1, 4);
    FrBtnAppendList = new QToolButton(this);
    FrBtnAppendList->setText(u"登録"_s);
    layout->addWidget(FrBtnAppendList, 0, 5);
    FrBtnDeleteList = new QToolButton(this);
    FrBtnDeleteList->setText(u"削除"_s);
    FrBtnDeleteList->setToolTip(u"選択中の選択肢を削除"_s);
    layout->addWidget(FrBtnDeleteList, 0, 6);
    auto *values = new QWidget(this);
    auto *row = new QHBoxLayout(values);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    // Adds a caption and its box to the value row, with the box taking the stretch. Both go into
    // m_itemOnly so that SetKind can enable them only for items.
    auto labelled = [&](const QString &caption, QWidget *box) {
        auto *label = new QLabel(caption, values);
        row->addWidget(label);
        row->addWidget(box, 1);
        m_itemOnly << label << box;
    };
    EditGaku = new QLineEdit(u"0"_s, values);
    EditGaku->setObjectName(u"EditGaku"_s);
    EditGaku->setAlignment(Qt::AlignRight);
    EditGaku->setMinimumWidth(40);
    labelled(u"価格"_s, EditGaku);
    EditQuantity = new QLineEdit(u"0"_s, values);
    EditQuantity->setObjectName(u"EditQuantity"_s);
    EditQuantity->setAlignment(Qt::AlignRight);
    EditQuantity->setMinimumWidth(30);
    labelled(u"数量"_s, EditQuantity);
    CmbZeiAtukai = new QComboBox(values);
    for (QStringView name : ZeiAtukaiNames)
        CmbZeiAtukai->addItem(name.toString());
    // Index 3 is the starting tax treatment, and resetValues restores it.
    CmbZeiAtukai->setCurrentIndex(3);
    labelled(u"税扱"_s, CmbZeiAtukai);
    layout->addWidget(values, 1, 0, 1, 7);
    connect(FrBtnAppendList, &QToolButton::clicked, this, [this] { AppendChoice(); });
    connect(FrBtnDeleteList, &QToolButton::clicked, this, [this] { DeleteChoice(); });
    // Return or Enter in the name, price or quantity box registers through eventFilter.
    for (QLineEdit *e : {EditTuika, EditGaku, EditQuantity})
        e->installEventFilter(this);
}

// Converts the number into a selector kind. A kind without choices hides the whole panel, and
// shops and persons keep the value boxes disabled. The name box is emptied and the values reset,
// so nothing typed for the previous kind carries over.
void TChoicePanel::SetKind(int kind)
{
    m_kind = selectorKindOf(kind);
    setVisible(hasChoices(m_kind));
    for (QWidget *w : std::as_const(m_itemOnly))
        w->setEnabled(m_kind == TSelectorKind::Item);
    EditTuika->clear();
    resetValues();
}

void TChoicePanel::resetValues()
{
    EditGaku->setText(u"0"_s);
    EditQuantity->setText(u"0"_s);
    CmbZeiAtukai->setCurrentIndex(3);
}

// The name box is filled and the values reset first. A shop, a person, a missing book, a code of
// zero or less, or an item the master table lacks therefore all leave the defaults.
void TChoicePanel::ShowChoice(int code, const QString &name)
{
    EditTuika->setText(name);
    resetValues();
    TBookData *data = m_sel->book().data;
    if (m_kind != TSelectorKind::Item || !data || code <= 0)
        return;
    const THinmeiValues item = ReadHinmeiRec(*data->HinmeiMstTbl, code);
    if (item.code < 0)
        return;
    // The price uses the book's currency decimals. The quantity uses up to 15 significant digits
    // in 'g' form, so 2 shows as 2 and 1.5 as 1.5.
    EditGaku->setText(item.amount.toString(Formats().currencyDecimals));
    EditQuantity->setText(QString::number(item.quantity, 'g', 15));
    // A stored tax treatment outside the combo's range keeps the default index.
    if (item.zeiAtukai >= 0 && item.zeiAtukai < CmbZeiAtukai->count())
        CmbZeiAtukai->setCurrentIndex(item.zeiAtukai);
}

// Reads the price, then the quantity. The first refused box stops the reading, so a bad price is
// reported before the quantity is looked at.
std::optional<TChoiceValues> ReadChoiceValues(QLineEdit *price, QLineEdit *quantity, double emptyQuantity)
{
    // Shows the reason as an error and moves the focus to the box at fault. It yields an empty
    // optional for the caller to return.
    const auto refuse = [](QLineEdit *box, const QString &why) {
        MessageDlg(why, MsgDlgType::Error, mbOK);
        box->setFocus();
        return std::nullopt;
    };
    TChoiceValues values;
    // Digits in full width are the digits they look like, as in the quantity box.
    if (const QString typed = PlainDigits(price->text()).trimmed(); !typed.isEmpty()) {
        if (const QString why = PlainBookAmountTextRefusal(price, typed, u"金額は数で入れてください。"_s);
            !why.isEmpty())
            return refuse(price, why);
        // Commas are dropped before the conversion, so 1,200 is read as 1200.
        values.price = Currency::fromString(QString(typed).remove(u','));
    }
    // The quantity starts at the caller's value for an empty box: 0 from this panel, 1 from the
    // sub-list window.
    values.quantity = emptyQuantity;
    if (const QString typed = quantity->text().trimmed(); !typed.isEmpty()) {
        const std::optional<double> read = ReadQuantityText(typed);
        if (!read)
            return refuse(quantity, UnreadableNumberMessage(quantity, typed, u"数量は数で入れてください。"_s));
        values.quantity = *read;
    }
    return values;
}

// An empty name or a kind without choices does nothing. A person is checked only for name length,
// while items and shops need a category above zero from the selector's ListCode.
bool TChoicePanel::AppendChoice()
{
    const QString name = EditTuika->text().trimmed();
    if (name.isEmpty() || !hasChoices(m_kind))
        return false;
    const int category = m_sel->ListCode;
    // A person's name is shorter than an item's or a shop's.
    if (m_kind == TSelectorKind::Person && NameLength(name) > kPersonNameLength) {
        MessageDlg(NameTooLongMessage(TNameKind::Person), MsgDlgType::Error, mbOK);
        return false;
    }
    if (m_kind != TSelectorKind::Person && category <= 0) {
        MessageDlg(u"費目が記入されていないので登録できません。"_s, MsgDlgType::Information, mbOK);
        return false;
    }
    TBookData &data = *m_sel->book().data;
    bool added = false;
    if (m_kind == TSelectorKind::Item) {
        const std::optional<TChoiceValues> values = ReadChoiceValues(EditGaku, EditQuantity, 0.0);
        if (!values)
            return false;
        added = AddHinmeiListItem(data, category, -1, name, CmbZeiAtukai->currentIndex(), values->quantity,
                                  values->price);
    } else if (m_kind == TSelectorKind::Shop || m_kind == TSelectorKind::ReceiptShop) {
        added = AddShopListItem(data, category, -1, name);
    } else {
        added = AddPerson(data, name);
    }
    // After a registration the selector's assist text and assist box are cleared. Its list is then
    // shown again for the same kind, category and page kind, before the name is located.
    if (added) {
        m_sel->AssistText.clear();
        m_sel->EditAssist->clear();
        m_sel->ShowList(numberOf(m_kind), category, m_sel->PageKind, true);
    }
    // LocateName is called even when nothing was added. The result is true only when the name was
    // added and LocateName succeeds.
    return m_sel->LocateName(name) && added;
}

// Acts on the selector's current choice, and an empty list or a kind without choices does nothing.
// After confirmation a person is hidden by clearing VISIBLE, while an item or shop choice is
// removed from its list table.
void TChoicePanel::DeleteChoice()
{
    if (m_sel->choiceCount() == 0 || !hasChoices(m_kind))
        return;
    const int code = m_sel->GetChoiceCode();
    const QString name = m_sel->GetChoiceName();
    const int category = m_sel->ListCode;
    TBookData &data = *m_sel->book().data;
    bool found = false;
    if (m_kind == TSelectorKind::Person) {
        Table &t = *data.PersonTbl;
        if (t.locate(u"CODE"_s, code)) {
            found = true;
            if (MessageDlg(name + u" を削除します"_s, MsgDlgType::Confirmation, mbOK | mbCancel) == mrOk) {
                // The person stays for the lines that name them.
                t.edit();
                t.fieldByName(u"VISIBLE"_s)->setAsBoolean(false);
                t.post();
            }
        }
    } else {
        Table &t = m_kind == TSelectorKind::Item ? *data.HinmeiLstTbl : *data.ShopLstTbl;
        // The row sought is the first-level choice under the category, with KOCODE 0. Rows with a
        // non-zero KOCODE, which the sub-list window shows, are not touched here.
        if (t.locate(u"HIMOKUCODE;OYACODE;KOCODE"_s, QVariantList{category, code, 0})) {
            found = true;
            // In the question, a receipt shop is named by a fixed caption instead of a category
            // name.
            const QString owner =
                m_kind == TSelectorKind::ReceiptShop ? u"レシート入力用"_s : HimokuCodeToName(data, category);
            if (MessageDlg(owner + u" の "_s + name + u" を削除します"_s, MsgDlgType::Confirmation, mbOK | mbCancel)
                == mrOk)
                t.remove();
        }
    }
    // A choice found in neither table was not registered and cannot be deleted. When one was found
    // the list is shown again, even if the user cancelled. The name box is emptied in every case.
    if (!found)
        MessageDlg(name + u" は選択肢に登録されたものではありません。\r"_s
                       + u"アシスト機能で自動抽出されたものなので削除はできません。"_s,
                   MsgDlgType::Information, mbOK);
    else
        m_sel->ShowList(numberOf(m_kind), category, m_sel->PageKind, true);
    EditTuika->clear();
}

// Enter or Return in any of the three watched boxes registers and is consumed, so the key never
// reaches the box. Other events go to QWidget's filter.
bool TChoicePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            AppendChoice();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

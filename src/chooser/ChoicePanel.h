#pragma once

#include <optional>

#include <QWidget>

#include "engine/BookCodes.h"
#include "platform/db/Currency.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TFrameSelecter;

// "選択肢の追加": registers a name as a choice of the shown category (an item
// with its price, quantity and tax treatment, a shop) or as a person, and
// deletes the chosen choice from the category's list. Shown under the
// selector for the item, shop and person columns.
class TChoicePanel : public QWidget
{
    Q_OBJECT
public:
    explicit TChoicePanel(TFrameSelecter *selecter, QWidget *parent = nullptr);

    // Shows the panel for a selector kind; the price, quantity and tax boxes
    // are for items only. The boxes are cleared.
    void SetKind(int kind);
    // A choice made in the list: its name stands ready in the name box and,
    // for an item, the item's own price, quantity and tax treatment in
    // theirs (the defaults when the item is not found), so that the next 登録
    // never registers a name with the values of an earlier one.
    void ShowChoice(int code, const QString &name);
    // 登録: true when the choice was registered and the list stands on it.
    bool AppendChoice();
    // 削除 of the list's current choice.
    void DeleteChoice();

    QLineEdit *EditTuika = nullptr;
    QLineEdit *EditGaku = nullptr;
    QLineEdit *EditQuantity = nullptr;
    QComboBox *CmbZeiAtukai = nullptr;
    QToolButton *FrBtnAppendList = nullptr;
    QToolButton *FrBtnDeleteList = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void resetValues();

    TFrameSelecter *m_sel;
    TSelectorKind m_kind = TSelectorKind::None;
    QList<QWidget *> m_itemOnly;
};

// The price and quantity a new item choice is registered with, read from its
// boxes. A price that is no number, past the rule of every amount or of more
// decimals than the book holds, or a quantity that is no number, is refused
// naming what was typed: the refusal is said, its box takes the focus and
// nothing is returned. An empty price box gives no price (0), an empty
// quantity box `emptyQuantity`.
struct TChoiceValues
{
    Currency price;
    double quantity = 0.0;
};
std::optional<TChoiceValues> ReadChoiceValues(QLineEdit *price, QLineEdit *quantity, double emptyQuantity);


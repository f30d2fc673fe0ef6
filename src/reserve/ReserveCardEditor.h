#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "engine/Book.h"
#include "reserve/ReserveCardState.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TFrameSelecter;
class TReserveCardClt;
class TShapeBtn;

// The editor of one scheduled-entry card, the left of the page's middle: the
// category and the account (chosen in the page's selector or typed by name),
// item, shop and user, one amount or twelve monthly amounts, the posting day
// and its holiday rule, tax treatment, the months it runs, its name and
// whether it is listed.
//
// Every control writes into the card's data set as the user changes it (not
// while the page loads a card); typed names go in when the box is left or
// Enter is pressed, and a name the card cannot take is refused and stays for
// the user to correct. Saving, cancelling and which card is shown are the
// page's: the editor says what changed by cardEdited and stores the card when
// asked.
class TReserveCardEditor : public QWidget
{
    Q_OBJECT
public:
    TReserveCardEditor(const TBook &book, TReserveCardState &state, TReserveCardClt *card, QWidget *parent = nullptr);

    // The page's selector, where the card's lists show. It is made after the
    // editor so that Enter in the last card box walks on into it.
    void SetSelecter(TFrameSelecter *selecter) { m_selecter = selecter; }

    // The captions of the category and account boxes for the card kind.
    void ApplyKindLabels();
    // The controls from the card (cleared when there is none).
    void FillFields();
    // A control's value into the card; nothing while loading or when equal.
    void WriteValue(const char *field, const QVariant &value);
    // The card has changes, typed text not yet taken included.
    bool CardChanged() const;
    // Text typed into a card edit and not yet taken into the card.
    bool TypedTextPending() const;
    // Every typed text into the card; false when one was refused.
    bool CommitTypedText();
    // The first days of the start and end months chosen; false when either is no date.
    bool CheckMonths(QDate &start, QDate &end);
    // "月毎"/"月額設定": the twelve monthly amounts in their dialog.
    void OpenMonthly();
    // Writes the card: its numbers, the names typed that are not registered
    // yet and the row, in one transaction. Throws when it was not written;
    // the card then keeps what the user typed.
    void StoreCard();

    // Shows the selector's list for a card edit (none for the others).
    void ShowCardList(QLineEdit *edit);
    // The edit whose list the selector shows; null when none.
    QLineEdit *LastEdit() const { return m_lastEdit; }
    // A choice in the selector: its code into the card, its name into the edit.
    void ChooseFromSelector(int code, const QString &name);

    QGroupBox *GBoxInfo = nullptr;
    QLabel *LbHimoku = nullptr;
    QLineEdit *DBEditHimoku = nullptr;
    QLabel *LbAite = nullptr;
    QLineEdit *DBEditAite = nullptr;
    QLineEdit *DBEditHinmei = nullptr;
    QLineEdit *DBEditShop = nullptr;
    QLineEdit *DBEditPerson = nullptr;
    QRadioButton *RdFixed = nullptr;    // 定額
    QRadioButton *RdMonthly = nullptr;  // 月毎
    QLineEdit *DBEditKingaku = nullptr;
    TShapeBtn *ClrBtnMonthGaku = nullptr;
    QComboBox *DBCmbBoxPostDate = nullptr;
    QComboBox *DBCmbBoxZeiAtukai = nullptr;
    QButtonGroup *DBRGHolidayShift = nullptr;
    QComboBox *DBCmbBoxStartYear = nullptr;
    QComboBox *DBCmbBoxStartMonth = nullptr;
    QComboBox *DBCmbBoxEndYear = nullptr;
    QComboBox *DBCmbBoxEndMonth = nullptr;
    TShapeBtn *ShpBtnCardPost = nullptr;
    TShapeBtn *ShpBtnCardCancel = nullptr;
    QCheckBox *DBCBoxNoVisible = nullptr;
    QLineEdit *DBEditCardName = nullptr;
    QLabel *LbCardNo = nullptr;

signals:
    // The card or a typed text changed: the page's buttons follow.
    void cardEdited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void typedName(QLineEdit *edit, const char *codeField);
    // A category or account typed by name into the card; false when the card
    // has no such choice (the user was told, the text stays).
    bool typedCategory(QLineEdit *edit);
    // The amount typed into the card; false when it is no amount (told).
    bool typedAmount();

    TBook m_book;
    TReserveCardState &m_state;
    TReserveCardClt *m_card;
    TFrameSelecter *m_selecter = nullptr;
    QLineEdit *m_lastEdit = nullptr;
    QString m_codeField; // the card field the selector writes into
    bool m_telling = false;
};

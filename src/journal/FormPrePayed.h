#pragma once

#include <QDate>
#include <QDialog>
#include <QHash>

#include "engine/Book.h"
#include "platform/db/Currency.h"
#include "controls/NumberSpin.h"

class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class QWidget;

// 金券購入: buying vouchers (prepaid tickets, gift certificates). One line moves
// the amount paid from the paying account into the voucher account; a second
// books the premium (face value × quantity − amount paid) as income into it.
// The lines go into the transfer page's new voucher slip and are saved with it.
class TFormPrePayed : public QDialog
{
    Q_OBJECT
public:
    explicit TFormPrePayed(const TBook &book, QWidget *parent = nullptr);
    ~TFormPrePayed() override;

    // The choice lists of the left panel.
    enum ListKind { lkRecDate = 0, lkHinmei, lkShop, lkPerson, lkSyukkin, lkInCome };

    // Makes the account the current voucher (the first voucher when it is
    // none), with its item and shop names as masters and its counter-account
    // as the paying account.
    void SetVoucher(int code);
    void SetPurchaseDate(const QDate &date);
    // The accounting month the purchase belongs to; the date stays inside it.
    void SetAccountingMonth(int year, int month);
    // Shows a choice list; clicking a row chooses it.
    void ShowList(int kind);
    // Chooses row `row` of the shown list.
    void ChooseListRow(int row);
    // The amounts after the face value, amount paid or quantity changed.
    // False when a box holds no amount (or the purchase is beyond the largest
    // amount); the reason is told for the box `told` (every box for nullptr)
    // and the typed text stays for the user to correct.
    bool RecalcAmounts(QLineEdit *told = nullptr);
    // The date typed into the date box (a month and day too): taken when it
    // is a date of the month, else refused with the reason (false; the box
    // keeps the text with the focus).
    bool MkEditRecDateExit();
    // The add panel of the item, shop and person lists: adds the typed name
    // as a choice (an item with the face value), or removes the chosen one.
    void FrBtnAppendListClick();
    void FrBtnDeleteListClick();
    // 登録: checks, writes the lines into the page's slip and closes. False when
    // a check refused (the user was told why).
    bool SpBtnApplyClick();

    int voucherCode() const { return m_voucher; }
    int payingAccount() const { return m_syukkin; }
    int incomeCategory() const { return m_inCome; }
    QDate purchaseDate() const { return m_date; }
    QDate periodStart() const { return m_start; }
    QDate periodEnd() const { return m_end; }
    Currency premium() const { return m_premium; }
    int listKind() const { return m_listKind; }
    void setPayingAccount(int code);
    void setIncomeCategory(int code);

    QComboBox *CmbBoxPrePayed = nullptr;
    QLineEdit *MkEditRecDate = nullptr;
    QToolButton *SpBtnApply = nullptr;
    QToolButton *SpBtnUndo = nullptr;
    QLineEdit *EditHinmei = nullptr;
    QLineEdit *FltEditGakumen = nullptr;
    TSpinNumber *IntEditQuant = nullptr;
    QLineEdit *FltEditPayed = nullptr;
    QLabel *BvLbMasiGaku = nullptr;
    QLineEdit *EditSyukkin = nullptr;
    QLineEdit *EditShop = nullptr;
    QLineEdit *EditPerson = nullptr;
    QLineEdit *EditInCome = nullptr;
    QToolButton *TolBtnRecDate = nullptr;
    QToolButton *TolBtnHinmei = nullptr;
    QToolButton *TolBtnShop = nullptr;
    QToolButton *TolBtnPerson = nullptr;
    QToolButton *TolBtnSyukkin = nullptr;
    QToolButton *TolBtnInCome = nullptr;
    QListWidget *DBCtlGridSelecter = nullptr;
    QCalendarWidget *MyCalendar = nullptr;
    QWidget *PnlTuika = nullptr;
    QLineEdit *EditTuika = nullptr;
    QLineEdit *EditGaku = nullptr;
    QToolButton *FrBtnAppendList = nullptr;
    QToolButton *FrBtnDeleteList = nullptr;
    // The codes of the shown list, in its order.
    const QList<int> &listCodes() const { return m_listCodes; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TBook m_book;
    void buildUi();
    void CmbBoxPrePayedChange();
    void calcPeriod();
    void reloadList(const QString &locateName = QString());
    // The codes and names a choice list offers.
    QList<QPair<int, QString>> listRows(int kind) const;
    // The name typed into the paying account or the income category: taken
    // when its list has it (an empty box chooses none), else refused with
    // the reason (false; the box keeps the text with the focus).
    bool takeTypedName(QLineEdit *edit);
    // The amount typed into a box, read as a journal cell reads it; false
    // when it is none, with the reason shown when tell is set.
    bool readAmount(QLineEdit *edit, Currency &amount, bool tell) const;

    int m_voucher = -1;
    QString m_voucherName;
    int m_voucherItem = 0;
    int m_voucherShop = 0;
    int m_hinmei = -1;
    int m_shop = -1;
    int m_person = -1;
    int m_syukkin = -1;
    int m_inCome = -1;
    Currency m_premium;
    QDate m_date;
    int m_year = 0;
    int m_month = 0;
    QDate m_start;
    QDate m_end;
    int m_listKind = 1;
    QList<int> m_listCodes;
    bool m_telling = false;
    // The text each amount box was last refused for.
    mutable QHash<QLineEdit *, QString> m_told;
};

#pragma once

#include <QHash>
#include <QPair>

#include "journal/FrameDeru.h"

#include "journal/FormPrePayed.h"

// The 振替 (transfers) page: the household's accounts down the month's table,
// with each day's money into and out of every account, the month's change
// and, unless only accounts are shown, the month-end balances and the total
// assets. The user books moves between their own accounts (cash drawn from
// the bank, a card repaid) and, in the slip modes, card bills, free
// transfers and voucher purchases.
//
// A cell's value is the money into the account, its second ("stack") value
// the money out of it; "ShowKouzaOnly" hides the balance rows.
class TFrameKouza : public TFrameDeru
{
    Q_OBJECT
public:
    TFrameKouza(const TPageContext &context, QWidget *parent = nullptr);
    ~TFrameKouza() override;

    TPageNo PageNo() override { return TPageNo::Kouza; }
    void SetHelpContexts() override;
    void SetTableFixedCounts() override;
    void FillTableRows() override;
    void FillTableAmounts() override;
    void RefillTableFromMeisai() override;
    void CalcTableTotals(bool fullRedraw) override;
    void CalcPeriod(int code) override;
    void CalcSlipTotals() override;
    void BuildColumnList(TInputMode mode) override;
    void ShowCategoryCaptions(int code) override;

    // Opens the voucher purchase for the new slip the slip list appended and
    // reloads the slip afterwards. False when the user cancelled.
    bool OpenVoucherPurchase();
    // The dialog while it is open (for tests that fill it in).
    TFormPrePayed *voucherDialog() const { return m_voucher; }

    bool showKouzaOnly() const { return ShowKouzaOnly; }
    // Switches the balances layout and stores the choice in the book.
    void SetShowKouzaOnly(bool on);
    // Whether an account grows on the debit side (assets) by its table row.
    bool rowIsAsset(int row) const;

    QLabel *BbLbKari = nullptr; // "入金額", "購入額", "返済額"
    QLabel *BbLbKasi = nullptr; // "出金額", "使用額", "利用額"

private:
    // A line counts on this page: its sides are accounts (or 諸口) when only
    // accounts are shown.
    bool countsLine(int kari, int kasi) const;
    // Money in and out per (day, account) of the lines the detail holds, as the
    // table counts them now.
    using CellKey = QPair<qint64, int>;
    QHash<CellKey, QPair<Currency, Currency>> m_counted;
    QString m_countedFor;
    bool m_countedValid = false;
    QPointer<TFormPrePayed> m_voucher;
};

#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QDate>

#include "engine/BookCodes.h"
#include "engine/MeisaiHooks.h"
#include "platform/db/ClientDataSet.h"

class DataSet;
class Field;

// The journal lines of the shown day, slip or card, with the entry state of the
// page attached to them. The book object's row events and the journal save read
// this state to know which page, entry style and slip they serve; the page fills
// it when it attaches (only one page is attached at a time).
//
// The entry style (CltDataStyle, and STYLE of new lines) is a TInputMode, the
// page kind (CltSyuSiIdo) and the ORIGIN of new lines (CltOrigin) a
// TFrameKind, the busy state a TBusyState; each is kept as its stored number,
// and read and written by name through the typed accessors below. None is
// what a detached data set holds. -1 means "none" in every code and number below.
class TMeisaiClientDataSet : public ClientDataSet
{
public:
    TMeisaiClientDataSet();
    ~TMeisaiClientDataSet() override;

    TInputMode CltDataStyle = TInputMode::Table;
    TFrameKind CltSyuSiIdo = TFrameKind::Expense;
    int32_t CltNewRecPos = 0;        // RecPos of the next new line
    int32_t CltReceiptNo = -1;       // slip number of the shown slip
    int32_t CltLookupNo = -1;        // month code for the shown slip's lines
    int32_t CltRecAiteCODE = -1;     // counterpart account of new lines
    int32_t CltShopCODE = -1;        // shop code of new lines
    QDate CltDate;                   // shown day or slip date; null: none
    TFrameKind CltOrigin = TFrameKind::None; // ORIGIN of new lines
    bool CltNeedBillPay = false;
    int32_t CltCreditCODE = -1;      // credit card, voucher or transfer target account
    int32_t CltHimokuCODE = -1;      // the page's own category or account
    TTaxTreatment CltZeiAtukai = TTaxTreatment::NotTaxed; // of the shown category
    uint8_t CltLayoutKind = 1;
    int32_t CltSavePoint = -1;       // change-log point of the page's undo
    bool CltEditAllLines = false;
    bool CltCodeInput = false;       // a number typed into a name column is a code
    TBusyState CltBusyState = TBusyState::Idle;
    QDate CltLockDate;               // copy of the book's lock date; null: none
    bool CltCheckPayDate = false;    // the lock also looks at PayDate
    // Handlers of this data set that must not run again from within
    // themselves while they set other fields: a name typed into a line, a
    // slip's card or account typed, and the tax lines the expense page
    // makes (one press at a time over every page of these lines).
    bool CltInNameSetText = false;
    bool CltInCreditSetText = false;
    bool CltTaxBusy = false;

    // The attached page's call-backs (empty when no page is attached).
    const TMeisaiHooks &Hooks() const { return m_hooks; }
    // Puts a page's call-backs in place of whatever set was attached; the set
    // stays until the returned attachment is detached or destroyed, or another
    // set is attached. Keep the attachment in the page, so that no call-back
    // outlives it.
    [[nodiscard]] TMeisaiHookAttachment AttachHooks(TMeisaiHooks hooks);

    TInputMode DataStyle() const { return CltDataStyle; }
    void SetDataStyle(TInputMode style) { CltDataStyle = style; }
    TFrameKind SyuSiIdo() const { return CltSyuSiIdo; }
    void SetSyuSiIdo(TFrameKind kind) { CltSyuSiIdo = kind; }
    TFrameKind Origin() const { return CltOrigin; }
    void SetOrigin(TFrameKind origin) { CltOrigin = origin; }
    TBusyState BusyState() const { return CltBusyState; }
    void SetBusyState(TBusyState state) { CltBusyState = state; }

    // Codes, numbers and the date back to "none", the new-line position to 0.
    void ResetEntryState();
    // The amount field the page edits (KINGAKU, or KasiGaku on the transfer page).
    Field *GetAmountField() const { return m_amountField; }
    void SetAmountField(Field *field) { m_amountField = field; }
    void ClearSavePoint() { CltSavePoint = -1; }

    // The current line lies on or before the lock date.
    bool IsLockedRecord() const;
    // The current line belongs to another kind of input than the attached page.
    bool IsForeignRecord() const;
    bool IsReadOnlyRecord() const { return IsLockedRecord() || IsForeignRecord(); }

private:
    friend class TMeisaiHookAttachment;
    friend class TCalcSumPause;
    Field *m_amountField = nullptr;
    TMeisaiHooks m_hooks;
    // Owned here and renewed by every attach: an attachment holds it weakly,
    // so it detaches only while its own set is the one in place and the data
    // set still exists.
    std::shared_ptr<int> m_hookOwner;
};

// While it lives, a posted or deleted line asks the attached page for no
// totals (a choice written into many lines asks once, when it resumes).
class TCalcSumPause
{
public:
    explicit TCalcSumPause(TMeisaiClientDataSet &dataSet);
    ~TCalcSumPause() { Resume(); }
    TCalcSumPause(const TCalcSumPause &) = delete;
    TCalcSumPause &operator=(const TCalcSumPause &) = delete;
    // The totals call-back back in place, unless another set was attached
    // meanwhile (that set keeps its own).
    void Resume();

private:
    TMeisaiClientDataSet &m_dataSet;
    std::function<void(DataSet &)> m_calcSum;
    std::weak_ptr<int> m_owner;
};

// The journal state of a data set (nullptr when it is a plain client data set).
inline TMeisaiClientDataSet *MeisaiState(DataSet *dataSet)
{
    return dynamic_cast<TMeisaiClientDataSet *>(dataSet);
}

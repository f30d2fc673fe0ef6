/*
 * Resets the journal data set's entry state, attaches a page's call-backs under a renewed owner
 * token, pauses the totals call-back, and tests whether the current line is locked or belongs to
 * another kind of input. TCalcSumPause takes the totals call-back out when constructed and puts it
 * back only while the token it saw is still the data set's current one. The two tests read the
 * shown day, the lock date and the current line's RECDATE, PayDate, ORIGIN and STYLE fields.
 */
#include "engine/MeisaiClientDataSet.h"

#include <utility>

#include "platform/db/Field.h"

TMeisaiClientDataSet::TMeisaiClientDataSet()
{
    ResetEntryState();
}

TMeisaiClientDataSet::~TMeisaiClientDataSet()
{
    // Not owned; the page that set it may already be gone.
    m_amountField = nullptr;
}

TMeisaiHookAttachment TMeisaiClientDataSet::AttachHooks(TMeisaiHooks hooks)
{
    m_hooks = std::move(hooks);
    // A new token on every attach means earlier attachments and pauses hold weak pointers to a
    // token that no longer equals m_hookOwner, so none of them can touch the new set.
    m_hookOwner = std::make_shared<int>(0);
    return TMeisaiHookAttachment(this, m_hookOwner);
}

TCalcSumPause::TCalcSumPause(TMeisaiClientDataSet &dataSet)
    : m_dataSet(dataSet), m_calcSum(std::exchange(dataSet.m_hooks.OnNeedCalcSum, nullptr)), m_owner(dataSet.m_hookOwner)
{
}

void TCalcSumPause::Resume()
{
    // A null lock means the old token is gone; an unequal pointer means another set was attached
    // since the pause. In either case that set's own call-back stays.
    if (auto owner = m_owner.lock(); owner && owner == m_dataSet.m_hookOwner)
        m_dataSet.m_hooks.OnNeedCalcSum = m_calcSum;
}

void TMeisaiClientDataSet::ResetEntryState()
{
    CltNewRecPos = 0;
    CltDate = QDate();
    CltHimokuCODE = -1;
    CltCreditCODE = -1;
    CltReceiptNo = -1;
    CltLookupNo = -1;
    CltRecAiteCODE = -1;
    CltShopCODE = -1;
    CltSavePoint = -1;
    CltNeedBillPay = false;
}

static bool onOrBefore(const Field *field, const QDate &lockDate)
{
    // A missing field or a null value counts as not locked, and the lock date itself counts as
    // locked.
    return field && !field->isNull() && field->asDate() <= lockDate;
}

bool TMeisaiClientDataSet::IsLockedRecord() const
{
    if (!CltLockDate.isValid())
        return false;
    // In table entry the shown day decides for every line of it; no shown day
    // counts as locked, so nothing is written into a day not yet known.
    if (DataStyle() == TInputMode::Table && (!CltDate.isValid() || CltDate <= CltLockDate))
        return true;
    if (!isActive() || isEmpty())
        return false;
    if (onOrBefore(findField(QStringLiteral("RECDATE")), CltLockDate))
        return true;
    if (CltCheckPayDate && onOrBefore(findField(QStringLiteral("PayDate")), CltLockDate))
        return true;
    return false;
}

bool TMeisaiClientDataSet::IsForeignRecord() const
{
    if (!isActive() || isEmpty())
        return false;
    const Field *originField = findField(QStringLiteral("ORIGIN"));
    const Field *styleField = findField(QStringLiteral("STYLE"));
    // A missing ORIGIN or STYLE field is read as stored number 0.
    const TFrameKind origin = frameKindOf(originField ? originField->asInteger() : 0);
    const TInputMode style = inputModeOf(styleField ? styleField->asInteger() : 0);
    bool foreign = false;
    if (DataStyle() == TInputMode::Table)
        foreign = origin != SyuSiIdo() || isSlipOnlyStyle(style);
    if (SyuSiIdo() == TFrameKind::Transfer)
        foreign = foreign || origin != TFrameKind::Transfer;
    return foreign;
}

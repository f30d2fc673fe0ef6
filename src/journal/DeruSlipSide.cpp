/*
 * Builds the slip list and slip header panels of a journal page and reads a month into the list.
 * BuildList has to run before BuildHeader, because the header panel is made over the list, and
 * before any read. LoadMonth sets the list's kind, period, counterpart code and input mode before
 * reading. After the read, the period navigator takes the year, month and period bounds the list
 * reports, keeping its own where the list gives zero or an invalid date.
 */
#include "journal/DeruSlipSide.h"

#include <QLayout>
#include <QVBoxLayout>

#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/DatModEvents.h"
#include "engine/MeisaiClientDataSet.h"
#include "journal/DeruPeriodNavigator.h"
#include "journal/ReceiptList.h"
#include "journal/SlipPanel.h"

TDeruSlipSide::TDeruSlipSide(const TBook &book, TDeruPeriodNavigator *period, QObject *parent)
    : QObject(parent)
    , m_book(book)
    , m_period(period)
{
}

void TDeruSlipSide::BuildList(QWidget *stack)
{
    PnlReceipt = new QWidget(stack);
    PnlReceipt->setObjectName(QStringLiteral("PnlReceipt"));
    // The layout is owned by PnlReceipt; zero margins let the list fill its page of the stack.
    new QVBoxLayout(PnlReceipt);
    PnlReceipt->layout()->setContentsMargins(0, 0, 0, 0);
    ReceiptList = new TReceiptList(m_book, PnlReceipt);
    PnlReceipt->layout()->addWidget(ReceiptList);
}

void TDeruSlipSide::BuildHeader(QWidget *detailPanel)
{
    PnlSlipInfo = new QWidget(detailPanel);
    new QVBoxLayout(PnlSlipInfo);
    PnlSlipInfo->layout()->setContentsMargins(0, 0, 0, 0);
    // The header panel is given the list, so ReceiptList must already exist.
    SlipPanel = new TSlipPanel(ReceiptList, PnlSlipInfo);
    PnlSlipInfo->layout()->addWidget(SlipPanel);
    PnlSlipInfo->hide();
}

bool TDeruSlipSide::LoadMonth(TFrameKind kind, int periodCode, int aiteCode, TInputMode mode, int year, int month,
                              int dataNo, int receiptNo, bool reload)
{
    ReceiptList->SetPageKind(kind);
    ReceiptList->PeriodCode = periodCode;
    ReceiptList->ReceiptAiteCode = aiteCode;
    ReceiptList->SetInputMode(mode);
    const bool found = ReceiptList->LoadSlipMonth(year, month, dataNo, receiptNo, reload);
    TDeruPeriodNavigator &p = *m_period;
    // A zero from the list keeps the navigator's own value; for example, a list ShownMonth of 0
    // with the navigator on month 4 leaves month 4.
    p.ShownYear = ReceiptList->ShownYear ? ReceiptList->ShownYear : p.ShownYear;
    p.ShownMonth = ReceiptList->ShownMonth ? ReceiptList->ShownMonth : p.ShownMonth;
    // The month combos are refilled from the year and month just set.
    p.FillMonthCombos();
    p.PeriodStart = ReceiptList->PeriodStart.isValid() ? ReceiptList->PeriodStart : p.PeriodStart;
    p.PeriodEnd = ReceiptList->PeriodEnd.isValid() ? ReceiptList->PeriodEnd : p.PeriodEnd;
    return found;
}

bool TDeruSlipSide::listOpen() const
{
    // Without book data or a receipt data set, the list counts as closed.
    TMeisaiClientDataSet *r = m_book.data ? m_book.data->ReceiptClt : nullptr;
    return r && r->isActive();
}

bool TDeruSlipSide::listHasRows() const
{
    TMeisaiClientDataSet *r = m_book.data ? m_book.data->ReceiptClt : nullptr;
    return r && r->isActive() && !r->isEmpty();
}

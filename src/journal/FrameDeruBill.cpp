/*
 * Works out the accounting month of a bill or voucher slip from its credit account's closing day.
 * It also chains an automatic withdrawal onto the bill save's hooks: prepared when the update is
 * applied, written inside the transaction.
 */
#include "journal/FrameDeru.h"

#include <memory>

#include "engine/AutoWithdrawal.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/DatModEvents.h"
#include "engine/HimokuCache.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiSave.h"
#include "engine/Vocabulary.h"
#include "journal/ReceiptList.h"
#include "platform/db/Field.h"

// The bill header's consequences on a journal page: the accounting month a
// bill belongs to and the automatic withdrawal line written with its save.

void TFrameDeru::SlipPeriod(QDate &start, QDate &end) const
{
    // In every other mode, start and end stay as the caller passed them.
    if (InputMode != TInputMode::Bill && InputMode != TInputMode::Voucher)
        return;
    TMeisaiClientDataSet *r = m_context.book.data ? m_context.book.data->ReceiptClt : nullptr;
    if (!r || !r->isActive() || r->isEmpty() || !m_context.book.isOpen())
        return;
    Field *credit = r->findField(QStringLiteral("CreditCode"));
    const int code = credit && !credit->isNull() ? int(credit->asInteger()) : 0;
    // A missing or null CreditCode counts as 0, so, like any code under 100, it leaves the period
    // as given.
    if (code < 100)
        return;
    int simeBi = 31, shift = 0;
    QDate s, e;
    const TBook &book = m_context.book;
    GetHimokuSimePeriod(*book.caches, book.db(), code, Navigator->ShownYear, Navigator->ShownMonth,
                        book.values->CurSimeTuki, book.values->CurShiftNendo, simeBi, shift, s, e);
    // Only a complete period replaces the caller's dates; an invalid start or end keeps both.
    if (s.isValid() && e.isValid()) {
        start = s;
        end = e;
    }
}

void TFrameDeru::InstallAutoWithdrawal(TMeisaiHooks &hooks)
{
    if (FrameKind != TFrameKind::Expense || InputMode != TInputMode::Bill)
        return;
    // Both hooks share this object, so what Prepare works out before the transaction is what Write
    // writes inside it.
    auto withdrawal = std::make_shared<TAutoWithdrawal>();
    // The slip numbering stays the first step of the apply hook.
    auto numbering = hooks.OnApplyUpdate;
    hooks.OnApplyUpdate = [numbering, withdrawal, book = m_context.book](DataSet &ds) {
        if (numbering)
            numbering(ds);
        if (auto *lines = MeisaiState(&ds))
            withdrawal->Prepare(book.data->Windows(), book.db(), *lines, *book.save, book.values->CurLockDate);
    };
    hooks.OnWriteInTransaction = [withdrawal, book = m_context.book](DataSet &ds) {
        if (auto *lines = MeisaiState(&ds))
            withdrawal->Write(book.db(), *lines);
    };
}

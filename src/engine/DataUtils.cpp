/*
 * Shared data-layer helpers. They sum KINGAKU over a data set while keeping its position and ask
 * whether to save a client data set's pending changes. They derive an account's payment date from
 * the category cache and the book's holiday table. They compare the closing settings of category
 * codes 1 and 2, the accounts and the other categories. The comparisons read only the cache passed
 * in.
 */
#include "engine/DataUtils.h"

#include "engine/Book.h"
#include "engine/BookData.h"
#include "engine/EngineWindows.h"
#include "engine/HimokuCache.h"
#include "engine/Holidays.h"
#include "engine/MasterCodes.h"
#include "engine/SimeDate.h"
#include "engine/Vocabulary.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"

namespace {

// Closing day as compared between categories: 0 and 31 both mean month end.
int monthEndAs31(int simeBi)
{
    // Maps 0 and -1 to 31, so a closing day of 0, -1 or 31 compares equal.
    return simeBi == 0 || simeBi == -1 ? 31 : simeBi;
}

const THimokuData *groupRow(const THimokuCaches &caches, int code)
{
    // Linear search; the first row with the code wins, and nullptr means the code is not among the
    // visible categories.
    for (const THimokuData &h : caches.VisibleHimokuArray)
        if (h.Code == code)
            return &h;
    return nullptr;
}

bool sameClosing(const THimokuData &a, const THimokuData &b)
{
    return monthEndAs31(a.SimeBi) == monthEndAs31(b.SimeBi) && a.SimeShift == b.SimeShift;
}

} // namespace

Currency SumMeisaiKingaku(DataSet &dataSet)
{
    if (!dataSet.isActive() || dataSet.isEmpty())
        return Currency();
    Currency sum;
    // Controls stay disabled during the walk; the catch re-enables them before rethrowing, so an
    // exception never leaves them disabled.
    dataSet.disableControls();
    const Bookmark here = dataSet.bookmark();
    try {
        dataSet.first();
        while (!dataSet.eof()) {
            sum += dataSet.fieldByName(QStringLiteral("KINGAKU"))->asCurrency();
            dataSet.next();
        }
        // The walk ends at eof; the old row is restored only while its bookmark is still valid.
        if (dataSet.bookmarkValid(here))
            dataSet.gotoBookmark(here);
    } catch (...) {
        dataSet.enableControls();
        throw;
    }
    dataSet.enableControls();
    return sum;
}

bool ConfirmSaveChanges(const TEngineWindows &windows, TBookData *book, ClientDataSet &dataSet)
{
    if (!dataSet.isActive())
        return true;
    dataSet.checkBrowseMode();
    if (dataSet.changeCount() == 0)
        return true;
    switch (windows.message(QStringLiteral("変更を保存しますか？"), MsgDlgType::Information, mbYesNoCancel)) {
    case mrYes:
        // Yes applies the whole log, then marks the book changed and flushes it when a book is
        // given.
        dataSet.applyUpdates(-1);
        if (book) {
            book->DataChanged = true;
            book->Flush();
        }
        return true;
    case mrNo:
        dataSet.cancelUpdates();
        return true;
    // Cancel and any other result keep the changes and tell the caller to stay.
    default:
        return false;
    }
}

QDate GetFurikomiDate(const TBook &book, int code, int nendo, int month)
{
    THimokuData account;
    if (!GetHimokuData(*book.caches, code, account))
        return QDate();
    // The default HolidayTest applies unless the main database is open, when the holiday table is
    // used.
    HolidayTest isHoliday;
    if (book.data && book.data->MainDatabase.isOpen())
        isHoliday = TableHolidayTest(book.data->MainDatabase);
    return GetFurikomiDate(account.FurikomiBi, account.Cycle, account.HolidayShift, nendo, month,
                           book.values->CurSimeTuki, book.values->CurShiftNendo, isHoliday);
}

bool IsSameIriDeruSime(const THimokuCaches &caches)
{
    const THimokuData *iri = groupRow(caches, 1);
    const THimokuData *deru = groupRow(caches, 2);
    if (!iri || !deru)
        return false;
    return sameClosing(*iri, *deru) && !iri->SimeHistroy && !deru->SimeHistroy;
}

bool IsUniformSime(const THimokuCaches &caches)
{
    const THimokuData *iri = groupRow(caches, 1);
    const THimokuData *deru = groupRow(caches, 2);
    // Stricter than IsSameIriDeruSime: every account must also close like code 1 without history
    // or Tokubetu, and no category from code 100 up may be Tokubetu.
    if (!iri || !deru || iri->SimeHistroy)
        return false;
    if (!sameClosing(*iri, *deru) || deru->SimeHistroy)
        return false;
    for (const THimokuData &k : caches.KouzaHimokuArray)
        if (!sameClosing(*iri, k) || k.SimeHistroy || k.Tokubetu)
            return false;
    for (const THimokuData &h : caches.VisibleHimokuArray)
        if (h.Code >= 100 && h.Tokubetu)
            return false;
    return true;
}

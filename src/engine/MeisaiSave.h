// Design note: the entrances of the journal save.
//
// A journal page keeps its lines in the book's one journal data set
// (MeisaiClt) with their change log, and ApplyMeisaiUpdates() writes that log
// into the book. Lines must be saved before anything replaces them, and many
// things do, so the save is entered from several roads; each goes through
// ApplyMeisaiUpdates() on the book it was handed, and none writes lines itself.
// (Lines that never sit in a page's data set, such as a bill's automatic
// withdrawal, a balance adjustment or an import, are written by their own
// code, not through here.)
//
// - The journal page's own save (TFrameDeru::SaveJournal, journal): 保存 and
//   F12, and every step that leaves the shown lines: another cell, month or
//   input mode, another page (the page's commit). It asks the page's own
//   questions first (slip lines outside the slip's month) and refuses to run
//   inside itself, as the work after a save reloads lines and a load saves.
//   The page's 取消 drops the change log and passes through it with nothing
//   left to write.
// - The slip list (TReceiptList::saveJournal, journal), before it loads
//   another slip's lines, and the slip panel's 新規 (TSlipPanel), before a new
//   slip: both go through the page's SaveJournal when a page set it, and
//   straight here when the list works without a page. The list keeps the
//   current slip's header (the card, payment date and account, shop)
//   published in the book's save state (TBook::save), and publishes it again
//   before its save: the save writes the header's values onto the slip's
//   lines.
// - The slip list's data set (ReceiptClt) saves in its BeforeScroll event
//   (DatModEvents.cpp): however its cursor is moved, by the grid, a key or
//   code, the slip being left is saved first, and a refused save stops the
//   move (Abort). The save and the work after it move that cursor too, so the
//   event does nothing while the lines are busy with a save
//   (TBusyState::JournalSave).
// - The 予約 page's line list (TReserveLinePanel, reserve) saves the lines of
//   a scheduled card, and the start-up dialog of due scheduled lines
//   (TFormAutoRegister, journal) books the lines left on 記入する. They hold
//   the same data set and have no slip list, so they enter here directly.
//
// TouchMeisaiFirstLine() is the side entrance for a change that is not in
// the lines: a slip header changed in the slip panel (card, payment date or
// account), or a card or paying account the slip's data set refused and
// cleared (DatModEvents.cpp). The header lives on the slip's row, not in the
// change log; giving the first line LOOKUPNO -2 puts the slip in the log, so
// that the next save, by whichever road, writes the new header onto its lines
// and gives the slip its month code again.
//
// ApplyMeisaiUpdates() reached while a save runs returns true at once and
// writes nothing (the same busy state), so a road taken from inside a save
// never saves twice; the page's SaveJournal refuses instead, as above.

#pragma once

#include <QDate>
#include <QString>

class DataSet;
class TMeisaiClientDataSet;
class TBookData;
struct TBook;

// The header of the current slip as the save reads it, handed over by the slip
// list from its current row before a save. The page's kind, entry style,
// slip number and month code, the busy state and the page's events are the
// entry state of the book object's MeisaiClt (TMeisaiClientDataSet), which
// the save reads and writes. One object per book (TBookParts, TBook::save).
struct TMeisaiSaveState
{
    QDate ReceiptCltRecDate;
    int ReceiptCltCreditCode = 0;
    int ReceiptCltPayKouza = 0;
    QDate ReceiptCltPayDate;
    int ReceiptCltShopCode = 0;  // -1: typed shop name, made a master row at save
    QString ReceiptCltShopName;
};

// Changes from this count on are written row by row instead of through the provider.
constexpr int MeisaiDirectWriteCount = 256;

// Saves the book's MeisaiClt with its entry state (the book's save state,
// lock date and caches): a new slip's number goes to
// CltReceiptNo, the bill question's answer to CltNeedBillPay, and the page's
// OnApplyUpdate, OnAfterApplied, OnAfterNoTransaction and OnAfterScrolled run
// as their names say. True when the lines were saved or there was nothing
// to save; false when a check refused the save (the user saw why) or the save
// failed and was rolled back. The numbering, new item, shop and person rows,
// the counters and the journal rows are written in one transaction: when any
// of it fails the book is left as it was and the change log as the user made
// it. A counter failure propagates (ERecordNumberError) after that roll-back.
bool ApplyMeisaiUpdates(const TBook &book);
// Whether the current line of dataSet (a journal data set) is blank, by its
// own entry state or else that of dm's journal.
bool IsBlankMeisaiLine(TBookData *data, DataSet &dataSet);
// The month code the save writes for a line whose own is lookupNo: its own,
// or where it is marked to be given again (0 or below, as a slip's changed
// header marks it) the slip's for a credit or free slip and none otherwise.
int SavedMonthCode(const TMeisaiClientDataSet &ds, int lookupNo);
// Gives the first line LOOKUPNO -2 so that the slip's month code is given again at the next save.
void TouchMeisaiFirstLine(const TBook &book);

// The steps of the save, for the pages that need one alone.
bool ValidateMeisaiLines(const TBook &book);
// Needs an open transaction on the book (its numbers and master rows belong to it).
bool NumberMeisaiLines(const TBook &book);
// Writes every line and deletion of MeisaiClt straight into the journal table;
// raises on an engine error. Needs an open transaction.
void WriteMeisaiDirect(const TBook &book);

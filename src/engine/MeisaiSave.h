#pragma once

#include <QDate>
#include <QString>

class DataSet;
class TDatMod;
struct TBook;

// The header of the current slip as the save reads it, handed over by the slip
// list from its current row before a save. The page's kind, entry style,
// slip number and month code, the busy state and the page's events are the
// entry state of the data module's MeisaiClt (TMeisaiClientDataSet), which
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
bool IsBlankMeisaiLine(TDatMod *dm, DataSet &dataSet);
// Gives the first line LOOKUPNO -2 so that the slip's month code is given again at the next save.
void TouchMeisaiFirstLine(const TBook &book);

// The steps of the save, for the pages that need one alone.
bool ValidateMeisaiLines(const TBook &book);
// Needs an open transaction on the book (its numbers and master rows belong to it).
bool NumberMeisaiLines(const TBook &book);
// Writes every line and deletion of MeisaiClt straight into the journal table;
// raises on an engine error. Needs an open transaction.
void WriteMeisaiDirect(const TBook &book);

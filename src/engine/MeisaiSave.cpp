#include "engine/MeisaiSave.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>

#include "engine/BookCodes.h"
#include "engine/Book.h"
#include "engine/BookData.h"
#include "engine/EngineWindows.h"
#include "engine/HimokuCache.h"
#include "engine/JournalRules.h"
#include "engine/MasterCodes.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/RecordNumbers.h"
#include "engine/Vocabulary.h"
#include "platform/db/Abort.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Provider.h"
#include "platform/prompt/WaitCursor.h"

namespace {

TMeisaiClientDataSet &clt(const TBook &book)
{
    return *book.data->MeisaiClt;
}

int intOf(DataSet &ds, const char *name)
{
    return ds.fieldByName(QLatin1String(name))->asInteger();
}

bool refuse(const TBook &book, const QString &text)
{
    book.data->Windows().message(text, MsgDlgType::Information, mbOK);
    return false;
}

// Styles whose lines a table-entry page shows but does not own. Free-entry
// lines belong to their slip as well: checking them here would delete a
// blank one or refuse a save the user cannot mend in this mode.
bool foreignInTable(DataSet &ds)
{
    return isSlipOnlyStyle(inputModeOf(intOf(ds, "STYLE")));
}

bool isLockedChange(const TBook &book, ClientDataSet &ds)
{
    const QDate lock = book.values->CurLockDate;
    if (!lock.isValid() || clt(book).DataStyle() != TInputMode::Table)
        return false;
    const UpdateStatus status = ds.updateStatus();
    if (status == UpdateStatus::Unmodified)
        return false;
    Field *date = ds.fieldByName(QStringLiteral("RECDATE"));
    if (status != UpdateStatus::Deleted && !date->isNull() && date->asDate() <= lock)
        return refuse(book, QStringLiteral("編集ロックされた日付の明細があります。")), true;
    const QVariant old = date->oldValue();
    if (status != UpdateStatus::Inserted && old.isValid() && !old.isNull() && old.toDate() <= lock)
        return refuse(book, QStringLiteral("編集ロックされた日付の明細が修正されています。")), true;
    return false;
}

// The code of name in a master table; a new name gets its row inside the
// save's transaction.
int masterCode(const TBook &book, const char *tableFileName, const QString &name, bool userRowsOnly)
{
    return GetOrAddMasterCode(book.data->MainDatabase, QLatin1String(tableFileName), name, userRowsOnly);
}

// A line's side names a category or account; 0 or less is none, and the
// group rows 収入, 支出 and 口座 (codes 1 to 3) are the roots of the lists, never
// a place a line can be booked to.
int bookableCode(int code)
{
    return isGroupRowCode(code) ? 0 : code;
}

// The code checks of one line; false (message shown) on the first missing or equal code.
bool checkLineCodes(const TBook &book, DataSet &ds)
{
    const TMeisaiClientDataSet &st = clt(book);
    const int kari = bookableCode(intOf(ds, "KARICODE"));
    const int kasi = bookableCode(intOf(ds, "KASICODE"));
    const TInputMode style = st.DataStyle();
    const bool byCodes = st.SyuSiIdo() != TFrameKind::Transfer || style == TInputMode::Scheduled
                         || style == TInputMode::AutoPosting || style == TInputMode::Free;
    if (byCodes) {
        QString kariMsg = QStringLiteral("入金先が未定です。"), kasiMsg = QStringLiteral("出金元が未定です。");
        if (st.SyuSiIdo() == TFrameKind::Income) {
            kariMsg = QStringLiteral("入金口座が未定です。");
            kasiMsg = QStringLiteral("費目が未定です。");
        } else if (st.SyuSiIdo() == TFrameKind::Expense) {
            kariMsg = QStringLiteral("費目が未定です。");
            kasiMsg = QStringLiteral("出金口座が未定です。");
        }
        if (kari <= 0)
            return refuse(book, kariMsg);
        if (kasi <= 0)
            return refuse(book, kasiMsg);
        if (kari == kasi)
            return refuse(book, QString::fromUtf16(kLineSameSidesMessage));
    } else {
        const int aite = bookableCode(intOf(ds, "AiteCode"));
        const int self = bookableCode(intOf(ds, "SelfCode"));
        if (aite <= 0)
            return refuse(book, QStringLiteral("費目もしく相手口座が未定です。"));
        if (self <= 0)
            return refuse(book, QStringLiteral("口座が未定です。"));
        if (kari <= 0)
            return refuse(book, QStringLiteral("入金先が未定です。"));
        if (kasi <= 0)
            return refuse(book, QStringLiteral("出金元が未定です。"));
        if (aite == self)
            return refuse(book, QString::fromUtf16(kLineSameSidesMessage));
    }
    if (ds.fieldByName(QStringLiteral("RECDATE"))->isNull())
        return refuse(book, QStringLiteral("日付が未定です。"));
    return true;
}

// A code the line is to get: every code of a new line, and of a changed one
// those that differ from what the book holds (a line read with a code its
// book no longer has is not refused for an unrelated change); 0 otherwise.
int newCodeOf(ClientDataSet &ds, const char *name)
{
    Field *f = ds.fieldByName(QLatin1String(name));
    if (ds.updateStatus() != UpdateStatus::Inserted) {
        const QVariant old = f->oldValue();
        if (old.isValid() && !old.isNull() && old.toInt() == f->asInteger())
            return 0;
    }
    return f->asInteger();
}

// The codes a changed line names must be the book's: a code it does not
// have (a line pasted from another book) is told and the save stops, so
// that no line is stored naming nothing.
bool checkKnownCodes(const TBook &book, ClientDataSet &ds, bool tableMode)
{
    std::set<int> himoku;
    std::array<std::set<int>, 3> masters;
    const char *const masterFields[3] = {"HINMEICODE", "SHOPCODE", "PERSONCODE"};
    for (ds.first(); !ds.eof(); ds.next()) {
        if (ds.updateStatus() == UpdateStatus::Unmodified || (tableMode && foreignInTable(ds)))
            continue;
        for (const char *name : {"KARICODE", "KASICODE"})
            himoku.insert(bookableCode(newCodeOf(ds, name)));
        for (std::size_t i = 0; i < 3; ++i)
            if (const int code = newCodeOf(ds, masterFields[i]); code > 0)
                masters[i].insert(code);
    }
    const QStringList unknown = UnknownJournalCodes(*book.caches, book.data->MainDatabase, himoku, masters);
    if (unknown.isEmpty())
        return true;
    return refuse(book, UnknownJournalCodesMessage(unknown));
}

// Restores the pending edit and the positions the save moved, whatever way it ends.
struct BusyGuard
{
    TMeisaiClientDataSet &lines;
    ~BusyGuard() { lines.SetBusyState(TBusyState::Idle); }
};

struct ControlsGuard
{
    ClientDataSet &ds;
    Bookmark mark;
    explicit ControlsGuard(ClientDataSet &d) : ds(d), mark(d.bookmark()) { ds.disableControls(); }
    // A refused line is where the cursor ends, for the user to correct: not
    // the line the save began on, which a delete would then remove instead.
    void stayOn(const Bookmark &line) { mark = line; }
    ~ControlsGuard()
    {
        if (ds.isActive())
            ds.gotoBookmark(mark);
        ds.enableControls();
    }
};

// Takes the journal data set back to where the save began: a pending edit is
// cancelled and every change the numbering made is taken back.
void revertNumbering(const TBook &book, int savePoint)
{
    ClientDataSet &ds = clt(book);
    if (ds.isEditing())
        ds.cancel();
    if (ds.savePoint() != savePoint)
        ds.setSavePoint(savePoint);
}

bool askBillPay(const TBook &book)
{
    TMeisaiClientDataSet &m = clt(book);
    const TMeisaiSaveState &st = *book.save;
    m.CltNeedBillPay = m.SyuSiIdo() == TFrameKind::Expense && m.DataStyle() == TInputMode::Bill && !m.isEmpty();
    if (!m.CltNeedBillPay)
        return true;
    if (!st.ReceiptCltPayDate.isValid()) {
        if (book.data->Windows().message(QStringLiteral("引落日が指定されていません。\r自動引落を使用しますか？"), MsgDlgType::Information,
                       mbYesNo) == mrYes)
            return false;
        m.CltNeedBillPay = false;
    }
    if (m.CltNeedBillPay && st.ReceiptCltPayKouza < 100) {
        if (book.data->Windows().message(QStringLiteral("引落口座が指定されていません。\r自動引落を使用しますか？"),
                       MsgDlgType::Information, mbYesNo) == mrYes)
            return false;
        m.CltNeedBillPay = false;
    }
    if (m.CltNeedBillPay && st.ReceiptCltPayKouza == st.ReceiptCltCreditCode) {
        book.data->Windows().message(QStringLiteral("引落口座が同じクレジット口座からになっています"), MsgDlgType::Error, mbOK);
        return false;
    }
    return true;
}

// Whether the log still changes the book: an inserted line deleted again is no
// change, though the log counts both steps.
bool hasPendingChanges(ClientDataSet &ds)
{
    if (ds.changeCount() == 0)
        return false;
    ClientDataSet changed;
    changed.cloneCursor(ds);
    changed.setStatusFilter({UpdateStatus::Modified, UpdateStatus::Inserted, UpdateStatus::Deleted});
    return !changed.isEmpty();
}

} // namespace

bool IsBlankMeisaiLine(TBookData *data, DataSet &ds)
{
    // The entry state of the data set asked about, else that of the module's journal.
    const TMeisaiClientDataSet *state = MeisaiState(&ds);
    if (!state)
        state = data ? data->MeisaiClt : nullptr;
    const TInputMode style = state ? state->DataStyle() : TInputMode::Table;
    const TFrameKind page = state ? state->SyuSiIdo() : TFrameKind::Expense;
    auto amount = [&ds](const char *name) { return ds.fieldByName(QLatin1String(name))->asCurrency(); };
    auto text = [&ds](const char *name) { return ds.fieldByName(QLatin1String(name))->asString(); };
    if (amount("KINGAKU") != Currency() || amount("KariGaku") != Currency() || amount("KasiGaku") != Currency())
        return false;
    if (style != TInputMode::Receipt && !text("ShopName").isEmpty())
        return false;
    if (!text("HinmeiName").isEmpty() || !text("PersonName").isEmpty())
        return false;
    // A quantity typed is the user's, even on a line that holds nothing else:
    // such a line is refused for what it lacks, never dropped unseen. A new
    // line's own quantity is 1.
    if (const Field *quantity = ds.findField(QStringLiteral("QUANTITY"));
        quantity && !quantity->isNull() && quantity->asFloat() != 1.0)
        return false;
    const bool datedSlip = style == TInputMode::Bill || style == TInputMode::Free || style == TInputMode::Voucher;
    if (datedSlip && !ds.fieldByName(QStringLiteral("RECDATE"))->isNull())
        return false;
    if (style == TInputMode::Table && page != TFrameKind::Transfer)
        return true;
    if (page == TFrameKind::Income)
        return intOf(ds, "KASICODE") <= 0;
    if (page == TFrameKind::Expense)
        return intOf(ds, "KARICODE") <= 0;
    if (style == TInputMode::Table || style == TInputMode::Bill || style == TInputMode::Voucher)
        return intOf(ds, "AiteCode") <= 0;
    return intOf(ds, "KARICODE") <= 0 && intOf(ds, "KASICODE") <= 0;
}

void TouchMeisaiFirstLine(const TBook &book)
{
    ClientDataSet &ds = clt(book);
    if (!ds.isActive() || ds.isEmpty())
        return;
    ds.first();
    ds.edit();
    ds.fieldByName(QStringLiteral("LOOKUPNO"))->setValue(-2);
    ds.post();
}

bool ValidateMeisaiLines(const TBook &book)
{
    ClientDataSet &ds = clt(book);
    const bool table = clt(book).DataStyle() == TInputMode::Table;
    ds.first();
    while (!ds.eof()) {
        if (table && foreignInTable(ds)) {
            ds.next();
            continue;
        }
        if (IsBlankMeisaiLine(book.data, ds)) {
            ds.remove();
            continue;
        }
        if (!checkLineCodes(book, ds))
            return false;
        // A line of the book left without the amount it had (a column
        // shifted down from it, its cell emptied) is no line of 0: booked
        // so, it would be another line than the one the user had. A new line
        // never given an amount is one of 0, as ever.
        if (Field *amount = ds.fieldByName(QStringLiteral("KINGAKU"));
            amount->isNull() && ds.updateStatus() == UpdateStatus::Modified && amount->oldValue().isValid()
            && !amount->oldValue().isNull())
            return refuse(book, QStringLiteral("金額が未定です。\r金額を入れるか、その行を削除してください。"));
        ds.next();
    }
    if (!checkKnownCodes(book, ds, table))
        return false;
    for (ds.first(); !ds.eof(); ds.next())
        if (isLockedChange(book, ds))
            return false;
    ClientDataSet deleted;
    deleted.cloneCursor(ds);
    deleted.setStatusFilter({UpdateStatus::Deleted});
    for (deleted.first(); !deleted.eof(); deleted.next())
        if (isLockedChange(book, deleted))
            return false;
    return true;
}

int SavedMonthCode(const TMeisaiClientDataSet &ds, int lookupNo)
{
    if (lookupNo > 0)
        return lookupNo;
    const TInputMode style = ds.DataStyle();
    const bool creditSlip = style == TInputMode::Bill || style == TInputMode::Voucher;
    return creditSlip || style == TInputMode::Free ? std::max(0, ds.CltLookupNo) : 0;
}

bool NumberMeisaiLines(const TBook &book)
{
    TMeisaiSaveState &st = *book.save;
    TMeisaiClientDataSet &ds = clt(book);
    Database &db = book.data->MainDatabase;
    const TInputMode style = ds.DataStyle();
    const TFrameKind page = ds.SyuSiIdo();
    const bool creditSlip = style == TInputMode::Bill || style == TInputMode::Voucher;
    if ((isSlipOnlyStyle(style) || style == TInputMode::BillPayment) && ds.CltReceiptNo == -1)
        ds.CltReceiptNo = RecordNumbers::GetNewDataNo(db, QStringLiteral("receiptno"));
    int counter = 0;
    auto f = [&ds](const char *name) { return ds.fieldByName(QLatin1String(name)); };
    // The new lines take their numbers as one run: a save that the numbers
    // left cannot hold is refused whole, before any line is numbered, and no
    // two lines are ever given the same number.
    int unnumbered = 0;
    for (ds.first(); !ds.eof(); ds.next())
        if (!(style == TInputMode::Table && foreignInTable(ds)) && f("DATANO")->asInteger() <= 0)
            ++unnumbered;
    int nextDataNo = unnumbered > 0 ? RecordNumbers::GetNewDataNos(db, QStringLiteral("Master.DB"), unnumbered) : 0;
    if (unnumbered > 0 && nextDataNo <= 0)
        return refuse(book, QStringLiteral("データ番号を取得できません。"));
    for (ds.first(); !ds.eof(); ds.next()) {
        if (style == TInputMode::Table && foreignInTable(ds))
            continue;
        ds.edit();
        if (f("DATANO")->asInteger() <= 0)
            f("DATANO")->setValue(nextDataNo++);
        counter = counter >= 31999 ? 0 : counter + 1;
        if (style != TInputMode::AutoPosting)
            f("GYONO")->setValue(counter);
        if (style == TInputMode::Receipt)
            f("RECDATE")->setValue(st.ReceiptCltRecDate);
        if (creditSlip) {
            const int credit = st.ReceiptCltCreditCode;
            if (credit < 100) {
                if (page == TFrameKind::Income)
                    return refuse(book, QStringLiteral("振込先が指定されていません。"));
                if (page == TFrameKind::Transfer && style == TInputMode::Voucher)
                    return refuse(book, QStringLiteral("金券口座が指定されていません。"));
                return refuse(book, QStringLiteral("クレジット口座が指定されていません。"));
            }
            if (page == TFrameKind::Income) {
                f("KARICODE")->setValue(credit);
            } else if (page == TFrameKind::Expense) {
                f("KASICODE")->setValue(credit);
            } else if (f("KARISIDE")->asBoolean()) {
                f("KARICODE")->setValue(credit);
                f("KASICODE")->setValue(f("AiteCode")->asInteger());
            } else {
                f("KARICODE")->setValue(f("AiteCode")->asInteger());
                f("KASICODE")->setValue(credit);
            }
        }
        if (GetHimokuKind(*book.caches, f("KARICODE")->asInteger()) == THimokuKind::Income)
            return refuse(book, QStringLiteral("収入費目へ入金できません。"));
        if (GetHimokuKind(*book.caches, f("KASICODE")->asInteger()) == THimokuKind::Expense)
            return refuse(book, QStringLiteral("支出費目から出金できません。"));
        if (f("HINMEICODE")->asInteger() == -1)
            f("HINMEICODE")->setValue(masterCode(book, "HinmeiMast.db", f("HinmeiName")->asString(), true));
        if (style == TInputMode::Receipt) {
            if (st.ReceiptCltShopCode == -1)
                st.ReceiptCltShopCode = masterCode(book, "ShopMast.db", st.ReceiptCltShopName, false);
            f("SHOPCODE")->setValue(st.ReceiptCltShopCode);
        } else if (f("SHOPCODE")->asInteger() == -1) {
            f("SHOPCODE")->setValue(masterCode(book, "ShopMast.db", f("ShopName")->asString(), true));
        }
        if (f("PERSONCODE")->asInteger() == -1)
            f("PERSONCODE")->setValue(masterCode(book, "Person.DB", f("PersonName")->asString(), true));
        if (f("RECEIPTNO")->asInteger() <= 0) {
            if (style == TInputMode::Table)
                f("RECEIPTNO")->setValue(0);
            else if (style != TInputMode::AutoPosting && style != TInputMode::BillPayment)
                // -1 is the page's "no slip yet", never a number for the book.
                f("RECEIPTNO")->setValue(std::max(0, ds.CltReceiptNo));
        }
        f("LOOKUPNO")->setValue(SavedMonthCode(ds, int(f("LOOKUPNO")->asInteger())));
        // The book takes no line without an amount: a line the checks above
        // did not see (another page's) keeps 0 for none.
        if (f("KINGAKU")->isNull())
            f("KINGAKU")->setAsCurrency(Currency());
        ds.post();
    }
    return true;
}

void WriteMeisaiDirect(const TBook &book)
{
    ClientDataSet &ds = clt(book);
    Database &db = book.data->MainDatabase;
    QStringList columns, sets, marks;
    QList<Field *> fields;
    for (Field *field : ds.fields()) {
        if (field->kind() != FieldKind::Data)
            continue;
        fields << field;
        columns << field->fieldName();
        sets << field->fieldName() + QStringLiteral(" = ?");
        marks << QStringLiteral("?");
    }
    Statement update(db, QStringLiteral("UPDATE \"Master\" SET %1 WHERE DATANO = ?").arg(sets.join(QLatin1Char(','))));
    Statement insert(db, QStringLiteral("INSERT INTO \"Master\" (%1) VALUES (%2)")
                             .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    Field *dataNo = ds.fieldByName(QStringLiteral("DATANO"));
    for (ds.first(); !ds.eof(); ds.next()) {
        if (ds.updateStatus() == UpdateStatus::Unmodified)
            continue;
        update.reset();
        for (int i = 0; i < fields.size(); ++i)
            update.bind(i + 1, toSqlValue(fields.at(i)->value()));
        update.bind(int(fields.size()) + 1, dataNo->asInteger());
        update.exec();
        if (db.changes() == 0) {
            insert.reset();
            for (int i = 0; i < fields.size(); ++i)
                insert.bind(i + 1, toSqlValue(fields.at(i)->value()));
            insert.exec();
        }
    }
    const auto filter = ds.statusFilter();
    struct Reset
    {
        ClientDataSet &ds;
        std::set<UpdateStatus> filter;
        ~Reset() { ds.setStatusFilter(filter); }
    } reset{ds, filter};
    ds.setStatusFilter({UpdateStatus::Deleted});
    Statement remove(db, QStringLiteral("DELETE FROM \"Master\" WHERE DATANO = ?"));
    for (ds.first(); !ds.eof(); ds.next()) {
        remove.reset();
        remove.bind(1, dataNo->asInteger());
        remove.exec();
    }
}

bool ApplyMeisaiUpdates(const TBook &book)
{
    if (!book.data || !book.data->MeisaiClt)
        return true;
    TMeisaiSaveState &st = *book.save;
    TMeisaiClientDataSet &ds = clt(book);
    const int changesAtStart = ds.changeCount();
    WaitCursor wait;
    // The save's own numbering edits are not the user's undo steps.
    ds.ClearSavePoint();
    if (!ds.isActive() || ds.BusyState() == TBusyState::JournalSave)
        return true;
    if (ds.isEditing())
        ds.post();
    ds.SetBusyState(TBusyState::JournalSave);
    BusyGuard busy{ds};
    if (ds.changeCount() == 0)
        return true;
    // After an unclean end the book is checked aside of the window: the save
    // waits for the verdict under the check's bar before anything of it is
    // numbered or written. A book found damaged is let go with the lines
    // kept in a file, and said so; one whose damage could be mended is shown
    // again, and the save goes on into it.
    if (!book.data->FinishBookCheck())
        return false;
    // The lines are checked against the categories as the book holds them
    // now: a code the SQL page or another program has moved away since the
    // page read them is refused, not written.
    FollowCategoryChanges(book);
    bool completed = false;
    {
        ControlsGuard controls(ds);
        if (!ValidateMeisaiLines(book)) {
            // The checks stop on the line they refuse (past the last one when
            // the refused line is a deleted one).
            if (!ds.eof())
                controls.stayOn(ds.bookmark());
            return false;
        }
        if (!hasPendingChanges(ds)) {
            // Only steps that cancel out (a new line deleted again): nothing to
            // write, and nothing may stay behind to be saved again.
            ds.mergeChangeLog();
            return true;
        }
        if (!askBillPay(book))
            return false;
        if (ds.Hooks().OnApplyUpdate)
            ds.Hooks().OnApplyUpdate(ds);

        Database &db = book.data->MainDatabase;
        const int savePoint = ds.savePoint();
        const int receiptNo = ds.CltReceiptNo;
        const int shopCode = st.ReceiptCltShopCode;
        auto rollBack = [&]() {
            revertNumbering(book, savePoint);
            ds.CltReceiptNo = receiptNo;
            st.ReceiptCltShopCode = shopCode;
        };
        const bool direct = changesAtStart >= MeisaiDirectWriteCount;
        int errors = 0;
        try {
            Transaction transaction(db, Database::TransactionMode::Immediate);
            if (!NumberMeisaiLines(book)) {
                const Bookmark refused = ds.bookmark();
                rollBack();
                controls.stayOn(refused);
                return false;
            }
            if (direct) {
                try {
                    WriteMeisaiDirect(book);
                    if (ds.Hooks().OnWriteInTransaction)
                        ds.Hooks().OnWriteInTransaction(ds);
                    transaction.commit();
                } catch (const EAbort &) {
                    throw;
                } catch (const std::exception &e) {
                    rollBack();
                    book.data->Windows().message(QString::fromUtf8(e.what()), MsgDlgType::Error, mbOK);
                    return false;
                }
            } else {
                // Without a reconcile handler an engine error would be skipped
                // and the rest saved: stop the whole save instead.
                auto handler = ds.OnReconcileError;
                if (!handler)
                    ds.OnReconcileError = [](ClientDataSet &, UpdateKind, const ReconcileError &) {
                        return ReconcileAction::Abort;
                    };
                struct Restore
                {
                    ClientDataSet &ds;
                    decltype(ds.OnReconcileError) handler;
                    ~Restore() { ds.OnReconcileError = handler; }
                } restore{ds, handler};
                errors = ds.applyUpdates(1);
                if (errors > 0 && ds.provider()->appliedCount() == 0) {
                    // Nothing was applied (the apply rolled back or every row was
                    // skipped): keep the book and the change log as they were.
                    rollBack();
                    return false;
                }
                if (ds.Hooks().OnWriteInTransaction) {
                    try {
                        ds.Hooks().OnWriteInTransaction(ds);
                    } catch (const EAbort &) {
                        throw;
                    } catch (const std::exception &e) {
                        // The applied lines leave the log only when the
                        // transaction commits: rolled back, the log stays as
                        // the user made it and the book as it was.
                        rollBack();
                        book.data->Windows().message(QStringLiteral("保存できませんでした。\r") + QString::fromUtf8(e.what()),
                                   MsgDlgType::Error, mbOK);
                        return false;
                    }
                }
                transaction.commit();
                // A line inserted and deleted again before the save leaves its
                // steps in the log, with nothing of it to write: once the rest is
                // written they must not keep the page showing unsaved changes.
                if (errors == 0 && !hasPendingChanges(ds))
                    ds.mergeChangeLog();
            }
        } catch (...) {
            rollBack();
            throw;
        }
        if (direct) {
            ds.cancelUpdates();
            ds.close();
            ds.open();
            if (ds.Hooks().OnAfterNoTransaction)
                ds.Hooks().OnAfterNoTransaction(ds);
        } else if (errors == 0 && ds.Hooks().OnAfterApplied) {
            ds.Hooks().OnAfterApplied(ds);
        }
        book.data->DataChanged = true;
        book.data->Flush();
        completed = true;
    }
    if (completed) {
        // The book object's after-scroll work (the selector's filter ends,
        // the page follows) once the save is over.
        ds.SetBusyState(TBusyState::Idle);
        if (ds.AfterScroll)
            ds.AfterScroll(ds);
        else if (ds.Hooks().OnAfterScrolled)
            ds.Hooks().OnAfterScrolled(ds);
    }
    return true;
}

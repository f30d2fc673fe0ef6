/*
 * Fills new journal lines from the attached page's entry state and renumbers loaded lines for
 * display. It keeps SelfCode/AiteCode and the transfer page's KariGaku/KasiGaku in step with the
 * stored KARICODE, KASICODE and KINGAKU, and writes a picked code, date or name into one line or
 * into every line. SetMeisaiFieldValue is the entry point for picked values: it pauses the totals
 * call-back, appends or edits according to the write mode, checks lock and foreign lines through
 * CanEditMeisaiLine, and passes the write to ApplyMeisaiFieldValue. Data sets that are not
 * TMeisaiClientDataSet get only the general defaults or a plain integer. The BulkEditing and
 * SuspendFieldEvents flags of the book data are set around bulk passes and put back even when an
 * exception escapes.
 */
#include "engine/MeisaiDefaults.h"

#include <array>

#include "engine/BookCodes.h"
#include "engine/Book.h"
#include "engine/BookData.h"
#include "engine/DatModEvents.h"
#include "engine/EngineWindows.h"
#include "engine/HimokuCache.h"
#include "engine/MasterCodes.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiSave.h"
#include "platform/db/Abort.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/prompt/WaitCursor.h"

namespace {

// 無指定 cannot stand on a line: a category that leaves it open gives 内税.
TTaxTreatment lineTaxTreatment(TTaxTreatment category)
{
    // Only Unspecified is changed; every other treatment passes through unchanged.
    return category == TTaxTreatment::Unspecified ? TTaxTreatment::Included : category;
}

Field *fld(DataSet &ds, const char *name)
{
    return ds.fieldByName(QLatin1String(name));
}

void setCode(DataSet &ds, const char *name, int code)
{
    // -1 is "none" in the entry state: the line keeps its empty code.
    if (code != -1)
        fld(ds, name)->setAsInteger(code);
}

void copyValue(DataSet &ds, const char *to, const char *from)
{
    fld(ds, to)->setValue(fld(ds, from)->value());
}

// Sets a flag of the book object for a scope and clears it again, also on an error.
class FlagScope
{
public:
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }

private:
    bool &m_flag;
};

// Derives the shown SelfCode and AiteCode from the stored codes by page kind: income shows the
// credit side as its own, expense the debit side. On the transfer page only table lines are
// handled. The side whose KARICODE equals the page's account gets KINGAKU, and the other amount is
// cleared. Example: CltHimokuCODE 12 and KARICODE 12 give SelfCode=KARICODE and KariGaku=KINGAKU,
// with KasiGaku cleared.
void SetSelfAiteFromCodes(TMeisaiClientDataSet &ds)
{
    switch (ds.SyuSiIdo()) {
    case TFrameKind::Income:
        copyValue(ds, "SelfCode", "KASICODE");
        copyValue(ds, "AiteCode", "KARICODE");
        break;
    case TFrameKind::Expense:
        copyValue(ds, "SelfCode", "KARICODE");
        copyValue(ds, "AiteCode", "KASICODE");
        break;
    case TFrameKind::Transfer:
        if (ds.DataStyle() != TInputMode::Table)
            break;
        if (!fld(ds, "KARICODE")->isNull() && fld(ds, "KARICODE")->asInteger() == ds.CltHimokuCODE) {
            copyValue(ds, "SelfCode", "KARICODE");
            copyValue(ds, "AiteCode", "KASICODE");
            copyValue(ds, "KariGaku", "KINGAKU");
            fld(ds, "KasiGaku")->clear();
        } else {
            copyValue(ds, "SelfCode", "KASICODE");
            copyValue(ds, "AiteCode", "KARICODE");
            fld(ds, "KariGaku")->clear();
            copyValue(ds, "KasiGaku", "KINGAKU");
        }
        break;
    default:
        break;
    }
}

// On card and voucher slip lines the stored KARISIDE flag, not a code comparison, picks the page's
// own side. True makes KARICODE the SelfCode and, on the transfer page, puts KINGAKU in KariGaku.
void SetSelfAiteFromKariSide(TMeisaiClientDataSet &ds)
{
    const bool kariSide = fld(ds, "KARISIDE")->asBoolean();
    copyValue(ds, "SelfCode", kariSide ? "KARICODE" : "KASICODE");
    copyValue(ds, "AiteCode", kariSide ? "KASICODE" : "KARICODE");
    if (ds.SyuSiIdo() == TFrameKind::Transfer) {
        copyValue(ds, kariSide ? "KariGaku" : "KasiGaku", "KINGAKU");
        fld(ds, kariSide ? "KasiGaku" : "KariGaku")->clear();
    }
}

// Writes the codes back after an amount was typed into one transfer column: the typed side becomes
// the own side and the opposite amount is cleared. On a credit slip the own code is the slip's
// card account, elsewhere the line's SelfCode.
void SetTransferSideCodes(TMeisaiClientDataSet &ds, bool debitSide)
{
    const bool slipStyle = isCreditSlip(ds.DataStyle());
    const QVariant own = slipStyle ? QVariant(ds.CltCreditCODE) : fld(ds, "SelfCode")->value();
    const QVariant aite = fld(ds, "AiteCode")->value();
    if (debitSide) {
        fld(ds, "KasiGaku")->clear();
        fld(ds, "KARICODE")->setValue(own);
        fld(ds, "KASICODE")->setValue(aite);
    } else {
        fld(ds, "KariGaku")->clear();
        fld(ds, "KARICODE")->setValue(aite);
        fld(ds, "KASICODE")->setValue(own);
    }
}

// False when either date is null, so with no lock date nothing is locked; the lock date itself
// counts as locked.
bool lockedDate(const TMeisaiClientDataSet &ds, const QDate &date)
{
    return ds.CltLockDate.isValid() && date.isValid() && date <= ds.CltLockDate;
}

// Writes the value into the line being edited.
void ApplyMeisaiFieldValue(const TBook &book, TMeisaiClientDataSet &ds, Field &field, int code, bool setQuantity, bool setAmount,
                           const QString &name, const QDate &date, int monthCode,
                           const std::function<void()> &restoreCalcSum)
{
    // Dispatches on the target field's name. An item code also brings its tax treatment, amount
    // and quantity; Self/Aite codes and other fields get the code, a boolean or the date. After
    // that, an expense category written to KARICODE imposes its tax treatment, a month code other
    // than -1 goes to LOOKUPNO, and the matching name column is filled.
    const QString fieldName = field.fieldName();
    if (fieldName == QLatin1String("HINMEICODE")) {
        field.setAsInteger(code);
        const THinmeiValues item = ReadHinmeiRec(*book.data->HinmeiMstTbl, code);
        // Items 1 and 2 force tax treatment 0; other items set it only when their own treatment is
        // not Unspecified.
        if (code == 1 || code == 2)
            fld(ds, "ZEIATUKAI")->setAsInteger(0);
        else if (taxTreatmentOf(item.zeiAtukai) != TTaxTreatment::Unspecified)
            fld(ds, "ZEIATUKAI")->setAsInteger(item.zeiAtukai);
        Field *amount = ds.GetAmountField();
        // The item's amount goes in only while the amount still equals a default Currency, so a
        // typed amount is kept. Resuming first lets the post that follows ask the page for totals.
        if (setAmount && amount && amount->asCurrency() == Currency()) {
            if (item.amount != Currency()) {
                restoreCalcSum();
                amount->setAsCurrency(item.amount);
            } else {
                amount->clear();
            }
        }
        Field *quantity = fld(ds, "QUANTITY");
        // Quantity is replaced only while it reads 1.0; an item quantity of 0 leaves it at 1.0.
        if (setQuantity && quantity->asFloat() == 1.0)
            quantity->setAsFloat(item.quantity != 0 ? item.quantity : 1.0);
    } else if (fieldName == QLatin1String("ZEIATUKAI")) {
        const int item = fld(ds, "HINMEICODE")->asInteger();
        // Items 1 and 2 keep treatment 0 whatever code was picked.
        field.setAsInteger(code == 0 || item == 1 || item == 2 ? 0 : code);
    } else if (fieldName == QLatin1String("RESERVED")) {
        field.setAsBoolean(code == 1);
    } else if (fieldName == QLatin1String("AiteCode") || fieldName == QLatin1String("SelfCode")) {
        field.setAsInteger(code);
    } else if (date.isValid()) {
        field.setAsDate(date);
    } else {
        field.setAsInteger(code);
    }
    // This test looks at the code's kind, so it applies to any category written into KARICODE,
    // whichever branch wrote it.
    if (fieldName == QLatin1String("KARICODE") && GetHimokuKind(*book.caches, code) == THimokuKind::Expense) {
        const TTaxTreatment zei = FindHimokuZeiAtukai(code, &book.caches->DeruHimokuArray);
        if (zei != TTaxTreatment::Unspecified)
            fld(ds, "ZEIATUKAI")->setAsInteger(numberOf(zei));
    }
    // On the transfer page every write resumes the totals call-back; elsewhere only an item that
    // brings an amount does.
    if (ds.SyuSiIdo() == TFrameKind::Transfer)
        restoreCalcSum();
    if (monthCode != -1)
        fld(ds, "LOOKUPNO")->setAsInteger(monthCode);
    // The name column of the code.
    if (fieldName == QLatin1String("HINMEICODE")) {
        fld(ds, "HinmeiName")->setAsString(name);
    } else if (fieldName == QLatin1String("SHOPCODE")) {
        Field *shopName = fld(ds, "ShopName");
        // The comparison ignores case, so a name that differs only in case stays as it is.
        if (shopName->asString().compare(name, Qt::CaseInsensitive) != 0)
            shopName->setAsString(name);
    } else if (fieldName == QLatin1String("PERSONCODE")) {
        fld(ds, "PersonName")->setAsString(name);
    } else if (fieldName == QLatin1String("AiteCode") || fieldName == QLatin1String("SelfCode")) {
        // A Self or Aite code is also written into the stored KARICODE or KASICODE.
        SetAiteSelfCode(field, code);
    }
}

} // namespace

// Presets a new line from the entry state after the general defaults. Codes left at -1 are
// skipped, so those fields keep their defaults.
void SetNewMeisaiDefaults(DataSet &dataSet)
{
    auto *ds = MeisaiState(&dataSet);
    if (!ds) {
        SetMeisaiDefaults(dataSet);
        return;
    }
    // The whole filling, cleared fields included, is the module's and not
    // the user's: the page's field hooks see the busy state.
    struct Busy
    {
        TMeisaiClientDataSet &ds;
        TBusyState before;
        // Idle is restored, unless a journal save was already running; this also happens when a
        // setter throws.
        ~Busy() { ds.SetBusyState(before == TBusyState::JournalSave ? TBusyState::JournalSave : TBusyState::Idle); }
    } busy{*ds, ds->BusyState()};
    ds->SetBusyState(TBusyState::NewLineDefaults);
    SetMeisaiDefaults(dataSet);

    fld(*ds, "GYONO")->setAsInteger(1);
    fld(*ds, "RecPos")->setAsInteger(ds->CltNewRecPos);
    const TInputMode style = ds->DataStyle();
    // RECDATE is preset only for table and receipt entry, and only while a day is shown.
    if (ds->CltDate.isValid() && (style == TInputMode::Table || style == TInputMode::Receipt))
        fld(*ds, "RECDATE")->setAsDate(ds->CltDate);
    fld(*ds, "STYLE")->setAsInteger(numberOf(style));
    fld(*ds, "ORIGIN")->setAsInteger(numberOf(ds->Origin()));
    fld(*ds, "RESERVED")->setAsBoolean(ds->Origin() == TFrameKind::Reserve);
    setCode(*ds, "SHOPCODE", ds->CltShopCODE);
    setCode(*ds, "RECEIPTNO", ds->CltReceiptNo);
    setCode(*ds, "LOOKUPNO", ds->CltLookupNo);

    const int own = ds->CltHimokuCODE;
    const int aite = ds->CltRecAiteCODE;
    const int credit = ds->CltCreditCODE;
    // Scheduled lines return here, so none of the page-kind cases below apply to them. Example: an
    // income card with own 30 and aite 5 gives KARICODE 5 and KASICODE 30.
    if (style == TInputMode::Scheduled) {
        // A scheduled line books what its card books: the card's category
        // (own) and account (aite), placed by the card's kind.
        const bool income = ds->SyuSiIdo() == TFrameKind::Income;
        setCode(*ds, "KARICODE", income ? aite : own);
        setCode(*ds, "KASICODE", income ? own : aite);
        // 無指定 cannot stand on a line: 内税 then, as on the expense page.
        fld(*ds, "ZEIATUKAI")->setAsInteger(numberOf(lineTaxTreatment(ds->CltZeiAtukai)));
        return;
    }
    // Table lines get both sides. Receipt and free lines get only the counterpart side, and bill
    // lines only the card side plus KARISIDE.
    const bool receiptOrFree = style == TInputMode::Receipt || style == TInputMode::Free;
    switch (ds->SyuSiIdo()) {
    case TFrameKind::Income:
        if (style == TInputMode::Table) {
            setCode(*ds, "KARICODE", aite);
            setCode(*ds, "KASICODE", own);
        } else if (receiptOrFree) {
            setCode(*ds, "KARICODE", aite);
        } else if (style == TInputMode::Bill) {
            fld(*ds, "KARISIDE")->setAsBoolean(true);
            setCode(*ds, "KARICODE", credit);
        }
        break;
    case TFrameKind::Expense:
        if (style == TInputMode::Table) {
            setCode(*ds, "KARICODE", own);
            setCode(*ds, "KASICODE", aite);
            // 無指定 cannot stand on a line; the category's lines are 内税 then.
            fld(*ds, "ZEIATUKAI")->setAsInteger(numberOf(lineTaxTreatment(ds->CltZeiAtukai)));
        } else if (receiptOrFree) {
            setCode(*ds, "KASICODE", aite);
            // Receipt, free and bill lines on the expense page start with tax treatment 1,
            // whatever the category.
            fld(*ds, "ZEIATUKAI")->setAsInteger(1);
        } else if (style == TInputMode::Bill) {
            fld(*ds, "KARISIDE")->setAsBoolean(false);
            setCode(*ds, "KASICODE", credit);
            fld(*ds, "ZEIATUKAI")->setAsInteger(1);
        }
        break;
    case TFrameKind::Transfer:
        // On the transfer page only the debit side and SelfCode are preset; KASICODE stays open.
        if (style == TInputMode::Table) {
            setCode(*ds, "KARICODE", own);
            setCode(*ds, "SelfCode", own);
        } else if (isCreditSlip(style)) {
            fld(*ds, "KARISIDE")->setAsBoolean(true);
            setCode(*ds, "KARICODE", credit);
            setCode(*ds, "SelfCode", credit);
        }
        break;
    default:
        break;
    }
}

// Appends only when the last line is not blank, so repeated picks reuse one trailing empty line
// with the cursor left on it. An empty data set always appends.
void AppendMeisaiLine(TBookData *data, DataSet &dataSet)
{
    dataSet.last();
    if (!dataSet.isEmpty() && IsBlankMeisaiLine(data, dataSet))
        return;
    dataSet.append();
}

// Gives every loaded line a RecPos that orders it by origin, then by style in a fixed order, then
// by GYONO. It also fills the name columns and Self/Aite codes for display, then returns the index
// to RecPos.
void PrepareMeisaiLines(TBookData &data)
{
    auto *ds = MeisaiState(data.MeisaiClt);
    if (!ds)
        return;
    ds->checkBrowseMode();
    auto runAfterScroll = [ds] {
        if (ds->AfterScroll)
            ds->AfterScroll(*ds);
    };
    // With no lines there is nothing to renumber: events are re-enabled and the after-scroll work
    // runs once.
    if (ds->isEmpty()) {
        ds->setIndexFieldNames(QStringLiteral("RecPos"));
        data.SuspendFieldEvents = false;
        runAfterScroll();
        return;
    }
    ds->disableControls();
    data.BulkEditing = true;
    data.SuspendFieldEvents = true;
    // The events stay suspended until the cursor is back on the first line:
    // the page's after-scroll work runs once, at the end, not also for that move.
    auto finish = [ds, &data] {
        ds->mergeChangeLog();
        data.BulkEditing = false;
        ds->setIndexFieldNames(QStringLiteral("RecPos"));
        ds->enableControls();
    };
    try {
        // Walking in this order makes each style's counter rise with GYONO within an origin.
        ds->setIndexFieldNames(QStringLiteral("ORIGIN;STYLE;GYONO"));
        // Counters per STYLE, by its number: the order within an origin is
        // automatic posting, free, bill, voucher, receipt, bill payment,
        // scheduled, table.
        std::array<int, 9> counters{0, 7000, 4000, 2000, 6000, 0, 5000, 1000, 3000};
        for (ds->first(); !ds->eof(); ds->next()) {
            ds->edit();
            const TFrameKind origin = frameKindOf(fld(*ds, "ORIGIN")->asInteger());
            const TInputMode style = inputModeOf(fld(*ds, "STYLE")->asInteger());
            const bool namedOrigin = origin >= TFrameKind::Income && origin <= TFrameKind::AutoPosting;
            // The page's own origin sorts last at 70000. Named origins take 10000 times their
            // number; any other origin takes 60000.
            const int base = origin == ds->Origin() ? 70000 : namedOrigin ? 10000 * numberOf(origin) : 60000;
            // Styles outside Table..Voucher keep the RecPos they had.
            if (style >= TInputMode::Table && style <= TInputMode::Voucher)
                fld(*ds, "RecPos")->setAsInteger(base + counters[std::size_t(numberOf(style))]++);
            fld(*ds, "HinmeiName")->setAsString(FieldCodeToName(*data.HinmeiMstTbl, *fld(*ds, "HINMEICODE")));
            fld(*ds, "ShopName")->setAsString(FieldCodeToName(*data.ShopMstTbl, *fld(*ds, "SHOPCODE")));
            fld(*ds, "PersonName")->setAsString(FieldCodeToName(*data.PersonTbl, *fld(*ds, "PERSONCODE")));
            if (isCreditSlip(style))
                SetSelfAiteFromKariSide(*ds);
            else
                SetSelfAiteFromCodes(*ds);
            ds->post();
        }
    } catch (...) {
        // On an error the open edit is cancelled, the index and controls are restored, and events
        // are re-enabled before rethrowing. The cursor is not moved to the first line then.
        ds->cancel();
        finish();
        data.SuspendFieldEvents = false;
        throw;
    }
    finish();
    ds->first();
    data.SuspendFieldEvents = false;
    runAfterScroll();
}

// On the transfer page, an amount typed into KariGaku or KasiGaku is copied to KINGAKU, and that
// column's side becomes the own side. Field events stay suspended during these writes and return
// to their earlier state before the page's OnFieldChange runs.
void ApplyKariKasiGaku(TBookData &data, Field &field)
{
    auto *ds = MeisaiState(field.dataSet());
    if (!ds || ds->SyuSiIdo() != TFrameKind::Transfer)
        return;
    {
        bool &suspend = data.SuspendFieldEvents;
        const bool was = suspend;
        suspend = true;
        struct Restore
        {
            bool &flag;
            bool was;
            ~Restore() { flag = was; }
        } restore{suspend, was};
        const bool debit = field.fieldName() == QLatin1String("KariGaku");
        fld(*ds, "KINGAKU")->setAsCurrency(field.asCurrency());
        if (isCreditSlip(ds->DataStyle())) {
            fld(*ds, "KARISIDE")->setAsBoolean(debit);
        } else {
            // Outside credit slips the side follows from the codes, so KARISIDE is left null.
            fld(*ds, "KARISIDE")->clear();
        }
        SetTransferSideCodes(*ds, debit);
    }
    if (ds->Hooks().OnFieldChange)
        ds->Hooks().OnFieldChange(field);
}

// Writes a Self or Aite code into the stored side. On table lines the own side is the credit side
// when KARICODE equals the page's account; on slip lines it is the credit side when KARISIDE is
// true. Aite goes to the other side. Example: on a table line with KARICODE equal to
// CltHimokuCODE, AiteCode 7 sets KARICODE 7 and SelfCode sets KASICODE. Other styles write
// nothing.
void SetAiteSelfCode(Field &field, const QVariant &value)
{
    auto *ds = MeisaiState(field.dataSet());
    if (!ds)
        return;
    const bool aite = field.fieldName() == QLatin1String("AiteCode");
    bool toKasi = false;
    if (ds->DataStyle() == TInputMode::Table) {
        const Field *kari = fld(*ds, "KARICODE");
        toKasi = !kari->isNull() && kari->asInteger() == ds->CltHimokuCODE;
    } else if (isCreditSlip(ds->DataStyle())) {
        toKasi = fld(*ds, "KARISIDE")->asBoolean();
    } else {
        return;
    }
    if (!aite)
        toKasi = !toKasi;
    fld(*ds, toKasi ? "KASICODE" : "KARICODE")->setValue(value);
}

bool CanEditMeisaiLine(const TEngineWindows &windows, DataSet &dataSet, Field *field, const QDate &date)
{
    auto *ds = MeisaiState(&dataSet);
    // A date picked into a date field on or before the lock date is refused too, even when the
    // line itself is not locked.
    if (ds && ds->CltLockDate.isValid()
        && (ds->IsLockedRecord() || (field && field->dataType() == FieldType::Date && lockedDate(*ds, date)))) {
        windows.message(QString::fromUtf16(kLockedDateMessage), MsgDlgType::Information, mbOK);
        return false;
    }
    // A line another kind of input owns is read-only in the grid; a picked value
    // must not change it either.
    if (ds && ds->DataStyle() == TInputMode::Table && !dataSet.isEmpty() && ds->IsForeignRecord()) {
        windows.message(QStringLiteral("レシート、もしくは、クレジット入力されたデータは\r通常入力では変更できません。"),
                   MsgDlgType::Information, mbOK);
        return false;
    }
    // The line enters edit state only after both checks pass.
    dataSet.edit();
    return true;
}

void ApplyPickedValue(const TBook &book, DataSet &dataSet, Field &field, int code, const QString &name)
{
    auto *ds = MeisaiState(&dataSet);
    if (!ds) {
        field.setAsInteger(code);
        return;
    }
    // A single line, with no date, no month code, and nothing to resume.
    ApplyMeisaiFieldValue(book, *ds, field, code, true, true, name, QDate(), -1, [] {});
}

void SetMeisaiFieldValue(const TBook &book, Field *field, int writeMode, bool newLine, bool allLines, int code,
                         bool setQuantity, bool setAmount, const QString &name, const QDate &date, int monthCode)
{
    if (!field || !field->dataSet()->isActive())
        return;
    auto *ds = MeisaiState(field->dataSet());
    if (!ds)
        return;
    const QString fieldName = field->fieldName();
    // Totals stay paused for the whole call: the destructor resumes them on every return path, and
    // ApplyMeisaiFieldValue may resume them earlier.
    TCalcSumPause calcSumPaused(*ds);
    const auto restoreCalcSum = [&calcSumPaused] { calcSumPaused.Resume(); };

    auto target = [ds, &fieldName]() -> Field & { return *ds->fieldByName(fieldName); };
    if (allLines) {
        if (ds->isEmpty())
            return;
        ds->checkBrowseMode();
        const auto mark = ds->bookmark();
        WaitCursor wait;
        ds->disableControls();
        book.data->BulkEditing = true;
        struct Back
        {
            TBookData *data;
            TMeisaiClientDataSet *ds;
            Bookmark mark;
            ~Back()
            {
                data->BulkEditing = false;
                ds->gotoBookmark(mark);
                ds->enableControls();
            }
        } back{book.data, ds, mark};
        for (ds->first(); !ds->eof(); ds->next()) {
            // Unless CltEditAllLines is set, locked lines and lines whose style or origin differs
            // from the page's are skipped.
            if (!ds->CltEditAllLines
                && (ds->IsLockedRecord() || inputModeOf(fld(*ds, "STYLE")->asInteger()) != ds->DataStyle()
                    || frameKindOf(fld(*ds, "ORIGIN")->asInteger()) != ds->Origin()))
                continue;
            ds->edit();
            ApplyMeisaiFieldValue(book, *ds, target(), code, setQuantity, setAmount, name, date, monthCode,
                                  restoreCalcSum);
            ds->post();
        }
        return;
    }
    bool go = false;
    // wmAdd, and wmAuto for a new line, append without the lock or foreign check. wmChange,
    // wmNewLine and wmAuto on an existing line edit only after CanEditMeisaiLine allows it, and
    // any other mode writes nothing.
    switch (writeMode) {
    case wmAuto:
        if (newLine) {
            AppendMeisaiLine(book.data, *ds);
            go = true;
        } else {
            go = CanEditMeisaiLine(book.data->Windows(), *ds, &target(), date);
        }
        break;
    case wmAdd:
        AppendMeisaiLine(book.data, *ds);
        go = true;
        break;
    case wmChange:
    case wmNewLine:
        go = CanEditMeisaiLine(book.data->Windows(), *ds, &target(), date);
        break;
    default:
        break;
    }
    if (!go)
        return;
    ds->edit();
    ApplyMeisaiFieldValue(book, *ds, target(), code, setQuantity, setAmount, name, date, monthCode, restoreCalcSum);
    // The write may already have left edit state, so the line is posted only while it is still
    // being edited.
    if (ds->isEditing())
        ds->post();
}

/*
 * Installs the event handlers of the book's data sets. They number new rows, turn the journal's
 * and slips' cells between typed text and stored codes, dates and amounts, keep lines on or before
 * the lock date from changing, and make room for an inserted line. InstallTableEvents runs once
 * per TBookData: it wires row numbering on the tables, chains field wiring onto the Himoku table's
 * and the closing-day query's after-open, and installs the journal (MeisaiClt) and slip
 * (ReceiptClt) handlers, which wire their fields on every open. Refusals go through refuse and
 * Abort or through a thrown Exception. The shared flags bd.BulkEditing and bd.SuspendFieldEvents
 * silence the per-line handlers while the module walks or sets lines itself.
 */
#include "engine/DatModEvents.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QObject>
#include <QScopeGuard>

#include "engine/BookCodes.h"
#include "engine/BookData.h"
#include "engine/EngineWindows.h"
#include "engine/FormatSettings.h"
#include "engine/HimokuCache.h"
#include "engine/MasterCodes.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "engine/MeisaiSave.h"
#include "engine/RecordNumbers.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Abort.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/system/Exception.h"

using namespace Qt::StringLiterals;

namespace {

// A two-digit year, month and day with the weekday, shared by the journal's and the slips' date
// cells.
const QString kDateFormat = QStringLiteral("yy.MM.dd ddd");
const QString kDateMask = QStringLiteral("!99/99/99;1;_");
// The text of a masked date cell with no digits typed; the pay date treats it as empty.
const QString kEmptyMaskText = QStringLiteral("  /  /  ");

void refuse(const TBookData &bd, const QString &text, MsgDlgType type)
{
    // Shown in the windows the book has at that moment, with only an OK button.
    bd.Windows().message(text, type, mbOK);
    Abort();
}

// A whole number typed as such (no sign games beyond a leading minus).
bool readInteger(const QString &text, int &value)
{
    bool ok = false;
    // Trimmed first, so ' 12 ' reads as 12. An empty text or any non-digit leaves ok false.
    value = text.trimmed().toInt(&ok);
    return ok;
}

QDate parseTypedDate(const QString &text)
{
    return StrToDate(text.trimmed());
}

// Indexes a name table and shows the number for a value outside it: values
// reach the book through the free-SQL and bulk pages too.
template<typename Names>
QString nameOrNumber(const Names &names, int index, int value)
{
    // A negative index or one past the table's end shows the stored value itself. For example, a
    // stored 7 with no seventh name shows "7".
    if (index >= 0 && index < int(names.size()))
        return names[std::size_t(index)].toString();
    return QString::number(value);
}

TMeisaiClientDataSet *meisai(TBookData &bd)
{
    return MeisaiState(bd.MeisaiClt);
}

// ---- table events ---------------------------------------------------------

void numberNewRow(TBookData &bd, DataSet &dataSet, const char *keyField)
{
    // With bd.KeepDataNo set, the key is left as given. Otherwise it is filled from GetNewDataNo
    // for the table the event came from.
    if (bd.KeepDataNo)
        return;
    // The cast holds because InstallTableEvents attaches this handler only to Table objects.
    auto &table = static_cast<Table &>(dataSet);
    table.fieldByName(QLatin1String(keyField))
        ->setAsInteger(RecordNumbers::GetNewDataNo(bd.MainDatabase, table.tableName()));
}

// ---- journal field rules ----------------------------------------------------

const THimokuArray *codeListFor(const THimokuCaches &caches, const Field &field, TFrameKind syuSiIdo)
{
    // On an income line KARICODE lists accounts and any other field the income categories. On an
    // expense line KARICODE lists the expense categories and any other field accounts. Every other
    // frame lists all visible categories.
    const bool kari = field.fieldName() == QLatin1String("KARICODE");
    switch (syuSiIdo) {
    case TFrameKind::Income:
        return kari ? &caches.KouzaHimokuArray : &caches.IriHimokuArray;
    case TFrameKind::Expense:
        return kari ? &caches.DeruHimokuArray : &caches.KouzaHimokuArray;
    default:
        return &caches.VisibleHimokuArray;
    }
}

void himokuCodeGetText(TBookData &bd, Field &field, QString &text)
{
    // Looked up in the full list, hidden categories included, so a line using a hidden category
    // still shows its name.
    text = field.isNull() ? QString() : FindHimokuName(field.asInteger(), &bd.book().caches->AllHimokuArray);
}

void himokuCodeSetText(TBookData &bd, Field &field, const QString &text)
{
    DataSet *ds = field.dataSet();
    // Outside edit mode the typed text is dropped without any error.
    if (!ds->isEditing())
        return;
    if (text.trimmed().isEmpty()) {
        field.clear();
        return;
    }
    TMeisaiClientDataSet *state = MeisaiState(ds);
    // A data set with no journal state is treated as a transfer line, so its cells list every
    // visible category.
    const THimokuArray *list = codeListFor(*bd.book().caches, field, state ? state->SyuSiIdo() : TFrameKind::Transfer);
    // A transfer line's own and counterpart accounts are its sides: typed, as
    // chosen from the list, they go to the side they stand for, also after
    // the amount was typed (which placed the sides as they were then).
    auto take = [&field](int code) {
        field.setAsInteger(code);
        if (field.fieldName() == QLatin1String("AiteCode") || field.fieldName() == QLatin1String("SelfCode"))
            SetAiteSelfCode(field, code);
    };
    // What the cell's list holds, for a refusal: a line goes on with no side
    // the user did not choose, and the editor keeps what was typed for a
    // save to stop at.
    const auto listWord = [&bd, list] {
        const THimokuCaches &caches = *bd.book().caches;
        return list == &caches.KouzaHimokuArray                                   ? u"口座"_s
               : list == &caches.DeruHimokuArray || list == &caches.IriHimokuArray ? u"費目"_s
                                                                                   : u"費目・口座"_s;
    };
    int code = 0;
    // Digits count as a code only while code input is on; otherwise the text is looked up as a
    // name.
    if (state && state->CltCodeInput && readInteger(text, code)) {
        // The system's own rows (below 100) are on no list either.
        if (code < 100 || FindHimokuIndex(code, list) < 0)
            throw Exception(u"「%1」というコードの%2はありません。\r%2は一覧にあるコードか名前を入力するか、"
                            "一覧から選んでください。"_s.arg(text.trimmed(), listWord()));
        take(code);
        return;
    }
    // The name must match a category on the cell's list; a negative result means no match.
    code = FindHimokuCodeByName(text, list);
    if (code < 0)
        throw Exception(u"「%1」という名前の%2はありません。\r%2は一覧にある名前をそのとおりに入力するか、"
                        "一覧から選んでください。"_s.arg(text.trimmed(), listWord()));
    take(code);
}

void amountSetText(TBookData &bd, Field &field, const QString &text)
{
    QString typed = text.trimmed();
    // Commas are thousands separators and are dropped, so "1,200" reads as 1200.
    typed.remove(QLatin1Char(','));
    if (typed.isEmpty()) {
        // The in and out amounts of a transfer line are one amount on two
        // sides: an empty cell passed through on the way (Tab, a click on
        // 保存) must not turn the typed side into a 0 on the other.
        const bool sideAmount =
            field.fieldName() == QLatin1String("KariGaku") || field.fieldName() == QLatin1String("KasiGaku");
        // Returns only when the side already holds zero; a side holding an amount is set to zero
        // below.
        if (sideAmount && field.asCurrency().isZero())
            return;
        // An amount left empty is no amount: 0, never an empty field.
        field.setAsCurrency(Currency());
        return;
    }
    // The text may be an expression, since the cell accepts + - * /. The current amount and the
    // book's tax mode go with it to EvalBookAmount.
    field.setAsCurrency(EvalBookAmount(typed, field.asCurrency(), bd.book().values->TaxCalcMode));
}

void recDateSetText(const TBookData &bd, Field &field, const QString &text)
{
    const QDate date = parseTypedDate(text);
    if (!date.isValid())
        refuse(bd, InvalidDateMessage(text), MsgDlgType::Error);
    // A day the book cannot hold is refused here, where what was typed is
    // known, rather than by the field's rule, which knows only the day.
    if (!IsBookDate(date))
        refuse(bd, u"「%1」は入力できません。\r"_s.arg(text.trimmed()) + BookDateRangeMessage(), MsgDlgType::Error);
    field.setAsDate(date);
}

void lockDateValidate(TBookData &bd, Field &field)
{
    // An empty date is left to the other rules.
    if (field.isNull())
        return;
    // Typed, picked or pasted: a date the book cannot hold never gets in.
    if (!IsBookDate(field.asDate()))
        refuse(bd, BookDateRangeMessage(), MsgDlgType::Error);
    const QDate lockDate = bd.book().values->CurLockDate;
    // With no lock date set, only the book's date range applies.
    if (!lockDate.isValid())
        return;
    // The lock date itself is locked. For example, with a lock of 2024/03/31 a line dated
    // 2024/03/31 is refused and one dated 2024/04/01 passes.
    if (field.asDate() <= lockDate)
        refuse(bd, QString::fromUtf16(kLockedDateMessage), MsgDlgType::Information);
}

void zeiAtukaiGetText(Field &field, QString &text, bool)
{
    if (field.isNull()) {
        text.clear();
        return;
    }
    const int value = field.asInteger();
    text = nameOrNumber(ZeiAtukaiMarks, value, value);
}

void meisaiZeiAtukaiSetText(Field &field, const QString &text)
{
    const QString t = text.trimmed();
    // Each of the three stored values accepts its full name, a one-character form or the digit
    // itself; an empty cell stores 0.
    if (t.isEmpty() || t == u"対象外" || t == u"0")
        field.setAsInteger(0);
    else if (t == u"内税" || t == u"内" || t == u"1")
        field.setAsInteger(1);
    else if (t == u"外税" || t == u"外" || t == u"2")
        field.setAsInteger(2);
    else
        throw Exception(u"「%1」は税扱に入力できません。\r税扱は「内税」か「外税」、対象外なら空欄で入力してください。"_s.arg(t));
}

void himokuZeiAtukaiSetText(Field &field, const QString &text)
{
    const QString t = text.trimmed();
    // Text that matches no name or mark leaves the field unchanged and raises nothing, unlike the
    // journal's tax cell.
    for (int i = 0; i < int(ZeiAtukaiNames.size()); ++i) {
        if (ZeiAtukaiNames[std::size_t(i)] == t || ZeiAtukaiMarks[std::size_t(i)] == t) {
            field.setAsInteger(i);
            return;
        }
    }
}

void reservedGetText(Field &field, QString &text, bool)
{
    // An empty RESERVED counts as booked, as everywhere else.
    text = field.asBoolean() ? QStringLiteral("未") : QStringLiteral("済");
}

void reservedSetText(Field &field, const QString &text)
{
    const QString t = text.trimmed();
    // Empty and 0 store false, matching the display, which shows 済 for false or NULL.
    if (t == u"済み" || t == u"済" || t == u"記入済み" || t.isEmpty() || t == u"0")
        field.setAsBoolean(false);
    else if (t == u"未" || t == u"未記入" || t == u"1")
        field.setAsBoolean(true);
    else
        throw Exception(u"「%1」は予約に入力できません。\r予約は「未」か「済」で入力してください。"_s.arg(t));
}

void originGetText(Field &field, QString &text, bool)
{
    static const std::array<QStringView, 4> names{u"収入", u"支出", u"振替", u"予約"};
    if (field.isNull()) {
        text.clear();
        return;
    }
    const int value = field.asInteger();
    // Stored values start at 1. For example, 1 shows the first name, and 0 or 5 shows the number
    // itself.
    text = nameOrNumber(names, value - 1, value);
}

void styleGetText(Field &field, QString &text, bool)
{
    static const std::array<QStringView, 8> names{u"集計表", u"レシート", u"請求書", u"予約",
                                                  u"自動記帳", u"請求支払", u"フリー", u"金券購入"};
    if (field.isNull()) {
        text.clear();
        return;
    }
    const int value = field.asInteger();
    // A stored 8 shows the last of the eight names, and 9 shows "9".
    text = nameOrNumber(names, value - 1, value);
}

// A name cell's text typed while codes are typed: digits read as a code,
// unless a leading ' marks them as a name (taken off).
struct TypedCodeOrName
{
    QString name;
    bool isCode = false;
    int code = 0;
};

TypedCodeOrName readCodeOrName(const QString &text, bool codeInput)
{
    // With code input on, a leading ' marks a name and is removed, and otherwise digits read as a
    // code. With code input off, the text is always a name.
    TypedCodeOrName typed{text};
    if (codeInput && text.startsWith(QLatin1Char('\'')))
        typed.name = text.mid(1);
    else
        typed.isCode = codeInput && readInteger(text, typed.code);
    return typed;
}

void nameSetText(TBookData &bd, TMeisaiClientDataSet &lines, Field &field, const QString &text)
{
    // The flag, reset by the scope guard on every exit including a throw, makes a nested call for
    // the same lines return at once.
    if (lines.CltInNameSetText)
        return;
    lines.CltInNameSetText = true;
    const auto reset = qScopeGuard([&lines] { lines.CltInNameSetText = false; });

    DataSet *ds = field.dataSet();
    const QString fieldName = field.fieldName();
    Table *view = nullptr;
    QString codeName;
    // The field's name picks the lookup table and its code column; any field other than HinmeiName
    // and ShopName is handled as the person cell.
    if (fieldName == QLatin1String("HinmeiName")) {
        view = bd.HinmeiMstTbl2;
        codeName = QStringLiteral("HINMEICODE");
    } else if (fieldName == QLatin1String("ShopName")) {
        view = bd.ShopMstTbl2;
        codeName = QStringLiteral("SHOPCODE");
    } else {
        view = bd.PersonTbl2;
        codeName = QStringLiteral("PERSONCODE");
    }
    Field *codeField = ds->fieldByName(codeName);
    TMeisaiClientDataSet *state = MeisaiState(ds);
    const bool codeInput = state && state->CltCodeInput;
    const TypedCodeOrName typed = readCodeOrName(text, codeInput);
    const QString &name = typed.name;
    const int code = typed.code;
    // A typed -1 is never looked up: it falls through and is stored as a name, with its code found
    // by name.
    if (typed.isCode && code != -1) {
        if (!view->isActive())
            view->open();
        const QVariant found = view->lookup(QStringLiteral("CODE"), code, QStringLiteral("NAME"));
        // A code no row has leaves the cell as it was, and says so: the
        // digits might have been meant as a name.
        if (!found.isValid()) {
            const QString what = view == bd.HinmeiMstTbl2 ? u"品名"_s
                                 : view == bd.ShopMstTbl2 ? u"店名"_s
                                                                     : u"使用者"_s;
            throw Exception(u"「%1」というコードの%2はありません。\r名前として入力するときは、"
                            "先頭に ' を付けてください。"_s.arg(name.trimmed(), what));
        }
        // The found code and its name go through ApplyPickedValue rather than being set here.
        ApplyPickedValue(bd.book(), *ds, *codeField, code, found.toString());
        return;
    }
    field.setAsString(name);
    // The name is stored as typed, and its code is taken by name from the lookup table through
    // MasterNameToCode.
    codeField->setAsInteger(MasterNameToCode(*view, name));
}

// ---- journal data-set events -----------------------------------------------

void meisaiBeforeInsert(TBookData &bd, DataSet &ds)
{
    // Lines inserted during the module's own walks are not given a position here.
    if (bd.BulkEditing)
        return;
    TMeisaiClientDataSet *state = MeisaiState(&ds);
    if (!state)
        return;
    // Lines cannot be inserted by hand into an auto-posting slip.
    if (state->DataStyle() == TInputMode::AutoPosting)
        Abort();
    if (ds.isEmpty()) {
        state->CltNewRecPos = 1;
        return;
    }
    Field *recPos = ds.fieldByName(QStringLiteral("RecPos"));
    ds.disableControls();
    // BulkEditing keeps the edits below from running the after-post and after-scroll handlers and
    // the lock guard.
    bd.BulkEditing = true;
    // The destructor clears the flag and re-enables controls on every exit, the early return at
    // eof and a throw included.
    struct Restore
    {
        TBookData &bd;
        DataSet &ds;
        ~Restore()
        {
            bd.BulkEditing = false;
            ds.enableControls();
        }
    } restore{bd, ds};
    if (ds.eof()) {
        // At the end of the set the new line goes after the last one; for example, a last RecPos
        // of 5 gives 6.
        state->CltNewRecPos = recPos->asInteger() + 1;
        return;
    }
    // Inside the set, the new line takes the current line's position, and the lines from there on
    // move down by one.
    state->CltNewRecPos = recPos->asInteger();
    // Make room: every line from the last back to the current one moves down by one.
    ds.last();
    for (;;) {
        ds.edit();
        recPos->setAsInteger(recPos->asInteger() + 1);
        ds.post();
        if (recPos->asInteger() == state->CltNewRecPos + 1 || ds.recNo() <= 1)
            break;
        ds.prior();
    }
}

void meisaiAfterPost(TBookData &bd, DataSet &ds)
{
    TMeisaiClientDataSet *state = MeisaiState(&ds);
    // Posts made by the journal save or by a bulk walk neither clear the undo point nor mark the
    // book changed.
    if ((state && state->BusyState() == TBusyState::JournalSave) || bd.BulkEditing)
        return;
    if (state)
        state->ClearSavePoint();
    bd.DataChanged = true;
    // After each post or delete by the user, the page's sums are recalculated through its hook.
    if (state && state->Hooks().OnNeedCalcSum)
        state->Hooks().OnNeedCalcSum(ds);
}

void meisaiAfterScroll(TBookData &bd, DataSet &ds)
{
    TMeisaiClientDataSet *state = MeisaiState(&ds);
    // Scrolls made by the save, by bulk walks or while field events are suspended tell the page
    // nothing.
    if (!state || state->BusyState() == TBusyState::JournalSave || bd.SuspendFieldEvents || bd.BulkEditing)
        return;
    if (state->Hooks().OnUncheckAssist)
        state->Hooks().OnUncheckAssist();
    if (state->Hooks().OnAfterScrolled)
        state->Hooks().OnAfterScrolled(ds);
}

void wireMeisaiFields(TBookData &bd, TMeisaiClientDataSet &ds)
{
    auto field = [&ds](const char *name) { return ds.findField(QLatin1String(name)); };
    // Any change forgets the undo point; the line fields also tell the page.
    for (Field *f : ds.fields())
        f->OnChange = [&ds](Field &) { ds.ClearSavePoint(); };
    for (const char *name : {"RECDATE", "KINGAKU", "QUANTITY", "KARICODE", "KASICODE", "RESERVED", "ZEIATUKAI",
                             "SelfCode", "AiteCode", "HinmeiName", "ShopName", "PersonName"}) {
        if (Field *f = field(name))
            f->OnChange = [&bd, &ds](Field &changed) {
                ds.ClearSavePoint();
                // The save point is cleared on every change; only the page's hook is silenced
                // while field events are suspended.
                if (!bd.SuspendFieldEvents && ds.Hooks().OnFieldChange)
                    ds.Hooks().OnFieldChange(changed);
            };
    }
    for (const char *name : {"KariGaku", "KasiGaku"}) {
        if (Field *f = field(name))
            f->OnChange = [&bd, &ds](Field &changed) {
                ds.ClearSavePoint();
                // A change to either side amount is passed to ApplyKariKasiGaku unless field
                // events are suspended.
                if (!bd.SuspendFieldEvents)
                    ApplyKariKasiGaku(bd, changed);
            };
    }
    for (const char *name : {"KARICODE", "KASICODE", "SelfCode", "AiteCode"}) {
        if (Field *f = field(name)) {
            f->OnGetText = [&bd](Field &fld, QString &text, bool) { himokuCodeGetText(bd, fld, text); };
            f->OnSetText = [&bd](Field &fld, const QString &text) { himokuCodeSetText(bd, fld, text); };
            // Any character may be typed, since the cell takes a name as well as digits.
            f->setAnyCharValid();
        }
    }
    for (const char *name : {"KINGAKU", "KariGaku", "KasiGaku"}) {
        if (Field *f = field(name)) {
            f->OnSetText = [&bd](Field &fld, const QString &text) { amountSetText(bd, fld, text); };
            // Only the characters of an amount expression can be typed.
            f->setValidChars(QStringLiteral("0123456789+-.,*/"));
        }
    }
    for (const char *name : {"HinmeiName", "ShopName", "PersonName"}) {
        if (Field *f = field(name))
            f->OnSetText = [&bd, &ds](Field &fld, const QString &text) { nameSetText(bd, ds, fld, text); };
    }
    if (Field *f = field("RECDATE")) {
        f->setDisplayFormat(kDateFormat);
        f->setEditMask(kDateMask);
        f->OnSetText = [&bd](Field &fld, const QString &text) { recDateSetText(bd, fld, text); };
        // recDateSetText checks what was typed. OnValidate then checks the stored date against the
        // range and the lock date, however the date got in.
        f->OnValidate = [&bd](Field &fld) { lockDateValidate(bd, fld); };
    }
    if (Field *f = field("ZEIATUKAI")) {
        f->OnGetText = zeiAtukaiGetText;
        f->OnSetText = meisaiZeiAtukaiSetText;
    }
    if (Field *f = field("RESERVED")) {
        f->setDisplayValues(QStringLiteral("未"), QStringLiteral("済"));
        f->OnGetText = reservedGetText;
        f->OnSetText = reservedSetText;
    }
    if (Field *f = field("ORIGIN"))
        f->OnGetText = originGetText;
    if (Field *f = field("STYLE"))
        f->OnGetText = styleGetText;
}

void installMeisaiEvents(TBookData &bd, TMeisaiClientDataSet &ds)
{
    ds.AfterOpen = [&bd](DataSet &d) {
        auto &m = static_cast<TMeisaiClientDataSet &>(d);
        // The fields are wired again on every open, and the undo point is dropped.
        wireMeisaiFields(bd, m);
        m.ClearSavePoint();
    };
    ds.AfterClose = [](DataSet &d) { static_cast<TMeisaiClientDataSet &>(d).ClearSavePoint(); };
    ds.BeforeInsert = [&bd](DataSet &d) { meisaiBeforeInsert(bd, d); };
    ds.OnNewRecord = [](DataSet &d) { SetNewMeisaiDefaults(d); };
    ds.AfterPost = [&bd](DataSet &d) { meisaiAfterPost(bd, d); };
    // A delete runs the same handler as a post: it marks the change and recalculates the sums.
    ds.AfterDelete = [&bd](DataSet &d) { meisaiAfterPost(bd, d); };
    ds.AfterScroll = [&bd](DataSet &d) { meisaiAfterScroll(bd, d); };
    // A line on or before the lock date is neither changed nor deleted by the
    // user; the module's own walks (bulk editing, the save) pass.
    auto guard = [&bd](DataSet &d) {
        auto &m = static_cast<TMeisaiClientDataSet &>(d);
        // Refuses only a locked line being edited or deleted while the set is idle and no bulk
        // walk is running.
        if (bd.BulkEditing || m.BusyState() != TBusyState::Idle || !m.IsLockedRecord())
            return;
        refuse(bd, QString::fromUtf16(kLockedDateMessage), MsgDlgType::Information);
    };
    ds.BeforeEdit = guard;
    ds.BeforeDelete = guard;
    // A set that is already open will not run AfterOpen for this opening, so its fields are wired
    // now.
    if (ds.isActive())
        wireMeisaiFields(bd, ds);
}

// ---- slip list --------------------------------------------------------------

} // namespace

bool SlipLinesUnlocked(TMeisaiClientDataSet &lines, const QDate &newDate)
{
    // A new date on or before the lock date refuses at once, before any line is looked at.
    if (newDate.isValid() && lines.CltLockDate.isValid() && newDate <= lines.CltLockDate)
        return false;
    if (!lines.isActive() || lines.isEmpty())
        return true;
    // A pending edit is posted first, so the walk sees stored values.
    if (lines.isEditing())
        lines.post();
    const Bookmark mark = lines.bookmark();
    lines.disableControls();
    // The scroll handlers are taken off so that moving through the lines runs no page hooks; they
    // are put back after the walk.
    auto before = std::exchange(lines.BeforeScroll, nullptr);
    auto after = std::exchange(lines.AfterScroll, nullptr);
    bool open = true;
    for (lines.first(); open && !lines.eof(); lines.next())
        open = !lines.IsLockedRecord();
    lines.gotoBookmark(mark);
    lines.BeforeScroll = before;
    lines.AfterScroll = after;
    lines.enableControls();
    return open;
}

namespace {

// Runs body over every line of MeisaiClt with bulk editing set, the current line
// kept. All lines or none: a line that refuses (a locked date) takes the lines
// changed before it back to how they were, so a slip never ends up half moved.
void forEveryLine(TBookData &bd, const std::function<void(DataSet &)> &body)
{
    ClientDataSet *lines = bd.MeisaiClt;
    if (!lines || !lines->isActive() || lines->isEmpty())
        return;
    lines->checkBrowseMode();
    const auto mark = lines->bookmark();
    // A slip with a line on or before the lock date keeps its header: bulk
    // editing passes the per-line guard, so the lines are looked at first.
    if (auto *journal = dynamic_cast<TMeisaiClientDataSet *>(lines); journal && !SlipLinesUnlocked(*journal))
        refuse(bd, QString::fromUtf16(kLockedDateMessage), MsgDlgType::Information);
    // The save point the catch block rolls the lines back to if the body throws on any line.
    const int before = lines->savePoint();
    const bool wasBulk = bd.BulkEditing;
    bd.BulkEditing = true;
    lines->disableControls();
    try {
        for (lines->first(); !lines->eof(); lines->next()) {
            lines->edit();
            body(*lines);
            lines->post();
        }
    } catch (...) {
        // cancel drops the failing line's pending edit, and restoring the save point undoes the
        // lines posted before it. The exception is then passed on to the caller.
        lines->cancel();
        lines->setSavePoint(before);
        lines->gotoBookmark(mark);
        lines->enableControls();
        bd.BulkEditing = wasBulk;
        throw;
    }
    lines->gotoBookmark(mark);
    lines->enableControls();
    bd.BulkEditing = wasBulk;
}

void receiptRecDateSetText(TBookData &bd, Field &field, const QString &text)
{
    // The header's date is checked and set first, so a refused date never reaches the lines.
    recDateSetText(bd, field, text);
    const QDate date = field.asDate();
    // Each line then takes the same date, all lines or none.
    forEveryLine(bd, [&date](DataSet &line) { line.fieldByName(QStringLiteral("RECDATE"))->setAsDate(date); });
}

void receiptPayDateSetText(TBookData &bd, Field &field, const QString &text)
{
    // An empty mask or a blank text clears the pay date.
    if (text == kEmptyMaskText || text.trimmed().isEmpty()) {
        field.clear();
    } else {
        const QDate date = parseTypedDate(text);
        if (!date.isValid())
            refuse(bd, InvalidDateMessage(text), MsgDlgType::Error);
        field.setAsDate(date);
    }
    ClientDataSet *lines = bd.MeisaiClt;
    if (lines && lines->isActive() && !lines->isEmpty()) {
        // The save gives the slip's month code again for a line marked -2.
        lines->edit();
        // Only the current line is marked.
        lines->fieldByName(QStringLiteral("LOOKUPNO"))->setAsInteger(-2);
        lines->post();
    }
}

void receiptShopNameSetText(TBookData &bd, Field &field, const QString &text)
{
    DataSet *slip = field.dataSet();
    Table &shops = *bd.ShopMstTbl;
    if (!shops.isActive())
        shops.open();
    Field *shopCode = slip->fieldByName(QStringLiteral("ShopCode"));
    TMeisaiClientDataSet *state = meisai(bd);
    const bool codeInput = state && state->CltCodeInput;
    const TypedCodeOrName typed = readCodeOrName(text, codeInput);
    const QString &name = typed.name;
    const int code = typed.code;
    // A code found with a non-empty name sets both fields. Any other code clears them to 0 and
    // empty without refusing, unlike the journal's name cells.
    if (typed.isCode) {
        const QVariant found = shops.lookup(QStringLiteral("CODE"), code, QStringLiteral("NAME"));
        if (found.isValid() && !found.toString().isEmpty()) {
            shopCode->setAsInteger(code);
            field.setAsString(found.toString());
        } else {
            shopCode->setAsInteger(0);
            field.setAsString(QString());
        }
    } else {
        field.setAsString(name);
        shopCode->setAsInteger(MasterNameToCode(shops, name));
    }
    const int newCode = shopCode->asInteger();
    const QString newName = field.asString();
    // The lines take the resolved code and name, not the typed text.
    forEveryLine(bd, [newCode, newName](DataSet &line) {
        line.fieldByName(QStringLiteral("SHOPCODE"))->setAsInteger(newCode);
        line.fieldByName(QStringLiteral("ShopName"))->setAsString(newName);
    });
}

void receiptCreditSetText(TBookData &bd, TMeisaiClientDataSet &slips, Field &field, const QString &text)
{
    if (slips.CltInCreditSetText)
        return;
    slips.CltInCreditSetText = true;
    const auto reset = qScopeGuard([&slips] { slips.CltInCreditSetText = false; });

    TMeisaiClientDataSet *state = meisai(bd);
    const TFrameKind syuSiIdo = state ? state->SyuSiIdo() : TFrameKind::None;
    const TInputMode style = state ? state->DataStyle() : TInputMode::None;
    int code = -1;
    const THimokuCaches &caches = *bd.book().caches;
    // Empty text leaves code at -1. Digits read as a code, and any other text is looked up by name
    // among the visible categories.
    if (!text.trimmed().isEmpty() && !readInteger(text, code))
        code = FindHimokuCodeByName(text.trimmed(), &caches.VisibleHimokuArray);
    // Only an account with a code of 100 or more passes. For example, 50, or the code of an
    // expense category, is turned down.
    bool accepted = code > 99 && FindHimokuIndex(code, &caches.KouzaHimokuArray) >= 0;
    if (accepted) {
        THimokuData data;
        FindHimokuData(code, &caches.KouzaHimokuArray, data);
        if (field.fieldName() == QLatin1String("CreditCode")) {
            // In the CreditCode cell the account's kind has to fit the slip: a credit account on
            // an expense line or a transfer bill, and a voucher account on a voucher slip.
            if (syuSiIdo == TFrameKind::Expense && data.Bu2 != TAccountKind::Credit)
                accepted = false;
            if (syuSiIdo == TFrameKind::Transfer && style == TInputMode::Bill && data.Bu2 != TAccountKind::Credit)
                accepted = false;
            if (style == TInputMode::Voucher && data.Bu2 != TAccountKind::Voucher)
                accepted = false;
        } else {
            // Any other cell, PayKouza among them, may not name the account that the credit cell
            // holds.
            const Field *credit = field.dataSet()->findField(QStringLiteral("CreditCode"));
            if (credit && !credit->isNull() && credit->asInteger() == code)
                accepted = false;
        }
    }
    if (accepted) {
        TMeisaiClientDataSet *slip = MeisaiState(field.dataSet());
        // The slip's OnChooseCode hook sets the field when there is one; otherwise the code is set
        // directly.
        if (slip && slip->Hooks().OnChooseCode)
            slip->Hooks().OnChooseCode(field, code);
        else
            field.setAsInteger(code);
        return;
    }
    // A rejected entry clears the field without error, and the first line is touched only when
    // there was a value to clear.
    if (!field.isNull()) {
        field.clear();
        TouchMeisaiFirstLine(bd.book());
    }
}

void wireReceiptFields(TBookData &bd, TMeisaiClientDataSet &ds)
{
    auto field = [&ds](const char *name) { return ds.findField(QLatin1String(name)); };
    if (Field *f = field("RecDate")) {
        f->setDisplayFormat(kDateFormat);
        f->setEditMask(kDateMask);
        f->OnSetText = [&bd](Field &fld, const QString &text) { receiptRecDateSetText(bd, fld, text); };
        f->OnValidate = [&bd](Field &fld) { lockDateValidate(bd, fld); };
    }
    if (Field *f = field("PayDate")) {
        f->setDisplayFormat(kDateFormat);
        f->setEditMask(kDateMask);
        f->OnSetText = [&bd](Field &fld, const QString &text) { receiptPayDateSetText(bd, fld, text); };
        f->OnValidate = [&bd](Field &fld) { lockDateValidate(bd, fld); };
    }
    if (Field *f = field("ShopName"))
        f->OnSetText = [&bd](Field &fld, const QString &text) { receiptShopNameSetText(bd, fld, text); };
    if (Field *f = field("RECEIPTNO"))
        f->OnGetText = [](Field &fld, QString &text, bool) {
            // Slip numbers of 0 or below, such as a new slip's -1, show as empty.
            text = fld.asInteger() > 0 ? QString::number(fld.asInteger()) : QString();
        };
    for (const char *name : {"CreditCode", "PayKouza"}) {
        if (Field *f = field(name)) {
            f->OnGetText = [&bd](Field &fld, QString &text, bool) { himokuCodeGetText(bd, fld, text); };
            f->OnSetText = [&bd, &ds](Field &fld, const QString &text) { receiptCreditSetText(bd, ds, fld, text); };
            f->setAnyCharValid();
        }
    }
    for (const char *name : {"KINGAKU", "KariGaku", "KasiGaku"}) {
        if (Field *f = field(name))
            f->setValidChars(QStringLiteral("0123456789+-.,*/"));
    }
}

void installReceiptEvents(TBookData &bd, TMeisaiClientDataSet &ds)
{
    ds.CltCheckPayDate = true;
    ds.AfterOpen = [&bd](DataSet &d) { wireReceiptFields(bd, static_cast<TMeisaiClientDataSet &>(d)); };
    ds.BeforeScroll = [&bd](DataSet &) {
        TMeisaiClientDataSet *lines = MeisaiState(bd.MeisaiClt);
        if (lines && lines->BusyState() == TBusyState::JournalSave)
            return;
        // Before the slip moves, pending journal changes are written, and a failed write aborts
        // the scroll. Nothing is written while the journal save itself is running.
        if (!ApplyMeisaiUpdates(bd.book()))
            Abort();
    };
    ds.AfterScroll = [](DataSet &d) {
        auto &slip = static_cast<TMeisaiClientDataSet &>(d);
        if (slip.Hooks().OnAfterScrolled)
            slip.Hooks().OnAfterScrolled(d);
    };
    ds.OnNewRecord = [&bd](DataSet &d) {
        // A new slip starts with -1 in both number fields. On a receipt page, its date follows the
        // journal's current date.
        d.fieldByName(QStringLiteral("RECEIPTNO"))->setAsInteger(-1);
        d.fieldByName(QStringLiteral("LookupNo"))->setAsInteger(-1);
        TMeisaiClientDataSet *lines = MeisaiState(bd.MeisaiClt);
        if (lines && lines->DataStyle() == TInputMode::Receipt && lines->CltDate.isValid())
            d.fieldByName(QStringLiteral("RecDate"))->setAsDate(lines->CltDate);
    };
    // Any slip post or delete marks the book changed.
    ds.AfterPost = [&bd](DataSet &) { bd.DataChanged = true; };
    ds.AfterDelete = [&bd](DataSet &) { bd.DataChanged = true; };
    if (ds.isActive())
        wireReceiptFields(bd, ds);
}

// ---- closing-day query --------------------------------------------------------

void wireSimebiFields(DataSet &ds)
{
    if (Field *f = ds.findField(QStringLiteral("SIMEBI"))) {
        f->OnGetText = [](Field &fld, QString &text, bool) {
            if (fld.isNull()) {
                text.clear();
                return;
            }
            const int v = fld.asInteger();
            // Stored 0 and 31 both read 月末, and -1 reads なし; 月末 is written back as 31.
            text = v == 0 || v == 31 ? QStringLiteral("月末") : v == -1 ? QStringLiteral("なし") : QString::number(v);
        };
        f->OnSetText = [](Field &fld, const QString &text) {
            const QString t = text.trimmed();
            if (t == u"月末")
                fld.setAsInteger(31);
            else if (t == u"なし")
                fld.setAsInteger(-1);
            else {
                bool ok = false;
                const int v = t.toInt(&ok);
                // Text that is not a whole number is refused; any number is stored as typed.
                if (!ok)
                    throw EConvertError(QStringLiteral("「%1」は締め日に入力できません。"
                                                       "締め日は日にちの数か「月末」「なし」で入力してください。")
                                            .arg(t));
                fld.setAsInteger(v);
            }
        };
    }
    if (Field *f = ds.findField(QStringLiteral("SIMESHIFT"))) {
        f->OnGetText = [](Field &fld, QString &text, bool) {
            if (fld.isNull()) {
                text.clear();
                return;
            }
            const int v = fld.asInteger();
            text = v == 0 ? QStringLiteral("そのまま") : v == -1 ? QStringLiteral("一ヶ月前") : QStringLiteral("一ヶ月後");
        };
        f->OnSetText = [](Field &fld, const QString &text) {
            const QString t = text.trimmed();
            // Any text other than the two names stores 1.
            fld.setAsInteger(t == u"そのまま" ? 0 : t == u"一ヶ月前" ? -1 : 1);
        };
    }
    if (Field *f = ds.findField(QStringLiteral("SIMEHOLIDAYSHIFT"))) {
        f->OnGetText = [](Field &fld, QString &text, bool) {
            // The stored value indexes the names directly.
            text = fld.isNull() ? QString() : nameOrNumber(HolidayShiftNames, fld.asInteger(), fld.asInteger());
        };
        f->OnSetText = [](Field &fld, const QString &text) {
            // Text that matches no name stores 0.
            int value = 0;
            for (int i = 0; i < int(HolidayShiftNames.size()); ++i)
                if (HolidayShiftNames[std::size_t(i)] == text.trimmed())
                    value = i;
            fld.setAsInteger(value);
        };
    }
    if (Field *f = ds.findField(QStringLiteral("SIMEADDDAY"))) {
        f->OnGetText = [](Field &fld, QString &text, bool) {
            // The names are offset by one: a stored -1 shows the first name and 0 the second.
            text = fld.isNull() ? QString() : nameOrNumber(SimeAddDayNames, fld.asInteger() + 1, fld.asInteger());
        };
        f->OnSetText = [](Field &fld, const QString &text) {
            int value = 0;
            for (int i = 0; i < int(SimeAddDayNames.size()); ++i)
                if (SimeAddDayNames[std::size_t(i)] == text.trimmed())
                    value = i - 1;
            fld.setAsInteger(value);
        };
    }
}

// Runs extra after whatever the data set did after opening already.
void chainAfterOpen(DataSet &ds, const std::function<void(DataSet &)> &extra)
{
    // The handler already set is kept and run first, then extra.
    auto previous = ds.AfterOpen;
    ds.AfterOpen = [previous, extra](DataSet &d) {
        if (previous)
            previous(d);
        extra(d);
    };
    // A data set that is already open gets extra now, since its AfterOpen has already run.
    if (ds.isActive())
        extra(ds);
}

} // namespace

void InstallTableEvents(TBookData &bd)
{
    // Installing twice would chain the after-open rules twice.
    if (bd.EventsInstalled)
        return;
    bd.EventsInstalled = true;

    // These tables number new rows in DATANO; a table the book lacks is skipped.
    for (Table *t : {bd.ZeiLstTbl, bd.HinmeiLstTbl, bd.ShopLstTbl, bd.MasterTbl, bd.YosanTbl, bd.MemoTbl,
                     bd.DayMstTbl, bd.SimebiListTbl}) {
        if (t)
            t->OnNewRecord = [&bd](DataSet &ds) { numberNewRow(bd, ds, "DATANO"); };
    }
    for (Table *t : {bd.HinmeiMstTbl, bd.PersonTbl, bd.ShopMstTbl, bd.HimokuTbl, bd.NumberTbl, bd.HinmeiMstTbl2,
                     bd.ShopMstTbl2, bd.PersonTbl2, bd.HimokuTbl2}) {
        // These number new rows in CODE, also taken from GetNewDataNo.
        if (t)
            t->OnNewRecord = [&bd](DataSet &ds) { numberNewRow(bd, ds, "CODE"); };
    }
    if (bd.HimokuTbl)
        chainAfterOpen(*bd.HimokuTbl, [](DataSet &ds) {
            // The Himoku tax cell shows the journal's marks but reads text with the lenient
            // reader, which never refuses.
            if (Field *f = ds.findField(QStringLiteral("ZEIATUKAI"))) {
                f->OnGetText = zeiAtukaiGetText;
                f->OnSetText = himokuZeiAtukaiSetText;
            }
        });
    if (bd.PageSimebiSql)
        chainAfterOpen(*bd.PageSimebiSql, wireSimebiFields);

    if (bd.MeisaiClt) {
        installMeisaiEvents(bd, *bd.MeisaiClt);
        // A row the apply could not write is put to the user, in the windows
        // the book has at that moment.
        bd.MeisaiClt->OnReconcileError = [&bd](ClientDataSet &ds, UpdateKind kind, const ReconcileError &error) {
            // The apply's choice for the row comes from the user's answer.
            return bd.Windows().askReconcile(ds, kind, error);
        };
    }
    if (bd.ReceiptClt)
        installReceiptEvents(bd, *bd.ReceiptClt);
    if (TMeisaiClientDataSet *copy = bd.CopyClt) {
        // The copy set is given no input mode or frame kind, and is created through createDataSet
        // when not open.
        copy->SetDataStyle(TInputMode::None);
        copy->SetSyuSiIdo(TFrameKind::None);
        if (!copy->isActive())
            copy->createDataSet();
    }
}

TMeisaiClientDataSet *MeisaiClt(TBookData &bd) { return bd.MeisaiClt; }
TMeisaiClientDataSet *ReceiptClt(TBookData &bd) { return bd.ReceiptClt; }
TMeisaiClientDataSet *CopyClt(TBookData &bd) { return bd.CopyClt; }

void CopyLockDate(TBookData &bd, const QDate &lockDate)
{
    // Each set that exists gets the same lock date; SlipLinesUnlocked and IsLockedRecord compare
    // against these copies.
    if (auto *m = MeisaiClt(bd))
        m->CltLockDate = lockDate;
    if (auto *r = ReceiptClt(bd))
        r->CltLockDate = lockDate;
}

void SetMeisaiDefaults(DataSet &ds)
{
    auto set = [&ds](const char *name, const QVariant &value) {
        if (Field *f = ds.findField(QLatin1String(name)))
            f->setValue(value);
    };
    set("GYONO", 0);
    // These start NULL, the codes and the amount included; the other counts start at 0 and the
    // quantity at 1.
    for (const char *name : {"RECDATE", "KINGAKU", "KARISIDE", "KARICODE", "KASICODE"})
        set(name, QVariant());
    set("HINMEICODE", 0);
    set("SHOPCODE", 0);
    set("PERSONCODE", 0);
    set("QUANTITY", 1.0);
    set("ZEIATUKAI", 0);
    set("RECEIPTNO", 0);
    set("LOOKUPNO", 0);
    set("RECKIND", 1);
    set("STYLE", numberOf(TInputMode::Table));
    set("ORIGIN", numberOf(TFrameKind::Transfer));
    set("RESERVED", false);
}

void SetHimokuDefaults(DataSet &ds, int bunrui)
{
    auto set = [&ds](const char *name, const QVariant &value) {
        if (Field *f = ds.findField(QLatin1String(name)))
            f->setValue(value);
    };
    set("POS", 50);
    set("NAME", QVariant());
    set("MEMO", QVariant());
    set("BUNRUI", 3);
    set("SYOKIZAN", QVariant::fromValue(Currency()));
    set("SIMEBI", 31);
    set("SIMEHOLIDAYSHIFT", 0);
    set("CYCLE", 0);
    set("FURIKOMIBI", 31);
    set("HOLIDAYSHIFT", 0);
    set("VISIBLE", true);
    set("SYSTEM", false);
    set("STARTDATE", QDate::currentDate());
    set("TOKUBETU", false);
    set("AITECODE", 100);
    set("SIMEHISTROY", false);
    set("SIMESHIFT", 0);
    set("SIMEADDDAY", 0);
    set("OTHERCODE", 0);
    set("ZEIATUKAI", 0);
    set("YOSANWARN", true);
    // A given class replaces the default 3, and any class other than cash gets -1 for the transfer
    // day and the cycle. The expense class is tax-included and every other class is not taxed.
    // With bunrui 0 the defaults above stand.
    if (bunrui != 0) {
        set("BUNRUI", bunrui);
        if (bunrui != CashClassCode) {
            set("FURIKOMIBI", -1);
            set("CYCLE", -1);
        }
        set("ZEIATUKAI", numberOf(bunrui == ExpenseClassCode ? TTaxTreatment::Included : TTaxTreatment::NotTaxed));
    }
}

QDate FirstBookDate()
{
    return QDate(1980, 1, 1);
}

QDate LastBookDate()
{
    return QDate(2079, 12, 31);
}

bool IsBookDate(const QDate &date)
{
    // Both ends are included, and an invalid date fails too, so callers need not check isValid
    // first.
    return date.isValid() && date >= FirstBookDate() && date <= LastBookDate();
}

QString BookDateRangeMessage()
{
    return DateRangeMessage(FirstBookDate(), LastBookDate());
}

QString DateRangeMessage(const QDate &first, const QDate &last)
{
    const QString format = QStringLiteral("yyyy/MM/dd");
    return QStringLiteral("日付は %1 から %2 までの範囲で入力してください。")
        .arg(first.toString(format), last.toString(format));
}

QString InvalidDateMessage(const QString &typed, const QDate &first, const QDate &last)
{
    const QString format = QStringLiteral("yyyy/MM/dd");
    return QString::fromUtf16(kInvalidDateMessage)
        + QStringLiteral("「%1」は日付として読めません（%2 から %3 までの日付を入れてください）。")
              .arg(typed.trimmed(), (first.isValid() ? first : FirstBookDate()).toString(format),
                   (last.isValid() ? last : LastBookDate()).toString(format));
}

QString LockedDayMessage(const QDate &lockDate)
{
    // The lock date is added to the common lock text in yyyy/MM/dd form.
    return QString::fromUtf16(kLockedDateMessage) + QStringLiteral("\r（%1 までの日付はロックされています。）")
                                                        .arg(lockDate.toString(QStringLiteral("yyyy/MM/dd")));
}

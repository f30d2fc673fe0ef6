#pragma once

#include <cstdint>

// The codes the book stores in its journal lines, and the small codes the
// journal pages and their selector pass around with them. Their numbers are
// the book's file format (STYLE and ORIGIN of every line) or are compared with
// stored numbers, so none of them is ever renumbered; tests pin each one.

// Which journal page a line was made on (its ORIGIN), and which page side a
// page, the slip list or the selector works for. The page side is also the
// category group (BUNRUI) of the page's categories. Reserve and AutoPosting
// are origins only: the scheduled-entry page books its lines as Reserve, the
// booking of fallen-due automatic lines as AutoPosting; no page has them as
// its side. None is what a journal data set is left with when no page holds it.
enum class TFrameKind : uint8_t {
    None = 0,
    Income = 1,
    Expense = 2,
    Transfer = 3,
    Reserve = 4,
    AutoPosting = 5,
};

// How a line was entered (its STYLE). Table, Receipt, Bill, Free and Voucher
// are also the input modes of a journal page, and a page gives new lines its
// mode as STYLE. Scheduled lines come from a scheduled-entry card,
// AutoPosting lines from the booking of fallen-due automatic entries, and a
// BillPayment line is the automatic withdrawal a card bill writes for its
// payment day.
enum class TInputMode : uint8_t {
    None = 0,
    Table = 1,
    Receipt = 2,
    Bill = 3,
    Scheduled = 4,
    AutoPosting = 5,
    BillPayment = 6,
    Free = 7,
    Voucher = 8,
};

// What the selector beside a journal page shows for the column being edited,
// and what a column's tool button opens. MonthTable and SlipList are the
// page's own left panels, not lists of the selector; the date kinds show a
// month calendar. The calendar kinds differ in the period they show: SlipDate
// the period of the page's category, SlipLineDate (and its twin, which no
// column uses today) that of the slip's card in a bill, PayDate a plain month.
enum class TSelectorKind : uint8_t {
    None = 0,
    MonthTable = 1,
    SlipList = 2,
    SlipDate = 3,
    LineDate = 4,
    SlipLineDate = 5,
    SlipLineDateTwin = 6,
    Category = 7,
    Item = 9,
    Shop = 10,
    ReceiptShop = 11, // the shops of the receipt-input category 13
    Person = 12,
    OtherAccount = 13,
    Account = 14,
    AllCategories = 15,
    NonIncome = 16,
    NonExpense = 17,
    TaxTreatment = 18,
    CreditCard = 19,
    PayDate = 20,
    PayAccount = 21, // the other accounts, as a bill's paying account
    Reserved = 22,
    Voucher = 23,
};

// What the journal data set is busy with, so that its row and field events
// leave alone what the work in progress writes.
enum class TBusyState : uint8_t {
    Idle = 0,
    NewLineDefaults = 1,
    JournalSave = 2,
};

// Which way a passbook line moves the register's balance. None is the
// opening line, or (for the net worth) a line between two income or expense
// categories; Neither a line with both sides or no side in the register.
enum class TRegisterDirection : uint8_t {
    None = 0,
    In = 1,
    Out = 2,
    Neither = 3,
};

// The kind of a category (THimokuData::Kind): what its class group makes of
// it for the pages. None is what the lookups give for a missing or hidden
// code and for the three group rows.
enum class THimokuKind : uint8_t {
    None = 0,
    Income = 1,
    Expense = 2,
    Account = 3, // an asset or a liability
};

// The class group of a category's class (Bu1 of its BUNRUI, the rows of
// Bunrui1Table). None is the unused class 0.
enum class TClassGroup : uint8_t {
    None = 0,
    Income = 1,
    Expense = 2,
    Asset = 3,
    Liability = 4,
};

// The account kind of a category's class (Bu2 of its BUNRUI, the rows of
// Bunrui2Table): several classes share one kind (bank and postal savings are
// both deposits), and the pages treat a kind alike.
enum class TAccountKind : uint8_t {
    None = 0,
    Income = 1,
    Expense = 2,
    Cash = 3,             // 現金
    Deposit = 4,          // 預貯金
    Voucher = 5,          // 金券
    Credit = 6,           // クレジット
    Cheque = 7,           // 小切手
    Investment = 8,       // 投資
    Borrowing = 9,        // 借入れ
    Lending = 10,         // 貸付け
    SuspensePayment = 11, // 仮払い
    SuspenseReceipt = 12, // 仮受け
    IncomeReserve = 13,   // 収入引当
    ExpenseReserve = 14,  // 支出引当
    OtherAsset = 15,      // その他資産
    OtherLiability = 16,  // その他負債
};

// How tax stands in an amount (ZEIATUKAI of a line, an item or a category;
// the rows of ZeiAtukaiNames). Unspecified leaves it to the line's category.
enum class TTaxTreatment : uint8_t {
    NotTaxed = 0,    // 対象外
    Included = 1,    // 内税
    Excluded = 2,    // 外税
    Unspecified = 3, // 無指定
};

// How a closing or payment date that falls on a holiday moves (HOLIDAYSHIFT
// and SIMEHOLIDAYSHIFT of a category, the rows of HolidayShiftNames). The
// weekend rules take Saturdays as holidays too.
enum class THolidayShift : uint8_t {
    None = 0,                  // 指定日どおり
    BeforeHoliday = 1,         // 日曜祝日の前
    AfterHoliday = 2,          // 日曜祝日の後
    BeforeWeekendHoliday = 3,  // 土日曜祝日の前
    AfterWeekendHoliday = 4,   // 土日曜祝日の後
};

// The stored numbers read back; a number that names no value stays as it is
// (the callers compare it with the named values only).
constexpr TFrameKind frameKindOf(int number) { return TFrameKind(uint8_t(number)); }
constexpr TInputMode inputModeOf(int number) { return TInputMode(uint8_t(number)); }
constexpr TSelectorKind selectorKindOf(int number) { return TSelectorKind(uint8_t(number)); }
constexpr THimokuKind himokuKindOf(int number) { return THimokuKind(uint8_t(number)); }
constexpr TClassGroup classGroupOf(int number) { return TClassGroup(uint8_t(number)); }
constexpr TAccountKind accountKindOf(int number) { return TAccountKind(uint8_t(number)); }
constexpr TTaxTreatment taxTreatmentOf(int number) { return TTaxTreatment(uint8_t(number)); }
constexpr THolidayShift holidayShiftOf(int number) { return THolidayShift(uint8_t(number)); }
constexpr int numberOf(TFrameKind kind) { return int(kind); }
constexpr int numberOf(TInputMode mode) { return int(mode); }
constexpr int numberOf(TSelectorKind kind) { return int(kind); }
constexpr int numberOf(TBusyState state) { return int(state); }
constexpr int numberOf(TRegisterDirection direction) { return int(direction); }
constexpr int numberOf(THimokuKind kind) { return int(kind); }
constexpr int numberOf(TClassGroup group) { return int(group); }
constexpr int numberOf(TAccountKind kind) { return int(kind); }
constexpr int numberOf(TTaxTreatment treatment) { return int(treatment); }
constexpr int numberOf(THolidayShift shift) { return int(shift); }

// Income and expense classes are counted by period; asset and liability
// classes carry a balance.
constexpr bool isIncomeOrExpense(TClassGroup group)
{
    return group == TClassGroup::Income || group == TClassGroup::Expense;
}
constexpr bool isBalanceGroup(TClassGroup group)
{
    return group == TClassGroup::Asset || group == TClassGroup::Liability;
}

// A category's kind follows its class group: assets and liabilities are both accounts.
constexpr THimokuKind himokuKindOf(TClassGroup group)
{
    return group >= TClassGroup::Asset ? THimokuKind::Account : himokuKindOf(numberOf(group));
}

// The slip modes keep their lines by slip in the slip list; the table mode by cell.
constexpr bool isSlipMode(TInputMode mode) { return mode != TInputMode::Table; }

// Lines a page in table mode shows but does not own: receipts, bills, free
// slips and voucher purchases are edited only in their own mode.
constexpr bool isSlipOnlyStyle(TInputMode style)
{
    return style == TInputMode::Receipt || style == TInputMode::Bill || style == TInputMode::Free
        || style == TInputMode::Voucher;
}

// The slips booked against the slip's own card, voucher or account (the
// side a line takes it on is its KARISIDE): bills and voucher purchases.
constexpr bool isCreditSlip(TInputMode style) { return style == TInputMode::Bill || style == TInputMode::Voucher; }

// The kinds that choose a date in a month calendar rather than from a list.
constexpr bool isCalendarKind(TSelectorKind kind)
{
    return (kind >= TSelectorKind::SlipDate && kind <= TSelectorKind::SlipLineDateTwin)
        || kind == TSelectorKind::PayDate;
}

// The kinds whose column button opens a list or a calendar in the selector,
// not one of the page's own left panels.
constexpr bool isChoiceListKind(TSelectorKind kind) { return kind >= TSelectorKind::SlipDate; }

// The item and shop kinds, whose choices have sub-lists and a choice menu.
constexpr bool isItemOrShopKind(TSelectorKind kind)
{
    return kind == TSelectorKind::Item || kind == TSelectorKind::Shop || kind == TSelectorKind::ReceiptShop;
}

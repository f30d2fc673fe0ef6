#pragma once

#include <cstdint>

#include <QColor>
#include <QFont>
#include <QString>

#include "platform/db/Currency.h"

class TEngineWindows;

// Small stateless routines shared by the data layer, the pages and the dialogs:
// rounding, amount text and one-operator amount expressions, LIKE operands and
// pattern escapes, folders and file operations, colours.

// ---- numbers, amounts, texts ----

// Trunc(x + 0.5) for x >= 0, Trunc(x - 0.5) below.
int64_t RoundHalfAway(double x);
// An amount rounded to the book's currency decimals (Formats().currencyDecimals)
// by the book's rounding mode (TProgramValues::TaxCalcMode): 0 half away from
// zero, 1 toward zero, 2 up (away from zero); another value rounds as 0. Every
// computed amount passes through here.
Currency RoundAmount(Currency amount, int taxCalcMode);
// The amount with thousands separators, the current currency decimals and the
// (empty) currency symbol: "1,234", "-5,000", "12.50".
QString KingakuToStr(Currency amount);

// Position of the operator of an amount expression: the first "*"; else the
// first "/"; else the earlier of the first "+" and the first "-". -1 for none.
int FindFirstOperator(const QString &text);
// The largest amount a typed amount or its result may be, either sign: fourteen
// whole digits, so that sums of many such amounts still fit the book's money.
inline constexpr int64_t kAmountLimit = 99'999'999'999'999;
// The most digits an amount may have, its whole part and its decimals
// together: every such amount is kept by the book as exactly that amount.
inline constexpr int kAmountDigits = 15;
// The most decimals an amount may have: what the program's money keeps
// (Currency::Scale). A typed amount of more is refused, never rounded.
inline constexpr int kAmountDecimals = 4;
static_assert(Currency::Scale == 10'000, "an amount keeps kAmountDecimals decimals");
// The one rule every road that takes an amount states, from the values
// above: "整数部が 14 桁（±99,999,999,999,999）まで、小数点以下は 4 桁まで、
// 整数部と小数部を合わせて 15 桁まで".
QString AmountRule();
// The refusal of an amount beyond kAmountLimit, with the rule.
QString AmountTooLargeMessage();
// The refusal of an amount of more than kAmountDigits digits, with the rule.
QString AmountNotKeptMessage();
// The refusal of an amount of more than kAmountDecimals decimals, with the rule.
QString AmountDecimalsMessage();
// The refusal of a text that is no number written where an amount is kept, with the rule.
QString AmountNotANumberMessage();
// Whether a stored amount is one a book can hold: a finite number within
// kAmountLimit either way (its decimals below the next whole unit).
bool IsAmountInRange(double amount);
// Whether an amount has at most kAmountDigits digits, the whole part's and
// the decimals' together (leading and trailing zeros are no digits of it).
bool IsAmountWithinDigits(Currency amount);
// Why the amount cannot be taken (AmountTooLargeMessage or
// AmountNotKeptMessage); empty when it can.
QString AmountRefusal(Currency amount);
// Why an amount as a book stores it (a number, read back as the program
// reads it: Currency::fromDouble) breaks the rule: AmountTooLargeMessage,
// AmountNotKeptMessage or, for a number of more decimals than an amount
// keeps, AmountDecimalsMessage; empty when it keeps it.
QString StoredAmountRefusal(double stored);
// Why a plain number typed as an amount ("1,234.5", "-12") breaks the rule,
// as AmountRefusal says it, AmountDecimalsMessage for more decimals than an
// amount keeps; empty when it keeps it, and for a text that is no such
// number, which the caller refuses in its own words.
QString PlainAmountRefusal(const QString &text);
// Whether a text that is no amount is a plain number past kAmountLimit (more
// whole digits than an amount holds): such a text is refused with the range,
// not as unreadable.
bool IsNumberPastAmountLimit(const QString &text);
// An amount typed as a number or as number-operator-number. A leading operator
// works on `current` ("*2" doubles it, "+500" adds 500); a leading sign followed
// by an expression belongs to the first number ("-100+50" is -50). "*" and "/"
// round to four decimals, halves to even. Throws Exception "式が正しくありません。"
// for a text that is no such expression (a second operator, a letter, an empty
// operand), AmountDecimalsMessage() for a number of more than kAmountDecimals
// decimals, AmountTooLargeMessage() for a number or result beyond kAmountLimit,
// AmountNotKeptMessage() for a result of more than kAmountDigits digits
// and "0で除算できません。" for a division by 0.
Currency EvalAmountText(const QString &text, Currency current);
// How many decimals the book's amounts hold (Formats().currencyDecimals):
// "この家計簿の金額は小数点以下 0 桁までです。"; the clause without its full
// stop, for a message that puts it in parentheses.
QString BookDecimalsRule();
QString BookDecimalsClause();
// The refusal of a number typed with more decimals than the book's currency
// holds, naming what was typed: "1.5：" and BookDecimalsRule().
QString BookDecimalsMessage(const QString &typed);
// Whether an amount has more decimals than the book's currency holds.
bool IsPastBookDecimals(Currency amount);
// Why a plain number typed as one of the book's amounts ("1,234.5") cannot be
// taken: as PlainAmountRefusal says it, else BookDecimalsMessage; empty when
// it can, and for a text that is no such number, which the caller refuses in
// its own words.
QString PlainBookAmountRefusal(const QString &text);
// An amount typed into one of the book's boxes or cells, as the book keeps it;
// every box and cell that takes an amount for the book reads it here. A
// number is kept as typed, and refused (BookDecimalsMessage) when it has more
// decimals than the book's currency holds: rounding it would book another
// amount than the one typed, without a word. An expression ("1000/3",
// "*1.08", a leading operator on `current`) is a computation the user asked
// for: its result is rounded by the book's rule (RoundAmount, taxCalcMode).
// A leading sign on a zero `current` is the number's own sign. Throws as
// EvalAmountText does.
Currency EvalBookAmount(const QString &text, Currency current, int taxCalcMode);

// True when the text is a 32-bit integer other than -1 (-1 is the conversion's
// answer for a bad text, so "-1" itself does not count).
bool IsIntText(const QString &text);
// The longest start of the text that fits in n bytes of Shift-JIS, never cutting
// a double-byte character in half.
QString LeftStrBytes(const QString &text, int n);

// LIKE operands in double quotes (inner double quotes doubled): value + "%" and
// "%" + value + "%". "%", "_" and "^" in the value are escaped with "^" and the
// clause ` ESCAPE "^"` follows, so the value is matched as it stands.
QString MakeLikeStartsWith(const QString &value);
QString MakeLikeContains(const QString &value);
// A backslash before each of $ ( ) * + - . ? [ \ ] ^ | (the pattern engine's
// special characters); other characters, double-byte ones included, unchanged.
QString EscapeRegExp(const QString &text);

// ---- files and folders ----

// Folder ids of GetSpecialFolderPath (the shell's numbers).
enum SpecialFolderId : int {
    CSIDL_DESKTOP = 0x00,
    CSIDL_PERSONAL = 0x05,         // My Documents: the documents folder
    CSIDL_DESKTOPDIRECTORY = 0x10,
    CSIDL_APPDATA = 0x1a,          // the configuration folder
};
// The path of a special folder; empty for an unknown id.
QString GetSpecialFolderPath(int folderId);
// This user's temporary work folder, with a trailing "/".
QString GetTempFolder();
// folder + "/" (when missing) + name.
QString JoinPath(const QString &folder, const QString &name);
QString JoinPath3(const QString &folder, const QString &subFolder, const QString &name);
// Whether two paths name the same place, written alike but for "." and "..",
// doubled or trailing separators.
bool SamePath(const QString &a, const QString &b);

// How long a folder the program makes is meant to last: a lasting one (the
// place of books) is synced into its parent as it is made, so that a power cut
// cannot take it; the work folder of one run is removed at its end anyway.
enum class FolderLife { Lasting, ThisRun };

// Whether the program can write into the folder. A missing folder is created
// with its parents and counts as writable ("指定されたフォルダは作成できません。"
// when that fails). In an existing folder the file "Writetest.Txt" is made and
// deleted; any failure shows "指定されたフォルダは使用できません。…". Both
// messages are error dialogs with OK, and the answer is then false.
bool CheckFolderWritable(const TEngineWindows &windows, const QString &folder, FolderLife life = FolderLife::Lasting);
// Silent copy and delete (see FileOps): no questions, true when all went well.
bool ShellCopyFiles(const QString &from, const QString &to);
bool ShellDeleteFiles(const QString &path, bool noErrorUi = false);
// Deletes "Pdoxusrs.net", "PDOXUSRS.LCK" and "PARADOX.LCK" in the folder when present.
void DeleteParadoxLockFiles(const QString &folder);
// Waits (no events are processed).
void Pause(int milliseconds);

// ---- colours and fonts ----

// The colour with its HLS luminance (0..240 scale) moved by amount; lighter for a
// positive amount. The button face with amount 19 gives the button highlight.
// Remembers its last answer per thread, since grids ask the same many times.
QColor ShiftColorLuminance(const QColor &color, int amount);
// $00BBGGRR values <-> QColor (the top byte is ignored).
QColor ColorFromBgr(uint32_t bgr);
uint32_t ColorToBgr(const QColor &color);
// The colour as text: a standard name ("clBlack", "clRed", ...) when it is one,
// else "$00BBGGRR".
QString ColorToString(const QColor &color);
// Reads names (standard and "clBtnFace", "clWindow", "clWindowText"), "$BBGGRR"
// hexadecimal and decimal numbers; ok false (and black) for anything else.
QColor StringToColor(const QString &text, bool *ok = nullptr);
// Font style as bits: bold 1, italic 2, underline 4, strike-out 8.
int FontStyleToBits(const QFont &font);
void ApplyFontStyleBits(QFont &font, int bits);

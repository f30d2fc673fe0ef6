/*
 * Helpers for money amounts, typed expressions, Shift-JIS byte limits, query escaping, paths and
 * folders, and colours and fonts. A typed amount is trimmed and stripped of commas by toAmount,
 * then evaluated by evalAmount with at most one operator on 128-bit raw values in ten-thousandths,
 * and bounded by checkedRaw against kAmountLimit. The refusal functions return an empty string for
 * an accepted amount and one of the shared messages otherwise. Colours move between QColor and a
 * BGR integer, whose low byte is red, and through a 0..240 HLS scale for luminance shifts.
 */
#include "engine/Utils.h"

#include <cmath>
#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QThread>

#include "engine/EngineWindows.h"
#include "engine/FormatSettings.h"
#include "engine/Vocabulary.h"
#include "platform/system/Exception.h"
#include "platform/system/FileOps.h"
#include "platform/system/Folders.h"
#include "platform/system/ShiftJis.h"

// ---- numbers, amounts, texts ----

int64_t RoundHalfAway(double x)
{
    // Adding or taking 0.5 before truncating rounds halves away from zero: 2.5 gives 3 and -2.5
    // gives -3.
    return int64_t(x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

Currency RoundAmount(Currency amount, int taxCalcMode)
{
    // 0 half away from zero, 1 toward zero, 2 up (toward positive infinity).
    static const Currency::Rounding modes[] = {Currency::Rounding::HalfAwayFromZero,
                                               Currency::Rounding::TowardZero, Currency::Rounding::Up};
    // Any mode outside 0..2 falls back to 0, so modes is never indexed past its three entries; the
    // decimals are clamped to the four a Currency keeps.
    const int mode = taxCalcMode >= 0 && taxCalcMode <= 2 ? taxCalcMode : 0;
    return amount.rounded(qBound(0, Formats().currencyDecimals, 4), modes[mode]);
}

QString KingakuToStr(Currency amount)
{
    const QString number = amount.toString(qBound(0, Formats().currencyDecimals, 4), true);
    if (Formats().currencyString.isEmpty())
        return number;
    // A minus sign is moved in front of the currency string, so the text reads sign, currency
    // string, digits.
    if (number.startsWith(QLatin1Char('-')))
        return QLatin1Char('-') + Formats().currencyString + number.mid(1);
    return Formats().currencyString + number;
}

// The search order decides the split: any '*' wins, then any '/', then the earlier of '+' and '-'.
// In a text with two operators, the part before the chosen one must then read as a plain number.
int FindFirstOperator(const QString &text)
{
    int pos = int(text.indexOf(QLatin1Char('*')));
    if (pos >= 0)
        return pos;
    pos = int(text.indexOf(QLatin1Char('/')));
    if (pos >= 0)
        return pos;
    const int plus = int(text.indexOf(QLatin1Char('+')));
    const int minus = int(text.indexOf(QLatin1Char('-')));
    if (plus < 0)
        return minus;
    if (minus < 0)
        return plus;
    return qMin(plus, minus);
}

namespace {

[[noreturn]] void badExpression()
{
    throw Exception(QStringLiteral("式が正しくありません。"));
}

[[noreturn]] void tooLarge()
{
    throw Exception(AmountTooLargeMessage());
}

// 99999999999999 as "99,999,999,999,999", whatever the desktop's locale.
QString grouped(int64_t value)
{
    QString digits = QString::number(value);
    // Commas go in from the right every three digits: 14 digits get commas before positions 11, 8,
    // 5 and 2, giving 99,999,999,999,999.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

Currency checkedRaw(__int128 raw)
{
    // The raw bound is exclusive, so any whole part up to kAmountLimit with any four decimals
    // passes, for example 99999999999999.9999. The 128-bit type keeps sums and products from
    // overflowing before this check.
    constexpr __int128 limit = __int128(kAmountLimit + 1) * Currency::Scale;
    if (raw >= limit || raw <= -limit)
        tooLarge();
    return Currency::fromRaw(int64_t(raw));
}

Currency toAmount(const QString &input)
{
    QString text = input.trimmed();
    text.remove(QLatin1Char(','));
    // Leading zeros count toward no limit.
    qsizetype digits = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    // Zeros are dropped after an optional sign while a digit follows them: "-007.5" becomes
    // "-7.5", "000" becomes "0", and "0.5" is left as it is.
    while (text.size() > digits + 1 && text.at(digits) == QLatin1Char('0') && text.at(digits + 1).isDigit())
        text.remove(digits, 1);
    bool ok = false;
    const Currency c = Currency::fromString(text, &ok);
    // When the exact parse fails, the fallbacks below pick the message: too large, too many
    // decimals, or a malformed expression.
    if (ok)
        return checkedRaw(c.raw());
    // A plain number that the money type cannot hold is too large, not malformed.
    if (IsNumberPastAmountLimit(text))
        tooLarge();
    // One of more decimals than an amount keeps is refused as typed, never
    // rounded into another amount.
    if (Currency::fromRoundedString(text, &ok); ok && Currency::hasDecimalsPastKept(text))
        throw Exception(AmountDecimalsMessage());
    badExpression();
}

// num / den rounded to the nearest integer, halves to the even neighbour.
__int128 divideHalfEven(__int128 num, __int128 den)
{
    // The signs are moved to the numerator first, so the remainder test below only has to handle a
    // positive divisor.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    __int128 r = num % den;
    if (r < 0)
        r = -r;
    const __int128 twice = 2 * r;
    // C++ division truncates toward zero. 25/10 gives q=2 with a half left, and q stays 2 because
    // it is even; 35/10 gives 4, and -35/10 gives -4.
    if (twice > den || (twice == den && (q % 2 != 0)))
        q += num < 0 ? -1 : 1;
    return q;
}

} // namespace

bool IsAmountInRange(double amount)
{
    // NaN and infinities are refused. The bound kAmountLimit + 1 is exclusive, the same one
    // checkedRaw applies to raw values.
    return std::isfinite(amount) && std::fabs(amount) < double(kAmountLimit) + 1.0;
}

QString AmountRule()
{
    // The whole part's digits say it exactly: 99999999999999.5 is taken.
    return QStringLiteral("整数部が %1 桁（±%2）まで、小数点以下は %3 桁まで、整数部と小数部を合わせて %4 桁まで")
        .arg(QString::number(kAmountLimit).size())
        .arg(grouped(kAmountLimit))
        .arg(kAmountDecimals)
        .arg(kAmountDigits);
}

QString AmountTooLargeMessage()
{
    return QStringLiteral("金額が大きすぎます。\n金額は、%1です。").arg(AmountRule());
}

QString AmountNotKeptMessage()
{
    return QStringLiteral("金額の桁数が多すぎます。\n金額は、%1です。").arg(AmountRule());
}

QString AmountNotANumberMessage()
{
    return QStringLiteral("金額が数値ではありません。\n金額は、%1です。").arg(AmountRule());
}

QString AmountDecimalsMessage()
{
    return QStringLiteral("金額の小数点以下の桁数が多すぎます。\n金額は、%1です。").arg(AmountRule());
}

bool IsAmountWithinDigits(Currency amount)
{
    // The raw value counts ten-thousandths. Stripping trailing zeros leaves only the significant
    // digits: 12.34 (raw 123400) counts 4, and 1200 (raw 12000000) counts 2.
    int64_t raw = amount.raw();
    if (raw == 0)
        return true;
    // Trailing zeros of the ten-thousandths are no decimals typed.
    while (raw % 10 == 0)
        raw /= 10;
    int digits = 0;
    for (; raw != 0; raw /= 10)
        ++digits;
    return digits <= kAmountDigits;
}

QString AmountRefusal(Currency amount)
{
    // Range is tested first, so an amount that is both too large and too long gets the too-large
    // message.
    if (!IsAmountInRange(amount.toDouble()))
        return AmountTooLargeMessage();
    return IsAmountWithinDigits(amount) ? QString() : AmountNotKeptMessage();
}

QString StoredAmountRefusal(double stored)
{
    if (!IsAmountInRange(stored))
        return AmountTooLargeMessage();
    const Currency amount = Currency::fromDouble(stored);
    if (!IsAmountWithinDigits(amount))
        return AmountNotKeptMessage();
    // An amount of four decimals is stored as the number nearest to it; any
    // other number has more.
    return amount.toDouble() == stored ? QString() : AmountDecimalsMessage();
}

QString PlainAmountRefusal(const QString &text)
{
    // The digit-count test runs on the raw text, before any parsing could fail on the size. Text
    // that is no number at all gives an empty answer here and is left to the expression evaluator.
    if (IsNumberPastAmountLimit(text))
        return AmountTooLargeMessage();
    QString plain = text.trimmed();
    plain.remove(QLatin1Char(','));
    bool number = false;
    const Currency amount = Currency::fromRoundedString(plain, &number);
    if (!number)
        return QString();
    if (Currency::hasDecimalsPastKept(plain))
        return AmountDecimalsMessage();
    return AmountRefusal(amount);
}

bool IsNumberPastAmountLimit(const QString &text)
{
    QString number = text.trimmed();
    number.remove(QLatin1Char(','));
    // Group 1 is the whole part without its leading zeros, and the decimals do not count. Example:
    // "000123456789012345" has 15 significant digits against the 14 of 99999999999999, so it is
    // past the limit. Text with an operator inside does not match.
    static const QRegularExpression plain(QStringLiteral("^[+-]?0*([1-9][0-9]*)(\\.[0-9]*)?$"));
    const QRegularExpressionMatch m = plain.match(number);
    return m.hasMatch() && m.capturedLength(1) > QString::number(kAmountLimit).size();
}

namespace {

Currency evalAmount(const QString &input, Currency current);

} // namespace

Currency EvalAmountText(const QString &input, Currency current)
{
    const Currency amount = evalAmount(input, current);
    // What the book would keep as another amount is refused as typed, so
    // that every amount it holds is shown and written out as it was typed.
    if (!IsAmountWithinDigits(amount))
        throw Exception(AmountNotKeptMessage());
    return amount;
}

QString BookDecimalsClause()
{
    // The decimals are clamped to 0..4, as in RoundAmount.
    return QStringLiteral("この家計簿の金額は小数点以下 %1 桁までです").arg(qBound(0, Formats().currencyDecimals, 4));
}

QString BookDecimalsRule()
{
    return BookDecimalsClause() + QStringLiteral("。");
}

QString BookDecimalsMessage(const QString &typed)
{
    return typed.trimmed() + QStringLiteral("：") + BookDecimalsRule();
}

bool IsPastBookDecimals(Currency amount)
{
    // The rounding rule does not matter here: any rule changes such an amount.
    return RoundAmount(amount, 0) != amount;
}

QString PlainBookAmountRefusal(const QString &text)
{
    if (const QString why = PlainAmountRefusal(text); !why.isEmpty())
        return why;
    bool number = false;
    // A number such as "12.5" in a book of 0 decimals passes the general rules but not the book's;
    // it gets the message that names the text typed.
    const Currency amount = Currency::fromString(QString(text).remove(QLatin1Char(',')).trimmed(), &number);
    return number && IsPastBookDecimals(amount) ? BookDecimalsMessage(text) : QString();
}

namespace {

// Whether a typed amount is a number rather than a computation: no operator,
// or only a sign in front of a number with nothing shown for it to work on.
bool isPlainNumber(const QString &input, Currency current)
{
    const QString text = input.trimmed();
    const int pos = FindFirstOperator(text);
    if (pos < 0)
        return true;
    const QChar op = text.at(pos);
    // "-5" with current zero is the number -5. With current 100 it is the computation 100 - 5,
    // whose result may be rounded rather than refused.
    return pos == 0 && current.isZero() && (op == QLatin1Char('-') || op == QLatin1Char('+'))
           && FindFirstOperator(text.mid(1)) < 0;
}

} // namespace

Currency EvalBookAmount(const QString &text, Currency current, int taxCalcMode)
{
    const Currency amount = EvalAmountText(text, current);
    const Currency rounded = RoundAmount(amount, taxCalcMode);
    // Only a number typed as such is refused for its decimals. A computation such as 10/3 = 3.3333
    // is rounded by the mode instead, to 3 in a book of 0 decimals.
    if (IsPastBookDecimals(amount) && isPlainNumber(text, current))
        throw Exception(BookDecimalsMessage(text));
    // Rounding up can carry a result just inside the rule past it.
    if (const QString why = AmountRefusal(rounded); !why.isEmpty())
        throw Exception(why);
    return rounded;
}

namespace {

Currency evalAmount(const QString &input, Currency current)
{
    const QString text = input.trimmed();
    // An empty entry is the amount zero, not an error.
    if (text.isEmpty())
        return Currency();
    int pos = FindFirstOperator(text);
    if (pos < 0)
        return toAmount(text);
    QChar op = text.at(pos);
    QString right = text.mid(pos + 1);
    // A leading operator works on the current amount: "*2" with current 500 gives 1000.
    Currency left = pos == 0 ? current : toAmount(text.left(pos));
    if (pos == 0 && (op == QLatin1Char('-') || op == QLatin1Char('+'))) {
        const int second = FindFirstOperator(right);
        if (second >= 0) {
            // The sign belongs to the first number: "-100+50" is -100 plus 50.
            left = toAmount(right.left(second));
            if (op == QLatin1Char('-'))
                left = -left;
            op = right.at(second);
            right = right.mid(second + 1);
        }
    }
    const Currency r = toAmount(right);
    // Both operands are raw ten-thousandths, so a product carries the scale twice and is divided
    // by it once. Example: 1.5 * 2.5 is 15000 * 25000 = 375000000, which becomes 37500, that is
    // 3.75. A quotient is scaled up first: 10/3 gives 33333, that is 3.3333.
    const __int128 a = left.raw();
    const __int128 b = r.raw();
    switch (op.unicode()) {
    case '+': return checkedRaw(a + b);
    case '-': return checkedRaw(a - b);
    case '*': return checkedRaw(divideHalfEven(a * b, Currency::Scale));
    case '/':
        if (b == 0)
            throw Exception(QStringLiteral("0で除算できません。"));
        return checkedRaw(divideHalfEven(a * Currency::Scale, b));
    }
    badExpression();
}

} // namespace

bool IsIntText(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    // The text must parse as an int, and -1 is not accepted.
    return ok && v != -1;
}

QString LeftStrBytes(const QString &text, int n)
{
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // Characters are measured by their own Shift-JIS bytes, a surrogate pair taken as one, and
        // the cut never splits a character. Example with n=3: in "aあb", "a" is 1 byte and "あ" is
        // 2, so "b" would make 4 and the result is "aあ".
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const int size = int(toShiftJis(text.mid(i, len)).size());
        if (bytes + size > n)
            break;
        bytes += size;
        i += len;
    }
    return text.left(i);
}

namespace {
QString likeOperand(const QString &value, bool contains)
{
    QString escaped;
    bool needsEscape = false;
    for (const QChar c : value) {
        // '%', '_' and '^' each get a '^' in front of them. The ESCAPE clause is added only when
        // some character was escaped.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('^')) {
            escaped += QLatin1Char('^');
            needsEscape = true;
        }
        escaped += c;
    }
    QString pattern = (contains ? QStringLiteral("%") : QString()) + escaped + QLatin1Char('%');
    // The pattern is put in double quotes with any quote inside doubled. Example: "10%" as a
    // prefix becomes "10^%%" ESCAPE "^".
    pattern.replace(QLatin1Char('"'), QLatin1String("\"\""));
    QString result = QLatin1Char('"') + pattern + QLatin1Char('"');
    if (needsEscape)
        result += QLatin1String(" ESCAPE \"^\"");
    return result;
}
} // namespace

QString MakeLikeStartsWith(const QString &value)
{
    return likeOperand(value, false);
}

QString MakeLikeContains(const QString &value)
{
    return likeOperand(value, true);
}

QString EscapeRegExp(const QString &text)
{
    static const QString special = QStringLiteral("$()*+-.?[\\]^|");
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// ---- files and folders ----

QString GetSpecialFolderPath(int folderId)
{
    // Only the listed folder ids map to a folder; any other gives an empty path.
    switch (folderId) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return Folders::desktopFolder();
    case CSIDL_PERSONAL:
        return Folders::documentsFolder();
    case CSIDL_APPDATA:
        return Folders::configFolder();
    }
    return QString();
}

QString GetTempFolder()
{
    QString folder = Folders::tempWorkFolder();
    if (folder.isEmpty())
        folder = Folders::systemTempFolder();
    // The result always ends in '/', so a file name can be appended to it directly.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString JoinPath(const QString &folder, const QString &name)
{
    // An empty folder gives the name alone, and no second slash is added after a trailing one.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString JoinPath3(const QString &folder, const QString &subFolder, const QString &name)
{
    return JoinPath(JoinPath(folder, subFolder), name);
}

bool SamePath(const QString &a, const QString &b)
{
    // Paths are compared as text after QDir::cleanPath has folded ".", ".." and doubled slashes;
    // case and symbolic links are not resolved.
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

bool CheckFolderWritable(const TEngineWindows &windows, const QString &folder, FolderLife life)
{
    const QFileInfo info(folder);
    // A dangling symbolic link counts as present, so no folder is made in its place and the checks
    // below refuse it.
    if (!folder.isEmpty() && !info.exists() && !info.isSymLink()) {
        // A lasting one is made and synced into its parent, each folder
        // missing on the way: a book made in it next must not lose its folder
        // to a power cut.
        QString why;
        if (life == FolderLife::ThisRun ? QDir().mkpath(folder) : FileOps::makeFolder(folder, &why))
            return true;
        windows.message(QStringLiteral("指定されたフォルダは作成できません。\r") + why, MsgDlgType::Error, mbOK);
        return false;
    }
    const auto refuse = [&windows] {
        windows.message(QStringLiteral("指定されたフォルダは使用できません。\rファイル操作権限など確認してください。"),
                   MsgDlgType::Error, mbOK);
        return false;
    };
    if (folder.isEmpty() || !info.isDir())
        return refuse();
    // The probe first removes a stale test file, then opens with NewOnly so the open fails if the
    // file reappears in between. It creates, closes and removes the file, and a failure at any
    // step refuses the folder.
    const QString testFile = JoinPath(folder, QStringLiteral("Writetest.Txt"));
    const QFileInfo old(testFile);
    if ((old.exists() || old.isSymLink()) && !QFile::remove(testFile))
        return refuse();
    QFile file(testFile);
    if (!file.open(QIODevice::ReadWrite | QIODevice::NewOnly))
        return refuse();
    file.close();
    if (!file.remove())
        return refuse();
    return true;
}

bool ShellCopyFiles(const QString &from, const QString &to)
{
    return FileOps::copy(from, to);
}

bool ShellDeleteFiles(const QString &path, bool noErrorUi)
{
    Q_UNUSED(noErrorUi); // the removal never asks or reports on its own
    return FileOps::remove(path);
}

void DeleteParadoxLockFiles(const QString &folder)
{
    // Each lock file is removed only if it exists, and a failed removal is not reported.
    for (const char *name : {"Pdoxusrs.net", "PDOXUSRS.LCK", "PARADOX.LCK"}) {
        const QString path = JoinPath(folder, QString::fromLatin1(name));
        if (QFileInfo::exists(path))
            QFile::remove(path);
    }
}

void Pause(int milliseconds)
{
    // Zero or a negative time returns at once; any other time blocks the calling thread.
    if (milliseconds > 0)
        QThread::msleep(unsigned(milliseconds));
}

// ---- colours and fonts ----

namespace {

constexpr int HlsMax = 240;

struct Hls
{
    int h, l, s;
};

// The shell's RGB to HLS conversion on the 0..240 scale.
Hls rgbToHls(int r, int g, int b)
{
    const int maxc = qMax(r, qMax(g, b));
    const int minc = qMin(r, qMin(g, b));
    // Lightness is rounded on the 0..240 scale: white gives (510 * 240 + 255) / 510 = 240.
    Hls out{0, ((maxc + minc) * HlsMax + 255) / (2 * 255), 0};
    if (maxc == minc)
        return out; // grey: no hue, no saturation
    const int sum = maxc + minc;
    const int diff = maxc - minc;
    // Saturation is divided by the sum of max and min for the lighter half and by its complement
    // to 510 for the darker half, each rounded to the nearest.
    if (out.l <= HlsMax / 2)
        out.s = (diff * HlsMax + sum / 2) / sum;
    else
        out.s = (diff * HlsMax + (2 * 255 - sum) / 2) / (2 * 255 - sum);
    const int rd = ((maxc - r) * (HlsMax / 6) + diff / 2) / diff;
    const int gd = ((maxc - g) * (HlsMax / 6) + diff / 2) / diff;
    const int bd = ((maxc - b) * (HlsMax / 6) + diff / 2) / diff;
    if (r == maxc)
        out.h = bd - gd;
    else if (g == maxc)
        out.h = HlsMax / 3 + rd - bd;
    else
        out.h = 2 * HlsMax / 3 + gd - rd;
    // The hue is folded into 0..239, since the red case can come out negative.
    out.h = (out.h % HlsMax + HlsMax) % HlsMax;
    return out;
}

int hueToRgb(int n1, int n2, int hue)
{
    hue = (hue % HlsMax + HlsMax) % HlsMax;
    // The hue curve rises over 0..40, stays at n2 up to 120, falls back over 120..160, and is n1
    // beyond that.
    if (hue < HlsMax / 6)
        return n1 + ((n2 - n1) * hue + HlsMax / 12) / (HlsMax / 6);
    if (hue < HlsMax / 2)
        return n2;
    if (hue < HlsMax * 2 / 3)
        return n1 + ((n2 - n1) * (HlsMax * 2 / 3 - hue) + HlsMax / 12) / (HlsMax / 6);
    return n1;
}

QColor hlsToRgb(const Hls &c)
{
    if (c.s == 0) {
        const int v = (c.l * 255 + HlsMax / 2) / HlsMax;
        return QColor(v, v, v);
    }
    const int m2 = c.l <= HlsMax / 2 ? (c.l * (HlsMax + c.s) + HlsMax / 2) / HlsMax
                                     : c.l + c.s - (c.l * c.s + HlsMax / 2) / HlsMax;
    const int m1 = 2 * c.l - m2;
    const auto channel = [&](int hue) {
        return qBound(0, (hueToRgb(m1, m2, hue) * 255 + HlsMax / 2) / HlsMax, 255);
    };
    // Red is taken a third of the circle ahead of the hue and blue a third behind it.
    return QColor(channel(c.h + HlsMax / 3), channel(c.h), channel(c.h - HlsMax / 3));
}

QColor paletteColor(QPalette::ColorRole role, const QColor &fallback)
{
    // Without a QGuiApplication, such as in a console run, the fallback colour stands in for the
    // desktop palette.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(role);
    return fallback;
}

struct NamedColor
{
    const char *name;
    // The low byte is red, the next green and the third blue.
    uint32_t bgr;
};

const NamedColor StandardColors[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},  {"clPurple", 0x800080}, {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},   {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
};

} // namespace

QColor ShiftColorLuminance(const QColor &color, int amount)
{
    struct Memory
    {
        bool valid = false;
        QRgb color = 0;
        int amount = 0;
        QColor result;
    };
    // A single per-thread entry remembers the last colour and amount, so repeated calls with the
    // same pair return the stored result.
    thread_local Memory memory;
    if (memory.valid && memory.color == color.rgb() && memory.amount == amount)
        return memory.result;
    QColor result;
    const QColor face = paletteColor(QPalette::Button, QColor(0xF0, 0xF0, 0xF0));
    // Raising the button face colour by 19 gives the palette's Light colour instead of the
    // computed shade.
    if (amount == 19 && color.rgb() == face.rgb()) {
        result = paletteColor(QPalette::Light, QColor(Qt::white));
    } else {
        Hls hls = rgbToHls(color.red(), color.green(), color.blue());
        hls.l = qBound(0, hls.l + amount, HlsMax);
        result = hlsToRgb(hls);
    }
    memory = {true, color.rgb(), amount, result};
    return result;
}

QColor ColorFromBgr(uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

uint32_t ColorToBgr(const QColor &color)
{
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}

QString ColorToString(const QColor &color)
{
    const uint32_t bgr = ColorToBgr(color);
    for (const NamedColor &named : StandardColors)
        if (named.bgr == bgr)
            return QString::fromLatin1(named.name);
    // An unnamed colour is written as "$" and eight upper-case hex digits: BGR 0x123456 gives
    // "$00123456".
    return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

QColor StringToColor(const QString &input, bool *ok)
{
    const QString text = input.trimmed();
    // ok is set true here and turned false only at the final fallback.
    if (ok)
        *ok = true;
    for (const NamedColor &named : StandardColors)
        if (text.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0)
            return ColorFromBgr(named.bgr);
    if (text.compare(QLatin1String("clBtnFace"), Qt::CaseInsensitive) == 0)
        return paletteColor(QPalette::Button, QColor(0xF0, 0xF0, 0xF0));
    if (text.compare(QLatin1String("clWindow"), Qt::CaseInsensitive) == 0)
        return paletteColor(QPalette::Base, QColor(Qt::white));
    if (text.compare(QLatin1String("clWindowText"), Qt::CaseInsensitive) == 0)
        return paletteColor(QPalette::Text, QColor(Qt::black));
    bool good = false;
    qlonglong v = 0;
    // Three forms are read: "$" with hex, "0x" with hex, or decimal. Any value in 0..0xFFFFFFFF is
    // accepted, and ColorFromBgr ignores bits above the third byte.
    if (text.startsWith(QLatin1Char('$')))
        v = text.mid(1).toLongLong(&good, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = text.mid(2).toLongLong(&good, 16);
    else
        v = text.toLongLong(&good, 10);
    if (good && v >= 0 && v <= 0xFFFFFFFFLL)
        return ColorFromBgr(uint32_t(v));
    if (ok)
        *ok = false;
    // Text that is no colour gives black with ok set false.
    return QColor(Qt::black);
}

int FontStyleToBits(const QFont &font)
{
    // Bit 1 is bold, 2 italic, 4 underline and 8 strike-out; ApplyFontStyleBits reads the same
    // bits back and ignores any others.
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0)
         | (font.strikeOut() ? 8 : 0);
}

void ApplyFontStyleBits(QFont &font, int bits)
{
    font.setBold(bits & 1);
    font.setItalic(bits & 2);
    font.setUnderline(bits & 4);
    font.setStrikeOut(bits & 8);
}

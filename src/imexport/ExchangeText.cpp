#include "imexport/ExchangeText.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include "controls/NumberText.h"
#include "engine/Utils.h"
#include "platform/system/ShiftJis.h"

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int extra = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool hasNonAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// Japanese text in UTF-8: valid UTF-8 with kana, kanji or full-width forms.
// Read as Shift-JIS such bytes mostly make valid but meaningless characters,
// so they are told apart here; real Shift-JIS text is almost never valid UTF-8
// with such characters in it.
bool looksLikeJapaneseUtf8(QByteArrayView line)
{
    if (!hasNonAscii(line) || !isValidUtf8(line))
        return false;
    for (const QChar c : QString::fromUtf8(line)) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

} // namespace

// Lines are decoded in blocks of about this many bytes: one call of the
// decoder each, and the block kept while the next lines are asked for.
constexpr qsizetype kBlockBytes = 256 * 1024;

qsizetype ExchangeFile::contentEnd(int i) const
{
    const qsizetype start = m_starts[size_t(i)];
    qsizetype end = m_starts[size_t(i) + 1];
    const char *p = m_bytes.constData();
    if (end > start && p[end - 1] == '\n') {
        --end;
        if (end > start && p[end - 1] == '\r')
            --end;
    } else if (end > start && p[end - 1] == '\r') {
        --end;
    }
    return end;
}

QString ExchangeFile::lineEnd(int i) const
{
    if (i < 0 || i >= lineCount())
        return QString();
    const qsizetype end = contentEnd(i);
    return QString::fromLatin1(m_bytes.constData() + end, m_starts[size_t(i) + 1] - end);
}

void ExchangeFile::decodeBlock(int first) const
{
    // Line breaks are single bytes in both encodings and never part of a
    // character, so a block decodes to its lines' texts with the breaks between.
    int last = first + 1;
    while (last < lineCount() && m_starts[size_t(last)] - m_starts[size_t(first)] < kBlockBytes)
        ++last;
    const qsizetype from = m_starts[size_t(first)];
    const QByteArray bytes = QByteArray::fromRawData(m_bytes.constData() + from, contentEnd(last - 1) - from);
    m_block = encoding == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : fromShiftJis(bytes);
    m_blockFirst = first;
    m_blockStarts.assign(1, 0);
    const qsizetype n = m_block.size();
    for (qsizetype k = 0; k < n && int(m_blockStarts.size()) < last - first; ++k) {
        const QChar c = m_block.at(k);
        if (c == u'\r' && k + 1 < n && m_block.at(k + 1) == u'\n')
            ++k;
        else if (c != u'\r' && c != u'\n')
            continue;
        m_blockStarts.push_back(int(k + 1));
    }
    while (int(m_blockStarts.size()) < last - first)
        m_blockStarts.push_back(int(n));
    m_blockStarts.push_back(int(n) + 2);
}

QString ExchangeFile::line(int i) const
{
    if (i < 0 || i >= lineCount())
        return QString();
    if (m_blockFirst < 0 || i < m_blockFirst || i >= m_blockFirst + int(m_blockStarts.size()) - 1)
        decodeBlock(i);
    const int k = i - m_blockFirst;
    const int from = m_blockStarts[size_t(k)];
    qsizetype to = std::min<qsizetype>(m_blockStarts[size_t(k) + 1], m_block.size());
    while (to > from && (m_block.at(to - 1) == u'\n' || m_block.at(to - 1) == u'\r'))
        --to;
    return m_block.mid(from, to - from);
}

QStringList ExchangeFile::lines() const
{
    QStringList all;
    for (int i = 0; i < lineCount(); ++i)
        all << line(i);
    return all;
}

ExchangeFile decodeExchangeText(const QByteArray &bytes, TextEncoding encoding)
{
    ExchangeFile file;
    if (bytes.contains('\0')) {
        file.error = QStringLiteral("テキストファイルではありません。");
        return file;
    }
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (encoding == TextEncoding::Auto)
        encoding = bom || (hasNonAscii(bytes) && isValidUtf8(bytes)) ? TextEncoding::Utf8 : TextEncoding::ShiftJis;
    file.encoding = encoding;
    file.m_bytes = encoding == TextEncoding::Utf8 && bom ? bytes.mid(3) : bytes;
    // Lines end at CR LF, LF or CR; a last empty line is not counted.
    const char *p = file.m_bytes.constData();
    const qsizetype n = file.m_bytes.size();
    file.m_starts.push_back(0);
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == '\r' || p[i] == '\n') {
            if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
                ++i;
            file.m_starts.push_back(quint32(i + 1));
        }
    }
    if (file.m_starts.back() != quint32(n))
        file.m_starts.push_back(quint32(n));
    if (file.m_starts.size() == 1)
        file.m_starts.clear();
    for (int i = 0; i < file.lineCount(); ++i) {
        const qsizetype start = file.m_starts[size_t(i)];
        const QByteArrayView raw(p + start, file.contentEnd(i) - start);
        if (file.line(i).contains(QChar(0xFFFD)) ||
            (encoding == TextEncoding::ShiftJis && looksLikeJapaneseUtf8(raw)))
            file.badLines << i;
    }
    return file;
}

ExchangeFile readExchangeFile(const QString &fileName, TextEncoding encoding)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        ExchangeFile file;
        file.error = QStringLiteral("ファイルを開けません。") + QLatin1Char('\n') + f.errorString();
        return file;
    }
    if (f.size() > kMaxExchangeFileSize) {
        ExchangeFile file;
        file.error = QStringLiteral("ファイルが大きすぎます。");
        return file;
    }
    return decodeExchangeText(f.readAll(), encoding);
}

QStringList SplitLine(const QString &line, QChar delimiter, QChar quote, bool *brokenQuote)
{
    if (brokenQuote)
        *brokenQuote = false;
    QStringList fields;
    if (line.isEmpty())
        return fields;
    if (quote.isNull())
        return line.split(delimiter);
    const qsizetype n = line.size();
    auto blank = [&](qsizetype i) { return i < n && line.at(i).unicode() <= 32 && line.at(i) != delimiter; };
    // Up to the next delimiter, without the blanks at either end: a blank is
    // part of a name or a memo ("ATM 引出"), never a separator of its own.
    // An ideographic space is text, kept wherever it stands.
    auto restOfField = [&](qsizetype &i) {
        qsizetype from = i;
        while (i < n && line.at(i) != delimiter)
            ++i;
        qsizetype to = i;
        while (from < to && blank(from))
            ++from;
        while (to > from && blank(to - 1))
            --to;
        return line.mid(from, to - from);
    };
    qsizetype i = 0;
    while (blank(i))
        ++i;
    if (i == n)
        return fields; // a line of blanks holds no field
    i = 0;
    for (;;) {
        while (blank(i))
            ++i;
        const qsizetype start = i;
        QString field;
        bool quoted = false;
        if (i < n && line.at(i) == quote) {
            // A quote is the field's own only when it opens the field and
            // closes it right before the delimiter or the line's end. A name
            // written without quotes that happens to begin with one ("ATM"
            // 引出) is text, quotes and blank included.
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (line.at(j) == quote) {
                    if (j + 1 < n && line.at(j + 1) == quote) {
                        field += quote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    closed = true;
                    break;
                }
                field += line.at(j++);
            }
            qsizetype after = j;
            while (blank(after))
                ++after;
            if (!closed) {
                // Still open at the line's end: the record may go on over the
                // next line (a cell with a line break), else it is broken.
                if (brokenQuote)
                    *brokenQuote = true;
                quoted = true;
                i = n;
            } else if (after >= n || line.at(after) == delimiter) {
                quoted = true;
                i = after;
            }
        }
        if (!quoted) {
            i = start;
            field = restOfField(i);
        }
        fields << field;
        if (i >= n)
            break;
        ++i; // the delimiter: a field follows it, empty at the line's end
    }
    return fields;
}

ExchangeRecordReader::ExchangeRecordReader(const ExchangeFile &file, QChar delimiter, QChar quote, int from)
    : m_file(file), m_delimiter(delimiter), m_quote(quote), m_line(std::max(0, from))
{
}

bool ExchangeRecordReader::next(ExchangeRecord &record)
{
    const int count = m_file.lineCount();
    if (m_line >= count)
        return false;
    record = ExchangeRecord{m_line, 1, m_file.line(m_line)};
    bool open = false;
    // Only a line holding the quote character can leave a field open.
    if (!m_quote.isNull() && record.text.contains(m_quote)) {
        SplitLine(record.text, m_delimiter, m_quote, &open);
        QString joined = record.text;
        for (int n = 1; open && n < kMaxRecordLines && m_line + n < count; ++n) {
            joined += m_file.lineEnd(m_line + n - 1) + m_file.line(m_line + n);
            SplitLine(joined, m_delimiter, m_quote, &open);
            if (!open) {
                record.text = joined;
                record.lineCount = n + 1;
            }
        }
    }
    m_line += record.lineCount;
    return true;
}

QList<ExchangeRecord> ExchangeRecords(const ExchangeFile &file, QChar delimiter, QChar quote, int from,
                                      int maxRecords, bool skipBlank)
{
    QList<ExchangeRecord> records;
    ExchangeRecordReader reader(file, delimiter, quote, from);
    ExchangeRecord record;
    while ((maxRecords < 0 || records.size() < maxRecords) && reader.next(record))
        if (!skipBlank || !IsBlankText(record.text))
            records << record;
    return records;
}

bool IsBlankText(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 32 || c.unicode() == 0x3000; });
}

void DelimitedLine::append(const QString &text, bool quoted)
{
    if (!m_delimiter.isNull() && m_count > 0)
        m_line += m_delimiter;
    ++m_count;
    if (!m_quote.isNull() && quoted) {
        QString inner = text;
        inner.replace(m_quote, QString(2, m_quote));
        m_line += m_quote + inner + m_quote;
    } else {
        m_line += text;
    }
}

namespace {

// The minus marks statements write: the ASCII hyphen-minus, the full-width
// one and the minus sign, and the triangles of Japanese bank books and
// accounts (▲, and the white △ of the older forms).
bool isMinusMark(QChar c)
{
    switch (c.unicode()) {
    case u'-':
    case 0xFF0D: // －
    case 0x2212: // −
    case 0xFE63: // ﹣
    case 0x25B2: // ▲
    case 0x25B3: // △
        return true;
    default:
        return false;
    }
}

bool isPlusMark(QChar c)
{
    return c == u'+' || c.unicode() == 0xFF0B; // ＋
}

// What may stand for a currency under 通貨記号「* (その他)」: anything but a
// digit, a point, a sign, and marks a reader could take for one (dashes, the
// long vowel mark, arrows and triangles such as ▼, mathematical symbols).
// Dropping one of those as a currency mark would turn a withdrawal into
// income; such a text is refused instead.
bool mayBeCurrencyMark(QChar c)
{
    const char16_t u = c.unicode();
    if (c.isDigit() || c == u'.' || isMinusMark(c) || isPlusMark(c))
        return false;
    if (c.category() == QChar::Punctuation_Dash || c.category() == QChar::Symbol_Math)
        return false;
    if (u == 0x30FC || u == 0xFF70) // ー ｰ
        return false;
    if ((u >= 0x2190 && u <= 0x21FF) || (u >= 0x2500 && u <= 0x25FF)) // arrows, box drawing, shapes
        return false;
    return !c.isSpace();
}

} // namespace

std::optional<Currency> ParseAmount(QString text, const AmountFormat &format, bool *pastLimit, bool *pastDecimals)
{
    if (pastLimit)
        *pastLimit = false;
    if (pastDecimals)
        *pastDecimals = false;
    // Digits in full width are the digits they look like, as in every amount box.
    text = PlainDigits(text);
    if (!format.thousands.isNull())
        text.remove(format.thousands);
    text = text.trimmed();
    // One sign, before the currency mark or after it (▲\5,000, \-5,000).
    QChar sign;
    auto takeSign = [&] {
        if (text.isEmpty() || !(isMinusMark(text.at(0)) || isPlusMark(text.at(0))))
            return true;
        if (!sign.isNull())
            return false; // a second sign
        sign = isMinusMark(text.at(0)) ? u'-' : u'+';
        text = text.mid(1).trimmed();
        return true;
    };
    if (!takeSign())
        return std::nullopt;
    if (format.currencySign == u'\\' || format.currencySign == u'$') {
        text.remove(format.currencySign);
        // A statement written in UTF-8 carries the yen sign as its own character.
        if (format.currencySign == u'\\') {
            text.remove(QChar(0x00A5));
            text.remove(QChar(0xFFE5));
        }
    } else if (format.currencySign == u'*' && !text.isEmpty() && !text.at(0).isDigit() && text.at(0) != u'.') {
        if (!mayBeCurrencyMark(text.at(0)))
            return std::nullopt;
        text.remove(0, 1);
    }
    text = text.trimmed();
    if (!takeSign())
        return std::nullopt;
    static const QRegularExpression number(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    // More decimals than an amount keeps is no amount of this program (zeros
    // at the end are no decimals of it).
    if (Currency::hasDecimalsPastKept(text)) {
        if (pastDecimals)
            *pastDecimals = true;
        return std::nullopt;
    }
    // Leading zeros count toward no limit; more whole digits than the
    // fixed-point amount holds are refused by it.
    while (text.size() > 1 && text.at(0) == u'0' && text.at(1).isDigit())
        text.remove(0, 1);
    bool ok = false;
    const Currency value = Currency::fromString(sign == u'-' ? u'-' + text : text, &ok);
    if (!ok) {
        if (pastLimit)
            *pastLimit = IsNumberPastAmountLimit(text);
        return std::nullopt;
    }
    return value;
}

QDate ParseExchangeDate(const QString &text, const QString &format)
{
    const QString trimmed = text.trimmed();
    // 2024年1月5日: the marks say which number is which.
    static const QRegularExpression kanji(QStringLiteral("^(\\d{1,4})\\s*年\\s*(\\d{1,2})\\s*月\\s*(\\d{1,2})\\s*日$"));
    QStringList parts;
    bool yearFirst = format.startsWith(u'y');
    if (const QRegularExpressionMatch m = kanji.match(trimmed); m.hasMatch()) {
        parts = {m.captured(1), m.captured(2), m.captured(3)};
        yearFirst = true;
    } else {
        static const QRegularExpression separator(QStringLiteral("[/.-]"));
        parts = trimmed.split(separator);
    }
    if (parts.size() != 3)
        return {};
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const QString p = parts.at(i).trimmed();
        if (p.isEmpty() || p.size() > 4)
            return {};
        numbers[i] = p.toInt(&ok);
        if (!ok || numbers[i] < 0)
            return {};
    }
    int year = yearFirst ? numbers[0] : numbers[2];
    const int month = yearFirst ? numbers[1] : numbers[0];
    const int day = yearFirst ? numbers[2] : numbers[1];
    const QString yearText = yearFirst ? parts.at(0).trimmed() : parts.at(2).trimmed();
    if (yearText.size() <= 2) {
        // The two-digit-year window of 50: years within 50 of today's century.
        const int thisYear = QDate::currentDate().year();
        const int century = thisYear - thisYear % 100;
        year += century;
        if (year > thisYear + 50)
            year -= 100;
        else if (year <= thisYear - 50)
            year += 100;
    }
    return QDate(year, month, day);
}

QString FormatExchangeDate(const QDate &date, const QString &format)
{
    if (!date.isValid())
        return QString();
    const QString yyyy = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    const QString yy = QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
    const QString mm = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    const QString dd = QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
    if (format == u"yy/mm/dd")
        return yy + u'/' + mm + u'/' + dd;
    if (format == u"mm/dd/yyyy")
        return mm + u'/' + dd + u'/' + yyyy;
    if (format == u"mm/dd/yy")
        return mm + u'/' + dd + u'/' + yy;
    return yyyy + u'/' + mm + u'/' + dd;
}

QString FormatExchangeAmount(double stored)
{
    // Beyond what the fixed-point amount holds (a book the rules never
    // checked) the number is written as the shortest text that reads back.
    if (!std::isfinite(stored) || std::fabs(stored) >= 9.0e14)
        return QString::number(stored, 'f', QLocale::FloatingPointShortest);
    const Currency amount = Currency::fromDouble(stored);
    return amount.toString(amount.decimalsNeeded());
}

QString FormatExchangeNumber(double value)
{
    // The shortest text that reads back as the same number, never in
    // exponent form, which statements' readers take for text.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

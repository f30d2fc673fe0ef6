#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include "platform/db/Currency.h"

// The text side of the entry exchange files: reading a file's bytes as lines in
// the encoding it was written in, splitting a line into fields, quoting fields
// for writing, and reading amounts and dates the way statements write them.

// The version line that opens the program's own exchange file (".pep").
inline constexpr char16_t kExchangeVersionLine[] = u"RuzuVizuraStlye_1";

enum class TextEncoding { Auto, ShiftJis, Utf8 };
// The encodings a user may choose, in the order of the choice list (自動判別 first).
inline const QStringList kTextEncodingItems{QStringLiteral("自動判別"), QStringLiteral("Shift-JIS"),
                                            QStringLiteral("UTF-8")};

// A file read as text. error is set (and the file has no lines) when it is no
// text the import can read: too large, binary, or not readable.
//
// The file is kept as its bytes with where each line starts, and lines are
// decoded when asked for, a block at a time: a statement of fifty megabytes
// held as a list of strings took four times its size.
class ExchangeFile
{
public:
    TextEncoding encoding = TextEncoding::ShiftJis;
    QString error;
    // Lines (0-based) whose bytes do not fit the encoding they were read in:
    // bytes that are no character of it, or, read as Shift-JIS, Japanese text
    // written in UTF-8. Their text is garbage and must not be taken for names.
    QList<int> badLines;

    int lineCount() const { return m_starts.empty() ? 0 : int(m_starts.size()) - 1; }
    bool isEmpty() const { return lineCount() == 0; }
    QString line(int i) const;
    // What ended line i ("\r\n", "\n" or "\r"; empty for a last line without
    // an end), so that a quoted field running over several lines is read
    // back with the line breaks it was written with.
    QString lineEnd(int i) const;
    // Every line; for short texts.
    QStringList lines() const;

private:
    friend ExchangeFile decodeExchangeText(const QByteArray &bytes, TextEncoding encoding);
    qsizetype contentEnd(int i) const;
    void decodeBlock(int first) const;
    QByteArray m_bytes;
    // Where each line starts, and after the last one the end of the bytes.
    std::vector<quint32> m_starts;
    // The block of lines decoded last: its first line, and where each of its
    // lines starts in its text (one more for the end).
    mutable int m_blockFirst = -1;
    mutable QString m_block;
    mutable std::vector<int> m_blockStarts;
};

// Files above this size are refused before they are read: a statement of a
// million lines is far smaller, and reading gigabytes into memory would stall
// the program for minutes.
inline constexpr qint64 kMaxExchangeFileSize = 256LL * 1024 * 1024;

// Decodes bytes: a UTF-8 byte-order mark, or bytes that are valid UTF-8 with
// some non-ASCII in them, are UTF-8 (Auto); everything else is Shift-JIS. The
// user may choose either by hand instead. A NUL byte marks a binary file. Lines
// end at CR LF, LF or CR; a last empty line is not counted.
ExchangeFile decodeExchangeText(const QByteArray &bytes, TextEncoding encoding = TextEncoding::Auto);
ExchangeFile readExchangeFile(const QString &fileName, TextEncoding encoding = TextEncoding::Auto);

// Splits one line. Only the delimiter separates fields. With a quote
// character a field is quoted when the quote opens it (after blanks) and its
// closing quote (a doubled quote is one) stands right before the delimiter or
// the line's end (blanks between allowed): then it may hold the delimiter.
// Any other field is text as it stands, quotes included ("ATM" 引出). Blanks
// (code 32 or below) around a field are dropped, blanks inside it are kept. A
// delimiter at the very end adds one empty field. With quote 0 the line is cut
// at every delimiter and nothing else. brokenQuote (when given) tells that a
// quoted field had no closing quote.
QStringList SplitLine(const QString &line, QChar delimiter, QChar quote, bool *brokenQuote = nullptr);

// One record of a delimited file: its first line (0-based), the number of
// lines it takes and its text, the lines joined by the breaks they had.
struct ExchangeRecord
{
    int line = 0;
    int lineCount = 1;
    QString text;
};
// A quoted field may hold line breaks: spreadsheets write a cell that has
// them so, and the export writes names that have them so. A record therefore
// runs on over the next lines while a quoted field is left open at the end of
// a line. A quote still open at the end of the file, or after
// kMaxRecordLines lines, is a broken field: its line stands alone and the
// next line starts the next record. With quote 0 every line is a record.
// Records from line `from` on; at most maxRecords of them when given.
inline constexpr int kMaxRecordLines = 64;
// skipBlank leaves out records of nothing but blanks (IsBlankText).
QList<ExchangeRecord> ExchangeRecords(const ExchangeFile &file, QChar delimiter, QChar quote, int from = 0,
                                      int maxRecords = -1, bool skipBlank = false);
// A line of nothing but blanks (code 32 or below, the ideographic space) holds
// no field: the blank line many files end with is no row of them.
bool IsBlankText(const QString &text);
// The same records one at a time, for files too long to hold as records.
class ExchangeRecordReader
{
public:
    ExchangeRecordReader(const ExchangeFile &file, QChar delimiter, QChar quote, int from = 0);
    // The next record; false at the end of the file.
    bool next(ExchangeRecord &record);

private:
    const ExchangeFile &m_file;
    QChar m_delimiter;
    QChar m_quote;
    int m_line;
};

// Writes fields: a field is enclosed in quote (inner quotes doubled) when quote
// is not 0 and quoted is true; fields are joined by delimiter.
class DelimitedLine
{
public:
    DelimitedLine(QChar delimiter, QChar quote) : m_delimiter(delimiter), m_quote(quote) {}
    void append(const QString &text, bool quoted);
    QString text() const { return m_line; }
    void clear()
    {
        m_line.clear();
        m_count = 0;
    }

private:
    QChar m_delimiter;
    QChar m_quote;
    QString m_line;
    int m_count = 0;
};

// How statements write amounts. currencySign: 0 none, '\\' yen, '$' dollar, '*'
// any one leading mark that is no digit, sign or look-alike of a sign.
struct AmountFormat
{
    QChar thousands; // 0 none
    QChar currencySign;
};
// The amount of text, to four decimals; nullopt when it is no number. One
// sign may stand before or after the currency mark: "-", "+", and the minus
// marks of Japanese statements ▲, △, － and −, whatever the currency choice.
// A number of more whole digits than an amount holds is nullopt too, with
// pastLimit set, and one of more than four decimals with pastDecimals set, so
// that each is refused with the amounts' rule.
std::optional<Currency> ParseAmount(QString text, const AmountFormat &format, bool *pastLimit = nullptr,
                                    bool *pastDecimals = nullptr);

// Date formats of the exchange files.
inline const QStringList kExchangeDateFormats{QStringLiteral("yyyy/mm/dd"), QStringLiteral("yy/mm/dd"),
                                              QStringLiteral("mm/dd/yyyy"), QStringLiteral("mm/dd/yy")};
// Three numbers separated by "/" in the order of format ("yyyy/mm/dd" and
// "yy/mm/dd" year first, the others month first); a two-digit year falls in the
// 50-year window around this century. Banks and card companies also write the
// numbers with "-" or "." between them (2024-01-05), which is read in the same
// order, and with 年, 月 and 日 after them (2024年1月5日), which says its own
// order and is read so whatever the format. An invalid QDate for anything else.
QDate ParseExchangeDate(const QString &text, const QString &format);
QString FormatExchangeDate(const QDate &date, const QString &format);
// An amount as the book keeps it (a binary number), written with the fewest
// decimals (at most four) that the book keeps as the same number: the amount
// as it was typed, every digit of it.
QString FormatExchangeAmount(double stored);
// A quantity: the shortest decimal text that reads back as the same number.
QString FormatExchangeNumber(double value);

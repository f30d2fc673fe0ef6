#include "engine/TextFile.h"

#include <algorithm>
#include <vector>

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include "platform/system/SafeSaveFile.h"
#include "platform/system/ShiftJis.h"

bool ReadTextFile(const QString &path, QString &text, TextEncoding &encoding, QString *message)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (message)
            *message = QStringLiteral("ファイル %1 を読み込めません。\n%2").arg(path, file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(bytes);
    if (!utf8.hasError()) {
        text = decoded;
        encoding = TextEncoding::Utf8;
    } else {
        text = fromShiftJis(bytes);
        encoding = TextEncoding::ShiftJis;
    }
    return true;
}

bool WriteTextFile(const QString &path, const QString &text, TextEncoding &encoding, QString *message)
{
    TTextForm form;
    form.encoding = encoding;
    const bool written = WriteTextFile(path, text, form, message);
    encoding = form.encoding;
    return written;
}

namespace {

// The offset of the first byte that is not part of well-formed UTF-8
// (overlong forms, surrogates and a sequence cut off at the end included);
// -1 when there is none.
qsizetype invalidUtf8At(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        for (int k = 1; k <= more; ++k) {
            if (i + k >= n)
                return i;
            const unsigned char t = p[i + k];
            if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF))
                return i;
        }
        i += more + 1;
    }
    return -1;
}

// A line ends with "\r\n", "\n" or a lone "\r" (as older editors wrote
// it): each is a line end to the editor, and to the count of lines.
qsizetype lineEndAt(const QByteArray &bytes, qsizetype from, qsizetype *length)
{
    for (qsizetype i = from; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n') {
            *length = 1;
            return i;
        }
        if (bytes.at(i) == '\r') {
            *length = i + 1 < bytes.size() && bytes.at(i + 1) == '\n' ? 2 : 1;
            return i;
        }
    }
    *length = 0;
    return -1;
}

int lineOf(const QByteArray &bytes, qsizetype offset)
{
    const QByteArray before = bytes.left(offset);
    int line = 1;
    qsizetype length = 0;
    for (qsizetype at = lineEndAt(before, 0, &length); at >= 0; at = lineEndAt(before, at + length, &length))
        ++line;
    return line;
}

QByteArray encoded(const QString &text, TextEncoding encoding)
{
    return encoding == TextEncoding::ShiftJis ? toShiftJis(text) : text.toUtf8();
}

bool fitsShiftJis(const QString &text)
{
    return fromShiftJis(toShiftJis(text)) == text;
}

// The lines of a file's text bytes (no byte order mark), each with its own
// end. Neither encoding has '\n' or '\r' inside a character, so each line
// decodes alone as it does within the whole.
QList<TTextLine> linesOf(const QByteArray &body, TextEncoding encoding)
{
    QList<TTextLine> lines;
    qsizetype from = 0;
    for (;;) {
        qsizetype length = 0;
        const qsizetype end = lineEndAt(body, from, &length);
        TTextLine line;
        line.bytes = end < 0 ? body.mid(from) : body.mid(from, end - from);
        if (end >= 0)
            line.end = body.mid(end, length);
        line.text = encoding == TextEncoding::ShiftJis ? fromShiftJis(line.bytes) : QString::fromUtf8(line.bytes);
        lines.append(line);
        if (end < 0)
            return lines;
        from = end + length;
    }
}

// The line end most of the lines have, for the lines typed: "\n" when
// there is none, "\r\n" when as many lines end so as with "\n".
QByteArray usualLineEnd(const QList<TTextLine> &lines)
{
    QHash<QByteArray, qsizetype> count;
    for (const TTextLine &line : lines)
        if (!line.end.isEmpty())
            ++count[line.end];
    const qsizetype crlf = count.value(QByteArrayLiteral("\r\n"));
    const qsizetype lf = count.value(QByteArrayLiteral("\n"));
    const qsizetype cr = count.value(QByteArrayLiteral("\r"));
    if (cr > crlf && cr > lf)
        return QByteArrayLiteral("\r");
    return crlf > 0 && crlf >= lf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

// Above this many pairs of lines between the first and the last change, the
// lines there are taken as typed rather than matched one by one.
constexpr qsizetype MatchedPairsLimit = 4'000'000;

// For each line of now, the line of was it still is (-1 for a typed one):
// the most lines kept in their order, as a person editing sees them.
QList<qsizetype> keptLines(const QList<TTextLine> &was, const QStringList &now)
{
    QList<qsizetype> kept(now.size(), -1);
    qsizetype head = 0;
    while (head < was.size() && head < now.size() && was[head].text == now[head]) {
        kept[head] = head;
        ++head;
    }
    qsizetype tail = 0;
    while (tail < was.size() - head && tail < now.size() - head
           && was[was.size() - 1 - tail].text == now[now.size() - 1 - tail]) {
        kept[now.size() - 1 - tail] = was.size() - 1 - tail;
        ++tail;
    }
    const qsizetype n = was.size() - head - tail;
    const qsizetype m = now.size() - head - tail;
    if (n == 0 || m == 0 || n * m > MatchedPairsLimit)
        return kept;
    // The longest common run of lines in the changed middle.
    std::vector<quint32> longest(size_t((n + 1) * (m + 1)), 0);
    const auto at = [m](qsizetype i, qsizetype j) { return size_t(i * (m + 1) + j); };
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            longest[at(i, j)] = was[head + i].text == now[head + j]
                ? longest[at(i + 1, j + 1)] + 1
                : std::max(longest[at(i + 1, j)], longest[at(i, j + 1)]);
    for (qsizetype i = 0, j = 0; i < n && j < m;) {
        if (was[head + i].text == now[head + j]) {
            kept[head + j] = head + i;
            ++i;
            ++j;
        } else if (longest[at(i + 1, j)] >= longest[at(i, j + 1)]) {
            ++i;
        } else {
            ++j;
        }
    }
    return kept;
}

// For each line of now, the line of was whose line end it takes: a kept
// line its own, a line typed in place of another (the t-th changed line of
// a stretch, where the old stretch had a t-th line) that one's; -1 for a
// line added.
QList<qsizetype> endsTaken(const QList<qsizetype> &kept, qsizetype wasSize)
{
    QList<qsizetype> taken = kept;
    for (qsizetype k = 0; k < kept.size();) {
        if (kept[k] >= 0) {
            ++k;
            continue;
        }
        const qsizetype start = k;
        while (k < kept.size() && kept[k] < 0)
            ++k;
        const qsizetype wasFirst = start > 0 ? kept[start - 1] + 1 : 0;
        const qsizetype wasEnd = k < kept.size() ? kept[k] : wasSize;
        for (qsizetype t = 0; start + t < k && wasFirst + t < wasEnd; ++t)
            taken[start + t] = wasFirst + t;
    }
    return taken;
}

} // namespace

bool ReadTextFileAsIs(const QString &path, qint64 limit, TTextFileRead &read, QString *message)
{
    read = TTextFileRead();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (message)
            *message = QStringLiteral("ファイル %1 を読み込めません。\n%2").arg(path, file.errorString());
        return false;
    }
    read.size = file.size();
    if (read.size > limit) {
        read.state = TTextFileRead::State::TooLarge;
        return true;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (message)
            *message = QStringLiteral("ファイル %1 を読み込めません。\n%2").arg(path, file.errorString());
        return false;
    }
    read.size = bytes.size();
    // A NUL is in no text a person writes: the file is some program's data.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        read.state = TTextFileRead::State::NotText;
        read.badLine = lineOf(bytes, nul);
        return true;
    }
    read.form.byteOrderMark = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = read.form.byteOrderMark ? bytes.mid(3) : bytes;
    const qsizetype badUtf8 = invalidUtf8At(body);
    if (badUtf8 < 0) {
        read.text = QString::fromUtf8(body);
    } else {
        // A byte order mark says UTF-8 whatever follows it.
        const qsizetype badSjis = read.form.byteOrderMark ? 0 : invalidShiftJisAt(body);
        if (badSjis < 0) {
            read.form.encoding = TextEncoding::ShiftJis;
            read.text = fromShiftJis(body);
        } else {
            // Shown as far as it reads, in the encoding that reads further.
            read.state = TTextFileRead::State::NotText;
            const bool sjis = badSjis > badUtf8;
            read.form.encoding = sjis ? TextEncoding::ShiftJis : TextEncoding::Utf8;
            read.text = sjis ? fromShiftJis(body) : QString::fromUtf8(body);
            read.badLine = lineOf(body, qMax(badUtf8, badSjis));
        }
    }
    read.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    read.text.replace(u'\r', u'\n');
    if (read.state == TTextFileRead::State::Text) {
        read.form.lines = linesOf(body, read.form.encoding);
        read.form.newLine = usualLineEnd(read.form.lines);
    }
    return true;
}

bool WriteTextFile(const QString &path, const QString &text, TTextForm &form, QString *message)
{
    const TextEncoding encoding =
        form.encoding == TextEncoding::ShiftJis && fitsShiftJis(text) ? TextEncoding::ShiftJis : TextEncoding::Utf8;
    // Lines kept are their old bytes only while the file keeps its encoding.
    const bool sameEncoding = encoding == form.encoding;
    const QByteArray newEnd = form.newLine.isEmpty() ? QByteArrayLiteral("\n") : form.newLine;
    const QStringList now = text.split(QLatin1Char('\n'));
    const QList<qsizetype> kept = keptLines(form.lines, now);
    const QList<qsizetype> ends = endsTaken(kept, form.lines.size());
    QList<TTextLine> written;
    written.reserve(now.size());
    QByteArray bytes =
        form.byteOrderMark && form.encoding == TextEncoding::Utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (qsizetype k = 0; k < now.size(); ++k) {
        const TTextLine *was = kept[k] >= 0 ? &form.lines[kept[k]] : nullptr;
        TTextLine line;
        line.text = now[k];
        line.bytes = was && sameEncoding ? was->bytes : encoded(now[k], encoding);
        if (k + 1 < now.size())
            line.end = ends[k] >= 0 && !form.lines[ends[k]].end.isEmpty() ? form.lines[ends[k]].end : newEnd;
        bytes += line.bytes + line.end;
        written.append(line);
    }
    SafeSaveFile file(path);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.commit()) {
        if (message)
            *message = QStringLiteral("ファイル %1 に書き込めません。\n%2").arg(path, file.errorString());
        return false;
    }
    form.encoding = encoding;
    form.lines = written;
    return true;
}

QString ShiftJisLacks(const QString &text)
{
    if (fitsShiftJis(text))
        return QString();
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (fitsShiftJis(line))
            continue;
        for (qsizetype i = 0; i < line.size();) {
            const qsizetype n =
                line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate() ? 2 : 1;
            const QString character = line.mid(i, n);
            if (!fitsShiftJis(character))
                return character;
            i += n;
        }
        // Characters that fit alone but not side by side: the line names them.
        return line;
    }
    return text;
}

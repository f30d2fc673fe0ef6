#include "engine/TextFile.h"

#include <QFile>
#include <QStringDecoder>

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
    TTextForm form{encoding, false, false};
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

int lineOf(const QByteArray &bytes, qsizetype offset)
{
    return int(bytes.left(offset).count('\n')) + 1;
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
    const qsizetype crlf = bytes.count("\r\n");
    read.form.crlf = crlf > 0 && crlf >= bytes.count('\n') - crlf;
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
    return true;
}

bool WriteTextFile(const QString &path, const QString &text, TTextForm &form, QString *message)
{
    const QString lines = form.crlf ? QString(text).replace(u'\n', QStringLiteral("\r\n")) : text;
    TextEncoding encoding = form.encoding;
    QByteArray bytes;
    if (encoding == TextEncoding::ShiftJis) {
        bytes = toShiftJis(lines);
        if (fromShiftJis(bytes) != lines)
            encoding = TextEncoding::Utf8;
    }
    if (encoding == TextEncoding::Utf8)
        bytes = (form.byteOrderMark && form.encoding == TextEncoding::Utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray())
            + lines.toUtf8();
    SafeSaveFile file(path);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.commit()) {
        if (message)
            *message = QStringLiteral("ファイル %1 に書き込めません。\n%2").arg(path, file.errorString());
        return false;
    }
    form.encoding = encoding;
    return true;
}

#include "printing/PdfDocument.h"

#include <cerrno>

#include <sys/mman.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRawFont>

#include "platform/system/SafeSaveFile.h"
#include "platform/system/WriteFailure.h"
#include "printing/PrintPreView.h"
#include "printing/ReportEngine.h"

using namespace Qt::StringLiterals;

QString PdfCannotWriteText(const QString &target, const QString &reason)
{
    return CannotWriteText(u"PDFファイル「%1」を書けません。"_s.arg(QDir::toNativeSeparators(target)), 0, reason);
}

QFont PrintedFace(QFont font)
{
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

TPdfDocument::TPdfDocument(const QString &target) : m_target(target) {}

TPdfDocument::~TPdfDocument()
{
    cancel();
}

bool TPdfDocument::begin(const QPageLayout &layout, int resolution, const QString &title, QString *why)
{
    cancel();
    auto file = std::make_unique<SafeSaveFile>(m_target);
    if (!file->open()) {
        if (why)
            *why = PdfCannotWriteText(m_target, file->errorString());
        return false;
    }
    auto writer = std::make_unique<QPdfWriter>(file.get());
    writer->setResolution(resolution);
    writer->setPageLayout(layout);
    writer->setCreator(u"PomuZenit"_s);
    writer->setTitle(title);
    m_file = std::move(file);
    m_writer = std::move(writer);
    return true;
}

bool TPdfDocument::finish(QString *why)
{
    if (!m_file) {
        if (why)
            *why = PdfCannotWriteText(m_target, QString());
        return false;
    }
    // The writer has handed everything to the file once its painter ended.
    m_writer.reset();
    // The text map is mended in the temporary file, so what is renamed into
    // place is already the finished file.
    QString reason;
    errno = 0;
    bool ok = m_file->flush() && m_file->error() == QFileDevice::NoError;
    if (!ok) {
        // The file's own text for a descriptor it was handed is only
        // "Unknown error": the system's error says why.
        const int systemError = errno;
        reason = systemError != 0 ? qt_error_string(systemError) : m_file->errorString();
    }
    if (ok && !RepairPdfTextMap(m_file->tempName())) {
        ok = false;
        reason = u"文字の対応表を書き込めません。"_s;
    }
    if (ok && !m_file->commit()) {
        ok = false;
        reason = m_file->errorString();
    }
    if (!ok) {
        m_file->cancelWriting();
        if (why)
            *why = PdfCannotWriteText(m_target, reason);
    }
    m_file.reset();
    return ok;
}

bool TPdfDocument::writeFailed(QString *why) const
{
    if (!m_file || !m_file->writeFailed())
        return false;
    if (why)
        *why = PdfCannotWriteText(m_target, m_file->writeFailure());
    return true;
}

void TPdfDocument::cancel()
{
    m_writer.reset();
    if (m_file)
        m_file->cancelWriting();
    m_file.reset();
}

// ---- the text map --------------------------------------------------------------

namespace {

// Radical code -> the ideograph a face draws with the same glyph. The Kangxi
// radicals name their ideograph themselves (a compatibility decomposition);
// the supplement's radicals are matched by glyph in every face the program
// prints in: the report face, the table face and the window's own face.
// So are the general punctuation marks and symbols a face draws like a mark
// of Japanese text: the faces draw the hyphenation point and the katakana
// middle dot (衣服・美容) with one glyph, and the dot would read as the
// former, the lower code.
const QHash<uint, uint> &radicalIdeographs()
{
    static const QHash<uint, uint> map = [] {
        QHash<uint, uint> result;
        for (uint u = 0x2F00; u <= 0x2FDF; ++u) {
            const QString folded = QString(QChar(char16_t(u))).normalized(QString::NormalizationForm_KC);
            if (folded.size() == 1 && folded.at(0).unicode() >= 0x3400)
                result.insert(u, folded.at(0).unicode());
        }
        QStringList families{ReportMinchoFamily(), PrintMinchoFamily()};
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            families << QGuiApplication::font().family();
        families.removeDuplicates();
        QString ideographs;
        for (uint u = 0x4E00; u <= 0x9FFF; ++u)
            ideographs += QChar(char16_t(u));
        QString radicals;
        for (uint u = 0x2E80; u <= 0x2FDF; ++u)
            radicals += QChar(char16_t(u));
        // Japanese marks and kana, and the full-width forms; the lower codes
        // that may share their glyphs.
        QList<uint> marks;
        for (uint u = 0x3000; u <= 0x30FF; ++u)
            marks << u;
        for (uint u = 0xFF01; u <= 0xFF5E; ++u)
            marks << u;
        QString markText;
        for (uint u : std::as_const(marks))
            markText += QChar(char16_t(u));
        QString symbols;
        for (uint u = 0x2010; u <= 0x2BFF; ++u)
            symbols += QChar(char16_t(u));
        // Each family's own face and the face it draws Japanese text with
        // (a Latin family's Japanese comes from another face).
        QList<QRawFont> faces;
        for (const QString &family : std::as_const(families)) {
            QFont font(family);
            font.setPixelSize(12);
            faces << QRawFont::fromFont(font) << QRawFont::fromFont(font, QFontDatabase::Japanese);
        }
        for (const QRawFont &raw : std::as_const(faces)) {
            if (!raw.isValid())
                continue;
            const QList<quint32> glyphs = raw.glyphIndexesForString(ideographs);
            QHash<quint32, uint> byGlyph;
            for (int i = 0; i < glyphs.size(); ++i)
                if (glyphs[i] != 0 && !byGlyph.contains(glyphs[i]))
                    byGlyph.insert(glyphs[i], 0x4E00 + uint(i));
            const QList<quint32> rg = raw.glyphIndexesForString(radicals);
            for (int i = 0; i < rg.size(); ++i)
                if (rg[i] != 0 && byGlyph.contains(rg[i]) && !result.contains(0x2E80 + uint(i)))
                    result.insert(0x2E80 + uint(i), byGlyph.value(rg[i]));
            const QList<quint32> mg = raw.glyphIndexesForString(markText);
            QHash<quint32, uint> markByGlyph;
            for (int i = 0; i < mg.size(); ++i)
                if (mg[i] != 0 && !markByGlyph.contains(mg[i]))
                    markByGlyph.insert(mg[i], marks[i]);
            const QList<quint32> sg = raw.glyphIndexesForString(symbols);
            for (int i = 0; i < sg.size(); ++i)
                if (sg[i] != 0 && markByGlyph.contains(sg[i]) && !result.contains(0x2010 + uint(i)))
                    result.insert(0x2010 + uint(i), markByGlyph.value(sg[i]));
        }
        return result;
    }();
    return map;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Rewrites the destination codes of one line of a bfchar or bfrange section
// in place. Only four-digit codes are looked at: codes past the basic plane
// are never radicals.
void repairLine(char *line, qsizetype size, bool range, const QHash<uint, uint> &map)
{
    static const char digits[] = "0123456789ABCDEF";
    const int skip = range ? 2 : 1;   // the source code or range comes first
    int index = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (line[i] != '<')
            continue;
        qsizetype close = i + 1;
        while (close < size && line[close] != '>')
            ++close;
        if (close >= size)
            break;
        const qsizetype length = close - i - 1;
        if (index++ >= skip && length == 4) {
            uint code = 0;
            bool hex = true;
            for (qsizetype k = i + 1; k < close && hex; ++k) {
                const int d = hexDigit(line[k]);
                hex = d >= 0;
                code = code * 16 + uint(qMax(d, 0));
            }
            const auto found = hex ? map.constFind(code) : map.constEnd();
            if (found != map.constEnd()) {
                for (int k = 0; k < 4; ++k)
                    line[i + 1 + k] = digits[(*found >> (12 - 4 * k)) & 0xF];
            }
        }
        i = close;
    }
}

} // namespace

namespace {

// The mapped file read front to back in windows, its pages let go of behind
// the reading: a file of thousands of pages is mended without holding it all
// in memory (a shared mapping's written pages stay in the file).
class MappedWalk
{
public:
    MappedWalk(char *data, qsizetype size) : m_data(data), m_all(data, size) {}
    QByteArrayView all() const { return m_all; }
    // The first needle at or after from, -1 when there is none.
    qsizetype find(const char *needle, qsizetype from)
    {
        constexpr qsizetype window = qsizetype(4) << 20;
        const qsizetype length = qsizetype(qstrlen(needle));
        for (qsizetype at = from; at < m_all.size(); at += window) {
            const qsizetype hit = m_all.sliced(at, qMin(m_all.size() - at, window + length - 1)).indexOf(needle);
            if (hit >= 0)
                return at + hit;
            releaseBefore(at + window);
        }
        return -1;
    }
    void releaseBefore(qsizetype upTo)
    {
        static const qsizetype page = qsizetype(sysconf(_SC_PAGESIZE));
        const qsizetype end = qMin(upTo, m_all.size()) / page * page;
        if (end > m_released) {
            madvise(m_data + m_released, size_t(end - m_released), MADV_DONTNEED);
            m_released = end;
        }
    }

private:
    char *m_data;
    QByteArrayView m_all;
    qsizetype m_released = 0;
};

} // namespace

bool RepairPdfTextMap(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return false;
    const QHash<uint, uint> &map = radicalIdeographs();
    if (map.isEmpty() || f.size() == 0)
        return true;
    // One pass over the file mapped in place: the codes keep their length, so
    // each repaired line is written where it stands and nothing else moves.
    const qint64 size = f.size();
    uchar *mapped = f.map(0, size);
    if (!mapped)
        return false;
    char *data = reinterpret_cast<char *>(mapped);
    MappedWalk walk(data, size);
    const QByteArrayView all = walk.all();
    qsizetype pos = 0;
    while (true) {
        const qsizetype start = walk.find("beginbf", pos);
        if (start < 0)
            break;
        const QByteArrayView rest = all.sliced(start);
        const bool range = rest.startsWith("beginbfrange");
        if (!range && !rest.startsWith("beginbfchar")) {
            pos = start + 7;
            continue;
        }
        const qsizetype end = walk.find(range ? "endbfrange" : "endbfchar", start);
        if (end < 0)
            break;
        qsizetype lineStart = all.indexOf('\n', start) + 1;
        while (lineStart > 0 && lineStart < end) {
            qsizetype lineEnd = all.indexOf('\n', lineStart);
            if (lineEnd < 0 || lineEnd > end)
                lineEnd = end;
            repairLine(data + lineStart, lineEnd - lineStart, range, map);
            lineStart = lineEnd + 1;
        }
        pos = end;
        walk.releaseBefore(start);
    }
    return f.unmap(mapped);
}

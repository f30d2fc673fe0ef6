/*
 * Reads PDFs back by running poppler's command-line tools through run() and parsing their standard
 * output. pages() splits the -bbox HTML at each closing page tag and pulls page sizes and word
 * boxes out with regular expressions, while text() and PdfPageText() take -layout text and
 * PdfPageCount() and PdfTitle() match lines of pdfinfo's report. render() has pdftoppm write one
 * PNG into a temporary folder and loads it, and PdfPageHasInk() and PdfPageRedPixels() scan that
 * image at 50 dpi. A failed tool gives empty output, which each caller turns into its empty, zero
 * or null result.
 */
#include "PdfReader.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Output is returned only if the program finishes within 30 seconds with a normal exit and code 0.
// A missing tool, a crash, a hang or an unreadable file all give an empty array, and standard
// error is never read.
QByteArray run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

} // namespace

namespace PdfReader {

namespace {

// &amp; is replaced last, so text such as &amp;lt; becomes the literal &lt; instead of being
// unescaped twice into <.
QString unescape(const QString &html)
{
    QString s = html;
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

} // namespace

QString Page::text() const
{
    QStringList parts;
    for (const Word &w : words)
        parts << w.text;
    return parts.join(QLatin1Char(' '));
}

// Matching is a substring test in page order, so a needle of 12 also matches a word 1200 that
// comes earlier.
const Word *Page::find(const QString &needle) const
{
    for (const Word &w : words)
        if (w.text.contains(needle))
            return &w;
    return nullptr;
}

QList<Page> pages(const QString &pdf)
{
    const QString html = QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    QList<Page> result;
    static const QRegularExpression pageRe(QString::fromLatin1(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordRe(
        QString::fromLatin1(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    // Splitting at the closing tag leaves a trailing chunk with no page tag, which the match below
    // skips. Empty output gives a single such chunk and so an empty list.
    const QStringList chunks = html.split(QStringLiteral("</page>"));
    for (const QString &chunk : chunks) {
        const auto pm = pageRe.match(chunk);
        if (!pm.hasMatch())
            continue;
        Page page;
        page.width = pm.captured(1).toDouble();
        page.height = pm.captured(2).toDouble();
        // Captures 1 to 4 are xMin, yMin, xMax and yMax, the box's top-left and bottom-right
        // corners; capture 5 is the word's text, unescaped.
        auto it = wordRe.globalMatch(chunk);
        while (it.hasNext()) {
            const auto m = it.next();
            page.words << Word{unescape(m.captured(5)),
                               QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                      QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))};
        }
        result << page;
    }
    return result;
}

QString text(const QString &pdf)
{
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
}

QImage render(const QString &pdf, int page, int dpi)
{
    // The folder and its image are removed when dir goes out of scope, after QImage has read the
    // file. -singlefile makes pdftoppm write prefix.png with no page suffix, so a failed run
    // leaves no file and yields a null image.
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                     QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

} // namespace PdfReader

int PdfPageCount(const QString &file)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {file}));
    // Only the first Pages: line counts; empty output from a failed run gives 0.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString PdfTitle(const QString &file)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {file}));
    // MultilineOption lets ^ and $ match at each line of the report, so only a line starting with
    // Title: is taken; trimmed() drops trailing spaces or a carriage return.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Title:\\s+(.*)$"),
                                                         QRegularExpression::MultilineOption).match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QString PdfPageText(const QString &file, int page)
{
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"),
                                                                QString::number(page), QStringLiteral("-l"),
                                                                QString::number(page), file, QStringLiteral("-")}));
}

bool PdfPageHasInk(const QString &file, int page)
{
    // A failed render gives a null image with zero height, so the loops do nothing and the page
    // counts as blank. RGB32 lets pixel() give colours directly.
    const QImage img = PdfReader::render(file, page, 50).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 200)
                return true;
    return false;
}

int PdfPageRedPixels(const QString &file, int page)
{
    const QImage img = PdfReader::render(file, page, 50).convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            // Red above 180 with green and blue both below 120 counts, so (220, 40, 40) is red but
            // a pink such as (200, 150, 150) is not.
            if (qRed(c) > 180 && qGreen(c) < 120 && qBlue(c) < 120)
                ++count;
        }
    return count;
}

#pragma once

#include <memory>

#include <QFont>
#include <QString>

class QPageLayout;
class QPdfWriter;
class SafeSaveFile;

// One PDF file the program writes for the user, whatever prints it: a
// preview's print run on the PDF target and a report printed straight to a
// file both draw onto device() and end with finish(), so every PDF comes out
// the same way.
//
// The bytes go through a SafeSaveFile: under a private temporary name beside
// the target, renamed over it only when the whole file is on the disk. A full
// disk, an unwritable folder or a cancelled job leaves an older file of that
// name as it was. Each document has a writer of its own, so a failed job
// leaves nothing behind that the next one could trip over.
//
// finish() also mends the file's text map (RepairPdfTextMap), so that search
// and copy in a viewer give the characters that were printed.
class TPdfDocument
{
public:
    explicit TPdfDocument(const QString &target);
    // An unfinished document is dropped: the target stays as it was.
    ~TPdfDocument();
    TPdfDocument(const TPdfDocument &) = delete;
    TPdfDocument &operator=(const TPdfDocument &) = delete;

    // Opens the temporary file and the writer: pages of the layout (its own
    // margins), resolution dots per inch. False with the reason in Japanese
    // when the folder cannot take the file.
    bool begin(const QPageLayout &layout, int resolution, const QString &title, QString *why);
    // Where the pages are drawn; null before begin and after finish or cancel.
    QPdfWriter *device() const { return m_writer.get(); }
    // Puts the finished file in place; the painter on device() must have been
    // ended. False with the reason in Japanese, the target left as it was.
    bool finish(QString *why);
    // Drops what was written.
    void cancel();
    // Whether a write of the file has already failed (a full disk): the
    // document can no longer be finished, so a print stops at the next page
    // instead of drawing the rest for nothing. why gets the refusal.
    bool writeFailed(QString *why) const;

    QString target() const { return m_target; }

private:
    QString m_target;
    std::unique_ptr<SafeSaveFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
};

// A face as the program prints with it: drawn from the face's own character
// map, without the shaping a font may apply to Latin text. Shaping swaps the
// digits of the Mincho face for glyphs of their own, which the PDF writer
// cannot name in the file's text layer ("Print 26/12/12" read back as
// "Print  /  /"); every text the print paths draw uses such a face.
QFont PrintedFace(QFont font);

// The refusal of a PDF file that cannot be written: the file, the reason in
// the user's words and the system's own text after it as detail.
QString PdfCannotWriteText(const QString &target, const QString &reason);

// The CJK faces draw an ideograph and the radical of the same shape (月 and
// ⽉) with one glyph, and Qt's PDF writer names each glyph by the lowest code
// that maps to it: search and copy in a viewer would give radicals. This
// rewrites the text map of the written file so those glyphs read as the
// ideographs, for every face the program prints in; so do the punctuation
// marks a face draws like a mark of Japanese text (the katakana middle dot).
// The map is stored uncompressed and the codes keep their length, so the
// file's offsets stay valid. False when the file cannot be read or written.
bool RepairPdfTextMap(const QString &file);

/*
 * Estimates what restoring the newest automatic backup of a book would lose. The newest generation
 * is restored quietly into a temporary folder, and the highest journal line number it holds is
 * read. The book is then asked how many journal lines lie above that number and between which
 * dates. A failure after the archive is found leaves lines at -1 (unknown). backedUpAt is set only
 * once the archive is found, and RestoreLossText relies on it to decide whether to say anything.
 */
#include "engine/RestoreLoss.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "engine/BackUp.h"
#include "engine/DatModBackUp.h"
#include "engine/DatModSchema.h"

namespace {

// The highest line number of the journal in the database file, or -1.
qint64 lastLineNumber(const QString &file, const QString &key, const CipherSettings &cipher)
{
    // Any failure to open or read maps to -1. COALESCE turns an empty journal into 0, so every
    // line of the book then counts as saved after it.
    try {
        Database db;
        db.setCipher(cipher);
        db.open(file, key);
        if (!db.canRead())
            return -1;
        return db.scalar(QStringLiteral("SELECT COALESCE(MAX(DATANO), 0) FROM Master")).toLongLong();
    } catch (const EDatabaseError &) {
        return -1;
    }
}

} // namespace

RestoreLoss MeasureRestoreLoss(const QString &generationFolder, const QString &bookName, const QString &bookFile,
                               const QString &key, const CipherSettings &cipher)
{
    RestoreLoss loss;
    const QString newest = QDir(generationFolder).filePath(BackUpGenerationName(bookName, 1));
    const QFileInfo archive(newest);
    // No backup: backedUpAt stays invalid, and RestoreLossText says nothing.
    if (bookName.isEmpty() || !archive.isFile())
        return loss;
    // The archive's modification time is taken as the time of the backup.
    loss.backedUpAt = archive.lastModified();
    // Unpacked where only this user reads it (a protected book's database
    // stays under its key there), and gone with the folder.
    QTemporaryDir unpacked(QDir::tempPath() + QStringLiteral("/pomu-restoreloss-XXXXXX"));
    if (!unpacked.isValid())
        return loss;
    TBackUp restore;
    SetUpQuietBookRestore(restore, newest, unpacked.path());
    try {
        // A failed or throwing restore leaves lines at -1, though backedUpAt is already set.
        if (!restore.Restore())
            return loss;
    } catch (const EBackUpError &) {
        return loss;
    }
    const qint64 backedUp =
        lastLineNumber(QDir(unpacked.path()).filePath(DatModSchema::databaseFileName()), key, cipher);
    if (backedUp < 0)
        return loss;
    // The lines numbered after the backup's last, through the journal's own
    // key: a damaged page elsewhere in the book is not read.
    try {
        Database db;
        db.setCipher(cipher);
        db.open(bookFile, key);
        if (!db.canRead())
            return loss;
        Statement st(db, QStringLiteral("SELECT COUNT(*), MIN(RECDATE), MAX(RECDATE) FROM Master WHERE DATANO > ?"));
        // If the backup's highest line number is 120 and the book holds lines up to 125, lines
        // becomes 5.
        st.bind(1, backedUp);
        if (!st.next())
            return loss;
        loss.lines = int(st.intValue(0));
        // left(10) keeps only the date part of the stored text.
        loss.first = QDate::fromString(st.textValue(1).left(10), Qt::ISODate);
        loss.last = QDate::fromString(st.textValue(2).left(10), Qt::ISODate);
    } catch (const EDatabaseError &) {
        // The book does not read here, but the backup date is kept, so the text still names it and
        // says the count is unknown.
        loss.lines = -1;
    }
    return loss;
}

QString RestoreLossText(const RestoreLoss &loss)
{
    if (!loss.backedUpAt.isValid())
        return QString();
    const QString at = loss.backedUpAt.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    QString text = QStringLiteral("いちばん新しい自動バックアップは %1 のものです。").arg(at);
    // The three cases are an unknown count, none, or a count with its dates.
    if (loss.lines < 0)
        return text
            + QStringLiteral("そのあとで保存した明細がいくつあるかは、わかりません。"
                             "復元すると、そのあとで保存した内容はすべて失われます。");
    if (loss.lines == 0)
        return text
            + QStringLiteral("そのあとで新しく保存した明細はありません（そのあとで直した内容は、復元すると元に戻ります）。");
    text += QStringLiteral("復元すると、そのあとで保存した明細 %1 件").arg(loss.lines);
    // One date when first and last agree, otherwise a range; either invalid leaves the dates out.
    if (loss.first.isValid() && loss.last.isValid())
        text += loss.first == loss.last
            ? QStringLiteral("（日付 %1）").arg(loss.first.toString(QStringLiteral("yyyy/MM/dd")))
            : QStringLiteral("（日付 %1〜%2）")
                  .arg(loss.first.toString(QStringLiteral("yyyy/MM/dd")), loss.last.toString(QStringLiteral("yyyy/MM/dd")));
    return text + QStringLiteral("が失われます。復元したあとで、もう一度入力してください。");
}

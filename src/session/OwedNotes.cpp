/*
 * Keeps each book's owed notes as one JSON array in a file in its backups folder. OweNote appends
 * a note, OwedNotes reads them back and flags those of this process, and PayNote drops every note
 * naming a given file. Each change reads the whole array, alters it and writes it back whole, or
 * removes the file once no note is left.
 */
#include "session/OwedNotes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "platform/system/FileOps.h"
#include "platform/system/SafeSaveFile.h"

namespace {

// This run of the program, as its notes name it: a process of its own
// (one forked off it is another run).
QString thisRun()
{
    // The id is made once per process, so every note this process writes carries the same run, and
    // OwedNotes can tell them from an earlier process's notes.
    static const QString run = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return run + QLatin1Char('-') + QString::number(QCoreApplication::applicationPid());
}

// Only these two names are written; on reading, any name other than "mended" counts as kept lines.
QString kindName(TOwedNote::Kind kind)
{
    return kind == TOwedNote::Kind::Mended ? QStringLiteral("mended") : QStringLiteral("kept");
}

QJsonArray readNotes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file, or text that is not a JSON array, reads as no notes: fromJson
    // then gives a document whose array() is empty.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

bool writeNotes(const QString &folder, const QString &path, const QJsonArray &notes)
{
    // An empty list leaves no file: an absent file already counts as written, and a removal is
    // synced through the folder.
    if (notes.isEmpty())
        return !QFile::exists(path) || (QFile::remove(path) && FileOps::syncFolder(folder));
    return WriteFileSafely(path, QJsonDocument(notes).toJson(QJsonDocument::Compact));
}

} // namespace

QString OwedNotesFileName(const QString &bookName)
{
    return QLatin1Char('.') + bookName + QStringLiteral("_未通知.json");
}

bool OweNote(const QString &folder, const QString &bookName, const TOwedNote &note)
{
    if (folder.isEmpty() || bookName.isEmpty() || !FileOps::makeFolder(folder))
        return false;
    const QString path = QDir(folder).filePath(OwedNotesFileName(bookName));
    // Nothing is checked for repeats, so a note owed twice is stored twice; PayNote drops both, as
    // it matches by file.
    QJsonArray notes = readNotes(path);
    notes.append(QJsonObject{{QStringLiteral("run"), thisRun()},
                             {QStringLiteral("kind"), kindName(note.kind)},
                             {QStringLiteral("file"), note.file},
                             {QStringLiteral("mark"), note.mark},
                             {QStringLiteral("sealed"), note.sealed}});
    return writeNotes(folder, path, notes);
}

void PayNote(const QString &folder, const QString &bookName, const QString &file)
{
    if (folder.isEmpty() || bookName.isEmpty() || file.isEmpty())
        return;
    const QString path = QDir(folder).filePath(OwedNotesFileName(bookName));
    if (!QFile::exists(path))
        return;
    const QJsonArray notes = readNotes(path);
    QJsonArray left;
    for (const QJsonValue &note : notes)
        if (note.toObject().value(QStringLiteral("file")).toString() != file)
            left.append(note);
    // The file is written again only when some note was dropped.
    if (left.size() != notes.size())
        writeNotes(folder, path, left);
}

QList<TOwedNote> OwedNotes(const QString &folder, const QString &bookName)
{
    QList<TOwedNote> owed;
    if (folder.isEmpty() || bookName.isEmpty())
        return owed;
    for (const QJsonValue &value : readNotes(QDir(folder).filePath(OwedNotesFileName(bookName)))) {
        const QJsonObject note = value.toObject();
        TOwedNote taken;
        taken.kind = note.value(QStringLiteral("kind")).toString() == kindName(TOwedNote::Kind::Mended)
            ? TOwedNote::Kind::Mended
            : TOwedNote::Kind::KeptLines;
        taken.file = note.value(QStringLiteral("file")).toString();
        taken.mark = note.value(QStringLiteral("mark")).toString();
        taken.sealed = note.value(QStringLiteral("sealed")).toBool();
        taken.ownRun = note.value(QStringLiteral("run")).toString() == thisRun();
        // A note without a file is skipped, as PayNote could never cross it off.
        if (!taken.file.isEmpty())
            owed << taken;
    }
    return owed;
}

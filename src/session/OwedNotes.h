#pragma once

#include <QList>
#include <QString>

// What the program owes the user word of when the message that says it may
// never be answered (a kill or a power cut while it is up): a damaged book
// mended, with the book as it was found, and the file the lines typed on a
// damaged book were kept in. Each is recorded before its message is shown,
// in a small file of the book's beside the backups, written whole and
// synced, and crossed off once the message has been answered; the next
// opening of the book says once what an earlier run left recorded.
struct TOwedNote
{
    enum class Kind { Mended, KeptLines };
    Kind kind = Kind::Mended;
    // The book as found (Mended), or the file of kept lines.
    QString file;
    // The mark of the kept lines (KeptLines.h), and whether the file is
    // under the book's password.
    QString mark;
    bool sealed = false;
    // Recorded by this run of the program: said by this run's own message.
    bool ownRun = false;
};

// The file that holds the notes of the book named bookName in folder (the
// folder of its backups).
QString OwedNotesFileName(const QString &bookName);

// Records note; false when it could not be (the message is shown all the
// same).
bool OweNote(const QString &folder, const QString &bookName, const TOwedNote &note);
// The note of that file said: crossed off (the notes' file removed with the
// last of them).
void PayNote(const QString &folder, const QString &bookName, const QString &file);
// The notes recorded for the book, those of this run among them.
QList<TOwedNote> OwedNotes(const QString &folder, const QString &bookName);

#pragma once

#include <QString>

#include "engine/TextFile.h"

class Database;

// Where a book keeps its notepad. A book without a data password keeps it in
// "MemoRandum.txt" in its folder, a plain file the user may edit elsewhere. A
// book with a password keeps it inside its encrypted database (the table
// MemoRandum, one row), so that the text is as closed as the diary: in the
// folder and in every archive of the book. Setting the password moves the file
// into the database, removing it brings the text back as the file.

// "MemoRandum.txt".
QString NotepadFileName();

// Whether the database holds notepad text.
bool NotepadInDatabase(Database &db);

// The largest notepad file that is read to be edited: a memo of well over a
// million characters, which the editor takes in a fifth of a second. Anything
// larger is some other file under the notepad's name, and loading it would
// hold every window for seconds.
constexpr qint64 NotepadSizeLimit = 4 * 1024 * 1024;

// The notepad of the book in folder: from db when the book is protected,
// else from the file as it is (an empty text when there is none; a file that
// is no text or above NotepadSizeLimit says so in read.state). False with
// message set when it cannot be read.
bool ReadBookNotepad(Database &db, bool protectedBook, const QString &folder, TTextFileRead &read,
                     QString *message = nullptr);
// Writes the text where the book keeps it, a file in the form it was read
// in; false with message set when not written (what was there stays).
bool WriteBookNotepad(Database &db, bool protectedBook, const QString &folder, const QString &text,
                      TTextForm &form, QString *message = nullptr);

// Moves the notepad to where the book's protection wants it: into db (the file
// then removed) for a protected book, out into the file (the table then
// dropped) for a plain one. Text found in both places is kept, the two joined.
// Called whenever a book is opened or its password changes, so a move cut
// short by a crash is finished at the next opening. A file that is no text is
// left where it is, as it is: nothing would carry it over whole. Raises EDatabaseError, or
// Exception when the file cannot be written; nothing is removed before the
// text is safe in its new place.
void SettleBookNotepad(Database &db, const QString &folder, bool protectedBook);

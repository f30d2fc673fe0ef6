#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "platform/db/Database.h"

class TEngineWindows;
class TMyMemIniFile;

// The data password of a book is the key of its encrypted database file.

// What a book's settings file says of its protection: whether the book has a
// data password and the cipher settings its file was keyed with. The record is
// written when a password is set, changed or removed, and at a log-in that
// finds none (a book keyed before the record existed). known is false for a
// book without a record; cipher then holds the settings every such book has.
struct BookProtection
{
    bool known = false;
    bool isProtected = false;
    CipherSettings cipher;
};
BookProtection ReadBookProtection(const QString &bookFolder);
// The section of a book's settings file that holds its protection and the
// mark of a rewrite of its kept copies.
QString DataPasswordSection();
// The book's database file in folder.
QString BookDatabaseIn(const QString &folder);
// Writes the record into the book's settings file: through openBookStore (the
// per-book store of the open book, null while none is open) when that store is
// the file's, else into the file itself. Raises Exception when the file cannot
// be written.
void WriteBookProtection(TMyMemIniFile *openBookStore, const QString &bookFolder, bool isProtected,
                         const CipherSettings &cipher);
// Notes the record in the open book's store, written with its other settings
// (at the end of a start that holds them): what a book is now, found at its
// opening, is found again at the next one should the note be lost.
void NoteBookProtection(TMyMemIniFile &openBookStore, bool isProtected, const CipherSettings &cipher);
// Makes change to the book's settings file and writes it at once, the same way.
void ChangeBookSettings(TMyMemIniFile *openBookStore, const QString &bookFolder,
                        const std::function<void(TMyMemIniFile &)> &change);

// The question asked again after a password that does not open the book: a
// mistyped password first. A torn first page is told from a wrong password by
// the book's other pages, but the salt at the file's very start torn makes
// every password a wrong one: the question says so, for the user sure of the
// password typed, with what a restore would replace.
QString WrongPasswordPrompt();

// True when the file at path looks like an encrypted book: whole pages, no
// plain database header, a random start (not sixteen bytes of one value) and
// no statement of a schema in the clear. A plain one (its header torn or
// not), a zeroed, truncated or odd-sized file is not one: it is said as
// damage rather than asked a password. Random bytes in whole pages cannot
// be told from an encrypted book: only a book without a protection record is
// judged by this.
bool BookFileLooksKeyed(const QString &path);

// Writes the book at path again under newKey (empty: a plain database),
// reading it with oldKey and oldCipher and keying it with newCipher. The new
// file is written beside the old one, checked (it opens with the new key,
// passes the engine's check and holds the same rows in every table) and only
// then put in the old one's place; on any failure the book stays as it was and
// EDatabaseError is raised.
void RewriteBookKey(const TEngineWindows &windows, const QString &path, const QString &oldKey, const QString &newKey,
                    const CipherSettings &oldCipher = CipherSettings::version3(),
                    const CipherSettings &newCipher = CipherSettings::version3());

// Protects the book in folder with newKey (empty removes the protection): the
// database written again under it, the notepad moved into the database or out
// of it, the protection recorded in the settings file. The record says
// "protected" for as long as the file may be encrypted, so that a move cut
// short never leaves an encrypted book recorded as plain (which would be taken
// for damage). Raises EDatabaseError when the database stays as it was, and
// Exception when it has its new key but the rest (the notepad's move, the
// record of a removal) is left to the next opening.
void ProtectBookFolder(const TEngineWindows &windows, TMyMemIniFile *openBookStore, const QString &folder, const QString &oldKey,
                       const QString &newKey);

// Removes what a password change cut short left beside the book
// ("PomuZenitData.db.new" and its journal). False with the file in *stuck when
// one stays. Only while no other process has the book open.
bool RemoveUnfinishedRekey(const QString &folder, QString *stuck = nullptr);

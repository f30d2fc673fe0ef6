#pragma once

#include <functional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/db/Database.h"

class TBackUp;
class TEngineWindows;

// Writes an archive of the book to the given file; false (with a reason in
// *error when it can say one) when nothing usable was written.
using TArchiveWriter = std::function<bool(const QString &file, QString *error)>;

// The files of a book folder that make up the book, as full paths, in archive
// order: the settings file, the notepad and the book database.
QStringList BookFileList(const QString &bookFolder);

// Packs the book in bookFolder into the archive file (the kind every book
// archive has, stamped with bookName, deflated at level 2), asking nothing.
// With a progressCaption a progress bar of that caption shows while a large
// book is packed, through windows, whose answer is the room left on the
// archive's drive (a work no one watches hands TEngineWindows::none(): no
// bar, the drive's own room). With openBook,
// a connection this process still holds on the book's database, the database
// is read through that connection's own descriptor: another descriptor of the
// file, once closed, would drop the locks the engine holds on it. False with
// the reason in *error when the archive was not written.
bool WriteBookArchive(const TEngineWindows &windows, const QString &file, const QString &bookFolder,
                      const QString &bookName, QString *error = nullptr, const QString &progressCaption = QString(),
                      sqlite3 *openBook = nullptr);

// Packs the book in bookFolder into the archive file as WriteBookArchive
// does, the book taken as one state: its database read through the engine
// (opened with key and cipher) under its read lock, which another process's
// save waits for, and its other files as they were when the packing began.
// Every page of that state is read (the engine's quick check of every tree)
// before anything is packed: a page that fails writes nothing, what was
// found in *damage. False with the reason in *error when the book could not
// be read so (a key that does not open it, another process holding it too
// long, a damaged page) or the archive was not written.
bool WriteBookSnapshot(const TEngineWindows &windows, const QString &file, const QString &bookFolder,
                       const QString &bookName, const QString &key, const CipherSettings &cipher,
                       QString *error = nullptr, const QString &progressCaption = QString(),
                       QStringList *damage = nullptr);

// Name of automatic generation n of a book: the book name, "_", n and ".pbk".
QString BackUpGenerationName(const QString &bookName, int n);
// The name the oldest generation has while a close's rotation moves the
// others up (a regular expression, unanchored; its first group the book's
// name, its second the generation's number): what a power cut there leaves,
// put back under its number or deleted once the close is finished.
QString SetAsideGenerationPattern();

// Writes through writer to a temporary name beside finalName in folder (a
// hidden name no generation ever has): the temporary file's path when it was
// written whole, empty with the reason (naming finalName) in *why otherwise.
QString WriteArchiveBeside(const QString &folder, const QString &finalName, const TArchiveWriter &writer, QString *why);

// Writes a new automatic generation 1 of the book into folder, keeping count
// generations. The new archive is written first under a temporary name in the
// folder; only when that worked do the others move up by one (from the lowest
// number no generation holds; when every number is taken the oldest is set
// aside) and the new one take number 1, and only then is the set-aside one
// deleted, each step on the disk before the next, so a failed backup or a
// power cut never costs an existing generation. Anything under a
// generation's name that is no file, or a generation that cannot be moved,
// leaves every generation as it was (the moves made undone, each undoing on
// the disk before the next) and the new archive is removed: the reason names
// that file. count 0 (or less) writes nothing and succeeds. Returns false
// with a reason in *error when the generation was not written.
bool WriteBackUpGeneration(const QString &folder, const QString &bookName, int count,
                           const TArchiveWriter &writer, QString *error = nullptr);

// What the next start made of a rotation a power cut stopped.
struct RotationFinish
{
    // The whole archive of the close put in as generation 1.
    bool placed = false;
    // What the user is to hear (empty: nothing worth a word).
    QString said;
    // Names in the folder that must stay as they are (what could be put
    // neither in nor back).
    QStringList kept;
};

// Finishes, by the close's own rule, a rotation of bookName's generations in
// folder that a power cut stopped. With partial (the close's new archive,
// whole, under its temporary name) the generations below the lowest free
// number move up by one and partial takes number 1, the generation the close
// had set aside going only then; when a generation cannot be moved, every
// move is undone and the set-aside generation put back under its number, so
// that every generation is where it was before that close, and partial goes
// as the close would have removed it. Without partial a generation set aside
// is put back under its number, unless every number up to it is taken (the
// close had put its archive in): it is then the oldest the close dropped.
// Each step is on the disk before the next, so that a cut here too leaves
// every generation whole and a later start finishes the work.
RotationFinish FinishGenerationRotation(const QString &folder, const QString &bookName, int count,
                                        const QString &partial);

// The generations of bookName a rotation set aside in folder (their paths).
QStringList SetAsideGenerationsOf(const QString &folder, const QString &bookName);

// Name of the one archive kept of a book that met damage: the book name and
// "_damaged.pbk". It stands apart from the numbered generations, so a damaged
// book never pushes a good generation out.
QString DamagedBackUpName(const QString &bookName);

// Name of the file the journal lines typed and not saved are kept in, beside
// the damaged book's archive, when a book found damaged is let go: the book
// name, "_未保存の明細_" and when ("yyyyMMdd-HHmmss"), ".pep" (the program's
// own exchange file, to import once the book is restored). The pattern
// matches every such name (a regular expression, unanchored).
QString KeptLinesFileName(const QString &bookName, const QDateTime &at);
QString KeptLinesFilePattern();

// Writes the archive of a damaged book into folder under DamagedBackUpName,
// replacing the previous one only once the new one is whole; the numbered
// generations are left alone. False with a reason in *error when not written.
bool WriteDamagedBackUp(const QString &folder, const QString &bookName, const TArchiveWriter &writer,
                        QString *error = nullptr);

// Whether an archive entry may be restored into a book folder: never a file
// named like the engine's side files of a database ("-journal", "-wal",
// "-shm") or the book's lock file, which would be played over the restored
// book or lock out the processes that share it.
bool IsBookArchiveEntry(const QString &name);

// Makes `restore` unpack the book archive `archive` into `folder` without a
// word: it asks the windows that show nothing, and writes only the entries a
// book folder may take.
void SetUpQuietBookRestore(TBackUp &restore, const QString &archive, const QString &folder);

// Removes the engine's side files of the book database in folder: after the
// safety copy has them, a crash's leftover journal must not be played over the
// restored book at its next opening. False (with the file in *error) when one
// stays.
bool RemoveEngineSideFiles(const QString &folder, QString *error = nullptr);

// Asks a data password with the prompt; false when cancelled.
using TPasswordQuestion = std::function<bool(const QString &prompt, QString &password)>;

// Checks the restored book in folder with the engine's whole integrity check
// and then reads every row of it (ReadEveryRow): empty when the database
// opens, passes the check and reads whole, else what is wrong with it. A
// book recorded as protected (without a record: one that looks encrypted) is
// opened with the password askPassword gives, asked again while it does not
// open; the password is handed back in *key. A cancelled question sets
// *cancelled and counts as a failed check. Any other book the engine cannot
// read is damaged.
QString CheckRestoredBook(const TEngineWindows &windows, const QString &folder, const TPasswordQuestion &askPassword = {}, QString *key = nullptr,
                          bool *cancelled = nullptr);

// Every copy of a book the program keeps beside the book itself: the automatic
// generations and the damaged book's archive in generationFolder, and the
// safety copies of the book folder that restores left beside it (named after
// the folder and the time they were made, oldest first).
QStringList KeptArchivesOf(const QString &generationFolder, const QString &bookName);
QStringList SafetyCopiesOf(const QString &bookFolder);
// Removes the oldest safety copies of the book folder beyond the newest keep.
void PruneSafetyCopies(const QString &bookFolder, int keep = 3);

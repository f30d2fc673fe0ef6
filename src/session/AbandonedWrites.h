#pragma once

#include <QString>
#include <QStringList>

// What a write cut short (a kill, a crash, a power cut) leaves behind. The
// program writes every file under a temporary name beside its target and
// renames it into place once it is whole, so a cut-short write leaves the
// target as it was and a hidden temporary file beside it, which nothing else
// would ever remove: a partial book of a restore, half an archive, a folder
// with a backup unpacked in it (in the clear, when a password was being set).
// These remove them, by the program's own names only, never a file of the
// user's. Each gives the names that could not be removed, with the reason.

// In a book folder, while no other process has the book open: the temporary
// files of the book's own files (".PomuZenitData.db.XXXXXX" of a restore,
// ".PomuZenitData.ini.XXXXXX" of its settings, ".MemoRandum.txt.XXXXXX") and
// the folder's write test (".Writetest.XXXXXX"); beside the book folder, a
// safety copy a restore was still making (".<folder><time>.part").
QStringList RemoveBookFolderLeftovers(const QString &bookFolder);

// In the folder of the automatic generations, for every book: half-written
// generations and damaged archives (".<name>.pbk.part" and the writer's
// "..<name>.pbk.part.XXXXXX"), the temporary file of an archive written over
// (".<name>.pbk.XXXXXX"), the folders a password change unpacks an archive
// into (".<book>.rekey-XXXXXX"), the record of what a run owed the user
// word of (OwedNotes.h) cut short and the folder's write test. Only while no
// other copy of the program runs for the user (one runs at a time).
//
// A whole archive under its temporary name is the newest copy of its book:
// the close had written it and a cut stopped the moves that give it its
// name. They are finished here by the close's own rule
// (FinishGenerationRotation: ".<book>_1.pbk.part" becomes generation 1,
// keeping count generations, or, when a generation cannot be moved, every
// generation goes back where it was and the archive goes as the close would
// have removed it), and a generation the close had set aside
// (".<book>_<n>.pbk.XXXXXX") is put back under its number unless the close
// had finished; ".<book>_damaged.pbk.part" becomes the damaged book's
// archive. What the user is to hear of it is added to *said.
QStringList RemoveGenerationLeftovers(const QString &generationFolder, int count, QStringList *said = nullptr);

// In this user's temporary folder: the copy of the book a close packs its
// generation from ("pomu-snapshot-XXXXXX") and the folder the advice to
// restore unpacks a backup into ("pomu-restoreloss-XXXXXX"), which a kill
// there leaves. Only while no other copy of the program runs for the user.
QStringList RemoveTemporaryLeftovers();

// In the folder of the user's settings file: the temporary files of its
// writes (".PomuZenit.ini.XXXXXX"). Only while no other copy of the program
// runs for the user.
QStringList RemoveUserSettingsLeftovers(const QString &settingsFile);

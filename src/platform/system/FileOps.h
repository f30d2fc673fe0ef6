#pragma once

#include <QString>
#include <QStringList>

// Silent file and folder copies and removals, as the book management uses them:
// no questions, no progress, one Boolean for the whole operation.
namespace FileOps {

// Copies `from` into `to`.
// - `from` a file: copied to `to`, or into `to` when that is an existing folder.
// - `from` a folder: copied with everything in it to `to` (into `to` as a
//   sub-folder when `to` already exists).
// - `from` ending in a wild-card name ("folder/*", "folder/*.*", "folder/*.db"):
//   every matching file and folder is copied into the folder `to`, which is
//   created when missing.
// Existing files are replaced. Returns false when anything could not be copied or
// nothing matched.
bool copy(const QString &from, const QString &to);

// Removes a file, a folder with everything in it, or every match of a wild-card
// name. A path that does not exist counts as removed. Returns false when anything
// is left.
bool remove(const QString &path);

// Removes a file, or a folder with everything in it (a link, never what it
// leads to). A path that does not exist counts as removed. False, with the
// reason in *why (in Japanese, the system's own text after it as the
// detail), when anything is left.
bool removeWithReason(const QString &path, QString *why);

// Why a file or folder could not be removed, in Japanese, with the system's
// text of the error after （詳細）.
QString removeFailureReason(int systemError);

// A rename, create or removal in a folder is on the disk only once the folder
// itself is synced: until then a power cut may undo it. False when the folder
// cannot be opened or synced.
bool syncFolder(const QString &folder);

// Makes folder and any of its parents that are missing, each readable by the
// user only (0700) whatever the file-creation mask, and syncs the folder
// holding each one made, so that the new folders outlast a power cut. False
// with the reason in *why.
bool makeFolder(const QString &folder, QString *why = nullptr);

// Copies the folder `from` with everything in it to `to`, which must not
// exist yet: every file written readable by the user only (0600) and synced,
// every folder made 0700 and synced, all under the name ".<name of to>.part"
// beside `to`, which is renamed to `to` once whole, and the folder holding it
// synced last, so that a copy this reports made outlasts a power cut and a
// copy cut short never has the name of a whole one. A copy that failed is
// removed again; false with the reason in *why.
bool copyFolderDurably(const QString &from, const QString &to, QString *why = nullptr);

// Puts a copy of every file of the folder `from` (not its folders, nor the
// names in skip) into the folder `to`: each written beside its target under a
// temporary name (0600), synced and renamed over it, and `to` synced last, so
// that each target is the old file or the copy, never half of one, and the
// copies outlast a power cut once this returns. False with the reason in
// *why; the files put before the failure stay.
bool copyFilesOver(const QString &from, const QString &to, const QStringList &skip, QString *why = nullptr);

// Closes folder to everybody but its user (at most 0700), and each plain
// file directly in it (at most 0600), as the program makes its own: what an
// older version or another program left open to others is closed at its
// next use. Only permissions are taken, never given: a file its user made
// read-only stays so. Links and sub-folders are left as they are; what
// cannot be changed (not the user's, a file system without modes) is passed
// over.
void makePrivate(const QString &folder);
// Closes each of these files to everybody but its user (at most 0600; links
// and folders are left as they are).
void makeFilesPrivate(const QStringList &files);

// Whether the file system keeps path from being changed, replaced or removed
// (its immutable or append-only flag), which root too is held to.
bool isUnchangeable(const QString &path);

// Writes all `size` bytes to the open file `fd`, again after an interrupted
// or short write. 0 when done, else the system's error (ENOSPC for a write
// that took nothing).
int writeAll(int fd, const char *data, qsizetype size);

} // namespace FileOps

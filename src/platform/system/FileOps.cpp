/*
 * File-system helpers whose copies and new folders are built to outlast a power cut. The durable
 * paths write under a temporary or '.part' name, fsync the bytes, rename into place, then fsync
 * the folder so the new name reaches the disk too; writeAll and syncFolder are the shared steps.
 * Failures become user text through a why pointer that may be null, built from errno by
 * writeFailure or removeFailureReason. The plain copy and remove accept '*' and '?' patterns and
 * report only true or false. The permission helpers only take bits away and never add any.
 */
#include "platform/system/FileOps.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "platform/system/WriteFailure.h"

namespace FileOps {

namespace {
// Only '*' and '?' count; a name holding either is matched against its folder's entries instead of
// being taken as a path.
bool hasWildcard(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

bool copyFile(const QString &from, const QString &to)
{
    // A folder at the destination is never replaced by a file: the copy fails instead.
    if (QFileInfo(to).isDir())
        return false;
    // QFile::copy refuses an existing destination, so whatever is there, a dangling link included,
    // is removed first.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        QFile::remove(to);
    // A copy keeps its source's mode; the program's own files are the user's
    // alone, whatever mode the source had.
    return QFile::copy(from, to) && QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool copyFolder(const QString &from, const QString &to)
{
    // Called without a reason holder, so only false comes back on failure.
    if (!makeFolder(to))
        return false;
    // Resolved only after the folder exists, since canonicalFilePath is empty for a missing path.
    const QString target = QFileInfo(to).canonicalFilePath();
    bool ok = true;
    const QFileInfoList entries = QDir(from).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A copy into a folder inside the source must not copy itself forever.
        if (entry.isDir() && entry.canonicalFilePath() == target)
            continue;
        const QString dest = to + QLatin1Char('/') + entry.fileName();
        // ok is tested after the copy so one failure does not stop the rest; a link, even to a
        // folder, goes to copyFile and is not descended into.
        ok = (entry.isDir() && !entry.isSymLink() ? copyFolder(entry.filePath(), dest)
                                                  : copyFile(entry.filePath(), dest)) && ok;
    }
    return ok;
}

bool copyEntry(const QFileInfo &entry, const QString &to)
{
    return entry.isDir() && !entry.isSymLink() ? copyFolder(entry.filePath(), to)
                                               : copyFile(entry.filePath(), to);
}

bool removeEntry(const QFileInfo &entry)
{
    // A link to a folder is removed as a link; the folder it points at stays.
    if (entry.isDir() && !entry.isSymLink())
        return QDir(entry.filePath()).removeRecursively();
    return QFile::remove(entry.filePath());
}
} // namespace

bool copy(const QString &from, const QString &to)
{
    if (from.isEmpty() || to.isEmpty())
        return false;
    const QFileInfo source(from);
    if (hasWildcard(source.fileName())) {
        const QFileInfoList matches = QDir(source.path()).entryInfoList(
            {source.fileName() == QStringLiteral("*.*") ? QStringLiteral("*") : source.fileName()},
            QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // No match counts as failure; the target folder is made before anything is copied.
        if (matches.isEmpty() || !makeFolder(to))
            return false;
        bool ok = true;
        for (const QFileInfo &entry : matches)
            ok = copyEntry(entry, to + QLatin1Char('/') + entry.fileName()) && ok;
        return ok;
    }
    if (!source.exists())
        return false;
    QString dest = to;
    // Copying into an existing folder keeps the source's name: 'a.ini' to 'dir' gives 'dir/a.ini'.
    if (QFileInfo(to).isDir())
        dest = to + QLatin1Char('/') + source.fileName();
    return copyEntry(source, dest);
}

bool remove(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo target(path);
    // Unlike copy, a pattern with no match returns true.
    if (hasWildcard(target.fileName())) {
        bool ok = true;
        const QFileInfoList matches = QDir(target.path()).entryInfoList(
            {target.fileName() == QStringLiteral("*.*") ? QStringLiteral("*") : target.fileName()},
            QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : matches)
            ok = removeEntry(entry) && ok;
        return ok;
    }
    // A path already gone counts as removed; a dangling link still exists as a link and is
    // removed.
    if (!target.exists() && !target.isSymLink())
        return true;
    return removeEntry(target);
}

bool removeWithReason(const QString &path, QString *why)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(path);
    // Depth first: entries go before their folder, and the first failure stops the walk with its
    // reason.
    if (info.isDir() && !info.isSymLink()) {
        const QFileInfoList entries =
            QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : entries)
            if (!removeWithReason(entry.absoluteFilePath(), why))
                return false;
        // ENOENT means the entry is gone already, which still counts as done.
        if (::rmdir(name.constData()) == 0 || errno == ENOENT)
            return true;
    } else if (::unlink(name.constData()) == 0 || errno == ENOENT) {
        return true;
    }
    // errno still holds the failed rmdir or unlink's code, since the ENOENT test does not change
    // it.
    if (why)
        *why = removeFailureReason(errno);
    return false;
}

QString removeFailureReason(int systemError)
{
    QString reason;
    // Several codes share one text: EACCES and EPERM also cover a file marked unchangeable, and
    // ENOTEMPTY and EEXIST are both what rmdir gives for a folder that is not empty.
    switch (systemError) {
    case EACCES:
    case EPERM:
        reason = QStringLiteral("削除する権限がないか、変更できないように設定されています。");
        break;
    case EROFS:
        reason = QStringLiteral("読み取り専用の場所にあるため削除できません。");
        break;
    case EBUSY:
        reason = QStringLiteral("使用中のため削除できません。");
        break;
    case ENOTEMPTY:
    case EEXIST:
        reason = QStringLiteral("フォルダが空にならないため削除できません。");
        break;
    case EIO:
        reason = QStringLiteral("ディスクの読み書きに失敗しました。");
        break;
    default:
        reason = QStringLiteral("削除できませんでした。");
        break;
    }
    return reason + QStringLiteral("詳細: ") + QString::fromLocal8Bit(std::strerror(systemError));
}

namespace {

// The reason a file or folder could not be made or written, in Japanese,
// with the system's text as the detail.
QString writeFailure(int systemError, const QString &path)
{
    // The path comes first, set apart from the reason by a carriage return.
    return path + QLatin1Char('\r') + WriteFailureReason(systemError, QString()) + QStringLiteral("詳細: ")
        + QString::fromLocal8Bit(std::strerror(systemError));
}

bool failWith(QString *why, int systemError, const QString &path)
{
    // why may be null, and the text is then dropped; the result is always false, so callers return
    // it directly.
    if (why)
        *why = writeFailure(systemError, path);
    return false;
}

// Makes one folder 0700, whatever the file-creation mask.
bool makeOneFolder(const QString &folder, QString *why)
{
    const QByteArray name = QFile::encodeName(folder);
    // mkdir's mode is cut by the umask, so chmod sets 0700 afterwards; a folder already there
    // makes mkdir fail with EEXIST.
    if (::mkdir(name.constData(), 0700) != 0 || ::chmod(name.constData(), 0700) != 0)
        return failWith(why, errno, folder);
    return true;
}

// Copies the bytes of the file from into out, made 0600, and syncs it;
// closes out. The reason names to.
bool copyIntoDescriptor(const QString &from, int out, const QString &to, QString *why)
{
    // out is closed on every path, also when from cannot be opened, so the caller only has the
    // name to remove.
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        // Saved before close can overwrite errno.
        const int error = errno;
        ::close(out);
        return failWith(why, error, from);
    }
    // One 1 MiB buffer, reused for every read.
    QByteArray block(1 << 20, Qt::Uninitialized);
    // The mode is set before any byte is written; if that fails, the loop is skipped.
    int error = ::fchmod(out, 0600) == 0 ? 0 : errno;
    while (error == 0) {
        const ssize_t got = ::read(in, block.data(), size_t(block.size()));
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0)
            break;
        // writeAll gives 0 or an errno, and any errno ends the loop.
        error = writeAll(out, block.constData(), got);
    }
    // Synced only when all went well; the first error is kept over a later one from close.
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    ::close(in);
    if (::close(out) != 0 && error == 0)
        error = errno;
    // Any failure, a read error included, is reported under to, the name the caller shows.
    return error == 0 || failWith(why, error, to);
}

// Copies one file's bytes into a new file 0600 and syncs it.
bool copyFileSynced(const QString &from, const QString &to, QString *why)
{
    // O_EXCL fails if anything, a link included, already has the name, so no existing file is
    // written through.
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0)
        return failWith(why, errno, to);
    return copyIntoDescriptor(from, out, to, why);
}

bool copyInto(const QString &from, const QString &to, QString *why)
{
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString dest = to + QLatin1Char('/') + entry.fileName();
        // A link is not descended into: copyFileSynced opens it, which follows it to what it
        // points at.
        if (entry.isDir() && !entry.isSymLink()) {
            // The first failure stops the copy; what was made so far stays for the caller to
            // remove.
            if (!makeOneFolder(dest, why) || !copyInto(entry.filePath(), dest, why))
                return false;
        } else if (!copyFileSynced(entry.filePath(), dest, why)) {
            return false;
        }
    }
    // The names of what was copied in reach the disk with their folder.
    return syncFolder(to) || failWith(why, errno, to);
}

} // namespace

bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // close may change errno, so fsync's error is saved and put back for callers that report errno
    // after a false return.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

bool makeFolder(const QString &folder, QString *why)
{
    // Absolute and cleaned, so the climb through parents ends at '/', whose absolutePath is
    // itself.
    QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    // Climbs to the first entry there (a dangling link counts), collecting missing folders nearest
    // the root first. E.g. '/a/b/c' with only '/a' present gives missing = ['/a/b', '/a/b/c'].
    while (!QFileInfo::exists(at) && !QFileInfo(at).isSymLink()) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).absolutePath();
        if (parent == at)
            break;
        at = parent;
    }
    // What was found must be a folder; a file or dangling link there fails with ENOTDIR, naming
    // it.
    if (!QFileInfo(at).isDir())
        return failWith(why, ENOTDIR, at);
    // Made from the top down; a failure leaves the folders made before it.
    for (const QString &made : std::as_const(missing)) {
        if (!makeOneFolder(made, why))
            return false;
        // The new folder's name is on the disk once the folder holding it is synced.
        if (!syncFolder(QFileInfo(made).absolutePath()))
            return failWith(why, errno, QFileInfo(made).absolutePath());
    }
    return true;
}

bool copyFilesOver(const QString &from, const QString &to, const QStringList &skip, QString *why)
{
    // Only top-level files are copied, never folders; names in skip must match exactly.
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (skip.contains(entry.fileName()))
            continue;
        const QString target = to + QLatin1Char('/') + entry.fileName();
        // Each file goes to a hidden temporary name beside its target and is renamed over it, so a
        // target holds either its old bytes or the whole copy.
        QByteArray temp = QFile::encodeName(to + QStringLiteral("/.") + entry.fileName() + QStringLiteral(".XXXXXX"));
        const int out = ::mkstemp(temp.data());
        if (out < 0)
            return failWith(why, errno, target);
        // copyIntoDescriptor has closed out either way; only the temporary name is left to remove.
        if (!copyIntoDescriptor(entry.filePath(), out, target, why)) {
            ::unlink(temp.constData());
            return false;
        }
        if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
            const int error = errno;
            ::unlink(temp.constData());
            return failWith(why, error, target);
        }
    }
    // Files replaced before a later failure stay replaced; this final sync makes the renames last.
    return syncFolder(to) || failWith(why, errno, to);
}

bool copyFolderDurably(const QString &from, const QString &to, QString *why)
{
    // An existing target, a dangling link included, is never merged into or replaced.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return failWith(why, EEXIST, to);
    // Made under a name of its own and renamed once whole: a copy a power cut
    // stopped half way never passes for a whole one.
    const QFileInfo target(QDir::cleanPath(QFileInfo(to).absoluteFilePath()));
    const QString parent = target.absolutePath();
    const QString partial = parent + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    // A '.part' folder left by an earlier stopped copy is removed first; if that fails,
    // makeOneFolder fails with EEXIST. E.g. to '/d/data' is built in '/d/.data.part'.
    removeWithReason(partial, nullptr);
    if (!makeFolder(parent, why) || !makeOneFolder(partial, why))
        return false;
    if (copyInto(from, partial, why)) {
        // A failed rename or folder sync records its reason and falls through to the cleanup
        // below.
        if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(to).constData()) != 0)
            failWith(why, errno, to);
        else if (!syncFolder(parent))
            failWith(why, errno, parent);
        else
            return true;
    }
    // Reached on every failure after the '.part' folder was made, so no partial copy is left.
    removeWithReason(partial, nullptr);
    return false;
}

namespace {

// Takes from path every permission outside `widest`, and adds none: a file
// its user made read-only stays read-only. A link is never followed: what it
// points at may be anybody's.
void narrow(const QString &path, mode_t widest)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // Missing paths, links and anything but a plain file or folder are left alone.
    if (::lstat(name.constData(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
        return;
    // E.g. a file at 0644 with widest 0600 becomes 0600; one at 0400 stays 0400, since bits are
    // only removed.
    const mode_t now = st.st_mode & 07777;
    const mode_t wanted = now & widest;
    if (wanted != now)
        ::chmod(name.constData(), wanted);
}

} // namespace

void makePrivate(const QString &folder)
{
    narrow(folder, 0700);
    // Only the folder and its direct files are narrowed; subfolders and links are not visited.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries)
        narrow(entry.filePath(), 0600);
}

void makeFilesPrivate(const QStringList &files)
{
    for (const QString &file : files)
        narrow(file, 0600);
}

bool isUnchangeable(const QString &path)
{
    // O_NOFOLLOW makes a link fail to open and count as changeable; O_NONBLOCK keeps the open from
    // waiting on a FIFO or device.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    // Any path that cannot be opened, missing or unreadable, counts as changeable.
    if (fd < 0)
        return false;
    int flags = 0;
    // Append-only counts too, since such a file can be neither renamed over nor rewritten; a file
    // system without these flags fails the ioctl and gives false.
    const bool fixed = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    ::close(fd);
    return fixed;
}

int writeAll(int fd, const char *data, qsizetype size)
{
    // Loops until every byte is written, since write may take fewer than asked.
    for (qsizetype done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would loop forever, so it counts as out of space (ENOSPC); success
        // returns 0, else the errno.
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += n;
    }
    return 0;
}

} // namespace FileOps

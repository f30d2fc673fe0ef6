#include "session/DatModLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {

int lockWaitMs = 5000;

int flockRetry(int fd, int op)
{
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

QString TDatModLock::fileName()
{
    return QStringLiteral("PomuZenitData.lck");
}

TDatModLock::~TDatModLock()
{
    release();
}

int TDatModLock::waitMs()
{
    return lockWaitMs;
}

void TDatModLock::setWaitMs(int ms)
{
    lockWaitMs = ms;
}

bool TDatModLock::acquireShared(const QString &folder)
{
    release();
    m_busy = false;
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(fileName()));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The user's alone whatever the file-creation mask, also one an older
    // version made readable by others.
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0600)
        ::fchmod(fd, 0600);
    // A repair holds the lock for moments; a process that holds it longer is
    // not repairing, and the opening must not hang without a window or a word.
    QElapsedTimer waited;
    waited.start();
    while (flockRetry(fd, LOCK_SH | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK || waited.elapsed() >= lockWaitMs) {
            m_busy = errno == EWOULDBLOCK;
            ::close(fd);
            return false;
        }
        QThread::msleep(20);
    }
    m_fd = fd;
    m_exclusive = false;
    m_folder = folder;
    return true;
}

bool TDatModLock::tryExclusive()
{
    if (m_fd < 0)
        return false;
    if (m_exclusive)
        return true;
    if (flockRetry(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_exclusive = true;
        return true;
    }
    // Converting a flock is not atomic: a failed conversion may have dropped the
    // shared lock, so take it again.
    flockRetry(m_fd, LOCK_SH);
    return false;
}

void TDatModLock::makeShared()
{
    if (m_fd < 0 || !m_exclusive)
        return;
    // Going down from exclusive never conflicts with anyone.
    flockRetry(m_fd, LOCK_SH);
    m_exclusive = false;
}

QString TDatModLock::claimFileName()
{
    return QStringLiteral("PomuZenitData.%1.lck").arg(::geteuid());
}

bool TDatModLock::claimForUser()
{
    if (m_claimFd >= 0)
        return true;
    if (m_fd < 0)
        return false;
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(claimFileName()));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    if (flockRetry(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        return !taken;
    }
    m_claimFd = fd;
    return true;
}

void TDatModLock::release()
{
    if (m_claimFd >= 0) {
        flockRetry(m_claimFd, LOCK_UN);
        ::close(m_claimFd);
        m_claimFd = -1;
    }
    if (m_fd >= 0) {
        flockRetry(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    m_fd = -1;
    m_exclusive = false;
    m_folder.clear();
}

namespace {


// 0 when the mark is on the disk, else the system's error. A mark that is
// not written costs the next opening an integrity check. Written over the
// old one before the file is cut to it: the block the file has takes it
// on a full disk too, and a failed write leaves no empty file.
int writeMark(int fd, const char *mark, size_t size)
{
    if (fd < 0)
        return EBADF;
    const ssize_t written = ::pwrite(fd, mark, size, 0);
    if (written != ssize_t(size))
        return written < 0 ? errno : ENOSPC;
    if (::ftruncate(fd, off_t(size)) != 0 || ::fdatasync(fd) != 0)
        return errno;
    return 0;
}

bool hasMark(int fd, const char *mark, size_t size)
{
    if (fd < 0)
        return false;
    char buffer[128] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n == ssize_t(size) && memcmp(buffer, mark, size) == 0;
}

const char kDamagedMark[] = "damaged\n";

} // namespace

QByteArray TDatModLock::closedMark(const QString &databaseFile)
{
    struct stat st;
    if (::stat(QFile::encodeName(databaseFile).constData(), &st) != 0)
        return QByteArray();
    return QByteArrayLiteral("closed ") + QByteArray::number(qint64(st.st_size)) + ' '
        + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' '
        + QByteArray::number(quint64(st.st_ino)) + '\n';
}

bool TDatModLock::wasClosedCleanly(const QString &databaseFile) const
{
    const QByteArray mark = closedMark(databaseFile);
    return !mark.isEmpty() && hasMark(m_fd, mark.constData(), size_t(mark.size()));
}

bool TDatModLock::wasLeftOpen() const
{
    return hasMark(m_fd, "open\n", 5);
}

bool TDatModLock::wasDamaged() const
{
    return hasMark(m_fd, kDamagedMark, sizeof kDamagedMark - 1);
}

void TDatModLock::markDamaged()
{
    if (m_exclusive)
        writeMark(m_fd, kDamagedMark, sizeof kDamagedMark - 1);
}

bool TDatModLock::clearMark(const QString &folder)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(fileName()));
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    bool cleared = false;
    if (flockRetry(fd, LOCK_EX | LOCK_NB) == 0) {
        cleared = ::ftruncate(fd, 0) == 0;
        ::fdatasync(fd);
        flockRetry(fd, LOCK_UN);
    }
    ::close(fd);
    return cleared;
}

void TDatModLock::markOpen()
{
    if (m_exclusive)
        writeMark(m_fd, "open\n", 5);
}

int TDatModLock::markClosed(const QString &databaseFile)
{
    const QByteArray mark = closedMark(databaseFile);
    // A file that cannot be looked at is checked at the next opening.
    if (!m_exclusive)
        return 0;
    return writeMark(m_fd, mark.isEmpty() ? "open\n" : mark.constData(), mark.isEmpty() ? 5 : size_t(mark.size()));
}

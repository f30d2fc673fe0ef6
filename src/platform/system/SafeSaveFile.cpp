#include "platform/system/SafeSaveFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include <QFileInfo>

SafeSaveFile::SafeSaveFile(const QString &target) : m_target(target) {}

SafeSaveFile::~SafeSaveFile()
{
    if (m_pending)
        cancelWriting();
}

bool SafeSaveFile::open(OpenMode mode)
{
    if (m_pending)
        cancelWriting();
    m_writeFailed = false;
    m_writeFailure.clear();
    // The folder of the name as given, not of a link's target: the rename must
    // replace the link itself.
    const QFileInfo info(m_target);
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";
    // mkstemp makes the file with O_EXCL and mode 0600 whatever the umask.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        setErrorString(qt_error_string(errno));
        return false;
    }
    m_temp = QFile::decodeName(pattern);
    // Unbuffered: every write reaches writeData below, which keeps the
    // system's reason of a failure; a buffer flushed later would leave only
    // the file's "Unknown error". The writers hand over large blocks.
    if (!QFile::open(fd, (mode | WriteOnly | Unbuffered) & ~Truncate, AutoCloseHandle)) {
        ::close(fd);
        ::unlink(pattern.constData());
        return false;
    }
    m_pending = true;
    return true;
}

qint64 SafeSaveFile::writeData(const char *data, qint64 len)
{
    errno = 0;
    const qint64 written = QFile::writeData(data, len);
    if (written != len && !m_writeFailed) {
        // The system's own error where the write left one: the file's text for
        // a descriptor it was handed is only "Unknown error".
        const int systemError = errno;
        m_writeFailed = true;
        m_writeFailure = systemError != 0 ? qt_error_string(systemError)
                         : error() != NoError ? errorString()
                                              : qt_error_string(ENOSPC);
    }
    // errorString() says the same from then on, whoever asks it.
    if (m_writeFailed)
        setErrorString(m_writeFailure);
    return written;
}

bool SafeSaveFile::commit()
{
    if (!m_pending) {
        setErrorString(QStringLiteral("file not open"));
        return false;
    }
    const QByteArray temp = QFile::encodeName(tempName());
    bool ok = !m_writeFailed && flush() && error() == NoError;
    int systemError = ok ? 0 : errno;
    // A library that wrote by name wrote through its own descriptor; syncing
    // ours reaches the same file.
    if (ok && ::fsync(handle()) != 0) {
        ok = false;
        systemError = errno;
    }
    const QString writeError = error() != NoError ? errorString() : QString();
    close();
    if (ok && ::rename(temp.constData(), QFile::encodeName(m_target).constData()) != 0) {
        ok = false;
        systemError = errno;
    }
    m_pending = false;
    if (!ok) {
        ::unlink(temp.constData());
        // The reason a write kept is the system's own; the file's text for
        // a descriptor it was handed is only "Unknown error".
        setErrorString(m_writeFailed           ? m_writeFailure
                       : !writeError.isEmpty() ? writeError
                                               : qt_error_string(systemError ? systemError : ENOSPC));
        return false;
    }
    // The rename is durable once the folder is synced too.
    const int dir = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void SafeSaveFile::cancelWriting()
{
    if (!m_pending)
        return;
    const QByteArray temp = QFile::encodeName(tempName());
    close();
    ::unlink(temp.constData());
    m_pending = false;
}

bool WriteFileSafely(const QString &path, const QByteArray &bytes, QString *error)
{
    SafeSaveFile file(path);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

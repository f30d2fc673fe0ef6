#include "platform/settings/MemIniFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include "platform/system/Exception.h"
#include "platform/system/FileOps.h"
#include "platform/system/WriteFailure.h"

namespace {
// A settings file is small; a huge one is damaged, and only its start is read.
constexpr qint64 MaxReadBytes = 16 * 1024 * 1024;

// Why a file could not be read, in the user's words, the system's own text
// as the detail.
QString readFailure(int error, const QString &detail)
{
    const QString why = error == EACCES || error == EPERM ? QStringLiteral("読み取りの権限がありません。")
                                                          : QStringLiteral("ファイルを読み込めません。");
    return detail.isEmpty() ? why : why + QStringLiteral("\n（詳細）") + detail;
}

// The system's reason in the user's words, its own text as the detail.
QString reasonOf(int error)
{
    return WriteFailureReason(error, QString()) + QStringLiteral("\n（詳細）") + QString::fromLocal8Bit(std::strerror(error));
}

// A plain file of the user's alone, as this store writes it (not a link, not
// readable by others).
bool isPrivateFile(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) == 0;
}
}

bool parseIniInteger(const QString &text, int *value)
{
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("-$")))
        v = -t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // Hexadecimal colours such as $FFFFFFFF are stored as unsigned 32-bit text.
    if (!ok || v < INT_MIN || v > qlonglong(UINT_MAX))
        return false;
    *value = int(quint32(v));
    return true;
}

MemIniFile::MemIniFile(const QString &fileName)
    : m_fileName(fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return;
    if (QFileInfo(fileName).isDir()) {
        m_loadError = QStringLiteral("同じ名前のフォルダがあります。");
        return;
    }
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = readFailure(errno, file.errorString());
        return;
    }
    errno = 0;
    const QByteArray bytes = file.read(MaxReadBytes);
    if (file.error() != QFileDevice::NoError) {
        m_loadError = readFailure(errno, file.errorString());
    } else {
        if (file.atEnd())
            m_onDisk = bytes;
        // The store writes its text in UTF-8 alone: bytes that are none (a
        // NUL, another program's data, a file cut short on a bad disk) are
        // no settings of it, however far a parse would make sense of them.
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)utf8.decode(bytes);
        if (bytes.contains('\0') || utf8.hasError())
            m_loadError = QStringLiteral("設定として読めないバイトがあります。");
    }
    m_doc.parse(bytes);
}

QString MemIniFile::keepAside()
{
    if (m_loadError.isEmpty() || !m_keptAside.isEmpty() || !QFileInfo(m_fileName).isFile())
        return m_keptAside;
    // Beside the file, under a name of its own that nothing of the program
    // writes or removes; a name already taken is never written over.
    const QFileInfo file(m_fileName);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
        const QString aside = file.absoluteFilePath() + QStringLiteral(".unreadable-") + stamp
                              + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
        const QByteArray from = QFile::encodeName(m_fileName);
        const QByteArray to = QFile::encodeName(aside);
        // A hard link leaves the file where it is should anything fail, and
        // refuses a name that is there; a file system without links has the
        // file renamed to a name found free.
        if (::link(from.constData(), to.constData()) == 0) {
            if (::unlink(from.constData()) != 0) {
                ::unlink(to.constData());
                return QString();
            }
        } else if (errno == EEXIST || QFileInfo::exists(aside) || QFileInfo(aside).isSymLink()) {
            continue;
        } else if (::rename(from.constData(), to.constData()) != 0) {
            return QString();
        }
        FileOps::syncFolder(file.absolutePath());
        // What a parse made of the bytes is no setting: the store begins again.
        m_doc.clear();
        m_onDisk.reset();
        m_keptAside = aside;
        return aside;
    }
    return QString();
}

MemIniFile::~MemIniFile() = default;

QString MemIniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    return m_doc.value(section, key).value_or(def);
}

int MemIniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const auto text = m_doc.value(section, key);
    int v = 0;
    return text && parseIniInteger(*text, &v) ? v : def;
}

bool MemIniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const auto text = m_doc.value(section, key);
    if (!text)
        return def;
    int v = 0;
    if (parseIniInteger(*text, &v))
        return v != 0;
    const QString t = text->trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

double MemIniFile::readFloat(const QString &section, const QString &key, double def) const
{
    const auto text = m_doc.value(section, key);
    if (!text)
        return def;
    bool ok = false;
    const double v = QLocale::c().toDouble(text->trimmed(), &ok);
    return ok ? v : def;
}

void MemIniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    m_doc.setValue(section, key, value);
    changed();
}

void MemIniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void MemIniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void MemIniFile::writeFloat(const QString &section, const QString &key, double value)
{
    // 17 significant digits bring the same double back.
    writeString(section, key, QLocale::c().toString(value, 'g', 17));
}

void MemIniFile::eraseSection(const QString &section)
{
    m_doc.eraseSection(section);
    changed();
}

void MemIniFile::deleteKey(const QString &section, const QString &key)
{
    m_doc.deleteKey(section, key);
    changed();
}

void MemIniFile::updateFile()
{
    saveNow();
}

QString MemIniFile::writeRefusal() const
{
    const QFileInfo target(m_fileName);
    if (target.isDir())
        return QStringLiteral("同じ名前のフォルダがあります。");
    // The file is replaced by a rename, which its folder allows whatever the
    // file's own mode; but one the file system keeps unchangeable refuses the
    // rename (root's too) only once everything before it is done.
    if (FileOps::isUnchangeable(m_fileName))
        return QStringLiteral("ファイルが変更できないように設定されています。");
    // A folder still to be made is made by the write in the nearest one
    // there: that one must take it, and must be a folder.
    QString folder = QDir::cleanPath(target.absolutePath());
    while (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink() && QFileInfo(folder).absolutePath() != folder)
        folder = QFileInfo(folder).absolutePath();
    if (!QFileInfo(folder).isDir())
        return folder == QDir::cleanPath(target.absolutePath())
            ? QStringLiteral("フォルダの場所に同じ名前のファイルがあります。")
            : QStringLiteral("フォルダ %1 と同じ名前のファイルがあります。").arg(folder);
    QByteArray tempName = QFile::encodeName(folder + QStringLiteral("/.") + target.fileName()
                                            + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0)
        return reasonOf(errno);
    const QByteArray bytes = m_doc.serialize();
    int error = FileOps::writeAll(fd, bytes.constData(), bytes.size());
    if (::close(fd) != 0 && error == 0)
        error = errno;
    ::unlink(tempName.constData());
    return error == 0 ? QString() : reasonOf(error);
}

bool MemIniFile::unwritten() const
{
    const QByteArray bytes = m_doc.serialize();
    return m_onDisk ? *m_onDisk != bytes : !bytes.isEmpty();
}

void MemIniFile::holdWrites()
{
    ++m_holds;
}

void MemIniFile::releaseWrites()
{
    if (m_holds > 0 && --m_holds == 0)
        saveNow();
}

void MemIniFile::saveNow()
{
    if (m_holds == 0)
        commit();
}

void MemIniFile::commit()
{
    const QByteArray bytes = m_doc.serialize();
    if (m_onDisk && *m_onDisk == bytes && isPrivateFile(m_fileName))
        return;
    try {
        writeFile(bytes);
        m_quiet = false;
    } catch (const Exception &) {
        if (!m_quiet)
            throw;
    }
}

void MemIniFile::writeFile(const QByteArray &bytes)
{
    const auto fail = [this](const QString &reason) {
        throw Exception(QStringLiteral("設定ファイル %1 に書き込めません。\n%2").arg(m_fileName, reason));
    };
    const QFileInfo target(m_fileName);
    const QString folder = target.absolutePath();
    QString why;
    if (!FileOps::makeFolder(folder, &why))
        fail(QStringLiteral("フォルダ %1 を作れません。\n%2").arg(folder, why));
    if (target.isDir())
        fail(QStringLiteral("%1 はフォルダです。").arg(m_fileName));

    // Written to a temporary file in the same folder, synced, then renamed over
    // the target, and the folder synced: the rename is atomic, so the old text
    // stays whole until the new one is complete on disk, and once this returns
    // the new text outlasts a power cut. Every write is checked by hand, since
    // a short write (a full disk, a size limit) must never count as done. The
    // file is the user's alone (0600), whatever mode an older one had.
    QByteArray tempName = QFile::encodeName(folder + QStringLiteral("/.") + target.fileName()
                                            + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0)
        fail(reasonOf(errno));
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(tempName.constData());
        fail(reasonOf(error));
    };
    if (const int error = FileOps::writeAll(fd, bytes.constData(), bytes.size()))
        abandon(error);
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0)
        abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        fail(reasonOf(error));
    }
    if (::rename(tempName.constData(), QFile::encodeName(m_fileName).constData()) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        fail(reasonOf(error));
    }
    if (!FileOps::syncFolder(folder))
        fail(reasonOf(errno));
    m_onDisk = bytes;
}

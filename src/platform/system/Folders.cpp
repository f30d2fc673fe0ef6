#include "platform/system/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace Folders {

namespace {
QString location(QStandardPaths::StandardLocation which, const QString &fallback)
{
    const QString path = QStandardPaths::writableLocation(which);
    return path.isEmpty() ? fallback : path;
}

// True when path is a real folder (not a link) owned by this user and closed to others.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Makes folder (0700) when it is missing, or closes one of this user's to
// others; true when it is then this user's alone. Another user's folder, a
// link or a file under the name is never taken.
bool claimPrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) == 0)
        return true;
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0;
}
} // namespace

QString configFolder()
{
    return location(QStandardPaths::GenericConfigLocation, QDir::homePath() + QStringLiteral("/.config"));
}

QString userSettingsFolder()
{
    return configFolder() + QStringLiteral("/Kirafu");
}

QString userSettingsFile()
{
    return userSettingsFolder() + QStringLiteral("/PomuZenit.ini");
}

QString documentsFolder()
{
    return location(QStandardPaths::DocumentsLocation, QDir::homePath());
}

QString desktopFolder()
{
    return location(QStandardPaths::DesktopLocation, QDir::homePath());
}

QString programFolder()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

QString systemTempFolder()
{
    return location(QStandardPaths::TempLocation, QDir::tempPath());
}

QString tempWorkFolder()
{
    const QString name = QStringLiteral("pomuzenit-%1").arg(::geteuid());
    const QString mine = systemTempFolder() + QLatin1Char('/') + name;
    if (claimPrivateFolder(mine))
        return mine;
    // The name in the shared temporary folder taken by someone else (or by
    // something that is no folder): the same folder of the user's own home
    // instead, at every start, so that nothing is left behind and every copy
    // of the program the user starts finds the others in it. A fresh folder
    // for each call would give each copy a lock of its own.
    const QString cache = location(QStandardPaths::GenericCacheLocation, QDir::homePath() + QStringLiteral("/.cache"));
    if (!QDir().mkpath(cache))
        return QString();
    const QString inHome = cache + QLatin1Char('/') + name;
    return claimPrivateFolder(inHome) ? inHome : QString();
}

QString runtimeFolder()
{
    // Qt's own runtime location would make a folder of its own when the
    // variable is missing and warn about it; the private work folder serves.
    const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
    if (!given.isEmpty() && isPrivateFolder(given))
        return QDir::cleanPath(QFile::decodeName(given));
    return tempWorkFolder();
}

} // namespace Folders

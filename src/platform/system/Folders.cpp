#include "platform/system/Folders.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/system/WriteFailure.h"

namespace Folders {

namespace {
QString location(QStandardPaths::StandardLocation which, const QString &fallback)
{
    const QString path = QStandardPaths::writableLocation(which);
    return path.isEmpty() ? fallback : path;
}

// Why what stands at a path is no folder of this user's (a link, a file,
// another user's folder), in the user's words; empty when it is one.
QString notOwnFolder(const struct stat &st)
{
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("フォルダではなくリンクです。");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("フォルダではなくファイルです。");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("ほかのユーザーのフォルダです。");
    return QString();
}

QString cannotReach(int error)
{
    return error == ENOENT ? QStringLiteral("ありません。") : WriteFailureReason(error, QString());
}

// Why path is no folder of this user's alone, closed to others (not a
// link); empty when it is one.
QString notPrivate(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return cannotReach(errno);
    if (const QString why = notOwnFolder(st); !why.isEmpty())
        return why;
    return (st.st_mode & 077) == 0 ? QString() : QStringLiteral("ほかのユーザーも使えるフォルダです。");
}

// Makes folder (0700) when it is missing, or closes one of this user's to
// others; empty when it is then this user's alone, else why not. Another
// user's folder, a link or a file under the name is never taken.
QString claimPrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) == 0)
        return QString();
    if (errno != EEXIST)
        return WriteFailureReason(errno, QString());
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return cannotReach(errno);
    if (const QString why = notOwnFolder(st); !why.isEmpty())
        return why;
    if ((st.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0)
        return QString();
    return WriteFailureReason(errno, QString());
}

void note(QList<TriedFolder> *refused, const QString &folder, const QString &why)
{
    if (refused)
        refused->append({folder, why});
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

QString tempWorkFolder(QList<TriedFolder> *refused)
{
    const QString name = QStringLiteral("pomuzenit-%1").arg(::geteuid());
    const QString mine = systemTempFolder() + QLatin1Char('/') + name;
    const QString why = claimPrivateFolder(mine);
    if (why.isEmpty())
        return mine;
    note(refused, mine, why);
    // The name in the shared temporary folder taken by someone else (or by
    // something that is no folder): the same folder of the user's own home
    // instead, at every start, so that nothing is left behind and every copy
    // of the program the user starts finds the others in it. A fresh folder
    // for each call would give each copy a lock of its own.
    const QString cache = location(QStandardPaths::GenericCacheLocation, QDir::homePath() + QStringLiteral("/.cache"));
    const QString inHome = cache + QLatin1Char('/') + name;
    if (!QDir().mkpath(cache)) {
        const QFileInfo there(cache);
        note(refused, inHome,
             there.exists() && !there.isDir() ? QStringLiteral("「%1」がフォルダではなくファイルです。").arg(cache)
                                              : QStringLiteral("「%1」を作れません。").arg(cache));
        return QString();
    }
    const QString whyNot = claimPrivateFolder(inHome);
    if (whyNot.isEmpty())
        return inHome;
    note(refused, inHome, whyNot);
    return QString();
}

QString runtimeFolder(QList<TriedFolder> *refused)
{
    // Qt's own runtime location would make a folder of its own when the
    // variable is missing and warn about it; the private work folder serves.
    const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
    if (given.isEmpty()) {
        note(refused, QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("設定されていません。"));
    } else {
        const QString why = notPrivate(given);
        if (why.isEmpty())
            return QDir::cleanPath(QFile::decodeName(given));
        note(refused, QFile::decodeName(given) + QStringLiteral("（XDG_RUNTIME_DIR）"), why);
    }
    return tempWorkFolder(refused);
}

} // namespace Folders

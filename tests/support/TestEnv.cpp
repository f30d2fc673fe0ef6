#include "TestEnv.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

void TestEnv::applyDefaults()
{
    // CTest sets these; a test started by hand (a debugger, a single run) gets
    // the same, so it finds the template and needs no display instead of
    // failing on a dialog it never meant to show.
    static const bool applied = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("POMU_TEMPLATE"))
            qputenv("POMU_TEMPLATE", POMU_TEST_TEMPLATE);
        if (qEnvironmentVariableIsEmpty("POMU_SOURCE_DIR"))
            qputenv("POMU_SOURCE_DIR", POMU_TEST_SOURCE_DIR);
        if (qEnvironmentVariableIsEmpty("POMU_VER1TABLE_READER"))
            qputenv("POMU_VER1TABLE_READER", POMU_TEST_VER1TABLE_READER);
        if (!QFileInfo::exists(qEnvironmentVariable("POMU_TEMPLATE")))
            qWarning("the new-book template %s is missing: build the project first",
                     qPrintable(qEnvironmentVariable("POMU_TEMPLATE")));
        return true;
    }();
    Q_UNUSED(applied);
}

TestEnv::TestEnv()
    : m_oldHome(qgetenv("HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME")), m_oldTmp(qgetenv("TMPDIR")),
      m_oldRuntime(qgetenv("XDG_RUNTIME_DIR"))
{
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
    qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("TMPDIR", m_dir.filePath(QStringLiteral("tmp")).toUtf8());
    // The runtime folder holds the running copy's lock and socket: a test's
    // copies must never meet the user's own.
    QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", m_dir.filePath(QStringLiteral("runtime")).toUtf8());
    QStandardPaths::setTestModeEnabled(false);
    // Qt's own settings (the file dialog keeps its last folder there) take
    // their folder once per run: point them here, or a later environment's
    // dialog writes into this one after it is removed.
    useForQtSettings(m_dir.filePath(QStringLiteral("config")));
}

void TestEnv::useForQtSettings(const QString &folder)
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

namespace {
bool setImmutable(const QString &path, bool on);
} // namespace

TestEnv::~TestEnv()
{
    // A file a test made unchangeable and could not free again (it ended
    // early, or a process it started was killed) would keep the folder.
    if (::geteuid() == 0) {
        QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!it.fileInfo().isSymLink())
                setImmutable(path, false);
        }
    }
    qputenv("HOME", m_oldHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("TMPDIR", m_oldTmp);
    if (m_oldRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    useForQtSettings(m_oldConfig.isEmpty() ? QString::fromLocal8Bit(m_oldHome) + QStringLiteral("/.config")
                                           : QString::fromLocal8Bit(m_oldConfig));
}

bool TestEnv::writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

namespace {

bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

bool refusesNewFiles(const QString &folder)
{
    QFile probe(folder + QStringLiteral("/.probe"));
    if (probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        probe.close();
        probe.remove();
        return false;
    }
    return true;
}

} // namespace

UnwritableFolder::UnwritableFolder(const QString &folder) : m_folder(folder)
{
    if (::geteuid() == 0) {
        m_immutable = setImmutable(folder, true);
        m_ok = m_immutable && refusesNewFiles(folder);
        return;
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    m_ok = refusesNewFiles(folder);
}

UnwritableFolder::~UnwritableFolder()
{
    if (m_immutable)
        setImmutable(m_folder, false);
    else
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

UnwritableFile::UnwritableFile(const QString &file) : m_file(file)
{
    m_ok = setImmutable(file, true);
}

UnwritableFile::~UnwritableFile()
{
    if (m_ok)
        setImmutable(m_file, false);
}

#pragma once

#include <QString>
#include <QTemporaryDir>

// Gives a test its own world: HOME, the configuration, temporary and runtime
// folders all point into one temporary directory that is removed afterwards, so no
// test reads or writes the developer's own settings or books.
class TestEnv
{
public:
    TestEnv();
    ~TestEnv();
    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    // Writes bytes to the file at path (replacing it), making its folder first;
    // false when the file cannot be written.
    static bool writeFile(const QString &path, const QByteArray &bytes);
    // Fills in what CTest gives every test (offscreen platform, the template,
    // the source folder) when it is missing; TestDefaults.cpp runs it before
    // main() in every test program.
    static void applyDefaults();

private:
    static void useForQtSettings(const QString &folder);
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig, m_oldTmp, m_oldRuntime;
};

// Makes a folder refuse new files while it lives, the way a folder without
// write permission does for a normal user: by its mode, or for root (whom the
// mode lets through) by the file system's immutable flag. ok() is false when
// neither can be had here; the folder is writable again afterwards.
class UnwritableFolder
{
public:
    explicit UnwritableFolder(const QString &folder);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_folder;
    bool m_ok = false;
    bool m_immutable = false;
};

// Makes a file refuse to be written, replaced or removed while it lives, by
// the file system's immutable flag, which root honours too. ok() is false
// when the flag cannot be had here; the file is as before afterwards.
class UnwritableFile
{
public:
    explicit UnwritableFile(const QString &file);
    ~UnwritableFile();
    UnwritableFile(const UnwritableFile &) = delete;
    UnwritableFile &operator=(const UnwritableFile &) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_file;
    bool m_ok = false;
};

/*
 * Keeps the list of books in the user's settings store: each name maps to its folder under
 * "DataFolders", and "CurrentFolders"/"Current" names the book to open next. It also judges
 * whether a name can be a book's name and makes new books by restoring the template archive. It
 * finds book databases in folders and counts their lines. Every read or write of the store goes
 * through store(), so a null store throws before anything is touched. Registration writes the
 * folder as an absolute path and commits at once; unregistering and renaming keep "Current"
 * pointing at the right name.
 */
#include "session/BookFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "engine/BackUp.h"
#include "engine/BookSchema.h"
#include "session/DatModBackUp.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/db/Database.h"
#include "platform/system/Exception.h"
#include "platform/system/Folders.h"
#include "platform/system/ShiftJis.h"

// Set as the restore's DataKind in CreateBookFromTemplate; the trailing blank is part of the
// value.
const QString BookArchiveKind = QStringLiteral("ZenitBackUp_100 ");
const QString TemplateArchiveName = QStringLiteral("NewPomuZenit.pbk");

#ifndef POMU_INSTALLED_DATA
// Taken relative to the program's folder; TemplateFileName tries it only when no template lies
// beside the program.
#define POMU_INSTALLED_DATA "../share/pomuzenit"
#endif

namespace {

const QString FoldersSection = QStringLiteral("DataFolders");
const QString CurrentSection = QStringLiteral("CurrentFolders");
const QString CurrentKey = QStringLiteral("Current");

// A null store throws Exception on the first access, so no function here falls back to another
// store.
TMyRegistryIniFile &store(TMyRegistryIniFile *userStore)
{
    // The session makes the store first thing and owns it; making one
    // here would outlive the session on a user folder nobody rechecks.
    if (!userStore)
        throw Exception(QStringLiteral("ユーザー設定が開かれていません。"));
    return *userStore;
}

} // namespace

QString NewBookName(TMyRegistryIniFile *userStore)
{
    const QString base = QStringLiteral("家計簿");
    // No upper bound: it stops at the first free number. With 家計簿2 registered but not 家計簿1, the
    // answer is 家計簿1.
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!store(userStore).valueExists(FoldersSection, name))
            return name;
    }
}

void NewBookName(TMyRegistryIniFile *userStore, QString &name)
{
    name = NewBookName(userStore);
}

QString BookNameFault(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("家計簿の名称を入力してください。");
    // Names with leading or trailing white space are refused, e.g. " 家計簿" because trimmed()
    // differs from it.
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.trimmed() != name)
        return QStringLiteral("この名称は使えません。\r") + name;
    for (const QChar c : name) {
        // Refuses control characters, DEL and the characters file names cannot hold; the message
        // lists only the latter.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("\\/:*?\"<>|").contains(c))
            return QStringLiteral("家計簿の名称に次の文字は使えません。\r\\ / : * ? \" < > |");
    }
    // The name is written in Shift-JIS into every archive of the book; a
    // character it cannot hold comes back as "?", and the book's own backup
    // would no longer name it.
    QString lost;
    // Goes by code point, so a surrogate pair is tested as one character; each lost character is
    // listed once, space-separated.
    for (const char32_t c : name.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (fromShiftJis(toShiftJis(one)) != one && !lost.contains(one))
            lost += (lost.isEmpty() ? QString() : QStringLiteral(" ")) + one;
    }
    if (!lost.isEmpty())
        return QStringLiteral("家計簿の名称に次の文字は使えません。\r") + lost;
    return QString();
}

bool CheckBookName(const TEngineWindows &windows, const QString &name)
{
    const QString fault = BookNameFault(name);
    if (fault.isEmpty())
        return true;
    windows.message(fault, MsgDlgType::Error, mbOK);
    return false;
}

QString TemplateFileName()
{
    // The variable wins even when its file does not exist.
    const QString given = qEnvironmentVariable("POMU_TEMPLATE");
    if (!given.isEmpty())
        return given;
    const QDir program(Folders::programFolder());
    const QString beside = program.filePath(TemplateArchiveName);
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = program.filePath(QStringLiteral(POMU_INSTALLED_DATA "/") + TemplateArchiveName);
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    // Neither place has the template: the path beside the program is returned, so the restore's
    // failure names that file.
    return beside;
}

bool CreateBookFromTemplate(const TEngineWindows &windows, const QString &folder)
{
    TBackUp archive(windows);
    archive.BackUpFileName = TemplateFileName();
    archive.DataKind = BookArchiveKind;
    archive.NoMessage = true;
    archive.RestoreDir = folder;
    // Only entries IsBookArchiveEntry accepts are restored into folder.
    archive.AcceptEntryName = &IsBookArchiveEntry;
    try {
        return archive.Restore();
    } catch (const EBackUpError &e) {
        windows.message(e.message(), MsgDlgType::Error, mbOK);
        return false;
    }
}

bool HoldsBook(const QString &folder)
{
    // isFile: a directory that carries the database's name does not count as a book.
    return QFileInfo(QDir(folder).filePath(BookSchema::databaseFileName())).isFile();
}

qint64 BookLineCount(const QString &folder)
{
    // The same -1 covers a folder without a book and one whose database could not be opened or
    // read.
    if (!HoldsBook(folder))
        return -1;
    try {
        Database db;
        db.open(QDir(folder).filePath(BookSchema::databaseFileName()));
        // Row 0 is the carried-over balance every book has, no line of the user's.
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM Master WHERE DATANO <> 0")).toLongLong();
    } catch (const EDatabaseError &) {
        return -1;
    }
}

QStringList BooksUnder(const QString &place)
{
    QStringList books;
    // Only folders directly under place, in name order; their subfolders are not searched.
    const QFileInfoList folders = QDir(place).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &folder : folders)
        if (HoldsBook(folder.filePath()))
            books << folder.filePath();
    return books;
}

QStringList BookNames(TMyRegistryIniFile *userStore)
{
    return store(userStore).readSection(FoldersSection);
}

bool IsRegisteredBook(TMyRegistryIniFile *userStore, const QString &name)
{
    return !name.isEmpty() && store(userStore).valueExists(FoldersSection, name);
}

QString BookFolder(TMyRegistryIniFile *userStore, const QString &name)
{
    return store(userStore).readString(FoldersSection, name, QString());
}

void RegisterBook(TMyRegistryIniFile *userStore, const QString &name, const QString &folder, bool makeCurrent)
{
    // Registered absolute, whatever the caller's working folder: the entry is
    // read at later starts from anywhere.
    store(userStore).WriteStringAndUpdate(
        FoldersSection, name, folder.isEmpty() ? folder : QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (makeCurrent)
        store(userStore).WriteStringAndUpdate(CurrentSection, CurrentKey, name);
    // The list of books is on the disk once a book is made or moved, even
    // during the start, whose other settings wait for its end.
    store(userStore).commit();
}

void UnregisterBook(TMyRegistryIniFile *userStore, const QString &name)
{
    store(userStore).deleteKey(FoldersSection, name);
    // Written before Current is read, so BookNames below no longer lists the removed name.
    store(userStore).UpdateFile();
    const QString current = store(userStore).readString(CurrentSection, CurrentKey, QString());
    if (current == name) {
        const QStringList rest = BookNames(userStore);
        // When no book is left, Current is stored as an empty text.
        store(userStore).WriteStringAndUpdate(CurrentSection, CurrentKey, rest.isEmpty() ? QString() : rest.first());
    }
}

void RenameBook(TMyRegistryIniFile *userStore, const QString &oldName, const QString &newName)
{
    // Read before the key is deleted; afterwards the old entry is gone and its folder with it.
    const QString folder = BookFolder(userStore, oldName);
    store(userStore).deleteKey(FoldersSection, oldName);
    store(userStore).WriteStringAndUpdate(FoldersSection, newName, folder);
    if (store(userStore).readString(CurrentSection, CurrentKey, QString()) == oldName)
        store(userStore).WriteStringAndUpdate(CurrentSection, CurrentKey, newName);
}

QString CurrentBookName(TMyRegistryIniFile *userStore)
{
    // An absent key is written with "Default" as well as returned.
    return store(userStore).ReadOrWriteString(CurrentSection, CurrentKey, QStringLiteral("Default"));
}

bool AskBookName(const TEngineWindows &windows, QString &name, const std::function<BookNameCheck(const QString &)> &check)
{
    const QString caption = QStringLiteral("データベース登録");
    QString prompt = QStringLiteral("データの名称を入力してください。");
    QString text = name;
    for (;;) {
        if (!windows.askText(caption, prompt, text))
            return false;
        // An empty answer counts as cancelling: name is left unchanged.
        if (text.isEmpty())
            return false;
        switch (check(text)) {
        case BookNameCheck::Taken:
            prompt = QStringLiteral("この名称はすでに使われています。");
            continue;
        case BookNameCheck::Bad:
            // The check has already said why; the prompt stays as it was, and text keeps what the
            // user typed for editing.
            continue;
        case BookNameCheck::Ok:
            name = text;
            return true;
        }
    }
}

bool AskNewBookName(const TEngineWindows &windows, TMyRegistryIniFile *userStore, QString &name)
{
    return AskBookName(windows, name, [&windows, userStore](const QString &text) {
        // Tested before CheckBookName, so a taken name shows no error dialog, only the changed
        // prompt.
        if (store(userStore).valueExists(FoldersSection, text))
            return BookNameCheck::Taken;
        return CheckBookName(windows, text) ? BookNameCheck::Ok : BookNameCheck::Bad;
    });
}

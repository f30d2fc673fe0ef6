#include "session/DatModBackUp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <memory>
#include <thread>

#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>

#include "engine/ArchiveWriter.h"
#include "engine/BackUp.h"
#include "engine/BookCheck.h"
#include "session/BookFolders.h"
#include "session/DatModLock.h"
#include "engine/DatModSchema.h"
#include "session/DataPassword.h"
#include "engine/EngineWindows.h"
#include "engine/WorkProgress.h"
#include "platform/db/Database.h"
#include "platform/db/PageReader.h"
#include "platform/system/FileOps.h"

namespace {

// rename(2) replaces an existing target in one step, unlike QFile::rename.
bool replaceFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

QStringList BookFileList(const QString &bookFolder)
{
    const QDir dir(bookFolder);
    return {dir.filePath(QStringLiteral("PomuZenitData.ini")), dir.filePath(QStringLiteral("MemoRandum.txt")),
            dir.filePath(QStringLiteral("PomuZenitData.db"))};
}

namespace {

// Writes archive (set up but for the book and its files) of the book in
// bookFolder; the reason in *error when nothing usable was written.
bool writeArchive(TBackUp &archive, const QString &file, const QString &bookFolder, const QString &bookName,
                  QString *error, const QString &progressCaption)
{
    std::unique_ptr<WorkProgress> bar;
    if (!progressCaption.isEmpty()) {
        bar = std::make_unique<WorkProgress>(archive.windows(), progressCaption);
        QObject::connect(&archive, &TBackUp::bytesDone, [&bar](qint64 done, qint64 total) { bar->step(done, total); });
    }
    archive.AutoBackUpId = true;
    archive.BackUpId = QStringLiteral("BackUp");
    archive.BackUpFileName = file;
    archive.CheckOverWrite = false;
    archive.setCompressMode(cmZlib);
    archive.setCompressLevel(2);
    archive.DataKind = QStringLiteral("ZenitBackUp_100 ");
    // The archive carries the name of the book it holds, whatever book is
    // marked current in the user's settings.
    archive.DataName = bookName;
    archive.IncludePath = false;
    archive.NoMessage = true;
    archive.FileList() = BookFileList(bookFolder);
    try {
        if (archive.BackUp())
            return true;
        if (error)
            *error = QStringLiteral("バックアップファイルを書けません。\r") + file;
    } catch (const EBackUpError &e) {
        if (error)
            *error = e.message();
    }
    return false;
}

// The bytes of a small file as they are now, handed to the archive from
// memory: a settings file replaced while the archive is written goes in
// whole, the old text or the new.
bool holdFile(TBackUp &archive, const QString &path)
{
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    archive.FileSources.insert(path, {bytes.size(), [bytes](char *to, qint64 offset, qint64 count) {
                                          const qint64 n = qBound<qint64>(0, bytes.size() - offset, count);
                                          std::memcpy(to, bytes.constData() + offset, size_t(n));
                                          return n;
                                      }});
    return true;
}

// What the engine's quick check of every tree of the book file finds wrong
// (nothing when every page reads), on a thread of its own: no bar. An error
// other than damage (no memory, the file gone) says nothing of the pages:
// the archive's own writing meets it again.
QStringList pageDamage(const QString &databaseFile, const QString &key, const CipherSettings &cipher)
{
    std::atomic<qint64> read{0};
    TCheckStopper stopper;
    try {
        const QStringList found = CheckBookPagesAside(databaseFile, key, cipher, read, stopper);
        return found == QStringList{QStringLiteral("ok")} ? QStringList() : found;
    } catch (const EDatabaseError &e) {
        return e.isDamage() ? QStringList{e.engineText()} : QStringList();
    }
}

QString damagedText(const QString &databaseFile)
{
    return QStringLiteral("家計簿のデータベースが壊れています。\r") + databaseFile;
}

} // namespace

bool WriteBookArchive(const TEngineWindows &windows, const QString &file, const QString &bookFolder,
                      const QString &bookName, QString *error, const QString &progressCaption, sqlite3 *openBook)
{
    TBackUp archive(windows);
    sqlite3_file *book = nullptr;
    sqlite3_int64 size = 0;
    if (openBook && sqlite3_file_control(openBook, "main", SQLITE_FCNTL_FILE_POINTER, &book) == SQLITE_OK && book
        && book->pMethods && book->pMethods->xFileSize(book, &size) == SQLITE_OK) {
        // The bytes as they are on disk, whatever the engine can make of them.
        const QString path = QDir(bookFolder).filePath(DatModSchema::databaseFileName());
        archive.FileSources.insert(path, {qint64(size), [book](char *to, qint64 offset, qint64 count) {
                                              return book->pMethods->xRead(book, to, int(count), offset) == SQLITE_OK
                                                  ? count
                                                  : qint64(-1);
                                          }});
    }
    return writeArchive(archive, file, bookFolder, bookName, error, progressCaption);
}

bool WriteBookSnapshot(const TEngineWindows &windows, const QString &file, const QString &bookFolder,
                       const QString &bookName, const QString &key, const CipherSettings &cipher, QString *error,
                       const QString &progressCaption, QStringList *damage)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString path = QDir(bookFolder).filePath(DatModSchema::databaseFileName());
    const QString unreadable = QStringLiteral("家計簿のデータベースを読めないため、バックアップを作れませんでした。\r") + path;
    TBackUp archive(windows);
    // Every page of what is packed is read by the engine's check, on a
    // thread of its own while the packing goes on: a page that fails throws
    // the archive away, so that a damaged book never takes a generation's
    // place, and the close waits no longer than the packing for it.
    const auto packedAndRead = [&](const QString &databaseFile) {
        QStringList found;
        std::thread reading([&] { found = pageDamage(databaseFile, key, cipher); });
        const auto joined = qScopeGuard([&reading] {
            if (reading.joinable())
                reading.join();
        });
        const bool written = writeArchive(archive, file, bookFolder, bookName, error, progressCaption);
        reading.join();
        if (found.isEmpty())
            return written;
        if (damage)
            *damage = found;
        QFile::remove(file);
        return fail(damagedText(path));
    };
    for (const QString &other : BookFileList(bookFolder))
        if (other != path && !holdFile(archive, other))
            return fail(QStringLiteral("バックアップするファイルを読めませんでした。\r") + other);
    // The database is copied out while the lock is held and packed from the
    // copy after it: another process's save waits for the copy only.
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/pomu-snapshot-XXXXXX"));
    try {
        Database db;
        db.setCipher(cipher);
        db.open(path, key);
        if (!db.canRead())
            return fail(unreadable);
        // A read transaction holds the engine's shared lock on the book until
        // it ends: another process's commit waits for it, so the bytes read
        // below are one state of the book, never half of a save. They are
        // read through the engine's own descriptor: another one, once closed,
        // would drop the locks the engine holds on the file.
        Transaction reading(db);
        db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        sqlite3_file *book = nullptr;
        sqlite3_int64 size = 0;
        if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &book) != SQLITE_OK || !book
            || !book->pMethods || book->pMethods->xFileSize(book, &size) != SQLITE_OK)
            return fail(unreadable);
        const auto readBook = [book](char *to, qint64 offset, qint64 count) {
            return book->pMethods->xRead(book, to, int(count), offset) == SQLITE_OK ? count : qint64(-1);
        };
        bool copied = copy.open();
        QByteArray block(int(ArchiveWriter::ChunkSize), Qt::Uninitialized);
        for (qint64 at = 0; copied && at < size; at += block.size()) {
            const qint64 take = qMin<qint64>(block.size(), size - at);
            if (readBook(block.data(), at, take) != take)
                return fail(unreadable);
            copied = copy.write(block.constData(), take) == take;
        }
        copied = copied && copy.flush();
        if (!copied) {
            // No room for the copy: the book is read and packed under the
            // lock, and another process's save waits the longer.
            archive.FileSources.insert(path, {qint64(size), readBook});
            return packedAndRead(path);
        }
        archive.FileSources.insert(path, {qint64(size), [&copy](char *to, qint64 offset, qint64 count) {
                                              return qint64(::pread(copy.handle(), to, size_t(count), offset));
                                          }});
    } catch (const EDatabaseError &e) {
        const QString lead =
            e.isBusy() ? QStringLiteral("ほかのプログラムが家計簿に書き込んでいるため、バックアップを作れませんでした。\r") + path
                       : unreadable;
        return fail(lead + QStringLiteral("\r(") + e.message() + QLatin1Char(')'));
    }
    return packedAndRead(copy.fileName());
}

QString WriteArchiveBeside(const QString &folder, const QString &finalName, const TArchiveWriter &writer, QString *why)
{
    const QDir dir(folder);
    // The leading dot and the extra extension keep the half-written file from
    // ever looking like a generation of this or any other book.
    const QString partial = dir.filePath(QLatin1Char('.') + finalName + QStringLiteral(".part"));
    QFile::remove(partial);
    bool written = false;
    try {
        written = writer(partial, why);
    } catch (const std::exception &e) {
        *why = QString::fromStdString(e.what());
        written = false;
    }
    if (!written || !QFileInfo::exists(partial)) {
        QFile::remove(partial);
        // The user knows the archive by its own name, not by the temporary one.
        why->replace(partial, dir.filePath(finalName));
        if (why->isEmpty())
            *why = QStringLiteral("バックアップファイルを書けません。\r") + dir.filePath(finalName);
        return QString();
    }
    return partial;
}

QString DamagedBackUpName(const QString &bookName)
{
    return bookName + QStringLiteral("_damaged.pbk");
}

QString KeptLinesFileName(const QString &bookName, const QDateTime &at)
{
    return bookName + QStringLiteral("_未保存の明細_") + at.toString(QStringLiteral("yyyyMMdd-HHmmss"))
        + QStringLiteral(".pep");
}

QString KeptLinesFilePattern()
{
    return QStringLiteral(".+_未保存の明細_\\d{8}-\\d{6}\\.pep");
}

bool WriteDamagedBackUp(const QString &folder, const QString &bookName, const TArchiveWriter &writer, QString *error)
{
    QDir dir(folder);
    QString why;
    QString made;
    if (!FileOps::makeFolder(folder, &made))
        why = QStringLiteral("フォルダを作成できません。\r") + made;
    const QString name = DamagedBackUpName(bookName);
    const QString partial = why.isEmpty() ? WriteArchiveBeside(folder, name, writer, &why) : QString();
    if (!partial.isEmpty() && replaceFile(partial, dir.filePath(name)) && FileOps::syncFolder(folder))
        return true;
    QFile::remove(partial);
    if (error)
        *error = why.isEmpty() ? QStringLiteral("バックアップファイルを書けません。\r") + dir.filePath(name) : why;
    return false;
}

namespace {

const QStringList &engineSideSuffixes()
{
    static const QStringList suffixes{QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

} // namespace

bool IsBookArchiveEntry(const QString &name)
{
    if (name.compare(TDatModLock::fileName(), Qt::CaseInsensitive) == 0)
        return false;
    for (const QString &suffix : engineSideSuffixes())
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return false;
    return true;
}

void SetUpQuietBookRestore(TBackUp &restore, const QString &archive, const QString &folder)
{
    restore.BackUpFileName = archive;
    restore.RestoreDir = folder;
    restore.DataKind = BookArchiveKind;
    restore.NoMessage = true;
    restore.CheckOverWrite = false;
    restore.AcceptEntryName = &IsBookArchiveEntry;
    restore.setWindows(TEngineWindows::none());
}

bool RemoveEngineSideFiles(const QString &folder, QString *error)
{
    const QDir dir(folder);
    for (const QString &suffix : engineSideSuffixes()) {
        const QString file = dir.filePath(DatModSchema::databaseFileName() + suffix);
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            if (error)
                *error = file;
            return false;
        }
    }
    return true;
}

QString CheckRestoredBook(const TEngineWindows &windows, const QString &folder, const TPasswordQuestion &askPassword, QString *key, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    const QString path = QDir(folder).filePath(DatModSchema::databaseFileName());
    const BookProtection protection = ReadBookProtection(folder);
    try {
        Database db;
        db.setCipher(protection.cipher);
        db.open(path);
        QString typed;
        if (!db.canRead()) {
            // Only a book recorded as protected (or, without a record, one that
            // looks encrypted) has a password to ask; any other is damaged.
            const bool protectedBook = protection.known ? protection.isProtected : BookFileLooksKeyed(path);
            if (!protectedBook || !askPassword) {
                db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
                return QStringLiteral("家計簿のデータベースを読めません。");
            }
            QString prompt = QStringLiteral("復元した家計簿のパスワードを入力してください。");
            do {
                typed.clear();
                if (!askPassword(prompt, typed)) {
                    if (cancelled)
                        *cancelled = true;
                    return QStringLiteral("キャンセルしました。");
                }
                prompt = QStringLiteral("パスワードが違います。このバックアップを作ったときの家計簿のパスワードを"
                                        "入力してください。\rもう一度 :");
                db.open(path, typed);
                // The password opens the book's pages (its first, or another
                // where the first is torn): the book is damaged, and the
                // password is not asked again.
                if (!db.canRead() && PageReader(path, typed, protection.cipher).keyBelongsToFile()) {
                    if (key)
                        *key = typed;
                    return QStringLiteral("家計簿のデータベースが壊れています（パスワードは合っています）。");
                }
            } while (!db.canRead());
            if (key)
                *key = typed;
        }
        // The whole check, under a progress bar: the quick one passes a book
        // whose indexes have lost or gained rows.
        db.close();
        WorkProgress checking(windows, BookCheckCaption());
        QStringList problems;
        {
            const WorkProgress::Part pages(checking, 0, 600, 1000);
            problems = CheckBookIntegrity(windows, path, typed, protection.cipher, true);
        }
        // The engine's findings in one line, as every message gives them.
        if (problems != QStringList{QStringLiteral("ok")}) {
            const QString found = ShortFindings(problems);
            return found.isEmpty() ? QStringLiteral("家計簿のデータベースが壊れています。") : found;
        }
        const WorkProgress::Part rows(checking, 600, 1000, 1000);
        return UnreadableRowsText(ReadEveryRow(windows, path, typed, protection.cipher));
    } catch (const EDatabaseError &e) {
        return e.message();
    }
}

QStringList KeptArchivesOf(const QString &generationFolder, const QString &bookName)
{
    const QRegularExpression generation(QStringLiteral("^%1_\\d+\\.pbk$").arg(QRegularExpression::escape(bookName)),
                                        QRegularExpression::CaseInsensitiveOption);
    QStringList archives;
    const QDir dir(generationFolder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (generation.match(name).hasMatch() || name == DamagedBackUpName(bookName))
            archives << dir.filePath(name);
    return archives;
}

QStringList SafetyCopiesOf(const QString &bookFolder)
{
    const QFileInfo book(QDir::cleanPath(bookFolder));
    const QRegularExpression copy(QStringLiteral("^%1\\d{14}$").arg(QRegularExpression::escape(book.fileName())));
    QStringList copies;
    const QDir parent = book.absoluteDir();
    for (const QString &name : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (copy.match(name).hasMatch())
            copies << parent.filePath(name);
    return copies;
}


void PruneSafetyCopies(const QString &bookFolder, int keep)
{
    // The copies are named by the time they were made, so the name order is
    // their age.
    QStringList copies = SafetyCopiesOf(bookFolder);
    while (copies.size() > keep)
        FileOps::remove(copies.takeFirst());
}

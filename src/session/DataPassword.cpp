#include "session/DataPassword.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "engine/BookCheck.h"
#include "engine/BookExport.h"
#include "engine/BookNotepad.h"
#include "session/DatModBackUp.h"
#include "engine/DatModSchema.h"
#include "session/KeptCopies.h"
#include "engine/MyMemIniFile.h"
#include "engine/Utils.h"
#include "engine/EngineWindows.h"
#include "engine/WorkProgress.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/Exception.h"
#include "platform/system/FileOps.h"
#include "platform/system/WriteFailure.h"

QString DataPasswordSection()
{
    return QStringLiteral("DataPassword");
}

QString BookDatabaseIn(const QString &folder)
{
    return QDir(folder).filePath(DatModSchema::databaseFileName());
}

namespace {

const QString Section = DataPasswordSection();
const QString ProtectedKey = QStringLiteral("Protected");
const QString PageSizeKey = QStringLiteral("CipherPageSize");
const QString KdfIterKey = QStringLiteral("CipherKdfIter");
const QString HmacKey = QStringLiteral("CipherHmacAlgorithm");
const QString KdfKey = QStringLiteral("CipherKdfAlgorithm");

QString databaseIn(const QString &folder)
{
    return BookDatabaseIn(folder);
}

void writeRecord(TMyMemIniFile &ini, bool isProtected, const CipherSettings &cipher)
{
    ini.writeBool(Section, ProtectedKey, isProtected);
    if (isProtected) {
        ini.writeInteger(Section, PageSizeKey, cipher.pageSize);
        ini.writeInteger(Section, KdfIterKey, cipher.kdfIter);
        ini.writeString(Section, HmacKey, cipher.hmacAlgorithm);
        ini.writeString(Section, KdfKey, cipher.kdfAlgorithm);
    } else {
        for (const QString &key : {PageSizeKey, KdfIterKey, HmacKey, KdfKey})
            ini.deleteKey(Section, key);
    }
}

// Keeps the bar moving while one long statement of the engine runs (the
// export into the new file): the engine calls back every
// few thousand of its steps, and the bar shows how far the new file has grown
// towards the old one's size. A book of twenty years takes seconds, in which
// the window would otherwise stop repainting.
class EngineProgress
{
public:
    EngineProgress(WorkProgress &bar, const QString &growing, qint64 expected)
        : m_bar(bar), m_growing(growing), m_expected(qMax<qint64>(1, expected))
    {
        m_sinceLook.start();
    }
    // Until the connection closes; the watcher must outlive it.
    void watch(Database &db) { sqlite3_progress_handler(db.handle(), 20000, &EngineProgress::tick, this); }

private:
    static int tick(void *self)
    {
        auto *me = static_cast<EngineProgress *>(self);
        if (me->m_sinceLook.elapsed() >= 30) {
            me->m_sinceLook.restart();
            // The export fills at most nine tenths; the check of the new file
            // fills the rest.
            const qint64 grown = QFileInfo(me->m_growing).size();
            me->m_bar.step(qMin(grown, me->m_expected) * 900 / me->m_expected, 1000);
        }
        return 0;
    }

    WorkProgress &m_bar;
    QString m_growing;
    qint64 m_expected;
    QElapsedTimer m_sinceLook;
};

} // namespace

BookProtection ReadBookProtection(const QString &bookFolder)
{
    BookProtection protection;
    const TMyMemIniFile ini(TMyMemIniFile::fileIn(bookFolder));
    if (!ini.valueExists(Section, ProtectedKey))
        return protection;
    protection.known = true;
    protection.isProtected = ini.readBool(Section, ProtectedKey, false);
    CipherSettings &c = protection.cipher;
    c.pageSize = ini.readInteger(Section, PageSizeKey, c.pageSize);
    c.kdfIter = ini.readInteger(Section, KdfIterKey, c.kdfIter);
    c.hmacAlgorithm = ini.readString(Section, HmacKey, c.hmacAlgorithm);
    c.kdfAlgorithm = ini.readString(Section, KdfKey, c.kdfAlgorithm);
    return protection;
}

void ChangeBookSettings(TMyMemIniFile *openBookStore, const QString &bookFolder,
                        const std::function<void(TMyMemIniFile &)> &change)
{
    const QString file = TMyMemIniFile::fileIn(bookFolder);
    // The open book's store writes the whole file when it flushes: the change
    // goes through it, or that flush would take it back. It is on the disk
    // before the next step, even while the start holds the store's writes.
    if (openBookStore && QFileInfo(openBookStore->fileName()) == QFileInfo(file)) {
        change(*openBookStore);
        openBookStore->commit();
        return;
    }
    TMyMemIniFile ini(file);
    change(ini);
    ini.UpdateFile();
}

void WriteBookProtection(TMyMemIniFile *openBookStore, const QString &bookFolder, bool isProtected,
                         const CipherSettings &cipher)
{
    ChangeBookSettings(openBookStore, bookFolder, [&](TMyMemIniFile &ini) { writeRecord(ini, isProtected, cipher); });
}

void NoteBookProtection(TMyMemIniFile &openBookStore, bool isProtected, const CipherSettings &cipher)
{
    writeRecord(openBookStore, isProtected, cipher);
    openBookStore.UpdateFile();
}

QString WrongPasswordPrompt()
{
    // A mistyped or forgotten password is far the likelier: it comes first,
    // and a restore is named only with what it would cost.
    return QStringLiteral("パスワードが違います。入力したパスワードを確かめて、もう一度入力してください"
                          "（大文字と小文字は区別されます）。\r"
                          "正しいパスワードでも開けないときは、家計簿のファイルの先頭が壊れているおそれがあります"
                          "（先頭が壊れていると、正しいパスワードも違うと判断されます）。そのときはバックアップから"
                          "復元できますが、家計簿はバックアップを作ったときの内容に置き換わり、そのあとで入力した内容は"
                          "失われます。\rもう一度 :");
}

bool BookFileLooksKeyed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < 1024 || size % 512 != 0)
        return false;
    const QByteArray start = file.read(16);
    if (start.startsWith(QByteArrayLiteral("SQLite format 3")))
        return false;
    // A salt is random: sixteen bytes of one value are a torn header.
    if (start.count(start.at(0)) == start.size())
        return false;
    // Every byte of an encrypted file looks random; a plain book whose
    // header is torn still shows the statements of its schema in the clear.
    file.seek(0);
    const QByteArray pages = file.read(64 * 1024);
    return !pages.contains(QByteArrayLiteral("CREATE TABLE")) && !pages.contains(QByteArrayLiteral("CREATE INDEX"));
}

bool RemoveUnfinishedRekey(const QString &folder, QString *stuck)
{
    const QString fresh = databaseIn(folder) + QStringLiteral(".new");
    for (const QString &file : {fresh + QStringLiteral("-journal"), fresh}) {
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            if (stuck)
                *stuck = file;
            return false;
        }
    }
    return true;
}

void RewriteBookKey(const TEngineWindows &windows, const QString &path, const QString &oldKey, const QString &newKey, const CipherSettings &oldCipher,
                    const CipherSettings &newCipher)
{
    const QString fresh = path + QStringLiteral(".new");
    QString stuck;
    if (!RemoveUnfinishedRekey(QFileInfo(path).absolutePath(), &stuck))
        throw EDatabaseError(QStringLiteral("前回のパスワード変更の残りを削除できません: ") + stuck);
    WorkProgress bar(windows, QStringLiteral("家計簿を新しいパスワードで書き直しています"));
    EngineProgress progress(bar, fresh, QFileInfo(path).size());
    try {
        QList<QPair<QString, qint64>> before;
        {
            Database db;
            db.setCipher(oldCipher);
            db.open(path, oldKey);
            progress.watch(db);
            if (!db.canRead())
                throw EDatabaseError(QStringLiteral("パスワードが違うため、家計簿を読めません。"));
            before = TableRowCounts(db);
            // The book's connection makes no files: the new one is made
            // empty here, the user's alone whatever the file-creation mask
            // (the engine gives its journal the same mode), and filled by the
            // export.
            const int made = ::open(QFile::encodeName(fresh).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (made < 0 || ::fchmod(made, 0600) != 0 || ::close(made) != 0)
                throw EDatabaseError(QStringLiteral("家計簿のフォルダに書き込めません: ") + fresh);
            ExportBookInto(db, fresh, newKey, newCipher);
        }
        {
            Database check;
            check.setCipher(newCipher);
            check.open(fresh, newKey);
            if (!check.canRead())
                throw EDatabaseError(QStringLiteral("新しいパスワードで書いた家計簿を読めません。"));
            // The engine's check is one step of its program and calls no
            // progress back: the check that follows its reading fills the
            // last tenth of the bar, so the window keeps being painted.
            QStringList verdict;
            {
                const WorkProgress::Part checking(bar, 900, 1000, 1000);
                verdict = CheckBookIntegrity(windows, fresh, newKey, newCipher);
            }
            if (verdict != QStringList{QStringLiteral("ok")})
                throw EDatabaseError(QStringLiteral("新しいパスワードで書いた家計簿に問題があります。\r")
                                     + verdict.join(QLatin1Char('\r')));
            if (TableRowCounts(check) != before)
                throw EDatabaseError(QStringLiteral("新しいパスワードで書いた家計簿の行数が元と合いません。"));
        }
        // rename() puts the checked file in place in one step: the book is
        // either the old file or the new one, never half of each.
        if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0)
            throw EDatabaseError(QStringLiteral("新しいパスワードの家計簿を元の場所に置けませんでした。"));
        // The rename reaches the disk with its folder: after a power cut the
        // book is the new file, as the copies that follow it will be.
        const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    } catch (...) {
        RemoveUnfinishedRekey(QFileInfo(path).absolutePath());
        throw;
    }
}

void ProtectBookFolder(const TEngineWindows &windows, TMyMemIniFile *openBookStore, const QString &folder, const QString &oldKey,
                       const QString &newKey)
{
    const QString path = databaseIn(folder);
    const BookProtection before = ReadBookProtection(folder);
    const CipherSettings cipher = CipherSettings::version3();
    // Recorded as protected before the file may be encrypted: a plain book
    // recorded so opens as it is (and the record is put right), while an
    // encrypted one recorded as plain would be taken for a damaged one.
    if (!newKey.isEmpty()) {
        try {
            WriteBookProtection(openBookStore, folder, true, cipher);
        } catch (const Exception &e) {
            throw EDatabaseError(e.message());
        }
    }
    try {
        RewriteBookKey(windows, path, oldKey, newKey, before.cipher, cipher);
    } catch (...) {
        if (!newKey.isEmpty() && before.known)
            WriteBookProtection(openBookStore, folder, before.isProtected, before.cipher);
        throw;
    }
    // The book has its new key from here: what is left is finished by the
    // next opening should it fail now, and fails as Exception.
    try {
        if (newKey.isEmpty())
            WriteBookProtection(openBookStore, folder, false, cipher);
        Database db;
        db.setCipher(cipher);
        db.open(path, newKey);
        SettleBookNotepad(db, folder, !newKey.isEmpty());
    } catch (const EDatabaseError &e) {
        throw Exception(e.message());
    }
}

#include "engine/DataPassword.h"

#include <cstdio>

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "engine/BackUp.h"
#include "engine/BookFolders.h"
#include "engine/BookNotepad.h"
#include "engine/DatMod.h"
#include "engine/DatModBackUp.h"
#include "engine/DatModSchema.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Utils.h"
#include "engine/WorkProgress.h"
#include "platform/prompt/Messages.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/Exception.h"
#include "platform/system/FileOps.h"

namespace {

const QString Section = QStringLiteral("DataPassword");
const QString ProtectedKey = QStringLiteral("Protected");
const QString PageSizeKey = QStringLiteral("CipherPageSize");
const QString KdfIterKey = QStringLiteral("CipherKdfIter");
const QString HmacKey = QStringLiteral("CipherHmacAlgorithm");
const QString KdfKey = QStringLiteral("CipherKdfAlgorithm");

QString quotedText(QString text)
{
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Rows of every table, by name.
QList<QPair<QString, qint64>> tableRows(Database &db)
{
    QStringList names;
    {
        Statement list(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (list.next())
            names << list.textValue(0);
    }
    QList<QPair<QString, qint64>> rows;
    for (const QString &name : names)
        rows << qMakePair(name, db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(name)).toLongLong());
    return rows;
}

QString databaseIn(const QString &folder)
{
    return QDir(folder).filePath(DatModSchema::databaseFileName());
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
    ini.UpdateFile();
}

// The key that opens the book in folder: none or oldKey; false when neither does.
bool keyOpening(const QString &folder, const QString &oldKey, QString &key)
{
    const CipherSettings cipher = ReadBookProtection(folder).cipher;
    QStringList tries{QString()};
    if (!oldKey.isEmpty())
        tries << oldKey;
    for (const QString &candidate : tries) {
        try {
            Database db;
            db.setCipher(cipher);
            db.open(databaseIn(folder), candidate);
            if (db.canRead()) {
                key = candidate;
                return true;
            }
        } catch (const EDatabaseError &) {
        }
    }
    return false;
}

// Unpacks a book archive into folder, asking nothing; false when it is no
// whole book archive.
bool unpackArchive(const QString &archive, const QString &folder, QString &bookName)
{
    TBackUp unpack;
    unpack.BackUpFileName = archive;
    unpack.RestoreDir = folder;
    unpack.DataKind = BookArchiveKind;
    unpack.NoMessage = true;
    unpack.CheckOverWrite = false;
    unpack.AcceptEntryName = &IsBookArchiveEntry;
    unpack.isRemovableDrive = [](const QString &) { return false; };
    unpack.onMessage = [](TBackUp::MessageKind, TBackUp::Buttons, const QString &) { return false; };
    try {
        if (!unpack.Restore())
            return false;
    } catch (const EBackUpError &) {
        return false;
    }
    bookName = unpack.DataName;
    return QFileInfo::exists(databaseIn(folder));
}

bool rekeyArchive(const QString &archive, const QString &oldKey, const QString &newKey)
{
    // Unpacked beside the archive, on the same drive, under a name no
    // generation ever has; the folder goes whatever happens.
    QTemporaryDir work(QFileInfo(archive).absolutePath() + QStringLiteral("/.rekey-XXXXXX"));
    if (!work.isValid())
        return false;
    QString bookName, key;
    if (!unpackArchive(archive, work.path(), bookName) || !keyOpening(work.path(), oldKey, key))
        return false;
    try {
        ProtectBookFolder(work.path(), key, newKey);
    } catch (const std::exception &) {
        return false;
    }
    // Written over the archive in one step: the archive is the old one or the
    // new one, never half of each.
    return WriteBookArchive(archive, work.path(), bookName);
}

bool rekeyFolder(const QString &folder, const QString &oldKey, const QString &newKey)
{
    QString key;
    if (!QFileInfo::exists(databaseIn(folder)) || !keyOpening(folder, oldKey, key))
        return false;
    try {
        QString stuck;
        if (!RemoveUnfinishedRekey(folder, &stuck))
            return false;
        ProtectBookFolder(folder, key, newKey);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Keeps the bar moving while one long statement of the engine runs (the
// export into the new file, the checks of it): the engine calls back every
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
            // The export fills at most nine tenths; the checks after it hold there.
            const qint64 grown = QFileInfo(me->m_growing).size();
            me->m_bar.step(qMin(grown, me->m_expected) * 9 / 10, me->m_expected);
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

void WriteBookProtection(const QString &bookFolder, bool isProtected, const CipherSettings &cipher)
{
    const QString file = TMyMemIniFile::fileIn(bookFolder);
    // The open book's store writes the whole file when it flushes: the record
    // goes through it, or that flush would take it back.
    if (DataIni && QFileInfo(DataIni->fileName()) == QFileInfo(file)) {
        writeRecord(*DataIni, isProtected, cipher);
        return;
    }
    TMyMemIniFile ini(file);
    writeRecord(ini, isProtected, cipher);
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
    return start.count('\0') < start.size();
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

void RewriteBookKey(const QString &path, const QString &oldKey, const QString &newKey, const CipherSettings &oldCipher,
                    const CipherSettings &newCipher)
{
    const QString fresh = path + QStringLiteral(".new");
    QString stuck;
    if (!RemoveUnfinishedRekey(QFileInfo(path).absolutePath(), &stuck))
        throw EDatabaseError(QStringLiteral("前回のパスワード変更の残りを削除できません: ") + stuck);
    WorkProgress bar(QStringLiteral("家計簿を新しいパスワードで書き直しています"));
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
            before = tableRows(db);
            // The book's connection makes no files: the new one is made
            // empty here and filled by the export.
            QFile made(fresh);
            if (!made.open(QIODevice::WriteOnly))
                throw EDatabaseError(QStringLiteral("家計簿のフォルダに書き込めません: ") + fresh);
            made.close();
            const int userVersion = db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
            db.exec(QStringLiteral("ATTACH DATABASE %1 AS rekeyed KEY %2").arg(quotedText(fresh), quotedText(newKey)));
            // Keyed with settings of its own, never the library's defaults of the day.
            if (!newKey.isEmpty())
                for (const QString &statement : newCipher.pragmas(QStringLiteral("rekeyed")))
                    db.exec(statement);
            db.exec(QStringLiteral("SELECT sqlcipher_export('rekeyed')"));
            db.exec(QStringLiteral("PRAGMA rekeyed.user_version = %1").arg(userVersion));
            db.exec(QStringLiteral("DETACH DATABASE rekeyed"));
        }
        {
            Database check;
            check.setCipher(newCipher);
            check.open(fresh, newKey);
            progress.watch(check);
            if (!check.canRead())
                throw EDatabaseError(QStringLiteral("新しいパスワードで書いた家計簿を読めません。"));
            const QString verdict = check.scalar(QStringLiteral("PRAGMA quick_check")).toString();
            if (verdict != QLatin1String("ok"))
                throw EDatabaseError(QStringLiteral("新しいパスワードで書いた家計簿に問題があります。\r") + verdict);
            if (tableRows(check) != before)
                throw EDatabaseError(QStringLiteral("新しいパスワードで書いた家計簿の行数が元と合いません。"));
        }
        // rename() puts the checked file in place in one step: the book is
        // either the old file or the new one, never half of each.
        if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0)
            throw EDatabaseError(QStringLiteral("新しいパスワードの家計簿を元の場所に置けませんでした。"));
    } catch (...) {
        RemoveUnfinishedRekey(QFileInfo(path).absolutePath());
        throw;
    }
}

void ProtectBookFolder(const QString &folder, const QString &oldKey, const QString &newKey)
{
    const QString path = databaseIn(folder);
    const BookProtection before = ReadBookProtection(folder);
    const CipherSettings cipher = CipherSettings::version3();
    // Recorded as protected before the file may be encrypted: a plain book
    // recorded so opens as it is (and the record is put right), while an
    // encrypted one recorded as plain would be taken for a damaged one.
    if (!newKey.isEmpty()) {
        try {
            WriteBookProtection(folder, true, cipher);
        } catch (const Exception &e) {
            throw EDatabaseError(e.message());
        }
    }
    try {
        RewriteBookKey(path, oldKey, newKey, before.cipher, cipher);
    } catch (...) {
        if (!newKey.isEmpty() && before.known)
            WriteBookProtection(folder, before.isProtected, before.cipher);
        throw;
    }
    // The book has its new key from here: what is left is finished by the
    // next opening should it fail now, and fails as Exception.
    try {
        if (newKey.isEmpty())
            WriteBookProtection(folder, false, cipher);
        Database db;
        db.setCipher(cipher);
        db.open(path, newKey);
        SettleBookNotepad(db, folder, !newKey.isEmpty());
    } catch (const EDatabaseError &e) {
        throw Exception(e.message());
    }
}

QStringList RekeyKeptCopies(const QString &generationFolder, const QString &bookName, const QString &bookFolder,
                            const QString &oldKey, const QString &newKey)
{
    const QStringList archives = KeptArchivesOf(generationFolder, bookName);
    const QStringList copies = SafetyCopiesOf(bookFolder);
    WorkProgress bar(QStringLiteral("バックアップを新しいパスワードで書き直しています"));
    const qint64 total = archives.size() + copies.size();
    qint64 done = 0;
    QStringList failed;
    for (const QString &archive : archives) {
        bar.step(done++, total);
        if (!rekeyArchive(archive, oldKey, newKey))
            failed << archive;
    }
    for (const QString &copy : copies) {
        bar.step(done++, total);
        if (!rekeyFolder(copy, oldKey, newKey))
            failed << copy;
    }
    bar.step(total, total);
    if (failed.isEmpty())
        return failed;
    MessageDlg(QStringLiteral("次のバックアップは新しいパスワードで書き直せませんでした。\r"
                              "パスワードなしで読めるまま残さないよう、削除します。\r")
                   + failed.join(QLatin1Char('\r')),
               MsgDlgType::Warning, mbOK);
    for (const QString &path : std::as_const(failed))
        FileOps::remove(path);
    return failed;
}

bool TDatMod::ChangeDataPassword()
{
    // The automatic generation holds the book as it was before.
    CloseAndBackUp(true);
    PasswordCancelled = false;
    PasswordPrompt = QStringLiteral("現在のパスワードを入力してください。");
    if (!ProbeAutoInc()) {
        MainDatabase.close();
        return false;
    }
    const QString current = m_sessionKey;
    MainDatabase.close();

    auto ask = [this](const QString &prompt, bool masked, QString &typed) {
        PasswordMasked = masked;
        typed.clear();
        const bool ok = AskDataPassword(prompt, typed);
        PasswordMasked = true;
        if (!ok)
            PasswordCancelled = true;
        return ok;
    };
    QString first, second;
    if (!ask(QStringLiteral("新しいパスワードを入力してください。\r半角英数だけです。（空欄で解除）"), false, first))
        return false;
    if (!ask(QStringLiteral("もう一度新しいパスワードを入力してください。\r今回は * で隠します。"), true, second))
        return false;
    if (first != second) {
        MessageDlg(QStringLiteral("新しいパスワードが間違っています。\rもう一度最初から初めてください。"),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    if (first == current)
        return true;
    // The book is written anew into another file: a process that has it open
    // would go on writing the old one, and its work would be lost.
    if (!m_lock.tryExclusive()) {
        MessageDlg(QStringLiteral("家計簿はほかのプログラムが使用中のため、パスワードを変更できません。"),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    {
        WaitCursor wait;
        try {
            ProtectBookFolder(DataFolder, current, first);
        } catch (const EDatabaseError &e) {
            m_lock.makeShared();
            MessageDlg(QStringLiteral("パスワードを変更できませんでした。家計簿は元のままです。\r") + e.message(),
                       MsgDlgType::Error, mbOK);
            return false;
        } catch (const Exception &e) {
            // The book has its new key; only the notepad's move is left, and
            // the next opening finishes it.
            MessageDlg(QStringLiteral("パスワードは変更しましたが、後始末の一部が残りました。次に開くときに済ませます。\r")
                           + e.message(),
                       MsgDlgType::Warning, mbOK);
        }
        // The file was written whole and checked just now.
        m_lock.markClosed(databasePath(DataFolder));
        m_lock.makeShared();
    }
    // No copy the program keeps may stay readable without the new password.
    // Removing the password leaves the copies as they are, as the user asked.
    if (!first.isEmpty())
        RekeyKeptCopies(AutoBackUpFolder(), BookName, DataFolder, current, first);
    // The book is opened again with the log-in, which asks for the password it
    // has now: nothing else shows that it is protected.
    m_sessionKey.clear();
    return true;
}

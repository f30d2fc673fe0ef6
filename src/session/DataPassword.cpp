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
#include "session/DatMod.h"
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

QString TDatMod::PasswordChangeRefusal()
{
    // The book is written anew beside itself and its protection recorded in
    // its settings file: a folder or a file that refuses either, or a disk
    // without room for a second book, would refuse the change half way.
    QByteArray probe = QFile::encodeName(JoinPath(DataFolder, QStringLiteral(".Writetest.XXXXXX")));
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return CannotWriteText(QStringLiteral("家計簿のフォルダに書き込めません。\r") + DataFolder + QLatin1Char('\r'), errno,
                               QString());
    ::close(fd);
    ::unlink(probe.constData());
    // The book written anew takes the old file's place by a rename, which a
    // file the file system keeps unchangeable refuses (root's too) only once
    // the whole book has been written; one this user cannot write is not to
    // be replaced behind the user's back either.
    const QString book = databasePath(DataFolder);
    if (FileOps::isUnchangeable(book))
        return QStringLiteral("家計簿のデータベースを置き換えられません。\r") + book
            + QStringLiteral("\rファイルが変更できないように設定されています。");
    const int bookFd = ::open(QFile::encodeName(book).constData(), O_RDWR | O_CLOEXEC);
    if (bookFd < 0)
        return CannotWriteText(QStringLiteral("家計簿のデータベースに書き込めません。\r") + book + QLatin1Char('\r'), errno,
                               QString());
    ::close(bookFd);
    if (TMyMemIniFile *ini = m_data.BookIni()) {
        // A settings file its user made read-only is not one to replace,
        // though its folder would let the rename through.
        struct stat st;
        const QString why = ::stat(QFile::encodeName(ini->fileName()).constData(), &st) == 0 && S_ISREG(st.st_mode)
                && (st.st_mode & S_IWUSR) == 0
            ? QStringLiteral("ファイルが読み取り専用です。")
            : ini->writeRefusal();
        if (!why.isEmpty())
            return QStringLiteral("家計簿の設定ファイルに書き込めません。\r") + ini->fileName() + QLatin1Char('\r') + why;
    }
    const qint64 bookBytes = QFileInfo(databasePath(DataFolder)).size();
    // The rewritten book and its journal, and a little over.
    const qint64 needed = bookBytes + bookBytes / 10 + 1024 * 1024;
    const qint64 room = Windows().freeBytes(DataFolder);
    if (room >= 0 && room < needed)
        return QStringLiteral("ディスクの空きが足りません。\r") + DataFolder
            + QStringLiteral("\r新しいパスワードで家計簿を書き直すには %1 バイトの空きが要ります。空きは %2 バイトです。")
                  .arg(needed)
                  .arg(room);
    return QString();
}

void TDatMod::SayCopiesUnderOldPassword(const QString &generationFolder)
{
    // The copies stay as they were, under the password just removed: one
    // that failed to be written plain would be lost, and a user who removed
    // the password is not to meet it unwarned at a later restore.
    const QStringList copies = KeptArchivesOf(generationFolder, BookName) + SafetyCopiesOf(DataFolder);
    if (copies.isEmpty())
        return;
    Windows().message(QStringLiteral("パスワードを解除しました。次のバックアップは解除する前のパスワードで保護されたままです。"
                              "これらから復元するときは、解除する前のパスワードを入力してください。\r")
                   + copies.join(QLatin1Char('\r')),
               MsgDlgType::Information, mbOK);
}

bool TDatMod::ChangeDataPassword()
{
    // Said before the book is closed or anything asked: a change that cannot
    // be written leaves the book open as it was.
    const QString refusal = PasswordChangeRefusal();
    if (!refusal.isEmpty()) {
        Windows().message(QStringLiteral("パスワードを変更できません。家計簿は元のままです。\r") + refusal, MsgDlgType::Error, mbOK);
        return false;
    }
    // The automatic generation holds the book as it was before. Should it
    // fail, that is said once, when the change has had its say: a refusal
    // for the same folder says it for both.
    QString backUpFailure;
    try {
        CloseAndBackUp(true, &backUpFailure);
    } catch (const std::exception &e) {
        // Closed all the same; the caller opens it again.
        Windows().message(QStringLiteral("パスワードを変更できませんでした。家計簿は元のままです。\r") + QString::fromUtf8(e.what()),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    // The close found the book damaged: no rewrite of it is to be trusted,
    // and the next opening checks it and says how to bring it back.
    if (BookDamaged) {
        Windows().message(QStringLiteral("パスワードを変更できません。家計簿は元のままです。\r")
                       + (backUpFailure.isEmpty()
                              ? QStringLiteral("家計簿のデータベースが壊れています。\r") + databasePath(DataFolder)
                              : backUpFailure),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    const bool changed = ChangePasswordOfClosedBook(backUpFailure);
    if (!backUpFailure.isEmpty())
        Windows().message(QStringLiteral("自動バックアップを作成できませんでした。\r") + backUpFailure, MsgDlgType::Warning, mbOK);
    return changed;
}

bool TDatMod::ChangePasswordOfClosedBook(QString &backUpFailure)
{
    PasswordPrompt = QStringLiteral("現在のパスワードを入力してください。");
    if (!ProbeAutoInc()) {
        m_data.MainDatabase.close();
        return false;
    }
    const QString current = m_sessionKey;
    m_data.MainDatabase.close();

    auto ask = [this](const QString &prompt, bool masked, QString &typed) {
        PasswordMasked = masked;
        typed.clear();
        const bool ok = AskDataPassword(prompt, typed);
        PasswordMasked = true;
        return ok;
    };
    QString first, second;
    if (!ask(QStringLiteral("新しいパスワードを入力してください。\r半角英数だけです。（空欄で解除）"), false, first))
        return false;
    if (!ask(QStringLiteral("もう一度新しいパスワードを入力してください。\r今回は * で隠します。"), true, second))
        return false;
    if (first != second) {
        Windows().message(QStringLiteral("新しいパスワードが間違っています。\rもう一度最初から初めてください。"),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    if (first == current)
        return true;
    // The book is written anew into another file: a process that has it open
    // would go on writing the old one, and its work would be lost.
    if (!m_lock.tryExclusive()) {
        Windows().message(QStringLiteral("家計簿はほかのプログラムが使用中のため、パスワードを変更できません。"),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    // Held until the copies have followed too: the close of another process
    // would move the generations under the rewrite's feet.
    struct Shared
    {
        TDatModLock &lock;
        ~Shared() { lock.makeShared(); }
    } shared{m_lock};
    const QString generations = AutoBackUpFolder();
    // Removing the password leaves the copies as they are, as the user asked.
    const bool copiesFollow = !first.isEmpty();
    if (copiesFollow) {
        // A copy that can neither follow the new password nor be removed
        // would stay readable without it: refused before the book changes.
        const QString fault = KeptCopiesFault(generations, BookName, DataFolder);
        QString marked;
        if (fault.isEmpty()) {
            try {
                MarkKeptCopiesPending(m_data.BookIni(), DataFolder);
            } catch (const Exception &e) {
                marked = e.message();
            }
        }
        if (!fault.isEmpty() || !marked.isEmpty()) {
            // The folder that refuses the copies refused the generation too.
            if (!fault.isEmpty() && fault.startsWith(generations + QLatin1Char('\r')))
                backUpFailure.clear();
            Windows().message(fault.isEmpty()
                           ? QStringLiteral("パスワードを変更できませんでした。家計簿は元のままです。\r") + marked
                           : QStringLiteral("次のフォルダに書き込めないため、そこにあるバックアップを新しいパスワードで"
                                            "書き直すことも削除することもできません。パスワードは変更していません。\r")
                                 + fault,
                       MsgDlgType::Error, mbOK);
            return false;
        }
    }
    {
        WaitCursor wait;
        try {
            ProtectBookFolder(Windows(), m_data.BookIni(), DataFolder, current, first);
        } catch (const EDatabaseError &e) {
            if (copiesFollow) {
                try {
                    ClearKeptCopiesPending(m_data.BookIni(), DataFolder);
                } catch (const Exception &) {
                    // The next opening finds the book as it was and says so.
                }
            }
            Windows().message(QStringLiteral("パスワードを変更できませんでした。家計簿は元のままです。\r") + e.message(),
                       MsgDlgType::Error, mbOK);
            return false;
        } catch (const Exception &e) {
            // The book has its new key; only the notepad's move is left, and
            // the next opening finishes it.
            Windows().message(QStringLiteral("パスワードは変更しましたが、後始末の一部が残りました。次に開くときに済ませます。\r")
                           + e.message(),
                       MsgDlgType::Warning, mbOK);
        }
    }
    // No copy the program keeps may stay readable without the new password.
    if (copiesFollow) {
        const KeptCopiesOutcome outcome = RekeyKeptCopies(Windows(), generations, BookName, DataFolder, {QString(), current}, first);
        SayKeptCopiesOutcome(Windows(), outcome, QString(), QStringLiteral("変更する前のパスワード"));
        // A copy left readable keeps the mark, and a later opening tries it
        // again; not the log-in that follows now, which would only say the
        // same once more.
        m_keptCopiesJustTried = !outcome.stuck.isEmpty();
        // The change has run to its end: a copy left behind is owed, and no
        // later opening says the change was cut short.
        try {
            if (outcome.stuck.isEmpty())
                ClearKeptCopiesPending(m_data.BookIni(), DataFolder);
            else
                MarkKeptCopiesLeft(m_data.BookIni(), DataFolder);
        } catch (const Exception &e) {
            Windows().message(e.message(), MsgDlgType::Warning, mbOK);
        }
    }
    if (first.isEmpty())
        SayCopiesUnderOldPassword(generations);
    // The file was written whole and checked just now.
    m_lock.markClosed(databasePath(DataFolder));
    // The book is opened again with the log-in, which asks for the password it
    // has now: nothing else shows that it is protected.
    m_sessionKey.clear();
    return true;
}

// The session's data password: the log-in's reading of the book with it, the
// record of the book's protection, and its setting, change and removal.

#include "session/BookPassword.h"

#include <sqlcipher/sqlite3.h>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "engine/BookNotepad.h"
#include "engine/BookCheck.h"
#include "engine/EngineWindows.h"
#include "engine/MyMemIniFile.h"
#include "engine/Utils.h"
#include "platform/db/LocalSql.h"
#include "platform/db/PageReader.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/Exception.h"
#include "platform/system/FileOps.h"
#include "platform/system/WriteFailure.h"
#include "session/BookGenerations.h"
#include "session/CrashCheck.h"
#include "session/DatMod.h"
#include "session/DatModBackUp.h"
#include "session/DataPassword.h"
#include "session/KeptCopies.h"

TBookPassword::TBookPassword(TDatMod &session) : m_dm(session), m_data(session.bookData())
{
    PasswordPrompt = QStringLiteral("パスワードの入力 :");
}

const TEngineWindows &TBookPassword::Windows() const
{
    return m_dm.Windows();
}

void TBookPassword::forgetPassword()
{
    m_sessionKey.clear();
    m_data.ForgetKey();
}

bool TBookPassword::takeKeptCopiesJustTried()
{
    return std::exchange(m_keptCopiesJustTried, false);
}

// ---- log-in -----------------------------------------------------------------

bool TBookPassword::AskDataPassword(const QString &prompt, QString &password)
{
    return Windows().askDataPassword(prompt, PasswordMasked, password);
}

void TBookPassword::resetPrompt()
{
    PasswordPrompt = QStringLiteral("パスワードの入力 :");
}

bool TBookPassword::Session1Password()
{
    QString typed;
    if (!AskDataPassword(PasswordPrompt, typed))
        return false;
    m_sessionKey = typed;
    // The right password on a book whose first page is torn is told the
    // damage; where the salt at the file's very start is torn, no password
    // opens anything, and the user who typed the right one is to know why.
    PasswordPrompt = WrongPasswordPrompt();
    return true;
}

TBookOpening TBookPassword::ProbeAutoInc()
{
    using Outcome = TBookOpening::Outcome;
    bool cancelled = false;
    try {
        m_dm.openDatabase();
        // A password kept from another book does not open a book without one.
        if (!m_sessionKey.isEmpty() && !m_data.MainDatabase.canRead()) {
            m_data.MainDatabase.close();
            m_data.MainDatabase.open(m_dm.databasePath(m_dm.DataFolder));
            if (m_data.MainDatabase.canRead())
                m_sessionKey.clear();
        }
        // Only a book recorded as protected is asked for its password (one
        // without a record, keyed before there was one, when its file looks
        // encrypted); any other file the engine cannot read is damaged, and
        // reading it gives the engine's own error, said once.
        bool guessed = false;
        if (!m_data.MainDatabase.canRead()) {
            const BookProtection protection = ReadBookProtection(m_dm.DataFolder);
            const bool protectedBook =
                protection.known ? protection.isProtected : BookFileLooksKeyed(m_dm.databasePath(m_dm.DataFolder));
            if (!protectedBook) {
                // A plain book the engine cannot read is damaged, whatever
                // the engine calls it (a torn header reads as a format it
                // does not know): said, archived as found and marked so, as
                // on every other road. Another process at work is not.
                QString engineText = QStringLiteral("file is not a database");
                try {
                    m_data.MainDatabase.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
                } catch (const EDatabaseError &e) {
                    if (e.isDamage() || e.isBusy())
                        throw;
                    engineText = e.engineText();
                }
                throw m_data.MainDatabase.error(SQLITE_CORRUPT, engineText);
            }
            guessed = !protection.known;
        }
        while (!m_data.MainDatabase.canRead()) {
            // The pages decide the password: a book the password opens (its
            // first page, or when that one is torn, another page passes the
            // key's check) that the engine cannot read is damaged, and is
            // said so rather than asked for its password again.
            if (!m_sessionKey.isEmpty()
                && PageReader(m_dm.databasePath(m_dm.DataFolder), m_sessionKey, m_data.MainDatabase.cipher()).keyBelongsToFile()) {
                m_dm.BookDamaged = true;
                QString engineText = QStringLiteral("file is encrypted or is not a database");
                try {
                    m_data.MainDatabase.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
                } catch (const EDatabaseError &e) {
                    if (e.isDamage())
                        throw;
                    engineText = e.engineText();
                }
                throw m_data.MainDatabase.error(SQLITE_CORRUPT, engineText);
            }
            if (!Session1Password()) {
                cancelled = true;
                // Asked only because the file looked encrypted: it may as well
                // be damaged, and the user is left with no book and no word.
                if (guessed)
                    Windows().message(QStringLiteral("家計簿を開けませんでした。この家計簿はパスワードで保護されているか、"
                                              "壊れています。\r")
                                   + m_dm.databasePath(m_dm.DataFolder)
                                   + QStringLiteral("\rパスワードがわからないときや壊れているときは、") + m_dm.m_generations.RestoreAdvice(),
                               MsgDlgType::Warning, mbOK);
                return {Outcome::PasswordCancelled};
            }
            m_data.MainDatabase.close();
            m_data.MainDatabase.open(m_dm.databasePath(m_dm.DataFolder), m_sessionKey);
        }
        // A table of the user's entries the book lacks cannot be made again
        // without them: the book is not opened, and kept apart from the
        // generations at close as a damaged one, so that its backups never
        // push the good copies out.
        const QStringList lost = MissingEntryTables(m_data.MainDatabase);
        if (!lost.isEmpty()) {
            m_dm.BookDamaged = true;
            Windows().message(QStringLiteral("家計簿のデータベースに、入力した内容を入れる次の表がありません。"
                                      "このまま開くとその内容のない家計簿になるため、開きません。\r\r")
                           + lost.join(QLatin1Char('\r')) + QStringLiteral("\r\r") + m_dm.databasePath(m_dm.DataFolder)
                           + QLatin1Char('\r') + m_dm.m_generations.RestoreAdvice(),
                       MsgDlgType::Error, mbOK);
            return {};
        }
        // A table that held nothing the user entered is made again, and named.
        if (!MendBookTables(Windows(), m_data.MainDatabase))
            return {};
        m_data.MainDatabase.scalar(LocalSql::translate(QStringLiteral("SELECT COUNT(*) FROM \"AutoInc.db\"")));
        return {Outcome::Opened};
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        if (m_data.MainDatabase.damageSeen())
            m_dm.BookDamaged = true;
        // A file the engine takes for no database, or a damaged one, is told
        // as every damaged book is: the file, where the backups are and how
        // to restore one, the engine's words only as the detail.
        auto *engine = dynamic_cast<const EDatabaseError *>(&e);
        if (engine && engine->isDamage()) {
            m_dm.BookDamaged = true;
            const QString notKept = m_dm.m_crashCheck->keepFoundDamaged();
            m_dm.m_crashCheck->sayDamaged(m_dm.databasePath(m_dm.DataFolder), {engine->engineText()}, notKept);
        }
        else if (!cancelled)
            Windows().message(ErrorText(e), MsgDlgType::Error, mbOK);
        return cancelled ? TBookOpening{Outcome::PasswordCancelled} : TBookOpening{};
    }
}

void TBookPassword::SettleBookProtection()
{
    // What the book is now is recorded for the next opening (a book keyed
    // before the record existed gets it here), and its notepad is moved to
    // where its protection wants it, finishing a move a crash cut short.
    // Neither failing keeps the book from opening: the record and the move
    // are tried again at the next opening.
    const bool isProtected = BookProtected();
    try {
        const BookProtection recorded = ReadBookProtection(m_dm.DataFolder);
        if (!recorded.known || recorded.isProtected != isProtected
            || (isProtected && !(recorded.cipher == m_data.MainDatabase.cipher()))) {
            if (m_data.BookIni())
                NoteBookProtection(*m_data.BookIni(), isProtected, m_data.MainDatabase.cipher());
            else
                WriteBookProtection(nullptr, m_dm.DataFolder, isProtected, m_data.MainDatabase.cipher());
        }
        SettleBookNotepad(m_data.MainDatabase, m_dm.DataFolder, isProtected);
    } catch (const EDatabaseError &e) {
        Windows().message(QStringLiteral("メモ帳を移せませんでした。\r") + e.message(), MsgDlgType::Warning, mbOK);
    } catch (const Exception &e) {
        Windows().message(e.message(), MsgDlgType::Warning, mbOK);
    }
}

// ---- setting, changing and removing it ----------------------------------------

QString TBookPassword::PasswordChangeRefusal()
{
    // The book is written anew beside itself and its protection recorded in
    // its settings file: a folder or a file that refuses either, or a disk
    // without room for a second book, would refuse the change half way.
    QByteArray probe = QFile::encodeName(JoinPath(m_dm.DataFolder, QStringLiteral(".Writetest.XXXXXX")));
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return CannotWriteText(QStringLiteral("家計簿のフォルダに書き込めません。\r") + m_dm.DataFolder + QLatin1Char('\r'), errno,
                               QString());
    ::close(fd);
    ::unlink(probe.constData());
    // The book written anew takes the old file's place by a rename, which a
    // file the file system keeps unchangeable refuses (root's too) only once
    // the whole book has been written; one this user cannot write is not to
    // be replaced behind the user's back either.
    const QString book = m_dm.databasePath(m_dm.DataFolder);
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
    const qint64 bookBytes = QFileInfo(m_dm.databasePath(m_dm.DataFolder)).size();
    // The rewritten book and its journal, and a little over.
    const qint64 needed = bookBytes + bookBytes / 10 + 1024 * 1024;
    const qint64 room = Windows().freeBytes(m_dm.DataFolder);
    if (room >= 0 && room < needed)
        return QStringLiteral("ディスクの空きが足りません。\r") + m_dm.DataFolder
            + QStringLiteral("\r新しいパスワードで家計簿を書き直すには %1 バイトの空きが要ります。空きは %2 バイトです。")
                  .arg(needed)
                  .arg(room);
    return QString();
}

void TBookPassword::SayCopiesUnderOldPassword(const QString &generationFolder)
{
    // The copies stay as they were, under the password just removed: one
    // that failed to be written plain would be lost, and a user who removed
    // the password is not to meet it unwarned at a later restore.
    const QStringList copies = KeptArchivesOf(generationFolder, m_dm.BookName) + SafetyCopiesOf(m_dm.DataFolder);
    if (copies.isEmpty())
        return;
    Windows().message(QStringLiteral("パスワードを解除しました。次のバックアップは解除する前のパスワードで保護されたままです。"
                              "これらから復元するときは、解除する前のパスワードを入力してください。\r")
                   + copies.join(QLatin1Char('\r')),
               MsgDlgType::Information, mbOK);
}

bool TBookPassword::ChangeDataPassword()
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
        m_dm.CloseAndBackUp(true, &backUpFailure);
    } catch (const std::exception &e) {
        // Closed all the same; the caller opens it again.
        Windows().message(QStringLiteral("パスワードを変更できませんでした。家計簿は元のままです。\r") + QString::fromUtf8(e.what()),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    // The close found the book damaged: no rewrite of it is to be trusted,
    // and the next opening checks it and says how to bring it back.
    if (m_dm.BookDamaged) {
        Windows().message(QStringLiteral("パスワードを変更できません。家計簿は元のままです。\r")
                       + (backUpFailure.isEmpty()
                              ? QStringLiteral("家計簿のデータベースが壊れています。\r") + m_dm.databasePath(m_dm.DataFolder)
                              : backUpFailure),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    const bool changed = ChangePasswordOfClosedBook(backUpFailure);
    if (!backUpFailure.isEmpty())
        Windows().message(QStringLiteral("自動バックアップを作成できませんでした。\r") + backUpFailure, MsgDlgType::Warning, mbOK);
    return changed;
}

bool TBookPassword::ChangePasswordOfClosedBook(QString &backUpFailure)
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
    if (!m_dm.m_lock.tryExclusive()) {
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
    } shared{m_dm.m_lock};
    const QString generations = m_dm.AutoBackUpFolder();
    // Removing the password leaves the copies as they are, as the user asked.
    const bool copiesFollow = !first.isEmpty();
    if (copiesFollow) {
        // A copy that can neither follow the new password nor be removed
        // would stay readable without it: refused before the book changes.
        const QString fault = KeptCopiesFault(generations, m_dm.BookName, m_dm.DataFolder);
        QString marked;
        if (fault.isEmpty()) {
            try {
                MarkKeptCopiesPending(m_data.BookIni(), m_dm.DataFolder);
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
            ProtectBookFolder(Windows(), m_data.BookIni(), m_dm.DataFolder, current, first);
        } catch (const EDatabaseError &e) {
            if (copiesFollow) {
                try {
                    ClearKeptCopiesPending(m_data.BookIni(), m_dm.DataFolder);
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
        const KeptCopiesOutcome outcome = RekeyKeptCopies(Windows(), generations, m_dm.BookName, m_dm.DataFolder, {QString(), current}, first);
        SayKeptCopiesOutcome(Windows(), outcome, QString(), QStringLiteral("変更する前のパスワード"));
        // A copy left readable keeps the mark, and a later opening tries it
        // again; not the log-in that follows now, which would only say the
        // same once more.
        m_keptCopiesJustTried = !outcome.stuck.isEmpty();
        // The change has run to its end: a copy left behind is owed, and no
        // later opening says the change was cut short.
        try {
            if (outcome.stuck.isEmpty())
                ClearKeptCopiesPending(m_data.BookIni(), m_dm.DataFolder);
            else
                MarkKeptCopiesLeft(m_data.BookIni(), m_dm.DataFolder);
        } catch (const Exception &e) {
            Windows().message(e.message(), MsgDlgType::Warning, mbOK);
        }
    }
    if (first.isEmpty())
        SayCopiesUnderOldPassword(generations);
    // The file was written whole and checked just now.
    m_dm.m_lock.markClosed(m_dm.databasePath(m_dm.DataFolder));
    // The book is opened again with the log-in, which asks for the password it
    // has now: nothing else shows that it is protected.
    m_sessionKey.clear();
    return true;
}

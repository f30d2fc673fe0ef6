#include "session/KeptCopies.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "engine/BackUp.h"
#include "session/BookFolders.h"
#include "session/DatModBackUp.h"
#include "engine/DatModSchema.h"
#include "session/DataPassword.h"
#include "engine/MyMemIniFile.h"
#include "engine/EngineWindows.h"
#include "engine/WorkProgress.h"
#include "platform/db/Database.h"
#include "platform/system/Exception.h"
#include "platform/system/FileOps.h"
#include "platform/system/WriteFailure.h"

namespace {

const QString PendingKey = QStringLiteral("KeptCopiesPending");
// The mark's value after a change that ran to its end and left copies behind;
// never a file's identity.
const QString CopiesLeft = QStringLiteral("copies-left");
const QString Caption = QStringLiteral("バックアップを新しいパスワードで書き直しています");
// Units of the bar per copy, and the shares of an archive's three steps.
constexpr qint64 PerCopy = 1000;
constexpr qint64 Unpacked = 150;
constexpr qint64 Rekeyed = 850;

// The system's reason in the user's words, its own text as the detail.
QString systemText(int error)
{
    return WriteFailureReason(error, QString()) + QStringLiteral("詳細: ") + QString::fromLocal8Bit(std::strerror(error));
}

// The device and file number of the file. The password change writes the
// book anew and renames it into place, so the book has other numbers once it
// has its new key.
QString fileIdentity(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
}

// Why the folder takes no new file or lets none go; empty when it does both,
// as writing a copy anew (a temporary file renamed over it) and removing one
// need. Tried with a file of its own rather than judged by the permissions,
// which let root through where the file system does not.
QString folderRefusal(const QString &folder)
{
    QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".Writetest.XXXXXX")));
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return systemText(errno);
    ::close(fd);
    if (::unlink(probe.constData()) != 0)
        return systemText(errno);
    return QString();
}

// Whether key ("" for none) reads the book in folder, opened with the cipher
// settings its own settings file records.
bool keyOpens(const QString &folder, const QString &key)
{
    try {
        Database db;
        db.setCipher(ReadBookProtection(folder).cipher);
        db.open(BookDatabaseIn(folder), key);
        return db.canRead();
    } catch (const EDatabaseError &) {
        return false;
    }
}

// Unpacks a book archive into folder, asking nothing; false when it is no
// whole book archive. The bytes written fill the part of the bar the caller
// has opened.
bool unpackArchive(const TEngineWindows &windows, const QString &archive, const QString &folder, QString &bookName)
{
    WorkProgress bar(windows, Caption);
    TBackUp unpack(windows);
    SetUpQuietBookRestore(unpack, archive, folder);
    QObject::connect(&unpack, &TBackUp::bytesDone, [&bar](qint64 done, qint64 total) { bar.step(done, total); });
    try {
        if (!unpack.Restore())
            return false;
    } catch (const EBackUpError &) {
        return false;
    }
    bookName = unpack.DataName;
    return QFileInfo::exists(BookDatabaseIn(folder));
}

// One run over the kept copies of a book.
class Rekeying
{
public:
    Rekeying(const TEngineWindows &windows, const QString &bookName, const QStringList &keys,
             const QString &newKey, const QString &askWhy)
        : m_windows(windows), m_bookName(bookName), m_keys(keys), m_newKey(newKey), m_askWhy(askWhy),
          m_bar(windows, Caption, WorkProgress::Cancel::Offered)
    {
    }

    KeptCopiesOutcome run(const QStringList &archives, const QStringList &folders)
    {
        const QStringList copies = archives + folders;
        m_count = int(copies.size());
        m_total = qMax<qint64>(1, copies.size() * PerCopy);
        QList<KeptCopiesOutcome::Copy> notRewritten;
        for (qsizetype i = 0; i < copies.size(); ++i) {
            const QString &copy = copies.at(i);
            m_index = int(i) + 1;
            m_base = i * PerCopy;
            m_was = KeptCopiesOutcome::Was::Unknown;
            m_bar.setText(QStringLiteral("%1（%2 / %3）").arg(QFileInfo(copy).fileName()).arg(i + 1).arg(copies.size()));
            m_bar.step(m_base, m_total);
            const Result result = stopRequested() ? Result::Stopped
                                  : i < archives.size() ? archive(copy)
                                                        : folder(copy);
            if (result == Result::Stopped) {
                // Left as they are: what each is, is looked at without
                // unpacking it.
                for (qsizetype j = i; j < copies.size(); ++j)
                    notRewritten << KeptCopiesOutcome::Copy{copies.at(j), peek(copies.at(j), j < archives.size()), QString()};
                break;
            }
            if (result == Result::Rewritten)
                m_outcome.rewritten << copy;
            else if (result == Result::Failed)
                // One not looked into (its folder took no work files) is
                // told by its first bytes.
                notRewritten << KeptCopiesOutcome::Copy{
                    copy, m_was == KeptCopiesOutcome::Was::Unknown ? peek(copy, i < archives.size()) : m_was, QString()};
        }
        m_bar.step(m_total, m_total);
        QList<KeptCopiesOutcome::Copy> plain;
        for (const KeptCopiesOutcome::Copy &copy : std::as_const(notRewritten))
            (copy.was == KeptCopiesOutcome::Was::Plain ? plain : m_outcome.left) << copy;
        if (plain.isEmpty())
            return m_outcome;
        // Only a copy readable without any password may go, and only as
        // the user chooses, told which.
        QStringList named;
        for (const KeptCopiesOutcome::Copy &copy : std::as_const(plain))
            named << copy.path;
        const bool remove = m_windows.message(QStringLiteral("次のバックアップは新しいパスワードで書き直していないため、"
                                                      "パスワードなしで読めます。\r")
                                           + named.join(QLatin1Char('\r'))
                                           + QStringLiteral("\r\r削除しますか？（「いいえ」を選ぶと、パスワードなしで"
                                                            "読めるまま残します）"),
                                       MsgDlgType::Confirmation, mbYesNo)
            == mrYes;
        for (KeptCopiesOutcome::Copy &copy : plain) {
            if (!remove)
                m_outcome.left << copy;
            else if (FileOps::removeWithReason(copy.path, &copy.why))
                m_outcome.removed << copy;
            else
                m_outcome.stuck << copy;
        }
        return m_outcome;
    }

private:
    enum class Result { Rewritten, AlreadyKeyed, Failed, Stopped };

    // Whether the user pressed キャンセル and, told what that costs, still
    // wants to stop; the bar goes on otherwise.
    bool stopRequested()
    {
        if (m_outcome.stopped)
            return true;
        if (!m_bar.cancelRequested())
            return false;
        if (m_windows.message(QStringLiteral("中止しますか？\rまだ新しいパスワードで書き直していないバックアップは、"
                                      "書き直さずにそのまま残します。"),
                       MsgDlgType::Confirmation, mbYesNo)
            == mrYes) {
            m_outcome.stopped = true;
            return true;
        }
        m_bar.resumeAfterCancel();
        return false;
    }

    enum class Found { Key, AlreadyKeyed, None };

    // The key among those known that reads the book in folder; else whether
    // it has the new key already; else the key the question gives for it.
    // The known keys come first: "" costs nothing, while every other key is
    // stretched by the cipher's thousands of rounds.
    Found findKey(const QString &folder, QString &key)
    {
        for (const QString &candidate : std::as_const(m_keys)) {
            if (keyOpens(folder, candidate)) {
                key = candidate;
                m_was = candidate.isEmpty() ? KeptCopiesOutcome::Was::Plain : KeptCopiesOutcome::Was::Keyed;
                return Found::Key;
            }
        }
        if (keyOpens(folder, m_newKey))
            return Found::AlreadyKeyed;
        m_was = KeptCopiesOutcome::Was::Unopened;
        if (m_askWhy.isEmpty() || m_askDeclined)
            return Found::None;
        for (bool again = false;; again = true) {
            QString typed;
            const QString prompt = again
                ? QStringLiteral("パスワードが違います。もう一度 :")
                : QStringLiteral("以前の別のパスワードが必要です。\r") + m_askWhy
                    + QStringLiteral("、次のバックアップは以前のパスワードのままです（書き直すバックアップ %1 件のうち %2 件目）。\r")
                          .arg(m_count)
                          .arg(m_index)
                    + m_current
                    + QStringLiteral("\r以前のパスワードを入力してください。（キャンセルすると、以前のパスワードのバックアップは"
                                     "書き直さずにそのまま残します）");
            if (!m_windows.askKeptCopyKey(prompt, typed)) {
                m_askDeclined = true;
                return Found::None;
            }
            if (keyOpens(folder, typed)) {
                m_keys << typed;
                key = typed;
                m_was = typed.isEmpty() ? KeptCopiesOutcome::Was::Plain : KeptCopiesOutcome::Was::Keyed;
                return Found::Key;
            }
        }
    }

    // What a copy left unopened is, by the first bytes of its book file:
    // readable without a password, or under one.
    static KeptCopiesOutcome::Was peek(const QString &path, bool isArchive)
    {
        QByteArray start;
        if (isArchive) {
            TBackUp archive(TEngineWindows::none());
            archive.BackUpFileName = path;
            archive.DataKind = BookArchiveKind;
            const std::optional<QByteArray> bytes = archive.EntryStart(DatModSchema::databaseFileName(), 16);
            if (!bytes)
                return KeptCopiesOutcome::Was::Unknown;
            start = *bytes;
        } else {
            QFile file(BookDatabaseIn(path));
            if (!file.open(QIODevice::ReadOnly))
                return KeptCopiesOutcome::Was::Unknown;
            start = file.read(16);
        }
        if (start.size() < 16)
            return KeptCopiesOutcome::Was::Unknown;
        return start.startsWith(QByteArrayLiteral("SQLite format 3")) ? KeptCopiesOutcome::Was::Plain
                                                                        : KeptCopiesOutcome::Was::Unopened;
    }

    Result archive(const QString &path)
    {
        m_current = path;
        // Unpacked beside the archive, on the same drive, under a name no
        // generation ever has and the next opening knows as a leftover.
        QTemporaryDir work(QFileInfo(path).absolutePath() + QStringLiteral("/.") + m_bookName
                           + QStringLiteral(".rekey-XXXXXX"));
        if (!work.isValid())
            return Result::Failed;
        QString name;
        {
            const WorkProgress::Part part(m_bar, m_base, m_base + Unpacked, m_total);
            if (!unpackArchive(m_windows, path, work.path(), name))
                return Result::Failed;
        }
        if (stopRequested())
            return Result::Stopped;
        QString key;
        const Found found = findKey(work.path(), key);
        if (found != Found::Key)
            return found == Found::AlreadyKeyed ? Result::AlreadyKeyed : Result::Failed;
        try {
            const WorkProgress::Part part(m_bar, m_base + Unpacked, m_base + Rekeyed, m_total);
            // A kept copy is never the open book: no open store holds its settings.
            ProtectBookFolder(m_windows, nullptr, work.path(), key, m_newKey);
        } catch (const std::exception &) {
            return Result::Failed;
        }
        if (stopRequested())
            return Result::Stopped;
        // Written over the archive in one step: the archive is the old one or
        // the new one, never half of each.
        const WorkProgress::Part part(m_bar, m_base + Rekeyed, m_base + PerCopy, m_total);
        return WriteBookArchive(m_windows, path, work.path(), name, nullptr, Caption) ? Result::Rewritten : Result::Failed;
    }

    Result folder(const QString &path)
    {
        m_current = path;
        if (!QFileInfo::exists(BookDatabaseIn(path)))
            return Result::Failed;
        // What an earlier rewrite of this copy left goes first.
        if (!RemoveUnfinishedRekey(path))
            return Result::Failed;
        QString key;
        const Found found = findKey(path, key);
        if (found != Found::Key)
            return found == Found::AlreadyKeyed ? Result::AlreadyKeyed : Result::Failed;
        try {
            const WorkProgress::Part part(m_bar, m_base, m_base + PerCopy, m_total);
            // A safety copy is a folder of its own, never the open book's.
            ProtectBookFolder(m_windows, nullptr, path, key, m_newKey);
        } catch (const std::exception &) {
            return Result::Failed;
        }
        return Result::Rewritten;
    }

    const TEngineWindows &m_windows;
    QString m_bookName;
    QStringList m_keys;
    QString m_newKey;
    // Why a key is asked (the opening of the prompt); empty: none is asked.
    QString m_askWhy;
    bool m_askDeclined = false;
    WorkProgress m_bar;
    // What the copy at hand was, as far as it has been looked at.
    KeptCopiesOutcome::Was m_was = KeptCopiesOutcome::Was::Unknown;
    qint64 m_base = 0;
    qint64 m_total = 1;
    // The copy at hand, its place among the copies and how many there are.
    QString m_current;
    int m_index = 0;
    int m_count = 0;
    KeptCopiesOutcome m_outcome;
};

QString pendingMark(const QString &bookFolder)
{
    return TMyMemIniFile(TMyMemIniFile::fileIn(bookFolder)).readString(DataPasswordSection(), PendingKey, QString());
}

} // namespace

KeptCopiesOutcome RekeyKeptCopies(const TEngineWindows &windows, const QString &generationFolder, const QString &bookName,
                                  const QString &bookFolder, const QStringList &keys, const QString &newKey,
                                  const QString &askWhy)
{
    Rekeying rekeying(windows, bookName, keys, newKey, askWhy);
    return rekeying.run(KeptArchivesOf(generationFolder, bookName), SafetyCopiesOf(bookFolder));
}

QString KeptCopiesFault(const QString &generationFolder, const QString &bookName, const QString &bookFolder)
{
    QStringList folders;
    if (!KeptArchivesOf(generationFolder, bookName).isEmpty())
        folders << generationFolder;
    const QStringList copies = SafetyCopiesOf(bookFolder);
    // A safety copy is written again in its own folder and removed from the
    // folder that holds the book's.
    if (!copies.isEmpty())
        folders << copies << QFileInfo(QDir::cleanPath(bookFolder)).absolutePath();
    for (const QString &folder : std::as_const(folders)) {
        const QString why = folderRefusal(folder);
        if (!why.isEmpty())
            return folder + QStringLiteral("\r(") + why + QLatin1Char(')');
    }
    return QString();
}

namespace {

QString listed(const QList<KeptCopiesOutcome::Copy> &copies, bool withReasons)
{
    QStringList lines;
    for (const KeptCopiesOutcome::Copy &copy : copies)
        lines << (withReasons ? copy.path + QStringLiteral("\r(") + copy.why + QLatin1Char(')') : copy.path);
    return lines.join(QLatin1Char('\r'));
}

QList<KeptCopiesOutcome::Copy> thatWere(const QList<KeptCopiesOutcome::Copy> &copies,
                                         std::initializer_list<KeptCopiesOutcome::Was> kinds)
{
    QList<KeptCopiesOutcome::Copy> found;
    for (const KeptCopiesOutcome::Copy &copy : copies)
        if (std::find(kinds.begin(), kinds.end(), copy.was) != kinds.end())
            found << copy;
    return found;
}

} // namespace

void SayKeptCopiesOutcome(const TEngineWindows &windows, const KeptCopiesOutcome &outcome, const QString &lead, const QString &olderPassword)
{
    using Was = KeptCopiesOutcome::Was;
    QStringList parts;
    if (outcome.stopped)
        parts << QStringLiteral("中止しました。");
    // Each copy is said as what it is, with the password it needs.
    const auto leftKeyed = thatWere(outcome.left, {Was::Keyed});
    const auto leftUnopened = thatWere(outcome.left, {Was::Unopened});
    const auto leftPlain = thatWere(outcome.left, {Was::Plain});
    const auto leftUnknown = thatWere(outcome.left, {Was::Unknown});
    if (!leftKeyed.isEmpty())
        parts << QStringLiteral("次のバックアップは新しいパスワードで書き直していないため、%1で保護されたまま残っています。"
                                "これらから復元するときは、%1を入力してください。\r")
                     .arg(olderPassword)
                + listed(leftKeyed, false);
    if (!leftUnopened.isEmpty())
        parts << QStringLiteral("次のバックアップは新しいパスワードで書き直していないため、以前のパスワードで保護されたまま"
                                "残っています。これらから復元するときは、そのバックアップを作ったときのパスワードを"
                                "入力してください。\r")
                + listed(leftUnopened, false);
    if (!leftPlain.isEmpty())
        parts << QStringLiteral("次のバックアップは新しいパスワードで書き直していないため、パスワードなしで読めるまま"
                                "残っています。\r")
                + listed(leftPlain, false);
    if (!leftUnknown.isEmpty())
        parts << QStringLiteral("次のバックアップは開けなかったため（壊れています）、書き直さずにそのまま残しています。\r")
                + listed(leftUnknown, false);
    if (!outcome.removed.isEmpty())
        parts << QStringLiteral("パスワードなしで読める次のバックアップを削除しました。\r") + listed(outcome.removed, false);
    if (!outcome.stuck.isEmpty())
        parts << QStringLiteral("次のバックアップは削除できませんでした。パスワードなしで読めます。"
                                "ファイルを確かめて削除してください。\r")
                + listed(outcome.stuck, true);
    if (parts.isEmpty())
        return;
    if (!lead.isEmpty())
        parts.prepend(lead);
    windows.message(parts.join(QStringLiteral("\r\r")), outcome.stuck.isEmpty() ? MsgDlgType::Warning : MsgDlgType::Error,
               mbOK);
}

void MarkKeptCopiesPending(TMyMemIniFile *openBookStore, const QString &bookFolder)
{
    const QString identity = fileIdentity(BookDatabaseIn(bookFolder));
    ChangeBookSettings(openBookStore, bookFolder,
                       [&](TMyMemIniFile &ini) { ini.writeString(DataPasswordSection(), PendingKey, identity); });
}

void ClearKeptCopiesPending(TMyMemIniFile *openBookStore, const QString &bookFolder)
{
    ChangeBookSettings(openBookStore, bookFolder, [](TMyMemIniFile &ini) { ini.deleteKey(DataPasswordSection(), PendingKey); });
}

bool KeptCopiesPending(const QString &bookFolder)
{
    return !pendingMark(bookFolder).isEmpty();
}

void MarkKeptCopiesLeft(TMyMemIniFile *openBookStore, const QString &bookFolder)
{
    ChangeBookSettings(openBookStore, bookFolder,
                       [](TMyMemIniFile &ini) { ini.writeString(DataPasswordSection(), PendingKey, CopiesLeft); });
}

void FinishKeptCopies(const TEngineWindows &windows, TMyMemIniFile *openBookStore, const QString &bookFolder, const QString &generationFolder,
                      const QString &bookName, const QString &key)
{
    const QString mark = pendingMark(bookFolder);
    if (mark.isEmpty())
        return;
    // A change that ran to its end and left copies behind is not said to have
    // been cut short.
    const bool cutShort = mark != CopiesLeft;
    try {
        if (cutShort && mark == fileIdentity(BookDatabaseIn(bookFolder))) {
            // Stopped before the book was written anew: the book and every
            // copy are as they were before the change.
            ClearKeptCopiesPending(openBookStore, bookFolder);
            windows.message(QStringLiteral("前回のパスワードの変更は途中で止まったため、家計簿のパスワードは変わっていません。")
                           + (key.isEmpty() ? QStringLiteral("\r家計簿にはパスワードがかかっていません。") : QString()),
                       MsgDlgType::Warning, mbOK);
            return;
        }
        // The book has been made plain since: its copies stay as the user has them.
        if (key.isEmpty()) {
            ClearKeptCopiesPending(openBookStore, bookFolder);
            return;
        }
        const QString why = cutShort ? QStringLiteral("前回のパスワードの変更が途中で止まったため")
                                     : QStringLiteral("前回のパスワードの変更のときに書き直せなかったため");
        const KeptCopiesOutcome outcome =
            RekeyKeptCopies(windows, generationFolder, bookName, bookFolder, {QString()}, key, why);
        if (outcome.stuck.isEmpty())
            ClearKeptCopiesPending(openBookStore, bookFolder);
        else if (cutShort)
            MarkKeptCopiesLeft(openBookStore, bookFolder);
        QString lead;
        if (cutShort)
            lead = !outcome.stuck.isEmpty()
                ? QStringLiteral("前回のパスワードの変更が途中で止まっていたため続きを行いましたが、"
                                 "削除できないバックアップが残りました。")
                : !outcome.left.isEmpty() ? QStringLiteral("前回のパスワードの変更が途中で止まっていたため、続きを行いました。")
                                          : QStringLiteral("前回のパスワードの変更が途中で止まっていたため、続きを済ませました。");
        else
            lead = !outcome.stuck.isEmpty()
                ? QStringLiteral("前回のパスワードの変更のときに書き直せなかったバックアップが、まだ残っています。")
                : !outcome.left.isEmpty()
                ? QStringLiteral("前回のパスワードの変更のときに書き直せなかったバックアップを、もう一度書き直しました。")
                : QStringLiteral("前回のパスワードの変更のときに書き直せなかったバックアップを片付けました。");
        if (!outcome.rewritten.isEmpty())
            lead += QStringLiteral("\r次のバックアップを家計簿のパスワードで書き直しました。\r")
                + outcome.rewritten.join(QLatin1Char('\r'));
        if (outcome.left.isEmpty() && outcome.removed.isEmpty() && outcome.stuck.isEmpty()) {
            if (!outcome.rewritten.isEmpty())
                windows.message(lead, MsgDlgType::Information, mbOK);
            return;
        }
        SayKeptCopiesOutcome(windows, outcome, lead, QStringLiteral("以前のパスワード"));
    } catch (const Exception &e) {
        // The mark stays, and the next opening tries again.
        windows.message(e.message(), MsgDlgType::Warning, mbOK);
    }
}

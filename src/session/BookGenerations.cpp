// The session's automatic generations: the one written at a close, and the
// advice how to restore a damaged book from them.

#include "session/BookGenerations.h"

#include <algorithm>

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "engine/BookCheck.h"
#include "engine/EngineWindows.h"
#include "engine/Utils.h"
#include "session/BookPassword.h"
#include "session/DatMod.h"
#include "session/DatModBackUp.h"
#include "session/RestoreLoss.h"

TBookGenerations::TBookGenerations(TDatMod &session) : m_dm(session), m_data(session.bookData()) {}

const TEngineWindows &TBookGenerations::Windows() const
{
    return m_dm.Windows();
}

QString TBookGenerations::RestoreAdvice(int barAfterMs)
{
    const QString folder = m_dm.AutoBackUpFolder();
    m_advisedRestore.clear();
    const QRegularExpression generation(QLatin1Char('^') + QRegularExpression::escape(m_dm.BookName)
                                        + QStringLiteral("_\\d+\\.pbk$"));
    const QStringList archives = QDir(folder).entryList({QStringLiteral("*.pbk")}, QDir::Files);
    const bool any = !m_dm.BookName.isEmpty()
        && std::any_of(archives.cbegin(), archives.cend(),
                       [&generation](const QString &name) { return generation.match(name).hasMatch(); });
    const RestoreLoss loss = any ? MeasureRestoreLoss(Windows(), folder, m_dm.BookName, m_dm.databasePath(m_dm.DataFolder), m_dm.m_password.BookKey(),
                                                      m_data.MainDatabase.cipher(), barAfterMs)
                                 : RestoreLoss();
    const QString lossText = RestoreLossText(loss);
    const bool newestWhole = loss.damagedNewer.isEmpty() && loss.unopenedNewer.isEmpty();
    if (!loss.archive.isEmpty() || (any && newestWhole)) {
        // The restore starts at the backup named.
        m_advisedRestore = loss.archive;
        QString advice = QStringLiteral("管理の「バックアップされた家計簿を復元する」で、自動バックアップ（") + folder
            + (newestWhole ? QStringLiteral("）から復元してください。")
                           : QStringLiteral("）の「%1」から復元してください。").arg(QFileInfo(loss.archive).fileName()));
        return lossText.isEmpty() ? advice : advice + QLatin1Char('\r') + lossText;
    }
    // Sent to an empty folder, or to backups no restore takes, the user
    // would be left with nothing to do.
    return QStringLiteral("管理の「バックアップされた家計簿を復元する」で、ほかの場所に保存したバックアップから"
                          "復元してください（自動バックアップ（")
        + folder
        + (any ? QStringLiteral("）には、この家計簿の壊れていないバックアップがありません）。")
               : QStringLiteral("）には、この家計簿のバックアップはまだありません）。"))
        + (lossText.isEmpty() ? QString() : QLatin1Char('\r') + lossText + QLatin1Char('\r'))
        + QStringLiteral("バックアップがひとつもないときは、管理の「新しく家計簿データを作成する」で新しい家計簿を"
                         "作ってください。今の家計簿のファイルはそのまま残ります。");
}

QString TBookGenerations::advisedRestore() const
{
    return QFileInfo::exists(m_advisedRestore) ? m_advisedRestore : QString();
}

bool TBookGenerations::WriteAutoBackUp(bool asDamaged, QString *failure)
{
    if (m_dm.BookName.isEmpty() || m_dm.DataFolder.isEmpty())
        return true;
    const QString folder = m_dm.AutoBackUpFolder();
    const int count = m_dm.AutoBackUpCount();
    const QString bookFolder = m_dm.DataFolder;
    const QString name = m_dm.BookName;
    const QString key = m_dm.m_password.BookKey();
    const CipherSettings cipher = m_data.MainDatabase.cipher();
    const QString caption = QStringLiteral("自動バックアップ中");
    QString error;
    QStringList damage;
    // A generation is one state of the book, taken under the engine's read
    // lock: another process may be saving into the book meanwhile. Every
    // page of it is read first.
    const TArchiveWriter snapshot = [&](const QString &file, QString *why) {
        return WriteBookSnapshot(Windows(), file, bookFolder, name, key, cipher, why, caption, &damage);
    };
    // A damaged book's archive keeps what can be kept of its files as they
    // are, the engine's reading or not.
    sqlite3 *const openBook = m_data.MainDatabase.isOpen() ? m_data.MainDatabase.handle() : nullptr;
    const TArchiveWriter asItIs = [&](const QString &file, QString *why) {
        return WriteBookArchive(Windows(), file, bookFolder, name, why, caption, openBook);
    };
    // A damaged book's archive may still save a day's work, but it must never
    // cost the generations that can bring the book back.
    bool ok = m_dm.BookDamaged || asDamaged ? WriteDamagedBackUp(folder, name, asItIs, &error)
                                       : WriteBackUpGeneration(folder, name, count, snapshot, &error);
    if (!ok && !damage.isEmpty()) {
        // Damage no reading of the session had met (a page harmed on the
        // disk while the book was open): every generation stays as it is,
        // the book is kept as found beside them, and it is checked at its
        // next opening, which says how to bring it back.
        m_dm.BookDamaged = true;
        QString notKept;
        const bool kept = WriteDamagedBackUp(folder, name, asItIs, &notKept);
        error = QStringLiteral("家計簿のデータベースが壊れているため、自動バックアップの世代を作りませんでした。"
                               "前回までのバックアップはそのまま残っています。\r")
            + m_dm.databasePath(bookFolder)
            + (kept ? QStringLiteral("\r壊れた家計簿は、見つかったときのまま次のファイルに残しました。\r")
                          + JoinPath(folder, DamagedBackUpName(name))
                    : QStringLiteral("\r\r") + notKept)
            + QStringLiteral("\r次に家計簿を開くときに点検します。\r\r（詳細）") + ShortFindings(damage);
    }
    if (!ok && failure)
        *failure = error;
    else if (!ok)
        Windows().message(QStringLiteral("自動バックアップを作成できませんでした。\r") + error,
                   damage.isEmpty() ? MsgDlgType::Warning : MsgDlgType::Error, mbOK);
    return ok;
}

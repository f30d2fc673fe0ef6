/*
 * Clears away the temporary files that interrupted writes leave in the book's folder and in the
 * generations folder. The rekey step runs first, then name patterns pick out leftovers in each
 * folder. Every entry that cannot be removed is collected with its reason and reported in one
 * warning. Kept copies are finished after that, except right after they were tried.
 */
#include "engine/AbandonedWrites.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "engine/DatMod.h"
#include "engine/DataPassword.h"
#include "engine/KeptCopies.h"
#include "platform/prompt/Messages.h"
#include "platform/system/FileOps.h"

namespace {

// The six characters mkstemp and Qt's temporary names end in.
const QString Random = QStringLiteral("[A-Za-z0-9]{6}");

QStringList removeMatching(const QString &folder, const QList<QRegularExpression> &files,
                           const QList<QRegularExpression> &folders)
{
    QStringList stuck;
    // An empty folder name means there is nothing to search, not the current directory.
    if (folder.isEmpty())
        return stuck;
    const QDir dir(folder);
    // Hidden entries are listed too, since every pattern here names an entry that starts with a
    // dot.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // A symbolic link to a folder is matched against the file patterns, not the folder ones.
        const bool isFolder = entry.isDir() && !entry.isSymLink();
        bool ours = false;
        for (const QRegularExpression &pattern : isFolder ? folders : files)
            ours = ours || pattern.match(entry.fileName()).hasMatch();
        QString why;
        if (ours && !FileOps::removeWithReason(entry.absoluteFilePath(), &why))
            stuck << entry.absoluteFilePath() + QStringLiteral(" (") + why + QLatin1Char(')');
    }
    return stuck;
}

QRegularExpression whole(const QString &pattern)
{
    // Anchors the pattern, so ".Writetest.ab12CD" matches but "x.Writetest.ab12CD" does not.
    return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'));
}

} // namespace

QStringList RemoveBookFolderLeftovers(const QString &bookFolder)
{
    static const QList<QRegularExpression> files{
        whole(QStringLiteral("\\.(PomuZenitData\\.db|PomuZenitData\\.ini|MemoRandum\\.txt)\\.") + Random),
        whole(QStringLiteral("\\.Writetest\\.") + Random)};
    // The book folder is searched for leftover files only; no folder pattern applies there.
    return removeMatching(bookFolder, files, {});
}

QStringList RemoveGenerationLeftovers(const QString &generationFolder)
{
    static const QList<QRegularExpression> files{
        whole(QStringLiteral("\\..+\\.pbk\\.part")),
        whole(QStringLiteral("\\.\\..+\\.pbk\\.part\\.") + Random),
        whole(QStringLiteral("\\..+\\.pbk\\.") + Random),
        whole(QStringLiteral("\\.Writetest\\.") + Random)};
    // Made by older versions without the book's name, too.
    static const QList<QRegularExpression> folders{whole(QStringLiteral("\\.(.+\\.)?rekey-") + Random)};
    return removeMatching(generationFolder, files, folders);
}

// ---- at the opening of a book -------------------------------------------------

void TDatMod::FinishAbandonedWork(const QString &folder)
{
    QStringList stuck;
    QString unfinished;
    // A rekey that cannot be removed goes into the same warning as the other leftovers.
    if (!RemoveUnfinishedRekey(folder, &unfinished))
        stuck << unfinished;
    stuck << RemoveBookFolderLeftovers(folder);
    const QString generations = AutoBackUpFolder();
    stuck << RemoveGenerationLeftovers(generations);
    SayLeftovers(stuck);
    // The flag holds for one opening only: it is cleared and FinishKeptCopies is skipped this
    // time.
    if (m_keptCopiesJustTried) {
        m_keptCopiesJustTried = false;
        return;
    }
    FinishKeptCopies(BookIni(), folder, generations, BookName, m_sessionKey,
                     [this](const QString &prompt, QString &password) { return AskDataPassword(prompt, password); });
}

void TDatMod::SayLeftovers(const QStringList &stuck)
{
    // Nothing is shown when every leftover was removed; otherwise each path goes on its own line.
    if (!stuck.isEmpty())
        MessageDlg(QStringLiteral("作業の途中で残った次の一時ファイルを削除できません。\r") + stuck.join(QLatin1Char('\r')),
                   MsgDlgType::Warning, mbOK);
}

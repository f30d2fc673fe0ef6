#include "session/AbandonedWrites.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include "engine/BackUp.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "session/OpeningRepair.h"
#include "session/DatModBackUp.h"
#include "session/DataPassword.h"
#include "session/KeptCopies.h"
#include "platform/system/FileOps.h"
#include "platform/system/Folders.h"

namespace {

// The six characters mkstemp and Qt's temporary names end in.
const QString Random = QStringLiteral("[A-Za-z0-9]{6}");

// Removes what matches in folder, passing over the names kept.
QStringList removeMatching(const QString &folder, const QList<QRegularExpression> &files,
                           const QList<QRegularExpression> &folders, const QStringList &keep = {})
{
    QStringList stuck;
    if (folder.isEmpty())
        return stuck;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const bool isFolder = entry.isDir() && !entry.isSymLink();
        bool ours = false;
        for (const QRegularExpression &pattern : isFolder ? folders : files)
            ours = ours || pattern.match(entry.fileName()).hasMatch();
        ours = ours && !keep.contains(entry.fileName());
        QString why;
        if (ours && !FileOps::removeWithReason(entry.absoluteFilePath(), &why))
            stuck << entry.absoluteFilePath() + QStringLiteral(" (") + why + QLatin1Char(')');
    }
    return stuck;
}

QRegularExpression whole(const QString &pattern)
{
    return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'));
}

} // namespace

QStringList RemoveBookFolderLeftovers(const QString &bookFolder)
{
    static const QList<QRegularExpression> files{
        whole(QStringLiteral("\\.(PomuZenitData\\.db|PomuZenitData\\.ini|MemoRandum\\.txt)\\.") + Random),
        // The engine's journal of a copy the mend of the book was writing.
        whole(QStringLiteral("\\.PomuZenitData\\.db\\.") + Random + QStringLiteral("-journal")),
        whole(QStringLiteral("\\.Writetest\\.") + Random)};
    QStringList stuck = removeMatching(bookFolder, files, {});
    // A safety copy of this book folder a restore was still making.
    const QFileInfo book(QDir::cleanPath(bookFolder));
    const QList<QRegularExpression> copies{
        whole(QStringLiteral("\\.") + QRegularExpression::escape(book.fileName()) + QStringLiteral("\\d{14}\\.part"))};
    return stuck + removeMatching(book.absolutePath(), {}, copies);
}

namespace {

bool isWholeBookArchive(const QString &file)
{
    // Only read to be judged: nothing is asked or shown.
    TBackUp archive(TEngineWindows::none());
    archive.BackUpFileName = file;
    archive.DataKind = BookArchiveKind;
    archive.AcceptEntryName = &IsBookArchiveEntry;
    return archive.IsWhole();
}

// Puts whole archives left under their temporary names where the close meant
// them to be, and generations a close set aside back where they belong, by
// the close's own rule. The names that must stay are added to *kept; what
// the user is to hear goes into *said.
QStringList finishArchives(const QString &generationFolder, int count, QStringList *kept, QStringList *said)
{
    static const QRegularExpression first(QStringLiteral("^\\.(.+)_1\\.pbk\\.part$"));
    static const QRegularExpression damaged(QStringLiteral("^\\.(.+)_damaged\\.pbk\\.part$"));
    static const QRegularExpression setAside = whole(SetAsideGenerationPattern());
    QStringList stuck;
    const QDir dir(generationFolder);
    // Every book with a rotation to finish: a whole archive of its close, or
    // a generation set aside.
    QMap<QString, QString> books; // book name, its whole archive (empty: none)
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch generation = first.match(name);
        const QRegularExpressionMatch ofDamage = damaged.match(name);
        const QRegularExpressionMatch aside = setAside.match(name);
        const QString partial = dir.filePath(name);
        if (aside.hasMatch() && !books.contains(aside.captured(1)))
            books.insert(aside.captured(1), QString());
        if (!generation.hasMatch() && !ofDamage.hasMatch())
            continue;
        // One cut short while being written is removed with the rest.
        if (!isWholeBookArchive(partial))
            continue;
        if (generation.hasMatch()) {
            books.insert(generation.captured(1), partial);
            continue;
        }
        const QString target = dir.filePath(DamagedBackUpName(ofDamage.captured(1)));
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) == 0) {
            FileOps::syncFolder(generationFolder);
        } else {
            stuck << partial + QStringLiteral(" (完成したバックアップですが、名前を付けられませんでした。詳細: ")
                         + QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char(')');
            *kept << name;
        }
    }
    for (auto it = books.cbegin(); it != books.cend(); ++it) {
        const RotationFinish finish = FinishGenerationRotation(generationFolder, it.key(), count, it.value());
        *kept << finish.kept;
        if (!finish.said.isEmpty())
            *said << finish.said;
    }
    return stuck;
}

} // namespace

QStringList RemoveGenerationLeftovers(const QString &generationFolder, int count, QStringList *said)
{
    QStringList kept;
    QStringList notes;
    const QStringList stuck =
        generationFolder.isEmpty() ? QStringList() : finishArchives(generationFolder, count, &kept, &notes);
    if (said)
        *said << notes;
    static const QList<QRegularExpression> files{
        whole(QStringLiteral("\\..+\\.pbk\\.part")),
        whole(QStringLiteral("\\.\\..+\\.pbk\\.part\\.") + Random),
        // The temporary file of an archive written over.
        whole(QStringLiteral("\\..+\\.pbk\\.") + Random),
        // Lines typed and kept from a damaged book, their file cut short.
        whole(QStringLiteral("\\.") + KeptLinesFilePattern() + QStringLiteral("\\.") + Random),
        // What a run owed the user word of, its record cut short.
        whole(QStringLiteral("\\.\\..+_未通知\\.json\\.") + Random),
        whole(QStringLiteral("\\.Writetest\\.") + Random)};
    // Made by older versions without the book's name, too.
    static const QList<QRegularExpression> folders{whole(QStringLiteral("\\.(.+\\.)?rekey-") + Random)};
    // What could be put neither in nor back stays for the next start: a
    // generation is never removed to finish the work.
    return stuck + removeMatching(generationFolder, files, folders, kept);
}

QStringList RemoveTemporaryLeftovers()
{
    static const QList<QRegularExpression> files{whole(QStringLiteral("pomu-snapshot-") + Random)};
    static const QList<QRegularExpression> folders{whole(QStringLiteral("pomu-restoreloss-") + Random)};
    return removeMatching(QDir::tempPath(), files, folders);
}

QStringList RemoveUserSettingsLeftovers(const QString &settingsFile)
{
    const QFileInfo file(settingsFile);
    const QList<QRegularExpression> files{
        whole(QStringLiteral("\\.") + QRegularExpression::escape(file.fileName()) + QStringLiteral("\\.") + Random)};
    return removeMatching(file.absolutePath(), files, {});
}

// ---- at the opening of a book -------------------------------------------------

void TOpeningRepair::FinishAbandonedWork(const QString &folder)
{
    QStringList stuck;
    QString unfinished;
    if (!RemoveUnfinishedRekey(folder, &unfinished))
        stuck << unfinished;
    stuck << RemoveBookFolderLeftovers(folder);
    // A safety copy is written again in place under a new password: what a
    // write cut short there left goes as it goes from the book's own folder.
    for (const QString &copy : SafetyCopiesOf(folder))
        stuck << RemoveBookFolderLeftovers(copy);
    const QString generations = m_dm.AutoBackUpFolder();
    QStringList said;
    stuck << RemoveGenerationLeftovers(generations, m_dm.AutoBackUpCount(), &said);
    m_dm.SayLeftovers(stuck, said);
    if (m_dm.m_password.takeKeptCopiesJustTried())
        return;
    FinishKeptCopies(Windows(), m_data.BookIni(), folder, generations, m_dm.BookName, m_dm.m_password.BookKey());
}

void TDatMod::SayLeftovers(const QStringList &stuck, const QStringList &said)
{
    for (const QString &text : said)
        Windows().message(text, MsgDlgType::Warning, mbOK);
    if (!stuck.isEmpty())
        Windows().message(QStringLiteral("作業の途中で残った次の一時ファイルを削除できません。\r") + stuck.join(QLatin1Char('\r')),
                   MsgDlgType::Warning, mbOK);
}

// The automatic generations of a book: the close's rotation that puts a new
// archive in as generation 1, and the next start's finishing of a rotation a
// power cut stopped. Both follow one rule: nothing is moved for good or
// deleted until the whole rotation can go through, and every step is on the
// disk before the next.

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "session/DatModBackUp.h"
#include "platform/system/FileOps.h"

QString BackUpGenerationName(const QString &bookName, int n)
{
    return bookName + QLatin1Char('_') + QString::number(n) + QStringLiteral(".pbk");
}

QString SetAsideGenerationPattern()
{
    return QStringLiteral("\\.(.+)_(\\d+)\\.pbk\\.[A-Za-z0-9]{6}");
}

namespace {

// rename(2) replaces an existing target in one step, unlike QFile::rename.
bool replaceFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Removed, and the removal on the disk: a power cut after it never brings
// the file back beside what the next step does.
void removeDurably(const QString &file)
{
    if (QFile::remove(file))
        FileOps::syncFolder(QFileInfo(file).absolutePath());
}

// A name a rotation moves the oldest generation to while the others move
// up: it is deleted only once the new generation is in, and put back if a
// move fails. Random, as the program's other temporary names, so that no
// file of the user's is taken for it; what a power cut leaves under it is
// put back or deleted at the next start (FinishGenerationRotation).
QString setAsideName(const QDir &dir, const QString &bookName, int n)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString name;
    do {
        QString random;
        for (int i = 0; i < 6; ++i)
            random += letters.at(QRandomGenerator::global()->bounded(int(letters.size())));
        name = dir.filePath(QLatin1Char('.') + BackUpGenerationName(bookName, n) + QLatin1Char('.') + random);
    } while (present(name));
    return name;
}

// The user's words for a generation that stopped the rotation, and the
// system's reason (0: something that is no file stands under its name).
QString stuckText(const QString &stuck, int systemError)
{
    return stuck + QLatin1Char('\r')
        + (systemError == 0 ? QStringLiteral("世代の名前のものがファイルではない（フォルダなど）ため、動かせません。")
                            : FileOps::removeFailureReason(systemError));
}

// The generations 1..count moved up by one from the lowest number no
// generation holds (the oldest set aside when every number is taken), so that
// number 1 is free for the new one. Every generation present must be a file
// (or a link) the folder lets be moved; anything else under a generation's
// name stops the rotation before anything moves. A move the system refuses
// (a generation made unchangeable) undoes the moves made before it, and the
// generations are as they were. Each move and each undoing is on the disk
// before the next: a power cut leaves every generation under its old name or
// its new one.
class GenerationRotation
{
public:
    GenerationRotation(const QString &folder, const QString &bookName) : m_dir(folder), m_book(bookName) {}

    // False with the file that stopped it in *stuck and the system's reason
    // in *systemError (0: no file stands under that name); undone() false
    // when a move could not be undone either.
    bool moveUp(int count, QString *stuck, int *systemError)
    {
        for (int n = 1; n <= count; ++n) {
            const QFileInfo info(generation(n));
            if ((info.exists() || info.isSymLink()) && !info.isFile() && !info.isSymLink()) {
                *stuck = info.filePath();
                *systemError = 0;
                return false;
            }
        }
        int free = 1;
        while (free <= count && present(generation(free)))
            ++free;
        for (int n = qMin(free, count); n >= 1; --n) {
            const QString from = generation(n);
            if (!present(from))
                continue;
            const QString to = n == count && free > count ? (m_setAside = setAsideName(m_dir, m_book, n)) : generation(n + 1);
            if (!replaceFile(from, to)) {
                *systemError = errno;
                *stuck = from;
                m_undone = undo();
                return false;
            }
            m_moves.append({from, to});
            FileOps::syncFolder(m_dir.path());
        }
        return true;
    }
    // The moves taken back, the last first.
    bool undo()
    {
        bool all = true;
        while (!m_moves.isEmpty()) {
            const auto move = m_moves.takeLast();
            if (replaceFile(move.second, move.first))
                FileOps::syncFolder(m_dir.path());
            else
                all = false;
        }
        if (all)
            m_setAside.clear();
        return all;
    }
    bool undone() const { return m_undone; }
    // The new archive in as generation 1.
    bool putIn(const QString &partial)
    {
        if (!replaceFile(partial, generation(1)))
            return false;
        FileOps::syncFolder(m_dir.path());
        return true;
    }
    // The oldest generation set aside is deleted: the new one is in.
    void dropOldest()
    {
        if (!m_setAside.isEmpty())
            removeDurably(m_setAside);
        m_setAside.clear();
        m_moves.clear();
    }
    QString generation(int n) const { return m_dir.filePath(BackUpGenerationName(m_book, n)); }

private:
    QDir m_dir;
    QString m_book;
    QList<QPair<QString, QString>> m_moves;
    QString m_setAside;
    bool m_undone = true;
};

// The number a set-aside generation had, from its name; 0 when it is none.
int setAsideNumber(const QString &path)
{
    static const QRegularExpression name(QLatin1Char('^') + SetAsideGenerationPattern() + QLatin1Char('$'));
    const QRegularExpressionMatch match = name.match(QFileInfo(path).fileName());
    return match.hasMatch() ? match.captured(2).toInt() : 0;
}

// Puts the generation set aside under its number n back: the generations
// from the highest free number below n up to n move down by one, each keeping
// its place among the others, and the set-aside one takes n. False with the
// file that could not move in *stuck.
bool putBack(const GenerationRotation &rotation, const QString &setAside, int n, QString *stuck)
{
    int free = n;
    while (free >= 1 && present(rotation.generation(free)))
        --free;
    const QString folder = QFileInfo(setAside).absolutePath();
    for (int k = free + 1; k <= n; ++k) {
        if (!replaceFile(rotation.generation(k), rotation.generation(k - 1))) {
            *stuck = rotation.generation(k);
            return false;
        }
        FileOps::syncFolder(folder);
    }
    if (!replaceFile(setAside, rotation.generation(n))) {
        *stuck = setAside;
        return false;
    }
    FileOps::syncFolder(folder);
    return true;
}

} // namespace

QStringList SetAsideGenerationsOf(const QString &folder, const QString &bookName)
{
    static const QRegularExpression name(QLatin1Char('^') + SetAsideGenerationPattern() + QLatin1Char('$'));
    QStringList found;
    const QDir dir(folder);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QRegularExpressionMatch match = name.match(entry);
        if (match.hasMatch() && match.captured(1) == bookName)
            found << dir.filePath(entry);
    }
    // The highest number first: put back, each goes above those below it.
    std::sort(found.begin(), found.end(),
              [](const QString &a, const QString &b) { return setAsideNumber(a) > setAsideNumber(b); });
    return found;
}

bool WriteBackUpGeneration(const QString &folder, const QString &bookName, int count,
                           const TArchiveWriter &writer, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (count <= 0)
        return true;
    QString made;
    if (!FileOps::makeFolder(folder, &made))
        return fail(QStringLiteral("フォルダを作成できません。\r") + made);
    QString why;
    const QString partial = WriteArchiveBeside(folder, BackUpGenerationName(bookName, 1), writer, &why);
    if (partial.isEmpty())
        return fail(why);
    // Should a power cut stop the moves, every generation is whole under its
    // old number or its new one, the new archive whole under its temporary
    // name, and the next start finishes them (FinishGenerationRotation). A
    // generation that cannot be moved leaves every generation where it was
    // and the new archive goes: the rotation goes through whole or not at
    // all, so a stuck generation costs none of the others, at this close or
    // any later one.
    GenerationRotation rotation(folder, bookName);
    QString stuck;
    int systemError = 0;
    if (!rotation.moveUp(count, &stuck, &systemError)) {
        removeDurably(partial);
        if (!rotation.undone())
            return fail(QStringLiteral("古いバックアップの世代を繰り下げられず、途中まで動かした世代を元の名前に"
                                       "戻せませんでした。バックアップのフォルダを確かめてください。\r")
                        + folder + QLatin1Char('\r') + stuckText(stuck, systemError));
        return fail(QStringLiteral("古いバックアップの世代を繰り下げられないため、新しい世代を作れませんでした。"
                                   "前回までのバックアップはそのまま残っています。\r")
                    + stuckText(stuck, systemError));
    }
    if (!rotation.putIn(partial)) {
        removeDurably(partial);
        rotation.undo();
        return fail(QStringLiteral("バックアップファイルを書けません。\r") + rotation.generation(1));
    }
    rotation.dropOldest();
    return true;
}

RotationFinish FinishGenerationRotation(const QString &folder, const QString &bookName, int count,
                                        const QString &partial)
{
    RotationFinish finish;
    const GenerationRotation names(folder, bookName);
    const QStringList setAside = SetAsideGenerationsOf(folder, bookName);
    // The count of the close that was cut: its oldest number, when it set
    // one aside.
    const int closeCount = setAside.isEmpty() ? qMax(count, 1) : setAsideNumber(setAside.first());
    QString stuck;
    int systemError = 0;
    if (!partial.isEmpty()) {
        GenerationRotation rotation(folder, bookName);
        if (rotation.moveUp(closeCount, &stuck, &systemError) && rotation.putIn(partial)) {
            rotation.dropOldest();
            for (const QString &oldest : setAside)
                removeDurably(oldest);
            finish.placed = true;
            return finish;
        }
        if (stuck.isEmpty()) {
            // Every generation moved, and the new archive would not take
            // number 1.
            stuck = names.generation(1);
            systemError = errno;
            rotation.undo();
        } else if (!rotation.undone()) {
            // Half moved: nothing is taken away, and the next start tries again.
            finish.kept << QFileInfo(partial).fileName();
            for (const QString &oldest : setAside)
                finish.kept << QFileInfo(oldest).fileName();
            finish.said = QStringLiteral("前回家計簿を閉じたときの自動バックアップを世代の名前にできず、途中まで動かした世代を"
                                         "元の名前に戻せませんでした。バックアップのフォルダを確かめてください。\r")
                + folder + QLatin1Char('\r') + stuckText(stuck, systemError);
            return finish;
        }
    }
    QStringList notBack;
    for (const QString &oldest : setAside) {
        const int n = setAsideNumber(oldest);
        bool every = true;
        for (int k = 1; k <= n && every; ++k)
            every = present(names.generation(k));
        // Every number taken and nothing left to put in: the close had put
        // its archive in, and this is the oldest it dropped.
        if (every && partial.isEmpty()) {
            removeDurably(oldest);
            continue;
        }
        QString notMoved;
        if (!putBack(names, oldest, n, &notMoved)) {
            finish.kept << QFileInfo(oldest).fileName();
            notBack << oldest + QStringLiteral("（") + names.generation(n) + QStringLiteral(" の世代。動かせなかったもの: ")
                    + notMoved + QStringLiteral("）");
        }
    }
    if (!partial.isEmpty()) {
        // As the close removes it: every generation is as it was before.
        removeDurably(partial);
        finish.said = QStringLiteral("前回家計簿を閉じたときの自動バックアップを作成できませんでした。\r"
                                     "古いバックアップの世代を繰り下げられないため、新しい世代を作れませんでした。"
                                     "前回までのバックアップはそのまま残っています。\r")
            + stuckText(stuck, systemError);
    }
    if (!notBack.isEmpty())
        finish.said += (finish.said.isEmpty() ? QString() : QStringLiteral("\r\r"))
            + QStringLiteral("次のバックアップを世代の名前に戻せませんでした。ファイルはそのまま残っています。\r")
            + notBack.join(QLatin1Char('\r'));
    return finish;
}

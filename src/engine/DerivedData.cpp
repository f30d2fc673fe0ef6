#include "engine/DerivedData.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "engine/BookCheck.h"
#include "engine/BookExport.h"
#include "engine/DerivedPages.h"
#include "engine/EngineWindows.h"
#include "engine/MasterTotals.h"
#include "engine/WorkProgress.h"
#include "platform/db/KeptTotalsNames.h"
#include "platform/db/PageReader.h"
#include "platform/system/FileOps.h"

namespace {

// A file beside the book file under the program's temporary name (0600,
// whatever the file-creation mask), removed again unless it was put in place.
class BesideFile
{
public:
    explicit BesideFile(const QString &target)
    {
        const QFileInfo info(target);
        QByteArray pattern =
            QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            throw EDatabaseError::own(QStringLiteral("家計簿のフォルダに作業用のファイルを作れません。\r")
                                          + info.absolutePath() + QStringLiteral("\r（詳細）")
                                          + QString::fromLocal8Bit(std::strerror(errno)),
                                      0);
        ::close(fd);
        m_path = QFile::decodeName(pattern);
    }
    ~BesideFile()
    {
        // The engine's journal of the copy goes with it (a write of the copy
        // cut short by an error leaves one).
        ::unlink(QFile::encodeName(m_path + QStringLiteral("-journal")).constData());
        if (!m_placed)
            ::unlink(QFile::encodeName(m_path).constData());
    }
    BesideFile(const BesideFile &) = delete;
    BesideFile &operator=(const BesideFile &) = delete;

    QString path() const { return m_path; }
    void placed() { m_placed = true; }

private:
    QString m_path;
    bool m_placed = false;
};

// The bytes of from into the file to, as they are (a damaged page included).
void copyBytes(const QString &from, const QString &to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EDatabaseError::own(QStringLiteral("家計簿のファイルを写せません。\r") + from, 0);
    QByteArray block;
    while (!(block = in.read(1 << 20)).isEmpty())
        if (out.write(block) != block.size())
            throw EDatabaseError::own(QStringLiteral("家計簿のフォルダに作業用のファイルを書けません。ディスクの空きを確かめてください。\r")
                                          + to,
                                      0);
    if (in.error() != QFileDevice::NoError || !out.flush())
        throw EDatabaseError::own(QStringLiteral("家計簿のファイルを写せません。\r") + from, 0);
}

// Whether a record of the schema is one of the derived parts.
bool isDerived(const QString &type, const QString &name, bool hasSql)
{
    if (type == QLatin1String("index"))
        return hasSql; // an index a table's own constraint makes goes with the table
    if (type == QLatin1String("table"))
        return KeptTotalsNames::isTable(name);
    if (type == QLatin1String("trigger"))
        return KeptTotalsNames::isTrigger(name);
    return false;
}

// The statements of the book's own indexes, to make them again as they were
// (the kept totals make their log's index themselves).
QStringList indexStatements(Database &db)
{
    QStringList statements;
    Statement st(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                    "ORDER BY rowid"));
    while (st.next())
        if (!KeptTotalsNames::isIndex(st.textValue(0)))
            statements << st.textValue(1);
    return statements;
}

// Takes the derived parts out of the schema of the copy: their pages are then
// held by nothing, which the engine's check says and nothing else.
void takeOutDerived(Database &db)
{
    QList<qint64> rows;
    {
        Statement st(db, QStringLiteral("SELECT rowid, type, name, sql IS NOT NULL FROM sqlite_master"));
        while (st.next())
            if (isDerived(st.textValue(1), st.textValue(2), st.intValue(3) != 0))
                rows << st.intValue(0);
    }
    db.exec(QStringLiteral("PRAGMA writable_schema = ON"));
    for (const qint64 row : std::as_const(rows))
        db.exec(QStringLiteral("DELETE FROM sqlite_master WHERE rowid = %1").arg(row));
    db.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
}

// Whether the engine's check of the copy found nothing but pages no tree
// holds. The engine gives its findings one to a row, or (this version) all in
// one row a line each.
bool onlyUnusedPages(Database &db)
{
    static const QRegularExpression unused(QStringLiteral("^Page \\d+(:| is) never used$"));
    Statement st(db, QStringLiteral("PRAGMA quick_check(1000000000)"));
    while (st.next()) {
        const QStringList lines = st.textValue(0).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines)
            if (line != QLatin1String("ok") && line != QLatin1String("*** in database main ***")
                && !unused.match(line).hasMatch())
                return false;
    }
    return true;
}

// The rows of the tables the derived parts are not.
QList<QPair<QString, qint64>> enteredRows(Database &db)
{
    QList<QPair<QString, qint64>> rows = TableRowCounts(db);
    rows.removeIf([](const QPair<QString, qint64> &table) { return KeptTotalsNames::isTable(table.first); });
    return rows;
}

} // namespace

DerivedMend MendDerivedData(const TEngineWindows &windows, const QString &databaseFile, const QString &key,
                            const CipherSettings &cipher, const std::function<bool(QString *why)> &keepAsFound,
                            QString *why, const std::function<void(const QString &step)> &nameStep)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return DerivedMend::Failed;
    };
    WorkProgress bar(windows, DamagedBookCaption());
    // Nothing is made again before the damage is known to be the derived
    // parts' alone: the bar says which step it is in.
    const auto step = [&](const QString &text) {
        if (nameStep)
            nameStep(text);
        else
            bar.setText(text);
    };
    step(QStringLiteral("どこが壊れているかを調べています"));
    try {
        // A journal beside the book would be played back into the new file
        // at its first opening: the book's own opening has played it back,
        // and one left means another program is writing.
        if (QFileInfo(databaseFile + QStringLiteral("-journal")).size() > 0)
            return fail(QStringLiteral("家計簿はほかのプログラムが使用中です。"));
        BesideFile bare(databaseFile);
        QStringList indexes;
        QList<QPair<QString, qint64>> rows;
        {
            // A protected book's pages that fail its key are emptied in the
            // copy, so that the engine reads them as the torn pages they are
            // rather than failing every page after them.
            if (key.isEmpty())
                copyBytes(databaseFile, bare.path());
            else if (!PageReader(databaseFile, key, cipher).copyWithUnreadablePagesEmptied(bare.path()))
                throw EDatabaseError::own(QStringLiteral("家計簿のファイルを写せません。\r") + databaseFile, 0);
            bar.step(100, 1000);
            Database copy;
            copy.setCipher(cipher);
            copy.open(bare.path(), key);
            // Whose the damage is, told by the book as found: a page no tree
            // reaches any longer that may have been a table's, or a journal
            // with fewer rows than its indexes, is a loss of lines.
            WatchStatement(copy, bar, 100, 150);
            if (!DerivedPages::OnlyDerivedCanHold(copy, bare.path(), key, cipher, DerivedPages::Unreached(copy))
                || !DerivedPages::JournalAgreesWithItsIndexes(copy))
                return DerivedMend::NotDerivedOnly;
            copy.setProgressHandler({});
            bar.step(150, 1000);
            indexes = indexStatements(copy);
            takeOutDerived(copy);
            copy.close();
            copy.open(bare.path(), key);
            if (!onlyUnusedPages(copy))
                return DerivedMend::NotDerivedOnly;
            bar.step(200, 1000);
            copy.close();
            {
                const WorkProgress::Part reading(bar, 200, 400, 1000);
                if (!ReadEveryRow(windows, bare.path(), key, cipher).isEmpty())
                    return DerivedMend::NotDerivedOnly;
            }
            copy.open(bare.path(), key);
            rows = enteredRows(copy);
        }

        step(DerivedDataMendCaption());
        BesideFile mended(databaseFile);
        {
            Database from;
            from.setCipher(cipher);
            from.open(bare.path(), key);
            WatchStatement(from, bar, 400, 600);
            ExportBookInto(from, mended.path(), key, cipher);
        }
        {
            Database book;
            book.setCipher(cipher);
            book.open(mended.path(), key);
            WatchStatement(book, bar, 600, 850);
            Transaction transaction(book, Database::TransactionMode::Immediate);
            for (const QString &statement : std::as_const(indexes))
                book.exec(statement);
            MasterTotals::Install(book, nullptr);
            transaction.commit();
            WatchStatement(book, bar, 850, 1000);
            if (book.scalar(QStringLiteral("PRAGMA integrity_check")).toString() != QLatin1String("ok")
                || enteredRows(book) != rows)
                return fail(QStringLiteral("作り直した家計簿の点検で問題が見つかりました。"));
        }
        QString kept;
        if (!keepAsFound(&kept))
            return fail(kept);
        if (std::rename(QFile::encodeName(mended.path()).constData(), QFile::encodeName(databaseFile).constData()) != 0)
            return fail(QStringLiteral("作り直した家計簿を元の場所に置けませんでした。\r") + databaseFile);
        mended.placed();
        FileOps::syncFolder(QFileInfo(databaseFile).absolutePath());
        bar.step(1000, 1000);
        return DerivedMend::Mended;
    } catch (const EDatabaseError &e) {
        return fail(e.message());
    }
}

QString DamagedBookCaption()
{
    return QStringLiteral("壊れた家計簿を調べています");
}

QString DerivedDataMendCaption()
{
    return QStringLiteral("家計簿の集計用のデータを作り直しています");
}

QString DerivedDataMendedText(const QString &keptAsFound)
{
    return QStringLiteral("家計簿の集計用のデータ（明細の合計と索引）が壊れていたため、入力した明細から作り直しました。"
                          "\r\r（見つかったときの家計簿: ")
        + keptAsFound + QStringLiteral("）");
}

QString DerivedDataNotMendedText(const QString &why)
{
    return QStringLiteral("壊れていたのは集計用のデータ（明細の合計と索引）だけでしたが、作り直せませんでした。\r") + why;
}

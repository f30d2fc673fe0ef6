#include "session/RestoreLoss.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlcipher/sqlite3.h>

#include "engine/BackUp.h"
#include "engine/DerivedPages.h"
#include "session/DatModBackUp.h"
#include "engine/DatModSchema.h"
#include "engine/WorkProgress.h"

namespace {

const QString Journal = QStringLiteral("Master");
const QString LineNumber = QStringLiteral("DATANO");
const QString LineDate = QStringLiteral("RECDATE");
// How many lines go by between two steps of the bar.
constexpr int LinesPerStep = 4096;

QStringList journalColumns(Database &db)
{
    QStringList columns;
    Statement info(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(Journal));
    while (info.next())
        columns << info.textValue(1).toUpper();
    return columns;
}

// The same value in the same column of the current rows of a and b, stored
// alike: a line whose amount went from 100 to 100.0 was written anew.
bool sameValue(sqlite3_stmt *a, sqlite3_stmt *b, int column)
{
    const int type = sqlite3_column_type(a, column);
    if (type != sqlite3_column_type(b, column))
        return false;
    switch (type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return sqlite3_column_int64(a, column) == sqlite3_column_int64(b, column);
    case SQLITE_FLOAT:
        return sqlite3_column_double(a, column) == sqlite3_column_double(b, column);
    default: {
        const void *x = sqlite3_column_blob(a, column);
        const int size = sqlite3_column_bytes(a, column);
        const void *y = sqlite3_column_blob(b, column);
        return size == sqlite3_column_bytes(b, column) && (size == 0 || std::memcmp(x, y, size_t(size)) == 0);
    }
    }
}

// One side of the comparison: the journal's lines in the order of their
// numbers, one at a time, so that a book of a million lines costs no more
// memory than one of ten.
class LineStream
{
public:
    LineStream(Database &db, const QStringList &columns)
        : m_st(db, QStringLiteral("SELECT \"%1\" FROM \"%2\" ORDER BY \"%3\"")
                       .arg(columns.join(QStringLiteral("\", \"")), Journal, LineNumber))
    {
        advance();
    }
    bool atEnd() const { return m_atEnd; }
    qint64 number() const { return m_number; }
    void advance()
    {
        m_atEnd = !m_st.next();
        if (!m_atEnd)
            m_number = m_st.intValue(0);
    }
    QDate date(int column) const { return QDate::fromString(m_st.textValue(column).left(10), Qt::ISODate); }
    sqlite3_stmt *handle() const { return m_st.handle(); }

private:
    Statement m_st;
    bool m_atEnd = true;
    qint64 m_number = 0;
};

void noteDate(RestoreLoss &loss, const QDate &date)
{
    if (!date.isValid())
        return;
    if (!loss.first.isValid() || date < loss.first)
        loss.first = date;
    if (!loss.last.isValid() || date > loss.last)
        loss.last = date;
}

// Whether the lines the book's journal does not reach are gone from the
// book: its table holds as many rows as its indexes, and every page no tree
// reaches can only have been a derived part's.
bool deletionsProvable(Database &book, const QString &bookFile, const QString &key, const CipherSettings &cipher)
{
    try {
        if (!DerivedPages::JournalAgreesWithItsIndexes(book))
            return false;
        const QList<qint64> unreached = DerivedPages::Unreached(book);
        return unreached.isEmpty() || DerivedPages::OnlyDerivedCanHold(book, bookFile, key, cipher, unreached);
    } catch (const EDatabaseError &) {
        return false;
    }
}

// Walks both journals side by side and counts what differs; false when
// either cannot be read to its end (a damaged page of the book's journal
// among them), whose count would be a wrong one.
bool compareJournals(const QString &bookFile, const QString &backUpFile, const QString &key,
                     const CipherSettings &cipher, WorkProgress::Part &bar, RestoreLoss &loss)
{
    try {
        Database book;
        book.setCipher(cipher);
        book.open(bookFile, key);
        Database backUp;
        backUp.setCipher(cipher);
        backUp.open(backUpFile, key);
        if (!book.canRead() || !backUp.canRead())
            return false;
        // Compared by the columns both have: a column a later version added
        // to the book since changes no line.
        const QStringList theirs = journalColumns(backUp);
        QStringList columns{LineNumber};
        for (const QString &column : journalColumns(book))
            if (column != LineNumber && theirs.contains(column))
                columns << column;
        if (!theirs.contains(LineNumber) || !columns.contains(LineDate))
            return false;
        const int dateColumn = int(columns.indexOf(LineDate));
        const qint64 lastNumber = book.scalar(QStringLiteral("SELECT MAX(\"%1\") FROM \"%2\"").arg(LineNumber, Journal))
                                      .toLongLong();
        LineStream now(book, columns);
        LineStream then(backUp, columns);
        int added = 0, changed = 0, deleted = 0;
        // The dates of the lines the book no longer holds, apart until they
        // are known to be deleted.
        RestoreLoss gone;
        qint64 walked = 0;
        while (!now.atEnd() || !then.atEnd()) {
            if (++walked % LinesPerStep == 0 && !now.atEnd())
                bar.step(now.number(), lastNumber);
            if (then.atEnd() || (!now.atEnd() && now.number() < then.number())) {
                ++added;
                noteDate(loss, now.date(dateColumn));
                now.advance();
            } else if (now.atEnd() || then.number() < now.number()) {
                ++deleted;
                noteDate(gone, then.date(dateColumn));
                then.advance();
            } else {
                for (int column = 1; column < columns.size(); ++column) {
                    if (!sameValue(now.handle(), then.handle(), column)) {
                        ++changed;
                        noteDate(loss, now.date(dateColumn));
                        noteDate(loss, then.date(dateColumn));
                        break;
                    }
                }
                now.advance();
                then.advance();
            }
        }
        loss.added = added;
        loss.changed = changed;
        loss.deleted = deleted;
        // A line of the backup the book's table does not reach may still be
        // in the book, on a page its tree lost: only then is it not counted.
        if (deleted > 0 && !deletionsProvable(book, bookFile, key, cipher)) {
            loss.deleted = -1;
            loss.deletionsUnprovable = true;
        } else if (deleted > 0) {
            noteDate(loss, gone.first);
            noteDate(loss, gone.last);
        }
        return true;
    } catch (const EDatabaseError &) {
        return false;
    }
}

// Unpacks the archive into folder on a thread of its own while this one
// steps the bar: an archive is read and checked whole before its first file
// is written, which on a large book is a second without a step, in which the
// bar would not come up.
bool unpackAside(const QString &archive, const QString &folder, WorkProgress::Part &bar)
{
    std::mutex lock;
    std::condition_variable ended;
    bool finished = false;
    bool restored = false;
    std::atomic<qint64> written{0};
    std::atomic<qint64> total{1};
    std::thread unpacking([&] {
        bool ok = false;
        {
            // A throwaway unpack no one watches: nothing is asked or shown.
            TBackUp restore(TEngineWindows::none());
            SetUpQuietBookRestore(restore, archive, folder);
            QObject::connect(&restore, &TBackUp::bytesDone, [&](qint64 done, qint64 of) {
                total = qMax<qint64>(1, of);
                written = done;
            });
            try {
                ok = restore.Restore();
            } catch (const std::exception &) {
                // An archive that cannot be unpacked (damaged, or too large
                // for the memory left) leaves the loss untold, nothing more.
                ok = false;
            }
        }
        const std::lock_guard<std::mutex> hold(lock);
        restored = ok;
        finished = true;
        ended.notify_one();
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        while (!ended.wait_for(hold, std::chrono::milliseconds(30), [&finished] { return finished; })) {
            hold.unlock();
            bar.step(written, total);
            hold.lock();
        }
    }
    unpacking.join();
    return restored;
}

} // namespace

RestoreLoss MeasureRestoreLoss(const TEngineWindows &windows, const QString &generationFolder,
                               const QString &bookName, const QString &bookFile, const QString &key,
                               const CipherSettings &cipher, int showAfterMs)
{
    RestoreLoss loss;
    if (bookName.isEmpty())
        return loss;
    // The generations, newest first.
    const QRegularExpression generation(QLatin1Char('^') + QRegularExpression::escape(bookName)
                                        + QStringLiteral("_(\\d+)\\.pbk$"));
    QList<QPair<int, QString>> generations;
    const QDir folder(generationFolder);
    for (const QString &name : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = generation.match(name);
        if (match.hasMatch())
            generations.append({match.captured(1).toInt(), folder.filePath(name)});
    }
    std::sort(generations.begin(), generations.end());
    if (generations.isEmpty())
        return loss;
    // A backup of a large book takes a moment to unpack, to check and its
    // lines to be compared: the user, about to be told the book is damaged,
    // sees why the message is not there yet.
    WorkProgress bar(windows, QStringLiteral("自動バックアップと家計簿の明細を比べています"), WorkProgress::Cancel::No,
                     showAfterMs);
    for (const auto &[number, archive] : std::as_const(generations)) {
        Q_UNUSED(number);
        bar.setText(QFileInfo(archive).fileName());
        // Unpacked where only this user reads it (a protected book's
        // database stays under its key there), and gone with the folder.
        QTemporaryDir unpacked(QDir::tempPath() + QStringLiteral("/pomu-restoreloss-XXXXXX"));
        if (!unpacked.isValid())
            return loss;
        {
            WorkProgress::Part unpacking(bar, 0, 300, 1000);
            if (!unpackAside(archive, unpacked.path(), unpacking)) {
                loss.damagedNewer << archive;
                continue;
            }
        }
        // Checked as the restore checks it: the advice names only a backup
        // the restore takes.
        bool cancelled = false;
        QString problems;
        {
            WorkProgress::Part checking(bar, 300, 600, 1000);
            bool asked = false;
            problems = CheckRestoredBook(
                windows, unpacked.path(),
                [&asked, &key](const QString &, QString &typed) {
                    typed = key;
                    return !std::exchange(asked, true);
                },
                nullptr, &cancelled);
        }
        if (cancelled) {
            loss.unopenedNewer << archive;
            continue;
        }
        if (!problems.isEmpty()) {
            loss.damagedNewer << archive;
            continue;
        }
        loss.archive = archive;
        loss.backedUpAt = QFileInfo(archive).lastModified();
        WorkProgress::Part comparing(bar, 600, 1000, 1000);
        RestoreLoss counted = loss;
        if (compareJournals(bookFile, QDir(unpacked.path()).filePath(DatModSchema::databaseFileName()), key, cipher,
                            comparing, counted))
            return counted;
        return loss;
    }
    return loss;
}

QString RestoreLossText(const RestoreLoss &loss)
{
    QString text;
    if (!loss.damagedNewer.isEmpty())
        text += QStringLiteral("次の自動バックアップは壊れているため、復元に使えません。\r") + loss.damagedNewer.join(QLatin1Char('\r'))
            + QLatin1Char('\r');
    if (!loss.unopenedNewer.isEmpty())
        text += QStringLiteral("次の自動バックアップは家計簿のいまのパスワードでは開けないため、確かめられませんでした。\r")
            + loss.unopenedNewer.join(QLatin1Char('\r')) + QLatin1Char('\r');
    if (!loss.backedUpAt.isValid()) {
        if (!text.isEmpty())
            text += QStringLiteral("壊れていない自動バックアップはありません。");
        return text;
    }
    const QString at = loss.backedUpAt.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    text += loss.damagedNewer.isEmpty() && loss.unopenedNewer.isEmpty()
        ? QStringLiteral("いちばん新しい自動バックアップは %1 のものです。").arg(at)
        : QStringLiteral("壊れていない自動バックアップのうち、いちばん新しいのは %1 のもの（%2）です。")
              .arg(at, QFileInfo(loss.archive).fileName());
    if (!loss.counted() && !loss.deletionsUnprovable)
        return text
            + QStringLiteral("そのあとで保存した明細がいくつあるかは、わかりません。"
                             "復元すると、そのあとで保存した内容はすべて失われます。");
    if (loss.added == 0 && loss.changed == 0 && loss.deleted == 0)
        return text
            + QStringLiteral("そのあとで明細を追加、変更、削除して保存したことはありません（明細のほかに直した内容は、"
                             "復元すると元に戻ります）。");
    QStringList parts;
    if (loss.added > 0)
        parts << QStringLiteral("%1 件追加").arg(loss.added);
    if (loss.changed > 0)
        parts << QStringLiteral("%1 件変更").arg(loss.changed);
    if (loss.deleted > 0)
        parts << QStringLiteral("%1 件削除").arg(loss.deleted);
    if (!parts.isEmpty()) {
        text += QStringLiteral("復元すると、そのあとで保存した明細の %1").arg(parts.join(QStringLiteral("、")));
        if (loss.first.isValid() && loss.last.isValid())
            text += loss.first == loss.last
                ? QStringLiteral("（日付 %1）").arg(loss.first.toString(QStringLiteral("yyyy/MM/dd")))
                : QStringLiteral("（日付 %1〜%2）")
                      .arg(loss.first.toString(QStringLiteral("yyyy/MM/dd")),
                           loss.last.toString(QStringLiteral("yyyy/MM/dd")));
        text += QStringLiteral("が失われます。復元したあとで、もう一度入力してください。");
    }
    if (loss.deletionsUnprovable)
        text += QStringLiteral("削除した明細があるかどうかは、家計簿の明細のページが壊れているため、わかりません"
                               "（壊れたページにあって読めない明細は、復元すると元に戻ります）。");
    return text;
}

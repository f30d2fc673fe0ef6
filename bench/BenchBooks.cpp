/*
 * Builds the book folders the benchmark measures and keeps them in the cache folder between runs.
 * Each book is written under a ".part" name and renamed to its final name only once it is
 * complete. A final folder whose database file exists is returned as it is. make generates the
 * large book or restores the new-book template; derived copies the large book's files, opens the
 * copy and applies a change to it. checkCounters reads a finished book and compares its AutoInc
 * counters with the highest numbers its tables use.
 */
#include "BenchBooks.h"

#include <cstdio>
#include <stdexcept>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include "session/BookFolders.h"
#include "engine/EngineWindows.h"
#include "engine/MasterTotals.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

QString BenchBooks::emptyBook()
{
    // A new book as the program makes it for a user: the template with its
    // categories, accounts, items and calendar days, and no lines.
    return make(u"new"_s, false, {});
}

QString BenchBooks::largeBook(const GenerateBook::Options &options)
{
    // The day goes into the folder name as yyyyMMdd, so generating the same options on another day
    // makes a new cache entry rather than reusing one.
    const QDate today = options.today.isValid() ? options.today : QDate::currentDate();
    GenerateBook::Options o = options;
    o.today = today;
    return make(u"large-g%1-y%2-l%3-s%4-%5"_s.arg(GenerateBook::Generation)
                    .arg(o.years)
                    .arg(o.lines)
                    .arg(o.seed)
                    .arg(today.toString(u"yyyyMMdd"_s)),
                true, o);
}

QString BenchBooks::make(const QString &name, bool large, const GenerateBook::Options &options)
{
    const QString folder = QDir(m_cache).filePath(name);
    // Only a completed build is ever renamed to this folder, so its database file existing means
    // the book is finished.
    if (QFile::exists(GenerateBook::databasePath(folder)))
        return folder;
    const QString part = folder + u".part"_s;
    // Clears anything an interrupted earlier build left under the temporary name.
    QDir(part).removeRecursively();
    QElapsedTimer timer;
    timer.start();
    if (large) {
        const GenerateBook::Summary s = GenerateBook::createLargeBook(part, options);
        std::printf("generated %s: %d journal lines, %d slips, %s to %s (%.1f s)\n", qPrintable(name),
                    s.journalLines, s.slips, qPrintable(s.firstDate.toString(Qt::ISODate)),
                    qPrintable(s.lastDate.toString(Qt::ISODate)), double(timer.elapsed()) / 1000.0);
    } else {
        // A template already named in the environment wins; the built-in path is only a default.
        if (qEnvironmentVariableIsEmpty("POMU_TEMPLATE"))
            qputenv("POMU_TEMPLATE", POMU_TEMPLATE_PATH);
        if (!QDir().mkpath(part) || !CreateBookFromTemplate(TEngineWindows::none(), part))
            throw std::runtime_error(("cannot restore the new-book template into " + part).toStdString());
        std::printf("made %s from the new-book template (%.1f s)\n", qPrintable(name),
                    double(timer.elapsed()) / 1000.0);
    }
    // Flushes so the progress line is out before the rename, which may throw.
    std::fflush(stdout);
    // The rename is what marks the book complete; on failure the ".part" folder stays and is
    // cleared by the next attempt.
    if (!QDir().rename(part, folder))
        throw std::runtime_error(("cannot rename " + part + " to " + folder).toStdString());
    return folder;
}

QString BenchBooks::noLinesBook(const QString &largeFolder)
{
    return derived(largeFolder, u"-nolines"_s, "the large book without its journal lines", [](Database &db) {
        // Row 0 of the journal stays: every book holds it. The totals the
        // book keeps of its journal are those of a book without lines.
        Transaction transaction(db, Database::TransactionMode::Immediate);
        // Row 0 is kept because every book holds it.
        db.exec(u"DELETE FROM Master WHERE DATANO <> 0"_s);
        // Run after the deletion and inside the same transaction, so the kept totals describe only
        // the rows that remain.
        MasterTotals::Install(db, nullptr);
        transaction.commit();
        // VACUUM cannot run inside a transaction in SQLite, so it comes after the commit; it
        // shrinks the file to what is left.
        db.exec(u"VACUUM"_s);
    });
}

QString BenchBooks::withEngineerIndexes(const QString &largeFolder)
{
    return derived(largeFolder, u"-bare"_s, "the large book with the engineer's index by code pair", [](Database &db) {
        db.exec(u"CREATE INDEX Master_PAIR ON Master (KARICODE, KASICODE, RECDATE, KINGAKU, RESERVED)"_s);
    });
}

QString BenchBooks::yearLinesBook(const QString &largeFolder, int year)
{
    return derived(largeFolder, u"-year%1"_s.arg(year), "the large book with the lines of one year alone",
                   [year](Database &db) {
                       Transaction transaction(db, Database::TransactionMode::Immediate);
                       // The dates are ISO text and compare as strings. For year 2023 this keeps
                       // '2023-01-01' through '2023-12-31' inclusive and also drops lines with no
                       // date.
                       db.exec(u"DELETE FROM Master WHERE DATANO <> 0 AND (RECDATE IS NULL OR RECDATE < '%1-01-01' OR "
                               "RECDATE > '%1-12-31')"_s.arg(year));
                       MasterTotals::Install(db, nullptr);
                       transaction.commit();
                       db.exec(u"VACUUM"_s);
                   });
}

QString BenchBooks::derived(const QString &largeFolder, const QString &suffix, const char *what,
                            const std::function<void(Database &)> &change)
{
    const QString folder = largeFolder + suffix;
    if (QFile::exists(GenerateBook::databasePath(folder)))
        return folder;
    const QString part = folder + u".part"_s;
    // The copy goes under the temporary name, so a failing change never leaves a folder that looks
    // finished.
    copyBook(largeFolder, part);
    {
        // The Database lives only in this block, so it is gone before the folder is renamed.
        Database db;
        db.open(GenerateBook::databasePath(part));
        change(db);
    }
    std::printf("made %s: %s\n", qPrintable(QDir(folder).dirName()), what);
    std::fflush(stdout);
    if (!QDir().rename(part, folder))
        throw std::runtime_error(("cannot rename " + part + " to " + folder).toStdString());
    return folder;
}

void BenchBooks::copyBook(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    if (!QDir().mkpath(to))
        throw std::runtime_error(("cannot make folder " + to).toStdString());
    for (const QString &file : QDir(from).entryList(QDir::Files)) {
        // Lock files are not copied.
        if (file.endsWith(u".lck"_s))
            continue;
        if (!QFile::copy(QDir(from).filePath(file), QDir(to).filePath(file)))
            throw std::runtime_error(("cannot copy " + file).toStdString());
    }
}

QString BenchBooks::checkCounters(const QString &folder)
{
    Database db;
    db.open(GenerateBook::databasePath(folder));
    struct Check
    {
        const char *counter;
        const char *sql;
    };
    const Check checks[] = {
        {"master.db", "SELECT MAX(DATANO) FROM Master"},
        {"receiptno", "SELECT MAX(RECEIPTNO) FROM (SELECT RECEIPTNO FROM Master UNION ALL "
                      "SELECT RECEIPTNO FROM ReserveList)"},
        {"himoku.db", "SELECT MAX(CODE) FROM Himoku"},
        {"hinmeimast.db", "SELECT MAX(CODE) FROM HinmeiMast"},
        {"shopmast.db", "SELECT MAX(CODE) FROM ShopMast"},
        {"person.db", "SELECT MAX(CODE) FROM Person"},
        {"yosan.db", "SELECT MAX(DATANO) FROM Yosan"},
        {"memo.db", "SELECT MAX(DATANO) FROM Memo"},
    };
    QStringList wrong;
    for (const Check &c : checks) {
        // MAX over an empty table is NULL, and toInt gives 0 for it, so tables with no rows are
        // never reported.
        const int used = db.scalar(QString::fromLatin1(c.sql)).toInt();
        const QVariant counter =
            db.scalar(u"SELECT MAXNO FROM AutoInc WHERE NAME = ?"_s, {QString::fromLatin1(c.counter)});
        // A missing counter row, or a counter below the highest number in use, is reported. For
        // example, counter 90 with highest DATANO 120 gives "master.db: counter 90, highest number
        // 120".
        if (used > 0 && (!counter.isValid() || counter.toInt() < used))
            wrong << u"%1: counter %2, highest number %3"_s.arg(QString::fromLatin1(c.counter),
                                                                 counter.isValid() ? counter.toString() : u"none"_s)
                         .arg(used);
    }
    // Empty when every check passed.
    return wrong.join(u"; "_s);
}

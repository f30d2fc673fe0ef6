#include <stdexcept>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "BenchParts.h"
#include "app/ProgramWindows.h"
#include "session/DatModBackUp.h"
#include "engine/EngineWindows.h"
#include "session/RestoreLoss.h"
#include "engine/WorkProgress.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

// What the advice to restore a damaged book costs before its message: the
// newest backup unpacked, checked as a restore checks it, and its journal
// compared line by line with the book's (the deletions proven against the
// book's own trees), on a copy of the book with lines added, changed and
// deleted since its backup.
namespace {

constexpr int Changed = 100;
constexpr int Deleted = 50;
constexpr int Added = 100;

const QString Name = u"ベンチマーク"_s;

// The program's windows, but for the bar: none is shown, and the moment the
// first would have come up is noted.
struct BarClock : TProgramWindows
{
    QElapsedTimer sinceStart;
    mutable double cameAt = -1;
    std::unique_ptr<WorkProgressWindow> progressWindow(const QString &) const override
    {
        if (cameAt < 0)
            cameAt = elapsedMs(sinceStart);
        return nullptr;
    }
};

// The book copied into the work folder, its generation packed from it, and
// then lines of it changed, deleted and added; the copy's database.
QString bookWithABackUp(const BenchChild &child, const QString &generations)
{
    const QString folder = child.work + u"/restoreloss"_s;
    QDir(folder).removeRecursively();
    QDir(generations).removeRecursively();
    QDir().mkpath(folder);
    QDir().mkpath(generations);
    for (const QString &name : QDir(child.book).entryList(QDir::Files))
        if (name.endsWith(u".db"_s) || name.endsWith(u".ini"_s))
            QFile::copy(child.book + u'/' + name, folder + u'/' + name);
    QString error;
    if (!WriteBookArchive(TEngineWindows::none(), QDir(generations).filePath(BackUpGenerationName(Name, 1)), folder, Name, &error))
        throw std::runtime_error(error.toStdString());
    const QString database = folder + u"/PomuZenitData.db"_s;
    Database db;
    db.open(database, child.key);
    const qint64 last = db.scalar(u"SELECT COALESCE(MAX(DATANO), 0) FROM Master"_s).toLongLong();
    if (last < Changed + Deleted)
        return database; // the empty book: nothing to change
    db.exec(u"UPDATE Master SET KINGAKU = KINGAKU + 1 WHERE DATANO IN "
            u"(SELECT DATANO FROM Master WHERE DATANO > 0 ORDER BY DATANO LIMIT %1)"_s.arg(Changed));
    db.exec(u"DELETE FROM Master WHERE DATANO IN (SELECT DATANO FROM Master ORDER BY DATANO DESC LIMIT %1)"_s
                .arg(Deleted));
    db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
            u"SELECT %2 + i, date('now'), i, 107, 100 FROM n"_s.arg(Added).arg(last));
    return database;
}

void measure(const BenchChild &child)
{
    const QString generations = child.work + u"/restoreloss-generations"_s;
    const QString database = bookWithABackUp(child, generations);
    RestoreLoss loss;
    BarClock bar;
    report("advice", warmThenTime([&] {
               bar.cameAt = -1;
               bar.sinceStart.start();
               loss = MeasureRestoreLoss(bar, generations, Name, database, child.key, CipherSettings());
               return elapsedMs(bar.sinceStart);
           }));
    report("bar", bar.cameAt);
    if (!loss.counted() || (!child.emptyBook && (loss.added != Added || loss.changed != Changed || loss.deleted != Deleted)))
        throw std::runtime_error("the advice to restore counted other lines than were changed");
}

void print(const Figures &e, const Figures &l)
{
    row(u"advice to restore: backup unpacked and checked, lines compared"_s, ms(e[u"advice"_s]), ms(l[u"advice"_s]));
    // -1: the work ended before a bar was due.
    row(u"    its bar came up after"_s, e[u"bar"_s] < 0 ? u"none"_s : ms(e[u"bar"_s]),
        l[u"bar"_s] < 0 ? u"none"_s : ms(l[u"bar"_s]), QString(), u"<= 500 ms when it lasts longer"_s,
        l[u"advice"_s] <= 500 ? QString() : verdict(l[u"bar"_s] >= 0 && l[u"bar"_s] <= 500));
}

} // namespace

BenchPart benchRestoreLoss()
{
    return {u"restoreloss"_s, measure, print};
}

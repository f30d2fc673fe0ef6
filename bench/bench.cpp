/*
 * Runs in one of two modes, chosen by the first argument. As the parent, it builds or reuses the
 * books in the cache folder, checks their counters, and prints the large book's size and the plan
 * of the month's sums. It then starts one child for each round, part, book and variant, and
 * gathers the name and number lines each child prints. As a child, it runs the one named part and
 * exits with 1 if any dialog showed. The parent reduces the gathered samples to median, least,
 * greatest and ratios against the empty book before each part prints its rows; the page benchmarks
 * then time and print themselves in the parent.
 */
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include "BenchBooks.h"
#include "BenchChart.h"
#include "BenchDiary.h"
#include "BenchIdle.h"
#include "BenchKouza.h"
#include "BenchMemory.h"
#include "BenchNenSyukei.h"
#include "BenchParts.h"
#include "BenchTyuSyutu.h"
#include "BenchYosan.h"
#include "GenerateBook.h"
#include "engine/Book.h"
#include "journal/DeruHyou.h"
#include "platform/db/Database.h"
#include "platform/prompt/DialogScript.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

// pomu-bench: measures the main roads of the program on an empty and on a
// large generated book and prints the figures side by side with the targets
// the program must meet. Each part of it runs in a child process (the same
// program, started with --child) on one book at a time, the two books in
// turns, so that the peak memory of one book does not show in the other's
// figures, caches of one run do not help the other, and a change of the
// machine's load falls on both alike.

namespace {

// Every part, in the order printed. A new part: one line here (see BenchParts.h).
QList<BenchPart> parts()
{
    // Both the parent's --only filter and the child's lookup in main match parts by this name, so
    // the name is what ties a child's run to its entry here.
    return {benchOpen(),   benchMonth(),    benchSave(),      benchUncleanStart(), benchCloseBackUp(),
            benchMemory(), benchSelecter(), benchEncrypted(), benchExport(), benchReserve(), benchImport(),
            benchPrint(),  benchTransferMonth(), benchReport(), benchRecode(), benchClicks(),
            benchDataOps(), benchRestoreLoss(), benchMend(), benchEntry()};
}

// Starts this same executable with --child and waits with no time limit. A crash, a failed start
// or a nonzero exit code throws, so one failed measurement ends the whole benchmark. On success
// the child's standard output is read as figures.
Figures runChild(const QString &part, const QString &book, bool emptyBook, const QString &work, const QString &home,
                 const QString &variant = QString(), const QString &bare = QString())
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child's own settings and temporary folders, never the user's.
    QDir().mkpath(home + u"/tmp"_s);
    // The runtime folder gets owner-only read, write and search, the mode expected of an
    // XDG_RUNTIME_DIR.
    QDir().mkpath(home + u"/runtime"_s);
    QFile::setPermissions(home + u"/runtime"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(u"HOME"_s, home);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    env.insert(u"XDG_CACHE_HOME"_s, home + u"/cache"_s);
    env.insert(u"TMPDIR"_s, home + u"/tmp"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, home + u"/runtime"_s);
    // Offscreen is only the default: a platform already chosen in the caller's environment is
    // passed on unchanged.
    if (!env.contains(u"QT_QPA_PLATFORM"_s))
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    child.setProcessEnvironment(env);
    // The child's error output goes straight to this process's, while its standard output is
    // captured for the figures.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{u"--child"_s, part, u"--book"_s, book, u"--work"_s, work};
    if (emptyBook)
        args << u"--empty-book"_s;
    if (!variant.isEmpty())
        args << u"--variant"_s << variant;
    if (!bare.isEmpty())
        args << u"--bare"_s << bare;
    // The child's start is timed from here, as a start from exec.
    timespec now{};
    // Nanoseconds of the monotonic clock: 12 s and 5 ns give 12000000005. The process environment
    // is set once more after the insert because env is a value and the earlier copy lacks the
    // stamp.
    clock_gettime(CLOCK_MONOTONIC, &now);
    env.insert(u"POMU_BENCH_SPAWNED_NS"_s, QString::number(qint64(now.tv_sec) * 1000000000 + now.tv_nsec));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error(("the " + part + " measurement of " + book + " failed").toStdString());
    Figures figures;
    // Only lines of exactly two space-separated fields count, as name and number; any other
    // output, such as text with spaces, is skipped, and a repeated name keeps the last value.
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() == 2)
            figures[QString::fromLatin1(fields[0])] = fields[1].toDouble();
    }
    return figures;
}

// Prints SQLite's plan for the month's sums over the month before the current date; for example,
// 15 March gives 1 to 28 or 29 February. It reports whether any plan row names RECDATE.
void printPlan(const QString &book)
{
    Database db;
    db.open(GenerateBook::databasePath(book));
    Statement plan(db, u"EXPLAIN QUERY PLAN "_s + MonthSumsSql(u"KARICODE"_s, false));
    const QDate today = QDate::currentDate();
    const QDate start = QDate(today.year(), today.month(), 1).addMonths(-1);
    plan.bind(u":StartDate"_s, start);
    plan.bind(u":EndDate"_s, start.addMonths(1).addDays(-1));
    bool usesDateIndex = false;
    std::printf("query plan of the month's sums (large book):\n");
    while (plan.next()) {
        // The detail text is the last column of an EXPLAIN QUERY PLAN row.
        const QString detail = plan.textValue(plan.columnCount() - 1);
        usesDateIndex = usesDateIndex || detail.contains(u"RECDATE"_s);
        std::printf("  %s\n", qPrintable(detail));
    }
    std::printf("  date index used: %s\n\n", usesDateIndex ? "yes" : "NO");
}

// Returns 0 when every part has run; failures reach main as exceptions.
int parent(const QString &cache, int runs, const GenerateBook::Options &options, const QStringList &only)
{
    QDir().mkpath(cache);
    BenchBooks books(cache);
    const QString empty = books.emptyBook();
    const QString large = books.largeBook(options);
    for (const QString &book : {empty, large}) {
        // An empty text means the book's counters are at or above the numbers in use; either book
        // failing stops the run before anything is measured.
        const QString wrong = BenchBooks::checkCounters(book);
        if (!wrong.isEmpty())
            throw std::runtime_error(("counters behind the numbers in use in " + book + ": " + wrong).toStdString());
    }
    {
        Database db;
        db.open(GenerateBook::databasePath(large));
        // The counts leave out Master's DATANO 0 row and rows with CODE 100 or below.
        std::printf("large book: %lld journal lines, %lld categories and accounts, %lld items, %lld shops, "
                    "%lld KB on disk; %d cores\n",
                    db.scalar(u"SELECT COUNT(*) FROM Master WHERE DATANO <> 0"_s).toLongLong(),
                    db.scalar(u"SELECT COUNT(*) FROM Himoku WHERE CODE > 100"_s).toLongLong(),
                    db.scalar(u"SELECT COUNT(*) FROM HinmeiMast WHERE CODE > 100"_s).toLongLong(),
                    db.scalar(u"SELECT COUNT(*) FROM ShopMast WHERE CODE > 100"_s).toLongLong(),
                    QFileInfo(GenerateBook::databasePath(large)).size() / 1024, QThread::idealThreadCount());
    }
    printPlan(large);

    const QString home = QDir(cache).filePath(u"home"_s);
    const QString work = QDir(cache).filePath(u"work"_s);
    QList<BenchPart> chosen;
    // An empty --only list takes every part; a name in it that matches no part selects nothing and
    // is not reported.
    for (const BenchPart &p : parts())
        if (only.isEmpty() || only.contains(p.name))
            chosen << p;
    bool wantNoLines = false, wantBare = false;
    for (const BenchPart &p : std::as_const(chosen)) {
        wantNoLines = wantNoLines || bool(p.printWithNoLines);
        wantBare = wantBare || p.wantsBareBook;
    }
    // The book without lines and the book with the engineer's indexes are prepared only when a
    // chosen part asks for them; otherwise their paths stay empty.
    const QString noLines = wantNoLines ? books.noLinesBook(large) : QString();
    const QString bare = wantBare ? books.withEngineerIndexes(large) : QString();
    // Round by round, every part on the empty book then on the large one
    // (and on the large one without lines, for the parts that want it).
    QMap<QString, QMap<QString, std::vector<double>>> emptyRuns, noLinesRuns, largeRuns;
    // Order within a round: each part on the empty book, then on the book without lines if the
    // part wants it, then on the large book, so a change in the machine's load touches every book
    // of a round.
    for (int round = 0; round < runs; ++round) {
        for (const BenchPart &p : std::as_const(chosen)) {
            QList<std::pair<QString, QMap<QString, QMap<QString, std::vector<double>>> *>> books{{empty, &emptyRuns}};
            if (p.printWithNoLines)
                books.append({noLines, &noLinesRuns});
            books.append({large, &largeRuns});
            for (const auto &[book, into] : books) {
                // The unnamed variant runs first and each named variant follows in its own child;
                // all their figures go into the same map under the part's name.
                for (const QString &variant : QStringList{QString()} + p.variants) {
                    // The empty flag comes from comparing paths, and the bare book is passed only
                    // for the large book of a part that wants it.
                    const Figures f = runChild(p.name, book, book == empty, work, home, variant,
                                               book == large && p.wantsBareBook ? bare : QString());
                    for (auto it = f.begin(); it != f.end(); ++it)
                        (*into)[p.name][it.key()].push_back(it.value());
                }
            }
        }
    }
    // With against, the ratio of each figure to the same figure of the
    // empty book, paired round by round (the books ran in turn in each).
    auto medians = [](const QMap<QString, std::vector<double>> &samples,
                      const QMap<QString, std::vector<double>> *against = nullptr) {
        Figures out;
        for (auto it = samples.begin(); it != samples.end(); ++it) {
            out[it.key()] = median(it.value());
            // Each vector holds at least one sample, since entries are made only by push_back, so
            // min_element never meets an empty range.
            out[it.key() + u"~min"_s] = *std::min_element(it->begin(), it->end());
            out[it.key() + u"~max"_s] = *std::max_element(it->begin(), it->end());
            const auto base = against ? against->find(it.key()) : QMap<QString, std::vector<double>>::const_iterator();
            // Ratios pair index i of both vectors as the same round, so they are skipped when the
            // empty book has no such figure or a different number of samples.
            if (!against || base == against->end() || base->size() != it->size())
                continue;
            std::vector<double> ratios;
            // Rounds where the empty book's figure is 0 or below are left out: large 30, 36 and 33
            // over empty 10, 12 and 0 give ratios 3 and 3, so ~ratio, ~lo and ~hi are all 3.
            for (size_t i = 0; i < it->size(); ++i)
                if ((*base)[i] > 0)
                    ratios.push_back((*it)[i] / (*base)[i]);
            // If every base sample was 0 or below, no ratio keys are written for that figure.
            if (ratios.empty())
                continue;
            out[it.key() + u"~ratio"_s] = median(ratios);
            out[it.key() + u"~lo"_s] = *std::min_element(ratios.begin(), ratios.end());
            out[it.key() + u"~hi"_s] = *std::max_element(ratios.begin(), ratios.end());
        }
        return out;
    };
    std::printf("median of %d rounds (the books in turn, each part in its own process after a warm-up run)\n\n", runs);
    row(u"measure"_s, u"empty book"_s, u"large book"_s, u"ratio"_s, u"target"_s, u"result"_s);
    for (const BenchPart &p : std::as_const(chosen)) {
        const auto &e = emptyRuns[p.name];
        if (p.printWithNoLines)
            p.printWithNoLines(medians(e), medians(noLinesRuns[p.name], &e), medians(largeRuns[p.name], &e));
        else
            p.print(medians(e), medians(largeRuns[p.name], &e));
    }
    // The pages' own figures on the large book, each beside the bare SQL of
    // the same work; they time and print themselves.
    const auto wanted = [&only](const char *name) { return only.isEmpty() || only.contains(QLatin1String(name)); };
    // These page benchmarks run in this process on the large book after the parts' table, and
    // --only may name them alongside the parts.
    if (wanted("yosan"))
        BenchYosanMonth(large, runs);
    if (wanted("diary")) {
        QDir().mkpath(work);
        BenchDiary(large, work, runs);
    }
    if (wanted("nensyukei"))
        BenchNenSyukei(large, runs);
    if (wanted("tyusyutu"))
        BenchTyuSyutuExtraction(large, runs);
    if (wanted("sorted"))
        benchSortedPosts();
    if (wanted("kouza"))
        BenchKouza(large, runs);
    if (wanted("chart"))
        BenchChart(empty, large, runs);
    // Clears the children's work folder after a full run; the cached books stay for the next run.
    QDir(work).removeRecursively();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The mode is read from argv before any parser runs, because it decides which application
    // object is made.
    const bool child = argc > 1 && qstrcmp(argv[1], "--child") == 0;
    // The children run the program's own code, which makes widgets; the
    // parent only needs the event-free core.
    std::unique_ptr<QCoreApplication> app;
    if (child) {
        app = std::make_unique<BenchApplication>(argc, argv);
        // A child asks the user as the program does, in the program's
        // windows (its sessions are handed the program's as they are made).
        InstallMessageWindows();
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Measures the program's main roads on an empty and a large book."_s);
    parser.addHelpOption();
    // The help's default values for years, lines and seed come from GenerateBook's own Options, so
    // both stay in step.
    const GenerateBook::Options defaults;
    QCommandLineOption cache(u"cache"_s, u"folder of the generated books (reused between runs)"_s, u"folder"_s,
                             QDir::current().filePath(u"pomu-bench-cache"_s));
    QCommandLineOption runs(u"runs"_s, u"rounds of runs on each book (the median is shown)"_s, u"n"_s, u"7"_s);
    QCommandLineOption years(u"years"_s, u"years of the large book"_s, u"n"_s, QString::number(defaults.years));
    QCommandLineOption lines(u"lines"_s, u"journal lines of the large book"_s, u"n"_s,
                             QString::number(defaults.lines));
    QCommandLineOption seed(u"seed"_s, u"generator seed"_s, u"n"_s, QString::number(defaults.seed));
    QCommandLineOption only(u"only"_s, u"measure only these parts (comma separated)"_s, u"parts"_s);
    QCommandLineOption childMode(u"child"_s, u"internal: measure one part on one book"_s, u"part"_s);
    QCommandLineOption book(u"book"_s, u"internal: the book folder"_s, u"folder"_s);
    QCommandLineOption work(u"work"_s, u"internal: the work folder"_s, u"folder"_s);
    QCommandLineOption emptyBook(u"empty-book"_s, u"internal: the book is the empty one"_s);
    QCommandLineOption variant(u"variant"_s, u"internal: the part's variant"_s, u"name"_s);
    QCommandLineOption bare(u"bare"_s, u"internal: the book with the engineer's indexes"_s, u"folder"_s);
    for (QCommandLineOption *o : {&childMode, &book, &work, &emptyBook, &variant, &bare})
        o->setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({cache, runs, years, lines, seed, only, childMode, book, work, emptyBook, variant, bare});
    // Qt's parser prints the help and exits on --help, and exits with an error on an unknown
    // option.
    parser.process(*app);

    try {
        if (child) {
            // Nobody answers a dialog here: one that shows is a failed measurement.
            DialogScript::start();
            const QString name = parser.value(childMode);
            // The context carries the book, the work folder, the empty flag, an empty string, the
            // variant and the bare book, in that order.
            const BenchChild context{parser.value(book), parser.value(work), parser.isSet(emptyBook), QString(),
                                     parser.value(variant), parser.value(bare)};
            QDir().mkpath(context.work);
            bool found = false;
            // Every part with a matching name is measured, and found records that at least one
            // matched.
            for (const BenchPart &p : parts()) {
                if (p.name == name) {
                    p.measure(context);
                    found = true;
                }
            }
            // The figures written so far are pushed to the parent's pipe before the checks below
            // can end the child.
            std::fflush(stdout);
            if (!found)
                throw std::runtime_error(("no part " + name).toStdString());
            const QStringList failures = DialogScript::failures();
            // Any dialog that showed makes the exit code 1, which runChild turns into a failure of
            // the whole run.
            if (!failures.isEmpty()) {
                std::fprintf(stderr, "pomu-bench: unexpected dialogs: %s\n", qPrintable(failures.join(u"; "_s)));
                return 1;
            }
            return 0;
        }
        GenerateBook::Options options;
        // Text that is not a number reads as 0, so an unreadable --years gives 1 year, --lines
        // gives 0 lines, and --runs gives 1 round.
        options.years = std::max(1, parser.value(years).toInt());
        options.lines = std::max(0, parser.value(lines).toInt());
        options.seed = parser.value(seed).toULongLong();
        const QStringList chosen = parser.value(only).split(u',', Qt::SkipEmptyParts);
        return parent(QDir(parser.value(cache)).absolutePath(), std::max(1, parser.value(runs).toInt()), options,
                      chosen);
    } catch (const EDatabaseError &e) {
        // Both kinds of error print one line and fall through to exit code 1.
        std::fprintf(stderr, "pomu-bench: %s\n", qPrintable(e.message()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pomu-bench: %s\n", e.what());
    }
    return 1;
}

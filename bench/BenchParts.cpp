/*
 * Shared helpers for the bench parts: printing named figures and table rows, timing, memory
 * readings from /proc, shell timing, page-cache dropping and the two ways a book is held open.
 * Either a bare session (openBenchBook, closeBenchBook) or the whole program (launchProgram or
 * startProgram, then stopProgram) is kept in a file-level pointer. benchBook and benchSession
 * answer from the program first, then the session, then static parts for work on a database alone.
 * Each open throws while its pointer is set, so it must be closed before the next;
 * prepareProgramSettings refuses once the program runs, so it comes first.
 */
#include "BenchParts.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include "app/MainForm.h"
#include "app/ProgramWindows.h"
#include "app/Startup.h"
#include "controls/CurrencyGrid.h"
#include "engine/EngineWindows.h"
#include "session/BookFolders.h"
#include "engine/BookParts.h"
#include "session/DatMod.h"
#include "engine/DatModEvents.h"
#include "engine/DatModSql.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiSave.h"
#include "engine/MyRegistryIniFile.h"
#include "journal/DeruPeriodNavigator.h"
#include "journal/FrameDeru.h"
#include "pagekit/PageContext.h"
#include "platform/db/Currency.h"
#include "platform/db/Field.h"

using namespace Qt::StringLiterals;

void report(const char *name, double value)
{
    // One line per figure, the name, a space and six decimals, for example "open 12.345600".
    std::printf("%s %.6f\n", name, value);
}

double median(std::vector<double> values)
{
    // Taken by value so the sort leaves the caller's vector alone; empty gives 0, and an even
    // count averages the middle two, as {3,1,4,2} gives 2.5.
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double warmThenTime(const std::function<double()> &body)
{
    // The first run only warms caches and its result is dropped, so the figure rests on the single
    // second run.
    body();
    return body();
}

namespace {

qint64 statusKb(const QByteArray &key)
{
    // Returns the first number after key on its line, in kB as the kernel writes it, so "VmHWM:
    // 52340 kB" gives 52340; -1 when the file cannot be read or the key is absent.
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

qint64 peakMemoryKb()
{
    return statusKb("VmHWM:");
}

qint64 residentMemoryKb()
{
    return statusKb("VmRSS:");
}

bool resetPeakMemory()
{
    QFile refs(u"/proc/self/clear_refs"_s);
    // Writing "5" to clear_refs resets the peak that VmHWM reports to the current resident size;
    // false when the file cannot be opened or written.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

double shellMs(const QString &command)
{
    // What starting a shell costs alone is taken off: the least of a few runs.
    static const double spawn = [] {
        double least = 1e9;
        for (int i = 0; i < 5; ++i) {
            QProcess shell;
            QElapsedTimer timer;
            timer.start();
            shell.start(u"/bin/sh"_s, {u"-c"_s, u"cat /dev/null > /dev/null"_s});
            shell.waitForFinished(-1);
            least = std::min(least, elapsedMs(timer));
        }
        return least;
    }();
    // The static lambda runs only on the first call, so every later call subtracts the same spawn
    // cost.
    QProcess shell;
    QElapsedTimer timer;
    timer.start();
    shell.start(u"/bin/sh"_s, {u"-c"_s, command});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        throw std::runtime_error(("the command failed: " + command).toStdString());
    // A failed or nonzero exit throws; the result is held at 0.01 ms or more, so a command quicker
    // than the least empty shell, 3.2 ms against 3.5 ms, gives 0.01 rather than a negative time.
    return std::max(0.01, elapsedMs(timer) - spawn);
}

bool dropFromCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only clean pages can go: write back whatever is still dirty first.
    ::fdatasync(fd);
    // Offset and length 0 cover the whole file; true only when the advice is accepted.
    const bool dropped = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
}

namespace {
// The program's windows, with the bench book's data password given when asked.
struct BenchWindows : TProgramWindows
{
    QString key;
    bool askDataPassword(const QString &prompt, bool masked, QString &typed) const override
    {
        // Without a key the base class asks as usual; with one it is handed back as typed and no
        // prompt appears.
        if (key.isEmpty())
            return TProgramWindows::askDataPassword(prompt, masked, typed);
        typed = key;
        return true;
    }
};
// At most one bare session and one running program; these pointers are what the open, close and
// benchBook calls check.
std::unique_ptr<TDatMod> openSession;
std::unique_ptr<Startup> benchProgram;

void writeBenchSettings(TMyRegistryIniFile &reg, const BenchChild &child)
{
    reg.WriteStringAndUpdate(u"BackUp"_s, u"BackUpPlace"_s, benchBackUpFolder(child));
    // Automatic backups go to the work folder's AutoBackUp, with the count set to 2.
    reg.WriteIntegerAndUpdate(u"BackUp"_s, u"AutoBackUpCount"_s, 2);
}
} // namespace

void prepareProgramSettings(const BenchChild &child)
{
    if (benchProgram)
        throw std::runtime_error("the program runs already");
    // The user's settings as a returning user has them: the book is the
    // current one and the first-use note was seen.
    // Only the settings store is used: nothing is asked.
    TDatMod settings(TEngineWindows::none());
    TMyRegistryIniFile &reg = *settings.UserIni();
    writeBenchSettings(reg, child);
    RegisterBook(&reg, u"ベンチマーク"_s, child.book, true);
    reg.WriteBoolAndUpdate(u"MainForm"_s, u"v3FirstUseShow"_s, true);
    // The note of the 集計 page on the template's closing days was answered
    // "do not show again" long ago.
    reg.WriteBoolAndUpdate(u"FrameNenSyusi"_s, u"ShowSyukeiMessage"_s, false);
}

TBook benchBook()
{
    if (benchProgram)
        return benchProgram->book();
    if (openSession)
        return openSession->Book();
    // A measurement on a database alone keeps its values and caches here.
    static TBookParts parts;
    return parts.book();
}

TDatMod *benchSession()
{
    if (benchProgram)
        return benchProgram->session();
    return openSession.get();
}

TPageContext benchPageContext()
{
    return PageContextWithoutWindow(benchBook());
}

TMainForm *launchProgram()
{
    if (benchProgram)
        throw std::runtime_error("the program runs already");
    benchProgram = std::make_unique<Startup>();
    benchProgram->prepareApplication();
    benchProgram->createModules();
    // Only builds and shows the window; waiting for the book is left to the caller, as
    // startProgram does by polling.
    TMainForm *window = benchProgram->mainForm();
    window->resize(1280, 800);
    window->show();
    return window;
}

double startProgram(const BenchChild &child)
{
    prepareProgramSettings(child);
    QElapsedTimer timer;
    // The timer starts after the settings are written, so it covers the launch and the wait alone.
    timer.start();
    TMainForm *window = launchProgram();
    for (;;) {
        QCoreApplication::processEvents();
        auto *page = qobject_cast<TFrameDeru *>(window->frameOf(TPageNo::Deru));
        // Done once the book is open and the expense page has a valid period and more than two
        // table rows; after 120 seconds it throws.
        if (benchBook().data && benchBook().data->DataOpen && page && page->navigator()->PeriodStart.isValid() &&
            page->Hyou->rowCount() > 2)
            break;
        if (timer.elapsed() > 120000)
            throw std::runtime_error("the program did not show the book");
    }
    return elapsedMs(timer);
}

double stopProgram()
{
    if (!benchProgram)
        return 0;
    QElapsedTimer timer;
    timer.start();
    // Only the closing of the main window is timed; it must have closed the book, and the program
    // is dropped after so a later launch can start.
    benchProgram->mainForm()->close();
    const double took = elapsedMs(timer);
    if (benchBook().data && benchBook().data->DataOpen)
        throw std::runtime_error("the main window did not close the book");
    benchProgram.reset();
    return took;
}

QString benchBackUpFolder(const BenchChild &child)
{
    return QDir(child.work).filePath(u"AutoBackUp"_s);
}

QDate pastMonthDay()
{
    const QDate today = QDate::currentDate();
    // Day 15 keeps the result valid in every month: from 31 March it gives 15 February.
    return QDate(today.year(), today.month(), 15).addMonths(-1);
}

TDatMod &openBenchBook(const BenchChild &child)
{
    if (openSession)
        throw std::runtime_error("the book is open already");
    // It asks as the program's does, in the program's windows; the data
    // password is the one the bench was handed.
    static BenchWindows windows;
    // The key is set anew on each open, so a later child's password replaces an earlier one.
    windows.key = child.key;
    openSession = std::make_unique<TDatMod>(windows);
    writeBenchSettings(*openSession->UserIni(), child);
    QString folder = child.book;
    // Throws when OpenBook fails or leaves the book not marked open.
    if (!openSession->OpenBook(u"ベンチマーク"_s, folder) || !openSession->bookData().DataOpen)
        throw std::runtime_error("the session did not open the book");
    return *openSession;
}

void closeBenchBook(bool withBackUp)
{
    // Does nothing when no session is open.
    if (!openSession)
        return;
    openSession->CloseAndBackUp(withBackUp);
    openSession.reset();
}

void row(const QString &what, const QString &empty, const QString &large, const QString &measure,
         const QString &target, const QString &verdict)
{
    std::printf("%-44s %12s %12s %10s  %-34s %s\n", qPrintable(what), qPrintable(empty), qPrintable(large),
                qPrintable(measure), qPrintable(target), qPrintable(verdict));
}

QString ms(double v)
{
    // Below 10 ms two decimals, otherwise one: 9.876 gives "9.88 ms", 123.46 gives "123.5 ms".
    return v < 10 ? QString::number(v, 'f', 2) + u" ms"_s : QString::number(v, 'f', 1) + u" ms"_s;
}

QString mb(double kb)
{
    return QString::number(kb / 1024.0, 'f', 1) + u" MB"_s;
}

QString ratio(double v)
{
    return QString::number(v, 'f', 2);
}

QString verdict(bool ok)
{
    return ok ? u"met"_s : u"NOT MET"_s;
}

QString verdictOfSpread(double lo, double hi, double limit)
{
    // All runs within the limit is met, all over is not met; a spread across it prints both ends,
    // as 1.10 and 1.35 against 1.2 give "1.10-1.35".
    if (hi <= limit)
        return verdict(true);
    if (lo > limit)
        return verdict(false);
    return u"%1-%2"_s.arg(lo, 0, 'f', 2).arg(hi, 0, 'f', 2);
}

void typeLineForF12(TMainForm *window, TFrameDeru *page)
{
    // Appends a line with amount 1234 after the last and posts it, then makes the window active,
    // forcing it if waiting two seconds fails, and gives the page's grid the focus so keyboard
    // input reaches the table.
    TMeisaiClientDataSet &lines = *MeisaiClt(*benchBook().data);
    lines.last();
    lines.append();
    lines.fieldByName(QStringLiteral("KINGAKU"))->setAsCurrency(Currency::fromInt(1234));
    lines.post();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, 2000))
        QApplication::setActiveWindow(window);
    page->Hyou->setFocus();
}

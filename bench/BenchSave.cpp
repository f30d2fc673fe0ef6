/*
 * Times the expense page's own save on a copy of the book. measure copies the book to a folder in
 * the work directory, opens it, and sets up one page. For each count in SavedLines it reports the
 * timed save under "save" followed by the count. print reads those keys back for the empty and the
 * large book. The copy is closed and deleted afterwards, so the saved lines never reach the book
 * that other parts measure.
 */
#include <stdexcept>

#include <QDate>
#include <QDir>

#include "BenchBooks.h"
#include "BenchParts.h"
#include "session/DatMod.h"
#include "engine/DatModEvents.h"
#include "engine/MeisaiClientDataSet.h"
#include "journal/FrameDeru.h"
#include "platform/db/Currency.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"

using namespace Qt::StringLiterals;

// Saving lines of one day entered on the expense page, through the page's
// own save (the numbering, the checks and the one transaction of the save):
// one line, 100 and 300. The lines are entered untimed; the save is timed.
// Runs on a copy of the book.
namespace {

constexpr int SavedLines[] = {1, 100, 300};

// Throws if the page cannot load the day, if the save reports failure, or if the day's row count
// did not grow by exactly count. The amounts run 100, 101, and so on, so count 3 enters 100, 101
// and 102.
double saveLines(TFrameDeru &page, TDatMod &dm, const QDate &day, int count)
{
    if (!page.LoadCell(-1, -1, false, day))
        throw std::runtime_error("the expense page did not load the day");
    TMeisaiClientDataSet &lines = *MeisaiClt(dm.bookData());
    // The count is taken again on every call, so repeated timed calls on the same day each check
    // only the rows they added.
    const int before = dm.bookData().MainDatabase.scalar(u"SELECT COUNT(*) FROM Master WHERE RECDATE = ?"_s, {day}).toInt();
    for (int i = 0; i < count; ++i) {
        lines.last();
        lines.append();
        lines.fieldByName(u"KINGAKU"_s)->setAsCurrency(Currency::fromInt(100 + i));
        lines.post();
    }
    QElapsedTimer timer;
    timer.start();
    const bool saved = page.SaveJournal();
    const double took = elapsedMs(timer);
    const int after = dm.bookData().MainDatabase.scalar(u"SELECT COUNT(*) FROM Master WHERE RECDATE = ?"_s, {day}).toInt();
    if (!saved || after != before + count)
        throw std::runtime_error("the page's save did not write the lines");
    return took;
}

void measure(const BenchChild &child)
{
    BenchChild copy = child;
    copy.book = QDir(child.work).filePath(u"savebook"_s);
    BenchBooks::copyBook(child.book, copy.book);
    TDatMod &dm = openBenchBook(copy);
    {
        TFrameDeru page(benchPageContext());
        page.resize(1280, 720);
        page.InitPage();
        const QDate day = pastMonthDay();
        for (const int count : SavedLines)
            report(("save" + QByteArray::number(count)).constData(),
                   warmThenTime([&] { return saveLines(page, dm, day, count); }));
        page.LeavePage();
    }
    // The book is closed before its folder is removed.
    closeBenchBook(false);
    QDir(copy.book).removeRecursively();
}

void print(const Figures &e, const Figures &l)
{
    for (const int count : SavedLines) {
        const QString key = u"save"_s + QString::number(count);
        // The large book's time over the empty book's: 12 ms against 10 ms gives 1.2, which still
        // meets the target.
        const double r = l[key] / e[key];
        row(u"(c) save %1 line%2 (the page's save)"_s.arg(count).arg(count == 1 ? u""_s : u"s"_s), ms(e[key]),
            ms(l[key]), ratio(r), u"large <= 1.2 x empty"_s, verdict(r <= 1.2));
    }
}

} // namespace

BenchPart benchSave()
{
    return {u"save"_s, measure, print};
}

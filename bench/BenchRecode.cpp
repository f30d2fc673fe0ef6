/*
 * measure runs each road twice through warmThenTime, and every run goes through onCopy. onCopy
 * copies the book into the work folder, opens the copy, clears its lock date, picks the two
 * categories with chooseRecode and hands them to pageRecode or bareRecode. Afterwards it uses
 * countOf over the same period to check that the source category has no lines left and the target
 * holds both categories' lines, then closes and deletes the copy. Each road returns its line count
 * through an out parameter, and measure stops when the two counts differ.
 */
#include <algorithm>
#include <memory>
#include <stdexcept>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>

#include <sqlcipher/sqlite3.h>

#include "BenchBooks.h"
#include "BenchParts.h"
#include "books/DataOpJournalPage.h"
#include "controls/ListCombos.h"
#include "session/DatMod.h"
#include "engine/DatModSql.h"
#include "engine/EngineWindows.h"
#include "engine/HimokuCache.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/prompt/DialogScript.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

// One expense category recoded to another over every year of the book: the
// journal page of the data operations listing the category's lines over the
// whole period, then its 実行 (the question answered by the script), next to
// the bare SQL UPDATE of the same lines in one transaction through the
// engine's C interface. Each run works on a fresh copy of the book, so every
// run changes the same lines.
namespace {

// The two category codes and the period of the recode; a code left at 0 means no pair was found,
// and onCopy then runs no body.
struct Recode
{
    int from = 0, to = 0;
    QDate start, end;
};

// Of the categories the page lists, the expense category with the most debit
// lines, and the next listed expense category by code.
Recode chooseRecode(Database &db)
{
    LoadHimokuCaches(*benchBook().caches, db, benchBook().values->TokubetuShowFlag);
    TDatModSql sql(db, TEngineWindows::none());
    // A combo of its own, filled the way the page's list is filled, so a code chosen here is one
    // that choose() will find on the page; each item's text begins with the code and a colon.
    QComboBox listed;
    FillHimokuCodeCombo(sql, &listed, THimokuList::All, false);
    QList<int> codes;
    for (int i = 0; i < listed.count(); ++i)
        codes << listed.itemText(i).section(u':', 0, 0).toInt();
    Recode r;
    int most = 0;
    QList<int> expenses;
    for (int code : codes) {
        // Only the codes that GetHimokuBunrui puts in class 2 are taken, and for each one the
        // debit lines (KARICODE) with DATANO above 0 are counted.
        if (GetHimokuBunrui(db, code) != 2)
            continue;
        expenses << code;
        const int n = db.scalar(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0 AND KARICODE = ?"_s, {code}).toInt();
        // Strictly greater, so when counts are equal the first listed code keeps the place; if no
        // code has any line, from stays 0.
        if (n > most) {
            most = n;
            r.from = code;
        }
    }
    std::sort(expenses.begin(), expenses.end());
    // The first code above from wins; when there is none, the lowest other code stays. Example:
    // expenses 3, 5, 8 and from 5 give to 8, while from 8 gives to 3.
    for (int code : expenses)
        if (code != r.from && (r.to == 0 || code > r.from)) {
            r.to = code;
            if (code > r.from)
                break;
        }
    // The period runs from the first to the last dated line, so the listing and the UPDATE cover
    // every year; on a book with no lines both dates come out invalid.
    r.start = QDate::fromString(db.scalar(u"SELECT MIN(RECDATE) FROM Master WHERE DATANO > 0"_s).toString(), Qt::ISODate);
    r.end = QDate::fromString(db.scalar(u"SELECT MAX(RECDATE) FROM Master WHERE DATANO > 0"_s).toString(), Qt::ISODate);
    return r;
}

// Lines of one debit category within the recode's period, counted the same way before and after
// the body, so that onCopy compares like with like.
int countOf(Database &db, int code, const Recode &r)
{
    return db.scalar(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0 AND KARICODE = ? AND RECDATE BETWEEN ? AND ?"_s,
                     {code, r.start.toString(Qt::ISODate), r.end.toString(Qt::ISODate)})
        .toInt();
}

void choose(QComboBox *combo, int code)
{
    // The match needs the colon, so code 12 finds "12:…" and never "120:…"; a missing code throws
    // instead of letting another category be recoded.
    const int i = combo->findText(QString::number(code) + u":"_s, Qt::MatchStartsWith);
    if (i < 0)
        throw std::runtime_error("the category is not in the page's list");
    combo->setCurrentIndex(i);
}

// A fresh copy of the book, opened; the body gets the recode to make.
double onCopy(const BenchChild &child, const std::function<double(TDatMod &, const Recode &, int *)> &body,
              int *lines)
{
    BenchChild copy = child;
    // A fresh copy for every run, so the timed second run of warmThenTime changes the same lines
    // as the warming first run.
    copy.book = QDir(child.work).filePath(u"recodebook"_s);
    BenchBooks::copyBook(child.book, copy.book);
    TDatMod &dm = openBenchBook(copy);
    benchBook().values->CurLockDate = QDate();
    const Recode r = chooseRecode(dm.bookData().MainDatabase);
    double took = 0;
    if (r.from > 0 && r.to > 0) {
        // Both categories are counted, so after the recode the target must hold their sum and the
        // source none: 40 and 7 lines must leave 47 under the target.
        const int before = countOf(dm.bookData().MainDatabase, r.from, r) + countOf(dm.bookData().MainDatabase, r.to, r);
        took = body(dm, r, lines);
        if (countOf(dm.bookData().MainDatabase, r.from, r) != 0 || countOf(dm.bookData().MainDatabase, r.to, r) != before)
            throw std::runtime_error("the recode left lines of the category");
    } else {
        *lines = 0;
    }
    // The copy is closed before its folder is removed.
    closeBenchBook(false);
    QDir(copy.book).removeRecursively();
    return took;
}

// Drives the page as a user would. It sets the debit category and both ends of the period,
// refreshes the listing and reads it to its end; that row count is the number of lines reported.
// It then sets the from and to categories and clicks execute, and only the click is timed.
double pageRecode(TDatMod &dm, const Recode &r, int *lines)
{
    // The category lists as the program fills them at start-up.
    LoadHimokuCaches(*benchBook().caches, dm.bookData().MainDatabase, benchBook().values->TokubetuShowFlag);
    TDatModSql sql(dm.bookData());
    double took = 0;
    {
        TDataOpJournalPage page(dm.Book());
        page.resize(1280, 720);
        choose(page.CmbKari, r.from);
        page.ChkStart->setChecked(true);
        page.DTPStart->setDate(r.start);
        page.ChkEnd->setChecked(true);
        page.DTPEnd->setDate(r.end);
        page.RefreshJournal();
        if (!page.CompleteListing())
            throw std::runtime_error("the listing was not read to its end");
        *lines = page.Model->rowCount();
        page.FrBtnHimokuCodeClick(0);
        choose(page.CmbHimokuMoto, r.from);
        choose(page.CmbHimokuAto, r.to);
        page.RGTaisyo->button(0)->click();
        // The confirmation the page asks before executing is answered Yes by the script.
        DialogScript::push({DialogScript::Kind::Message, mrYes, QString(), u"実行すると元には戻せません。"_s});
        QElapsedTimer timer;
        timer.start();
        page.FrBtnHimokuExecuteClick();
        took = elapsedMs(timer);
        // An answer still pending means the question never came, so the figure would not be the
        // page's own road.
        if (DialogScript::pending() != 0)
            throw std::runtime_error("the page did not ask before the recode");
    }
    return took;
}

// A single UPDATE inside a BEGIN IMMEDIATE transaction, bound with the same codes and ISO dates as
// countOf. The time covers preparing, stepping and committing. sqlite3_changes, read after the
// COMMIT, still gives the rows changed by the UPDATE.
double bareRecode(TDatMod &dm, const Recode &r, int *lines)
{
    sqlite3 *db = dm.bookData().MainDatabase.handle();
    const QByteArray from = r.start.toString(Qt::ISODate).toLatin1(), to = r.end.toString(Qt::ISODate).toLatin1();
    QElapsedTimer timer;
    timer.start();
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    const char *text = "UPDATE Master SET KARICODE = ?1 WHERE DATANO > 0 AND KARICODE = ?2 AND RECDATE BETWEEN ?3 AND ?4";
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, text, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_bind_int(st, 1, r.to);
    sqlite3_bind_int(st, 2, r.from);
    sqlite3_bind_text(st, 3, from.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, to.constData(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    // The statement is finalized before the result is checked.
    if (rc != SQLITE_DONE || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    *lines = sqlite3_changes(db);
    return elapsedMs(timer);
}

void measure(const BenchChild &child)
{
    // lines and bareLines end up holding the counts of each road's last, timed run.
    int lines = 0, bareLines = 0;
    report("page", warmThenTime([&] { return onCopy(child, pageRecode, &lines); }));
    report("bare", warmThenTime([&] { return onCopy(child, bareRecode, &bareLines); }));
    if (lines != bareLines)
        throw std::runtime_error("the page and the bare SQL recoded different lines");
    report("lines", lines);
}

void print(const Figures &e, const Figures &l)
{
    row(u"(r) recode a category, all years (page)"_s, ms(e[u"page"_s]), ms(l[u"page"_s]));
    row(u"(s) same lines, bare SQL UPDATE"_s, ms(e[u"bare"_s]), ms(l[u"bare"_s]));
    // Only the large book's figures decide: a bare time of 0 gives r = 0, which counts as not met.
    const double r = l[u"bare"_s] > 0 ? l[u"page"_s] / l[u"bare"_s] : 0;
    row(u"    (r) / (s), large book (%1 lines)"_s.arg(int(l[u"lines"_s])), QString(), QString(), ratio(r), u"<= 2"_s,
        verdict(r > 0 && r <= 2));
}

} // namespace

BenchPart benchRecode()
{
    return {u"recode"_s, measure, print};
}

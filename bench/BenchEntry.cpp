#include <stdexcept>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include "BenchIdle.h"
#include "BenchParts.h"
#include "app/MainForm.h"
#include "chooser/FrameSelecter.h"
#include "controls/ColorPageControl.h"
#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "engine/BookData.h"
#include "platform/db/DataSetModel.h"
#include "engine/DatModEvents.h"
#include "engine/HimokuCache.h"
#include "engine/MeisaiClientDataSet.h"
#include "journal/DeruMonthTable.h"
#include "journal/DeruPeriodNavigator.h"
#include "journal/DeruSelecterWiring.h"
#include "journal/DeruTopBar.h"
#include "journal/FrameDeru.h"
#include "journal/MeisaiGrid.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

// The keys of a line's entry on the journal pages (支出, 収入, 振替), each timed
// as the user meets it (BenchIdle.h: from the key until the program is idle
// again, painting included): a new line started on the 10th of the shown
// month in the row of the page's busiest category, then its cells entered and
// typed as a user types them, each key narrowing the list of choices beside
// the lines: the item (品名, its name committed by the input method, then
// digits), Enter; the amount, Enter; the shop (店名) and the account (相手),
// where the page has them, Enter. On 支出 also the category choices (a
// receipt's line chooses its category there): narrowed by a typed name, and
// by the line's item (Alt on a line with an item and no category), to the
// categories the item is registered under or was booked with.
// The line is given up afterwards: the book stays as it was made. Each key on
// the large book is held to 1.5 times the same key on the empty book, or to
// one frame more where that takes under two frames.
namespace {

struct Step
{
    QByteArray key;
    QString label;
};

const QList<Step> &steps()
{
    static const QList<Step> list = [] {
        QList<Step> l;
        for (const auto &[page, word] : {std::pair{"deru", u"支出"_s}, std::pair{"iri", u"収入"_s},
                                         std::pair{"kouza", u"振替"_s}}) {
            const QByteArray p(page);
            l += QList<Step>{
                {p + "_itemCell", word + u" 品名 cell entered (its list)"_s},
                {p + "_itemName", word + u" 品名 typed: the name committed"_s},
                {p + "_itemDigit1", word + u" 品名 typed: a digit"_s},
                {p + "_itemDigit2", word + u" 品名 typed: another digit"_s},
                {p + "_itemEnter", word + u" 品名 Enter"_s},
                {p + "_amountDigit", word + u" 金額 typed: a digit"_s},
                {p + "_amountEnter", word + u" 金額 Enter"_s},
                {p + "_shopName", word + u" 店名 typed: the name committed"_s},
                {p + "_shopDigit", word + u" 店名 typed: a digit"_s},
                {p + "_shopEnter", word + u" 店名 Enter"_s},
                {p + "_aiteName", word + u" 相手 typed: the name committed"_s},
                {p + "_aiteEnter", word + u" 相手 Enter"_s},
            };
        }
        l += QList<Step>{
            {"receipt_categoryName", u"支出 費目 choices narrowed by a typed name"_s},
            {"receipt_itemAssist", u"支出 費目 choices narrowed by the line's item (Alt)"_s},
        };
        return l;
    }();
    return list;
}

BenchApplication &application()
{
    BenchApplication *app = BenchApplication::instance();
    if (!app)
        throw std::runtime_error("the entry keys need the benchmark's application");
    return *app;
}

void click(QWidget *w, QPoint at = QPoint())
{
    if (!w || !w->isVisible() || !w->isEnabled())
        throw std::runtime_error(("cannot click " + (w ? w->objectName() : u"nothing"_s)).toStdString());
    QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
}

// What an input method hands the editor when the user confirms a word.
void commit(QWidget *editor, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(editor, &event);
}

int gridColumn(TFrameDeru *page, const QString &field)
{
    const QList<TMyDBGridColumn> cols = page->MyDbGridMeisai->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].fieldName.compare(field, Qt::CaseInsensitive) == 0 && cols[i].visible)
            return i;
    return -1;
}

// The busiest category of the page's side on the book, or its first one.
int busiestCategory(TFrameDeru *page, TPageNo pageNo)
{
    Database &db = benchBook().data->MainDatabase;
    const QString sql =
        pageNo == TPageNo::Deru
            ? u"SELECT KARICODE FROM Master WHERE KARICODE IN (SELECT CODE FROM Himoku WHERE BUNRUI = 2 AND VISIBLE) "
              "GROUP BY KARICODE ORDER BY COUNT(*) DESC LIMIT 1"_s
        : pageNo == TPageNo::Iri
            ? u"SELECT KASICODE FROM Master WHERE KASICODE IN (SELECT CODE FROM Himoku WHERE BUNRUI = 1 AND VISIBLE) "
              "GROUP BY KASICODE ORDER BY COUNT(*) DESC LIMIT 1"_s
            : u"SELECT KARICODE FROM Master WHERE KARICODE IN (SELECT CODE FROM Himoku WHERE BUNRUI > 2 AND VISIBLE "
              "AND CODE <> 100) GROUP BY KARICODE ORDER BY COUNT(*) DESC LIMIT 1"_s;
    const int code = db.scalar(sql).toInt();
    if (code > 0 && page->table()->rowOfCode(code) >= 0)
        return code;
    for (const THimokuData &h : page->categoryList())
        if (page->table()->rowOfCode(h.Code) >= 0)
            return h.Code;
    throw std::runtime_error("the page shows no category");
}

// The page's table in front, the day's cell of the category chosen, a new
// line started in the detail grid (untimed).
void startLine(TMainForm *window, TFrameDeru *page, int code)
{
    BenchApplication &app = application();
    if (!page->Hyou->isVisible()) {
        QAction *table = page->selecterWiring()->columnButton(TSelectorKind::MonthTable);
        QAbstractButton *button = nullptr;
        for (QObject *o : table ? table->associatedObjects() : QObjectList())
            if (auto *b = qobject_cast<QAbstractButton *>(o); b && b->isVisible())
                button = b;
        if (!button)
            throw std::runtime_error("the page offers no way back to its table");
        click(button);
        app.untilIdle(app.now());
    }
    const int col = page->Hyou->fixedCols() + 9;
    const int row = page->table()->rowOfCode(code);
    page->Hyou->model()->scrollIntoView(col, row);
    click(page->Hyou->viewport(), page->Hyou->cellRect(col, row).center());
    app.untilIdle(app.now());
    if (page->curCode() != code)
        throw std::runtime_error("the cell of the category was not chosen");
    window->activateWindow();
    TMeisaiGrid *grid = page->MyDbGridMeisai;
    grid->setFocus();
    // Down from the cell's last line starts a new one; a busy day's cell
    // holds several lines, each passed with a Down.
    ClientDataSet &lines = *MeisaiClt(*benchBook().data);
    for (int i = 0, n = lines.recordCount(); i <= n && lines.state() != DataSetState::Insert; ++i) {
        QTest::keyClick(grid, Qt::Key_Down);
        app.untilIdle(app.now());
    }
    if (lines.state() != DataSetState::Insert)
        throw std::runtime_error("no new line was started");
}

// The cell of a field of the new line entered as a click enters it, its
// editor open; the milliseconds until idle.
double enterCell(TFrameDeru *page, int col)
{
    BenchApplication &app = application();
    TMeisaiGrid *grid = page->MyDbGridMeisai;
    const QModelIndex index = grid->dataModel()->index(grid->currentIndex().row(), col);
    grid->scrollTo(index);
    const QRect r = grid->visualRect(index);
    const double took = app.clickUntilIdle([&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center()); });
    if (!grid->editorMode()) {
        grid->edit(index);
        app.untilIdle(app.now());
    }
    return took;
}

QLineEdit *editorOf(TFrameDeru *page)
{
    auto *editor = qobject_cast<QLineEdit *>(page->MyDbGridMeisai->inplaceEditor());
    if (!editor)
        throw std::runtime_error("the cell has no editor");
    editor->setFocus();
    return editor;
}

constexpr double FrameMs = 16.0;

void report(const QByteArray &key, double value)
{
    ::report(key.constData(), value);
}

// Types into the field's cell: a word committed, digits, Enter, each timed.
void typeField(TFrameDeru *page, const QByteArray &prefix, const QString &field, const QString &word,
               const QString &digits, bool timeCell = false)
{
    BenchApplication &app = application();
    const int col = gridColumn(page, field);
    if (col < 0)
        return;
    const double entered = enterCell(page, col);
    if (timeCell)
        report(prefix + "Cell", entered);
    QLineEdit *editor = editorOf(page);
    if (!word.isEmpty())
        report(prefix + "Name", app.clickUntilIdle([&] { commit(editor, word); }));
    for (int i = 0; i < digits.size(); ++i) {
        const QByteArray key = digits.size() == 1 ? prefix + "Digit" : prefix + "Digit" + QByteArray::number(i + 1);
        report(key, app.clickUntilIdle([&] { QTest::keyClick(editorOf(page), digits.at(i).toLatin1()); }));
    }
    report(prefix + "Enter", app.clickUntilIdle([&] {
               if (QWidget *focus = QApplication::focusWidget())
                   QTest::keyClick(focus, Qt::Key_Return);
           }));
}

// Gives up the typed line, as Esc and the navigator's cancel do (untimed).
void giveUpLine()
{
    BenchApplication &app = application();
    TMeisaiClientDataSet *lines = MeisaiClt(*benchBook().data);
    if (lines->isEditing())
        lines->cancel();
    lines->cancelUpdates();
    app.untilIdle(app.now());
}

void clickTab(TMainForm *window, TPageNo pageNo)
{
    QTabBar *bar = window->MainPageControl->tabBar();
    click(bar, bar->tabRect(PageIndex(pageNo)).center());
}

void measureTable(TMainForm *window, TPageNo pageNo, const QByteArray &prefix)
{
    BenchApplication &app = application();
    clickTab(window, pageNo);
    app.untilIdle(app.now());
    auto *page = dynamic_cast<TFrameDeru *>(window->frameOf(pageNo));
    if (!page || !page->isVisible())
        throw std::runtime_error("the journal page is not shown");
    startLine(window, page, busiestCategory(page, pageNo));
    typeField(page, prefix + "_item", u"HinmeiName"_s, u"牛乳"_s, u"01"_s, true);
    const QString amount = gridColumn(page, u"KINGAKU"_s) >= 0 ? u"KINGAKU"_s : u"KasiGaku"_s;
    typeField(page, prefix + "_amount", amount, QString(), u"5"_s);
    typeField(page, prefix + "_shop", u"ShopName"_s, u"スーパー"_s, u"1"_s);
    typeField(page, prefix + "_aite", u"AiteCode"_s, u"普通預金"_s, QString());
    giveUpLine();
}

// The category choices beside the expense page's lines (a receipt's or a
// free slip's line chooses its category there): the list narrowed by a
// name typed, and by the name of the line's item, which Alt asks for on a
// line with an item and no category (TFrameSelecter::ToggleAssist).
void measureCategoryChoices(TMainForm *window)
{
    BenchApplication &app = application();
    clickTab(window, TPageNo::Deru);
    app.untilIdle(app.now());
    auto *page = dynamic_cast<TFrameDeru *>(window->frameOf(TPageNo::Deru));
    if (!page)
        throw std::runtime_error("the expense page is not shown");
    TFrameSelecter *sel = page->FrSelecter;
    page->PnLeftStack->setCurrentWidget(sel);
    sel->ShowList(numberOf(TSelectorKind::Category), -1, TFrameKind::Expense, false);
    app.untilIdle(app.now());
    ::report("receipt_categoryName", app.clickUntilIdle([&] { sel->SetAssistText(u"食"_s); }));
    if (!sel->FilteredList)
        throw std::runtime_error("the typed name did not narrow the categories");
    sel->SetAssist(false);
    app.untilIdle(app.now());
    ::report("receipt_itemAssist", app.clickUntilIdle([&] { sel->ToggleAssist(u"牛乳0"_s, true); }));
    if (!sel->FilteredList)
        throw std::runtime_error("the item did not narrow the categories");
    sel->SetAssist(false);
    app.untilIdle(app.now());
}

void measure(const BenchChild &child)
{
    BenchApplication &app = application();
    prepareProgramSettings(child);
    TMainForm *window = launchProgram();
    app.untilIdle(app.now());
    if (!benchBook().data || !benchBook().data->DataOpen)
        throw std::runtime_error("the program did not open the book");
    measureTable(window, TPageNo::Deru, "deru");
    measureTable(window, TPageNo::Iri, "iri");
    measureTable(window, TPageNo::Kouza, "kouza");
    measureCategoryChoices(window);
    stopProgram();
}

void print(const Figures &e, const Figures &l)
{
    std::printf("\nthe keys of a line's entry until the program is idle again (median ms), the large book's key against "
                "the empty book's (median of the rounds' ratios and their spread), held to 1.5 times, or one frame "
                "(16 ms) more where the empty book's key takes under two\n");
    for (const Step &s : steps()) {
        const QString key = QString::fromLatin1(s.key);
        if (!l.contains(key) || !e.contains(key))
            continue;
        const QString spread = l.contains(key + u"~lo"_s)
                                   ? u"%1 (%2-%3)"_s.arg(l[key + u"~ratio"_s], 0, 'f', 2)
                                         .arg(l[key + u"~lo"_s], 0, 'f', 2)
                                         .arg(l[key + u"~hi"_s], 0, 'f', 2)
                                   : QString();
        // A key answered within two frames on the empty book is felt by the
        // frames it takes, not by its ratio: it may take one frame more.
        const bool quick = e[key] < 2 * FrameMs;
        const double limit = quick ? (e[key] + FrameMs) / std::max(e[key], 0.001) : 1.5;
        const QString result =
            l.contains(key + u"~lo"_s) ? verdictOfSpread(l[key + u"~lo"_s], l[key + u"~hi"_s], limit) : QString();
        row(s.label, ms(e[key]), ms(l[key]), spread, quick ? u"+16 ms"_s : u"x 1.5"_s, result);
    }
}

} // namespace

BenchPart benchEntry()
{
    return {u"entry"_s, measure, print};
}

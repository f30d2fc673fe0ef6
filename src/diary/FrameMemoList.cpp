/*
 * The diary page builds a date picker, view buttons, a toolbar and a grid of day panels that share
 * one editor holding the current day's text. LoadDays reads the shown range in a single query into
 * m_rows and gives the grid its dates and texts. moveToRow and MemoCltAfterScroll put one row into
 * the editor. MemoCltBeforeScroll writes the editor back through writeDay before each move, view
 * change, print and page leave. m_suspended keeps the picker's dateChanged from re-entering
 * DTPickerChange while the code sets the picker itself, and a refused write raises Exception,
 * which callers show or pass on after restoring the picker or buttons.
 */
#include "diary/FrameMemoList.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/BevelLabel.h"
#include "controls/ControlUtils.h"
#include "controls/ColorUpDown.h"
#include "controls/DayEdit.h"
#include "controls/FrameBtn.h"
#include "diary/FormMemoSearch.h"
#include "engine/BookData.h"
#include "engine/DatModEvents.h"
#include "engine/MyRegistryIniFile.h"
#include "pagekit/TextFileSave.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EmptyPaste.h"
#include "platform/ui/IdleHook.h"
#include "printing/ReportDiary.h"
#include "printing/ReportPreView.h"

using namespace Qt::StringLiterals;

namespace {

// The registry section that the memo font and colour are read from and stored under.
const QString kSection = u"FrameMemoList"_s;
const QString kFileFilter = u"テキストファイル (*.txt *.TXT);;すべてのファイル (*)"_s;
const QString kDefaultFile = u"日記.txt"_s;

} // namespace

TFrameMemoList::TFrameMemoList(const TPageContext &context, QWidget *parent)
    : QFrame(parent)
    , m_context(context)
{
    setObjectName(u"FrameMemoList"_s);
    buildUi();
    // Whenever the page itself or the panel grid holds the focus, typing
    // belongs in the day memo.
    connect(IdleHook::instance(), &IdleHook::idle, this, [this] {
        if (isVisible() && (hasFocus() || DBCtrlGrid1->hasFocus()) && DBMemo1->isVisible() && DBMemo1->isEnabled())
            DBMemo1->setFocus();
    });
    // The shown month starts at today's month. Nothing is loaded until RefreshPage calls LoadDays,
    // which InitPage does.
    m_shownYear = QDate::currentDate().year();
    m_shownMonth = QDate::currentDate().month();
}

TFrameMemoList::~TFrameMemoList()
{
    // m_search is a QPointer, so this check skips a search window that was already destroyed.
    if (m_search)
        delete m_search;
}

void TFrameMemoList::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(3);

    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    // The day box refuses an impossible date instead of rolling it to another day.
    DTPicker = new TDayEdit(QDate::currentDate(), this);
    DTPicker->setObjectName(u"DTPicker"_s);
    DTPicker->setCalendarPopup(true);
    DTPicker->setDisplayFormat(u"yyyy/MM/dd"_s);
    DTPicker->setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(DTPicker, &QDateEdit::dateChanged, this, [this] {
        // The change is ignored while the code sets the picker itself, and before the first load,
        // because LoadDays and ShowDate call DTPickerChange themselves.
        if (!m_suspended && m_loaded)
            DTPickerChange();
    });
    top->addWidget(DTPicker);
    UpDown1 = new TColorUpDown(this);
    UpDown1->setOrientation(udHorizontal);
    UpDown1->setFixedSize(40, 25);
    // The next button pages forward; any other button pages back.
    connect(UpDown1, &TColorUpDown::clicked, this, [this](TUDBtnType b) { UpDown1Click(b == btNext); });
    top->addWidget(UpDown1);
    auto button = [this, top](const QString &caption) {
        auto *b = new TFrameBtn(this);
        b->setText(caption);
        b->setMinimumSize(QSize(64, 26));
        top->addWidget(b);
        return b;
    };
    FrToday = button(u"今日"_s);
    connect(FrToday, &QAbstractButton::clicked, this, &TFrameMemoList::FrTodayClick);
    FrBtnAMonth = button(u"一ヶ月ずつ"_s);
    FrBtnAWeek = button(u"一週間ずつ"_s);
    FrBtnADay = button(u"一日ずつ"_s);
    for (auto [b, v] : {std::pair{FrBtnAMonth, mvMonth}, std::pair{FrBtnAWeek, mvWeek}, std::pair{FrBtnADay, mvDay}}) {
        b->setGroupIndex(1);
        const TMemoView target = v;
        connect(b, &QAbstractButton::clicked, this, [this, target] { SetView(target); });
    }
    // m_view starts as mvMonth, so the month button starts pressed to match it.
    FrBtnAMonth->SetDown(true);
    LbYearMonth = new TBevelLabel(this);
    LbYearMonth->setObjectName(u"LbYearMonth"_s);
    LbYearMonth->setMinimumWidth(150);
    top->addWidget(LbYearMonth);
    top->addStretch(1);
    FrSearch = button(u"日記検索"_s);
    connect(FrSearch, &QAbstractButton::clicked, this, &TFrameMemoList::FrSearchClick);
    outer->addLayout(top);

    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TolBtnFile = new QToolButton(bar);
    TolBtnFile->setText(u"ファイル"_s);
    TolBtnFile->setPopupMode(QToolButton::InstantPopup);
    auto *fileMenu = new QMenu(TolBtnFile);
    FileOpen1 = fileMenu->addAction(u"開く(&O)..."_s, this, &TFrameMemoList::FileOpen1Execute);
    FileSaveAs1 = fileMenu->addAction(u"名前を付けて保存(&A)..."_s, this, &TFrameMemoList::FileSaveAs1Execute);
    TolBtnFile->setMenu(fileMenu);
    bar->addWidget(TolBtnFile);
    bar->addSeparator();

    DBCtrlGrid1 = new TMemoPanelGrid(*m_context.book.caches, this);
    DBCtrlGrid1->setObjectName(u"DBCtrlGrid1"_s);
    DBMemo1 = DBCtrlGrid1->memo();
    // Keys and focus changes in the shared editor pass through eventFilter, so memoKey can turn
    // edge arrows into day moves.
    DBMemo1->installEventFilter(this);
    connect(DBCtrlGrid1, &TMemoPanelGrid::panelClicked, this, &TFrameMemoList::panelClicked);
    // A positive d pages forward; zero or a negative d pages back.
    connect(DBCtrlGrid1, &TMemoPanelGrid::pageRequested, this, [this](int d) { UpDown1Click(d > 0); });
    connect(DBMemo1, &QPlainTextEdit::modificationChanged, this, [this] { updateActions(); });

    auto edit = [this, bar](const QString &caption, auto slot) {
        QAction *a = bar->addAction(caption);
        connect(a, &QAction::triggered, DBMemo1, slot);
        return a;
    };
    edit(u"切り取り"_s, &QPlainTextEdit::cut);
    edit(u"コピー"_s, &QPlainTextEdit::copy);
    connect(bar->addAction(u"貼り付け"_s), &QAction::triggered, DBMemo1, [this] { PasteInto(DBMemo1); });
    edit(u"すべて選択"_s, &QPlainTextEdit::selectAll);
    edit(u"元に戻す"_s, &QPlainTextEdit::undo);
    QAction *del = bar->addAction(u"削除"_s);
    connect(del, &QAction::triggered, this, [this] {
        // The check is needed because a text cursor edits even a read-only editor, and that would
        // change a locked day.
        if (!DBMemo1->isReadOnly())
            DBMemo1->textCursor().removeSelectedText();
    });
    bar->addSeparator();
    ActionPrint = bar->addAction(u"印刷"_s, this, &TFrameMemoList::ActionPrintExecute);
    ActionPrint->setObjectName(u"ActionPrint"_s);
    FontEdit1 = bar->addAction(u"フォントの選択"_s, this, &TFrameMemoList::FontEdit1Execute);
    outer->addWidget(bar);
    outer->addWidget(DBCtrlGrid1, 1);
    updateActions();
}

void TFrameMemoList::ActionPrintExecute()
{
    // The day being typed into prints as typed: it is written first.
    if (!CommitForClose())
        return;
    const int rows = DBCtrlGrid1->rowCount(), cols = DBCtrlGrid1->colCount();
    // The report follows the page: a day, a week as a list, or the calendar.
    const int kind = rows == 1 ? lpNikkiADay : rows == 7 && cols == 1 ? lpNikkiAWeek : lpNikkiAMonth;
    PrintReport(m_context.book.reg, *m_context.book.caches, this, kind, {}, [this, rows, cols](TFormLrpPreView &preview) {
        TDiarySource source;
        // The rows include the neighbouring months' days that fill the grid; First and Last mark
        // the shown month or week.
        for (const MemoRow &row : MemoClt())
            source.MemoClt.append({row.RECDATE, row.MEMO});
        source.First = firstDate();
        source.Last = lastDate();
        source.MemoFont = DBMemo1->font();
        if (TFrameLrpMemoList *report = preview.BuildNikkiReport(source, rows, cols))
            report->SetTitle(LbYearMonth->text());
        ExecReportPreview(preview);
        // Once the preview returns, the page is shown again at the picker's day.
        ShowDate(DTPicker->date());
    });
}

void TFrameMemoList::InitPage()
{
    QFont font = DBMemo1->font();
    QColor color = m_fontColor;
    if (m_context.book.reg)
        LoadFontFromRegistry(m_context.book.reg, kSection, font, color);
    // store is false because the values have just come from the registry.
    ApplyMemoFont(font, color, false);
    setProperty("helpContext", 10090);
    RefreshPage();
}

bool TFrameMemoList::LeavePage()
{
    try {
        // A day that cannot be written keeps the user on this page. The search window closes only
        // after a successful write.
        MemoCltBeforeScroll();
    } catch (const Exception &e) {
        MessageDlg(e.message(), MsgDlgType::Error, mbOK);
        return false;
    }
    if (m_search)
        m_search->close();
    return true;
}

bool TFrameMemoList::CommitForClose()
{
    // The window only asks whether to close anyway; why the day could not be
    // written is said here, and the text stays in the editor.
    try {
        MemoCltBeforeScroll();
    } catch (const Exception &e) {
        MessageDlg(e.message(), MsgDlgType::Error, mbOK);
        return false;
    }
    return true;
}

QDate TFrameMemoList::currentDate() const
{
    // Returns an invalid date when no row is current, for example before the first load.
    return m_current >= 0 && m_current < m_rows.size() ? m_rows.at(m_current).RECDATE : QDate();
}

bool TFrameMemoList::dayLocked(const QDate &date) const
{
    const QDate lock = m_context.book.values->CurLockDate;
    // An invalid lock date locks nothing. A lock on the 10th locks the 10th and every earlier day.
    return lock.isValid() && date.isValid() && date <= lock;
}

void TFrameMemoList::LoadDays()
{
    // The current day is written before anything changes. If the write throws, the rows and range
    // stay as they were.
    MemoCltBeforeScroll();
    const QDate picked = DTPicker->date();
    QDate gridStart, first, last;
    int days = 0;
    switch (m_view) {
    case mvMonth: {
        first = QDate(m_shownYear, m_shownMonth, 1);
        last = first.addMonths(1).addDays(-1);
        // dayOfWeek() % 7 turns Sunday into 0, so the grid starts on the Sunday on or before the
        // 1st. Example: a 30-day month beginning on a Wednesday starts 3 days early and ends on
        // Thursday, which gets 2 more days, so 3+30+2 = 35 days, or 5 rows.
        gridStart = first.addDays(-(first.dayOfWeek() % 7));
        const QDate gridEnd = last.addDays(6 - last.dayOfWeek() % 7);
        days = int(gridStart.daysTo(gridEnd)) + 1;
        break;
    }
    case mvWeek:
        // Weeks also start on Sunday, so a week view holds the Sunday-to-Saturday week of the
        // picked day.
        first = picked.addDays(-(picked.dayOfWeek() % 7));
        last = first.addDays(6);
        gridStart = first;
        days = 7;
        break;
    case mvDay:
        first = last = picked;
        gridStart = picked;
        days = 1;
        break;
    }

    QHash<QDate, QString> stored;
    if (m_context.book.isOpen()) {
        // One query for the shown days, never one per day.
        try {
            Statement st(m_context.book.db(), u"SELECT RECDATE, MEMO FROM Memo WHERE RECDATE BETWEEN ? AND ?"_s);
            st.bind(1, gridStart.toString(Qt::ISODate));
            // The query covers the whole grid, including the neighbouring months' days, because
            // their panels show text too.
            st.bind(2, gridStart.addDays(days - 1).toString(Qt::ISODate));
            while (st.next())
                stored.insert(QDate::fromString(st.textValue(0), Qt::ISODate), st.textValue(1));
        } catch (const EDatabaseError &e) {
            // The database error is wrapped in Exception, which is the type the callers catch and
            // show.
            throw Exception(u"日記を読み込めませんでした。\n\n"_s + e.message());
        }
    }
    m_first = first;
    m_last = last;
    // m_current is set to -1 so that MemoCltBeforeScroll writes nothing during the rebuild, and
    // moveToRow cannot skip the move that follows.
    m_suspended = true;
    m_rows.clear();
    m_current = -1;
    QList<QDate> dates;
    QStringList texts;
    for (int i = 0; i < days; ++i) {
        const QDate d = gridStart.addDays(i);
        m_rows.append({d, stored.value(d)});
        dates << d;
        texts << stored.value(d);
    }
    const int cols = m_view == mvMonth ? 7 : 1;
    // Month view gives 7 columns and days/7 rows, for example 35 days as 5 rows; week view gives 7
    // rows of 1, and day view 1 by 1.
    const int rows = m_view == mvMonth ? days / 7 : days;
    DBCtrlGrid1->setDays(dates, texts, cols, rows, TMemoPanelGrid::View(m_view), m_shownMonth);
    m_loaded = true;
    updateCaption();
    m_suspended = false;
    // The picker's day now lies between m_first and m_last, so DTPickerChange finds its row and
    // makes it current.
    DTPickerChange();
    updateActions();
}

void TFrameMemoList::updateCaption()
{
    QString caption;
    if (m_view == mvMonth)
        caption = u"%1年 %2月"_s.arg(m_shownYear).arg(m_shownMonth);
    else if (m_first.year() == m_last.year() && m_first.month() == m_last.month())
        caption = u"%1年 %2月"_s.arg(m_first.year()).arg(m_first.month());
    else
        caption = u"%1年 %2～%3月"_s.arg(m_first.year()).arg(m_first.month()).arg(m_last.month());
    LbYearMonth->setText(caption);
}

void TFrameMemoList::DTPickerChange()
{
    const QDate date = DTPicker->date();
    const int shownYear = m_shownYear;
    const int shownMonth = m_shownMonth;
    try {
        // A date outside the shown range reloads around the date's own month, and in week or day
        // view around the date itself.
        if (!m_loaded || date < m_first || date > m_last) {
            m_shownYear = date.year();
            m_shownMonth = date.month();
            LoadDays();
            return;
        }
        // In month view, the picked date always has a row, because the grid covers the whole
        // month.
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).RECDATE == date) {
                moveToRow(i);
                return;
            }
        }
    } catch (const Exception &) {
        // The day shown did not change (its text could not be written): the
        // picker goes back to it rather than name a day that is not shown.
        m_shownYear = shownYear;
        // LoadDays throws before it changes m_rows or the range, so restoring the shown month puts
        // the state back the way it was.
        m_shownMonth = shownMonth;
        const QDate current = currentDate();
        if (current.isValid() && DTPicker->date() != current) {
            const bool suspended = m_suspended;
            m_suspended = true;
            DTPicker->setDate(current);
            m_suspended = suspended;
        }
        throw;
    }
}

void TFrameMemoList::ShowDate(const QDate &date)
{
    m_suspended = true;
    DTPicker->setDate(date);
    m_suspended = false;
    // DTPickerChange is called directly, so it runs even when the date equals the picker's date
    // and no dateChanged signal fires.
    DTPickerChange();
}

void TFrameMemoList::moveToRow(int index)
{
    // When the same row is picked again, nothing is written or reloaded, so the caret and the
    // selection stay.
    if (index == m_current)
        return;
    // The write happens before m_current changes, so the text goes to the day it was typed for.
    MemoCltBeforeScroll();
    m_current = index;
    MemoCltAfterScroll();
}

void TFrameMemoList::MemoCltAfterScroll()
{
    const MemoRow &row = m_rows.at(m_current);
    // Blocking signals keeps modificationChanged from calling updateActions halfway through the
    // load; it is called once at the end.
    const QSignalBlocker block(DBMemo1);
    DBMemo1->setPlainText(row.MEMO);
    // The day starts unmodified, so only the user's own typing marks it for writing.
    DBMemo1->document()->setModified(false);
    DBMemo1->setReadOnly(dayLocked(row.RECDATE));
    DBCtrlGrid1->setCurrent(m_current);
    // When the move comes from a panel click or a key, the picker follows; m_suspended keeps that
    // setDate from reloading the page.
    if (!m_suspended && DTPicker->date() != row.RECDATE) {
        m_suspended = true;
        DTPicker->setDate(row.RECDATE);
        m_suspended = false;
    }
    updateActions();
}

void TFrameMemoList::MemoCltBeforeScroll()
{
    // Nothing is written without a current row, or when the text was not edited.
    if (m_current < 0 || m_current >= m_rows.size() || !DBMemo1->document()->isModified())
        return;
    const QDate date = m_rows.at(m_current).RECDATE;
    if (dayLocked(date)) {
        // A locked day is never written: the memo goes back to what is stored.
        const QSignalBlocker block(DBMemo1);
        // The editor is put back from the stored copy in m_rows, so the locked day's text is
        // unchanged.
        DBMemo1->setPlainText(m_rows.at(m_current).MEMO);
        DBMemo1->document()->setModified(false);
        MessageDlg(QString::fromUtf16(kLockedDateMessage), MsgDlgType::Error, mbOK);
        return;
    }
    const QString text = DBMemo1->toPlainText();
    writeDay(date, text);
    // The cached row and the panel are updated only after writeDay succeeds. A throw leaves the
    // editor modified, so the next attempt tries the write again.
    m_rows[m_current].MEMO = text;
    DBCtrlGrid1->setText(m_current, text);
    DBMemo1->document()->setModified(false);
}

// Found and not empty: replaced; found and empty: deleted; not found and not
// empty: appended (numbered by the table's new-row rule).
void TFrameMemoList::writeDay(const QDate &date, const QString &text)
{
    // Saving needs the book's open Memo table; otherwise an Exception is raised before anything is
    // touched.
    Table *t = m_context.book.data ? m_context.book.data->MemoTbl : nullptr;
    if (!t || !t->isActive())
        throw Exception(u"日記を保存できません。家計簿が開いていません。"_s);
    try {
        if (t->locate(u"RECDATE"_s, date)) {
            if (!text.isEmpty()) {
                t->edit();
                t->fieldByName(u"MEMO"_s)->setAsString(text);
                t->post();
            } else {
                t->remove();
            }
        } else if (!text.isEmpty()) {
            t->append();
            t->fieldByName(u"RECDATE"_s)->setAsDate(date);
            t->fieldByName(u"MEMO"_s)->setAsString(text);
            t->post();
        }
        t->flushBuffers();
    } catch (const EDatabaseError &e) {
        // A failed edit or append is cancelled, so the table is back in browse state before the
        // error is raised.
        if (t->state() != DataSetState::Browse)
            t->cancel();
        throw Exception(u"日記を保存できませんでした。\n\n"_s + e.message());
    }
}

void TFrameMemoList::SetView(TMemoView view)
{
    auto showView = [this](TMemoView v) {
        FrBtnAMonth->SetDown(v == mvMonth);
        FrBtnAWeek->SetDown(v == mvWeek);
        FrBtnADay->SetDown(v == mvDay);
    };
    try {
        MemoCltBeforeScroll();
    } catch (const Exception &) {
        // The day was not written: the view stays, and so do its buttons.
        showView(m_view);
        throw;
    }
    // The buttons change only after the write succeeds, so a refused write leaves them showing the
    // current view.
    showView(view);
    m_view = view;
    const QDate d = DTPicker->date();
    // The new view is placed around the picker's day; week view takes its week, and month view
    // takes its month.
    m_shownYear = d.year();
    m_shownMonth = d.month();
    LoadDays();
    DBCtrlGrid1->ArrangeMemo();
}

void TFrameMemoList::UpDown1Click(bool next)
{
    QDate d = DTPicker->date();
    switch (m_view) {
    case mvMonth: {
        const QDate monthStart(m_shownYear, m_shownMonth, 1);
        // Back subtracts a month only when the picker is inside or after the shown month. When it
        // stands on a leading day of the previous month after a panel click, ShowDate already
        // loads that day's month. Next works the same way with trailing days. addMonths moves the
        // 31st to the 30th in a 30-day month.
        if (!next && d >= monthStart)
            d = d.addMonths(-1);
        else if (next && d <= monthStart.addMonths(1).addDays(-1))
            d = d.addMonths(1);
        break;
    }
    case mvWeek:
        d = d.addDays(next ? 7 : -7);
        break;
    case mvDay:
        d = d.addDays(next ? 1 : -1);
        break;
    }
    ShowDate(d);
}

void TFrameMemoList::FrTodayClick() { ShowDate(QDate::currentDate()); }

void TFrameMemoList::panelClicked(int index)
{
    // Indexes outside the shown rows are ignored.
    if (index < 0 || index >= m_rows.size())
        return;
    // The day becomes current where it stands, also a neighbouring month's
    // day in month view; the picker follows it.
    moveToRow(index);
    DBMemo1->setFocus();
}

bool TFrameMemoList::eventFilter(QObject *watched, QEvent *event)
{
    // Keys handled by memoKey are consumed, so the editor does not also move its caret.
    if (watched == DBMemo1 && event->type() == QEvent::KeyPress && memoKey(static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == DBMemo1 && event->type() == QEvent::FocusIn)
        updateActions();
    return QFrame::eventFilter(watched, event);
}

// Whether the caret stands on the first (or last) shown line of the text,
// counting the lines a long paragraph wraps into.
static bool onEdgeLine(const QTextCursor &cursor, bool first)
{
    const QTextBlock block = cursor.block();
    const QTextDocument *doc = cursor.document();
    // A caret outside the first (or last) paragraph is never on an edge line.
    if (block != (first ? doc->firstBlock() : doc->lastBlock()))
        return false;
    const QTextLayout *layout = block.layout();
    // A paragraph that is not laid out yet counts as a single line, so it is on the edge.
    if (!layout || layout->lineCount() == 0)
        return true;
    const int line = layout->lineForTextPosition(cursor.positionInBlock()).lineNumber();
    return first ? line <= 0 : (line < 0 || line >= layout->lineCount() - 1);
}

// Arrow keys at the edge of the text (or with Ctrl alone) move the day.
bool TFrameMemoList::memoKey(QKeyEvent *event)
{
    // Only plain keys and Ctrl alone are handled, so Shift and other combinations keep the
    // editor's own behaviour.
    const bool ctrl = event->modifiers() == Qt::ControlModifier;
    if (event->modifiers() != Qt::NoModifier && !ctrl)
        return false;
    const QTextCursor cursor = DBMemo1->textCursor();
    // characterCount includes the final paragraph separator, so length is the position after the
    // last character.
    const int length = DBMemo1->document()->characterCount() - 1;
    // In month view, Up and Down move a grid row of 7 days; in the other views they move one day.
    // For example, Ctrl+Down on the 10th shows the 17th.
    const int week = m_view == mvMonth ? 7 : 1;
    int step = 0;
    bool caretAtEnd = false;
    switch (event->key()) {
    case Qt::Key_Left:
        if (ctrl || (cursor.position() == 0 && !cursor.hasSelection())) {
            step = -1;
            // Leaving by the left edge puts the caret at the end of the previous day's text, so
            // moving left simply continues. With Ctrl, the caret goes to the start instead.
            caretAtEnd = !ctrl;
        }
        break;
    case Qt::Key_Up: {
        if (ctrl || onEdgeLine(cursor, true)) {
            step = -week;
            caretAtEnd = !ctrl;
        }
        break;
    }
    case Qt::Key_Right:
        if (ctrl || (cursor.position() == length && !cursor.hasSelection()))
            step = 1;
        break;
    case Qt::Key_Down: {
        if (ctrl || onEdgeLine(cursor, false))
            step = week;
        break;
    }
    default:
        return false;
    }
    if (step == 0)
        return false;
    // ShowDate writes the current day before it moves, as every change of day does.
    ShowDate(DTPicker->date().addDays(step));
    QTextCursor moved = DBMemo1->textCursor();
    moved.movePosition(caretAtEnd ? QTextCursor::End : QTextCursor::Start);
    DBMemo1->setTextCursor(moved);
    return true;
}

void TFrameMemoList::SelectMemoText(int line, int column, int length)
{
    const QTextBlock block = DBMemo1->document()->findBlockByNumber(line);
    if (!block.isValid())
        return;
    QTextCursor cursor(DBMemo1->document());
    cursor.setPosition(block.position() + column - 1);
    cursor.setPosition(block.position() + column - 1 + length, QTextCursor::KeepAnchor);
    DBMemo1->setTextCursor(cursor);
}

void TFrameMemoList::updateActions()
{
    // Both file actions stay off until a day has been loaded and made current.
    const bool open = m_loaded && m_current >= 0;
    // Loading a file replaces the text: never on a read-only (locked) day.
    FileOpen1->setEnabled(open && !DBMemo1->isReadOnly());
    // Save As needs text to save. This runs again on each change of the modified flag and on
    // focus-in, so it follows the editor's text.
    FileSaveAs1->setEnabled(open && !DBMemo1->toPlainText().isEmpty());
}

bool TFrameMemoList::OpenFile(const QString &path)
{
    // The same message is also shown when no day is current, because there is no day to load into.
    if (m_current < 0 || DBMemo1->isReadOnly() || dayLocked(currentDate())) {
        MessageDlg(QString::fromUtf16(kLockedDateMessage), MsgDlgType::Error, mbOK);
        return false;
    }
    QString text, message;
    TextEncoding encoding = TextEncoding::Utf8;
    if (!ReadTextFile(path, text, encoding, &message)) {
        MessageDlg(message, MsgDlgType::Error, mbOK);
        return false;
    }
    DBMemo1->setPlainText(text);
    // The text is marked modified, so the next move or page leave writes it to the day like typed
    // text.
    DBMemo1->document()->setModified(true);
    updateActions();
    return true;
}

bool TFrameMemoList::SaveFileAs(const QString &path)
{
    // A diary is kept in the book: a new file of it is UTF-8, a file there
    // keeps its own encoding.
    TTextForm form;
    return SaveTypedText(DiaryFilePlace(), path, TypedText(DBMemo1), form);
}

void TFrameMemoList::FileOpen1Execute()
{
    const QString path = OpenFileDialog(this, u"開く"_s, kDefaultFile, kFileFilter);
    if (!path.isEmpty())
        OpenFile(path);
}

void TFrameMemoList::FileSaveAs1Execute()
{
    const QString path = SaveFileDialog(this, u"名前を付けて保存"_s, kDefaultFile, kFileFilter, u"txt"_s);
    if (!path.isEmpty())
        SaveFileAs(path);
}

void TFrameMemoList::ApplyMemoFont(const QFont &font, const QColor &color, bool store)
{
    DBMemo1->setFont(font);
    m_fontColor = color;
    QPalette pal = DBMemo1->palette();
    pal.setColor(QPalette::Text, color);
    DBMemo1->setPalette(pal);
    // The grid is repainted so the panels are redrawn after the editor's font and colour change.
    DBCtrlGrid1->update();
    if (store)
        SaveFontToRegistry(m_context.book.reg, kSection, font, color);
}

void TFrameMemoList::FontEdit1Execute()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, DBMemo1->font(), this, u"フォントの選択"_s);
    if (ok)
        ApplyMemoFont(font, m_fontColor, true);
}

void TFrameMemoList::FrSearchClick()
{
    QCoreApplication::processEvents();
    // A single window is reused. Because m_search is a QPointer, it is null again once the window
    // is destroyed, and a new one is created here.
    if (!m_search)
        m_search = new TFormMemoSearch(this);
    m_search->show();
    m_search->raise();
    m_search->activateWindow();
}

TFormMemoSearch *TFrameMemoList::searchWindow() const { return m_search; }

/*
 * Provides the right-click menu and the 編集 button of a detail grid: whole lines cut, copied and
 * pasted through the book's CopyClt data set, one column's values shifted up or down the lines,
 * select-all, and a one-step undo. Each line operation takes the lines' savePoint first, runs
 * inside a LineOperation guard, rolls back to that point on a refusal or exception, and on success
 * stores it in CltSavePoint for UndoLineOperation. The host record ties the menu to a page;
 * journalHost fills it from a TFrameDeru. Copies record the names behind their category codes in
 * LineClipOrigin, so a paste into another book can find the codes again by name. UpdateActions
 * reruns on focus, data and state changes, because the shortcuts fire only while their actions are
 * enabled.
 */
#include "journal/DeruLineMenu.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "controls/GridUtils.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/DatModEvents.h"
#include "engine/HimokuCache.h"
#include "engine/LinePaste.h"
#include "engine/MasterCodes.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "engine/Utils.h"
#include "journal/DeruLineActions.h"
#include "journal/FrameDeru.h"
#include "journal/MeisaiGrid.h"
#include "platform/db/Abort.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"

namespace {

// More lines than this are pasted only after the user agreed.
constexpr int kPasteAskLines = 50;

// The line operations run with the field rules off (the values come ready) and
// the grid quiet; both come back however the operation ends.
class LineOperation
{
public:
    // The constructor only records the old SuspendFieldEvents value; field events are switched off
    // solely by suspend(). The destructor puts both back, so an early return or exception inside
    // the scope leaves them as found.
    LineOperation(TBookData &data, TMeisaiClientDataSet &lines) : m_data(data), m_lines(lines)
    {
        m_wasSuspended = m_data.SuspendFieldEvents;
        m_lines.disableControls();
    }
    ~LineOperation()
    {
        m_data.SuspendFieldEvents = m_wasSuspended;
        m_lines.enableControls();
    }
    void suspend() { m_data.SuspendFieldEvents = true; }

private:
    TBookData &m_data;
    TMeisaiClientDataSet &m_lines;
    bool m_wasSuspended = false;
};

// Takes back everything an operation posted since savePoint and tells the user
// why when the refusal has not done so already.
void rollBack(TMeisaiClientDataSet &lines, int savePoint, const QString &message)
{
    // An open edit is cancelled first so that the lines return to the save point from a posted
    // state.
    if (lines.isEditing())
        lines.cancel();
    lines.setSavePoint(savePoint);
    // An empty message is used for EAbort, whose refusal already showed its own message.
    if (!message.isEmpty())
        ShowExceptionBox(QStringLiteral("行の操作を取り消しました。\n") + message);
}

// Maps a name column to its code field so that a shift moves the code along with the name; any
// other column gets an empty name.
QString nameCode(const QString &field)
{
    if (field == u"HinmeiName")
        return QStringLiteral("HINMEICODE");
    if (field == u"ShopName")
        return QStringLiteral("SHOPCODE");
    if (field == u"PersonName")
        return QStringLiteral("PERSONCODE");
    return QString();
}

// The categories and accounts of the open book, hidden ones included.
const THimokuData *categoryOf(const THimokuCaches &caches, int code)
{
    // A linear search that returns the first match, or null when the code is unknown.
    for (const THimokuData &h : std::as_const(caches.AllHimokuArray))
        if (h.Code == code)
            return &h;
    return nullptr;
}

// How the open book finds by name what a line from another book names.
TLineNameFinder openBookFinder(const TBook &book)
{
    TLineNameFinder finder;
    // Gives the first code above AccountGroupCode whose kind and name both match, or -1 when there
    // is none.
    finder.category = [caches = book.caches](const QString &name, int kind) {
        // The group rows 収入, 支出 and 口座 are no place a line is booked to.
        for (const THimokuData &h : std::as_const(caches->AllHimokuArray))
            if (h.Code > AccountGroupCode && h.Kind == himokuKindOf(kind) && h.Name == name)
                return int(h.Code);
        return -1;
    };
    finder.master = [data = book.data](const QString &codeField, const QString &name) {
        // HINMEICODE and SHOPCODE pick their own tables; every other code field is looked up in
        // PersonTbl.
        Table *table = codeField == u"HINMEICODE" ? data->HinmeiMstTbl
                       : codeField == u"SHOPCODE"  ? data->ShopMstTbl
                                                   : data->PersonTbl;
        return MasterNameToCode(*table, name);
    };
    return finder;
}

// Null and invalid values are empty, strings when "", and integers when 0; any other non-null
// type, such as an amount or a date, never counts as empty.
bool isEmptyValue(const Field &field, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (field.dataType() == FieldType::String || field.dataType() == FieldType::Memo)
        return v.toString().isEmpty();
    if (field.dataType() == FieldType::Integer || field.dataType() == FieldType::Smallint)
        return v.toInt() == 0;
    return false;
}

} // namespace

TLineMenuHost TDeruLineMenu::journalHost(TFrameDeru *page)
{
    TLineMenuHost host;
    host.book = page->pageContext().book;
    host.grid = page->MyDbGridMeisai;
    host.source = page->MeisaiCltSrc;
    host.navigator = page->lineActions()->TlBarDBNav;
    host.insertBefore = page->lineActions()->DataSetUndo1;
    // While the page is detached, every action sees no lines and does nothing.
    host.lines = [page] { return page->Attached ? page->meisai() : nullptr; };
    host.totals = [page] { page->CalcDetailTotals(); };
    host.afterPaste = [page] { page->meisaiAfterScroll(); };
    host.pasteTarget = [page] {
        TPasteTarget target;
        target.pageKind = page->FrameKind;
        TMeisaiClientDataSet *m = page->meisai();
        // With no lines, layout kind 1 is assumed.
        target.layoutKind = m ? m->CltLayoutKind : 1;
        target.moveMode = page->MoveMode;
        target.categoryCounterpart = page->Options.UseSyusiHimoku;
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        // Each grid column bound to a field is listed, marked writable only when it is visible,
        // not read-only and not hidden.
        for (int i = 0; i < grid->columnCount(); ++i) {
            const TMyDBGridColumn c = grid->column(i);
            if (!c.fieldName.isEmpty())
                target.columns << TPasteColumn{c.fieldName, c.visible && !c.readOnly && !grid->isColumnHidden(i)};
        }
        return target;
    };
    return host;
}

TDeruLineMenu::TDeruLineMenu(TFrameDeru *page) : TDeruLineMenu(page, journalHost(page)) {}

TDeruLineMenu::TDeruLineMenu(QWidget *page, TLineMenuHost host) : QObject(page), m_host(std::move(host))
{
    TMeisaiGrid *grid = m_host.grid;
    PopActBndMeisai = new QMenu(page);
    PopActBndMeisai->setObjectName(QStringLiteral("PopActBndMeisai"));
    // A shortcut is set only when one is given, and then it is scoped to the widget the action is
    // added to.
    auto make = [this](const char *name, const QString &caption, const QKeySequence &key = {}) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        PopActBndMeisai->addAction(a);
        return a;
    };
    // The text actions are for the menu only: while the editor is open it takes
    // the keys itself, and the grid's keys belong to the line actions.
    EditCut1 = make("EditCut1", QStringLiteral("切り取り(&T)\tCtrl+X"));
    EditCopy1 = make("EditCopy1", QStringLiteral("コピー(&C)\tCtrl+C"));
    EditPaste1 = make("EditPaste1", QStringLiteral("貼り付け(&P)\tCtrl+V"));
    EditUndo1 = make("EditUndo1", QStringLiteral("元に戻す(&U)\tCtrl+Z"));
    ActiRecCut = make("ActiRecCut", QStringLiteral("行切り取り"), QKeySequence(Qt::CTRL | Qt::Key_X));
    ActRecCopy = make("ActRecCopy", QStringLiteral("行コピー"), QKeySequence(Qt::CTRL | Qt::Key_C));
    ActRecInsertPaste =
        make("ActRecInsertPaste", QStringLiteral("この位置に挿入貼り付け"), QKeySequence(Qt::CTRL | Qt::Key_V));
    ActRecAppendPaste = make("ActRecAppendPaste", QStringLiteral("最終行へ追加貼り付け"));
    ActRecMultiSelect = make("ActRecMultiSelect", QStringLiteral("連続選択(シフト+↓,コントロール+クリック)"));
    ActRecMultiSelect->setCheckable(true);
    ActSelectAll = make("ActSelectAll", QStringLiteral("すべて選択"));
    m_separators << PopActBndMeisai->addSeparator();
    ActShiftUp = make("ActShiftUp", QStringLiteral("上へずらす"));
    ActShiftDown = make("ActShiftDown", QStringLiteral("下へずらす"));
    m_separators << PopActBndMeisai->addSeparator();
    ActSavePoint = make("ActSavePoint", QStringLiteral("元に戻す"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Only these four are added to the grid, so their keys fire only while the grid has focus.
    for (QAction *a : {ActiRecCut, ActRecCopy, ActRecInsertPaste, ActSavePoint})
        grid->addAction(a);

    // Null when no editor is open or the editor is not a QLineEdit; in that case the Edit actions
    // below work on whole lines instead of text.
    auto editor = [grid] { return qobject_cast<QLineEdit *>(grid->inplaceEditor()); };
    connect(EditCut1, &QAction::triggered, this, [this, editor] {
        if (QLineEdit *e = editor())
            e->cut();
        else
            CopyLines(true);
    });
    connect(EditCopy1, &QAction::triggered, this, [this, editor] {
        if (QLineEdit *e = editor())
            e->copy();
        else
            CopyLines(false);
    });
    connect(EditPaste1, &QAction::triggered, this, [this, editor] {
        if (QLineEdit *e = editor())
            e->paste();
        else
            PasteLines(false);
    });
    connect(EditUndo1, &QAction::triggered, this, [this, editor] {
        if (QLineEdit *e = editor())
            e->undo();
        else
            UndoLineOperation();
    });
    connect(ActiRecCut, &QAction::triggered, this, [this] { CopyLines(true); });
    connect(ActRecCopy, &QAction::triggered, this, [this] { CopyLines(false); });
    connect(ActRecInsertPaste, &QAction::triggered, this, [this] { PasteLines(false); });
    connect(ActRecAppendPaste, &QAction::triggered, this, [this] { PasteLines(true); });
    connect(ActSelectAll, &QAction::triggered, this, [this] { SelectAllLines(); });
    connect(ActRecMultiSelect, &QAction::triggered, this, [this, grid](bool checked) {
        // Checked: the current line starts a selection; unchecked: it is dropped.
        if (checked && grid->currentIndex().isValid())
            grid->toggleRowSelected(grid->currentIndex().row());
        else
            grid->clearSelection();
        UpdateActions();
    });
    connect(ActShiftUp, &QAction::triggered, this, [this] { ShiftColumn(true); });
    connect(ActShiftDown, &QAction::triggered, this, [this] { ShiftColumn(false); });
    connect(ActSavePoint, &QAction::triggered, this, [this] { UndoLineOperation(); });
    connect(PopActBndMeisai, &QMenu::aboutToShow, this, [this] {
        // With namedShift, both shift captions name the current column; an out-of-range column
        // gives an empty title.
        if (m_host.namedShift) {
            const int column = m_host.grid->currentIndex().column();
            const QString title = column >= 0 && column < m_host.grid->columnCount()
                ? m_host.grid->column(column).caption
                : QString();
            ActShiftUp->setText(QStringLiteral("ここから ") + title + QStringLiteral(" を上へずらす。"));
            ActShiftDown->setText(QStringLiteral("ここから ") + title + QStringLiteral(" を下へずらす。"));
        }
        UpdateActions();
    });

    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Focus moves to the grid first so that gridFocused holds when aboutToShow runs UpdateActions.
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
        grid->setFocus();
        PopActBndMeisai->popup(grid->viewport()->mapToGlobal(pos));
    });
    BtnEdit = new QToolButton(m_host.navigator);
    BtnEdit->setObjectName(QStringLiteral("BtnEdit"));
    BtnEdit->setText(QStringLiteral("編集"));
    BtnEdit->setFocusPolicy(Qt::NoFocus);
    BtnEdit->setPopupMode(QToolButton::InstantPopup);
    BtnEdit->setMenu(PopActBndMeisai);
    // Beside 削除, where it is not pushed out of a narrow panel.
    m_host.navigator->insertWidget(m_host.insertBefore, BtnEdit);
    // The keys reach the actions only while they are enabled: the states follow
    // the grid's focus and the lines.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateActions(); });
    // Any field change or state change of the lines recomputes the actions.
    connect(m_host.source, &DataSource::dataChange, this, [this](Field *) { UpdateActions(); });
    connect(m_host.source, &DataSource::stateChange, this, [this] { UpdateActions(); });
    // The initial states, before any signal has arrived.
    UpdateActions();
}

bool TDeruLineMenu::gridFocused() const
{
    TMeisaiGrid *grid = m_host.grid;
    QWidget *focus = QApplication::focusWidget();
    // The in-place editor is a child of the grid, so focus in the editor also counts as grid
    // focus.
    return focus && (focus == grid || grid->isAncestorOf(focus));
}

void TDeruLineMenu::UpdateActions()
{
    TMeisaiGrid *grid = m_host.grid;
    // editing is what IsGridEditing reports for EditCut1; the same call is made for every action,
    // with true for the text actions and false for the line actions.
    const bool editing = IsGridEditing(grid, EditCut1, true);
    for (QAction *a : {EditCopy1, EditPaste1, EditUndo1})
        IsGridEditing(grid, a, true);
    for (QAction *a : {ActiRecCut, ActRecCopy, ActRecInsertPaste, ActRecAppendPaste, ActRecMultiSelect, ActSelectAll,
                       ActShiftUp, ActShiftDown, ActSavePoint})
        IsGridEditing(grid, a, false);
    for (QAction *s : std::as_const(m_separators))
        s->setVisible(!editing);
    TMeisaiClientDataSet *m = m_host.lines();
    const bool focused = gridFocused();
    // Line actions need grid focus, so Ctrl+C and the other keys cannot act on lines from
    // elsewhere on the page.
    const bool open = focused && m && m->isActive();
    const bool lines = open && !m->isEmpty();
    TMeisaiClientDataSet *clip = m_host.book.data ? m_host.book.data->CopyClt : nullptr;
    const bool clipLines = clip && clip->isActive() && !clip->isEmpty();
    const bool guarded = lines && m->IsReadOnlyRecord();
    for (QAction *a : {ActiRecCut, ActRecCopy, ActSelectAll, ActRecMultiSelect})
        a->setEnabled(lines);
    ActRecMultiSelect->setChecked(grid->selectedCount() > 0);
    ActRecAppendPaste->setEnabled(open && clipLines);
    // Inserting on a guarded line would push it down, so only the append paste stays enabled
    // there.
    ActRecInsertPaste->setEnabled(open && clipLines && !guarded);
    const int column = grid->currentIndex().column();
    const bool editableColumn = column >= 0 && column < grid->columnCount() && !grid->column(column).readOnly;
    ActShiftUp->setEnabled(lines && editableColumn && !guarded);
    ActShiftDown->setEnabled(ActShiftUp->isEnabled());
    // -1 means no save point is held, so there is nothing to undo.
    ActSavePoint->setEnabled(open && m->CltSavePoint != -1);
    for (QAction *a : {EditCut1, EditCopy1, EditPaste1, EditUndo1})
        a->setEnabled(editing || focused);
}

void TDeruLineMenu::CopyLines(bool cut)
{
    TMeisaiGrid *grid = m_host.grid;
    // With the editor open, only its text is cut or copied; the lines are left alone.
    if (auto *editor = qobject_cast<QLineEdit *>(grid->inplaceEditor())) {
        cut ? editor->cut() : editor->copy();
        return;
    }
    TMeisaiClientDataSet *m = m_host.lines();
    TMeisaiClientDataSet *clip = m_host.book.data ? m_host.book.data->CopyClt : nullptr;
    if (!m || !clip || !m->isActive() || m->isEmpty())
        return;
    try {
        // Posts or drops the line being edited; EAbort means the line refused and already said so.
        m->checkBrowseMode();
    } catch (const EAbort &) {
        return; // the line's own refusal was shown
    }
    if (!clip->isActive())
        clip->createDataSet();
    // The clipboard holds only the latest copy.
    clip->emptyDataSet();
    // Taken after the edited line was settled, so an undo of a cut does not also take back that
    // edit.
    const int savePoint = m->savePoint();
    clip->CltLayoutKind = m->CltLayoutKind;
    clip->CltDataStyle = m->CltDataStyle;
    clip->CltSyuSiIdo = m->CltSyuSiIdo;
    QList<Bookmark> marks = grid->selectedBookmarks();
    // With no selection, the current line alone is copied.
    if (marks.isEmpty())
        marks << m->bookmark();
    const Bookmark current = m->bookmark();
    {
        LineOperation op(*m_host.book.data, *m);
        // Fields are matched by position, not by name, up to the smaller of the two field counts.
        const int count = qMin(m->fieldCount(), clip->fieldCount());
        for (const Bookmark &mark : std::as_const(marks)) {
            if (!m->bookmarkValid(mark) || !m->gotoBookmark(mark))
                continue;
            clip->append();
            for (int i = 0; i < count; ++i)
                clip->field(i)->setValue(m->field(i)->value());
            clip->post();
        }
        if (cut) {
            try {
                // Guarded lines are skipped, so a cut of mixed lines copies them all but removes
                // only the changeable ones.
                for (int i = int(marks.size()) - 1; i >= 0; --i)
                    if (m->bookmarkValid(marks[i]) && m->gotoBookmark(marks[i]) && !m->IsReadOnlyRecord())
                        m->remove();
            } catch (const EAbort &) {
                // Only the lines roll back; the clipboard keeps the lines it was given.
                rollBack(*m, savePoint, QString());
            } catch (const std::exception &e) {
                rollBack(*m, savePoint, QString::fromUtf8(e.what()));
            }
        } else if (m->bookmarkValid(current)) {
            // A plain copy returns the cursor to the line it started on.
            m->gotoBookmark(current);
        }
    }
    // The clipboard is never saved: its rows are plain values, not changes.
    clip->mergeChangeLog();
    // The codes are this book's: the names behind them go with the lines.
    TLineClipOrigin &origin = LineClipOrigin();
    // The source book's path lets a later paste tell whether the lines came from another book.
    origin.book = m_host.book.data->MainDatabase.path();
    origin.categories.clear();
    // For each clipboard row, each category field with a positive, known code records that code's
    // name and kind; a code seen twice just overwrites the same entry.
    for (int rec = 1; rec <= clip->recordCount(); ++rec) {
        clip->setRecNo(rec);
        for (const QString &name : LineCategoryFields())
            if (Field *f = clip->findField(name); f && !f->isNull() && f->asInteger() > 0)
                if (const THimokuData *h = categoryOf(*m_host.book.caches, f->asInteger()))
                    origin.categories.insert(h->Code, {h->Name, numberOf(h->Kind)});
    }
    // Set for a plain copy too, where an undo only returns to the same state.
    m->CltSavePoint = savePoint;
    grid->clearSelection();
    m_host.totals();
    UpdateActions();
}

void TDeruLineMenu::PasteLines(bool append)
{
    TMeisaiGrid *grid = m_host.grid;
    // The selection is dropped even when nothing is then pasted.
    grid->clearSelection();
    if (auto *editor = qobject_cast<QLineEdit *>(grid->inplaceEditor())) {
        // With the editor open, the insert paste pastes text and the append paste does nothing.
        if (!append)
            editor->paste();
        return;
    }
    TMeisaiClientDataSet *m = m_host.lines();
    TMeisaiClientDataSet *clip = m_host.book.data ? m_host.book.data->CopyClt : nullptr;
    if (!m || !m->isActive() || !clip || !clip->isActive() || clip->isEmpty())
        return;
    const int count = clip->recordCount();
    // 51 clipboard lines ask first; 50 paste without asking.
    if (count > kPasteAskLines
        && MessageDlg(QStringLiteral("%1行ありますが、貼り付けていいですか？").arg(count), MsgDlgType::Information,
                      mbYesNo) != mrYes)
        return;
    try {
        m->checkBrowseMode();
    } catch (const EAbort &) {
        return;
    }
    // A line that may not be changed is not pushed down by lines put before it.
    if (!append && !m->isEmpty() && !m->eof() && m->IsReadOnlyRecord())
        return;
    // The clipboard's lines as values; lines copied in another book take this
    // book's codes of their names, and nothing is pasted when a category or
    // account is not here or the user does not want the new names.
    const TPasteTarget target = m_host.pasteTarget();
    // The clipboard's own layout and kind, which PlanPastedLine maps onto the target's columns.
    const TPasteSource source{clip->SyuSiIdo(), clip->CltLayoutKind};
    QList<QVariantHash> copied;
    // Books are compared by their database path.
    const bool otherBook = LineClipOrigin().book != m_host.book.data->MainDatabase.path();
    const QStringList usedFields = PastedCategoryFields(target, source);
    QStringList missing, newNames;
    for (int rec = 1; rec <= count; ++rec) {
        clip->setRecNo(rec);
        QVariantHash line;
        for (int i = 0; i < clip->fieldCount(); ++i)
            line.insert(clip->field(i)->fieldName(), clip->field(i)->value());
        // Fills missing with categories this book lacks and newNames with names it would have to
        // register.
        if (otherBook)
            FitLineToBook(line, LineClipOrigin(), openBookFinder(m_host.book), usedFields, missing, newNames);
        copied << line;
    }
    // An amount of more decimals than this book's currency holds (copied in
    // a book that holds them, or before the book's decimals were changed)
    // would be shown and added up rounded: nothing is pasted, and it is said.
    QStringList pastDecimals;
    for (const QVariantHash &line : std::as_const(copied)) {
        const QVariant amount = line.value(QStringLiteral("KINGAKU"));
        // Amounts that do not convert, or that fit the book's decimals, are passed over.
        if (!amount.canConvert<Currency>() || !IsPastBookDecimals(amount.value<Currency>()))
            continue;
        // As the line holds it: the book's own decimals would show it rounded.
        const Currency held = amount.value<Currency>();
        pastDecimals << held.toString(held.decimalsNeeded(), true);
    }
    // Every check runs before any line is touched, so each refusal leaves the lines unchanged.
    if (!pastDecimals.isEmpty()) {
        MessageDlg(QStringLiteral("次の金額は小数点以下の桁数が多すぎるので貼り付けられません。\r") +
                       pastDecimals.join(QStringLiteral("、")) + u'\r' + BookDecimalsRule(),
                   MsgDlgType::Error, mbOK);
        return;
    }
    if (!missing.isEmpty()) {
        MessageDlg(QStringLiteral("別の家計簿でコピーした明細です。次の費目・口座がこの家計簿にないので貼り付けられません。\r")
                       + missing.join(QStringLiteral("、")),
                   MsgDlgType::Error, mbOK);
        return;
    }
    if (!newNames.isEmpty()
        && MessageDlg(QStringLiteral("別の家計簿でコピーした明細です。次の名前はこの家計簿にないので、保存のときに新しく登録します。\r")
                          + newNames.join(QStringLiteral("、")) + QStringLiteral("\r貼り付けていいですか？"),
                      MsgDlgType::Confirmation, mbYesNo)
               != mrYes)
        return;
    const int savePoint = m->savePoint();
    // The paste appends when asked to, when there are no lines, or when the cursor is past the
    // last line; otherwise it inserts before the current line.
    const bool atEnd = append || m->isEmpty() || m->eof();
    {
        LineOperation op(*m_host.book.data, *m);
        try {
            for (int n = 0; n < count; ++n) {
                // Inserts run in reverse because each new line goes in before the one just
                // inserted: for clipboard A, B, C before line X, C goes in, then B, then A, giving
                // A, B, C, X.
                const QVariantHash &line = copied.at(atEnd ? n : count - 1 - n);
                const TPastePlan plan =
                    PlanPastedLine(target, source, line, [caches = m_host.book.caches](int code) { return numberOf(GetHimokuKind(*caches, code)); });
                // Field rules are off for every line, since the plan's values come ready.
                op.suspend();
                if (atEnd) {
                    // Moving to the last line before each append keeps the new lines in clipboard
                    // order at the end.
                    m->last();
                    m->append();
                } else {
                    m->insert();
                }
                for (const TPasteAssignment &a : plan.values) {
                    Field *f = m->findField(a.field);
                    if (!f)
                        continue;
                    f->setValue(a.value);
                    // Counterpart and own codes also go through SetAiteSelfCode after the plain
                    // assignment.
                    if (a.field == u"AiteCode" || a.field == u"SelfCode")
                        SetAiteSelfCode(*f, a.value);
                }
                // When the plan names a field for the amount rule, ApplyKariKasiGaku is applied to
                // it.
                if (!plan.amountRuleField.isEmpty())
                    if (Field *f = m->findField(plan.amountRuleField))
                        ApplyKariKasiGaku(*m_host.book.data, *f);
                m->post();
            }
        } catch (const EAbort &) {
            // A line the journal refused (a locked day): the user was told;
            // no part of the paste stays.
            rollBack(*m, savePoint, QString());
            m_host.totals();
            return;
        } catch (const std::exception &e) {
            rollBack(*m, savePoint, QString::fromUtf8(e.what()));
            m_host.totals();
            return;
        }
    }
    // Only a paste that went through completely becomes undoable.
    m->CltSavePoint = savePoint;
    // Optional; journalHost sets it to the page's after-scroll handling.
    if (m_host.afterPaste)
        m_host.afterPaste();
    m_host.totals();
    UpdateActions();
}

void TDeruLineMenu::ShiftColumn(bool up)
{
    TMeisaiGrid *grid = m_host.grid;
    TMeisaiClientDataSet *m = m_host.lines();
    const int column = grid->currentIndex().column();
    // Needs lines and a valid current column.
    if (!m || !m->isActive() || m->isEmpty() || column < 0 || column >= grid->columnCount())
        return;
    const TMyDBGridColumn c = grid->column(column);
    Field *field = m->findField(c.fieldName);
    if (c.readOnly || !field)
        return;
    QList<Field *> fields{field};
    // A name column carries its code field along, so the two stay paired on every line.
    if (Field *code = m->findField(nameCode(c.fieldName)))
        fields << code;
    try {
        m->checkBrowseMode();
    } catch (const EAbort &) {
        return;
    }
    // The shift covers the lines from the current one to the last.
    const int start = m->recNo();
    const int last = m->recordCount();
    // The old values of the lines the shift goes through: each line takes its
    // neighbour's value as it was, so nothing is lost on the way.
    QList<QVariantList> values;
    bool lockedLine = false, foreignLine = false;
    // Every line in that range is read once, both for its values and to find any locked or foreign
    // line.
    for (int rec = start; rec <= last; ++rec) {
        m->setRecNo(rec);
        QVariantList v;
        for (Field *f : std::as_const(fields))
            v << f->value();
        values << v;
        lockedLine = lockedLine || m->IsLockedRecord();
        foreignLine = foreignLine || m->IsForeignRecord();
    }
    // One locked or foreign line anywhere in the range stops the whole shift, and the cursor goes
    // back to where it started.
    if (lockedLine || foreignLine) {
        // A line that may not be changed stays as it is: the shift does not run.
        m->setRecNo(start);
        MessageDlg(lockedLine ? QString::fromUtf16(kLockedDateMessage)
                              : QStringLiteral("レシート、もしくは、クレジット入力されたデータは\r通常入力では変更できません。"),
                   MsgDlgType::Information, mbOK);
        return;
    }
    // One null per shifted field, written where a line is left without a value.
    const QVariantList empty(fields.size());
    auto write = [&](const QVariantList &v) {
        m->edit();
        for (int i = 0; i < fields.size(); ++i)
            fields[i]->setValue(v.value(i));
        m->post();
    };
    auto insertWith = [&](const QVariantList &v) {
        m->insert();
        for (int i = 0; i < fields.size(); ++i)
            fields[i]->setValue(v.value(i));
        m->post();
    };
    const int savePoint = m->savePoint();
    {
        LineOperation op(*m_host.book.data, *m);
        op.suspend();
        try {
            const int n = int(values.size());
            if (up) {
                for (int i = 0; i < n; ++i) {
                    m->setRecNo(start + i);
                    write(i + 1 < n ? values[i + 1] : empty);
                }
                const QVariantList moved = values[0];
                // An empty first value is dropped rather than moved.
                if (!isEmptyValue(*field, moved.value(0))) {
                    // From the first line there is no line above, so a new line at the top takes
                    // the value.
                    if (start == 1) {
                        m->first();
                        insertWith(moved);
                    } else {
                        m->setRecNo(start - 1);
                        // A line above with a value of its own, or one that may not be changed, is
                        // not overwritten.
                        const bool taken = !isEmptyValue(*field, field->value()) || m->IsReadOnlyRecord();
                        if (taken) {
                            m->setRecNo(start);
                            insertWith(moved);
                        } else {
                            write(moved);
                        }
                    }
                } else {
                    m->setRecNo(start);
                }
            } else {
                for (int i = 0; i < n; ++i) {
                    m->setRecNo(start + i);
                    write(i == 0 ? empty : values[i - 1]);
                }
                const QVariantList pushed = values[n - 1];
                if (!isEmptyValue(*field, pushed.value(0))) {
                    m->last();
                    m->append();
                    for (int i = 0; i < fields.size(); ++i)
                        fields[i]->setValue(pushed.value(i));
                    m->post();
                    // The cursor returns to the line the shift started from.
                    m->setRecNo(start);
                }
            }
        } catch (const EAbort &) {
            rollBack(*m, savePoint, QString());
            m_host.totals();
            return;
        } catch (const std::exception &e) {
            rollBack(*m, savePoint, QString::fromUtf8(e.what()));
            m_host.totals();
            return;
        }
    }
    // A finished shift becomes the one step that undo takes back.
    m->CltSavePoint = savePoint;
    m_host.totals();
    UpdateActions();
}

void TDeruLineMenu::UndoLineOperation()
{
    // With the editor open, only its text edit is undone.
    if (auto *editor = qobject_cast<QLineEdit *>(m_host.grid->inplaceEditor())) {
        editor->undo();
        return;
    }
    TMeisaiClientDataSet *m = m_host.lines();
    if (!m || !m->isActive() || m->CltSavePoint == -1)
        return;
    // The point is read first because ClearSavePoint drops it; afterwards undo is disabled until
    // the next line operation.
    const int point = m->CltSavePoint;
    if (m->isEditing())
        m->cancel();
    m->setSavePoint(point);
    m->ClearSavePoint();
    m_host.totals();
    UpdateActions();
}

void TDeruLineMenu::SelectAllLines()
{
    TMeisaiClientDataSet *m = m_host.lines();
    if (!m || !m->isActive() || m->isEmpty())
        return;
    // Selecting every line makes the cut, copy and delete actions act on all of them.
    m_host.grid->selectAll();
    UpdateActions();
}

/*
 * Ties a journal page's detail lines and slip header to its selector (the choice list or calendar
 * on the left) and to the column buttons on its tool bar. BuildColumnButtons makes one checkable
 * action per ColumnList record in an exclusive group; TolBtn1Click is the path that switches the
 * left stack between the monthly table, the slip list and the selector, recording the chosen
 * column in SelKind and SelRec. RefreshSelecter and ShowSelecterCalendar fill the selector from
 * the current line or slip; SelecterChoose writes a choice back into the lines or the slip row and
 * moves the cursor, and FocusBackFromChoice and TabToOrFromChoice move focus between grid, header
 * boxes and selector. SetUpChoiceWiring and AttachChoiceHooks install the focus, editor and
 * data-set hooks that call into all of this, so the page's panels must exist before either runs.
 */
#include "journal/DeruSelecterWiring.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QChildEvent>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>

#include "chooser/ChoicePanel.h"
#include "chooser/FormFukuHinmei.h"
#include "chooser/FrameSelecter.h"
#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "controls/MyCalendar.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/HimokuCache.h"
#include "engine/MasterCodes.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "journal/DeruOldValues.h"
#include "journal/FrameDeru.h"
#include "journal/MeisaiGrid.h"
#include "journal/ReceiptList.h"
#include "journal/SlipPanel.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

// Returns the position in columns(), hidden columns counted, of the first visible column whose
// field matches case-insensitively; an empty field or no match gives -1.
int visibleGridColumn(TMeisaiGrid *grid, const QString &field)
{
    if (field.isEmpty())
        return -1;
    const QList<TMyDBGridColumn> cols = grid->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].visible && cols[i].fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Gives -1 when no column is visible; callers compare it against visibleGridColumn's result.
int firstVisibleColumn(TMeisaiGrid *grid)
{
    const QList<TMyDBGridColumn> cols = grid->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].visible)
            return i;
    return -1;
}

} // namespace

const TBook &TDeruSelecterWiring::book() const
{
    return m_page.pageContext().book;
}

// Parented to the page, so it is deleted with the page whose reference it holds.
TDeruSelecterWiring::TDeruSelecterWiring(TFrameDeru &page)
    : QObject(&page)
    , m_page(page)
{
}

void TDeruSelecterWiring::BuildColumnButtons()
{
    QToolBar *bar = m_page.ToolBar1;
    // The old group is deleted together with the actions it owns, so columnButton and
    // columnButtonOf only ever see the new buttons.
    bar->clear();
    delete m_columnButtons; // with the previous buttons
    m_columnButtons = new QActionGroup(bar);
    m_columnButtons->setExclusive(true);
    for (const TToolBtnRec &rec : std::as_const(m_page.ColumnList)) {
        // None records get no button but stay in ColumnList, where PressColumnButtonByRec and
        // OpenGridColumn still search.
        if (rec.Kind == TSelectorKind::None)
            continue;
        auto *a = new QAction(rec.Caption, m_columnButtons);
        a->setCheckable(true);
        // The kind is stored as its number; columnButton and columnButtonOf read it back through
        // selectorKindOf.
        a->setData(numberOf(rec.Kind));
        // Two columns of one kind (the transfer slip's in and out accounts)
        // have a button each: the column's field tells them apart.
        a->setProperty("viewField", rec.ViewField);
        a->setProperty("slipField", rec.SlipField);
        // Both start checked, but the group is exclusive, so when both exist the later one in
        // ColumnList stays checked.
        if (rec.Kind == TSelectorKind::MonthTable || rec.Kind == TSelectorKind::SlipList)
            a->setChecked(true);
        // The record is captured by value: a click opens the column as it stood when the buttons
        // were built.
        connect(a, &QAction::triggered, this, [this, rec] { TolBtn1Click(rec, true); });
        bar->addAction(a);
    }
}

// With two buttons of one kind, this gives the first in bar order; columnButtonOf tells them
// apart.
QAction *TDeruSelecterWiring::columnButton(TSelectorKind kind) const
{
    if (!m_columnButtons)
        return nullptr;
    for (QAction *a : m_columnButtons->actions())
        if (selectorKindOf(a->data().toInt()) == kind)
            return a;
    return nullptr;
}

// Matches kind, SlipField and ViewField (case-insensitive) exactly; None never has a button.
QAction *TDeruSelecterWiring::columnButtonOf(const TToolBtnRec &rec) const
{
    if (!m_columnButtons || rec.Kind == TSelectorKind::None)
        return nullptr;
    for (QAction *a : m_columnButtons->actions())
        if (selectorKindOf(a->data().toInt()) == rec.Kind && a->property("slipField").toBool() == rec.SlipField
            && a->property("viewField").toString().compare(rec.ViewField, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}

// A null or unmatched record falls back to the first button and the first ColumnList record of
// that button's kind.
void TDeruSelecterWiring::PressColumnButtonByRec(const TToolBtnRec *rec)
{
    if (!m_columnButtons || m_columnButtons->actions().isEmpty())
        return;
    QAction *a = rec ? columnButtonOf(*rec) : nullptr;
    TToolBtnRec open;
    if (a) {
        open = *rec;
    } else {
        // No button of its own: the first button, the table or the slip list.
        a = m_columnButtons->actions().first();
        for (const TToolBtnRec &r : std::as_const(m_page.ColumnList))
            if (r.Kind == selectorKindOf(a->data().toInt())) {
                open = r;
                break;
            }
    }
    // A checked button means its view is already on the left, so nothing is reopened; fromGrid
    // keeps the grid's cell and the line's edit state as they are.
    if (a->isChecked() || open.Kind == TSelectorKind::None)
        return;
    TolBtn1Click(open, false, true);
}

// A negative column is no grid cell and is ignored; only line records (not slip fields) are
// matched to the column's field.
void TDeruSelecterWiring::OpenGridColumn(int column)
{
    if (column < 0)
        return;
    const QString field = m_page.MyDbGridMeisai->column(column).fieldName;
    const TToolBtnRec *rec = nullptr;
    for (const TToolBtnRec &r : std::as_const(m_page.ColumnList))
        if (!r.SlipField && !field.isEmpty() && r.ViewField.compare(field, Qt::CaseInsensitive) == 0) {
            rec = &r;
            break;
        }
    PressColumnButtonByRec(rec);
    // The cell's own text is what Alt filters the list by (ToggleSelecterAssist
    // reads it then): a click alone leaves the whole list to choose from.
    QWidget *focus = QApplication::focusWidget();
    // Focus returns to the grid only when it is elsewhere and the grid can take it.
    if (m_page.MyDbGridMeisai->isVisible() && m_page.MyDbGridMeisai->isEnabled() && focus != m_page.MyDbGridMeisai
        && !m_page.MyDbGridMeisai->isAncestorOf(focus))
        m_page.MyDbGridMeisai->setFocus();
}

void TDeruSelecterWiring::PressColumnButtonByKind(TSelectorKind kind)
{
    QAction *a = columnButton(kind);
    // trigger runs the button's triggered handler, which is TolBtn1Click with focus set; a hidden
    // or already checked button does nothing.
    if (a && a->isVisible() && !a->isChecked())
        a->trigger();
}

void TDeruSelecterWiring::SetSelecterColumn(const TToolBtnRec &rec)
{
    SelKind = rec.Kind;
    SelRec = rec;
    // With no EditField the column writes the same field it shows.
    if (SelRec.EditField.isEmpty())
        SelRec.EditField = rec.ViewField;
    m_page.FrSelecter->BvlLbTitle->setText(rec.Caption);
}

void TDeruSelecterWiring::TolBtn1Click(const TToolBtnRec &rec, bool focus, bool fromGrid)
{
    // The sub-item form is hidden before any view switches, so it never outlives its column.
    HideFormFukuHinmei(m_page.pageContext().owner);
    TMeisaiClientDataSet *m = m_page.meisai();
    // A cell of the line being typed keeps the line in edit: a new line
    // entered column by column is not posted half made. A new line nobody
    // has typed into stays the new line, for the choice to come: posted it
    // would be a line of defaults that the lines' print and export list.
    if (m && m->isEditing() && !fromGrid && (m->state() != DataSetState::Insert || m->modified()))
        m->post();
    // Checking it here keeps the tool bar in step when the click comes from the grid or from code;
    // the exclusive group unchecks the rest.
    if (QAction *a = columnButtonOf(rec))
        a->setChecked(true);
    // The table and the slip list return before SetSelecterColumn, so SelRec keeps the last
    // selector column while SelKind changes.
    if (rec.Kind == TSelectorKind::MonthTable) {
        m_page.FrSelecter->CloseList();
        SelKind = TSelectorKind::MonthTable;
        m_page.PnLeftStack->setCurrentWidget(m_page.Hyou);
        if (focus)
            m_page.Hyou->setFocus();
        return;
    }
    if (rec.Kind == TSelectorKind::SlipList) {
        m_page.FrSelecter->CloseList();
        SelKind = TSelectorKind::SlipList;
        m_page.PnLeftStack->setCurrentWidget(m_page.Slips->PnlReceipt);
        // The slip list takes the focus whatever the focus flag says, when its grid exists.
        if (m_page.Slips->ReceiptList->MyDbGridReceipt)
            m_page.Slips->ReceiptList->MyDbGridReceipt->setFocus();
        return;
    }
    SetSelecterColumn(rec);
    // Slip fields have no grid column, so they always take the non-grid branch below.
    const int col = rec.SlipField ? -1 : visibleGridColumn(m_page.MyDbGridMeisai, rec.ViewField);
    if (col >= 0 && fromGrid) {
        // From the grid the cell is already current; only the first-column flag is worked out.
        SelOnFirstColumn = col == firstVisibleColumn(m_page.MyDbGridMeisai);
    } else if (col >= 0) {
        // The line the data set stands on, the grid following it.
        const int row = m && m->isActive() && !m->isEmpty() ? m->recNo() - 1 : qMax(0, m_page.MyDbGridMeisai->currentIndex().row());
        const QModelIndex index = m_page.MyDbGridMeisai->dataModel()->index(row, col);
        if (index.isValid())
            m_page.MyDbGridMeisai->setCurrentIndex(index);
        // SelecterChoose reads this flag to turn a new-line choice into mode 5 and to decide
        // whether an auto choice moves down.
        SelOnFirstColumn = col == firstVisibleColumn(m_page.MyDbGridMeisai);
    } else {
        SelOnFirstColumn = false;
        // A slip column puts focus in its header box only when asked, visible and there: the card
        // box for cards, the date box for calendar kinds other than the pay date.
        if (m_page.Slips->SlipPanel && rec.Kind == TSelectorKind::CreditCard && m_page.Slips->SlipPanel->DBEditCredit->isVisible() && focus)
            m_page.Slips->SlipPanel->DBEditCredit->setFocus();
        else if (m_page.Slips->SlipPanel && isCalendarKind(rec.Kind) && rec.Kind != TSelectorKind::PayDate && m_page.Slips->SlipPanel->DBEditDate->isVisible() && focus)
            m_page.Slips->SlipPanel->DBEditDate->setFocus();
    }
    m_page.PnLeftStack->setCurrentWidget(m_page.FrSelecter);
    // The selector is filled after it is made current and before the add-choice box is told the
    // kind.
    RefreshSelecter();
    m_page.FrSelecter->PnlTuika->SetKind(numberOf(rec.Kind));
    // Grid columns focus the list; other line columns focus the calendar when shown, else the
    // list; slip columns keep whatever focus was given above.
    if (focus && col >= 0)
        m_page.FrSelecter->DBCtlGridSelecter->setFocus();
    else if (focus && !SelRec.SlipField)
        (m_page.FrSelecter->CalendarShown ? static_cast<QWidget *>(m_page.FrSelecter->MyCalendar)
                                   : static_cast<QWidget *>(m_page.FrSelecter->DBCtlGridSelecter))
            ->setFocus();
}

void TDeruSelecterWiring::ToggleSelecterAssist()
{
    // Only an attached page whose current kind has a list takes the filter.
    if (!m_page.Attached || !TFrameSelecter::KindHasList(numberOf(SelKind)))
        return;
    bool itemAssist = false;
    const QString text = GetSelecterText(itemAssist);
    m_page.FrSelecter->ToggleAssist(text, itemAssist);
}

QString TDeruSelecterWiring::GetSelecterText(bool &itemAssist) const
{
    itemAssist = false;
    TMeisaiClientDataSet *m = m_page.meisai();
    // A category cell with no category (null or at most 0) but a typed item name filters by that
    // trimmed name and sets itemAssist; every other case uses the current cell's text.
    if (SelKind == TSelectorKind::Category && m && m->isActive() && !m->isEmpty()) {
        const Field *category = m->findField(SelRec.EditField);
        const Field *item = m->findField(u"HinmeiName"_s);
        if (category && item && (category->isNull() || category->asInteger() <= 0)
            && !item->asString().trimmed().isEmpty()) {
            itemAssist = true;
            return item->asString().trimmed();
        }
    }
    return m_page.MyDbGridMeisai->currentCellText();
}

// Table mode lists by the page's CurCode; PayAccount by the line set's CltCreditCODE; other kinds
// by the current line's side field; -1 when none of these has a value.
int TDeruSelecterWiring::selecterListCode() const
{
    if (m_page.InputMode == TInputMode::Table)
        return m_page.CurCode;
    TMeisaiClientDataSet *m = m_page.meisai();
    if (SelKind == TSelectorKind::PayAccount)
        return m ? m->CltCreditCODE : -1;
    if (m && m->isActive() && !m->isEmpty())
        return int(m->fieldByName(m_page.sideField())->asInteger());
    return -1;
}

void TDeruSelecterWiring::RefreshSelecter()
{
    // The pending flag is cleared first, even when nothing is shown.
    m_page.SelecterRefreshPending = false;
    // Kinds ordered before SlipDate in TSelectorKind have no selector content.
    if (SelKind < TSelectorKind::SlipDate)
        return;
    if (isCalendarKind(SelKind)) {
        ShowSelecterCalendar();
        return;
    }
    // Codes show in the list exactly when the lines use code input.
    m_page.FrSelecter->ShowCodes = m_page.Lines->CodeInput;
    m_page.FrSelecter->ShowList(numberOf(SelKind), selecterListCode(), m_page.FrameKind, false);
}

void TDeruSelecterWiring::SelecterFollowLine()
{
    TMeisaiClientDataSet *m = m_page.meisai();
    // Nothing follows without an active line set, while controls are disabled, during a choice,
    // when the selector is not on top, or for a slip column, whose one value does not change per
    // line.
    if (!m || !m->isActive() || m->controlsDisabled() || m_page.FrSelecter->Choosing
        || m_page.PnLeftStack->currentWidget() != m_page.FrSelecter || SelRec.SlipField)
        return;
    if (m_page.FrSelecter->CalendarShown) {
        // A slip's lines may lie on different days of its month.
        if (m_page.InputMode == TInputMode::Bill || m_page.InputMode == TInputMode::Free || m_page.InputMode == TInputMode::Voucher)
            if (Field *f = m->findField(SelRec.EditField); f && !f->isNull())
                m_page.FrSelecter->ShowDate(f->asDate());
        return;
    }
    // A slip's lines each have their category: its items and shops. The list
    // is shown afresh only when the line's category differs from the shown one.
    const int code = selecterListCode();
    // ReceiptShop lists always compare against code 13; other lists against the line's code, so a
    // line of category 5 under a list of 7 refreshes and a line of 7 does not.
    if (TFrameSelecter::KindHasList(numberOf(SelKind)) && m_page.FrSelecter->ListCode != (SelKind == TSelectorKind::ReceiptShop ? 13 : code))
        RefreshSelecter();
}

void TDeruSelecterWiring::SelecterChoose(TFrameSelecter *sender, int code, Qt::KeyboardModifiers shift, int /*key*/,
                                bool allLines, int writeMode, const QDate &date, const QString &name)
{
    Q_UNUSED(sender);
    m_page.FrSelecter->PnlTuika->ShowChoice(code, name);
    // Browsing (閲覧) leaves the lines as they are; a slip's header box (its
    // card, account or shop) has one value and no lines to spare, so a click
    // on a choice fills it in every mode.
    const bool headerChoice = SelRec.SlipField && !isCalendarKind(SelKind);
    // Only a header choice gets past view mode; kinds before SlipDate never write.
    if ((writeMode == wmView && !headerChoice) || SelKind < TSelectorKind::SlipDate)
        return;
    TMeisaiClientDataSet *m = m_page.meisai();
    const bool slipField = SelRec.SlipField;
    // The slip's own fields (its date, shop, card) belong to the slip list's row.
    TMeisaiClientDataSet *slip = book().data ? book().data->ReceiptClt : nullptr;
    // These cases write one choice into every line: receipt shops; in bill mode another account
    // outside transfer pages, and a card on any page; vouchers in free mode.
    bool all = allLines;
    if (!all && !slipField) {
        if (m_page.InputMode == TInputMode::Receipt && (SelKind == TSelectorKind::Shop || SelKind == TSelectorKind::ReceiptShop))
            all = true;
        else if (m_page.InputMode == TInputMode::Bill && (SelKind == TSelectorKind::OtherAccount || SelKind == TSelectorKind::CreditCard) && m_page.FrameKind != TFrameKind::Transfer)
            all = true;
        else if (m_page.InputMode == TInputMode::Bill && SelKind == TSelectorKind::CreditCard)
            all = true;
        else if (m_page.InputMode == TInputMode::Free && SelKind == TSelectorKind::Voucher)
            all = true;
    }
    // No slip to write into: the user is offered one, named by the new-slip
    // button ("新規レシートを作りますか？"); the choice is then made in the
    // new slip.
    const bool noSlip = slipField ? !slip || !slip->isActive() || slip->isEmpty() : !m || !m->isActive();
    // A slip field needs an active, non-empty slip row; a line field needs an active line set;
    // table mode returns without asking.
    if (noSlip) {
        if (m_page.InputMode != TInputMode::Table
            && MessageDlg(m_page.Slips->SlipPanel->SpBtnNewReceipt->text() + u"を作りますか？"_s, MsgDlgType::Information, mbYesNo)
                   == mrYes)
            m_page.Slips->SlipPanel->SpBtnNewReceiptClick();
        return;
    }
    if (slipField) {
        Field *f = slip->findField(SelRec.EditField);
        if (!f)
            return;
        slip->edit();
        if (isCalendarKind(SelKind)) {
            // An invalid date cancels the open edit, leaving the slip row as it was.
            if (!date.isValid()) {
                slip->cancel();
                return;
            }
            f->setAsDate(date);
            slip->post();
            // Only the slip date also becomes the CltDate of the slip and line sets.
            if (SelKind == TSelectorKind::SlipDate && m) {
                slip->CltDate = date;
                m->CltDate = date;
            }
            // The slip's field is copied to its lines only after the slip row is posted.
            m_page.Slips->SlipPanel->CopySlipFieldToLines(*f);
            if (!shift.testFlag(Qt::ControlModifier))
                FocusBackFromChoice();
            return;
        }
        f->setAsInteger(code);
        // A separate string view field gets the chosen name, so code and name stay in step.
        if (Field *n = slip->findField(SelRec.ViewField); n && n != f && n->dataType() == FieldType::String)
            n->setAsString(name);
        slip->post();
        if (SelKind == TSelectorKind::ReceiptShop && m)
            m->CltShopCODE = code;
        m_page.Slips->SlipPanel->CopySlipFieldToLines(*f);
        if (!shift.testFlag(Qt::ControlModifier))
            FocusBackFromChoice();
        return;
    }
    Field *field = m->findField(SelRec.EditField);
    if (!field)
        return;
    // A shop chosen on a receipt's lines is also kept as the line set's CltShopCODE.
    if (m_page.InputMode == TInputMode::Receipt && (SelKind == TSelectorKind::Shop || SelKind == TSelectorKind::ReceiptShop))
        m->CltShopCODE = code;
    if (isCalendarKind(SelKind)) {
        if (!date.isValid())
            return;
        m->CltDate = date;
    }
    // Example: selector set to auto, caller asks for a new line on the first column: mode 5,
    // written as a new line and followed by GoToNextLine. Shift always forces a change; auto with
    // the line in edit also becomes a change.
    int mode = writeMode;
    const int radio = m_page.FrSelecter->WriteMode;
    if (radio == wmAuto && mode == wmNewLine && SelOnFirstColumn)
        mode = 5;
    if (shift.testFlag(Qt::ShiftModifier))
        mode = wmChange;
    if (radio == wmAuto && mode == wmAuto && m->isEditing())
        mode = wmChange;
    SetMeisaiFieldValue(book(), field, mode == 5 ? int(wmNewLine) : mode, SelOnFirstColumn, all, code,
                        m_page.Lines->UseQuantity, m_page.FrameKind != TFrameKind::Transfer, name, date, -1);
    if (!all)
        MoveAfterChoice(m_page.Lines->YokoMove ? writeMode : mode);
    m_page.CalcDetailTotals();
    if (!shift.testFlag(Qt::ControlModifier))
        FocusBackFromChoice();
    // Once the choice is written the list follows the line the cursor went
    // to (its category's items or shops), unless the left Ctrl key is still
    // held on the tiles to choose again from the same list.
    QTimer::singleShot(0, this, [this] {
        if (m_page.Attached)
            SelecterFollowLine();
    });
}

void TDeruSelecterWiring::MoveAfterChoice(int mode)
{
    TMeisaiClientDataSet *m = m_page.meisai();
    // Moves need an active, non-empty line set, and the open edit is posted first so the move
    // never carries an unsaved line.
    if (!m || !m->isActive() || m->isEmpty())
        return;
    if (m->isEditing())
        m->post();
    auto toRow = [this, m] {
        // The grid keeps its column and follows the data set's row, recNo being 1-based.
        const int col = qMax(0, m_page.MyDbGridMeisai->currentIndex().column());
        const QModelIndex index = m_page.MyDbGridMeisai->dataModel()->index(qMax(0, m->recNo() - 1), col);
        if (index.isValid())
            m_page.MyDbGridMeisai->setCurrentIndex(index);
    };
    if (m_page.Lines->YokoMove) {
        // Horizontal moving happens only for auto choices.
        if (mode != wmAuto)
            return;
        const QModelIndex cur = m_page.MyDbGridMeisai->currentIndex();
        // Example with 4 used columns: a choice in column 2 moves to column 3; one in column 3
        // goes to the next line at the first visible column.
        if (cur.isValid() && cur.column() < m_page.Lines->usedColumnCount() - 1) {
            m_page.MyDbGridMeisai->setCurrentIndex(cur.sibling(cur.row(), cur.column() + 1));
        } else {
            m_page.Lines->GoToNextLine();
            const QModelIndex now = m_page.MyDbGridMeisai->currentIndex();
            const int first = firstVisibleColumn(m_page.MyDbGridMeisai);
            if (now.isValid() && first >= 0)
                m_page.MyDbGridMeisai->setCurrentIndex(now.sibling(now.row(), first));
        }
        return;
    }
    switch (mode) {
    case wmAuto:
        // Auto moves down unless on the first column or the last line; a new-line choice moves
        // down unless on the last line; mode 5 goes to the next line; a change stays.
        if (!SelOnFirstColumn && m->recNo() < m->recordCount()) {
            m->next();
            toRow();
        }
        break;
    case wmNewLine:
        if (m->recNo() < m->recordCount()) {
            m->next();
            toRow();
        }
        break;
    case 5:
        m_page.Lines->GoToNextLine();
        break;
    default:
        break;
    }
}

// Returns whether focus moved. Slip column choices return to their header box; other choices
// return to the grid only when focus sits in the list, sub-item list, calendar, table or slip
// list.
bool TDeruSelecterWiring::FocusBackFromChoice()
{
    QWidget *focus = QApplication::focusWidget();
    TFormFukuHinmei *sub = ExistingFormFukuHinmei(m_page.pageContext().owner);
    const bool inList = focus && focus == m_page.FrSelecter->DBCtlGridSelecter;
    const bool inSubList = focus && sub && focus == sub->DBClGridFukuHinmei;
    const bool inCalendar = focus && focus == m_page.FrSelecter->MyCalendar;
    // A box takes focus only when it is there, visible and enabled.
    auto take = [](QWidget *box) {
        if (!box || !box->isVisible() || !box->isEnabled())
            return false;
        box->setFocus();
        return true;
    };
    if (SelRec.SlipField && m_page.Slips->SlipPanel && (inList || inSubList)) {
        if (SelKind == TSelectorKind::ReceiptShop)
            return take(m_page.Slips->SlipPanel->DBEditShop);
        if (SelKind == TSelectorKind::CreditCard)
            return take(m_page.Slips->SlipPanel->DBEditCredit);
        if (SelKind == TSelectorKind::PayAccount)
            return take(m_page.Slips->SlipPanel->DBEditPayKouza);
    }
    if (SelRec.SlipField && m_page.Slips->SlipPanel && inCalendar) {
        if (SelKind == TSelectorKind::SlipDate)
            return take(m_page.Slips->SlipPanel->DBEditDate);
        if (SelKind == TSelectorKind::PayDate)
            return take(m_page.Slips->SlipPanel->DBEditPayDate);
    }
    const bool inChoice = inList || inSubList || inCalendar || (focus && (focus == m_page.Hyou || m_page.Hyou->isAncestorOf(focus)))
                          || (focus && m_page.Slips->ReceiptList->isAncestorOf(focus));
    if (!inChoice)
        return false;
    if (m_page.MyDbGridMeisai->isVisible() && m_page.MyDbGridMeisai->isEnabled()) {
        m_page.MyDbGridMeisai->setFocus();
        return true;
    }
    return false;
}

// Returns whether focus moved; nothing happens without a focus widget or with the page detached.
bool TDeruSelecterWiring::TabToOrFromChoice()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !m_page.Attached)
        return false;
    auto take = [](QWidget *w) {
        if (!w || !w->isVisible() || !w->isEnabled())
            return false;
        w->setFocus(Qt::TabFocusReason);
        return true;
    };
    if (focus == m_page.MyDbGridMeisai || m_page.MyDbGridMeisai->isAncestorOf(focus)) {
        // The open cell editor is posted first so its typed text is not lost when focus leaves the
        // grid.
        if (m_page.MyDbGridMeisai->editorMode())
            m_page.MyDbGridMeisai->postEditor();
        // From the grid, focus goes to the first usable of list, calendar, slip list and table, in
        // that order.
        return take(m_page.FrSelecter->DBCtlGridSelecter) || take(m_page.FrSelecter->MyCalendar)
               || take(m_page.Slips->ReceiptList->MyDbGridReceipt) || take(m_page.Hyou);
    }
    // The date boxes tab to the calendar and the shop, card and pay account boxes to the list;
    // when that fails, or from anywhere else, FocusBackFromChoice decides.
    if (m_page.Slips->SlipPanel && (focus == m_page.Slips->SlipPanel->DBEditDate || focus == m_page.Slips->SlipPanel->DBEditPayDate)) {
        if (take(m_page.FrSelecter->MyCalendar))
            return true;
    } else if (m_page.Slips->SlipPanel
               && (focus == m_page.Slips->SlipPanel->DBEditShop || focus == m_page.Slips->SlipPanel->DBEditCredit
                   || focus == m_page.Slips->SlipPanel->DBEditPayKouza)) {
        if (take(m_page.FrSelecter->DBCtlGridSelecter))
            return true;
    }
    return FocusBackFromChoice();
}

void TDeruSelecterWiring::AttachChoiceHooks(TMeisaiHooks &lineHooks, TMeisaiHooks &slipHooks)
{
    TMeisaiClientDataSet *m = m_page.meisai();
    // Without a line set no hook is installed, the selector's two date callbacks included.
    if (!m)
        return;
    // The typed filter serves the line it was typed for: any move (and every save) ends it.
    lineHooks.OnUncheckAssist = [this] { m_page.FrSelecter->SetAssist(false); };
    lineHooks.OnFieldChange = [this, m](Field &field) {
        // A new line's defaults are not values the user entered.
        if (m->BusyState() != TBusyState::NewLineDefaults)
            m_page.OldValues->LastEntered.FieldChanged(field);
    };
    // A card or payment account typed into the slip header is taken as if it
    // had been chosen in its column, which writes it to the lines.
    slipHooks.OnChooseCode = [this](Field &field, int code) {
        field.setAsInteger(code);
        // When the header box is the selector's current slip column the code goes through the
        // selector's choice; any other box is copied straight to the lines.
        if (SelRec.SlipField && SelRec.EditField.compare(field.fieldName(), Qt::CaseInsensitive) == 0)
            m_page.FrSelecter->ChooseCode(code, HimokuCodeToName(*book().data, code), QDate());
        else
            m_page.Slips->SlipPanel->CopySlipFieldToLines(field);
    };
    m_page.FrSelecter->OnCalcDateRange = [this](int year, int month, int &simeBi, QDate &start, QDate &end) {
        int code = -1;
        // The slip date, and line dates outside bill mode, close by the page's PeriodCode; line
        // dates in bill mode by the slip's card; other kinds leave the outputs untouched.
        if (SelKind == TSelectorKind::SlipDate || ((SelKind == TSelectorKind::SlipLineDate || SelKind == TSelectorKind::SlipLineDateTwin) && m_page.InputMode != TInputMode::Bill))
            code = m_page.PeriodCode;
        else if ((SelKind == TSelectorKind::SlipLineDate || SelKind == TSelectorKind::SlipLineDateTwin) && m_page.InputMode == TInputMode::Bill && book().data && book().data->ReceiptClt)
            code = book().data->ReceiptClt->CltCreditCODE;
        if (code < 0 || !book().data)
            return;
        int day = 0, shift = 0;
        const TProgramValues &values = *book().values;
        GetHimokuSimePeriod(*book().caches, book().db(), code, year, month, values.CurSimeTuki,
                            values.CurShiftNendo, day, shift, start, end);
        // Only the slip date's range is stored on the calendar.
        if (SelKind == TSelectorKind::SlipDate) {
            m_page.FrSelecter->MyCalendar->SimeStartDate = start;
            m_page.FrSelecter->MyCalendar->SimeEndDate = end;
        }
        // A negative closing day leaves simeBi as the caller passed it.
        if (day >= 0)
            simeBi = day;
    };
    m_page.FrSelecter->OnCalcDateGetudo = [this](const QDate &date, int &year, int &month, int &simeBi, QDate &start,
                                          QDate &end) {
        TBookData *data = book().data;
        // The pay date and a book with no data leave the outputs untouched; otherwise the code may
        // stay -1 and is still passed on.
        if (!data || SelKind == TSelectorKind::PayDate)
            return;
        int code = -1;
        if (SelKind == TSelectorKind::SlipDate || ((SelKind == TSelectorKind::SlipLineDate || SelKind == TSelectorKind::SlipLineDateTwin) && m_page.InputMode != TInputMode::Bill))
            code = m_page.PeriodCode;
        else if ((SelKind == TSelectorKind::SlipLineDate || SelKind == TSelectorKind::SlipLineDateTwin) && m_page.InputMode == TInputMode::Bill && data->ReceiptClt)
            code = data->ReceiptClt->CltCreditCODE;
        int day = 0, shift = 0, days = 0;
        const TProgramValues &values = *book().values;
        FindHimokuSimeMonth(*book().caches, book().db(), code, values.CurSimeTuki, values.CurShiftNendo, date,
                            year, month, day, shift, days, start, end);
        // A negative closing day becomes 0.
        simeBi = day < 0 ? 0 : day;
    };
}

void TDeruSelecterWiring::ShowSelecterCalendar()
{
    // The date the column holds now: the slip's (its date or payment day) or the line's.
    QDate date;
    // The date stays invalid when the slip row or line is missing or its field is null.
    if (SelRec.SlipField) {
        TMeisaiClientDataSet *slip = book().data ? book().data->ReceiptClt : nullptr;
        if (slip && slip->isActive() && !slip->isEmpty())
            if (Field *f = slip->findField(SelRec.EditField); f && !f->isNull())
                date = f->asDate();
    } else if (TMeisaiClientDataSet *m = m_page.meisai(); m && m->isActive() && !m->isEmpty()) {
        if (Field *f = m->findField(SelRec.EditField); f && !f->isNull())
            date = f->asDate();
    }
    int year = m_page.Navigator->ShownYear, month = m_page.Navigator->ShownMonth;
    // The pay date opens on its own month, else the period's last day, else today; for example a
    // pay date a month past the period shows that month, not the shown one.
    if (SelKind == TSelectorKind::PayDate) {
        const QDate shown =
            date.isValid() ? date : (m_page.Navigator->PeriodEnd.isValid() ? m_page.Navigator->PeriodEnd : QDate::currentDate());
        year = shown.year();
        month = shown.month();
    }
    const TProgramValues &values = *book().values;
    m_page.FrSelecter->ShowCalendar(numberOf(SelKind), year, month, values.CurSimeTuki, values.CurShiftNendo, m_page.Navigator->SimeBi, m_page.Navigator->SimeShift,
                             m_page.Navigator->PeriodStart, m_page.Navigator->PeriodEnd, date);
}

namespace {

// Calls back when a watched box takes the focus.
class FocusInWatch : public QObject
{
public:
    FocusInWatch(QObject *parent, std::function<void(QObject *)> onFocusIn)
        : QObject(parent), m_onFocusIn(std::move(onFocusIn))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returns false so the focus event still reaches the box.
        if (event->type() == QEvent::FocusIn)
            m_onFocusIn(watched);
        return false;
    }

private:
    std::function<void(QObject *)> m_onFocusIn;
};

// Calls back for every child made ready in a watched widget.
class ChildAddedWatch : public QObject
{
public:
    ChildAddedWatch(QObject *parent, std::function<void(QObject *)> onChild)
        : QObject(parent), m_onChild(std::move(onChild))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Polished, not added: when added the child is not yet of its own class.
        if (event->type() == QEvent::ChildPolished)
            m_onChild(static_cast<QChildEvent *>(event)->child());
        // Returns false so the child's events go on as usual.
        return false;
    }

private:
    std::function<void(QObject *)> m_onChild;
};

} // namespace

void TDeruSelecterWiring::PressColumnButtonByField(const QString &field, bool slipField)
{
    const TToolBtnRec *found = nullptr;
    // Only list kinds match, and only on the side (slip or line) asked for; an empty field matches
    // nothing.
    for (const TToolBtnRec &rec : std::as_const(m_page.ColumnList))
        if (isChoiceListKind(rec.Kind) && rec.SlipField == slipField && !field.isEmpty()
            && rec.ViewField.compare(field, Qt::CaseInsensitive) == 0) {
            found = &rec;
            break;
        }
    // A box without a column of its own leaves the left side as it is: the
    // table or slip list would take the focus from the box being entered.
    if (!found)
        return;
    QAction *a = columnButtonOf(*found);
    // A checked button means the column is already open.
    if (!a || a->isChecked())
        return;
    const TToolBtnRec rec = *found;
    // Focus stays in the box being entered.
    TolBtn1Click(rec, false);
}

void TDeruSelecterWiring::SetUpChoiceWiring()
{
    connect(m_page.Slips->SlipPanel, &TSlipPanel::newSlipStarted, this, [this] {
        // A new slip opens its first column: receipts their date, bills the account on income
        // pages and the card elsewhere, free slips the line date; other modes nothing.
        TSelectorKind kind = TSelectorKind::None;
        if (m_page.InputMode == TInputMode::Receipt)
            kind = TSelectorKind::SlipDate;
        else if (m_page.InputMode == TInputMode::Bill)
            kind = m_page.FrameKind == TFrameKind::Income ? TSelectorKind::Account : TSelectorKind::CreditCard;
        else if (m_page.InputMode == TInputMode::Free)
            kind = TSelectorKind::SlipLineDate;
        if (kind != TSelectorKind::None)
            PressColumnButtonByKind(kind);
    });
    auto *watch = new FocusInWatch(this, [this](QObject *box) {
        // Focus entering a header box opens its column, by the field name set on it below; table
        // mode has no header boxes to follow.
        if (m_page.Attached && m_page.InputMode != TInputMode::Table)
            if (auto *edit = qobject_cast<TSlipFieldEdit *>(box))
                PressColumnButtonByField(edit->property("slipField").toString(), true);
    });
    // Text typed into a cell of the selector's column narrows its list and
    // stands ready in the add-choice box.
    auto *editors = new ChildAddedWatch(this, [this](QObject *child) {
        auto *editor = qobject_cast<QLineEdit *>(child);
        // The property marks an editor already connected, so a polished-again editor never gets a
        // second connection.
        if (!editor || editor->property("feedsSelecter").toBool())
            return;
        editor->setProperty("feedsSelecter", true);
        connect(editor, &QLineEdit::textEdited, this, [this](const QString &text) {
            const int col = m_page.MyDbGridMeisai->currentIndex().column();
            // Text feeds the selector only when attached, the kind has a list, the column is a
            // line column and the edited cell is that column's; blank text is ignored.
            if (!m_page.Attached || !TFrameSelecter::KindHasList(numberOf(SelKind)) || SelRec.SlipField || col < 0
                || m_page.MyDbGridMeisai->column(col).fieldName.compare(SelRec.ViewField, Qt::CaseInsensitive) != 0
                || text.trimmed().isEmpty())
                return;
            m_page.FrSelecter->SetAssistText(text.trimmed());
            m_page.FrSelecter->PnlTuika->EditTuika->setText(text.trimmed());
        });
    });
    // Cell editors are made as children of the grid's viewport, so the viewport is what is
    // watched.
    m_page.MyDbGridMeisai->viewport()->installEventFilter(editors);
    const std::pair<TSlipFieldEdit *, const char *> boxes[] = {{m_page.Slips->SlipPanel->DBEditDate, "RecDate"},
                                                               {m_page.Slips->SlipPanel->DBEditShop, "ShopName"},
                                                               {m_page.Slips->SlipPanel->DBEditCredit, "CreditCode"},
                                                               {m_page.Slips->SlipPanel->DBEditPayDate, "PayDate"},
                                                               {m_page.Slips->SlipPanel->DBEditPayKouza, "PayKouza"}};
    // Missing boxes are skipped; each one gets the field name its column is matched by.
    for (const auto &[box, field] : boxes) {
        if (!box)
            continue;
        box->setProperty("slipField", QString::fromLatin1(field));
        box->installEventFilter(watch);
        // A date typed into the header shows on the calendar of its column.
        connect(box, &TSlipFieldEdit::committed, this, [this](Field *f) {
            // Refreshes only when the committed field is the current slip calendar column and the
            // calendar is showing.
            if (m_page.Attached && f && isCalendarKind(SelKind) && SelRec.SlipField && m_page.FrSelecter->CalendarShown
                && SelRec.EditField.compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                RefreshSelecter();
        });
    }
}

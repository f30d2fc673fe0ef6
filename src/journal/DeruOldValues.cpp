/*
 * Writes remembered column values (kept by LastEntered) into the page's detail lines when a
 * section of the header over the detail grid is clicked. A left click reaches
 * HdCtrOldValueMouseDown, which either writes into every eligible line or hands one line to
 * ApplyOldValue by the selector's write mode, then recomputes the detail totals. ApplyOldValue
 * chooses between appending a new line and editing the current one (EditLineIfAllowed guards
 * edits), writes and posts the value, then moves the cursor. While any value is written,
 * LastEntered.Suspended is held true by a small scope guard that clears it on every exit,
 * exceptions included.
 */
#include "journal/DeruOldValues.h"

#include <QBoxLayout>

#include "chooser/FrameSelecter.h"
#include "engine/BookData.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "journal/DeruSelecterWiring.h"
#include "journal/FrameDeru.h"

#include "journal/MeisaiGrid.h"
#include "journal/OldValueHeader.h"
#include "platform/db/Field.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

TDeruOldValues::TDeruOldValues(TFrameDeru &page)
    : QObject(&page)
    , m_page(page)
{
}

void TDeruOldValues::SetUpOldValueHeader()
{
    // The header takes the grid's index in the panel's box layout, so it sits directly above the
    // grid; if the grid is not found (index -1) it goes first. A panel whose layout is not a
    // QBoxLayout gets the header without a place in a layout.
    HdCtrOldValue = new TOldValueHeader(m_page.PnlMeisai);
    if (auto *box = qobject_cast<QBoxLayout *>(m_page.PnlMeisai->layout())) {
        const int at = box->indexOf(m_page.MyDbGridMeisai);
        box->insertWidget(at < 0 ? 0 : at, HdCtrOldValue);
    }
    HdCtrOldValue->onSectionPressed = [this](int section, Qt::MouseButton button, const QPoint &pos) {
        if (button == Qt::LeftButton)
            HdCtrOldValueMouseDown(section, pos);
    };
}

void TDeruOldValues::HdCtrOldValueMouseDown(int section, const QPoint &pos)
{
    // In view mode the click only shows a hint at the click position; nothing is written.
    if (m_page.FrSelecter->WriteMode == wmView) {
        m_page.m_context.navigator->showItemHint(HdCtrOldValue, pos.x(), pos.y(), u"* 閲覧モードです *"_s);
        return;
    }
    TMeisaiClientDataSet *m = m_page.meisai();
    // Sections with no mapped column (ColumnOfSection below 0) do nothing, so the guard below is
    // only set when a write will be tried.
    if (!m || !m->isActive() || LastEntered.ColumnOfSection(section) < 0)
        return;
    LastEntered.Suspended = true;
    struct Resume
    {
        TLastEnteredValues &d;
        ~Resume() { d.Suspended = false; }
    } resume{LastEntered};
    // With the all-lines toggle down, the value goes into every eligible line and the toggle is
    // released, so the next click is a single-line write again.
    if (m_page.FrSelecter->AllLinesDown()) {
        ApplyOldValueToAllLines(section);
        m_page.FrSelecter->SetAllLines(false);
    } else {
        ApplyOldValue(section, m_page.FrSelecter->WriteMode);
    }
    m_page.CalcDetailTotals();
}

bool TDeruOldValues::EditLineIfAllowed()
{
    TMeisaiClientDataSet *m = m_page.meisai();
    if (!m || !m->isActive())
        return false;
    // Only in table input mode, and only on a non-empty set, are lines whose STYLE is a receipt,
    // bill or voucher mode refused, with a message.
    if (m_page.InputMode == TInputMode::Table && !m->isEmpty()) {
        const TInputMode style = inputModeOf(int(m->fieldByName(u"STYLE"_s)->asInteger()));
        if (style == TInputMode::Receipt || style == TInputMode::Bill || style == TInputMode::Voucher) {
            MessageDlg(u"レシート、もしくは、クレジット入力されたデータは\r通常入力では変更できません。"_s,
                       MsgDlgType::Information, mbOK);
            return false;
        }
    }
    // Locked lines and other pages' lines take no value either (the lock's own message).
    if (m->isEmpty()) {
        // An empty set has no current line to edit, so a new line is appended and counts as
        // allowed.
        AppendMeisaiLine(m_page.pageContext().book.data, *m);
        return true;
    }
    if (!CanEditMeisaiLine(m_page.pageContext().book.data->Windows(), *m, nullptr, QDate()))
        return false;
    m->edit();
    return true;
}

void TDeruOldValues::ApplyOldValue(int section, int mode)
{
    TMeisaiClientDataSet *m = m_page.meisai();
    if (!m || !m->isActive())
        return;
    const int column = LastEntered.ColumnOfSection(section);
    if (column < 0)
        return;
    // The first column visible both in the column definition and in the view; -1 when there is
    // none, and then no section counts as being on the first column.
    int first = -1;
    for (int i = 0; i < m_page.MyDbGridMeisai->columnCount(); ++i)
        if (m_page.MyDbGridMeisai->column(i).visible && !m_page.MyDbGridMeisai->isColumnHidden(i)) {
            first = i;
            break;
        }
    const bool onFirst = column == first;
    // For example, wmAuto on the first visible column appends a new line, on any other column
    // edits the current one; wmAdd always appends; wmChange and wmNewLine edit; any other mode
    // writes nothing.
    switch (mode) {
    case wmAuto:
        if (onFirst)
            AppendMeisaiLine(m_page.pageContext().book.data, *m);
        else if (!EditLineIfAllowed())
            return;
        break;
    case wmAdd:
        AppendMeisaiLine(m_page.pageContext().book.data, *m);
        break;
    case wmChange:
    case wmNewLine:
        if (!EditLineIfAllowed())
            return;
        break;
    default:
        return;
    }
    // Write and post go together: if either throws, a line still in edit state is cancelled so the
    // set is not left half-edited, and the exception is passed on.
    try {
        LastEntered.ApplyValue(section);
        if (m->isEditing())
            m->post();
    } catch (...) {
        if (m->isEditing())
            m->cancel();
        throw;
    }
    // After an edit in wmAuto or in wmNewLine the cursor moves as after a new-line choice; the
    // other branch steps to the next line.
    if ((mode == wmAuto && !onFirst) || mode == wmNewLine)
        m_page.Choice->MoveAfterChoice(wmNewLine);
    else if (mode == 5)
        m_page.Lines->GoToNextLine();
}

void TDeruOldValues::ApplyOldValueToAllLines(int section)
{
    TMeisaiClientDataSet *m = m_page.meisai();
    if (!m || !m->isActive() || m->isEmpty())
        return;
    // A pending edit is posted first, so the bookmark and the loop start from saved data.
    if (m->isEditing())
        m->post();
    const Bookmark mark = m->bookmark();
    WaitCursor wait;
    m->disableControls();
    TBookData *data = m_page.pageContext().book.data;
    data->BulkEditing = true;
    // The guard undoes the bulk state on any exit, including an exception mid-loop: BulkEditing
    // cleared, cursor back at the bookmark, controls enabled again.
    struct Back
    {
        TBookData *data;
        TMeisaiClientDataSet *m;
        Bookmark mark;
        ~Back()
        {
            data->BulkEditing = false;
            m->gotoBookmark(mark);
            m->enableControls();
        }
    } back{data, m, mark};
    for (m->first(); !m->eof(); m->next()) {
        // Only the page's own lines that may still change.
        if (m->IsReadOnlyRecord() || inputModeOf(int(m->fieldByName(u"STYLE"_s)->asInteger())) != m->DataStyle()
            || frameKindOf(int(m->fieldByName(u"ORIGIN"_s)->asInteger())) != m->Origin())
            continue;
        // Each line is edited, written and posted on its own, so lines before a failure keep their
        // new values.
        m->edit();
        LastEntered.ApplyValue(section);
        m->post();
    }
}

void TDeruOldValues::ApplyOldValueToCurrentColumn()
{
    const int column = m_page.MyDbGridMeisai->currentIndex().column();
    // Section 0 is skipped; the first section mapped to the current grid column is applied in mode
    // 3. When no section maps to it, nothing happens.
    for (int s = 1; s < HdCtrOldValue->count(); ++s)
        if (LastEntered.ColumnOfSection(s) == column) {
            LastEntered.Suspended = true;
            struct Resume
            {
                TLastEnteredValues &d;
                ~Resume() { d.Suspended = false; }
            } resume{LastEntered};
            ApplyOldValue(s, 3);
            m_page.CalcDetailTotals();
            return;
        }
}

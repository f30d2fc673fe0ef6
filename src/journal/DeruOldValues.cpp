// The journal page's previous-value header: the value last entered in each
// column, shown over it, written into a line with one click.

#include <QBoxLayout>

#include "chooser/FrameSelecter.h"
#include "engine/DatMod.h"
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

void TFrameDeru::SetUpOldValueHeader()
{
    HdCtrOldValue = new TOldValueHeader(PnlMeisai);
    if (auto *box = qobject_cast<QBoxLayout *>(PnlMeisai->layout())) {
        const int at = box->indexOf(MyDbGridMeisai);
        box->insertWidget(at < 0 ? 0 : at, HdCtrOldValue);
    }
    HdCtrOldValue->onSectionPressed = [this](int section, Qt::MouseButton button, const QPoint &pos) {
        if (button == Qt::LeftButton)
            HdCtrOldValueMouseDown(section, pos);
    };
}

void TFrameDeru::HdCtrOldValueMouseDown(int section, const QPoint &pos)
{
    if (FrSelecter->WriteMode == wmView) {
        m_context.navigator->showItemHint(HdCtrOldValue, pos.x(), pos.y(), u"* 閲覧モードです *"_s);
        return;
    }
    TMeisaiClientDataSet *m = meisai();
    if (!m || !m->isActive() || OldData.ColumnOfSection(section) < 0)
        return;
    OldData.Suspended = true;
    struct Resume
    {
        TOldDataClass &d;
        ~Resume() { d.Suspended = false; }
    } resume{OldData};
    if (FrSelecter->AllLinesDown()) {
        ApplyOldValueToAllLines(section);
        FrSelecter->SetAllLines(false);
    } else {
        ApplyOldValue(section, FrSelecter->WriteMode);
    }
    CalcDetailTotals();
}

bool TFrameDeru::EditLineIfAllowed()
{
    TMeisaiClientDataSet *m = meisai();
    if (!m || !m->isActive())
        return false;
    if (InputMode == TInputMode::Table && !m->isEmpty()) {
        const TInputMode style = inputModeOf(int(m->fieldByName(u"STYLE"_s)->asInteger()));
        if (style == TInputMode::Receipt || style == TInputMode::Bill || style == TInputMode::Voucher) {
            MessageDlg(u"レシート、もしくは、クレジット入力されたデータは\r通常入力では変更できません。"_s,
                       MsgDlgType::Information, mbOK);
            return false;
        }
    }
    // Locked lines and other pages' lines take no value either (the lock's own message).
    if (m->isEmpty()) {
        AppendMeisaiLine(*m);
        return true;
    }
    if (!CanEditMeisaiLine(*m, nullptr, QDate()))
        return false;
    m->edit();
    return true;
}

void TFrameDeru::ApplyOldValue(int section, int mode)
{
    TMeisaiClientDataSet *m = meisai();
    if (!m || !m->isActive())
        return;
    const int column = OldData.ColumnOfSection(section);
    if (column < 0)
        return;
    int first = -1;
    for (int i = 0; i < MyDbGridMeisai->columnCount(); ++i)
        if (MyDbGridMeisai->column(i).visible && !MyDbGridMeisai->isColumnHidden(i)) {
            first = i;
            break;
        }
    const bool onFirst = column == first;
    switch (mode) {
    case wmAuto:
        if (onFirst)
            AppendMeisaiLine(*m);
        else if (!EditLineIfAllowed())
            return;
        break;
    case wmAdd:
        AppendMeisaiLine(*m);
        break;
    case wmChange:
    case wmNewLine:
        if (!EditLineIfAllowed())
            return;
        break;
    default:
        return;
    }
    try {
        OldData.ApplyValue(section);
        if (m->isEditing())
            m->post();
    } catch (...) {
        if (m->isEditing())
            m->cancel();
        throw;
    }
    if ((mode == wmAuto && !onFirst) || mode == wmNewLine)
        Choice->MoveAfterChoice(wmNewLine);
    else if (mode == 5)
        GoToNextLine();
}

void TFrameDeru::ApplyOldValueToAllLines(int section)
{
    TMeisaiClientDataSet *m = meisai();
    if (!m || !m->isActive() || m->isEmpty())
        return;
    if (m->isEditing())
        m->post();
    const Bookmark mark = m->bookmark();
    WaitCursor wait;
    m->disableControls();
    DatMod->BulkEditing = true;
    struct Back
    {
        TMeisaiClientDataSet *m;
        Bookmark mark;
        ~Back()
        {
            DatMod->BulkEditing = false;
            m->gotoBookmark(mark);
            m->enableControls();
        }
    } back{m, mark};
    for (m->first(); !m->eof(); m->next()) {
        // Only the page's own lines that may still change.
        if (m->IsReadOnlyRecord() || inputModeOf(int(m->fieldByName(u"STYLE"_s)->asInteger())) != m->DataStyle()
            || frameKindOf(int(m->fieldByName(u"ORIGIN"_s)->asInteger())) != m->Origin())
            continue;
        m->edit();
        OldData.ApplyValue(section);
        m->post();
    }
}

void TFrameDeru::ApplyOldValueToCurrentColumn()
{
    const int column = MyDbGridMeisai->currentIndex().column();
    for (int s = 1; s < HdCtrOldValue->count(); ++s)
        if (OldData.ColumnOfSection(s) == column) {
            OldData.Suspended = true;
            struct Resume
            {
                TOldDataClass &d;
                ~Resume() { d.Suspended = false; }
            } resume{OldData};
            ApplyOldValue(s, 3);
            CalcDetailTotals();
            return;
        }
}

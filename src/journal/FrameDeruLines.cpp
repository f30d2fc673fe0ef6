#include "journal/FrameDeru.h"

#include <QKeyEvent>
#include <QLabel>

#include "controls/CurrencyGrid.h"
#include "engine/DatModEvents.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "engine/Utils.h"
#include "journal/DeruDetailTotals.h"
#include "journal/DeruLineActions.h"
#include "journal/DeruSelecterWiring.h"
#include "journal/MeisaiGrid.h"
#include "journal/SlipPanel.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"

// The detail lines of a journal page: their totals, the guard of the current
// line, the actions' state and the moves of the cursor through the grid.

void TFrameDeru::CalcDetailTotals()
{
    SelectionTotalPending = false;
    TMeisaiClientDataSet *m = meisai();
    if (!m || !m->isActive())
        return;
    if (InputMode != TInputMode::Table) {
        Slips->SlipPanel->CalcDetailTotals();
        Actions->Update();
        return;
    }
    if (MyDbGridMeisai->getMultiSelectMode() && MyDbGridMeisai->selectedCount() > 0) {
        Totals->ShowSelectionSum(Slips->SlipPanel->SumSelectedLines().Kingaku);
        return;
    }
    if (FrameKind == TFrameKind::Transfer) {
        // An account's cell has money in and out: the page recounts its table.
        RefillTableFromMeisai();
        Actions->Update();
        return;
    }
    Field *amount = m->findField(QStringLiteral("KINGAKU"));
    Field *side = m->findField(sideField());
    Field *day = m->findField(QStringLiteral("RECDATE"));
    Field *reserved = m->findField(QStringLiteral("RESERVED"));
    Field *style = m->findField(QStringLiteral("STYLE"));
    Field *item = m->findField(QStringLiteral("HinmeiName"));
    if (!amount || !side || !day)
        return;
    // Only the lines that the cell stands for: the shown day and category.
    Currency sum, tax;
    QVector<QVariant> values;
    for (int rec = 1; rec <= m->recordCount(); ++rec) {
        if (!m->fetchRecord(rec, values))
            continue;
        DataSet::RecordScope scope(*m, &values);
        if (side->isNull() || side->asInteger() != CurCode || day->asDate() != CurDate)
            continue;
        if (!m_context.book.values->IncludeReservedFlag && reserved && !reserved->isNull() && reserved->asBoolean())
            continue;
        sum += amount->asCurrency();
        const int s = style && !style->isNull() ? int(style->asInteger()) : 1;
        if (item && TSlipPanel::IsTaxLine(item->asString(), s, true))
            tax += amount->asCurrency();
    }
    Totals->ShowLinesSum(sum, tax, FrameKind == TFrameKind::Expense);
    const int col = MonthTable->columnOfDate(CurDate);
    const int row = MonthTable->rowOfCode(CurCode);
    if (col >= 0 && row >= 0 && Hyou->getValue(col, row) != sum) {
        Hyou->setValue(col, row, sum);
        TableTotalsPending = true;
        scheduleIdleWork();
    }
    Actions->Update();
}

void TFrameDeru::meisaiAfterScroll()
{
    TMeisaiClientDataSet *m = meisai();
    if (!m)
        return;
    ++m_afterScrollRuns;
    MyDbGridMeisai->setReadOnly(m->isActive() && m->IsReadOnlyRecord());
    Actions->Update();
    if (Attached)
        Choice->SelecterFollowLine();
}


// The moves of the cursor are the detail grid's; the page passes them on.







/*
 * Keeps the page's period and monthly table in step with the navigator. Table-mode moves never
 * load a cell directly: each handler sets the date or category control and raises CellLoadPending,
 * and scheduleIdleWork does the load later, so a burst of moves costs one load. Slip-mode month
 * changes all go through ChangeSlipMonth, which checks the month and saves before switching.
 * RebuildTable calls the virtual fill steps in a fixed order, so a page can replace its rows,
 * amounts and totals.
 */
#include "journal/FrameDeru.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QSlider>

#include "controls/CurrencyGrid.h"
#include "controls/DayEdit.h"
#include "engine/DatModEvents.h"
#include "engine/DateCalc.h"
#include "engine/Vocabulary.h"
#include "engine/YosanWarn.h"
#include "journal/DeruHyou.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"

// The page's side of its period: the month the navigator shows, the monthly
// table's steps (the virtual ones the other pages override), and the moves
// through days, months and cells that the navigator's controls and the
// table's keys ask for.

// ---- the fiscal month of the slip modes ----------------------------------------------------

bool TFrameDeru::ChangeSlipMonth(int year, int month)
{
    // A month outside 1..12, such as an unparsed combo value of 0, is refused, and the navigator
    // refills its combos.
    if (month < 1 || month > 12) {
        Navigator->FillMonthCombos();
        return false;
    }
    if (year < FirstBookDate().year() || year > LastBookDate().year()) {
        Navigator->FillMonthCombos();
        MessageDlg(BookDateRangeMessage(), MsgDlgType::Information, mbOK);
        return false;
    }
    // Choosing the month already shown returns true without saving or reloading.
    if (year == Navigator->ShownYear && month == Navigator->ShownMonth)
        return true;
    // The shown month changes only after pending edits are saved; a failed save keeps the old
    // month and resets the combos.
    if (!SaveJournal()) {
        Navigator->FillMonthCombos();
        return false;
    }
    // ShownYear and ShownMonth are set before the load and before PublishShownMonth announces
    // them.
    Navigator->ShownYear = year;
    Navigator->ShownMonth = month;
    LoadSlipMonth(year, month, -1, -1, false);
    PublishShownMonth();
    return true;
}

void TFrameDeru::cmbYearChange()
{
    // Ignores combo signals raised while the navigator refills the combos, and does nothing in
    // table mode.
    if (Navigator->monthCombosFilling() || InputMode == TInputMode::Table)
        return;
    bool ok = false;
    // The year is read from the editable combo's text; text that is not a number puts the combos
    // back.
    const int year = Navigator->CmbYear->currentText().trimmed().toInt(&ok);
    if (!ok) {
        Navigator->FillMonthCombos();
        return;
    }
    ChangeSlipMonth(year, Navigator->CmbMonth->currentData().toInt());
}

void TFrameDeru::stepSlipMonth(bool next)
{
    if (InputMode == TInputMode::Table)
        return;
    // Steps from the month shown, not from the combos, using the fiscal-month helpers with the
    // book's CurSimeTuki, then goes through ChangeSlipMonth for its range check and save.
    int year = Navigator->ShownYear, month = Navigator->ShownMonth;
    if (next)
        IncNendoMonth(year, month, m_context.book.values->CurSimeTuki);
    else
        DecNendoMonth(year, month, m_context.book.values->CurSimeTuki);
    ChangeSlipMonth(year, month);
}

// ---- period and table ----------------------------------------------------------------------

void TFrameDeru::CalcPeriod(int code)
{
    Navigator->CalcPeriod(code);
}

void TFrameDeru::CalcSlipTotals()
{
    // Only the transfer page keeps slip totals of its own.
    throw Exception(QStringLiteral("CalcSlipTotals is not available on this page"));
}








void TFrameDeru::RebuildTable()
{
    // FillTableAmounts writes into the rows FillTableRows made, and CalcTableTotals works from
    // those amounts, so the order is fixed; Begin/EndRebuild bracket the whole refill.
    MonthTable->BeginRebuild();
    MonthTable->FillDayHeaders();
    FillTableRows();
    FillTableAmounts();
    CalcTableTotals(false);
    MonthTable->EndRebuild();
}


void TFrameDeru::FillTableRows()
{
    MonthTable->FillRows();
}

void TFrameDeru::FillTableAmounts()
{
    // With no open book or no period yet, the table keeps only its rows and headers.
    if (!m_context.book.isOpen() || !Navigator->PeriodStart.isValid())
        return;
    MonthTable->AddSums(ReadMonthSums(m_context.book.db(), Navigator->PeriodStart, Navigator->PeriodEnd,
                                      sideField(), m_context.book.values->IncludeReservedFlag));
}

void TFrameDeru::CalcTableTotals(bool fullRedraw)
{
    TableTotalsPending = false;
    const Currency warnSum = MonthTable->CalcTotals(YosanWarn);
    MonthTable->Redraw(fullRedraw);
    // The budget pace is computed only on the expense page, and only when YosanWarn is set.
    if (FrameKind == TFrameKind::Expense && YosanWarn) {
        m_pace = YosanWarn->Pace(warnSum, Navigator->PeriodStart, Navigator->PeriodEnd, QDate::currentDate());
        m_context.navigator->showBudgetPace(m_pace);
    }
}

// ---- moves through the table ---------------------------------------------------------------

void TFrameDeru::showCurrentDay(bool rightEdge)
{
    MonthTable->ShowCell(CurDate, CurCode, rightEdge);
}

bool TFrameDeru::hyouSelectCell(int col, int row)
{
    // Clicks are refused in move mode; returning false keeps the table's current cell.
    if (MoveMode) {
        MessageDlg(QStringLiteral("移動モードです。"), MsgDlgType::Information, mbOK);
        return false;
    }
    // Leaving a cell commits the page; if that fails, the selection is refused.
    if (!CommitPage())
        return false;
    SoftStringGridModel *hm = Hyou->model();
    // When the chosen column lies past the visible ones, the table scrolls one column so it comes
    // into view.
    if (col >= hm->leftCol() + hm->visibleColCount() && hm->leftCol() < hm->colCount() - 1)
        hm->setLeftCol(qMin(hm->colCount() - 1, hm->leftCol() + 1));
    const int i = row - Hyou->fixedRows();
    // Fixed rows and rows past the category list can be selected, but no cell is loaded for them.
    if (i < 0 || i >= CategoryList.size())
        return true;
    // Maps the column to a date: with firstDataCol 3, column 7 is PeriodStart plus 4 days.
    const QDate d = Navigator->PeriodStart.addDays(col - MonthTable->firstDataCol());
    {
        // The blockers keep dateChanged and currentIndexChanged from reaching
        // setPendingCellFromControls; the load is requested directly below instead.
        const QSignalBlocker b1(Navigator->Calender);
        const QSignalBlocker b2(Navigator->CmbHimoku);
        Navigator->Calender->setDate(d);
        Navigator->SelectCategory(CategoryList[i].Code);
    }
    CellLoadPending = true;
    scheduleIdleWork();
    return true;
}

void TFrameDeru::trackBarDateChange(int col)
{
    // A drag sends many values: one at a time, the day of the last one wins.
    if (m_trackBarBusy || !Attached || InputMode != TInputMode::Table)
        return;
    // The flag drops any valueChanged that arrives while this call runs, and Done resets it on
    // every return path.
    m_trackBarBusy = true;
    struct Done
    {
        bool &busy;
        ~Done() { busy = false; }
    } done{m_trackBarBusy};
    SoftStringGridModel *hm = Hyou->model();
    // The bar already matches the table's column, so there is nothing to do.
    if (col == hm->col())
        return;
    // The table's own road, as a click: the page commits and the day loads.
    hm->chooseCell(col, hm->row());
    if (hm->col() != col) {
        // Refused (a save that did not go through): the bar follows the table.
        Navigator->SetDayBarValue(hm->col());
        return;
    }
    showCurrentDay(false);
}

void TFrameDeru::setPendingCellFromControls()
{
    // Ignored while a load runs, because the load sets these controls itself; nothing loads
    // outside table mode or on a detached page.
    if (m_loading || InputMode != TInputMode::Table || !Attached)
        return;
    CellLoadPending = true;
    scheduleIdleWork();
}


void TFrameDeru::stepMonth(int months)
{
    // QDate::addMonths clamps the day, so the 31st plus one month becomes the last day of a
    // shorter month.
    const QDate target = Navigator->Calender->date().addMonths(months);
    if (TDeruPeriodNavigator::RefuseOutsideBook(target))
        return;
    Navigator->Calender->setDate(target);
    // setDate may already have asked for a load through dateChanged; the flag is set here as well,
    // but only in table mode on an attached page.
    CellLoadPending = InputMode == TInputMode::Table && Attached;
    scheduleIdleWork();
}

bool TFrameDeru::hyouKeyDown(QKeyEvent *event)
{
    // A digit typed into the table is refused with a message, and the key is consumed.
    if (!event->text().isEmpty() && event->text().at(0).isDigit()) {
        MessageDlg(QStringLiteral("データは右の明細に入力してください。"), MsgDlgType::Information, mbOK);
        return true;
    }
    const int col = Hyou->model()->col();
    // Left at the first day column, or Right at the last column, moves the calendar one day so the
    // period follows; a day outside the book is swallowed.
    if (event->key() == Qt::Key_Left && col == MonthTable->firstDataCol()) {
        if (TDeruPeriodNavigator::RefuseOutsideBook(CurDate.addDays(-1)))
            return true;
        Navigator->Calender->setDate(CurDate.addDays(-1));
        CellLoadPending = true;
        scheduleIdleWork();
        return true;
    }
    if (event->key() == Qt::Key_Right && col == Hyou->colCount() - 1) {
        if (TDeruPeriodNavigator::RefuseOutsideBook(CurDate.addDays(1)))
            return true;
        Navigator->Calender->setDate(CurDate.addDays(1));
        CellLoadPending = true;
        scheduleIdleWork();
        return true;
    }
    return false;
}


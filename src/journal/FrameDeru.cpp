/*
 * Runs one journal entry page (income, expense or transfer): a month table of category totals with
 * a detail grid of the lines of one cell, or, in the slip modes (receipt, bill, free, voucher), a
 * slip list with its lines, all on the book's shared journal data set MeisaiClt and the slip data
 * set ReceiptClt. The constructor builds the panels and helper objects; InitPage sets the kind and
 * runs the first RefreshPage, which reads options, attaches the data sets and calls
 * ChangeInputMode, which remembers the current line, closes the sets, builds the columns and
 * reloads through LoadCell or LoadSlipMonth. Saving goes CommitPage → SaveJournal →
 * ApplyMeisaiUpdates and always ends in a flush; LeavePage commits, then DetachDataSets leaves
 * both shared sets neutral for the next page. CurCode, CurDate, InputMode, Attached and the
 * *Pending flags are shared by these steps, and IdleWork picks up the pending ones later.
 */
#include "journal/FrameDeru.h"
#include "chooser/FrameSelecter.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/ColorUpDown.h"
#include "controls/CurrencyGrid.h"
#include "controls/DayEdit.h"
#include "controls/FrameBtn.h"
#include "controls/MyCalendar.h"
#include "controls/MySpeedButton.h"
#include "engine/BookData.h"
#include "engine/DatModEvents.h"
#include "engine/DateCalc.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "engine/MeisaiSave.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "engine/YosanWarn.h"
#include "journal/DeruDetailTotals.h"
#include "journal/DeruDiaryStrip.h"
#include "journal/DeruOldValues.h"
#include "journal/DeruPanelLayout.h"
#include "journal/DeruSelecterWiring.h"
#include "journal/DeruTaxLines.h"
#include "journal/DeruTopBar.h"
#include "journal/DeruHyou.h"
#include "journal/DeruLineActions.h"
#include "journal/DeruLineMenu.h"
#include "journal/DeruLook.h"
#include "journal/MeisaiGrid.h"
#include "journal/MonthDayDate.h"
#include "journal/ReceiptList.h"
#include "journal/SlipPanel.h"
#include "platform/db/Abort.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IdleHook.h"

using namespace DeruLook;

namespace {

// The group rows (1 収入, 2 支出, 3 口座) head the caches for the closing
// days; they are no categories a line is booked to.
bool isGroupRow(const THimokuData &h)
{
    // The test goes by the code alone, through isGroupRowCode; a row's name plays no part.
    return isGroupRowCode(h.Code);
}

// Returns a copy of the cache in its own order, minus every row isGroupRow marks; the cache passed
// in is left unchanged.
THimokuArray withoutGroupRows(const THimokuArray &cache)
{
    THimokuArray list;
    // Reserved for the largest case, where no row is a group row.
    list.reserve(cache.size());
    for (const THimokuData &h : cache)
        if (!isGroupRow(h))
            list << h;
    return list;
}

// The visible accounts a line may use.
THimokuArray visibleAccounts(const THimokuCaches &caches)
{
    // Builds a new filtered list on each call; nothing is cached between calls.
    return withoutGroupRows(caches.KouzaHimokuArray);
}

// A linear search over a freshly filtered list; false for -1, for any code missing from the
// account cache and for a group row's code.
bool isVisibleAccount(const THimokuCaches &caches, int code)
{
    for (const THimokuData &h : visibleAccounts(caches))
        if (h.Code == code)
            return true;
    return false;
}

} // namespace

// ---- creation ------------------------------------------------------------------------

TFrameDeru::TFrameDeru(const TPageContext &context, QWidget *parent)
    : QFrame(parent)
    , Settings(context.book)
    , m_context(context)
{
    // Defaults for the time before InitPage; InitPage replaces PeriodCode with
    // numberOf(FrameKind).
    FrameKind = TFrameKind::Expense;
    PeriodCode = 2;
    // The helpers take the frame by reference and exist before any build or wire step below runs.
    Choice = new TDeruSelecterWiring(*this);
    OldValues = new TDeruOldValues(*this);
    Tax = new TDeruTaxLines(*this);
    Actions = new TDeruLineActions(*this);
    TopBar = new TDeruTopBar(*this);
    PanelLayout = new TDeruPanelLayout(*this);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    main->setSpacing(2);
    // The panels are made in the order the focus walks through them.
    buildTopBar(main);
    buildLeftPanel();
    buildDetailPanel();
    // The diary strip is built after the detail panel and is placed through PanelLayout->Split
    // together with the main layout.
    Diary = new TDeruDiaryStrip(m_context.book, Settings, this);
    Diary->Build(PanelLayout->Split, main);

    wireTable();
    wireDetailGrid();
    Actions->Wire();
    PanelLayout->Wire();
    wirePeriodControls();
    wireSlipSide();

    LineMenu = new TDeruLineMenu(this);
    // IdleWork runs on every idle signal of the shared hook; it returns at once while the page is
    // detached or the book is closed.
    connect(IdleHook::instance(), &IdleHook::idle, this, &TFrameDeru::IdleWork);
    Choice->SetUpChoiceWiring();
}

// Null when the book holds no data objects; every caller checks for that before touching the set.
TMeisaiClientDataSet *TFrameDeru::meisai() const
{
    // The book object makes its journal data sets with their rules.
    return m_context.book.data ? m_context.book.data->MeisaiClt : nullptr;
}

// ---- initialisation and refresh ------------------------------------------------------

void TFrameDeru::InitPage()
{
    // A closed book leaves the page uninitialised, so a later RefreshPage tries InitPage again.
    if (!m_context.book.isOpen())
        return;
    // Set before RefreshPage below, so that call goes on to refresh instead of coming back here.
    m_initialized = true;
    Settings.SetKind(FrameKind);
    PeriodCode = numberOf(FrameKind);
    // Income and expense pages point at the book's budget warnings; a transfer page gets null, and
    // LoadCell then skips loading a budget.
    YosanWarn = FrameKind == TFrameKind::Income    ? &m_context.book.warns->Iri
                : FrameKind == TFrameKind::Expense ? &m_context.book.warns->Deru
                                                   : nullptr;
    TopBar->ApplyKind(FrameKind);
    Settings.LoadSelecterTiles(FrSelecter);
    Diary->Place();
    // Today is only a starting value; RefreshPage takes the navigator's shown date over it when
    // that date is valid.
    CurDate = QDate::currentDate();
    RefreshPage();
    SetHelpContexts();
}

void TFrameDeru::RefreshPage()
{
    if (!m_context.book.isOpen())
        return;
    // The first refresh of a page goes through InitPage, which calls this again with m_initialized
    // already set.
    if (!m_initialized) {
        InitPage();
        return;
    }
    // The wait cursor lasts until this scope ends, on every return path.
    WaitCursor wait;
    ApplyCommonFonts();
    // The navigator holds the day and month the journal pages share; only a valid date and
    // positive year and month are taken, so an empty navigator leaves the page's own values.
    const TPageNavigator &window = *m_context.navigator;
    if (window.shownDate().isValid())
        CurDate = window.shownDate();
    if (window.shownYear() > 0)
        Navigator->ShownYear = window.shownYear();
    if (window.shownMonth() > 0)
        Navigator->ShownMonth = window.shownMonth();
    // Still invalid when neither InitPage nor the navigator gave a date.
    if (!CurDate.isValid())
        CurDate = QDate::currentDate();
    PanelLayout->SpBtnControl->SetDown(window.allButtonsShown());
    PanelLayout->ShowExtraControls(PanelLayout->SpBtnControl->down());
    TopBar->ShowBookState();
    {
        // The national holidays are red on the selector's calendar as in the table.
        QList<QDate> holidays;
        holidays.reserve(m_context.book.caches->HoliDayList.size());
        for (const THoliDayRec &h : std::as_const(m_context.book.caches->HoliDayList))
            holidays << h.Date;
        FrSelecter->MyCalendar->SetHolidays(holidays);
    }
    // The category list is read first because AttachDataSets and ChangeInputMode below load a cell
    // from it.
    readCategoryList();
    Settings.ReadBookOptions(FrameKind, Options);
    // The grid's entry flags copy the book options just read, so every option change takes effect
    // on the next refresh.
    Lines->UseQuantity = Options.UseQuantity;
    Lines->CodeInput = Options.CodeInput;
    Lines->YokoMove = Options.YokoMove;
    Lines->AppendLeft = Options.AppendLeft;
    AttachDataSets();
    applyTableOptions();
    // A stored counter-account that is no longer a visible account falls back to the first visible
    // one (stored code not in [A, B] gives A); with no visible accounts it is kept as it is.
    if (const THimokuArray accounts = visibleAccounts(*m_context.book.caches);
        !isVisibleAccount(*m_context.book.caches, Options.ReceiptAiteCode) && !accounts.isEmpty())
        Options.ReceiptAiteCode = accounts.first().Code;
    // Reloads the page's data in its current mode, which also attaches the data sets again.
    ChangeInputMode(InputMode);
}

void TFrameDeru::readCategoryList()
{
    // A transfer page lists the accounts as its categories; group rows are dropped for each kind.
    CategoryList = withoutGroupRows(FrameKind == TFrameKind::Income    ? m_context.book.caches->IriHimokuArray
                                    : FrameKind == TFrameKind::Expense ? m_context.book.caches->DeruHimokuArray
                                                                       : m_context.book.caches->KouzaHimokuArray);
}

// Returns false, with code untouched, when FollowCategoryChanges reports nothing new; otherwise
// the list is read anew and code is mapped into it.
bool TFrameDeru::followCategoryChanges(int &code)
{
    // A copy of the old list, needed to learn the name the shown code had before the reread.
    const THimokuArray before = CategoryList;
    if (!FollowCategoryChanges(m_context.book))
        return false;
    readCategoryList();
    // The category the page showed, under the code it has now: its own code
    // while it still names it, else the one of its name (a renumbered one).
    THimokuData shown;
    // A code missing from the old list is left as it is.
    if (FindHimokuData(code, &before, shown)) {
        THimokuData now;
        // Code 12 named A stays 12 while the new list still names 12 A; if 12 now has another name
        // or is gone, code becomes the new code of name A.
        if (!(FindHimokuData(code, &CategoryList, now) && now.Name == shown.Name))
            code = FindHimokuCodeByName(shown.Name, &CategoryList);
    }
    return true;
}

void TFrameDeru::applyTableOptions()
{
    // ShowBudgetRate and ShowKouzaOnly are filled in through references.
    Settings.ReadTableOptions(FrameKind, MonthTable->ShowBudgetRate, ShowKouzaOnly);
    SetTableFixedCounts();
    // Without a settings section the fixed counts are still set, but no saved layout is loaded.
    if (Settings.section().isEmpty())
        return;
    // The sizes read are not stored back while the table takes them.
    Updating = true;
    // The transfer page's cells hold two amounts (in above, out below).
    MonthTable->LoadLayout(Settings.section(), FrameKind == TFrameKind::Transfer);
    Updating = false;
}

// The month table works out its fixed rows and columns itself.
void TFrameDeru::SetTableFixedCounts()
{
    MonthTable->SetFixedCounts();
}

void TFrameDeru::SetHelpContexts()
{
    // Each widget carries its help topic in a dynamic property named helpContext; every navigator
    // toolbar button shares one topic.
    setProperty("helpContext", 10058);
    Hyou->setProperty("helpContext", 10060);
    MyDbGridMeisai->setProperty("helpContext", 10065);
    TopBar->FrBtnNormal->setProperty("helpContext", 10060);
    TopBar->FrBtnReceipt->setProperty("helpContext", 10062);
    TopBar->FrBtnCredit->setProperty("helpContext", 10063);
    TopBar->FrBtnFree->setProperty("helpContext", 10064);
    Navigator->Calender->setProperty("helpContext", 10129);
    // widgetForAction returns null for an action that has no button on the toolbar; such an action
    // is skipped.
    for (QAction *a : {Actions->DataSetApplyUpdates1, Actions->DataSetInsert1, Actions->DataSetCancel1, Actions->DataSetDelete1, Actions->ActionJump, Actions->DataSetUndo1,
                       Actions->DataSetCancelUpdates1, Actions->ActionMove})
        if (QWidget *button = Actions->TlBarDBNav->widgetForAction(a))
            button->setProperty("helpContext", 10073);
}

// ---- attaching to the shared journal data sets -----------------------------------------

void TFrameDeru::AttachDataSets()
{
    // With no data set the page stays detached, and none of the hooks below are made.
    TMeisaiClientDataSet *m = meisai();
    if (!m)
        return;
    // Set before the hooks are attached, so IdleWork may act from here on.
    Attached = true;
    m->ResetEntryState();
    // The data set keeps the stored numbers its line rules compare.
    m->SetDataStyle(InputMode);
    m->SetSyuSiIdo(FrameKind);
    m->SetOrigin(FrameKind);
    m->CltCodeInput = Lines->CodeInput;
    // Each hook captures this; DetachDataSets releases them through m_lineHooks and m_slipHooks.
    TMeisaiHooks lineHooks;
    lineHooks.OnAfterApplied = [this](DataSet &) { MeisaiAfterApplied(); };
    // The slip's totals too, and the actions: a header change (the card, a
    // withdrawal date) marks the slip's first line, so 保存 follows it.
    lineHooks.OnNeedCalcSum = [this](DataSet &) { CalcDetailTotals(); };
    lineHooks.OnAfterScrolled = [this](DataSet &) { meisaiAfterScroll(); };
    // A large log written on the direct path gets the same after-save work.
    lineHooks.OnAfterNoTransaction = [this](DataSet &) {
        CancelAllChanges();
        MeisaiAfterApplied();
    };
    TMeisaiHooks slipHooks;
    // The tax button shows only on the expense page.
    Tax->ShpBtnTax->setVisible(FrameKind == TFrameKind::Expense);
    // All additions to the two hook sets must come before they are moved into the data sets below;
    // afterwards changes no longer reach them.
    Choice->AttachChoiceHooks(lineHooks, slipHooks);
    // Table entry gets neither the slip list's hooks nor the automatic withdrawal.
    if (InputMode != TInputMode::Table) {
        Slips->ReceiptList->AddHooks(lineHooks, slipHooks);
        InstallAutoWithdrawal(lineHooks);
    }
    // The returned handle is kept so DetachDataSets can take exactly these hooks away again.
    m_lineHooks = m->AttachHooks(std::move(lineHooks));
    // Without a slip data set the slip hooks are dropped unused.
    if (TMeisaiClientDataSet *slip = m_context.book.data ? m_context.book.data->ReceiptClt : nullptr)
        m_slipHooks = slip->AttachHooks(std::move(slipHooks));
    // Rebinding only on a change avoids resetting a source and grid that already show this set.
    if (MeisaiCltSrc->dataSet() != m)
        MeisaiCltSrc->setDataSet(m);
    if (MyDbGridMeisai->dataSource() != MeisaiCltSrc)
        MyDbGridMeisai->setDataSource(MeisaiCltSrc);
    // The calculator's 読込 and 貼付 work on the lines' amount.
    m_context.navigator->bindCalculator(m, FrameKind == TFrameKind::Transfer ? QStringLiteral("KasiGaku")
                                                                             : QStringLiteral("KINGAKU"));
}

void TFrameDeru::DetachDataSets()
{
    Attached = false;
    // Published first, while the navigator still holds the page's values.
    PublishShownMonth();
    // The slip list's call-backs go first: closing the slips must not load lines.
    m_slipHooks.Detach();
    MyDbGridMeisai->clearSelection();
    // Both journal data sets go back to how another page finds them.
    for (TMeisaiClientDataSet *m : {meisai(), m_context.book.data ? m_context.book.data->ReceiptClt : nullptr}) {
        if (!m)
            continue;
        if (m->isActive()) {
            m->cancelUpdates();
            m->close();
        }
        m->setFiltered(false);
        m->setIndexFieldNames(QString());
        m->SetDataStyle(TInputMode::None);
        m->SetSyuSiIdo(TFrameKind::None);
        m->setCommandText(QString());
    }
    // The line hooks stay attached while the sets close and go only afterwards.
    m_lineHooks.Detach();
    // Cleared so a later attach does not run work meant for the state left behind.
    TableTotalsPending = false;
    SlipLinesPending = false;
    SelecterRefreshPending = false;
    CellLoadPending = false;
    // The move action is unchecked only when move mode was on.
    if (MoveMode)
        Actions->ActionMove->setChecked(false);
    MoveMode = false;
    MyDbGridMeisai->setDataSource(nullptr);
    MeisaiCltSrc->setDataSet(nullptr);
}

// Returns true at once for a page that is not attached; when the commit refuses, the page stays
// attached and false goes back to the caller.
bool TFrameDeru::LeavePage()
{
    if (!Attached)
        return true;
    if (!CommitPage())
        return false;
    DetachDataSets();
    return true;
}

bool TFrameDeru::CommitForClose()
{
    return LeavePage();
}

// ---- commit and save -------------------------------------------------------------------

bool TFrameDeru::CommitPage()
{
    // A closed book has nothing to save and counts as committed.
    if (!m_context.book.isOpen())
        return true;
    // A refused cell value stops the commit before the diary or the journal is saved.
    MyDbGridMeisai->postEditor();
    if (MyDbGridMeisai->editorRefused())
        return false;
    bool ok = true;
    // The diary is saved before the journal; either one may throw.
    try {
        Diary->Save(CurDate);
        ok = SaveJournal();
    } catch (...) {
        // The flush runs also after a failed save, then the error goes on.
        m_context.book.flush();
        throw;
    }
    m_context.book.flush();
    return ok;
}

// Returns true when there is nothing to save (no set, an inactive set, no changes), false on a
// refusal or a failed apply.
bool TFrameDeru::SaveJournal()
{
    TMeisaiClientDataSet *m = meisai();
    if (!m)
        return true;
    // The work after a save reloads the slip's lines, and a load saves first:
    // a save reached from inside itself refuses instead of going round again.
    if (m_saving)
        return false;
    m_saving = true;
    // The guard clears m_saving on every return and on an exception.
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_saving};
    // The save point goes even when nothing is saved below.
    m->ClearSavePoint();
    if (!m->isActive())
        return true;
    if (!PostActiveControl())
        return false;
    // Posts a record still in edit, so the change count includes it.
    m->checkBrowseMode();
    if (m->changeCount() == 0)
        return true;
    // Only the bill, free and voucher modes ask about out-of-period lines; table entry and
    // receipts save without asking.
    if (InputMode == TInputMode::Bill || InputMode == TInputMode::Free || InputMode == TInputMode::Voucher) {
        m->SetBusyState(TBusyState::JournalSave);
        bool confirmed = false;
        // The busy state goes back to idle both after the check and when it throws.
        try {
            confirmed = ConfirmOutOfPeriodLines();
        } catch (...) {
            m->SetBusyState(TBusyState::Idle);
            throw;
        }
        m->SetBusyState(TBusyState::Idle);
        if (!confirmed)
            return false;
    }
    // MeisaiAfterApplied may set this flag while the updates apply; it is cleared before and after
    // so it never carries over to another save.
    m_rebuildAfterSave = false;
    const bool ok = ApplyMeisaiUpdates(m_context.book);
    if (ok && m_rebuildAfterSave)
        RebuildTable();
    m_rebuildAfterSave = false;
    // After a success, table entry recomputes the cell's totals and the slip modes let the slip
    // list react; a failed apply does neither.
    if (ok && InputMode == TInputMode::Table)
        CalcDetailTotals();
    else if (ok)
        Slips->ReceiptList->AfterSlipSaved();
    // The actions are updated whether the save worked or not.
    Actions->Update();
    return ok;
}

void TFrameDeru::MeisaiAfterApplied()
{
    // The next successful save ends the move mode.
    if (MoveMode) {
        // Rebuilding the columns with MoveMode off drops the date and category columns that
        // BuildSharedColumns adds only in move mode.
        MoveMode = false;
        SetUpInputMode(InputMode);
        // Moved lines left this cell for others.
        if (InputMode == TInputMode::Table)
            m_rebuildAfterSave = true;
    }
}

// True when the set is empty or every dated, non-withdrawal line lies inside the period; otherwise
// the user's Yes decides.
bool TFrameDeru::ConfirmOutOfPeriodLines()
{
    TMeisaiClientDataSet *m = meisai();
    if (!m || !m->isActive() || m->isEmpty())
        return true;
    bool outside = false;
    // Starts from the navigator's period, which SlipPeriod may change for the slip being saved.
    QDate start = Navigator->PeriodStart, end = Navigator->PeriodEnd;
    SlipPeriod(start, end);
    {
        // Every line is looked at; the cursor comes back where it was.
        const Bookmark mark = m->bookmark();
        m->disableControls();
        // The guard restores the cursor and the controls even when a field read throws.
        struct Restore
        {
            TMeisaiClientDataSet *m;
            Bookmark mark;
            ~Restore()
            {
                m->gotoBookmark(mark);
                m->enableControls();
            }
        } restore{m, mark};
        // The loop stops at the first line found outside the period.
        for (m->first(); !m->eof() && !outside; m->next()) {
            Field *style = m->findField(QStringLiteral("STYLE"));
            if (style && !style->isNull() && inputModeOf(int(style->asInteger())) == TInputMode::BillPayment)
                continue; // automatic withdrawals fall where the account's rules put them
            Field *date = m->findField(QStringLiteral("RECDATE"));
            // A line without a date lies in no month: the save's own check
            // says the date is missing (and a blank line goes).
            if (!date || date->isNull())
                continue;
            const QDate d = date->asDate();
            // An invalid date counts as outside, and so does a line dated a day before start or a
            // day after end.
            outside = !d.isValid() || d < start || d > end;
        }
    }
    if (!outside)
        return true;
    return MessageDlg(QStringLiteral("月度外のデータがあります。よろしいですか？"), MsgDlgType::Information, mbYesNo) ==
           mrYes;
}


// Uses the same period as ConfirmOutOfPeriodLines, so a completed day is judged against the same
// bounds.
QString TFrameDeru::CompleteTypedDate(const QString &text) const
{
    QDate start = Navigator->PeriodStart, end = Navigator->PeriodEnd;
    SlipPeriod(start, end);
    return CompleteMonthDay(text, start, end);
}

void TFrameDeru::JumpToLine(int dataNo)
{
    // When the main window can show journal lines, the jump is left to it.
    if (m_context.navigator->canShowJournalLines()) {
        m_context.navigator->showJournalLine(dataNo);
        return;
    }
    // Without the main window (a page of its own) the line is shown here.
    Statement st(m_context.book.db(),
                 QStringLiteral("SELECT RECDATE, STYLE, ORIGIN, LOOKUPNO, RECEIPTNO, KARICODE FROM \"Master\" "
                                "WHERE DATANO = ?"));
    // DATANO selects at most the one line read below.
    st.bind(1, dataNo);
    // An unknown DATANO shows nothing and no message.
    if (!st.next())
        return;
    // Field indexes follow the SELECT list: 5 is KARICODE (the category), 1 STYLE, 2 ORIGIN, 3
    // LOOKUPNO, 4 RECEIPTNO and 0 RECDATE, read as an ISO date.
    ShowJournalEntry({dataNo, int(st.intValue(5)), true, inputModeOf(int(st.intValue(1))),
                      frameKindOf(int(st.intValue(2))), int(st.intValue(3)), int(st.intValue(4)),
                      QDate::fromString(st.textValue(0), Qt::ISODate)});
}

bool TFrameDeru::PostActiveControl()
{
    // A value still being typed reaches its line before a button acts on it.
    MyDbGridMeisai->postEditor();
    if (MyDbGridMeisai->editorRefused())
        return false;
    // In the slip modes the slip header's typed values must also commit.
    if (InputMode != TInputMode::Table && !Slips->SlipPanel->CommitHeader())
        return false;
    return true;
}

// Throws away the edit in progress and all pending updates, then applies, so the set matches the
// book again.
void TFrameDeru::CancelAllChanges()
{
    TMeisaiClientDataSet *m = meisai();
    if (!m || !m->isActive())
        return;
    m->ClearSavePoint();
    if (m->isEditing())
        m->cancel();
    m->cancelUpdates();
    // A failed apply leaves the page as it stands, with no reload.
    if (!ApplyMeisaiUpdates(m_context.book))
        return;
    if (InputMode != TInputMode::Table && Slips->listOpen()) {
        // An unsaved new slip and the slips' totals go back to what the book holds.
        LoadSlipMonth(Navigator->ShownYear, Navigator->ShownMonth, -1, -1, true);
        return;
    }
    // Table entry shows the lines in RecPos order again, with totals computed from them.
    m->setIndexFieldNames(QStringLiteral("RecPos"));
    CalcDetailTotals();
}

// ---- input modes -------------------------------------------------------------------------

bool TFrameDeru::BuildSharedColumns(TInputMode mode, const TColumnSide &side)
{
    // The last argument marks a column that belongs to the slip header rather than to a line.
    auto add = [this](TSelectorKind kind, const QString &caption, const QString &view, const QString &edit,
                      bool slip = false) { ColumnList << TToolBtnRec{kind, caption, view, edit, slip}; };
    const QString &himoku = side.HimokuField;
    // The side's own columns close every list.
    auto sideColumns = [&] {
        // Each of the three side columns appears only when its condition holds: the book uses
        // accounts, the side has a tax column, the book includes reserved lines.
        if (m_context.book.values->KouzaUseFlag)
            ColumnList << side.Account;
        if (side.Tax)
            add(TSelectorKind::TaxTreatment, QStringLiteral("税扱"), QStringLiteral("ZEIATUKAI"), QStringLiteral("ZEIATUKAI"));
        if (m_context.book.values->IncludeReservedFlag)
            add(TSelectorKind::Reserved, QStringLiteral("予約"), QStringLiteral("RESERVED"), QStringLiteral("RESERVED"));
    };
    auto tail = [&] {
        add(TSelectorKind::Item, QStringLiteral("品名"), QStringLiteral("HinmeiName"), QStringLiteral("HINMEICODE"));
        add(TSelectorKind::None, QStringLiteral("金額"), QStringLiteral("KINGAKU"), QStringLiteral("KINGAKU"));
        add(TSelectorKind::Shop, QStringLiteral("店名"), QStringLiteral("ShopName"), QStringLiteral("SHOPCODE"));
        add(TSelectorKind::Person, QStringLiteral("使用者"), QStringLiteral("PersonName"), QStringLiteral("PERSONCODE"));
        sideColumns();
    };
    // True for table, receipt and free modes, whose lists are complete here; false sends
    // BuildColumnList on to its own modes.
    switch (mode) {
    case TInputMode::Table:
        add(TSelectorKind::MonthTable, QStringLiteral("月間集計表"), QString(), QString());
        // Move mode adds date and category columns so a line can be moved to another cell.
        if (MoveMode) {
            add(TSelectorKind::LineDate, QStringLiteral("日付"), QStringLiteral("RECDATE"), QStringLiteral("RECDATE"));
            add(TSelectorKind::Category, QStringLiteral("費目"), himoku, himoku);
        }
        tail();
        return true;
    case TInputMode::Receipt:
        add(TSelectorKind::SlipList, QStringLiteral("レシート"), QString(), QString());
        // The slip date has no edit field and is set through the slip header.
        add(TSelectorKind::SlipDate, QStringLiteral("日付"), QStringLiteral("RecDate"), QString(), true);
        add(TSelectorKind::ReceiptShop, QStringLiteral("店名"), QStringLiteral("ShopName"), QStringLiteral("ShopCode"), true);
        add(TSelectorKind::Category, QStringLiteral("費目"), himoku, himoku);
        add(TSelectorKind::Item, QStringLiteral("品名"), QStringLiteral("HinmeiName"), QStringLiteral("HINMEICODE"));
        add(TSelectorKind::None, QStringLiteral("金額"), QStringLiteral("KINGAKU"), QStringLiteral("KINGAKU"));
        add(TSelectorKind::Person, QStringLiteral("使用者"), QStringLiteral("PersonName"), QStringLiteral("PERSONCODE"));
        sideColumns();
        return true;
    case TInputMode::Free:
        add(TSelectorKind::SlipList, QStringLiteral("伝票"), QString(), QString());
        add(TSelectorKind::SlipLineDate, QStringLiteral("日付"), QStringLiteral("RECDATE"), QStringLiteral("RECDATE"));
        add(TSelectorKind::Category, QStringLiteral("費目"), himoku, himoku);
        tail();
        return true;
    default:
        return false;
    }
}

void TFrameDeru::BuildColumnList(TInputMode mode)
{
    // Set before the column list is built; SetUpInputMode hands it to the data set as
    // CltLayoutKind.
    AmountStyle = 1;
    ColumnList.clear();
    // With UseSyusiHimoku the paying column chooses among non-expense categories; otherwise among
    // accounts.
    const TToolBtnRec account{Options.UseSyusiHimoku ? TSelectorKind::NonExpense : TSelectorKind::Account,
                              QStringLiteral("出金口座"), QStringLiteral("KASICODE"), QStringLiteral("KASICODE")};
    // The side for this page's lines: category in KARICODE, paying account, tax column shown.
    if (BuildSharedColumns(mode, {QStringLiteral("KARICODE"), account, true}))
        return;
    auto add = [this](TSelectorKind kind, const QString &caption, const QString &view, const QString &edit,
                      bool slip = false) { ColumnList << TToolBtnRec{kind, caption, view, edit, slip}; };
    // Only the bill mode has a list here; the voucher mode and any other mode end with an empty
    // column list.
    switch (mode) {
    case TInputMode::Bill:
        add(TSelectorKind::SlipList, QStringLiteral("請求書"), QString(), QString());
        add(TSelectorKind::CreditCard, QStringLiteral("クレジット名"), QStringLiteral("CreditCode"), QString(), true);
        add(TSelectorKind::PayDate, QStringLiteral("引落日"), QStringLiteral("PayDate"), QString(), true);
        add(TSelectorKind::PayAccount, QStringLiteral("引落口座"), QStringLiteral("PayKouza"), QString(), true);
        add(TSelectorKind::SlipLineDate, QStringLiteral("日付"), QStringLiteral("RECDATE"), QStringLiteral("RECDATE"));
        add(TSelectorKind::Category, QStringLiteral("費目"), QStringLiteral("KARICODE"), QStringLiteral("KARICODE"));
        add(TSelectorKind::Item, QStringLiteral("品名"), QStringLiteral("HinmeiName"), QStringLiteral("HINMEICODE"));
        add(TSelectorKind::None, QStringLiteral("金額"), QStringLiteral("KINGAKU"), QStringLiteral("KINGAKU"));
        add(TSelectorKind::Shop, QStringLiteral("店名"), QStringLiteral("ShopName"), QStringLiteral("SHOPCODE"));
        add(TSelectorKind::Person, QStringLiteral("使用者"), QStringLiteral("PersonName"), QStringLiteral("PERSONCODE"));
        add(TSelectorKind::TaxTreatment, QStringLiteral("税扱"), QStringLiteral("ZEIATUKAI"), QStringLiteral("ZEIATUKAI"));
        if (m_context.book.values->IncludeReservedFlag)
            add(TSelectorKind::Reserved, QStringLiteral("予約"), QStringLiteral("RESERVED"), QStringLiteral("RESERVED"));
        break;
    default:
        break;
    }
}

void TFrameDeru::SetUpInputMode(TInputMode mode)
{
    // The column list must exist before the buttons and the grid's columns are built from it.
    BuildColumnList(mode);
    if (TMeisaiClientDataSet *m = meisai())
        m->CltLayoutKind = AmountStyle;
    // The column buttons: one per entry with a list, one of them down at a time.
    Choice->BuildColumnButtons();
    applyDetailColumns();
    // The slip panels take their captions and totals from the list's page
    // kind: it must be this page's before the first switch into a slip mode.
    if (Attached && Slips->ReceiptList->FrameKind != FrameKind)
        Slips->ReceiptList->SetPageKind(FrameKind);
    // Placement needs a settings section, as the table layout does.
    if (!Settings.section().isEmpty())
        PanelLayout->Place(Settings.DetailAlign(4));
    applyModeCaptions();
    // Focus moves to the table or the slip list only when that widget is visible and, for the
    // table, focusable.
    if (mode == TInputMode::Table && Hyou->isVisible() && Hyou->focusPolicy() != Qt::NoFocus)
        Hyou->setFocus();
    else if (mode != TInputMode::Table && Slips->ReceiptList->MyDbGridReceipt && Slips->ReceiptList->MyDbGridReceipt->isVisible())
        Slips->ReceiptList->MyDbGridReceipt->setFocus();
}



void TFrameDeru::applyDetailColumns()
{
    // Updating holds while the columns are applied, as it does for the table layout.
    Updating = true;
    Lines->ApplyColumns(ColumnList, Settings.section());
    Updating = false;
    // The row of last-entered values is bound again, since its columns followed the grid's.
    OldValues->LastEntered.Bind(OldValues->HdCtrOldValue, MyDbGridMeisai);
    if (Lines->CodeInput)
        Lines->RestoreIme();
}

void TFrameDeru::applyModeCaptions()
{
    // Each widget below shows for table entry or for the slip modes, by this one flag; a few also
    // need the extra controls shown.
    const bool table = InputMode == TInputMode::Table;
    PnLeftStack->setCurrentWidget(table ? static_cast<QWidget *>(Hyou) : Slips->PnlReceipt);
    Navigator->CmbHimoku->setVisible(table);
    Navigator->LbSyori->setVisible(table);
    Navigator->Calender->setVisible(table);
    Navigator->PnlTrackBarDate->setVisible(table && PanelLayout->SpBtnControl->down());
    Navigator->CmbYear->setVisible(!table);
    Navigator->CmbMonth->setVisible(!table);
    Navigator->ClrUpDownGetudo->setVisible(!table);
    Navigator->FillMonthCombos();
    Diary->SetShown(table);
    Slips->PnlSlipInfo->setVisible(!table);
    Slips->SlipPanel->PnlGoukei->setVisible(!table);
    Totals->ShowForMode(table, FrameKind == TFrameKind::Expense);
    // Moving lines is a table-entry action among the extra controls.
    Actions->ActionMove->setVisible(table && PanelLayout->SpBtnControl->down());
    if (!table)
        Slips->SlipPanel->ApplyModeCaptions(InputMode);
    TopBar->ShowMode(InputMode);
}

// Bill slips are called 伝票 on the income page and 請求書 elsewhere; modes outside the list give an
// empty word.
static QString slipWord(TFrameKind frameKind, TInputMode mode)
{
    switch (mode) {
    case TInputMode::Receipt:
        return QStringLiteral("レシート");
    case TInputMode::Bill:
        return frameKind == TFrameKind::Income ? QStringLiteral("伝票") : QStringLiteral("請求書");
    case TInputMode::Free:
        return QStringLiteral("伝票");
    case TInputMode::Voucher:
        return QStringLiteral("金券");
    default:
        return QString();
    }
}

void TFrameDeru::ChangeInputMode(TInputMode mode)
{
    TMeisaiClientDataSet *m = meisai();
    if (!m)
        return;
    // The mode is stored and given to the set before anything is reloaded.
    InputMode = mode;
    m->SetDataStyle(mode);
    int dataNo = -1, selfCode = -1, receiptNo = -1;
    QDate recDate;
    // The current line's numbers are kept so the reload below can come back to the same line.
    if (m->isActive() && !m->isEmpty()) {
        m->checkBrowseMode();
        // Checked again because checkBrowseMode may have left the set empty.
        if (!m->isEmpty()) {
            dataNo = int(m->fieldByName(QStringLiteral("DATANO"))->asInteger());
            recDate = m->fieldByName(QStringLiteral("RECDATE"))->asDate();
            selfCode = int(m->fieldByName(QStringLiteral("SelfCode"))->asInteger());
            Field *r = m->fieldByName(QStringLiteral("RECEIPTNO"));
            // A line without a slip number records -1, as when no line is current.
            receiptNo = r->isNull() ? -1 : int(r->asInteger());
        }
    }
    m->close();
    // The slip list is read anew for a slip mode and stays closed in table entry.
    if (TMeisaiClientDataSet *r = m_context.book.data->ReceiptClt; r && r->isActive())
        r->close();
    // The hooks are attached again for the new mode, since table entry and the slip modes attach
    // different ones.
    AttachDataSets();
    SetUpInputMode(mode);
    if (mode == TInputMode::Table) {
        SlipLinesPending = false;
        // All three remembered values are needed to reopen the line's own cell; otherwise the
        // current cell is loaded.
        if (dataNo > 0 && selfCode > 0 && recDate.isValid())
            LoadCell(selfCode, dataNo, true, recDate);
        else
            LoadCell(CurCode, -1, true, CurDate);
        LbMeisaiCaption->setText(Navigator->CmbHimoku->currentText() + QStringLiteral(" の明細"));
    } else {
        const QString word = slipWord(FrameKind, mode);
        LbMeisaiCaption->setText(word + QStringLiteral("の明細"));
        // The remembered line number and slip number let the slip month open at the same line.
        LoadSlipMonth(Navigator->ShownYear, Navigator->ShownMonth, dataNo, receiptNo, true);
    }
}

bool TFrameDeru::LoadSlipMonth(int year, int month, int dataNo, int receiptNo, bool reload)
{
    return Slips->LoadMonth(FrameKind, PeriodCode, Options.ReceiptAiteCode, InputMode, year, month, dataNo, receiptNo, reload);
}


// ---- loading a cell --------------------------------------------------------------------------

QString TFrameDeru::buildMeisaiSql() const
{
    // Selects the lines of one day and one category, with the condition on the side the page books
    // to.
    QStringList sql;
    sql << QStringLiteral("SELECT *") << QStringLiteral("FROM \"Master.db\" D")
        << QStringLiteral("WHERE                  ");
    // The date goes into the SQL as a quoted ISO date.
    const QString day = QStringLiteral("'%1'").arg(CurDate.toString(Qt::ISODate));
    // Income matches the category in KASICODE, expense in KARICODE, and transfer in either.
    if (FrameKind == TFrameKind::Income)
        sql << QStringLiteral("(RECDATE = %1) and (KASICODE = %2)").arg(day).arg(CurCode);
    else if (FrameKind == TFrameKind::Expense)
        sql << QStringLiteral("(RECDATE = %1) and (KARICODE = %2)").arg(day).arg(CurCode);
    else
        sql << QStringLiteral("(RECDATE = %1) and ((KARICODE = %2) or (KASICODE = %2))").arg(day).arg(CurCode);
    // Shows only lines whose both sides are visible accounts or code 99.
    if (ShowKouzaOnly) {
        QStringList codes;
        for (const THimokuData &h : visibleAccounts(*m_context.book.caches))
            codes << QString::number(h.Code);
        codes << QStringLiteral("99");
        const QString list = QLatin1Char('(') + codes.join(QLatin1Char(',')) + QLatin1Char(')');
        sql << QStringLiteral("and ((KARICODE in %1) and (KASICODE in %1))").arg(list);
    }
    // An empty RESERVED is a booked line, as the table counts it.
    if (!m_context.book.values->IncludeReservedFlag)
        sql << QStringLiteral("AND ") + BookedLinesCondition();
    // Lines come in date, style and line-number order.
    sql << QStringLiteral("ORDER BY RECDATE,STYLE,GYONO");
    return sql.join(QLatin1Char('\n'));
}

// Returns false when there is no set, the book is closed, the commit refuses, or dataNo is given
// but not found.
bool TFrameDeru::LoadCell(int code, int dataNo, bool rebuild, const QDate &date)
{
    TMeisaiClientDataSet *m = meisai();
    if (!m || !m_context.book.isOpen())
        return false;
    CellLoadPending = false;
    MyDbGridMeisai->clearSelection();
    m->ClearSavePoint();
    // On a refused commit the navigator goes back to the cell still shown, and nothing is loaded.
    if (!CommitPage()) {
        Navigator->SelectCategory(CurCode);
        Navigator->ShowDay(CurDate);
        CellLoadPending = false;
        return false;
    }
    // The categories changed since the page read them (the SQL page, another
    // program) are read again, the table with them, before any figure of
    // theirs is shown or a line typed on them.
    if (followCategoryChanges(code))
        rebuild = true;
    // The guard below undoes these three settings on any early exit or exception.
    m_loading = true;
    m->close();
    m_context.book.data->SuspendFieldEvents = true;
    m->disableControls();
    struct Restore
    {
        TFrameDeru *page;
        TMeisaiClientDataSet *m;
        ~Restore()
        {
            page->m_context.book.data->SuspendFieldEvents = false;
            m->enableControls();
            page->m_loading = false;
        }
    } restore{this, m};

    // A rebuild refills the category combo; a code of zero or less is replaced with its first
    // category.
    if (rebuild) {
        Navigator->FillCategories(CategoryList);
        if (code <= 0)
            code = Navigator->FirstCategoryCode(code);
    }
    // A code that is -1 or has no row in the table falls back to the first category.
    if (code == -1 || MonthTable->rowOfCode(code) < 0)
        code = Navigator->FirstCategoryCode(0);
    // An invalid date loads today.
    const QDate newDate = date.isValid() ? date : QDate::currentDate();
    // Only a change of category or day resets the remembered values.
    if (code != CurCode || newDate != CurDate) {
        // The values over the columns were typed for the cell left: shown
        // over another day's lines they would read as figures of those.
        OldValues->LastEntered.ResetValues();
        OldValues->LastEntered.RebuildSections();
    }
    CurCode = code;
    CurDate = newDate;
    if (Navigator->Calender->date() != CurDate)
        Navigator->ShowDay(CurDate);
    // The period is looked up anew when the table is rebuilt or the day falls outside the shown
    // period.
    const bool periodChanged = rebuild || !Navigator->Contains(CurDate);
    if (periodChanged)
        Navigator->FindMonthOf(PeriodCode, CurDate);
    Navigator->LbSyori->setText(Navigator->PeriodCaption());
    m_context.navigator->showSeason(CurDate);
    // The budget is reloaded only with a new period, and only on pages that have budget warnings.
    if (periodChanged && YosanWarn)
        YosanWarn->LoadBudget(m_context.book, m_context.book.db(), Navigator->ShownYear,
                              Navigator->ShownMonth, GetGroupSimeShift(*m_context.book.caches, numberOf(FrameKind)));
    Navigator->SelectCategory(CurCode);

    // The new-line defaults of the book object's rules.
    m->ResetEntryState();
    // The data set keeps the stored numbers its line rules compare.
    m->SetDataStyle(InputMode);
    m->SetSyuSiIdo(FrameKind);
    m->SetOrigin(FrameKind);
    m->CltCodeInput = Lines->CodeInput;
    m->CltDate = CurDate;
    m->CltHimokuCODE = CurCode;
    // The new-line default counter-account is the category's own when it is a visible account,
    // else the first visible account, else -1.
    int aite = FindHimokuAiteCode(CurCode, &CategoryList);
    if (!isVisibleAccount(*m_context.book.caches, aite)) {
        const THimokuArray accounts = visibleAccounts(*m_context.book.caches);
        aite = accounts.isEmpty() ? -1 : accounts.first().Code;
    }
    m->CltRecAiteCODE = aite;
    m->CltZeiAtukai = FindHimokuZeiAtukai(CurCode, &CategoryList);

    Hyou->clearSelection();
    // The table is rebuilt for a new period, and always on a network folder after its tables are
    // read again.
    if (periodChanged || m_context.book.data->IsUncFolder) {
        if (m_context.book.data->IsUncFolder)
            m_context.book.data->RefreshTables();
        RebuildTable();
        // The day bar runs from the first data column to the last column, never below the first.
        Navigator->SetDayBarRange(MonthTable->firstDataCol(), qMax(MonthTable->firstDataCol(), Hyou->colCount() - 1));
    }
    // The SQL must be set before open, with CurCode and CurDate already updated.
    m->setCommandText(buildMeisaiSql());
    const int col = MonthTable->columnOfDate(CurDate);
    const int row = MonthTable->rowOfCode(CurCode);
    // The flag marks a selection made by code here rather than by the user; a day outside the
    // table selects no cell.
    if (col >= 0 && row >= 0) {
        m_hyouSelecting = true;
        Hyou->selectCellAt(col, row);
        showCurrentDay(periodChanged);
        m_hyouSelecting = false;
        Navigator->SetDayBarValue(col);
    }
    m->open();
    m->SetAmountField(
        m->findField(FrameKind == TFrameKind::Transfer ? QStringLiteral("KasiGaku") : QStringLiteral("KINGAKU")));
    PrepareMeisaiLines(*m_context.book.data);
    // Controls and field events come back before the locate, so moving to the line runs its
    // after-scroll work.
    m->enableControls();
    m_context.book.data->SuspendFieldEvents = false;
    // The line preparation ran the after-scroll work once; a located line runs
    // it again through its own move.
    bool found = true;
    // found stays true when no line was asked for.
    if (dataNo != -1)
        found = m->locate(QStringLiteral("DATANO"), dataNo);
    // The tax total is this cell's, summed from its lines now: the one shown
    // before belonged to the cell left.
    CalcDetailTotals();
    // The cell's figure is read from the table; with no cell it shows zero.
    const Currency cell = col >= 0 && row >= 0 ? Hyou->getValue(col, row) : Currency();
    Totals->BbLbKarigou->setText(KingakuToStr(cell));
    // Table entry books to one side only, so the other total shows 0.
    Totals->BbLbKasigou->setText(QStringLiteral("0"));
    Diary->Load(CurDate);
    PublishShownMonth();
    ShowCategoryCaptions(CurCode);
    return found;
}

void TFrameDeru::ShowCategoryCaptions(int code)
{
    // The caption comes from the category combo, which SelectCategory set to this code.
    Q_UNUSED(code);
    LbMeisaiCaption->setText(Navigator->CmbHimoku->currentText() + QStringLiteral(" の明細"));
}

// ---- idle work -------------------------------------------------------------------------------

void TFrameDeru::scheduleIdleWork()
{
    // Besides the idle signal, a zero timer: the work runs once the events
    // already queued (a burst of clicks or key repeats) are handled.
    if (m_idleScheduled)
        return;
    // A second call before the timer fires finds the flag set, so a burst of calls runs IdleWork
    // once.
    m_idleScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_idleScheduled = false;
        IdleWork();
    });
}

void TFrameDeru::IdleWork()
{
    // Nothing runs for a detached page, a closed book or an application closing down.
    if (!Attached || !m_context.book.isOpen() || QCoreApplication::closingDown())
        return;
    try {
        // Totals first, then a pending cell load, then the selection total, so the load sees
        // up-to-date totals.
        if (TableTotalsPending)
            CalcTableTotals(true);
        if (CellLoadPending) {
            // The category and day come from the navigator, where the user changed them.
            const int code = Navigator->CategoryCode(CurCode);
            LoadCell(code, -1, false, Navigator->Calender->date());
        }
        if (SelectionTotalPending) {
            SelectionTotalPending = false;
            CalcDetailTotals();
        }
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        CellLoadPending = false;
        ShowExceptionBox(e.message());
    } catch (const std::exception &e) {
        CellLoadPending = false;
        ShowExceptionBox(QString::fromUtf8(e.what()));
    }
}

void TFrameDeru::PublishShownMonth()
{
    // A page on its own has no window whose other journal pages follow it.
    if (!m_context.owner)
        return;
    // Each value falls back to the host's own when the page has none: no valid date, or no year
    // and month.
    TPageNavigator *host = m_context.navigator.get();
    const bool month = Navigator->ShownYear > 0 && Navigator->ShownMonth > 0;
    host->setShown(CurDate.isValid() ? CurDate : host->shownDate(), month ? Navigator->ShownYear : host->shownYear(),
                   month ? Navigator->ShownMonth : host->shownMonth());
}

// ---- keys, jumps ----------------------------------------------------------------------------

bool TFrameDeru::eventFilter(QObject *watched, QEvent *event)
{
    // The base filter runs first; the scroll to the shown day waits for a zero timer, once the new
    // size is in place.
    if (watched == Hyou && event->type() == QEvent::Resize && InputMode == TInputMode::Table &&
        Navigator->PeriodStart.isValid()) {
        // Once the table has its size, the shown day is brought into view.
        const bool result = QFrame::eventFilter(watched, event);
        QTimer::singleShot(0, this, [this] { showCurrentDay(true); });
        return result;
    }
    // Key presses on the table go to hyouKeyDown only while the page is attached.
    if (watched == Hyou && event->type() == QEvent::KeyPress && Attached)
        return hyouKeyDown(static_cast<QKeyEvent *>(event));
    if (watched == Navigator->TrackBarDate && event->type() == QEvent::KeyPress) {
        // Up and Down on the day bar move through the categories of the table.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            SoftStringGridModel *hm = Hyou->model();
            // The row stays among the data rows: with one fixed row and the cursor on row 1, Up
            // stays on 1; the key is consumed either way.
            const int row = qBound(hm->fixedRows(), hm->row() + (key == Qt::Key_Up ? -1 : 1), hm->rowCount() - 1);
            if (row != hm->row())
                hm->chooseCell(hm->col(), row);
            return true;
        }
    }
    if ((watched == Navigator->Calender || watched == Navigator->CmbHimoku) && event->type() == QEvent::KeyPress) {
        // Enter walks on: from the date to the category, from the category to the lines.
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is consumed here, so it never reaches the calendar or the combo.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A date that does not exist is refused and the box keeps the focus.
            if (watched == Navigator->Calender && Navigator->Calender->RefuseImpossibleDate())
                return true;
            if (watched == Navigator->Calender) {
                // The typed day is taken now (the box takes it when typing ends).
                Navigator->Calender->interpretText();
                Navigator->CmbHimoku->setFocus();
            }
            else
                MyDbGridMeisai->setFocus();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TFrameDeru::ShowJournalEntry(const TJournalEntryRef &entry)
{
    const int dataNo = entry.dataNo, himokuCode = entry.himokuCode;
    const TInputMode style = entry.style;
    const int lookupNo = entry.lookupNo, receiptNo = entry.receiptNo;
    const bool warn = entry.warn;
    const QDate &recDate = entry.recDate;
    bool found = false;
    // Table entry, scheduled and automatic lines are shown in their cell.
    if (style == TInputMode::Table || style == TInputMode::Scheduled || style == TInputMode::AutoPosting
        || style == TInputMode::BillPayment) {
        if (InputMode != TInputMode::Table)
            ChangeInputMode(TInputMode::Table);
        found = LoadCell(himokuCode, dataNo, true, recDate);
    } else {
        int year = Navigator->ShownYear, month = Navigator->ShownMonth;
        // A receipt's month comes from its date through the closing rules of the period; any other
        // slip's comes from the month code in lookupNo.
        if (style == TInputMode::Receipt) {
            int closing = 0, shift = 0, days = 0;
            QDate start, end;
            const TBook &book = m_context.book;
            FindHimokuSimeMonth(*book.caches, book.db(), PeriodCode, book.values->CurSimeTuki,
                                book.values->CurShiftNendo, recDate, year, month, closing, shift, days, start, end);
        } else {
            uint16_t y = 0, mo = 0;
            DecodeMonthCode(lookupNo, y, mo);
            year = y;
            month = mo;
        }
        // The shown month is set before the mode change, since ChangeInputMode loads the slip
        // month from it.
        Navigator->ShownYear = year;
        Navigator->ShownMonth = month;
        // A slip line is shown in the slip mode its STYLE names.
        if (InputMode != style)
            ChangeInputMode(style);
        found = LoadSlipMonth(year, month, dataNo, receiptNo, true);
    }
    // The not-found message appears only when warn is false.
    if (!found && !warn)
        MessageDlg(QStringLiteral("DataNo %1 のデータが見つかりませんでした。").arg(dataNo), MsgDlgType::Error, mbOK);
}

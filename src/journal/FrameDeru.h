#pragma once

#include <cstdint>

#include <QDate>
#include <QFrame>
#include <QPointer>
#include <QList>
#include <QString>

#include "controls/DayEdit.h"
#include "controls/SoftStringGridModel.h"
#include "engine/HimokuCache.h"
#include "engine/MeisaiHooks.h"
#include "journal/DeruDetailGrid.h"
#include "journal/DeruMonthTable.h"
#include "journal/DeruPageSettings.h"
#include "journal/DeruPeriodNavigator.h"
#include "journal/DeruSlipSide.h"
#include "pagekit/FrameInterface.h"
#include "engine/BookCodes.h"
#include "pagekit/PageContext.h"
#include "pagekit/PageNo.h"
#include "pagekit/PageWidgets.h"
#include "platform/db/Currency.h"

class DataSet;
class DataSource;
class QAbstractButton;
class QAction;
class QActionGroup;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QMenu;
class QPainter;
class QSlider;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class TColorUpDown;
class TCurrencyGrid;
class TDeruDetailTotals;
class TDeruDiaryStrip;
class TDeruLineActions;
class TDeruLineMenu;
class TDeruOldValues;
class TDeruPanelLayout;
class TDeruSelecterWiring;
class TDeruTaxLines;
class TDeruTopBar;
class TFrameBtn;
class TFrameSelecter;
class TMeisaiClientDataSet;
class TMeisaiGrid;
class TMySpeedButton;
class TOldValueHeader;
class TReceiptList;
class TSlipPanel;
class TYosanWarn;

// The 支出 (expenses) page. On the left, the month's table: expense categories
// down, the days of the accounting month across, each cell what was spent that
// day in that category. A click on a cell lists its lines in the detail grid
// on the right, where the user types or picks from the selector beside it the
// item, amount, shop, person and tax treatment of each line and saves; the
// day's diary line sits below. The 入力方法 buttons turn the left side into a
// slip list, to enter a whole receipt at once. The same page, with other rows
// and slip modes, is the 収入 and 振替 page.
//
// The page is made of four parts, each with its own state and controls:
// the period navigator (the shown month, the day and category controls, the
// slip modes' month combos), the monthly table (its model and view), the
// detail grid with its keys, and the slip side (slip list, header, totals).
// The page builds its panels one by one, wires the parts together and keeps
// what belongs to no one part: the input mode, the loaded cell, the save and
// the idle work.
//
// Subclasses set FrameKind (income, transfer) and PeriodCode in their
// constructor and override the virtual steps below; everything else is shared.
class TFrameDeru : public QFrame, public IFrameInterface, public IFrameCloseCommit, public IJournalEntryTarget
{
    Q_OBJECT
public:
    TFrameDeru(const TPageContext &context, QWidget *parent = nullptr);
    ~TFrameDeru() override;
    // What the window handed the page when it made it.
    const TPageContext &pageContext() const { return m_context; }

    // ---- the main window's calls -------------------------------------------

    void RefreshPage() override;
    void InitPage() override;
    // The expense page is never freed; the others in least-recently-used order.
    TReleaseOrder ReleaseOrder() override { return FrameKind == TFrameKind::Expense ? TReleaseOrder::Never : TReleaseOrder::Tail; }
    bool LeavePage() override;
    TPageNo PageNo() override { return TPageNo::Deru; }
    bool CommitForClose() override;
    void ShowJournalEntry(const TJournalEntryRef &entry) override;

    // ---- virtual steps of the subclasses -----------------------------------

    // Category names into column 0, codes as the rows' objects.
    virtual void FillTableRows();
    // The period's amounts into the day cells (one grouped query on the date index).
    virtual void FillTableAmounts();
    // Nothing on this page; the transfer page refills its table from the lines.
    virtual void RefillTableFromMeisai() {}
    // Row, column and budget totals; the budget pace to the main window.
    virtual void CalcTableTotals(bool fullRedraw);
    // Period, closing day and shift of the shown month for a category's closing day.
    virtual void CalcPeriod(int code);
    // Only the transfer page has slip totals of its own.
    virtual void CalcSlipTotals();
    // Fixed rows and columns of the monthly table.
    virtual void SetTableFixedCounts();
    // The column list of an input mode.
    virtual void BuildColumnList(TInputMode mode);
    virtual void SetHelpContexts();
    // The detail header caption: the category's name + " の明細".
    virtual void ShowCategoryCaptions(int code);

    // ---- operations ----------------------------------------------------------

    // Writes pending editor text, saves the diary and the lines, flushes the
    // tables. False when a line check refused the save.
    bool CommitPage();
    void AttachDataSets();
    void DetachDataSets();
    // Makes the day and category current and loads its lines; with a DATANO
    // (not -1) the result is whether that line was found, else whether the
    // cell was loaded (false when the commit refused).
    bool LoadCell(int code, int dataNo, bool rebuild, const QDate &date);
    void RebuildTable();
    // The save action: true when there was nothing to save or it was saved.
    bool SaveJournal();
    void ChangeInputMode(TInputMode mode);
    void SetUpInputMode(TInputMode mode);
    void PublishShownMonth();
    // The detail total and the current cell after a line was posted or deleted.
    void CalcDetailTotals();
    // The deferred work of the page (pending flags), run at idle moments.
    void IdleWork();
    // After every successful save, on either write path of the save routine.
    virtual void MeisaiAfterApplied();
    // Shows the fiscal (year, month) in the slip modes after a save; false
    // when the save refused or the month is impossible (the combos go back).
    bool ChangeSlipMonth(int year, int month);
    // Cancel all: the change log is dropped and the lines reloaded.
    void CancelAllChanges();
    // Bill, free and voucher slips: asks once when a line lies outside the
    // shown month; false when the user says no.
    bool ConfirmOutOfPeriodLines();
    // The accounting month of the shown slip: a bill's or voucher's own
    // account closes its month on its own day (FrameDeruBill.cpp).
    void SlipPeriod(QDate &start, QDate &end) const;
    // A date typed as month and day ("12/8") as the whole date within the
    // shown month (the slip's own, for a bill or voucher); other text as typed.
    QString CompleteTypedDate(const QString &text) const;
    // The bill's automatic withdrawal line is decided before the save's
    // transaction and written inside it (expense page, bill mode).
    void InstallAutoWithdrawal(TMeisaiHooks &hooks);
    // Writes what is still being typed (grid editor, slip header) into its
    // row; false when the grid's editor or a header box refused its text.
    bool PostActiveControl();
    // Shows a line wherever it is kept (through the main window when there is one).
    void JumpToLine(int dataNo);
    // The main window's common font on the diary, the table and both grids.
    void ApplyCommonFonts();


    // ---- state for callers and tests -------------------------------------------

    TFrameKind kind() const { return FrameKind; }
    int inputMode() const { return numberOf(InputMode); }
    int curCode() const { return CurCode; }
    QDate curDate() const { return CurDate; }
    bool attached() const { return Attached; }
    bool cellLoadPending() const { return CellLoadPending; }
    const THimokuArray &categoryList() const { return CategoryList; }
    const QList<TToolBtnRec> &columnList() const { return ColumnList; }
    double budgetPace() const { return m_pace; }
    // How often the after-scroll work (grid guard, actions) has run.
    int afterScrollRuns() const { return m_afterScrollRuns; }

    // ---- the page's parts --------------------------------------------------------

    // The shown month and the controls that move through it.
    TDeruPeriodNavigator *navigator() const { return Navigator; }
    // The monthly table (its view is Hyou).
    TDeruMonthTable *table() const { return MonthTable; }
    // The slip list, the slip header and its totals.
    TDeruSlipSide *slipSide() const { return Slips; }
    // The detail grid and its keys (its view is MyDbGridMeisai).
    TDeruDetailGrid *detailGrid() const { return Lines; }
    // The shown day's diary under the table.
    TDeruDiaryStrip *diaryStrip() const { return Diary; }
    // What connects the selector to the page: the column buttons, the list
    // shown for the current column and a choice written into the lines.
    TDeruSelecterWiring *selecterWiring() const { return Choice; }
    // What the page keeps in the settings files.
    TDeruPageSettings &settings() { return Settings; }
    // The bar of line actions over the detail grid.
    TDeruLineActions *lineActions() const { return Actions; }
    // The header of the values last entered in each column, over the grid.
    TDeruOldValues *oldValues() const { return OldValues; }
    // The 消費税 button and the tax lines it makes (expense page).
    TDeruTaxLines *taxLines() const { return Tax; }
    // The input mode buttons and the book's view switches of the top bar.
    TDeruTopBar *topBar() const { return TopBar; }
    // The splitter between the table and the detail panel, and the buttons
    // that place the panel and show the extra controls.
    TDeruPanelLayout *panelLayout() const { return PanelLayout; }
    // The totals under the detail grid in table entry.
    TDeruDetailTotals *detailTotals() const { return Totals; }

    // ---- components ------------------------------------------------------------
    // The page's own controls as it lays them out; the parts' own are reached through the parts.

    QToolBar *ToolBar1 = nullptr;
    QStackedWidget *PnLeftStack = nullptr;
    TCurrencyGrid *Hyou = nullptr;
    QWidget *PnlMeisai = nullptr;
    QLabel *LbMeisaiCaption = nullptr;
    TMeisaiGrid *MyDbGridMeisai = nullptr;
    DataSource *MeisaiCltSrc = nullptr;
    TFrameSelecter *FrSelecter = nullptr;
    // The detail grid's line menu and clipboard (DeruLineMenu.cpp).
    TDeruLineMenu *LineMenu = nullptr;

    // The page gives way to the window's layout: it may be squeezed.
    QSize minimumSizeHint() const override { return QSize(200, 150); }

protected:
    friend class TDeruLineMenu;
    friend class TDeruSelecterWiring;
    friend class TDeruLineActions;
    friend class TDeruOldValues;
    friend class TDeruTaxLines;
    friend class TDeruTopBar;
    friend class TDeruPanelLayout;
    friend void OpenDeruCategorySettings(TFrameDeru *page);
    TDeruPeriodNavigator *Navigator = nullptr;
    TDeruMonthTable *MonthTable = nullptr;
    TDeruSlipSide *Slips = nullptr;
    TDeruDetailGrid *Lines = nullptr;
    TDeruDiaryStrip *Diary = nullptr;
    TDeruSelecterWiring *Choice = nullptr;
    TDeruOldValues *OldValues = nullptr;
    TDeruLineActions *Actions = nullptr;
    TDeruTaxLines *Tax = nullptr;
    TDeruTopBar *TopBar = nullptr;
    TDeruPanelLayout *PanelLayout = nullptr;
    TDeruDetailTotals *Totals = nullptr;
    TDeruPageSettings Settings;
    // The book's options for the page (the grid's own go to the detail grid).
    TDeruBookOptions Options;

    // One builder per panel, in the order the focus walks through them, then
    // the wiring between the parts.
    void buildTopBar(QVBoxLayout *main);
    void buildLeftPanel();
    void buildDetailPanel();
    void wireTable();
    void wireDetailGrid();
    void wirePeriodControls();
    void wireSlipSide();

    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    // The slip list of the shown fiscal month (slip modes); the slip list's
    // owner fills it. True when the asked-for line was found.
    virtual bool LoadSlipMonth(int year, int month, int dataNo, int receiptNo, bool reload);

    TMeisaiClientDataSet *meisai() const;
    void applyTableOptions();
    // The page's categories from the book's caches.
    void readCategoryList();
    // Reads the categories again when the book's changed since the caches
    // were read (FollowCategoryChanges), the page's list with them; code
    // becomes the code the category it named has now (a renumbered one's
    // new code, found by its name). True when they were read again.
    bool followCategoryChanges(int &code);
    void applyModeCaptions();
    void applyDetailColumns();
    bool hyouSelectCell(int col, int row);
    void meisaiAfterScroll();
    void stepMonth(int months);
    void cmbYearChange();
    void stepSlipMonth(bool next);
    bool hyouKeyDown(QKeyEvent *event);
    void setPendingCellFromControls();
    void scheduleIdleWork();
    void showCurrentDay(bool rightEdge);
    QString buildMeisaiSql() const;
    QString sideField() const
    {
        return FrameKind == TFrameKind::Income ? QStringLiteral("KASICODE") : QStringLiteral("KARICODE");
    }

    TFrameKind FrameKind = TFrameKind::Expense;
    TInputMode InputMode = TInputMode::Table;
    int PeriodCode = 2;
    THimokuArray CategoryList;
    int CurCode = 0;
    QDate CurDate;
    bool ShowKouzaOnly = false;
    TYosanWarn *YosanWarn = nullptr;
    QList<TToolBtnRec> ColumnList;
    uint8_t AmountStyle = 1;
    // How a journal page's columns name its side: the category field, the
    // account column (listed with account management on), and whether the
    // page has the tax-treatment column.
    struct TColumnSide
    {
        QString HimokuField;
        TToolBtnRec Account;
        bool Tax = false;
    };
    // Lists the columns of the table, receipt and free slip modes,
    // the same on the income and expense pages but for `side`; false for any
    // other mode, which each page lists itself.
    bool BuildSharedColumns(TInputMode mode, const TColumnSide &side);
    bool MoveMode = false;
    bool Attached = false;
    bool Updating = false;
    bool CellLoadPending = false;
    bool SlipLinesPending = false;
    bool TableTotalsPending = false;
    bool SelecterRefreshPending = false;
    bool SelectionTotalPending = false;

private:
    QWidget *PnlLeft = nullptr;
    bool m_trackBarBusy = false;
    void trackBarDateChange(int col);
    bool m_initialized = false;
    bool m_loading = false;
    bool m_hyouSelecting = false;
    bool m_idleScheduled = false;
    bool m_rebuildAfterSave = false;
    bool m_saving = false;
    int m_afterScrollRuns = 0;
    double m_pace = 0.0;
    TPageContext m_context;
    // The page's call-backs on the journal lines and on the slips; they go
    // when the page detaches or is destroyed.
    TMeisaiHookAttachment m_lineHooks;
    TMeisaiHookAttachment m_slipHooks;
};

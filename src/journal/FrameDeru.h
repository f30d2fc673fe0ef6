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
#include "journal/DeruDetailGrid.h"
#include "journal/DeruMonthTable.h"
#include "journal/DeruPeriodNavigator.h"
#include "journal/DeruSlipSide.h"
#include "journal/OldDataClass.h"
#include "pagekit/FrameInterface.h"
#include "engine/BookCodes.h"
#include "pagekit/PageHost.h"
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
class TDeruLineMenu;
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
    void FillDayHeaders();
    // The save action: true when there was nothing to save or it was saved.
    bool SaveJournal();
    void ChangeInputMode(TInputMode mode);
    void SetUpInputMode(TInputMode mode);
    void LoadDayMemo();
    void SaveDayMemo();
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
    // Appends a line past the last one (the grid's read-only state cleared).
    void GoToNextLine();
    // A click below the last line: a new line past the last one (or the new
    // line being made, when it is the last), its cell of the column current.
    void StartLineAt(int column);
    // Typing into a locked day or line: says so, naming the lock date.
    void RefuseLockedEntry();
    // With Ctrl the first (last used) column, else the previous (next) one.
    void GoToPriorColumn(bool ctrl);
    void GoToNextColumn(bool ctrl);
    // Enter in the grid or its editor: along the row (YokoMove) or to the next line.
    void EnterKey();
    void SelectCategoryInCombo(int code);
    // With the book option CodeInput, the detail grid remembers whether the
    // user last had Japanese input on in a text column (amount and quantity
    // columns are neither remembered nor switched).
    void RememberGridIme();
    // The insert action: guarded lines are passed over; a line is inserted
    // before the current one, or appended past the last.
    void InsertLine();
    // Bill, free and voucher slips: asks once when a line lies outside the
    // shown month; false when the user says no.
    bool ConfirmOutOfPeriodLines();
    // The accounting month of the shown slip: a bill's or voucher's own
    // account closes its month on its own day (FrameDeruBill.cpp).
    void SlipPeriod(QDate &start, QDate &end) const;
    // The bill's automatic withdrawal line is decided before the save's
    // transaction and written inside it (expense page, bill mode).
    void InstallAutoWithdrawal();
    // Writes what is still being typed (grid editor, slip header) into its
    // row; false when the grid's editor refused its text.
    bool PostActiveControl();
    // Shows a line wherever it is kept (through the main window when there is one).
    void JumpToLine(int dataNo);
    // The extra controls shown (down) or hidden: the save, undo and cancel-all
    // buttons, the move button and the month step panel (both table entry only).
    void ApplyExtraControls(bool down);
    // The detail panel beside the table (4) or under it (1, 2), at the size
    // the user last gave it in the input mode (FrameDeruLayout.cpp).
    void PlaceDetailPanel(int align);
    // The panel's size of the input mode and its place into the settings.
    void StoreDetailPanelSize();
    // The selector's tile width and row height, kept in the page's settings
    // section whenever the user resizes the tiles and read when the page opens.
    void SaveSelecterPanelSize();
    void LoadSelecterPanelSize();
    // The selector header's own sizes (its section width and the tile
    // height), stored when the user releases the header.
    void SaveSelecterHeaderSize();
    // The diary strip's height, kept as the user drags its splitter.
    void StoreDiaryStripHeight();
    void PlaceDiaryStrip();
    static QString DetailSizeKey(TInputMode mode, bool right);
    bool DetailPanelAtRight() const;
    int DetailPanelSize() const;
    // The main window's common font on the diary, the table and both grids.
    void ApplyCommonFonts();
    // The diary box's menu: a text file into the box (stored as the shown
    // day's diary at the next commit), the box's text into a file.
    bool OpenDiaryFile(const QString &path);
    bool SaveDiaryFileAs(const QString &path);
    void RestoreGridIme();

    // The 設定 button (DeruSettingsButton.cpp): saves the page, opens the
    // category settings on the page's kind and shows the page afresh.
    void OpenCategorySettings();

    // ---- choosing (FrameDeruChoice.cpp) --------------------------------------

    // Opens the column of a button: the table, the slip list or the selector
    // with the column's choices. From the grid (a cell clicked or entered)
    // the grid already stands on the cell and its line stays in edit.
    void TolBtn1Click(const TToolBtnRec &rec, bool focus, bool fromGrid = false);
    void SetSelecterColumn(const TToolBtnRec &rec);
    // Presses the column button of a kind (when it is not down already).
    void PressColumnButtonByKind(int kind);
    // The choices of the current column for the current line.
    void RefreshSelecter();
    // After a move to another line: the shown list follows the line's
    // category, the calendar the line's date (slips).
    void SelecterFollowLine();
    // Alt in the detail grid: filters the selector by the current cell's text,
    // or back to the whole list when it is filtered.
    void ToggleSelecterAssist();
    // The text the selector is filtered by: in the category column of a line
    // without a category, the line's item name (itemAssist set: the list
    // shows that item's categories); otherwise the current cell's text.
    QString GetSelecterText(bool &itemAssist) const;
    // The selector's choice: written by the write mode into the current line,
    // a new line, every line, or the slip.
    void SelecterChoose(TFrameSelecter *sender, int code, Qt::KeyboardModifiers shift, int key, bool allLines,
                        int writeMode, const QDate &date, const QString &name);
    void MoveAfterChoice(int mode);
    // The focus back to where the choice was made for: the slip header or the
    // grid. False when no choice control had the focus.
    bool FocusBackFromChoice();
    // Tab outside a grid cell: into the selector from a grid without a cell
    // (a cell's Tab moves along its line) or a slip header box, back from the
    // selector. False when no focus moved.
    bool TabToOrFromChoice();
    // The selector's hooks on the journal data sets (assist off at every
    // scroll, previous values remembered); set when the page attaches.
    void AttachChoiceHooks();
    // The calendar of a date column, with the page's closing rules.
    void ShowSelecterCalendar();
    // The selector follows the page: a new slip opens its first header
    // column, a header box or a grid cell entered opens its column.
    void SetUpChoiceWiring();
    // Opens the column that shows a field without taking the focus; nothing
    // when no column shows it or its button is down already.
    void PressColumnButtonByField(const QString &field, bool slipField);
    // Opens the column of a record; a record without a button of its own (an
    // amount column, or none) opens the table or slip list. Nothing when that
    // button is down already.
    void PressColumnButtonByRec(const TToolBtnRec *rec);
    // A cell of a detail column clicked or entered: the selector (or the
    // table) follows the column and the grid keeps the focus.
    void OpenGridColumn(int column);

    // ---- previous values (FrameDeruOldValue.cpp) ------------------------------

    void SetUpOldValueHeader();
    // A click on a section of the header: by the write mode, or into every line with 一括.
    void HdCtrOldValueMouseDown(int section, const QPoint &pos);
    // Writes a section's previous value into the current or a new line by the mode.
    void ApplyOldValue(int section, int mode);
    void ApplyOldValueToAllLines(int section);
    // Ctrl+Enter: the previous value of the current column into the current line.
    void ApplyOldValueToCurrentColumn();
    // Puts the current line into edit state; refuses slips' lines in table mode.
    bool EditLineIfAllowed();
    // The column button of a kind, or nullptr.
    QAction *columnButton(int kind) const;
    // The button of a column record, or nullptr when it has none.
    QAction *columnButtonOf(const TToolBtnRec &rec) const;
    int selKind() const { return SelKind; }

    // ---- consumption tax (FrameDeruTax.cpp) ----------------------------------

    // The tax lines of the shown day and category, or of the shown slip.
    void ShpBtnTaxClick();
    // Blank lines go; a line without category, paying account or date stops
    // the press with the reason (the cursor stays on it).
    bool CheckLinesForTax();
    // The current line is left out of the taxable base.
    bool IsTaxExempt();
    double GetTaxRate(const QDate &date);
    void MakeTableTaxLine(const QDate &date);
    void MakeSlipTaxLines();

    // "%d年度 %d月分 (%s締め)" of the shown month.
    QString PeriodCaption() const;

    // ---- state for callers and tests -------------------------------------------

    int frameKind() const { return numberOf(FrameKind); }
    TFrameKind kind() const { return FrameKind; }
    int inputMode() const { return numberOf(InputMode); }
    int curCode() const { return CurCode; }
    QDate curDate() const { return CurDate; }
    int shownYear() const { return Navigator->ShownYear; }
    int shownMonth() const { return Navigator->ShownMonth; }
    QDate periodStart() const { return Navigator->PeriodStart; }
    QDate periodEnd() const { return Navigator->PeriodEnd; }
    QString settingsSection() const { return SettingsSection; }
    int periodDays() const { return Navigator->PeriodDays; }
    bool attached() const { return Attached; }
    bool cellLoadPending() const { return CellLoadPending; }
    const THimokuArray &categoryList() const { return CategoryList; }
    const QList<TToolBtnRec> &columnList() const { return ColumnList; }
    const QList<TDayInfoRec> &dayInfo() const { return MonthTable->DayInfo; }
    double budgetPace() const { return m_pace; }
    // How often the after-scroll work (grid guard, actions) has run.
    int afterScrollRuns() const { return m_afterScrollRuns; }
    // Table column of a date and row of a category; -1 when outside.
    int columnOfDate(const QDate &date) const;
    int rowOfCode(int code) const;
    int firstDataCol() const;
    // The colour of a day header's text (red Sundays and holidays, blue Saturdays).
    QColor dayHeaderColor(int col) const;

    // ---- the page's parts --------------------------------------------------------

    // The shown month and the controls that move through it.
    TDeruPeriodNavigator *navigator() const { return Navigator; }
    // The monthly table (its view is Hyou).
    TDeruMonthTable *table() const { return MonthTable; }
    // The slip list, the slip header and its totals.
    TDeruSlipSide *slipSide() const { return Slips; }
    // The detail grid and its keys (its view is MyDbGridMeisai).
    TDeruDetailGrid *detailGrid() const { return Lines; }

    // ---- components ------------------------------------------------------------
    // The parts' controls are listed here as the page lays them out and wires them.

    QLabel *LbSyori = nullptr;
    TDayEdit *Calender = nullptr;
    QComboBox *CmbHimoku = nullptr;
    QLabel *LbHouhou = nullptr;
    TFrameBtn *FrBtnNormal = nullptr;
    TFrameBtn *FrBtnReceipt = nullptr;
    TFrameBtn *FrBtnCredit = nullptr;
    TFrameBtn *FrBtnFree = nullptr;
    TFrameBtn *FrBtnPrePayed = nullptr;
    TMySpeedButton *SpBtnTokubetu = nullptr;
    TMySpeedButton *SpBtnReserve = nullptr;
    QWidget *PnlTrackBarDate = nullptr;
    TMySpeedButton *MySpdBtnPriYear = nullptr;
    TMySpeedButton *MySpdBtnNextYear = nullptr;
    QSlider *TrackBarDate = nullptr;
    TMySpeedButton *SpBtnControl = nullptr;  // ＋/－: the extra controls
    TMySpeedButton *SpBtnMeisaiPnl = nullptr; // ↓/↑: the detail panel beside or under the table
    TMySpeedButton *MySpdBtnPriMonth = nullptr;
    TMySpeedButton *MySpdBtnNextMonth = nullptr;
    TMySpeedButton *MySpdBtnToday = nullptr;
    // The fiscal month of the slip modes.
    QComboBox *CmbYear = nullptr;
    QComboBox *CmbMonth = nullptr;
    TColorUpDown *ClrUpDownGetudo = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QStackedWidget *PnLeftStack = nullptr;
    TCurrencyGrid *Hyou = nullptr;
    // The slip list's place in the slip modes, and the list.
    QWidget *PnlReceipt = nullptr;
    TReceiptList *ReceiptList = nullptr;
    // The slip header panels and slip totals (shown in the slip modes).
    TSlipPanel *SlipPanel = nullptr;
    QSplitter *Split = nullptr;
    // The diary strip under the table and the detail panel, and the splitter between.
    QSplitter *SplitKondate = nullptr;
    QWidget *PnlKondate = nullptr;
    QWidget *PnlMeisai = nullptr;
    QLabel *LbMeisaiCaption = nullptr;
    QToolBar *TlBarDBNav = nullptr;
    QAction *DataSetApplyUpdates1 = nullptr;
    QAction *DataSetPost1 = nullptr;
    QAction *DataSetInsert1 = nullptr;
    QAction *DataSetCancel1 = nullptr;
    QAction *DataSetDelete1 = nullptr;
    QAction *DataSetUndo1 = nullptr;
    QAction *DataSetCancelUpdates1 = nullptr;
    QAction *ActionMove = nullptr;
    QAction *ActionJump = nullptr;
    // The slip info and slip panel's place (receipt shop and date, bill header).
    QWidget *PnlSlipInfo = nullptr;
    TMeisaiGrid *MyDbGridMeisai = nullptr;
    QLabel *LbMeisaiGoukei = nullptr;
    QLabel *BbLbKarigou = nullptr;
    QLabel *BbLbKasigou = nullptr;
    QLabel *LbZeiGoukei = nullptr;     // "（税合計）", table entry on the expense page
    QLabel *BbLbZeiKarigou = nullptr;
    QAbstractButton *ShpBtnTax = nullptr; // "消費税", expense page only
    QLabel *LbMemo = nullptr;
    QPlainTextEdit *Memo = nullptr;
    TMySpeedButton *MySpdBtnPopMenuMemo = nullptr;
    QMenu *PopMenuMemo = nullptr;
    DataSource *MeisaiCltSrc = nullptr;
    TFrameSelecter *FrSelecter = nullptr;
    TOldValueHeader *HdCtrOldValue = nullptr;
    TOldDataClass OldData;
    // The detail grid's line menu and clipboard (DeruLineMenu.cpp).
    TDeruLineMenu *LineMenu = nullptr;

    // The page gives way to the window's layout: it may be squeezed.
    QSize minimumSizeHint() const override { return QSize(200, 150); }

protected:
    friend class TDeruLineMenu;
    TDeruPeriodNavigator *Navigator = nullptr;
    TDeruMonthTable *MonthTable = nullptr;
    TDeruSlipSide *Slips = nullptr;
    TDeruDetailGrid *Lines = nullptr;

    // One builder per panel, in the order the focus walks through them, then
    // the wiring between the parts.
    void buildTopBar(QVBoxLayout *main);
    void buildLeftPanel();
    void buildDetailPanel();
    void buildLineActions();
    QHBoxLayout *buildTotals();
    void buildDiaryStrip(QVBoxLayout *main);
    void wireTable();
    void wireDetailGrid();
    void wireLineActions();
    void wirePeriodControls();
    void wireSlipSide();

    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    // The slip list of the shown fiscal month (slip modes); the slip list's
    // owner fills it. True when the asked-for line was found.
    virtual bool LoadSlipMonth(int year, int month, int dataNo, int receiptNo, bool reload);

    TMeisaiClientDataSet *meisai() const;
    void fillCategoryCombo();
    void readBookOptions();
    void applyTableOptions();
    void loadTableLayout();
    void saveTableLayout();
    void applyModeCaptions();
    void applyDetailColumns();
    void setButtonsForMode();
    bool hyouSelectCell(int col, int row);
    void meisaiAfterScroll();
    void updateActions();
    void modeButtonClicked(TInputMode mode);
    void stepMonth(int months);
    // Says so and gives true for a date the book cannot hold.
    bool refuseOutsideBook(const QDate &date);
    void toggleReserve();
    void cmbYearChange();
    void stepSlipMonth(bool next);
    void fillMonthCombos();
    void toggleTokubetu();
    bool hyouKeyDown(QKeyEvent *event);
    void setPendingCellFromControls();
    void scheduleIdleWork();
    void buildTaxButton();
    void showCurrentDay(bool rightEdge);
    void InstallMemoMenu();
    QString buildMeisaiSql() const;
    // The category (or card) whose choices the selector shows for the current line.
    int selecterListCode() const;
    QString sideField() const
    {
        return FrameKind == TFrameKind::Income ? QStringLiteral("KASICODE") : QStringLiteral("KARICODE");
    }

    TFrameKind FrameKind = TFrameKind::Expense;
    TInputMode InputMode = TInputMode::Table;
    QString SettingsSection;
    QString BookSection;
    int PeriodCode = 2;
    THimokuArray CategoryList;
    int CurCode = 0;
    QDate CurDate;
    int ReceiptAiteCode = -1;
    bool UseSyusiHimoku = false;
    bool ZeiAutoData = true;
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
    int SelKind = 0;
    TToolBtnRec SelRec;
    bool SelOnFirstColumn = false;

private:
    QWidget *PnlLeft = nullptr;
    QPointer<QActionGroup> m_columnButtons;
    bool m_trackBarBusy = false;
    // A book-wide switch behind a toggle ("State" section of the book).
    void toggleBookState(TMySpeedButton *button, bool &flag, const QString &key, bool reloadCategories);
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
};

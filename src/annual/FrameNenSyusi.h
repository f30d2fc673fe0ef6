#pragma once

#include <memory>

#include <QDate>
#include <QFont>
#include <QFrame>
#include <QList>
#include <QStringList>

#include "analysis/NenSyukeiSwitchBar.h"
#include "annual/NenSyusiMeisai.h"
#include "pagekit/FrameInterface.h"
#include "pagekit/PageContext.h"
#include "pagekit/PageWork.h"

class Database;
class QComboBox;
class QLabel;
class QSplitter;
class QWidget;
class TCurrencyGrid;
class TFrameBtn;
class TNenSyukeiData;
class TNenSyukeiTableModel;
class TShapeBtn;
struct TNenSyukeiSwitches;
struct TNenSyusiLines;
struct TNenSyusiTables;

// The 集計 (annual totals) page: for one year, every category's income and
// expenses per month (or per year over ten years), with the balance of the
// two, the accounts, the span's total, running totals or the ratio to the
// year before. The user switches between accounting and calendar months,
// amounts and quantities, special categories and conditions, clicks a cell to
// list the lines behind it, and prints or exports the table and the lines.
//
// Four money tables stand one above the other: the balance row (収支), income,
// expense and (with account management on) accounts, each with its group
// total first. The page computes its figures with its own calculator; the
// switches and filters it hands it are shared with the chart page (the window
// hands both pages the same ones), so both show the same mode.
class TFrameNenSyusi : public QFrame, public IFrameInterface, public TNenSyukeiControls
{
    Q_OBJECT
public:
    // With switches of its own, or those it shares with the chart page.
    explicit TFrameNenSyusi(const TPageContext &context, QWidget *parent = nullptr);
    TFrameNenSyusi(const TPageContext &context, TNenSyukeiSwitches *shared, QWidget *parent);
    ~TFrameNenSyusi() override;

    // ---- components -------------------------------------------------------
    QWidget *ToolBar = nullptr;
    QComboBox *CmbBoxYear = nullptr;
    // The switches and filter boxes are those of TNenSyukeiControls.
    TFrameBtn *FrBtnZenNenHi = nullptr;
    QLabel *LbKouza = nullptr;
    QSplitter *Split = nullptr;       // tables | detail panel
    QSplitter *PnlLeft = nullptr;     // the four tables
    TCurrencyGrid *SyusiHyou = nullptr;
    TCurrencyGrid *IriHyou = nullptr;
    TCurrencyGrid *DeruHyou = nullptr;
    TCurrencyGrid *KouzaHyou = nullptr;
    TNenSyusiMeisai *PnlMeisai = nullptr;

    // ---- IFrameInterface ----------------------------------------------------
    void RefreshPage() override;
    void InitPage() override;
    TReleaseOrder ReleaseOrder() override { return TReleaseOrder::Tail; }
    bool LeavePage() override;
    TPageNo PageNo() override { return TPageNo::Syukei; }

    // ---- the page's routines ---------------------------------------------------
    // The page's own refresh (switches from the book settings, filter lists,
    // account table, recomputation); the window's RefreshPage adds the warning.
    void RefreshContents();
    // Computes and shows the year, which the page then shows and hands on to
    // the other analysis pages.
    void Recalculate(int year);
    // The year the page shows.
    int year() const { return m_year; }
    // The figures of the last computation and the switches they follow.
    const TNenSyukeiData &figures() const { return *m_figures; }
    TNenSyukeiSwitches &switches() { return *m_switches; }
    void FillTables();
    // A typed or chosen year; ignored when not a number, the year shown, or
    // outside 1900..2100.
    void ChangeYear(int year);
    void YearTextChanged(const QString &text);
    // The tables' arrangement for the left panel's height.
    void ArrangeTables();
    // Shows the information message on mismatched closing settings unless the
    // user has turned it off (Cancel turns it off for good).
    void WarnSyukeiMismatch();

    // A cell of a table chosen (fixed cells too); the detail list follows at
    // the next idle moment.
    void SelectCell(TCurrencyGrid *table, int col, int row);
    // Lists the lines behind a cell now. The balance table lists none of its
    // own: a cell of it leaves the list with its title and period as they were.
    void ShowDetail(TCurrencyGrid *table, int col, int row);
    void SelectTable(TCurrencyGrid *table);
    TCurrencyGrid *selectedTable() const { return m_selTable; }
    int selectedCol() const { return m_selCol; }
    int selectedRow() const { return m_selRow; }
    // The cell whose lines the detail list shows (null before the first).
    TCurrencyGrid *listedTable() const { return m_listTable; }
    int listedCol() const { return m_listCol; }
    int listedRow() const { return m_listRow; }
    // The span of the lines the detail list shows.
    QDate detailStart() const { return m_detailStart; }
    QDate detailEnd() const { return m_detailEnd; }
    bool detailPending() const { return m_pendingDetail; }
    // Runs the pending detail (the idle work).
    void IdleWork();

    // Switch handlers (the buttons' clicks forward here).
    void HasseiClick();
    void SuryouClick();
    void GetujiClick();
    void GetudoClick();
    void ZenNenHiClick();
    void ReserveClick();
    void TokubetuClick();
    void JyoukenClick();
    void FilterChanged();

    // Moves the detail panel between the right side and the bottom.
    void ToggleDetailPosition();

    // What the prints read: the four tables, or the detail list and its cell.
    TNenSyusiTables printTables() const;
    TNenSyusiLines printLines() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the window handed the page when it made it.
    TPageContext m_context;
    void buildUi();
    void setupTable(TCurrencyGrid *grid, const QColor &fixed, const QColor &odd, const QColor &hot);
    void LoadLayout();
    void saveTableLayout(TCurrencyGrid *changed);
    void saveDetailPanel();
    void saveDetailColumns();
    void fillFilterLists();
    void fillHimokuFilter();
    void fillItemFilters();
    THimokuKind tableKind(TCurrencyGrid *table) const;
    // Lists the lines of a cell of the income, expense or account table.
    void listCell(TCurrencyGrid *table, int col, int row);
    QList<TCurrencyGrid *> tables() const;
    void widenToFigures();
    void fitTablesWidth();
    // The least width the detail panel keeps when the tables need more room.
    static constexpr int DetailLeastWidth = 240;
    void queueWarning();
    void clearSelections();

    // Computes the year with the switches as they stand.
    void compute(int year);
    // The figures put off until the page is drawn, run by m_figuresWork.
    void deferredFigures();
    // The detail a chosen cell asked for, run by m_detailWork.
    void showPendingDetail();

    std::unique_ptr<TNenSyukeiSwitches> m_ownSwitches;
    TNenSyukeiSwitches *m_switches;
    std::unique_ptr<TNenSyukeiData> m_figures;
    // The four tables' models, in the order of tables(): each table shows its
    // model's cells.
    QList<TNenSyukeiTableModel *> m_tableModels;
    // The year shown (0 before the first computation).
    int m_year = 0;
    bool m_loading = false;
    bool m_pendingDetail = false;
    bool m_updatingButtons = false;
    bool m_filling = false;
    bool m_warningQueued = false;
    // The figures wait to be computed until the page is drawn (AfterPageDrawn):
    // for that year, and the page's first figures clear the tables' selection.
    bool m_figuresDeferred = false;
    int m_deferredYear = 0;
    bool m_deferredFirst = false;
    // The deferred work: never inside itself, nor inside a wait for the
    // check of the book (where the figures could not wait again).
    TPageWork m_figuresWork{this, m_context.book, [this] { deferredFigures(); }};
    TPageWork m_detailWork{this, m_context.book, [this] { showPendingDetail(); }};
    TCurrencyGrid *m_selTable = nullptr;
    int m_selCol = -1;
    int m_selRow = -1;
    TCurrencyGrid *m_listTable = nullptr;
    int m_listCol = -1;
    int m_listRow = -1;
    QDate m_detailStart, m_detailEnd;
    int m_pendingCol = -1;
    int m_pendingRow = -1;
    TCurrencyGrid *m_pendingTable = nullptr;
    int m_detailWidth = 0;
    int m_detailHeight = 0;
    int m_itemFilterCode = -1;
    // The filter lists no longer match the book or the chosen table: filled
    // again when the filter bar is shown.
    bool m_filterListsStale = true;
    // The names the title column was last widened to, in which font, and
    // what they need.
    QStringList m_measuredTitles;
    QFont m_measuredTitlesFont;
    int m_titleNeed = 0;
};

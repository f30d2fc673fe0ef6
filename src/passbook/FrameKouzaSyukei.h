#pragma once

#include <QDate>
#include <QList>
#include <QWidget>

#include "engine/BookCodes.h"
#include "figures/KouzaSyukeiData.h"
#include "pagekit/FrameInterface.h"
#include "pagekit/PageContext.h"
#include "pagekit/PageWork.h"
#include "passbook/KouzaDetailPanel.h"
#include "passbook/KouzaOverviewPanel.h"
#include "passbook/KouzaRegister.h"
#include "passbook/KouzaRegisterPanel.h"
#include "platform/db/Currency.h"

class QAction;
class QComboBox;
class QSplitter;
class QStackedWidget;
class TCurrencyGrid;
class TFrameBtn;
class TMySpeedButton;
struct TBalanceSheetSource;
struct TTutyoPrintSource;

// The 通帳 (passbook) page. On the left, the open book's assets overview
// (資産概要), income and expense overview (収支概要) or account details
// (口座詳細); a click there shows on the right that account's or category's
// passbook: its lines with the money in, the money out and the balance after
// each, the totals of the period (calendar month, accounting month or a
// condition), and a chart of the daily balance. From here the user adjusts a
// balance to the real one (残高調整), jumps to the page a line was entered on,
// and prints.
//
// The page is the controller of three panels: the overviews
// (TKouzaOverviewPanel), the account detail (TKouzaDetailPanel), which share
// the left half, and the register with its chart (TKouzaRegisterPanel) on the
// right. The panels build and fill their controls; the page keeps the state
// (which view, which register, what is pending), the bar above the left half,
// and what every click does.
//
// Work that follows a click or a typed value is deferred to the idle moment
// (pending flags), so a quick run of clicks costs one recomputation.
class TFrameKouzaSyukei : public QWidget, public IFrameInterface
{
    Q_OBJECT
public:
    TFrameKouzaSyukei(const TPageContext &context, QWidget *parent = nullptr);
    ~TFrameKouzaSyukei() override;

    // IFrameInterface
    void RefreshPage() override;
    void InitPage() override;
    TReleaseOrder ReleaseOrder() override { return TReleaseOrder::Tail; }
    bool LeavePage() override;
    TPageNo PageNo() override { return TPageNo::Tutyo; }

    // ---- the computation and its state ----------------------------------
    TKouzaSyukeiData Data;
    TKouzaRegister *Register = nullptr;
    int View = 0;
    int RegisterKind = 0;
    bool MonthlyRegister = true;
    bool AllDataSelected = false;
    TClassGroup RegisterBu1 = TClassGroup::None;
    int KouzaIndex = -1;
    int BunruiIndex = -1;
    int RegisterMajorClass = 0;
    int RegisterCode = -1;
    QDate RegisterStart, RegisterEnd;
    int RegisterNendo = 0, RegisterGetudo = 0;
    bool RecalcPending = false;
    bool LocatePending = false;
    bool BunruiRegisterPending = false;
    bool KouzaRegisterPending = false;
    bool Bu1RegisterPending = false;
    int PendingKind = 0, PendingIndex = -1, PendingBunruiIndex = -1, PendingMajorClass = 0;
    bool SelectFirst = true;
    bool DateInPeriod = false;

    // ---- controls ---------------------------------------------------------
    // The bar over the left half: the view, the month mode, conditions, the
    // balance adjustment and whether scheduled lines count.
    TFrameBtn *FrBtnGaiyo = nullptr;
    TFrameBtn *FrBtnSyusi = nullptr;
    TFrameBtn *FrBtnSyousai = nullptr;
    QComboBox *CmBoxGetudo = nullptr;
    TFrameBtn *FrBtnJyouken = nullptr;
    QWidget *PnlBarJyouken = nullptr;
    QComboBox *CmbBoxHinmei = nullptr;
    QComboBox *CmbBoxShop = nullptr;
    QComboBox *CmbBoxPerson = nullptr;
    TFrameBtn *FrBtnReCalc = nullptr;
    QAction *ActZanTyousei = nullptr;
    TFrameBtn *FrBtnZandaka = nullptr;
    TFrameBtn *ShpBtnSettei = nullptr;
    TMySpeedButton *SpBtnReserve = nullptr;
    QSplitter *Split = nullptr;
    QWidget *PnlLeft = nullptr;
    QStackedWidget *LeftStack = nullptr;
    TKouzaOverviewPanel *PnlGaiyo = nullptr;
    TKouzaDetailPanel *ClrTabCntHyou = nullptr;
    TKouzaRegisterPanel *PnlMeisai = nullptr;

    // ---- operations ---------------------------------------------------------
    // Recomputes the balances for the current view and fills its table(s);
    // with selectFirst the first data cell is selected and its register opened.
    void Recalculate(bool selectFirst);
    void ShowKouzaRegister(int kind, int index, bool force);
    void ShowBunruiRegister(int index, bool force);
    void ShowBu1Register(int kind, int majorClass, bool force);
    void ShowZenbuRegister(int kind, bool force);
    void CloseRegister();
    void LocateRegisterDate(const QDate &date);
    void MoveDateLine(Currency balance, const QDate &date);
    void DrawBalanceChart();
    void SetRegisterTitle(const QString &name);
    // The deferred work of the idle moment.
    void IdleWork();
    // The view buttons.
    void SetView(int view);
    // "残高調整" (enabled only while one account's register is open).
    void OpenZandaka();
    bool ZandakaEnabled() const;
    // "ジャンプ": the journal page of the register's current line.
    void JumpToLine();
    // "表をエクセルへ": the detail table, or both overview tables side by side.
    void ExportTables();
    // "明細をエクセルへ": the register as it is shown.
    void ExportRegister();
    // The current row of the register; -1 when none.
    int CurrentRegisterRow() const;
    // Selects a cell of an overview table as a click does.
    void SelectOverviewCell(TCurrencyGrid *grid, int col, int row);
    // Selects a column of the detail table as a click does.
    void SelectDetailColumn(int col);

protected:
    void showEvent(QShowEvent *event) override;
    // A press on a table: even one on the cell already chosen, which chooses
    // nothing new, shows the book as it is now.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the window handed the page when it made it.
    TPageContext m_context;
    void buildUi();
    void connectViewBar();
    void connectOverview();
    void connectDetail();
    void connectRegister();
    // What the prints are handed.
    TBalanceSheetSource balanceSheetSource() const;
    TTutyoPrintSource registerPrintSource() const;
    // The view's table(s) from Data: the detail table or the overviews.
    void fillView();
    void fillOverview();
    void fillDetail();
    void fillConditionCombos();
    QString buildConditionSql();
    // The computation's inputs from the controls; false (and said) when the
    // detail view's year is not one.
    bool takeInputs();
    bool recalcData();
    // Chooses the first cell of the view's table, as a click does.
    void selectFirstCell();
    // The accounts and the first cell's lines shown while the figures wait
    // for the check of the book, without their balances.
    void showListsBeforeFigures();
    // Opens the register a chosen cell asked for, now.
    void openPendingRegister();
    // A click answers from the book as it is now, as the page's showing
    // does: figures computed before a write to the book (another program's
    // commit among them) are computed again and the tables filled, the
    // register shown opened again when reopenRegister. True when they were.
    bool catchUpWithBook(bool reopenRegister);
    void openRegister(const TRegisterSubject &subject, const QString &title);
    void afterRecalcRegister();
    void updateZandakaAction();
    void chartClicked(const QPointF &point);
    void registerRowChanged();
    void loadLayout();
    void placeSplit();
    Database *book() const;
    void schedule();
    // What the idle moment does, run by m_idleWork.
    void idleWork();

    // The deferred work: never inside itself, nor inside a wait for the
    // check of the book (where the figures could not wait again).
    TPageWork m_idleWork{this, m_context.book, [this] { idleWork(); }};
    bool m_loading = true;
    bool m_filled = false;
    // The page waits to be drawn before its figures, which may wait for the
    // check: idle moments before then leave the work to the drawn page.
    bool m_awaitingDraw = false;
    bool m_yearMonthReady = false;
    bool m_catchUpPending = false;
    bool m_splitPlaced = false;
    // The register's row the chart's date line was last moved to.
    int m_lastRegisterRow = -2;
    QString m_registerTitle;
};

/*
 * Shows account balances as overview tables (views 0 and 1) or a per-account table by year and
 * month (view 2), beside a register of the lines behind the chosen cell and a balance chart.
 * takeInputs copies the controls into Data, recalcData computes, fillView fills the shown tables,
 * and the open register is then rebuilt by kind. Most clicks and date changes only set pending
 * flags and call schedule(); idleWork later catches up with the book, recomputes and opens the
 * queued register. m_loading is raised while controls are filled so their handlers do nothing.
 * When figures may wait for the book's check, lists come first.
 */
#include "passbook/FrameKouzaSyukei.h"

#include <utility>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ChartView.h"
#include "controls/CurrencyGrid.h"
#include "controls/GridSnapshot.h"
#include "controls/FrameBtn.h"
#include "controls/ListCombos.h"
#include "controls/MySpeedButton.h"
#include "controls/NumberText.h"
#include "engine/BookData.h"
#include "engine/DataUtils.h"
#include "engine/HimokuCache.h"
#include "engine/MasterCodes.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/SimeDate.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "pagekit/PageWidgets.h"
#include "passbook/FormZandaka.h"
#include "passbook/KouzaOverviewModel.h"
#include "passbook/KouzaSyukeiLook.h"
#include "passbook/KouzaSyukeiPrints.h"
#include "platform/db/Database.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IdleHook.h"
#include "printing/ExcelExport.h"
#include "printing/PrintPreViewChart.h"
#include "printing/ReportBalanceSheet.h"
#include "printing/TablePrintShow.h"

using namespace Qt::StringLiterals;

namespace {

// Shown, and the choice refused, when a 月度集計 request meets a book where Data.SameIriDeruSime is
// false: from the period combo with the kind 6 register open, and from the all-amounts button in
// view 1.
const QString SimeMismatchText =
    u"締め日の設定により、月度集計モードでは集計表の額と、明細の額が必ずしも一致しません。\r暦月集計モードにしてください。"_s;

} // namespace

// Register reads the book's shared category caches; the idle hook's signal runs IdleWork whenever
// the application reports an idle moment.
TFrameKouzaSyukei::TFrameKouzaSyukei(const TPageContext &context, QWidget *parent)
    : QWidget(parent), Data(context.book), m_context(context)
{
    Register = new TKouzaRegister(*m_context.book.caches, this);
    buildUi();
    connect(IdleHook::instance(), &IdleHook::idle, this, &TFrameKouzaSyukei::IdleWork);
}

TFrameKouzaSyukei::~TFrameKouzaSyukei() = default;

// Null unless both the book and its database are open; every caller below returns early on null,
// so nothing is read without an open database.
Database *TFrameKouzaSyukei::book() const
{
    if (m_context.book.isOpen() && m_context.book.db().isOpen())
        return &m_context.book.db();
    return nullptr;
}

// ---- the form ---------------------------------------------------------------

void TFrameKouzaSyukei::buildUi()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(238, 235, 227));
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    Split = new QSplitter(Qt::Horizontal, this);
    Split->setHandleWidth(3);
    outer->addWidget(Split);

    PnlLeft = new QWidget(Split);
    auto *left = new QVBoxLayout(PnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    FrBtnGaiyo = KouzaSyukeiLook::makeButton(u"資産概要"_s, PnlLeft, 1);
    FrBtnSyusi = KouzaSyukeiLook::makeButton(u"収支概要"_s, PnlLeft, 1);
    FrBtnSyousai = KouzaSyukeiLook::makeButton(u"口座詳細"_s, PnlLeft, 1);
    // Each view button selects one left-hand view by number: 0, 1 and 2 in the order 資産概要, 収支概要,
    // 口座詳細.
    for (TFrameBtn *b : {FrBtnGaiyo, FrBtnSyusi, FrBtnSyousai}) {
        b->setColor(QColor(216, 218, 233));
        bar->addWidget(b);
    }
    FrBtnGaiyo->SetDown(true);
    connect(FrBtnGaiyo, &QAbstractButton::clicked, this, [this] { SetView(0); });
    connect(FrBtnSyusi, &QAbstractButton::clicked, this, [this] { SetView(1); });
    connect(FrBtnSyousai, &QAbstractButton::clicked, this, [this] { SetView(2); });
    CmBoxGetudo = new QComboBox(PnlLeft);
    CmBoxGetudo->addItems({u"暦月集計"_s, u"月度集計"_s});
    // Set before its handler is connected, so starting at 月度集計 triggers nothing.
    CmBoxGetudo->setCurrentIndex(1);
    bar->addWidget(CmBoxGetudo);
    FrBtnJyouken = KouzaSyukeiLook::makeButton(u"条件集計"_s, PnlLeft, 3);
    // setAllowAllUp lets the user release 条件集計 again, which hides the condition bar.
    FrBtnJyouken->setAllowAllUp(true);
    bar->addWidget(FrBtnJyouken);
    bar->addStretch(1);
    ActZanTyousei = new QAction(u"残高調整"_s, this);
    FrBtnZandaka = KouzaSyukeiLook::makeButton(u"残高調整"_s, PnlLeft);
    bar->addWidget(FrBtnZandaka);
    // The button only triggers the action, and the action's changed signal copies its enabled
    // state back, so updateZandakaAction governs both.
    connect(FrBtnZandaka, &QAbstractButton::clicked, ActZanTyousei, &QAction::trigger);
    connect(ActZanTyousei, &QAction::triggered, this, &TFrameKouzaSyukei::OpenZandaka);
    connect(ActZanTyousei, &QAction::changed, this, [this] { FrBtnZandaka->setEnabled(ActZanTyousei->isEnabled()); });
    // The account settings live in the settings dialog, which does not exist
    // yet: the button stays hidden until it does.
    ShpBtnSettei = KouzaSyukeiLook::makeButton(u"口座設定"_s, PnlLeft);
    ShpBtnSettei->hide();
    bar->addWidget(ShpBtnSettei);
    SpBtnReserve = KouzaSyukeiLook::makeToggle(u"予約"_s, PnlLeft, 4);
    bar->addWidget(SpBtnReserve);
    left->addLayout(bar);

    PnlBarJyouken = new QWidget(PnlLeft);
    auto *cond = new QHBoxLayout(PnlBarJyouken);
    cond->setContentsMargins(0, 0, 0, 0);
    cond->addWidget(new QLabel(u"条件付き集計"_s, PnlBarJyouken));
    // Each condition box begins with AllChoiceText, which buildConditionSql treats as no
    // condition.
    auto combo = [this, cond](const QString &label) {
        cond->addWidget(new QLabel(label, PnlBarJyouken));
        auto *c = new QComboBox(PnlBarJyouken);
        c->setEditable(true);
        // Sized by a short name, not by the longest of the book's thousands
        // of items and shops: the bar must fit half a small window. The boxes
        // share what room there is.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(4);
        c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        c->addItem(AllChoiceText);
        cond->addWidget(c, 1);
        return c;
    };
    CmbBoxHinmei = combo(u"品名"_s);
    CmbBoxShop = combo(u"店名"_s);
    CmbBoxPerson = combo(u"使用者"_s);
    FrBtnReCalc = KouzaSyukeiLook::makeButton(u"再集計"_s, PnlBarJyouken);
    cond->addWidget(FrBtnReCalc);
    // Hidden until 条件集計 is pressed; while hidden buildConditionSql returns an empty condition.
    PnlBarJyouken->hide();
    left->addWidget(PnlBarJyouken);

    LeftStack = new QStackedWidget(PnlLeft);
    left->addWidget(LeftStack, 1);

    // LeftStack holds the overview panel, used by views 0 and 1, and the detail panel for view 2.
    PnlGaiyo = new TKouzaOverviewPanel(LeftStack);
    LeftStack->addWidget(PnlGaiyo);
    ClrTabCntHyou = new TKouzaDetailPanel(m_context.book, LeftStack);
    LeftStack->addWidget(ClrTabCntHyou);

    Split->addWidget(PnlLeft);
    PnlMeisai = new TKouzaRegisterPanel(m_context.book, Register, Split);
    Split->addWidget(PnlMeisai);
    Split->setStretchFactor(0, 1);
    Split->setStretchFactor(1, 1);

    // Presses on these three tables' viewports reach eventFilter, which asks the deferred work to
    // catch up with the book.
    for (TCurrencyGrid *table : {PnlGaiyo->HyouSisan, PnlGaiyo->HyouFusai, ClrTabCntHyou->HyouSyousai})
        table->viewport()->installEventFilter(this);
    connectViewBar();
    connectOverview();
    connectDetail();
    connectRegister();
}

void TFrameKouzaSyukei::connectViewBar()
{
    connect(CmBoxGetudo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_loading)
            return;
        // A switch to 月度集計 with the kind 6 register open is refused when SameIriDeruSime is false;
        // the index goes back to 0 under a signal blocker so this handler does not run for it.
        if (index == 1 && RegisterKind == 6 && !Data.SameIriDeruSime) {
            MessageDlg(SimeMismatchText, MsgDlgType::Information, mbOK);
            QSignalBlocker block(CmBoxGetudo);
            CmBoxGetudo->setCurrentIndex(0);
            return;
        }
        Data.GetudoMode = index == 1;
        Recalculate(false);
    });
    connect(FrBtnJyouken, &TMySpeedButton::downChanged, this, [this](bool down) {
        // Read before the bar changes: hiding it recomputes only when the last computation was
        // made with conditions, and showing it only refills the lists until 再集計 is clicked.
        const bool hadConditions = !Data.ConditionSql.isEmpty();
        PnlBarJyouken->setVisible(down);
        if (down)
            fillConditionCombos();
        if (hadConditions && !down)
            Recalculate(false);
    });
    connect(FrBtnReCalc, &QAbstractButton::clicked, this, [this] { Recalculate(false); });
    connect(SpBtnReserve, &TMySpeedButton::downChanged, this, [this](bool down) {
        if (m_loading)
            return;
        // The book's flag and its store are set directly; RefreshPage sets this button under
        // m_loading, so reading the flag back writes nothing.
        m_context.book.values->IncludeReservedFlag = down;
        if (BookIniOf(m_context.book))
            BookIniOf(m_context.book)->WriteBoolAndUpdate(u"State"_s, u"IncludeReseved"_s, down);
        Recalculate(false);
    });
}

void TFrameKouzaSyukei::connectOverview()
{
    TKouzaOverviewPanel *o = PnlGaiyo;
    connect(o, &TKouzaOverviewPanel::cellClicked, this, [this](TCurrencyGrid *grid, int col, int row) {
        if (!m_loading)
            SelectOverviewCell(grid, col, row);
    });
    connect(o->DTPGaiyoSimeBi, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        if (m_loading)
            return;
        // A date inside the open register's period keeps that register and only moves to the date;
        // any other date lets the recomputation reopen the register for the new period.
        DateInPeriod = Register->IsOpen() && RegisterStart <= date && date <= RegisterEnd;
        RecalcPending = true;
        LocatePending = DateInPeriod;
        schedule();
    });
    auto radio = [this] {
        if (m_loading)
            return;
        AllDataSelected = PnlGaiyo->RBtnAllData->isChecked();
        PnlGaiyo->DTPGaiyoSimeBi->setEnabled(!AllDataSelected);
        Recalculate(false);
        // With all data chosen no register is offered, so the open one closes.
        if (AllDataSelected)
            CloseRegister();
        updateZandakaAction();
    };
    // Switching radios toggles both buttons, one off and one on; only the one turned on runs the
    // handler, so it runs once.
    connect(o->RBtnGaiyoSyukeiBi, &QRadioButton::toggled, this, [radio](bool on) {
        if (on)
            radio();
    });
    connect(o->RBtnAllData, &QRadioButton::toggled, this, [radio](bool on) {
        if (on)
            radio();
    });
    connect(o->FrBtnAllGaku, &QAbstractButton::clicked, this, [this] {
        catchUpWithBook(false);
        // The book is caught up first; in view 1 the all-amounts register needs SameIriDeruSime
        // under 月度集計, otherwise the button is released with SimeMismatchText.
        if (View == 1 && Data.GetudoMode && !Data.SameIriDeruSime) {
            MessageDlg(SimeMismatchText, MsgDlgType::Information, mbOK);
            PnlGaiyo->FrBtnAllGaku->SetDown(false);
            return;
        }
        PnlGaiyo->FrBtnAllGaku->SetDown(true);
        // View 0 opens kind 3 and view 1 kind 6 through ShowZenbuRegister.
        ShowZenbuRegister(View == 0 ? 3 : 6, true);
    });
}

void TFrameKouzaSyukei::connectDetail()
{
    TKouzaDetailPanel *d = ClrTabCntHyou;
    connect(d, &TKouzaDetailPanel::columnClicked, this, [this](int col) {
        if (!m_loading)
            SelectDetailColumn(col);
    });
    auto yearMonth = [this] {
        // m_yearMonthReady stays false until the first RefreshPage, so filling the year and month
        // combos at InitPage does not queue a recomputation.
        if (!m_yearMonthReady || m_loading)
            return;
        LocatePending = true;
        RecalcPending = true;
        schedule();
        // Cleared so the recomputation keeps the user's register instead of selecting the first
        // cell.
        SelectFirst = false;
    };
    connect(d->CmbYear, &QComboBox::currentTextChanged, this, yearMonth);
    connect(d->CmbMonth, &QComboBox::currentIndexChanged, this, yearMonth);
    connect(d->DTPDateSearch, &QDateEdit::dateChanged, this, [this, yearMonth](const QDate &date) {
        if (m_loading)
            return;
        // In 月度集計 mode the date only moves the open register; the year and month are left alone.
        if (Data.GetudoMode) {
            LocatePending = true;
            schedule();
            return;
        }
        Data.SearchDate = date;
        // Without an account register there is no account to ask; the year
        // and month stay as they are.
        if (RegisterCode < 0 || !book())
            return;
        int nendo = 0, month = 0, closing = 0, shift = 0, days = 0;
        QDate s, e;
        // Finds the account's period containing the date; nendo stays 0 when none is found, and
        // nothing changes.
        FindHimokuSimeMonth(*m_context.book.caches, *book(), RegisterCode, m_context.book.values->CurSimeTuki,
                            m_context.book.values->CurShiftNendo, date, nendo, month, closing, shift, days, s, e);
        if (nendo == 0)
            return;
        // Sets the year and month boxes, then queues a recomputation and a move to the date
        // through yearMonth.
        ClrTabCntHyou->ShowYearMonth(nendo, month);
        yearMonth();
    });
    connect(d->TabHyou, &QTabBar::currentChanged, this, [this] {
        if (m_loading || View != 2)
            return;
        catchUpWithBook(false);
        // A new tab is refilled from the computation already made, then its first account column
        // is chosen as on a first fill.
        fillDetail();
        TCurrencyGrid *table = ClrTabCntHyou->HyouSyousai;
        // Column 1 carries an account only when its row-0 object is non-negative; otherwise the
        // register closes.
        if (table->colCount() > 1 && table->objects(1, 0).toInt() >= 0) {
            table->selectCellAt(1, 3);
            SelectDetailColumn(1);
        } else {
            CloseRegister();
        }
    });
}

TBalanceSheetSource TFrameKouzaSyukei::balanceSheetSource() const
{
    TBalanceSheetSource source;
    // Snapshots of the overview tables and their settings for the balance-sheet print, taken as
    // they are shown.
    source.HyouSisan = GridSnapshotOf(*PnlGaiyo->HyouSisan);
    source.HyouFusai = GridSnapshotOf(*PnlGaiyo->HyouFusai);
    source.View = View;
    source.SyukeiBi = PnlGaiyo->RBtnGaiyoSyukeiBi->isChecked();
    source.GaiyoSimeBi = PnlGaiyo->DTPGaiyoSimeBi->date();
    source.AllGakuCaption = PnlGaiyo->FrBtnAllGaku->text();
    return source;
}

TTutyoPrintSource TFrameKouzaSyukei::registerPrintSource() const
{
    TTutyoPrintSource source;
    // The list is captured only for an open register with rows, inside WithPrintWidths.
    source.hasRows = Register->IsOpen() && !Register->Rows().isEmpty();
    if (source.hasRows)
        PnlMeisai->WithPrintWidths([&] { source.list = ListPrintOf(*PnlMeisai->DBGridMeisai); });
    source.balanceColumn = registerSection(TRegisterCol::ZanGaku);
    source.carryLabelColumn = registerSection(TRegisterCol::Hinmei);
    source.title = PnlMeisai->LbKouzaName->text();
    // The period reads as year and month for a monthly register, year alone otherwise; span gives
    // the register's first and last dates.
    source.period = MonthlyRegister ? QString::asprintf("%d年 %d月分", RegisterNendo, RegisterGetudo)
                                    : QString::asprintf("%d年分", RegisterNendo);
    source.span = RegisterStart.toString(u"yyyy年M月d日 ～ "_s) + RegisterEnd.toString(u"yyyy年M月d日"_s);
    return source;
}

void TFrameKouzaSyukei::connectRegister()
{
    TKouzaRegisterPanel *r = PnlMeisai;
    // split passes the 2-part flag; that menu entry is shown only in view 2.
    auto printDetailTable = [this](bool split) {
        ShowTablePrint(NewKouzaSyukeiHyouPreview(this, m_context.book, GridSnapshotOf(*ClrTabCntHyou->HyouSyousai),
                                                 ClrTabCntHyou->PeriodHeader(), CmBoxGetudo->currentText(), split));
    };
    connect(r->MenuPrintHyou, &QAction::triggered, this, [this, printDetailTable] {
        // In view 2 the menu prints the detail table; in views 0 and 1 the balance-sheet report.
        if (View == 2)
            printDetailTable(false);
        else
            PrintSisanGaiyoReport(this, m_context.book, balanceSheetSource());
    });
    connect(r->MenuPrintHyou2Part, &QAction::triggered, this, [printDetailTable] { printDetailTable(true); });
    connect(r->MenuPrintMeisai, &QAction::triggered, this, [this] { PrintTutyoReport(this, m_context.book, registerPrintSource()); });
    connect(r->MenuPrintChart, &QAction::triggered, this, [this] { PrintChart(this, PnlMeisai->NenkanChart, m_context.book.reg); });
    connect(r->MenuPrintHyouExcel, &QAction::triggered, this, [this] { ExportTables(); });
    connect(r->MenuPrintMeisaiExcel, &QAction::triggered, this, [this] { ExportRegister(); });
    connect(r->FrBtnPrint, &QAbstractButton::clicked, this, [r, this] {
        // What goes to paper or a workbook is the book as it is.
        catchUpWithBook(true);
        // Shown only in view 2, where the detail table is what prints.
        r->MenuPrintHyou2Part->setVisible(View == 2);
        r->PrintMenu->popup(r->FrBtnPrint->mapToGlobal(QPoint(0, r->FrBtnPrint->height())));
    });
    connect(r->FrBtnGekkan, &QAbstractButton::clicked, this, [this] {
        // catchUpWithBook(true) returning true has already rebuilt the register with the new
        // MonthlyRegister; only when it did nothing is the register rebuilt here.
        MonthlyRegister = true;
        if (!catchUpWithBook(true))
            afterRecalcRegister();
    });
    connect(r->FrBtnNenkan, &QAbstractButton::clicked, this, [this] {
        MonthlyRegister = false;
        if (!catchUpWithBook(true))
            afterRecalcRegister();
    });
    connect(r->FrBtnEdit, &QAbstractButton::clicked, this, &TFrameKouzaSyukei::JumpToLine);
    connect(r->MySpBtnChart, &TMySpeedButton::downChanged, this, [this](bool down) {
        PnlMeisai->PnlChart->setVisible(down);
        // Saved only when m_loading is down, so setting the button from stored values writes
        // nothing back.
        if (!m_loading && m_context.book.reg)
            m_context.book.reg->WriteBoolAndUpdate(KouzaSyukeiLook::settingsSection(), u"ChartShow"_s, down);
        // Moves the chart's date line to the current register row.
        registerRowChanged();
    });
    connect(r->MySpBtnYFix, &TMySpeedButton::downChanged, this, [this] { DrawBalanceChart(); });
    connect(r->SpBtnMeisaiPnl, &TMySpeedButton::downChanged, this, [this](bool down) {
        // The register below the tables or beside them.
        Split->setOrientation(down ? Qt::Vertical : Qt::Horizontal);
        PnlMeisai->SpBtnMeisaiPnl->setText(down ? u"↑"_s : u"↓"_s);
        if (!m_loading)
            KouzaSyukeiLook::writeInt(m_context.book.reg, u"PnlMeisaiAlign"_s, down ? 2 : 5);
    });
    connect(r->Splitter1, &QSplitter::splitterMoved, this, [this] {
        if (!m_loading)
            KouzaSyukeiLook::writeInt(m_context.book.reg, u"ChartHeight"_s, PnlMeisai->PnlChart->height());
    });
    connect(Split, &QSplitter::splitterMoved, this, [this] {
        if (m_loading)
            return;
        // The saved size depends on the orientation: the left panel's width beside the register,
        // the register's height below the tables.
        if (Split->orientation() == Qt::Horizontal)
            KouzaSyukeiLook::writeInt(m_context.book.reg, u"PnlLeftWidth"_s, PnlLeft->width());
        else
            KouzaSyukeiLook::writeInt(m_context.book.reg, u"PnlMeisaiHeight"_s, PnlMeisai->height());
    });
    // A click on the balance line selects the register row for that day.
    connect(r->NenkanChart, &TChartView::LineClicked, this,
            [this](int, const QPointF &value, const QPoint &) { chartClicked(value); });
    connect(r, &TKouzaRegisterPanel::columnWidthsSet, this, [this] {
        if (!m_loading)
            PnlMeisai->SaveColumnWidths();
    });
}

// ---- page interface -----------------------------------------------------------

void TFrameKouzaSyukei::InitPage()
{
    setProperty("helpContext", 10087);
    FrBtnZandaka->setProperty("helpContext", 10088);
    // Filled from Data before m_yearMonthReady is set, so their change signals queue nothing.
    ClrTabCntHyou->FillYearsAndMonths(Data.Nendo, Data.Getudo);
    loadLayout();
    // Cleared only after the layout is loaded; placeSplit returns while m_loading is raised, so it
    // can place the halves only from here on.
    m_loading = false;
    placeSplit();
    RefreshPage();
}

void TFrameKouzaSyukei::loadLayout()
{
    // On a first showing every setting below is seeded with its default:
    // written to the user's file once, together.
    TMyRegistryIniFile::HeldSeeds seeds(m_context.book.reg);
    PnlMeisai->LoadColumnWidths();
    const bool chart = m_context.book.reg ? m_context.book.reg->ReadOrWriteBool(KouzaSyukeiLook::settingsSection(),
                                                                                u"ChartShow"_s, true)
                                          : true;
    PnlMeisai->MySpBtnChart->SetDown(chart);
    PnlMeisai->PnlChart->setVisible(chart);
    const int chartHeight = KouzaSyukeiLook::readInt(m_context.book.reg, u"ChartHeight"_s, 220);
    // Flushed once all seeded defaults above are read, before the sizes are applied.
    seeds.flush();
    // The chart keeps its saved height and the register above gets the rest, at least 200: a page
    // 600 high with a 220 chart gives 380 and 220; at 300 high, 200 and 220.
    PnlMeisai->Splitter1->setSizes({qMax(200, height() - chartHeight), chartHeight});
}

void TFrameKouzaSyukei::RefreshPage()
{
    // Raised while the reserve button, the condition lists and the tabs are set, so their handlers
    // neither write settings nor recompute.
    m_loading = true;
    // A book without a store keeps the flag it has.
    m_context.book.values->IncludeReservedFlag =
        BookIniOf(m_context.book) ? BookIniOf(m_context.book)->ReadOrWriteBool(u"State"_s, u"IncludeReseved"_s, false)
                                  : m_context.book.values->IncludeReservedFlag;
    SpBtnReserve->SetDown(m_context.book.values->IncludeReservedFlag);
    if (PnlBarJyouken->isVisible())
        fillConditionCombos();
    ClrTabCntHyou->FillTabs();
    m_loading = false;
    m_yearMonthReady = true;
    // After an unclean end the figures may wait for the book's check: the
    // page is drawn first, and they come under the check's bar.
    if (Database *db = book(); db && FiguresMayWaitForCheck(*db)) {
        // RecalcPending makes the idle work that follows the draw compute the figures;
        // m_awaitingDraw keeps idleWork out until then.
        RecalcPending = true;
        // Lists are shown only on a first fill; a page already filled keeps its old figures until
        // the new ones come.
        if (!m_filled)
            showListsBeforeFigures();
        m_awaitingDraw = true;
        AfterPageDrawn(this, [this] {
            m_awaitingDraw = false;
            IdleWork();
        });
        return;
    }
    // Without a wait the figures are computed at once, selecting the first cell when SelectFirst
    // asks.
    Recalculate(SelectFirst);
    // Later recomputations (after an adjustment, a date change) keep what
    // the user picked.
    SelectFirst = false;
}

bool TFrameKouzaSyukei::LeavePage()
{
    // Leaving the page always succeeds; the register is closed first.
    CloseRegister();
    return true;
}

bool TFrameKouzaSyukei::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // A press on a table may act on figures the book has since changed: the deferred work
        // checks first and recomputes when they are stale. The event itself is passed on.
        m_catchUpPending = true;
        schedule();
    }
    return QWidget::eventFilter(watched, event);
}

void TFrameKouzaSyukei::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first showing with a size places the splitter; later showings do nothing because
    // m_splitPlaced is set.
    placeSplit();
}

void TFrameKouzaSyukei::placeSplit()
{
    // The halves are placed once the page is shown with its size and its
    // register's column widths read. Unless the user placed the splitter
    // before, the register takes the width of its columns up to the shop and
    // the tables the rest; in a small window the splitter keeps what each
    // half needs.
    if (m_splitPlaced || m_loading || !isVisible())
        return;
    m_splitPlaced = true;
    const int total = Split->width() - Split->handleWidth();
    // E.g. 900 wide with a register preferring 500: max(300, 400) gives the tables 400 and the
    // register 500; a register preferring 800 still leaves the tables 300.
    const int leftWidth = KouzaSyukeiLook::readInt(m_context.book.reg, u"PnlLeftWidth"_s,
                                                   std::max(total / 3, total - PnlMeisai->PreferredWidth()));
    Split->setSizes({leftWidth, std::max(0, total - leftWidth)});
}

void TFrameKouzaSyukei::fillConditionCombos()
{
    Database *db = book();
    if (!db)
        return;
    // Refills a box under a signal blocker, keeping the text it showed; an empty text becomes
    // AllChoiceText.
    auto fill = [db](QComboBox *c, const QString &sql) {
        const QString keep = c->currentText();
        const QSignalBlocker block(c);
        c->clear();
        c->addItem(AllChoiceText);
        Statement st(*db, sql);
        while (st.next())
            c->addItem(st.textValue(0));
        c->setCurrentText(keep.isEmpty() ? AllChoiceText : keep);
    };
    try {
        fill(CmbBoxHinmei, u"SELECT NAME FROM HinmeiMast WHERE CODE > 100 ORDER BY NAME"_s);
        fill(CmbBoxShop, u"SELECT NAME FROM ShopMast WHERE CODE > 100 ORDER BY NAME"_s);
        fill(CmbBoxPerson, u"SELECT NAME FROM Person WHERE CODE > 100 ORDER BY NAME"_s);
    } catch (const EDatabaseError &e) {
        // A failed read stops filling at that box and only reports it.
        MessageDlg(u"条件の一覧を読めませんでした。\r"_s + e.message(), MsgDlgType::Error, mbOK);
    }
}

QString TFrameKouzaSyukei::buildConditionSql()
{
    if (!PnlBarJyouken->isVisible() || !m_context.book.data)
        return QString();
    QStringList parts;
    // Each box that names something adds a term, its code looked up by GetOrAddMasterCode; e.g.
    // only a shop of code 120 chosen gives (SHOPCODE = 120).
    auto part = [&parts](QComboBox *c, Table *table, const QString &column) {
        const QString text = c->currentText().trimmed();
        if (text.isEmpty() || text == AllChoiceText || !table)
            return;
        parts << u"(%1 = %2)"_s.arg(column).arg(GetOrAddMasterCode(*table, text));
    };
    part(CmbBoxHinmei, m_context.book.data->HinmeiMstTbl2, u"HINMEICODE"_s);
    part(CmbBoxShop, m_context.book.data->ShopMstTbl2, u"SHOPCODE"_s);
    part(CmbBoxPerson, m_context.book.data->PersonTbl2, u"PERSONCODE"_s);
    return parts.join(u" AND "_s);
}

// ---- computation ----------------------------------------------------------------

bool TFrameKouzaSyukei::takeInputs()
{
    // Copies the controls' state into Data ahead of each computation.
    ClrTabCntHyou->SetPeriodWords(Data.GetudoMode);
    Data.View = View;
    Data.RegisterKind = RegisterKind;
    Data.GaiyoDate = PnlGaiyo->DTPGaiyoSimeBi->date();
    Data.SearchDate = ClrTabCntHyou->DTPDateSearch->date();
    Data.IncludeReserved = m_context.book.values->IncludeReservedFlag;
    if (View != 2) {
        // SameIriDeruSime is refreshed only outside view 2, where the overview's checks read it.
        Data.SameIriDeruSime = IsSameIriDeruSime(*m_context.book.caches);
    } else {
        bool ok = false;
        // In view 2 a year that does not parse stops the computation with a message; outside view
        // 2 the year and month are not taken.
        const int year = PlainDigits(ClrTabCntHyou->CmbYear->currentText().trimmed()).toInt(&ok);
        if (!ok) {
            MessageDlg(u"年の指定が正しくありません。"_s, MsgDlgType::Error, mbOK);
            return false;
        }
        Data.Nendo = year;
        Data.Getudo = ClrTabCntHyou->CmbMonth->currentData().toInt();
    }
    return true;
}

bool TFrameKouzaSyukei::recalcData()
{
    Database *db = book();
    if (!db || !takeInputs())
        return false;
    // The wait cursor lasts for the condition lookup and the computation.
    WaitCursor wait;
    try {
        Data.ConditionSql = buildConditionSql();
        Data.Recalculate(*db);
    } catch (const EDatabaseError &e) {
        // Damage is said by the session, once, as its check says it.
        if (!e.isDamage() || !m_context.book.data || !m_context.book.data->SaysDamageMet())
            MessageDlg(u"残高を集計できませんでした。\r"_s + e.message(), MsgDlgType::Error, mbOK);
        return false;
    }
    return true;
}

bool TFrameKouzaSyukei::catchUpWithBook(bool reopenRegister)
{
    Database *db = book();
    // Returns true only when it recomputed: false with no open database, before the first fill, or
    // while Data still matches the book.
    if (!db || !m_filled || Data.IsCurrent(*db))
        return false;
    // The recomputation opens the register again unless the date is taken
    // for one inside its period; a click about to open another one says so.
    DateInPeriod = !reopenRegister;
    Recalculate(false);
    DateInPeriod = false;
    return true;
}

void TFrameKouzaSyukei::Recalculate(bool selectFirst)
{
    // A failed computation leaves the tables and the register as they were.
    if (!recalcData())
        return;
    fillView();

    // The first successful fill, or a view change, selects the first cell; later ones rebuild the
    // open register unless the date moved within its period.
    if (selectFirst || !m_filled) {
        m_filled = true;
        selectFirstCell();
    } else if (!DateInPeriod) {
        afterRecalcRegister();
    }
    // Reset after every successful computation so the next one rebuilds the register again by
    // default.
    DateInPeriod = false;
    RecalcPending = false;
}

void TFrameKouzaSyukei::selectFirstCell()
{
    if (View == 2) {
        TCurrencyGrid *table = ClrTabCntHyou->HyouSyousai;
        table->setFocus();
        // Column 1 holds the first account; a negative object there means no account, and the
        // register closes.
        if (table->colCount() > 1 && table->objects(1, 0).toInt() >= 0) {
            table->selectCellAt(1, 3);
            SelectDetailColumn(1);
        } else {
            CloseRegister();
        }
    } else {
        TCurrencyGrid *assets = PnlGaiyo->HyouSisan;
        assets->setFocus();
        PnlGaiyo->HyouFusai->clearSelection();
        // The first body row below the fixed rows, column 1, opens its register.
        const int row = assets->fixedRows();
        if (assets->rowCount() > row) {
            assets->selectCellAt(1, row);
            SelectOverviewCell(assets, 1, row);
        }
    }
}

void TFrameKouzaSyukei::showListsBeforeFigures()
{
    // The balances wait for the check of the book after an unclean end; the
    // accounts (the category table) and the lines of the month (rows of the
    // journal, not the totals it keeps) need no verdict, and the page shows
    // them meanwhile, the first cell chosen and its register open, with the
    // balances blank. The figures then fill the balances in.
    Database *db = book();
    if (!db || !takeInputs())
        return;
    try {
        Data.ListWithoutBalances(*db);
    } catch (const EDatabaseError &) {
        // The figures that follow read the same, and say what they meet.
        return;
    }
    fillView();
    selectFirstCell();
    // idleWork is held back by m_awaitingDraw, so the register the selection queued is opened here
    // directly.
    openPendingRegister();
}

void TFrameKouzaSyukei::openPendingRegister()
{
    // Each pending flag opens its register in turn; each of these Show methods clears its flag
    // first.
    if (BunruiRegisterPending)
        ShowBunruiRegister(PendingBunruiIndex, true);
    if (KouzaRegisterPending)
        ShowKouzaRegister(PendingKind, PendingIndex, true);
    if (Bu1RegisterPending)
        ShowBu1Register(PendingKind, PendingMajorClass, true);
}

// Rebuilds the open register after a recomputation, by its kind.
void TFrameKouzaSyukei::afterRecalcRegister()
{
    if (View == 2) {
        // View 2 shows only account registers, kind 1.
        if (KouzaIndex >= 0)
            ShowKouzaRegister(1, KouzaIndex, true);
        return;
    }
    // Kinds as used here: 0 an entry of Data.Classes, 1 and 5 an account, 2 and 4 a major class, 3
    // and 6 ShowZenbuRegister; others rebuild nothing.
    switch (RegisterKind) {
    case 0: ShowBunruiRegister(BunruiIndex, true); break;
    case 1:
    case 5: ShowKouzaRegister(RegisterKind, KouzaIndex, true); break;
    case 2:
    case 4: ShowBu1Register(RegisterKind, RegisterMajorClass, true); break;
    case 3:
    case 6: ShowZenbuRegister(RegisterKind, true); break;
    default: break;
    }
}

void TFrameKouzaSyukei::fillView()
{
    // Raised while the tables are filled so their click and date signals do nothing.
    m_loading = true;
    if (View == 2)
        fillDetail();
    else
        fillOverview();
    m_loading = false;
    // Data.Computed may have changed, and with it whether the adjustment can start.
    updateZandakaAction();
}

void TFrameKouzaSyukei::fillOverview()
{
    PnlGaiyo->Fill(Data, View);
}

void TFrameKouzaSyukei::fillDetail()
{
    ClrTabCntHyou->Fill(Data);
}

// ---- choosing a register ----------------------------------------------------------

void TFrameKouzaSyukei::SetView(int view)
{
    View = view;
    // Each view starts with its own register kind: 0 for view 0, 5 for view 1, 1 for view 2;
    // Recalculate(true) then selects the first cell.
    RegisterKind = view == 0 ? 0 : view == 1 ? 5 : 1;
    PnlGaiyo->FrBtnAllGaku->SetDown(false);
    TFrameBtn *button = view == 0 ? FrBtnGaiyo : view == 1 ? FrBtnSyusi : FrBtnSyousai;
    button->SetDown(true);
    if (view == 2) {
        ClrTabCntHyou->ShowYearMonth(Data.Nendo, Data.Getudo);
        LeftStack->setCurrentWidget(ClrTabCntHyou);
    } else {
        LeftStack->setCurrentWidget(PnlGaiyo);
    }
    Recalculate(true);
}

void TFrameKouzaSyukei::SelectOverviewCell(TCurrencyGrid *grid, int col, int row)
{
    PnlGaiyo->FrBtnAllGaku->SetDown(false);
    (grid == PnlGaiyo->HyouSisan ? PnlGaiyo->HyouFusai : PnlGaiyo->HyouSisan)->clearSelection();
    const bool left = grid == PnlGaiyo->HyouSisan;
    // Column 1 of the last fixed row asks for the major-class register of the whole table: kind 2
    // in view 0 with class 3 or 4, kind 4 otherwise with class 1 or 2, by table.
    if (row == grid->fixedRows() - 1 && col == 1) {
        if (View == 0) {
            PendingKind = 2;
            PendingMajorClass = left ? 3 : 4;
        } else {
            PendingKind = 4;
            PendingMajorClass = left ? 1 : 2;
        }
        Bu1RegisterPending = true;
        schedule();
        return;
    }
    // Other header cells do nothing.
    if (row < grid->fixedRows())
        return;
    const TCellInfoArray &cells = left ? PnlGaiyo->SisanModel->Cells() : PnlGaiyo->FusaiModel->Cells();
    const int at = row - grid->fixedRows();
    // A blank row, a row past the model's cells or one without an index closes the register.
    if (grid->cells(0, row).isEmpty() || at >= cells.size() || cells[at].Index < 0) {
        CloseRegister();
        return;
    }
    const TCellInfo info = cells[at];
    // Kind 0 queues a Data.Classes register, any other kind an account register of that kind;
    // either opens on the deferred work.
    if (info.Kind == 0) {
        PendingBunruiIndex = info.Index;
        BunruiRegisterPending = true;
        schedule();
    } else {
        PendingKind = info.Kind;
        PendingIndex = info.Index;
        KouzaRegisterPending = true;
        schedule();
    }
}

void TFrameKouzaSyukei::SelectDetailColumn(int col)
{
    const TCurrencyGrid *table = ClrTabCntHyou->HyouSyousai;
    // Column 0 and columns with an empty header are ignored; the account index is the header
    // cell's object.
    if (col < 1 || col >= table->colCount() || table->cells(col, 0).isEmpty())
        return;
    PendingKind = 1;
    PendingIndex = table->objects(col, 0).toInt();
    KouzaRegisterPending = true;
    schedule();
}

void TFrameKouzaSyukei::ShowKouzaRegister(int kind, int index, bool force)
{
    // Cleared first, so an early return does not leave the request pending.
    KouzaRegisterPending = false;
    if (AllDataSelected && View != 2) {
        CloseRegister();
        return;
    }
    // Without force, asking again for the register already open does nothing.
    if (!force && RegisterKind == kind && KouzaIndex == index && Register->IsOpen())
        return;
    TRegisterSubject s;
    QString title;
    // When MakeSubject fails the open register and RegisterKind stay as they were.
    if (!Data.MakeSubject(kind, index, MonthlyRegister, s, title, RegisterNendo, RegisterGetudo, RegisterBu1))
        return;
    RegisterKind = kind;
    KouzaIndex = index;
    // RegisterCode is what the detail search date uses to find the account's period.
    RegisterCode = Data.Items[index].Code;
    openRegister(s, title);
}

void TFrameKouzaSyukei::ShowBunruiRegister(int index, bool force)
{
    BunruiRegisterPending = false;
    if (AllDataSelected) {
        CloseRegister();
        return;
    }
    if (!force && RegisterKind == 0 && BunruiIndex == index && Register->IsOpen())
        return;
    TRegisterSubject s;
    QString title;
    // An index outside Data.Classes leaves everything as it was.
    if (index < 0 || index >= Data.Classes.size())
        return;
    RegisterKind = 0;
    BunruiIndex = index;
    // Here a subject that cannot be made closes the register.
    if (!Data.MakeSubject(0, index, MonthlyRegister, s, title, RegisterNendo, RegisterGetudo, RegisterBu1)) {
        CloseRegister();
        return;
    }
    openRegister(s, title);
}

void TFrameKouzaSyukei::ShowBu1Register(int kind, int majorClass, bool force)
{
    Bu1RegisterPending = false;
    if (AllDataSelected) {
        CloseRegister();
        return;
    }
    if (!force && RegisterKind == kind && RegisterMajorClass == majorClass && Register->IsOpen())
        return;
    RegisterKind = kind;
    RegisterMajorClass = majorClass;
    TRegisterSubject s;
    QString title;
    if (!Data.MakeSubject(kind, majorClass, MonthlyRegister, s, title, RegisterNendo, RegisterGetudo, RegisterBu1)) {
        CloseRegister();
        return;
    }
    openRegister(s, title);
}

void TFrameKouzaSyukei::ShowZenbuRegister(int kind, bool force)
{
    if (AllDataSelected) {
        CloseRegister();
        return;
    }
    if (!force && RegisterKind == kind && Register->IsOpen())
        return;
    // Set before the check below, so a recomputation it triggers passes this kind into Data
    // through takeInputs.
    RegisterKind = kind;
    // The year's result takes the income and expense closing period, which
    // the computation works out only when asked for this register: compute
    // again when the last computation was for another register.
    if ((kind == 6) != (Data.ComputedKind == 6)) {
        if (!recalcData())
            return;
        // Only the overview is refilled; the register is opened below, not by Recalculate.
        m_loading = true;
        fillOverview();
        m_loading = false;
    }
    TRegisterSubject s;
    QString title;
    if (!Data.MakeSubject(kind, 0, MonthlyRegister, s, title, RegisterNendo, RegisterGetudo, RegisterBu1))
        return;
    openRegister(s, title);
}

void TFrameKouzaSyukei::openRegister(const TRegisterSubject &subject, const QString &title)
{
    Database *db = book();
    if (!db)
        return;
    // Kept before the title is set, which prints these dates.
    RegisterStart = subject.start;
    RegisterEnd = subject.end;
    SetRegisterTitle(title);
    WaitCursor wait;
    try {
        Register->Open(*db, subject);
    } catch (const EDatabaseError &e) {
        // A failed read reports and leaves the register closed.
        MessageDlg(u"明細を読めませんでした。\r"_s + e.message(), MsgDlgType::Error, mbOK);
        CloseRegister();
        return;
    }
    PnlMeisai->ShowTotals(*Register);
    DrawBalanceChart();
    // An account register in view 2 moves to the detail search date, any other to the overview
    // date.
    LocateRegisterDate(View == 2 && (RegisterKind == 1) ? ClrTabCntHyou->DTPDateSearch->date()
                                                        : PnlGaiyo->DTPGaiyoSimeBi->date());
    updateZandakaAction();
}

void TFrameKouzaSyukei::CloseRegister()
{
    Register->Close();
    // The title is cleared before the chart is redrawn so the empty chart carries no name.
    m_registerTitle.clear();
    SetRegisterTitle(QString());
    PnlMeisai->ClearTotals();
    DrawBalanceChart();
    PnlMeisai->FrBtnEdit->setEnabled(false);
    updateZandakaAction();
}

void TFrameKouzaSyukei::SetRegisterTitle(const QString &name)
{
    m_registerTitle = name;
    if (name.isEmpty()) {
        PnlMeisai->LbGetudo->clear();
        PnlMeisai->LbKouzaName->clear();
        return;
    }
    QString period;
    // Wording follows the mode: 年度 in 月度集計 mode, plain years otherwise; the month appears only for
    // a monthly register.
    if (Data.GetudoMode)
        period = MonthlyRegister ? u"%1年度 %2月分"_s.arg(RegisterNendo).arg(RegisterGetudo)
                                 : u"%1年度"_s.arg(RegisterNendo);
    else
        period = MonthlyRegister ? u"%1年 %2月"_s.arg(RegisterNendo).arg(RegisterGetudo) : u"%1年"_s.arg(RegisterNendo);
    PnlMeisai->LbKouzaName->setText(name + u" の明細"_s);
    PnlMeisai->LbGetudo->setText(period + u"   (%1 ～ %2)"_s.arg(RegisterStart.toString(u"yy.MM.dd"_s),
                                                     RegisterEnd.toString(u"yy.MM.dd"_s)));
}

void TFrameKouzaSyukei::ExportTables()
{
    TCurrencyGridExcelExport ex;
    ex.RowEvenColor = QColor(247, 241, 227);
    if (View == 2) {
        const QTabBar *tabs = ClrTabCntHyou->TabHyou;
        ex.SheetName = tabs->currentIndex() >= 0 ? tabs->tabText(tabs->currentIndex()) : QString();
        ex.Grid[0] = ClrTabCntHyou->HyouSyousai;
        ex.FixedColor[0] = ClrTabCntHyou->HyouSyousai->model()->fixedColor();
        ex.Header = ClrTabCntHyou->PeriodHeader();
    } else {
        ex.SheetName = View == 0 ? u"資産概要"_s : u"収支概要"_s;
        const TKouzaOverviewPanel *o = PnlGaiyo;
        ex.Grid[0] = o->HyouSisan;
        ex.FixedColor[0] = QColor(200, 217, 254);
        ex.ColOffSet[0] = 0;
        ex.Grid[1] = o->HyouFusai;
        ex.FixedColor[1] = QColor(255, 189, 205);
        // HyouFusai starts one column past HyouSisan: with 4 columns in HyouSisan it starts at
        // column 5.
        ex.ColOffSet[1] = o->HyouSisan->colCount() + 1;
        ex.Header = (o->RBtnGaiyoSyukeiBi->isChecked()
                         ? o->DTPGaiyoSimeBi->date().toString(u"yyyy年M月d日現在　　"_s)
                         : u"入力済みデータ総計　　"_s)
            + o->FrBtnAllGaku->text();
    }
    RunExcelExport(ex, ex.SheetName, m_context.book.reg);
}

void TFrameKouzaSyukei::ExportRegister()
{
    TTableViewExcelExport ex;
    ex.View = PnlMeisai->DBGridMeisai;
    ex.SheetName = PnlMeisai->LbKouzaName->text();
    // An empty title falls back to 明細 as the sheet name.
    RunExcelExport(ex, ex.SheetName.isEmpty() ? u"明細"_s : ex.SheetName, m_context.book.reg);
}

void TFrameKouzaSyukei::LocateRegisterDate(const QDate &date)
{
    LocatePending = false;
    if (!Register->IsOpen())
        return;
    // A negative row means no row on or before the date, and the selection stays where it is.
    const int row = Register->RowOnOrBefore(date);
    if (row < 0)
        return;
    PnlMeisai->SelectRow(*Register, row);
    registerRowChanged();
}

int TFrameKouzaSyukei::CurrentRegisterRow() const
{
    return PnlMeisai->CurrentRow();
}

void TFrameKouzaSyukei::registerRowChanged()
{
    const int row = CurrentRegisterRow();
    // Out of range when the register is closed or empty; the date line then stays.
    if (row < 0 || row >= Register->Rows().size())
        return;
    const TRegisterRow &r = Register->Rows()[row];
    MoveDateLine(r.Balance, r.RecDate);
}

// ---- the chart ---------------------------------------------------------------------

void TFrameKouzaSyukei::DrawBalanceChart()
{
    PnlMeisai->DrawBalanceChart(*Register, m_registerTitle, RegisterBu1, View);
}

void TFrameKouzaSyukei::MoveDateLine(Currency balance, const QDate &date)
{
    PnlMeisai->MoveDateLine(balance, date);
}

void TFrameKouzaSyukei::chartClicked(const QPointF &point)
{
    if (!Register->IsOpen())
        return;
    // The nearest day: the chart's places are day numbers.
    const QDate day = QDate::fromJulianDay(qRound64(point.x()));
    // An x of 100.6 is day 101; a negative row for that day leaves the selection as it is.
    const int row = Register->LastRowOnOrBefore(day);
    if (row < 0)
        return;
    PnlMeisai->SelectRow(*Register, row);
    registerRowChanged();
}

// ---- deferred work ----------------------------------------------------------------

void TFrameKouzaSyukei::schedule()
{
    // The idle moment does the work; a zero timer makes sure one comes even
    // when the event loop is kept busy (a nested loop, a test's wait).
    m_idleWork.schedule();
}

void TFrameKouzaSyukei::IdleWork()
{
    // Both the idle hook and the draw callback come here, through m_idleWork.run().
    m_idleWork.run();
}

void TFrameKouzaSyukei::idleWork()
{
    // Nothing runs while hidden, while controls are filled, or before the page has been drawn
    // after a wait; the flags stay for a later pass.
    if (!isVisible() || m_loading || m_awaitingDraw)
        return;
    const bool registerPending = BunruiRegisterPending || KouzaRegisterPending || Bu1RegisterPending;
    // With a recomputation queued no separate catch-up is needed. When a register is about to
    // open, the catch-up passes false so Recalculate does not rebuild the old register first.
    if (!RecalcPending && (registerPending || m_catchUpPending))
        catchUpWithBook(!registerPending);
    // Cleared whether or not a catch-up ran.
    m_catchUpPending = false;
    // DateInPeriod is reset here too, since a failed Recalculate returns without resetting it.
    if (RecalcPending) {
        Recalculate(SelectFirst);
        SelectFirst = false;
        DateInPeriod = false;
    }
    // Registers queued by clicks open after any recomputation, so they read the new figures.
    openPendingRegister();
    if (LocatePending)
        LocateRegisterDate(View == 2 ? ClrTabCntHyou->DTPDateSearch->date() : PnlGaiyo->DTPGaiyoSimeBi->date());
    // The edit button follows whether the open register has rows; it is set only when it differs.
    const bool canJump = Register->IsOpen() && Register->rowCount() > 0;
    if (PnlMeisai->FrBtnEdit->isEnabled() != canJump)
        PnlMeisai->FrBtnEdit->setEnabled(canJump);
    const int row = CurrentRegisterRow();
    // The current row is polled here, and the chart's date line moves only when it changed.
    if (row != m_lastRegisterRow) {
        m_lastRegisterRow = row;
        registerRowChanged();
    }
}

// ---- balance adjustment and jump ----------------------------------------------------

bool TFrameKouzaSyukei::ZandakaEnabled() const
{
    // The adjustment starts from the balance, which lists shown before
    // their figures do not know yet.
    return RegisterKind == 1 && Data.Computed && Register->IsOpen() && !(View == 0 && AllDataSelected);
}

void TFrameKouzaSyukei::updateZandakaAction()
{
    ActZanTyousei->setEnabled(ZandakaEnabled());
}

void TFrameKouzaSyukei::OpenZandaka()
{
    // The adjustment starts from the balance the book has now.
    catchUpWithBook(true);
    // Stopped when the catch-up left no account register, in view 1, or when KouzaIndex is outside
    // Data.Items.
    if (!ZandakaEnabled() || View == 1 || KouzaIndex < 0 || KouzaIndex >= Data.Items.size())
        return;
    const TKouzaData &k = Data.Items[KouzaIndex];
    TFormZandaka form(m_context.book, this);
    form.KouzaCode = k.Code;
    form.KouzaName = k.Name;
    // View 0 starts from the balance on the overview date; view 2 from k.GetumatuZan as of
    // k.EndDate.
    if (View == 0) {
        form.BaseDate = PnlGaiyo->DTPGaiyoSimeBi->date();
        form.NowBalance = k.GaiyoZan;
    } else {
        form.BaseDate = k.EndDate;
        form.NowBalance = k.GetumatuZan;
    }
    form.ShowModal();
    // Whatever the answer: the book may have changed.
    RecalcPending = true;
    schedule();
}

void TFrameKouzaSyukei::JumpToLine()
{
    const int row = CurrentRegisterRow();
    if (!Register->IsOpen() || row < 0 || row >= Register->Rows().size())
        return;
    const int dataNo = Register->Rows()[row].DataNo;
    // Rows without a line number of 1 or more have no line to jump to.
    if (dataNo < 1)
        return;
    // A line whose page is not there (or is gone from the book) leaves the
    // user here; say so rather than do nothing.
    if (!m_context.navigator->showJournalLine(dataNo) && isVisible())
        MessageDlg(u"この明細を入力したページを表示できません。"_s, MsgDlgType::Information, mbOK);
}

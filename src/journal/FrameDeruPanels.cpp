#include "journal/FrameDeru.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "chooser/FrameSelecter.h"
#include "controls/ColorUpDown.h"
#include "controls/CurrencyGrid.h"
#include "controls/DayEdit.h"
#include "controls/FrameBtn.h"
#include "controls/MySpeedButton.h"
#include "engine/DatMod.h"
#include "engine/DatModEvents.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MyRegistryIniFile.h"
#include "journal/DeruLineMenu.h"
#include "journal/DeruLook.h"
#include "journal/DeruPrintMenu.h"
#include "journal/DeruSettingsButton.h"
#include "journal/MeisaiGrid.h"
#include "journal/ReceiptList.h"
#include "journal/SlipPanel.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"

// The journal page's panels, each made by a builder of its own, and the
// wiring that makes the parts one page: the navigator's moves load cells of
// the table, the table's cells load lines into the detail grid, the slip side
// shares the page's save and month.

using namespace DeruLook;

// ---- the panels ------------------------------------------------------------------------

void TFrameDeru::buildTopBar(QVBoxLayout *main)
{
    // Top bar: the month caption, the input modes and the toggles. Second
    // line: the day and category of the table mode, the month of the slip modes.
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    auto *nav = new QHBoxLayout;
    nav->setSpacing(4);
    Navigator = new TDeruPeriodNavigator(this);
    Navigator->AddTo(top, nav);
    LbSyori = Navigator->LbSyori;
    Calender = Navigator->Calender;
    CmbHimoku = Navigator->CmbHimoku;
    PnlTrackBarDate = Navigator->PnlTrackBarDate;
    MySpdBtnPriYear = Navigator->MySpdBtnPriYear;
    MySpdBtnPriMonth = Navigator->MySpdBtnPriMonth;
    MySpdBtnToday = Navigator->MySpdBtnToday;
    MySpdBtnNextMonth = Navigator->MySpdBtnNextMonth;
    MySpdBtnNextYear = Navigator->MySpdBtnNextYear;
    TrackBarDate = Navigator->TrackBarDate;
    CmbYear = Navigator->CmbYear;
    CmbMonth = Navigator->CmbMonth;
    ClrUpDownGetudo = Navigator->ClrUpDownGetudo;
    top->addStretch(1);
    LbHouhou = new QLabel(QStringLiteral("入力方法"), this);
    top->addWidget(LbHouhou);
    auto modeButton = [this, top](const QString &caption, TInputMode mode) {
        auto *b = new TFrameBtn(this);
        b->setText(caption);
        b->setGroupIndex(1);
        b->setMinimumSize(QSize(64, 26));
        connect(b, &QAbstractButton::clicked, this, [this, mode] { modeButtonClicked(mode); });
        top->addWidget(b);
        return b;
    };
    FrBtnNormal = modeButton(QStringLiteral("集計表"), TInputMode::Table);
    FrBtnReceipt = modeButton(QStringLiteral("レシート"), TInputMode::Receipt);
    FrBtnCredit = modeButton(QStringLiteral("請求書"), TInputMode::Bill);
    FrBtnFree = modeButton(QStringLiteral("フリー"), TInputMode::Free);
    FrBtnPrePayed = modeButton(QStringLiteral("金券購入"), TInputMode::Voucher);
    FrBtnPrePayed->hide();
    FrBtnNormal->SetDown(true);
    SpBtnTokubetu = makeSpeedButton(QStringLiteral("特別"), this);
    SpBtnTokubetu->setGroupIndex(11);
    SpBtnTokubetu->setAllowAllUp(true);
    SpBtnReserve = makeSpeedButton(QStringLiteral("予約"), this);
    SpBtnReserve->setGroupIndex(12);
    SpBtnReserve->setAllowAllUp(true);
    top->addWidget(SpBtnTokubetu);
    top->addWidget(SpBtnReserve);
    InstallDeruSettingsButton(this, top);
    InstallDeruPrintMenu(this, top);
    main->addLayout(top);
    main->addLayout(nav);
}

void TFrameDeru::buildLeftPanel()
{
    // Left: the column buttons over the monthly table, the slip list or the selector.
    Split = new QSplitter(Qt::Horizontal, this);
    Split->setHandleWidth(3);
    PnlLeft = new QWidget(Split);
    auto *leftLayout = new QVBoxLayout(PnlLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    ToolBar1 = new QToolBar(PnlLeft);
    ToolBar1->setIconSize(QSize(0, 0));
    leftLayout->addWidget(ToolBar1);
    PnLeftStack = new QStackedWidget(PnlLeft);
    MonthTable = new TDeruMonthTable(Navigator, &CategoryList, m_context.look.palette, PnLeftStack);
    Hyou = MonthTable->view();
    Slips = new TDeruSlipSide(Navigator, this);
    Slips->BuildList(PnLeftStack);
    PnlReceipt = Slips->PnlReceipt;
    ReceiptList = Slips->ReceiptList;
    PnLeftStack->addWidget(Hyou);
    PnLeftStack->addWidget(PnlReceipt);
    FrSelecter = new TFrameSelecter(m_context, PnLeftStack);
    FrSelecter->setObjectName(QStringLiteral("FrSelecter"));
    FrSelecter->PageKind = FrameKind;
    FrSelecter->OnChoose = [this](TFrameSelecter *sender, int code, Qt::KeyboardModifiers shift, int key, bool all,
                                  int mode, const QDate &date, const QString &name) {
        SelecterChoose(sender, code, shift, key, all, mode, date, name);
    };
    FrSelecter->OnPanelSizeChange = [this] { SaveSelecterPanelSize(); };
    FrSelecter->OnHeaderRelease = [this] { SaveSelecterHeaderSize(); };
    PnLeftStack->addWidget(FrSelecter);
    leftLayout->addWidget(PnLeftStack, 1);
}

void TFrameDeru::buildDetailPanel()
{
    // Right: the detail panel.
    PnlMeisai = new QWidget(Split);
    PnlMeisai->setObjectName(QStringLiteral("PnlMeisai"));
    auto *right = new QVBoxLayout(PnlMeisai);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(2);
    LbMeisaiCaption = new QLabel(PnlMeisai);
    LbMeisaiCaption->setAutoFillBackground(true);
    {
        QPalette p = LbMeisaiCaption->palette();
        p.setColor(QPalette::Window, QColor(0x4A, 0x6E, 0xA9));
        p.setColor(QPalette::WindowText, Qt::white);
        LbMeisaiCaption->setPalette(p);
        QFont f = LbMeisaiCaption->font();
        f.setBold(true);
        LbMeisaiCaption->setFont(f);
        LbMeisaiCaption->setContentsMargins(6, 3, 6, 3);
    }
    {
        // The detail header: its caption, the panel's place and the extra controls.
        auto *header = new QHBoxLayout;
        header->setSpacing(0);
        header->addWidget(LbMeisaiCaption, 1);
        SpBtnMeisaiPnl = makeSpeedButton(QStringLiteral("↓"), PnlMeisai);
        SpBtnMeisaiPnl->setMinimumSize(QSize(24, 22));
        SpBtnControl = makeSpeedButton(QStringLiteral("＋"), PnlMeisai);
        SpBtnControl->setMinimumSize(QSize(24, 22));
        SpBtnControl->setGroupIndex(13);
        SpBtnControl->setAllowAllUp(true);
        header->addWidget(SpBtnMeisaiPnl);
        header->addWidget(SpBtnControl);
        right->addLayout(header);
    }
    buildLineActions();
    right->addWidget(TlBarDBNav);
    Slips->BuildHeader(PnlMeisai);
    PnlSlipInfo = Slips->PnlSlipInfo;
    SlipPanel = Slips->SlipPanel;
    right->addWidget(PnlSlipInfo);
    Lines = new TDeruDetailGrid(PnlMeisai);
    MyDbGridMeisai = Lines->view();
    SlipPanel->setDetailGrid(MyDbGridMeisai);
    right->addWidget(MyDbGridMeisai, 1);
    SetUpOldValueHeader();
    right->addLayout(buildTotals());
    buildTaxButton();
    // The slip totals stand below the grid in the slip modes.
    SlipPanel->PnlGoukei->setParent(PnlMeisai);
    right->addWidget(SlipPanel->PnlGoukei);
    SlipPanel->PnlGoukei->hide();
    Split->addWidget(PnlLeft);
    Split->addWidget(PnlMeisai);
    Split->setStretchFactor(0, 3);
    Split->setStretchFactor(1, 2);
}

void TFrameDeru::buildLineActions()
{
    TlBarDBNav = new QToolBar(PnlMeisai);
    TlBarDBNav->setToolButtonStyle(Qt::ToolButtonTextOnly);
    DataSetApplyUpdates1 = TlBarDBNav->addAction(QStringLiteral("保存"));
    // F12 saves also while the button is among the hidden extra controls.
    auto *saveKey = new QAction(this);
    saveKey->setShortcut(QKeySequence(Qt::Key_F12));
    saveKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(saveKey);
    connect(saveKey, &QAction::triggered, this, [this] {
        if (Attached)
            SaveJournal();
    });
    // F4 starts a new slip while the slip bar is shown.
    auto *newSlip = new QAction(this);
    newSlip->setShortcut(QKeySequence(Qt::Key_F4));
    newSlip->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(newSlip);
    connect(newSlip, &QAction::triggered, this, [this] {
        if (isSlipMode(InputMode) && Attached && SlipPanel->SpBtnNewReceipt->isEnabled())
            SlipPanel->SpBtnNewReceiptClick();
    });
    DataSetPost1 = TlBarDBNav->addAction(QStringLiteral("登録"));
    DataSetInsert1 = TlBarDBNav->addAction(QStringLiteral("挿入"));
    DataSetCancel1 = TlBarDBNav->addAction(QStringLiteral("取消"));
    DataSetDelete1 = TlBarDBNav->addAction(QStringLiteral("削除"));
    DataSetUndo1 = TlBarDBNav->addAction(QStringLiteral("元に戻す"));
    DataSetCancelUpdates1 = TlBarDBNav->addAction(QStringLiteral("全取消"));
    ActionMove = TlBarDBNav->addAction(QStringLiteral("移動"));
    ActionMove->setCheckable(true);
    ActionJump = TlBarDBNav->addAction(QStringLiteral("ジャンプ"));
}

QHBoxLayout *TFrameDeru::buildTotals()
{
    auto *totals = new QHBoxLayout;
    auto sumLabel = [this](const QString &name, int minimumWidth) {
        auto *label = new QLabel(QStringLiteral("0"), PnlMeisai);
        label->setObjectName(name);
        label->setMinimumWidth(minimumWidth);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        return label;
    };
    LbMeisaiGoukei = new QLabel(QStringLiteral("明細の合計"), PnlMeisai);
    BbLbKarigou = sumLabel(QStringLiteral("BbLbKarigou"), 90);
    BbLbKasigou = new QLabel(QStringLiteral("0"), PnlMeisai);
    BbLbKasigou->hide();
    LbZeiGoukei = new QLabel(QStringLiteral("（税合計）"), PnlMeisai);
    BbLbZeiKarigou = sumLabel(QStringLiteral("BbLbZeiKarigou"), 70);
    LbZeiGoukei->hide();
    BbLbZeiKarigou->hide();
    totals->addWidget(LbMeisaiGoukei);
    totals->addSpacing(LbMeisaiGoukei->sizeHint().width() / 6);
    totals->addWidget(BbLbKarigou);
    totals->addWidget(BbLbKasigou);
    totals->addWidget(LbZeiGoukei);
    totals->addWidget(BbLbZeiKarigou);
    totals->addStretch(1);
    return totals;
}

void TFrameDeru::buildDiaryStrip(QVBoxLayout *main)
{
    // Bottom: the diary line of the shown day, as high as the user drags it.
    SplitKondate = new QSplitter(Qt::Vertical, this);
    SplitKondate->setObjectName(QStringLiteral("SplitKondate"));
    SplitKondate->setHandleWidth(3);
    SplitKondate->addWidget(Split);
    PnlKondate = new QWidget(SplitKondate);
    PnlKondate->setObjectName(QStringLiteral("PnlKondate"));
    SplitKondate->addWidget(PnlKondate);
    SplitKondate->setStretchFactor(0, 1);
    SplitKondate->setStretchFactor(1, 0);
    SplitKondate->setCollapsible(0, false);
    SplitKondate->setCollapsible(1, false);
    main->addWidget(SplitKondate, 1);
    auto *kondate = new QHBoxLayout(PnlKondate);
    kondate->setContentsMargins(0, 0, 0, 0);
    LbMemo = new QLabel(QStringLiteral("日記"), this);
    MySpdBtnPopMenuMemo = makeSpeedButton(QStringLiteral("▼"), this);
    MySpdBtnPopMenuMemo->setMinimumSize(QSize(18, 18));
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setMinimumHeight(Memo->fontMetrics().height() + 8);
    kondate->addWidget(LbMemo);
    kondate->addWidget(MySpdBtnPopMenuMemo, 0, Qt::AlignTop);
    kondate->addWidget(Memo, 1);
}

// ---- the wiring ------------------------------------------------------------------------

void TFrameDeru::wireTable()
{
    Hyou->model()->onSelectCell = [this](int col, int row, bool &canSelect) {
        if (m_hyouSelecting)
            return;
        canSelect = hyouSelectCell(col, row);
    };
    Hyou->model()->onChangeSize = [this] { saveTableLayout(); };
    Hyou->installEventFilter(this);
}

void TFrameDeru::wireDetailGrid()
{
    MeisaiCltSrc = new DataSource(this);
    Lines->OnOldValueToColumn = [this] { ApplyOldValueToCurrentColumn(); };
    Lines->OnToggleAssist = [this] { ToggleSelecterAssist(); };
    MyDbGridMeisai->readOnlyRow = [this](int row) { return Lines->RowReadOnly(row); };
    MyDbGridMeisai->onKeyDown = [this](QKeyEvent *e) { return Lines->KeyDown(e); };
    MyDbGridMeisai->onEditorEnter = [this] {
        if (Attached)
            EnterKey();
    };
    MyDbGridMeisai->onEditorArrow = [this](bool right, bool ctrl) {
        if (!Attached)
            return false;
        if (right)
            GoToNextColumn(ctrl);
        else
            GoToPriorColumn(ctrl);
        return true;
    };
    MyDbGridMeisai->onTab = [this](bool forward, bool fromEditor) {
        return Attached && Lines->TabKey(forward, fromEditor);
    };
    auto cellClick = [this](int column) {
        if (!Attached)
            return;
        // In the slip modes a click into the lines without any slip starts one.
        if (isSlipMode(InputMode) && !Slips->listHasRows() && SlipPanel->SpBtnNewReceipt->isEnabled()) {
            SlipPanel->SpBtnNewReceiptClick();
            return;
        }
        // A money column becomes the amount the calculator follows.
        TMeisaiClientDataSet *m = meisai();
        Field *f = MyDbGridMeisai->columnField(column);
        if (m && f && f->dataType() == FieldType::Currency)
            m->SetAmountField(f);
        if (Lines->CodeInput)
            RestoreGridIme();
        OpenGridColumn(column);
    };
    connect(MyDbGridMeisai, &QAbstractItemView::clicked, this,
            [cellClick](const QModelIndex &index) { cellClick(index.column()); });
    MyDbGridMeisai->onTypingRefused = [this](int) {
        if (TMeisaiClientDataSet *m = meisai(); Attached && m && m->IsLockedRecord())
            RefuseLockedEntry();
    };
    MyDbGridMeisai->onClickBelowLines = [this, cellClick](int column) {
        if (!Attached)
            return;
        if (isSlipMode(InputMode) && !Slips->listHasRows()) {
            cellClick(column);
            return;
        }
        StartLineAt(column);
        cellClick(column);
    };
    MyDbGridMeisai->onColEnter = [this, cellClick](int column) {
        // A column entered because a load gave the grid its first current
        // line (a cell shown, a jump to a line) is not the user's choice: the
        // page keeps the view it has, the monthly table or a list.
        if (Updating || m_loading)
            return;
        FrSelecter->SetAssist(false);
        if (column >= 0 && !MyDbGridMeisai->isColumnHidden(column))
            cellClick(column);
    };
    MyDbGridMeisai->onInputMethodKey = [this] {
        if (Lines->CodeInput)
            RememberGridIme();
    };
    MyDbGridMeisai->onTypeIntoEmpty = [this] {
        if (Attached)
            GoToNextLine();
    };
    // A cell being typed is a change 保存 takes in first.
    MyDbGridMeisai->onEditorOpenOrClose = [this] {
        if (Attached)
            updateActions();
    };
    MyDbGridMeisai->onDrawColumnCell = [this](QPainter &painter, const QRect &rect, int dataCol, int column,
                                              GridDrawState state) {
        Lines->DrawCell(painter, rect, dataCol, column, state);
    };
    MyDbGridMeisai->onColWidthsChanged = [this] {
        if (Updating || SettingsSection.isEmpty())
            return;
        // The widths the grid keeps for its columns, not the sections' current
        // ones: while the grid sizes its sections one by one after a reload, the
        // sections not yet sized must not be stored (each store reaches the disk).
        for (int i = 0; i < MyDbGridMeisai->columnCount(); ++i) {
            const TMyDBGridColumn c = MyDbGridMeisai->column(i);
            if (c.visible && !c.fieldName.isEmpty())
                storeSize(SettingsSection, QStringLiteral("Meisai") + c.fieldName, c.width);
        }
    };
    MyDbGridMeisai->onSelectionChanged = [this](int) {
        SelectionTotalPending = true;
        scheduleIdleWork();
    };
}

void TFrameDeru::wireLineActions()
{
    connect(DataSetApplyUpdates1, &QAction::triggered, this, [this] { SaveJournal(); });
    connect(DataSetPost1, &QAction::triggered, this, [this] {
        MyDbGridMeisai->postEditor();
        if (MyDbGridMeisai->editorRefused())
            return;
        // A new line nobody typed into is no line: it goes, as it does when
        // the cursor leaves it, instead of staying as a line of defaults
        // that the lines' print and export would list.
        if (TMeisaiClientDataSet *m = meisai(); m && m->isEditing())
            m->checkBrowseMode();
    });
    connect(DataSetInsert1, &QAction::triggered, this, [this] { InsertLine(); });
    connect(DataSetCancel1, &QAction::triggered, this, [this] {
        if (TMeisaiClientDataSet *m = meisai(); m && m->isEditing())
            m->cancel();
    });
    connect(DataSetDelete1, &QAction::triggered, this, [this] {
        TMeisaiClientDataSet *m = meisai();
        if (!m || !m->isActive() || m->isEmpty() || MyDbGridMeisai->readOnly())
            return;
        if (MyDbGridMeisai->selectedCount() == 0) {
            if (!m->IsReadOnlyRecord())
                m->remove();
            return;
        }
        if (MessageDlg(QStringLiteral("選択中のレコードをすべて削除してよろしいですか？"), MsgDlgType::Information,
                       mbYesNo) != mrYes)
            return;
        // A cut: the selected lines stay on the line clipboard and one undo
        // brings them back; the guarded ones are not deleted.
        LineMenu->CopyLines(true);
    });
    connect(DataSetUndo1, &QAction::triggered, this, [this] {
        TMeisaiClientDataSet *m = meisai();
        if (!m || !m->isActive())
            return;
        m->undoLastChange(true);
        if (m->changeCount() == 0 && isSlipMode(InputMode) && Slips->listOpen())
            LoadSlipMonth(Navigator->ShownYear, Navigator->ShownMonth, -1, -1, true);
        else
            CalcDetailTotals();
        updateActions();
    });
    connect(DataSetCancelUpdates1, &QAction::triggered, this, [this] { CancelAllChanges(); });
    connect(ActionMove, &QAction::triggered, this, [this](bool checked) {
        // Lines move to another day or category through the date and
        // category columns; the next save ends it.
        MoveMode = checked;
        SetUpInputMode(InputMode);
    });
    connect(ActionJump, &QAction::triggered, this, [this] {
        TMeisaiClientDataSet *m = meisai();
        if (!m || !m->isActive() || m->isEmpty() || !m->IsForeignRecord() || !PageHost::current())
            return;
        PageHost::current()->JumpToDataNo(int(m->fieldByName(QStringLiteral("DATANO"))->asInteger()));
    });
    connect(SpBtnControl, &QAbstractButton::clicked, this, [this] {
        ApplyExtraControls(SpBtnControl->down());
        if (PageHost::current())
            PageHost::current()->SetAllBtnShow(SpBtnControl->down());
    });
    connect(SpBtnMeisaiPnl, &QAbstractButton::clicked, this,
            [this] { PlaceDetailPanel(Split->orientation() == Qt::Horizontal ? 2 : 4); });
    connect(SpBtnReserve, &QAbstractButton::clicked, this, [this] { toggleReserve(); });
    connect(SpBtnTokubetu, &QAbstractButton::clicked, this, [this] { toggleTokubetu(); });
}

void TFrameDeru::wirePeriodControls()
{
    TrackBarDate->installEventFilter(this);
    Calender->installEventFilter(this);
    CmbHimoku->installEventFilter(this);
    // Moves of the table mode: the controls set the cell to load at the next idle moment.
    connect(Calender, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        // However the box got it, a date the book cannot hold is never loaded.
        if (refuseOutsideBook(date)) {
            Navigator->ShowDay(CurDate);
            return;
        }
        setPendingCellFromControls();
    });
    connect(CmbHimoku, &QComboBox::currentIndexChanged, this, [this] { setPendingCellFromControls(); });
    connect(MySpdBtnPriMonth, &QAbstractButton::clicked, this, [this] { stepMonth(-1); });
    connect(MySpdBtnNextMonth, &QAbstractButton::clicked, this, [this] { stepMonth(1); });
    connect(MySpdBtnPriYear, &QAbstractButton::clicked, this, [this] { stepMonth(-12); });
    connect(MySpdBtnNextYear, &QAbstractButton::clicked, this, [this] { stepMonth(12); });
    connect(TrackBarDate, &QSlider::valueChanged, this, [this](int value) { trackBarDateChange(value); });
    connect(MySpdBtnToday, &QAbstractButton::clicked, this, [this] {
        Calender->setDate(QDate::currentDate());
        CellLoadPending = InputMode == TInputMode::Table;
        scheduleIdleWork();
    });
    // The fiscal month of the slip modes.
    connect(CmbYear, &QComboBox::activated, this, [this] { cmbYearChange(); });
    connect(CmbYear->lineEdit(), &QLineEdit::editingFinished, this, [this] { cmbYearChange(); });
    connect(CmbMonth, &QComboBox::activated, this, [this] { cmbYearChange(); });
    connect(ClrUpDownGetudo, &TColorUpDown::clicked, this, [this](TUDBtnType b) { stepSlipMonth(b == btNext); });
}

void TFrameDeru::wireSlipSide()
{
    // The slip list works with the page's save, period and month.
    ReceiptList->SaveJournal = [this] { return SaveJournal(); };
    connect(ReceiptList, &TReceiptList::shownMonthChanged, this, [this](int year, int month) {
        Navigator->ShownYear = year;
        Navigator->ShownMonth = month;
        PublishShownMonth();
    });
    ReceiptList->OnJumpToDataNo = [this](int dataNo) { JumpToLine(dataNo); };
    // The slip list's column widths are the user's, per page.
    ReceiptList->OnColumnWidth = [this](const QString &field, int def) {
        return SettingsSection.isEmpty() ? def
                                         : RegIni->readInteger(SettingsSection, QStringLiteral("Receipt") + field, def);
    };
    ReceiptList->MyDbGridReceipt->onColWidthsChanged = [this] {
        if (Updating || SettingsSection.isEmpty())
            return;
        TMyDBGrid *grid = ReceiptList->MyDbGridReceipt;
        for (int i = 0; i < grid->columnCount(); ++i) {
            const TMyDBGridColumn c = grid->column(i);
            if (c.visible && !c.fieldName.isEmpty())
                storeSize(SettingsSection, QStringLiteral("Receipt") + c.fieldName, c.width);
        }
    };
    connect(SlipPanel, &TSlipPanel::focusDetailGrid, this, [this] {
        TMeisaiClientDataSet *m = meisai();
        if (!m || !m->isActive())
            return;
        const QModelIndex index = MyDbGridMeisai->dataModel()->index(qMax(0, m->recNo() - 1), 0);
        if (index.isValid())
            MyDbGridMeisai->setCurrentIndex(index);
        MyDbGridMeisai->setFocus();
    });
    connect(ReceiptList, &TReceiptList::slipLinesLoaded, this, [this] {
        // Loaded lines had their after-scroll work from the line preparation;
        // with no slip there are no lines and the grid still needs its state.
        if (TMeisaiClientDataSet *m = meisai(); !m || !m->isActive())
            meisaiAfterScroll();
        SlipPanel->CalcDetailTotals();
    });
}

TFrameDeru::~TFrameDeru()
{
    if (Attached && DatMod) {
        // The shared data set must not call into a page that is gone.
        if (TMeisaiClientDataSet *m = meisai()) {
            m->OnApplyUpdate = nullptr;
            m->OnAfterApplied = nullptr;
            m->OnNeedCalcSum = nullptr;
            m->OnAfterScrolled = nullptr;
            m->OnFieldChange = nullptr;
            m->OnAfterNoTransaction = nullptr;
            m->OnWriteInTransaction = nullptr;
        }
    }
    MyDbGridMeisai->setDataSource(nullptr);
}


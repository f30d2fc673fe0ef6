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
#include "engine/DatModEvents.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MyRegistryIniFile.h"
#include "journal/DeruDetailTotals.h"
#include "journal/DeruLineActions.h"
#include "journal/DeruLineMenu.h"
#include "journal/DeruLook.h"
#include "journal/DeruOldValues.h"
#include "journal/DeruPanelLayout.h"
#include "journal/DeruPrintMenu.h"
#include "journal/DeruSelecterWiring.h"
#include "journal/DeruSettingsButton.h"
#include "journal/DeruTaxLines.h"
#include "journal/DeruTopBar.h"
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
    Navigator = new TDeruPeriodNavigator(m_context.book, this);
    Navigator->AddTo(top, nav);
    top->addStretch(1);
    TopBar->Build(top);
    InstallDeruSettingsButton(this, top);
    InstallDeruPrintMenu(this, top);
    main->addLayout(top);
    main->addLayout(nav);
}

void TFrameDeru::buildLeftPanel()
{
    // Left: the column buttons over the monthly table, the slip list or the selector.
    QSplitter *split = PanelLayout->BuildSplit();
    PnlLeft = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(PnlLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    ToolBar1 = new QToolBar(PnlLeft);
    ToolBar1->setIconSize(QSize(0, 0));
    leftLayout->addWidget(ToolBar1);
    PnLeftStack = new QStackedWidget(PnlLeft);
    MonthTable = new TDeruMonthTable(m_context.book, Navigator, &CategoryList, m_context.look.palette, PnLeftStack);
    Hyou = MonthTable->view();
    Slips = new TDeruSlipSide(m_context.book, Navigator, this);
    Slips->BuildList(PnLeftStack);
    PnLeftStack->addWidget(Hyou);
    PnLeftStack->addWidget(Slips->PnlReceipt);
    FrSelecter = new TFrameSelecter(m_context, PnLeftStack);
    FrSelecter->setObjectName(QStringLiteral("FrSelecter"));
    FrSelecter->PageKind = FrameKind;
    FrSelecter->OnChoose = [this](TFrameSelecter *sender, int code, Qt::KeyboardModifiers shift, int key, bool all,
                                  int mode, const QDate &date, const QString &name) {
        Choice->SelecterChoose(sender, code, shift, key, all, mode, date, name);
    };
    FrSelecter->OnPanelSizeChange = [this] { Settings.StoreSelecterTiles(FrSelecter); };
    FrSelecter->OnHeaderRelease = [this] { Settings.StoreSelecterHeader(FrSelecter); };
    PnLeftStack->addWidget(FrSelecter);
    leftLayout->addWidget(PnLeftStack, 1);
}

void TFrameDeru::buildDetailPanel()
{
    // Right: the detail panel.
    QSplitter *split = PanelLayout->Split;
    PnlMeisai = new QWidget(split);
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
        PanelLayout->BuildButtons(header);
        right->addLayout(header);
    }
    Actions->Build();
    right->addWidget(Actions->TlBarDBNav);
    Slips->BuildHeader(PnlMeisai);
    right->addWidget(Slips->PnlSlipInfo);
    Lines = new TDeruDetailGrid(m_context.book, PnlMeisai);
    MyDbGridMeisai = Lines->view();
    Slips->SlipPanel->setDetailGrid(MyDbGridMeisai);
    right->addWidget(MyDbGridMeisai, 1);
    OldValues->SetUpOldValueHeader();
    Totals = new TDeruDetailTotals(PnlMeisai, this);
    right->addLayout(Totals->Build());
    Tax->buildTaxButton();
    // The slip totals stand below the grid in the slip modes.
    Slips->SlipPanel->PnlGoukei->setParent(PnlMeisai);
    right->addWidget(Slips->SlipPanel->PnlGoukei);
    Slips->SlipPanel->PnlGoukei->hide();
    split->addWidget(PnlLeft);
    split->addWidget(PnlMeisai);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
}

// ---- the wiring ------------------------------------------------------------------------

void TFrameDeru::wireTable()
{
    Hyou->model()->onSelectCell = [this](int col, int row, bool &canSelect) {
        if (m_hyouSelecting)
            return;
        canSelect = hyouSelectCell(col, row);
    };
    // The sizes the user gives the table's rows and columns are kept per page.
    Hyou->model()->onChangeSize = [this] {
        if (!Updating && !Settings.section().isEmpty())
            MonthTable->SaveLayout(Settings.section());
    };
    Hyou->installEventFilter(this);
}

void TFrameDeru::wireDetailGrid()
{
    MeisaiCltSrc = new DataSource(this);
    Lines->OnOldValueToColumn = [this] { OldValues->ApplyOldValueToCurrentColumn(); };
    Lines->OnToggleAssist = [this] { Choice->ToggleSelecterAssist(); };
    MyDbGridMeisai->readOnlyRow = [this](int row) { return Lines->RowReadOnly(row); };
    MyDbGridMeisai->onKeyDown = [this](QKeyEvent *e) { return Lines->KeyDown(e); };
    MyDbGridMeisai->onEditorEnter = [this] {
        if (Attached)
            Lines->EnterKey();
    };
    MyDbGridMeisai->onEditorArrow = [this](bool right, bool ctrl) {
        if (!Attached)
            return false;
        if (right)
            Lines->GoToNextColumn(ctrl);
        else
            Lines->GoToPriorColumn(ctrl);
        return true;
    };
    MyDbGridMeisai->onTab = [this](bool forward, bool fromEditor) {
        return Attached && Lines->TabKey(forward, fromEditor);
    };
    auto cellClick = [this](int column) {
        if (!Attached)
            return;
        // In the slip modes a click into the lines without any slip starts one.
        if (isSlipMode(InputMode) && !Slips->listHasRows() && Slips->SlipPanel->SpBtnNewReceipt->isEnabled()) {
            Slips->SlipPanel->SpBtnNewReceiptClick();
            return;
        }
        // A money column becomes the amount the calculator follows.
        TMeisaiClientDataSet *m = meisai();
        Field *f = MyDbGridMeisai->columnField(column);
        if (m && f && f->dataType() == FieldType::Currency)
            m->SetAmountField(f);
        if (Lines->CodeInput)
            Lines->RestoreIme();
        Choice->OpenGridColumn(column);
    };
    connect(MyDbGridMeisai, &QAbstractItemView::clicked, this,
            [cellClick](const QModelIndex &index) { cellClick(index.column()); });
    // A date cell takes a month and day typed as on a slip.
    MyDbGridMeisai->onCompleteText = [this](int column, const QString &text) {
        const QString field = MyDbGridMeisai->column(column).fieldName;
        return field.compare(QStringLiteral("RECDATE"), Qt::CaseInsensitive) == 0 ? CompleteTypedDate(text) : text;
    };
    MyDbGridMeisai->onTypingRefused = [this](int) {
        if (TMeisaiClientDataSet *m = meisai(); Attached && m && m->IsLockedRecord())
            Lines->RefuseLockedEntry();
    };
    MyDbGridMeisai->onClickBelowLines = [this, cellClick](int column) {
        if (!Attached)
            return;
        if (isSlipMode(InputMode) && !Slips->listHasRows()) {
            cellClick(column);
            return;
        }
        Lines->StartLineAt(column);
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
            Lines->RememberIme();
    };
    MyDbGridMeisai->onTypeIntoEmpty = [this] {
        if (Attached)
            Lines->GoToNextLine();
    };
    // A cell being typed is a change 保存 takes in first.
    MyDbGridMeisai->onEditorOpenOrClose = [this] {
        if (Attached)
            Actions->Update();
    };
    MyDbGridMeisai->onDrawColumnCell = [this](QPainter &painter, const QRect &rect, int dataCol, int column,
                                              GridDrawState state) {
        Lines->DrawCell(painter, rect, dataCol, column, state);
    };
    MyDbGridMeisai->onColWidthsChanged = [this] {
        if (Updating || Settings.section().isEmpty())
            return;
        // The widths the grid keeps for its columns, not the sections' current
        // ones: while the grid sizes its sections one by one after a reload, the
        // sections not yet sized must not be stored (each store reaches the disk).
        for (int i = 0; i < MyDbGridMeisai->columnCount(); ++i) {
            const TMyDBGridColumn c = MyDbGridMeisai->column(i);
            if (c.visible && !c.fieldName.isEmpty())
                Settings.StoreColumnWidth(QStringLiteral("Meisai"), c.fieldName, c.width);
        }
    };
    MyDbGridMeisai->onSelectionChanged = [this](int) {
        SelectionTotalPending = true;
        scheduleIdleWork();
    };
}

void TFrameDeru::wirePeriodControls()
{
    Navigator->TrackBarDate->installEventFilter(this);
    Navigator->Calender->installEventFilter(this);
    Navigator->CmbHimoku->installEventFilter(this);
    // Moves of the table mode: the controls set the cell to load at the next idle moment.
    connect(Navigator->Calender, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        // However the box got it, a date the book cannot hold is never loaded.
        if (TDeruPeriodNavigator::RefuseOutsideBook(date)) {
            Navigator->ShowDay(CurDate);
            return;
        }
        setPendingCellFromControls();
    });
    connect(Navigator->CmbHimoku, &QComboBox::currentIndexChanged, this, [this] { setPendingCellFromControls(); });
    connect(Navigator->MySpdBtnPriMonth, &QAbstractButton::clicked, this, [this] { stepMonth(-1); });
    connect(Navigator->MySpdBtnNextMonth, &QAbstractButton::clicked, this, [this] { stepMonth(1); });
    connect(Navigator->MySpdBtnPriYear, &QAbstractButton::clicked, this, [this] { stepMonth(-12); });
    connect(Navigator->MySpdBtnNextYear, &QAbstractButton::clicked, this, [this] { stepMonth(12); });
    connect(Navigator->TrackBarDate, &QSlider::valueChanged, this, [this](int value) { trackBarDateChange(value); });
    connect(Navigator->MySpdBtnToday, &QAbstractButton::clicked, this, [this] {
        Navigator->Calender->setDate(QDate::currentDate());
        CellLoadPending = InputMode == TInputMode::Table;
        scheduleIdleWork();
    });
    // The fiscal month of the slip modes.
    connect(Navigator->CmbYear, &QComboBox::activated, this, [this] { cmbYearChange(); });
    connect(Navigator->CmbYear->lineEdit(), &QLineEdit::editingFinished, this, [this] { cmbYearChange(); });
    connect(Navigator->CmbMonth, &QComboBox::activated, this, [this] { cmbYearChange(); });
    connect(Navigator->ClrUpDownGetudo, &TColorUpDown::clicked, this, [this](TUDBtnType b) { stepSlipMonth(b == btNext); });
}

void TFrameDeru::wireSlipSide()
{
    // The slip list works with the page's save, period and month.
    Slips->ReceiptList->SaveJournal = [this] { return SaveJournal(); };
    connect(Slips->ReceiptList, &TReceiptList::shownMonthChanged, this, [this](int year, int month) {
        Navigator->ShownYear = year;
        Navigator->ShownMonth = month;
        PublishShownMonth();
    });
    Slips->ReceiptList->OnJumpToDataNo = [this](int dataNo) { JumpToLine(dataNo); };
    // The slip list's column widths are the user's, per page.
    Slips->ReceiptList->OnColumnWidth = [this](const QString &field, int def) {
        return Settings.ColumnWidth(QStringLiteral("Receipt"), field, def);
    };
    Slips->ReceiptList->MyDbGridReceipt->onColWidthsChanged = [this] {
        if (Updating || Settings.section().isEmpty())
            return;
        TMyDBGrid *grid = Slips->ReceiptList->MyDbGridReceipt;
        for (int i = 0; i < grid->columnCount(); ++i) {
            const TMyDBGridColumn c = grid->column(i);
            if (c.visible && !c.fieldName.isEmpty())
                Settings.StoreColumnWidth(QStringLiteral("Receipt"), c.fieldName, c.width);
        }
    };
    Slips->SlipPanel->DBEditDate->completeText = [this](const QString &text) { return CompleteTypedDate(text); };
    // A header box being typed makes 保存 one to click.
    connect(Slips->SlipPanel, &TSlipPanel::headerTyped, this, [this] {
        if (Attached)
            Actions->Update();
    });
    connect(Slips->SlipPanel, &TSlipPanel::focusDetailGrid, this, [this] {
        TMeisaiClientDataSet *m = meisai();
        if (!m || !m->isActive())
            return;
        const QModelIndex index = MyDbGridMeisai->dataModel()->index(qMax(0, m->recNo() - 1), 0);
        if (index.isValid())
            MyDbGridMeisai->setCurrentIndex(index);
        MyDbGridMeisai->setFocus();
    });
    connect(Slips->ReceiptList, &TReceiptList::slipLinesLoaded, this, [this] {
        // Loaded lines had their after-scroll work from the line preparation;
        // with no slip there are no lines and the grid still needs its state.
        if (TMeisaiClientDataSet *m = meisai(); !m || !m->isActive())
            meisaiAfterScroll();
        Slips->SlipPanel->CalcDetailTotals();
    });
}

bool TFrameDeru::focusNextPrevChild(bool next)
{
    if (next && Choice->TabToOrFromChoice())
        return true;
    return QFrame::focusNextPrevChild(next);
}

TFrameDeru::~TFrameDeru()
{
    // The shared data sets must not call into a page that is gone: the
    // attachments go before the grid and the rest of the page.
    m_lineHooks.Detach();
    m_slipHooks.Detach();
    MyDbGridMeisai->setDataSource(nullptr);
}


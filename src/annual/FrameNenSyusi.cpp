#include "annual/FrameNenSyusi.h"

#include <QMenu>
#include "controls/ListCombos.h"
#include "printing/ExcelExport.h"

#include <algorithm>

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "figures/NenSyukeiData.h"
#include "figures/SharedSwitches.h"
#include "analysis/NenSyukeiSwitchBar.h"
#include "annual/NenSyusiMeisai.h"
#include "annual/NenSyukeiTableModel.h"
#include "annual/NenSyusiPrints.h"
#include "pagekit/PageWidgets.h"
#include "controls/ControlUtils.h"
#include "controls/CurrencyGrid.h"
#include "controls/CurrencyGridSource.h"
#include "controls/GridSnapshot.h"
#include "controls/FrameBtn.h"
#include "controls/MyDBGrid.h"
#include "controls/ShapeBtn.h"
#include "engine/Book.h"
#include "engine/BookData.h"
#include "engine/DatModSql.h"
#include "engine/DataUtils.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IdleHook.h"
#include "printing/TablePrintShow.h"

using namespace Qt::StringLiterals;

namespace {

const QString Section = u"FrameNenSyusi"_s;

// The page's share of the window's table palette.
const QColor SummaryFixed(0xFF, 0xDA, 0xC8);
const QColor IriFixed(0xC8, 0xD9, 0xFE);
const QColor IriOdd(0xF2, 0xF4, 0xFD);
const QColor IriHot(0xA4, 0xBB, 0xFF);
const QColor DeruFixed(0xFF, 0xD9, 0xD9);
const QColor DeruOdd(0xFD, 0xF8, 0xF7);
const QColor DeruHot(0xFF, 0xBF, 0xCF);
const QColor KouzaFixed(0xBC, 0xEC, 0xD7);
const QColor KouzaOdd(0xF4, 0xFC, 0xF7);
const QColor KouzaHot(0xA0, 0xEB, 0xC0);
const QColor PanelColor(0xEE, 0xEB, 0xE3);
const QColor SelColor(0xD1, 0xE4, 0xDC);
const QColor HotSelColor(0xAB, 0xDB, 0xFF);

// Years typed into the year box outside this range are not applied: a year
// typed digit by digit passes through 2, 20 and 202 on its way to 2025.
constexpr int FirstYear = 1900;
constexpr int LastYear = 2100;

const QString SyukeiMessage =
    u"次の場合、収支金額 と 資産合計 は一致しません。\r\r　収入、支出、および各口座の締め日が一致しない場合で「月度」集計の時。"
    "\r　特別費目など、非表示の費目、口座があるとき。\r\rこのメッセージを次回以降表示させない場合は「キャンセル」をクリックしてください。"_s;

// The engine's refusal as the user reads it: what could not be done first,
// the engine's own words after it.
template <typename Work>
void explainBookErrors(const QString &what, Work work)
{
    try {
        work();
    } catch (const EDatabaseError &e) {
        throw Exception(what + u"\n\n"_s + e.message());
    }
}

const QString CalcFailedText = u"集計できませんでした。"_s;

// The title column names no period.
bool periodCell(const TCurrencyGrid *table, int col, int row)
{
    return row >= 0 && row < table->rowCount() && col >= 1 && col < table->colCount();
}

int readInt(TMyRegistryIniFile *reg, const QString &key, int def)
{
    return reg ? reg->ReadOrWriteInteger(Section, key, def) : def;
}

void writeInt(TMyRegistryIniFile *reg, const QString &key, int value)
{
    if (reg)
        reg->WriteIntegerAndUpdate(Section, key, value);
}

// The least width of a switch of the tool bar.
constexpr int SwitchMinWidth = 56;

TFrameBtn *makeButton(QWidget *parent, const QString &name, const QString &caption, int group, bool allowAllUp)
{
    return MakeSwitchButton(parent, name, caption, group, allowAllUp, SwitchMinWidth);
}

} // namespace

TFrameNenSyusi::TFrameNenSyusi(const TPageContext &context, QWidget *parent)
    : TFrameNenSyusi(context, nullptr, parent)
{
}

TFrameNenSyusi::TFrameNenSyusi(const TPageContext &context, TNenSyukeiSwitches *shared, QWidget *parent)
    : QFrame(parent), m_context(context), m_ownSwitches(shared ? nullptr : std::make_unique<TNenSyukeiSwitches>()),
      m_switches(shared ? shared : m_ownSwitches.get()), m_figures(std::make_unique<TNenSyukeiData>(context.book))
{
    setObjectName(u"FrameNenSyusi"_s);
    buildUi();
    connect(IdleHook::instance(), &IdleHook::idle, this, &TFrameNenSyusi::IdleWork);
}

TFrameNenSyusi::~TFrameNenSyusi() = default;

void TFrameNenSyusi::buildUi()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, PanelColor);
    setPalette(pal);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    main->setSpacing(2);

    // The tool bar. Each button row is one parent, so the groups of the speed
    // buttons are those of this bar.
    ToolBar = new QWidget(this);
    ToolBar->setObjectName(u"ToolBar"_s);
    auto *bar = new QHBoxLayout(ToolBar);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(3);
    CmbBoxYear = new QComboBox(ToolBar);
    CmbBoxYear->setObjectName(u"CmbBoxYear"_s);
    CmbBoxYear->setEditable(true);
    CmbBoxYear->setMaxVisibleItems(20);
    CmbBoxYear->setInsertPolicy(QComboBox::NoInsert);
    CmbBoxYear->setAttribute(Qt::WA_InputMethodEnabled, false);
    CmbBoxYear->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
    CmbBoxYear->installEventFilter(this);
    CmbBoxYear->setFixedWidth(CmbBoxYear->fontMetrics().horizontalAdvance(u"99999"_s) + 40);
    bar->addWidget(CmbBoxYear);
    bar->addWidget(new QLabel(u"年"_s, ToolBar));
    bar->addSpacing(6);
    makeSwitches(ToolBar, SwitchMinWidth, {.suryou = 6});
    FrBtnZenNenHi = makeButton(ToolBar, u"FrBtnZenNenHi"_s, u"前年度比"_s, 4, true);
    for (QWidget *w : {static_cast<QWidget *>(FrBtnHassei), static_cast<QWidget *>(FrBtnRuikei),
                       static_cast<QWidget *>(FrBtnSuryou)})
        bar->addWidget(w);
    bar->addSpacing(6);
    bar->addWidget(FrBtnGetuji);
    bar->addWidget(FrBtnNenji);
    bar->addSpacing(6);
    bar->addWidget(FrBtnGetudo);
    bar->addWidget(FrBtnKoyomi);
    bar->addSpacing(6);
    bar->addWidget(FrBtnZenNenHi);
    bar->addWidget(FrBtnJyouken);
    bar->addStretch(1);
    makeSharedShapes(ToolBar, 7, 8);
    bar->addWidget(SpBtnTokubetu);
    bar->addWidget(SpBtnReserve);
    bar->addSpacing(12);
    // 印刷 holds the table prints and the exports: the four tables down one sheet, and the detail lines.
    auto *printBtn = makeButton(ToolBar, u"FrBtnPrint"_s, u"印刷"_s, 0, false);
    bar->addWidget(printBtn);
    auto *printMenu = new QMenu(printBtn);
    for (bool split : {false, true}) {
        QAction *print = printMenu->addAction(split ? u"表を印刷（２分割）"_s : u"表を印刷"_s);
        print->setObjectName(split ? u"MenuPrintHyou2Part"_s : u"MenuPrintHyou"_s);
        connect(print, &QAction::triggered, this,
                [this, split] { ShowTablePrint(NewNenSyusiHyouPreview(this, m_context.book, printTables(), split)); });
    }
    QAction *hyouExcel = printMenu->addAction(u"表をエクセルへ"_s);
    hyouExcel->setObjectName(u"MenuPrintHyouExcel"_s);
    QAction *meisaiPrint = printMenu->addAction(u"明細を印刷"_s);
    meisaiPrint->setObjectName(u"MenuPrintMeisei"_s);
    connect(meisaiPrint, &QAction::triggered, this, [this] { PrintNenSyukeiReport(this, m_context.book, printLines()); });
    QAction *meisaiExcel = printMenu->addAction(u"明細をエクセルへ"_s);
    meisaiExcel->setObjectName(u"MenuPrintMeiseiExcel"_s);
    connect(hyouExcel, &QAction::triggered, this, [this] {
        TCurrencyGridExcelExport ex;
        ex.SheetName = u"集計表"_s;
        const QList<TCurrencyGrid *> grids{SyusiHyou, IriHyou, DeruHyou, KouzaHyou};
        const QColor fixed[4]{QColor(0xFF, 0xBA, 0x75), IriHyou->model()->fixedColor(), QColor(0xFF, 0xBD, 0xCD),
                              KouzaHyou->model()->fixedColor()};
        int row = 0;
        for (int i = 0; i < 4; ++i) {
            ex.Grid[i] = grids[i];
            ex.FixedColor[i] = fixed[i];
            ex.RowOffSet[i] = row;
            row += grids[i]->rowCount();
        }
        ex.RowEvenColor = QColor(0xF7, 0xF1, 0xE3);
        RunExcelExport(ex, u"集計表"_s, m_context.book.reg);
    });
    connect(meisaiExcel, &QAction::triggered, this, [this] {
        TDBGridExcelExport ex;
        ex.DBGrid = PnlMeisai->DbGridMeisai;
        ex.SheetName = PnlMeisai->LbTitle->text().isEmpty() ? u"明細"_s : PnlMeisai->LbTitle->text();
        RunExcelExport(ex, ex.SheetName, m_context.book.reg);
    });
    connect(printBtn, &QAbstractButton::clicked, this,
            [printBtn, printMenu] { printMenu->popup(printBtn->mapToGlobal(QPoint(0, printBtn->height()))); });
    main->addWidget(ToolBar);

    // The filter bar.
    LbKouza = makeFilterBar(this, [this] {
                  if (!m_filling)
                      FilterChanged();
              }).last();
    main->addWidget(PnlBarJyouken);

    // Tables on the left, the detail panel on the right (or at the bottom).
    Split = new QSplitter(Qt::Horizontal, this);
    Split->setObjectName(u"Split"_s);
    Split->setHandleWidth(3);
    Split->setChildrenCollapsible(false);
    PnlLeft = new QSplitter(Qt::Vertical, Split);
    PnlLeft->setObjectName(u"PnlLeft"_s);
    PnlLeft->setHandleWidth(3);
    PnlLeft->setChildrenCollapsible(false);
    SyusiHyou = new TCurrencyGrid(PnlLeft);
    SyusiHyou->setObjectName(u"SyusiHyou"_s);
    IriHyou = new TCurrencyGrid(PnlLeft);
    IriHyou->setObjectName(u"IriHyou"_s);
    DeruHyou = new TCurrencyGrid(PnlLeft);
    DeruHyou->setObjectName(u"DeruHyou"_s);
    KouzaHyou = new TCurrencyGrid(PnlLeft);
    KouzaHyou->setObjectName(u"KouzaHyou"_s);
    setupTable(SyusiHyou, SummaryFixed, DeruOdd, DeruHot);
    setupTable(IriHyou, IriFixed, IriOdd, IriHot);
    setupTable(DeruHyou, DeruFixed, DeruOdd, DeruHot);
    setupTable(KouzaHyou, KouzaFixed, KouzaOdd, KouzaHot);
    using Table = TNenSyukeiTableModel::Table;
    const Table kinds[] = {Table::Syusi, Table::Iri, Table::Deru, Table::Kouza};
    for (int i = 0; i < 4; ++i) {
        m_tableModels << new TNenSyukeiTableModel(kinds[i], this);
        new TCurrencyGridSource(tables().at(i), m_tableModels.last());
    }
    SyusiHyou->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SyusiHyou->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    IriHyou->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DeruHyou->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PnlLeft->installEventFilter(this);
    Split->installEventFilter(this);
    // The title of the column chosen in another table lights up in the
    // balance row's titles (its hot cell), in the colour of a chosen cell.
    SyusiHyou->model()->onDrawColor = [this](int col, int row, GridDrawState, QColor &, QColor &, QColor &brush) {
        const CurrencyGridModel *m = SyusiHyou->model();
        if (row == 0 && col >= 1 && m->hotRow() == 0 && col == m->hotCol())
            brush = HotSelColor;
    };
    for (int i = 0; i < 4; ++i)
        PnlLeft->setStretchFactor(i, i == 0 ? 0 : 1);

    PnlMeisai = new TNenSyusiMeisai(*m_context.book.caches, m_context.navigator, Split);
    Split->setStretchFactor(0, 1);
    Split->setStretchFactor(1, 0);
    main->addWidget(Split, 1);

    // Buttons.
    ConnectNenSyukeiSwitches(this);
    connect(FrBtnZenNenHi, &QAbstractButton::clicked, this, &TFrameNenSyusi::ZenNenHiClick);
    connect(CmbBoxYear, &QComboBox::currentTextChanged, this, &TFrameNenSyusi::YearTextChanged);
    connect(PnlMeisai, &TNenSyusiMeisai::positionToggled, this, &TFrameNenSyusi::ToggleDetailPosition);
    connect(Split, &QSplitter::splitterMoved, this, [this] { saveDetailPanel(); });
    PnlMeisai->DbGridMeisai->onColWidthsChanged = [this] { saveDetailColumns(); };
}

void TFrameNenSyusi::setupTable(TCurrencyGrid *grid, const QColor &fixed, const QColor &odd, const QColor &hot)
{
    CurrencyGridModel *m = grid->model();
    m->setOptions(GridOption::FixedVertLine | GridOption::FixedHorzLine | GridOption::VertLine |
                  GridOption::HorzLine | GridOption::ColSizing | GridOption::RowSizing);
    m->setSizingOptions(SizingOption::soFixedColSizing | SizingOption::soSameColSize |
                        SizingOption::soSameRowSize | SizingOption::soSameAllRowSize);
    m->setAllowEdit(false);
    m->setCursorNoEdit(true);
    m->setFixedColor(fixed);
    m->setRowOddColor(odd);
    m->setRowEvenColor(Qt::white);
    m->setSelColor(SelColor);
    m->setHotSelColor(HotSelColor);
    m->setSelFontColor(Qt::black);
    m->setHotTrackColor(hot);
    grid->setColCount(14);
    grid->setRowCount(2);
    grid->setFixedCols(2);
    grid->setFixedRows(1);
    // The title column lists nothing; the total row and the total column do.
    m->setNoSelectCols(1);
    m->setNoSelectRows(0);
    m->onSelectCell = [this, grid](int col, int row, bool &) { SelectCell(grid, col, row); };
    m->onFixSelect = [this, grid](int col, int row, bool &) { SelectCell(grid, col, row); };
    m->onGetText = [this, grid](int col, int row, QString &text) {
        if (!m_switches->ZenNenHi || col < 1 || (grid->objectName() == u"SyusiHyou"_s && row < 1))
            return;
        text = TNenSyukeiTableModel::ratioText(grid->getValue(col, row));
    };
    m->onChangeSize = [this, grid] { saveTableLayout(grid); };
    grid->installEventFilter(this);
    // Scrolling one table sideways scrolls all four.
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, grid] {
        const int left = grid->model()->leftCol();
        for (TCurrencyGrid *other : tables())
            if (other != grid && other->model()->leftCol() != left)
                other->model()->setLeftCol(left);
    });
}

QList<TCurrencyGrid *> TFrameNenSyusi::tables() const
{
    return {SyusiHyou, IriHyou, DeruHyou, KouzaHyou};
}

THimokuKind TFrameNenSyusi::tableKind(TCurrencyGrid *table) const
{
    if (table == IriHyou)
        return THimokuKind::Income;
    if (table == DeruHyou)
        return THimokuKind::Expense;
    if (table == KouzaHyou)
        return THimokuKind::Account;
    return THimokuKind::None;
}

// ---- page interface ----------------------------------------------------------

void TFrameNenSyusi::InitPage()
{
    SetControlHelpContext(this, 10089);
    m_filling = true;
    FillYearCombo(CmbBoxYear, 8, 5);
    m_filling = false;
    LoadLayout();
    SelectTable(DeruHyou);
    RefreshContents();
    ArrangeTables();
    clearSelections();
    queueWarning();
}

void TFrameNenSyusi::clearSelections()
{
    // A grid starts with its first cell chosen; the page starts with none.
    for (TCurrencyGrid *table : tables())
        table->clearSelection();
}

void TFrameNenSyusi::queueWarning()
{
    // The window shows the page after InitPage or RefreshPage; the warning
    // comes once the page is on screen.
    if (m_warningQueued)
        return;
    m_warningQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_warningQueued = false;
        // Said of the figures shown: deferred figures queue it again.
        if (isVisible() && !m_figuresDeferred)
            WarnSyukeiMismatch();
    });
}

void TFrameNenSyusi::RefreshPage()
{
    RefreshContents();
    queueWarning();
}

bool TFrameNenSyusi::LeavePage()
{
    PnlMeisai->CloseList();
    return true;
}

void TFrameNenSyusi::RefreshContents()
{
    // The totals the calculator carried from an earlier visit serve as long
    // as the book is unchanged; the calculator tells by itself.
    ReadSharedSwitches(m_context.book);
    m_updatingButtons = true;
    showSwitches(*m_switches, m_context.book);
    FrBtnZenNenHi->SetDown(m_switches->ZenNenHi);
    m_updatingButtons = false;
    PnlBarJyouken->setVisible(m_switches->JyoukenOn);

    DropHiddenKouzaFilter(*m_switches, m_context.book);
    // The filter lists (every item and shop of the book, thousands on a book
    // kept for years) are filled when their bar is shown, not on every visit.
    if (m_switches->JyoukenOn)
        fillFilterLists();
    else
        m_filterListsStale = true;

    KouzaHyou->setVisible(m_context.book.values->KouzaUseFlag);
    CmbBoxKouza->setVisible(m_context.book.values->KouzaUseFlag);
    LbKouza->setVisible(m_context.book.values->KouzaUseFlag);
    PnlMeisai->SetKouzaColumnVisible(m_context.book.values->KouzaUseFlag);
    DeruHyou->setHorizontalScrollBarPolicy(m_context.book.values->KouzaUseFlag ? Qt::ScrollBarAlwaysOff
                                                                               : Qt::ScrollBarAsNeeded);

    const int year = m_context.navigator->analysisYear(m_context.book.values->CurYear);
    // After an unclean end the figures may wait for the book's check: the
    // page is drawn first, and they come under the check's bar.
    if (FiguresMayWaitForCheck(m_context.book)) {
        m_deferredYear = year;
        m_deferredFirst = m_deferredFirst || m_year == 0;
        // Figures put off already and not begun come once, for the year
        // asked last: a quick run of clicks costs one computation and says
        // its note once.
        if (m_figuresDeferred && !m_figuresWork.running())
            return;
        m_figuresDeferred = true;
        AfterPageDrawn(this, [this] { m_figuresWork.run(); });
        return;
    }
    Recalculate(year);
}

void TFrameNenSyusi::deferredFigures()
{
    {
        // The wait lets the window's events in: the warning waits for the
        // figures it speaks of.
        const auto computed = qScopeGuard([this] { m_figuresDeferred = false; });
        Recalculate(m_deferredYear);
    }
    if (std::exchange(m_deferredFirst, false))
        clearSelections();
    queueWarning();
}

// ---- computation and tables ----------------------------------------------------

void TFrameNenSyusi::compute(int year)
{
    m_switches->IncludeReserved = m_context.book.values->IncludeReservedFlag;
    Database *book = m_context.book.isOpen() && m_context.book.db().isOpen()
                         ? &m_context.book.db()
                         : nullptr;
    explainBookErrors(CalcFailedText, [&] { m_figures->Calculate(book, year, *m_switches); });
}

void TFrameNenSyusi::Recalculate(int year)
{
    WaitCursor wait;
    PnlMeisai->ClearPeriod();
    {
        const bool filling = m_filling;
        m_filling = true;
        SelectComboNumber(CmbBoxYear, year);
        m_filling = filling;
    }
    // The year computed is the year the other analysis pages show from now on.
    m_year = year;
    m_context.navigator->setAnalysisYear(year);
    compute(year);
    FillTables();
    ArrangeTables();
    if (m_listTable)
        listCell(m_listTable, m_listCol, m_listRow);
}

void TFrameNenSyusi::FillTables()
{
    for (TCurrencyGrid *g : tables())
        g->setStopDrawCell(true);
    // Each table takes its cells from its model's reset.
    for (TNenSyukeiTableModel *m : m_tableModels)
        m->setFigures(*m_figures, *m_switches);
    widenToFigures();
    fitTablesWidth();
    for (TCurrencyGrid *g : tables()) {
        g->setStopDrawCell(false);
        g->viewport()->update();
    }
}

// An amount wider than its column would lose its leading digits or its minus
// sign (the text is right-aligned and clipped): the total column and the
// period columns grow to the widest figure shown, never shrink, and the grown
// width is not stored as the user's. The title column grows the same way to
// the longest name: the first-use width is measured on a sample name, and the
// book's own (クレジットカード) may be longer in the face on screen.
void TFrameNenSyusi::widenToFigures()
{
    const QFontMetrics fm(SyusiHyou->font());
    // The names change with the categories, not with the year: they are
    // measured again only when another list of them is shown.
    QStringList titles;
    for (TCurrencyGrid *g : tables())
        for (int r = 0; r < g->rowCount(); ++r)
            titles << g->cells(0, r);
    if (titles != m_measuredTitles || SyusiHyou->font() != m_measuredTitlesFont) {
        m_titleNeed = 0;
        int at = 0;
        for (TCurrencyGrid *g : tables()) {
            const int room = 2 * g->model()->charOffset() + 2;
            for (int r = 0; r < g->rowCount(); ++r)
                m_titleNeed = std::max(m_titleNeed, fm.horizontalAdvance(titles.at(at++).trimmed()) + room);
        }
        m_measuredTitles = titles;
        m_measuredTitlesFont = SyusiHyou->font();
    }
    const int titleNeed = m_titleNeed;
    // A figure reads the longer the farther it lies from zero (digits,
    // separators and the sign are of like width, and a figure has its
    // decimals or its percent whatever it is): of the thousands of cells a
    // book of some hundred categories shows, only the one farthest above
    // and the one farthest below zero of the total column and of the period
    // columns are measured.
    struct Farthest
    {
        TCurrencyGrid *grid = nullptr;
        int col = 0, row = 0;
        Currency value;
    };
    Farthest above[2], below[2];
    for (TCurrencyGrid *g : tables()) {
        for (int r = 0; r < g->rowCount(); ++r)
            for (int c = 1; c < g->colCount(); ++c) {
                const Currency v = g->getValue(c, r);
                Farthest &f = v > Currency() ? above[c == 1 ? 0 : 1] : below[c == 1 ? 0 : 1];
                if (v.isZero() || (f.grid && (v > Currency() ? v <= f.value : v >= f.value)))
                    continue;
                f = {g, c, r, v};
            }
    }
    int need[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
        for (const Farthest &f : {above[k], below[k]})
            if (f.grid)
                need[k] = std::max(need[k], fm.horizontalAdvance(f.grid->displayText(f.col, f.row)) +
                                                2 * f.grid->model()->charOffset() + 2);
    const int totalNeed = need[0];
    const int periodNeed = need[1];
    for (TCurrencyGrid *g : tables()) {
        CurrencyGridModel *m = g->model();
        if (m->colCount() < 2)
            continue;
        // The default width resets every column: the title and total columns
        // keep theirs.
        const int title = std::max(m->colWidth(0), titleNeed);
        const int totalWidth = std::max(m->colWidth(1), totalNeed);
        if (m->defaultColWidth() < periodNeed) {
            m->setDefaultColWidth(periodNeed);
            m->setColWidth(0, title);
        }
        if (m->colWidth(0) != title)
            m->setColWidth(0, title);
        if (m->colWidth(1) != totalWidth)
            m->setColWidth(1, totalWidth);
        for (int c = 2; c < m->colCount(); ++c)
            if (m->colWidth(c) < periodNeed)
                m->setColWidth(c, periodNeed);
    }
}

// ---- year ------------------------------------------------------------------------

void TFrameNenSyusi::YearTextChanged(const QString &text)
{
    if (m_filling)
        return;
    bool ok = false;
    const int year = text.trimmed().toInt(&ok);
    if (ok)
        ChangeYear(year);
}

void TFrameNenSyusi::ChangeYear(int year)
{
    if (year == m_year || year < FirstYear || year > LastYear)
        return;
    Recalculate(year);
}

// ---- switches --------------------------------------------------------------------

void TFrameNenSyusi::HasseiClick()
{
    if (m_updatingButtons)
        return;
    m_switches->Hassei = FrBtnHassei->down();
    FillTables();
}

void TFrameNenSyusi::ZenNenHiClick()
{
    if (m_updatingButtons)
        return;
    m_switches->ZenNenHi = FrBtnZenNenHi->down();
    FillTables();
}

void TFrameNenSyusi::GetujiClick()
{
    if (m_updatingButtons)
        return;
    m_switches->Getuji = FrBtnGetuji->down();
    // A column picked in the other mode names another period.
    if (m_selCol > m_switches->ColumnCount())
        m_selCol = 1;
    Recalculate(m_year);
}

void TFrameNenSyusi::GetudoClick()
{
    if (m_updatingButtons)
        return;
    m_switches->Getudo = FrBtnGetudo->down();
    Recalculate(m_year);
}

void TFrameNenSyusi::SuryouClick()
{
    if (m_updatingButtons)
        return;
    m_switches->Suryou = FrBtnSuryou->down();
    compute(m_year);
    if (m_selTable)
        SelectTable(m_selTable);
    FillTables();
}

void TFrameNenSyusi::ReserveClick()
{
    if (m_updatingButtons)
        return;
    WaitCursor wait;
    StoreIncludeReserved(m_context.book, SpBtnReserve->down());
    RefreshContents();
}

void TFrameNenSyusi::TokubetuClick()
{
    if (m_updatingButtons)
        return;
    WaitCursor wait;
    StoreTokubetuShow(m_context.book, SpBtnTokubetu->down());
    RefreshContents();
}

void TFrameNenSyusi::JyoukenClick()
{
    if (m_updatingButtons)
        return;
    m_switches->JyoukenOn = FrBtnJyouken->down();
    if (m_switches->JyoukenOn && m_filterListsStale)
        fillFilterLists();
    PnlBarJyouken->setVisible(m_switches->JyoukenOn);
    Recalculate(m_year);
}

// ---- filters ---------------------------------------------------------------------

void TFrameNenSyusi::fillFilterLists()
{
    if (!m_context.book.sql || !m_context.book.isOpen())
        return;
    m_filterListsStale = false;
    m_filling = true;
    FillPersonCombo(*m_context.book.sql, CmbBoxPerson, true);
    SelectComboObject(CmbBoxPerson, m_switches->PersonCode);
    FillHimokuCombo(*m_context.book.sql, CmbBoxKouza, THimokuList::Accounts, true);
    SelectComboObject(CmbBoxKouza, m_switches->KouzaCode);
    m_filling = false;
    fillHimokuFilter();
    fillItemFilters();
    // A code whose entry is gone (hidden since) filters nothing any more.
    m_filling = true;
    for (QComboBox *c : filterBoxes())
        if (c->currentIndex() < 0)
            c->setCurrentIndex(0);
    m_filling = false;
    m_switches->HimokuCode = FilterComboCode(CmbBoxHimoku);
    m_switches->HinmeiCode = FilterComboCode(CmbBoxHinmei);
    m_switches->ShopCode = FilterComboCode(CmbBoxShop);
    m_switches->PersonCode = FilterComboCode(CmbBoxPerson);
    m_switches->KouzaCode = FilterComboCode(CmbBoxKouza);
}

void TFrameNenSyusi::fillHimokuFilter()
{
    if (!m_context.book.sql || !m_context.book.isOpen())
        return;
    const THimokuKind kind = tableKind(m_selTable);
    m_filling = true;
    const THimokuList list = kind == THimokuKind::Income    ? THimokuList::Income
                             : kind == THimokuKind::Expense ? THimokuList::Expense
                                                            : THimokuList::All;
    FillHimokuCombo(*m_context.book.sql, CmbBoxHimoku, list, true);
    SelectComboObject(CmbBoxHimoku, m_switches->HimokuCode);
    if (CmbBoxHimoku->currentIndex() < 0)
        CmbBoxHimoku->setCurrentIndex(0);
    m_filling = false;
}

void TFrameNenSyusi::fillItemFilters()
{
    if (!m_context.book.sql || !m_context.book.isOpen())
        return;
    const int himoku = FilterComboCode(CmbBoxHimoku);
    if (himoku == m_itemFilterCode && CmbBoxHinmei->count() > 1)
        return;
    m_itemFilterCode = himoku;
    const THimokuKind kind = tableKind(m_selTable);
    const int bunrui = kind == THimokuKind::Income || kind == THimokuKind::Expense ? numberOf(kind) : 0;
    m_filling = true;
    FillHinmeiCombo(*m_context.book.sql, CmbBoxHinmei, bunrui, himoku, true);
    SelectComboObject(CmbBoxHinmei, m_switches->HinmeiCode);
    if (CmbBoxHinmei->currentIndex() < 0)
        CmbBoxHinmei->setCurrentIndex(0);
    FillShopCombo(*m_context.book.sql, CmbBoxShop, bunrui, himoku, true);
    SelectComboObject(CmbBoxShop, m_switches->ShopCode);
    if (CmbBoxShop->currentIndex() < 0)
        CmbBoxShop->setCurrentIndex(0);
    m_filling = false;
}

void TFrameNenSyusi::FilterChanged()
{
    // The item and shop lists follow the chosen category.
    fillItemFilters();
    storeFilters(*m_switches);
    Recalculate(m_year);
}

// ---- selection and detail --------------------------------------------------------

void TFrameNenSyusi::SelectTable(TCurrencyGrid *table)
{
    const THimokuKind kind = tableKind(table);
    bool quantity = m_switches->Suryou;
    if (!quantity && kind != THimokuKind::None && BookIniOf(m_context.book)) {
        const QString section = kind == THimokuKind::Income ? u"Iri"_s : kind == THimokuKind::Expense ? u"Deru"_s : u"Kouza"_s;
        quantity = BookIniOf(m_context.book)->ReadOrWriteBool(section, u"UseQuantity"_s, false);
    }
    const bool kindChanged = tableKind(m_selTable) != kind || !m_selTable;
    PnlMeisai->SelectKind(kind, quantity, m_context.book.values->KouzaUseFlag);
    m_selTable = table;
    if (kindChanged && m_switches->JyoukenOn)
        fillHimokuFilter();
    else if (kindChanged)
        m_filterListsStale = true;
}

void TFrameNenSyusi::SelectCell(TCurrencyGrid *table, int col, int row)
{
    if (table != m_selTable)
        SelectTable(table);
    // Choosing a cell in one table clears the others' selection; then the
    // balance table's title of the column lights up.
    for (TCurrencyGrid *other : tables())
        if (other != table)
            other->clearSelection();
    if (table != SyusiHyou) {
        SyusiHyou->setHotCell(col, 0);
        SyusiHyou->viewport()->update();
    }
    m_pendingTable = table;
    m_pendingCol = col;
    m_pendingRow = row;
    m_pendingDetail = true;
    // Besides the idle signal, a zero timer: the list follows once the events
    // already queued (a burst of clicks or arrow keys) are handled.
    QTimer::singleShot(0, this, &TFrameNenSyusi::IdleWork);
}

void TFrameNenSyusi::IdleWork()
{
    m_detailWork.run();
}

void TFrameNenSyusi::showPendingDetail()
{
    if (!m_pendingDetail)
        return;
    m_pendingDetail = false;
    if (m_pendingTable)
        ShowDetail(m_pendingTable, m_pendingCol, m_pendingRow);
}

void TFrameNenSyusi::ShowDetail(TCurrencyGrid *table, int col, int row)
{
    if (!table || !periodCell(table, col, row))
        return;
    m_selTable = table;
    m_selCol = col;
    m_selRow = row;
    // The list keeps the lines it shows, so its title and period must keep
    // naming them: the balance row's 収支 over an account's lines would not.
    if (tableKind(table) != THimokuKind::None)
        listCell(table, col, row);
}

void TFrameNenSyusi::listCell(TCurrencyGrid *table, int col, int row)
{
    if (!periodCell(table, col, row))
        return;
    const TNenSyukeiData &d = *m_figures;
    const THimokuKind tkind = tableKind(table);
    // The balance table runs over the accounts' periods.
    const THimokuKind periodKind = tkind == THimokuKind::None ? THimokuKind::Account : tkind;
    const int index = col == 1 ? d.ColCount : col - 1;

    TNenSyukeiRec rec;
    int code = 0;
    if (row == 0) {
        d.GetSum(TNenSyukeiData::SumOf(periodKind), rec);
    } else {
        const TNenSyukeiArray &rows = d.Rows(periodKind);
        if (row - 1 >= rows.size())
            return;
        rec = rows.at(row - 1);
        code = table->objects(0, row).toInt();
    }
    const QDate start = rec.Periods[index].StartDate;
    const QDate end = rec.Periods[index].EndDate;
    m_listTable = table;
    m_listCol = col;
    m_listRow = row;
    PnlMeisai->SetCaption(table->cells(0, row), start, end);
    m_detailStart = start;
    m_detailEnd = end;

    if (!start.isValid() || !end.isValid() || start > end || !m_context.book.isOpen())
        return;
    TNenSyusiMeisaiRequest r;
    r.Kind = tkind;
    r.Code = code;
    r.StartDate = start;
    r.EndDate = end;
    r.IncludeReserved = m_context.book.values->IncludeReservedFlag;
    r.JyoukenOn = m_switches->JyoukenOn;
    r.HimokuCode = m_switches->HimokuCode;
    r.HinmeiCode = m_switches->HinmeiCode;
    r.ShopCode = m_switches->ShopCode;
    r.PersonCode = m_switches->PersonCode;
    r.KouzaCode = m_switches->KouzaCode;
    PnlMeisai->ShowLines(m_context.book.db(), r);
}

TNenSyusiTables TFrameNenSyusi::printTables() const
{
    TNenSyusiTables t;
    t.SyusiHyou = GridSnapshotOf(*SyusiHyou);
    t.IriHyou = GridSnapshotOf(*IriHyou);
    t.DeruHyou = GridSnapshotOf(*DeruHyou);
    t.KouzaHyou = GridSnapshotOf(*KouzaHyou);
    t.Year = CmbBoxYear->currentText();
    t.Getuji = m_switches->Getuji;
    t.Hassei = m_switches->Hassei;
    t.ZenNenHi = m_switches->ZenNenHi;
    t.Getudo = m_switches->Getudo;
    if (CmbBoxPerson->currentIndex() > 0)
        t.Person = CmbBoxPerson->currentText();
    if (CmbBoxKouza->currentIndex() > 0)
        t.Kouza = CmbBoxKouza->currentText();
    return t;
}

TNenSyusiLines TFrameNenSyusi::printLines() const
{
    TNenSyusiLines l;
    l.List = ListPrintOf(*PnlMeisai->DbGridMeisai);
    l.LineCount = PnlMeisai->lineCount();
    // Named after the cell whose lines are listed, which a click on the
    // balance row leaves in the list.
    TCurrencyGrid *table = m_listTable;
    const int row = table && m_listRow >= 0 ? m_listRow : 0;
    if (table) {
        l.Title = table->cells(0, row).trimmed();
        if (m_listCol > 1)
            l.ColumnTitle = table->cells(m_listCol, 0).trimmed();
    }
    l.TotalColumn = m_listCol <= 1;
    l.Year = CmbBoxYear->currentText();
    l.Getudo = m_switches->Getudo;
    l.Start = m_detailStart;
    l.End = m_detailEnd;
    return l;
}

// ---- warning ---------------------------------------------------------------------

void TFrameNenSyusi::WarnSyukeiMismatch()
{
    if (!m_context.book.reg || !m_context.book.isOpen())
        return;
    if (!m_context.book.reg->ReadOrWriteBool(Section, u"ShowSyukeiMessage"_s, true))
        return;
    if (IsUniformSime(*m_context.book.caches))
        return;
    if (MessageDlg(SyukeiMessage, MsgDlgType::Information, mbOKCancel) == mrCancel)
        m_context.book.reg->WriteBoolAndUpdate(Section, u"ShowSyukeiMessage"_s, false);
}

// ---- layout ----------------------------------------------------------------------

void TFrameNenSyusi::LoadLayout()
{
    m_loading = true;
    const QFontMetrics fm(SyusiHyou->font());
    const bool firstUse = !m_context.book.reg || !m_context.book.reg->valueExists(Section, u"DefaultRowHeight"_s);
    if (firstUse) {
        const int colWidth = fm.horizontalAdvance(u"123456789"_s);
        const int rowHeight = int(RoundHalfAway(fm.height() * 1.5));
        for (TCurrencyGrid *g : tables()) {
            g->model()->setDefaultColWidth(colWidth);
            g->model()->setDefaultRowHeight(rowHeight);
            g->model()->setColWidth(0, fm.horizontalAdvance(u"水道、光熱費費"_s));
            // Room for a sign and the separators as well.
            g->model()->setColWidth(1, fm.horizontalAdvance(u"12345678901"_s) + fm.horizontalAdvance(u"-,,"_s));
        }
        TMyDBGrid *grid = PnlMeisai->DbGridMeisai;
        const QFontMetrics dm(grid->font());
        QList<TMyDBGridColumn> cols = grid->columns();
        int panelWidth = 4;
        for (TMyDBGridColumn &c : cols) {
            const QString sample = c.fieldName == u"RECDATE"_s      ? u"99.29.22 (金)"_s
                                   : c.fieldName == u"HimokuName"_s ? u"水道、光熱費"_s
                                   : c.fieldName == u"Hinmei"_s     ? u"アイスクリーム缶詰あ"_s
                                   : c.fieldName == u"ShopName"_s   ? u"セブンイレブン"_s
                                   : c.fieldName == u"ParsonName"_s ? u"とうさん"_s
                                   : c.fieldName == u"KouzaName"_s  ? u"日本銀行"_s
                                   : c.fieldName == u"KINGAKU"_s    ? u"12,345,678"_s
                                                                    : u"12345"_s;
            c.width = dm.horizontalAdvance(sample) + (c.fieldName == u"KINGAKU"_s ? 0 : 3) + 8;
            if (c.fieldName == u"RECDATE"_s || c.fieldName == u"HimokuName"_s || c.fieldName == u"KINGAKU"_s ||
                c.fieldName == u"Hinmei"_s)
                panelWidth += c.width;
        }
        grid->setColumns(cols);
        m_detailWidth = panelWidth + 24;
    }
    {
        TMyDBGrid *grid = PnlMeisai->DbGridMeisai;
        QList<TMyDBGridColumn> cols = grid->columns();
        for (TMyDBGridColumn &c : cols)
            if (c.visible)
                c.width = readInt(m_context.book.reg, u"Meisai"_s + c.fieldName, c.width);
        grid->setColumns(cols);
    }
    if (m_detailWidth <= 0)
        m_detailWidth = PnlMeisai->sizeHint().width();
    m_detailWidth = readInt(m_context.book.reg, u"PnlMeisaiWidth"_s, m_detailWidth);

    // A grid's default column width applies to every column, so the widths of
    // the title and total columns follow it.
    CurrencyGridModel *s = SyusiHyou->model();
    const int colWidth = readInt(m_context.book.reg, u"DefaultColWidth"_s, s->defaultColWidth());
    const int width0 = readInt(m_context.book.reg, u"SyusiHyouColWidth0"_s, s->colWidth(0));
    const int width1 = readInt(m_context.book.reg, u"SyusiHyouColWidth1"_s, s->colWidth(1));
    const int rowHeight = readInt(m_context.book.reg, u"DefaultRowHeight"_s, s->defaultRowHeight());
    for (TCurrencyGrid *g : tables()) {
        g->model()->setDefaultRowHeight(rowHeight);
        g->model()->setDefaultColWidth(colWidth);
        g->model()->setColWidth(0, width0);
        g->model()->setColWidth(1, width1);
    }
    // The panel always starts on the right.
    PnlMeisai->setOnRight(true);
    Split->setOrientation(Qt::Horizontal);
    const int total = std::max(Split->width(), width());
    Split->setSizes({std::max(total - m_detailWidth, 100), m_detailWidth});
    m_loading = false;
}

void TFrameNenSyusi::saveTableLayout(TCurrencyGrid *changed)
{
    if (m_loading)
        return;
    CurrencyGridModel *src = changed->model();
    const int cols = src->colCount();
    for (TCurrencyGrid *g : tables()) {
        if (g == changed)
            continue;
        CurrencyGridModel *m = g->model();
        m->setDefaultColWidth(src->defaultColWidth());
        for (int c = 0; c < std::min(cols, m->colCount()); ++c)
            m->setColWidth(c, src->colWidth(c));
        m->setDefaultRowHeight(src->rowHeight(0));
    }
    ArrangeTables();
    // Every table spreads its own change, the account table too, and the
    // layout is stored from the balance row, which now holds the same sizes.
    CurrencyGridModel *s = SyusiHyou->model();
    writeInt(m_context.book.reg, u"DefaultColWidth"_s, s->colCount() > 2 ? s->colWidth(2) : s->defaultColWidth());
    writeInt(m_context.book.reg, u"SyusiHyouColWidth0"_s, s->colWidth(0));
    writeInt(m_context.book.reg, u"SyusiHyouColWidth1"_s, s->colWidth(1));
    writeInt(m_context.book.reg, u"DefaultRowHeight"_s, s->rowHeight(0));
}

void TFrameNenSyusi::saveDetailPanel()
{
    if (m_loading || !PnlMeisai->isVisible())
        return;
    if (PnlMeisai->onRight()) {
        m_detailWidth = PnlMeisai->width();
        writeInt(m_context.book.reg, u"PnlMeisaiWidth"_s, m_detailWidth);
        writeInt(m_context.book.reg, u"PnlMeisaiAlign"_s, 4);
    } else {
        m_detailHeight = PnlMeisai->height();
        writeInt(m_context.book.reg, u"PnlMeisaiHeight"_s, m_detailHeight);
        writeInt(m_context.book.reg, u"PnlMeisaiAlign"_s, 2);
    }
}

void TFrameNenSyusi::saveDetailColumns()
{
    if (m_loading)
        return;
    TMyDBGrid *grid = PnlMeisai->DbGridMeisai;
    for (int i = 0; i < grid->columnCount(); ++i) {
        const TMyDBGridColumn c = grid->column(i);
        if (c.visible && !c.fieldName.isEmpty())
            writeInt(m_context.book.reg, u"Meisai"_s + c.fieldName, c.width);
    }
}

void TFrameNenSyusi::ToggleDetailPosition()
{
    const bool right = PnlMeisai->onRight();
    const int total = right ? Split->width() : Split->height();
    Split->setOrientation(right ? Qt::Horizontal : Qt::Vertical);
    // The first move to the bottom takes a fifth of the page's height.
    if (!right && m_detailHeight <= 0)
        m_detailHeight = std::max(total / 5, 120);
    const int size = right ? m_detailWidth : m_detailHeight;
    Split->setSizes({std::max(total - size, 50), size});
    saveDetailPanel();
}

void TFrameNenSyusi::ArrangeTables()
{
    const int available = PnlLeft->height();
    if (available <= 0)
        return;
    const int handle = PnlLeft->handleWidth();
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    auto full = [](TCurrencyGrid *g) {
        const CurrencyGridModel *m = g->model();
        int h = 2 * g->frameWidth();
        for (int r = 0; r < g->rowCount(); ++r)
            h += m->rowHeight(r) + m->gridLineWidth();
        return h;
    };
    const bool kouza = KouzaHyou->isVisibleTo(this);
    const int syusi = full(SyusiHyou);
    QList<TCurrencyGrid *> rest{IriHyou, DeruHyou};
    if (kouza)
        rest << KouzaHyou;
    int need = syusi + 2 * handle + scroll;
    for (TCurrencyGrid *g : rest)
        need += full(g);
    // The splitter keeps a pane no smaller than its least height: the balance
    // row's is its full height, the others' one row.
    SyusiHyou->setMinimumHeight(syusi);
    for (TCurrencyGrid *g : rest)
        g->setMinimumHeight(std::min(full(g), g->model()->defaultRowHeight() + 2 * g->frameWidth() + scroll));
    QList<int> sizes{syusi, 0, 0, 0};
    const int restRoom = std::max(available - syusi - 2 * handle - scroll, 0);
    if (need <= available) {
        sizes[1] = full(IriHyou);
        sizes[2] = full(DeruHyou);
        if (kouza)
            sizes[3] = std::max(available - syusi - sizes[1] - sizes[2] - 3 * handle, full(KouzaHyou) + scroll);
        else
            sizes[2] = std::max(available - syusi - sizes[1] - 2 * handle, sizes[2]);
    } else {
        // Shared in proportion to the row counts, the smallest table first.
        int rows = 0;
        for (TCurrencyGrid *g : rest)
            rows += g->rowCount();
        QList<TCurrencyGrid *> order = rest;
        std::sort(order.begin(), order.end(), [&](TCurrencyGrid *a, TCurrencyGrid *b) { return full(a) < full(b); });
        int left = restRoom;
        int leftRows = rows;
        for (int i = 0; i < order.size(); ++i) {
            TCurrencyGrid *g = order[i];
            int h = i + 1 == order.size() ? left
                                          : std::min(full(g), leftRows > 0 ? left * g->rowCount() / leftRows : 0);
            if (g == KouzaHyou && i + 1 < order.size())
                h += scroll;
            h = std::max(h, 0);
            sizes[int(tables().indexOf(g))] = h;
            left -= h;
            leftRows -= g->rowCount();
        }
    }
    PnlLeft->setSizes(sizes);
}

void TFrameNenSyusi::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitTablesWidth();
    ArrangeTables();
}

void TFrameNenSyusi::fitTablesWidth()
{
    // The tables take the width their columns need, the total and every
    // month, from the detail panel's width as long as the panel keeps its
    // least width: a year of large figures shows whole at 1500 pixels. The
    // panel's own width stays the one the user chose.
    if (m_loading || !PnlMeisai->onRight() || Split->orientation() != Qt::Horizontal || m_detailWidth <= 0)
        return;
    const QList<int> sizes = Split->sizes();
    if (sizes.size() < 2)
        return;
    // Not laid out yet: the splitter's own resize comes back here.
    const int total = sizes[0] + sizes[1];
    if (total <= m_detailWidth)
        return;
    const CurrencyGridModel *m = SyusiHyou->model();
    int need = 2 * SyusiHyou->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    for (int c = 0; c < m->colCount(); ++c)
        need += m->colWidth(c) + m->gridLineWidth();
    const int leastDetail = std::min(m_detailWidth, DetailLeastWidth);
    const int left = std::clamp(need, total - m_detailWidth, total - leastDetail);
    if (left != sizes[0])
        Split->setSizes({left, total - left});
}

bool TFrameNenSyusi::eventFilter(QObject *watched, QEvent *event)
{
    // Past the top of the year list (or with a typed year) the wheel steps the
    // year itself: down for the next year, up for the one before.
    if (watched == CmbBoxYear && event->type() == QEvent::Wheel && CmbBoxYear->currentIndex() <= 0) {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (delta != 0) {
            bool ok = false;
            int year = CmbBoxYear->currentText().trimmed().toInt(&ok);
            if (!ok)
                year = m_year;
            year += delta < 0 ? 1 : -1;
            {
                const bool filling = m_filling;
                m_filling = true;
                CmbBoxYear->setCurrentIndex(-1);
                CmbBoxYear->setEditText(QString::number(year));
                m_filling = filling;
            }
            ChangeYear(year);
            return true;
        }
    }
    // The splitter shares out its new width after this event.
    if (watched == Split && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &TFrameNenSyusi::fitTablesWidth, Qt::QueuedConnection);
    if (watched == PnlLeft && event->type() == QEvent::Resize) {
        auto *e = static_cast<QResizeEvent *>(event);
        if (e->size().height() != e->oldSize().height())
            ArrangeTables();
    }
    if (event->type() == QEvent::FocusIn)
        for (TCurrencyGrid *g : tables())
            if (watched == g) {
                for (TCurrencyGrid *other : tables())
                    if (other != g)
                        other->clearSelection();
                // The focus may come after the click that chose a cell.
                if (g != SyusiHyou && g->model()->hasDataSelection())
                    SyusiHyou->setHotCell(g->model()->col(), 0);
                SyusiHyou->viewport()->update();
            }
    return QFrame::eventFilter(watched, event);
}

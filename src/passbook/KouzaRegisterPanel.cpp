/*
 * Builds the passbook register page: a title row, a button row with the print menu, and a vertical
 * splitter holding the register grid and totals bar above a balance chart. Column widths are kept
 * in m_designedWidths, either the user's or widths derived from samples, which LoadColumnWidths
 * reads. fitColumns derives the widths actually applied from these and from the open rows, and it
 * reruns on every model reset and viewport resize. The m_fitting flag keeps those applied widths
 * from being taken for user drags. DrawBalanceChart stores the chart's days in ChartDays, which
 * MoveDateLine reads to place the date marker.
 */
#include "passbook/KouzaRegisterPanel.h"

#include <algorithm>

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "controls/BevelLabel.h"
#include "controls/ChartView.h"
#include "controls/ElidedLabel.h"
#include "controls/FrameBtn.h"
#include "controls/GridUtils.h"
#include "controls/MySpeedButton.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "passbook/KouzaRegister.h"
#include "passbook/KouzaRegisterDelegate.h"
#include "passbook/KouzaSyukeiLook.h"
#include "passbook/KouzaTotalsBar.h"

using namespace Qt::StringLiterals;
using namespace KouzaSyukeiLook;

namespace {

// Floor (or Ceil) of amount × 1.1 / 1000, exactly.
int64_t thousandsOfATenthMore(Currency amount, bool up)
{
    // The sum is done in 128-bit integers: raw × 11 divided by 10 × 1000 × Scale is amount × 1.1 /
    // 1000 with no rounding error, and raw × 11 cannot overflow.
    const __int128 num = __int128(amount.raw()) * 11;
    const __int128 den = __int128(10) * 1000 * Currency::Scale;
    __int128 q = num / den;
    // Division truncates toward zero, which already gives the floor for positive quotients and the
    // ceiling for negative ones, so only the other case moves by one. For example, 1,234,567
    // rounded up gives 13,580,237 / 10,000, which truncates to 1358; the remainder is nonzero and
    // positive, so the result is 1359.
    if (num % den != 0 && (num > 0) == up)
        q += up ? 1 : -1;
    return int64_t(q);
}

// The settings key a column's width is kept under.
QString widthKey(const TKouzaRegisterColumn &column)
{
    // The prefix joined to the column's field, for example TutyouKariGaku for the 入金 column.
    return u"Tutyou"_s + column.field.toString();
}

} // namespace

TKouzaRegisterPanel::TKouzaRegisterPanel(const TBook &book, TKouzaRegister *model, QWidget *parent)
    : QWidget(parent), m_book(book), m_model(model)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QHBoxLayout;
    // A long name gives way in a narrow window; the period beside it stays
    // whole.
    LbKouzaName = new TElidedLabel(this);
    QFont titleFont = LbKouzaName->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    LbKouzaName->setFont(titleFont);
    LbGetudo = new QLabel(this);
    titles->addWidget(LbKouzaName);
    titles->addWidget(LbGetudo);
    titles->addStretch(1);
    v->addLayout(titles);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    FrBtnGekkan = makeButton(u"月間"_s, this, 6);
    FrBtnNenkan = makeButton(u"年間"_s, this, 6);
    // The monthly view starts pressed.
    FrBtnGekkan->SetDown(true);
    FrBtnEdit = makeButton(u"ジャンプ"_s, this);
    // The jump button starts disabled.
    FrBtnEdit->setEnabled(false);
    // 印刷 holds the table, register and chart prints and the spreadsheet exports of the tables and of the register.
    FrBtnPrint = makeButton(u"印刷"_s, this);
    FrBtnPrint->setObjectName(u"FrBtnPrint"_s);
    PrintMenu = new QMenu(FrBtnPrint);
    // 表を印刷 prints the detail table in the detail view and the balance sheet
    // in the overviews; the split print belongs to the detail view only.
    auto action = [this](const QString &caption, const QString &name) {
        QAction *a = PrintMenu->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    MenuPrintHyou = action(u"表を印刷"_s, u"MenuPrintHyou"_s);
    MenuPrintHyou2Part = action(u"表を印刷(2分割)"_s, u"MenuPrintHyou2Part"_s);
    MenuPrintMeisai = action(u"明細を印刷"_s, u"MenuPrintMeisai"_s);
    MenuPrintChart = action(u"グラフを印刷"_s, u"MenuPrintChart"_s);
    MenuPrintHyouExcel = action(u"表をエクセルへ"_s, u"MenuPrintHyouExcel"_s);
    MenuPrintMeisaiExcel = action(u"明細をエクセルへ"_s, u"MenuPrintMeisaiExcel"_s);
    MySpBtnChart = makeToggle(u"グラフ"_s, this, 7);
    SpBtnMeisaiPnl = makeToggle(u"↓"_s, this, 8);
    for (QWidget *w : std::initializer_list<QWidget *>{FrBtnGekkan, FrBtnNenkan, MySpBtnChart, FrBtnEdit, FrBtnPrint,
                                                       SpBtnMeisaiPnl})
        top->addWidget(w);
    v->addLayout(top);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    auto *gridPart = new QWidget(Splitter1);
    auto *gv = new QVBoxLayout(gridPart);
    gv->setContentsMargins(0, 0, 0, 0);
    DBGridMeisai = new QTableView(gridPart);
    DBGridMeisai->setObjectName(u"DBGridMeisai"_s);
    DBGridMeisai->setModel(model);
    // The delegate is parented to the grid and reads the same model for rows, plus the grid's
    // selection and visible rows.
    DBGridMeisai->setItemDelegate(new TKouzaRegisterDelegate(model, DBGridMeisai));
    DBGridMeisai->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridMeisai->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridMeisai->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridMeisai->verticalHeader()->hide();
    // Row height is the font's line height plus 6 pixels.
    DBGridMeisai->verticalHeader()->setDefaultSectionSize(DBGridMeisai->fontMetrics().height() + 6);
    DBGridMeisai->setAlternatingRowColors(false);
    gv->addWidget(DBGridMeisai, 1);
    // Fitted widths are the window's, not the user's: only a width the user
    // drags becomes the column's own (and is what SaveColumnWidths keeps).
    connect(DBGridMeisai->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        // Resizes are ignored while widths are being applied, and before LoadColumnWidths has
        // filled the list, which would otherwise be indexed out of range.
        if (m_fitting || col >= m_designedWidths.size())
            return;
        m_designedWidths[col] = size;
        emit columnWidthsSet();
    });
    // Viewport resizes refit the columns through eventFilter, since the give-way widths depend on
    // the viewport width.
    DBGridMeisai->viewport()->installEventFilter(this);
    // A reset brings new rows and so new widest figures.
    connect(model, &QAbstractItemModel::modelReset, this, &TKouzaRegisterPanel::fitColumns);

    auto *totals = new TKouzaTotalsBar(gridPart);
    PnlKingaku = totals;
    BvlbKuriGaku = totals->addFigure(new QLabel(u"繰越残高"_s));
    LbKari = new QLabel(u"入金"_s);
    BvlbIriGaku = totals->addFigure(LbKari);
    LbKasi = new QLabel(u"出金"_s);
    BvlbDeruGaku = totals->addFigure(LbKasi);
    BvlbSaGaku = totals->addFigure(new QLabel(u"差額"_s));
    BvlbZanGaku = totals->addFigure(new QLabel(u"残額"_s));
    gv->addWidget(PnlKingaku);
    Splitter1->addWidget(gridPart);

    PnlChart = new QWidget(Splitter1);
    auto *cv = new QVBoxLayout(PnlChart);
    cv->setContentsMargins(0, 0, 0, 0);
    NenkanChart = new TChartView(PnlChart);
    TChartLook look;
    look.background = QColor(251, 249, 240);
    look.legendShown = false;
    look.margins = QMargins(8, 8, 8, 6);
    NenkanChart->SetLook(look);
    NenkanChart->setObjectName(u"NenkanChart"_s);
    NenkanChart->setMinimumHeight(120);
    cv->addWidget(NenkanChart, 1);
    // The Y-fix toggle belongs to the chart; the panel keeps a pointer to it to read its state
    // when drawing.
    MySpBtnYFix = NenkanChart->MySpBtnYFix;
    MySpBtnYFix->show();
    Splitter1->addWidget(PnlChart);
    // The grid part takes three shares of spare height to the chart's two.
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 2);
    // Lower than this, as under the tables in a window 600 pixels high, the
    // chart cuts its axis' figures to "…".
    PnlChart->setMinimumHeight(150);
    v->addWidget(Splitter1, 1);
}

void TKouzaRegisterPanel::ShowTotals(const TKouzaRegister &reg)
{
    const TRegisterSubject &s = reg.Subject();
    // The lines' own sums are known before their balances are.
    BvlbKuriGaku->setText(s.balancesKnown ? KingakuToStr(s.startBalance) : QString());
    BvlbIriGaku->setText(KingakuToStr(reg.NyukinTotal()));
    BvlbDeruGaku->setText(KingakuToStr(reg.SyukkinTotal()));
    // The sign after each heading tells whether that side raises or lowers the balance, following
    // growsOnDebit.
    LbKari->setText(s.growsOnDebit ? u"入金(+)"_s : u"入金(-)"_s);
    LbKasi->setText(s.growsOnDebit ? u"出金(-)"_s : u"出金(+)"_s);
    BvlbSaGaku->setText(KingakuToStr(reg.Difference()));
    BvlbZanGaku->setText(s.balancesKnown ? KingakuToStr(reg.EndBalance()) : QString());
}

void TKouzaRegisterPanel::ClearTotals()
{
    for (TBevelLabel *b : {BvlbKuriGaku, BvlbIriGaku, BvlbDeruGaku, BvlbSaGaku, BvlbZanGaku})
        b->clear();
}

void TKouzaRegisterPanel::LoadColumnWidths()
{
    const QFontMetrics fm(DBGridMeisai->font());
    m_designedWidths.clear();
    for (const TKouzaRegisterColumn &c : KouzaRegisterColumns()) {
        // Default width: the sample text's width plus 8, used when the settings hold no width
        // under the column's key.
        const int def = fm.horizontalAdvance(c.widthSample.toString()) + 8;
        m_designedWidths << readInt(m_book.reg, widthKey(c), def);
    }
    // The first fit happens here; until the list is filled, fitColumns does nothing.
    fitColumns();
}

void TKouzaRegisterPanel::SaveColumnWidths()
{
    // Hidden columns keep whatever width was stored before; only designed widths are written,
    // never fitted ones.
    for (int c = 0; c < RegisterColumnCount && c < m_designedWidths.size(); ++c)
        if (!DBGridMeisai->isColumnHidden(c))
            writeInt(m_book.reg, widthKey(KouzaRegisterColumnAt(c)), m_designedWidths[c]);
}

int TKouzaRegisterPanel::PreferredWidth() const
{
    // 10 pixels plus the designed, unfitted widths of the columns marked inFirstWidth.
    int width = 10;
    for (int c = 0; c < RegisterColumnCount && c < m_designedWidths.size(); ++c)
        if (KouzaRegisterColumnAt(c).inFirstWidth)
            width += m_designedWidths[c];
    return width;
}

QList<int> TKouzaRegisterPanel::columnWidths(bool fitWidth) const
{
    // The figure columns take the widest figure of the open register. The
    // widest text of a column is that of its highest or of its lowest amount
    // (the minus sign), so only those two are measured, not every line.
    Currency inLow, inHigh, outLow, outHigh, leftLow, leftHigh;
    // Currency starts at zero, so the lows never rise above 0 and the highs never fall below it.
    // Balances count on every row, but amounts count only on the rows and sides where data() shows
    // them.
    for (const TRegisterRow &r : m_model->Rows()) {
        leftLow = std::min(leftLow, r.Balance);
        leftHigh = std::max(leftHigh, r.Balance);
        if (r.DataNo == 0)
            continue;
        if (r.Direction != TRegisterDirection::Out) {
            inLow = std::min(inLow, r.Kingaku);
            inHigh = std::max(inHigh, r.Kingaku);
        }
        if (r.Direction != TRegisterDirection::In) {
            outLow = std::min(outLow, r.Kingaku);
            outHigh = std::max(outHigh, r.Kingaku);
        }
    }
    const QFontMetrics fm(DBGridMeisai->font());
    const auto need = [&fm](Currency low, Currency high) {
        // The delegate draws 2 pixels in from either side; one more spares
        // the grid line.
        return std::max(fm.horizontalAdvance(KingakuToStr(low)), fm.horizontalAdvance(KingakuToStr(high))) + 6;
    };
    // The header keeps no column narrower than its least section.
    QList<int> widths = m_designedWidths;
    for (int &w : widths)
        w = std::max(w, DBGridMeisai->horizontalHeader()->minimumSectionSize());
    const auto atLeast = [&widths](TRegisterCol col, int need) {
        int &w = widths[registerSection(col)];
        w = std::max(w, need);
    };
    atLeast(TRegisterCol::KariGaku, need(inLow, inHigh));
    atLeast(TRegisterCol::KasiGaku, need(outLow, outHigh));
    atLeast(TRegisterCol::ZanGaku, need(leftLow, leftHigh));
    // Without fitting, as for printing, each column keeps at least its designed width and each
    // figure column at least its widest figure.
    if (!fitWidth)
        return widths;
    // In a narrow register the names before the balance give way, down to
    // their first two characters, so that the balance is seen whole.
    QList<bool> mayShrink(RegisterColumnCount, false);
    for (int c = 0; c < RegisterColumnCount; ++c)
        mayShrink[c] = KouzaRegisterColumnAt(c).givesWay && !DBGridMeisai->isColumnHidden(c);
    // The balance section is the one kept whole, the viewport width is the room to fit into, and
    // two characters of a name plus 8 is the narrowest a giving-way column becomes.
    return GiveWayWidths(widths, mayShrink, registerSection(TRegisterCol::ZanGaku), DBGridMeisai->viewport()->width(),
                         fm.horizontalAdvance(u"食費"_s) + 8);
}

void TKouzaRegisterPanel::setColumnWidths(const QList<int> &widths)
{
    // With m_fitting set, the sectionResized handler does not record these widths as the user's.
    // widths must hold an entry for every column, and columns already at their width are left
    // untouched.
    m_fitting = true;
    for (int c = 0; c < RegisterColumnCount; ++c)
        if (DBGridMeisai->columnWidth(c) != widths[c])
            DBGridMeisai->setColumnWidth(c, widths[c]);
    m_fitting = false;
}

void TKouzaRegisterPanel::fitColumns()
{
    // Does nothing until LoadColumnWidths has filled one designed width per column.
    if (m_designedWidths.size() == RegisterColumnCount)
        setColumnWidths(columnWidths(true));
}

void TKouzaRegisterPanel::WithPrintWidths(const std::function<void()> &work)
{
    if (m_designedWidths.size() != RegisterColumnCount) {
        work();
        return;
    }
    setColumnWidths(columnWidths(false));
    // The guard refits even if work throws, so the screen returns to its fitted widths.
    const auto refit = qScopeGuard([this] { fitColumns(); });
    work();
}

bool TKouzaRegisterPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGridMeisai->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // Every event is passed on; the filter only listens.
    return QWidget::eventFilter(watched, event);
}

void TKouzaRegisterPanel::SelectRow(const TKouzaRegister &reg, int row)
{
    DBGridMeisai->selectRow(row);
    // The index comes from reg, so reg must be the model the grid shows.
    DBGridMeisai->scrollTo(reg.index(row, 0));
}

int TKouzaRegisterPanel::CurrentRow() const
{
    const QModelIndex current = DBGridMeisai->currentIndex();
    // -1 when the grid has no current cell.
    return current.isValid() ? current.row() : -1;
}

// ---- the chart ---------------------------------------------------------------------

namespace {

const QString DayFormat = u"yy/M/d"_s;

// Days are plotted as Julian day numbers, so one unit on the x axis is one day.
double dayNumber(const QDate &day) { return double(day.toJulianDay()); }

} // namespace

void TKouzaRegisterPanel::DrawBalanceChart(const TKouzaRegister &reg, const QString &title, TClassGroup bu1, int view)
{
    try {
        TChartFigures f;
        // An empty title stays empty; otherwise a note is added when reserved lines are included.
        f.title =
            title.isEmpty() ? QString() : title + (m_book.values->IncludeReservedFlag ? u"　予約を含む"_s : QString());
        // Incomes and assets get blue, expenses and liabilities red, and other groups a colour
        // that depends on the view. The plot background is that colour lightened, and the line is
        // that colour darkened by 68 on each channel, so 200, 217, 254 becomes 132, 149, 186.
        const QColor colour = bu1 == TClassGroup::Income || bu1 == TClassGroup::Asset ? QColor(200, 217, 254)
                              : bu1 == TClassGroup::Expense || bu1 == TClassGroup::Liability ? QColor(255, 217, 217)
                              : view == 1            ? QColor(255, 218, 200)
                                                     : QColor(188, 236, 215);
        TChartLook look = NenkanChart->Look();
        look.plotBackground = colour.lighter(112);
        NenkanChart->SetLook(look);
        TChartLine balance;
        balance.name = u"残高"_s;
        balance.color = QColor(qMax(0, colour.red() - 17 * 4), qMax(0, colour.green() - 17 * 4),
                               qMax(0, colour.blue() - 17 * 4));
        balance.width = 2;
        f.xAxis.dateFormat = DayFormat;
        f.xAxis.tickCount = 6;
        ChartDays = reg.IsOpen() ? reg.ChartDays() : QList<TChartDay>();
        // With no days, or no open register, the chart shows an empty line over a single day
        // ending today, on a 0 to 1000 axis.
        if (ChartDays.isEmpty()) {
            const QDate today = QDate::currentDate();
            f.xAxis.min = dayNumber(today.addDays(-1));
            f.xAxis.max = dayNumber(today);
            f.valueAxis = TChartAxis::RoundTicks(0, 1000);
            f.lines << balance;
            NenkanChart->SetFigures(f);
            return;
        }
        // Both start at zero, so the value axis always includes 0.
        Currency low, high;
        balance.points.reserve(ChartDays.size());
        for (const TChartDay &d : std::as_const(ChartDays)) {
            low = std::min(low, d.Balance);
            high = std::max(high, d.Balance);
            balance.points << QPointF(dayNumber(d.Day), d.Balance.toDouble());
        }
        f.lines << balance;
        f.xAxis.min = dayNumber(ChartDays.first().Day);
        f.xAxis.max = dayNumber(ChartDays.last().Day);
        if (MySpBtnYFix->down()) {
            // A frozen axis keeps what it shows.
            f.valueAxis = NenkanChart->ShownValueAxis();
        } else if (high == low) {
            f.valueAxis = TChartAxis::RoundTicks(0, 1000);
        } else {
            // A tenth to spare beyond the highest and lowest balance (both
            // counted from 0), in whole thousands: the line fills the chart.
            // Worked out on the exact amounts: 1,040,000 × 1.1 is 1,144,000,
            // where binary fractions would make it 1,145,000.
            f.valueAxis = TChartAxis::RoundTicks(double(thousandsOfATenthMore(low, false)) * 1000.0,
                                                 double(thousandsOfATenthMore(high, true)) * 1000.0);
        }
        NenkanChart->SetFigures(f);
        // The marker starts on the first day.
        MoveDateLine(ChartDays.first().Balance, ChartDays.first().Day);
    } catch (const std::exception &) {
        // A chart that cannot be drawn is not shown; the register stays.
        PnlChart->hide();
    }
}

void TKouzaRegisterPanel::MoveDateLine(Currency balance, const QDate &date)
{
    // No marker is placed while the chart is hidden or has no days.
    if (!PnlChart->isVisible() || ChartDays.isEmpty())
        return;
    const QDate day0 = ChartDays.first().Day;
    if (date.isValid() && date < day0)
        return;
    // The index is the number of days since the first chart day, so ChartDays is read as one entry
    // per day; an invalid date means the first day. A day outside that range leaves the current
    // marker where it was.
    const qint64 i = date.isValid() ? day0.daysTo(date) : 0;
    if (i < 0 || i >= ChartDays.size())
        return;
    const TChartDay &d = ChartDays[i];
    TChartMarker marker;
    marker.shown = true;
    marker.x = dayNumber(d.Day);
    marker.y = d.Balance.toDouble();
    // The label is the day in the axis format followed by that day's balance.
    marker.text = d.Day.toString(DayFormat) + u"  "_s + KingakuToStr(d.Balance);
    marker.color = QColor(200, 60, 60);
    NenkanChart->SetMarker(marker);
    Q_UNUSED(balance);
}

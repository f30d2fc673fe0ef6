#include "chart/ChartContents.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "figures/NenSyukeiData.h"
#include "figures/YosanJissekiData.h"
#include "engine/DatModSql.h"
#include "engine/Utils.h"

using namespace Qt::StringLiterals;

namespace {

// Blue, green, red bytes from the high end, as the table was first written.
// The first table drew entry 9 in the green of entry 1, 19 in the orange of 6,
// 22 in the red of 0 and 27 in the silver of 18, so that two categories of one
// chart could be told apart only by a click; those four have colours of their
// own: tan, orchid, slate and sea green.
constexpr std::array<quint32, 28> SeriesColors{
    0x0000FF, 0x00FF00, 0x00FFFF, 0x808000, 0xFF00FF, 0xFF0000, 0x0080FF, 0x8000FF, 0xFFFFFF, 0x4080C0,
    0x808080, 0x80FFFF, 0xFF0080, 0xFFFF00, 0x008000, 0x8080FF, 0x800000, 0x80FF80, 0xC0C0C0, 0xFF80FF,
    0xFF8000, 0x000080, 0x804040, 0x008080, 0xFF8080, 0x800080, 0x00FF80, 0x80C040};

constexpr quint32 Red = 0x0000FF;
constexpr quint32 Blue = 0xFF0000;
constexpr quint32 LineColor = 0xC080FF;

QString monthlyPrefix(const TNenSyukeiData &data, const TChartOptions &o)
{
    return data.Switches.Getuji ? o.YearText + u"年度 "_s : QString();
}

QString switchTexts(const TNenSyukeiData &data, const TChartOptions &o)
{
    return (data.Switches.Hassei ? u"　期間発生額"_s : u"　累計額"_s) + (data.Switches.Getudo ? u"　月度集計"_s : u"　暦日集計"_s) +
           (o.IncludeReserved ? u"　予約を含む"_s : QString());
}

QString unitText(const TChartOptions &o) { return o.Hiritu ? u" 　単位（％）"_s : u" 　単位（円）"_s; }

int pointCount(const TNenSyukeiData &data) { return std::clamp(data.ColCount - 1, 0, 12); }

Currency pointValue(const TNenSyukeiRec &row, const TNenSyukeiData &data, int i)
{
    return data.Switches.Hassei ? row.Kingaku[i] : row.Ruikei[i];
}

TChartBarSet barSet(const QString &label, const QColor &color, const QColor &border = QColor())
{
    TChartBarSet set;
    set.label = label;
    set.color = color;
    set.border = border;
    return set;
}

QStringList columnTitles(const TNenSyukeiData &data)
{
    QStringList labels;
    for (int i = 1; i <= pointCount(data); ++i)
        labels << data.ColTitles[i];
    return labels;
}

// ---- the contents' table ------------------------------------------------------------

// The category contents and the balance draw the year's movements only:
// no balance brought forward is read for them.
constexpr std::array<TChartContentRow, ChartContentCount> kContents{{
    {.kind = ccIri, .title = u"収入実績", .side = THimokuKind::Income, .categories = THimokuList::Income,
     .draw = &TChartContents::DrawCategoryContent},
    {.kind = ccDeru, .title = u"支出実績", .side = THimokuKind::Expense, .categories = THimokuList::Expense,
     .draw = &TChartContents::DrawCategoryContent},
    {.kind = ccSyusi, .title = u"収入と支出", .categories = THimokuList::All, .draw = &TChartContents::DrawBalanceContent},
    {.kind = ccKouza, .title = u"口座推移", .amountsOnly = true, .calculator = TChartCalculator::YearBalances,
     .draw = &TChartContents::DrawAccountContent},
    {.kind = ccIriYosan, .title = u"収入予算と実績", .bars = TChartBars::Horizontal, .monthBoxes = true,
     .calculator = TChartCalculator::MonthBudget, .side = THimokuKind::Income,
     .draw = &TChartContents::DrawBudgetContent},
    {.kind = ccDeruYosan, .title = u"支出予算と実績", .bars = TChartBars::Horizontal, .monthBoxes = true,
     .calculator = TChartCalculator::MonthBudget, .side = THimokuKind::Expense,
     .draw = &TChartContents::DrawBudgetContent},
}};

// Every row stands at its content's place with its title and draw
// function; the month boxes go with the calculator that reads them (the
// year's calculators read the switches they would hide), and the budget
// calculator computes one side: a row left out leaves a default row at the
// end, which fails here.
constexpr bool everyContentInPlace()
{
    for (int i = 0; i < ChartContentCount; ++i) {
        const TChartContentRow &c = kContents[size_t(i)];
        if (int(c.kind) != i || c.title.isEmpty() || !c.draw)
            return false;
        if (c.monthBoxes != (c.calculator == TChartCalculator::MonthBudget))
            return false;
        if (c.calculator == TChartCalculator::MonthBudget && c.side != THimokuKind::Income &&
            c.side != THimokuKind::Expense)
            return false;
    }
    return true;
}
static_assert(everyContentInPlace(), "every chart content has its row, in its place");

} // namespace

std::span<const TChartContentRow, ChartContentCount> ChartContentRows()
{
    return kContents;
}

const TChartContentRow &ChartContentAt(int content)
{
    return kContents.at(size_t(content));
}

QColor TChartContents::BgrColor(quint32 value)
{
    // Only the three colour bytes.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QColor TChartContents::SeriesColor(int rowIndex)
{
    const int n = int(SeriesColors.size());
    return BgrColor(SeriesColors[((rowIndex % n) + n) % n]);
}

void TChartContents::FreeSeries()
{
    PosSeries.clear();
    NegSeries.clear();
    HorizSeries.clear();
    LineSeries.reset();
    ValueStore.clear();
    Points.clear();
    Title.clear();
    Figures = TChartFigures();
    m_low = m_high = 0;
}

void TChartContents::Draw(int content, const TChartCalculators &from, const TChartOptions &options)
{
    const TChartContentRow &row = ChartContentAt(content);
    (this->*row.draw)(row, from, options);
}

void TChartContents::BeginDraw(int content, const TChartOptions &options, TChartBarKind kind)
{
    FreeSeries();
    Content = content;
    Options = options;
    m_kind = kind;
}

void TChartContents::AddCategoryValues(const TNenSyukeiRec &row, int colourRow, const TNenSyukeiData &data,
                                       bool negateBars)
{
    const int a = int(ValueStore.size());
    ValueStore << std::array<Currency, 12>{};
    const QColor c = SeriesColor(colourRow);
    // A light colour (white, of the table's entry 8) would vanish on the
    // white plot: its bars get a grey outline.
    const QColor border = c.lightness() > 200 ? c.darker(200) : c.darker(130);
    TChartBarSet neg = barSet(row.Name, c, border);
    TChartBarSet pos = barSet(row.Name, c, border);
    neg.listed = false;
    neg.tag = pos.tag = a;
    const int n = pointCount(data);
    neg.values.resize(n);
    pos.values.resize(n);
    for (int i = 1; i <= n; ++i) {
        const Currency v = pointValue(row, data, i);
        ValueStore[a][i - 1] = v;
        const double bar = negateBars ? -v.toDouble() : v.toDouble();
        neg.values[i - 1] = bar < 0 ? bar : 0.0;
        pos.values[i - 1] = bar < 0 ? 0.0 : bar;
    }
    NegSeries << std::move(neg);
    PosSeries << std::move(pos);
}

// ---- the contents ----------------------------------------------------------------

void TChartContents::DrawCategoryContent(const TChartContentRow &row, const TChartCalculators &from,
                                         const TChartOptions &options)
{
    const TNenSyukeiData &data = from.totals;
    const THimokuKind kind = row.side;
    const bool income = kind == THimokuKind::Income;
    BeginDraw(row.kind, options, options.Hiritu ? TChartBarKind::Percent : TChartBarKind::Stacked);
    Title = monthlyPrefix(data, options) + (income ? u"収入実績"_s : u"支出実績"_s) + switchTexts(data, options) +
            unitText(options);
    Points = columnTitles(data);
    const TNenSyukeiArray &rows = data.Rows(kind);
    PosSeries.reserve(rows.size());
    NegSeries.reserve(rows.size());
    for (int b = 0; b < rows.size(); ++b) {
        if (options.ChartHimoku != 0 && rows[b].Code != options.ChartHimoku)
            continue;
        AddCategoryValues(rows[b], b, data, false);
        if (options.ChartHimoku != 0)
            break;
    }
    Finish();
}

void TChartContents::DrawBalanceContent(const TChartContentRow &row, const TChartCalculators &from,
                                        const TChartOptions &options)
{
    const TNenSyukeiData &data = from.totals;
    BeginDraw(row.kind, options, options.Hiritu ? TChartBarKind::Percent : TChartBarKind::SideBySide);
    Title = (data.Switches.Getuji ? options.YearText + u"年度  月別 収支バランス"_s : u"年度別 収支バランス"_s) +
            (options.IncludeReserved ? u"　予約を含む"_s : QString()) +
            (options.Hiritu ? u"　 単位（％）"_s : u"　 単位（円）"_s);
    Points = columnTitles(data);
    TChartBarSet iriSet = barSet(u"収入実績"_s, BgrColor(Blue));
    TChartBarSet deruSet = barSet(u"支出実績"_s, BgrColor(Red));
    TNenSyukeiRec iri, deru, syusi;
    data.GetSum(TNenSyukeiSum::Income, iri);
    data.GetSum(TNenSyukeiSum::Expense, deru);
    data.GetSum(TNenSyukeiSum::Balance, syusi);
    const int n = pointCount(data);
    iriSet.values.resize(n);
    deruSet.values.resize(n);
    QList<QPointF> line(n);
    for (int i = 1; i <= n; ++i) {
        line[i - 1] = QPointF(i - 1, pointValue(syusi, data, i).toDouble());
        deruSet.values[i - 1] = pointValue(deru, data, i).toDouble();
        iriSet.values[i - 1] = pointValue(iri, data, i).toDouble();
    }
    PosSeries << std::move(iriSet) << std::move(deruSet);
    // A share has no balance.
    if (!options.Hiritu) {
        LineSeries.emplace();
        LineSeries->name = u"収支差額"_s;
        LineSeries->points = std::move(line);
    }
    Finish();
}

void TChartContents::DrawAccountContent(const TChartContentRow &row, const TChartCalculators &from,
                                        const TChartOptions &options)
{
    const TNenSyukeiData &data = from.totals;
    TChartOptions amounts = options;
    amounts.Hiritu = false; // accounts are drawn in amounts only
    BeginDraw(row.kind, amounts, TChartBarKind::Stacked);
    Title = monthlyPrefix(data, options) + u"口座推移"_s + switchTexts(data, options) + u" 　単位（円）"_s;
    Points = columnTitles(data);
    const TNenSyukeiArray &rows = data.Rows(THimokuKind::Account);
    PosSeries.reserve(rows.size());
    NegSeries.reserve(rows.size());
    for (int b = 0; b < rows.size(); ++b)
        AddCategoryValues(rows[b], b, data, !rows[b].Karigata);
    TNenSyukeiRec net;
    data.GetSum(TNenSyukeiSum::Accounts, net);
    const int n = pointCount(data);
    LineSeries.emplace();
    LineSeries->name = u"資産・負債総合"_s;
    LineSeries->points.resize(n);
    for (int i = 1; i <= n; ++i)
        LineSeries->points[i - 1] = QPointF(i - 1, pointValue(net, data, i).toDouble());
    Finish();
}

void TChartContents::DrawBudgetContent(const TChartContentRow &row, const TChartCalculators &from,
                                       const TChartOptions &options)
{
    const TYosanJissekiData &data = from.budget;
    const bool income = row.side == THimokuKind::Income;
    BeginDraw(row.kind, options, TChartBarKind::Horizontal);
    Title = options.YearText + u"年度 "_s + options.MonthText + u"月 "_s;
    if (income)
        Title += options.Hiritu ? u"予算に対する充足率　単位（％）"_s : u"予算と収入実績　単位（円）"_s;
    else
        Title += options.Hiritu ? u"予算に対する使用率　単位（％）"_s : u"予算と使用実績　単位（円）"_s;
    const TYosanJissekiArray &rows = income ? data.IriRows : data.DeruRows;
    const qsizetype n = rows.size();
    QStringList labels;
    labels.reserve(n);
    if (!options.Hiritu) {
        TChartBarSet budget = barSet(u"予算"_s, BgrColor(Blue));
        TChartBarSet actual = barSet(u"実績"_s, BgrColor(Red));
        budget.values.resize(n);
        actual.values.resize(n);
        // From the last row up, so the first row is drawn at the top.
        for (qsizetype r = n - 1, i = 0; r >= 0; --r, ++i) {
            actual.values[i] = rows[r].ImaJisseki.toDouble();
            budget.values[i] = rows[r].ImaYosan.toDouble();
            labels << rows[r].Name;
        }
        HorizSeries << std::move(budget) << std::move(actual);
    } else {
        // The set is red, as its legend entry names the bars over budget; the
        // bars within budget are marked, drawn blue.
        TChartBarSet set = barSet(u"予算オーバー"_s, BgrColor(Red));
        set.markedColor = BgrColor(Blue);
        set.values.resize(n);
        for (qsizetype r = n - 1, i = 0; r >= 0; --r, ++i) {
            const TYosanJissekiRec &row = rows[r];
            if (row.ImaYosan.isZero()) {
                set.values[i] = 0.0;
                labels << row.Name + u" 予算無し"_s;
                continue;
            }
            const int64_t p = RoundHalfAway(double(row.ImaJisseki.raw()) / double(row.ImaYosan.raw()) * 100.0);
            set.values[i] = double(p);
            labels << row.Name;
            if (p <= 100)
                set.marked << int(i);
        }
        HorizSeries << std::move(set);
    }
    Points = labels;
    Finish();
}

// ---- what the chart is given -------------------------------------------------------

void TChartContents::Finish()
{
    Figures.title = Title;
    Figures.categories = Points;
    Figures.barKind = m_kind;
    // Negative sets first, then the positive ones, so the legend (which lists
    // the positive sets only) reads in reverse from the last category. A
    // negative set without a negative value adds nothing to a stack.
    Figures.bars.reserve(NegSeries.size() + PosSeries.size() + HorizSeries.size());
    for (const TChartBarSet &set : std::as_const(NegSeries))
        if (set.hasFigures())
            Figures.bars << set;
    Figures.bars << PosSeries << HorizSeries;
    if (LineSeries) {
        LineSeries->color = BgrColor(LineColor);
        LineSeries->width = 2;
        LineSeries->pointsVisible = true;
        Figures.lines << *LineSeries;
    }

    // The value axis: a share's own range, the frozen range, or one fitted
    // to the figures.
    FindRange();
    TChartAxis &axis = Figures.valueAxis;
    if (m_kind == TChartBarKind::Horizontal && Options.Hiritu) {
        // Percentages on round ticks (0, 50, 100, 150), not the range cut in four.
        TChartAxis::RoundRange(m_low, m_high > m_low ? m_high : m_low + 1, axis.min, axis.max, axis.tickCount);
    } else if (m_kind == TChartBarKind::Percent || Options.Hiritu) {
        axis.min = m_low;
        axis.max = m_high > m_low ? m_high : m_low + 1;
    } else if (Options.AxisKept) {
        axis = Options.KeptAxis;
    } else {
        axis = TChartAxis::Fitted(m_low, m_high);
    }
}

void TChartContents::FitValueAxis()
{
    Figures.valueAxis = TChartAxis::Fitted(m_low, m_high);
}

void TChartContents::FindRange()
{
    m_low = m_high = 0;
    if (m_kind == TChartBarKind::Percent) {
        if (!Figures.bars.isEmpty())
            m_high = 100;
    } else if (Options.Hiritu) {
        // Shares of the budget: 100 always in view, and room past the longest bar.
        double top = 100;
        for (const TChartBarSet &set : std::as_const(HorizSeries))
            for (double v : set.values)
                top = std::max(top, v);
        m_high = std::ceil(top * 1.1 / 10.0) * 10.0;
    } else {
        const bool stacked = m_kind == TChartBarKind::Stacked;
        for (int i = 0; i < Points.size(); ++i) {
            double up = 0, down = 0;
            for (const QList<TChartBarSet> *sets : {&NegSeries, &PosSeries, &HorizSeries}) {
                for (const TChartBarSet &set : *sets) {
                    const double x = set.value(i);
                    if (stacked) {
                        (x < 0 ? down : up) += x;
                    } else {
                        up = std::max(up, x);
                        down = std::min(down, x);
                    }
                }
            }
            m_high = std::max(m_high, up);
            m_low = std::min(m_low, down);
        }
    }
    if (LineSeries) {
        for (const QPointF &p : std::as_const(LineSeries->points)) {
            m_high = std::max(m_high, p.y());
            m_low = std::min(m_low, p.y());
        }
    }
}

// ---- the value label ---------------------------------------------------------------

QString TChartContents::LineLabelText(int index) const
{
    if (!LineSeries || index < 0 || index >= LineSeries->points.size())
        return QString();
    const Currency v = Currency::fromDouble(LineSeries->points[index].y());
    if (v.isZero())
        return QString();
    return LineSeries->name + u": "_s + KingakuToStr(v) + (Options.Suryou ? QString() : u"円"_s);
}

QString TChartContents::BarLabelText(const TChartBarSet &set, int index) const
{
    if (index < 0 || index >= set.values.size())
        return QString();
    const bool budget = ChartContentAt(Content).sharesOfBudget();
    const int store = set.tag;
    Currency v = Currency::fromDouble(set.values[index]);
    if (!budget && store >= 0 && store < ValueStore.size() && index < 12)
        v = ValueStore[store][index];

    if (!Options.Hiritu) {
        if (v.isZero())
            return QString();
        return set.label + u": "_s + KingakuToStr(v) + (Options.Suryou ? QString() : u"円"_s);
    }
    if (budget) {
        const QString point = index < Points.size() ? Points[index] : QString();
        return point + u": "_s + KingakuToStr(v) + u"％"_s;
    }
    // The share among the positive bars of the point. With none above zero
    // (only refunds, say) there is no whole to take a share of.
    Currency sum;
    for (const TChartBarSet &pos : PosSeries) {
        if (index >= pos.values.size())
            continue;
        const int row = pos.tag;
        sum += row >= 0 && row < ValueStore.size() ? std::max(Currency(), ValueStore[row][index])
                                                   : Currency::fromDouble(pos.values[index]);
    }
    if (sum.raw() <= 0)
        return QString();
    const double share = double(v.raw()) / double(sum.raw()) * 100.0;
    return set.label + u": "_s + QString::number(share, 'f', 1) + u"％"_s;
}

#pragma once

#include <array>
#include <optional>
#include <span>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "controls/ChartFigures.h"
#include "engine/BookCodes.h"
#include "platform/db/Currency.h"

class TNenSyukeiData;
class TYosanJissekiData;
enum class THimokuList : uint8_t;

// The contents of the chart page's 表示項目 group, named by their row in
// ChartContentRows(): the row's place is its radio button's number.
enum TChartContent : int {
    ccIri = 0,      // 収入実績
    ccDeru = 1,     // 支出実績
    ccSyusi = 2,    // 収入と支出
    ccKouza = 3,    // 口座推移
    ccIriYosan = 4, // 収入予算と実績
    ccDeruYosan = 5 // 支出予算と実績
};

// The number of contents: the last one's place plus one.
inline constexpr int ChartContentCount = int(ccDeruYosan) + 1;

// Which of the page's calculators computes a content's figures.
enum class TChartCalculator : uint8_t {
    YearLines,    // the annual totals of the year's lines only, without the balances brought forward
    YearBalances, // the annual totals with the accounts' balances
    MonthBudget,  // the budget calculator, for the month box's month and the row's side
};

// What a drawing reads: the page's two calculators, after the content's
// calculator has computed.
struct TChartCalculators
{
    const TNenSyukeiData &totals;
    const TYosanJissekiData &budget;
};

class TChartContents;
struct TChartOptions;
struct TChartContentRow;

// Turns the figures of the row's calculator into the series of its content.
using TChartDraw = void (TChartContents::*)(const TChartContentRow &row, const TChartCalculators &from,
                                            const TChartOptions &options);

// Which way a content's bars stand, and so which axis carries the amounts
// and offers the freeze button: vertical bars stand on the categories of the
// bottom axis, the amounts up the left one (Y軸固定); horizontal bars lie
// along the bottom axis, which carries the amounts (X軸固定), the categories
// down the left one.
enum class TChartBars : uint8_t {
    Vertical,
    Horizontal,
};

// One content of the chart page, in the one table the page and the value
// label read: its radio button, the way its bars stand, the boxes it is
// chosen by, which calculator computes its figures, what the filter bar
// lists for it, and the function that draws it. A content is one row here
// and its draw function; the row's place is the number of its radio button.
struct TChartContentRow
{
    TChartContent kind = ccIri;
    QStringView title = {}; // the radio button's text
    // The way its draw function lays its bars: the freeze button offered
    // follows it.
    TChartBars bars = TChartBars::Vertical;
    // One month's figures: the month boxes take the place of the totals'
    // switches and filters. The month calculator is the one that reads them.
    bool monthBoxes = false;
    bool amountsOnly = false; // 比率 is not offered
    TChartCalculator calculator = TChartCalculator::YearLines;
    // Whose categories it draws: income or expense (also the budget side the
    // calculator computes); None for both or the accounts.
    THimokuKind side = THimokuKind::None;
    // What the filter bar's category box lists for it; without a list the
    // box is left as it was.
    std::optional<THimokuList> categories = std::nullopt;
    TChartDraw draw = nullptr;

    // Its figures are one month's budget against the actual: a share it
    // draws is a share of the budget, which the value label names as drawn.
    constexpr bool sharesOfBudget() const { return calculator == TChartCalculator::MonthBudget; }
};

// Every content, in the order of the radio buttons.
std::span<const TChartContentRow, ChartContentCount> ChartContentRows();
// The row of a content's number (0 .. ChartContentCount - 1).
const TChartContentRow &ChartContentAt(int content);

// The switches of the page that shape a content's series and title.
struct TChartOptions
{
    bool Hiritu = false;          // 比率 (shares) instead of 金額
    bool IncludeReserved = false; // only the title reads it; the calculators have their own switch
    bool Suryou = false;          // quantities: the value label names no "円"
    int ChartHimoku = 0;          // the category contents: 0 every category, -1 none, else one code
    QString YearText;             // the year box's text
    QString MonthText;            // the month box's text
    // The value axis of amounts: fitted to the figures, or, frozen, kept as
    // this one (its range and its ticks). Shares always have their own range.
    bool AxisKept = false;
    TChartAxis KeptAxis;
};

// Turns the figures of the annual totals calculator and of the budget
// calculator into what the chart draws (Figures), and answers what a click on
// a bar or on the line shows.
//
// One set here is what the page calls a series: PosSeries carry the values
// of 0 and above and are listed in the legend; NegSeries the negative ones,
// left out of the legend; both sets of a category share its colour and title,
// and carry its row of ValueStore as their tag. The chart stacks negative
// values downwards from zero by itself, so a negative set keeps its own value
// and the stack still reaches down to the sum of the negatives at that point.
// A drawing builds every list anew: plain values cost next to nothing beside
// the figures.
class TChartContents
{
public:
    // Forgets the last drawing: no series, no figures.
    void FreeSeries();

    // A content (its row's number) drawn from the calculators its row names.
    void Draw(int content, const TChartCalculators &from, const TChartOptions &options);

    // The draw functions of the rows, each from the last computation of its
    // row's calculator.
    // The income or the expense categories (the row's side): one pair of
    // sets per category row, or only the row of options.ChartHimoku.
    void DrawCategoryContent(const TChartContentRow &row, const TChartCalculators &from, const TChartOptions &options);
    // Income and expense side by side, the balance as a line (金額 only).
    void DrawBalanceContent(const TChartContentRow &row, const TChartCalculators &from, const TChartOptions &options);
    // A pair of sets per account, liabilities below zero, and the net worth
    // as a line.
    void DrawAccountContent(const TChartContentRow &row, const TChartCalculators &from, const TChartOptions &options);
    // The row's side of the budget: this month's budget against the actual
    // as horizontal bars, or the actual as a share of the budget.
    void DrawBudgetContent(const TChartContentRow &row, const TChartCalculators &from, const TChartOptions &options);

    // What the value label shows for a click on a bar of a set, or on a point
    // of the line; an empty text shows no label.
    QString BarLabelText(const TChartBarSet &set, int index) const;
    QString LineLabelText(int index) const;

    // The range of the values drawn, for the automatic value axis.
    double ValueLow() const { return m_low; }
    double ValueHigh() const { return m_high; }
    // The value axis fitted to the figures again (a freeze button released).
    void FitValueAxis();

    // The 28 colours of the categories and accounts, by row index mod 28.
    static QColor SeriesColor(int rowIndex);
    // A colour as the value table writes it: blue, green, red from the high byte down.
    static QColor BgrColor(quint32 value);

    int Content = ccDeru;
    TChartOptions Options;
    QString Title;
    QStringList Points; // the labels of the points, in order
    QList<TChartBarSet> PosSeries;
    QList<TChartBarSet> NegSeries;
    QList<TChartBarSet> HorizSeries;
    std::optional<TChartLine> LineSeries;
    QList<std::array<Currency, 12>> ValueStore;
    // What the chart view is given: the title, the points as categories, the
    // sets with a figure to draw (negative ones first), the line and the
    // value axis.
    TChartFigures Figures;

private:
    void BeginDraw(int content, const TChartOptions &options, TChartBarKind kind);
    void AddCategoryValues(const struct TNenSyukeiRec &row, int colourRow, const TNenSyukeiData &data,
                           bool negateBars);
    void Finish();
    // The range of the figures this drawing puts in (ValueLow, ValueHigh).
    void FindRange();

    TChartBarKind m_kind = TChartBarKind::Stacked;
    double m_low = 0;
    double m_high = 0;
};

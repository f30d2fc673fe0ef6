#pragma once

#include <array>
#include <optional>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include "controls/ChartFigures.h"
#include "engine/BookCodes.h"
#include "platform/db/Currency.h"

class TNenSyukeiData;
class TYosanJissekiData;

// What the chart page draws: the six contents of its 表示項目 group.
enum TChartContent : int {
    ccIri = 0,      // 収入実績
    ccDeru = 1,     // 支出実績
    ccSyusi = 2,    // 収入と支出
    ccKouza = 3,    // 口座推移
    ccIriYosan = 4, // 収入予算と実績
    ccDeruYosan = 5 // 支出予算と実績
};

// The switches of the page that shape a content's series and title.
struct TChartOptions
{
    bool Hiritu = false;          // 比率 (shares) instead of 金額
    bool IncludeReserved = false; // only the title reads it; the calculators have their own switch
    bool Suryou = false;          // quantities: the value label names no "円"
    int ChartHimoku = 0;          // contents 0 and 1: 0 every category, -1 none, else one code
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

    // Contents 0 and 1 (the income or the expense categories) from the calculator's last
    // computation: one pair of sets per category row, or only the row of
    // options.ChartHimoku.
    void DrawCategoryContent(THimokuKind kind, const TNenSyukeiData &data, const TChartOptions &options);
    // Content 2: income and expense side by side, the balance as a line (金額 only).
    void DrawBalanceContent(const TNenSyukeiData &data, const TChartOptions &options);
    // Content 3: a pair of sets per account, liabilities below zero, and the
    // net worth as a line.
    void DrawAccountContent(const TNenSyukeiData &data, const TChartOptions &options);
    // Contents 4 and 5 (the income or the expense side): this month's budget
    // against the actual as horizontal bars, or the actual as a share of the
    // budget.
    void DrawBudgetContent(THimokuKind side, const TYosanJissekiData &data, const TChartOptions &options);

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

#pragma once

#include <QList>
#include <QString>

// A value axis of a chart: its range, where its ticks stand and how its labels
// read, and the rules by which the pages choose a range for their figures.
struct TChartAxis
{
    // The tick count of a new axis. Fitted ticks are always rounded from it,
    // so an axis fitted again shows what a new one would whatever it showed.
    static constexpr int DefaultTicks = 5;

    double min = 0;
    double max = 1;
    // Ticks spread evenly over the range, both ends included ...
    int tickCount = DefaultTicks;
    // ... or, when over 0, at the multiples of the interval counted from the
    // anchor that lie in the range, which need not meet its ends.
    double tickInterval = 0;
    double tickAnchor = 0;
    // Empty: the labels are whole numbers. Otherwise the values are day
    // numbers (QDate::toJulianDay) labelled as dates in this format.
    QString dateFormat;

    bool operator==(const TChartAxis &) const = default;

    // Where the ticks stand, from the low end up.
    QList<double> Ticks() const;
    // The label of a tick: a whole number with thousands separators
    // ("-12,500"), or a date.
    QString LabelOf(double value) const;
    // The same axis over another range: evenly spread ticks keep their
    // count, an interval its step.
    TChartAxis Spanning(double low, double high) const;
    // The axis over a range a zoom chose: exactly that range, its ticks at
    // round values within it (RoundTicks), its labels as before.
    TChartAxis Zoomed(double low, double high) const;

    // The automatic range of the figures from low to high: a tenth to spare,
    // in whole thousands (smaller steps for figures under a thousand), on
    // round ticks.
    static TChartAxis Fitted(double low, double high);
    static void FitRange(double low, double high, double &min, double &max, int &ticks);
    // A range widened to round ends, with a tick count that puts every tick
    // on a round figure (1, 2 or 5 times a power of ten apart).
    static void RoundRange(double low, double high, double &min, double &max, int &ticks);
    // Exactly this range, with ticks at round values (1, 2, 2.5 or 5 times a
    // power of ten, counted from 0) that need not meet its ends: a range fixed
    // by the figures still reads in round steps. Nothing sensible for an
    // empty range: the axis is then 0 to 1.
    static TChartAxis RoundTicks(double min, double max);
};

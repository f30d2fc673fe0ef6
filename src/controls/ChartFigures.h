#pragma once

#include <QColor>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QString>
#include <QStringList>

#include "controls/ChartAxis.h"

// What a chart draws, handed to it as plain values: the chart widget keeps
// no object per bar, legend entry or label, and a page builds these lists
// anew for every drawing at the cost of the figures themselves.

// How the bar sets of a chart stand on their categories.
enum class TChartBarKind {
    Stacked,    // on each other, the negative values downwards from zero
    Percent,    // stacked to the shares of each category's whole
    SideBySide, // next to each other
    Horizontal  // next to each other, the categories up the left axis
};

// One bar per category, in one colour.
struct TChartBarSet
{
    QString label;
    QColor color;
    // The outline of the bars; invalid: none.
    QColor border;
    QList<double> values;
    // Listed in the legend.
    bool listed = true;
    // The bars of these categories are drawn in markedColor instead.
    QList<int> marked;
    QColor markedColor;
    // The owner's own number for the set (the chart only hands it back).
    int tag = -1;

    double value(int category) const { return category >= 0 && category < values.size() ? values[category] : 0.0; }
    bool hasFigures() const;
};

// A line through points, over the categories (x = a category's index) or
// along the bottom value axis.
struct TChartLine
{
    QString name;
    QColor color;
    qreal width = 2;
    Qt::PenStyle style = Qt::SolidLine;
    bool pointsVisible = false;
    bool listed = true;
    QList<QPointF> points;
};

// A vertical line at a place of the bottom axis up to a value, with a note
// beside its top (the passbook's date line).
struct TChartMarker
{
    bool shown = false;
    double x = 0;
    double y = 0;
    QString text;
    QColor color;
};

// The figures of one drawing.
struct TChartFigures
{
    QString title;
    // The labels of the categories; empty when the bottom axis is xAxis.
    QStringList categories;
    TChartBarKind barKind = TChartBarKind::Stacked;
    QList<TChartBarSet> bars;
    QList<TChartLine> lines;
    // The value axis: left, or bottom for horizontal bars.
    TChartAxis valueAxis;
    // The bottom axis of a chart without categories.
    TChartAxis xAxis;
    TChartMarker marker;

    bool horizontal() const { return barKind == TChartBarKind::Horizontal; }
};

// How a chart looks, whatever it draws.
struct TChartLook
{
    QColor background = QColor(0xFB, 0xF9, 0xF0);
    QColor plotBackground = Qt::white;
    QColor titleColor = Qt::black;
    QColor labelColor = Qt::black;
    // The texts are drawn in the widget's font; the title in bold when asked.
    bool titleBold = false;
    bool legendShown = true;
    // The legend lists the last entry first.
    bool legendReversed = false;
    // Between the widget's edge and the chart's rounded background.
    int inset = 7;
    // Between the background's edge and what is drawn on it.
    QMargins margins = QMargins(20, 20, 24, 16);
};

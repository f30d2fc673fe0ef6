#pragma once

#include <functional>

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "controls/ChartFigures.h"

class QPainter;

// The stretch of an axis a chart shows: categories (the first's centre is 0,
// the next 1 ...) or values.
struct TChartSpan
{
    double low = 0;
    double high = 1;
    bool operator==(const TChartSpan &) const = default;
};

// One chart laid out in a rectangle: where the title, the plot, the axis
// labels and the legend go, which category labels and legend entries fit, and
// where each bar and point lands. It paints what is visible of the figures
// and answers what lies under a pixel. Nothing is made per bar or label:
// a bar's rectangle is worked out when it is painted or asked for, and only
// the labels that are drawn are measured.
//
// The figures are the caller's and must outlive the drawing.
class TChartDrawing
{
public:
    // `font` is the font of the labels and the legend, best in pixels so
    // that a drawing scaled onto paper keeps the screen's proportions. The
    // spans are the stretches of the two axes shown (a zoom narrows them).
    TChartDrawing(const TChartFigures &figures, const TChartLook &look, const QFont &font, const QSizeF &size,
                  const TChartSpan &place, const TChartSpan &value);

    // The stretches shown when nothing is zoomed: every category with half a
    // column to spare on each side, or the axes' own ranges.
    static TChartSpan WholePlace(const TChartFigures &figures);
    static TChartSpan WholeValue(const TChartFigures &figures);

    // The chart's rounded background, with the radius of its corners.
    static constexpr qreal CornerRadius = 5;
    QRectF Background() const { return m_background; }
    QRectF PlotArea() const { return m_plot; }
    // The value axis as drawn, over the stretch shown.
    TChartAxis ValueAxis() const;

    // The legend's entries that are listed, in their order, and how many it
    // leaves out for want of room ("ほか N 項目" says so under them).
    QStringList LegendEntries() const;
    int LegendLeftOut() const { return m_leftOut; }
    QString LegendNote() const;
    QRectF LegendArea() const { return m_legend; }
    // Where the legend draws its listed entry i, and the note.
    QRectF LegendEntryRect(int i) const;
    QRectF LegendNoteRect() const;
    // The category labels that are drawn, and the value axis's, from its
    // low end up.
    QStringList DrawnCategoryLabels() const;
    QStringList DrawnValueLabels() const;

    // Pixel of a place (a category's index or a bottom-axis value) and a
    // value, and back.
    QPointF ToPixel(double place, double value) const;
    void FromPixel(const QPointF &pixel, double &place, double &value) const;

    // The bar of a set at a category (empty when it has no length).
    QRectF BarRect(int set, int category) const;
    // The bar under a pixel, the topmost where bars overlap; false for none.
    bool BarAt(const QPointF &pixel, int &set, int &category) const;
    // The line under a pixel and the place and value of the line there.
    bool LineAt(const QPointF &pixel, int &line, QPointF &at) const;

    // Paints the chart into the rectangle at the origin of the painter's
    // coordinates. `face` turns each font into the one the target prints
    // with (a PDF's text layer needs its own); unset, the fonts stay.
    void Paint(QPainter &p, const std::function<QFont(const QFont &)> &face = {}) const;

private:
    struct Entry
    {
        QString text;
        QColor color;
        QColor border;
    };
    struct Label
    {
        QString text;
        QRectF rect;
    };

    void layOut();
    void chooseLegend(const QRectF &area);
    QList<Label> categoryLabels(const QFontMetricsF &fm) const;
    QList<Label> valueLabels(const QFontMetricsF &fm) const;
    // The bar of a set at a category in place and value units: its place
    // from and to, its value from and to. False when it has no length.
    bool barExtent(int set, int category, double &placeLow, double &placeHigh, double &valueLow,
                   double &valueHigh) const;
    QRectF toPixels(double placeLow, double placeHigh, double valueLow, double valueHigh) const;
    QColor barColor(const TChartBarSet &set, int category) const;

    void paintAxes(QPainter &p) const;
    void paintBars(QPainter &p) const;
    void paintLines(QPainter &p) const;
    void paintMarker(QPainter &p) const;
    void paintLegend(QPainter &p) const;

    const TChartFigures &m_figures;
    TChartLook m_look;
    QFont m_font;
    QFont m_titleFont;
    QSizeF m_size;
    TChartSpan m_place;
    TChartSpan m_value;
    TChartAxis m_valueAxis;

    QRectF m_background;
    QRectF m_title;
    QRectF m_plot;
    QRectF m_legend;
    qreal m_line = 0; // one line of the legend
    QList<Entry> m_entries;
    int m_leftOut = 0;
    QList<Label> m_categoryLabels;
    QList<Label> m_valueLabels;
    // Percent bars: each category's whole.
    QList<double> m_wholes;
};

/*
 * Lays out and paints a chart of bar sets and lines at a given size, font and look, over the spans
 * of place (category or x value) and value that are in view. The constructor picks the value axis
 * (the figures' own over their whole span, otherwise a zoomed axis on round ticks) and totals each
 * category for percent bars. It then calls layOut, which fixes the title, legend, plot rectangle
 * and labels once. ToPixel and FromPixel map between place/value and pixels, swapping the two
 * roles on a horizontal chart. barExtent gives a bar's extent in those units, which BarRect, BarAt
 * and paintBars build on, so hit tests answer from the same layout that Paint draws.
 */
#include "controls/ChartDrawing.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

using namespace Qt::StringLiterals;

namespace {

// A bar takes half its category's column; side by side, the sets share it.
constexpr double BarShare = 0.5;
constexpr qreal LabelGap = 6;     // between an axis and its labels
// Counted with LabelGap in the room left of the plot, so the left labels end before the tick marks
// begin.
constexpr qreal TickLength = 4;
constexpr qreal LegendGap = 10;   // between the plot and the legend
constexpr qreal MarkerSide = 8;   // the square of a legend entry
constexpr qreal MarkerGap = 6;    // between the square and its text
// Also widens the plot rectangle that LineAt accepts a click in, so a line along the plot's edge
// can still be hit from just outside it.
constexpr qreal LineSlack = 3;    // how far beside a line a click still hits it
constexpr qreal LabelSpacing = 4; // the least room between two category labels

// Fixed colours, not taken from the look: grid lines are always light grey, axes and ticks a
// darker grey.
const QColor GridColor(226, 226, 226);
const QColor AxisColor(140, 140, 140);

// The tolerance scales with the span: over a span of 1000, values within 1e-6 count as equal, so
// rounding in tick arithmetic does not stop a tick from matching an end.
bool isNear(double a, double b, double span) { return std::abs(a - b) <= std::abs(span) * 1e-9; }

// A line along an axis as the pixel-wide rectangle it covers: rectangles are
// filled on the painter's quickest road, where a line is stroked, and a
// budget's two hundred rows cost their grid most of a drawing's time.
QRectF hairline(const QLineF &l)
{
    // A vertical line becomes a one-pixel column at the floor of its x (x = 10.6 covers pixel 10),
    // running from the lower y for its length; any other line becomes a one-pixel row the same
    // way.
    if (l.x1() == l.x2())
        return QRectF(std::floor(l.x1()), std::min(l.y1(), l.y2()), 1, std::abs(l.y2() - l.y1()));
    return QRectF(std::min(l.x1(), l.x2()), std::floor(l.y1()), std::abs(l.x2() - l.x1()), 1);
}

// Projects p onto the segment a–b and clamps the projection to the segment, so past either end the
// nearest point is that end; `nearest` receives that point.
double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b, QPointF &nearest)
{
    const QPointF ab = b - a;
    const double length = QPointF::dotProduct(ab, ab);
    // A zero-length segment (a equals b) takes t = 0, so the distance is measured to a and nothing
    // is divided by zero.
    double t = length > 0 ? QPointF::dotProduct(p - a, ab) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    nearest = a + ab * t;
    const QPointF d = p - nearest;
    return std::sqrt(QPointF::dotProduct(d, d));
}

} // namespace

// True when any value is not zero; chooseLegend uses it to list the sets that show bars before the
// empty ones when not all entries fit.
bool TChartBarSet::hasFigures() const
{
    return std::any_of(values.cbegin(), values.cend(), [](double v) { return v != 0.0; });
}

TChartDrawing::TChartDrawing(const TChartFigures &figures, const TChartLook &look, const QFont &font,
                             const QSizeF &size, const TChartSpan &place, const TChartSpan &value)
    : m_figures(figures), m_look(look), m_font(font), m_titleFont(font), m_size(size), m_place(place), m_value(value)
{
    // The title uses the chart's font, made bold only when the look asks for it.
    m_titleFont.setBold(look.titleBold);
    // The figures' own axis over their whole range; a zoom's range reads in
    // round steps of its own.
    const TChartSpan whole = WholeValue(figures);
    // The spans are compared exactly: only the figures' full value span keeps their own axis. Any
    // other span gets Zoomed, which falls back to Spanning when the span is empty or reversed.
    m_valueAxis = value.low == whole.low && value.high == whole.high
                      ? figures.valueAxis.Spanning(value.low, value.high)
                      : figures.valueAxis.Zoomed(value.low, value.high);
    // Each category's whole is the sum of the absolute values of every set, so in percent bars
    // positive and negative parts share one divisor: 30 and -10 give a whole of 40, hence bars of
    // 75 and -25.
    if (figures.barKind == TChartBarKind::Percent) {
        m_wholes.fill(0.0, figures.categories.size());
        for (const TChartBarSet &set : figures.bars)
            for (int c = 0; c < m_wholes.size() && c < set.values.size(); ++c)
                m_wholes[c] += std::abs(set.values[c]);
    }
    // layOut needs m_valueAxis and m_wholes already set; ToPixel and every painting step depend on
    // the m_plot it fixes.
    layOut();
}

// With no categories on a vertical chart, places are x values over the x axis's range. Otherwise
// category c is centred on c with half a unit on each side: three categories span -0.5 to 2.5, and
// no categories still give -0.5 to 0.5.
TChartSpan TChartDrawing::WholePlace(const TChartFigures &figures)
{
    if (figures.categories.isEmpty() && !figures.horizontal())
        return {figures.xAxis.min, figures.xAxis.max};
    return {-0.5, std::max<double>(1, figures.categories.size()) - 0.5};
}

TChartSpan TChartDrawing::WholeValue(const TChartFigures &figures)
{
    return {figures.valueAxis.min, figures.valueAxis.max};
}

TChartAxis TChartDrawing::ValueAxis() const { return m_valueAxis; }

// ---- layout ------------------------------------------------------------------------

void TChartDrawing::layOut()
{
    const QFontMetricsF fm(m_font);
    // The background is the whole size inset on every side; the content then sits inside it by the
    // look's margins.
    m_background = QRectF(QPointF(0, 0), m_size)
                       .adjusted(m_look.inset, m_look.inset, -m_look.inset, -m_look.inset);
    const QMarginsF margins(m_look.margins);
    const QRectF content = m_background.marginsRemoved(margins);

    qreal top = content.top();
    if (!m_figures.title.isEmpty()) {
        m_title = QRectF(content.left(), top, content.width(), QFontMetricsF(m_titleFont).height());
        // Six pixels separate the title from the plot's top label.
        top = m_title.bottom() + 6;
    }
    // The top label of the left axis stands half a line above the plot.
    top += fm.height() / 2;
    // The bottom leaves room for one line of labels under the plot plus its gap.
    const qreal bottom = content.bottom() - fm.height() - LabelGap;
    qreal right = content.right();
    m_legend = QRectF();
    if (m_look.legendShown) {
        // The legend is chosen before the plot because its width decides where the plot ends on
        // the right.
        chooseLegend(QRectF(content.left(), top, content.width(), content.bottom() - top));
        if (!m_entries.isEmpty())
            right = m_legend.left() - LegendGap;
    }
    // The plot is kept at least one pixel tall, even when the title and legend leave no room.
    m_plot = QRectF(QPointF(content.left(), top), QPointF(right, std::max(top + 1, bottom)));

    // The left axis's labels stand where the plot's height puts them; their
    // widest decides where the plot begins.
    const bool horizontal = m_figures.horizontal();
    // These labels are measured against a plot whose left edge is not final yet. Only their widths
    // matter here; on a horizontal chart the categories stand on the left, otherwise the values
    // do.
    QList<Label> left = horizontal ? categoryLabels(fm) : valueLabels(fm);
    qreal widest = 0;
    for (const Label &l : std::as_const(left))
        widest = std::max(widest, l.rect.width());
    // Capped one pixel short of the right edge, so very wide labels still leave a plot at least
    // one pixel wide.
    m_plot.setLeft(std::min(m_plot.right() - 1, content.left() + widest + LabelGap + TickLength));
    // The last label under the plot is centred on its right end: keep it
    // inside the chart.
    for (int round = 0; round < 2; ++round) {
        QList<Label> under = horizontal ? valueLabels(fm) : categoryLabels(fm);
        qreal over = 0;
        for (const Label &l : std::as_const(under))
            over = std::max(over, l.rect.right() - content.right());
        if (over <= 0 || round == 1)
            break;
        m_plot.setRight(std::max(m_plot.left() + 1, m_plot.right() - over));
    }
    // Now that the plot stands, the labels at their places.
    m_categoryLabels = categoryLabels(fm);
    m_valueLabels = valueLabels(fm);
}

void TChartDrawing::chooseLegend(const QRectF &area)
{
    const QFontMetricsF fm(m_font);
    QList<Entry> entries;
    QList<bool> figures;
    for (const TChartBarSet &set : m_figures.bars) {
        if (!set.listed)
            continue;
        // A set without its own valid border gets a border of its colour darkened, matching how
        // lines are listed.
        entries << Entry{set.label, set.color, set.border.isValid() ? set.border : set.color.darker(150)};
        figures << set.hasFigures();
    }
    for (const TChartLine &line : m_figures.lines) {
        if (!line.listed)
            continue;
        entries << Entry{line.name, line.color, line.color.darker(150)};
        figures << true;
    }
    // Both lists are reversed together, so each entry keeps its has-figures flag.
    if (m_look.legendReversed) {
        std::reverse(entries.begin(), entries.end());
        std::reverse(figures.begin(), figures.end());
    }
    // One legend row is a line of text plus 12 pixels.
    m_line = fm.height() + 12;
    m_entries.clear();
    m_leftOut = 0;
    if (entries.isEmpty())
        return;
    // The number of whole rows that fit in the area's height; more entries than that turns on the
    // note.
    const int fits = int(area.height() / m_line);
    if (entries.size() > fits) {
        // The note takes the room of two lines; the entries with figures are
        // listed first, the legend keeping its order.
        int keep = std::max(0, fits - 2);
        QList<bool> listed(entries.size(), false);
        // The first pass takes entries with figures, the second entries without, each from the
        // top. For example, 8 entries with room for 6 give keep = 4: if entries 0–2 have no
        // figures, entries 3–6 are kept and 4 are left out.
        for (int pass = 0; pass < 2 && keep > 0; ++pass)
            for (int i = 0; i < entries.size() && keep > 0; ++i)
                if (!listed[i] && figures[i] == (pass == 0)) {
                    listed[i] = true;
                    --keep;
                }
        for (int i = 0; i < entries.size(); ++i)
            if (listed[i])
                m_entries << entries[i];
        m_leftOut = int(entries.size() - m_entries.size());
    } else {
        m_entries = entries;
    }
    // The note is drawn from the legend's left edge without a square, so its width counts for less
    // the square and its gap when it is set against the entry texts.
    qreal widest = m_leftOut > 0 ? fm.horizontalAdvance(LegendNote()) - MarkerSide - MarkerGap : 0;
    for (const Entry &e : std::as_const(m_entries))
        widest = std::max(widest, fm.horizontalAdvance(e.text));
    const qreal width = MarkerSide + MarkerGap + widest + 2;
    // The legend stands against the right edge of the area and takes its full height;
    // LegendEntryRect places rows inside it.
    m_legend = QRectF(area.right() - width, area.top(), width, area.height());
}

QList<TChartDrawing::Label> TChartDrawing::categoryLabels(const QFontMetricsF &fm) const
{
    QList<Label> out;
    const QStringList &names = m_figures.categories;
    const bool horizontal = m_figures.horizontal();
    if (names.isEmpty()) {
        if (horizontal)
            return out;
        // The bottom axis of values: its ticks' labels.
        const TChartAxis axis = m_figures.xAxis.Spanning(m_place.low, m_place.high);
        qreal lastRight = -1e9;
        for (double t : axis.Ticks()) {
            const QString text = axis.LabelOf(t);
            const qreal w = fm.horizontalAdvance(text);
            // On a vertical chart a point's x depends only on its place, so any value gives the
            // right x.
            const qreal x = ToPixel(t, m_value.low).x();
            const QRectF r(x - w / 2, m_plot.bottom() + LabelGap, w, fm.height());
            // A label that would come within LabelSpacing of the last one kept is skipped, so
            // crowded ticks are labelled every few ticks.
            if (r.left() < lastRight + LabelSpacing)
                continue;
            out << Label{text, r};
            lastRight = r.right();
        }
        return out;
    }
    // Only whole categories within the place span are named. The small tolerance keeps a category
    // whose centre lies exactly on an end of the span.
    const int first = std::max(0, int(std::ceil(m_place.low - 1e-9)));
    const int last = std::min(int(names.size()) - 1, int(std::floor(m_place.high + 1e-9)));
    if (horizontal) {
        // Up the left axis from the first category; a label that would stand
        // on the one below it is left out, so rows closer than a line are
        // named every few rows.
        qreal lastTop = 1e9;
        for (int c = first; c <= last; ++c) {
            const qreal y = ToPixel(c, m_value.low).y();
            const qreal h = fm.height();
            // Going up, y shrinks: a label is skipped when its bottom would come within
            // LabelSpacing of the top of the last label kept.
            if (y + h / 2 > lastTop - LabelSpacing)
                continue;
            const qreal w = fm.horizontalAdvance(names[c]);
            out << Label{names[c], QRectF(m_plot.left() - LabelGap - TickLength - w, y - h / 2, w, h)};
            lastTop = y - h / 2;
        }
        return out;
    }
    qreal lastRight = -1e9;
    for (int c = first; c <= last; ++c) {
        const qreal w = fm.horizontalAdvance(names[c]);
        const qreal x = ToPixel(c, m_value.low).x();
        const QRectF r(x - w / 2, m_plot.bottom() + LabelGap, w, fm.height());
        if (r.left() < lastRight + LabelSpacing)
            continue;
        out << Label{names[c], r};
        lastRight = r.right();
    }
    return out;
}

// Value ticks outside the value span (with a tolerance of a billionth of the span) get no label. A
// horizontal chart centres its labels under the plot; otherwise they end against the tick marks
// left of it.
QList<TChartDrawing::Label> TChartDrawing::valueLabels(const QFontMetricsF &fm) const
{
    QList<Label> out;
    const bool horizontal = m_figures.horizontal();
    const double span = m_value.high - m_value.low;
    for (double t : m_valueAxis.Ticks()) {
        if (t < m_value.low - std::abs(span) * 1e-9 || t > m_value.high + std::abs(span) * 1e-9)
            continue;
        const QString text = m_valueAxis.LabelOf(t);
        const qreal w = fm.horizontalAdvance(text);
        const QPointF at = ToPixel(m_place.low, t);
        if (horizontal)
            out << Label{text, QRectF(at.x() - w / 2, m_plot.bottom() + LabelGap, w, fm.height())};
        else
            out << Label{text, QRectF(m_plot.left() - LabelGap - TickLength - w, at.y() - fm.height() / 2, w,
                                      fm.height())};
    }
    return out;
}

QStringList TChartDrawing::LegendEntries() const
{
    QStringList names;
    for (const Entry &e : m_entries)
        names << e.text;
    return names;
}

QString TChartDrawing::LegendNote() const
{
    // Carries the count of entries left out; empty when every entry is listed, which
    // LegendNoteRect and paintLegend also test.
    return m_leftOut > 0 ? u"ほか %1 項目"_s.arg(m_leftOut) : QString();
}

QStringList TChartDrawing::DrawnCategoryLabels() const
{
    QStringList names;
    for (const Label &l : m_categoryLabels)
        names << l.text;
    return names;
}

QStringList TChartDrawing::DrawnValueLabels() const
{
    QStringList texts;
    for (const Label &l : m_valueLabels)
        texts << l.text;
    return texts;
}

// ---- places ------------------------------------------------------------------------

QPointF TChartDrawing::ToPixel(double place, double value) const
{
    // Each coordinate is its share of its span. A horizontal chart runs values across and places
    // up from the bottom: over places -0.5 to 2.5, place 1 is at share 0.5, the plot's middle.
    const double placeShare = (place - m_place.low) / (m_place.high - m_place.low);
    const double valueShare = (value - m_value.low) / (m_value.high - m_value.low);
    if (m_figures.horizontal())
        return {m_plot.left() + valueShare * m_plot.width(), m_plot.bottom() - placeShare * m_plot.height()};
    return {m_plot.left() + placeShare * m_plot.width(), m_plot.bottom() - valueShare * m_plot.height()};
}

void TChartDrawing::FromPixel(const QPointF &pixel, double &place, double &value) const
{
    // The inverse of ToPixel, so a pixel from ToPixel maps back to the same place and value.
    const double across = (pixel.x() - m_plot.left()) / m_plot.width();
    const double up = (m_plot.bottom() - pixel.y()) / m_plot.height();
    const double placeShare = m_figures.horizontal() ? up : across;
    const double valueShare = m_figures.horizontal() ? across : up;
    place = m_place.low + placeShare * (m_place.high - m_place.low);
    value = m_value.low + valueShare * (m_value.high - m_value.low);
}

QRectF TChartDrawing::toPixels(double placeLow, double placeHigh, double valueLow, double valueHigh) const
{
    // Normalized because a negative bar's high value lies below its low on screen, and a
    // horizontal chart swaps the axes.
    return QRectF(ToPixel(placeLow, valueLow), ToPixel(placeHigh, valueHigh)).normalized();
}

// False for a set or category out of range, for a zero value, and for a percent category whose
// whole is zero: such bars have no rectangle and are never hit.
bool TChartDrawing::barExtent(int set, int category, double &placeLow, double &placeHigh, double &valueLow,
                              double &valueHigh) const
{
    const QList<TChartBarSet> &sets = m_figures.bars;
    if (set < 0 || set >= sets.size() || category < 0 || category >= m_figures.categories.size())
        return false;
    const double v = sets[set].value(category);
    if (v == 0.0)
        return false;
    switch (m_figures.barKind) {
    case TChartBarKind::Stacked:
    case TChartBarKind::Percent: {
        const bool percent = m_figures.barKind == TChartBarKind::Percent;
        const double whole = percent ? m_wholes.value(category) : 1.0;
        if (percent && whole == 0.0)
            return false;
        const auto size = [&](double x) { return percent ? x / whole * 100.0 : x; };
        // Positive values stack upwards from zero, negative ones downwards,
        // each in the sets' order.
        double base = 0;
        // Only earlier sets of the same sign add to the base. With values 20, -5 and 10 in a
        // category, the third bar runs from 20 to 30 and the second from 0 to -5.
        for (int s = 0; s < set; ++s) {
            const double before = sets[s].value(category);
            if ((before < 0) == (v < 0))
                base += size(before);
        }
        placeLow = category - BarShare / 2;
        placeHigh = category + BarShare / 2;
        valueLow = base;
        valueHigh = base + size(v);
        return true;
    }
    case TChartBarKind::SideBySide:
    case TChartBarKind::Horizontal: {
        // The bar share is split among all sets: with 2 sets each is 0.25 wide, so in category 3
        // set 0 spans 2.75–3.0 and set 1 spans 3.0–3.25.
        const double width = BarShare / double(sets.size());
        placeLow = category - BarShare / 2 + set * width;
        placeHigh = placeLow + width;
        valueLow = 0;
        valueHigh = v;
        return true;
    }
    }
    return false;
}

QRectF TChartDrawing::BarRect(int set, int category) const
{
    double pl = 0, ph = 0, vl = 0, vh = 0;
    if (!barExtent(set, category, pl, ph, vl, vh))
        return QRectF();
    return toPixels(pl, ph, vl, vh);
}

// The pixel is rounded to the nearest category. Sets are tried from the last down because later
// sets are painted over earlier ones. The half-pixel margin makes up for paintBars rounding edges
// to whole pixels.
bool TChartDrawing::BarAt(const QPointF &pixel, int &set, int &category) const
{
    if (!m_plot.contains(pixel) || m_figures.categories.isEmpty())
        return false;
    double place = 0, value = 0;
    FromPixel(pixel, place, value);
    const int c = int(std::lround(place));
    for (int s = int(m_figures.bars.size()) - 1; s >= 0; --s) {
        if (BarRect(s, c).adjusted(-0.5, -0.5, 0.5, 0.5).contains(pixel)) {
            set = s;
            category = c;
            return true;
        }
    }
    return false;
}

// Lines are tried from the last drawn down. A line's first point is tested as a point and each
// later point by the segment from the one before. `at` receives the place and value of the nearest
// point on that line.
bool TChartDrawing::LineAt(const QPointF &pixel, int &line, QPointF &at) const
{
    if (!m_plot.adjusted(-LineSlack, -LineSlack, LineSlack, LineSlack).contains(pixel))
        return false;
    for (int l = int(m_figures.lines.size()) - 1; l >= 0; --l) {
        const TChartLine &series = m_figures.lines[l];
        const qreal reach = series.width / 2 + LineSlack;
        QPointF previous;
        for (int i = 0; i < series.points.size(); ++i) {
            const QPointF p = ToPixel(series.points[i].x(), series.points[i].y());
            QPointF nearest = p;
            const double d = i == 0 ? QLineF(pixel, p).length() : distanceToSegment(pixel, previous, p, nearest);
            if (d <= reach) {
                double place = 0, value = 0;
                FromPixel(nearest, place, value);
                line = l;
                at = QPointF(place, value);
                return true;
            }
            previous = p;
        }
    }
    return false;
}

// The marked colour applies only when the category is marked and that colour is valid; otherwise
// the set's own colour is used.
QColor TChartDrawing::barColor(const TChartBarSet &set, int category) const
{
    return set.marked.contains(category) && set.markedColor.isValid() ? set.markedColor : set.color;
}

// ---- painting ----------------------------------------------------------------------

void TChartDrawing::Paint(QPainter &p, const std::function<QFont(const QFont &)> &face) const
{
    // Everything is drawn between save and restore, so the caller's painter state is unchanged.
    // `face`, when given, replaces each font for drawing, while the layout stays as measured with
    // m_font.
    p.save();
    const QFont font = face ? face(m_font) : m_font;
    const QFont titleFont = face ? face(m_titleFont) : m_titleFont;

    // Antialiasing is on only for the rounded background; the plot and every pixel rectangle after
    // it are drawn without it, so their edges fall on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(m_look.background);
    p.drawRoundedRect(m_background, CornerRadius, CornerRadius);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(m_plot, m_look.plotBackground);

    p.setFont(font);
    paintAxes(p);
    p.save();
    // Bars, lines and the marker are clipped to the plot grown by a pixel, so shapes on its border
    // still show; the restore below ends this clip.
    p.setClipRect(m_plot.adjusted(-1, -1, 1, 1));
    paintBars(p);
    paintLines(p);
    paintMarker(p);
    p.restore();

    // The labels, each text drawn as it stands.
    p.setPen(m_look.labelColor);
    // Labels are drawn at the rectangles fixed by layOut; TextDontClip lets a text wider than its
    // rectangle still show in full.
    for (const QList<Label> *labels : {&m_categoryLabels, &m_valueLabels})
        for (const Label &l : *labels)
            p.drawText(l.rect, Qt::AlignCenter | Qt::TextDontClip, l.text);
    if (!m_figures.title.isEmpty()) {
        p.setFont(titleFont);
        p.setPen(m_look.titleColor);
        p.drawText(m_title, Qt::AlignCenter | Qt::TextDontClip, m_figures.title);
        p.setFont(font);
    }
    paintLegend(p);
    p.restore();
}

void TChartDrawing::paintAxes(QPainter &p) const
{
    const bool horizontal = m_figures.horizontal();
    // Grid lines and ticks are gathered as rectangles and filled in one drawRects call per colour.
    QVarLengthArray<QRectF, 64> grid;
    QVarLengthArray<QRectF, 64> ticks;
    // Across the plot at the value ticks.
    const double span = m_value.high - m_value.low;
    for (double t : m_valueAxis.Ticks()) {
        if (t < m_value.low - std::abs(span) * 1e-9 || t > m_value.high + std::abs(span) * 1e-9)
            continue;
        const QPointF at = ToPixel(m_place.low, t);
        if (horizontal) {
            grid.append(hairline(QLineF(at.x(), m_plot.top(), at.x(), m_plot.bottom())));
            ticks.append(hairline(QLineF(at.x(), m_plot.bottom(), at.x(), m_plot.bottom() + TickLength)));
        } else {
            grid.append(hairline(QLineF(m_plot.left(), at.y(), m_plot.right(), at.y())));
            ticks.append(hairline(QLineF(m_plot.left() - TickLength, at.y(), m_plot.left(), at.y())));
        }
    }
    // Between the categories, or at the ticks of a bottom value axis.
    if (!m_figures.categories.isEmpty()) {
        // Category boundaries stand at c + 0.5, and c starts at -1 so the boundary left of the
        // first category can be drawn. Over places -0.5 to 2.5 this gives c from -1 to 2:
        // boundaries at -0.5, 0.5, 1.5 and 2.5.
        const int first = int(std::ceil(m_place.low - 0.5 - 1e-9));
        const int last = int(std::floor(m_place.high - 0.5 + 1e-9));
        for (int c = std::max(first, -1); c <= std::min<int>(last, int(m_figures.categories.size()) - 1); ++c) {
            const QPointF at = ToPixel(c + 0.5, m_value.low);
            if (horizontal) {
                grid.append(hairline(QLineF(m_plot.left(), at.y(), m_plot.right(), at.y())));
                ticks.append(hairline(QLineF(m_plot.left() - TickLength, at.y(), m_plot.left(), at.y())));
            } else {
                grid.append(hairline(QLineF(at.x(), m_plot.top(), at.x(), m_plot.bottom())));
                ticks.append(hairline(QLineF(at.x(), m_plot.bottom(), at.x(), m_plot.bottom() + TickLength)));
            }
        }
    } else if (!horizontal) {
        const TChartAxis axis = m_figures.xAxis.Spanning(m_place.low, m_place.high);
        const double placeSpan = m_place.high - m_place.low;
        for (double t : axis.Ticks()) {
            // Ticks on the ends of the place span are skipped: the axis line and the plot's edge
            // stand there already.
            if (isNear(t, m_place.low, placeSpan) || isNear(t, m_place.high, placeSpan))
                continue;
            const qreal x = ToPixel(t, m_value.low).x();
            grid.append(hairline(QLineF(x, m_plot.top(), x, m_plot.bottom())));
            ticks.append(hairline(QLineF(x, m_plot.bottom(), x, m_plot.bottom() + TickLength)));
        }
    }
    // The bottom and left axis lines, drawn in the axis colour with the ticks.
    ticks.append(hairline(QLineF(m_plot.bottomLeft(), m_plot.bottomRight())));
    ticks.append(hairline(QLineF(m_plot.bottomLeft(), m_plot.topLeft())));
    p.setPen(Qt::NoPen);
    p.setBrush(GridColor);
    p.drawRects(grid.constData(), int(grid.size()));
    p.setBrush(AxisColor);
    p.drawRects(ticks.constData(), int(ticks.size()));
}

void TChartDrawing::paintBars(QPainter &p) const
{
    const QList<TChartBarSet> &sets = m_figures.bars;
    const int categories = int(m_figures.categories.size());
    if (sets.isEmpty() || categories == 0)
        return;
    // Only the columns in sight: with a zoom most of a year is off the plot.
    const int first = std::max(0, int(std::floor(m_place.low)));
    const int last = std::min(categories - 1, int(std::ceil(m_place.high)));
    const bool stacked = m_figures.barKind == TChartBarKind::Stacked || m_figures.barKind == TChartBarKind::Percent;
    const bool percent = m_figures.barKind == TChartBarKind::Percent;
    // The running tops of the stacks, worked out once for all sets.
    QVarLengthArray<double, 16> up(categories, 0.0), down(categories, 0.0);
    const QRectF sight = m_plot.adjusted(-1, -1, 1, 1);
    // Each bar is filled on whole pixels, its outline first and its colour
    // inside it: filled rectangles take the painter's quickest road, where
    // outlined ones cost a stroke each, and a few thousand of them showed.
    QVarLengthArray<QRect, 16> outlines, insides, marked;
    const auto pixels = [](const QRectF &r) {
        // Edges rounded alike, so stacked bars meet without a seam; a bar
        // thinner than a pixel still shows as one.
        const int left = int(std::lround(r.left())), top = int(std::lround(r.top()));
        const int right = std::max(left + 1, int(std::lround(r.right())));
        const int bottom = std::max(top + 1, int(std::lround(r.bottom())));
        // QRect's right and bottom are inclusive, hence the minus one: from 10.4 to 20.6 gives
        // pixels 10 through 20, eleven wide.
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    };
    p.setPen(Qt::NoPen);
    for (int s = 0; s < sets.size(); ++s) {
        const TChartBarSet &set = sets[s];
        const bool outlined = set.border.isValid();
        outlines.clear();
        insides.clear();
        marked.clear();
        for (int c = first; c <= last; ++c) {
            double v = set.value(c);
            if (v == 0.0)
                continue;
            double pl = 0, ph = 0, vl = 0, vh = 0;
            if (stacked) {
                if (percent) {
                    if (m_wholes.value(c) == 0.0)
                        continue;
                    v = v / m_wholes[c] * 100.0;
                }
                double &base = v < 0 ? down[c] : up[c];
                pl = c - BarShare / 2;
                ph = c + BarShare / 2;
                vl = base;
                vh = base + v;
                base = vh;
            } else if (!barExtent(s, c, pl, ph, vl, vh)) {
                continue;
            }
            const QRectF r = toPixels(pl, ph, vl, vh);
            if (!r.intersects(sight))
                continue;
            QRect bar = pixels(r);
            if (outlined) {
                outlines.append(bar);
                // The inside is one pixel in from the outline on every side. A bar two pixels or
                // less across shows its border colour only.
                bar.adjust(1, 1, -1, -1);
                if (bar.isEmpty())
                    continue;
            }
            (set.marked.contains(c) && set.markedColor.isValid() ? marked : insides).append(bar);
        }
        const auto fill = [&p](const QVarLengthArray<QRect, 16> &rects, const QColor &color) {
            if (rects.isEmpty())
                return;
            p.setBrush(color);
            p.drawRects(rects.constData(), int(rects.size()));
        };
        fill(outlines, set.border);
        fill(insides, set.color);
        fill(marked, set.markedColor);
    }
}

void TChartDrawing::paintLines(QPainter &p) const
{
    // Lines and their dots are antialiased; it is switched off again at the end for the drawing
    // that follows.
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const TChartLine &line : m_figures.lines) {
        if (line.points.isEmpty())
            continue;
        QPolygonF polygon;
        polygon.reserve(line.points.size());
        for (const QPointF &pt : line.points)
            polygon << ToPixel(pt.x(), pt.y());
        QPen pen(line.color, line.width, line.style);
        // Flat caps keep a thick line from reaching past its first and last points.
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(polygon);
        if (line.pointsVisible) {
            p.setPen(Qt::NoPen);
            p.setBrush(line.color);
            // Dots are one pixel wider than the line. Only points on or near the plot get one,
            // since the clip would cut those further out anyway.
            const qreal r = line.width + 1;
            for (const QPointF &at : std::as_const(polygon))
                if (m_plot.adjusted(-r, -r, r, r).contains(at))
                    p.drawEllipse(at, r, r);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

void TChartDrawing::paintMarker(QPainter &p) const
{
    const TChartMarker &m = m_figures.marker;
    if (!m.shown)
        return;
    // The marker runs at place x from the bottom of the value span up to its value.
    const QPointF low = ToPixel(m.x, m_value.low);
    const QPointF high = ToPixel(m.x, m.y);
    p.setPen(QPen(m.color, 1, Qt::DashLine));
    p.drawLine(QLineF(low, high));
    // The note is drawn only when the marker's place lies within the plot across; a marker off to
    // either side still gets its line, which the clip hides.
    if (m.text.isEmpty() || low.x() < m_plot.left() || low.x() > m_plot.right())
        return;
    // Beside the line, on the side where the note fits in the plot.
    const QFontMetricsF fm(p.font());
    const qreal width = fm.horizontalAdvance(m.text);
    // The note goes four pixels right of the line unless it would pass the plot's right edge; then
    // it goes four pixels left of it.
    const qreal x = low.x() + 4 + width > m_plot.right() ? low.x() - 4 - width : low.x() + 4;
    // Clipping is turned off so the note is not cut at the plot's edge; Paint's restore turns it
    // back on.
    p.setClipping(false);
    p.setPen(m_look.labelColor);
    p.drawText(QRectF(x, m_plot.top(), width, fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, m.text);
}

QRectF TChartDrawing::LegendEntryRect(int i) const
{
    if (i < 0 || i >= m_entries.size())
        return QRectF();
    // Centred beside the plot when every entry fits; from the top otherwise,
    // with the note in the last line.
    const qreal block = m_entries.size() * m_line;
    // When entries were left out, rows start at the legend's top so the note can take the bottom
    // row. Otherwise the block is centred: 3 rows of 28 pixels in a 200-pixel legend start 58
    // pixels down.
    const qreal top = m_leftOut > 0 ? m_legend.top() : m_legend.top() + (m_legend.height() - block) / 2;
    return QRectF(m_legend.left(), top + i * m_line, m_legend.width(), m_line);
}

QRectF TChartDrawing::LegendNoteRect() const
{
    // The note takes the legend's last row, at its bottom edge.
    return m_leftOut > 0 ? QRectF(m_legend.left(), m_legend.bottom() - m_line, m_legend.width(), m_line) : QRectF();
}

void TChartDrawing::paintLegend(QPainter &p) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        const QRectF row = LegendEntryRect(i);
        const QRectF square(row.left(), row.center().y() - MarkerSide / 2, MarkerSide, MarkerSide);
        // A pen of width 0 draws a one-pixel border around the square at any scale.
        p.setPen(QPen(e.border, 0));
        p.setBrush(e.color);
        p.drawRect(square);
        p.setPen(m_look.labelColor);
        p.drawText(QRectF(square.right() + MarkerGap, row.top(), row.width() - MarkerSide - MarkerGap, row.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, e.text);
    }
    if (m_leftOut > 0) {
        p.setPen(m_look.labelColor);
        p.drawText(LegendNoteRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, LegendNote());
    }
}

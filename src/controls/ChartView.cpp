/*
 * Keeps the figures, the look and the two shown spans, and builds a TChartDrawing from them lazily
 * in drawing(); each setter of what is drawn ends in changed(), which drops that drawing and
 * schedules a repaint, so the next query or paint lays the chart out again at the current size. A
 * zoom changes only the spans: zoomTo stores the new ones at once, and while it animates
 * paintEvent builds a drawing per frame between m_fromPlace/m_fromValue and them. The mouse
 * handlers turn a left drag into DragZoom, a short left press into click and a right release into
 * ZoomOut.
 */
#include "controls/ChartView.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QEvent>
#include <QFontInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QRubberBand>
#include <QVariantAnimation>

#include "controls/FrameBtn.h"

using namespace Qt::StringLiterals;

namespace {

// A press and release closer than this is a click, not a drag.
constexpr int ClickReach = 4;
// How long the zoom animation runs, in milliseconds.
constexpr int ZoomMillis = 500;

// Moves both ends of a span by the same fraction: from {0, 10} to {2, 4} at t = 0.5 gives {1, 7};
// t = 0 is from, t = 1 is to.
TChartSpan between(const TChartSpan &from, const TChartSpan &to, double t)
{
    return {from.low + (to.low - from.low) * t, from.high + (to.high - from.high) * t};
}

} // namespace

const QString &TChartView::HintText()
{
    static const QString text = u"左上から右下へドラックでズーム、逆で解除します。"_s;
    return text;
}

TChartView::TChartView(QWidget *parent) : QWidget(parent)
{
    // paintEvent covers every pixel itself, the window colour outside the chart's background and
    // Paint inside, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setBackgroundRole(QPalette::Window);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(100, 80);
    m_band = new QRubberBand(QRubberBand::Rectangle, this);
    m_band->hide();
    // The tooltip is the hint; HintShown reads it back by whether the tooltip is empty.
    setToolTip(HintText());

    // The buttons are as wide as their caption plus 14 pixels and 22 high, and stay hidden until a
    // page shows them.
    auto freeze = [this](const QString &name, const QString &caption) {
        auto *b = new TFrameBtn(this);
        b->setObjectName(name);
        b->setText(caption);
        b->setGroupIndex(1);
        b->setAllowAllUp(true);
        b->setFixedSize(fontMetrics().horizontalAdvance(caption) + 14, 22);
        b->hide();
        return b;
    };
    MySpBtnYFix = freeze(u"MySpBtnYFix"_s, u"Y軸固定"_s);
    MySpBtnXFix = freeze(u"MySpBtnXFix"_s, u"X軸固定"_s);

    LB_Bunrui = new QLabel(this);
    LB_Bunrui->setObjectName(u"LB_Bunrui"_s);
    LB_Bunrui->setFrameShape(QFrame::Box);
    LB_Bunrui->setAutoFillBackground(true);
    QPalette pal = LB_Bunrui->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    pal.setColor(QPalette::WindowText, Qt::black);
    LB_Bunrui->setPalette(pal);
    LB_Bunrui->setMargin(2);
    LB_Bunrui->hide();

    // Single shot: ShowValueLabel restarts it, so the label stays LabelMillis after the latest
    // call.
    LabelTimer.setSingleShot(true);
    LabelTimer.setInterval(LabelMillis);
    connect(&LabelTimer, &QTimer::timeout, this, &TChartView::HideValueLabel);

    // Runs from 0 to 1; every step repaints, and paintEvent reads currentValue as the fraction
    // between the old and new spans.
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(ZoomMillis);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    placeButtons();
}

TChartView::~TChartView() = default;

// ---- what is drawn -----------------------------------------------------------------

void TChartView::SetLook(const TChartLook &look)
{
    m_look = look;
    changed();
}

void TChartView::SetTextFont(const QFont &font)
{
    // Only an own font already set and equal returns early; the first call always sets one, after
    // which the widget's own font no longer applies.
    if (m_ownTextFont && font == m_textFont)
        return;
    m_textFont = font;
    m_ownTextFont = true;
    changed();
}

void TChartView::SetFigures(TChartFigures figures)
{
    // Stopped so that paintEvent does not go on interpolating between spans of the figures
    // replaced.
    m_animation->stop();
    m_figures = std::move(figures);
    m_place = TChartDrawing::WholePlace(m_figures);
    m_value = TChartDrawing::WholeValue(m_figures);
    m_zoomed = false;
    changed();
}

void TChartView::SetValueAxis(const TChartAxis &axis)
{
    m_animation->stop();
    m_figures.valueAxis = axis;
    // Both spans are worked out anew from the new axis, and the zoom flag cleared, so a following
    // ZoomReset does nothing.
    m_place = TChartDrawing::WholePlace(m_figures);
    m_value = TChartDrawing::WholeValue(m_figures);
    m_zoomed = false;
    changed();
}

void TChartView::SetMarker(const TChartMarker &marker)
{
    // The spans and the zoom flag are left as they are.
    m_figures.marker = marker;
    changed();
}

void TChartView::changed()
{
    // The next drawing() builds a new one from the current members.
    m_drawing.reset();
    update();
}

QFont TChartView::drawingFont() const
{
    // In pixels: a drawing scaled onto paper keeps the screen's proportions.
    QFont f = m_ownTextFont ? m_textFont : font();
    // QFontInfo gives the pixel size a point-sized font resolves to; the floor of 1 keeps
    // setPixelSize's argument positive.
    f.setPixelSize(std::max(1, QFontInfo(f).pixelSize()));
    return f;
}

const TChartDrawing &TChartView::drawing() const
{
    // Built in a const method through the mutable member; it refers to m_figures, which is
    // declared before m_drawing and so is destroyed after it.
    if (!m_drawing)
        m_drawing = std::make_unique<TChartDrawing>(m_figures, m_look, drawingFont(), QSizeF(size()), m_place, m_value);
    return *m_drawing;
}

QRectF TChartView::PlotArea() const { return drawing().PlotArea(); }

TChartAxis TChartView::ShownValueAxis() const { return drawing().ValueAxis(); }

QStringList TChartView::LegendEntries() const { return drawing().LegendEntries(); }

int TChartView::LegendEntriesLeftOut() const { return drawing().LegendLeftOut(); }

QString TChartView::LegendNote() const { return drawing().LegendNote(); }

QRectF TChartView::LegendEntryRect(int i) const { return drawing().LegendEntryRect(i); }

QRectF TChartView::LegendNoteRect() const { return drawing().LegendNoteRect(); }

QStringList TChartView::CategoryLabelsDrawn() const { return drawing().DrawnCategoryLabels(); }

QStringList TChartView::ValueLabelsDrawn() const { return drawing().DrawnValueLabels(); }

QRectF TChartView::BarRect(int set, int category) const { return drawing().BarRect(set, category); }

QPointF TChartView::PixelOf(double place, double value) const { return drawing().ToPixel(place, value); }

void TChartView::Render(QPainter &p, const QRectF &target, const std::function<QFont(const QFont &)> &face) const
{
    // Laid out at the widget's size, not the target's, and scaled afterwards, so the text keeps
    // its share of the chart.
    const QSizeF own = size();
    if (own.isEmpty() || target.isEmpty())
        return;
    // A drawing of its own at the target spans, so a running zoom animation is rendered at its
    // end.
    const TChartDrawing d(m_figures, m_look, drawingFont(), own, m_place, m_value);
    // The smaller ratio keeps the aspect: own 400 x 300 into 800 x 900 gives scale 2, a 800 x 600
    // chart moved to (0, 150), centred.
    const qreal scale = std::min(target.width() / own.width(), target.height() / own.height());
    p.save();
    p.translate(target.center() - QPointF(own.width(), own.height()) * scale / 2);
    p.scale(scale, scale);
    d.Paint(p, face);
    p.restore();
}

void TChartView::paintEvent(QPaintEvent *)
{
    std::unique_ptr<TChartDrawing> frame;
    // Only the painting follows the animation; the cached drawing stays at the target spans, so
    // queries and clicks use those.
    if (ZoomAnimating()) {
        const double t = m_animation->currentValue().toDouble();
        frame = std::make_unique<TChartDrawing>(m_figures, m_look, drawingFont(), QSizeF(size()),
                                                between(m_fromPlace, m_place, t), between(m_fromValue, m_value, t));
    }
    const TChartDrawing &d = frame ? *frame : drawing();
    QPainter p(this);
    // The window's colour only where the chart's background leaves room:
    // the whole widget filled first cost as much as the bars.
    const QRect background = d.Background().toAlignedRect();
    // Taking out the background narrowed by r across and by r down leaves its r x r corners in the
    // region, so the window colour also shows behind the rounded corners.
    const int r = int(std::ceil(TChartDrawing::CornerRadius));
    const QRegion outside = QRegion(rect()) - QRegion(background.adjusted(r, 0, -r, 0)) -
                            QRegion(background.adjusted(0, r, 0, -r));
    for (const QRect &part : outside)
        p.fillRect(part, palette().window());
    d.Paint(p);
}

// ---- zoom --------------------------------------------------------------------------

bool TChartView::ZoomAnimating() const { return m_animation->state() == QAbstractAnimation::Running; }

void TChartView::zoomTo(const TChartSpan &place, const TChartSpan &value)
{
    if (m_zoomAnimated && isVisible()) {
        // From what is painted now, which may be a frame of another zoom.
        const double t = ZoomAnimating() ? m_animation->currentValue().toDouble() : 1.0;
        // Must come before m_place and m_value are overwritten below, since it reads them.
        m_fromPlace = between(m_fromPlace, m_place, t);
        m_fromValue = between(m_fromValue, m_value, t);
        m_animation->stop();
        m_animation->start();
    }
    // The spans change at once, animated or not.
    m_place = place;
    m_value = value;
    changed();
}

void TChartView::ZoomIn(const QRectF &pixels)
{
    // The two corners go to place and value; min and max order them, as the top left corner holds
    // the higher value.
    double place1 = 0, value1 = 0, place2 = 0, value2 = 0;
    drawing().FromPixel(pixels.topLeft(), place1, value1);
    drawing().FromPixel(pixels.bottomRight(), place2, value2);
    m_zoomed = true;
    zoomTo({std::min(place1, place2), std::max(place1, place2)}, {std::min(value1, value2), std::max(value1, value2)});
}

void TChartView::ZoomOut()
{
    // `half` is the whole width: {2, 6} has width 4 and middle 4, giving {0, 8}.
    const auto twice = [](const TChartSpan &s) {
        const double half = s.high - s.low;
        const double middle = (s.low + s.high) / 2;
        return TChartSpan{middle - half, middle + half};
    };
    m_zoomed = true;
    zoomTo(twice(m_place), twice(m_value));
}

void TChartView::ZoomReset()
{
    // Without a zoom there is nothing to undo and no animation starts.
    if (!m_zoomed)
        return;
    m_zoomed = false;
    zoomTo(TChartDrawing::WholePlace(m_figures), TChartDrawing::WholeValue(m_figures));
}

void TChartView::DragZoom(const QPoint &from, const QPoint &to)
{
    // Only a drag up and to the left on both axes undoes the zoom; mixed directions fall through
    // to a zoom into the normalized rectangle.
    if (to.x() < from.x() && to.y() < from.y()) {
        ZoomReset();
        return;
    }
    // Clipped to the plot; a rectangle of 2 pixels or less either way is ignored.
    const QRectF rect = QRectF(from, to).normalized().intersected(PlotArea());
    if (rect.width() > 2 && rect.height() > 2)
        ZoomIn(rect);
}

// ---- the mouse ---------------------------------------------------------------------

void TChartView::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms the release; the position is kept for any button.
    m_pressed = event->button() == Qt::LeftButton;
    m_pressAt = event->position().toPoint();
    // A drag that starts on the plot shows the dragged rectangle.
    if (m_pressed && PlotArea().contains(event->position())) {
        m_band->setGeometry(QRect(m_pressAt, QSize()));
        m_band->show();
    }
    QWidget::mousePressEvent(event);
}

void TChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_band->isVisible()) {
        const QRect plot = PlotArea().toRect();
        // Clamped so the band never leaves the plot.
        const QPoint at(std::clamp(event->position().toPoint().x(), plot.left(), plot.right()),
                        std::clamp(event->position().toPoint().y(), plot.top(), plot.bottom()));
        m_band->setGeometry(QRect(m_pressAt, at).normalized());
    }
    QWidget::mouseMoveEvent(event);
}

void TChartView::mouseReleaseEvent(QMouseEvent *event)
{
    // A right release zooms out whatever was pressed, without passing the event on.
    if (event->button() == Qt::RightButton) {
        ZoomOut();
        return;
    }
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    m_band->hide();
    const QPoint to = event->position().toPoint();
    // The direction of a drag decides between zooming in and undoing the zoom.
    if ((to - m_pressAt).manhattanLength() > ClickReach)
        DragZoom(m_pressAt, to);
    else
        click(m_pressAt);
}

void TChartView::click(const QPoint &at)
{
    // The line is drawn over the bars, so it is found first.
    int index = -1;
    QPointF value;
    if (drawing().LineAt(at, index, value)) {
        emit LineClicked(index, value, at);
        return;
    }
    int category = -1;
    if (drawing().BarAt(at, index, category))
        emit BarClicked(index, category, at);
}

// The base handler runs first so size() is the new one when changed() drops the drawing.
void TChartView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    changed();
    placeButtons();
}

void TChartView::changeEvent(QEvent *event)
{
    // drawingFont falls back to the widget's font, so its change needs a new layout.
    if (event->type() == QEvent::FontChange)
        changed();
    QWidget::changeEvent(event);
}

void TChartView::placeButtons()
{
    MySpBtnYFix->move(3, 3);
    MySpBtnXFix->move(width() - MySpBtnXFix->width() - 3, height() - MySpBtnXFix->height() - 3);
}

// ---- hint and label ----------------------------------------------------------------

void TChartView::SetHintShown(bool shown) { setToolTip(shown ? HintText() : QString()); }

bool TChartView::HintShown() const { return !toolTip().isEmpty(); }

void TChartView::ShowValueLabel(const QString &text, const QPoint &at)
{
    if (text.isEmpty())
        return;
    LB_Bunrui->setText(text);
    LB_Bunrui->adjustSize();
    // Moved up by its own height so its bottom edge is at at.y().
    LB_Bunrui->move(at.x(), at.y() - LB_Bunrui->height());
    LB_Bunrui->show();
    LB_Bunrui->raise();
    // The hint is switched off while a label shows; a page turns it back on.
    SetHintShown(false);
    LabelTimer.start();
}

void TChartView::HideValueLabel()
{
    // Stopped as well, so a pending timeout does not fire after an explicit hide.
    LabelTimer.stop();
    LB_Bunrui->hide();
}

#include "chart/ChartView.h"

#include <algorithm>
#include <cmath>

#include <QBarLegendMarker>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsItemGroup>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScopeGuard>
#include <QValueAxis>

#include "controls/FrameBtn.h"

using namespace Qt::StringLiterals;

const QString &TChartView::HintText()
{
    static const QString text = u"左上から右下へドラックでズーム、逆で解除します。"_s;
    return text;
}

TChartView::TChartView(QChart *chart, QWidget *parent) : QGraphicsView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Window);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing);
    // Clicks reach the bars through the rubber band, so a bar can be clicked
    // for its value on a chart that zooms by dragging.
    m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_band->hide();
    setToolTip(HintText());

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

    LabelTimer.setSingleShot(true);
    LabelTimer.setInterval(LabelMillis);
    connect(&LabelTimer, &QTimer::timeout, this, &TChartView::HideValueLabel);
    placeButtons();
    setChart(chart);
}

TChartView::~TChartView()
{
    // The scenes, and the charts in them, go after this object's own members.
    for (auto it = m_scenes.cbegin(); it != m_scenes.cend(); ++it)
        disconnect(it.key(), &QObject::destroyed, this, nullptr);
}

void TChartView::setChart(QChart *chart)
{
    if (!chart || chart == m_chart)
        return;
    QGraphicsScene *own = m_scenes.value(chart);
    if (!own) {
        own = new QGraphicsScene(this);
        // New figures move most bars of a chart, and an indexed scene files
        // every moved item anew; finding the bar under the mouse among a few
        // thousand needs no index.
        own->setItemIndexMethod(QGraphicsScene::NoIndex);
        own->addItem(chart);
        // A scene counts the views that show it in an active window and, when
        // that count comes to or leaves zero, sorts all its items to tell the
        // charts of it; a chart looks the same either way. Counted once here,
        // the scene stays active, and a switch of charts walks no bars.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(own, &activate);
        m_scenes.insert(chart, own);
        // A chart deleted elsewhere leaves its scene; the scene goes with it.
        connect(chart, &QObject::destroyed, this, [this, chart] {
            if (QGraphicsScene *left = m_scenes.take(chart)) {
                if (scene() == left)
                    setScene(nullptr);
                left->deleteLater();
            }
        });
    }
    if (m_chart && m_chart->legend())
        disconnect(m_chart->legend(), &QGraphicsWidget::geometryChanged, this, &TChartView::FitLegend);
    m_chart = chart;
    m_band->hide();
    setScene(own);
    // Each chart has its legend and its note; the count is the shown one's.
    QGraphicsSimpleTextItem *note = legendNote(false);
    m_leftOut = note && note->isVisible() ? note->data(NoteCountKey).toInt() : 0;
    connect(chart->legend(), &QGraphicsWidget::geometryChanged, this, &TChartView::FitLegend,
            Qt::QueuedConnection);
    fitChart();
}

QGraphicsSimpleTextItem *TChartView::legendNote(bool create) const
{
    if (!m_chart)
        return nullptr;
    for (QGraphicsItem *item : m_chart->childItems())
        if (item->data(NoteKey).toBool())
            return static_cast<QGraphicsSimpleTextItem *>(item);
    if (!create)
        return nullptr;
    auto *note = new QGraphicsSimpleTextItem(m_chart);
    note->setData(NoteKey, true);
    note->setZValue(m_chart->legend()->zValue() + 1);
    return note;
}

QGraphicsSimpleTextItem *TChartView::LegendNote() const
{
    QGraphicsSimpleTextItem *note = legendNote(false);
    return note && note->isVisible() ? note : nullptr;
}

void TChartView::FitLegend()
{
    QLegend *legend = m_chart ? m_chart->legend() : nullptr;
    if (!legend || m_fitting)
        return;
    m_fitting = true;
    const auto done = qScopeGuard([this] { m_fitting = false; });
    // The entries the page lists: those it shows and those left out here
    // (a page hides the entries it does not list, such as negative sets).
    QList<QLegendMarker *> entries;
    const auto findEntries = [&] {
        entries.clear();
        for (QLegendMarker *marker : legend->markers())
            if (marker->isVisible() || marker->property(LeftOutProperty).toBool())
                entries << marker;
        if (legend->reverseMarkers())
            std::reverse(entries.begin(), entries.end());
    };
    findEntries();
    // One line of the legend: an entry as laid out (its text with margins),
    // or before any is laid out the text's height with those margins.
    qreal line = QFontMetricsF(legend->font()).height() + 12;
    const bool vertical = legend->alignment() & (Qt::AlignLeft | Qt::AlignRight);
    // A series put on the chart hides the group of the legend's entries
    // until the legend is laid out again, and that layout would lay out
    // every entry it lists: each costs a text layout, a few hundred of them
    // several times the rest of the chart, and most would be hidden right
    // after. When more entries are listed than the chart's height could
    // hold, the chart is laid out first with them hidden, which measures the
    // legend (at the side of the chart its height does not depend on its
    // entries), and only those that fit are listed before the next layout.
    QGraphicsItem *entryGroup = nullptr;
    for (QGraphicsItem *item : legend->childItems())
        if (item->type() == QGraphicsItemGroup::Type)
            entryGroup = item;
    if (entryGroup && !entryGroup->isVisible() && legend->isVisible() && vertical && m_chart->layout() &&
        !m_chart->size().isEmpty()) {
        entryGroup->show();
        findEntries();
        if (entries.size() > int(m_chart->size().height() / line)) {
            for (QLegendMarker *marker : std::as_const(entries))
                if (marker->isVisible())
                    marker->setVisible(false);
            m_chart->layout()->activate();
        } else {
            entryGroup->hide();
            findEntries();
        }
    }
    for (QGraphicsItem *group : legend->childItems())
        for (QGraphicsItem *entry : group->childItems()) {
            const bool hasText = std::any_of(entry->childItems().cbegin(), entry->childItems().cend(),
                                             [](QGraphicsItem *i) { return i->type() == QGraphicsTextItem::Type; });
            if (hasText && entry->isVisible() && entry->boundingRect().height() > 0)
                line = std::max(line, entry->boundingRect().height());
        }
    qreal left = 0, top = 0, right = 0, bottom = 0;
    legend->getContentsMargins(&left, &top, &right, &bottom);
    const qreal room = legend->geometry().height() - top - bottom;
    const int fits = int(room / line);
    QSet<QLegendMarker *> shown(entries.cbegin(), entries.cend());
    if (legend->isVisible() && vertical && room > 0 && entries.size() > fits) {
        // The note takes the room of two lines; the series with figures are
        // listed first, in the legend's order.
        const int keep = std::max(0, fits - 2);
        QList<QLegendMarker *> order;
        auto hasFigures = [](QLegendMarker *marker) {
            auto *bar = qobject_cast<QBarLegendMarker *>(marker);
            if (!bar || !bar->barset())
                return true;
            for (int i = 0; i < bar->barset()->count(); ++i)
                if (bar->barset()->at(i) != 0)
                    return true;
            return false;
        };
        for (QLegendMarker *marker : std::as_const(entries))
            if (hasFigures(marker))
                order << marker;
        for (QLegendMarker *marker : std::as_const(entries))
            if (!hasFigures(marker))
                order << marker;
        shown = QSet<QLegendMarker *>(order.cbegin(), order.cbegin() + std::min<qsizetype>(keep, order.size()));
    }
    bool changed = false;
    for (QLegendMarker *marker : std::as_const(entries)) {
        const bool show = shown.contains(marker);
        if (marker->property(LeftOutProperty).toBool() == show)
            marker->setProperty(LeftOutProperty, !show);
        if (marker->isVisible() != show) {
            marker->setVisible(show);
            changed = true;
        }
    }
    // The legend does not lay its entries out again for a change of what it
    // lists alone: shrunk, it left those listed below the hidden ones where
    // they stood, under the note or past the chart's edge.
    if (changed && legend->layout())
        legend->layout()->invalidate();
    m_leftOut = int(entries.size() - shown.size());
    if (m_leftOut == 0) {
        if (QGraphicsSimpleTextItem *note = legendNote(false))
            note->hide();
        return;
    }
    QGraphicsSimpleTextItem *note = legendNote(true);
    note->setData(NoteCountKey, m_leftOut);
    note->setFont(legend->font());
    note->setBrush(legend->labelColor());
    note->setText(u"ほか %1 項目"_s.arg(m_leftOut));
    const QRectF area = legend->geometry();
    note->setPos(area.left() + left + 3, area.bottom() - bottom - line);
    note->show();
}

void TChartView::fitChart()
{
    if (!m_chart)
        return;
    // A chart not shown at the last resize takes the view's size now.
    if (m_chart->size() != QSizeF(size()))
        m_chart->resize(size());
    setMinimumSize(m_chart->minimumSize().toSize().expandedTo(minimumSize()));
    setSceneRect(m_chart->geometry());
}

void TChartView::SetHintShown(bool shown) { setToolTip(shown ? HintText() : QString()); }

bool TChartView::HintShown() const { return !toolTip().isEmpty(); }

void TChartView::ShowValueLabel(const QString &text, const QPoint &at)
{
    if (text.isEmpty())
        return;
    LB_Bunrui->setText(text);
    LB_Bunrui->adjustSize();
    LB_Bunrui->move(at.x(), at.y() - LB_Bunrui->height());
    LB_Bunrui->show();
    LB_Bunrui->raise();
    SetHintShown(false);
    LabelTimer.start();
}

void TChartView::HideValueLabel()
{
    LabelTimer.stop();
    LB_Bunrui->hide();
}

void TChartView::FitValueAxis(QValueAxis *axis, double low, double high, const TMySpeedButton *freeze)
{
    if (!axis || (freeze && freeze->down()))
        return;
    double min = 0, max = 0;
    int ticks = DefaultTicks;
    FitRange(low, high, min, max, ticks);
    SetValueAxis(axis, min, max, ticks);
}

void TChartView::FitRange(double low, double high, double &min, double &max, int &ticks)
{
    // Whole thousands, or a smaller power of ten for small figures (quantities).
    double step = 1000.0;
    const double largest = std::max(std::abs(low), std::abs(high)) * 1.1;
    while (step > 1.0 && largest > 0 && largest < step)
        step /= 10.0;
    double top = std::ceil(high * 1.1 / step) * step;
    const double bottom = std::floor(low * 1.1 / step) * step;
    if (top <= bottom)
        top = bottom + step;
    RoundRange(bottom, top, min, max, ticks);
}

void TChartView::RoundRange(double low, double high, double &min, double &max, int &ticks)
{
    // Ticks on round figures, rounded from a new axis's tick count, worked
    // out on an axis of no chart so that a chart's axis changes once.
    QValueAxis rounding;
    rounding.setRange(low, high);
    rounding.setTickCount(DefaultTicks);
    rounding.applyNiceNumbers();
    min = rounding.min();
    max = rounding.max();
    ticks = rounding.tickCount();
}

void TChartView::SetRoundTicks(QValueAxis *axis, double min, double max)
{
    if (!axis || !(max > min))
        return;
    // The smallest round step that gives at most DefaultTicks intervals.
    const double rough = (max - min) / DefaultTicks;
    double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power * 10.0;
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    }
    if (axis->tickType() != QValueAxis::TicksDynamic)
        axis->setTickType(QValueAxis::TicksDynamic);
    if (axis->tickAnchor() != 0.0)
        axis->setTickAnchor(0.0);
    if (axis->tickInterval() != step)
        axis->setTickInterval(step);
    if (axis->min() != min || axis->max() != max)
        axis->setRange(min, max);
}

void TChartView::SetValueAxis(QValueAxis *axis, double min, double max, int ticks)
{
    if (!axis)
        return;
    if (axis->tickCount() != ticks)
        axis->setTickCount(ticks);
    if (axis->min() != min || axis->max() != max)
        axis->setRange(min, max);
}

void TChartView::DragZoom(const QPoint &from, const QPoint &to)
{
    if (!chart())
        return;
    if (to.x() < from.x() && to.y() < from.y()) {
        startZoomAnimation();
        chart()->zoomReset();
        return;
    }
    const QRectF rect = QRectF(from, to).normalized().intersected(chart()->plotArea());
    if (rect.width() > 2 && rect.height() > 2) {
        startZoomAnimation();
        chart()->zoomIn(rect);
    }
}

void TChartView::startZoomAnimation()
{
    if (m_zoomAnimated && m_chart && m_chart->animationOptions() != QChart::GridAxisAnimations)
        m_chart->setAnimationOptions(QChart::GridAxisAnimations);
}

void TChartView::EndZoomAnimation(QChart *chart)
{
    // The axes' animation repaints the chart for a second after every change
    // of range, which a drawing of new figures is.
    if (chart && chart->animationOptions() != QChart::NoAnimation)
        chart->setAnimationOptions(QChart::NoAnimation);
}

void TChartView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_pressAt = event->position().toPoint();
    // A drag that starts on the plot area shows the dragged rectangle.
    if (m_pressed && m_chart && m_chart->plotArea().contains(event->position())) {
        m_band->setGeometry(QRect(m_pressAt, QSize()));
        m_band->show();
    }
    // The scene gets the press too: a bar counts a press and a release as a click.
    QGraphicsView::mousePressEvent(event);
}

void TChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_band->isVisible() && m_chart) {
        const QRect plot = m_chart->plotArea().toRect();
        const QPoint at(std::clamp(event->position().toPoint().x(), plot.left(), plot.right()),
                        std::clamp(event->position().toPoint().y(), plot.top(), plot.bottom()));
        m_band->setGeometry(QRect(m_pressAt, at).normalized());
    }
    QGraphicsView::mouseMoveEvent(event);
}

void TChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton && m_chart) {
        startZoomAnimation();
        m_chart->zoomOut();
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    // The direction of the drag decides between zooming in and undoing the zoom.
    m_band->hide();
    const QPoint to = event->position().toPoint();
    if ((to - m_pressAt).manhattanLength() > 4)
        DragZoom(m_pressAt, to);
    QGraphicsView::mouseReleaseEvent(event);
}

void TChartView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    fitChart();
    placeButtons();
    FitLegend();
}

void TChartView::placeButtons()
{
    MySpBtnYFix->move(3, 3);
    MySpBtnXFix->move(width() - MySpBtnXFix->width() - 3, height() - MySpBtnXFix->height() - 3);
}

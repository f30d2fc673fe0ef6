#pragma once

#include <functional>
#include <memory>

#include <QPoint>
#include <QTimer>
#include <QWidget>

#include "controls/ChartDrawing.h"
#include "controls/ChartFigures.h"

class QLabel;
class QRubberBand;
class QVariantAnimation;
class TMySpeedButton;

// The chart widget of the pages that draw charts (the chart page, the
// passbook's balance chart). It is handed what to draw as values
// (TChartFigures: categories, bar sets, lines, axes) and draws them with
// QPainter when it paints, only what is in sight: no object per bar, legend
// entry or label, so a drawing of two hundred categories costs about as much
// as one of two. It knows nothing of the book.
//
// A drag from top left to bottom right zooms into the dragged rectangle, the
// reverse drag undoes the zoom and a right click zooms back out a step, with
// the hint that says so. A click on a bar or on a line says which (the page
// shows the value label it carries for three seconds). It carries the freeze
// buttons of the value axes, which a page shows and reads.
class TChartView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int LabelMillis = 3000;
    static const QString &HintText();

    explicit TChartView(QWidget *parent = nullptr);
    ~TChartView() override;

    // ---- what is drawn ------------------------------------------------------
    void SetLook(const TChartLook &look);
    const TChartLook &Look() const { return m_look; }
    // The font of the chart's texts (the title in bold when the look says
    // so); the widget's own until set. The buttons and the label on the
    // chart keep theirs.
    void SetTextFont(const QFont &font);
    // A new drawing: the figures replace the shown ones, any zoom is undone
    // at once.
    void SetFigures(TChartFigures figures);
    const TChartFigures &Figures() const { return m_figures; }
    // Another range for the value axis, the rest as it is (the zoom undone).
    void SetValueAxis(const TChartAxis &axis);
    // The marker line moved (the zoom kept).
    void SetMarker(const TChartMarker &marker);

    // ---- what the chart shows at its size now ---------------------------------
    QRectF PlotArea() const;
    // The value axis as shown: its range narrowed by a zoom.
    TChartAxis ShownValueAxis() const;
    TChartSpan ShownPlace() const { return m_place; }
    QStringList LegendEntries() const;
    int LegendEntriesLeftOut() const;
    // "ほか N 項目" while the legend leaves entries out, else empty.
    QString LegendNote() const;
    // Where the legend draws its listed entry i, and the note (empty without one).
    QRectF LegendEntryRect(int i) const;
    QRectF LegendNoteRect() const;
    QStringList CategoryLabelsDrawn() const;
    QStringList ValueLabelsDrawn() const;
    // Where a bar is drawn (empty when it has no length), and the pixel of
    // a place and value, in the widget's coordinates.
    QRectF BarRect(int set, int category) const;
    QPointF PixelOf(double place, double value) const;

    // Paints the chart scaled into target, as on the screen at the widget's
    // size; `face` gives each font the target prints with.
    void Render(QPainter &p, const QRectF &target, const std::function<QFont(const QFont &)> &face = {}) const;

    // ---- zoom ----------------------------------------------------------------
    bool IsZoomed() const { return m_zoomed; }
    // The zoom as a drag leaves it (the mouse handlers forward here).
    void DragZoom(const QPoint &from, const QPoint &to);
    void ZoomIn(const QRectF &pixels);
    // Twice the stretch of both axes, about their middle.
    void ZoomOut();
    void ZoomReset();
    // A zoom of the user moves the axes to their new range in an animation on
    // a view that asks for it; nothing else does. The range is the new one
    // at once; only the painting follows.
    void SetZoomAnimated(bool animated) { m_zoomAnimated = animated; }
    bool ZoomAnimating() const;

    // ---- the buttons and the label -------------------------------------------
    // Toggle buttons on the chart, hidden until a page shows them: the left
    // (value) axis near the top left corner, the bottom axis 3 pixels from the
    // bottom right corner. Down keeps the axis as it is.
    TMySpeedButton *MySpBtnYFix = nullptr;
    TMySpeedButton *MySpBtnXFix = nullptr;
    // The value label of a clicked bar or point, hidden by LabelTimer.
    QLabel *LB_Bunrui = nullptr;
    QTimer LabelTimer;

    // The hint, shown again by a page's refresh after a label switched it off.
    void SetHintShown(bool shown);
    bool HintShown() const;
    // Shows the label with its left edge at x and its bottom at y (in the
    // widget's coordinates) for three seconds, and switches the hint off; an
    // empty text shows nothing.
    void ShowValueLabel(const QString &text, const QPoint &at);
    void HideValueLabel();

signals:
    // A click (no drag) on a bar of a set at a category, or on a line at a
    // place and value; at is where the mouse was.
    void BarClicked(int set, int category, const QPoint &at);
    void LineClicked(int line, const QPointF &value, const QPoint &at);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The drawing at the widget's size and the shown stretches, kept until
    // something it depends on changes.
    const TChartDrawing &drawing() const;
    void changed();
    QFont drawingFont() const;
    void placeButtons();
    void zoomTo(const TChartSpan &place, const TChartSpan &value);
    void click(const QPoint &at);

    TChartFigures m_figures;
    TChartLook m_look;
    QFont m_textFont;
    bool m_ownTextFont = false;
    TChartSpan m_place;
    TChartSpan m_value;
    bool m_zoomed = false;
    mutable std::unique_ptr<TChartDrawing> m_drawing;

    bool m_zoomAnimated = false;
    QVariantAnimation *m_animation = nullptr;
    TChartSpan m_fromPlace;
    TChartSpan m_fromValue;

    QRubberBand *m_band = nullptr;
    QPoint m_pressAt;
    bool m_pressed = false;
};

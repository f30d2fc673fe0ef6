/*
 * A hand-painted button built on TMySpeedButton. The constructor takes its frame colours from the
 * system colours, and each setter stores its value and repaints. paintEvent draws one of two
 * looks: a pressed button gets a shadow along its top and left edges, and a button that is not
 * flat, or is being hovered, gets a raised bevel. It then fills the face and draws the caption,
 * plus a focus rectangle when the button has focus. MouseEnter and MouseLeave set and clear
 * m_mouseInControl, which paintEvent and currentCaptionColor both read. NewCaptionedFrameBtn
 * creates one with a minimum size that fits its caption.
 */
#include "controls/FrameBtn.h"

#include <cmath>

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "controls/ColorValue.h"

TFrameBtn::TFrameBtn(QWidget *parent)
    : TMySpeedButton(parent)
{
    setDownColor(ColorValue::system(ColorValue::System::BtnFace));
    setParentColor(true);
    m_highlightColor = ColorValue::system(ColorValue::System::BtnHighlight);
    m_shadowColor = ColorValue::system(ColorValue::System::BtnShadow);
    m_hotColor = ColorValue::fromBgr(0xFF0000);
}

void TFrameBtn::setHighlightColor(const QColor &value)
{
    m_highlightColor = value;
    update();
}

void TFrameBtn::setShadowColor(const QColor &value)
{
    m_shadowColor = value;
    update();
}

void TFrameBtn::setBevelWidth(int value)
{
    // A width below 1 is ignored and the old width stays, so the bevel never disappears.
    if (value < 1)
        return;
    m_bevelWidth = value;
    update();
}

void TFrameBtn::setHotTrack(bool value)
{
    m_hotTrack = value;
    update();
}

void TFrameBtn::setHotColor(const QColor &value)
{
    m_hotColor = value;
    update();
}

QColor TFrameBtn::currentCaptionColor() const
{
    // The hot colour is used only while hovered and not held down, so pressing returns the caption
    // to its normal colour.
    return m_mouseInControl && !m_down ? m_hotColor : captionColor();
}

void TFrameBtn::DrawCaption(QPainter &p)
{
    const QString caption = text();
    if (caption.isEmpty())
        return;
    // While drawn pressed, the text is shifted by one pixel so the face looks sunken.
    const int off = drawnPressed() ? 1 : 0;
    const QFont f = m_down ? downFont() : font();
    const QSize ts = QFontMetrics(f).size(Qt::TextShowMnemonic, caption);
    // The caption is centred, rounding up, before captionOffX and captionOffY shift it. For
    // example, a width of 75 and text 40 wide give ceil(17.5) = 18.
    const int x = int(std::ceil((width() - ts.width()) / 2.0));
    const int y = int(std::ceil((height() - ts.height()) / 2.0)) + captionOffY();
    drawCaptionText(p, f, QRect(x + captionOffX(), y, ts.width(), ts.height()), off, currentCaptionColor(), caption);
}

void TFrameBtn::paintEvent(QPaintEvent *)
{
    fixState();
    QPainter p(this);
    QRect r = rect();
    QColor fill = faceColor();
    if (drawnPressed()) {
        // Only the top and left lines of this rectangle fall inside the control.
        p.setPen(m_shadowColor);
        p.drawLine(0, 0, r.right(), 0);
        p.drawLine(0, 0, 0, r.bottom());
        // The face starts one pixel inside the shadow lines, so the fill below leaves them
        // visible.
        r.adjust(1, 1, 0, 0);
        fill = downColor();
    } else if (!flat() || m_mouseInControl) {
        drawFrame3D(p, r, m_highlightColor, m_shadowColor, m_bevelWidth);
        // A white 10-pixel stroke is drawn along the top and left edges from the corner.
        p.setPen(Qt::white);
        const QPoint corner[] = {QPoint(0, 10), QPoint(0, 0), QPoint(10, 0)};
        p.drawPolyline(corner, 3);
    }
    p.fillRect(r, fill);
    DrawCaption(p);
    // Only a button given the keyboard focus (a dialog's option) shows it.
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus rectangle is inset 3 pixels from every edge.
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void TFrameBtn::MouseEnter()
{
    // Entering has no effect while the button is disabled, hot tracking is off, the button is held
    // down or another widget grabs the mouse. A repeated enter does not repaint.
    if (m_mouseInControl || !isEnabled() || !m_hotTrack || m_down || QWidget::mouseGrabber())
        return;
    m_mouseInControl = true;
    update();
}

void TFrameBtn::MouseLeave()
{
    // The flag is cleared unconditionally, so leaving always restores the normal look.
    m_mouseInControl = false;
    update();
}

TFrameBtn *NewCaptionedFrameBtn(const QString &caption, QWidget *parent)
{
    auto *b = new TFrameBtn(parent);
    b->setText(caption);
    // The width is the caption's advance plus 24 pixels, but never less than 72, and the height is
    // 26. A caption 60 pixels wide gives a minimum of 84 by 26.
    b->setMinimumSize(QSize(qMax(72, b->fontMetrics().horizontalAdvance(caption) + 24), 26));
    return b;
}

#include "controls/ColorPageControl.h"

#include <QEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionTabWidgetFrame>

#include "controls/ColorValue.h"

TColorPageControl::TColorPageControl(QWidget *parent)
    : QTabWidget(parent)
    , m_color(ColorValue::system(ColorValue::System::Window))
{
    m_bar = new TColorTabBar(TColorTabBar::PageControlRules, this);
    m_bar->setOwnerDraw(false);
    m_bar->tabColorProvider = [this](int i) { return tabColorFor(i); };
    setTabBar(m_bar);
    m_pageColor = color();
    connect(this, &QTabWidget::currentChanged, this, qOverload<>(&QWidget::update));
}

QColor TColorPageControl::color() const
{
    if (m_parentColor && parentWidget())
        return parentWidget()->palette().color(parentWidget()->backgroundRole());
    return m_color;
}

void TColorPageControl::setColor(const QColor &value)
{
    m_parentColor = false;
    m_color = value;
    update();
}

void TColorPageControl::setParentColor(bool value)
{
    m_parentColor = value;
    update();
}

void TColorPageControl::setTabStyle(TTabStyle value)
{
    m_bar->setTabStyle(value);
    update();
}

QColor TColorPageControl::pageBrushColor(int index) const
{
    QWidget *page = widget(index);
    return page ? page->palette().color(page->backgroundRole()) : color();
}

QColor TColorPageControl::tabColorFor(int index)
{
    QColor c = pageBrushColor(index);
    emit tabColor(widget(index), c);
    if (tabStyle() != tsTabs && index == currentIndex())
        c = Qt::white;
    return c;
}

QColor TColorPageControl::sheetEdgeColorNow()
{
    QColor c = tabStyle() == tsTabs ? pageBrushColor(currentIndex()) : color();
    emit sheetEdgeColor(c);
    return c;
}

bool TColorPageControl::laidOut() const
{
    const auto *stack = findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (!stack)
        return false;
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    const auto standsAt = [&](const QWidget *w, QStyle::SubElement element) {
        return !w || w->geometry() == style()->subElementRect(element, &option, this);
    };
    return standsAt(m_bar, QStyle::SE_TabWidgetTabBar) && standsAt(stack, QStyle::SE_TabWidgetTabContents) &&
           standsAt(cornerWidget(Qt::TopLeftCorner), QStyle::SE_TabWidgetLeftCorner) &&
           standsAt(cornerWidget(Qt::TopRightCorner), QStyle::SE_TabWidgetRightCorner);
}

bool TColorPageControl::event(QEvent *event)
{
    // A change of size inside a page reaches the page control as a layout
    // request, one level of the page per pass of the event loop, and the
    // tab widget answers each by painting itself and its tabs again: five
    // or six times over for a page switch. When the tabs and the sheets
    // stand where they stand, only the size asked of the window may change.
    if (event->type() == QEvent::LayoutRequest && isVisible() && laidOut()) {
        updateGeometry();
        return QWidget::event(event);
    }
    return QTabWidget::event(event);
}

void TColorPageControl::paintEvent(QPaintEvent *event)
{
    QTabWidget::paintEvent(event);
    if (currentIndex() < 0)
        return;
    const QColor c = sheetEdgeColorNow();
    const int b = m_bar->geometry().top() + m_bar->tabRect(currentIndex()).bottom() + 1;
    const int s = tabStyle() == tsTabs ? 2 : 0;
    const int w = width(), h = height();
    QPainter p(this);
    p.setBrush(Qt::NoBrush);
    p.setPen(c);
    // Frames in the classic sense: right and bottom edges excluded.
    p.drawRect(QRect(QPoint(2, b + 5 - s), QPoint(w - 3, h - 3)));
    p.drawRect(QRect(QPoint(3, b + 4 - s), QPoint(w - 4, h - 4)));
    if (tabStyle() == tsButtons) {
        const QRect in(QPoint(4, b + 5 - s), QPoint(w - 5, h - 5));
        p.setPen(ColorValue::system(ColorValue::System::BtnHighlight));
        p.drawLine(in.topLeft(), in.topRight());
        p.drawLine(in.topLeft(), in.bottomLeft());
        p.setPen(ColorValue::system(ColorValue::System::BtnShadow));
        p.drawLine(in.bottomLeft(), in.bottomRight());
        p.drawLine(in.topRight(), in.bottomRight());
    }
}

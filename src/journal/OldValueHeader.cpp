/*
 * Paints a strip of sections laid edge to edge from x = 0, each with a raised bevel and its text
 * elided to its width. It reports presses on clickable sections through onSectionPressed.
 * Positions are never stored: sectionAt, sectionLeft and paintEvent all add up the widths in list
 * order, so they always agree. A press draws its section sunken until the next release. Identities
 * from addSection keep counting across clear(), so an identity handed out before a clear never
 * matches a later section.
 */
#include "journal/OldValueHeader.h"

#include <QMouseEvent>
#include <QPainter>

TOldValueHeader::TOldValueHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HdCtrOldValue"));
    setToolTip(QStringLiteral("クリックすると、この値を明細に書きこみます。"));
    // Three pixels above and below the font's height.
    setFixedHeight(fontMetrics().height() + 6);
}

QSize TOldValueHeader::sizeHint() const
{
    return QSize(200, height());
}

void TOldValueHeader::clear()
{
    m_sections.clear();
    m_pressed = -1;
    update();
}

int TOldValueHeader::addSection(int width, const QString &text, Qt::Alignment alignment, bool clickable)
{
    Section s;
    // m_nextId is never reset, so no identity is given twice.
    s.id = m_nextId++;
    s.width = width;
    s.text = text;
    s.alignment = alignment;
    s.clickable = clickable;
    m_sections << s;
    update();
    return s.id;
}

int TOldValueHeader::indexOfId(int id) const
{
    for (int i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].id == id)
            return i;
    return -1;
}

void TOldValueHeader::setSectionText(int index, const QString &text)
{
    // An index out of range is ignored, and the same text again causes no repaint.
    if (index < 0 || index >= m_sections.size() || m_sections[index].text == text)
        return;
    m_sections[index].text = text;
    update();
}

int TOldValueHeader::sectionAt(int x) const
{
    int left = 0;
    for (int i = 0; i < m_sections.size(); ++i) {
        // The left edge is inclusive and the right edge exclusive: with widths 20 and 80, x = 20
        // is section 1 and x = 100 gives -1.
        if (x >= left && x < left + m_sections[i].width)
            return i;
        left += m_sections[i].width;
    }
    return -1;
}

int TOldValueHeader::sectionLeft(int index) const
{
    int left = 0;
    // An index at or past count() sums every width, giving the right edge of the last section.
    for (int i = 0; i < index && i < m_sections.size(); ++i)
        left += m_sections[i].width;
    return left;
}

void TOldValueHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF1, 0xF0, 0xEB));
    int left = 0;
    for (int i = 0; i < m_sections.size(); ++i) {
        const Section &s = m_sections[i];
        const QRect r(left, 0, s.width, height());
        left += s.width;
        // Sunken swaps the light and shadow pens, so the bevel looks pressed in.
        const bool sunken = i == m_pressed;
        const QColor light(Qt::white), shadow(0xA0, 0xA0, 0xA0);
        p.setPen(sunken ? shadow : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(sunken ? light : shadow);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        if (s.text.isEmpty())
            continue;
        p.setPen(palette().color(QPalette::WindowText));
        const QRect textRect = r.adjusted(2, 0, -2, 0);
        // Vertical centring is added to the section's alignment, and the text is inset 2 pixels on
        // each side before eliding.
        p.drawText(textRect, int(s.alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
                   fontMetrics().elidedText(s.text, Qt::ElideRight, textRect.width()));
    }
}

void TOldValueHeader::mousePressEvent(QMouseEvent *event)
{
    const int index = sectionAt(event->position().toPoint().x());
    // A press outside every section, or on one that is not clickable, neither sinks it nor calls
    // the handler.
    if (index < 0 || !m_sections[index].clickable)
        return;
    m_pressed = index;
    update();
    if (onSectionPressed)
        onSectionPressed(index, event->button(), event->position().toPoint());
}

void TOldValueHeader::mouseReleaseEvent(QMouseEvent *)
{
    // Every release clears the sunken section, even one after an ignored press.
    m_pressed = -1;
    update();
}

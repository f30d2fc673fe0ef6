/*
 * Draws the label's text cut at the right with an ellipsis when the contents width is too narrow,
 * and lets layouts shrink the label below its whole text.
 */
#include "controls/ElidedLabel.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>

using namespace Qt::StringLiterals;

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent)
{
}

QString TElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize TElidedLabel::minimumSizeHint() const
{
    // Room for a character and the ellipsis.
    const QSize full = QLabel::minimumSizeHint();
    const int least = fontMetrics().horizontalAdvance(u"あ…"_s) + contentsMargins().left() + contentsMargins().right();
    // Never wider than the plain label would ask; the height stays the label's.
    return {std::min(full.width(), least), full.height()};
}

void TElidedLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    // Text that fits is drawn by QLabel as usual.
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    style()->drawItemText(&p, contentsRect(), int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

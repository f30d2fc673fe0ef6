#include "passbook/KouzaTotalsBar.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>

#include "controls/BevelLabel.h"

using namespace Qt::StringLiterals;

TKouzaTotalsBar::TKouzaTotalsBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TBevelLabel *TKouzaTotalsBar::addFigure(QLabel *caption)
{
    caption->setParent(this);
    auto *box = new TBevelLabel(this);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setOffsetWidth(FigureIndent);
    m_pairs.append({caption, box});
    updateGeometry();
    place();
    return box;
}

int TKouzaTotalsBar::captionWidth() const
{
    int widest = 0;
    for (const Pair &p : m_pairs)
        widest = std::max(widest, p.caption->sizeHint().width());
    return widest;
}

int TKouzaTotalsBar::boxWidth() const
{
    // An empty bar keeps the room of a common figure, so that opening a
    // register does not make the bar jump.
    const QFontMetrics fm(font());
    int widest = fm.horizontalAdvance(u"-99,999,999"_s);
    for (const Pair &p : m_pairs)
        widest = std::max(widest, p.box->fontMetrics().horizontalAdvance(p.box->text()));
    const int frame = m_pairs.isEmpty() ? 2 : m_pairs.first().box->bevelWidth() * 2;
    return widest + frame + 2 * FigureIndent;
}

int TKouzaTotalsBar::rowHeight() const
{
    int height = fontMetrics().height() + 4;
    for (const Pair &p : m_pairs)
        height = std::max(height, p.caption->sizeHint().height());
    return height;
}

int TKouzaTotalsBar::pairsPerRow(int width) const
{
    const int count = int(m_pairs.size());
    if (count == 0)
        return 1;
    const int fit = std::max(1, (width + PairGap) / (pairWidth() + PairGap));
    // As few rows as the width allows, the pairs spread evenly over them
    // (three and two rather than four and one).
    const int rows = (count + std::min(count, fit) - 1) / std::min(count, fit);
    return (count + rows - 1) / rows;
}

int TKouzaTotalsBar::heightAt(int width) const
{
    const int perRow = pairsPerRow(width);
    const int rows = std::max(1, (int(m_pairs.size()) + perRow - 1) / perRow);
    return 2 * Margin + rows * rowHeight() + (rows - 1) * RowGap;
}

QSize TKouzaTotalsBar::sizeHint() const
{
    const int count = std::max(1, int(m_pairs.size()));
    return {count * pairWidth() + (count - 1) * PairGap, heightAt(width())};
}

QSize TKouzaTotalsBar::minimumSizeHint() const
{
    return {pairWidth(), heightAt(width())};
}

bool TKouzaTotalsBar::event(QEvent *event)
{
    // A caption or figure that changed its text asks its parent to lay it
    // out again; a new font changes every width.
    switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        updateGeometry();
        place();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TKouzaTotalsBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void TKouzaTotalsBar::place()
{
    if (m_pairs.isEmpty())
        return;
    const int perRow = pairsPerRow(width());
    const int rows = (int(m_pairs.size()) + perRow - 1) / perRow;
    const int cell = std::max(pairWidth(), (width() - (perRow - 1) * PairGap) / perRow);
    const int caption = captionWidth();
    const int rowH = rowHeight();
    for (int i = 0; i < m_pairs.size(); ++i) {
        const int x = (i % perRow) * (cell + PairGap);
        const int y = Margin + (i / perRow) * (rowH + RowGap);
        m_pairs[i].caption->setGeometry(x, y, caption, rowH);
        m_pairs[i].box->setGeometry(x + caption + CaptionGap, y, cell - caption - CaptionGap, rowH);
    }
    if (rows != m_rows) {
        // The height follows the rows; the layout above asks sizeHint again.
        m_rows = rows;
        updateGeometry();
    }
}

#include "diary/MemoHitList.h"

#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QPainter>
#include <QTextLayout>

using namespace Qt::StringLiterals;

TMemoHitModel::TMemoHitModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TMemoHitModel::setHits(const QList<TMemoHit> &hits)
{
    beginResetModel();
    m_hits = hits;
    endResetModel();
}

int TMemoHitModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_hits.size()); }

int TMemoHitModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QString TMemoHitModel::dateText(const QDate &date)
{
    static const QLocale japanese(QLocale::Japanese);
    return date.toString(u"yy.MM.dd "_s) + japanese.dayName(date.dayOfWeek(), QLocale::ShortFormat);
}

QString TMemoHitModel::lineText(const QString &preview)
{
    return QString(preview).replace(u'\n', u' ').remove(u'\r');
}

QVariant TMemoHitModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_hits.size())
        return {};
    const TMemoHit &hit = m_hits.at(index.row());
    if (index.column() == 0) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return dateText(hit.RECDATE);
        if (role == Qt::ForegroundRole) {
            // Sundays red, Saturdays blue, as on the diary page.
            if (hit.RECDATE.dayOfWeek() == 7)
                return QBrush(Qt::red);
            if (hit.RECDATE.dayOfWeek() == 6)
                return QBrush(Qt::blue);
        }
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return lineText(hit.MEMOString);
    return {};
}

QVariant TMemoHitModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0)
        return {};
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section < 2)
            return section == 0 ? u"日付"_s : u"内容"_s;
        return {};
    }
    // Row numbers, set to the left as in any item table.
    if (role == Qt::DisplayRole)
        return section + 1;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TMemoHitModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void TMemoHitDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool plain = !(opt.features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator
                                         | QStyleOptionViewItem::HasDecoration))
                       && !(opt.state & QStyle::State_Editing) && !opt.text.isEmpty();
    if (!plain) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    QTextLayout layout(opt.text, opt.font);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(textRect.width());
    line.setPosition(QPointF(0, 0));
    const bool fits = line.isValid() && line.textLength() == opt.text.size() && !layout.createLine().isValid()
                      && line.naturalTextWidth() <= textRect.width();
    layout.endLayout();
    if (!fits) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell without its text (background, selection, focus), then the text
    // where the style puts it, in the pen the style picks.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
    const QSize size(textRect.width(), int(line.height()));
    const QRect placed = QStyle::alignedRect(opt.direction, opt.displayAlignment & Qt::AlignVertical_Mask, size,
                                             textRect);
    layout.draw(painter, QPointF(textRect.x(), placed.y()));
    painter->restore();
}

TMemoHitList::TMemoHitList(QWidget *parent)
    : QTableView(parent)
    , m_model(new TMemoHitModel(this))
{
    setModel(m_model);
    setItemDelegate(new TMemoHitDelegate(this));
}

void TMemoHitList::setHits(const QList<TMemoHit> &hits)
{
    m_model->setHits(hits);
    // The text column narrows when the scroll bar appears. The whole list is
    // drawn anew after the reset anyway, so the column's resize must not ask
    // for a further full drawing of it once this one is done.
    const QSignalBlocker quiet(horizontalHeader());
    executeDelayedItemsLayout();
    // The first pass sets the scroll bar's range; the second shows or hides
    // the bar for it and gives the rows the width that leaves.
    updateGeometries();
}

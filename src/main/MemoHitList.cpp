/*
 * A read-only table model and view for memo hits. Column 0 shows each hit's date as two-digit
 * year, month and day plus the short Japanese day name, with Sundays and Saturdays coloured.
 * Column 1 shows the memo text flattened to one line. setHits replaces the whole list, and
 * TMemoHitList creates and sets its own model.
 */
#include "main/MemoHitList.h"

#include <QBrush>

using namespace Qt::StringLiterals;

TMemoHitModel::TMemoHitModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TMemoHitModel::setHits(const QList<TMemoHit> &hits)
{
    // The reset brackets the swap so attached views drop indexes into the old list before it
    // changes, then re-read every row.
    beginResetModel();
    m_hits = hits;
    endResetModel();
}

int TMemoHitModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_hits.size()); }

int TMemoHitModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QString TMemoHitModel::dateText(const QDate &date)
{
    static const QLocale japanese(QLocale::Japanese);
    // The locale is built once; a Sunday gives the yy.MM.dd text, a space, then the short Sunday
    // name.
    return date.toString(u"yy.MM.dd "_s) + japanese.dayName(date.dayOfWeek(), QLocale::ShortFormat);
}

QString TMemoHitModel::lineText(const QString &preview)
{
    // CR is removed and LF turned into a space, so a CRLF break becomes exactly one space.
    return QString(preview).replace(u'\n', u' ').remove(u'\r');
}

QVariant TMemoHitModel::data(const QModelIndex &index, int role) const
{
    // The row check keeps an index left over from a longer list from reading past the end.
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
    // Every column other than 0 shows the memo text.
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
    // No edit flag, so cells can be selected but never edited.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

TMemoHitList::TMemoHitList(QWidget *parent)
    : QTableView(parent)
    , m_model(new TMemoHitModel(this))
{
    setModel(m_model);
}

#include "imexport/ImportRowsModel.h"

#include <QBrush>
#include <QColor>

TImportRowsModel::TImportRowsModel(TImportRun &run, QObject *parent) : QAbstractTableModel(parent), m_run(run) {}

void TImportRowsModel::Show(const TImportRows *rows, const QList<int> &fields, bool converted)
{
    beginResetModel();
    m_rows = rows;
    m_fields = fields;
    m_converted = converted;
    m_fileRow = -1;
    endResetModel();
}

int TImportRowsModel::RowOfImportNo(int importNo) const
{
    if (!m_rows)
        return -1;
    for (int i = 0; i < m_rows->size(); ++i)
        if (m_rows->entry(i, fImportNo) == importNo)
            return i;
    return -1;
}

int TImportRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rows ? 0 : int(m_rows->size());
}

int TImportRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TImportRowsModel::data(const QModelIndex &index, int role) const
{
    if (!m_rows || !index.isValid() || index.row() >= m_rows->size())
        return {};
    const TImportRow row = m_rows->at(index.row());
    const int field = m_fields.at(index.column());
    if (role == Qt::DisplayRole) {
        // A row refused while reading has no values from where it failed on:
        // the grid shows what the file has there, so the user sees the fault.
        if (!m_converted && !row.good() && row[field].isNull() && field != fSucsses) {
            if (m_fileRow != index.row()) {
                m_fileFields = m_run.FileFields(row[fImportNo].toInt());
                m_fileRow = index.row();
            }
            return m_fileFields.value(m_run.ColumnOf(field));
        }
        return m_run.DisplayText(row, field, m_converted);
    }
    if (role == Qt::ToolTipRole) {
        // Where the grid shows another name than the file's (a name cut to
        // the book's length, a name matched to the book's), the file's one.
        if (const auto cut = m_run.CutNameIn(row, field))
            return QStringLiteral("%1 文字あるため、保存すると「%2」として登録します。")
                .arg(NameLength(cut->second))
                .arg(CutName(cut->first, cut->second));
        const QString from = m_run.FileNameBehind(row, field);
        return from.isEmpty() ? QVariant() : QVariant(QStringLiteral("ファイルの名称：") + from);
    }
    // A refused row, and a name the save would cut, in red.
    if (role == Qt::ForegroundRole && (!row.good() || m_run.CutNameIn(row, field)))
        return QBrush(QColor(Qt::red));
    if (role == Qt::TextAlignmentRole && (field == fKINGAKU || field == fKariGaku || field == fKasiGaku ||
                                          field == fImportNo || field == fQUANTITY))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return ImportFieldCaption(m_fields.value(section));
    return section + 1;
}

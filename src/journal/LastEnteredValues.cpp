/*
 * Remembers the last value and display text written to each field of a grid's data set and shows
 * them in a header laid over the grid's visible columns. Bind ties the grid's resize and
 * sideways-scroll signals to Relayout, then ResetValues and RebuildSections start from empty
 * records and fresh sections. FieldChanged updates the records and redisplays them. ApplyValue
 * goes the other way: from a clicked section, through m_entries, to a column, a field and its
 * record, written into the current row. m_entries runs parallel to the header's sections, with
 * entry 0 the indicator section whose column is -1.
 */
#include "journal/LastEnteredValues.h"

#include <QHeaderView>
#include <QScrollBar>

#include "controls/MyDBGrid.h"
#include "engine/MeisaiDefaults.h"
#include "journal/OldValueHeader.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "platform/system/Exception.h"

void TLastEnteredValues::Bind(TOldValueHeader *header, TMyDBGrid *grid)
{
    // Signals are connected only when the grid differs from the bound one, so binding the same
    // grid again does not connect Relayout a second time.
    const bool first = m_grid != grid;
    m_header = header;
    m_grid = grid;
    if (first && grid) {
        // The sections follow the grid's column widths and sideways scrolling.
        QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, m_context.get(), [this] { Relayout(); });
        QObject::connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, m_context.get(), [this] { Relayout(); });
        QObject::connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, m_context.get(), [this] { Relayout(); });
    }
    ResetValues();
    RebuildSections();
}

void TLastEnteredValues::ResetValues()
{
    m_recs.clear();
    if (!bound())
        return;
    // Records follow every column, hidden ones included, so a column shown later already has one.
    for (const TMyDBGridColumn &c : m_grid->columns())
        m_recs << TLastEnteredValue{c.fieldName, QVariant(), QString()};
}

void TLastEnteredValues::Relayout()
{
    if (bound())
        RebuildSections();
}

void TLastEnteredValues::RebuildSections()
{
    if (!bound())
        return;
    m_header->clear();
    m_entries.clear();
    // Over the indicator and the frame: up to where the cells begin.
    m_header->addSection(std::max(1, m_grid->viewport()->geometry().left()), QString(), Qt::AlignLeft, false);
    m_entries << Entry{-1, -1};
    const QList<TMyDBGridColumn> cols = m_grid->columns();
    const int left = std::max(0, m_grid->leftCol());
    // Columns left of leftCol are scrolled out and get no section, so a section index is not a
    // column index; Entry keeps the pair.
    for (int i = left; i < cols.size(); ++i) {
        if (!cols[i].visible || m_grid->isColumnHidden(i))
            continue;
        Qt::Alignment align = Qt::AlignLeft;
        if (Field *f = m_grid->columnField(i);
            f && (f->dataType() == FieldType::Currency || f->dataType() == FieldType::Float))
            align = Qt::AlignRight;
        // The first column shown may be cut at the left edge: its section is what is visible of it.
        int width = m_grid->columnWidth(i);
        if (i == left)
            width = m_grid->horizontalHeader()->sectionViewportPosition(i) + width;
        const int id = m_header->addSection(std::max(1, width), QString(), align, true);
        m_entries << Entry{id, i};
    }
    ShowRemembered();
}

void TLastEnteredValues::ShowRemembered()
{
    if (!bound())
        return;
    const QList<TMyDBGridColumn> cols = m_grid->columns();
    for (int i = 1; i < m_entries.size(); ++i) {
        const int column = m_entries[i].column;
        QString text;
        // Names match case-insensitively; if several records match, the last one's text is shown.
        if (column >= 0 && column < cols.size())
            for (const TLastEnteredValue &r : std::as_const(m_recs))
                if (r.FieldName.compare(cols[column].fieldName, Qt::CaseInsensitive) == 0)
                    text = r.Text;
        // Entries hold section ids; indexOfId turns each into its current position in the header.
        m_header->setSectionText(m_header->indexOfId(m_entries[i].id), text);
    }
}

TLastEnteredValue &TLastEnteredValues::FindRec(const QString &fieldName)
{
    for (TLastEnteredValue &r : m_recs)
        if (r.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return r;
    throw Exception(QStringLiteral("No Data"));
}

void TLastEnteredValues::FieldChanged(Field &field)
{
    if (!bound())
        return;
    if (Suspended)
        return;
    // Every record with the field's name is updated, not only the first.
    for (TLastEnteredValue &r : m_recs)
        if (r.FieldName.compare(field.fieldName(), Qt::CaseInsensitive) == 0) {
            r.Value = field.value();
            r.Text = field.displayText();
        }
    ShowRemembered();
}

int TLastEnteredValues::ColumnOfSection(int sectionIndex) const
{
    // Section 0 is the indicator and has no column.
    if (sectionIndex <= 0 || sectionIndex >= m_entries.size())
        return -1;
    return m_entries[sectionIndex].column;
}

int TLastEnteredValues::ColumnIdOfSection(int sectionIndex) const
{
    if (sectionIndex <= 0 || sectionIndex >= m_entries.size())
        return -1;
    return m_entries[sectionIndex].id;
}

QString TLastEnteredValues::FieldOfSection(int sectionIndex) const
{
    const int column = ColumnOfSection(sectionIndex);
    if (!bound() || column < 0 || column >= m_grid->columns().size())
        return QString();
    return m_grid->columns().at(column).fieldName;
}

bool TLastEnteredValues::ApplyValue(int sectionIndex)
{
    const QString name = FieldOfSection(sectionIndex);
    if (name.isEmpty())
        return false;
    // FindRec throws rather than returning false when no record has this name.
    const TLastEnteredValue &rec = FindRec(name);
    DataSet *ds = m_grid->dataSet();
    if (!ds || !ds->isActive())
        return false;
    Field *field = ds->findField(name);
    if (!field)
        return false;
    // The row is put in edit state before writing and is left there.
    ds->edit();
    // String fields get text, a null value becoming an empty string; other types get the
    // remembered variant as it is, null included.
    if (field->dataType() == FieldType::String)
        field->setText(rec.Value.isNull() ? QString() : rec.Value.toString());
    else
        field->setValue(rec.Value);
    // These two fields additionally go through SetAiteSelfCode with the remembered value.
    if (name == QLatin1String("AiteCode") || name == QLatin1String("SelfCode"))
        SetAiteSelfCode(*field, rec.Value);
    return true;
}

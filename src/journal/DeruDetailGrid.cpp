/*
 * Runs the journal's grid of detail lines: it builds the grid view in the given panel, lays out
 * its columns from a list of button records, paints each cell, and turns keys into moves of the
 * cursor and of the book's line data set. Each action first fetches that data set through lines(),
 * which may be null or inactive, and then does nothing. Moves to a following line end in
 * GoToNextLine, which steps to the next record or appends a line; a locked day in table mode is
 * refused with a message. EnterKey, TabKey, StartLineAt, InsertLine and KeyDown all reach it. The
 * static LastImeOpen is shared by every instance, so the input method's state carries from one
 * grid to another.
 */
#include "journal/DeruDetailGrid.h"

#include <QKeyEvent>
#include <QPainter>

#include "engine/BookCodes.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/DatModEvents.h"
#include "engine/HimokuCache.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Vocabulary.h"
#include "journal/DeruLook.h"
#include "journal/MeisaiGrid.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"

using namespace DeruLook;

namespace {

// Amounts and quantities are typed in plain digits whatever the user had on.
bool isNumberColumn(const QString &field)
{
    return isMoneyField(field) || field == u"QUANTITY";
}

} // namespace

// False until RememberIme first records the user's state on a text column.
bool TDeruDetailGrid::LastImeOpen = false;

// The object is a child of the panel, so it is destroyed with it; the view it makes is also a
// child of the panel.
TDeruDetailGrid::TDeruDetailGrid(const TBook &book, QWidget *panel)
    : QObject(panel)
    , m_book(book)
{
    m_view = new TMeisaiGrid(panel);
    m_view->setObjectName(QStringLiteral("MyDbGridMeisai"));
    m_view->setOptions(DBGridOption::dgEditing | DBGridOption::dgTitles | DBGridOption::dgIndicator |
                       DBGridOption::dgColumnResize | DBGridOption::dgColLines | DBGridOption::dgRowLines |
                       DBGridOption::dgConfirmDelete | DBGridOption::dgMultiSelect);
    m_view->setImeAuto(false);
    m_view->setFixedColor(kGridFixedColor);
    // Default drawing is off; DrawCell below sets the brush and pen for each cell and draws its
    // text.
    m_view->setDefaultDrawing(false);
    QPalette p = m_view->palette();
    p.setColor(QPalette::Base, kGridColor);
    m_view->setPalette(p);
}

TMeisaiClientDataSet *TDeruDetailGrid::lines() const
{
    // The book object makes its journal data sets with their rules.
    return m_book.data ? m_book.data->MeisaiClt : nullptr;
}

// ---- columns -------------------------------------------------------------------------

void TDeruDetailGrid::ApplyColumns(const QList<TToolBtnRec> &list, const QString &settingsSection)
{
    // Records with no ViewField, or with SlipField set, make no column; a column without an
    // EditField is read-only and gets the read-only colour.
    QList<TMyDBGridColumn> columns;
    TMeisaiClientDataSet *m = lines();
    const QFontMetrics fm(m_view->font());
    // An empty settings section means the computed default width is used and the settings are
    // never consulted.
    auto widthFor = [&](const QString &field, int def) {
        if (settingsSection.isEmpty())
            return def;
        return m_book.reg->ReadOrWriteInteger(settingsSection, QStringLiteral("Meisai") + field, def);
    };
    // Only the first column actually built has a bold title, so skipped records do not count.
    bool first = true;
    for (const TToolBtnRec &rec : list) {
        if (rec.ViewField.isEmpty() || rec.SlipField)
            continue;
        TMyDBGridColumn c;
        c.fieldName = rec.ViewField;
        c.caption = rec.Caption;
        c.readOnly = rec.EditField.isEmpty();
        c.color = c.readOnly ? kReadOnlyColumnColor : QColor(Qt::white);
        c.alignment = isMoneyField(rec.ViewField) ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter);
        c.titleAlignment = Qt::AlignLeft;
        c.titleBold = first;
        // In code input only number columns are forced closed; the rest keep whatever input state
        // the user has.
        if (CodeInput) {
            c.ime = isNumberColumn(rec.ViewField) ? ColumnIme::Closed : ColumnIme::Keep;
        } else {
            // Names, and the columns that take a code by its name, get Japanese input.
            // The columns are built before the lines are read, when the data set
            // may have no fields yet: its text columns are known by name.
            static const QStringList byName{QStringLiteral("KARICODE"),   QStringLiteral("KASICODE"),
                                            QStringLiteral("AiteCode"),   QStringLiteral("SelfCode"),
                                            QStringLiteral("ZEIATUKAI"),  QStringLiteral("RESERVED"),
                                            QStringLiteral("HinmeiName"), QStringLiteral("ShopName"),
                                            QStringLiteral("PersonName")};
            Field *f = m ? m->findField(rec.ViewField) : nullptr;
            const bool text = f && (f->dataType() == FieldType::String || f->dataType() == FieldType::Memo);
            c.ime = text || byName.contains(rec.ViewField) ? ColumnIme::Open : ColumnIme::Closed;
        }
        // Default width from sample text plus 10 pixels: a money column fits 12,345,678,
        // HinmeiName eight wide characters, any other column six.
        const int def = isMoneyField(rec.ViewField)       ? fm.horizontalAdvance(QStringLiteral("12,345,678")) + 10
                        : rec.ViewField == u"HinmeiName" ? fm.horizontalAdvance(QStringLiteral("品名品名品名品名")) + 10
                                                          : fm.horizontalAdvance(QStringLiteral("店名店名店名")) + 10;
        c.width = widthFor(rec.ViewField, def);
        columns << c;
        first = false;
        // The quantity column goes directly after HinmeiName. With the records A, HinmeiName, B
        // and UseQuantity on, the columns are A, HinmeiName, QUANTITY, B.
        if (UseQuantity && rec.ViewField == u"HinmeiName") {
            TMyDBGridColumn q;
            q.fieldName = QStringLiteral("QUANTITY");
            Field *f = m ? m->findField(QStringLiteral("QUANTITY")) : nullptr;
            // A field without a label of its own answers its name, which is no title.
            q.caption = f && f->displayLabel() != f->fieldName() ? f->displayLabel() : QStringLiteral("数量");
            q.color = Qt::white;
            q.alignment = Qt::AlignRight | Qt::AlignVCenter;
            q.width = widthFor(q.fieldName, fm.horizontalAdvance(QStringLiteral("12345")) + 10);
            q.ime = ColumnIme::Closed;
            columns << q;
        }
    }
    // Counts every built column, quantity included; EnterKey, TabKey and the column moves use it
    // as their right-hand bound.
    m_usedColumns = int(columns.size());
    m_view->setColumns(columns);
}

// Number columns are skipped, so their forced closed state never overwrites the choice the user
// made on a text column.
void TDeruDetailGrid::RememberIme()
{
    const QString field = m_view->column(m_view->currentIndex().column()).fieldName;
    if (!isNumberColumn(field))
        LastImeOpen = m_view->inputMethodOpen();
}

// Reapplies the state remembered by RememberIme, again only on a column that is not a number
// column.
void TDeruDetailGrid::RestoreIme()
{
    const QString field = m_view->column(m_view->currentIndex().column()).fieldName;
    if (!isNumberColumn(field))
        m_view->setInputMethodOpen(LastImeOpen);
}

// ---- the lines' guard and paint -------------------------------------------------------

bool TDeruDetailGrid::RowReadOnly(int row) const
{
    // Rows are counted from 0 and recNo from 1, hence row + 1. With no active data set every row
    // counts as read-only.
    TMeisaiClientDataSet *m = lines();
    if (!m || !m->isActive())
        return true;
    // An empty set, a row past the end, or the row being edited is judged by the current record's
    // lock.
    if (m->isEmpty() || row >= m->recordCount() || (m->isEditing() && row + 1 == m->recNo()))
        return m->IsLockedRecord();
    QVector<QVariant> values;
    // If the row cannot be fetched, the answer falls back to the current record.
    if (!m->fetchRecord(row + 1, values))
        return m->IsReadOnlyRecord();
    // The record's rules are asked under a RecordScope over the fetched values, not over the
    // current record.
    DataSet::RecordScope scope(*m, &values);
    return m->IsReadOnlyRecord();
}

void TDeruDetailGrid::DrawCell(QPainter &painter, const QRect &rect, int dataCol, int column, GridDrawState state)
{
    TMeisaiClientDataSet *m = lines();
    if (!m || !m->isActive())
        return;
    const TMyDBGridColumn col = m_view->column(column);
    const bool locked = m->IsLockedRecord();
    const bool foreign = m->IsForeignRecord();
    // Brush in order of precedence: the focused or unfocused selection, a multi-selected row, then
    // another slip's or a locked day's colour on editable columns only, then the column's own
    // colour.
    QColor brush;
    if (state.testFlag(GridDrawFlag::Selected))
        brush = m_view->hasFocus() ? kHotSelColor : kSelColor;
    else if (m_view->isRowSelected(m_view->paintRow()))
        brush = kMultiSelColor;
    else if (!col.readOnly && foreign)
        brush = kForeignLineColor;
    else if (!col.readOnly && locked)
        brush = kLockedLineColor;
    else
        brush = col.color.isValid() ? col.color : QColor(Qt::white);
    // Text is navy on a locked record. A true RESERVED field greys the whole row ahead of the date
    // and sign colours.
    QColor pen = locked ? kNavy : m_view->palette().color(QPalette::Text);
    Field *f = m_view->columnField(column);
    Field *reserved = m->findField(QStringLiteral("RESERVED"));
    if (reserved && !reserved->isNull() && reserved->asBoolean()) {
        pen = kGrey;
    } else if (f && f->dataType() == FieldType::Date && !f->isNull()) {
        const QDate d = f->asDate();
        if (d.dayOfWeek() == Qt::Sunday || IsHoliday(*m_book.caches, d))
            pen = kRed;
        else if (d.dayOfWeek() == Qt::Saturday)
            pen = kBlue;
    } else if (f && (f->dataType() == FieldType::Currency || f->dataType() == FieldType::Float) && !f->isNull() &&
               f->asFloat() < 0) {
        pen = kRed;
    }
    painter.setBrush(brush);
    painter.setPen(pen);
    m_view->drawColumnCellText(painter, rect, dataCol, column, state, 55);
    // The first column gets a black line along its left edge.
    if (column == 0) {
        painter.setPen(Qt::black);
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    }
}

// ---- moves of the cursor ----------------------------------------------------------------

void TDeruDetailGrid::GoToNextLine()
{
    TMeisaiClientDataSet *m = lines();
    if (!m || !m->isActive())
        return;
    // The column is kept across the move; an invalid index gives column 0.
    const int column = qMax(0, m_view->currentIndex().column());
    // A pending insert is posted first, so recNo and recordCount count it.
    if (m->state() == DataSetState::Insert)
        m->checkBrowseMode();
    if (!m->isEmpty() && m->recNo() < m->recordCount()) {
        m->next();
    } else {
        // The lines of a locked day can be gone through, but nothing is added to it.
        if (m->DataStyle() == TInputMode::Table && m->IsLockedRecord()) {
            RefuseLockedEntry();
            return;
        }
        m_view->setReadOnly(false);
        m_view->clearSelection();
        AppendMeisaiLine(m_book.data, *m);
    }
    // recNo is 1-based: recNo 3 gives row 2, and an insert with recNo below 1 still lands on row 0
    // or later.
    const int row = qMax(0, m->recNo() - 1 + (m->state() == DataSetState::Insert && m->recNo() < 1 ? 1 : 0));
    // With AppendLeft and without YokoMove, a newly appended line starts at column 0.
    const int targetCol = AppendLeft && !YokoMove && m->state() == DataSetState::Insert ? 0 : column;
    // While inserting, the cursor goes to the model's last row, where the appended line is shown.
    const QModelIndex index = m_view->dataModel()->index(
        m->state() == DataSetState::Insert ? m_view->dataModel()->rowCount() - 1 : row, targetCol);
    if (index.isValid())
        m_view->setCurrentIndex(index);
    m_view->setFocus();
}

void TDeruDetailGrid::RefuseLockedEntry() const
{
    MessageDlg(LockedDayMessage(m_book.values->CurLockDate), MsgDlgType::Information, mbOK);
}

void TDeruDetailGrid::StartLineAt(int column)
{
    TMeisaiClientDataSet *m = lines();
    if (!m || !m->isActive())
        return;
    // If the last line is already being inserted, only the column changes; otherwise the set is
    // posted, moved to its last record, and GoToNextLine appends a line.
    const bool makingLast = m->state() == DataSetState::Insert && m->recNo() >= m->recordCount();
    if (!makingLast) {
        m->checkBrowseMode();
        if (!m->isEmpty())
            m->last();
        GoToNextLine();
        if (m->state() != DataSetState::Insert)
            return; // nothing may be added here (a locked day said so)
    }
    const QModelIndex index = m_view->dataModel()->index(m_view->dataModel()->rowCount() - 1, column);
    if (index.isValid())
        m_view->setCurrentIndex(index);
    m_view->setFocus();
}

void TDeruDetailGrid::EnterKey()
{
    TMeisaiClientDataSet *m = lines();
    if (!m || !m->isActive())
        return;
    // Without YokoMove, Enter moves down a line in the same column.
    if (!YokoMove) {
        GoToNextLine();
        return;
    }
    m->checkBrowseMode();
    const QModelIndex cur = m_view->currentIndex();
    // With four used columns, Enter on column 3 wraps to column 0 of the next line; on any other
    // column it moves one to the right.
    if (cur.column() >= m_usedColumns - 1) {
        m_view->setCurrentIndex(cur.sibling(cur.row(), 0));
        GoToNextLine();
    } else {
        m_view->setCurrentIndex(cur.sibling(cur.row(), cur.column() + 1));
    }
}

void TDeruDetailGrid::GoToPriorColumn(bool ctrl)
{
    // The open editor is posted first; if it refuses its text, the cursor stays where it is.
    m_view->postEditor();
    if (m_view->editorRefused())
        return;
    const QModelIndex cur = m_view->currentIndex();
    if (!cur.isValid())
        return;
    // Ctrl jumps to column 0; at column 0 without Ctrl the move is ignored.
    const int col = ctrl ? 0 : cur.column() - 1;
    if (col >= 0)
        m_view->setCurrentIndex(cur.sibling(cur.row(), col));
}

void TDeruDetailGrid::GoToNextColumn(bool ctrl)
{
    m_view->postEditor();
    if (m_view->editorRefused())
        return;
    const QModelIndex cur = m_view->currentIndex();
    if (!cur.isValid())
        return;
    const int last = m_usedColumns - 1;
    // Ctrl jumps to the last used column; nothing happens when the cursor is already there or past
    // it.
    const int col = ctrl ? last : cur.column() + 1;
    if (col <= last && col != cur.column())
        m_view->setCurrentIndex(cur.sibling(cur.row(), col));
}

bool TDeruDetailGrid::TabKey(bool forward, bool fromEditor)
{
    TMeisaiClientDataSet *m = lines();
    const QModelIndex cur = m_view->currentIndex();
    // Both roads here come with the editor closed and its text taken.
    if (!m || !m->isActive() || !cur.isValid() || m_view->editorMode())
        return false;
    // Hidden columns are passed over in both directions.
    auto shown = [this](int col) { return col >= 0 && col < m_usedColumns && !m_view->isColumnHidden(col); };
    const int step = forward ? 1 : -1;
    int col = cur.column() + step;
    while (col >= 0 && col < m_usedColumns && !shown(col))
        col += step;
    if (shown(col)) {
        m_view->setCurrentIndex(cur.sibling(cur.row(), col));
    } else if (forward) {
        int first = 0;
        while (first < m_usedColumns - 1 && !shown(first))
            ++first;
        m_view->setCurrentIndex(cur.sibling(cur.row(), first));
        GoToNextLine();
    } else {
        // Going back from the first row returns false, leaving the key to the caller.
        if (cur.row() == 0)
            return false;
        int last = m_usedColumns - 1;
        while (last > 0 && !shown(last))
            --last;
        m_view->setCurrentIndex(m_view->dataModel()->index(cur.row() - 1, last));
    }
    // When the tab came from the editor, editing resumes in the new cell.
    if (fromEditor && m_view->currentIndex().isValid())
        m_view->edit(m_view->currentIndex());
    return true;
}

void TDeruDetailGrid::InsertLine()
{
    TMeisaiClientDataSet *m = lines();
    if (!m || !m->isActive())
        return;
    m_view->postEditor();
    if (m_view->editorRefused())
        return;
    m->checkBrowseMode();
    bool past = false;
    if (!m->isEmpty()) {
        // Guarded lines (another slip's, a locked day's) are passed over:
        // the new line goes before the first that may be changed, or after
        // the last line when none may (a locked day says why not there).
        m->disableControls();
        {
            struct Enable
            {
                TMeisaiClientDataSet *m;
                ~Enable() { m->enableControls(); }
            } enable{m};
            // If every remaining record is read-only, past is set at the last one and GoToNextLine
            // appends a line or reports the locked day.
            while (!m->eof() && m->IsReadOnlyRecord()) {
                if (m->recNo() >= m->recordCount()) {
                    past = true;
                    break;
                }
                m->next();
            }
        }
    }
    if (past || m->isEmpty() || m->eof()) {
        GoToNextLine();
        return;
    }
    m->insert();
    const QModelIndex index =
        m_view->dataModel()->index(qMax(0, m->recNo() - 1), qMax(0, m_view->currentIndex().column()));
    if (index.isValid())
        m_view->setCurrentIndex(index);
    m_view->setFocus();
}

bool TDeruDetailGrid::KeyDown(QKeyEvent *event)
{
    TMeisaiClientDataSet *m = lines();
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Returns true when the key is used here. Enter inside the editor is left to the editor.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_view->editorMode())
            return false;
        // Ctrl+Enter first calls OnOldValueToColumn, then moves as a plain Enter.
        if ((mods & Qt::ControlModifier) && m && m->isActive() && OnOldValueToColumn)
            OnOldValueToColumn();
        if (!m || !m->isActive()) {
            if (m_view->readOnly())
                MessageDlg(QStringLiteral("他のページや入力方法で入力されたデータは\r変更できません。"),
                           MsgDlgType::Information, mbOK);
            return true;
        }
        EnterKey();
        return true;
    }
    // Alt is always consumed, but it toggles the assist only once per press, not on auto-repeat.
    if (key == Qt::Key_Alt) {
        if (!event->isAutoRepeat() && OnToggleAssist)
            OnToggleAssist();
        return true;
    }
    if (key == Qt::Key_Down && !(mods & (Qt::ShiftModifier | Qt::ControlModifier))) {
        if (!m || !m->isActive())
            return false;
        // On the line being inserted at the end, Down is left to the grid's own handling.
        if (m->state() == DataSetState::Insert && m->recNo() >= m->recordCount())
            return false;
        m_view->clearSelection();
        GoToNextLine();
        return true;
    }
    return false;
}

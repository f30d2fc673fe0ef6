/*
 * A detail grid that passes keys, clicks and editor events to optional callbacks before the base
 * grid handles them. The viewport filter attaches itself to each editor as it is created, so Left
 * and Right at an edit's ends reach onEditorArrow. Tab reaches onTab both as a focus move and as
 * an editor's close hint. A click below the last line goes to onClickBelowLines. commitData lets
 * onCompleteText rewrite the typed text first. Each callback is checked before use, so an unset
 * one leaves the base behaviour, and editorRefused keeps a rejected editor from moving on.
 */
#include "journal/MeisaiGrid.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "platform/db/DataSetModel.h"

TMeisaiGrid::TMeisaiGrid(QWidget *parent)
    : TMyDBGrid(parent)
{
    // Editors are made as children of the viewport; their arrow keys are watched.
    viewport()->installEventFilter(this);
}

bool TMeisaiGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Editors appear as viewport children; filtering each one lets its keys be seen before the
    // line edit uses them.
    if (watched == viewport() && event->type() == QEvent::ChildAdded) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
    } else if (event->type() == QEvent::KeyPress && watched != viewport() && onEditorArrow) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *line = qobject_cast<QLineEdit *>(watched);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        // The key leaves the editor when Ctrl is held or the caret is at the end with nothing
        // selected. For "123", Right with the caret at 3 goes to the callback, but with the caret
        // at 1 it stays in the edit. The callback's result decides whether the key is consumed.
        if (line && key->key() == Qt::Key_Left &&
            (ctrl || (line->cursorPosition() == 0 && !line->hasSelectedText())))
            return onEditorArrow(false, ctrl);
        if (line && key->key() == Qt::Key_Right &&
            (ctrl || (line->cursorPosition() == line->text().size() && !line->hasSelectedText())))
            return onEditorArrow(true, ctrl);
    }
    return TMyDBGrid::eventFilter(watched, event);
}

bool TMeisaiGrid::postEditor()
{
    if (!editorMode())
        return false;
    QWidget *editor = inplaceEditor();
    if (!editor)
        return false;
    // A refused text leaves the editor open and returns false.
    emit itemDelegate()->commitData(editor);
    if (editorRefused())
        return false;
    // NoHint closes the editor without moving the current cell.
    emit itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

QWidget *TMeisaiGrid::inplaceEditor() const
{
    if (!editorMode())
        return nullptr;
    const auto children = viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // The first visible direct child counts as the editor, so hidden leftover editors are skipped.
    for (QWidget *w : children)
        if (w->isVisible())
            return w;
    return nullptr;
}

QString TMeisaiGrid::currentCellText() const
{
    QString text;
    if (auto *editor = qobject_cast<QLineEdit *>(inplaceEditor()))
        text = editor->text();
    else if (const QModelIndex cur = currentIndex(); cur.isValid())
        text = cur.data(Qt::DisplayRole).toString();
    return text.trimmed();
}

bool TMeisaiGrid::focusNextPrevChild(bool next)
{
    // Tab reaches a widget as a move of the focus before it is a key: the
    // grid's own cells come first.
    if (onTab && !editorMode() && currentIndex().isValid() && onTab(next, false))
        return true;
    return TMyDBGrid::focusNextPrevChild(next);
}

void TMeisaiGrid::keyPressEvent(QKeyEvent *event)
{
    if (onKeyDown && onKeyDown(event)) {
        event->accept();
        return;
    }
    // Typing into a grid without lines starts the first line.
    if (onTypeIntoEmpty && !event->text().isEmpty() && event->text().at(0).isPrint() && dataSet() &&
        dataSet()->isActive() && dataModel()->rowCount() == 0)
        onTypeIntoEmpty();
    TMyDBGrid::keyPressEvent(event);
}

void TMeisaiGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int column = columnAt(pos.x());
    const int rows = dataModel()->rowCount();
    // bottom is the last row's lower edge; with no rows it is 0, so a click anywhere in a shown
    // column counts.
    const int bottom = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
    if (onClickBelowLines && event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier
        && column >= 0 && !isColumnHidden(column) && pos.y() >= bottom) {
        // A cell being typed is taken first, as any click elsewhere would.
        if (editorMode() && !postEditor())
            return;
        setFocus(Qt::MouseFocusReason);
        onClickBelowLines(column);
        event->accept();
        return;
    }
    TMyDBGrid::mousePressEvent(event);
}

bool TMeisaiGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool wasEditing = editorMode();
    const bool opened = TMyDBGrid::edit(index, trigger, event);
    // Reported only when this key opened no editor, none was open before, and the column is
    // editable but readOnlyRow marks the row.
    if (!opened && trigger == AnyKeyPressed && index.isValid() && onTypingRefused && !wasEditing
        && !column(index.column()).readOnly && readOnlyRow && readOnlyRow(index.row()))
        onTypingRefused(index.row());
    // Fires on any change of editor state, opening or closing.
    if (editorMode() != wasEditing && onEditorOpenOrClose)
        onEditorOpenOrClose();
    return opened;
}

void TMeisaiGrid::commitData(QWidget *editor)
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (onCompleteText && line) {
        // The column comes from the editor's centre, falling back to the current column.
        const QModelIndex at = indexAt(editor->geometry().center());
        const int column = at.isValid() ? at.column() : currentIndex().column();
        const QString completed = onCompleteText(column, line->text());
        if (completed != line->text())
            line->setText(completed);
    }
    TMyDBGrid::commitData(editor);
}

void TMeisaiGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // A refused text keeps its editor open: Enter and Tab do not walk on from it.
    const bool refused = editorRefused();
    // The view's own Tab would wrap from the last line's last cell to the
    // first line, where the next keys overwrite a saved line: the page moves.
    const bool tab = onTab && !refused
                     && (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem);
    // Tab's hint is replaced with NoHint so the view does not move itself; onTab moves instead
    // after the editor closes.
    TMyDBGrid::closeEditor(editor, tab ? QAbstractItemDelegate::NoHint : hint);
    if (onEditorOpenOrClose)
        onEditorOpenOrClose();
    if (tab)
        onTab(hint == QAbstractItemDelegate::EditNextItem, true);
    // Enter arrives as SubmitModelCache and reaches onEditorEnter only for an accepted text.
    if (!refused && hint == QAbstractItemDelegate::SubmitModelCache && onEditorEnter)
        onEditorEnter();
}

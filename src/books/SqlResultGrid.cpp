#include "books/SqlResultGrid.h"

#include <utility>

#include <QLineEdit>
#include <QTimer>

QWidget *TSqlResultGrid::openEditor() const
{
    const QModelIndex current = currentIndex();
    return editorOpen() && current.isValid() ? indexWidget(current) : nullptr;
}

bool TSqlResultGrid::postEditor()
{
    QWidget *editor = openEditor();
    if (!editor)
        return true;
    commitData(editor);
    if (m_refused == editor)
        return false;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void TSqlResultGrid::refuseTyped(const std::function<void()> &tell)
{
    // The message takes the focus from the editor, which would commit the
    // same text again and close the editor.
    const bool was = std::exchange(m_telling, true);
    struct Done
    {
        bool &flag;
        bool was;
        ~Done() { flag = was; }
    } done{m_telling, was};
    if (m_committing)
        m_refused = m_committing;
    tell();
}

bool TSqlResultGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool was = editorOpen();
    const bool opened = QTableView::edit(index, trigger, event);
    if (editorOpen() != was)
        emit editorOpenedOrClosed();
    return opened;
}

void TSqlResultGrid::commitData(QWidget *editor)
{
    if (m_telling)
        return;
    m_refused = nullptr;
    m_committing = editor;
    auto *line = qobject_cast<QLineEdit *>(editor);
    const QString typed = line ? line->text() : QString();
    QTableView::commitData(editor);
    m_committing = nullptr;
    // The refusal puts the line's shown values back, and with them the
    // editor's: the refused text is given back to be corrected.
    if (m_refused == editor && line && line->text() != typed)
        line->setText(typed);
}

void TSqlResultGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (m_telling)
        return;
    if (editor && editor == m_refused) {
        if (hint != QAbstractItemDelegate::RevertModelCache) {
            // Enter, Tab or a click away: the refused text stays in its cell.
            QTimer::singleShot(0, this, [this] { returnToRefused(); });
            return;
        }
        // Escape takes the refused text back.
        m_refused = nullptr;
    }
    QTableView::closeEditor(editor, hint);
    emit editorOpenedOrClosed();
}

void TSqlResultGrid::returnToRefused()
{
    QWidget *editor = m_refused;
    if (!editor || !editorOpen())
        return;
    const QModelIndex index = indexAt(editor->geometry().center());
    if (index.isValid() && index != currentIndex())
        setCurrentIndex(index);
    editor->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
}

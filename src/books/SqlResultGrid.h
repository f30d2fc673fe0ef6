#pragma once

#include <functional>

#include <QPointer>
#include <QTableView>

// The result grid of the SQL page. Its buttons (the navigator's ✔) take no
// focus from a cell being typed, so the page posts the open editor itself;
// a text the page refuses keeps its editor open on the cell, with the text
// and the keyboard, until it is corrected or taken back with Escape.
class TSqlResultGrid : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;
    using QTableView::edit;

    // Whether a cell's editor is open.
    bool editorOpen() const { return state() == EditingState; }
    // Whether the open editor holds a text the page refused.
    bool holdsRefused() const { return m_refused && editorOpen(); }
    // Hands the open editor's text to the model and closes the editor; false
    // when the page refused the text (the editor stays open with it).
    bool postEditor();
    // Runs tell (the page's message) for a typed text the page refuses: the
    // editor being committed stays open with what it held.
    void refuseTyped(const std::function<void()> &tell);

signals:
    // A cell's editor was opened or closed: what it holds is an edit of its
    // line that a post takes first.
    void editorOpenedOrClosed();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QWidget *openEditor() const;
    void returnToRefused();
    QPointer<QWidget> m_committing;
    QPointer<QWidget> m_refused;
    bool m_telling = false;
};

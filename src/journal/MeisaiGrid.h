#pragma once

#include <functional>

#include "controls/MyDBGrid.h"

class QKeyEvent;

// The detail grid of the journal pages: the data grid with the page's key rules
// in front of its own. The page decides what Enter, Down and the arrows do
// (moving on, appending a line) and learns when the in-place editor was closed
// with Enter, which the editor swallows before the grid sees the key.
class TMeisaiGrid : public TMyDBGrid
{
    Q_OBJECT
public:
    explicit TMeisaiGrid(QWidget *parent = nullptr);
    using TMyDBGrid::edit;

    // A key pressed in the grid itself (not in its editor); true: handled.
    std::function<bool(QKeyEvent *event)> onKeyDown;
    // The in-place editor was closed with Enter after writing its text.
    std::function<void()> onEditorEnter;
    // Left at the editor's first character or Right after its last (or either
    // with Ctrl): the page moves to another column; true: handled.
    std::function<bool(bool right, bool ctrl)> onEditorArrow;
    // The editor or the grid's own editing began on an empty grid: the page
    // appends the first line so that the text has a line to go into.
    std::function<void()> onTypeIntoEmpty;
    // The in-place editor was opened or closed: what it holds is not yet in
    // the line, but a save takes it first.
    std::function<void()> onEditorOpenOrClose;
    // A plain left click on the empty room below the last line (or into a
    // grid without lines), under a column: the page starts a new line there,
    // so the typing that follows never lands in the line above.
    std::function<void(int column)> onClickBelowLines;
    // A key typed on a cell whose line may not be changed (the column itself
    // may be): the page says why.
    std::function<void(int row)> onTypingRefused;
    // Tab (forward) or Shift+Tab on a selected cell, or in the in-place
    // editor once its text was taken (fromEditor): the page moves along the
    // line, so that what is typed next lands in a cell of it. True: handled;
    // false: the focus moves on out of the grid.
    std::function<bool(bool forward, bool fromEditor)> onTab;
    // The editor's text on its way into the column's field: the page may
    // complete it (a date typed as month and day) before the field reads it.
    std::function<QString(int column, const QString &text)> onCompleteText;

    // Writes the in-place editor's text into its field and closes it; false
    // when no editor was open.
    bool postEditor();
    // The open in-place editor, or nullptr.
    QWidget *inplaceEditor() const;
    // The current cell's text without surrounding blanks: what its editor
    // holds while it is being typed, else what the cell shows.
    QString currentCellText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
};

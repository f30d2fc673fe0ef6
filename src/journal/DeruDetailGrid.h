#pragma once

#include <cstdint>
#include <functional>

#include <QList>
#include <QString>

#include "controls/MyDBGrid.h"
#include "engine/Book.h"
#include "engine/BookCodes.h"

class QKeyEvent;
class QPainter;
class QRect;
class QWidget;
class TMeisaiClientDataSet;
class TMeisaiGrid;

// One column of a journal page: the list its tool button opens, its caption and
// the field it shows and the one a choice writes. Fields are named; SlipField
// says they belong to the slip list (ReceiptClt) rather than to the lines.
struct TToolBtnRec
{
    TSelectorKind Kind = TSelectorKind::None; // None: no button
    QString Caption;
    QString ViewField;     // empty: no detail column
    QString EditField;     // empty: the column is read-only
    bool SlipField = false;
};

// The detail grid of a journal page and its keys: the lines of the shown cell
// or slip in the shared journal data set, the columns the input mode lists,
// how each line is painted (locked, another page's, scheduled, weekend dates,
// negative amounts), and where Enter, Down, the arrows at an editor's edge and
// a click below the last line take the cursor — along the row with the book
// option YokoMove, else to the next line, appending one past the last.
//
// The grid decides the moves; the page is told through the hooks below when a
// key means something beyond the grid (the previous values, the selector).
class TDeruDetailGrid : public QObject
{
    Q_OBJECT
public:
    TDeruDetailGrid(const TBook &book, QWidget *panel);

    TMeisaiGrid *view() const { return m_view; }

    // ---- book options of the page's kind --------------------------------------
    // Enter walks along the row before it goes to the next line.
    bool YokoMove = false;
    // A line appended by Enter starts in the first column.
    bool AppendLeft = false;
    // Codes are typed: the grid keeps the user's Japanese input state per text column.
    bool CodeInput = false;
    // The item column is followed by a quantity column.
    bool UseQuantity = false;

    // Ctrl+Enter: the previous value of the current column into the line.
    std::function<void()> OnOldValueToColumn;
    // Alt: the selector filtered by the current cell, or back to the whole list.
    std::function<void()> OnToggleAssist;

    // The detail columns of a column list (slip fields and button-only entries
    // have none), their widths from the page's settings section. The count
    // shown is what Enter walks along.
    void ApplyColumns(const QList<TToolBtnRec> &columns, const QString &settingsSection);
    int usedColumnCount() const { return m_usedColumns; }

    // Appends a line past the last one (the grid's read-only state cleared),
    // or moves to the next.
    void GoToNextLine();
    // A click below the last line: a new line past the last one (or the new
    // line being made, when it is the last), its cell of the column current.
    void StartLineAt(int column);
    // Enter in the grid or its editor: along the row (YokoMove) or to the next line.
    void EnterKey();
    // With Ctrl the first (last used) column, else the previous (next) one.
    void GoToPriorColumn(bool ctrl);
    void GoToNextColumn(bool ctrl);
    // Tab (Shift+Tab) on a cell or in its editor: the next (previous) cell of
    // the line; past the line's last cell the first of the next line, one
    // appended past the last as Enter does; before the first line's first
    // cell nothing (false), so the focus may leave the grid backwards. From
    // the editor the cell moved to is opened too, as the view's own Tab did.
    bool TabKey(bool forward, bool fromEditor);
    // The insert action: guarded lines are passed over; a line is inserted
    // before the current one, or appended past the last.
    void InsertLine();
    // Typing into a locked day or line: says so, naming the lock date.
    void RefuseLockedEntry() const;
    // A key pressed in the grid itself; true when the page's rules took it.
    bool KeyDown(QKeyEvent *event);
    // Whether a row's line may not be changed.
    bool RowReadOnly(int row) const;
    void DrawCell(QPainter &painter, const QRect &rect, int dataCol, int column, GridDrawState state);

    // With CodeInput, the grid remembers whether the user last had Japanese
    // input on in a text column (amount and quantity columns are neither
    // remembered nor switched).
    void RememberIme();
    void RestoreIme();
    // Shared by the three journal pages; off at program start.
    static bool LastImeOpen;

private:
    TMeisaiClientDataSet *lines() const;

    TBook m_book;
    TMeisaiGrid *m_view = nullptr;
    int m_usedColumns = 0;
};

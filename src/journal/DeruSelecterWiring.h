#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include "engine/BookCodes.h"
#include "journal/DeruDetailGrid.h"

class QAction;
class QActionGroup;
class TFrameDeru;
struct TBook;
class TFrameSelecter;
struct TMeisaiHooks;

// What connects the selector (TFrameSelecter) to a journal page: the column
// buttons over the table and slip list, the kind of list the selector shows
// for the current column and line, the calendar of a date column, the
// selector's call-backs on the journal data sets, and a choice written into
// the lines or the slip by the selector's write mode. It works on the page it
// serves, whose panels and lines it reads and moves between.
class TDeruSelecterWiring : public QObject
{
    Q_OBJECT
public:
    explicit TDeruSelecterWiring(TFrameDeru &page);

    // The column buttons of the page's column list, one down at a time.
    void BuildColumnButtons();
    // Opens the column of a button: the table, the slip list or the selector
    // with the column's choices. From the grid (a cell clicked or entered)
    // the grid already stands on the cell and its line stays in edit.
    void TolBtn1Click(const TToolBtnRec &rec, bool focus, bool fromGrid = false);
    void SetSelecterColumn(const TToolBtnRec &rec);
    // Presses the column button of a kind (when it is not down already).
    void PressColumnButtonByKind(TSelectorKind kind);
    // The choices of the current column for the current line.
    void RefreshSelecter();
    // After a move to another line: the shown list follows the line's
    // category, the calendar the line's date (slips).
    void SelecterFollowLine();
    // Alt in the detail grid: filters the selector by the current cell's text,
    // or back to the whole list when it is filtered.
    void ToggleSelecterAssist();
    // The text the selector is filtered by: in the category column of a line
    // without a category, the line's item name (itemAssist set: the list
    // shows that item's categories); otherwise the current cell's text.
    QString GetSelecterText(bool &itemAssist) const;
    // The selector's choice: written by the write mode into the current line,
    // a new line, every line, or the slip.
    void SelecterChoose(TFrameSelecter *sender, int code, Qt::KeyboardModifiers shift, int key, bool allLines,
                        int writeMode, const QDate &date, const QString &name);
    void MoveAfterChoice(int mode);
    // The focus back to where the choice was made for: the slip header or the
    // grid. False when no choice control had the focus.
    bool FocusBackFromChoice();
    // Tab outside a grid cell: into the selector from a grid without a cell
    // (a cell's Tab moves along its line) or a slip header box, back from the
    // selector. False when no focus moved.
    bool TabToOrFromChoice();
    // The selector's hooks on the journal data sets (assist off at every
    // scroll, previous values remembered); set when the page attaches.
    void AttachChoiceHooks(TMeisaiHooks &lineHooks, TMeisaiHooks &slipHooks);
    // The calendar of a date column, with the page's closing rules.
    void ShowSelecterCalendar();
    // The selector follows the page: a new slip opens its first header
    // column, a header box or a grid cell entered opens its column.
    void SetUpChoiceWiring();
    // Opens the column that shows a field without taking the focus; nothing
    // when no column shows it or its button is down already.
    void PressColumnButtonByField(const QString &field, bool slipField);
    // Opens the column of a record; a record without a button of its own (an
    // amount column, or none) opens the table or slip list. Nothing when that
    // button is down already.
    void PressColumnButtonByRec(const TToolBtnRec *rec);
    // A cell of a detail column clicked or entered: the selector (or the
    // table) follows the column and the grid keeps the focus.
    void OpenGridColumn(int column);

    // The column button of a kind, or nullptr.
    QAction *columnButton(TSelectorKind kind) const;
    // The button of a column record, or nullptr when it has none.
    QAction *columnButtonOf(const TToolBtnRec &rec) const;
    // The kind of list the selector shows (TToolBtnRec::Kind).
    TSelectorKind selKind() const { return SelKind; }
    // The column the selector serves.
    const TToolBtnRec &selRec() const { return SelRec; }
    // The category (or card) whose choices the selector shows for the current line.
    int selecterListCode() const;

private:
    const TBook &book() const;
    TFrameDeru &m_page;
    TSelectorKind SelKind = TSelectorKind::None;
    TToolBtnRec SelRec;
    bool SelOnFirstColumn = false;
    QPointer<QActionGroup> m_columnButtons;
};

#pragma once

#include <QString>
#include <QWidget>

#include "engine/Book.h"
#include "engine/MeisaiHooks.h"
#include "reserve/ReserveCardState.h"

class DataSource;
class QAction;
class QKeyEvent;
class QLabel;
class QToolBar;
class TDeruLineMenu;
class TFrameBtn;
class TFrameSelecter;
struct TPagePalette;
class TMeisaiGrid;
class TMyDBNavigator;
class TReserveCardClt;
class TShapeBtn;

// The lines of the card on show, the lower part of the scheduled-entry page:
// the bar (再生成, the line actions, the total, the unsaved mark, 印刷, the
// navigator), the warning that these are the book's own lines, and the grid
// with its keys (Enter posts and moves on, Shift or Ctrl select rows, Alt
// narrows the card's list) and its line menu.
//
// The grid shows the shared journal lines (the book's MeisaiClt) while the page
// is attached to them, selected by the card's receipt number, in entry style
// 4; a line typed here books the card's category and account. What the lines'
// state means for the page's buttons is the page's: the panel says so by
// linesChanged.
class TReserveLinePanel : public QWidget
{
    Q_OBJECT
public:
    // The grid's header takes the palette's colour for scheduled lines.
    TReserveLinePanel(const TBook &book, TReserveCardState &state, TReserveCardClt *card, TFrameSelecter *selecter,
                      const TPagePalette &colours, QWidget *parent = nullptr);

    // Takes the shared journal lines for the page, and lets them go again.
    void AttachJournal();
    void DetachJournal();
    bool IsAttached() const { return m_attached; }
    // The grid's columns for the card kind, the category and account columns
    // under the captions the card editor shows.
    void SetColumns(const QString &himokuCaption, const QString &aiteCaption);
    // The lines of the card on show, read again (none for a new card).
    void ReloadLines();
    bool LinesChanged() const;
    // "保存" of the lines.
    bool SaveLines();
    void CancelLines();
    // "追加": a new line of the card, taking the card's codes and tax treatment.
    void InsertLine();
    // "削除": the current line, or the selected ones after asking.
    void DeleteLines();
    // "元に戻す": takes back the last change of the lines.
    void UndoLine();
    // Enter in the grid: the line is posted and the next one becomes current.
    void GoToNextLine();
    void ShowTotal();
    // 明細を印刷: the card's lines as a grid report under the card's name, with
    // the total; with no line the user is told there is nothing to print.
    void PrintLines(const QString &cardName);
    // 明細をエクセルへ: the card's lines as the grid shows them into a workbook
    // chosen by the user; with no line the user is told there is nothing.
    void ExportLines();
    // The line actions and the unsaved mark from the lines' state.
    void UpdateActions();

    TShapeBtn *ShpBtnMakeList = nullptr;
    QToolBar *TlBarDBNav = nullptr;
    QAction *DataSetApplyUpdates1 = nullptr; // 保存
    QAction *DataSetPost1 = nullptr;         // 登録
    QAction *DataSetInsert1 = nullptr;       // 追加
    QAction *DataSetDelete1 = nullptr;       // 削除
    QAction *DataSetCancel1 = nullptr;       // 取消
    QAction *DataSetUndo1 = nullptr;         // 元に戻す
    QAction *DataSetCancelUpdates1 = nullptr; // 全取消
    TMyDBNavigator *DBNavigator = nullptr;
    QLabel *BvLbGoukei = nullptr;
    QLabel *LbPending = nullptr; // shown while the lines have unsaved changes
    TFrameBtn *FrBtnPrint = nullptr;
    QAction *MenuPrintMeisei = nullptr;
    QAction *MenuPrintMeiseiExcel = nullptr;
    TMeisaiGrid *MyDbGridMeisai = nullptr;
    DataSource *MeisaiCltSrc = nullptr;
    // The line menu ("Menu" on the list bar and the grid's context menu).
    TDeruLineMenu *LineMenu = nullptr;

signals:
    // The lines or their state changed: the page's buttons follow.
    void linesChanged();
    // Alt in the grid, with the text of the current cell.
    void assistKeyPressed(const QString &cellText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The book's journal lines, or none while no book is open.
    TMeisaiClientDataSet *lines() const;
    void setNewLineCodes();
    bool gridKeyDown(QKeyEvent *event);

    TBook m_book;
    TReserveCardState &m_state;
    TReserveCardClt *m_card;
    TFrameSelecter *m_selecter;
    bool m_attached = false;
    // The panel's call-backs on the journal lines, gone with the panel.
    TMeisaiHookAttachment m_journalHooks;
};

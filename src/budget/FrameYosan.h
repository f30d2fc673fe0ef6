#pragma once

#include <cstdint>

#include <QDate>
#include <QFrame>
#include <QList>
#include <QPair>
#include <QString>

#include "figures/YosanJissekiData.h"
#include "pagekit/FrameInterface.h"
#include "pagekit/PageContext.h"
#include "pagekit/PageNo.h"
#include "pagekit/PageWidgets.h"
#include "platform/db/Currency.h"

class Database;
class QLabel;
class QLineEdit;
struct TBudgetSource;
class TColorUpDown;
class TCurrencyGrid;
class TFrameBtn;
class TMySpeedButton;
class TYosanTables;

// The 予算 (budget) page: for one month, every income and expense category's
// budget beside what was actually booked, a past month's budget and actuals
// beside them for comparison, and the month's income against expenses. The
// user types budgets into the table, copies a month's budget or its actuals
// into the budget, and prints the table or sends it to a workbook.
//
// The figures come from the page's own budget and actuals calculator;
// the page writes budgets into "Yosan.db", each edit and each copy in one
// transaction. The current month is the book's current year and month
// (TProgramValues), so the other pages show the month chosen here.
class TFrameYosan : public QFrame, public IFrameInitOnce, public IFrameCloseCommit
{
    Q_OBJECT
public:
    explicit TFrameYosan(const TPageContext &context, QWidget *parent = nullptr);
    // The budgets and actuals the tables show.
    TYosanJissekiData YosanJisseki;
    ~TFrameYosan() override;

    static const QString SettingsSection; // "FrameYosan"

    // ---- the main window's calls -------------------------------------------
    // InitPage and RefreshPage are IFrameInitOnce's, which runs the page's
    // initPage and refreshPage.

    TReleaseOrder ReleaseOrder() override { return TReleaseOrder::Head; }
    // Budget edits are written at once; only a budget still in its editor is
    // confirmed first, and a refused one keeps the page.
    bool LeavePage() override;
    TPageNo PageNo() override { return TPageNo::Yosan; }
    bool CommitForClose() override { return LeavePage(); }

    // ---- components ---------------------------------------------------------

    QFrame *PnlIma = nullptr;
    QLineEdit *Edit_ImaNen = nullptr;
    QLineEdit *Edit_ImaTuki = nullptr;
    TColorUpDown *UpDown_Ima = nullptr;
    QFrame *PnlKakoBtn = nullptr;
    QLineEdit *Edit_KakoNen = nullptr;
    QLineEdit *Edit_KakoTuki = nullptr;
    TColorUpDown *UpDown_Kako = nullptr;
    TMySpeedButton *SpBtnTokubetu = nullptr;
    TMySpeedButton *SpBtnReserve = nullptr;
    TCurrencyGrid *SyusiHyou = nullptr;
    TCurrencyGrid *YosanHyou = nullptr;
    TCurrencyGrid *JissekiHyou = nullptr;
    TCurrencyGrid *KakoHyou = nullptr;
    TFrameBtn *FrBtnIri = nullptr;
    TFrameBtn *FrBtnDeru = nullptr;
    TFrameBtn *FrBtnCopy = nullptr;
    TFrameBtn *FrBtnJissekiCopy = nullptr;
    // Printing and the spreadsheet export are not built yet: hidden.
    TFrameBtn *FrBtnPrint = nullptr;

    // ---- state ----------------------------------------------------------------

    uint8_t Side = 2;        // 1 income, 2 expense
    uint16_t KakoYear = 0;   // the past month (fiscal year and month)
    uint16_t KakoMonth = 0;
    bool Updating = false;   // guard of the month edits and steps

    // ---- operations (the handlers forward here) ---------------------------------

    // Refills the four tables for Side from the calculator's last computation.
    void FillTables();
    // Whether the budgets of the shown month may be edited: not when the book's
    // lock date covers the month under which the side's budget is stored.
    bool BudgetEditable() const;
    // Shows the month (fiscal year, month); month 0 takes the month edit's
    // number. A year outside the book's years or a month outside 1..12 changes
    // nothing.
    void ChangeImaMonth(int year, int month);
    void ChangeKakoMonth(int year, int month);
    // One month forward (next) or back, for the current or the past month.
    void StepImaMonth(bool next);
    void StepKakoMonth(bool next);
    // The side switch: 1 income, 2 expense.
    void SetSide(int side);
    // What the print of the tables reads: the tables of both sides as shown,
    // the month and the rows. Leaves the page showing the expense side.
    TBudgetSource BudgetSource();
    // "表をエクセルへ": the summary and both sides' tables on one sheet.
    void ExportTables();
    // Copies the past month's budget (or actual) into the budget column, asks
    // "この予算で登録しますか？" and on Yes stores every category's budget in
    // one transaction; then the stored budgets are shown.
    void CopyFromPast(bool actual);
    // Sets the budget of a category row from typed text: empty is 0, anything
    // else an amount or a one-operator expression on the old budget, rounded to
    // the book's decimals. Stored at once; false after a refusal (shown).
    bool SetBudgetText(int row, const QString &text);
    void ToggleReserve();
    void ToggleTokubetu();

    // Writes the budgets of categories (code, amount) of one side under the
    // budget month `date`, all in one transaction: an amount other than 0
    // updates the stored row or appends one; 0 deletes the stored row, or
    // appends a row with 0 when there is none. Nothing is written when any
    // write fails; the engine's error propagates.
    static void SaveBudgets(Database &db, const QDate &date, int side, const QList<QPair<int, Currency>> &budgets);
    // The first day of the calendar month under which a side's budget of the
    // shown month is stored.
    QDate BudgetDate(int side) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the window handed the page when it made it.
    TPageContext m_context;
    // The four tables' models: the shown figures and the unsaved budgets.
    TYosanTables *m_tables = nullptr;
    void buildUi();
    void initPage() override;
    void refreshPage() override;
    void moveToNextRow(int row);
    // The row of the category a budget was typed on, once the categories
    // changed since the rows were read are read again (the tables with
    // them); -1, said, when that category is gone.
    int rowAfterCategoryChanges(int row);
    void setupGrid(TCurrencyGrid *grid, int cols, int fixedCols);
    void LoadLayout();
    void ArrangeControls();
    void ApplyColors();
    void ApplyFont();
    void fitGridToCells(TCurrencyGrid *grid, bool verticalBar);
    void syncTopRow(TCurrencyGrid *from);
    void gridResized(TCurrencyGrid *from);
    void showMonths();
    // Takes the editor's text as the budget. A text already refused and left
    // unchanged is given up instead, unless the user confirms it again.
    void closeEditor(bool confirmed = false);
    void stepMonth(int year, int month, bool next, void (TFrameYosan::*change)(int, int));
    void clearSelections();
    // Gives up a text the user was told is refused, still in the editor or
    // about to go back into it: the cell shows its stored budget. False when
    // the editor holds no such text.
    bool dropRefusedText();
    void recompute();
    // The year and month shown: those the analysis pages last showed, which
    // a change here hands on to them.
    int shownYear() const;
    int shownMonth() const;
    void SaveBudgetRows(const QList<int> &rows);
    void reloadWarnings();
    void monthEdited(QLineEdit *edit);
    void yosanHyouSetEditText(int col, int row, const QString &text);

    bool m_syncing = false;
    // The last budget text was refused: the page is not left with it.
    bool m_refused = false;
    bool m_editorHooked = false;
    // A refused text goes back into the editor once the refusing event is over.
    bool m_reopenPending = false;
    // Counts the refusals, so that a text given up is not put back.
    int m_reopening = 0;
    // The last refused text and its row, while the user may still correct it.
    int m_refusedRow = -1;
    QString m_refusedText;
};

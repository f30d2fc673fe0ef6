#pragma once

#include <functional>

#include <QVariant>
#include <QVector>
#include <QHash>
#include <QWidget>

#include "books/DataOpSqlResult.h"
#include "books/FormDataOperation.h"
#include "books/SqlResultGrid.h"
#include "controls/MyDBNavigator.h"
#include "engine/Book.h"

class TBookOpener;

class EDatabaseError;
class Database;
class QAction;
class Statement;
class TJournalWriteRules;
class QCheckBox;
class QComboBox;
class QMenuBar;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The free SQL page of the data operations: a statement typed (or made from
// the table list) runs on the open book, with or without a result shown.
//
// What a statement may do is decided by the engine as it prepares it
// (UserSqlGuard), whatever the text around it: nothing outside the open
// book, no key or engine setting, none of the program's tables dropped or
// altered, no trigger or view; such a statement is refused in Japanese and
// never run. A statement that writes runs inside a transaction: the user is
// told how many rows it changes (and which tables it makes, drops or alters)
// and the change is committed only on OK, rolled back on キャンセル. Before
// the first statement that writes to a book in this run of the program, an
// automatic backup generation of the book is written. Journal lines keep the
// journal pages' rules (TJournalWriteRules): a statement that would change or
// delete a locked line, or store a date, amount or code the journal pages
// refuse, is refused in their words. A long statement runs under a bar with
// キャンセル, which interrupts the engine; the bar is gone before the
// question. A failing statement changes nothing and is told in Japanese, the
// engine's text under it as detail.
//
// A result is kept by TDataOpSqlResult and read as it is shown. With
// 編集可能モードで実行する。 a result read from one table whose key it shows can
// be edited in the grid and with the navigator: each typed cell is checked
// against the column's type at once; the line is written, by key, in its own
// transaction when it is posted (the navigator's post, another line chosen,
// the result closed), and a line is deleted the same way. Each such write is
// a statement like a typed one: the same rules, the same backup before the
// first write of the run and the same question before it is committed.
class TDataOpSqlPage : public QWidget, public TNavigatorRows
{
    Q_OBJECT
public:
    // The page works on book, the open book the window was handed.
    // books: what backs up the book before the page first writes into it
    // (none: nothing that writes is run).
    TDataOpSqlPage(const TBook &book, TBookOpener *books, QWidget *parent = nullptr);

    QMenuBar *MenuBar = nullptr;
    QAction *FileOpen1 = nullptr;   // 開く(&O)...
    QAction *FileSaveAs1 = nullptr; // 名前を付けて保存(&A)...
    // Edit commands on a result cell's editor when it has the focus, else on
    // the memo.
    QAction *EditCut1 = nullptr;       // 切り取り(&T)
    QAction *EditCopy1 = nullptr;      // コピー(&C)
    QAction *EditPaste1 = nullptr;     // 貼り付け(&P)
    QAction *EditSelectAll1 = nullptr; // すべてを選択(&A)
    QAction *EditUndo1 = nullptr;      // 元に戻す(&U)
    QAction *EditDelete1 = nullptr;    // 削除(&D)
    QPlainTextEdit *MemoSQL = nullptr;
    QCheckBox *ChkBoxRequestLive = nullptr;
    QPushButton *FrBtnNoDataSet = nullptr; // 結果セット『なし』 SQL実行
    QPushButton *FrBtnDataSet = nullptr;   // 結果セット『あり』 SQL実行
    QPushButton *SpeedButton1 = nullptr;   // 生データ表示
    QComboBox *CmbBoxTblList = nullptr;
    TSqlResultGrid *MyDBGridSql = nullptr;
    TDataOpSqlResult *Model = nullptr;
    QLabel *BvlLbSQLCount = nullptr;
    QLabel *BvlCanEditSQL = nullptr;
    TMyDBNavigator *MyDBNavigator2 = nullptr;

    // Runs the memo's statement; true when the engine took it.
    bool RunWithoutResult();
    bool RunWithResult();
    void SpeedButton1Click();
    void CmbBoxTblListChange(int index);
    void CloseQuery();
    // Whether the shown result can be edited.
    bool CanModify() const { return m_live.editable; }
    // A result cell typed into: kept for its line's post, or refused and put
    // back.
    void cellEdited(int row, int column, const QString &text);
    // The line being edited, if any: written (false when refused: the line
    // then shows the book's values again), or given up.
    bool PostRow();
    void CancelRow();
    // Starts editing the current line and opens its cell's editor.
    void EditRow();
    // Deletes the current line from its table (asked by the navigator).
    bool DeleteRow();
    bool Editing() const { return m_editRow >= 0; }

    bool rowsActive() const override { return m_open; }
    int rowsCount() const override;
    int rowsCurrent() const override;
    void rowsSetCurrent(int row) override;
    bool rowsCanModify() const override { return m_live.editable; }
    // A cell being typed is an edit of its line too: ✔ posts it.
    bool rowsEditing() const override;
    void rowsDelete() override { DeleteRow(); }
    void rowsEdit() override { EditRow(); }
    void rowsPost() override { PostRow(); }
    void rowsCancel() override { CancelRow(); }

    // The memo from or to a text file, in the encodings of the program's other
    // text files: a new file in the encoding the memo was read in, a file
    // there in its own (SaveTypedText, which asks before it becomes UTF-8).
    bool OpenSqlFile(const QString &path);
    bool SaveSqlFile(const QString &path);

private:
    // The database of the page's book.
    Database &book() const;
    TBook m_book;
    TBookOpener *m_books = nullptr;
    // The table behind an editable result and how to find its rows again.
    struct LiveResult
    {
        bool editable = false;
        QString table;
        QStringList columns;        // the table's column of each result column
        QList<QChar> types;         // their type letters
        QList<int> sizes;           // text lengths (0: no limit)
        QList<int> keyColumns;      // result columns of the table's key
    };
    void findLiveTable(const Statement &st);
    // Runs the statements (each checked by the engine as it is prepared);
    // with a result, the one statement's rows are shown.
    bool runStatements(const QStringList &statements, bool withResult);
    // The rows of a statement that only reads (st, prepared from text), into
    // the result.
    void showResult(Statement &st, const QString &text, class TDataOpProgress &progress);
    // The backup generation before the first write of this run (writtenNow
    // when it was written by this call); false when it could not be written
    // (told).
    bool backUpBeforeFirstWrite(bool &writtenNow);
    // The question before a change is committed: what it changes, and that
    // the backup was just written; true on OK.
    static bool confirmChange(int changed, const QStringList &tableChanges, bool backedUpNow);
    // A write that failed: in the journal rules' words when they refused it,
    // else what with the engine's text as detail.
    static void showWriteFailure(const QString &what, const EDatabaseError &error, const TJournalWriteRules &rules);
    // One write of the editable result, in its own transaction under the
    // journal's rules after the run's backup; write returns true to commit.
    // False when refused, failed (told as failure) or not committed.
    bool writeInTransaction(const QString &failure, const std::function<bool()> &write);
    // Why a write to these tables is refused: the categories or their uses
    // while the book's own rules are away (empty: none, or the rules are
    // in place).
    QString categoryRulesRefusal(const QStringList &written);
    // Inside write: the question, and on OK what the grid then shows.
    bool afterConfirmed(const std::function<void()> &shown);
    bool m_backedUpNow = false;
    void beginEdit(int row);
    void dropRow(int row);
    void rowNotFound(int row);
    // The table's row with these key values as read back: texts and values.
    bool readRow(const QVariantList &rowValues, QStringList &texts, QVariantList &values) const;
    QString keyCondition() const;
    enum class EditCommand { Cut, Copy, Paste, SelectAll, Undo, Delete };
    void runEditCommand(EditCommand command);
    bool m_open = false;
    int m_editRow = -1;
    QVariantList m_pending;              // the edited line's values
    QHash<int, QString> m_pendingTexts;  // and the texts typed, by column
    void showEditState();
    void showCount();
    QString fileStartPath() const;
    LiveResult m_live;
    bool m_filling = false;
    // The memo was read from (or last saved as) Shift-JIS: a new file is written so.
    bool m_shiftJis = false;
    QString m_folder;

    // The memo's statements in the engine's dialect; empty when there is none.
    QStringList statementTexts() const;
};

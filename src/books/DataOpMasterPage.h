#pragma once

#include <QHash>
#include <QVector>
#include <QWidget>

#include "controls/MyDBNavigator.h"
#include "engine/Book.h"

class Database;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;

// The master tables page of the data operations: the book's items, shops or
// persons (codes above 100 only; 0 to 100 are the system's rows). Search by
// name, edit names and item values in the grid, add through "新規作成", delete a name nothing uses,
// delete every unused name of the search result, and merge the names found into
// one code. Bulk deletes and the merge are each one transaction; aborting them
// writes nothing. The merge leaves journal lines on or before the lock date as
// they are, and says how many.
//
// A cell typed into is checked at once and kept for its line: 登録, a move to
// another line (the navigator's too) or the end of the listing writes the
// line in one transaction; 取消 puts it back.
class TDataOpMasterPage : public QWidget, public TNavigatorRows
{
    Q_OBJECT
public:
    // The page works on book, the open book the window was handed.
    explicit TDataOpMasterPage(const TBook &book, QWidget *parent = nullptr);

    QLabel *LbMastTitle = nullptr;
    QTableView *DBGridMast = nullptr;
    QStandardItemModel *Model = nullptr;
    QLabel *BvlLbMastCount = nullptr;
    QLabel *BvlCanEdit = nullptr;       // 編集可能
    TMyDBNavigator *MyDBNavigator1 = nullptr; // first, prior, next, last
    QPushButton *BtnDelete = nullptr;   // 削除
    QPushButton *BtnCancel = nullptr;   // 取消
    QPushButton *BtnInsert = nullptr;   // 追加
    QPushButton *BtnPost = nullptr;     // 登録
    QPushButton *FrBtnAllDelete = nullptr;
    QLineEdit *LbEditName = nullptr;
    QButtonGroup *RGLikeIndex = nullptr; // 0 しない, 1 ～から始まる, 2 ～を含む
    QPushButton *FrAllMaster = nullptr;
    QGroupBox *GrpBoxTougou = nullptr;
    QLabel *LbTougouCode = nullptr;
    QLineEdit *IntEditTougou = nullptr;
    QLineEdit *EditTougou = nullptr;
    QPushButton *FrBtnTougou = nullptr;

    int MasterKind = 0; // 0 items, 1 shops, 2 persons
    QString SortField = QStringLiteral("CODE");
    bool SortDesc = false;
    bool MasterRequery = false;

    struct Row
    {
        int code = 0;
        QString name;
        double quantity = 0;
        double gaku = 0;
        int zeiAtukai = 0;
        bool visible = false;
    };
    const QVector<Row> &Rows() const { return m_rows; }

    void SetMasterKind(int kind);
    void RunMasterQuery();
    void CloseQuery();
    // "追加": asks the name and adds it unless it is there already.
    void DataSetInsert1Execute();
    // "削除" on the current row, through the delete guard.
    void DeleteCurrent();
    void FrBtnAllDeleteClick();
    void IntEditTougouValueSet();
    void FrBtnTougouClick();
    void DBGridMastTitleClick(int column);
    // A cell typed into: the name, the item's quantity, amount and tax
    // treatment, the person's 表示; refused text is told and put back.
    void cellEdited(QStandardItem *item);
    // Selects the row of code; false when it is not shown.
    bool SelectCode(int code);
    // 登録: writes the line being edited (false when the book refused it:
    // the typed values stay). 取消: the line shows the book's values again.
    bool PostRow();
    void CancelRow();
    bool Editing() const { return m_editRow >= 0; }

    bool rowsActive() const override { return true; }
    int rowsCount() const override { return int(m_rows.size()); }
    int rowsCurrent() const override;
    void rowsSetCurrent(int row) override;
    bool rowsCanModify() const override { return rowsCurrent() >= 0; }
    bool rowsEditing() const override { return Editing(); }
    void rowsDelete() override { DeleteCurrent(); }
    void rowsEdit() override {}
    void rowsPost() override { PostRow(); }
    void rowsCancel() override { CancelRow(); }

    // The kind's table, journal field and word ("品名", "店名", "使用者").
    QString TableName() const;
    QString FieldName() const;
    QString KindWord() const;
    QString ListTable() const; // "HinmeiList", "ShopList" or empty for persons

    // Removes duplicate rows (same category, parent and child) of a choice
    // list on db: the lowest-numbered row of each group stays, visible when any
    // row of the group was. Never removes a whole group. Needs no transaction
    // of its own; the caller's holds it.
    static void DeleteDuplicateListRows(Database &db, const QString &listTable);

private:
    // The database of the page's book.
    Database &book() const;
    TBook m_book;
    bool usedByJournal(int code) const;
    bool usedByReserve(int code) const;
    bool usedByList(int code) const;
    // Deletes the code's row and its choices (the caller's transaction).
    void deleteRow(Database &db, int code) const;
    void showRow(int row);
    void updateButtons();
    QVector<Row> m_rows;
    bool m_filling = false;
    int m_editRow = -1;
    Row m_edited;                       // the line being edited, as typed
    QHash<QString, QVariant> m_pending; // its changed fields
};

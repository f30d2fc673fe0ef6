#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QVector>
#include <QWidget>

#include "engine/Book.h"

class Database;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class TCodeConvertPanel;
class TPickListDelegate;

// The choice-list page of the data operations: the item choices
// ("HinmeiList.db") or shop choices ("ShopList.db") of the entry pages.
// Search by category, parent and child names; delete many rows; convert the
// category, parent or child codes; copy rows to another category; remove
// duplicate rows. Every bulk change asks once and is one transaction.
// Rows are edited in the grid: a changed code or 表示 is checked and written at
// once; a row made with "追加" is written when it is posted ("登録", leaving
// the row or closing the page), numbered in the same transaction.
class TDataOpListPage : public QWidget
{
    Q_OBJECT
public:
    // The page works on book, the open book the window was handed.
    explicit TDataOpListPage(const TBook &book, QWidget *parent = nullptr);

    QLabel *LbListTitle = nullptr;
    QTableView *DBGridList = nullptr;
    QStandardItemModel *Model = nullptr;
    QLabel *BvlLbListCount = nullptr;
    QPushButton *BtnDelete = nullptr; // 削除
    QPushButton *BtnCancel = nullptr; // 取消
    QPushButton *BtnInsert = nullptr; // 追加
    QPushButton *BtnPost = nullptr;   // 登録
    QPushButton *FrBtnAllListDelete = nullptr; // 一括削除
    QPushButton *FrBtnDeleteDup = nullptr;     // 重複データ削除
    QComboBox *CbBoxListHimoku = nullptr;
    QLineEdit *LbEditOyaName = nullptr;
    QLineEdit *LbEditKoName = nullptr;
    QButtonGroup *RGListLikeIndex = nullptr;
    QButtonGroup *ConvertButtons = nullptr; // 0 費目コード, 1 親コード, 2 子コード, 3 コピー
    QStackedWidget *ConvertPages = nullptr;
    QComboBox *CmbListHimokuMoto = nullptr;
    QComboBox *CmbListHimokuAto = nullptr;
    QPushButton *FrBtnListHimokuExecute = nullptr;
    // The code panel of the 一括変換対象 box (its from and to codes, 実行).
    TCodeConvertPanel *CodePanel = nullptr;
    QComboBox *CmbListCopy = nullptr;
    QPushButton *FrBtnListCopyExec = nullptr;

    int ListKind = 0;     // 0 item choices, 1 shop choices
    int ListCodeKind = 0; // 0 parent codes, 1 child codes
    QString SortField = QStringLiteral("HIMOKUCODE,OYACODE,KOCODE");
    bool SortDesc = false;
    bool ListRequery = false;

    struct Row
    {
        int dataNo = 0, himoku = 0, oya = 0, ko = 0;
        bool visible = false;
        QString himokuName, oyaName, koName;
    };
    const QVector<Row> &Rows() const { return m_rows; }

    void SetListKind(int kind);
    void FillCombos();
    void RunListQuery();
    // Takes the open cell and posts the new row before the page closes;
    // false while a code typed into a cell stands refused (told again, the
    // cell reopened with it): the page is not to close over it.
    bool CloseQuery();
    // Drops a refused code without a word, and the cell's editor that still
    // holds it: the user chose to end without it.
    void GiveUpRefused();
    void DBGridListTitleClick(int column);
    void FrBtnListHimokuClick(int target);
    void EditListMotoCodeValueSet();
    void FrBtnAllListDeleteClick();
    void FrBtnListHimokuExecuteClick();
    void FrBtnOyaKoClick();
    void FrBtnListCopyExecClick();
    void FrBtnDeleteDupClick();

    // "追加": a new row at the end of the grid, shown and without codes; an
    // unposted new row is posted first.
    void DataSetInsertExecute();
    // "登録": writes the new row; true when nothing is left unposted.
    bool PostNewRow();
    // "取消": drops the new row.
    void CancelNewRow();
    // "削除": the current row (a new row is dropped), without a question.
    void DeleteCurrent();
    bool HasNewRow() const { return m_newRow.has_value(); }
    // A cell typed into or chosen from its list: codes must be ones the lists
    // offer, else "不正なコードです。" naming the code, and the cell is put back.
    void cellEdited(QStandardItem *item);

    QString ListTable() const;   // "HinmeiList" or "ShopList"
    QString MasterTable() const; // "HinmeiMast" or "ShopMast"

protected:
    // Escape on the list, no cell being typed, gives up the row 追加 made,
    // as 取消 does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The database of the page's book.
    Database &book() const;
    TBook m_book;
    // After the one question, runs work in one transaction and re-reads the
    // list; false when nothing was written.
    bool bulk(int count, const std::function<void()> &work);
    void loadLookups();
    void showRow(int index, const Row &r);
    QString codeName(int column, int code) const;
    bool postNewRow(bool closing);
    // The code last refused and the cell it was typed into: it stays in the
    // cell's editor until it is corrected or given up with Escape.
    struct Refused
    {
        int row = -1, column = -1;
        QString text;
    };
    std::optional<Refused> m_refused;
    // The refusal was told in the action going on now (one message per action).
    bool m_refusalTold = false;
    // A refusal is on the screen (the editor losing the focus to it commits
    // the same text again, which is not told twice).
    bool m_telling = false;
    void reopenRefused();
    // Why the code was refused, naming it and the column it was typed into.
    static QString refusalText(const Refused &refused);
    QVector<Row> m_rows;
    std::optional<Row> m_newRow; // shown after m_rows
    QHash<int, QString> m_himokuNames, m_masterNames; // the codes a row may take
    TPickListDelegate *m_delegate = nullptr;
    bool m_filling = false;
};

#pragma once

#include <functional>

#include <QDate>
#include <QVariantList>
#include <QVector>
#include <QWidget>

#include "books/DataOpJournalModel.h"
#include "controls/DayEdit.h"
#include "controls/MyDBNavigator.h"
#include "engine/Book.h"

class Database;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class TCodeConvertPanel;

// The journal page of the data operations: picks journal lines by categories,
// names and period, shows them with their names, and changes all of them at
// once (category or account codes, item, shop or person codes, amount or
// quantity). Every change asks once with the number of lines and is written
// in one transaction under a bar with キャンセル; lines on or before the lock
// date are counted, told and left as they are. The grid reads its lines as
// they are shown (TDataOpJournalModel), so the page opens on a twenty-year
// book as fast as on a new one; a change acts on every line of the listing,
// shown or not yet read.
class TDataOpJournalPage : public QWidget, public TNavigatorRows
{
    Q_OBJECT
public:
    // The page works on book, the open book the window was handed.
    explicit TDataOpJournalPage(const TBook &book, QWidget *parent = nullptr);

    // ---- conditions ----
    QPushButton *FrBtnTyu = nullptr;   // 条件付変換
    QPushButton *FrBtnAll = nullptr;   // 全データを対象
    QWidget *PnlHuriJyouken = nullptr;
    QComboBox *CmbKari = nullptr;
    QComboBox *CmbKasi = nullptr;
    QLineEdit *EditHinmei = nullptr;
    QLineEdit *EditShop = nullptr;
    QComboBox *CmbPerson = nullptr;
    QButtonGroup *RGLikeKouza = nullptr; // 0 しない, 1 ～から始まる, 2 ～を含む
    QCheckBox *ChkStart = nullptr;
    TDayEdit *DTPStart = nullptr;
    QCheckBox *ChkEnd = nullptr;
    TDayEdit *DTPEnd = nullptr;
    QRadioButton *RBPickUp = nullptr;     // 選ぶ
    QRadioButton *RadioButton5 = nullptr; // 除く

    // ---- result ----
    QTableView *DBGridMain = nullptr;
    TDataOpJournalModel *Model = nullptr;
    QLabel *BvlLbMainCount = nullptr;
    QCheckBox *ChkBoxShowCode = nullptr;
    TMyDBNavigator *DBNavigator1 = nullptr; // first, prior, next, last, delete

    // ---- conversion ----
    QButtonGroup *ConvertButtons = nullptr; // ids are ConvertKind 0..5
    QStackedWidget *ConvertPages = nullptr;
    QComboBox *CmbHimokuMoto = nullptr;
    QComboBox *CmbHimokuAto = nullptr;
    QButtonGroup *RGTaisyo = nullptr; // 0 借方だけ, 1 貸方だけ, 2 両方
    QPushButton *FrBtnHimokuExecute = nullptr;
    // The code panel of the 一括変換対象 box (its from and to codes, 実行).
    TCodeConvertPanel *CodePanel = nullptr;
    QLabel *LbKingaku = nullptr;
    QLineEdit *FltEditKingaku = nullptr;
    QPushButton *FrBtnKingakuExecute = nullptr;

    // ---- state ----
    QString JournalSortField = QStringLiteral("RECDATE");
    bool JournalSortDesc = false;
    bool ShowCodes = true;
    int ConvertKind = 0;
    bool JournalRequery = false;
    // The WHERE lines of the journal statement and their bound values.
    QStringList JournalConditions;
    QVariantList JournalParams;

    using Line = TDataOpJournalModel::Line;

    void RefreshJournal();
    void BuildJournalConditions();
    // The listing's conditions on the journal (as L) with their bound
    // values, and its order (an expression over L and the name tables).
    QString BuildJournalSql(QVariantList *params) const;
    QString JournalOrder() const;
    void RunJournalQuery();
    // Reads the numbers of every line of the listing (a bar with キャンセル
    // when it takes a moment): the count is then known, and every row can
    // be shown. False when cancelled or refused (told).
    bool CompleteListing();
    void CloseQuery();
    // Fills the category lists from the book.
    void FillCombos();

    void FrBtnHimokuCodeClick(int kind);
    void EditMotoCodeValueSet();
    void FrBtnHimokuExecuteClick();
    void FrBtnHinmeiExecuteClick();
    void FrBtnKingakuExecuteClick();
    void DBGridMainTitleClick(int column);

    // The code of a "code: name" entry of a category list; 0 for "すべて",
    // -1 when no entry of the list is chosen.
    static int ComboCode(const QComboBox *combo);

    // The record navigator's rows: the listing's lines. Delete removes the
    // current line from the book (not a line on or before the lock date).
    bool rowsActive() const override;
    int rowsCount() const override;
    int rowsCurrent() const override;
    void rowsSetCurrent(int row) override;
    bool rowsCanModify() const override;
    bool rowsEditing() const override { return false; }
    void rowsDelete() override;
    void rowsEdit() override {}
    void rowsPost() override {}
    void rowsCancel() override {}

private:
    // The database of the page's book.
    Database &book() const;
    TBook m_book;
    void requery() { JournalRequery = true; }
    void showCount();
    // The lines of the listing that match (a condition on L, with its
    // values) get the statements, each with the values of set and a last
    // condition "AND (<match>)" on the line itself, all in one transaction
    // after the one question with their number. Lines on or before the lock
    // date are counted, told and left alone.
    struct Change
    {
        QString set;           // "KARICODE = ?"
        QVariantList setValues;
        QString match;         // "KARICODE = ?", or empty for every line
        QVariantList matchValues;
    };
    void applyToListing(const QString &match, const QVariantList &matchValues, const QList<Change> &changes);
    bool m_built = false;
    int m_listing = 0; // counts the listings run, so a late completion finds its own
};

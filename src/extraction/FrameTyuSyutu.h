#pragma once

#include <memory>

#include <QFrame>
#include <QHash>
#include <QList>

#include "figures/TyuSyutuSql.h"
#include "pagekit/FrameInterface.h"
#include "pagekit/PageContext.h"

class DataSource;
class Query;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class TFrameBtn;
class TMyDBGrid;
class TMyDateTimePicker;
class TMySpeedButton;
struct TTyuSyutuPrintSource;

// The 抽出 (extraction) page: the user sets a period and, for income, expenses
// and transfers, the categories, items, shops, persons and accounts to pick
// or leave out, and starts the extraction. The lines found are listed with
// their totals, or summed up per item with the highest, lowest and average
// price (高値安値検索). A further run starts anew, adds to the result or narrows
// it; a found line jumps to its page, and each list prints or goes to a
// workbook.
//
// The SQL comes from TTyuSyutuSql; its text is shown, read-only, under each grid.
class TFrameTyuSyutu : public QFrame, public IFrameInitOnce
{
    Q_OBJECT
public:
    TFrameTyuSyutu(const TPageContext &context, QWidget *parent = nullptr);
    ~TFrameTyuSyutu() override;

    // ---- the main window's calls -------------------------------------------
    // InitPage and RefreshPage are IFrameInitOnce's, which runs the page's
    // initPage and refreshPage.

    TReleaseOrder ReleaseOrder() override { return TReleaseOrder::Tail; }
    bool LeavePage() override;
    TPageNo PageNo() override { return TPageNo::Tyusyutu; }

    // ---- components -----------------------------------------------------------

    QStackedWidget *PnlJyouken = nullptr;   // the two condition panels
    QWidget *PnlSyusiJyouken = nullptr;
    QWidget *PnlHuriJyouken = nullptr;
    QComboBox *CmbIriHimoku = nullptr, *CmbIriHinmei = nullptr, *CmbIriShop = nullptr, *CmbIriPerson = nullptr,
              *CmbIriKouza = nullptr;
    QComboBox *CmbDeruHimoku = nullptr, *CmbDeruHinmei = nullptr, *CmbDeruShop = nullptr,
              *CmbDeruPerson = nullptr, *CmbDeruKouza = nullptr;
    QComboBox *CmbKari = nullptr, *CmbKasi = nullptr, *CmbPerson = nullptr;
    QLineEdit *EditHinmei = nullptr, *EditShop = nullptr;
    QButtonGroup *RBIriPickUp = nullptr, *RGDeruPickUp = nullptr, *RBKouzaPickUp = nullptr; // 0 選ぶ, 1 除く
    TMyDateTimePicker *DTPStart = nullptr, *DTPEnd = nullptr;
    QGroupBox *GBNext = nullptr;
    QButtonGroup *RGNext = nullptr, *RGLike = nullptr, *RGLikeKouza = nullptr, *RdGrpQuantity = nullptr;
    QGroupBox *GBLike = nullptr, *GBLikeKouza = nullptr, *GBQuantity = nullptr;
    QCheckBox *ChkBoxTakane = nullptr, *ChkBoxShop = nullptr, *ChkBoxQuantity = nullptr;
    TMySpeedButton *SpBtnReserve = nullptr;
    TFrameBtn *FrBtnExecute = nullptr, *FrBtnSyuSi = nullptr, *FrBtnHuri = nullptr, *FrBtnEdit = nullptr;
    // Printing and the spreadsheet export come later: hidden until then.
    TFrameBtn *FrBtnPrint = nullptr;
    QAction *ActionEdit = nullptr;
    QStackedWidget *PnlResults = nullptr;
    QWidget *PnlSyusi = nullptr, *PnlHuri = nullptr;
    TMyDBGrid *DBGridIri = nullptr, *DBGridDeru = nullptr, *DBGridKouza = nullptr;
    QLabel *BvlLbIriGoukei = nullptr, *BvlLbDeruGoukei = nullptr, *BvlLbSyusi = nullptr, *BvlLbKouzaGoukei = nullptr;
    QPushButton *LbShowIriSQL = nullptr, *LbShowDeruSQL = nullptr, *LbShowHuriSQL = nullptr;
    QPlainTextEdit *MemoIriSQL = nullptr, *MemoDeruSQL = nullptr, *MemoKouzaSQL = nullptr;

    // ---- state and operations (the handlers forward here) ------------------------

    // The builder and the page's per-result state; null without an open book.
    TTyuSyutuSql *Sql() const { return m_sql.get(); }
    Query *ListQuery(int result) const { return m_list[result]; }
    Query *StatsQuery(int result) const { return m_stats[result]; }
    // The grid of a result (TTyuSyutuSql::Iri, Deru, Kouza).
    TMyDBGrid *Grid(int result) const;

    // Reads the controls into the builder and rebuilds the SQL texts.
    void BuildSql(bool keepConditions);
    // 抽出開始: runs the results of the mode.
    void Execute();
    void RunResult(int result);
    // 1 収支, 0 振替.
    void SetMode(int mode);
    void ApplyStatistics();
    // A click on a grid title.
    void SortByColumn(int result, int column);
    void ToggleReserve();
    // ジャンプ: opens the focused grid's line on its entry page.
    void JumpToLine();
    bool CanJump() const;
    // What the print of a result's list is handed.
    TTyuSyutuPrintSource printSource(int result) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the window handed the page when it made it.
    TPageContext m_context;
    void buildUi();
    void initPage() override;
    void refreshPage() override;
    QWidget *buildIncomeExpensePanel();
    QWidget *buildTransferPanel();
    QWidget *buildResult(int result, QLabel *&total, QPushButton *&showSql, QPlainTextEdit *&memo);
    void setUpGrid(int result);
    void setUpFields(Query *query);
    void applyColumns();
    // Fits a grid's columns to its width: the name columns before the last
    // figure give way, so the figures are never cut at the grid's edge.
    void fitColumns(int result);
    void showTitles();
    void showSqlTexts();
    void showTotals();
    void readControls();
    void RefreshSettings();
    void reloadLookups();
    void fillOnDropDown(QComboBox *combo);
    void updateJump();
    void gridFocused(int result);

    std::unique_ptr<TTyuSyutuSql> m_sql;
    Query *m_list[3] = {};
    Query *m_stats[3] = {};
    DataSource *m_source[3] = {};
    QHash<QComboBox *, int> m_filledCategory;   // item and shop combos: the category of their last fill
    QHash<QString, QHash<int, QString>> m_names; // per master of a code column: its names by code
    bool m_useQuantity[3] = {};
    // The columns' widths as designed, before a narrow grid made them give way.
    QList<int> m_designedWidths[3];
    int m_focusedResult = -1;
    bool m_building = false;
};

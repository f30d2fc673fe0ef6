#pragma once

#include <functional>

#include <QDate>
#include <QList>
#include <QWidget>

#include "engine/Book.h"
#include "engine/BookCodes.h"
#include "passbook/KouzaRegister.h"
#include "platform/db/Currency.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTableView;
class TBevelLabel;
class TChartView;
class TFrameBtn;
class TMySpeedButton;

// The right half of the passbook page: the register of the account or
// category chosen on the left (the lines with the money in, the money out and
// the balance after each), its title and period, the totals bar under it and
// the chart of the daily balance below, with the buttons of the register
// (月間/年間, グラフ, ジャンプ, 印刷 and the panel's side).
//
// The panel shows the register model it is given and draws its chart; which
// register is open, and what the buttons and the print menu do, is the page's.
class TKouzaRegisterPanel : public QWidget
{
    Q_OBJECT
public:
    TKouzaRegisterPanel(const TBook &book, TKouzaRegister *model, QWidget *parent = nullptr);

    // The totals bar of an open register: brought forward, in, out, the
    // difference and the balance at the end, the in and out captions turned
    // for a subject that grows on the credit side.
    void ShowTotals(const TKouzaRegister &reg);
    void ClearTotals();
    // The register's column widths as the user left them (or to fit a
    // sample). A narrow register shows its names narrower and a large figure
    // widens its column, but what is kept is what the user set.
    void LoadColumnWidths();
    void SaveColumnWidths();
    // The width that shows the register's columns up to the shop as the
    // user set them.
    int PreferredWidth() const;
    // Runs work with the columns as the user set them, the figures' widened
    // to the widest figure: a print lays out from them, not from names a
    // narrow window squeezed. Fitted to the window again afterwards.
    void WithPrintWidths(const std::function<void()> &work);
    // Makes a row current and scrolls it into view.
    void SelectRow(const TKouzaRegister &reg, int row);
    // The current row; -1 when none.
    int CurrentRow() const;

    // The daily balance of the open register (empty when closed), titled and
    // coloured by the subject's class (bu1) and the view, the date line on its
    // first day. A chart that cannot be drawn hides its panel.
    void DrawBalanceChart(const TKouzaRegister &reg, const QString &title, TClassGroup bu1, int view);
    // The dashed line and its label at a day of the chart.
    void MoveDateLine(Currency balance, const QDate &date);

    QLabel *LbKouzaName = nullptr;
    QLabel *LbGetudo = nullptr;
    TFrameBtn *FrBtnGekkan = nullptr;
    TFrameBtn *FrBtnNenkan = nullptr;
    TFrameBtn *FrBtnEdit = nullptr;
    TFrameBtn *FrBtnPrint = nullptr;
    QMenu *PrintMenu = nullptr;
    QAction *MenuPrintHyou = nullptr;
    QAction *MenuPrintHyou2Part = nullptr;
    QAction *MenuPrintMeisai = nullptr;
    QAction *MenuPrintChart = nullptr;
    QAction *MenuPrintHyouExcel = nullptr;
    QAction *MenuPrintMeisaiExcel = nullptr;
    TMySpeedButton *MySpBtnChart = nullptr;
    TMySpeedButton *MySpBtnYFix = nullptr;
    TMySpeedButton *SpBtnMeisaiPnl = nullptr;
    QTableView *DBGridMeisai = nullptr;
    QWidget *PnlKingaku = nullptr;
    QLabel *LbKari = nullptr;
    QLabel *LbKasi = nullptr;
    TBevelLabel *BvlbKuriGaku = nullptr;
    TBevelLabel *BvlbIriGaku = nullptr;
    TBevelLabel *BvlbDeruGaku = nullptr;
    TBevelLabel *BvlbSaGaku = nullptr;
    TBevelLabel *BvlbZanGaku = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *PnlChart = nullptr;
    // The daily balance (line 0 of its figures, days as day numbers along
    // the bottom axis) with the date line as its marker.
    TChartView *NenkanChart = nullptr;
    QList<TChartDay> ChartDays;

signals:
    // The user gave a column another width.
    void columnWidthsSet();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The user's widths with the figure columns widened to their widest
    // figure; with fitWidth the names give way to the register's width.
    QList<int> columnWidths(bool fitWidth) const;
    void setColumnWidths(const QList<int> &widths);
    // Fits the register's columns to its width and figures.
    void fitColumns();

    TBook m_book;
    TKouzaRegister *m_model = nullptr;
    QList<int> m_designedWidths;
    bool m_fitting = false;
};

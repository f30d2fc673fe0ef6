/*
 * Builds and drives the overview half of the passbook page. It offers a choice between balances on
 * a date and balances of all entered data, a grand-total button, and two read-only currency grids,
 * each bound to its own TKouzaOverviewModel. Fill resets both models for the chosen view and date
 * choice, fits each grid's columns, and writes the difference of the two totals into the button.
 * The event filter installed on both viewports refits the columns whenever a viewport is resized.
 * Selections in either grid, fixed cells included, are only forwarded through cellClicked together
 * with the grid that raised them.
 */
#include "passbook/KouzaOverviewPanel.h"

#include <algorithm>

#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/CurrencyGrid.h"
#include "controls/CurrencyGridSource.h"
#include "controls/FrameBtn.h"
#include "engine/Utils.h"
#include "figures/KouzaSyukeiData.h"
#include "passbook/KouzaOverviewModel.h"
#include "passbook/KouzaSyukeiLook.h"

using namespace Qt::StringLiterals;
using namespace KouzaSyukeiLook;

TKouzaOverviewPanel::TKouzaOverviewPanel(QWidget *parent) : QWidget(parent)
{
    auto *g = new QVBoxLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    auto *dates = new QHBoxLayout;
    RBtnGaiyoSyukeiBi = new QRadioButton(u"集計日"_s, this);
    RBtnAllData = new QRadioButton(u"入力済み全データ"_s, this);
    RBtnGaiyoSyukeiBi->setChecked(true);
    DTPGaiyoSimeBi = new TDayEdit(QDate::currentDate(), this);
    DTPGaiyoSimeBi->setCalendarPopup(true);
    DTPGaiyoSimeBi->setDisplayFormat(u"yyyy/MM/dd"_s);
    dates->addWidget(RBtnGaiyoSyukeiBi);
    dates->addWidget(DTPGaiyoSimeBi);
    dates->addWidget(RBtnAllData);
    dates->addStretch(1);
    g->addLayout(dates);
    FrBtnAllGaku = makeButton(u"全財産合計"_s, this, 5);
    FrBtnAllGaku->setAllowAllUp(true);
    // AllGakuLeast is also the floor that Fill keeps when it widens the button for its caption.
    FrBtnAllGaku->setMinimumWidth(AllGakuLeast);
    auto *allRow = new QHBoxLayout;
    allRow->addStretch(1);
    allRow->addWidget(FrBtnAllGaku);
    allRow->addStretch(1);
    g->addLayout(allRow);
    auto *tables = new QHBoxLayout;
    auto makeTable = [this](const QString &name, const QColor &fixed, const QColor &hot, const QColor &odd) {
        auto *t = new TCurrencyGrid(this);
        t->setObjectName(name);
        t->setToolTip(u"表をクリックすると明細が右に表示されます。"_s);
        t->model()->setAllowEdit(false);
        t->model()->setCursorNoEdit(true);
        t->model()->setFixedColor(fixed);
        t->setHotTrackColor(hot);
        t->model()->setRowOddColor(odd);
        t->model()->setRowEvenColor(Qt::white);
        t->model()->setHotSelColor(HotSel);
        t->model()->setSelColor(Sel);
        t->model()->setSize(2, 3);
        t->setFixedRows(2);
        t->setFixedCols(1);
        // The two fixed rows (heading and total) and the name column cannot be selected.
        t->model()->setNoSelectRows(2);
        t->model()->setNoSelectCols(1);
        return t;
    };
    SisanModel = new TKouzaOverviewModel(this);
    FusaiModel = new TKouzaOverviewModel(this);
    HyouSisan = makeTable(u"HyouSisan"_s, SisanFixed, SisanHot, SisanOdd);
    HyouFusai = makeTable(u"HyouFusai"_s, FusaiFixed, FusaiHot, FusaiOdd);
    new TCurrencyGridSource(HyouSisan, SisanModel);
    new TCurrencyGridSource(HyouFusai, FusaiModel);
    for (TCurrencyGrid *t : {HyouSisan, HyouFusai}) {
        // Ordinary and fixed-cell selections are reported the same way, so the page decides what
        // each cell means.
        t->model()->onSelectCell = [this, t](int col, int row, bool &) { emit cellClicked(t, col, row); };
        t->model()->onFixSelect = [this, t](int col, int row, bool &) { emit cellClicked(t, col, row); };
        tables->addWidget(t, 1);
        // Filtering the viewport catches the resizes that change the room the two columns share.
        t->viewport()->installEventFilter(this);
    }
    g->addLayout(tables, 1);
}

void TKouzaOverviewPanel::Fill(const TKouzaSyukeiData &data, int view)
{
    // When unchecked, the figures come from every entered line rather than from the date's
    // balances.
    const bool onDate = RBtnGaiyoSyukeiBi->isChecked();
    for (auto [grid, model] : {std::pair{HyouSisan, SisanModel}, std::pair{HyouFusai, FusaiModel}}) {
        // The table takes the new figures as the model is reset.
        grid->setStopDrawCell(true);
        // The left grid always holds the assets or income side.
        model->SetFigures(data, view, grid == HyouSisan, onDate);
        // Columns are fitted after the reset so that the widest new figure is measured.
        fitColumns(grid);
        grid->setStopDrawCell(false);
        grid->viewport()->update();
    }
    const Currency left = SisanModel->Total(), right = FusaiModel->Total();
    const QString caption = view == 0 ? u"全財産合計"_s : u"年度内収支"_s;
    // The figure is the left total minus the right total: 1,500,000 in assets less 300,000 owed
    // shows 1,200,000. Before balances are computed, only the caption appears.
    FrBtnAllGaku->setText(data.Computed ? caption + u"　"_s + KingakuToStr(left - right) + u" 円"_s : caption);
    // The button's caption holds the figure: it is never cut.
    FrBtnAllGaku->setMinimumWidth(
        std::max(AllGakuLeast, FrBtnAllGaku->fontMetrics().horizontalAdvance(FrBtnAllGaku->text()) + 24));
}

bool TKouzaOverviewPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only a resize of one of the two grid viewports triggers a refit; every event still goes on
    // to the base filter.
    if (event->type() == QEvent::Resize)
        for (TCurrencyGrid *t : {HyouSisan, HyouFusai})
            if (watched == t->viewport())
                fitColumns(t);
    return QWidget::eventFilter(watched, event);
}

void TKouzaOverviewPanel::fitColumns(TCurrencyGrid *grid)
{
    CurrencyGridModel *m = grid->model();
    // A grid without its figure column has nothing to fit.
    if (m->colCount() < 2)
        return;
    // The figures take the width of the widest (at least of a common one);
    // the names take what they leave, down to their first two characters,
    // and scroll beside them when even that does not fit.
    const QFontMetrics fm(grid->font());
    // room covers the text inset on both sides plus 2 pixels.
    const int room = 2 * m->charOffset() + 2;
    int figure = fm.horizontalAdvance(u"123,456,789,012"_s);
    for (int r = 0; r < grid->rowCount(); ++r)
        figure = std::max(figure, fm.horizontalAdvance(grid->displayText(1, r)));
    figure += room;
    const int least = fm.horizontalAdvance(u"現金"_s) + room;
    // A 400-pixel viewport, a 120-pixel figure column and 1-pixel grid lines leave 400 - 120 - 2 =
    // 278 pixels for the names, unless that falls below the two-character least.
    const int names = std::max(least, grid->viewport()->width() - figure - 2 * m->gridLineWidth());
    // Widths are set only when they change, so refitting an unchanged grid does no work.
    if (m->colWidth(1) != figure)
        m->setColWidth(1, figure);
    if (m->colWidth(0) != names)
        m->setColWidth(0, names);
}

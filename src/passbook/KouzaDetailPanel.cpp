/*
 * Builds and drives the account-detail half of the passbook page: a tab bar of account kinds, year
 * and month boxes, a search date, and a currency grid bound to a TKouzaDetailModel through a
 * TCurrencyGridSource. FillYearsAndMonths and FillTabs set up the choices, and FillTabs keeps the
 * kind that was shown. ShowYearMonth shows a period without emitting change signals. Fill reads
 * the current tab's kind, colours the fixed cells by its group, resets the model, and then sizes
 * the columns from the grid's displayed text. Selecting a cell only emits columnClicked; the
 * closing month and the account kinds come from the TBook the panel keeps.
 */
#include "passbook/KouzaDetailPanel.h"

#include <algorithm>

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

#include "controls/CurrencyGrid.h"
#include "controls/CurrencyGridSource.h"
#include "controls/NumberListKeys.h"
#include "engine/HimokuCache.h"
#include "engine/SimeDate.h"
#include "engine/Vocabulary.h"
#include "figures/KouzaSyukeiData.h"
#include "passbook/KouzaDetailModel.h"
#include "passbook/KouzaSyukeiLook.h"

using namespace Qt::StringLiterals;
using namespace KouzaSyukeiLook;

TKouzaDetailPanel::TKouzaDetailPanel(const TBook &book, QWidget *parent) : QWidget(parent), m_book(book)
{
    // Zero margins let the panel sit flush inside the page.
    auto *d = new QVBoxLayout(this);
    d->setContentsMargins(0, 0, 0, 0);
    TabHyou = new QTabBar(this);
    TabHyou->setExpanding(false);
    d->addWidget(TabHyou);
    auto *head = new QHBoxLayout;
    CmbYear = new QComboBox(this);
    // Editable, so setCurrentText can show a year even when it is not among the listed ones.
    CmbYear->setEditable(true);
    LbNendo = new QLabel(u"年度"_s, this);
    CmbMonth = new QComboBox(this);
    // A month typed in digits is that month, or refused: 13 is no January.
    TNumberListKeys::Install(CmbMonth, u"月"_s);
    LbGetu = new QLabel(u"月分"_s, this);
    // The list's name in what it says: the label beside it names it.
    LbGetu->setBuddy(CmbMonth);
    LbSyukei = new QLabel(u"検索"_s, this);
    DTPDateSearch = new TDayEdit(QDate::currentDate(), this);
    DTPDateSearch->setCalendarPopup(true);
    DTPDateSearch->setDisplayFormat(u"yyyy/MM/dd"_s);
    for (QWidget *w : std::initializer_list<QWidget *>{CmbYear, LbNendo, CmbMonth, LbGetu, LbSyukei, DTPDateSearch})
        head->addWidget(w);
    head->addStretch(1);
    d->addLayout(head);
    TableModel = new TKouzaDetailModel(this);
    HyouSyousai = new TCurrencyGrid(this);
    // No pointer to the source is kept; it exists to link the grid to TableModel's roles.
    new TCurrencyGridSource(HyouSyousai, TableModel);
    HyouSyousai->setObjectName(u"HyouSyousai"_s);
    HyouSyousai->model()->setAllowEdit(false);
    HyouSyousai->model()->setCursorNoEdit(true);
    HyouSyousai->model()->setHotSelColor(HotSel);
    HyouSyousai->model()->setSelColor(Sel);
    HyouSyousai->model()->setSize(2, 10);
    HyouSyousai->setFixedRows(1);
    HyouSyousai->setFixedCols(1);
    // Only the column is passed on, since each account fills one whole column; the row and the
    // flag are ignored.
    HyouSyousai->model()->onSelectCell = [this](int col, int, bool &) { emit columnClicked(col); };
    d->addWidget(HyouSyousai, 1);
}

void TKouzaDetailPanel::FillYearsAndMonths(int nendo, int getudo)
{
    CmbYear->clear();
    const int thisYear = QDate::currentDate().year();
    // Fourteen years are listed, from eight before to five after the current calendar year.
    for (int y = thisYear - 8; y <= thisYear + 5; ++y)
        CmbYear->addItem(QString::number(y), y);
    CmbMonth->clear();
    for (int i = 0; i < 12; ++i) {
        // The months start just after the closing month. With CurSimeTuki 3 the list runs 4, 5,
        // ..., 12, 1, 2, 3; with 12, 12 % 12 = 0, so it runs 1 to 12.
        const int m = (m_book.values->CurSimeTuki % 12) + 1 + i;
        const int month = (m - 1) % 12 + 1;
        CmbMonth->addItem(QString::number(month), month);
    }
    CmbYear->setCurrentText(QString::number(nendo));
    // A month not in the list falls back to the first entry, because findData's -1 is raised to 0.
    CmbMonth->setCurrentIndex(qMax(0, CmbMonth->findData(getudo)));
}

void TKouzaDetailPanel::ShowYearMonth(int nendo, int getudo)
{
    // Blocking both boxes' signals keeps this from being read as the user's choice.
    const QSignalBlocker b1(CmbYear), b2(CmbMonth);
    CmbYear->setCurrentText(QString::number(nendo));
    const int at = CmbMonth->findData(getudo);
    // An unknown month leaves the current month selection as it was.
    if (at >= 0)
        CmbMonth->setCurrentIndex(at);
}

void TKouzaDetailPanel::SetPeriodWords(bool getudoMode)
{
    LbNendo->setText(getudoMode ? u"年度"_s : u"年"_s);
    LbGetu->setText(getudoMode ? u"月分"_s : u"月"_s);
    LbSyukei->setText(getudoMode ? u"検索"_s : u"集計日"_s);
}

QString TKouzaDetailPanel::PeriodHeader() const
{
    // Joins the boxes' texts with the current labels, so the heading follows SetPeriodWords'
    // accounting or calendar wording.
    return CmbYear->currentText() + LbNendo->text() + u" "_s + CmbMonth->currentText() + LbGetu->text();
}

void TKouzaDetailPanel::FillTabs()
{
    // Blocked so that removing and re-adding tabs does not report a series of tab changes.
    const QSignalBlocker block(TabHyou);
    // The kind number stored in the current tab's data is what gets restored, not the tab's
    // position, since positions shift when kinds come and go.
    const int old = TabHyou->currentIndex() >= 0 ? TabHyou->tabData(TabHyou->currentIndex()).toInt() : 0;
    while (TabHyou->count())
        TabHyou->removeTab(0);
    TabHyou->addTab(u"全部"_s);
    TabHyou->setTabData(0, 0);
    QList<TAccountKind> kinds;
    // Each kind appears once, in the order its first account occurs in the cached account list.
    for (const THimokuData &h : m_book.caches->KouzaHimokuArray)
        if (!kinds.contains(h.Bu2))
            kinds << h.Bu2;
    for (TAccountKind kind : kinds) {
        const int at = TabHyou->addTab(Bunrui2Table[size_t(kind)].name.toString());
        TabHyou->setTabData(at, numberOf(kind));
    }
    int select = 0;
    // If the old kind is gone, the first tab (every account) stays chosen.
    for (int i = 0; i < TabHyou->count(); ++i)
        if (TabHyou->tabData(i).toInt() == old)
            select = i;
    TabHyou->setCurrentIndex(select);
    // The bar was laid out empty while its page was hidden; give it the
    // height of its tabs.
    TabHyou->setFixedHeight(TabHyou->sizeHint().height());
}

void TKouzaDetailPanel::Fill(const TKouzaSyukeiData &data)
{
    const int kind = TabHyou->currentIndex() >= 0 ? TabHyou->tabData(TabHyou->currentIndex()).toInt() : 0;
    // Kind 0, or a number outside the table, counts as group 0. Groups 1 and 2 get their own
    // fixed-cell colours, and any other group gets the green one.
    const int group = kind > 0 && kind < int(Bunrui2Table.size()) ? Bunrui2Table[size_t(kind)].group : 0;
    HyouSyousai->model()->setFixedColor(group == 1 ? QColor(255, 217, 217)
                                        : group == 2 ? QColor(200, 217, 254)
                                                     : QColor(188, 236, 215));
    // The table takes the new figures as the model is reset.
    HyouSyousai->setStopDrawCell(true);
    TableModel->SetFigures(data, kind);
    // With no account there is nothing to measure, so drawing resumes and the column widths are
    // left as they were.
    if (TableModel->IsEmpty()) {
        HyouSyousai->setStopDrawCell(false);
        HyouSyousai->viewport()->update();
        return;
    }
    const int rows = TableModel->rowCount();
    // Every account's column is as wide as the widest figure of the table
    // (at least a common one), so no figure is cut; the accounts that do not
    // fit are scrolled to.
    const QFontMetrics fm(HyouSyousai->font());
    // A twelve-digit sample sets the least figure width.
    int figure = fm.horizontalAdvance(u"123456789012"_s);
    // Rows 0 to 2 hold the name and days, so only rows from 3 on are measured.
    for (int c = 1; c < HyouSyousai->colCount(); ++c)
        for (int r = 3; r < rows; ++r)
            figure = std::max(figure, fm.horizontalAdvance(HyouSyousai->displayText(c, r)));
    // The title column is sized from a fixed sample label plus 8 pixels of padding.
    HyouSyousai->model()->setColWidth(0, fm.horizontalAdvance(u"クレジット残高"_s) + 8);
    for (int c = 1; c < HyouSyousai->colCount(); ++c)
        HyouSyousai->model()->setColWidth(c, figure + 8);
    // Drawing resumes only after the widths are set, so no new figure is drawn at an old width.
    HyouSyousai->setStopDrawCell(false);
    HyouSyousai->viewport()->update();
}

#include "chart/FrameChart.h"

#include <algorithm>

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "figures/NenSyukeiData.h"
#include "analysis/NenSyukeiSwitchBar.h"
#include "figures/YosanJissekiData.h"
#include "figures/SharedSwitches.h"
#include "controls/ChartView.h"
#include "controls/ColorUpDown.h"
#include "controls/ControlUtils.h"
#include "controls/FrameBtn.h"
#include "controls/ListCombos.h"
#include "controls/ShapeBtn.h"
#include "controls/YearMonthText.h"
#include "engine/DatModSql.h"
#include "engine/DateCalc.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"
#include "engine/Vocabulary.h"
#include "pagekit/PageWidgets.h"
#include "platform/db/Database.h"
#include "platform/prompt/Messages.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/Exception.h"
#include "platform/ui/IdleHook.h"
#include "printing/PrintPreViewChart.h"

using namespace Qt::StringLiterals;

namespace {

const QString DrawFailedText = u"グラフを描けませんでした。"_s;
const QColor PanelColor(0xEE, 0xEB, 0xE3);

// The least width of a switch of the tool bar.
constexpr int SwitchMinWidth = 52;

bool isNumber(const QString &text, int &value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

TFrameChart::TFrameChart(const TPageContext &context, QWidget *parent) : TFrameChart(context, nullptr, parent) {}

TFrameChart::TFrameChart(const TPageContext &context, TNenSyukeiSwitches *shared, QWidget *parent)
    : QFrame(parent), ChartNenSyukei(context.book), ChartYosan(context.book), m_context(context),
      m_ownSwitches(shared ? nullptr : std::make_unique<TNenSyukeiSwitches>()),
      m_switches(shared ? shared : m_ownSwitches.get())
{
    setObjectName(u"FrameChart"_s);
    buildUi();
    connect(IdleHook::instance(), &IdleHook::idle, this, &TFrameChart::IdleWork);
}

TFrameChart::~TFrameChart() = default;

void TFrameChart::buildUi()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, PanelColor);
    setPalette(pal);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->setSpacing(4);

    PnlBarLeft = new QWidget(this);
    PnlBarLeft->setObjectName(u"PnlBarLeft"_s);
    auto *bar = new QHBoxLayout(PnlBarLeft);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(6);

    RadioGroup_Nayou = new QGroupBox(u"表示項目"_s, PnlBarLeft);
    RadioGroup_Nayou->setObjectName(u"RadioGroup_Nayou"_s);
    NayouButtons = new QButtonGroup(this);
    auto *nayou = new QGridLayout(RadioGroup_Nayou);
    nayou->setContentsMargins(6, 2, 6, 2);
    nayou->setVerticalSpacing(0);
    for (const TChartContentRow &row : ChartContentRows()) {
        const int i = int(row.kind);
        auto *rb = new QRadioButton(row.title.toString(), RadioGroup_Nayou);
        NayouButtons->addButton(rb, i);
        nayou->addWidget(rb, i / 3, i % 3);
    }
    NayouButtons->button(ccDeru)->setChecked(true);
    bar->addWidget(RadioGroup_Nayou);

    RadioGroup_Hyouji = new QGroupBox(u"表示方法"_s, PnlBarLeft);
    RadioGroup_Hyouji->setObjectName(u"RadioGroup_Hyouji"_s);
    HyoujiButtons = new QButtonGroup(this);
    auto *hyouji = new QGridLayout(RadioGroup_Hyouji);
    hyouji->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < 2; ++i) {
        auto *rb = new QRadioButton(i == 0 ? u"金額"_s : u"比率"_s, RadioGroup_Hyouji);
        HyoujiButtons->addButton(rb, i);
        hyouji->addWidget(rb, 0, i);
    }
    HyoujiButtons->button(0)->setChecked(true);
    bar->addWidget(RadioGroup_Hyouji);

    // Year, month and the switches in two rows.
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    auto *row1 = new QHBoxLayout;
    CmbYear = new QComboBox(PnlBarLeft);
    CmbYear->setObjectName(u"CmbYear"_s);
    CmbYear->setEditable(true);
    CmbYear->setInsertPolicy(QComboBox::NoInsert);
    CmbYear->setMaxVisibleItems(20);
    CmbYear->setCompleter(nullptr);
    CmbYear->setAttribute(Qt::WA_InputMethodEnabled, false);
    CmbYear->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
    TakeEveryPeriodKey(CmbYear->lineEdit());
    // Its refusals name it: the caption beside it reads on its right.
    CmbYear->setAccessibleName(u"年度"_s);
    CmbYear->setFixedWidth(CmbYear->fontMetrics().horizontalAdvance(u"99999"_s) + 40);
    row1->addWidget(CmbYear);
    row1->addWidget(new QLabel(u"年度"_s, PnlBarLeft));
    EditMonth = new QLineEdit(PnlBarLeft);
    EditMonth->setObjectName(u"EditMonth"_s);
    TakeEveryPeriodKey(EditMonth);
    EditMonth->setAccessibleName(u"月"_s);
    EditMonth->setAlignment(Qt::AlignRight);
    EditMonth->setAttribute(Qt::WA_InputMethodEnabled, false);
    EditMonth->setFixedWidth(EditMonth->fontMetrics().horizontalAdvance(u"000"_s) + 14);
    row1->addWidget(EditMonth);
    LBGatu = new QLabel(u"月分"_s, PnlBarLeft);
    row1->addWidget(LBGatu);
    UpDown_Ima = new TColorUpDown(PnlBarLeft);
    UpDown_Ima->setObjectName(u"UpDown_Ima"_s);
    UpDown_Ima->setOrientation(udHorizontal);
    UpDown_Ima->setFixedSize(40, 24);
    row1->addWidget(UpDown_Ima);
    row1->addSpacing(8);
    // On the page itself, not on the tool bar: their groups are the page's.
    makeSharedShapes(this, 2, 1);
    row1->addWidget(SpBtnTokubetu);
    row1->addWidget(SpBtnReserve);
    FrBtnPrint = MakeSwitchButton(PnlBarLeft, u"FrBtnPrint"_s, u"印刷"_s, 0, false, SwitchMinWidth);
    connect(FrBtnPrint, &QAbstractButton::clicked, this, [this] {
        // The chart printed is the chart of the year in the box.
        if (takeTypedPeriod())
            Redraw();
        PrintChart(this, NenkanChart, m_context.book.reg);
    });
    row1->addWidget(FrBtnPrint);
    row1->addStretch(1);
    right->addLayout(row1);

    auto *row2 = new QHBoxLayout;
    row2->setSpacing(3);
    makeSwitches(PnlBarLeft, SwitchMinWidth, {.hasseiAllUp = true});
    row2->addWidget(FrBtnHassei);
    row2->addWidget(FrBtnRuikei);
    row2->addSpacing(6);
    row2->addWidget(FrBtnGetuji);
    row2->addWidget(FrBtnNenji);
    row2->addSpacing(6);
    row2->addWidget(FrBtnGetudo);
    row2->addWidget(FrBtnKoyomi);
    row2->addSpacing(6);
    row2->addWidget(FrBtnSuryou);
    row2->addWidget(FrBtnJyouken);
    row2->addStretch(1);
    right->addLayout(row2);
    bar->addLayout(right, 1);
    main->addWidget(PnlBarLeft);

    FilterLabels = makeFilterBar(this, [this] {
        if (!m_filling)
            FiltersPending = true;
    });
    main->addWidget(PnlBarJyouken);

    NenkanChart = new TChartView(this);
    NenkanChart->setObjectName(u"NenkanChart"_s);
    NenkanChart->SetZoomAnimated(true);
    TChartLook look;
    look.background = QColor(0xFB, 0xF9, 0xF0);
    look.plotBackground = Qt::white;
    look.titleColor = QColor(0, 0, 0x80);
    look.titleBold = true;
    look.legendReversed = true;
    NenkanChart->SetLook(look);
    m_series = std::make_unique<TChartContents>();
    Series = m_series.get();
    main->addWidget(NenkanChart, 1);
    connect(NenkanChart, &TChartView::BarClicked, this, [this](int set, int index, const QPoint &at) {
        NenkanChartClickSeries(Series->Figures.bars.value(set), index, at);
    });
    connect(NenkanChart, &TChartView::LineClicked, this, [this](int, const QPointF &value, const QPoint &at) {
        NenkanChartClickLine(qRound(value.x()), at);
    });

    connect(NayouButtons, &QButtonGroup::idClicked, this, [this] {
        // Another content lists other categories.
        m_itemFilterCode = -1;
        takeTypedPeriod();
        Redraw();
    });
    connect(HyoujiButtons, &QButtonGroup::idClicked, this, [this] {
        takeTypedPeriod();
        Redraw();
    });
    connect(CmbYear, &QComboBox::activated, this, [this] { YearEntered(CmbYear->currentText()); });
    connect(CmbYear->lineEdit(), &QLineEdit::editingFinished, this, [this] { YearEntered(CmbYear->currentText()); });
    connect(EditMonth, &QLineEdit::editingFinished, this, [this] { MonthEntered(EditMonth->text()); });
    connect(UpDown_Ima, &TColorUpDown::clicked, this, [this](TUDBtnType b) { StepMonth(b == btNext); });
    ConnectNenSyukeiSwitches(this);
    for (TChartBars bars : {TChartBars::Vertical, TChartBars::Horizontal}) {
        connect(freezeButton(bars), &TMySpeedButton::downChanged, this, [this, bars](bool down) {
            if (!down)
                freezeReleased(bars);
        });
    }
}

TMySpeedButton *TFrameChart::freezeButton(TChartBars bars) const
{
    return bars == TChartBars::Horizontal ? NenkanChart->MySpBtnXFix : NenkanChart->MySpBtnYFix;
}

void TFrameChart::freezeReleased(TChartBars bars)
{
    // The axis of amounts scales by itself again; shares have their own.
    if (!m_axisShown || Hiritu() || ChartContentAt(Content()).bars != bars)
        return;
    Series->FitValueAxis();
    NenkanChart->SetValueAxis(Series->Figures.valueAxis);
}

// ---- the page's life ---------------------------------------------------------------

void TFrameChart::InitPage()
{
    SetControlHelpContext(this, 10092);
    m_filling = true;
    FillYearCombo(CmbYear, 8, 5);
    m_filling = false;
    RefreshPage();
}

void TFrameChart::RefreshPage()
{
    NenkanChart->SetHintShown(true);
    m_font = font();
    m_context.look.applyCommonFont(m_font);
    ReadSharedSwitches(m_context.book);
    m_updatingButtons = true;
    showSwitches(*m_switches, m_context.book);
    m_updatingButtons = false;
    PnlBarJyouken->setVisible(FrBtnJyouken->down());
    m_switches->JyoukenOn = FrBtnJyouken->down();
    DropHiddenKouzaFilter(*m_switches, m_context.book);
    CmbBoxKouza->setVisible(m_context.book.values->KouzaUseFlag);
    FilterLabels.last()->setVisible(m_context.book.values->KouzaUseFlag);
    fillFilterLists();
    // After an unclean end the figures may wait for the book's check: the
    // page is drawn first, and they come under the check's bar.
    if (FiguresMayWaitForCheck(m_context.book)) {
        AfterPageDrawn(this, [this] { m_redrawWork.run(); });
        return;
    }
    Redraw();
}

int TFrameChart::shownYear() const
{
    return m_context.navigator->analysisYear(m_context.book.values->CurYear);
}

int TFrameChart::shownMonth() const
{
    return m_context.navigator->analysisMonth(m_context.book.values->CurMonth);
}

int TFrameChart::Content() const { return std::max(0, NayouButtons->checkedId()); }

void TFrameChart::SetContent(int content)
{
    if (QAbstractButton *b = NayouButtons->button(content); b && !b->isChecked()) {
        b->setChecked(true);
        m_itemFilterCode = -1;
        Redraw();
    }
}

bool TFrameChart::Hiritu() const { return HyoujiButtons->checkedId() == 1; }

void TFrameChart::SetHiritu(bool hiritu)
{
    if (hiritu == Hiritu())
        return;
    HyoujiButtons->button(hiritu ? 1 : 0)->setChecked(true);
    Redraw();
}

// ---- drawing -----------------------------------------------------------------------

void TFrameChart::FreeSeries()
{
    Series->FreeSeries();
    NenkanChart->SetFigures(Series->Figures);
}

void TFrameChart::enableControls()
{
    const TChartContentRow &row = ChartContentAt(Content());
    const bool month = row.monthBoxes;
    for (QWidget *w : std::initializer_list<QWidget *>{CmbBoxHimoku, CmbBoxHinmei, CmbBoxShop, CmbBoxPerson,
                                                        CmbBoxKouza, FrBtnHassei, FrBtnRuikei, FrBtnGetuji, FrBtnNenji,
                                                        FrBtnGetudo, FrBtnKoyomi, FrBtnSuryou, FrBtnJyouken})
        w->setEnabled(!month);
    for (QLabel *l : FilterLabels)
        l->setEnabled(!month);
    for (QWidget *w : std::initializer_list<QWidget *>{LBGatu, EditMonth, UpDown_Ima})
        w->setEnabled(month);
    if (row.amountsOnly && Hiritu())
        HyoujiButtons->button(0)->setChecked(true);
    RadioGroup_Hyouji->setEnabled(!row.amountsOnly);

    // The freeze button of the axis that carries the amounts, with amounts
    // drawn. A freeze button that is hidden is released: its axis scales by
    // itself.
    TMySpeedButton *yFix = freezeButton(TChartBars::Vertical);
    TMySpeedButton *xFix = freezeButton(TChartBars::Horizontal);
    const bool showY = !Hiritu() && row.bars == TChartBars::Vertical;
    const bool showX = !Hiritu() && row.bars == TChartBars::Horizontal;
    if (!showY)
        yFix->SetDown(false);
    if (!showX)
        xFix->SetDown(false);
    yFix->setVisible(showY);
    xFix->setVisible(showX);
    yFix->raise();
    xFix->raise();
}

void TFrameChart::Redraw()
{
    WaitCursor wait;
    m_filling = true;
    SelectComboNumber(CmbYear, shownYear());
    EditMonth->setText(QString::number(shownMonth()));
    m_filling = false;

    if (m_axisShown) {
        // What the axis shows now, zoomed or not, is what a freeze keeps.
        m_axis = NenkanChart->ShownValueAxis();
        m_axisKnown = true;
    }
    NenkanChart->HideValueLabel();
    const int content = Content();
    const TChartContentRow &row = ChartContentAt(content);
    enableControls();

    TChartOptions o;
    o.Hiritu = Hiritu();
    o.IncludeReserved = m_context.book.values->IncludeReservedFlag;
    o.Suryou = m_switches->Suryou;
    o.YearText = CmbYear->currentText();
    o.MonthText = EditMonth->text();
    // A frozen axis keeps the range it showed last, over another year,
    // month or content.
    o.AxisKept = !o.Hiritu && freezeButton(row.bars)->down() && m_axisKnown;
    o.KeptAxis = m_axis;
    m_switches->IncludeReserved = m_context.book.values->IncludeReservedFlag;
    Database *book = m_context.book.isOpen() && m_context.book.db().isOpen()
                         ? &m_context.book.db()
                         : nullptr;
    try {
        if (row.categories)
            fillHimokuFilter(*row.categories);
        // The category filter holds only while the filter bar is on: a
        // category left chosen on a hidden bar would silently hide the others.
        o.ChartHimoku = m_switches->JyoukenOn ? ChartHimoku : 0;
        switch (row.calculator) {
        case TChartCalculator::YearLines:
            ChartNenSyukei.Calculate(book, shownYear(), *m_switches, TNenSyukeiScope::Movements);
            break;
        case TChartCalculator::YearBalances:
            ChartNenSyukei.Calculate(book, shownYear(), *m_switches);
            break;
        case TChartCalculator::MonthBudget:
            // The chart's own calculator, so the budget page's figures of both
            // months stay as that page left them.
            ChartYosan.IncludeReserved = m_context.book.values->IncludeReservedFlag;
            ChartYosan.ChangeImaSide(shownYear(), shownMonth(), row.side);
            break;
        }
        Series->Draw(content, {ChartNenSyukei, ChartYosan}, o);
    } catch (const EDatabaseError &e) {
        // No chart of the last figures under the year and month boxes of these.
        m_axisShown = false;
        FreeSeries();
        throw Exception(DrawFailedText + u"\n\n"_s + e.message());
    }

    // The common display font on the title, both axes and the legend.
    NenkanChart->SetTextFont(m_font);
    NenkanChart->SetFigures(Series->Figures);
    m_axisShown = true;
}

void TFrameChart::NenkanChartClickSeries(const TChartBarSet &set, int index, const QPoint &at)
{
    NenkanChart->ShowValueLabel(Series->BarLabelText(set, index), at);
}

void TFrameChart::NenkanChartClickLine(int index, const QPoint &at)
{
    NenkanChart->ShowValueLabel(Series->LineLabelText(index), at);
}

// ---- year and month ----------------------------------------------------------------

void TFrameChart::ChangeMonth(int year, int month)
{
    if (m_filling)
        return;
    if (month == 0 && !isNumber(EditMonth->text(), month))
        return;
    if (year < FirstBookYear() || year > LastBookYear() || !QDate(year, month, 1).isValid())
        return;
    if (year == shownYear() && month == shownMonth())
        return;
    m_context.navigator->setAnalysisPeriod(year, month);
    Redraw();
}

void TFrameChart::YearEntered(const QString &text)
{
    if (m_filling)
        return;
    const TTypedPeriod typed = ReadTypedYear(CmbYear, text);
    if (typed.taken())
        ChangeMonth(typed.value, shownMonth());
    // A year that was not taken does not stay in the box beside the chart of
    // another; shown again before the message, which takes the focus, so
    // that leaving the box reads the year drawn.
    restoreYearMonth();
    if (!typed.taken())
        MessageDlg(typed.refusal, MsgDlgType::Warning, mbOK);
}

void TFrameChart::MonthEntered(const QString &text)
{
    if (m_filling)
        return;
    const TTypedPeriod typed = ReadTypedMonth(EditMonth, text);
    if (typed.taken())
        ChangeMonth(shownYear(), typed.value);
    restoreYearMonth();
    if (!typed.taken())
        MessageDlg(typed.refusal, MsgDlgType::Warning, mbOK);
}

bool TFrameChart::takeTypedPeriod()
{
    if (m_filling)
        return false;
    const int wasYear = shownYear();
    const int wasMonth = shownMonth();
    const bool yearTyped = CmbYear->lineEdit()->isModified() && CmbYear->currentText().trimmed() != QString::number(wasYear);
    const bool monthTyped = EditMonth->isModified() && EditMonth->text().trimmed() != QString::number(wasMonth);
    if (!yearTyped && !monthTyped)
        return false;
    const TTypedPeriod year = yearTyped ? ReadTypedYear(CmbYear, CmbYear->currentText()) : TTypedPeriod{wasYear, {}};
    const TTypedPeriod month = monthTyped ? ReadTypedMonth(EditMonth, EditMonth->text()) : TTypedPeriod{wasMonth, {}};
    if (!year.taken() || !month.taken()) {
        // The chart keeps the year it shows, and the box says so again.
        restoreYearMonth();
        MessageDlg(year.taken() ? month.refusal : year.refusal, MsgDlgType::Warning, mbOK);
        return false;
    }
    m_context.navigator->setAnalysisPeriod(year.value, month.value);
    return true;
}

void TFrameChart::restoreYearMonth()
{
    m_filling = true;
    if (CmbYear->currentText() != QString::number(shownYear()))
        SelectComboNumber(CmbYear, shownYear());
    if (EditMonth->text() != QString::number(shownMonth()))
        EditMonth->setText(QString::number(shownMonth()));
    m_filling = false;
}

void TFrameChart::StepMonth(bool forward)
{
    int year = 0, month = 0;
    if (!isNumber(CmbYear->currentText(), year) || !isNumber(EditMonth->text(), month) ||
        !QDate(year, month, 1).isValid())
        return;
    if (forward)
        IncNendoMonth(year, month, m_context.book.values->CurSimeTuki);
    else
        DecNendoMonth(year, month, m_context.book.values->CurSimeTuki);
    ChangeMonth(year, month);
}

// ---- switches ----------------------------------------------------------------------

void TFrameChart::HasseiClick()
{
    if (m_updatingButtons)
        return;
    takeTypedPeriod();
    m_switches->Hassei = FrBtnHassei->down();
    Redraw();
}

void TFrameChart::GetujiClick()
{
    if (m_updatingButtons)
        return;
    takeTypedPeriod();
    m_switches->Getuji = FrBtnGetuji->down();
    Redraw();
}

void TFrameChart::GetudoClick()
{
    if (m_updatingButtons)
        return;
    takeTypedPeriod();
    m_switches->Getudo = FrBtnGetudo->down();
    Redraw();
}

void TFrameChart::SuryouClick()
{
    if (m_updatingButtons)
        return;
    takeTypedPeriod();
    m_switches->Suryou = FrBtnSuryou->down();
    ApplyFilters();
}

void TFrameChart::JyoukenClick()
{
    if (m_updatingButtons)
        return;
    takeTypedPeriod();
    PnlBarJyouken->setVisible(FrBtnJyouken->down());
    m_switches->JyoukenOn = FrBtnJyouken->down();
    fillFilterLists();
    // After an unclean end the figures may wait for the book's check: the
    // page is drawn first, and they come under the check's bar.
    if (FiguresMayWaitForCheck(m_context.book)) {
        AfterPageDrawn(this, [this] { m_redrawWork.run(); });
        return;
    }
    Redraw();
}

void TFrameChart::ReserveClick()
{
    if (m_updatingButtons)
        return;
    takeTypedPeriod();
    WaitCursor wait;
    StoreIncludeReserved(m_context.book, SpBtnReserve->down());
    Redraw();
}

void TFrameChart::TokubetuClick()
{
    if (m_updatingButtons)
        return;
    takeTypedPeriod();
    WaitCursor wait;
    StoreTokubetuShow(m_context.book, SpBtnTokubetu->down());
    Redraw();
}

// ---- filters -----------------------------------------------------------------------

void TFrameChart::fillFilterLists()
{
    if (!m_context.book.sql || !m_context.book.isOpen())
        return;
    // The lists of a hidden filter bar are filled when it is shown: no
    // filter holds while it is hidden, and a long-kept book names hundreds
    // of categories and thousands of items.
    m_himokuList.reset();
    m_itemFilterCode = -1;
    if (PnlBarJyouken->isHidden())
        return;
    m_filling = true;
    FillPersonCombo(*m_context.book.sql, CmbBoxPerson, true);
    SelectComboObjectText(CmbBoxPerson, m_switches->PersonCode, m_switches->PersonText);
    FillHimokuCombo(*m_context.book.sql, CmbBoxKouza, THimokuList::Accounts, true);
    SelectComboObjectText(CmbBoxKouza, m_switches->KouzaCode, m_switches->KouzaText);
    m_filling = false;
    fillItemFilters();
}

void TFrameChart::fillHimokuFilter(THimokuList list)
{
    if (!m_context.book.sql || !m_context.book.isOpen()) {
        ChartHimoku = m_switches->HimokuCode;
        return;
    }
    if (PnlBarJyouken->isHidden())
        return;
    // The list stays while it would list the same: the same content's
    // categories of an unchanged book.
    const TBookStamp now = TBookStamp::of(m_context.book.db());
    const bool special = m_context.book.values->TokubetuShowFlag;
    if (list != m_himokuList || !now.sameAs(m_himokuListRead) || special != m_himokuListSpecial) {
        m_filling = true;
        FillHimokuCombo(*m_context.book.sql, CmbBoxHimoku, list, true);
        m_filling = false;
        m_himokuList = list;
        m_himokuListRead = now;
        m_himokuListSpecial = special;
    }
    // A stored category that this content does not list selects nothing and
    // draws nothing.
    m_filling = true;
    const int index = CmbBoxHimoku->findData(m_switches->HimokuCode);
    CmbBoxHimoku->setCurrentIndex(index);
    m_filling = false;
    ChartHimoku = index < 0 ? -1 : m_switches->HimokuCode;
    fillItemFilters();
}

void TFrameChart::fillItemFilters()
{
    if (!m_context.book.sql || !m_context.book.isOpen())
        return;
    // The lists of a hidden filter bar are filled when it is shown: a
    // long-kept book names thousands of items, and every change of content
    // would list them again for nobody.
    if (PnlBarJyouken->isHidden())
        return;
    // The items and shops of the content's side: income, expense, or all.
    const std::optional<THimokuList> categories = ChartContentAt(Content()).categories;
    const int kind = categories == THimokuList::Income ? 1 : categories == THimokuList::Expense ? 2 : 0;
    const int himoku = FilterComboCode(CmbBoxHimoku);
    if (himoku == m_itemFilterCode && kind == m_itemFilterKind)
        return;
    m_itemFilterCode = himoku;
    m_itemFilterKind = kind;
    m_filling = true;
    FillHinmeiCombo(*m_context.book.sql, CmbBoxHinmei, kind, himoku, true);
    SelectComboObjectText(CmbBoxHinmei, m_switches->HinmeiCode, m_switches->HinmeiText);
    FillShopCombo(*m_context.book.sql, CmbBoxShop, kind, himoku, true);
    SelectComboObjectText(CmbBoxShop, m_switches->ShopCode, m_switches->ShopText);
    m_filling = false;
}

void TFrameChart::ApplyFilters()
{
    FiltersPending = false;
    // The boxes of a hidden bar are not filled: the filters chosen stay for
    // when it is shown again.
    if (!PnlBarJyouken->isHidden()) {
        fillItemFilters();
        storeFilters(*m_switches);
        ChartHimoku = m_switches->HimokuCode;
    }
    Redraw();
}

void TFrameChart::IdleWork()
{
    m_filtersWork.run();
}

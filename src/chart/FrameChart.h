#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QFont>
#include <QFrame>
#include <QPoint>

#include "analysis/NenSyukeiSwitchBar.h"
#include "chart/ChartContents.h"
#include "controls/ChartView.h"
#include "figures/NenSyukeiData.h"
#include "figures/YosanJissekiData.h"
#include "pagekit/FrameInterface.h"
#include "pagekit/PageContext.h"
#include "pagekit/PageWork.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TChartView;
class TColorUpDown;
class TFrameBtn;
class TShapeBtn;
enum class THimokuList : uint8_t;

// The グラフ (chart) page: one chart of the year in the year box, in one of six
// contents (income or expense by category, income against expense, accounts,
// income or expense budget against actual), as amounts or shares. The user
// picks the content and how it is drawn, the same switches as on the 集計
// page (monthly or yearly, accounting or calendar months, quantities, special
// categories), clicks a bar or point to see its value for three seconds, and
// prints the chart.
//
// The first four contents read the page's own annual totals calculator with
// the switches and filters it shares with the 集計 page; the budget contents
// read the page's budget calculator for the month in the month box.
class TFrameChart : public QFrame, public IFrameInterface, public TNenSyukeiControls
{
    Q_OBJECT
public:
    // With switches of its own, or those it shares with the 集計 page.
    explicit TFrameChart(const TPageContext &context, QWidget *parent = nullptr);
    TFrameChart(const TPageContext &context, TNenSyukeiSwitches *shared, QWidget *parent);
    ~TFrameChart() override;

    // ---- components -------------------------------------------------------
    QWidget *PnlBarLeft = nullptr;
    QGroupBox *RadioGroup_Nayou = nullptr;
    QButtonGroup *NayouButtons = nullptr;
    QGroupBox *RadioGroup_Hyouji = nullptr;
    QButtonGroup *HyoujiButtons = nullptr;
    QComboBox *CmbYear = nullptr;
    QLineEdit *EditMonth = nullptr;
    TColorUpDown *UpDown_Ima = nullptr;
    QLabel *LBGatu = nullptr;
    // The switches and filter boxes are those of TNenSyukeiControls.
    TFrameBtn *FrBtnPrint = nullptr;
    QList<QLabel *> FilterLabels;
    TChartView *NenkanChart = nullptr;

    // ---- page state ---------------------------------------------------------
    bool FiltersPending = false;
    int ChartHimoku = 0; // contents 0 and 1: 0 all categories, -1 none, else one
    // What the content shown draws.
    TChartContents *Series = nullptr;
    TNenSyukeiData ChartNenSyukei;
    TYosanJissekiData ChartYosan;
    TNenSyukeiSwitches &switches() { return *m_switches; }

    // ---- IFrameInterface ----------------------------------------------------
    void InitPage() override;
    void RefreshPage() override;
    TReleaseOrder ReleaseOrder() override { return TReleaseOrder::Head; }
    bool LeavePage() override { return true; }
    TPageNo PageNo() override { return TPageNo::Chart; }

    // ---- the page's routines ---------------------------------------------------
    int Content() const;
    void SetContent(int content);
    bool Hiritu() const;
    void SetHiritu(bool hiritu);
    // Draws the chosen content for the year shown (and month for the budget
    // contents).
    void Redraw();
    // The year and month shown: those the analysis pages last showed, which
    // a change here hands on to them.
    int shownYear() const;
    int shownMonth() const;
    // A new year and month (0: the month box's number); ignored when both are
    // the shown ones, when the date is not valid or a text is no number.
    void ChangeMonth(int year, int month);
    // A year or month whose typing ended: shown, or refused with the reason
    // and the boxes show the year and month drawn again.
    void YearEntered(const QString &text);
    void MonthEntered(const QString &text);
    // One accounting month forward or back.
    void StepMonth(bool forward);
    // The filter boxes' codes and texts into the calculator, then Redraw.
    void ApplyFilters();
    void FreeSeries();

    // The value label of a click on a bar set or on the line at a point, with
    // the label's left edge at and its bottom at `at`.
    void NenkanChartClickSeries(const TChartBarSet &set, int index, const QPoint &at);
    void NenkanChartClickLine(int index, const QPoint &at);

    // Switch handlers (the buttons' clicks forward here).
    void HasseiClick();
    void GetujiClick();
    void GetudoClick();
    void SuryouClick();
    void JyoukenClick();
    void ReserveClick();
    void TokubetuClick();

private:
    // What the window handed the page when it made it.
    TPageContext m_context;
    void buildUi();
    void fillFilterLists();
    void fillHimokuFilter(THimokuList list);
    void fillItemFilters();
    void enableControls();
    void IdleWork();
    void restoreYearMonth();
    // A year or month typed into its box and not entered yet: the switches
    // take no focus, so the box still holds it when one is clicked. The
    // click takes it first (true when it changed the year or month shown),
    // or says why not and shows the year drawn again in the box.
    bool takeTypedPeriod();
    // The freeze button of the value axis of bars that stand so: the left
    // axis's for vertical bars, the bottom axis's for horizontal ones.
    TMySpeedButton *freezeButton(TChartBars bars) const;
    void freezeReleased(TChartBars bars);

    bool m_filling = false;
    bool m_updatingButtons = false;
    std::unique_ptr<TNenSyukeiSwitches> m_ownSwitches;
    TNenSyukeiSwitches *m_switches;
    int m_itemFilterCode = -1;
    int m_itemFilterKind = -1;
    // What the category filter lists: the content's kind, in which state of
    // the book, with special categories or without; -1 for nothing listed yet.
    std::optional<THimokuList> m_himokuList;
    TBookStamp m_himokuListRead;
    bool m_himokuListSpecial = false;
    // The value axis's range the freeze buttons keep from one drawing to the
    // next, taken from the axis a drawing left on the chart.
    TChartAxis m_axis;
    bool m_axisKnown = false;
    bool m_axisShown = false;
    std::unique_ptr<TChartContents> m_series;
    QFont m_font;
    // The deferred work (the drawing put off until the page is drawn, the
    // filters the idle moment applies): never inside itself, nor inside a
    // wait for the check of the book (where the figures could not wait again).
    TPageWork m_redrawWork{this, m_context.book, [this] { Redraw(); }};
    TPageWork m_filtersWork{this, m_context.book, [this] {
                                if (FiltersPending && isVisible())
                                    ApplyFilters();
                            }};
};

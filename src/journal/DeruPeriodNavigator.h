#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include "engine/Book.h"
#include "engine/HimokuCache.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QSlider;
class QWidget;
class TColorUpDown;
class TDayEdit;
class TMySpeedButton;

// The period side of a journal page: the accounting month the page shows (its
// year and month, first and last day, closing day), the caption that names
// it, and the controls that move through it — in table entry the day box, the
// category combo, the month and year steps and the day bar; in the slip modes
// the fiscal year and month combos and their step arrows.
//
// The navigator keeps the month and knows the closing rules; it decides
// nothing about loading. The page connects its controls and says when a move
// loads a cell, since that depends on the page's mode and its unsaved lines.
class TDeruPeriodNavigator : public QObject
{
    Q_OBJECT
public:
    // The controls are made as children of owner; AddTo puts them in place.
    TDeruPeriodNavigator(const TBook &book, QWidget *owner);

    // The caption on the top bar; the day, category, step panel and the slip
    // modes' month on the second line.
    void AddTo(QHBoxLayout *top, QHBoxLayout *nav);

    // "%d年度 %d月分 (%s締め)" of the shown month.
    QString PeriodCaption() const;
    // The accounting month around a date by a closing code's rules: the shown
    // month, its first and last day and its closing day follow.
    void FindMonthOf(int periodCode, const QDate &date);
    // The period of the shown month by a category's (or card's) closing day.
    void CalcPeriod(int code);
    bool Contains(const QDate &date) const;

    // The page's categories into the combo (special ones only while shown),
    // the first one current; no change signal.
    void FillCategories(const THimokuArray &categories);
    // Makes a category current without the change signal.
    void SelectCategory(int code);
    // The current category's code, or fallback when none is current.
    int CategoryCode(int fallback) const;
    // The code of the combo's first category, or fallback when it is empty.
    int FirstCategoryCode(int fallback) const;
    // The day box shows a date without its change signal.
    void ShowDay(const QDate &date);
    // The day bar's range and position without its change signal.
    void SetDayBarRange(int first, int last);
    void SetDayBarValue(int col);

    // The fiscal year and month combos show the shown month (no change signal reaches the page).
    void FillMonthCombos();
    // The combos are being filled: their change signals are the navigator's own.
    bool monthCombosFilling() const { return m_fillingCombos; }

    // Says so and gives true for a date the book cannot hold.
    static bool RefuseOutsideBook(const QDate &date);

    // ---- the shown month -------------------------------------------------------
    int ShownYear = 0;
    int ShownMonth = 0;
    QDate PeriodStart;
    QDate PeriodEnd;
    int PeriodDays = 0;
    int SimeBi = 31;
    int SimeShift = 0;

    // ---- controls ----------------------------------------------------------------
    QLabel *LbSyori = nullptr;
    TDayEdit *Calender = nullptr;
    QComboBox *CmbHimoku = nullptr;
    // The month step panel: a year and a month back, today, a month and a
    // year on, and the days of the shown period on a track bar.
    QWidget *PnlTrackBarDate = nullptr;
    TMySpeedButton *MySpdBtnPriYear = nullptr;
    TMySpeedButton *MySpdBtnPriMonth = nullptr;
    TMySpeedButton *MySpdBtnToday = nullptr;
    TMySpeedButton *MySpdBtnNextMonth = nullptr;
    TMySpeedButton *MySpdBtnNextYear = nullptr;
    QSlider *TrackBarDate = nullptr;
    // The fiscal month of the slip modes.
    QComboBox *CmbYear = nullptr;
    QComboBox *CmbMonth = nullptr;
    TColorUpDown *ClrUpDownGetudo = nullptr;

private:
    TBook m_book;
    bool m_fillingCombos = false;
};

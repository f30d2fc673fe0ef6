#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include "engine/Book.h"
#include "engine/HimokuCache.h"
#include "platform/db/Currency.h"

class QWidget;
class TCurrencyGrid;
class TDeruPeriodNavigator;
struct TPagePalette;
class TYosanWarn;
struct TDayCodeSum;

// A day column of the monthly table.
struct TDayInfoRec
{
    QDate Date;
    bool Holiday = false;
};

// The monthly table of a journal page: the page's categories (or accounts)
// down, the days of the navigator's period across, each cell the sum of that
// day's lines in that category, with the row and day totals and, when the
// book asks for it, each category's share of its budget.
//
// The model is the category list and the period it is handed plus the day
// columns it works out; the view is the currency grid it makes and keeps
// (Hyou on the page). What a click or a key on the view does is the page's
// business: the table only answers which day and category a cell is.
//
// Layout of the view: row 0 the day captions, row 1 the day totals, from
// kFixedRows on one row per category; column 0 the names, column 1 the row
// totals, column 2 the budget rate when shown, then one column per day.
class TDeruMonthTable : public QObject
{
    Q_OBJECT
public:
    // The table takes the expense colours of the palette (the page's own where
    // they are unset); the income and transfer pages paint theirs over them.
    TDeruMonthTable(const TBook &book, const TDeruPeriodNavigator *period, const THimokuArray *categories,
                    const TPagePalette &colours, QWidget *viewParent);

    TCurrencyGrid *view() const { return m_view; }

    // The budget rate column (a book option of the income and expense pages).
    bool ShowBudgetRate = false;
    QList<TDayInfoRec> DayInfo;
    // One entry per row: what the transfer page carries into its balances.
    QList<Currency> RowAmounts;

    // The fixed rows and columns of the income and expense pages.
    void SetFixedCounts();
    // The user's column widths and row heights of the page's settings section;
    // cells of two amounts (transfer page) get rows half again as high.
    void LoadLayout(const QString &section, bool twoAmounts);
    void SaveLayout(const QString &section);

    // Sizes the table to the categories and the period and writes its fixed
    // captions, with its drawing stopped until EndRebuild.
    void BeginRebuild();
    void EndRebuild();
    // The day captions of the period, and which days are holidays.
    void FillDayHeaders();
    // Category names into column 0, codes as the rows' objects.
    void FillRows();
    // Day sums of categories into their cells; codes without a row are passed over.
    void AddSums(const QList<TDayCodeSum> &sums);
    // Row, day and budget totals; the sum of the rows whose budget is watched.
    Currency CalcTotals(const TYosanWarn *budget);
    // The changed cells (fullRedraw) or the whole view drawn again.
    void Redraw(bool fullRedraw);

    int firstDataCol() const;
    // Table column of a date and row of a category; -1 when outside.
    int columnOfDate(const QDate &date) const;
    int rowOfCode(int code) const;
    // The colour of a day header's text (red Sundays and holidays, blue Saturdays).
    QColor dayHeaderColor(int col) const;
    // Scrolls the cell of a day and category into view; a day out of view
    // comes in at the right edge (or always there, with rightEdge).
    void ShowCell(const QDate &date, int code, bool rightEdge);

private:
    TBook m_book;
    const TDeruPeriodNavigator *m_period;
    const THimokuArray *m_categories;
    TCurrencyGrid *m_view = nullptr;
};

#pragma once

#include <QDate>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>

#include "printing/ReportEngine.h"
#include "printing/ReportItems.h"

class QPagedPaintDevice;
struct THimokuCaches;

// What the diary report prints: the diary page's days in date order, with the
// first and last day of the period the page shows (days of the calendar's
// neighbouring months lie outside it).
struct TDiarySource
{
    struct Day
    {
        QDate RECDATE;
        QString MEMO;
    };
    QList<Day> MemoClt;
    QDate First, Last;
    QFont MemoFont;
};

// The diary as a report: a grid of day cells, one day per cell, as a list (one
// column) or as a calendar (seven columns). Each cell shows the day with its
// weekday, coloured for Sundays, Saturdays, holidays and days outside the
// period, the holiday's name, and the diary text.
//
// Nothing written is left off the paper: an entry longer than its cell shows
// the lines that fit and "（続きは n ページ）" under them, and goes on whole on
// the pages after the days ("続き"), each entry under its day, one entry
// running over as many of those pages as it needs.
class TFrameLrpMemoList
{
public:
    // `caches` gives the holidays and their names; kept for the report's life.
    explicit TFrameLrpMemoList(const THimokuCaches &caches);

    TLightRep LightRep1;
    TLRLayoutPanel *LRLayouTitle = nullptr;
    TLRItem *LRItemTitle = nullptr;
    TLRGridPanel *LRGridPnlMain = nullptr;
    TLRItem *ItemRecDate = nullptr;
    TLRItem *ItemMemo = nullptr;
    TLRItem *ItemMore = nullptr;
    // The pages after the days: the entries cut in their cells, whole, a line a row.
    TLRGridPanel *LRGridPnlRest = nullptr;
    TLRItem *ItemRestLine = nullptr;
    TLRLayoutPanel *LRLyoPnlFooter = nullptr;
    TLRItem *ItemPage = nullptr;
    TLRItem *ItemDate = nullptr;
    int PageCount = -1;

    void SetSource(const TDiarySource &source);
    // The title over the days ("2026年 5月"); the pages after them add "（続き）".
    void SetTitle(const QString &title);
    void SetRowCount(int rows);
    void SetColCount(int cols);
    // Lays the cells out again for the paper, orientation and columns.
    void Relayout();
    int DaysPerPage() const { return LRGridPnlMain->RowCount() * LRGridPnlMain->ColCount(); }
    // The pages of the days and of the entries going on after them.
    int ComputePageCount();
    void PositionPage(int page);
    // Every page onto the device; false with the reason when there is no day.
    bool Print(QPagedPaintDevice &device, QString *why = nullptr);
    // Every page into a PDF file whose text reads back as printed.
    bool PrintToPdf(const QString &file, QString *why = nullptr);

private:
    // An entry too long for its cell: the lines the cell shows and the page
    // (from 1) where it goes on.
    struct Cut
    {
        QString shown;
        int page = 0;
    };
    // A line of the pages after the days: a day's heading or a line of its entry.
    struct RestLine
    {
        QString text;
        bool heading = false;
    };
    void LRGridPnlMainPrintPanel(TPrintStatus &status);
    void LRGridPnlRestPrintPanel(int row, TPrintStatus &status);
    void LRLyoPnlFooterBeforePrint();
    QString dayText(const QDate &d) const;
    void layOutRest();
    TDiarySource m_source;
    const THimokuCaches &m_caches;
    bool m_hasSource = false;
    int m_row = 0;
    QString m_title;
    int m_dayPages = 0;
    int m_page = 1;
    QHash<int, Cut> m_cuts;                 // by day index
    QList<QList<RestLine>> m_restPages;
    int m_dateDesignWidth = 110;
    int m_baseLeftMargin = 78;
};

#pragma once

#include "printing/ReportEngine.h"
#include "printing/ReportItems.h"

// Bands the summary reports (the budget, the balance sheet) build alike. Each
// is added to the report at once and positioned by the caller, which knows its
// page's layout.

// The title band at the top (`height` high) with its title item, centred in
// 18-pixel type. Returns the item; the band in `band`.
TLRItem *AddReportTitleBand(TLightRep &rep, int height, TLRLayoutPanel *&band);

// The foot band with the print date item at its right. Returns the item; the
// band in `band`.
TLRItem *AddReportDateBand(TLightRep &rep, TLRLayoutPanel *&band);

// The body filling the rest of the page: the income table on the left and
// the expense table taking what is left. Returns the body.
TLRLayoutPanel *AddIncomeExpenseBody(TLightRep &rep, TLRGridPanel *&iri, TLRGridPanel *&deru);

// The rows of a summary report's side tables over pages. A side's table has
// `head` rows of column titles that head every page; its other rows follow,
// as many a page as the panel's rows leave, so that a book of many categories
// or accounts goes on to further pages at the type the page was designed for
// instead of shrinking every row onto one.
class TReportRowPages
{
public:
    TReportRowPages(int head, int rowsPerPage) : m_head(head), m_rowsPerPage(qMax(head + 1, rowsPerPage)) {}

    int rowsPerPage() const { return m_rowsPerPage; }
    // Pages a table of `rows` rows takes: one at least.
    int pageCount(int rows) const;
    // The page being printed (from 1).
    void setPage(int page) { m_page = qMax(1, page); }
    // The table row printed on panel row r of the page; -1 past the table
    // (on a page after the table's last, for every r).
    int rowAt(int r, int rows) const;
    // Whether panel row r is the last the table prints on the page.
    bool lastOnPage(int r, int rows) const { return rowAt(r, rows) >= 0 && (r + 1 >= m_rowsPerPage || rowAt(r + 1, rows) < 0); }

private:
    int m_head;
    int m_rowsPerPage;
    int m_page = 1;
};

/*
 * Builds the bands the summary reports share and spreads a side table's rows over pages. Each Add
 * function makes a named panel, hands it to the report or body through add, and returns the kept
 * pointer, with the band also passed back by reference so the caller can position it.
 * TReportRowPages holds one page at a time, so setPage must come before rowAt or lastOnPage.
 */
#include "printing/ReportPanels.h"

using namespace Qt::StringLiterals;

TLRItem *AddReportTitleBand(TLightRep &rep, int height, TLRLayoutPanel *&band)
{
    auto title = std::make_unique<TLRLayoutPanel>(u"LRLyoPnlTitle"_s);
    title->setBounds(QRect(0, 0, 10, height));
    band = rep.add(std::move(title));
    TLRItem *item = band->add(std::make_unique<TLRItem>(u"ItTitle"_s));
    item->Font = ReportFont(18);
    item->Alignment = Qt::AlignHCenter;
    item->Layout = tlCenter;
    return item;
}

TLRItem *AddReportDateBand(TLightRep &rep, TLRLayoutPanel *&band)
{
    auto bottom = std::make_unique<TLRLayoutPanel>(u"LRLyoPnlBottom"_s);
    bottom->LRAlign = laBottom;
    bottom->setBounds(QRect(0, 0, 10, 20));
    band = rep.add(std::move(bottom));
    TLRItem *item = band->add(std::make_unique<TLRItem>(u"ItemDate"_s));
    item->Font = ReportFont(9);
    item->Alignment = Qt::AlignRight;
    item->SetVMargin(0);
    return item;
}

TLRLayoutPanel *AddIncomeExpenseBody(TLightRep &rep, TLRGridPanel *&iri, TLRGridPanel *&deru)
{
    auto main = std::make_unique<TLRLayoutPanel>(u"LRLyoPnlMain"_s);
    main->LRAlign = laClient;
    TLRLayoutPanel *body = rep.add(std::move(main));
    auto left = std::make_unique<TLRGridPanel>(u"LRGridPnlIri"_s);
    left->LRAlign = laLeft;
    iri = body->add(std::move(left));
    auto rest = std::make_unique<TLRGridPanel>(u"LRGridPnlDeru"_s);
    rest->LRAlign = laClient;
    deru = body->add(std::move(rest));
    return body;
}

int TReportRowPages::pageCount(int rows) const
{
    // The head rows repeat on every page, so only the rows after them are divided. For example,
    // head 2, 10 rows a page and 20 rows give body 18 and perPage 8, so (18 + 7) / 8 = 3 pages.
    // The constructor keeps perPage at 1 or more, and a table of head rows only, or none, still
    // takes one page.
    const int body = rows - m_head;
    const int perPage = m_rowsPerPage - m_head;
    return body <= 0 ? 1 : (body + perPage - 1) / perPage;
}

int TReportRowPages::rowAt(int r, int rows) const
{
    // A side whose rows have all been printed leaves its later pages blank,
    // its head too.
    if (r < 0 || r >= m_rowsPerPage || m_page > pageCount(rows))
        return -1;
    // Head rows map to themselves; with head 2 and 10 rows a page, page 2 row 5 gives 2 + 8 + 3 =
    // 13.
    const int row = r < m_head ? r : m_head + (m_page - 1) * (m_rowsPerPage - m_head) + (r - m_head);
    return row < rows ? row : -1;
}

/*
 * Prints one month's budget against actuals: a five-by-five summary block under the title, then
 * income and expense grids side by side, paged by a row window kept in m_pages. The constructor
 * lays out every item and hooks callbacks: the title and summary are filled just before they
 * print, and each grid's row callback goes to printRow. SetSource stores the data and rebuilds the
 * window with the tables' fixed rows as the head repeated on each page. It must therefore come
 * before ComputePageCount and printing; the print loop calls PositionPage for each page.
 */
#include "printing/ReportBudget.h"

#include <cmath>

#include <QDate>

#include "printing/PrintForm.h"
#include "printing/ReportPanels.h"
#include "printing/ReportPrint.h"

using namespace Qt::StringLiterals;

TFrameLrpYosan::TFrameLrpYosan()
{
    LightRep.SetMargins(40, 78, 30, 40);
    ItTitle = AddReportTitleBand(LightRep, 40, LRLyoPnlTitle);
    ItTitle->setBounds(QRect(0, 0, LRLyoPnlTitle->width(), 36));

    auto summary = std::make_unique<TLRLayoutPanel>(u"LRLayoutPanel5"_s);
    // The summary holds five 22-pixel rows plus ten pixels of room.
    summary->setBounds(QRect(0, 40, 10, 5 * 22 + 10));
    LRLayoutPanel5 = LightRep.add(std::move(summary));
    const int w = LRLayoutPanel5->width();
    // Four columns take 22% each and the last takes what rounding leaves: a 700-pixel panel gives
    // four of 154 and a last of 84.
    const int widths[5] = {w * 22 / 100, w * 22 / 100, w * 22 / 100, w * 22 / 100, w - 4 * (w * 22 / 100)};
    int x = 0;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            TLRItem *it = LRLayoutPanel5->add(std::make_unique<TLRItem>(u"ITSyusi_%1%2"_s.arg(i).arg(j)));
            it->setBounds(QRect(x, j * 22, widths[i], 22));
            it->Font = ReportFont(11);
            // Columns 0 and 4 align left, the three between align right.
            it->Alignment = i == 0 ? Qt::AlignLeft : i == 4 ? Qt::AlignLeft : Qt::AlignRight;
            it->Layout = tlCenter;
            it->LineBottom = lsHalf;
            ITSyusi[i][j] = it;
        }
        x += widths[i];
    }
    // Column 4 holds fixed labels on rows 1 to 3; its rows 0 and 4 get no text here, and
    // BeforePrint fills only columns 0 to 3.
    ITSyusi[4][1]->SetText(u"実績-予算"_s);
    ITSyusi[4][2]->SetText(u"予算-実績"_s);
    ITSyusi[4][3]->SetText(u"実績-予算"_s);

    ItemDate = AddReportDateBand(LightRep, LRLyoPnlBottom);
    ItemDate->setBounds(QRect(LRLyoPnlBottom->width() - 160, 2, 160, 16));

    LRLyoPnlMain = AddIncomeExpenseBody(LightRep, LRGridPnlIri, LRGridPnlDeru);
    // Only the left grid is sized, four pixels under half the body; the body's realign places the
    // right one.
    LRGridPnlIri->setBounds(QRect(0, 0, LRLyoPnlMain->width() / 2 - 4, LRLyoPnlMain->height()));
    LRLyoPnlMain->realign();
    auto makeItems = [](TLRGridPanel *grid, const QString &side, TLRItem **items) {
        const QStringList names{u"Yosan_0"_s, u"Yosan_1"_s, u"Jisseki_0"_s, u"Jisseki_1"_s, u"Jisseki_2"_s};
        for (int k = 0; k < 5; ++k)
            items[k] = grid->ChildPanel()->add(std::make_unique<TLRItem>(u"LR"_s + side + names[k]));
    };
    makeItems(LRGridPnlIri, u"Iri"_s, Iri);
    makeItems(LRGridPnlDeru, u"Deru"_s, Deru);

    LRLyoPnlTitle->BeforePrint = [this](TCustomLRPanel *, const QRect &, TPrintStatus &) {
        ItemDate->SetText(PrintDateText());
        ItTitle->SetText(u"予算 と 実績  　"_s + m_source.ImaNen + m_source.NenCaption + u" "_s + m_source.ImaTuki +
                         m_source.TukiCaption);
    };
    LRLayoutPanel5->BeforePrint = [this](TCustomLRPanel *, const QRect &, TPrintStatus &) {
        // Each print refills cell (i, j) of the summary table into item [i][j], so the figures
        // follow the latest SetSource.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 5; ++j)
                ITSyusi[i][j]->SetText(m_source.SyusiHyou.shown(i, j));
    };
    LRGridPnlIri->SetRowCount(RowsPerPage);
    LRGridPnlDeru->SetRowCount(RowsPerPage);
    LRGridPnlIri->OnPrintPanel = [this](TLRGridPanel *, int, int r, const QRect &, TPrintStatus &st) {
        printRow(true, r, st);
    };
    LRGridPnlDeru->OnPrintPanel = [this](TLRGridPanel *, int, int r, const QRect &, TPrintStatus &st) {
        printRow(false, r, st);
    };
}

void TFrameLrpYosan::SetSource(const TBudgetSource &source)
{
    m_source = source;
    // The column titles and the totals head every page.
    m_pages = TReportRowPages(qMax(1, source.Income.YosanHyou.fixedRows), RowsPerPage);
}

int TFrameLrpYosan::ComputePageCount() const
{
    return qMax(m_pages.pageCount(m_source.Income.YosanHyou.rows), m_pages.pageCount(m_source.Expense.YosanHyou.rows));
}

void TFrameLrpYosan::printRow(bool income, int r, TPrintStatus &status)
{
    const TBudgetSource::Side &side = income ? m_source.Income : m_source.Expense;
    TLRGridPanel *grid = income ? LRGridPnlIri : LRGridPnlDeru;
    TLRItem **items = income ? Iri : Deru;
    TLRLines &cell = grid->ChildLines();
    // Panel rows 0, 1 and 2 restyle the shared items, and later rows keep that style: row 0 sets
    // the column titles, row 1 the totals with the name centred, and row 2 the first category with
    // its name left-aligned.
    if (r == 0) {
        const int h = grid->ChildPanel()->height();
        const int w = grid->ChildPanel()->width();
        // Name, budget, then the actual's three columns.
        const int widths[5] = {w * 28 / 100, w * 18 / 100, w * 18 / 100, w * 18 / 100,
                               w - w * 28 / 100 - 3 * (w * 18 / 100)};
        // A 300-pixel row gives 84, 54, 54, 54 and a last 54 that takes any rounding remainder;
        // the name column has a full right line, the amounts half lines, and the last column none.
        int x = 0;
        const TLineStyle rights[5] = {lsSingle, lsHalf, lsHalf, lsHalf, lsNone};
        for (int k = 0; k < 5; ++k) {
            items[k]->setBounds(QRect(x, 0, widths[k], h));
            items[k]->Font = ReportFont(int(std::lround(h / 2.0)));
            items[k]->Alignment = Qt::AlignHCenter;
            items[k]->Layout = tlCenter;
            items[k]->LineRight = rights[k];
            x += widths[k];
        }
        cell.set(Qt::black, lsSingleHalf, lsSingleHalf, lsSingleHalf, lsHalf);
    } else if (r == 1) {
        items[0]->Alignment = Qt::AlignHCenter;
        for (int k = 1; k < 5; ++k)
            items[k]->Alignment = Qt::AlignRight;
        cell.set(Qt::black, lsSingleHalf, lsNone, lsSingleHalf, lsSingle);
    } else if (r == 2) {
        items[0]->Alignment = Qt::AlignLeft;
        cell.set(Qt::black, lsSingleHalf, lsNone, lsSingleHalf, lsHalf);
    }
    const int n = side.YosanHyou.rows;
    // The window maps the panel row to a table row: the fixed head rows, then this page's rows. A
    // negative row ends this side's printing on the page, after the styling above has already been
    // applied.
    const int row = m_pages.rowAt(r, n);
    if (row < 0) {
        status = psEndNow;
        return;
    }
    // The side's last row on the page closes its frame.
    if (r >= 2 && m_pages.lastOnPage(r, n))
        cell.set(Qt::black, lsSingleHalf, lsNone, lsSingleHalf, lsSingleHalf);
    // Budget and actuals are read at the same row index, so a side's two tables must list the
    // categories in the same order.
    items[0]->SetText(side.YosanHyou.shown(0, row));
    items[1]->SetText(side.YosanHyou.shown(1, row));
    for (int k = 0; k < 3; ++k)
        items[2 + k]->SetText(side.JissekiHyou.shown(k, row));
}

bool TFrameLrpYosan::Print(QPagedPaintDevice &device, QString *why)
{
    // All five tables are needed, as hasTables checks; otherwise the reason goes to why when
    // given, and nothing prints.
    if (!m_source.hasTables()) {
        if (why)
            *why = ReportNothingToPrintText();
        return false;
    }
    return PrintReportPages(device, LightRep, ComputePageCount(), [this](int page) { PositionPage(page); }, why);
}

bool TFrameLrpYosan::PrintToPdf(const QString &file, QString *why)
{
    if (!m_source.hasTables()) {
        if (why)
            *why = ReportNothingToPrintText();
        return false;
    }
    // The same flow as Print, but the pages go to a PDF file.
    return PrintReportToPdf(file, LightRep, ComputePageCount(), [this](int page) { PositionPage(page); }, why);
}

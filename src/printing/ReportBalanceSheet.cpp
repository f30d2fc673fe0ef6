/*
 * Prints the household balance sheet from a stored copy of two overview tables, set side by side
 * over as many pages as the longer side needs. The constructor builds the title band, the date
 * band and two grid panels, then hooks callbacks onto them. The title callback fills the title and
 * date, and each grid's row callback goes to printRow for its side. SetSource must come first,
 * because every callback and the page count read the stored copy. Print and PrintToPdf compute the
 * page count and hand PositionPage to the print loop, which moves the page window that printRow
 * reads through.
 */
#include "printing/ReportBalanceSheet.h"

#include <cmath>

#include "engine/Utils.h"
#include "printing/PrintForm.h"
#include "printing/ReportPanels.h"
#include "printing/ReportPrint.h"

using namespace Qt::StringLiterals;

TFrameLrpSisanGaiyo::TFrameLrpSisanGaiyo()
{
    LightRep.SetMargins(40, 78, 30, 40);
    ItTitle = AddReportTitleBand(LightRep, 50, LRLyoPnlTitle);

    ItemDate = AddReportDateBand(LightRep, LRLyoPnlBottom);

    LRLyoPnlMain = AddIncomeExpenseBody(LightRep, LRGridPnlIri, LRGridPnlDeru);

    ItTitle->setBounds(QRect(0, 0, LRLyoPnlTitle->width(), LRLyoPnlTitle->height() - 10));
    ItemDate->setBounds(QRect(LRLyoPnlBottom->width() - 160, 2, 160, 16));
    // Only the left grid is sized here, six pixels under half the body (244 of a 500-pixel body,
    // for example); the body's realign places the right one.
    const int half = LRLyoPnlMain->width() / 2;
    LRGridPnlIri->setBounds(QRect(0, 0, half - 6, LRLyoPnlMain->height()));
    LRLyoPnlMain->realign();
    LRGridPnlIri->SetRowCount(RowsPerPage);
    LRGridPnlDeru->SetRowCount(RowsPerPage);
    // Each side's row panel holds one caption item and one right-aligned amount item; the pointers
    // are kept so printRow can restyle and refill them for every row.
    auto makeItems = [](TLRGridPanel *grid, const QString &prefix, TLRItem *&caption, TLRItem *&amount) {
        caption = grid->ChildPanel()->add(std::make_unique<TLRItem>(prefix + u"_0"_s));
        amount = grid->ChildPanel()->add(std::make_unique<TLRItem>(prefix + u"_1"_s));
        amount->Alignment = Qt::AlignRight;
    };
    makeItems(LRGridPnlIri, u"LRIriYosan"_s, LRIriYosan_0, LRIriYosan_1);
    makeItems(LRGridPnlDeru, u"LRDeruYosan"_s, LRDeruYosan_0, LRDeruYosan_1);

    LRLyoPnlTitle->BeforePrint = [this](TCustomLRPanel *, const QRect &, TPrintStatus &) {
        ItemDate->SetText(PrintDateText());
        // With a totals date chosen, the title starts with that date, otherwise with the all-data
        // wording; outside view 0 the page's total caption replaces the balance sheet name.
        QString title = m_source.SyukeiBi ? m_source.GaiyoSimeBi.toString(u"yyyy年M月d日現在　　"_s)
                                           : u"入力済みデータ総計　　"_s;
        title += m_source.View != 0 ? m_source.AllGakuCaption : u"わが家のバランスシート"_s;
        ItTitle->SetText(title);
    };
    LRGridPnlIri->OnPrintPanel = [this](TLRGridPanel *, int, int r, const QRect &, TPrintStatus &st) {
        printRow(true, r, st);
    };
    LRGridPnlDeru->OnPrintPanel = [this](TLRGridPanel *, int, int r, const QRect &, TPrintStatus &st) {
        printRow(false, r, st);
    };
}

void TFrameLrpSisanGaiyo::SetSource(const TBalanceSheetSource &source)
{
    m_source = source;
}

// With 12 asset rows and 8 liability rows this gives {12, 13} in view 0 and {12, 8} in any other
// view; the five extra rows match the capital cases printRow handles after the liabilities'
// totals.
QPair<int, int> TFrameLrpSisanGaiyo::SideRows(int assetRows, int liabilityRows, int view)
{
    return {assetRows, liabilityRows + (view == 0 ? 5 : 0)};
}

int TFrameLrpSisanGaiyo::ComputePageCount() const
{
    // When either table is missing, the count is one.
    if (m_source.HyouSisan.isEmpty() || m_source.HyouFusai.isEmpty())
        return 1;
    const QPair<int, int> rows = SideRows(m_source.HyouSisan.rows, m_source.HyouFusai.rows, m_source.View);
    return qMax(m_pages.pageCount(rows.first), m_pages.pageCount(rows.second));
}

// The ratio is net worth over the sum of both totals, to one decimal: assets 600 and liabilities
// 400 give 200 / 1000 = 20.0%, and assets 100 with liabilities 300 give -50.0%. A zero sum returns
// early, so there is no division by zero.
QString TFrameLrpSisanGaiyo::RatioText(Currency assets, Currency liabilities)
{
    const Currency sum = assets + liabilities;
    const Currency net = assets - liabilities;
    if (sum == Currency())
        return u"---"_s;
    if (net == Currency())
        return u"0.0%"_s;
    return QString::number(net.toDouble() / sum.toDouble() * 100, 'f', 1) + u"%"_s;
}

void TFrameLrpSisanGaiyo::printRow(bool left, int r, TPrintStatus &status)
{
    // The same two items serve every row of a side, so each branch below sets the texts, weight
    // and alignment it needs instead of relying on the row before.
    const TGridSnapshot &table = left ? m_source.HyouSisan : m_source.HyouFusai;
    TLRGridPanel *grid = left ? LRGridPnlIri : LRGridPnlDeru;
    TLRItem *caption = left ? LRIriYosan_0 : LRDeruYosan_0;
    TLRItem *amount = left ? LRIriYosan_1 : LRDeruYosan_1;
    if (table.isEmpty())
        return;
    TLRLines &cell = grid->ChildLines();
    const int n = table.rows;
    const int f = table.fixedRows;
    const QPair<int, int> sides = SideRows(m_source.HyouSisan.rows, m_source.HyouFusai.rows, m_source.View);
    // The panel's row r prints the side's row t: its head, then this page's rows.
    const int t = m_pages.rowAt(r, left ? sides.first : sides.second);
    // A negative side row means this side has nothing for this panel row on this page, so printing
    // of this grid stops.
    if (t < 0) {
        status = psEndNow;
        return;
    }
    auto bold = [&](bool on) {
        caption->Font.setBold(on);
        amount->Font.setBold(on);
    };
    auto texts = [&](const QString &a, const QString &b) {
        caption->SetText(a);
        amount->SetText(b);
    };
    // The head row gives the caption three fifths of the width (150 of 250 pixels, for example)
    // and uses type half the row's height; the table's row 0 supplies the head captions.
    if (t == 0) {
        const int h = grid->ChildPanel()->height();
        const int w = grid->ChildPanel()->width();
        caption->setBounds(QRect(0, 0, w * 3 / 5, h));
        amount->setBounds(QRect(w * 3 / 5, 0, w - w * 3 / 5, h));
        caption->Font = ReportFont(int(std::lround(h / 2.0)));
        amount->Font = caption->Font;
        cell.set(Qt::black, lsSingleHalf, lsSingleHalf, lsSingleHalf, lsSingle);
        caption->LineRight = lsSingle;
        amount->LineRight = lsHalf;
        texts(table.shown(0, 0) + u"の部"_s, table.shown(1, 0));
        bold(true);
        caption->Alignment = amount->Alignment = Qt::AlignHCenter;
        return;
    }
    // The first row under the head on every page.
    if (r == 1)
        cell.set(Qt::black, lsSingleHalf, lsNone, lsSingleHalf, lsHalf);
    // Rows 1 to n - 2 print table rows 2 to n - 1, below the two fixed rows. The source's callback
    // decides which are accounts when it is set; otherwise a caption starting with a space marks
    // an account. Group rows print bold. These rows set no lines of their own and use those set by
    // an earlier row.
    if (t < n - 1) {
        const int row = t + 1;
        const bool account = m_source.IsAccountRow ? m_source.IsAccountRow(left, row)
                                                   : table.shown(0, row).startsWith(u' ');
        texts(table.shown(0, row), table.shown(1, row));
        bold(!account);
        caption->Alignment = Qt::AlignLeft;
        amount->Alignment = Qt::AlignRight;
        return;
    }
    // The side's last row repeats the totals from the last fixed row, with a closing bottom line.
    if (t == n - 1) {
        cell.set(Qt::black, lsSingleHalf, lsSingle, lsSingleHalf, lsSingleHalf);
        texts(table.shown(0, f - 1), table.shown(1, f - 1));
        bold(true);
        caption->Alignment = Qt::AlignHCenter;
        amount->Alignment = Qt::AlignRight;
        return;
    }
    // Past its totals, only the right side of the asset view goes on, for the five rows n to n +
    // 4, and it needs the asset table for its figures; every other case ends here.
    if (left || m_source.View != 0 || t > n + 4 || m_source.HyouSisan.isEmpty()) {
        status = psEndNow;
        return;
    }
    // Both totals come from cell (1, 1), the amount column of each table's totals row.
    const Currency assets = m_source.HyouSisan.value(1, 1);
    const Currency liabilities = m_source.HyouFusai.value(1, 1);
    switch (t - n) {
    // Case 0 is a blank gap with every line cleared.
    case 0:
        texts(QString(), QString());
        cell.set(Qt::black, lsNone, lsNone, lsNone, lsNone);
        caption->LineRight = lsNone;
        amount->LineRight = lsNone;
        break;
    case 1:
        texts(u"資本の部"_s, u"合計"_s);
        bold(true);
        caption->Alignment = amount->Alignment = Qt::AlignHCenter;
        cell.set(Qt::black, lsSingleHalf, lsSingleHalf, lsSingleHalf, lsSingle);
        caption->LineRight = lsSingle;
        amount->LineRight = lsHalf;
        break;
    // Capital is assets less liabilities: 600 less 400 gives 200.
    case 2:
        texts(u"わが家の資本"_s, KingakuToStr(assets - liabilities));
        bold(false);
        caption->Alignment = Qt::AlignLeft;
        amount->Alignment = Qt::AlignRight;
        cell.set(Qt::black, lsSingleHalf, lsNone, lsSingleHalf, lsHalf);
        break;
    case 3:
        texts(u"(自己資本比率)"_s, RatioText(assets, liabilities));
        bold(false);
        caption->Alignment = Qt::AlignHCenter;
        amount->Alignment = Qt::AlignRight;
        break;
    // Case 4, the last, repeats the capital as the section's total and closes the frame.
    default:
        texts(u"合計"_s, KingakuToStr(assets - liabilities));
        bold(true);
        caption->Alignment = Qt::AlignHCenter;
        amount->Alignment = Qt::AlignRight;
        cell.set(Qt::black, lsSingleHalf, lsSingle, lsSingleHalf, lsSingleHalf);
        break;
    }
}

bool TFrameLrpSisanGaiyo::Print(QPagedPaintDevice &device, QString *why)
{
    // Either table missing means nothing to print: the reason goes to why when given, and no page
    // is produced.
    if (m_source.HyouSisan.isEmpty() || m_source.HyouFusai.isEmpty()) {
        if (why)
            *why = ReportNothingToPrintText();
        return false;
    }
    return PrintReportPages(device, LightRep, ComputePageCount(), [this](int page) { PositionPage(page); }, why);
}

bool TFrameLrpSisanGaiyo::PrintToPdf(const QString &file, QString *why)
{
    if (m_source.HyouSisan.isEmpty() || m_source.HyouFusai.isEmpty()) {
        if (why)
            *why = ReportNothingToPrintText();
        return false;
    }
    // The same flow as Print, but the pages go to a PDF file.
    return PrintReportToPdf(file, LightRep, ComputePageCount(), [this](int page) { PositionPage(page); }, why);
}

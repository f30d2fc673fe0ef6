/*
 * Prints a diary of memos, one day per grid cell, laid out either as seven rows of dated lines or
 * as seven columns with the day above its text, then adds continuation pages for entries too long
 * for their cell. Print and PrintToPdf first run ComputePageCount. It counts the day pages and,
 * through layOutRest, measures each memo against the cell to build the cut texts and continuation
 * pages. The print loop then calls PositionPage for each page, which sets the next day index and
 * switches on either the day grid or the continuation grid. Relayout must follow any change to
 * rows, columns or fonts, because the measuring reads the item sizes it sets.
 */
#include "printing/ReportDiary.h"

#include <cmath>

#include <QFontMetricsF>
#include <QLocale>
#include <QTextLayout>

#include "engine/HimokuCache.h"
#include "printing/PdfDocument.h"
#include "printing/PrintForm.h"
#include "printing/ReportPrint.h"

using namespace Qt::StringLiterals;

TFrameLrpMemoList::TFrameLrpMemoList(const THimokuCaches &caches)
    : m_caches(caches)
{
    LightRep1.SetMargins(50, m_baseLeftMargin, 30, 30);
    auto title = std::make_unique<TLRLayoutPanel>(u"LRLayouTitle"_s);
    title->setBounds(QRect(0, 0, 10, 40));
    LRLayouTitle = LightRep1.add(std::move(title));
    LRItemTitle = LRLayouTitle->add(std::make_unique<TLRItem>(u"LRItemTitle"_s));
    LRItemTitle->Font = ReportFont(18);
    LRItemTitle->Alignment = Qt::AlignHCenter;
    LRItemTitle->Layout = tlCenter;
    LRItemTitle->LineBottom = lsSingle;

    auto grid = std::make_unique<TLRGridPanel>(u"LRGridPnlMain"_s);
    grid->setBounds(QRect(0, 1000, 10, 900));   // under the title
    LRGridPnlMain = LightRep1.add(std::move(grid));
    // The grid has a full outer frame, and each cell draws half lines on its left and bottom only.
    LRGridPnlMain->set(Qt::black, lsSingle, lsSingle, lsSingle, lsSingle);
    LRGridPnlMain->ChildLines().set(Qt::black, lsHalf, lsNone, lsNone, lsHalf);
    ItemRecDate = LRGridPnlMain->ChildPanel()->add(std::make_unique<TLRItem>(u"ItemRecDate"_s));
    ItemRecDate->Font = ReportFont(12);
    ItemRecDate->LineRight = lsHalf;
    ItemRecDate->WordWrap = true;
    ItemMemo = LRGridPnlMain->ChildPanel()->add(std::make_unique<TLRItem>(u"ItemMemo"_s));
    ItemMemo->WordWrap = true;
    ItemMemo->AutoFit = false;
    ItemMemo->Font = ReportFont(12);
    ItemMore = LRGridPnlMain->ChildPanel()->add(std::make_unique<TLRItem>(u"ItemMore"_s));
    ItemMore->Font = ReportFont(10);
    ItemMore->Alignment = Qt::AlignRight;
    ItemMore->SetVMargin(0);

    // In the days' place on the pages after them; positioned by Relayout.
    auto rest = std::make_unique<TLRGridPanel>(u"LRGridPnlRest"_s);
    rest->LRAlign = laNone;
    rest->Enabled = false;
    LRGridPnlRest = LightRep1.add(std::move(rest));
    ItemRestLine = LRGridPnlRest->ChildPanel()->add(std::make_unique<TLRItem>(u"ItemRestLine"_s));
    ItemRestLine->SetVMargin(0);
    // The continuation grid uses its panel row, while the day grid's handler ignores it and keeps
    // its own position.
    LRGridPnlRest->OnPrintPanel = [this](TLRGridPanel *, int, int row, const QRect &, TPrintStatus &status) {
        LRGridPnlRestPrintPanel(row, status);
    };

    auto footer = std::make_unique<TLRLayoutPanel>(u"LRLyoPnlFooter"_s);
    footer->setBounds(QRect(0, 100000, 10, 20));   // below the grid
    LRLyoPnlFooter = LightRep1.add(std::move(footer));
    ItemPage = LRLyoPnlFooter->add(std::make_unique<TLRItem>(u"ItemPage"_s));
    ItemPage->Font = ReportFont(11);
    ItemPage->SetVMargin(0);   // a whole line fits the footer only without a margin
    ItemPage->Alignment = Qt::AlignHCenter;
    ItemPage->setBounds(QRect(0, 2, 140, 16));
    ItemDate = LRLyoPnlFooter->add(std::make_unique<TLRItem>(u"ItemDate"_s));
    ItemDate->Font = ReportFont(9);
    ItemDate->SetVMargin(0);   // a whole line fits the footer only without a margin
    ItemDate->Alignment = Qt::AlignRight;
    ItemDate->setBounds(QRect(0, 2, 120, 16));

    LRLyoPnlFooter->BeforePrint = [this](TCustomLRPanel *, const QRect &, TPrintStatus &) {
        LRLyoPnlFooterBeforePrint();
    };
    LRGridPnlMain->OnPrintPanel = [this](TLRGridPanel *, int, int, const QRect &, TPrintStatus &status) {
        LRGridPnlMainPrintPanel(status);
    };
    // The grid has seven rows until SetRowCount or SetColCount changes it; Relayout then fits
    // every part to the page.
    LRGridPnlMain->SetRowCount(7);
    SetTitle(u"仕訳リスト"_s);
    Relayout();
}

void TFrameLrpMemoList::SetTitle(const QString &title)
{
    m_title = title;
    LRItemTitle->SetText(title);
}

void TFrameLrpMemoList::SetSource(const TDiarySource &source)
{
    m_source = source;
    m_hasSource = true;
    m_row = 0;
    // A memo font from the source becomes a report font of the same pixel size, with points
    // converted at 96 per 72 (9 pt gives 12 pixels); with neither size set, the memo keeps its
    // current font. Resetting m_row starts printing from the first day.
    if (source.MemoFont.pixelSize() > 0 || source.MemoFont.pointSizeF() > 0) {
        QFont f = ReportFont(source.MemoFont.pixelSize() > 0
                                 ? source.MemoFont.pixelSize()
                                 : int(std::lround(source.MemoFont.pointSizeF() * 96 / 72)));
        ItemMemo->Font = f;
    }
}

void TFrameLrpMemoList::SetRowCount(int rows)
{
    // Room for the grid is the page less its margins, title and footer. With 900 pixels over 7
    // rows, each row gets 128 and the grid 896. A zero or negative count, or more rows than
    // pixels, throws.
    const int avail = LightRep1.height() - LightRep1.MarginTop() - LightRep1.MarginBottom() -
                      LRLayouTitle->height() - LRLyoPnlFooter->height();
    if (rows <= 0 || avail / rows <= 0)
        throw ELRError(u"行数が有効範囲を超えています．"_s);
    // Every row gets the same whole height; the grid shrinks to fit them.
    LRGridPnlMain->setHeight(rows * (avail / rows));
    LRGridPnlMain->SetRowCount(rows);
    ItemRecDate->setHeight(LRGridPnlMain->ChildPanel()->height());
}

void TFrameLrpMemoList::SetColCount(int cols)
{
    LRGridPnlMain->SetColCount(cols);
}

void TFrameLrpMemoList::Relayout()
{
    // Starting again from the base margin stops repeated calls from adding the spare pixels more
    // than once.
    LightRep1.SetMarginLeft(m_baseLeftMargin);
    const int rows = LRGridPnlMain->RowCount();
    const int avail = LightRep1.height() - LightRep1.MarginTop() - LightRep1.MarginBottom() -
                      LRLayouTitle->height() - LRLyoPnlFooter->height();
    // The grid height is rounded down to whole equal rows, as in SetRowCount; with no rows it
    // takes all the room.
    LRGridPnlMain->setHeight(rows > 0 ? rows * (avail / rows) : avail);
    LightRep1.realign();
    const int cols = LRGridPnlMain->ColCount();
    if (cols == 7) {
        // Seven equal columns fill the width; what is left over goes to the left margin.
        const int spare = LRGridPnlMain->width() % 7;
        if (spare > 0) {
            LightRep1.SetMarginLeft(m_baseLeftMargin + spare);
            LightRep1.realign();
        }
    }
    LRGridPnlMain->realign();
    LRLayouTitle->realign();
    LRItemTitle->setBounds(QRect(0, 0, LRLayouTitle->width(), LRLayouTitle->height() - 4));
    const QRect cell = LRGridPnlMain->ChildPanel()->bounds();
    if (cols == 7) {
        // The day line is 1.4 times the font's pixel size (17 for 12 pixels), and the memo fills
        // the rest of the cell, never less than one pixel.
        const int h = int(std::lround(std::abs(ItemRecDate->Font.pixelSize()) * 1.4));
        ItemRecDate->setBounds(QRect(0, 0, cell.width(), h));
        ItemRecDate->Alignment = Qt::AlignLeft;
        ItemRecDate->LineBottom = lsHalf;
        ItemRecDate->LineRight = lsNone;
        // One line under the day: a long holiday name shrinks to the cell's width.
        ItemRecDate->WordWrap = false;
        ItemMemo->setBounds(QRect(0, h, cell.width(), qMax(1, cell.height() - h)));
    } else {
        // In the row layout, the date is a fixed-width column on the left and the memo takes the
        // remaining width.
        ItemRecDate->setBounds(QRect(0, 0, m_dateDesignWidth, cell.height()));
        ItemRecDate->Alignment = Qt::AlignLeft;
        ItemRecDate->LineBottom = lsNone;
        ItemRecDate->LineRight = lsHalf;
        ItemRecDate->WordWrap = true;   // the holiday's name on the line below the day
        ItemMemo->setBounds(QRect(m_dateDesignWidth, 0, qMax(1, cell.width() - m_dateDesignWidth), cell.height()));
    }
    // The mark of an entry that goes on, along the foot of its text.
    const QRect memo = ItemMemo->bounds();
    const int more = int(std::lround(std::abs(ItemMore->Font.pixelSize()) * 1.4));
    // QRect's bottom is its last pixel, so bottom + 1 - height lines the mark's last pixel up with
    // the memo's; a 10-pixel font gives a 14-pixel mark.
    ItemMore->setBounds(QRect(memo.left(), memo.bottom() + 1 - more, memo.width(), more));
    // The continuation grid takes the day grid's place, since PositionPage switches on only one of
    // them for each page.
    LRGridPnlRest->setBounds(LRGridPnlMain->bounds());
    const int fw = LRLyoPnlFooter->width();
    ItemPage->setLeft((fw - ItemPage->width()) / 2);
    // The date sits at the right with a gap of an eighth of its own width, 15 pixels for 120.
    ItemDate->setLeft(fw - ItemDate->width() - ItemDate->width() / 8);
}

void TFrameLrpMemoList::LRLyoPnlFooterBeforePrint()
{
    ItemDate->SetText(PrintDateText());
    // A single page prints as "- 1 -" and more as "- 2/5 -", using the count ComputePageCount
    // stored.
    ItemPage->SetText(PageCount < 2 ? u"- %1 -"_s.arg(LightRep1.PageNumber())
                                    : u"- %1/%2 -"_s.arg(LightRep1.PageNumber()).arg(PageCount));
}

void TFrameLrpMemoList::LRGridPnlMainPrintPanel(TPrintStatus &status)
{
    if (!m_hasSource)
        return;
    // The row argument is ignored: days are taken in order from m_row, which PositionPage sets for
    // the page and each cell advances; cells after the last day print only their frame.
    if (m_row >= m_source.MemoClt.size()) {
        status = psLineOnly;   // an empty framed cell
        return;
    }
    const TDiarySource::Day &day = m_source.MemoClt.at(m_row);
    const QDate d = day.RECDATE;
    // Sunday is red, Saturday blue and a holiday red too; days outside First to Last turn grey
    // whatever their colour, and each bound is checked only when it is valid.
    QColor colour = Qt::black;
    if (d.dayOfWeek() == Qt::Sunday)
        colour = QColor(0xFF, 0, 0);
    else if (d.dayOfWeek() == Qt::Saturday)
        colour = QColor(0, 0, 0xFF);
    if (colour != QColor(0xFF, 0, 0) && IsHoliday(m_caches, d))
        colour = QColor(0xFF, 0, 0);
    if ((m_source.First.isValid() && d < m_source.First) || (m_source.Last.isValid() && d > m_source.Last))
        colour = QColor(0xC0, 0xC0, 0xC0);
    ItemRecDate->FontColor = colour;
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QString text = u"%1日(%2)"_s.arg(d.day()).arg(japanese.dayName(d.dayOfWeek(), QLocale::ShortFormat));
    const QString holiday = GetHolidayName(m_caches, d);
    // The holiday name follows on the same line in the seven-column layout, where wrapping is off,
    // and on a new line in the row layout.
    if (!holiday.isEmpty())
        text += (LRGridPnlMain->ColCount() == 7 ? u" "_s : u"\n"_s) + holiday;
    ItemRecDate->SetText(text);
    // A cut entry shows only its first lines plus a mark naming the page where it continues in
    // full; other entries show their whole memo and no mark.
    const auto cut = m_cuts.constFind(m_row);
    ItemMemo->SetText(cut == m_cuts.constEnd() ? day.MEMO : cut->shown);
    ItemMore->SetText(cut == m_cuts.constEnd() ? QString() : u"（続きは %1 ページ）"_s.arg(cut->page));
    ++m_row;
}

void TFrameLrpMemoList::LRGridPnlRestPrintPanel(int row, TPrintStatus &status)
{
    // Continuation pages follow the day pages: with 4 day pages, page 5 prints the first list and
    // page 6 the second; rows past a page's lines end the grid.
    const int at = m_page - m_dayPages - 1;
    if (at < 0 || at >= m_restPages.size() || row >= m_restPages.at(at).size()) {
        status = psEndNow;
        return;
    }
    const RestLine &line = m_restPages.at(at).at(row);
    ItemRestLine->Font.setBold(line.heading);
    ItemRestLine->SetText(line.text);
}

QString TFrameLrpMemoList::dayText(const QDate &d) const
{
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // This builds the heading of a continued entry: month and day with the short weekday name.
    return u"%1月%2日(%3)"_s.arg(d.month()).arg(d.day()).arg(japanese.dayName(d.dayOfWeek(), QLocale::ShortFormat));
}

namespace {

// Lines are measured at a printer's resolution, where the type is laid out
// as on paper; a screen's few pixels a character would break them elsewhere.
constexpr double MeasureScale = 12.5;

QFont measuredFace(const QFont &designFont)
{
    QFont font = PrintedFace(designFont);
    // A 12-pixel design font is measured at 150 pixels, and the size is never under one.
    font.setPixelSize(qMax(1, int(std::lround(std::abs(designFont.pixelSize()) * MeasureScale))));
    return font;
}

// The height of a line of the font, in design pixels.
double lineHeightOf(const QFont &designFont)
{
    // Dividing by the scale brings the spacing back to design pixels.
    return QFontMetricsF(measuredFace(designFont)).lineSpacing() / MeasureScale;
}

// Where a text breaks into lines at a width in design pixels: the start and
// the length of each line in the text. Its own line breaks are kept; a word
// longer than the width breaks where it must, as nothing is cut.
QList<QPair<int, int>> wrapLines(const QString &text, const QFont &designFont, int width)
{
    // Each replacement swaps one character for one, so the starts and lengths found here still
    // index the original text. A line separator is a forced break for QTextLayout, and a carriage
    // return becomes a space.
    QString breaks = text;
    for (QChar &c : breaks)
        if (c == u'\n')
            c = QChar::LineSeparator;
        else if (c == u'\r')
            c = u' ';
    QTextLayout layout(breaks, measuredFace(designFont));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QPair<int, int>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width is scaled like the font and is kept at one unit or more.
        line.setLineWidth(qMax(1.0, width * MeasureScale));
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return lines;
}

QString lineOf(const QString &text, QPair<int, int> line)
{
    // The line's text is returned without any trailing line break characters.
    QString part = text.mid(line.first, line.second);
    while (!part.isEmpty() && (part.back() == u'\n' || part.back() == u'\r'))
        part.chop(1);
    return part;
}

} // namespace

void TFrameLrpMemoList::layOutRest()
{
    // Everything is rebuilt from scratch from the current source and item sizes. It reads the
    // sizes of ItemMemo and the continuation grid, so Relayout must have run first.
    m_cuts.clear();
    m_restPages.clear();
    const QFont font = ItemMemo->Font;
    const double line = lineHeightOf(font);
    const int width = ItemMemo->width() - ItemMemo->HMargin();
    const double room = ItemMemo->height() - ItemMemo->VMargin();
    // A cut entry shows whole lines above its mark, one line to spare.
    const int cutLines = qMax(0, int((room - ItemMore->height()) / line) - 1);
    // The continuation grid gets one row per memo line: 56 rows for 896 pixels at 16.
    const int rows = qMax(1, int(LRGridPnlRest->height() / line));
    LRGridPnlRest->SetRowCount(rows);
    ItemRestLine->setBounds(QRect(QPoint(0, 0), LRGridPnlRest->ChildPanel()->bounds().size()));
    ItemRestLine->Font = font;
    const int restWidth = ItemRestLine->width() - 2 * ItemRestLine->HMargin();

    QList<RestLine> page;
    const auto turn = [&] {
        m_restPages.append(page);
        page.clear();
    };
    for (int i = 0; i < m_source.MemoClt.size(); ++i) {
        const TDiarySource::Day &day = m_source.MemoClt.at(i);
        if (day.MEMO.isEmpty())
            continue;
        const QList<QPair<int, int>> lines = wrapLines(day.MEMO, font, width);
        // An entry whose lines fit the cell's room prints whole there and gets no cut.
        if (lines.size() * line <= room)
            continue;
        // The entry whole after the days: its day, then its lines.
        if (!page.isEmpty() && page.size() + 3 > rows)
            turn();
        // A new entry needs a blank line, its heading and at least one text line, so a page with
        // fewer than three rows left is turned first; no blank line goes at the top of a page.
        if (!page.isEmpty())
            page.append(RestLine{});
        Cut cut;
        // The page the mark names is the one where this entry's heading lands: the day pages, plus
        // the pages already finished, plus one.
        cut.page = m_dayPages + int(m_restPages.size()) + 1;
        // The shown text runs from the start to the end of the last line that fits, so its own
        // breaks are kept; with no room for a line, the cut shows only the mark.
        const int shown = int(qMin(qsizetype(cutLines), lines.size()));
        if (shown > 0)
            cut.shown = lineOf(day.MEMO, {0, lines.at(shown - 1).first + lines.at(shown - 1).second});
        m_cuts.insert(i, cut);
        const QString heading = dayText(day.RECDATE);
        page.append(RestLine{heading, true});
        // The full text is wrapped again at the continuation width; when a page fills, the next
        // one starts by repeating the heading marked as continued.
        for (const QPair<int, int> &part : wrapLines(day.MEMO, font, restWidth)) {
            if (page.size() >= rows) {
                turn();
                page.append(RestLine{heading + u"（続き）"_s, true});
            }
            page.append(RestLine{lineOf(day.MEMO, part), false});
        }
    }
    // The last, partly filled page is kept.
    if (!page.isEmpty())
        turn();
}

int TFrameLrpMemoList::ComputePageCount()
{
    const int perPage = DaysPerPage();
    // This is ceiling division: 31 days at 7 per page gives 5 day pages, and zero days per page
    // gives none.
    m_dayPages = perPage > 0 ? (int(m_source.MemoClt.size()) + perPage - 1) / perPage : 0;
    layOutRest();
    // PageCount is stored for the footer's page text.
    PageCount = m_dayPages + int(m_restPages.size());
    return PageCount;
}

void TFrameLrpMemoList::PositionPage(int page)
{
    m_page = page;
    // Page 2 with 7 days per page starts at the eighth day, index 7.
    m_row = (page - 1) * DaysPerPage();
    const bool rest = page > m_dayPages;
    // Only one grid is on: the day grid on day pages, and the continuation grid after them, when
    // the title also gets the continued mark.
    LRGridPnlMain->Enabled = !rest;
    LRGridPnlRest->Enabled = rest;
    LRItemTitle->SetText(rest ? m_title + u"（続き）"_s : m_title);
}

bool TFrameLrpMemoList::Print(QPagedPaintDevice &device, QString *why)
{
    // Without a source or any days there is nothing to print; the reason goes to why when given.
    if (!m_hasSource || m_source.MemoClt.isEmpty()) {
        if (why)
            *why = ReportNothingToPrintText();
        return false;
    }
    // The count is recomputed here so the cuts and continuation pages follow the current source
    // and layout before any page prints.
    ComputePageCount();
    return PrintReportPages(device, LightRep1, PageCount, [this](int page) { PositionPage(page); }, why);
}

bool TFrameLrpMemoList::PrintToPdf(const QString &file, QString *why)
{
    if (!m_hasSource || m_source.MemoClt.isEmpty()) {
        if (why)
            *why = ReportNothingToPrintText();
        return false;
    }
    // This takes the same steps as Print, but writes to a PDF file.
    ComputePageCount();
    return PrintReportToPdf(file, LightRep1, PageCount, [this](int page) { PositionPage(page); }, why);
}

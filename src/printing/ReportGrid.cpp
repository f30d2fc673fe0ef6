/*
 * Turns any table view into a paged report. The constructor builds the title, main and footer
 * bands and a grid panel with a column-head row and a carry row, then wires the panel events.
 * ListPrintOf reads a view's visible columns. SetList passes them to AddColumn, which creates a
 * head, a carry and a data item for each column at the same list index, and then calls Layout to
 * size the bands and columns. Print and PrintToPdf count the pages, and the page routine is handed
 * PositionPage to place the shared m_cursor for each page. The grid events then advance m_cursor
 * one record per row and fill the carry row. Set BalanceField and CarryLabelField before SetList,
 * because Layout reads them.
 */
#include "printing/ReportGrid.h"

#include <cmath>

#include <QAbstractItemModel>
#include <QDate>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include "controls/MyDBGrid.h"
#include "engine/HimokuCache.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "printing/GridRows.h"
#include "printing/PrintForm.h"
#include "printing/ReportPrint.h"

using namespace Qt::StringLiterals;

namespace {

const QColor Red(0xFF, 0, 0);
const QColor Blue(0, 0, 0xFF);

// A date behind a cell: the typed value, or the text the cell shows.
QDate cellDate(const QVariant &value)
{
    // Typed dates and date-times are taken directly; only other values are parsed from their text.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    // The formats are tried in order and the first one that parses wins.
    for (const QString &format : {u"yyyy/MM/dd"_s, u"yyyy-MM-dd"_s, u"yyyy/M/d"_s, u"yy/MM/dd"_s, u"yy.MM.dd"_s}) {
        // The text is cut to the format's length plus two and then at '(', so a weekday suffix is
        // dropped: "2024/05/03(金)" becomes "2024/05/03(金", then "2024/05/03".
        QDate d = QDate::fromString(text.left(format.size() + 2).section(u'(', 0, 0), format);
        if (d.isValid()) {
            // Qt reads "yy" as a year from 1900 on, so "24/05/03" parses as 1924-05-03 and is
            // moved to 2024-05-03.
            if (format.startsWith(u"yy/"_s) || format.startsWith(u"yy."_s))
                d = d.addYears(100);   // two-digit years are this century's
            return d;
        }
    }
    // Nothing parsed, so the date is invalid and ItemGetText leaves the cell black.
    return QDate();
}

// The sign of an amount cell: typed, or read from the text shown.
bool cellNegative(const QVariant &value)
{
    // Shown text is read as printed: commas are removed, and a leading '-' or '▲' marks the amount
    // as negative, as in "▲1,200".
    if (value.typeId() == QMetaType::QString) {
        QString t = value.toString();
        t.remove(u',');
        return t.trimmed().startsWith(u'-') || t.trimmed().startsWith(u'▲');
    }
    // Any other value goes by its number; a null value gives 0 and counts as not negative.
    return value.toDouble() < 0;
}

// Only these four types count as numbers when a column's kind is guessed; every other type leaves
// the column as text.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

// Builds the band tree once. Columns come later from SetList, and page geometry comes from Layout.
TFrameAutoLightRep::TFrameAutoLightRep(const THimokuCaches &caches)
    : m_caches(caches)
{
    LightRep.SetMargins(40, 78, 30, 40);
    auto font = [](int px) { return ReportFont(px); };

    auto footer = std::make_unique<TLRLayoutPanel>(u"LRLyoPnlFooter"_s);
    footer->setBounds(QRect(0, 100000, 10, 16));   // below the main band
    LRLyoPnlFooter = LightRep.add(std::move(footer));
    auto title = std::make_unique<TLRLayoutPanel>(u"LRLyoPnlTitle"_s);
    title->setBounds(QRect(0, 0, 10, 54));
    LRLyoPnlTitle = LightRep.add(std::move(title));
    auto main = std::make_unique<TLRLayoutPanel>(u"LRLyoPnlMain"_s);
    // The main band starts at 54, directly under the 54-pixel title band.
    main->setBounds(QRect(0, 54, 10, 900));
    LRLyoPnlMain = LightRep.add(std::move(main));

    auto grid = std::make_unique<TLRGridPanel>(u"LRGridPanel"_s);
    grid->LRAlign = laClient;
    LRGridPanel = LRLyoPnlMain->add(std::move(grid));
    auto head = std::make_unique<TLRLayoutPanel>(u"LRLyoPnlColumHead"_s);
    head->setBounds(QRect(0, 0, 10, 15));
    LRLyoPnlColumHead = LRLyoPnlMain->add(std::move(head));
    auto carry = std::make_unique<TLRLayoutPanel>(u"LRLyoPnlGridTop"_s);
    // The carry row sits at 15, under the 15-pixel column heads; Layout gives both their real
    // heights.
    carry->setBounds(QRect(0, 15, 10, 15));
    LRLyoPnlGridTop = LRLyoPnlMain->add(std::move(carry));

    ItTitle = LRLyoPnlTitle->add(std::make_unique<TLRItem>(u"ItTitle"_s));
    ItTitle->Font = font(18);
    ItTitle->WordWrap = true;
    ItTitle->SetHMargin(5);
    ItTitle->SetVMargin(2);
    ItTitle->LineColor = QColor(0x5E, 0x5E, 0x5E);
    ItTitle->LineBottom = lsSingle;
    ItNenGetudo = LRLyoPnlTitle->add(std::make_unique<TLRItem>(u"ItNenGetudo"_s));
    ItNenGetudo->Font = font(15);
    ItNenGetudo->Layout = tlBottom;
    ItKikan = LRLyoPnlTitle->add(std::make_unique<TLRItem>(u"ItKikan"_s));
    ItKikan->Font = font(12);
    ItKikan->Alignment = Qt::AlignRight;
    ItKikan->Layout = tlBottom;
    ItSubTitle = LRLyoPnlTitle->add(std::make_unique<TLRItem>(u"ItSubTitle"_s));
    ItSubTitle->Font = font(15);
    ItSubTitle->Alignment = Qt::AlignRight;

    ItemDate = LRLyoPnlFooter->add(std::make_unique<TLRItem>(u"ItemDate"_s));
    ItemDate->Font = font(9);
    ItemDate->SetVMargin(0);   // a whole line fits the 16-pixel footer only without a margin
    ItemDate->SetHMargin(4);
    ItemPage = LRLyoPnlFooter->add(std::make_unique<TLRItem>(u"ItemPage"_s));
    ItemPage->Font = font(11);
    ItemPage->SetVMargin(0);   // a whole line fits the 16-pixel footer only without a margin
    ItemPage->Alignment = Qt::AlignHCenter;
    ItBottomTitle = LRLyoPnlFooter->add(std::make_unique<TLRItem>(u"ItBottomTitle"_s));
    ItBottomTitle->Font = font(11);
    ItBottomTitle->SetVMargin(0);   // a whole line fits the 16-pixel footer only without a margin
    ItBottomTitle->Alignment = Qt::AlignRight;

    // This runs after every panel exists, because it sets the colour and lines of each one.
    ApplyLineStyle();

    // This runs for each footer page. While PageCount is below 2 (including -1 before any count),
    // the page reads "- 3 -"; otherwise it reads "- 3/7 -".
    LRLyoPnlFooter->BeforePrint = [this](TCustomLRPanel *, const QRect &, TPrintStatus &) {
        ItemDate->SetText(PrintDateText());
        ItemPage->SetText(PageCount < 2 ? u"- %1 -"_s.arg(LightRep.PageNumber())
                                        : u"- %1/%2 -"_s.arg(LightRep.PageNumber()).arg(PageCount));
        ItBottomTitle->SetText(ItNenGetudo->Text() + u"   "_s + ItTitle->Text());
    };
    // Runs once per page. Clearing LastDateText makes the first row of each page show its date
    // again, and RowsPrinted restarts the five-row rule pattern.
    LRGridPanel->BeforePrint = [this](TCustomLRPanel *, const QRect &, TPrintStatus &) {
        RowsPrinted = 0;
        LastDateText.clear();
        if (!m_cursor.active() || BalanceField < 0 || CarryLabelField < 0)
            return;
        TLRItem *label = nullptr;
        TLRItem *balance = nullptr;
        // The carry items are found through the data items bound to those model columns. This
        // works because AddColumn appends to all three lists together.
        for (int i = 0; i < DataItems.size(); ++i) {
            if (DataItems[i]->Column == CarryLabelField)
                label = CarryItems[i];
            if (DataItems[i]->Column == BalanceField)
                balance = CarryItems[i];
        }
        if (!label || !balance)
            return;
        label->Alignment = Qt::AlignHCenter;
        label->SetHMargin(0);
        balance->Alignment = Qt::AlignRight;
        balance->SetHMargin(ItemHMargin);
        // The balance carried is the one after the last record of the previous page.
        if (m_cursor.bof() || m_cursor.row > m_cursor.recordCount()) {
            label->SetText(QString());
            balance->SetText(QString());
            return;
        }
        // The copy reads the previous row without moving the page cursor. For example, page 3 at
        // 40 rows a page starts at row 80 and carries row 79's balance.
        TReportCursor previous = m_cursor;
        previous.row = m_cursor.row - 1;
        label->SetText(u"前ページより繰越"_s);
        balance->SetText(previous.displayText(BalanceField));
        balance->FontColor = cellNegative(previous.value(BalanceField)) ? Red : QColor(Qt::black);
    };
    // Called for each grid row. Once the records run out, the remaining rows on the page still
    // count but print as ruled lines only.
    LRGridPanel->OnPrintPanel = [this](TLRGridPanel *, int, int, const QRect &, TPrintStatus &status) {
        if (!m_cursor.active())
            return;
        ++RowsPrinted;
        if (m_cursor.eof())
            status = psLineOnly;   // an empty ruled row
    };
    LRGridPanel->BeforePrintPanel() = [this](TCustomLRPanel *, const QRect &, TPrintStatus &) {
        // A stronger line above rows 1, 6, 11, … guides the eye along the page.
        LRGridPanel->ChildLines().LineTop = RowsPrinted % 5 == 1 ? lsSingle : lsHalf;
    };
    // After each row the cursor steps to the next record; at the end it stays put, so later rows
    // find eof.
    LRGridPanel->AfterPrintPanel() = [this](TCustomLRPanel *) {
        if (m_cursor.active() && !m_cursor.eof())
            m_cursor.next();
    };
}

TFrameAutoLightRep::~TFrameAutoLightRep() = default;

// The title and footer get no frame lines and the main band is framed on all four sides. The
// grid's row lines are half weight, but BeforePrintPanel rewrites LineTop for each row.
void TFrameAutoLightRep::ApplyLineStyle()
{
    LightRep.set(QColor(0, 0, 0x80), lsNone, lsNone, lsNone, lsNone);
    LRLyoPnlTitle->set(QColor(0x77, 0x77, 0xBB), lsNone, lsNone, lsNone, lsNone);
    LRLyoPnlColumHead->set(QColor(0xFF, 0x80, 0xC0), lsNone, lsNone, lsNone, lsSingle);
    LRLyoPnlGridTop->set(QColor(0xA7, 0xE7, 0xEF), lsNone, lsNone, lsNone, lsSingle);
    LRLyoPnlMain->set(QColor(0x5E, 0x5E, 0x5E), lsSingle, lsSingle, lsSingle, lsSingle);
    LRGridPanel->set(QColor(0x80, 0x80, 0xC0), lsSingle, lsNone, lsNone, lsSingle);
    LRGridPanel->ChildLines().set(QColor(0xA7, 0xE7, 0xEF), lsNone, lsNone, lsNone, lsHalf);
    LRLyoPnlFooter->set(Qt::black, lsNone, lsNone, lsNone, lsNone);
}

TListPrint ListPrintOf(QTableView &view)
{
    TListPrint list;
    QAbstractItemModel *model = view.model();
    if (!model)
        return list;
    // All rows are fetched first, so the probe below and the report's record count see every row
    // the model can give.
    FetchAllRows(model);
    list.model = model;
    // QPointer turns the hold into a no-op if the view is destroyed while the report still has it;
    // holding the view disables it.
    list.holdStill = [shown = QPointer<QTableView>(&view)](bool still) {
        if (shown)
            shown->setEnabled(!still);
    };
    const QFont font = view.font();
    // Font height is in pixels: the pixel size if one is set, otherwise points at 96/72 (9 pt
    // gives 12), otherwise 12.
    list.fontHeight = font.pixelSize() > 0    ? font.pixelSize()
                      : font.pointSizeF() > 0 ? int(std::lround(font.pointSizeF() * 96 / 72))
                                              : 12;
    if (auto *dbGrid = qobject_cast<TMyDBGrid *>(&view)) {
        // The data grid's own column list, in the order shown: a column whose
        // field the data set lacks has no model column and nothing to print.
        ::DataSet *ds = dbGrid->dataSet();
        list.skipRow = BlankNewEntryRow(dbGrid);
        for (const TMyDBGridColumn &c : dbGrid->columns()) {
            Field *field = ds ? ds->findField(c.fieldName) : nullptr;
            const int column = dbGrid->dataModel()->columnOf(c.fieldName);
            // Hidden columns, fields the data set lacks, and fields with no model column are left
            // out.
            if (!c.visible || !field || column < 0)
                continue;
            TFrameAutoLightRep::ColumnKind kind = TFrameAutoLightRep::ckText;
            Qt::Alignment alignment = Qt::AlignLeft;
            // The field type picks the kind and the default alignment. Integer and float fields
            // are right-aligned but stay text, so their negatives are not coloured.
            switch (field->dataType()) {
            case FieldType::Date: kind = TFrameAutoLightRep::ckDate; break;
            case FieldType::Currency: kind = TFrameAutoLightRep::ckAmount; alignment = Qt::AlignRight; break;
            case FieldType::Smallint:
            case FieldType::Integer:
            case FieldType::Float: alignment = Qt::AlignRight; break;
            default: break;
            }
            // A horizontal alignment set on the grid column overrides the one taken from the type.
            if (c.alignment & Qt::AlignHorizontal_Mask)
                alignment = c.alignment & Qt::AlignHorizontal_Mask;
            list.columns.append({HeadingWithoutSortMark(c.caption.isEmpty() ? field->displayLabel() : c.caption),
                                 c.width, column, alignment, kind});
        }
        return list;
    }
    QHeaderView *header = view.horizontalHeader();
    // Other views are read in header visual order, and hidden sections are skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column < 0 || view.isColumnHidden(column))
            continue;
        TFrameAutoLightRep::ColumnKind kind = TFrameAutoLightRep::ckText;
        const QString caption =
            HeadingWithoutSortMark(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        // The first non-null value in the first 50 rows decides the kind; an all-null column stays
        // text.
        const int probe = qMin(model->rowCount(), 50);
        for (int r = 0; r < probe; ++r) {
            const QVariant v = model->data(model->index(r, column), Qt::EditRole);
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
                kind = TFrameAutoLightRep::ckDate;
            else if (isNumber(v))
                kind = TFrameAutoLightRep::ckAmount;
            break;
        }
        // Alignment comes from row 0. With no rows, the role gives no value and the column is
        // left-aligned.
        const QVariant a = model->data(model->index(0, column), Qt::TextAlignmentRole);
        const Qt::Alignment h = Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask;
        const Qt::Alignment alignment =
            h & Qt::AlignRight ? Qt::AlignRight : h & Qt::AlignHCenter ? Qt::AlignHCenter : Qt::AlignLeft;
        // A numeric column counts as an amount only if it is right-aligned and the header does not
        // mark it as a plain number.
        if (kind == TFrameAutoLightRep::ckAmount && (!(alignment & Qt::AlignRight) ||
                                           model->headerData(column, Qt::Horizontal, PlainNumberColumnRole).toBool()))
            kind = TFrameAutoLightRep::ckText;   // numbers shown as codes or counts, not amounts
        list.columns.append({caption, view.columnWidth(column), column, alignment, kind});
    }
    return list;
}

void TFrameAutoLightRep::SetDBGrid(QTableView *grid)
{
    // A view with no model leaves the report as it was.
    if (grid && grid->model())
        SetList(ListPrintOf(*grid));
}

void TFrameAutoLightRep::SetList(const TListPrint &list)
{
    // Without a model the cursor stays inactive, and Print and PrintToPdf report that there is
    // nothing to print.
    if (!list.model)
        return;
    m_cursor.model = list.model;
    m_cursor.row = 0;
    m_cursor.skipRow = list.skipRow;
    // This is set before AddColumn, which builds each item's font from m_fontHeight.
    m_fontHeight = list.fontHeight;
    // Columns are appended after any that were added earlier.
    for (const TListPrint::Column &c : list.columns)
        AddColumn(c.caption, c.width, c.modelColumn, c.alignment, c.kind);
    // Screen widths are kept as proportions, and Layout scales them to the paper width.
    AutoWidth = true;
    Layout();
}

// Each column gets a head, a carry and a data item, plus a kind, all at the same index. Layout,
// ItemGetText and the carry lookup all depend on that.
void TFrameAutoLightRep::AddColumn(const QString &caption, int width, int column, Qt::Alignment alignment,
                                   ColumnKind kind)
{
    auto styled = [&](TLRItem *item) {
        item->setWidth(width);
        item->Layout = tlCenter;
        item->Transparent = true;
        item->LineColor = ItemLineColor;
        item->LineLeft = lsHalf;
        item->Font = ReportFont(m_fontHeight);
    };
    TLRItem *head = LRLyoPnlColumHead->add(std::make_unique<TLRItem>(u"Head%1"_s.arg(HeadItems.size())));
    styled(head);
    head->SetText(caption);
    head->Alignment = Qt::AlignHCenter;
    head->SetHMargin(0);
    head->FontColor = QColor(0, 0, 0x80);
    HeadItems << head;
    TLRItem *carry = LRLyoPnlGridTop->add(std::make_unique<TLRItem>(u"Carry%1"_s.arg(CarryItems.size())));
    styled(carry);
    carry->Alignment = Qt::AlignHCenter;
    carry->SetHMargin(0);
    CarryItems << carry;
    TLRDBItem *data =
        LRGridPanel->ChildPanel()->add(std::make_unique<TLRDBItem>(u"Data%1"_s.arg(DataItems.size())));
    styled(data);
    data->Alignment = alignment;
    data->SetHMargin(ItemHMargin);
    data->DataSource = &m_cursor;
    data->Column = column;
    // FieldName is never empty, so TLRDBItem::GetText reads the cursor and does not return the
    // item's name.
    data->FieldName = caption.isEmpty() ? u"Column%1"_s.arg(column) : caption;
    data->OnGetText = [this](TLRItem *sender, QString &text) { ItemGetText(sender, text); };
    DataItems << data;
    Kinds << kind;
}

void TFrameAutoLightRep::Layout()
{
    // A row is 1.3 times the font height, truncated: 12 pixels gives 15, and n is the number of
    // whole rows that fit between the title and the footer.
    const int rh = m_fontHeight * 13 / 10;
    const int n = (LightRep.height() - LightRep.MarginTop() - LightRep.MarginBottom() - LRLyoPnlFooter->height() -
                   LRLyoPnlTitle->height()) /
                  rh;
    const bool carry = BalanceField >= 0 && CarryLabelField >= 0;
    // The main band is a whole number of rows high, so no partial row is printed.
    LRLyoPnlMain->setHeight(rh * n);
    LRLyoPnlColumHead->setHeight(rh);
    if (carry) {
        LRLyoPnlGridTop->setHeight(rh);
    } else {
        // Without a carry row the band takes no height, and its line colour follows the head's.
        LRLyoPnlGridTop->setHeight(0);
        LRLyoPnlGridTop->LineColor = LRLyoPnlColumHead->LineColor;
    }
    // Realigning after the height changes gives the panels their widths and the grid its cell
    // height, both read below.
    LightRep.realign();
    LRLyoPnlMain->realign();
    // The grid gets n rows minus the head row, and minus the carry row when there is one.
    LRGridPanel->SetRowCount(carry ? n - 2 : n - 1);

    const int titleWidth = LRLyoPnlTitle->width();
    // ItTitle takes the left 3/5 and ItSubTitle the right 2/5 in the top 32 pixels. The two
    // 22-pixel halves below fill the 54-pixel band.
    ItTitle->setBounds(QRect(0, 0, titleWidth * 3 / 5, 32));
    ItSubTitle->setBounds(QRect(titleWidth - titleWidth * 2 / 5, 0, titleWidth * 2 / 5, 32));
    ItNenGetudo->setBounds(QRect(0, 32, titleWidth / 2, 22));
    ItKikan->setBounds(QRect(titleWidth - titleWidth / 2, 32, titleWidth / 2, 22));
    const int footerWidth = LRLyoPnlFooter->width();
    ItemDate->setBounds(QRect(3, 0, 160, 16));
    ItemPage->setBounds(QRect((footerWidth - 140) / 2, 0, 140, 16));
    ItBottomTitle->setBounds(QRect(footerWidth - footerWidth * 2 / 5, 0, footerWidth * 2 / 5, 16));

    const int cellHeight = LRGridPanel->ChildPanel()->height();
    int sum = 0;
    bool zero = false;
    for (int i = 0; i < HeadItems.size(); ++i) {
        HeadItems[i]->setTop(0);
        HeadItems[i]->setHeight(LRLyoPnlColumHead->height());
        CarryItems[i]->setTop(0);
        CarryItems[i]->setHeight(LRLyoPnlGridTop->height());
        DataItems[i]->setTop(0);
        DataItems[i]->setHeight(cellHeight);
        sum += DataItems[i]->width();
        zero = zero || DataItems[i]->width() == 0;
    }
    const int gridWidth = LRGridPanel->width();
    const int count = int(HeadItems.size());
    int x = 0;
    // The last column takes what is left, so rounding never leaves a gap or an overrun. With
    // widths 100, 50 and 50 on a 700-pixel grid, the columns get 350, 175 and 700-525=175.
    for (int i = 0; i < count; ++i) {
        int w;
        if (i == count - 1)
            w = gridWidth - x;
        else if (!AutoWidth)
            w = HeadItems[i]->width();
        else if (zero || sum == 0)
            w = gridWidth / count;
        else
            w = int(std::nearbyint(double(HeadItems[i]->width()) * gridWidth / sum));
        for (TLRItem *item : {HeadItems[i], CarryItems[i], static_cast<TLRItem *>(DataItems[i])}) {
            item->setLeft(x);
            item->setWidth(w);
        }
        x += w;
    }
}

void TFrameAutoLightRep::ItemGetText(TLRItem *sender, QString &text)
{
    // The sender's index links it to its kind and its model column.
    const int index = int(DataItems.indexOf(static_cast<TLRDBItem *>(sender)));
    if (index < 0)
        return;
    const ColumnKind kind = Kinds[index];
    if (kind == ckDate) {
        const QDate date = cellDate(m_cursor.value(DataItems[index]->Column));
        // Only the first column blanks a date equal to the one above. The colour is still set,
        // even on the blanked text.
        if (index == 0) {
            if (text == LastDateText)
                text.clear();
            else
                LastDateText = text;
        }
        QColor colour = Qt::black;
        if (date.isValid()) {
            // A holiday on a Saturday prints red, because the Sunday-or-holiday test comes first.
            if (date.dayOfWeek() == Qt::Sunday || IsHoliday(m_caches, date))
                colour = Red;
            else if (date.dayOfWeek() == Qt::Saturday)
                colour = Blue;
        }
        sender->FontColor = colour;
    } else if (kind == ckAmount) {
        sender->FontColor = cellNegative(m_cursor.value(DataItems[index]->Column)) ? Red : QColor(Qt::black);
    }
}

int TFrameAutoLightRep::ComputePageCount()
{
    const int rows = RowsPerPage();
    // This is a ceiling division: 85 records at 40 rows a page gives 3 pages, and zero rows a page
    // gives no pages.
    PageCount = rows > 0 ? (RecordCount() + rows - 1) / rows : 0;
    return PageCount;
}

void TFrameAutoLightRep::PositionPage(int page)
{
    // Pages count from 1: page 3 at 40 rows a page starts at record 80.
    m_cursor.row = (page - 1) * RowsPerPage();
}

bool TFrameAutoLightRep::Print(QPagedPaintDevice &device, QString *why)
{
    // No model, no columns, or no records means nothing is printed, and the reason goes to why.
    if (!m_cursor.active() || HeadItems.isEmpty() || RecordCount() == 0) {
        if (why)
            *why = ReportNothingToPrintText();
        return false;
    }
    // The count is refreshed before printing, because Layout may have changed the rows per page.
    ComputePageCount();
    return PrintReportPages(device, LightRep, PageCount, [this](int page) { PositionPage(page); }, why);
}

bool TFrameAutoLightRep::PrintToPdf(const QString &file, QString *why)
{
    if (!m_cursor.active() || HeadItems.isEmpty() || RecordCount() == 0) {
        if (why)
            *why = ReportNothingToPrintText();
        return false;
    }
    ComputePageCount();
    return PrintReportToPdf(file, LightRep, PageCount, [this](int page) { PositionPage(page); }, why);
}

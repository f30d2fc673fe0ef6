/*
 * Lists the slips of a journal page in a read-only grid over the book's slip data set, and keeps
 * the book's line data set on the selected slip. LoadSlipMonth and LoadSlipList open a grouped
 * query over Master for the shown month or closing period, and FillSlipRowInfo completes each row
 * with its events switched off. A scroll of the list marks the lines pending for LoadSlipLines,
 * which sets the lines' slip context and reopens them. Hooks attached to both data sets number a
 * slip before a save writes it and follow list scrolls. PublishSlipHeader copies the current slip
 * row into the book's save state, which saves read.
 */
#include "journal/ReceiptList.h"

#include <utility>

#include <QHash>
#include <QHeaderView>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "controls/FrameBtn.h"
#include "controls/MyDBGrid.h"
#include "dialogs/ModalForm.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/DatModEvents.h"
#include "engine/HimokuCache.h"
#include "engine/MasterCodes.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "engine/MeisaiSave.h"
#include "engine/RecordNumbers.h"
#include "engine/Vocabulary.h"
#include "journal/FormGetudoChange.h"
#include "platform/db/Abort.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IdleHook.h"

namespace {

// The text the query builders put between quotes to compare against RECDATE.
QString isoDate(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

// Scheduled lines are left out unless the book includes them. An empty
// RESERVED counts as booked, as the monthly table counts it: a plain
// "RESERVED = 0" would drop such lines from the slips while the table shows them.
QString reservedCondition(const TBook &book)
{
    return book.values->IncludeReservedFlag ? QString() : QStringLiteral(" AND (COALESCE(RESERVED,0) = 0)");
}

// Events of a data set switched off while the list fills its own rows, and put
// back however the fill ends.
struct QuietRows
{
    DataSet &ds;
    std::function<void(DataSet &)> beforeScroll, afterScroll;
    std::function<void(Field &)> recDateValidate, payDateValidate;
    TBookData &data;
    bool dataChanged;
    bool filtered;
    // Takes the scroll handlers and the two date validators off the data set, stops its controls
    // and the client's change log, and records the book's changed flag and the filter state.
    QuietRows(TBookData &m, DataSet &d, ClientDataSet &c)
        : ds(d), data(m), dataChanged(m.DataChanged), filtered(d.filtered())
    {
        beforeScroll = std::exchange(ds.BeforeScroll, nullptr);
        afterScroll = std::exchange(ds.AfterScroll, nullptr);
        if (Field *f = ds.findField(QStringLiteral("RecDate")))
            recDateValidate = std::exchange(f->OnValidate, nullptr);
        if (Field *f = ds.findField(QStringLiteral("PayDate")))
            payDateValidate = std::exchange(f->OnValidate, nullptr);
        // The controls bound to ds stay still while the fill moves from row to row and edits each
        // one.
        ds.disableControls();
        c.setLogChanges(false);
        client = &c;
    }
    // Puts everything back in the constructor's order of things. Because this runs from the
    // destructor, it also runs when the fill ends early.
    ~QuietRows()
    {
        client->setLogChanges(true);
        // The fill may switch the filter off; it is restored only when it differs.
        if (ds.filtered() != filtered)
            ds.setFiltered(filtered);
        if (Field *f = ds.findField(QStringLiteral("RecDate")))
            f->OnValidate = recDateValidate;
        if (Field *f = ds.findField(QStringLiteral("PayDate")))
            f->OnValidate = payDateValidate;
        ds.BeforeScroll = beforeScroll;
        ds.AfterScroll = afterScroll;
        ds.enableControls();
        // Completing the list is no change of the book.
        data.DataChanged = dataChanged;
    }
    // Set in the constructor body; the destructor uses it to turn the change log back on.
    ClientDataSet *client = nullptr;
};

} // namespace

TReceiptList::TReceiptList(const TBook &book, QWidget *parent) : QWidget(parent), m_book(book)
{
    setObjectName(QStringLiteral("PnlReceipt"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *top = new QHBoxLayout;
    LbList = new QLabel(QStringLiteral("レシート一覧"), this);
    LbList->setObjectName(QStringLiteral("LbList"));
    FrBtnGetudo = new TFrameBtn(this);
    FrBtnGetudo->setObjectName(QStringLiteral("FrBtnGetudo"));
    FrBtnGetudo->setText(QStringLiteral("月度変更"));
    FrBtnGetudo->setToolTip(QStringLiteral("明細の月度変更"));
    top->addWidget(LbList, 1);
    top->addWidget(FrBtnGetudo);
    layout->addLayout(top);
    MyDbGridReceipt = new TMyDBGrid(this);
    MyDbGridReceipt->setObjectName(QStringLiteral("MyDbGridReceipt"));
    // The list is only a view to choose a slip by: whole rows are selected and nothing is typed in
    // it.
    MyDbGridReceipt->setReadOnly(true);
    MyDbGridReceipt->setOptions(DBGridOption::dgTitles | DBGridOption::dgIndicator | DBGridOption::dgColumnResize
                                | DBGridOption::dgColLines | DBGridOption::dgRowLines | DBGridOption::dgRowSelect
                                | DBGridOption::dgAlwaysShowSelection);
    layout->addWidget(MyDbGridReceipt, 1);
    ReceiptListSrc = new DataSource(this);
    ReceiptListSrc->setObjectName(QStringLiteral("ReceiptListSrc"));
    // Without book data the source stays empty. slips() and lines() then return nullptr, which
    // every method below checks for.
    if (m_book.data)
        ReceiptListSrc->setDataSet(m_book.data->ReceiptClt);
    MyDbGridReceipt->setDataSource(ReceiptListSrc);
    // With default drawing off, each cell goes through MyDbGridReceiptDrawColumnCell, which picks
    // its colours.
    MyDbGridReceipt->setDefaultDrawing(false);
    MyDbGridReceipt->onDrawColumnCell = [this](QPainter &painter, const QRect &rect, int dataCol, int column,
                                               GridDrawState state) {
        MyDbGridReceiptDrawColumnCell(painter, rect, dataCol, column, state);
    };
    // A click on a closed or empty list starts a slip (the header's rule); the
    // view signals no click where there is no row, so its viewport is watched.
    MyDbGridReceipt->viewport()->installEventFilter(this);
    // Every change of the slip row or of its state republishes the header, so the save state
    // follows what the list shows.
    connect(ReceiptListSrc, &DataSource::dataChange, this, [this](Field *) { PublishSlipHeader(); });
    connect(ReceiptListSrc, &DataSource::stateChange, this, [this] { PublishSlipHeader(); });
    // The month change needs a saved slip with its lines shown and nothing
    // pending: the button follows the list, the lines and the idle moments.
    m_linesWatch = new DataSource(this);
    if (m_book.data)
        m_linesWatch->setDataSet(m_book.data->MeisaiClt);
    for (DataSource *src : {ReceiptListSrc, m_linesWatch}) {
        connect(src, &DataSource::dataChange, this, [this](Field *) { UpdateGetudoButton(); });
        connect(src, &DataSource::stateChange, this, &TReceiptList::UpdateGetudoButton);
    }
    connect(IdleHook::instance(), &IdleHook::idle, this, &TReceiptList::UpdateGetudoButton);
    // A column the user widens or narrows takes its room from the filler.
    connect(MyDbGridReceipt->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { FitFillerColumn(); });
    // The grid sets its stored widths again whenever the list is read anew.
    connect(MyDbGridReceipt->dataModel(), &QAbstractItemModel::modelReset, this, [this] { FitFillerColumn(); });
    // The button is enabled only when DataSetGetudoUpdate holds, and DataSetGetudoExecute checks
    // it again itself.
    connect(FrBtnGetudo, &QAbstractButton::clicked, this, [this] {
        if (DataSetGetudoUpdate())
            DataSetGetudoExecute();
    });
    // Until a month is loaded, the list stands on today's month.
    const QDate today = QDate::currentDate();
    ShownYear = uint16_t(today.year());
    ShownMonth = uint16_t(today.month());
    SetUpSlipColumns(InputMode);
    UpdateGetudoButton();
}

void TReceiptList::MyDbGridReceiptDrawColumnCell(QPainter &painter, const QRect &rect, int dataCol, int column,
                                                 GridDrawState state)
{
    TMeisaiClientDataSet *r = slips();
    QColor background(0xF4, 0xF5, 0xED);
    // Selection colours differ depending on whether the grid has focus.
    if (state.testFlag(GridDrawFlag::Selected))
        background = state.testFlag(GridDrawFlag::Focused) ? QColor(0xAB, 0xDB, 0xFF) : QColor(0xD1, 0xE4, 0xDC);
    QColor text = MyDbGridReceipt->palette().color(QPalette::Text);
    Field *field = MyDbGridReceipt->columnField(column);
    // A locked record's row takes one text colour in every column, whatever its values are.
    if (r && r->IsLockedRecord()) {
        text = QColor(0x00, 0x00, 0x80);
    } else if (field && !field->isNull()) {
        // Date cells falling on a Sunday or a holiday from the book's caches are drawn in red, and
        // those on a Saturday in another colour; an amount below the default Currency value is
        // drawn in red.
        if (field->dataType() == FieldType::Date) {
            const QDate date = field->asDate();
            if (date.dayOfWeek() == Qt::Sunday || IsHoliday(*m_book.caches, date))
                text = QColor(0xFF, 0x00, 0x00);
            else if (date.dayOfWeek() == Qt::Saturday)
                text = QColor(0x00, 0x00, 0x80);
        } else if (field->dataType() == FieldType::Currency && field->asCurrency() < Currency()) {
            text = QColor(0xFF, 0x00, 0x00);
        }
    }
    painter.setBrush(background);
    painter.setPen(text);
    MyDbGridReceipt->drawColumnCellText(painter, rect, dataCol, column, state, 55);
}

bool TReceiptList::eventFilter(QObject *watched, QEvent *event)
{
    // A resize of the viewport changes the room left for the filler column.
    if (watched == MyDbGridReceipt->viewport() && event->type() == QEvent::Resize)
        FitFillerColumn();
    if (watched == MyDbGridReceipt->viewport() && event->type() == QEvent::MouseButtonRelease) {
        TMeisaiClientDataSet *r = slips();
        // Any mode but Table treats a release on a closed or empty list as a click on the list. A
        // list with rows never emits here.
        if ((!r || !r->isActive() || r->isEmpty()) && InputMode != TInputMode::Table)
            emit emptyListClicked();
    }
    return QWidget::eventFilter(watched, event);
}

TReceiptList::~TReceiptList()
{
    // The hooks' handlers capture this object, so they are taken off the data sets before it goes.
    DetachHooks();
}

TMeisaiClientDataSet *TReceiptList::slips() const
{
    return m_book.data ? m_book.data->ReceiptClt : nullptr;
}

TMeisaiClientDataSet *TReceiptList::lines() const
{
    return m_book.data ? m_book.data->MeisaiClt : nullptr;
}

bool TReceiptList::hasSlip() const
{
    TMeisaiClientDataSet *r = slips();
    // A row whose RECEIPTNO is null does not count as a slip, so currentReceiptNo gives 0 for it
    // as for an empty list.
    return r && r->isActive() && !r->isEmpty() && !r->fieldByName(QStringLiteral("RECEIPTNO"))->isNull();
}

int TReceiptList::currentReceiptNo() const
{
    return hasSlip() ? int(slips()->fieldByName(QStringLiteral("RECEIPTNO"))->asInteger()) : 0;
}

bool TReceiptList::saveJournal()
{
    // The header goes into the save state first, so the save reads the row as it is now.
    PublishSlipHeader();
    // A page's own SaveJournal takes the place of the default ApplyMeisaiUpdates.
    return SaveJournal ? SaveJournal() : ApplyMeisaiUpdates(m_book);
}

void TReceiptList::SetPageKind(TFrameKind frameKind)
{
    FrameKind = frameKind;
    // The closing-period code follows the page kind until CalcPeriod is called with another code.
    PeriodCode = numberOf(frameKind);
    for (TMeisaiClientDataSet *ds : {slips(), lines()}) {
        if (!ds)
            continue;
        ds->SetSyuSiIdo(frameKind);
        ds->SetOrigin(frameKind);
    }
    SetUpSlipColumns(InputMode);
}

void TReceiptList::SetInputMode(TInputMode mode)
{
    // Both data sets take the mode, so new slips and new lines carry the same style.
    InputMode = mode;
    for (TMeisaiClientDataSet *ds : {slips(), lines()})
        if (ds)
            ds->SetDataStyle(mode);
    QString word;
    switch (mode) {
    case TInputMode::Receipt: word = QStringLiteral("レシート"); break;
    // The Bill mode's title word depends on whether the page is the Income page.
    case TInputMode::Bill: word = FrameKind == TFrameKind::Income ? QStringLiteral("伝票") : QStringLiteral("請求書"); break;
    case TInputMode::Voucher: word = QStringLiteral("金券"); break;
    default: word = QStringLiteral("伝票"); break;
    }
    LbList->setText(word + QStringLiteral("一覧"));
    // The month change button shows only for the modes whose slips carry a month code (LookupNo);
    // Receipt slips run by date instead.
    FrBtnGetudo->setVisible(mode == TInputMode::Bill || mode == TInputMode::Free || mode == TInputMode::Voucher);
    SetUpSlipColumns(mode);
}

void TReceiptList::SetUpSlipColumns(TInputMode mode)
{
    // The stored columns in their order; the mode decides which show and how
    // the account and amount columns are titled.
    struct Col
    {
        const char *field;
        QString caption;
    };
    QList<Col> stored = {
        {"RECEIPTNO", QStringLiteral("伝票番号")}, {"CreditCode", QString()},
        {"RecDate", QStringLiteral("日付")},       {"ShopName", QStringLiteral("店名")},
        {"KariGaku", QStringLiteral("入金額")},     {"KasiGaku", QStringLiteral("出金額")},
        {"KINGAKU", QStringLiteral("合計金額")},    {"PayDate", QStringLiteral("引落日")},
        {"PayKouza", QStringLiteral("引落口座")},
        {"", QString()}, // the filler: the room the others leave (FitFillerColumn)
    };
    QStringList shown;
    QHash<QString, QString> titles;
    switch (mode) {
    case TInputMode::Receipt:
        shown = {QStringLiteral("RecDate"), QStringLiteral("ShopName"), QStringLiteral("KINGAKU")};
        break;
    case TInputMode::Bill:
        if (FrameKind == TFrameKind::Income) {
            shown = {QStringLiteral("CreditCode"), QStringLiteral("KINGAKU")};
            titles[QStringLiteral("CreditCode")] = QStringLiteral("口座名");
        } else if (FrameKind == TFrameKind::Expense) {
            shown = {QStringLiteral("CreditCode"), QStringLiteral("PayKouza"), QStringLiteral("PayDate"),
                     QStringLiteral("KINGAKU")};
            titles[QStringLiteral("CreditCode")] = QStringLiteral("クレジット名");
        } else {
            shown = {QStringLiteral("CreditCode"), QStringLiteral("PayKouza"), QStringLiteral("PayDate"),
                     QStringLiteral("KariGaku"), QStringLiteral("KasiGaku")};
            titles[QStringLiteral("CreditCode")] = QStringLiteral("クレジット名");
            titles[QStringLiteral("KariGaku")] = QStringLiteral("返済額");
            titles[QStringLiteral("KasiGaku")] = QStringLiteral("使用額");
        }
        break;
    case TInputMode::Free:
        shown = {QStringLiteral("RECEIPTNO"), QStringLiteral("KINGAKU")};
        break;
    case TInputMode::Voucher:
        shown = {QStringLiteral("CreditCode"), QStringLiteral("KariGaku"), QStringLiteral("KasiGaku")};
        titles[QStringLiteral("CreditCode")] = QStringLiteral("金券");
        titles[QStringLiteral("KariGaku")] = QStringLiteral("購入額");
        titles[QStringLiteral("KasiGaku")] = QStringLiteral("使用額");
        break;
    default:
        break;
    }
    QList<TMyDBGridColumn> columns;
    for (const Col &c : stored) {
        TMyDBGridColumn column;
        column.fieldName = QLatin1String(c.field);
        // A mode's title replaces the stored caption, so CreditCode can be titled differently on
        // each page.
        column.caption = titles.value(column.fieldName, c.caption);
        // The filler shows whenever any column does. Modes outside the switch show nothing, the
        // filler included.
        column.visible = column.fieldName.isEmpty() ? !shown.isEmpty() : shown.contains(column.fieldName);
        column.readOnly = true;
        // ShopName starts at 120 and every other column at 80. OnColumnWidth may replace the width
        // of shown columns only.
        column.width = column.fieldName == QLatin1String("ShopName") ? 120 : 80;
        if (column.visible && OnColumnWidth)
            column.width = OnColumnWidth(column.fieldName, column.width);
        columns << column;
    }
    MyDbGridReceipt->setColumns(columns);
    FitFillerColumn();
}

void TReceiptList::FitFillerColumn()
{
    // setColumnWidth below emits sectionResized, which calls back into this method; the flag stops
    // that second pass.
    if (m_fitting)
        return;
    TMyDBGrid *grid = MyDbGridReceipt;
    int filler = -1, used = 0;
    for (int i = 0; i < grid->columnCount(); ++i) {
        const TMyDBGridColumn c = grid->column(i);
        if (!c.visible || grid->isColumnHidden(i))
            continue;
        if (c.fieldName.isEmpty())
            filler = i;
        else
            used += grid->columnWidth(i);
    }
    if (filler < 0)
        return;
    // For example, a 400-pixel viewport with shown columns of 80, 120 and 80 leaves 120 for the
    // filler. A 250-pixel viewport leaves -30, so the header's default section size is used
    // instead.
    const int room = grid->viewport()->width() - used;
    // Too narrow for the shown columns: the filler keeps a plain column's width
    // and the list scrolls.
    const int width = room > 0 ? room : grid->horizontalHeader()->defaultSectionSize();
    // An unchanged width is not set again, so no resize signal follows.
    if (grid->columnWidth(filler) == width)
        return;
    m_fitting = true;
    grid->setColumnWidth(filler, width);
    m_fitting = false;
}

void TReceiptList::CalcPeriod(int code)
{
    if (!m_book.isOpen())
        return;
    // The current values go in as starting values and GetHimokuSimePeriod writes the results back
    // into them; they are stored only after the fallback below.
    int closingDay = SimeBi, shift = SimeShift;
    QDate start = PeriodStart, end = PeriodEnd;
    GetHimokuSimePeriod(*m_book.caches, m_book.db(), code, ShownYear, ShownMonth,
                        m_book.values->CurSimeTuki, m_book.values->CurShiftNendo, closingDay, shift, start, end);
    if (!start.isValid()) {
        // A code the cache does not know: the calendar month.
        start = QDate(ShownYear, ShownMonth, 1);
        // For example, ShownYear 2024 and ShownMonth 2 give 2024/02/01..2024/02/29.
        end = start.addMonths(1).addDays(-1);
    }
    SimeBi = closingDay;
    SimeShift = shift;
    PeriodStart = start;
    PeriodEnd = end;
    if (OnCalcPeriod)
        OnCalcPeriod(code);
}

QString TReceiptList::BuildSlipListSql() const
{
    QStringList sql;
    const int monthFrom = EncodeMonthCode(ShownYear, ShownMonth);
    // The month codes of the shown month and of the next, with December rolling into January of
    // the next year; LOOKUPNO must be at least the first and below the second.
    const int monthTo = ShownMonth >= 12 ? EncodeMonthCode(ShownYear + 1, 1) : EncodeMonthCode(ShownYear, ShownMonth + 1);
    const QString months = QStringLiteral(" AND (LOOKUPNO >= %1) AND (LOOKUPNO < %2)").arg(monthFrom).arg(monthTo);
    switch (InputMode) {
    // Receipt slips are chosen by RECDATE within PeriodStart..PeriodEnd (both included), not by
    // month code. Grouping by date, number and shop gives one row per slip, with KINGAKU summed
    // over its lines.
    case TInputMode::Receipt:
        sql << QStringLiteral("SELECT RECDATE,RECEIPTNO,SHOPCODE, SUM(KINGAKU) AS KINGAKU,RECEIPTNO AS ORIGIN")
            << QStringLiteral("FROM \"Master\"") << QStringLiteral("WHERE")
            << QStringLiteral("  (RECDATE >= '%1') AND (RECDATE <= '%2')").arg(isoDate(PeriodStart), isoDate(PeriodEnd))
            << QStringLiteral(" AND (ORIGIN = %1)").arg(numberOf(FrameKind))
            << QStringLiteral(" AND (STYLE = %1)").arg(numberOf(TInputMode::Receipt)) << reservedCondition(m_book)
            << QStringLiteral("GROUP BY RECDATE,RECEIPTNO,SHOPCODE")
            // The list runs by date; a slip number breaks ties so the order is stable.
            << QStringLiteral("ORDER BY RECDATE,RECEIPTNO");
        break;
    case TInputMode::Bill:
    case TInputMode::Voucher: {
        // The list's account column comes from KARICODE on the Income page and KASICODE on the
        // Expense page. On any other page it comes from RECEIPTNO, which FillSlipRowInfo clears.
        const QString credit = FrameKind == TFrameKind::Income ? QStringLiteral("KARICODE") : FrameKind == TFrameKind::Expense ? QStringLiteral("KASICODE")
                                                                                         : QStringLiteral("RECEIPTNO");
        // The transfer page lists its own bills and the expense page's: a
        // slip is the page's own (its header editable here) only when all of
        // its lines are.
        const QString origin = FrameKind == TFrameKind::Transfer ? QStringLiteral("MIN(ORIGIN) AS ORIGIN") : QStringLiteral("ORIGIN");
        sql << QStringLiteral("SELECT RECEIPTNO,LOOKUPNO,%1 AS CREDITCODE, SUM(KINGAKU) AS KINGAKU,%2")
                   .arg(credit, origin)
            << QStringLiteral("FROM \"Master\"") << QStringLiteral("WHERE")
            << QStringLiteral("(STYLE = %1)").arg(numberOf(InputMode))
            << (FrameKind == TFrameKind::Transfer ? QStringLiteral(" AND ((ORIGIN = %1) OR (ORIGIN = %2))")
                                                        .arg(numberOf(TFrameKind::Expense))
                                                        .arg(numberOf(TFrameKind::Transfer))
                                                  : QStringLiteral(" AND (ORIGIN = %1)").arg(numberOf(FrameKind)))
            << reservedCondition(m_book) << months
            << (FrameKind == TFrameKind::Transfer ? QStringLiteral("GROUP BY RECEIPTNO,LOOKUPNO")
                                                  : QStringLiteral("GROUP BY RECEIPTNO,LOOKUPNO,%1,ORIGIN").arg(credit))
            // These slips carry no date in the list: they run by their number.
            << QStringLiteral("ORDER BY RECEIPTNO");
        break;
    }
    default:
        sql << QStringLiteral("SELECT RECEIPTNO,LOOKUPNO,RECEIPTNO AS CREDITCODE, SUM(KINGAKU) AS KINGAKU,ORIGIN")
            << QStringLiteral("FROM \"Master\"") << QStringLiteral("WHERE")
            << QStringLiteral("(STYLE = %1)").arg(numberOf(InputMode))
            << QStringLiteral(" AND (ORIGIN = %1)").arg(numberOf(FrameKind)) << reservedCondition(m_book) << months
            << QStringLiteral("GROUP BY RECEIPTNO,LOOKUPNO,ORIGIN") << QStringLiteral("ORDER BY RECEIPTNO");
        break;
    }
    // Drops the empty reserved condition when reserved lines are included. Only empty entries are
    // removed.
    sql.removeAll(QString());
    return sql.join(QLatin1Char('\n'));
}

QString TReceiptList::BuildSlipLinesSql() const
{
    TMeisaiClientDataSet *m = lines();
    QStringList sql;
    sql << QStringLiteral("SELECT *") << QStringLiteral("FROM \"Master\" D")
        << QStringLiteral("WHERE                  (RECEIPTNO = %1)").arg(m ? m->CltReceiptNo : -1);
    // On the transfer page every line of the slip is read, whatever its style and origin, since
    // its list also holds the Expense page's bills.
    if (FrameKind != TFrameKind::Transfer)
        sql << QStringLiteral("and (STYLE = %1)").arg(numberOf(InputMode)) << QStringLiteral("and (ORIGIN = %1)").arg(numberOf(FrameKind));
    if (!m_book.values->IncludeReservedFlag)
        sql << QStringLiteral("AND (COALESCE(RESERVED,0) = 0)");
    sql << QStringLiteral("ORDER BY GYONO");
    return sql.join(QLatin1Char('\n'));
}

void TReceiptList::LoadSlipList()
{
    TMeisaiClientDataSet *r = slips();
    if (!r || !m_book.isOpen())
        return;
    // While m_inLoad is set, SlipAfterScroll ignores the scrolls that opening and locating cause.
    // The Reset guard puts back the earlier value, so a nested load does not clear the flag of the
    // outer one.
    const bool wasInLoad = std::exchange(m_inLoad, true);
    struct Reset
    {
        bool &flag;
        bool value;
        ~Reset() { flag = value; }
    } reset{m_inLoad, wasInLoad};

    int remembered = -1;
    // An open list gives up its edit and its pending changes, and the current slip number is
    // remembered so the same slip can be found in the new list.
    if (r->isActive()) {
        if (r->isEditing())
            r->cancel();
        remembered = r->isEmpty() ? -1 : int(r->fieldByName(QStringLiteral("RECEIPTNO"))->asInteger());
        r->cancelUpdates();
        r->close();
    }
    // The receipt query reads PeriodStart and PeriodEnd, so the period is worked out before the
    // SQL is built.
    if (InputMode == TInputMode::Receipt)
        CalcPeriod(PeriodCode);
    // Rows whose RECEIPTNO is 0 stay hidden.
    r->setFilter(QStringLiteral("RECEIPTNO <> 0"));
    r->setFiltered(true);
    const QString sql = BuildSlipListSql();
    // The command text is replaced only when the SQL differs.
    if (r->commandText() != sql)
        r->setCommandText(sql);
    {
        // Opening lands on the first slip; its lines are loaded once, below.
        auto after = std::exchange(r->AfterScroll, nullptr);
        struct Put
        {
            DataSet &ds;
            std::function<void(DataSet &)> f;
            ~Put() { ds.AfterScroll = f; }
        } put{*r, after};
        r->open();
    }
    FillSlipRowInfo();
    // The lines are only marked pending: whether and when they load is up to the caller or to
    // AutoLoadLines.
    SlipLinesPending = true;
    if (remembered > 0) {
        // Going back to the remembered slip runs no scroll handler, so it neither republishes nor
        // reloads anything. A slip not in the new list leaves the list on its first row.
        auto before = std::exchange(r->BeforeScroll, nullptr);
        auto after = std::exchange(r->AfterScroll, nullptr);
        r->locate(QStringLiteral("RECEIPTNO"), remembered);
        r->BeforeScroll = before;
        r->AfterScroll = after;
    }
    emit slipListLoaded();
    UpdateGetudoButton();
}

void TReceiptList::FillSlipRowInfo()
{
    TMeisaiClientDataSet *r = slips();
    if (!r || !r->isActive())
        return;
    Database &db = m_book.db();
    // Edits made during the fill are not logged as changes, do not trigger validation, and do not
    // mark the book changed.
    QuietRows quiet(*m_book.data, *r, *r);
    // The filter is off while every row is filled; QuietRows restores it afterwards.
    r->setFiltered(false);

    // The automatic withdrawal line of each listed bill, in one query.
    struct Withdrawal
    {
        QDate date;
        int kari = 0, kasi = 0;
        bool kariSide = false;
    };
    QHash<int, Withdrawal> withdrawals;
    QHash<int, std::pair<int, bool>> ownLines;  // transfer page: the slip's own line
    // Receipt slips need only a shop name. The other modes fetch, in one query for all listed
    // numbers, their withdrawal lines (BillPayment) and their own lines.
    if (InputMode != TInputMode::Receipt) {
        QStringList numbers;
        for (r->first(); !r->eof(); r->next())
            if (r->fieldByName(QStringLiteral("RECEIPTNO"))->asInteger() > 0)
                numbers << QString::number(r->fieldByName(QStringLiteral("RECEIPTNO"))->asInteger());
        if (!numbers.isEmpty()) {
            Statement w(db, QStringLiteral("SELECT RECEIPTNO,RECDATE,KARICODE,KASICODE,KARISIDE,STYLE FROM \"Master\" "
                                           "WHERE RECEIPTNO IN (%1) AND (STYLE = %2 OR STYLE = %3) ORDER BY DATANO")
                                .arg(numbers.join(QLatin1Char(',')))
                                .arg(numberOf(TInputMode::BillPayment))
                                .arg(numberOf(InputMode)));
            // Rows come in DATANO order and only the first of each kind per slip number is kept,
            // so the lowest DATANO wins.
            while (w.next()) {
                const int no = int(w.intValue(0));
                if (inputModeOf(int(w.intValue(5))) == TInputMode::BillPayment) {
                    if (!withdrawals.contains(no))
                        withdrawals.insert(no, Withdrawal{QDate::fromString(w.textValue(1), Qt::ISODate),
                                                          int(w.intValue(2)), int(w.intValue(3)), w.intValue(4) != 0});
                } else if (!ownLines.contains(no)) {
                    // The side flag picks the account: KARICODE when it is set, KASICODE
                    // otherwise.
                    ownLines.insert(no, {w.intValue(4) != 0 ? int(w.intValue(2)) : int(w.intValue(3)), true});
                }
            }
        }
    }

    // The date, shop, month code and account of each slip came with the list
    // (the query's columns of those names).
    for (r->first(); !r->eof(); r->next()) {
        r->edit();
        // Free slips and the transfer page's slips list their number in the
        // account column; a slip number is no account, so it is not taken.
        if (InputMode == TInputMode::Free || FrameKind == TFrameKind::Transfer)
            r->fieldByName(QStringLiteral("CreditCode"))->clear();
        if (InputMode == TInputMode::Receipt) {
            r->fieldByName(QStringLiteral("ShopName"))
                ->setAsString(FieldCodeToName(*m_book.data->ShopMstTbl, *r->fieldByName(QStringLiteral("ShopCode"))));
        } else {
            const int no = int(r->fieldByName(QStringLiteral("RECEIPTNO"))->asInteger());
            if (withdrawals.contains(no)) {
                const Withdrawal &w = withdrawals[no];
                r->fieldByName(QStringLiteral("PayDate"))->setAsDate(w.date);
                // The withdrawal line's side flag decides which of its two codes is the bill's
                // account; the other code is the account it is paid from.
                r->fieldByName(QStringLiteral("CreditCode"))->setAsInteger(w.kariSide ? w.kari : w.kasi);
                r->fieldByName(QStringLiteral("PayKouza"))->setAsInteger(w.kariSide ? w.kasi : w.kari);
            } else if (FrameKind == TFrameKind::Transfer && ownLines.contains(no)) {
                r->fieldByName(QStringLiteral("CreditCode"))->setAsInteger(ownLines[no].first);
            }
        }
        r->post();
    }
    // The list ends on its first row, as after an open.
    r->first();
}

bool TReceiptList::LoadSlipMonth(int year, int month, int dataNo, int receiptNo, bool force)
{
    // The month already shown is not reloaded unless force is set; that counts as success.
    if (!force && year == ShownYear && month == ShownMonth)
        return true;
    // Month 0 or 13 and year 0 are refused before anything changes.
    if (year < 1 || month < 1 || month > 12 || !QDate(year, month, 1).isValid())
        return false;
    ShownYear = uint16_t(year);
    ShownMonth = uint16_t(month);
    // The signal goes out before the data set checks, so listeners learn of the new month even
    // when the load returns false.
    emit shownMonthChanged(year, month);
    TMeisaiClientDataSet *r = slips();
    TMeisaiClientDataSet *m = lines();
    if (!r || !m || !m_book.isOpen())
        return false;
    // Unsaved changes in both sets are dropped; callers save before this point if they need to.
    if (m->isActive()) {
        m->cancelUpdates();
        m->close();
    }
    if (r->isActive()) {
        r->cancelUpdates();
        r->close();
    }
    CalcPeriod(PeriodCode);
    LoadSlipList();
    // With no line asked for, the result is success; a line asked for (dataNo >= 0) succeeds only
    // when it is found.
    bool result = dataNo < 0;
    if (r->isEmpty()) {
        r->close();
        SlipLinesPending = false;
        // No slip: no slip context for new lines, and the totals read 0
        // instead of the previous month's.
        m->CltReceiptNo = -1;
        m->CltShopCODE = -1;
        emit slipChanged();
        emit slipLinesLoaded();
        UpdateGetudoButton();
        return result;
    }
    // The slip is found without scroll handlers. Only when a line was asked for as well are the
    // lines loaded at once, and the line is located among them.
    if (receiptNo > 0) {
        auto before = std::exchange(r->BeforeScroll, nullptr);
        auto after = std::exchange(r->AfterScroll, nullptr);
        const bool found = r->locate(QStringLiteral("RECEIPTNO"), receiptNo);
        r->BeforeScroll = before;
        r->AfterScroll = after;
        if (found && dataNo >= 0) {
            SlipLinesPending = true;
            LoadSlipLines();
            return m->isActive() && m->locate(QStringLiteral("DATANO"), dataNo);
        }
    }
    // Otherwise the page is told that the slip changed, and the lines follow only when
    // AutoLoadLines is set.
    emit slipChanged();
    if (AutoLoadLines)
        LoadSlipLines();
    UpdateGetudoButton();
    return result;
}

void TReceiptList::LoadSlipLines()
{
    if (!SlipLinesPending)
        return;
    // The flag is cleared first, so a call made again during this load does nothing.
    SlipLinesPending = false;
    TMeisaiClientDataSet *r = slips();
    TMeisaiClientDataSet *m = lines();
    if (!r || !m)
        return;
    // Every caller has saved before; a refusal here would lose the log when the
    // lines are reopened, so it stops the load instead.
    if (m->isActive() && m->changeCount() > 0 && (!saveJournal() || m->changeCount() > 0))
        return;
    if (r->isActive() && !r->isEmpty() && !r->fieldByName(QStringLiteral("RECEIPTNO"))->isNull()) {
        m->ResetEntryState();
        const int receiptNo = int(r->fieldByName(QStringLiteral("RECEIPTNO"))->asInteger());
        Field *recDate = r->fieldByName(QStringLiteral("RecDate"));
        // These fields are the slip context the lines data set gives new lines: date, account,
        // counterpart, slip number, shop and month code. A null field gives an invalid date or -1.
        m->CltDate = recDate->isNull() ? QDate() : recDate->asDate();
        Field *credit = r->fieldByName(QStringLiteral("CreditCode"));
        m->CltCreditCODE = credit->isNull() ? -1 : int(credit->asInteger());
        m->CltRecAiteCODE = ReceiptAiteCode;
        m->CltReceiptNo = receiptNo;
        Field *shop = r->fieldByName(QStringLiteral("ShopCode"));
        m->CltShopCODE = InputMode == TInputMode::Receipt && !shop->isNull() ? int(shop->asInteger()) : -1;
        Field *lookup = r->fieldByName(QStringLiteral("LookupNo"));
        // Receipt slips carry no month code, and neither does a slip still numbered -1.
        m->CltLookupNo = receiptNo == -1 || InputMode == TInputMode::Receipt || lookup->isNull() ? -1 : int(lookup->asInteger());
        PublishSlipHeader();
        if (m->isActive()) {
            m->cancelUpdates();
            m->close();
        }
        m->disableControls();
        struct Enable
        {
            DataSet &ds;
            ~Enable() { ds.enableControls(); }
        } enable{*m};
        m->setFiltered(false);
        m->setCommandText(BuildSlipLinesSql());
        {
            // The lines' after-scroll work waits for the line preparation, which
            // runs it once the lines are complete.
            struct Resume
            {
                TBookData &data;
                ~Resume() { data.SuspendFieldEvents = false; }
            } resume{*m_book.data};
            // Field events wait until PrepareMeisaiLines has completed the lines; the Resume guard
            // ends the suspension even when open() throws.
            m_book.data->SuspendFieldEvents = true;
            m->open();
            PrepareMeisaiLines(*m_book.data);
        }
        // Bill and Voucher slips use the period of their own account when they have one
        // (CltCreditCODE > 0); all other cases use the page's period code.
        CalcPeriod(InputMode == TInputMode::Bill || InputMode == TInputMode::Voucher ? (m->CltCreditCODE > 0 ? m->CltCreditCODE : PeriodCode)
                                                    : PeriodCode);
    } else {
        // Without a slip the lines are closed and carry no slip context, so new lines belong to no
        // slip.
        m->CltReceiptNo = -1;
        m->CltShopCODE = -1;
        if (m->isActive()) {
            m->cancelUpdates();
            m->close();
        }
    }
    emit slipLinesLoaded();
    UpdateGetudoButton();
}

void TReceiptList::AssignSlipNumbers()
{
    TMeisaiClientDataSet *m = lines();
    TMeisaiClientDataSet *r = slips();
    if (!m || !r)
        return;
    const TInputMode mode = m->DataStyle();
    // Only the slip modes number their slips; other data styles pass through unchanged.
    if (mode != TInputMode::Receipt && mode != TInputMode::Bill && mode != TInputMode::Free && mode != TInputMode::Voucher)
        return;
    const bool haveRow = r->isActive() && !r->isEmpty();
    // writeRow does nothing on an empty list, but the number is still kept in the lines' context.
    auto writeRow = [r, haveRow, data = m_book.data](const char *name, int value) {
        if (!haveRow)
            return;
        // The slip list is only a view of the lines: no change of the book.
        const bool changed = data->DataChanged;
        r->edit();
        r->fieldByName(QLatin1String(name))->setAsInteger(value);
        r->post();
        data->DataChanged = changed;
    };
    // The number is taken here, before the save writes anything, and goes into
    // the slip row at once: a slip saved on the way to another row of the list
    // keeps its number in the list, and a save that fails keeps the number for
    // its next try instead of numbering the slip twice.
    if (m->CltReceiptNo == -1) {
        // A number is drawn only for a slip still numbered -1, so a second save of the same slip
        // keeps the first number.
        m->CltReceiptNo = RecordNumbers::GetNewDataNo(m_book.db(), QStringLiteral("receiptno"));
        writeRow("RECEIPTNO", m->CltReceiptNo);
    }
    if ((mode == TInputMode::Bill || mode == TInputMode::Free || mode == TInputMode::Voucher) && m->CltLookupNo == -1) {
        // A new Bill, Free or Voucher slip belongs to the month on show.
        m->CltLookupNo = EncodeMonthCode(ShownYear, ShownMonth);
        writeRow("LookupNo", m->CltLookupNo);
    }
    PublishSlipHeader();
}

void TReceiptList::PublishSlipHeader()
{
    TMeisaiClientDataSet *r = slips();
    if (!r || !r->isActive() || r->isEmpty())
        return;
    TMeisaiSaveState &st = *m_book.save;
    auto date = [r](const char *name) {
        Field *f = r->fieldByName(QLatin1String(name));
        return f->isNull() ? QDate() : f->asDate();
    };
    auto code = [r](const char *name, int none) {
        Field *f = r->fieldByName(QLatin1String(name));
        // A null field gives the default passed in, here 0 in every case.
        return f->isNull() ? none : int(f->asInteger());
    };
    st.ReceiptCltRecDate = date("RecDate");
    st.ReceiptCltPayDate = date("PayDate");
    st.ReceiptCltCreditCode = code("CreditCode", 0);
    st.ReceiptCltPayKouza = code("PayKouza", 0);
    st.ReceiptCltShopCode = code("ShopCode", 0);
    st.ReceiptCltShopName = r->fieldByName(QStringLiteral("ShopName"))->asString();
    // A shop typed and then emptied is no new shop to make.
    if (st.ReceiptCltShopCode == -1 && st.ReceiptCltShopName.isEmpty())
        st.ReceiptCltShopCode = 0;
}

void TReceiptList::AfterSlipSaved()
{
    TMeisaiClientDataSet *m = lines();
    TMeisaiClientDataSet *r = slips();
    if (!m || !r || !r->isActive())
        return;
    const int receiptNo = m->CltReceiptNo;
    // A list row still carrying -1 takes the slip's new number, without marking the book changed.
    if (receiptNo > 0 && !r->isEmpty() && r->fieldByName(QStringLiteral("RECEIPTNO"))->asInteger() == -1) {
        const bool changed = m_book.data->DataChanged;
        r->edit();
        r->fieldByName(QStringLiteral("RECEIPTNO"))->setAsInteger(receiptNo);
        r->post();
        m_book.data->DataChanged = changed;
    }
    // The current line is remembered by DATANO, so that after the list and lines are read again
    // the same line is current.
    const int dataNo = m->isActive() && !m->isEmpty() ? int(m->fieldByName(QStringLiteral("DATANO"))->asInteger()) : -1;
    LoadSlipList();
    if (receiptNo > 0)
        r->locate(QStringLiteral("RECEIPTNO"), receiptNo);
    // The lines are loaded for the slip found whatever the scrolls above did, since LoadSlipLines
    // runs only when they are pending.
    SlipLinesPending = true;
    LoadSlipLines();
    if (dataNo > 0 && m->isActive())
        m->locate(QStringLiteral("DATANO"), dataNo);
    UpdateGetudoButton();
}

void TReceiptList::SlipAfterScroll()
{
    // Scrolls caused by a load are ignored; LoadSlipList marks the lines pending itself.
    if (m_inLoad)
        return;
    SlipLinesPending = true;
    emit slipChanged();
    if (AutoLoadLines)
        LoadSlipLines();
}

void TReceiptList::AddHooks(TMeisaiHooks &lineHooks, TMeisaiHooks &slipHooks)
{
    // The lines' apply-update hook numbers the slip before the save writes its lines. This
    // replaces any OnApplyUpdate the caller set in lineHooks.
    lineHooks.OnApplyUpdate = [this](DataSet &) { AssignSlipNumbers(); };
    slipHooks.OnAfterScrolled = [this](DataSet &) { SlipAfterScroll(); };
}

void TReceiptList::AttachHooks(TMeisaiHooks lineHooks)
{
    TMeisaiHooks slipHooks;
    AddHooks(lineHooks, slipHooks);
    if (TMeisaiClientDataSet *m = lines())
        m_lineHooks = m->AttachHooks(std::move(lineHooks));
    if (TMeisaiClientDataSet *r = slips())
        m_slipHooks = r->AttachHooks(std::move(slipHooks));
}

void TReceiptList::DetachHooks()
{
    m_lineHooks.Detach();
    m_slipHooks.Detach();
}

bool TReceiptList::DataSetGetudoUpdate() const
{
    TMeisaiClientDataSet *r = slips();
    TMeisaiClientDataSet *m = lines();
    // A month change needs an open, non-empty list and lines, the lines in browse state with no
    // logged changes, and a slip already numbered.
    return r && m && r->isActive() && !r->isEmpty() && m->isActive() && !m->isEmpty()
        && m->state() == DataSetState::Browse && m->changeCount() == 0 && currentReceiptNo() > 0;
}

void TReceiptList::UpdateGetudoButton()
{
    if (FrBtnGetudo)
        FrBtnGetudo->setEnabled(DataSetGetudoUpdate());
}

void TReceiptList::DataSetGetudoExecute()
{
    if (!DataSetGetudoUpdate())
        return;
    TMeisaiClientDataSet *r = slips();
    TMeisaiClientDataSet *m = lines();
    uint16_t year = ShownYear, month = ShownMonth;
    Field *lookup = r->fieldByName(QStringLiteral("LookupNo"));
    // The dialog starts on the slip's own month when it has a code, otherwise on the month shown.
    if (!lookup->isNull() && lookup->asInteger() > 0)
        DecodeMonthCode(int32_t(lookup->asInteger()), year, month);
    const int dataNo = int(m->fieldByName(QStringLiteral("DATANO"))->asInteger());
    const int receiptNo = currentReceiptNo();
    TFormGetudoChange form(m_book, this);
    // The last argument is true only for bills on the Expense or Transfer page.
    form.SetupDialog(receiptNo, year, month, InputMode == TInputMode::Bill && (FrameKind == TFrameKind::Expense || FrameKind == TFrameKind::Transfer));
    const int result = ModalForms::exec(form);
    // Either dialog result counts as accepted.
    if (result != QDialog::Accepted && result != int(mrOk))
        return;
    // A page that can jump to a line does so itself, and the list is not reloaded here.
    if (OnJumpToDataNo) {
        OnJumpToDataNo(dataNo);
        return;
    }
    // The line's month code is read again after the dialog. A code of 0 (or no row) keeps the
    // slip's former month.
    const int code =
        int(m_book.db().scalar(QStringLiteral("SELECT LOOKUPNO FROM \"Master\" WHERE DATANO = ?"), {dataNo})
                .toInt());
    uint16_t newYear = year, newMonth = month;
    if (code > 0)
        DecodeMonthCode(code, newYear, newMonth);
    // The load is forced, so even the month already shown is read again, and it ends on the slip
    // and line that were current.
    LoadSlipMonth(newYear, newMonth, dataNo, receiptNo, true);
}

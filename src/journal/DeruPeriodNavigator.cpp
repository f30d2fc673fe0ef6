/*
 * Builds and owns the period controls of a journal page (caption label, day edit, category combo,
 * day bar with step buttons and slider, year and month combos, and the coloured up-down) and keeps
 * the period they show. The period is ShownYear and ShownMonth with the closing day, shift, start,
 * end and day count, worked out per category code either from the shown year and month
 * (CalcPeriod) or from a date (FindMonthOf). The widgets are parented to the owner and placed by
 * AddTo. Methods that set a control programmatically block its signals, and FillMonthCombos raises
 * m_fillingCombos while it fills, so handlers can tell those changes from the user's.
 */
#include "journal/DeruPeriodNavigator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStandardItemModel>

#include "controls/ColorUpDown.h"
#include "controls/ControlUtils.h"
#include "controls/DayEdit.h"
#include "controls/MySpeedButton.h"
#include "engine/Book.h"
#include "engine/DatModEvents.h"
#include "engine/DateCalc.h"
#include "engine/Utils.h"
#include "journal/DeruLook.h"
#include "platform/ui/Dialogs.h"

using DeruLook::makeSpeedButton;

TDeruPeriodNavigator::TDeruPeriodNavigator(const TBook &book, QWidget *owner)
    : QObject(owner)
    , m_book(book)
{
    // The navigator starts at today's year and month; the period dates stay unset until CalcPeriod
    // or FindMonthOf runs.
    const QDate today = QDate::currentDate();
    ShownYear = today.year();
    ShownMonth = today.month();

    LbSyori = new QLabel(owner);
    LbSyori->setObjectName(QStringLiteral("LbSyori"));
    QFont captionFont = LbSyori->font();
    captionFont.setPointSizeF(captionFont.pointSizeF() * 1.3);
    captionFont.setBold(true);
    LbSyori->setFont(captionFont);
    Calender = new TDayEdit(today, owner);
    Calender->setObjectName(QStringLiteral("Calender"));
    Calender->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    Calender->setCalendarPopup(true);
    Calender->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The day edit only accepts dates within the book's range.
    Calender->setAllowedRange(FirstBookDate(), LastBookDate());
    CmbHimoku = new QComboBox(owner);
    CmbHimoku->setObjectName(QStringLiteral("CmbHimoku"));
    CmbHimoku->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CmbHimoku->setMinimumContentsLength(8);
    CmbHimoku->setMaxVisibleItems(40);
    PnlTrackBarDate = new QWidget(owner);
    PnlTrackBarDate->setObjectName(QStringLiteral("PnlTrackBarDate"));
    auto *steps = new QHBoxLayout(PnlTrackBarDate);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(2);
    MySpdBtnPriYear = makeSpeedButton(QStringLiteral("◀◀"), PnlTrackBarDate);
    MySpdBtnPriMonth = makeSpeedButton(QStringLiteral("◀"), PnlTrackBarDate);
    MySpdBtnToday = makeSpeedButton(QStringLiteral("今日"), PnlTrackBarDate);
    MySpdBtnNextMonth = makeSpeedButton(QStringLiteral("▶"), PnlTrackBarDate);
    MySpdBtnNextYear = makeSpeedButton(QStringLiteral("▶▶"), PnlTrackBarDate);
    for (TMySpeedButton *b : {MySpdBtnPriYear, MySpdBtnPriMonth, MySpdBtnToday, MySpdBtnNextMonth, MySpdBtnNextYear})
        steps->addWidget(b);
    TrackBarDate = new QSlider(Qt::Horizontal, PnlTrackBarDate);
    TrackBarDate->setObjectName(QStringLiteral("TrackBarDate"));
    TrackBarDate->setTickPosition(QSlider::TicksBelow);
    // Ticks and page steps of 7 move the day bar a week at a time.
    TrackBarDate->setTickInterval(7);
    TrackBarDate->setPageStep(7);
    TrackBarDate->setMinimumWidth(120);
    steps->addWidget(TrackBarDate, 1);
    CmbYear = new QComboBox(owner);
    CmbYear->setObjectName(QStringLiteral("CmbYear"));
    CmbYear->setEditable(true);
    CmbYear->setMaxVisibleItems(16);
    CmbYear->setAttribute(Qt::WA_InputMethodEnabled, false);
    CmbMonth = new QComboBox(owner);
    CmbMonth->setObjectName(QStringLiteral("CmbMonth"));
    CmbMonth->setMaxVisibleItems(24);
    ClrUpDownGetudo = new TColorUpDown(owner);
    ClrUpDownGetudo->setOrientation(udHorizontal);
    ClrUpDownGetudo->setFixedSize(40, 25);
}

void TDeruPeriodNavigator::AddTo(QHBoxLayout *top, QHBoxLayout *nav)
{
    top->addWidget(LbSyori);
    nav->addWidget(Calender);
    nav->addWidget(CmbHimoku);
    nav->addWidget(PnlTrackBarDate, 1);
    nav->addWidget(CmbYear);
    nav->addWidget(CmbMonth);
    nav->addWidget(ClrUpDownGetudo);
    nav->addStretch(1);
}

QString TDeruPeriodNavigator::PeriodCaption() const
{
    return QStringLiteral("%1年度 %2月分 (%3締め)").arg(ShownYear).arg(ShownMonth).arg(SimebiToText(SimeBi));
}

void TDeruPeriodNavigator::FindMonthOf(int periodCode, const QDate &date)
{
    // The current values go in as in/out arguments. The day count is then worked out again from
    // start and end, inclusive, and is 0 when no valid start came back; e.g. a start on the 1st
    // and end on the 30th give 29 + 1 = 30.
    int nendo = ShownYear, month = ShownMonth, days = PeriodDays;
    const TProgramValues &values = *m_book.values;
    FindHimokuSimeMonth(*m_book.caches, m_book.db(), periodCode, values.CurSimeTuki, values.CurShiftNendo,
                        date, nendo, month, SimeBi, SimeShift, days, PeriodStart, PeriodEnd);
    ShownYear = nendo;
    ShownMonth = month;
    PeriodDays = PeriodStart.isValid() ? int(PeriodStart.daysTo(PeriodEnd)) + 1 : 0;
}

void TDeruPeriodNavigator::CalcPeriod(int code)
{
    // With the book closed nothing changes; if either date comes back invalid, PeriodDays keeps
    // its old value.
    if (!m_book.isOpen())
        return;
    const TProgramValues &values = *m_book.values;
    GetHimokuSimePeriod(*m_book.caches, m_book.db(), code, ShownYear, ShownMonth, values.CurSimeTuki,
                        values.CurShiftNendo, SimeBi, SimeShift, PeriodStart, PeriodEnd);
    if (PeriodStart.isValid() && PeriodEnd.isValid())
        PeriodDays = int(PeriodStart.daysTo(PeriodEnd)) + 1;
}

bool TDeruPeriodNavigator::Contains(const QDate &date) const
{
    // Both ends inclusive; always false before a valid period start.
    return PeriodStart.isValid() && date >= PeriodStart && date <= PeriodEnd;
}

void TDeruPeriodNavigator::FillCategories(const THimokuArray &categories)
{
    // Blocked so that clearing and refilling emit no selection changes to the page.
    const QSignalBlocker block(CmbHimoku);
    CmbHimoku->clear();
    // All rows in one insertion: item by item, a book with hundreds of
    // categories pays a model insertion and its notifications for each.
    QList<QStandardItem *> items;
    items.reserve(categories.size());
    for (const THimokuData &h : categories)
        if (m_book.values->TokubetuShowFlag || !h.Tokubetu) {
            auto *item = new QStandardItem(h.Name);
            item->setData(h.Code, Qt::UserRole);
            items.append(item);
        }
    // The one-step path needs the combo's model to be a QStandardItemModel, which then takes the
    // items; otherwise each item is copied into the combo and deleted here.
    if (auto *sm = qobject_cast<QStandardItemModel *>(CmbHimoku->model()))
        sm->invisibleRootItem()->appendRows(items);
    else
        for (QStandardItem *item : std::as_const(items)) {
            CmbHimoku->addItem(item->text(), item->data(Qt::UserRole));
            delete item;
        }
    // The drop-down lists every category without scrolling; qMax keeps the count at least 1 on an
    // empty list.
    CmbHimoku->setMaxVisibleItems(qMax(1, CmbHimoku->count()));
    // Sized from the longest name in character cells (a full-width character
    // is two) instead of measuring every item with the font: with hundreds of
    // categories that measuring was a good part of showing the page.
    int cells = 8;
    for (const THimokuData &h : categories) {
        int n = 0;
        for (const QChar c : h.Name)
            n += c.unicode() < 0x2E80 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F) ? 1 : 2;
        cells = qMax(cells, n);
    }
    CmbHimoku->setMinimumContentsLength(qMin(cells, 40));
    // The first category is selected while the blocker still holds, so no change is signalled.
    if (CmbHimoku->count() > 0)
        CmbHimoku->setCurrentIndex(0);
}

void TDeruPeriodNavigator::SelectCategory(int code)
{
    const int i = CmbHimoku->findData(code);
    // Unknown codes and the already current one leave the combo alone; the change itself is not
    // signalled.
    if (i >= 0 && i != CmbHimoku->currentIndex()) {
        const QSignalBlocker block(CmbHimoku);
        CmbHimoku->setCurrentIndex(i);
    }
}

int TDeruPeriodNavigator::CategoryCode(int fallback) const
{
    // The fallback is returned only when nothing is selected.
    return CmbHimoku->currentIndex() >= 0 ? CmbHimoku->currentData().toInt() : fallback;
}

int TDeruPeriodNavigator::FirstCategoryCode(int fallback) const
{
    // The code of the first listed category whatever is selected; the fallback when the list is
    // empty.
    return CmbHimoku->count() > 0 ? CmbHimoku->itemData(0).toInt() : fallback;
}

void TDeruPeriodNavigator::ShowDay(const QDate &date)
{
    const QSignalBlocker block(Calender);
    Calender->setDate(date);
}

void TDeruPeriodNavigator::SetDayBarRange(int first, int last)
{
    const QSignalBlocker block(TrackBarDate);
    TrackBarDate->setRange(first, last);
}

void TDeruPeriodNavigator::SetDayBarValue(int col)
{
    const QSignalBlocker block(TrackBarDate);
    TrackBarDate->setValue(col);
}

void TDeruPeriodNavigator::FillMonthCombos()
{
    // m_fillingCombos is true only while the two combos are refilled.
    m_fillingCombos = true;
    FillYearCombo(CmbYear, 8, 5, ShownYear);
    FillMonthCombo(CmbMonth, m_book.values->CurSimeTuki, ShownMonth);
    m_fillingCombos = false;
}

bool TDeruPeriodNavigator::RefuseOutsideBook(const QDate &date)
{
    // A date inside the book returns false with no message; any other shows the book's date range
    // message and returns true.
    if (IsBookDate(date))
        return false;
    MessageDlg(BookDateRangeMessage(), MsgDlgType::Information, mbOK);
    return true;
}

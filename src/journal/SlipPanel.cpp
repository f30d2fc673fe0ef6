/*
 * The header side of a slip page: the new-slip button, the slip's header boxes (date, shop, card,
 * payment day, payment account) and the line totals, all bound to the slip list's ReceiptListSrc.
 * TSlipFieldEdit is a line edit tied to one field of a DataSource; it refreshes on data and state
 * changes and writes its typed text into the field on the source's updateData, on focus out and on
 * Enter. TSlipPanel follows the list's slipChanged, slipLinesLoaded and slipListLoaded signals to
 * refresh the boxes and totals. A committed header value updates the lines' entry state (CltDate,
 * CltShopCODE), a card is written into every line through CopySlipFieldToLines, and
 * PublishSlipHeader then hands the header to the save. A new slip always commits the header and
 * saves the journal before its row is appended.
 */
#include "journal/SlipPanel.h"

#include <functional>
#include <utility>

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "controls/BevelLabel.h"
#include "controls/CellText.h"
#include "controls/ColorValue.h"
#include "controls/FrameBtn.h"
#include "controls/MyDBGrid.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/DatModEvents.h"
#include "engine/HimokuCache.h"
#include "engine/Holidays.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "engine/MeisaiSave.h"
#include "engine/NameRules.h"
#include "engine/SimeDate.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "journal/ReceiptList.h"
#include "platform/db/Abort.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"

namespace {

// SlipAfterScroll gives the header boxes this text colour when the current slip row is read-only.
const QColor kGuardedText(0x00, 0x00, 0x80);   // navy: a locked or foreign slip

// The header box being edited: the selection blue, a shade lighter.
QColor enterColor()
{
    return ShiftColorLuminance(ColorValue::fromBgr(0xFFDBAB), 20);
}

// Whether every line of the slip may take a header change; tells the user when not.
bool slipLinesOpen(TMeisaiClientDataSet &lines, const QDate &date)
{
    const bool open = SlipLinesUnlocked(lines, date);
    // Only a refusal shows the message; the caller then takes the slip row's pending header back.
    if (!open)
        MessageDlg(QString::fromUtf16(kLockedDateMessage), MsgDlgType::Information, mbOK);
    return open;
}

// Writes a header value into every line of the slip through the journal's own
// field routine (change mode, all lines). Should a line still refuse, the lines
// written before it are taken back: the slip never ends half changed.
void writeEveryLine(const TBook &book, TMeisaiClientDataSet &lines, const char *fieldName, int code,
                    const QString &name, const QDate &date)
{
    // A closed or empty line set has nothing to write into.
    if (!lines.isActive() || lines.isEmpty())
        return;
    // A line still in edit is posted first, so the save point taken next already holds it and a
    // rollback cannot lose it.
    if (lines.isEditing())
        lines.post();
    // Every change to the lines after this point is undone by setSavePoint(point) should the write
    // fail.
    const int point = lines.savePoint();
    try {
        SetMeisaiFieldValue(book, lines.fieldByName(QLatin1String(fieldName)), wmChange, false, true, code, false,
                            false, name, date, -1);
    } catch (...) {
        // A line left in edit by the failed write is cancelled before the rollback, so the save
        // point is not restored over an open edit.
        if (lines.isEditing())
            lines.cancel();
        lines.setSavePoint(point);
        // The refusal goes on to the caller; the header boxes catch only EAbort.
        throw;
    }
}

} // namespace

// ---- TSlipFieldEdit -----------------------------------------------------------

TSlipFieldEdit::TSlipFieldEdit(const QString &fieldName, QWidget *parent) : QLineEdit(parent), m_fieldName(fieldName)
{
    // buildUi later renames some boxes, so the name built here is only the starting one.
    setObjectName(QStringLiteral("DBEdit") + fieldName);
    KeepOneLine(this);
}

void TSlipFieldEdit::setDataSource(DataSource *source)
{
    // A box follows one source at a time; the old source's signals are cut before the new ones are
    // tied.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        // A change with no field (a whole row) refreshes the box as well as a change of its own
        // field.
        connect(source, &DataSource::dataChange, this, [this](Field *f) {
            if (!f || f == field())
                refresh();
        });
        connect(source, &DataSource::stateChange, this, [this] { refresh(); });
        // When the source asks its controls for their data, the typed text is written into the
        // field first.
        connect(source, &DataSource::updateData, this, [this] { commit(); });
    }
    refresh();
}

Field *TSlipFieldEdit::field() const
{
    // Null without a source, on a closed data set or when the set has no such field (findField).
    DataSet *ds = m_source ? m_source->dataSet() : nullptr;
    if (!ds || !ds->isActive())
        return nullptr;
    return ds->findField(m_fieldName);
}

void TSlipFieldEdit::refresh()
{
    Field *f = field();
    DataSet *ds = m_source ? m_source->dataSet() : nullptr;
    // The box shows an empty text when there is no field or no row.
    const bool row = f && ds && !ds->isEmpty();
    setText(row ? f->displayText() : QString());
    // A refreshed box counts as untyped, so commit leaves it alone until the user types again.
    setModified(false);
    // Any text a rule refused is forgotten once the box shows the field again.
    m_hasRefused = false;
}

bool TSlipFieldEdit::commit()
{
    // An untyped box is a success without touching the data set, which lets CommitHeader call
    // every box cheaply.
    if (!isModified())
        return true;
    Field *f = field();
    DataSet *ds = m_source ? m_source->dataSet() : nullptr;
    // Nothing to write into, or a read-only box: false, and the typed text stays marked as typed.
    if (!f || !ds || ds->isEmpty() || isReadOnly())
        return false;
    // Taken first: going into edit state makes the box show the field again.
    const QString typed = completeText ? completeText(text()) : text();
    setModified(false);
    // A row already in edit stays in the same edit, so other pending header changes are kept.
    if (!ds->isEditing())
        ds->edit();
    try {
        // The field's own rules run here and may throw to refuse the value.
        f->setText(typed);
    } catch (...) {
        // The field keeps its value; the box keeps what was typed to correct.
        setText(typed);
        setModified(true);
        // Remembered so that leaving the box with the same refused text does not try it again.
        m_refusedText = typed;
        m_hasRefused = true;
        throw;
    }
    m_hasRefused = false;
    // On success the box shows the field's stored form of the value, not the raw typed text.
    refresh();
    // Emitted only after a value was written; the panel's handler passes it on to the lines and
    // the save.
    emit committed(f);
    return true;
}

void TSlipFieldEdit::focusInEvent(QFocusEvent *event)
{
    // While focused the box takes the enter colour; focusOutEvent sets it back to white.
    QPalette p = palette();
    p.setColor(QPalette::Base, enterColor());
    setPalette(p);
    QLineEdit::focusInEvent(event);
}

void TSlipFieldEdit::focusOutEvent(QFocusEvent *event)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);
    QLineEdit::focusOutEvent(event);
    // Its message was shown when it was refused (the message box itself takes
    // the focus); the save or Enter raises it again.
    if (m_hasRefused && isModified() && text() == m_refusedText)
        return;
    try {
        // Only EAbort is swallowed here; any other exception leaves the focus event.
        commit();
    } catch (const EAbort &) {
        // The rule told the user already; the box shows the field again.
    }
}

void TSlipFieldEdit::mousePressEvent(QMouseEvent *event)
{
    // The base handler runs first so the cursor is placed; the panel uses clicked to start a slip
    // when the list is empty.
    QLineEdit::mousePressEvent(event);
    emit clicked();
}

void TSlipFieldEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The commit comes first, so a refused value throws before returnPressed and the focus
        // stays in the box.
        commit();
        emit returnPressed();
        // The key is taken here, so the base class does not handle Enter and returnPressed is
        // emitted once.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- TSlipPanel -----------------------------------------------------------------

TSlipPanel::TSlipPanel(TReceiptList *list, QWidget *parent) : QWidget(parent), m_list(list)
{
    // The widgets exist before the list's signals can reach SlipAfterScroll and CalcDetailTotals.
    buildUi();
    if (m_list) {
        // A new current slip refreshes the boxes; loaded lines also recount the totals; a reopened
        // list refreshes the boxes.
        connect(m_list, &TReceiptList::slipChanged, this, &TSlipPanel::SlipAfterScroll);
        connect(m_list, &TReceiptList::slipLinesLoaded, this, [this] {
            SlipAfterScroll();
            CalcDetailTotals();
        });
        connect(m_list, &TReceiptList::slipListLoaded, this, &TSlipPanel::SlipAfterScroll);
    }
}

TSlipPanel::~TSlipPanel() = default;

void TSlipPanel::buildUi()
{
    setObjectName(QStringLiteral("SlipPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    PnlReceiptListInfo = new QWidget(this);
    PnlReceiptListInfo->setObjectName(QStringLiteral("PnlReceiptListInfo"));
    {
        auto *row = new QHBoxLayout(PnlReceiptListInfo);
        row->setContentsMargins(2, 2, 2, 2);
        LbReceiptTitle = new TBevelLabel(PnlReceiptListInfo);
        LbReceiptTitle->setObjectName(QStringLiteral("LbReceiptTitle"));
        LbReceiptTitle->setText(QStringLiteral("レシート入力"));
        SpBtnNewReceipt = new TFrameBtn(PnlReceiptListInfo);
        SpBtnNewReceipt->setObjectName(QStringLiteral("SpBtnNewReceipt"));
        SpBtnNewReceipt->setText(QStringLiteral("新規レシート"));
        row->addWidget(LbReceiptTitle, 1);
        row->addWidget(SpBtnNewReceipt);
    }
    layout->addWidget(PnlReceiptListInfo);

    // Each header box gets its caption label before it in the row; IME input is on for the text
    // fields and off for the dates.
    auto addBox = [](QWidget *panel, QHBoxLayout *row, QLabel *&label, const QString &caption,
                     TSlipFieldEdit *&box, const QString &field, bool imeOpen) {
        label = new QLabel(caption, panel);
        box = new TSlipFieldEdit(field, panel);
        box->setAttribute(Qt::WA_InputMethodEnabled, imeOpen);
        row->addWidget(label);
        row->addWidget(box, 1);
    };
    PnlReceiptInfo = new QWidget(this);
    PnlReceiptInfo->setObjectName(QStringLiteral("PnlReceiptInfo"));
    {
        auto *row = new QHBoxLayout(PnlReceiptInfo);
        row->setContentsMargins(2, 2, 2, 2);
        addBox(PnlReceiptInfo, row, LbDate, QStringLiteral("日付"), DBEditDate, QStringLiteral("RecDate"), false);
        addBox(PnlReceiptInfo, row, LbShop, QStringLiteral("店名"), DBEditShop, QStringLiteral("ShopName"), true);
        // These names replace the ones the constructor built from the field: the RecDate box
        // becomes DBEditDate instead of DBEditRecDate.
        DBEditDate->setObjectName(QStringLiteral("DBEditDate"));
        DBEditShop->setObjectName(QStringLiteral("DBEditShop"));
        // A shop's name is refused past its rule as it is typed, not cut
        // where the slip stores it.
        KeepOneLine(DBEditShop, kShopNameLength);
    }
    layout->addWidget(PnlReceiptInfo);

    PnlCreditInfo = new QWidget(this);
    PnlCreditInfo->setObjectName(QStringLiteral("PnlCreditInfo"));
    {
        auto *row = new QHBoxLayout(PnlCreditInfo);
        row->setContentsMargins(2, 2, 2, 2);
        addBox(PnlCreditInfo, row, LbCredit, QStringLiteral("クレジット名"), DBEditCredit,
               QStringLiteral("CreditCode"), true);
        addBox(PnlCreditInfo, row, LbPayDate, QStringLiteral("引落日"), DBEditPayDate, QStringLiteral("PayDate"),
               false);
        addBox(PnlCreditInfo, row, LbPayKouza, QStringLiteral("引落口座"), DBEditPayKouza,
               QStringLiteral("PayKouza"), true);
        DBEditCredit->setObjectName(QStringLiteral("DBEditCredit"));
        DBEditPayDate->setObjectName(QStringLiteral("DBEditPayDate"));
        DBEditPayKouza->setObjectName(QStringLiteral("DBEditPayKouza"));
    }
    layout->addWidget(PnlCreditInfo);

    PnlGoukei = new QWidget(this);
    PnlGoukei->setObjectName(QStringLiteral("PnlGoukei"));
    {
        auto *row = new QHBoxLayout(PnlGoukei);
        row->setContentsMargins(2, 2, 2, 2);
        // Amount labels are right aligned with a minimum width of 80, so the totals line up as
        // they change.
        auto label = [this, row](QLabel *&l, const char *name, const QString &text, bool amount) {
            l = new QLabel(text, PnlGoukei);
            l->setObjectName(QLatin1String(name));
            if (amount) {
                l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                l->setMinimumWidth(80);
            }
            row->addWidget(l);
        };
        label(LbMeisaiGoukei, "LbMeisaiGoukei", QStringLiteral("明細の合計"), false);
        label(BbLbKari, "BbLbKari", QStringLiteral("入金"), false);
        label(BbLbKarigou, "BbLbKarigou", QStringLiteral("0"), true);
        label(BbLbKasi, "BbLbKasi", QStringLiteral("出金"), false);
        label(BbLbKasigou, "BbLbKasigou", QStringLiteral("0"), true);
        label(LbZeiGoukei, "LbZeiGoukei", QStringLiteral("（税合計）"), false);
        label(BbLbZeiKarigou, "BbLbZeiKarigou", QStringLiteral("0"), true);
        row->addStretch(1);
    }
    layout->addWidget(PnlGoukei);
    layout->addStretch(1);

    // Without a list every box gets no source and stays empty.
    DataSource *source = m_list ? m_list->ReceiptListSrc : nullptr;
    for (TSlipFieldEdit *box : {DBEditDate, DBEditShop, DBEditCredit, DBEditPayDate, DBEditPayKouza}) {
        box->setDataSource(source);
        // A click in any box reaches DBEditDateClick, which starts a slip only while the list is
        // closed or empty.
        connect(box, &TSlipFieldEdit::clicked, this, &TSlipPanel::DBEditDateClick);
        connect(box, &QLineEdit::textEdited, this, &TSlipPanel::headerTyped);
        connect(box, &TSlipFieldEdit::committed, this, [this](Field *f) {
            // New lines of the slip take the typed date and shop as well as
            // the lines there are (which the field's own rule updated).
            TMeisaiClientDataSet *r = m_list ? m_list->slips() : nullptr;
            TMeisaiClientDataSet *m = m_list ? m_list->lines() : nullptr;
            if (!r || !m || !f)
                return;
            // A cleared date is not passed on; the entry state keeps the last valid one.
            if (f->fieldName() == QLatin1String("RecDate") && !f->isNull()) {
                r->CltDate = f->asDate();
                m->CltDate = f->asDate();
            } else if (f->fieldName() == QLatin1String("ShopName")) {
                // The code comes from the slip row's ShopCode, not from the typed name.
                m->CltShopCODE = int(r->fieldByName(QStringLiteral("ShopCode"))->asInteger());
            } else if (f->fieldName() == QLatin1String("CreditCode") && !f->isNull()
                       && !r->Hooks().OnChooseCode) {
                // Without a selector to take the typed card as a choice, the
                // header passes it on itself: new lines and the lines there
                // are go to the card, and a bill gets its payment day.
                CopySlipFieldToLines(*f);
            }
            // Every committed header value is handed on to the save, whichever field it was.
            m_list->PublishSlipHeader();
        });
        // Enter moves on through headerEnterKey once the value is committed.
        connect(box, &QLineEdit::returnPressed, this, [this, box] { headerEnterKey(box); });
    }
    connect(SpBtnNewReceipt, &QAbstractButton::clicked, this, [this] { SpBtnNewReceiptClick(); });
    if (m_list)
        connect(m_list, &TReceiptList::emptyListClicked, this, &TSlipPanel::DBEditDateClick);
    // The panel starts with the captions and visible boxes of its initial InputMode.
    ApplyModeCaptions(InputMode);
}

void TSlipPanel::ApplyModeCaptions(TInputMode mode)
{
    // CalcDetailTotals and CopySlipFieldToLines read this mode later.
    InputMode = mode;
    // Without a list the panel lays itself out as an expense page.
    const TFrameKind kind = m_list ? m_list->FrameKind : TFrameKind::Expense;
    const bool slipMode = mode == TInputMode::Receipt || mode == TInputMode::Bill || mode == TInputMode::Free
                          || mode == TInputMode::Voucher;
    // The list caption and button show in the four slip modes, the date and shop boxes only for
    // receipts, the card box for bills and vouchers.
    PnlReceiptListInfo->setVisible(slipMode);
    PnlReceiptInfo->setVisible(mode == TInputMode::Receipt);
    PnlCreditInfo->setVisible(mode == TInputMode::Bill || mode == TInputMode::Voucher);
    // Reset each time because the voucher mode renames it; LbCredit needs no reset as its panel
    // shows only in the two modes that set it.
    LbShop->setText(QStringLiteral("店名"));
    switch (mode) {
    case TInputMode::Receipt:
        SpBtnNewReceipt->setText(QStringLiteral("新規レシート"));
        LbReceiptTitle->setText(QStringLiteral("レシート入力"));
        break;
    case TInputMode::Bill:
        if (kind == TFrameKind::Income) {
            SpBtnNewReceipt->setText(QStringLiteral("新規伝票"));
            LbReceiptTitle->setText(QStringLiteral("口座振込入力"));
            LbCredit->setText(QStringLiteral("振込口座"));
        } else {
            SpBtnNewReceipt->setText(QStringLiteral("新規請求書"));
            LbReceiptTitle->setText(QStringLiteral("請求書入力"));
            LbCredit->setText(QStringLiteral("クレジット名"));
        }
        break;
    case TInputMode::Free:
        SpBtnNewReceipt->setText(QStringLiteral("新規伝票"));
        LbReceiptTitle->setText(QStringLiteral("自由入力"));
        break;
    case TInputMode::Voucher:
        SpBtnNewReceipt->setText(QStringLiteral("金券購入"));
        LbReceiptTitle->setText(QStringLiteral("金券入力"));
        LbShop->setText(QStringLiteral("金券名"));
        LbCredit->setText(QStringLiteral("金券名"));
        break;
    default:
        break;
    }
    // Payment day and account belong to the expense page's bills only.
    const bool pay = mode == TInputMode::Bill && kind == TFrameKind::Expense;
    for (QWidget *w : std::initializer_list<QWidget *>{LbPayDate, DBEditPayDate, LbPayKouza, DBEditPayKouza})
        w->setVisible(pay);
    // Total labels by page kind: one amount on the income and expense pages
    // (and in the transfer page's free slips), both sides on the transfer page.
    const bool twoSides = kind == TFrameKind::Transfer && mode != TInputMode::Free;
    BbLbKari->setVisible(twoSides);
    BbLbKasi->setVisible(twoSides);
    BbLbKasigou->setVisible(twoSides);
    // The tax total shows on the expense page only.
    LbZeiGoukei->setVisible(kind == TFrameKind::Expense);
    BbLbZeiKarigou->setVisible(kind == TFrameKind::Expense);
    LbMeisaiGoukei->setText(QStringLiteral("明細の合計"));
}

bool TSlipPanel::SpBtnNewReceiptClick()
{
    // Without a list or an open book no slip is started.
    if (!m_list || !m_list->book().isOpen())
        return false;
    const TBook &book = m_list->book();
    // The header is committed before the save so typed text is saved with the current slip rather
    // than lost.
    if (!CommitHeader())
        return false;
    // The page's SaveJournal hook when set, else the plain apply; a failed save leaves the current
    // slip as it is.
    const bool saved = m_list->SaveJournal ? m_list->SaveJournal() : ApplyMeisaiUpdates(book);
    if (!saved)
        return false;
    TMeisaiClientDataSet *r = m_list->slips();
    TMeisaiClientDataSet *m = m_list->lines();
    if (!r || !m)
        return false;
    // A period never computed is worked out from PeriodCode first, as the new date is bounded by
    // it.
    if (!m_list->PeriodStart.isValid())
        m_list->CalcPeriod(m_list->PeriodCode);
    // An empty list of the shown month is opened to append to; if it cannot be opened no slip
    // starts.
    if (!r->isActive()) {
        // An empty list of the shown month to append to.
        m_list->LoadSlipList();
        if (!r->isActive())
            return false;
    }
    const QDate start = m_list->PeriodStart, end = m_list->PeriodEnd;
    QDate date = r->CltDate;
    // The last slip date is kept when inside the period; otherwise today when inside it, else the
    // period's first day.
    if (!date.isValid() || date < start || date > end) {
        const QDate today = QDate::currentDate();
        date = today >= start && today <= end ? today : start;
    }
    const QDate lock = book.values->CurLockDate;
    // A date on or before the lock moves to the day after it while that day is still in the
    // period: a lock on the period's tenth day gives the eleventh, a lock on its last day leaves
    // the date where it was.
    if (lock.isValid() && date <= lock && lock.addDays(1) <= end)
        date = lock.addDays(1);
    r->CltDate = date;
    r->CltLookupNo = -1;
    // The new row's own rule reads the slip date from the lines' state.
    m->CltDate = date;
    // Automatic line loading is off while the row is appended, so the append's scroll does not
    // load lines for an unposted row; Put restores the flag on every way out, exceptions included.
    const bool autoLoad = std::exchange(m_list->AutoLoadLines, false);
    struct Put
    {
        bool &flag;
        bool value;
        ~Put() { flag = value; }
    } put{m_list->AutoLoadLines, autoLoad};
    r->append();
    // A slip made here is this page's own: its header is typed into here
    // (with no origin it would count as another page's and stay read-only).
    if (Field *origin = r->findField(QStringLiteral("ORIGIN")))
        origin->setAsInteger(numberOf(m_list->FrameKind));
    // The receipt's date is filled in only when the row's own rule left it empty.
    if (InputMode == TInputMode::Receipt && r->fieldByName(QStringLiteral("RecDate"))->isNull())
        r->fieldByName(QStringLiteral("RecDate"))->setAsDate(date);
    {
        // The new slip's row holds only its header until its first save.
        const bool changed = book.data->DataChanged;
        r->post();
        book.data->DataChanged = changed;
    }
    // LoadSlipLines works only while the pending flag is set, so it is set first.
    m_list->SlipLinesPending = true;
    m_list->LoadSlipLines();
    // The boxes are refreshed for the new row, which is editable as this page's own.
    SlipAfterScroll();
    emit newSlipStarted();
    return true;
}

void TSlipPanel::DBEditDateClick()
{
    if (!m_list)
        return;
    TMeisaiClientDataSet *r = m_list->slips();
    // With a current slip a click does nothing here; the box just takes the focus.
    if (!r || !r->isActive() || r->isEmpty())
        SpBtnNewReceiptClick();
}

TSlipSums TSlipPanel::SumAllLines(DataSet &lines, bool tableMode)
{
    TSlipSums sums;
    // A closed or empty line set sums to zero.
    if (!lines.isActive() || lines.isEmpty())
        return sums;
    // A line being typed is posted so it counts.
    if (lines.isEditing())
        lines.post();
    // KariGaku, KasiGaku and HinmeiName are optional (findField); KINGAKU and STYLE must exist
    // (fieldByName).
    Field *kari = lines.findField(QStringLiteral("KariGaku"));
    Field *kasi = lines.findField(QStringLiteral("KasiGaku"));
    Field *kingaku = lines.fieldByName(QStringLiteral("KINGAKU"));
    Field *hinmei = lines.findField(QStringLiteral("HinmeiName"));
    Field *style = lines.fieldByName(QStringLiteral("STYLE"));
    // Each line is read where it stands: the cursor does not move, so no
    // line's after-scroll work runs for a sum.
    QVector<QVariant> values;
    // Record numbers run from 1; a record that cannot be fetched is skipped.
    for (int rec = 1; rec <= lines.recordCount(); ++rec) {
        if (!lines.fetchRecord(rec, values))
            continue;
        // While the scope lives the fields read the fetched record's values instead of the current
        // row's.
        DataSet::RecordScope scope(lines, &values);
        if (kari)
            sums.KariGaku += kari->asCurrency();
        if (kasi)
            sums.KasiGaku += kasi->asCurrency();
        sums.Kingaku += kingaku->asCurrency();
        // A line counts towards Zei only when IsTaxLine accepts it; its KINGAKU is then added to
        // Zei as well as to Kingaku.
        if (hinmei && IsTaxLine(hinmei->asString(), int(style->asInteger()), tableMode))
            sums.Zei += kingaku->asCurrency();
    }
    return sums;
}

bool TSlipPanel::IsTaxLine(const QString &itemName, int style, bool tableMode)
{
    // An item name containing 消費税 is a tax line, except in table mode for a line whose style maps
    // to a slip-only input mode.
    return itemName.contains(QStringLiteral("消費税")) && !(tableMode && isSlipOnlyStyle(inputModeOf(style)));
}

TSlipSums TSlipPanel::SumSelectedLines() const
{
    TSlipSums sums;
    // Without a detail grid or with nothing selected the sums are zero.
    if (!m_detailGrid || m_detailGrid->selectedCount() == 0)
        return sums;
    DataSet *lines = m_detailGrid->dataSet();
    if (!lines)
        return sums;
    // Visit the selected rows that still exist, the current one restored.
    const Bookmark back = lines->bookmark();
    // Controls are held still while the cursor moves over the selection and restored to the saved
    // row afterwards.
    lines->disableControls();
    for (int row : m_detailGrid->selectedRows()) {
        // The grid's rows count from 0 and the record numbers from 1, so row 4 is record 5; rows
        // beyond the set are skipped.
        if (row < 0 || row >= lines->recordCount())
            continue;
        lines->setRecNo(row + 1);
        if (Field *f = lines->findField(QStringLiteral("KariGaku")))
            sums.KariGaku += f->asCurrency();
        if (Field *f = lines->findField(QStringLiteral("KasiGaku")))
            sums.KasiGaku += f->asCurrency();
        // No tax is summed for a selection; CalcDetailTotals hides the tax labels then.
        sums.Kingaku += lines->fieldByName(QStringLiteral("KINGAKU"))->asCurrency();
    }
    lines->gotoBookmark(back);
    lines->enableControls();
    return sums;
}

void TSlipPanel::setLabelAmount(QLabel *label, const Currency &amount)
{
    label->setText(KingakuToStr(amount));
}

TSlipSums TSlipPanel::CalcDetailTotals()
{
    TMeisaiClientDataSet *m = m_list ? m_list->lines() : nullptr;
    const TFrameKind kind = m_list ? m_list->FrameKind : TFrameKind::Expense;
    // A selection counts only in multi-select mode with at least one selected row; otherwise every
    // line is summed.
    const bool selection = m_detailGrid && m_detailGrid->getMultiSelectMode() && m_detailGrid->selectedCount() > 0;
    TSlipSums sums;
    if (selection)
        sums = SumSelectedLines();
    else if (m)
        sums = SumAllLines(*m, InputMode == TInputMode::Table);
    // On a transfer page outside free slips both sides are shown; elsewhere BbLbKarigou shows the
    // plain total.
    if (kind == TFrameKind::Transfer && InputMode != TInputMode::Free) {
        setLabelAmount(BbLbKarigou, sums.KariGaku);
        setLabelAmount(BbLbKasigou, sums.KasiGaku);
    } else {
        setLabelAmount(BbLbKarigou, sums.Kingaku);
    }
    // A selection's totals change only the labels: the tax labels hide, the caption says so and
    // the slip row is left alone.
    if (selection) {
        LbZeiGoukei->hide();
        BbLbZeiKarigou->hide();
        LbMeisaiGoukei->setText(QStringLiteral("選択の合計"));
        emit totalsChanged(sums);
        return sums;
    }
    LbMeisaiGoukei->setText(QStringLiteral("明細の合計"));
    // The tax labels are shown again on the expense page only; on the other pages
    // ApplyModeCaptions keeps them hidden.
    if (kind == TFrameKind::Expense) {
        setLabelAmount(BbLbZeiKarigou, sums.Zei);
        LbZeiGoukei->show();
        BbLbZeiKarigou->show();
    }
    // In table mode the total goes to the table cell and no slip row is touched.
    if (InputMode == TInputMode::Table) {
        emit tableCellTotal(sums.Kingaku);
    } else if (TMeisaiClientDataSet *r = m_list ? m_list->slips() : nullptr; r && r->isActive() && !r->isEmpty()) {
        // The slip row shows the lines' sums; its next post stores them. Only
        // lines that were changed move it: showing a slip edits nothing (an
        // edited row would later be posted and mark the book as changed).
        Field *kingaku = r->fieldByName(QStringLiteral("KINGAKU"));
        Field *kari = r->fieldByName(QStringLiteral("KariGaku"));
        Field *kasi = r->fieldByName(QStringLiteral("KasiGaku"));
        const bool differs = kingaku->asCurrency() != sums.Kingaku || kari->asCurrency() != sums.KariGaku
            || kasi->asCurrency() != sums.KasiGaku;
        const bool linesChanged = m && m->isActive() && (m->changeCount() > 0 || m->isEditing());
        // A slip stored with KINGAKU 1000 whose changed lines now sum to 1200 is edited to 1200;
        // the same slip just shown, with no changed lines and not in edit, keeps 1000.
        if (differs && (linesChanged || r->isEditing())) {
            if (!r->isEditing())
                r->edit();
            kingaku->setAsCurrency(sums.Kingaku);
            kari->setAsCurrency(sums.KariGaku);
            kasi->setAsCurrency(sums.KasiGaku);
        }
    }
    emit totalsChanged(sums);
    return sums;
}

void TSlipPanel::SlipAfterScroll()
{
    TMeisaiClientDataSet *r = m_list ? m_list->slips() : nullptr;
    // A read-only slip row makes every header box read-only with navy text; any other row makes
    // them editable in black.
    const bool guarded = r && r->isActive() && !r->isEmpty() && r->IsReadOnlyRecord();
    for (TSlipFieldEdit *box : {DBEditDate, DBEditShop, DBEditCredit, DBEditPayDate, DBEditPayKouza}) {
        box->setReadOnly(guarded);
        QPalette p = box->palette();
        p.setColor(QPalette::Text, guarded ? kGuardedText : QColor(Qt::black));
        box->setPalette(p);
        // The refresh drops any typed but uncommitted text in the box.
        box->refresh();
    }
}

bool TSlipPanel::CommitHeader()
{
    // Boxes are committed in order; the first refusal stops the rest, puts the focus on that box
    // with its text selected and returns false.
    for (TSlipFieldEdit *box : {DBEditDate, DBEditShop, DBEditCredit, DBEditPayDate, DBEditPayKouza}) {
        try {
            box->commit();
        } catch (const EAbort &) {
            // The rule told the user why; the box keeps the text to correct.
            box->setFocus();
            box->selectAll();
            return false;
        }
    }
    return true;
}

bool TSlipPanel::HeaderTyped() const
{
    // Text typed into an editable box and not yet committed counts as a pending header change.
    for (const TSlipFieldEdit *box : {DBEditDate, DBEditShop, DBEditCredit, DBEditPayDate, DBEditPayKouza})
        if (box->isModified() && !box->isReadOnly())
            return true;
    return false;
}

bool TSlipPanel::CopySlipFieldToLines(Field &field)
{
    if (!m_list)
        return false;
    TMeisaiClientDataSet *r = m_list->slips();
    TMeisaiClientDataSet *m = m_list->lines();
    if (!r || !m)
        return false;
    const TBook &book = m_list->book();
    const QString name = field.fieldName();
    // The date is matched without case, the shop by either of its fields, the card by CreditCode.
    const bool date = name.compare(QStringLiteral("RecDate"), Qt::CaseInsensitive) == 0;
    const bool shop = name == QLatin1String("ShopName") || name == QLatin1String("ShopCode");
    const bool card = name == QLatin1String("CreditCode");
    // Date, shop and card need every line open for the change; only a non-null new date is passed
    // to that test.
    if ((date || shop || card) && !slipLinesOpen(*m, date && !field.isNull() ? field.asDate() : QDate())) {
        // Refused as a whole: the slip row takes its stored header back too.
        if (r->isEditing())
            r->cancel();
        SlipAfterScroll();
        CalcDetailTotals();
        return false;
    }
    if (date) {
        // A cleared date writes nothing and reports false.
        if (field.isNull())
            return false;
        const QDate value = field.asDate();
        // New lines and the slip list take the date as well as the lines written now.
        r->CltDate = value;
        m->CltDate = value;
        writeEveryLine(book, *m, "RECDATE", 0, QString(), value);
    } else if (shop) {
        // Code and name are read from the slip row, where the shop field's rule has set both.
        const int code = int(r->fieldByName(QStringLiteral("ShopCode"))->asInteger());
        const QString shopName = r->fieldByName(QStringLiteral("ShopName"))->asString();
        m->CltShopCODE = code;
        writeEveryLine(book, *m, "SHOPCODE", code, shopName, QDate());
    } else if (card) {
        const int code = int(field.asInteger());
        m->CltCreditCODE = code;
        // The period is recomputed for the card's closing day.
        m_list->CalcPeriod(code);
        {
            // Every line takes the card, whatever its kind; the flag must not
            // outlive the write, also when a line refuses.
            struct AllLines
            {
                TMeisaiClientDataSet &ds;
                bool was;
                ~AllLines() { ds.CltEditAllLines = was; }
            } allLines{*m, std::exchange(m->CltEditAllLines, true)};
            // Only lines that have a SelfCode field take the card.
            if (m->findField(QStringLiteral("SelfCode")))
                writeEveryLine(book, *m, "SelfCode", code, QString(), QDate());
        }
        // On the expense page a bill's card decides its payment account and day.
        if (m_list->FrameKind == TFrameKind::Expense && InputMode == TInputMode::Bill) {
            const int payKouza = FindHimokuAiteCode(code, &book.caches->KouzaHimokuArray);
            // A card with no payment account leaves PayDate and PayKouza as they were.
            if (payKouza > 0) {
                Database &db = book.db();
                const int furikomiBi = GetHimokuFurikomibi(db, code);
                const int cycle = GetHimokuCycle(db, code);
                if (!r->isEditing())
                    r->edit();
                // A negative transfer day or cycle clears both payment fields rather than
                // computing a day.
                if (furikomiBi < 0 || cycle < 0) {
                    r->fieldByName(QStringLiteral("PayDate"))->clear();
                    r->fieldByName(QStringLiteral("PayKouza"))->clear();
                } else {
                    THimokuData data;
                    FindHimokuData(code, &book.caches->KouzaHimokuArray, data);
                    // The payment day follows from the card's transfer day, cycle and holiday
                    // shift for the shown year and month.
                    r->fieldByName(QStringLiteral("PayDate"))
                        ->setAsDate(GetFurikomiDate(furikomiBi, cycle, data.HolidayShift, m_list->ShownYear,
                                                    m_list->ShownMonth, book.values->CurSimeTuki,
                                                    book.values->CurShiftNendo, TableHolidayTest(db)));
                    r->fieldByName(QStringLiteral("PayKouza"))->setAsInteger(payKouza);
                }
                // The slip row is posted here, so the payment fields are stored with it.
                r->post();
            }
            TouchMeisaiFirstLine(book);
        }
    } else if (name == QLatin1String("PayDate") || name == QLatin1String("PayKouza")) {
        TouchMeisaiFirstLine(book);
    }
    // Every accepted change, and any field not handled above, ends with the header handed to the
    // save and the boxes refreshed.
    m_list->PublishSlipHeader();
    SlipAfterScroll();
    return true;
}

void TSlipPanel::headerEnterKey(TSlipFieldEdit *box)
{
    QWidget *next = nullptr;
    const TFrameKind kind = m_list ? m_list->FrameKind : TFrameKind::Expense;
    // Enter goes from the date to the shop, from the card to the payment day on the expense page,
    // and from the payment day to the account.
    if (box == DBEditDate)
        next = DBEditShop;
    else if (box == DBEditCredit && kind == TFrameKind::Expense)
        next = DBEditPayDate;
    else if (box == DBEditPayDate)
        next = DBEditPayKouza;
    // A next box that is hidden or disabled, and every other box, sends the focus to the detail
    // grid instead.
    if (next && next->isVisible() && next->isEnabled())
        next->setFocus();
    else
        emit focusDetailGrid();
}

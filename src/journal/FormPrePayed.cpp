/*
 * Records the purchase of a voucher as lines of the open slip. The user picks a voucher account, a
 * purchase date inside that voucher's accounting month, a face value, a quantity, the amount paid,
 * a paying account and an income category; the service premium shown is face × quantity − paid.
 * The left side shows either the calendar or one list of choices, chosen by m_listKind, which each
 * list button, focused box and voucher change switch through ShowList. m_telling stops a box from
 * reacting while a refusal message holds the focus, and m_told keeps the text last refused for
 * each box so the same text is not refused twice. On apply, the slip gets the voucher as its
 * account and the purchase date, then one line for the amount paid and, when there is a premium, a
 * second line for it.
 */
#include "journal/FormPrePayed.h"

#include <cstdlib>

#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/CellText.h"
#include "controls/NumberText.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/DatModEvents.h"
#include "engine/FormatSettings.h"
#include "engine/HimokuCache.h"
#include "engine/MasterCodes.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "engine/MyMemIniFile.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "journal/MonthDayDate.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/LocalSql.h"
#include "platform/db/Table.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"

namespace {

// The system category under which each voucher keeps its own items and shops.
constexpr int kVoucherCategory = 12;

// Formats a date with a two-digit year, e.g. 2026-12-07 gives "26/12/07"; an invalid date gives an
// empty string. MkEditRecDateExit compares the box's text against this to tell whether the user
// changed it.
QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("yy/MM/dd")) : QString();
}

} // namespace

TFormPrePayed::TFormPrePayed(const TBook &book, QWidget *parent) : QDialog(parent), m_book(book)
{
    setObjectName(QStringLiteral("FormPrePayed"));
    setWindowTitle(QStringLiteral("金券購入"));
    buildUi();
    // The premium's income category: the book's choice, else the first visible income category.
    int first = -1;
    // Keeps the first income category with a positive code; if there is none, first stays -1 and
    // setIncomeCategory leaves the box empty.
    for (const THimokuData &h : m_book.caches->IriHimokuArray)
        if (h.Code > 0 && h.Kind == THimokuKind::Income) {
            first = h.Code;
            break;
        }
    // With an ini file, the stored category is used and first is only its default; without one,
    // first is used directly.
    if (TMyMemIniFile *ini = BookIniOf(m_book))
        setIncomeCategory(ini->ReadOrWriteInteger(QStringLiteral("Kouza"), QStringLiteral("KinkenInComeCODE"), first));
    else
        setIncomeCategory(first);
    IntEditQuant->setValue(1);
    // Only accounts of the Voucher kind become choices, each carrying its code as item data.
    for (const THimokuData &h : m_book.caches->KouzaHimokuArray)
        if (h.Bu2 == TAccountKind::Voucher)
            CmbBoxPrePayed->addItem(h.Name, h.Code);
    if (CmbBoxPrePayed->count() > 0) {
        CmbBoxPrePayed->setCurrentIndex(0);
        SetVoucher(CmbBoxPrePayed->itemData(0).toInt());
    }
    // Connected after the first voucher is chosen, so that initial choice does not run
    // CmbBoxPrePayedChange. showEvent runs it instead.
    connect(CmbBoxPrePayed, &QComboBox::currentIndexChanged, this, [this] { CmbBoxPrePayedChange(); });
}

TFormPrePayed::~TFormPrePayed() = default;

// Creates every widget and wires its signals. The list buttons, the listKind properties and the
// focus filter set up here are what ShowList and eventFilter rely on when the dialog is shown.
void TFormPrePayed::buildUi()
{
    auto *main = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("金券名"), this));
    CmbBoxPrePayed = new QComboBox(this);
    CmbBoxPrePayed->setObjectName(QStringLiteral("CmbBoxPrePayed"));
    top->addWidget(CmbBoxPrePayed);
    top->addWidget(new QLabel(QStringLiteral("購入日"), this));
    MkEditRecDate = new QLineEdit(this);
    MkEditRecDate->setObjectName(QStringLiteral("MkEditRecDate"));
    // Takes a date as the other date boxes do: "26/12/07", "2026/12/07",
    // "20261207", or a month and day of the voucher's month. Nothing typed is
    // cut: what is no date is refused whole, naming what was typed.
    MkEditRecDate->setFixedWidth(MkEditRecDate->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/000")) + 12);
    top->addWidget(MkEditRecDate);
    top->addStretch(1);
    SpBtnApply = new QToolButton(this);
    SpBtnApply->setObjectName(QStringLiteral("SpBtnApply"));
    SpBtnApply->setText(QStringLiteral("登録"));
    SpBtnUndo = new QToolButton(this);
    SpBtnUndo->setObjectName(QStringLiteral("SpBtnUndo"));
    SpBtnUndo->setText(QStringLiteral("キャンセル"));
    top->addWidget(SpBtnApply);
    top->addWidget(SpBtnUndo);
    main->addLayout(top);

    auto *body = new QHBoxLayout;
    // Left: the list buttons, the choices and the calendar of the purchase day.
    auto *left = new QVBoxLayout;
    auto *buttons = new QHBoxLayout;
    // Each list button is checkable and auto-exclusive among the dialog's checkable buttons, so
    // checking one unchecks the others; a click shows that button's list.
    auto listButton = [&](QToolButton *&b, const char *name, const QString &caption, int kind) {
        b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        connect(b, &QToolButton::clicked, this, [this, kind] { ShowList(kind); });
        buttons->addWidget(b);
    };
    listButton(TolBtnRecDate, "TolBtnRecDate", QStringLiteral("購入日"), lkRecDate);
    listButton(TolBtnHinmei, "TolBtnHinmei", QStringLiteral("品名"), lkHinmei);
    listButton(TolBtnShop, "TolBtnShop", QStringLiteral("店名"), lkShop);
    listButton(TolBtnPerson, "TolBtnPerson", QStringLiteral("使用者"), lkPerson);
    listButton(TolBtnSyukkin, "TolBtnSyukkin", QStringLiteral("出金口座"), lkSyukkin);
    listButton(TolBtnInCome, "TolBtnInCome", QStringLiteral("収入費目"), lkInCome);
    left->addLayout(buttons);
    // Names flow left to right and wrap on a 120×22 grid, giving a grid of choices. A clicked row
    // is passed as an index into m_listCodes.
    DBCtlGridSelecter = new QListWidget(this);
    DBCtlGridSelecter->setObjectName(QStringLiteral("DBCtlGridSelecter"));
    DBCtlGridSelecter->setViewMode(QListView::ListMode);
    DBCtlGridSelecter->setFlow(QListView::LeftToRight);
    DBCtlGridSelecter->setWrapping(true);
    DBCtlGridSelecter->setGridSize(QSize(120, 22));
    DBCtlGridSelecter->setMinimumSize(360, 220);
    connect(DBCtlGridSelecter, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { ChooseListRow(DBCtlGridSelecter->row(item)); });
    MyCalendar = new QCalendarWidget(this);
    MyCalendar->setObjectName(QStringLiteral("MyCalendar"));
    MyCalendar->setMinimumSize(360, 220);
    connect(MyCalendar, &QCalendarWidget::clicked, this, [this](const QDate &d) { SetPurchaseDate(d); });
    left->addWidget(DBCtlGridSelecter, 1);
    left->addWidget(MyCalendar, 1);
    // Panel for adding or deleting a choice. ShowList shows it only for items, shops and persons,
    // and enables the price box EditGaku only for items.
    PnlTuika = new QWidget(this);
    auto *tuika = new QHBoxLayout(PnlTuika);
    tuika->setContentsMargins(0, 0, 0, 0);
    tuika->addWidget(new QLabel(QStringLiteral("選択肢名称"), PnlTuika));
    EditTuika = new QLineEdit(PnlTuika);
    EditTuika->setObjectName(QStringLiteral("EditTuika"));
    tuika->addWidget(EditTuika, 1);
    tuika->addWidget(new QLabel(QStringLiteral("額面"), PnlTuika));
    EditGaku = new QLineEdit(PnlTuika);
    EditGaku->setObjectName(QStringLiteral("EditGaku"));
    EditGaku->setMaximumWidth(90);
    tuika->addWidget(EditGaku);
    FrBtnAppendList = new QToolButton(PnlTuika);
    FrBtnAppendList->setObjectName(QStringLiteral("FrBtnAppendList"));
    FrBtnAppendList->setText(QStringLiteral("登録"));
    FrBtnDeleteList = new QToolButton(PnlTuika);
    FrBtnDeleteList->setObjectName(QStringLiteral("FrBtnDeleteList"));
    FrBtnDeleteList->setText(QStringLiteral("削除"));
    tuika->addWidget(FrBtnAppendList);
    tuika->addWidget(FrBtnDeleteList);
    left->addWidget(PnlTuika);
    connect(FrBtnAppendList, &QToolButton::clicked, this, [this] { FrBtnAppendListClick(); });
    // Enter in the name box adds the choice just as the add button does.
    connect(EditTuika, &QLineEdit::returnPressed, this, [this] { FrBtnAppendListClick(); });
    connect(FrBtnDeleteList, &QToolButton::clicked, this, [this] { FrBtnDeleteListClick(); });
    body->addLayout(left, 1);

    // Right: the purchase.
    auto *form = new QFormLayout;
    // Returns the new box so it can go straight into addRow.
    auto edit = [this](QLineEdit *&e, const char *name, bool readOnly) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(readOnly);
        return e;
    };
    form->addRow(QStringLiteral("品名"), edit(EditHinmei, "EditHinmei", false));
    form->addRow(QStringLiteral("額面"), edit(FltEditGakumen, "FltEditGakumen", false));
    IntEditQuant = new TSpinNumber(this);
    IntEditQuant->setObjectName(QStringLiteral("IntEditQuant"));
    // The minimum of 1 matches the qMax(1, …) clamps used wherever the quantity is read.
    IntEditQuant->setRange(1, 9999);
    form->addRow(QStringLiteral("数量"), IntEditQuant);
    form->addRow(QStringLiteral("支払い金額"), edit(FltEditPayed, "FltEditPayed", false));
    BvLbMasiGaku = new QLabel(QStringLiteral("0"), this);
    BvLbMasiGaku->setObjectName(QStringLiteral("BvLbMasiGaku"));
    BvLbMasiGaku->setFrameShape(QFrame::Panel);
    BvLbMasiGaku->setFrameShadow(QFrame::Sunken);
    BvLbMasiGaku->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("サービス割増額"), BvLbMasiGaku);
    // The paying account and the premium's category are typed by name, as
    // the boxes beside them are, or chosen from their lists.
    form->addRow(QStringLiteral("出金口座"), edit(EditSyukkin, "EditSyukkin", false));
    form->addRow(QStringLiteral("店名"), edit(EditShop, "EditShop", false));
    form->addRow(QStringLiteral("使用者"), edit(EditPerson, "EditPerson", false));
    form->addRow(QStringLiteral("収入費目"), edit(EditInCome, "EditInCome", false));
    form->addRow(QString(), new QLabel(QStringLiteral("（サービス額は収入扱いにします。）"), this));
    body->addLayout(form, 1);
    main->addLayout(body, 1);
    // Names are one line of what their masters hold; more is refused, not cut.
    KeepOneLine(EditHinmei, kItemNameLength);
    KeepOneLine(EditShop, kShopNameLength);
    KeepOneLine(EditPerson, kPersonNameLength);
    KeepOneLine(EditTuika, kItemNameLength);

    // Both amount boxes recalculate when left, each naming itself as the box that may be refused.
    for (QLineEdit *e : {FltEditGakumen, FltEditPayed})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            // The refusal's message takes the focus: the box is not told twice.
            if (m_telling)
                return;
            m_telling = true;
            RecalcAmounts(e);
            m_telling = false;
        });
    // A quantity change recalculates with the face box as the one to be told, since only the face
    // × quantity check depends on it.
    connect(IntEditQuant, &QSpinBox::valueChanged, this, [this] { RecalcAmounts(FltEditGakumen); });
    connect(MkEditRecDate, &QLineEdit::editingFinished, this, [this] { MkEditRecDateExit(); });
    // Typed names are resolved against their lists when the box is left.
    for (QLineEdit *e : {EditSyukkin, EditInCome})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { takeTypedName(e); });
    connect(SpBtnApply, &QToolButton::clicked, this, [this] { SpBtnApplyClick(); });
    connect(SpBtnUndo, &QToolButton::clicked, this, &QDialog::reject);
    // Entering a field shows its list.
    for (QLineEdit *e : {EditHinmei, EditShop, EditPerson, EditSyukkin, EditInCome})
        e->installEventFilter(this);
    // eventFilter reads this property; boxes without it, such as the amount and date boxes, leave
    // the current list as it is.
    EditHinmei->setProperty("listKind", int(lkHinmei));
    EditShop->setProperty("listKind", int(lkShop));
    EditPerson->setProperty("listKind", int(lkPerson));
    EditSyukkin->setProperty("listKind", int(lkSyukkin));
    EditInCome->setProperty("listKind", int(lkInCome));
    // Hidden until ShowList switches to the purchase-day kind.
    MyCalendar->hide();
}

// On each show, reapplies the current voucher, which recomputes its period and reloads the list,
// then switches to the calendar.
void TFormPrePayed::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CmbBoxPrePayedChange();
    ShowList(lkRecDate);
}

// Only focus-in on a box carrying a listKind property switches the list; the event is always
// passed on and never consumed.
bool TFormPrePayed::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        const QVariant kind = watched->property("listKind");
        if (kind.isValid())
            ShowList(kind.toInt());
    }
    return QDialog::eventFilter(watched, event);
}

// Selects the voucher with this code, falling back to the first entry when the code is not in the
// box, and does nothing when the box is empty.
void TFormPrePayed::SetVoucher(int code)
{
    int i = CmbBoxPrePayed->findData(code);
    if (i < 0)
        i = CmbBoxPrePayed->count() > 0 ? 0 : -1;
    if (i < 0)
        return;
    if (CmbBoxPrePayed->currentIndex() != i) {
        // Blocked so this selection does not re-enter CmbBoxPrePayedChange through the change
        // signal.
        const QSignalBlocker block(CmbBoxPrePayed);
        CmbBoxPrePayed->setCurrentIndex(i);
    }
    m_voucher = CmbBoxPrePayed->itemData(i).toInt();
    m_voucherName = CmbBoxPrePayed->itemText(i);
    if (m_book.isOpen()) {
        // A voucher's own items and shops hang under its name in both masters.
        bool added = false;
        // The codes of the master rows named after the voucher become the parent codes (OYACODE)
        // that listRows uses to filter the voucher's own items and shops. Whether a row was added
        // is not used.
        m_voucherItem = GetOrAddCode(*m_book.data->HinmeiMstTbl, m_voucherName, added);
        m_voucherShop = GetOrAddCode(*m_book.data->ShopMstTbl, m_voucherName, added);
    }
    // The paying account is reset to the code FindHimokuAiteCode gives for the voucher.
    setPayingAccount(FindHimokuAiteCode(m_voucher, &m_book.caches->KouzaHimokuArray));
}

void TFormPrePayed::setPayingAccount(int code)
{
    // A non-positive code or the voucher itself gives -1 and an empty box, and apply then refuses
    // with 出金口座が未定.
    m_syukkin = code > 0 && code != m_voucher ? code : -1;
    EditSyukkin->setText(m_syukkin > 0 ? FindHimokuName(m_syukkin, &m_book.caches->KouzaHimokuArray) : QString());
}

void TFormPrePayed::setIncomeCategory(int code)
{
    // A non-positive code stores -1, which apply treats as no category.
    m_inCome = code > 0 ? code : -1;
    EditInCome->setText(m_inCome > 0 ? FindHimokuName(m_inCome, &m_book.caches->IriHimokuArray) : QString());
}

void TFormPrePayed::SetPurchaseDate(const QDate &date)
{
    // Invalid dates are ignored, so m_date, the box and the calendar only ever hold the same valid
    // date.
    if (!date.isValid())
        return;
    m_date = date;
    MkEditRecDate->setText(dateText(date));
    if (MyCalendar->selectedDate() != date)
        MyCalendar->setSelectedDate(date);
}

// Until this is called with positive values, calcPeriod returns early, and m_start and m_end keep
// what they held.
void TFormPrePayed::SetAccountingMonth(int year, int month)
{
    m_year = year;
    m_month = month;
    calcPeriod();
}

void TFormPrePayed::calcPeriod()
{
    // Needs an open book and a known year and month.
    if (!m_book.isOpen() || m_year <= 0 || m_month <= 0)
        return;
    int simeBi = 31, shift = 0;
    // GetHimokuSimePeriod writes the voucher's start and end dates for the month, using the book's
    // current closing month and shift. simeBi and shift are not read afterwards.
    GetHimokuSimePeriod(*m_book.caches, m_book.db(), m_voucher, m_year, m_month, m_book.values->CurSimeTuki,
                        m_book.values->CurShiftNendo, simeBi, shift, m_start, m_end);
    if (m_start.isValid() && m_end.isValid()) {
        MyCalendar->setDateRange(m_start, m_end);
        // A date outside the new period moves to its first day. For example, with a period of
        // 2026-11-21 to 2026-12-20, a date of 2026-12-25 becomes 2026-11-21.
        if (!m_date.isValid() || m_date < m_start || m_date > m_end)
            SetPurchaseDate(m_start);
    }
}

void TFormPrePayed::CmbBoxPrePayedChange()
{
    SetVoucher(CmbBoxPrePayed->currentData().toInt());
    calcPeriod();
    const int kind = m_listKind;
    // Reset to -1 so ShowList gets past its early return and reloads the same kind under the new
    // voucher's codes.
    m_listKind = -1;
    ShowList(kind);
}

namespace {

// The largest whole amount a journal cell takes (fourteen digits).
const Currency kLargestAmount = Currency::fromInt(99'999'999'999'999);

// Builds the refusal message for an amount beyond the limit, naming the box and showing the limit
// in KingakuToStr's format.
QString largestAmountMessage(const QString &what)
{
    return QStringLiteral("%1が大きすぎます。\r金額は %2 までです。").arg(what, KingakuToStr(kLargestAmount));
}

} // namespace

// An empty box reads as zero and passes. Otherwise the text is evaluated as a book amount, and it
// fails when evaluation throws or the result lies outside ±kLargestAmount. On failure, amount is
// zero and the text in the box is left as typed.
bool TFormPrePayed::readAmount(QLineEdit *edit, Currency &amount, bool tell) const
{
    // Digits in full width are the digits they look like, as in every number box.
    QString text = PlainDigits(edit->text()).trimmed();
    // Thousands separators are dropped before evaluation, e.g. "1,000" becomes "1000".
    text.remove(QLatin1Char(','));
    amount = Currency();
    if (text.isEmpty())
        return true;
    QString message;
    try {
        amount = EvalBookAmount(text, Currency(), m_book.values->TaxCalcMode);
        if (amount > kLargestAmount || amount < -kLargestAmount)
            message = largestAmountMessage(edit == FltEditPayed ? QStringLiteral("支払い金額") : QStringLiteral("額面"));
    } catch (const Exception &e) {
        // The message names the box, the text as typed and the evaluator's reason.
        message = AmountRefusalMessage(edit, edit->text(), e.message());
    }
    if (message.isEmpty())
        return true;
    amount = Currency();
    // Leaving the box again with the same text is not told twice.
    if (tell && m_told.value(edit) != edit->text()) {
        // Remembers the refused text, so leaving the box again unchanged shows nothing.
        m_told.insert(edit, edit->text());
        MessageDlg(message, MsgDlgType::Error, mbOK);
        edit->setFocus();
        edit->selectAll();
    }
    return false;
}

// told names the box whose refusal may be shown, and nullptr allows both. The paid box is only
// read when the face box passes, so at most one message appears per call.
bool TFormPrePayed::RecalcAmounts(QLineEdit *told)
{
    Currency face, paid;
    const bool faceOk = readAmount(FltEditGakumen, face, told == nullptr || told == FltEditGakumen);
    const bool paidOk = faceOk && readAmount(FltEditPayed, paid, told == nullptr || told == FltEditPayed);
    if (!faceOk || !paidOk) {
        // Nothing can be worked out from a box that holds no amount; its text
        // stays as typed.
        m_premium = Currency();
        BvLbMasiGaku->clear();
        return false;
    }
    // A valid amount is rewritten in KingakuToStr's format, while an empty box stays empty instead
    // of showing 0.
    FltEditGakumen->setText(face.isZero() && FltEditGakumen->text().isEmpty() ? QString() : KingakuToStr(face));
    FltEditPayed->setText(paid.isZero() && FltEditPayed->text().isEmpty() ? QString() : KingakuToStr(paid));
    const int quantity = qMax(1, IntEditQuant->value());
    // Face value times quantity stays within what an amount can hold.
    if (!face.isZero() && (kLargestAmount.raw() / Currency::Scale) / quantity < std::abs(face.toInt())) {
        // Reached, for example, with quantity 10 and a face of 10,000,000,000,000: the limit
        // 99,999,999,999,999 / 10 is 9,999,999,999,999, which is below the face.
        m_premium = Currency();
        BvLbMasiGaku->clear();
        // Keyed by face text and quantity, so the same product is refused only once, while a
        // changed one is refused again.
        const QString product = FltEditGakumen->text() + u'×' + QString::number(quantity);
        if ((told == nullptr || told == FltEditGakumen) && m_told.value(FltEditGakumen) != product) {
            m_told.insert(FltEditGakumen, product);
            MessageDlg(largestAmountMessage(QStringLiteral("額面×数量")), MsgDlgType::Error, mbOK);
        }
        return false;
    }
    // For example, face 1,000, quantity 11 and paid 10,000 give a premium of 1,000. A negative
    // premium is allowed here and refused only on apply.
    m_premium = face * quantity - paid;
    BvLbMasiGaku->setText(KingakuToStr(m_premium));
    return true;
}

void TFormPrePayed::ShowList(int kind)
{
    // Returns when the kind is already shown, so callers that need a reload reset m_listKind
    // first.
    if (kind == m_listKind)
        return;
    m_listKind = kind;
    // Indexed by kind in the order the buttons were made, so each lk value must equal its button's
    // position in this array.
    QToolButton *buttons[] = {TolBtnRecDate, TolBtnHinmei, TolBtnShop, TolBtnPerson, TolBtnSyukkin, TolBtnInCome};
    if (kind >= 0 && kind < 6)
        buttons[kind]->setChecked(true);
    const bool calendar = kind == lkRecDate;
    MyCalendar->setVisible(calendar);
    DBCtlGridSelecter->setVisible(!calendar);
    PnlTuika->setVisible(kind == lkHinmei || kind == lkShop || kind == lkPerson);
    EditGaku->setEnabled(kind == lkHinmei);
    reloadList();
}

// Rebuilds the widget rows and m_listCodes in step, so row i always has code m_listCodes[i]. When
// locateName is given, the matching row is selected; with duplicates, the last match wins.
void TFormPrePayed::reloadList(const QString &locateName)
{
    DBCtlGridSelecter->clear();
    m_listCodes.clear();
    for (const auto &[code, name] : listRows(m_listKind)) {
        m_listCodes << code;
        DBCtlGridSelecter->addItem(name);
        if (!locateName.isEmpty() && name == locateName)
            DBCtlGridSelecter->setCurrentRow(DBCtlGridSelecter->count() - 1);
    }
}

QList<QPair<int, QString>> TFormPrePayed::listRows(int kind) const
{
    // The calendar kind and a closed book have no rows.
    if (kind == lkRecDate || !m_book.isOpen())
        return {};
    QString sql;
    switch (kind) {
    case lkHinmei:
        // Items and shops come from the list tables under category 12 and the voucher's own parent
        // code, joined to their masters for the names, with duplicates removed and sorted by name.
        sql = QStringLiteral("SELECT DISTINCT H.CODE, H.NAME FROM \"HinmeiList.db\" L, \"HinmeiMast.db\" H "
                             "WHERE L.HIMOKUCODE = %1 AND L.OYACODE = %2 AND (H.CODE = L.KOCODE) ORDER BY H.NAME")
                  .arg(kVoucherCategory)
                  .arg(m_voucherItem);
        break;
    case lkShop:
        sql = QStringLiteral("SELECT DISTINCT S.CODE, S.NAME FROM \"ShopList.db\" L, \"ShopMast.db\" S "
                             "WHERE L.HIMOKUCODE = %1 AND L.OYACODE = %2 AND (S.CODE = L.KOCODE) ORDER BY S.NAME")
                  .arg(kVoucherCategory)
                  .arg(m_voucherShop);
        break;
    case lkPerson:
        // Only visible persons are listed; a person hidden by the delete button drops out here.
        sql = QStringLiteral("SELECT DISTINCT P.CODE, P.NAME FROM \"Person.db\" P WHERE (P.VISIBLE = TRUE)");
        break;
    case lkSyukkin:
        // Paying accounts are visible accounts with a class above the expense class, never the
        // voucher itself.
        sql = QStringLiteral("SELECT H.CODE, H.NAME FROM \"Himoku.db\" H WHERE (H.VISIBLE = TRUE) AND (H.BUNRUI > %1) "
                             "AND (H.CODE <> %2)")
                  .arg(ExpenseClassCode)
                  .arg(m_voucher);
        break;
    case lkInCome:
        sql = QStringLiteral("SELECT H.CODE, H.NAME FROM \"Himoku.db\" H WHERE (H.VISIBLE = TRUE) AND (H.BUNRUI = %1)")
                  .arg(IncomeClassCode);
        break;
    default:
        return {};
    }
    QList<QPair<int, QString>> rows;
    // Codes are put into the SQL as integers through arg, and the text goes through
    // LocalSql::translate before it runs.
    Statement st(m_book.db(), LocalSql::translate(sql));
    while (st.next())
        rows.append({int(st.intValue(0)), st.textValue(1)});
    return rows;
}

// Returns true without a lookup when a message already holds the focus or when the text equals the
// name of the current choice.
bool TFormPrePayed::takeTypedName(QLineEdit *edit)
{
    const bool paying = edit == EditSyukkin;
    const int chosen = paying ? m_syukkin : m_inCome;
    const QString name = edit->text().trimmed();
    const QString shown = chosen > 0 ? FindHimokuName(chosen, paying ? &m_book.caches->KouzaHimokuArray
                                                                      : &m_book.caches->IriHimokuArray)
                                     : QString();
    if (m_telling || name == shown)
        return true;
    // An empty box gives code 0, which the setters store as -1 and so clears the choice. Otherwise
    // the first row with exactly the typed name wins.
    int code = name.isEmpty() ? 0 : -1;
    for (const auto &[rowCode, rowName] : listRows(paying ? lkSyukkin : lkInCome))
        if (code < 0 && rowName == name)
            code = rowCode;
    if (code < 0) {
        // The typed name stays for the user to correct; the purchase keeps
        // what it had, never another account without a word.
        m_telling = true;
        MessageDlg(QStringLiteral("「%1」という%2はありません。\r一覧から選ぶか、登録されている名前を入力してください。")
                       .arg(name, paying ? QStringLiteral("出金口座") : QStringLiteral("収入費目")),
                   MsgDlgType::Error, mbOK);
        m_telling = false;
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    if (paying)
        setPayingAccount(code);
    else
        setIncomeCategory(code);
    return true;
}

// Adds the name in EditTuika to the list on show and then selects it. Other kinds, an empty name
// and a closed book do nothing.
void TFormPrePayed::FrBtnAppendListClick()
{
    const QString name = EditTuika->text().trimmed();
    if (name.isEmpty() || !m_book.isOpen())
        return;
    switch (m_listKind) {
    case lkHinmei: {
        // A price that is no amount is refused as the purchase's amounts
        // are; the ticket is not registered until it is mended.
        Currency price;
        // Cleared so the same bad price is refused again on every press. An empty price reads as
        // zero and is accepted.
        m_told.remove(EditGaku);
        if (!readAmount(EditGaku, price, true))
            return;
        // The item is registered under the voucher's own item code with the price given.
        AddHinmeiListSubItem(*m_book.data, kVoucherCategory, m_voucherItem, -1, name, 0, 1.0, price);
        break;
    }
    case lkShop:
        AddShopListSubItem(*m_book.data, kVoucherCategory, m_voucherShop, -1, name);
        break;
    case lkPerson:
        AddPerson(*m_book.data, name);
        break;
    default:
        return;
    }
    reloadList(name);
}

// Removes the selected choice after confirmation. For items and shops, only the link under the
// voucher is deleted and the master row stays.
void TFormPrePayed::FrBtnDeleteListClick()
{
    const int row = DBCtlGridSelecter->currentRow();
    if (row < 0 || row >= m_listCodes.size() || !m_book.isOpen())
        return;
    const int code = m_listCodes.at(row);
    const QString name = DBCtlGridSelecter->item(row)->text();
    QString sql;
    QVariantList params;
    switch (m_listKind) {
    case lkHinmei:
    case lkShop:
        sql = QStringLiteral("DELETE FROM \"%1\" WHERE HIMOKUCODE = ? AND OYACODE = ? AND KOCODE = ?")
                  .arg(m_listKind == lkHinmei ? QStringLiteral("HinmeiList.db") : QStringLiteral("ShopList.db"));
        params = {kVoucherCategory, m_listKind == lkHinmei ? m_voucherItem : m_voucherShop, code};
        break;
    case lkPerson:
        // A person stays for the lines that name them; only the list loses them.
        sql = QStringLiteral("UPDATE \"Person.db\" SET VISIBLE = 0 WHERE CODE = ?");
        params = {code};
        break;
    default:
        return;
    }
    if (MessageDlg(name + QStringLiteral(" を削除します。"), MsgDlgType::Confirmation, mbOKCancel) != mrOk)
        return;
    Statement st(m_book.db(), LocalSql::translate(sql));
    // Parameters are bound from position 1 in the order the switch built them.
    for (int i = 0; i < params.size(); ++i)
        st.bind(i + 1, params.at(i));
    st.exec();
    // The book's tables are refreshed so they match the changed rows before the list reloads.
    m_book.data->RefreshTables();
    EditTuika->clear();
    reloadList();
}

// Applies a clicked choice. Items, shops and persons also copy the name into EditTuika, ready for
// deletion or a new entry.
void TFormPrePayed::ChooseListRow(int row)
{
    if (row < 0 || row >= m_listCodes.size())
        return;
    const int code = m_listCodes.at(row);
    const QString name = DBCtlGridSelecter->item(row)->text();
    switch (m_listKind) {
    case lkHinmei: {
        m_hinmei = code;
        EditHinmei->setText(name);
        EditTuika->setText(name);
        const THinmeiValues item = ReadHinmeiRec(*m_book.data->HinmeiMstTbl, code);
        // A negative code means no master row was read, so the quantity goes back to 1 and the
        // face and price boxes are cleared.
        if (item.code < 0) {
            IntEditQuant->setValue(1);
            FltEditGakumen->clear();
            EditGaku->clear();
        } else {
            IntEditQuant->setValue(qMax(1, int(item.quantity)));
            FltEditGakumen->setText(KingakuToStr(item.amount));
            EditGaku->setText(KingakuToStr(item.amount));
        }
        // Called with no box named, so either amount box may report a refusal.
        RecalcAmounts();
        break;
    }
    case lkShop:
        m_shop = code;
        EditShop->setText(name);
        EditTuika->setText(name);
        EditGaku->clear();
        break;
    case lkPerson:
        m_person = code;
        EditPerson->setText(name);
        EditTuika->setText(name);
        EditGaku->clear();
        break;
    case lkSyukkin:
        // Accounts and categories go through their setters, so the voucher is never taken as its
        // own paying account.
        setPayingAccount(code);
        break;
    case lkInCome:
        setIncomeCategory(code);
        break;
    default:
        break;
    }
}

// Leaves the date unchanged while a message holds the focus or when the text still shows the
// current date. The result lets SpBtnApplyClick stop on a refused date.
bool TFormPrePayed::MkEditRecDateExit()
{
    const QString typed = MkEditRecDate->text().trimmed();
    if (m_telling || typed == dateText(m_date))
        return true;
    // A month and day is the day of the voucher's month, as on the journal's slips.
    const QDate d = StrToDate(CompleteMonthDay(typed, m_start, m_end));
    // Refused as every date box refuses: what was typed and the dates taken,
    // here the days of the voucher's month; a day that is one, only outside
    // that month, is told so, with the month.
    QString why;
    if (!d.isValid()) {
        why = InvalidDateMessage(typed, m_start, m_end);
    } else if (m_start.isValid() && (d < m_start || d > m_end)) {
        const QString format = QStringLiteral("yyyy/MM/dd");
        why = QStringLiteral("購入日の「%1」（%2）は、%3（%4 から %5 まで）の外の日付です。\r"
                             "購入日には、この月度の日付を入れてください。")
                  .arg(typed, d.toString(format),
                       m_year > 0 ? QStringLiteral("%1年%2月度").arg(m_year).arg(m_month) : QStringLiteral("この金券の月度"),
                       m_start.toString(format), m_end.toString(format));
    }
    if (why.isEmpty()) {
        SetPurchaseDate(d);
        return true;
    }
    // The typed text stays to be corrected; the message takes the focus from
    // the box, which is not told twice.
    m_telling = true;
    MessageDlg(why, MsgDlgType::Error, mbOK);
    m_telling = false;
    MkEditRecDate->setFocus();
    MkEditRecDate->selectAll();
    return false;
}

bool TFormPrePayed::SpBtnApplyClick()
{
    // Cleared so each refusal on apply is shown even if it was shown before.
    m_told.clear();
    // 登録 takes no focus from the boxes: what they hold is read first.
    if (!MkEditRecDateExit() || !takeTypedName(EditSyukkin) || !takeTypedName(EditInCome))
        return false;
    // A quantity typed but not yet taken by the spin box is taken here, or apply stops with the
    // focus on the box.
    if (!IntEditQuant->TakeTyped()) {
        IntEditQuant->setFocus();
        return false;
    }
    if (!RecalcAmounts())
        return false;
    Currency face, paid;
    // Already checked by RecalcAmounts, so no message is asked for.
    readAmount(FltEditGakumen, face, false);
    readAmount(FltEditPayed, paid, false);
    const int quantity = qMax(1, IntEditQuant->value());
    if (face.isZero()) {
        MessageDlg(QStringLiteral("額面が 0 です。"), MsgDlgType::Error, mbOK);
        return false;
    }
    // For example, face 1,000 × 10 with 10,500 paid gives −500, which is refused.
    if (m_premium < Currency()) {
        MessageDlg(QStringLiteral("サービス額が マイナスになっています。"), MsgDlgType::Error, mbOK);
        return false;
    }
    if (m_syukkin <= 0) {
        MessageDlg(QStringLiteral("出金口座が未定です。"), MsgDlgType::Error, mbOK);
        return false;
    }
    // An income category is required only when a premium line will be written.
    if (m_premium > Currency() && m_inCome <= 0) {
        MessageDlg(QStringLiteral("サービス額の収入費目が未定です。"), MsgDlgType::Error, mbOK);
        return false;
    }
    // Both the slip's data sets must exist and be active, or apply stops with no message.
    TMeisaiClientDataSet *r = m_book.data ? m_book.data->ReceiptClt : nullptr;
    TMeisaiClientDataSet *m = m_book.data ? m_book.data->MeisaiClt : nullptr;
    if (!r || !m || !r->isActive() || !m->isActive())
        return false;
    // The slip's account first: the amount rule of a voucher line takes its
    // own side from it, and the save refuses a line without it.
    m->CltCreditCODE = m_voucher;
    // The slip's account and date are posted before any line is appended.
    r->edit();
    r->fieldByName(QStringLiteral("CreditCode"))->setAsInteger(m_voucher);
    r->fieldByName(QStringLiteral("RecDate"))->setAsDate(m_date);
    r->post();

    // Appends one line dated with the purchase day. Its own side is the voucher and its other side
    // is aite. A quantity is stored only when qty is positive, so the premium line has none, and
    // the tax handling field is always 0.
    auto line = [&](int aite, const QString &item, Currency amount, int qty) {
        AppendMeisaiLine(m_book.data, *m);
        if (m->state() == DataSetState::Browse)
            m->edit();
        m->fieldByName(QStringLiteral("RECDATE"))->setAsDate(m_date);
        m->fieldByName(QStringLiteral("SelfCode"))->setAsInteger(m_voucher);
        m->fieldByName(QStringLiteral("AiteCode"))->setAsInteger(aite);
        // Through the names' text rules: a new name becomes a master row at the save.
        m->fieldByName(QStringLiteral("HinmeiName"))->setText(item);
        if (!EditShop->text().isEmpty())
            m->fieldByName(QStringLiteral("ShopName"))->setText(EditShop->text());
        if (!EditPerson->text().isEmpty())
            m->fieldByName(QStringLiteral("PersonName"))->setText(EditPerson->text());
        m->fieldByName(QStringLiteral("KariGaku"))->setAsCurrency(amount);
        if (qty > 0)
            m->fieldByName(QStringLiteral("QUANTITY"))->setAsFloat(qty);
        m->fieldByName(QStringLiteral("ZEIATUKAI"))->setAsInteger(0);
        m->post();
    };
    // The paid amount goes against the paying account, named after the item, or after the voucher
    // when no item is given.
    line(m_syukkin, EditHinmei->text().isEmpty() ? m_voucherName : EditHinmei->text(), paid, quantity);
    if (m_premium > Currency())
        line(m_inCome, QStringLiteral("サービス割増"), m_premium, 0);
    accept();
    return true;
}

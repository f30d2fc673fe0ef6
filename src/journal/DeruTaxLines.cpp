/*
 * Makes the consumption-tax lines behind the expense page's tax button from the lines data set. A
 * press first checks every line. In table entry, one tax line then carries the tax of the taxable
 * table lines; in the slip modes, one tax line is kept per date and category group. Existing tax
 * lines are zeroed first, refilled, and any left at zero are removed. Field events stay suspended
 * and the CltTaxBusy flag is held for the whole press, the cursor returns to its line, and the
 * totals are recalculated once at the end.
 */
#include "journal/DeruTaxLines.h"

#include <cmath>

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/DatModEvents.h"
#include "engine/FormatSettings.h"
#include "engine/HimokuCache.h"
#include "engine/MasterCodes.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "engine/MeisaiSave.h"
#include "engine/TaxLines.h"
#include "engine/Utils.h"
#include "journal/DeruDetailTotals.h"
#include "journal/FrameDeru.h"
#include "journal/MeisaiGrid.h"
#include "journal/SlipPanel.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"

// The 消費税 button of the expense page: consumption-tax lines (item 1) for the
// taxable lines of the shown day and category, or of the shown slip.

namespace {

// Item code of a tax line; lines of kTaxItem2 are never taxed themselves and never noted for
// shared values.
constexpr int kTaxItem = 1;
constexpr int kTaxItem2 = 2;

// A missing or null field gives `none`, so a line without ZEIATUKAI reads as Unspecified where
// that default is passed.
int intOf(DataSet &ds, const char *name, int none = 0)
{
    Field *f = ds.findField(QLatin1String(name));
    return f && !f->isNull() ? int(f->asInteger()) : none;
}

Field *fieldOf(DataSet &ds, const char *name)
{
    return ds.fieldByName(QLatin1String(name));
}

// The named field must exist; the mirror field is written only when the data set has one, for
// example KARICODE with SelfCode.
void setCode(DataSet &ds, const char *name, const char *mirror, int code)
{
    fieldOf(ds, name)->setAsInteger(code);
    if (Field *f = ds.findField(QLatin1String(mirror)))
        f->setAsInteger(code);
}

// The smallest step of the book's money: 1 yen, or 0.01 with two decimals.
Currency moneyStep()
{
    return Currency::fromDouble(std::pow(10.0, -Formats().currencyDecimals));
}

// What the lines of a slip or cell have in common, for the tax lines to take.
struct TCommon
{
    bool seen = false;
    // Each flag stays true only while every noted line matches the first noted line's code.
    bool sameShop = true, samePerson = true, sameKasi = true;
    int shop = 0, person = 0, kasi = 0;
    QString shopName, personName;

    void note(DataSet &ds)
    {
        const int s = intOf(ds, "SHOPCODE"), p = intOf(ds, "PERSONCODE"), k = intOf(ds, "KASICODE");
        // The first noted line sets the codes compared against; the shop and person names are
        // taken from it alone.
        if (!seen) {
            seen = true;
            shop = s;
            person = p;
            kasi = k;
            shopName = fieldOf(ds, "ShopName")->asString();
            personName = fieldOf(ds, "PersonName")->asString();
            return;
        }
        // A later line with a different code clears the flag for good; for example, shops 5, 5, 7
        // leave sameShop false.
        sameShop = sameShop && s == shop;
        samePerson = samePerson && p == person;
        sameKasi = sameKasi && k == kasi;
    }
};

// Puts the lines back on the line they were on and lets their controls
// follow again, however the tax work ends.
class TKeepPlace
{
public:
    explicit TKeepPlace(TMeisaiClientDataSet *m) : m_m(m), m_at(m->recNo()) { m->disableControls(); }
    ~TKeepPlace()
    {
        // The saved record number is used only while it is still within the record count, since
        // removals may have shortened the set; for example, a saved 5 with 4 records left keeps
        // the cursor where the work left it.
        if (m_at > 0 && m_at <= m_m->recordCount())
            m_m->setRecNo(m_at);
        m_m->enableControls();
    }
    TKeepPlace(const TKeepPlace &) = delete;
    TKeepPlace &operator=(const TKeepPlace &) = delete;

private:
    TMeisaiClientDataSet *m_m;
    int m_at;
};

// Opens the tax line the lines are on (`found`), or a new line, for editing,
// as the tax line of `date` and of category `code`.
void openTaxLine(TBookData &data, TMeisaiClientDataSet &m, bool found, const QDate &date, int code)
{
    // A found tax line is edited in place; a new one is appended and put into edit if the append
    // left it in browse.
    if (found) {
        m.edit();
    } else {
        AppendMeisaiLine(&data, m);
        if (m.state() == DataSetState::Browse)
            m.edit();
    }
    // The date, the category with its SelfCode mirror, and item 1 with its name are written
    // whether the line is new or reused.
    fieldOf(m, "RECDATE")->setAsDate(date);
    setCode(m, "KARICODE", "SelfCode", code);
    fieldOf(m, "HINMEICODE")->setAsInteger(kTaxItem);
    fieldOf(m, "HinmeiName")->setAsString(HinmeiCodeToName(data, kTaxItem));
}

// The shop (when `shop`) and the person every taxed line shares go onto the
// tax line where it has none of its own.
void takeCommonShopPerson(DataSet &m, const TCommon &common, bool shop)
{
    // A code of zero or less counts as none; a shared value is taken only when every noted line
    // had it and it is positive.
    if (shop && intOf(m, "SHOPCODE") <= 0 && common.sameShop && common.shop > 0) {
        fieldOf(m, "SHOPCODE")->setAsInteger(common.shop);
        fieldOf(m, "ShopName")->setAsString(common.shopName);
    }
    if (intOf(m, "PERSONCODE") <= 0 && common.samePerson && common.person > 0) {
        fieldOf(m, "PERSONCODE")->setAsInteger(common.person);
        fieldOf(m, "PersonName")->setAsString(common.personName);
    }
}

// The book's rounding of a tax amount.
std::function<Currency(Currency)> roundingOf(const TBook &book)
{
    // The TaxCalcMode is captured when the function is made, so the returned function keeps that
    // mode.
    return [mode = book.values->TaxCalcMode](Currency c) { return RoundAmount(c, mode); };
}

} // namespace

const TBook &TDeruTaxLines::book() const
{
    return m_page.pageContext().book;
}

TDeruTaxLines::TDeruTaxLines(TFrameDeru &page)
    : QObject(&page)
    , m_page(page)
{
}

void TDeruTaxLines::buildTaxButton()
{
    auto *button = new QToolButton(m_page.PnlMeisai);
    button->setObjectName(QStringLiteral("ShpBtnTax"));
    button->setText(QStringLiteral("消費税"));
    button->setToolTip(QStringLiteral("消費税の明細を作ります"));
    button->hide();
    ShpBtnTax = button;
    // The button goes right after BbLbZeiKarigou in the first box layout under PnlMeisai that
    // holds that label; if none holds it, the button is placed in no layout.
    for (QBoxLayout *box : m_page.PnlMeisai->findChildren<QBoxLayout *>()) {
        const int at = box->indexOf(m_page.detailTotals()->BbLbZeiKarigou);
        if (at >= 0) {
            box->insertWidget(at + 1, button);
            break;
        }
    }
    connect(button, &QToolButton::clicked, this, [this] { ShpBtnTaxClick(); });
}

double TDeruTaxLines::GetTaxRate(const QDate &date)
{
    TTaxRates rates;
    // Rates are loaded only when the book is open; otherwise RateOn is asked of an empty rate
    // table.
    if (book().isOpen())
        rates.Load(book().db());
    return rates.RateOn(date);
}

// Judges the record the cursor stands on, not a line passed in.
bool TDeruTaxLines::IsTaxExempt()
{
    TMeisaiClientDataSet *m = m_page.meisai();
    const int item = intOf(*m, "HINMEICODE");
    const TTaxTreatment zei = taxTreatmentOf(intOf(*m, "ZEIATUKAI", numberOf(TTaxTreatment::Unspecified)));
    // Tax lines, item 2 lines, and lines treated as not taxed or tax-included never add to the
    // base.
    if (item == kTaxItem || item == kTaxItem2 || zei == TTaxTreatment::NotTaxed || zei == TTaxTreatment::Included)
        return true;
    // In table entry, a line that belongs to a slip (RECEIPTNO above zero) is left out.
    if (m_page.InputMode == TInputMode::Table && intOf(*m, "RECEIPTNO") > 0)
        return true;
    // On the expense page, lines whose origin is another page kind are left out.
    return m_page.FrameKind == TFrameKind::Expense && frameKindOf(intOf(*m, "ORIGIN")) != TFrameKind::Expense;
}

// Blank lines are removed. The first remaining line lacking a category, a source account or a date
// stops the press with a message.
bool TDeruTaxLines::CheckLinesForTax()
{
    TMeisaiClientDataSet *m = m_page.meisai();
    const int at = m->recNo();
    m->disableControls();
    struct Enable
    {
        TMeisaiClientDataSet *m;
        ~Enable() { m->enableControls(); }
    } enable{m};
    m->first();
    while (!m->eof()) {
        if (IsBlankMeisaiLine(book().data, *m)) {
            m->remove();
            continue;
        }
        QString refusal;
        // A missing source account is accepted on a tax line itself when ZeiAutoData is on.
        if (intOf(*m, "KARICODE") <= 0)
            refusal = QStringLiteral("費目が未定です。");
        else if (intOf(*m, "KASICODE") <= 0 && !(m_page.Options.ZeiAutoData && intOf(*m, "HINMEICODE") == kTaxItem))
            refusal = QStringLiteral("出金元が未定です。");
        else if (fieldOf(*m, "RECDATE")->isNull())
            refusal = QStringLiteral("日付が未定です");
        if (!refusal.isEmpty()) {
            // The cursor stays on the line to mend.
            m->enableControls();
            MessageDlg(refusal, MsgDlgType::Information, mbOK);
            m->disableControls();
            return false;
        }
        m->next();
    }
    // Only on success does the cursor return to its earlier record, and only if that record is
    // still in range.
    if (at > 0 && at <= m->recordCount())
        m->setRecNo(at);
    return true;
}

void TDeruTaxLines::ShpBtnTaxClick()
{
    // One press at a time over every page of the book's lines.
    TMeisaiClientDataSet *m = m_page.meisai();
    // A press while another is still running returns at once.
    if (!m || m->CltTaxBusy)
        return;
    m->CltTaxBusy = true;
    TBookData *data = book().data;
    // The Clear guard resets both flags on every early return below.
    data->SuspendFieldEvents = true;
    struct Clear
    {
        TMeisaiClientDataSet *m;
        TBookData *data;
        ~Clear()
        {
            m->CltTaxBusy = false;
            if (data)
                data->SuspendFieldEvents = false;
        }
    } clear{m, data};
    if (!m->isActive() || m->isEmpty())
        return;
    // A pending cell edit is posted first; if the grid refuses it, no tax line is made.
    m_page.MyDbGridMeisai->postEditor();
    if (m_page.MyDbGridMeisai->editorRefused())
        return;
    m->checkBrowseMode();
    if (!CheckLinesForTax())
        return;
    if (m_page.InputMode == TInputMode::Table)
        MakeTableTaxLine(m_page.CurDate);
    else
        MakeSlipTaxLines();
    // Both flags are dropped before the after-scroll hook and the totals run, so those run with
    // field events on.
    m->CltTaxBusy = false;
    data->SuspendFieldEvents = false;
    // The totals and the grid's guard follow the new lines once.
    if (m->AfterScroll)
        m->AfterScroll(*m);
    if (m_page.InputMode == TInputMode::Table)
        m_page.CalcDetailTotals();
    else
        m_page.Slips->SlipPanel->CalcDetailTotals();
}

void TDeruTaxLines::MakeTableTaxLine(const QDate &date)
{
    TMeisaiClientDataSet *m = m_page.meisai();
    const TKeepPlace keep(m);
    auto isTableTaxLine = [m] {
        return intOf(*m, "HINMEICODE") == kTaxItem && frameKindOf(intOf(*m, "ORIGIN")) == TFrameKind::Expense
            && inputModeOf(intOf(*m, "STYLE")) == TInputMode::Table;
    };
    // Every table tax line of the expense page starts at zero, so one no longer needed is swept
    // away at the end.
    for (m->first(); !m->eof(); m->next())
        if (isTableTaxLine()) {
            m->edit();
            fieldOf(*m, "KINGAKU")->setAsCurrency(Currency());
            m->post();
        }
    Currency base;
    TCommon common;
    for (m->first(); !m->eof(); m->next()) {
        // Lines in a slip-only style add nothing; a missing STYLE reads as 1.
        if (isSlipOnlyStyle(inputModeOf(intOf(*m, "STYLE", 1))))
            continue;
        const int item = intOf(*m, "HINMEICODE");
        // Only ordinary lines of this page kind that belong to no slip are noted for the shared
        // shop, person and account.
        if (item != kTaxItem && item != kTaxItem2 && frameKindOf(intOf(*m, "ORIGIN")) == m_page.FrameKind
            && intOf(*m, "RECEIPTNO") <= 0)
            common.note(*m);
        // For example, taxable lines of 1,000 and 500 give a base of 1,500.
        if (!IsTaxExempt())
            base += fieldOf(*m, "KINGAKU")->asCurrency();
    }
    // With a zero base no tax line is opened, and the zeroed tax lines are removed below.
    if (!base.isZero()) {
        bool found = false;
        // The first item-1 line in table style is reused, whatever its origin; the cursor is left
        // on it for openTaxLine.
        for (m->first(); !m->eof(); m->next())
            if (intOf(*m, "HINMEICODE") == kTaxItem && inputModeOf(intOf(*m, "STYLE", 1)) == TInputMode::Table) {
                found = true;
                break;
            }
        openTaxLine(*book().data, *m, found, date, m_page.CurCode);
        // Shared values are copied only with ZeiAutoData on and at least one line noted; the
        // account question is asked on each such press.
        if (m_page.Options.ZeiAutoData && common.seen) {
            takeCommonShopPerson(*m, common, true);
            if (common.sameKasi && common.kasi > 0 && intOf(*m, "KASICODE") != common.kasi
                && MessageDlg(QStringLiteral("消費税の出金口座も ")
                                  + FindHimokuName(common.kasi, &book().caches->KouzaHimokuArray)
                                  + QStringLiteral(" に統一しますか？"),
                              MsgDlgType::Information, mbYesNo) == mrYes)
                setCode(*m, "KASICODE", "AiteCode", common.kasi);
        }
        fieldOf(*m, "ZEIATUKAI")->setAsInteger(0);
        fieldOf(*m, "KINGAKU")
            ->setAsCurrency(TaxOf(base, GetTaxRate(date), roundingOf(book())));
        m->post();
    }
    // Walks back from the last line, removing zero-amount table tax lines and restarting at the
    // last line after each removal; it stops at the first record or when the set is empty.
    for (m->last(); !m->bof() && !m->isEmpty();) {
        if (isTableTaxLine() && fieldOf(*m, "KINGAKU")->asCurrency().isZero()) {
            m->remove();
            if (m->isEmpty())
                break;
            m->last();
            continue;
        }
        if (m->recNo() <= 1)
            break;
        m->prior();
    }
}

void TDeruTaxLines::MakeSlipTaxLines()
{
    TMeisaiClientDataSet *m = m_page.meisai();
    const TKeepPlace keep(m);
    // Every item-1 line is zeroed first, whatever its date or category.
    for (m->first(); !m->eof(); m->next())
        if (intOf(*m, "HINMEICODE") == kTaxItem) {
            m->edit();
            fieldOf(*m, "KINGAKU")->setAsCurrency(Currency());
            m->post();
        }
    TTaxRates rates;
    rates.Load(book().db());
    QList<TTaxGroup> groups;
    TCommon common;
    for (m->first(); !m->eof(); m->next()) {
        const int item = intOf(*m, "HINMEICODE");
        if (item != kTaxItem && item != kTaxItem2 && frameKindOf(intOf(*m, "ORIGIN")) == m_page.FrameKind)
            common.note(*m);
        if (IsTaxExempt())
            continue;
        const QDate date = fieldOf(*m, "RECDATE")->asDate();
        const int code = intOf(*m, "KARICODE");
        // Taxable lines are grouped by date and category; for example, two category-3 lines on one
        // day and one category-4 line make two groups, each with the rate of its date.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const TTaxGroup &g) { return g.Date == date && g.Code == code; });
        if (it == groups.end()) {
            TTaxGroup g;
            g.Date = date;
            g.Code = code;
            g.Percent = rates.RateOn(date);
            groups << g;
            it = groups.end() - 1;
        }
        it->Base += fieldOf(*m, "KINGAKU")->asCurrency();
    }
    // Each group's Tax, read below, is left to this call, which is given the money step and the
    // book's rounding.
    ReconcileTaxGroups(groups, moneyStep(), roundingOf(book()));

    // A Yes is kept for every later group; after a No, the question is asked again at the next
    // group whose account differs.
    bool unifyAccount = false;
    for (const TTaxGroup &g : std::as_const(groups)) {
        bool found = false;
        for (m->first(); !m->eof(); m->next())
            if (intOf(*m, "HINMEICODE") == kTaxItem && intOf(*m, "KARICODE") == g.Code
                && fieldOf(*m, "RECDATE")->asDate() == g.Date) {
                found = true;
                break;
            }
        // A group whose tax is zero removes its existing tax line, or gets none.
        if (found && g.Tax.isZero()) {
            m->remove();
            continue;
        }
        if (!found && g.Tax.isZero())
            continue;
        openTaxLine(*book().data, *m, found, g.Date, g.Code);
        if (m_page.Options.ZeiAutoData && common.seen) {
            // The shop is not taken in receipt entry, and in bill entry the account is never
            // changed.
            takeCommonShopPerson(*m, common, m_page.InputMode != TInputMode::Receipt);
            if (m_page.InputMode != TInputMode::Bill && common.sameKasi && common.kasi > 0 &&
                intOf(*m, "KASICODE") != common.kasi) {
                if (!unifyAccount)
                    unifyAccount = MessageDlg(QStringLiteral("消費税の出金口座も ")
                                                  + FindHimokuName(common.kasi, &book().caches->KouzaHimokuArray)
                                                  + QStringLiteral(" に統一しますか？"),
                                              MsgDlgType::Information, mbYesNo) == mrYes;
                if (unifyAccount)
                    setCode(*m, "KASICODE", "AiteCode", common.kasi);
            }
        }
        fieldOf(*m, "ZEIATUKAI")->setAsInteger(0);
        fieldOf(*m, "KINGAKU")->setAsCurrency(g.Tax);
        m->post();
    }
    // Removes leftover zero-amount tax lines one at a time, rescanning from the first line after
    // each removal until a full pass finds none; this also catches tax lines whose group no longer
    // exists.
    bool again = true;
    while (again) {
        again = false;
        for (m->first(); !m->eof(); m->next())
            if (intOf(*m, "HINMEICODE") == kTaxItem && fieldOf(*m, "KINGAKU")->asCurrency().isZero()) {
                m->remove();
                again = true;
                break;
            }
    }
}

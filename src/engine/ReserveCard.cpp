/*
 * Scheduled entries: a data set bound to one card row of "ReserveList.DB" through its ReceiptNo
 * parameter, the reading of a card into a TReserveCard, the planning of its monthly lines and
 * their appending to the journal lines, and the due-entry query with the lock-date count and
 * message. A card flows from OpenCard through ReadReserveCard into GenerateReserveLines, which
 * passes PlanReserveLines the month codes the lines already hold, so a second run appends only the
 * months still missing. While appending, GenerateReserveLines turns on bulk editing and drops the
 * index of the lines; a scoped guard puts both back on every exit.
 */
#include "engine/ReserveCard.h"

#include "engine/BookData.h"
#include "engine/DateCalc.h"
#include "engine/MasterCodes.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

using namespace Qt::StringLiterals;

namespace {

// Writes dates month first, the form of the literals in the due-entry query: 3 April 2024 becomes
// "04/03/2024".
QString monthFirst(const QDate &date)
{
    return date.toString(u"MM/dd/yyyy"_s);
}

int intOf(const DataSet &ds, const char *name)
{
    // A field the data set lacks reads as 0 instead of failing; the fields read through
    // fieldByName below get no such fallback.
    Field *f = ds.findField(QLatin1String(name));
    return f ? f->asInteger() : 0;
}

} // namespace

// ---- the card data set -------------------------------------------------------------

TReserveCardClt::TReserveCardClt(Database &db)
    : m_sql(std::make_unique<Query>(db))
{
    setName(u"ReserveCardClt"_s);
    m_sql->setName(u"ReserveListSql"_s);
    // One card at most: ReceiptNo selects the row.
    m_sql->SQL << u"SELECT * FROM \"ReserveList.DB\" WHERE RECEIPTNO = :ReceiptNo"_s;
    m_prv = std::make_unique<Provider>(*m_sql, u"ReserveList.DB"_s);
    // The card row is found by its record number when written back.
    m_prv->setUpdateMode(Provider::UpdateMode::WhereKeyOnly);
    setProvider(m_prv.get());
    // Until OpenCard is called, the query selects receipt number 0.
    paramByName(u"ReceiptNo"_s).setAsInteger(0);
    SetDataStyle(TInputMode::Scheduled);
}

TReserveCardClt::~TReserveCardClt()
{
    // Closed in the body, so before the members are destroyed (m_prv first, as it is declared
    // after m_sql).
    close();
}

void TReserveCardClt::OpenCard(int receiptNo)
{
    // The parameter takes effect only on the next open, so the set is closed before it changes.
    close();
    paramByName(u"ReceiptNo"_s).setAsInteger(receiptNo);
    open();
    // Set after every open, as the WhereKeyOnly write-back finds the row by its key fields.
    if (Field *f = findField(u"DATANO"_s))
        f->setKey(true);
}

// ---- generation ----------------------------------------------------------------------

Currency TReserveCard::MonthAmount(int month) const
{
    // A month outside 1..12 falls back to KINGAKU even on a monthly card.
    if (Monthly && month >= 1 && month <= 12)
        return MonthGaku[month - 1];
    return Kingaku;
}

TReserveCard ReadReserveCard(const DataSet &card)
{
    TReserveCard c;
    c.ReceiptNo = intOf(card, "RECEIPTNO");
    c.Kind = intOf(card, "SYUSIIDO");
    c.KariCode = intOf(card, "KARICODE");
    c.KasiCode = intOf(card, "KASICODE");
    c.ShopCode = intOf(card, "SHOPCODE");
    c.HinmeiCode = intOf(card, "HINMEICODE");
    c.PersonCode = intOf(card, "PERSONCODE");
    c.ZeiAtukai = intOf(card, "ZEIATUKAI");
    c.Monthly = card.fieldByName(u"MONTHLY"_s)->asBoolean();
    c.Kingaku = card.fieldByName(u"KINGAKU"_s)->asCurrency();
    // M1GAKU..M12GAKU go to MonthGaku[0..11].
    for (int m = 1; m <= 12; ++m)
        c.MonthGaku[m - 1] = card.fieldByName(u"M%1GAKU"_s.arg(m))->asCurrency();
    c.PostDate = intOf(card, "POSTDATE");
    c.HolidayShift = intOf(card, "HOLIDAYSHIFT");
    const QDate start = card.fieldByName(u"STARTDATE"_s)->asDate();
    const QDate end = card.fieldByName(u"ENDDATE"_s)->asDate();
    // An invalid date leaves year and month at 0, and PlanReserveLines then plans nothing, since
    // month 0 fails its range check.
    if (start.isValid()) {
        c.StartYear = start.year();
        c.StartMonth = start.month();
    }
    if (end.isValid()) {
        c.EndYear = end.year();
        c.EndMonth = end.month();
    }
    return c;
}

QList<TReserveLinePlan> PlanReserveLines(const TReserveCard &card, const QSet<int> &existingMonthCodes,
                                         const QDate &lockDate, const HolidayTest &isHoliday)
{
    QList<TReserveLinePlan> plan;
    if (card.StartMonth < 1 || card.StartMonth > 12 || card.EndMonth < 1 || card.EndMonth > 12)
        return plan;
    // 0 becomes day 31, which the header says is cut to the month's length: for February 2023 the
    // line falls on the 28th.
    const int day = card.PostDate <= 0 ? 31 : card.PostDate;
    int year = card.StartYear;
    int month = card.StartMonth;
    // Inclusive on both ends: start 2023/11 and end 2024/02 walk 11, 12, 1, 2. An end before the
    // start gives no lines.
    while (year < card.EndYear || (year == card.EndYear && month <= card.EndMonth)) {
        const Currency amount = card.MonthAmount(month);
        const int monthCode = EncodeMonthCode(uint16_t(year), uint16_t(month));
        // Only a monthly card skips a zero month; a plain card with KINGAKU 0 still plans lines of
        // 0.
        if (!(card.Monthly && amount.isZero()) && !existingMonthCodes.contains(monthCode)) {
            QDate date = SafeEncodeDate(year, month, day);
            ApplyHolidayShift(date, card.HolidayShift, isHoliday);
            // The lock date is compared after the holiday shift, so a shift can carry a line
            // across it.
            if (!lockDate.isValid() || date > lockDate)
                plan << TReserveLinePlan{monthCode, date, amount};
        }
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return plan;
}

int GenerateReserveLines(TBookData *data, TMeisaiClientDataSet &lines, const TReserveCard &card, const QDate &today,
                         const QDate &lockDate, const HolidayTest &isHoliday)
{
    lines.ClearSavePoint();
    lines.checkBrowseMode();
    QSet<int> existing;
    // The month codes (LOOKUPNO) already in the lines; their months are not planned again.
    for (lines.first(); !lines.eof(); lines.next())
        existing.insert(lines.fieldByName(u"LOOKUPNO"_s)->asInteger());
    const QList<TReserveLinePlan> plan = PlanReserveLines(card, existing, lockDate, isHoliday);
    if (plan.isEmpty())
        return 0;

    // The old flag is kept so that Restore sets back what the caller had.
    const bool bulk = data ? data->BulkEditing : false;
    if (data)
        data->BulkEditing = true;
    lines.disableControls();
    lines.setIndexFieldNames(QString());
    // Runs on every return and on exceptions: it cancels a half-filled append, sets back the
    // RECDATE;GYONO index, the controls and the bulk flag.
    struct Restore
    {
        TBookData *data;
        TMeisaiClientDataSet &lines;
        bool bulk;
        ~Restore()
        {
            if (lines.isEditing())
                lines.cancel();
            lines.setIndexFieldNames(u"RECDATE;GYONO"_s);
            lines.enableControls();
            if (data)
                data->BulkEditing = bulk;
        }
    } restore{data, lines, bulk};

    auto set = [&lines](const char *name) { return lines.fieldByName(QLatin1String(name)); };
    // Looked up once per card; a code of 0 or no book object gives an empty name.
    const QString hinmei = data && card.HinmeiCode ? HinmeiCodeToName(*data, card.HinmeiCode) : QString();
    const QString shop = data && card.ShopCode ? ShopCodeToName(*data, card.ShopCode) : QString();
    const QString person = data && card.PersonCode ? PersonCodeToName(*data, card.PersonCode) : QString();
    for (const TReserveLinePlan &p : plan) {
        lines.append();
        set("GYONO")->setAsInteger(1);
        set("RecPos")->setAsInteger(0);
        set("RECDATE")->setAsDate(p.Date);
        set("SHOPCODE")->setAsInteger(card.ShopCode);
        set("HINMEICODE")->setAsInteger(card.HinmeiCode);
        set("PERSONCODE")->setAsInteger(card.PersonCode);
        // The receipt number is set on the data set as well as in the RECEIPTNO field.
        lines.CltReceiptNo = card.ReceiptNo;
        set("RECEIPTNO")->setAsInteger(card.ReceiptNo);
        set("LOOKUPNO")->setAsInteger(p.MonthCode);
        set("STYLE")->setAsInteger(numberOf(TInputMode::Scheduled));
        set("RESERVED")->setAsBoolean(p.Date > today);
        set("ZEIATUKAI")->setAsInteger(card.ZeiAtukai);
        set("ORIGIN")->setAsInteger(card.Kind);
        set("KARICODE")->setAsInteger(card.KariCode);
        set("KASICODE")->setAsInteger(card.KasiCode);
        set("KARISIDE")->clear();
        set("KINGAKU")->setAsCurrency(p.Amount);
        set("HinmeiName")->setAsString(hinmei);
        set("ShopName")->setAsString(shop);
        set("PersonName")->setAsString(person);
        lines.post();
    }
    return int(plan.size());
}

QString NewReserveCardName(Database &db)
{
    QSet<QString> names;
    // Every row counts, deleted cards (RECKIND 0) too, so their names are not given again.
    Statement st(db, u"SELECT NAME FROM ReserveList"_s);
    while (st.next())
        names.insert(st.textValue(0));
    const QString base = u"新規予約"_s;
    // With 新規予約1 and 新規予約3 taken, this gives 新規予約2; the loop ends because the set is finite.
    for (int n = 1;; ++n)
        if (!names.contains(base + QString::number(n)))
            return base + QString::number(n);
}

// ---- due lines -------------------------------------------------------------------

QStringList DueEntriesSql(const QDate &today, const QDate &lockDate)
{
    QStringList sql{u"SELECT *"_s, u"FROM \"Master.db\" D"_s, u"WHERE (RESERVED = True)"_s,
                    u"  AND (RECDATE <= \"%1\")"_s.arg(monthFirst(today))};
    // With no lock date, no lower bound, so every past scheduled line is due.
    if (lockDate.isValid())
        sql << u"  AND (RECDATE > \"%1\")"_s.arg(monthFirst(lockDate));
    sql << u"ORDER BY RECDATE,GYONO"_s;
    return sql;
}

TLockedReserved CountLockedReserved(Database &db, const QDate &lockDate)
{
    TLockedReserved r;
    // No lock date: Count stays 0 and LockedReservedMessage returns empty text.
    if (!lockDate.isValid())
        return r;
    Statement st(db, u"SELECT COUNT(*), MIN(RECDATE), MAX(RECDATE) FROM Master WHERE RESERVED = 1 AND RECDATE <= ?"_s);
    // Bound as ISO text, and the minimum and maximum are parsed back from ISO text.
    st.bind(1, lockDate.toString(Qt::ISODate));
    if (st.next()) {
        r.Count = int(st.intValue(0));
        r.First = QDate::fromString(st.textValue(1), Qt::ISODate);
        r.Last = QDate::fromString(st.textValue(2), Qt::ISODate);
    }
    return r;
}

QString LockedReservedMessage(const TLockedReserved &locked)
{
    // Nothing to tell: the caller gets empty text.
    if (locked.Count <= 0)
        return QString();
    return u"締め日以前の予約データが %1 件あります（%2～%3）。\r"
           "締め日以前の予約は自動記帳されません。記入するには締め日を変更してください。"_s
        .arg(locked.Count)
        .arg(locked.First.toString(u"yyyy/MM/dd"_s), locked.Last.toString(u"yyyy/MM/dd"_s));
}

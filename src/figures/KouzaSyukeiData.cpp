/*
 * Works out balances for the book's visible categories and accounts (the items) and for its
 * classes. These are the fiscal-year opening, month opening, month-end, search-date, overview-date
 * and all-time balances. Recalculate runs buildItems, buildClasses, scan and finish in that order:
 * the first two lay out the records with their periods and opening balances, scan adds the
 * journal's sums, and finish derives month-end balances and rebases categories on their fiscal
 * year. The inputs of each run are kept in m_made, so a run with the same book state and settings
 * is skipped. MakeSubject turns any item, class, group, the net worth or the year's result into a
 * register subject.
 */
#include "figures/KouzaSyukeiData.h"

#include <algorithm>

#include <QHash>
#include <QStringList>

#include "engine/DateCalc.h"
#include "engine/HimokuCache.h"
#include "engine/JournalStretches.h"
#include "engine/SimeDate.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

// Starts on today's calendar year and month; setPeriod may later turn these into the fiscal year
// and month.
TKouzaSyukeiData::TKouzaSyukeiData()
{
    const QDate today = QDate::currentDate();
    Nendo = today.year();
    Getudo = today.month();
    GaiyoDate = today;
    SearchDate = today;
}

TKouzaSyukeiData::TKouzaSyukeiData(const TBook &book) : TKouzaSyukeiData()
{
    m_book = book;
}

int TKouzaSyukeiData::ItemIndexOf(int code) const
{
    // Linear search returning the first item with the code, or -1.
    for (qsizetype i = 0; i < Items.size(); ++i)
        if (Items[i].Code == code)
            return int(i);
    return -1;
}

int TKouzaSyukeiData::ClassIndexOf(int bunrui) const
{
    // Linear search returning the first class with the number, or -1.
    for (qsizetype i = 0; i < Classes.size(); ++i)
        if (Classes[i].Bunrui == bunrui)
            return int(i);
    return -1;
}

TKouzaSyukeiData::Made TKouzaSyukeiData::inputs(const TBookStamp &stamp) const
{
    // A snapshot of every setting the figures depend on, plus the book's stamp and keys of the
    // visible categories and holidays, compared on the next run.
    return Made{stamp,          View,       GetudoMode,      RegisterKind,
                Nendo,          Getudo,     SameIriDeruSime, ConditionSql,
                GaiyoDate,      SearchDate, IncludeReserved, m_book.values->CurSimeTuki,
                m_book.values->CurShiftNendo, CategoriesKey(m_book.caches->VisibleHimokuArray),
                HolidaysKey(m_book.caches->HoliDayList)};
}

bool TKouzaSyukeiData::IsCurrent(Database &db) const
{
    // Compares only the book's state; Recalculate also compares every setting.
    return Computed && m_made && TBookStamp::of(db).sameAs(m_made->stamp);
}

void TKouzaSyukeiData::Recalculate(Database &db)
{
    const TBookStamp stamp = TBookStamp::of(db);
    const Made now = inputs(stamp);
    // The run is skipped only when the book is unchanged and every kept input equals its current
    // value.
    if (Computed && m_made && stamp.sameAs(m_made->stamp)) {
        const Made &m = *m_made;
        if (m.view == now.view && m.getudoMode == now.getudoMode && m.registerKind == now.registerKind &&
            m.nendo == now.nendo && m.getudo == now.getudo && m.sameIriDeruSime == now.sameIriDeruSime &&
            m.conditionSql == now.conditionSql && m.gaiyoDate == now.gaiyoDate && m.searchDate == now.searchDate &&
            m.includeReserved == now.includeReserved && m.simeTuki == now.simeTuki &&
            m.shiftNendo == now.shiftNendo && m.categories == now.categories && m.holidays == now.holidays)
            return;
    }
    // Cleared first, so that if a later step throws, Computed stays false and the next call
    // computes again.
    m_made.reset();
    Computed = false;
    ComputedKind = RegisterKind;
    buildItems(db);
    buildClasses(db);
    scan(db);
    finish();
    Computed = true;
    // Calendar months move the fiscal year and month to the overview's date:
    // what the next computation is compared with is what this one ended on.
    m_made = inputs(stamp);
}

void TKouzaSyukeiData::ListWithoutBalances(Database &db)
{
    // Lays out items and classes with their periods and opening balances only. With Computed
    // false, subjects made from them carry balancesKnown false.
    m_made.reset();
    Computed = false;
    ComputedKind = RegisterKind;
    buildItems(db);
    buildClasses(db);
}

// Fills one record's fiscal year and month, closing day and shift, day count, period and
// fiscal-year bounds for the given code.
void TKouzaSyukeiData::setPeriod(Database &db, int code, int16_t &nendo, int16_t &getudo, int32_t &simeBi,
                                 int32_t &simeShift, int16_t &dayCount, QDate &start, QDate &end, QDate &nendoStart,
                                 QDate &nendoEnd)
{
    // In closing-day mode the period follows the code's closing-day rules: View 2 takes the set
    // fiscal year and month, and other views take the month that contains GaiyoDate. The day count
    // is inclusive, so an end 30 days after the start gives 31, and it is 0 when either date is
    // invalid.
    if (GetudoMode) {
        int n = Nendo, g = Getudo, closing = 0, shift = 0, days = 0;
        if (View == 2) {
            GetHimokuSimePeriod(*m_book.caches, db, code, Nendo, Getudo, m_book.values->CurSimeTuki,
                                m_book.values->CurShiftNendo, closing, shift, start, end);
            days = start.isValid() && end.isValid() ? int(start.daysTo(end)) + 1 : 0;
        } else {
            FindHimokuSimeMonth(*m_book.caches, db, code, m_book.values->CurSimeTuki, m_book.values->CurShiftNendo,
                                GaiyoDate, n, g, closing, shift, days, start, end);
        }
        nendo = int16_t(n);
        getudo = int16_t(g);
        simeBi = closing;
        simeShift = shift;
        dayCount = int16_t(days);
        // The fiscal-year bounds come from n, the year the period fell in; in View 2 that stays
        // Nendo.
        GetHimokuNendoPeriod(*m_book.caches, db, code, n, m_book.values->CurSimeTuki, m_book.values->CurShiftNendo,
                             nendoStart, nendoEnd);
        return;
    }
    // Calendar months: outside View 2, the shared Nendo and Getudo are reset from GaiyoDate. The
    // change outlives this call and is read by every later record.
    if (View != 2 && GaiyoDate.isValid())
        CalendarToNendo(GaiyoDate.year(), GaiyoDate.month(), m_book.values->CurSimeTuki, m_book.values->CurShiftNendo,
                        0, Nendo, Getudo);
    nendo = int16_t(Nendo);
    getudo = int16_t(Getudo);
    GetNendoPeriod(Nendo, m_book.values->CurSimeTuki, m_book.values->CurShiftNendo, nendoStart, nendoEnd);
    int year = 0, month = 0;
    NendoToCalendar(Nendo, Getudo, m_book.values->CurSimeTuki, m_book.values->CurShiftNendo, 0, year, month);
    // A failed month lookup leaves the period invalid, which scan then skips.
    if (!GetSimePeriod(start, end, year, month, 0)) {
        start = QDate();
        end = QDate();
    }
    // Calendar months carry no closing day, shift or day count.
    simeBi = 0;
    simeShift = 0;
    dayCount = 0;
}

void TKouzaSyukeiData::buildItems(Database &db)
{
    Items.clear();
    // Register kinds 4, 5 and 6 list income and expense categories; every other kind lists balance
    // accounts.
    const bool incomeExpense = RegisterKind == 4 || RegisterKind == 5 || RegisterKind == 6;
    for (const THimokuData &h : m_book.caches->VisibleHimokuArray) {
        // The group rows 1 収入, 2 支出 and 3 口座 head the cache; they hold
        // no lines of their own.
        if (h.Code <= AccountGroupCode)
            continue;
        const bool wanted = incomeExpense ? isIncomeOrExpense(h.Bu1) : isBalanceGroup(h.Bu1);
        if (!wanted)
            continue;
        TKouzaData k;
        k.Code = h.Code;
        k.Name = h.Name;
        k.Bunrui = h.Bunrui;
        k.Karigata = h.Karigata;
        k.Bu1 = h.Bu1;
        k.Bu2 = h.Bu2;
        k.FurikomiBi = h.FurikomiBi;
        k.Syokizan = h.Syokizan;
        // Every balance starts at the opening balance, and scan adds the journal's movements to
        // each.
        k.ZenkiZan = k.ZengetuZan = k.KensakuZan = k.GetumatuZan = k.GaiyoZan = k.ZenbuZan = k.Syokizan;
        // Income and expense categories take the closing day of their group row.
        const int periodCode = h.Bu1 == TClassGroup::Income    ? IncomeGroupCode
                               : h.Bu1 == TClassGroup::Expense ? ExpenseGroupCode
                                                               : h.Code;
        setPeriod(db, periodCode, k.Nendo, k.Getudo, k.SimeBi, k.SimeShift, k.DayCount, k.StartDate, k.EndDate,
                  k.NendoStart, k.NendoEnd);
        Items << k;
    }
}

void TKouzaSyukeiData::buildClasses(Database &db)
{
    Classes.clear();
    // Classes keep BunruiTable's order; scan and MakeSubject read Classes[0] as the year's result.
    for (qsizetype i = 0; i < qsizetype(BunruiTable.size()); ++i) {
        const TBunruiRec &r = BunruiTable[size_t(i)];
        TBunruiInfo c;
        c.Bunrui = uint8_t(r.code);
        c.Name = r.name.toString();
        c.Bu1 = r.bu1;
        c.Bu2 = r.bu2;
        // Row 0 is never debit-side, whatever its side value.
        c.Karigata = i > 0 && r.side == 1;
        // Row 0 is the year's result: it follows the income and expense
        // closing day when the year's-result register is the one computed
        // for and both sides close alike, else the accounts' group row.
        int code = AccountGroupCode;
        if (r.code == 0)
            code = RegisterKind == 6 && SameIriDeruSime ? IncomeGroupCode : AccountGroupCode;
        else if (r.bu1 == TClassGroup::Income)
            code = IncomeGroupCode;
        else if (r.bu1 == TClassGroup::Expense)
            code = ExpenseGroupCode;
        setPeriod(db, code, c.Nendo, c.Getudo, c.SimeBi, c.SimeShift, c.DayCount, c.StartDate, c.EndDate,
                  c.NendoStart, c.NendoEnd);
        Classes << c;
    }
    // A class's opening balance and count are those of its visible items. Items whose class is not
    // in the table add nothing.
    for (const TKouzaData &k : Items) {
        const int ci = ClassIndexOf(k.Bunrui);
        if (ci < 0)
            continue;
        Classes[ci].Syokizan += k.Syokizan;
        Classes[ci].Count += 1;
    }
    // Each class balance starts from that sum, as each item's does.
    for (TBunruiInfo &c : Classes)
        c.GaiyoZan = c.ZenbuZan = c.ZenkiZan = c.ZengetuZan = c.Syokizan;
}

void TKouzaSyukeiData::scan(Database &db)
{
    // With no items there is nothing to sum, and Classes is not read.
    if (Items.isEmpty())
        return;
    // Every date a bucket starts or ends at, for every item, its class and
    // the result row: few dates, whatever the size of the book. The journal
    // is summed per code and per stretch between two of these dates in one
    // grouped pass per side; each item's buckets are then sums of stretches.
    const TBunruiInfo &result = Classes[0];
    // Bounds are distinct and valid only. An end date adds the day after it, so the stretches
    // before that bound include the end day itself.
    QList<QDate> bounds;
    auto bound = [&bounds](const QDate &d) {
        if (d.isValid() && !bounds.contains(d))
            bounds << d;
    };
    for (const TKouzaData &k : Items) {
        bound(k.NendoStart);
        bound(k.StartDate);
        if (k.EndDate.isValid())
            bound(k.EndDate.addDays(1));
    }
    for (const TBunruiInfo &c : Classes) {
        bound(c.NendoStart);
        bound(c.StartDate);
    }
    if (SearchDate.isValid())
        bound(SearchDate.addDays(1));
    if (GaiyoDate.isValid())
        bound(GaiyoDate.addDays(1));
    // The stretch CASE below needs the bounds in ascending order.
    std::sort(bounds.begin(), bounds.end());

    // Stretch i holds the dates before bounds[i] and on or after bounds[i-1];
    // a line without a date is in stretch -1 and counts only in 全部.
    QString stretch = u"CASE WHEN RECDATE IS NULL THEN -1"_s;
    for (qsizetype i = 0; i < bounds.size(); ++i)
        stretch += u" WHEN RECDATE < '%1' THEN %2"_s.arg(bounds[i].toString(Qt::ISODate)).arg(i);
    stretch += u" ELSE %1 END"_s.arg(bounds.size());

    // Null amounts are left out, and reserved lines and the condition are filtered as in the
    // register's Open.
    QString where = u"KINGAKU IS NOT NULL"_s;
    if (!IncludeReserved)
        where += u" AND (RESERVED IS NULL OR RESERVED = 0)"_s;
    if (!ConditionSql.trimmed().isEmpty())
        where += u" AND ("_s + ConditionSql + u")"_s;

    QHash<int, int> indexOf;
    // Maps each item's code to its index; codes that are not items are ignored when summing.
    for (qsizetype i = 0; i < Items.size(); ++i)
        indexOf.insert(Items[i].Code, int(i));
    // One more stretch than there are bounds: the dates on or after the last bound.
    const int stretches = int(bounds.size()) + 1;

    // One pass over the journal by code pair: a line moves the item of its
    // debit code and the item of its credit code by the same amount, so the
    // pair's sums serve both sides. Amounts are REAL in the book; each
    // becomes its exact count of ten-thousandths before the engine sums it.
    // Most lines of a long book lie before the first bound and only need one
    // sum per pair (a plain scan: "+RECDATE" keeps the engine off the date
    // index there); the few later ones come through the date index, split by
    // stretch.
    const QString amount = u"SUM(CAST(ROUND(KINGAKU * 10000) AS INTEGER))"_s;
    const QString first = bounds.isEmpty() ? QString() : bounds.first().toString(Qt::ISODate);
    // [0] the debit side, [1] the credit side.
    QList<QList<Currency>> sidesSums[2] = {QList<QList<Currency>>(Items.size()), QList<QList<Currency>>(Items.size())};
    QList<Currency> sidesUndated[2] = {QList<Currency>(Items.size()), QList<Currency>(Items.size())};
    // Adds one grouped row's sum to the item named in one code column, skipping a null code or a
    // code that is not an item. Stretch -1 goes to the undated sums.
    auto add = [&](int side, const Statement &st, int column, int s, Currency sum) {
        if (st.isNull(column))
            return;
        const auto it = indexOf.constFind(int(st.intValue(column)));
        if (it == indexOf.constEnd())
            return;
        if (s < 0) {
            sidesUndated[side][*it] += sum;
            return;
        }
        QList<Currency> &row = sidesSums[side][*it];
        if (row.isEmpty())
            row.resize(stretches);
        row[s] += sum;
    };
    // A fixedStretch of -1 or more puts every row in that stretch, while -2 reads the stretch from
    // the fourth column. Each row's sum goes to its debit code's debit side and its credit code's
    // credit side.
    auto collect = [&](Statement &st, int fixedStretch) {
        while (st.next()) {
            const int s = fixedStretch >= -1 ? fixedStretch : int(st.intValue(3));
            const Currency sum = Currency::fromRaw(st.intValue(2));
            add(0, st, 0, s, sum);
            add(1, st, 1, s, sum);
        }
    };
    // Without a condition the sums come from the totals the book keeps (a
    // few rows per code and year, whatever the book's age); a condition on
    // the lines needs the lines.
    // The book keeps the rows read for its next figures; a book handed
    // without its parts keeps none.
    TKeptStretchRows ownRows;
    TJournalStretches kept(m_book.stretchRows ? *m_book.stretchRows : ownRows, m_book.keptTrust);
    // The kept totals are used only without a condition and when Compute reports success. Each
    // item's per-stretch debit and credit sums and its undated sums are copied as they stand.
    if (ConditionSql.trimmed().isEmpty() && kept.Compute(db, bounds, IncludeReserved)) {
        const QHash<qint64, TCodeStretches> &codes = kept.Codes();
        for (qsizetype ii = 0; ii < Items.size(); ++ii) {
            const auto it = codes.constFind(Items[ii].Code);
            if (it == codes.constEnd())
                continue;
            for (const int side : {0, 1}) {
                const QList<qint64> &sums = side == 0 ? it->Debit : it->Credit;
                QList<Currency> &row = sidesSums[side][ii];
                if (!sums.isEmpty()) {
                    row.resize(stretches);
                    for (int i = 0; i < stretches; ++i)
                        row[i] = Currency::fromRaw(sums.at(i));
                }
                sidesUndated[side][ii] = Currency::fromRaw(side == 0 ? it->UndatedDebit : it->UndatedCredit);
            }
        }
    } else if (bounds.isEmpty()) {
        // With no bounds there is a single stretch, so every dated line goes to stretch 0.
        Statement all(db, u"SELECT KARICODE, KASICODE, %1 FROM Master WHERE %2 AND RECDATE IS NOT NULL GROUP BY 1, 2"_s
                              .arg(amount, where));
        collect(all, 0);
    } else {
        // Every line before the first bound lies in stretch 0 and needs no CASE; only the later
        // lines are grouped by stretch.
        Statement early(db, u"SELECT KARICODE, KASICODE, %1 FROM Master WHERE %2 AND +RECDATE < ? GROUP BY 1, 2"_s
                                .arg(amount, where));
        early.bind(1, first);
        collect(early, 0);
        Statement late(db, u"SELECT KARICODE, KASICODE, %1, %2 FROM Master WHERE %3 AND RECDATE >= ? GROUP BY 1, 2, 4"_s
                               .arg(amount, stretch, where));
        late.bind(1, first);
        collect(late, -2);
    }
    // Undated lines are read from the journal into stretch -1 whenever kept reports no stretches.
    if (!kept.StretchCount()) {
        Statement none(db, u"SELECT KARICODE, KASICODE, %1 FROM Master WHERE %2 AND RECDATE IS NULL GROUP BY 1, 2"_s
                               .arg(amount, where));
        collect(none, -1);
    }

    // The debit side is added first, then the credit side. Each side is signed per record, so the
    // balances end as debit minus credit or the reverse.
    for (const bool debit : {true, false}) {
        const QList<QList<Currency>> &sums = sidesSums[debit ? 0 : 1];
        const QList<Currency> &undated = sidesUndated[debit ? 0 : 1];
        for (qsizetype ii = 0; ii < Items.size(); ++ii) {
            const QList<Currency> &row = sums[ii];
            if (row.isEmpty() && undated[ii] == Currency())
                continue;
            // The sum of the lines dated before d; 0 for no date.
            auto before = [&](const QDate &d) {
                Currency c;
                if (!d.isValid() || row.isEmpty())
                    return c;
                const qsizetype j = bounds.indexOf(d);
                for (qsizetype i = 0; i <= j; ++i)
                    c += row[i];
                return c;
            };
            Currency dated;
            for (const Currency &c : row)
                dated += c;
            TKouzaData &k = Items[ii];
            const int ci = ClassIndexOf(k.Bunrui);
            if (ci < 0)
                continue;
            // A debit-side (Karigata) record counts debits as plus and credits as minus, and a
            // credit-side one the reverse: an account debited 500 and credited 200 gains 300.
            auto signedFor = [debit](bool karigata, Currency c) { return karigata == debit ? c : -c; };
            const Currency all = dated + undated[ii];
            const Currency beforeStart = before(k.StartDate);
            // throughEnd sums the lines up to and including the period's last day.
            const Currency throughEnd = k.EndDate.isValid() ? before(k.EndDate.addDays(1)) : Currency();
            const bool period = k.StartDate.isValid() && k.EndDate.isValid();
            const Currency gaiyo = GaiyoDate.isValid() ? before(GaiyoDate.addDays(1)) : Currency();

            TBunruiInfo &c = Classes[ci];
            // The item's class gets the same movements, signed by the class's own side and
            // measured at the class's own period dates.
            c.ZenkiZan += signedFor(c.Karigata, before(c.NendoStart));
            c.ZengetuZan += signedFor(c.Karigata, before(c.StartDate));
            c.GaiyoZan += signedFor(c.Karigata, gaiyo);
            c.ZenbuZan += signedFor(c.Karigata, all);

            k.ZenkiZan += signedFor(k.Karigata, before(k.NendoStart));
            k.ZengetuZan += signedFor(k.Karigata, beforeStart);
            // Lines after the period go to YokugetuGaku. The period's debits become NyukinGaku and
            // its credits SyukkinGaku, both unsigned.
            if (period) {
                k.YokugetuGaku += signedFor(k.Karigata, dated - throughEnd);
                (debit ? k.NyukinGaku : k.SyukkinGaku) += throughEnd - beforeStart;
            }
            k.KensakuZan += signedFor(k.Karigata, SearchDate.isValid() ? before(SearchDate.addDays(1)) : Currency());
            k.GaiyoZan += signedFor(k.Karigata, gaiyo);
            k.ZenbuZan += signedFor(k.Karigata, all);

            // Income and expense items also move the year's result, where credits count as plus
            // and debits as minus, measured at the result's own dates.
            if (isIncomeOrExpense(k.Bu1)) {
                Classes[0].ZenkiZan += signedFor(false, before(result.NendoStart));
                Classes[0].ZengetuZan += signedFor(false, before(result.StartDate));
            }
        }
    }
}

void TKouzaSyukeiData::finish()
{
    for (TKouzaData &k : Items) {
        // Month-end balance: a debit-side record with 1000 before the month, 300 in and 100 out
        // ends at 1200. It is worked out before the rebasing below so that it is rebased too.
        k.GetumatuZan = k.Karigata ? k.ZengetuZan + k.NyukinGaku - k.SyukkinGaku
                                   : k.ZengetuZan - k.NyukinGaku + k.SyukkinGaku;
        // For a record whose group is ordered before Asset, ZenkiZan 800 and ZenbuZan 1500 leave
        // ZenbuZan 700 and ZenkiZan 0.
        if (k.Bu1 < TClassGroup::Asset) {
            // A category counts from the start of its fiscal year; its opening
            // balance plays no part.
            for (Currency *v : {&k.ZengetuZan, &k.YokugetuGaku, &k.KensakuZan, &k.GetumatuZan, &k.GaiyoZan,
                                &k.ZenbuZan})
                *v -= k.ZenkiZan;
            k.ZenkiZan = Currency();
        }
    }
    for (TBunruiInfo &c : Classes) {
        if (c.Bu1 >= TClassGroup::Asset)
            continue;
        // Classes rebase only the balances that scan gave them.
        for (Currency *v : {&c.ZengetuZan, &c.GaiyoZan, &c.ZenbuZan})
            *v -= c.ZenkiZan;
        c.ZenkiZan = Currency();
    }
}

// Fills subject, title, nendo, getudo and bu1 for one register. It returns false for an index out
// of range or a choice with no visible codes. monthly picks the month's period and the balance
// before it; otherwise it picks the fiscal year's. balancesKnown follows Computed, so subjects
// made after ListWithoutBalances chart nothing.
bool TKouzaSyukeiData::MakeSubject(int kind, int index, bool monthly, TRegisterSubject &subject, QString &title,
                                   int &nendo, int &getudo, TClassGroup &bu1) const
{
    subject = TRegisterSubject();
    subject.includeReserved = IncludeReserved;
    subject.balancesKnown = Computed;
    subject.conditionSql = ConditionSql;
    auto periodOf = [&](const auto &rec) {
        subject.start = monthly ? rec.StartDate : rec.NendoStart;
        subject.end = monthly ? rec.EndDate : rec.NendoEnd;
        nendo = rec.Nendo;
        getudo = rec.Getudo;
    };
    auto opening = [monthly](const auto &rec) { return monthly ? rec.ZengetuZan : rec.ZenkiZan; };

    switch (kind) {
    case 1:
    // Kinds 1 and 5: one item, whose lines are both read and judged by its own code.
    case 5: {
        if (index < 0 || index >= Items.size())
            return false;
        const TKouzaData &k = Items[index];
        periodOf(k);
        title = k.Name;
        subject.kind = TRegisterSubject::Kind::Item;
        subject.registerCodes = {k.Code};
        subject.filterCodes = {k.Code};
        subject.startBalance = opening(k);
        subject.growsOnDebit = k.Karigata;
        bu1 = k.Bu1;
        return true;
    }
    // Kind 0: a class. filterCodes take every code of the class from the full list, so lines of
    // hidden accounts are read too; direction still comes from the visible items alone.
    case 0: {
        if (index < 0 || index >= Classes.size())
            return false;
        const TBunruiInfo &c = Classes[index];
        for (const TKouzaData &k : Items)
            if (k.Bunrui == c.Bunrui)
                subject.registerCodes << k.Code;
        if (subject.registerCodes.isEmpty())
            return false;
        // Hidden accounts of the class too: their lines belong to the class.
        for (const THimokuData &h : m_book.caches->AllHimokuArray)
            if (h.Code > AccountGroupCode && h.Bunrui == c.Bunrui)
                subject.filterCodes << h.Code;
        periodOf(c);
        title = c.Name + u"分類"_s;
        subject.kind = TRegisterSubject::Kind::Codes;
        subject.startBalance = opening(c);
        subject.growsOnDebit = c.Karigata;
        bu1 = c.Bu1;
        return true;
    }
    case 2:
    // Kinds 2 and 4: a whole group, with index 1 to 4 mapped by classGroupOf. The period is the
    // first matching class's, and the opening is the sum over all matching classes. Expense and
    // asset groups grow on debit.
    case 4: {
        if (index < 1 || index > 4)
            return false;
        for (const TKouzaData &k : Items)
            if (k.Bu1 == classGroupOf(index))
                subject.registerCodes << k.Code;
        if (subject.registerCodes.isEmpty())
            return false;
        for (const THimokuData &h : m_book.caches->AllHimokuArray)
            if (h.Code > AccountGroupCode && BunruiToBu1(h.Bunrui) == classGroupOf(index))
                subject.filterCodes << h.Code;
        bool periodSet = false;
        for (const TBunruiInfo &c : Classes) {
            if (c.Bu1 != classGroupOf(index))
                continue;
            if (!periodSet) {
                periodOf(c);
                periodSet = true;
            }
            subject.startBalance += opening(c);
        }
        static const char *const names[] = {"", "収入全体", "支出全体", "資産全体", "負債全体"};
        title = QString::fromUtf8(names[index]);
        subject.kind = TRegisterSubject::Kind::Codes;
        bu1 = classGroupOf(index);
        subject.growsOnDebit = bu1 == TClassGroup::Expense || bu1 == TClassGroup::Asset;
        return true;
    }
    case 3: {
        // Kind 3, net worth, ignores index. The result row sets the period and the opening is
        // assets less liabilities. No codes are set, since Open reads every line for net worth and
        // directionOf judges each line by its classes.
        periodOf(Classes[0]);
        for (const TBunruiInfo &c : Classes) {
            if (c.Bu1 == TClassGroup::Asset)
                subject.startBalance += opening(c);
            else if (c.Bu1 == TClassGroup::Liability)
                subject.startBalance -= opening(c);
        }
        title = u"全財産"_s;
        subject.kind = TRegisterSubject::Kind::NetWorth;
        subject.growsOnDebit = true;
        bu1 = TClassGroup::None;
        return true;
    }
    case 6: {
        // Kind 6, the year's result, ignores index too. It reads every income and expense line,
        // hidden ones included, and judges direction by class, so registerCodes stays empty; it
        // grows on credit.
        periodOf(Classes[0]);
        for (const THimokuData &h : m_book.caches->AllHimokuArray) {
            if (h.Code > AccountGroupCode && isIncomeOrExpense(BunruiToBu1(h.Bunrui)))
                subject.filterCodes << h.Code;
        }
        subject.startBalance = opening(Classes[0]);
        title = u"年度内収支"_s;
        subject.kind = TRegisterSubject::Kind::YearResult;
        subject.growsOnDebit = false;
        bu1 = TClassGroup::None;
        return true;
    }
    default:
        return false;
    }
}

/*
 * Reads one register subject's journal lines for a period into memory and gives each line its
 * direction and its running balance. Open builds the filter from the subject and reads the
 * journal's row 0 on its own. It merges that row into the date-ordered stream and classifies every
 * line through directionOf, which uses the category caches for net worth and the year's result,
 * and the subject's codes otherwise. The in and out totals gathered in the same pass feed
 * Difference and EndBalance. RowOnOrBefore, LastRowOnOrBefore and ChartDays only read the finished
 * rows, so Open must run first; Close empties them.
 */
#include "figures/KouzaRegisterLines.h"

#include <algorithm>
#include <cstring>

#include <sqlcipher/sqlite3.h>

#include <QStringList>

#include "engine/HimokuCache.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

namespace {

// Turns the codes into the text of an SQL IN list, such as (3,7,12); the parts are integers only,
// so nothing needs quoting.
QString codeList(const QList<int> &codes)
{
    QStringList parts;
    for (int c : codes)
        parts << QString::number(c);
    // An empty list matches nothing.
    return u"("_s + (parts.isEmpty() ? u"-100"_s : parts.join(u',')) + u")"_s;
}

// Dates are stored as ISO text; parsing them by hand keeps the one pass over a
// year of lines cheap.
QDate isoDate(const char *t)
{
    // A NULL column, or text that is not ten characters long with dashes at offsets 4 and 7, gives
    // an invalid date. The digit positions are not checked, and a month or day out of range also
    // ends as an invalid QDate.
    if (!t || std::strlen(t) != 10 || t[4] != '-' || t[7] != '-')
        return QDate();
    // Reads count characters from offset from as one decimal number, most significant digit first:
    // characters '0' and '9' give 9.
    auto num = [t](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i)
            v = v * 10 + (t[i] - '0');
        return v;
    };
    return QDate(num(0, 4), num(5, 2), num(8, 2));
}

} // namespace

// For net worth, a line debiting a balance account against an income or expense code is In, and
// the reverse is Out. Income against expense is None, and anything else, such as a transfer
// between two accounts, is Neither. The year's result swaps In and Out. Other subjects go by the
// register codes: debit alone inside is In, credit alone is Out, and both or neither inside is
// Neither.
TRegisterDirection TKouzaRegisterLines::directionOf(int kari, int kasi) const
{
    if (m_subject.kind == TRegisterSubject::Kind::NetWorth || m_subject.kind == TRegisterSubject::Kind::YearResult) {
        const TClassGroup g = GetHimokuBu1(*m_caches, kari);
        const TClassGroup h = GetHimokuBu1(*m_caches, kasi);
        const bool inflow = isBalanceGroup(g) && isIncomeOrExpense(h);
        const bool outflow = isIncomeOrExpense(g) && isBalanceGroup(h);
        if (m_subject.kind == TRegisterSubject::Kind::NetWorth) {
            if (inflow)
                return TRegisterDirection::In;
            if (outflow)
                return TRegisterDirection::Out;
            if (isIncomeOrExpense(g) && isIncomeOrExpense(h))
                return TRegisterDirection::None;
            return TRegisterDirection::Neither;
        }
        return inflow ? TRegisterDirection::Out : outflow ? TRegisterDirection::In : TRegisterDirection::Neither;
    }
    const bool k = m_subject.registerCodes.contains(kari);
    const bool s = m_subject.registerCodes.contains(kasi);
    return k && !s ? TRegisterDirection::In : s && !k ? TRegisterDirection::Out : TRegisterDirection::Neither;
}

void TKouzaRegisterLines::Open(Database &db, const TRegisterSubject &subject)
{
    const TBookStamp stamp = TBookStamp::of(db);
    QByteArray classes = CategoriesKey(m_caches->AllHimokuArray);
    // The rows are kept only when the lines are open and the book state, the subject and the
    // category key all match what they were read with.
    if (m_open && stamp.sameAs(m_stamp) && subject == m_subject && classes == m_classesRead)
        return;
    // State is cleared before the read, so a throw below leaves the lines closed and the next Open
    // reads them again.
    m_stamp = TBookStamp();
    m_rows.clear();
    m_open = false;
    m_subject = subject;
    m_nyukin = m_syukkin = Currency();
    try {
        QString where = u"RECDATE >= :start AND RECDATE <= :end"_s;
        // Net worth reads every line of the period; other subjects read only lines with one of
        // their filter codes on either side.
        if (subject.kind != TRegisterSubject::Kind::NetWorth) {
            const QString list = codeList(subject.filterCodes);
            where += u" AND (KARICODE IN %1 OR KASICODE IN %1)"_s.arg(list);
        }
        if (!subject.includeReserved)
            where += u" AND (RESERVED IS NULL OR RESERVED = 0)"_s;
        if (!subject.conditionSql.trimmed().isEmpty())
            where += u" AND ("_s + subject.conditionSql + u")"_s;
        // KINGAKU is REAL; Currency::fromDouble rounds it to the exact
        // ten-thousandths, as the engine's ROUND would, without the engine's
        // function calls on every line.
        const QString columns = u"DATANO, RECDATE, KINGAKU, KARICODE, KASICODE, "
                                "HINMEICODE, SHOPCODE, PERSONCODE, ZEIATUKAI, RESERVED"_s;
        // Reads the columns in the order of columns; the date is taken as the column's raw text
        // and handed to isoDate.
        auto read = [](Statement &st) {
            TRegisterRow r;
            r.DataNo = int32_t(st.intValue(0));
            r.RecDate = isoDate(reinterpret_cast<const char *>(sqlite3_column_text(st.handle(), 1)));
            r.Kingaku = Currency::fromDouble(st.doubleValue(2));
            r.KariCode = int32_t(st.intValue(3));
            r.KasiCode = int32_t(st.intValue(4));
            r.HinmeiCode = int32_t(st.intValue(5));
            r.ShopCode = int32_t(st.intValue(6));
            r.PersonCode = int32_t(st.intValue(7));
            r.ZeiAtukai = taxTreatmentOf(int(st.intValue(8)));
            r.Reserved = st.intValue(9) != 0;
            return r;
        };
        // The journal's row 0 (DATANO 0) is always part of the
        // register. It is read on its own, so that the period's lines come
        // through the date index already in (RECDATE, DATANO) order.
        QList<TRegisterRow> lines;
        {
            // Row 0 is read with no date, reserved or condition filter, so it appears in every
            // register.
            Statement rowZero(db, u"SELECT %1 FROM Master WHERE DATANO = 0"_s.arg(columns));
            if (rowZero.next())
                lines << read(rowZero);
        }
        Statement st(db, u"SELECT %1 FROM Master WHERE %2 AND DATANO <> 0 ORDER BY RECDATE, DATANO"_s.arg(columns, where));
        st.bind(u":start"_s, subject.start.toString(Qt::ISODate));
        st.bind(u":end"_s, subject.end.toString(Qt::ISODate));
        const bool rowZeroFirst = !lines.isEmpty();
        TRegisterRow rowZeroRow = rowZeroFirst ? lines.takeFirst() : TRegisterRow();
        bool rowZeroPlaced = !rowZeroFirst;
        m_rows.reserve(1000);

        Currency balance = subject.startBalance;
        auto add = [&](TRegisterRow r) {
            // A row starts a date when its date differs from the previous row's (for the first
            // row, when it has a date at all), and that same test marks the previous row as the
            // last of its date.
            r.FirstOfDate = m_rows.isEmpty() ? r.RecDate.isValid() : r.RecDate != m_rows.last().RecDate;
            if (!m_rows.isEmpty())
                m_rows.last().LastOfDate = r.FirstOfDate;
            // Row 0 never moves the balance or the totals. With growsOnDebit, an In line of 300 on
            // a start of 1000 gives 1300, and a following Out line of 200 gives 1100; without it
            // the signs flip. Neither lines leave the balance as it is.
            r.Direction = r.DataNo == 0 ? TRegisterDirection::None : directionOf(r.KariCode, r.KasiCode);
            if (r.Direction == TRegisterDirection::In) {
                m_nyukin += r.Kingaku;
                balance += subject.growsOnDebit ? r.Kingaku : -r.Kingaku;
            } else if (r.Direction == TRegisterDirection::Out) {
                m_syukkin += r.Kingaku;
                balance += subject.growsOnDebit ? -r.Kingaku : r.Kingaku;
            }
            r.Balance = balance;
            // Capacity grows in steps of 1000 rows.
            if (m_rows.size() == m_rows.capacity())
                m_rows.reserve(m_rows.size() + 1000);
            m_rows << r;
        };
        while (st.next()) {
            TRegisterRow r = read(st);
            // Row 0 goes in just before the first line dated on or after it. When no such line
            // exists, it is added after all of them below.
            if (!rowZeroPlaced && !(r.RecDate < rowZeroRow.RecDate)) {
                add(rowZeroRow);
                rowZeroPlaced = true;
            }
            add(r);
        }
        if (!rowZeroPlaced)
            add(rowZeroRow);
        // The loop sets a row's LastOfDate only when a later row arrives, so the final row is set
        // here.
        if (!m_rows.isEmpty())
            m_rows.last().LastOfDate = true;
        m_open = true;
        m_stamp = stamp;
        m_classesRead = std::move(classes);
    } catch (...) {
        // Rows already added are dropped; m_open and m_stamp were reset before the try.
        m_rows.clear();
        throw;
    }
}

void TKouzaRegisterLines::Close()
{
    m_rows.clear();
    m_open = false;
    m_nyukin = m_syukkin = Currency();
}

Currency TKouzaRegisterLines::Difference() const
{
    // In 500 and out 200 give 300 for a subject growing on debit and -300 otherwise. EndBalance is
    // therefore the last row's running balance.
    return m_subject.growsOnDebit ? m_nyukin - m_syukkin : m_syukkin - m_nyukin;
}

Currency TKouzaRegisterLines::EndBalance() const
{
    return m_subject.startBalance + Difference();
}

int TKouzaRegisterLines::RowOnOrBefore(const QDate &date) const
{
    if (m_rows.isEmpty())
        return -1;
    // The rows are in date order; row 0 may carry no date and sorts first.
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), date,
                               [](const QDate &d, const TRegisterRow &r) { return d < r.RecDate; });
    const int index = int(it - m_rows.begin()) - 1;
    return index < 0 ? 0 : index;
}

int TKouzaRegisterLines::LastRowOnOrBefore(const QDate &day) const
{
    // A linear scan from the end that does not depend on the sort order.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i)
        if (m_rows[i].RecDate <= day)
            return i;
    return -1;
}

QList<TChartDay> TKouzaRegisterLines::ChartDays() const
{
    QList<TChartDay> days;
    if (!m_open || !m_subject.balancesKnown || !m_subject.start.isValid() || !m_subject.end.isValid())
        return days;
    const QDate day0 = m_subject.start.addDays(-1);
    // For a 30-day period, day0 is the day before its start and count is 31. An end before the
    // start gives a count of 1 or less, and then no points.
    const qint64 count = day0.daysTo(m_subject.end) + 1;
    if (count <= 1)
        return days;
    days.resize(count);
    for (qint64 i = 0; i < count; ++i)
        days[i].Day = day0.addDays(i);
    // The day before the period holds the starting balance.
    days[0].Balance = m_subject.startBalance;
    days[0].HasValue = true;
    // Rows are in date order, so the last row of each day overwrites the earlier ones and leaves
    // that day's closing balance. Rows outside the range are skipped.
    for (const TRegisterRow &r : m_rows) {
        if (!r.RecDate.isValid())
            continue;
        const qint64 i = day0.daysTo(r.RecDate);
        if (i < 0 || i >= count)
            continue;
        days[i].Balance = r.Balance;
        days[i].HasValue = true;
    }
    // Days without a line carry the previous day's balance forward, starting from days[0].
    for (qint64 i = 1; i < count; ++i)
        if (!days[i].HasValue)
            days[i].Balance = days[i - 1].Balance;
    return days;
}

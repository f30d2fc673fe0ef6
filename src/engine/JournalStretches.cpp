#include "engine/JournalStretches.h"

#include <algorithm>
#include <vector>

#include <QSet>

#include "engine/JournalLineKeys.h"
#include "engine/MasterTotals.h"
#include "platform/db/Database.h"
#include "platform/db/KeptTotalsNames.h"

using namespace Qt::StringLiterals;
using namespace JournalLineKeys;

namespace {

qint64 monthOf(const QDate &d)
{
    return qint64(d.year()) * 100 + d.month();
}

QString monthText(const QDate &d)
{
    return d.toString(u"yyyy-MM"_s);
}

// A month's sums per code, debit and credit.
using MonthSums = QHash<qint64, std::pair<qint64, qint64>>;

} // namespace

bool TJournalStretches::Compute(Database &db, const QList<QDate> &givenEdges, bool includeReserved)
{
    m_codes.clear();
    m_stretches = 0;
    if (!MasterTotals::InPlace(db))
        return false;
    QList<QDate> edges = givenEdges;
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const int n = int(edges.size());
    m_stretches = n + 1;

    QList<QByteArray> texts;
    // Each edge's year and month, in the edges' order (so sorted too).
    std::vector<qint64> years, months;
    QSet<qint64> edgeYears, edgeMonths;
    for (const QDate &e : std::as_const(edges)) {
        texts << e.toString(Qt::ISODate).toLatin1();
        years.push_back(e.year());
        months.push_back(monthOf(e));
        edgeYears << e.year();
        edgeMonths << monthOf(e);
    }
    const auto stretchOfText = [&](QByteArrayView date) {
        return int(std::upper_bound(texts.cbegin(), texts.cend(), date,
                                    [](QByteArrayView d, const QByteArray &e) { return compareText(d, e) < 0; }) -
                   texts.cbegin());
    };
    // A year or a month no date cuts lies wholly after the dates before it.
    const auto stretchOfYear = [&](qint64 year) {
        return int(std::lower_bound(years.cbegin(), years.cend(), year) - years.cbegin());
    };
    const auto stretchOfMonth = [&](qint64 month) {
        return int(std::lower_bound(months.cbegin(), months.cend(), month) - months.cbegin());
    };
    // One code's debit and credit into a stretch; stretch -1: no date.
    const auto addSides = [&](qint64 code, int stretch, qint64 debit, qint64 credit) {
        if (debit == 0 && credit == 0)
            return;
        TCodeStretches &c = m_codes[code];
        if (stretch < 0) {
            c.UndatedDebit += debit;
            c.UndatedCredit += credit;
            return;
        }
        for (auto [sums, amount] : {std::pair{&c.Debit, debit}, std::pair{&c.Credit, credit}}) {
            if (amount == 0)
                continue;
            if (sums->isEmpty())
                sums->resize(m_stretches);
            (*sums)[stretch] += amount;
        }
    };
    const auto add = [&](qint64 code, bool debit, int stretch, qint64 amount) {
        addSides(code, stretch, debit ? amount : 0, debit ? 0 : amount);
    };
    // The months a date cuts: their rows' sums, less what is read of their lines.
    QHash<qint64, MonthSums> cut;

    const QString table = KeptTotalsNames::table();
    const QString booked = includeReserved ? QString() : u" AND RESERVED = 0"_s;
    {
        Statement rows(db, u"SELECT PERIOD, CODE, KARIGAKU, KASIGAKU FROM %1 WHERE KIND = 0%2"_s.arg(table, booked));
        while (rows.next()) {
            const qint64 year = rows.intValue(0);
            if (edgeYears.contains(year))
                continue;
            addSides(rows.intValue(1), stretchOfYear(year), rows.intValue(2), rows.intValue(3));
        }
    }
    {
        // The years a date falls in, by their months.
        Statement rows(db, u"SELECT PERIOD, CODE, KARIGAKU, KASIGAKU FROM %1 WHERE KIND = 1 AND PERIOD BETWEEN ? AND ?%2"_s
                               .arg(table, booked));
        for (const qint64 year : std::as_const(edgeYears)) {
            rows.reset();
            rows.bind(1, year * 100);
            rows.bind(2, year * 100 + 99);
            while (rows.next()) {
                const qint64 month = rows.intValue(0);
                if (edgeMonths.contains(month)) {
                    auto &sums = cut[month][rows.intValue(1)];
                    sums.first += rows.intValue(2);
                    sums.second += rows.intValue(3);
                    continue;
                }
                addSides(rows.intValue(1), stretchOfMonth(month), rows.intValue(2), rows.intValue(3));
            }
        }
    }
    {
        Statement other(db, u"SELECT KIND, PERIOD, CODE, KARIGAKU, KASIGAKU FROM %1 WHERE KIND >= 2%2"_s.arg(table, booked));
        while (other.next()) {
            int s = -1;
            if (other.intValue(0) == KindOther) {
                const Period p = Period::read(other, 1);
                s = p.type == Period::Text ? stretchOfText(p.bytes) : p.type == Period::Blob ? n : 0;
            }
            addSides(other.intValue(2), s, other.intValue(3), other.intValue(4));
        }
    }
    // Each line's side and amount where it belongs: in a cut month's sums or
    // in its stretch.
    const auto addLine = [&](const Line &line, MonthSums *intoMonth) {
        int s = -1;
        if (line.kind == KindYear)
            s = edgeMonths.contains(line.month) ? -2 : stretchOfMonth(line.month);
        else if (line.kind == KindOther)
            s = line.period.type == Period::Text ? stretchOfText(line.period.bytes)
                : line.period.type == Period::Blob ? n
                                                   : 0;
        for (const bool debit : {true, false}) {
            const std::optional<qint64> &code = debit ? line.debitCode : line.creditCode;
            if (!code)
                continue;
            if (s == -2) {
                auto &sums = (*intoMonth)[*code];
                (debit ? sums.first : sums.second) += line.amount;
            } else {
                add(*code, debit, s, line.amount);
            }
        }
    };
    const QString bookedLine = includeReserved ? QString() : u"COALESCE(RESERVED, 0) = 0"_s;
    {
        // What the triggers noted since the totals were last brought up to date.
        Statement log(db, select(KeptTotalsNames::logTable(), u"SIGN"_s, bookedLine));
        while (log.next()) {
            const Line line = Line::read(log);
            addLine(line, line.kind == KindYear && edgeMonths.contains(line.month) ? &cut[line.month] : nullptr);
        }
    }

    // A cut month: the lines on every side of its cuts but the longest are
    // read through the date index and placed by their dates; the longest
    // side is the month's sums less them.
    QString rangeCondition = u"RECDATE >= ?1 AND RECDATE < ?2"_s;
    if (!bookedLine.isEmpty())
        rangeCondition += u" AND "_s + bookedLine;
    Statement range(db, u"SELECT RECDATE, CAST(KARICODE AS INTEGER), CAST(KASICODE AS INTEGER), "
                        "IFNULL(CAST(ROUND(KINGAKU * 10000) AS INTEGER), 0) FROM Master WHERE %1"_s.arg(rangeCondition));
    for (const qint64 month : std::as_const(edgeMonths)) {
        MonthSums &sums = cut[month];
        const QDate first(int(month / 100), int(month % 100), 1);
        const QDate next = first.addMonths(1);
        int a = 0;
        while (months.at(size_t(a)) != month)
            ++a;
        int b = a;
        while (b + 1 < n && months.at(size_t(b + 1)) == month)
            ++b;
        // Pieces 0 .. k: before edges[a], between two edges, from edges[b] on.
        const int k = b - a + 1;
        int longest = 0;
        qint64 longestDays = -1;
        for (int j = 0; j <= k; ++j) {
            const QDate from = j == 0 ? first : edges.at(a + j - 1);
            const QDate to = j == k ? next : edges.at(a + j);
            if (from.daysTo(to) > longestDays) {
                longestDays = from.daysTo(to);
                longest = j;
            }
        }
        const QByteArray prefix = monthText(first).toLatin1();
        const auto read = [&](const QByteArray &from, const QByteArray &to) {
            range.reset();
            range.bind(1, QString::fromLatin1(from));
            range.bind(2, QString::fromLatin1(to));
            while (range.next()) {
                // Texts between the month's and the next month's that do not
                // begin with the month are not dates; they are counted apart.
                // The range holds texts alone.
                const QByteArrayView date = range.textView(0);
                if (!date.startsWith(prefix))
                    continue;
                const int s = stretchOfText(date);
                const qint64 amount = range.intValue(3);
                for (const bool debit : {true, false}) {
                    const int column = debit ? 1 : 2;
                    if (range.isNull(column))
                        continue;
                    const qint64 code = range.intValue(column);
                    add(code, debit, s, amount);
                    auto &m = sums[code];
                    (debit ? m.first : m.second) -= amount;
                }
            }
        };
        if (longest > 0)
            read(monthText(first).toLatin1(), texts.at(a + longest - 1));
        if (longest < k)
            read(texts.at(a + longest), monthText(next).toLatin1());
        for (auto m = sums.cbegin(); m != sums.cend(); ++m)
            addSides(m.key(), a + longest, m.value().first, m.value().second);
    }
    return true;
}

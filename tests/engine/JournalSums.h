#pragma once

// The journal's sums per code and stretch of dates, as the lines themselves
// add them up and as the book's kept totals give them, written alike so that
// a test compares the two as text.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <climits>
#include <map>
#include <tuple>

#include "engine/JournalStretches.h"
#include "platform/db/Database.h"

namespace JournalSums {

// (code, debit side, stretch) -> ten-thousandths; stretch -1 for no date.
using Sums = std::map<std::tuple<qint64, bool, int>, qint64>;

// What the lines themselves add up to, by the engine's own comparisons of
// the stored dates with the edges: the truth the kept totals must give. Only
// the stretches from `lowest` to `highest` are kept.
inline Sums fromLines(Database &db, const QList<QDate> &edges, bool includeReserved, int lowest = INT_MIN,
                      int highest = INT_MAX)
{
    QString stretch = QStringLiteral("CASE WHEN RECDATE IS NULL THEN -1");
    for (int i = 0; i < edges.size(); ++i)
        stretch += QStringLiteral(" WHEN RECDATE < '%1' THEN %2").arg(edges.at(i).toString(Qt::ISODate)).arg(i);
    stretch += QStringLiteral(" ELSE %1 END").arg(edges.size());
    const QString booked = includeReserved ? QString() : QStringLiteral(" AND COALESCE(RESERVED, 0) = 0");
    Sums sums;
    for (const bool debit : {true, false}) {
        const QString code = debit ? QStringLiteral("KARICODE") : QStringLiteral("KASICODE");
        Statement st(db, QStringLiteral("SELECT CAST(%1 AS INTEGER), %2, SUM(CAST(ROUND(KINGAKU * 10000) AS INTEGER)) "
                                        "FROM Master WHERE %1 IS NOT NULL%3 GROUP BY 1, 2")
                             .arg(code, stretch, booked));
        while (st.next()) {
            const int s = int(st.intValue(1));
            if (st.intValue(2) != 0 && s >= lowest && s <= highest)
                sums[{st.intValue(0), debit, s}] = st.intValue(2);
        }
    }
    return sums;
}

// The same from the kept totals, with the rows kept of the book's earlier
// computations; a computation that fails shows as "0C@-99=1" beside the
// lines' figures.
inline Sums fromKept(Database &db, TKeptStretchRows &rows, TKeptTotalsTrust *trust, const QList<QDate> &edges,
                     bool includeReserved, TStretchSpan span = TStretchSpan::All)
{
    TJournalStretches kept(rows, trust);
    if (!kept.Compute(db, edges, includeReserved, span))
        return {{{0, false, -99}, 1}};
    Sums sums;
    for (auto it = kept.Codes().cbegin(); it != kept.Codes().cend(); ++it) {
        for (const bool debit : {true, false}) {
            const QList<qint64> &s = debit ? it->Debit : it->Credit;
            for (int i = 0; i < s.size(); ++i)
                if (s.at(i) != 0)
                    sums[{it.key(), debit, i}] = s.at(i);
            if (const qint64 undated = debit ? it->UndatedDebit : it->UndatedCredit; undated != 0)
                sums[{it.key(), debit, -1}] = undated;
        }
    }
    return sums;
}

inline QString describe(const Sums &sums)
{
    QStringList out;
    for (const auto &[key, v] : sums)
        out << QStringLiteral("%1%2@%3=%4")
                   .arg(std::get<0>(key))
                   .arg(std::get<1>(key) ? QStringLiteral("D") : QStringLiteral("C"))
                   .arg(std::get<2>(key))
                   .arg(v);
    return out.join(u' ');
}

// `count` month starts from `first`'s month, each moved to `day`.
inline QList<QDate> monthStarts(const QDate &first, int count, int day = 1)
{
    QList<QDate> dates;
    for (int i = 0; i < count; ++i)
        dates << QDate(first.year(), first.month(), 1).addMonths(i).addDays(day - 1);
    return dates;
}

} // namespace JournalSums

#include "engine/JournalStretches.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QSet>

#include "engine/BookStamp.h"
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

// The sums of a computation in one block per code, in the order the codes
// are met: the debit side's stretches, the credit side's, then the undated
// debit and credit. A computation adds tens of thousands of rows into a few
// hundred codes; one lookup per row and no list per code keeps that to the
// cost of reading the rows.
class FlatSums
{
public:
    explicit FlatSums(int stretches) : m_stretches(stretches), m_width(size_t(2 * stretches + 2)) {}

    void add(qint64 code, int stretch, qint64 debit, qint64 credit)
    {
        qint64 *block = of(code);
        if (stretch < 0) {
            block[2 * m_stretches] += debit;
            block[2 * m_stretches + 1] += credit;
            return;
        }
        block[stretch] += debit;
        block[m_stretches + stretch] += credit;
    }

    // A side that never moved keeps no list, as the readers expect.
    QHash<qint64, TCodeStretches> result() const
    {
        QHash<qint64, TCodeStretches> codes;
        codes.reserve(qsizetype(m_codes.size()));
        for (size_t i = 0; i < m_codes.size(); ++i) {
            const qint64 *block = m_values.data() + i * m_width;
            TCodeStretches c;
            const auto side = [&](const qint64 *from, QList<qint64> &into) {
                if (std::any_of(from, from + m_stretches, [](qint64 v) { return v != 0; }))
                    into = QList<qint64>(from, from + m_stretches);
            };
            side(block, c.Debit);
            side(block + m_stretches, c.Credit);
            c.UndatedDebit = block[2 * m_stretches];
            c.UndatedCredit = block[2 * m_stretches + 1];
            codes.insert(m_codes[i], std::move(c));
        }
        return codes;
    }

private:
    qint64 *of(qint64 code)
    {
        auto it = m_index.constFind(code);
        if (it == m_index.constEnd()) {
            it = m_index.insert(code, int(m_codes.size()));
            m_codes.push_back(code);
            m_values.resize(m_values.size() + m_width, 0);
        }
        return m_values.data() + size_t(*it) * m_width;
    }

    int m_stretches;
    size_t m_width;
    QHash<qint64, int> m_index;
    std::vector<qint64> m_codes;
    std::vector<qint64> m_values;
};

// A month that a date falls in: its edges are edges[first .. last]; its
// pieces 0 .. last-first+1 lie in stretches first .. last+1, and the longest
// piece takes the month's row.
struct CutMonth
{
    qint64 month = 0;
    int first = 0;
    int last = 0;
    int longest = 0; // the stretch of the longest piece
};

} // namespace

// What the computations of one book read of its kept totals in one state of
// the book (BookStamp.h), kept for the next ones in the same state: the rows
// by year, the rows of the months read, those of the dates that are not
// dates, and the log. Scheduled rows are kept beside booked ones and told
// apart when read. A computation in another state starts it afresh.
struct TKeptStretchRows::Rows
{
    // A row of the kept totals as read.
    struct Totals
    {
        qint64 period = 0;
        qint64 code = 0;
        qint64 debit = 0;
        qint64 credit = 0;
        bool reserved = false;
    };
    // A row of the kept totals for a date that is not one, or none.
    struct Other
    {
        int kind = KindNone;
        Period period;
        qint64 code = 0;
        qint64 debit = 0;
        qint64 credit = 0;
        bool reserved = false;
    };
    // A line the triggers noted since the totals were last brought up to date.
    struct Logged
    {
        int kind = KindNone;
        Period period;
        qint64 month = 0;
        std::optional<qint64> debitCode;
        std::optional<qint64> creditCode;
        qint64 amount = 0;
        bool reserved = false;
    };

    TBookStamp stamp;
    // Every row there is, taken from the journal's fresh sum rather than
    // read from the table (fromSum).
    bool summed = false;
    std::optional<std::vector<Totals>> years;
    // The months read (each yyyymm, 00 to 99 of a year), with their rows.
    QSet<qint64> monthsRead;
    QHash<qint64, std::vector<Totals>> monthRows;
    std::optional<std::vector<Other>> other;
    std::optional<std::vector<Logged>> log;
};

TKeptStretchRows::TKeptStretchRows() : m_rows(std::make_unique<Rows>()) {}

TKeptStretchRows::~TKeptStretchRows() = default;

namespace {

using TotalsRow = TKeptStretchRows::Rows::Totals;
using OtherRow = TKeptStretchRows::Rows::Other;
using LoggedLine = TKeptStretchRows::Rows::Logged;

// Every row of the journal's fresh sum, as the table would give them, and
// no log beside them.
void fromSum(TKeptStretchRows::Rows &kept, const TMasterTotalsFreshSum &sum)
{
    kept.summed = true;
    kept.years.emplace();
    kept.other.emplace();
    kept.log.emplace();
    sum.forEachRow([&kept](int kind, const Period &period, qint64 code, bool reserved, qint64 debit, qint64 credit) {
        if (debit == 0 && credit == 0)
            return;
        if (kind == KindYear)
            kept.years->push_back({period.value, code, debit, credit, reserved});
        else if (kind == KindMonth)
            kept.monthRows[period.value].push_back({period.value, code, debit, credit, reserved});
        else
            kept.other->push_back({kind, period, code, debit, credit, reserved});
    });
}

std::vector<TotalsRow> readTotals(Statement &st)
{
    std::vector<TotalsRow> rows;
    while (st.next())
        rows.push_back({st.intValue(0), st.intValue(1), st.intValue(2), st.intValue(3), st.intValue(4) != 0});
    return rows;
}

} // namespace

bool TJournalStretches::Compute(Database &db, const QList<QDate> &givenEdges, bool includeReserved, TStretchSpan span)
{
    m_codes.clear();
    m_stretches = 0;
    // The state is taken before the totals are looked at: rows read after
    // another program's commit that the look did not see are kept under the
    // state before it, so the next computation looks again and reads afresh.
    const TBookStamp now = TBookStamp::of(db);
    // Before the check after an unclean end has given its verdict the
    // totals are not trusted; the journal's sum it read them against is.
    const std::shared_ptr<const TMasterTotalsFreshSum> summed = MasterTotals::AwaitedJournalSum(db, m_trust);
    if (!summed && !MasterTotals::InPlace(db, m_trust))
        return false;
    QList<QDate> edges = givenEdges;
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const int n = int(edges.size());
    m_stretches = n + 1;
    const bool all = span == TStretchSpan::All;
    const int lowest = all ? 0 : 1;
    const int highest = all ? n : n - 1;
    if (highest < lowest)
        return true;
    const auto wanted = [&](int stretch) { return stretch >= lowest && stretch <= highest; };

    QList<QByteArray> texts;
    // Each edge's year and month, in the edges' order (so sorted too).
    std::vector<qint64> years, months;
    for (const QDate &e : std::as_const(edges)) {
        texts << e.toString(Qt::ISODate).toLatin1();
        years.push_back(e.year());
        months.push_back(monthOf(e));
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
    const auto isEdgeYear = [&](qint64 year) { return std::binary_search(years.cbegin(), years.cend(), year); };

    // The months a date cuts, each with the stretch of its longest piece.
    std::vector<CutMonth> cut;
    for (int a = 0; a < n;) {
        CutMonth c;
        c.month = months[size_t(a)];
        c.first = a;
        c.last = a;
        while (c.last + 1 < n && months[size_t(c.last + 1)] == c.month)
            ++c.last;
        const QDate start(int(c.month / 100), int(c.month % 100), 1);
        const QDate next = start.addMonths(1);
        qint64 longestDays = -1;
        for (int s = c.first; s <= c.last + 1; ++s) {
            const QDate from = s == c.first ? start : edges.at(s - 1);
            const QDate to = s == c.last + 1 ? next : edges.at(s);
            if (from.daysTo(to) > longestDays) {
                longestDays = from.daysTo(to);
                c.longest = s;
            }
        }
        cut.push_back(c);
        a = c.last + 1;
    }
    const auto cutMonth = [&](qint64 month) -> const CutMonth * {
        const auto it = std::lower_bound(cut.cbegin(), cut.cend(), month,
                                         [](const CutMonth &c, qint64 m) { return c.month < m; });
        return it != cut.cend() && it->month == month ? &*it : nullptr;
    };
    // Where a month's row goes: the longest piece of a cut month, else the
    // stretch it lies in.
    const auto stretchOfMonthRow = [&](qint64 month) {
        const CutMonth *c = cutMonth(month);
        return c ? c->longest : stretchOfMonth(month);
    };

    FlatSums sums(m_stretches);
    const auto addSides = [&](qint64 code, int stretch, qint64 debit, qint64 credit) {
        if ((debit == 0 && credit == 0) || (stretch >= 0 ? !wanted(stretch) : !all))
            return;
        sums.add(code, stretch, debit, credit);
    };

    TKeptStretchRows::Rows &kept = *m_kept.m_rows;
    if (!now.sameAs(kept.stamp) || (summed && !kept.summed)) {
        kept = TKeptStretchRows::Rows();
        kept.stamp = now;
        if (summed)
            fromSum(kept, *summed);
    }
    const QString table = KeptTotalsNames::table();
    const auto counts = [includeReserved](bool reserved) { return includeReserved || !reserved; };
    std::vector<qint64> edgeYears = years;
    edgeYears.erase(std::unique(edgeYears.begin(), edgeYears.end()), edgeYears.end());
    // For the whole calendar, a year a date falls in takes its year's row
    // into the stretch most of its months go to, and only its months that
    // go elsewhere are read and moved: a page's dates cut a year's last
    // months or its first, so a year is read as its row and a month or two
    // rather than as its twelve months' rows.
    std::vector<int> yearRowStretch(edgeYears.size(), -1);
    if (all) {
        for (size_t y = 0; y < edgeYears.size(); ++y) {
            std::vector<int> targets;
            for (qint64 m = edgeYears[y] * 100 + 1; m <= edgeYears[y] * 100 + 12; ++m)
                targets.push_back(stretchOfMonthRow(m));
            int most = 0;
            for (const int t : targets) {
                const auto n = std::count(targets.cbegin(), targets.cend(), t);
                if (n > most) {
                    most = int(n);
                    yearRowStretch[y] = t;
                }
            }
        }
    }
    const auto rowStretchOfEdgeYear = [&](qint64 year) {
        return yearRowStretch[size_t(std::lower_bound(edgeYears.cbegin(), edgeYears.cend(), year) - edgeYears.cbegin())];
    };
    // The years' rows: a year no date falls in into its stretch, a year a
    // date falls in (for the whole calendar) where most of its months go; a
    // span wants only the years inside it, none when its dates lie in one
    // year or two.
    if (all || years.front() + 1 < years.back()) {
        if (!kept.years) {
            Statement rows(db, u"SELECT PERIOD, CODE, KARIGAKU, KASIGAKU, RESERVED FROM %1 WHERE KIND = 0"_s.arg(table));
            kept.years = readTotals(rows);
        }
        for (const TotalsRow &r : std::as_const(*kept.years)) {
            if (!counts(r.reserved))
                continue;
            if (!isEdgeYear(r.period))
                addSides(r.code, stretchOfYear(r.period), r.debit, r.credit);
            else if (all)
                addSides(r.code, rowStretchOfEdgeYear(r.period), r.debit, r.credit);
        }
    }
    {
        // The months of the years a date falls in that a computation needs,
        // each read once in a state of the book.
        std::optional<Statement> read;
        const auto readMonths = [&](qint64 from, qint64 to) {
            bool known = true;
            for (qint64 m = from; m <= to && known && !kept.summed; ++m)
                known = kept.monthsRead.contains(m);
            if (known)
                return;
            if (!read)
                read.emplace(db, u"SELECT PERIOD, CODE, KARIGAKU, KASIGAKU, RESERVED FROM %1 WHERE KIND = 1 AND "
                                 "PERIOD BETWEEN ?1 AND ?2"_s.arg(table));
            read->reset();
            read->bind(1, from);
            read->bind(2, to);
            for (qint64 m = from; m <= to; ++m) {
                kept.monthRows.remove(m);
                kept.monthsRead.insert(m);
            }
            for (const TotalsRow &r : readTotals(*read))
                kept.monthRows[r.period].push_back(r);
        };
        // A month's rows into their stretch, and out of the stretch the
        // year's row put them in (from, when there is one).
        const auto addMonth = [&](qint64 m, int from) {
            const auto rows = kept.monthRows.constFind(m);
            if (rows == kept.monthRows.cend())
                return;
            const int s = stretchOfMonthRow(m);
            for (const TotalsRow &r : *rows) {
                if (!counts(r.reserved))
                    continue;
                addSides(r.code, s, r.debit, r.credit);
                if (from >= 0)
                    addSides(r.code, from, -r.debit, -r.credit);
            }
        };
        for (size_t y = 0; y < edgeYears.size(); ++y) {
            const qint64 year = edgeYears[y];
            if (!all) {
                // A span wants the months between its first and last date.
                const qint64 from = std::max(year * 100, months.front());
                const qint64 to = std::min(year * 100 + 99, months.back());
                readMonths(from, to);
                for (qint64 m = from; m <= to; ++m)
                    addMonth(m, -1);
                continue;
            }
            // The runs of months (00 to 99) whose rows go elsewhere than the
            // year's row.
            const int rowStretch = yearRowStretch[y];
            for (qint64 m = year * 100; m <= year * 100 + 99;) {
                if (stretchOfMonthRow(m) == rowStretch) {
                    ++m;
                    continue;
                }
                qint64 to = m;
                while (to < year * 100 + 99 && stretchOfMonthRow(to + 1) != rowStretch)
                    ++to;
                readMonths(m, to);
                for (qint64 k = m; k <= to; ++k)
                    addMonth(k, rowStretch);
                m = to + 1;
            }
        }
    }
    if (!kept.other) {
        Statement rows(db, u"SELECT KIND, PERIOD, CODE, KARIGAKU, KASIGAKU, RESERVED FROM %1 WHERE KIND >= 2"_s.arg(table));
        kept.other.emplace();
        while (rows.next())
            kept.other->push_back({int(rows.intValue(0)), Period::read(rows, 1), rows.intValue(2), rows.intValue(3),
                                   rows.intValue(4), rows.intValue(5) != 0});
    }
    for (const OtherRow &r : std::as_const(*kept.other)) {
        if (!counts(r.reserved))
            continue;
        int s = -1;
        if (r.kind == KindOther)
            s = r.period.type == Period::Text ? stretchOfText(r.period.bytes) : r.period.type == Period::Blob ? n : 0;
        addSides(r.code, s, r.debit, r.credit);
    }
    if (!kept.log) {
        // What the triggers noted since the totals were last brought up to
        // date.
        Statement rows(db, select(KeptTotalsNames::logTable(), u"SIGN"_s));
        kept.log.emplace();
        while (rows.next()) {
            const Line line = Line::read(rows);
            kept.log->push_back({line.kind, line.period, line.month, line.debitCode, line.creditCode, line.amount,
                                 line.reserved != 0});
        }
    }
    // Each line where its month's row would hold it.
    for (const LoggedLine &line : std::as_const(*kept.log)) {
        if (!counts(line.reserved))
            continue;
        int s = -1;
        if (line.kind == KindYear)
            s = stretchOfMonthRow(line.month);
        else if (line.kind == KindOther)
            s = line.period.type == Period::Text ? stretchOfText(line.period.bytes)
                : line.period.type == Period::Blob ? n
                                                   : 0;
        if (line.debitCode)
            addSides(*line.debitCode, s, line.amount, 0);
        if (line.creditCode)
            addSides(*line.creditCode, s, 0, line.amount);
    }
    const QString bookedLine = includeReserved ? QString() : u"COALESCE(RESERVED, 0) = 0"_s;

    // A cut month: the lines on each side of its longest piece are read
    // through the date index and moved from the longest piece's stretch,
    // which took the month's row, to their own.
    QString rangeCondition = u"RECDATE >= ?1 AND RECDATE < ?2"_s;
    if (!bookedLine.isEmpty())
        rangeCondition += u" AND "_s + bookedLine;
    Statement range(db, u"SELECT RECDATE, CAST(KARICODE AS INTEGER), CAST(KASICODE AS INTEGER), "
                        "IFNULL(CAST(ROUND(KINGAKU * 10000) AS INTEGER), 0) FROM Master WHERE %1"_s.arg(rangeCondition));
    for (const CutMonth &c : cut) {
        const QDate start(int(c.month / 100), int(c.month % 100), 1);
        const QByteArray prefix = monthText(start).toLatin1();
        const auto read = [&](int firstPiece, int lastPiece, const QByteArray &from, const QByteArray &to) {
            bool any = wanted(c.longest);
            for (int s = firstPiece; s <= lastPiece; ++s)
                any = any || wanted(s);
            if (!any)
                return;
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
                for (const int column : {1, 2}) {
                    if (range.isNull(column))
                        continue;
                    const qint64 code = range.intValue(column);
                    const qint64 debit = column == 1 ? amount : 0;
                    const qint64 credit = column == 2 ? amount : 0;
                    addSides(code, s, debit, credit);
                    addSides(code, c.longest, -debit, -credit);
                }
            }
        };
        if (c.longest > c.first)
            read(c.first, c.longest - 1, prefix, texts.at(c.longest - 1));
        if (c.longest <= c.last)
            read(c.longest + 1, c.last + 1, texts.at(c.longest), monthText(start.addMonths(1)).toLatin1());
    }
    m_codes = sums.result();
    return true;
}

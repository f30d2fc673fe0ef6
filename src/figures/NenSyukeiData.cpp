#include "figures/NenSyukeiData.h"

#include <algorithm>
#include <limits>

#include <sqlcipher/sqlite3.h>

#include <QHash>
#include <QStringList>

#include "engine/HimokuCache.h"
#include "engine/Holidays.h"
#include "engine/JournalStretches.h"
#include "engine/SimeDate.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/system/Exception.h"

using namespace Qt::StringLiterals;

namespace {

// The three groups whose closing settings give the periods of their rows, and
// the two spans (the shown fiscal year and the one before).
constexpr int GroupCount = 3;   // 1 income, 2 expense, 3 accounts
constexpr int SpanShown = 0;
constexpr int SpanZen = 1;

using PeriodArray = TNenSyukeiPeriodArray;

[[noreturn]] void kindOutOfRange()
{
    throw Exception(u"集計タイプが範囲外です。"_s);
}

// Stands for an empty debit or credit code in the carried totals.
constexpr int NoCode = std::numeric_limits<int>::min();

QString isoText(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

// A cache's codes by their row index, for the walk over the grouped rows.
QHash<int, int> indexByCode(const THimokuArray &cache)
{
    QHash<int, int> index;
    index.reserve(cache.size());
    for (int i = 0; i < cache.size(); ++i)
        index.insert(cache.at(i).Code, i);
    return index;
}

} // namespace

QString TNenSyukeiSwitches::DefaultText() { return u"すべて"_s; }

TNenSyukeiPeriods::TNenSyukeiPeriods()
{
    static const auto none = std::make_shared<const PeriodArray>();
    m_periods = none;
}

TNenSyukeiPeriods::TNenSyukeiPeriods(const PeriodArray &periods) : m_periods(std::make_shared<const PeriodArray>(periods))
{
}

QStringList JyoukenConditions(int himoku, int hinmei, int shop, int person, int kouza, const QString &prefix)
{
    QStringList conditions;
    const auto equal = [&](const char *column, int code) {
        if (code != 0)
            conditions << u"(%1%2 = %3)"_s.arg(prefix, QLatin1StringView(column)).arg(code);
    };
    const auto eitherSide = [&](int code) {
        if (code != 0)
            conditions << u"((%1KARICODE = %2) OR (%1KASICODE = %2))"_s.arg(prefix).arg(code);
    };
    eitherSide(himoku);
    equal("HINMEICODE", hinmei);
    equal("SHOPCODE", shop);
    equal("PERSONCODE", person);
    eitherSide(kouza);
    return conditions;
}

const QDate &TNenSyukeiData::EarliestDate()
{
    static const QDate date(1899, 12, 30);
    return date;
}

const QDate &TNenSyukeiData::EmptySpanStart()
{
    static const QDate date(9999, 12, 31);
    return date;
}

const QDate &TNenSyukeiData::EmptySpanEnd()
{
    static const QDate date(1, 1, 1);
    return date;
}

void TNenSyukeiData::SetGetuji(bool value)
{
    Switches.Getuji = value;
    ColCount = value ? 13 : 11;
}


void TNenSyukeiData::GetRows(THimokuKind kind, TNenSyukeiArray &rows) const
{
    rows = Rows(kind);
}

const TNenSyukeiArray &TNenSyukeiData::Rows(THimokuKind kind) const
{
    static const TNenSyukeiArray none;
    switch (kind) {
    case THimokuKind::Income: return IriRows;
    case THimokuKind::Expense: return DeruRows;
    case THimokuKind::Account: return KouzaRows;
    case THimokuKind::None: break;
    }
    return none;
}

void TNenSyukeiData::GetSum(TNenSyukeiSum sum, TNenSyukeiRec &rec) const
{
    const int index = int(sum);
    if (index < 0 || index > int(TNenSyukeiSum::Balance) || index >= SumRows.size())
        kindOutOfRange();
    rec = SumRows.at(index);
}

TNenSyukeiSum TNenSyukeiData::SumOf(THimokuKind kind)
{
    switch (kind) {
    case THimokuKind::Income: return TNenSyukeiSum::Income;
    case THimokuKind::Expense: return TNenSyukeiSum::Expense;
    case THimokuKind::Account: return TNenSyukeiSum::Accounts;
    case THimokuKind::None: break;
    }
    kindOutOfRange();
}

int TNenSyukeiData::RowCount(THimokuKind kind) const
{
    switch (kind) {
    case THimokuKind::Income: return int(IriRows.size());
    case THimokuKind::Expense: return int(DeruRows.size());
    case THimokuKind::Account: return int(KouzaRows.size());
    case THimokuKind::None: break;
    }
    kindOutOfRange();
}

int TNenSyukeiData::FindPeriodIndex(const PeriodArray &periods, int colCount, const QDate &date)
{
    if (date < periods[1].StartDate)
        return 0;
    if (date > periods[colCount - 1].EndDate)
        return -1;
    for (int i = 1; i < colCount; ++i)
        if (periods[i].StartDate <= date && date <= periods[i].EndDate)
            return i;
    return -1;
}

void TNenSyukeiData::Calculate(Database *db, int year, const TNenSyukeiSwitches &switches, TNenSyukeiScope scope)
{
    Switches = switches;
    ColCount = switches.ColumnCount();
    if (db) {
        Calculate(*db, year, scope);
        return;
    }
    m_made.reset();
    Scope = scope;
    Year = year;
    rebuildRows();
    buildTitles(year);
    buildPeriods(nullptr, year);
    finish();
}

QByteArray TNenSyukeiData::categoriesKey() const
{
    const THimokuCaches &c = *m_book.caches;
    THimokuArray groups;
    for (int g = 1; g <= GroupCount; ++g) {
        THimokuData row;
        if (GetHimokuData(c, g, row))
            groups << row;
    }
    return CategoriesKey(c.IriHimokuArray) + CategoriesKey(c.DeruHimokuArray) + CategoriesKey(c.KouzaHimokuArray) +
           CategoriesKey(groups);
}

bool TNenSyukeiData::stillMade(const TBookStamp &stamp, int year, TNenSyukeiScope scope,
                               const QByteArray &categories) const
{
    if (!m_made || !stamp.sameAs(m_made->stamp) || m_made->year != year)
        return false;
    if (m_made->scope != scope && m_made->scope != TNenSyukeiScope::Whole)
        return false;
    const TNenSyukeiSwitches &a = m_made->switches;
    const TNenSyukeiSwitches &b = Switches;
    // The two display switches are read from the figures, never into them.
    if (a.IncludeReserved != b.IncludeReserved || a.Getuji != b.Getuji || a.Getudo != b.Getudo ||
        a.Suryou != b.Suryou || a.JyoukenOn != b.JyoukenOn)
        return false;
    if (b.JyoukenOn && (a.HimokuCode != b.HimokuCode || a.HinmeiCode != b.HinmeiCode || a.ShopCode != b.ShopCode ||
                        a.PersonCode != b.PersonCode || a.KouzaCode != b.KouzaCode))
        return false;
    return m_made->simeTuki == m_book.values->CurSimeTuki && m_made->shiftNendo == m_book.values->CurShiftNendo &&
           m_made->categories == categories;
}

void TNenSyukeiData::Calculate(Database &db, int year, TNenSyukeiScope scope)
{
    // A book on a network share needs no refresh first: the figures come from
    // one query sent now, which sees what other users have committed.
    const TBookStamp stamp = TBookStamp::of(db);
    QByteArray categories = categoriesKey();
    if (stillMade(stamp, year, scope, categories)) {
        Year = year;
        ColCount = Switches.ColumnCount();
        return;
    }
    m_made.reset();
    Scope = scope;
    Year = year;
    rebuildRows();
    buildTitles(year);
    buildPeriods(&db, year);
    sumJournal(db);
    finish();
    m_made = Made{stamp, year, scope, Switches, m_book.values->CurSimeTuki, m_book.values->CurShiftNendo,
                  std::move(categories)};
}

void TNenSyukeiData::rebuildRows()
{
    // The rows of the last computation are set back in place: a book of a
    // few hundred categories would otherwise give up and take again half a
    // megabyte at every computation, which costs more than the figures.
    // The periods are written by every computation; the figures are set
    // back to zero in place, without a fresh record per row.
    auto build = [](const THimokuArray &cache, TNenSyukeiArray &rows) {
        if (rows.size() != cache.size())
            rows.resize(cache.size());
        for (qsizetype i = 0; i < cache.size(); ++i) {
            const THimokuData &h = cache.at(i);
            TNenSyukeiRec &r = rows[i];
            r.Code = h.Code;
            r.Name = h.Name;
            r.Karigata = h.Karigata;
            r.Bunrui = h.Bunrui;
            r.Syokizan = h.Syokizan;
            r.Kingaku.fill(Currency());
            r.ZenKingaku.fill(Currency());
            r.Hiritu.fill(0.0);
            r.Ruikei.fill(Currency());
            r.ZenRuikei.fill(Currency());
            r.RuikeiHiritu.fill(0.0);
        }
    };
    build(m_book.caches->IriHimokuArray, IriRows);
    build(m_book.caches->DeruHimokuArray, DeruRows);
    build(m_book.caches->KouzaHimokuArray, KouzaRows);
    const QString sums[] = {u"収入合計"_s, u"支出合計"_s, u"口座"_s, u"収支合計"_s};
    if (SumRows.size() != 4)
        SumRows.resize(4);
    for (int i = 0; i < 4; ++i) {
        SumRows[i] = TNenSyukeiRec();
        SumRows[i].Name = sums[i];
    }
}

void TNenSyukeiData::buildTitles(int year)
{
    if (Switches.Getuji) {
        for (int i = 1; i <= 12; ++i) {
            int m = m_book.values->CurSimeTuki + i;
            if (m > 12)
                m -= 12;
            ColTitles[i] = QString::number(m) + u"月"_s;
        }
        ColTitles[13] = u"年間"_s;
        ColTitles[0] = u"期間以前"_s;
    } else {
        for (int i = 1; i <= 10; ++i)
            ColTitles[i] = QString::number(year + i - 10) + u"年"_s;
        ColTitles[11] = u"総合計"_s;
        ColTitles[0] = u"繰越額"_s;
    }
}

void TNenSyukeiData::buildPeriods(Database *db, int year)
{
    HolidayTest isHoliday;
    if (db)
        isHoliday = TableHolidayTest(*db);

    PeriodArray group[GroupCount][2];
    for (int g = 0; g < GroupCount; ++g) {
        THimokuData groupRow;
        const bool known = GetHimokuData(*m_book.caches, g + 1, groupRow);
        const SimeSettings sime = known ? groupRow.simeSettings() : SimeSettings();
        for (int span = SpanShown; span <= SpanZen; ++span) {
            const int y = span == SpanShown ? year : year - 1;
            PeriodArray &p = group[g][span];
            for (int i = 1; i < ColCount; ++i) {
                TNenSyukeiPeriod &period = p[i];
                if (Switches.Getuji) {
                    int m = m_book.values->CurSimeTuki + i;
                    if (m > 12)
                        m -= 12;
                    if (Switches.Getudo) {
                        int closingDay = 0, simeShift = 0;
                        GetHimokuSimePeriod(sime, y, m, m_book.values->CurSimeTuki, m_book.values->CurShiftNendo,
                                            isHoliday, closingDay, simeShift, period.StartDate, period.EndDate);
                        period.SimeBi = closingDay;
                    } else {
                        const int calYear =
                            y - 1 - m_book.values->CurShiftNendo + (m_book.values->CurSimeTuki + i > 12 ? 1 : 0);
                        period.StartDate = QDate(calYear, m, 1);
                        period.EndDate = period.StartDate.addMonths(1).addDays(-1);
                    }
                } else if (Switches.Getudo) {
                    GetHimokuNendoPeriod(sime, y + i - 10, m_book.values->CurSimeTuki, m_book.values->CurShiftNendo,
                                         isHoliday, period.StartDate, period.EndDate);
                } else {
                    GetNendoPeriod(y + i - 10, m_book.values->CurSimeTuki, m_book.values->CurShiftNendo,
                                   period.StartDate, period.EndDate);
                }
            }
            p[0].StartDate = EarliestDate();
            p[0].EndDate = p[1].StartDate.addDays(-1);
            p[ColCount].StartDate = p[1].StartDate;
            p[ColCount].EndDate = p[ColCount - 1].EndDate;
        }
    }

    TNenSyukeiArray *rows[GroupCount] = {&IriRows, &DeruRows, &KouzaRows};
    for (int g = 0; g < GroupCount; ++g) {
        const TNenSyukeiPeriods shown(group[g][SpanShown]);
        const TNenSyukeiPeriods zen(group[g][SpanZen]);
        for (TNenSyukeiRec &r : *rows[g]) {
            r.Periods = shown;
            r.ZenPeriods = zen;
        }
        // Every row of a group shares its periods, so the group's summary row
        // spans them; a group without rows keeps the empty span.
        TNenSyukeiRec &sum = SumRows[g];
        if (rows[g]->isEmpty()) {
            PeriodArray empty;
            for (int i = 0; i <= ColCount; ++i) {
                empty[i].StartDate = EmptySpanStart();
                empty[i].EndDate = EmptySpanEnd();
            }
            sum.Periods = TNenSyukeiPeriods(empty);
        } else {
            sum.Periods = shown;
        }
    }
}

void TNenSyukeiData::sumJournal(Database &db)
{
    const bool anyRows = !IriRows.isEmpty() || !DeruRows.isEmpty() || !KouzaRows.isEmpty();
    if (!anyRows)
        return;

    // The period edges of every group and span: each bucket between two edges
    // lies wholly inside one period (or gap) of every span, so a bucket's first
    // day tells its column. Bucket 0 is everything before the first edge.
    QList<QDate> edges;
    const TNenSyukeiArray *rows[GroupCount] = {&IriRows, &DeruRows, &KouzaRows};
    const PeriodArray *spans[GroupCount][2] = {};
    // The movements alone need neither the accounts nor the year before.
    const bool movements = Scope == TNenSyukeiScope::Movements;
    for (int g = 0; g < GroupCount; ++g) {
        if (rows[g]->isEmpty() || (movements && g == 2))
            continue;
        spans[g][SpanShown] = &rows[g]->first().Periods.array();
        if (!movements)
            spans[g][SpanZen] = &rows[g]->first().ZenPeriods.array();
        for (const PeriodArray *p : spans[g]) {
            if (!p)
                continue;
            for (int i = 1; i < ColCount; ++i) {
                if (!(*p)[i].StartDate.isValid() || !(*p)[i].EndDate.isValid())
                    continue;
                edges << (*p)[i].StartDate << (*p)[i].EndDate.addDays(1);
            }
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    if (edges.size() < 2)
        return;

    // column[g][span][bucket]: the period index, -1 for none.
    const int buckets = int(edges.size());
    QList<int> column[GroupCount][2];
    for (int g = 0; g < GroupCount; ++g) {
        for (int span = SpanShown; span <= SpanZen; ++span) {
            QList<int> &c = column[g][span];
            c.resize(buckets, -1);
            if (!spans[g][span])
                continue;
            c[0] = 0;
            for (int b = 1; b < buckets; ++b)
                c[b] = FindPeriodIndex(*spans[g][span], ColCount, edges.at(b - 1));
        }
    }

    // Values are read as exact counts of ten-thousandths: the engine adds
    // integers, so no sum depends on binary fractions or on how the first row
    // of a group happened to be typed.
    const QString value = Switches.Suryou ? u"CAST(ROUND(QUANTITY * 10000) AS INTEGER)"_s
                                 : u"CAST(ROUND(KINGAKU * 10000) AS INTEGER)"_s;
    QStringList conditions;
    // An empty RESERVED is a booked line.
    if (!Switches.IncludeReserved)
        conditions << u"COALESCE(RESERVED, 0) = 0"_s;
    if (Switches.JyoukenOn)
        conditions << JyoukenConditions(Switches.HimokuCode, Switches.HinmeiCode, Switches.ShopCode,
                                        Switches.PersonCode, Switches.KouzaCode);
    const QString more = conditions.isEmpty() ? QString() : u" AND "_s + conditions.join(u" AND "_s);

    const QHash<int, int> iri = indexByCode(m_book.caches->IriHimokuArray);
    const QHash<int, int> deru = indexByCode(m_book.caches->DeruHimokuArray);
    const QHash<int, int> kouza = indexByCode(m_book.caches->KouzaHimokuArray);

    auto add = [&](TNenSyukeiRec &r, int g, int bucket, Currency v) {
        const int k = column[g][SpanShown].at(bucket);
        if (k >= 0)
            r.Kingaku[k] += v;
        const int kz = column[g][SpanZen].at(bucket);
        if (kz >= 0)
            r.ZenKingaku[kz] += v;
    };
    // One sum of a code pair into the rows it counts for. NoCode marks an
    // empty code.
    auto addPair = [&](int bucket, int kari, int kasi, Currency v) {
        const bool hasKari = kari != NoCode;
        const bool hasKasi = kasi != NoCode;
        // Income counts on the credit side, expense on the debit side.
        if (hasKasi)
            if (const auto it = iri.constFind(kasi); it != iri.constEnd())
                add(IriRows[*it], 0, bucket, v);
        if (hasKari)
            if (const auto it = deru.constFind(kari); it != deru.constEnd())
                add(DeruRows[*it], 1, bucket, v);

        const auto kariAccount = hasKari ? kouza.constFind(kari) : kouza.constEnd();
        const auto kasiAccount = hasKasi ? kouza.constFind(kasi) : kouza.constEnd();
        if (Switches.Suryou) {
            // A quantity belongs to one account: the debit one, else the credit one.
            if (kariAccount != kouza.constEnd())
                add(KouzaRows[*kariAccount], 2, bucket, v);
            else if (kasiAccount != kouza.constEnd())
                add(KouzaRows[*kasiAccount], 2, bucket, v);
            return;
        }
        // Every balance runs in the account's own direction: a debit raises an
        // asset and lowers a liability, a credit the other way round.
        if (kariAccount != kouza.constEnd()) {
            TNenSyukeiRec &r = KouzaRows[*kariAccount];
            add(r, 2, bucket, r.Karigata ? v : -v);
        }
        if (kasiAccount != kouza.constEnd()) {
            TNenSyukeiRec &r = KouzaRows[*kasiAccount];
            add(r, 2, bucket, r.Karigata ? -v : v);
        }
    };

    // Without a filter the amounts come from the totals the book keeps: what
    // lies before the span is a few rows per code and year, however old the
    // book. Quantities and filtered lines are added up from the lines.
    const bool filtered = Switches.JyoukenOn && (Switches.HinmeiCode != 0 || Switches.ShopCode != 0 || Switches.PersonCode != 0 || Switches.HimokuCode != 0 ||
                                        Switches.KouzaCode != 0);
    if (!Switches.Suryou && !filtered && sumKeptTotals(db, edges, movements ? 1 : 0, add))
        return;

    // What is kept from the last computations still serves when nothing was
    // written since (the same opening of the book, no write by it, no commit
    // by another) and the conditions are the same.
    const QDate firstEdge = edges.first();
    const QDate lastEdge = edges.last();
    const qint64 dataVersion = db.scalar(u"PRAGMA data_version"_s).toLongLong();
    const qint64 changes = sqlite3_total_changes(db.handle());
    const QString key = value + more;
    auto usableNow = [&](const Carry &kept) {
        return kept.Valid && kept.Opening == db.openingNumber() && kept.Path == db.path() &&
               kept.DataVersion == dataVersion && kept.Changes == changes && kept.Key == key;
    };
    auto stamp = [&](Carry &kept) {
        kept.Valid = true;
        kept.Opening = db.openingNumber();
        kept.Path = db.path();
        kept.DataVersion = dataVersion;
        kept.Changes = changes;
        kept.Key = key;
    };
    const bool usable = usableNow(m_carry);

    // The journal's lines between two dates, through the date index, which
    // gives them in date order. They are added up per day and code pair here:
    // the engine would sort a year of lines into groups first, which costs it
    // about as much again as reading them. A day met twice (lines out of date
    // order) gives two entries of its pairs, which every reader adds up alike.
    const QString daily = u"SELECT RECDATE, KARICODE, KASICODE, %1 FROM Master WHERE RECDATE >= ?1 AND "
                          "RECDATE < ?2%2"_s.arg(value, more);
    const QString dailyInOrder = daily + u" ORDER BY RECDATE"_s;
    auto readDays = [&](Statement &st, QList<std::pair<CarryDay, qint64>> &days,
                        QHash<QPair<int, int>, qint64> *before) {
        // The day being read, its pairs in the order first met.
        QByteArray lastDay;
        qint64 lastJulian = 0;
        std::vector<std::pair<QPair<int, int>, qint64>> dayPairs;
        auto endDay = [&] {
            for (const auto &[pair, raw] : dayPairs)
                days.append({CarryDay{lastJulian, pair.first, pair.second}, raw});
            dayPairs.clear();
        };
        while (st.next()) {
            // A line without an amount adds nothing, as SUM leaves it out.
            if (st.isNull(3))
                continue;
            const int kari = st.isNull(1) ? NoCode : int(st.intValue(1));
            const int kasi = st.isNull(2) ? NoCode : int(st.intValue(2));
            if (st.isNull(0)) {
                (*before)[{kari, kasi}] += st.intValue(3);
                continue;
            }
            const QByteArrayView day = st.textView(0);
            if (day != lastDay) {
                endDay();
                lastDay = day.toByteArray();
                lastJulian = QDate::fromString(QString::fromLatin1(lastDay), Qt::ISODate).toJulianDay();
            }
            // A day holds a few dozen pairs at most: a walk over them is
            // cheaper than hashing every line.
            const QPair<int, int> pair{kari, kasi};
            const auto known = std::find_if(dayPairs.begin(), dayPairs.end(),
                                            [&pair](const auto &p) { return p.first == pair; });
            if (known == dayPairs.end())
                dayPairs.emplace_back(pair, st.intValue(3));
            else
                known->second += st.intValue(3);
        }
        endDay();
    };

    // Each kept day falls into its bucket by the edges. Bucket 0 holds the
    // days before the first edge, which the movements leave out.
    auto addDays = [&](const QList<std::pair<CarryDay, qint64>> &days, int firstBucket) {
        std::vector<qint64> edgeDays;
        edgeDays.reserve(edges.size());
        for (const QDate &e : std::as_const(edges))
            edgeDays.push_back(e.toJulianDay());
        for (const auto &[day, raw] : days) {
            const auto past = std::upper_bound(edgeDays.begin(), edgeDays.end(), day.Day) - edgeDays.begin();
            if (past >= firstBucket && past < buckets)
                addPair(int(past), day.Kari, day.Kasi, Currency::fromRaw(raw));
        }
    };

    if (movements) {
        // The shown span alone: nothing before it counts. Read from what is
        // kept when that covers it, else through the date index; the span's
        // days are then kept for the next contents of the same span (the
        // chart draws income, then expense, of one year).
        if (usable && m_carry.UpTo <= firstEdge && lastEdge <= m_carry.ReadTo) {
            addDays(m_carry.Daily, 1);
            return;
        }
        if (!usableNow(m_span) || firstEdge < m_span.UpTo || m_span.ReadTo < lastEdge) {
            Carry span;
            Statement st(db, dailyInOrder);
            st.bind(1, isoText(firstEdge));
            st.bind(2, isoText(lastEdge));
            readDays(st, span.Daily, nullptr);
            stamp(span);
            span.UpTo = firstEdge;
            span.ReadTo = lastEdge;
            // Kept only once the statement has been read.
            m_span = std::move(span);
        }
        addDays(m_span.Daily, 1);
        return;
    }

    // The daily sums start a month before the first month of the spans, so
    // that another closing day or calendar months of the same year find them.
    const QDate upTo = QDate(firstEdge.year(), firstEdge.month(), 1).addMonths(-1);
    // Years far from the kept days are read afresh: through the date index
    // they would cost more than the plain scan of a fresh start.
    const bool near = usable && upTo >= m_carry.UpTo.addYears(-3) && lastEdge <= m_carry.ReadTo.addYears(3);
    Carry next;
    if (!near) {
        // Every day from upTo on, and the lines before it one by one with no
        // day: they are most of a long book, and sorting them into groups
        // costs the engine several times what adding them up here does. The
        // unary + keeps the engine off the date index for them, which it
        // reads faster in table order.
        Statement st(db, daily + u" UNION ALL SELECT NULL, KARICODE, KASICODE, %1 FROM Master WHERE "
                                 "+RECDATE < ?1%2"_s.arg(value, more));
        st.bind(1, isoText(upTo));
        st.bind(2, isoText(lastEdge));
        readDays(st, next.Daily, &next.Sums);
        stamp(next);
        next.UpTo = upTo;
        next.ReadTo = lastEdge;
    } else {
        // Taken over, not copied (a copy of a few years of days costs what
        // reading them does); nothing is kept should a read fail.
        next = std::move(m_carry);
        m_carry = Carry();
        // An earlier year: the days between its start and the kept ones are
        // read, and taken off what lay before those.
        if (upTo < next.UpTo) {
            QList<std::pair<CarryDay, qint64>> earlier;
            Statement st(db, dailyInOrder);
            st.bind(1, isoText(upTo));
            st.bind(2, isoText(next.UpTo));
            readDays(st, earlier, nullptr);
            for (const auto &[day, raw] : std::as_const(earlier))
                next.Sums[{day.Kari, day.Kasi}] -= raw;
            earlier.reserve(earlier.size() + next.Daily.size());
            earlier.append(next.Daily);
            next.Daily = std::move(earlier);
            next.UpTo = upTo;
        }
        // A later year: the days after the kept ones are read.
        if (next.ReadTo < lastEdge) {
            Statement st(db, dailyInOrder);
            st.bind(1, isoText(next.ReadTo));
            st.bind(2, isoText(lastEdge));
            readDays(st, next.Daily, nullptr);
            next.ReadTo = lastEdge;
        }
    }
    // Kept only once every statement has been read.
    m_carry = std::move(next);

    // The days before the first edge and the totals before the kept days
    // make bucket 0.
    addDays(m_carry.Daily, 0);
    for (auto it = m_carry.Sums.cbegin(); it != m_carry.Sums.cend(); ++it)
        addPair(0, it.key().first, it.key().second, Currency::fromRaw(it.value()));
}

bool TNenSyukeiData::sumKeptTotals(Database &db, const QList<QDate> &edges, int firstBucket,
                                   const std::function<void(TNenSyukeiRec &, int, int, Currency)> &add)
{
    // Figures of a span alone need no stretch before its first edge, nor the
    // one after its last (which no span reaches).
    // The book keeps the rows read for its next figures; a book handed
    // without its parts keeps none.
    TKeptStretchRows ownRows;
    TJournalStretches stretches(m_book.stretchRows ? *m_book.stretchRows : ownRows, m_book.keptTrust);
    if (!stretches.Compute(db, edges, Switches.IncludeReserved,
                           firstBucket > 0 ? TStretchSpan::Between : TStretchSpan::All))
        return false;
    const QHash<int, int> iri = indexByCode(m_book.caches->IriHimokuArray);
    const QHash<int, int> deru = indexByCode(m_book.caches->DeruHimokuArray);
    const QHash<int, int> kouza = indexByCode(m_book.caches->KouzaHimokuArray);
    // Bucket b holds the stretch before edge b; the stretch after the last
    // edge lies past the spans.
    const int buckets = int(edges.size());
    const QHash<qint64, TCodeStretches> &codes = stretches.Codes();
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        if (it.key() < std::numeric_limits<int>::min() || it.key() > std::numeric_limits<int>::max())
            continue;
        const int code = int(it.key());
        const TCodeStretches &sums = it.value();
        const auto in = [](const QList<qint64> &s, int b) { return s.isEmpty() ? Currency() : Currency::fromRaw(s.at(b)); };
        const auto iriRow = iri.constFind(code);
        const auto deruRow = deru.constFind(code);
        const auto kouzaRow = kouza.constFind(code);
        for (int b = firstBucket; b < buckets; ++b) {
            const Currency debit = in(sums.Debit, b);
            const Currency credit = in(sums.Credit, b);
            // Income counts on the credit side, expense on the debit side;
            // an account's balance runs in its own direction.
            if (iriRow != iri.constEnd() && !credit.isZero())
                add(IriRows[*iriRow], 0, b, credit);
            if (deruRow != deru.constEnd() && !debit.isZero())
                add(DeruRows[*deruRow], 1, b, debit);
            if (kouzaRow != kouza.constEnd()) {
                TNenSyukeiRec &r = KouzaRows[*kouzaRow];
                const Currency moved = r.Karigata ? debit - credit : credit - debit;
                if (!moved.isZero())
                    add(r, 2, b, moved);
            }
        }
    }
    return true;
}

void TNenSyukeiData::ForgetCarry()
{
    m_made.reset();
    m_carry = Carry();
    m_span = Carry();
}

void TNenSyukeiData::finish()
{
    TNenSyukeiArray *rows[GroupCount] = {&IriRows, &DeruRows, &KouzaRows};
    for (int g = 0; g < GroupCount; ++g) {
        TNenSyukeiRec &sum = SumRows[g];
        for (TNenSyukeiRec &r : *rows[g]) {
            if (isBalanceGroup(BunruiToBu1(r.Bunrui))) {
                r.Ruikei[0] = r.Syokizan + r.Kingaku[0];
                r.ZenRuikei[0] = r.Syokizan + r.ZenKingaku[0];
            }
            for (int j = 1; j < ColCount; ++j) {
                r.Kingaku[ColCount] += r.Kingaku[j];
                r.ZenKingaku[ColCount] += r.ZenKingaku[j];
                r.Ruikei[j] = r.Ruikei[j - 1] + r.Kingaku[j];
                r.ZenRuikei[j] = r.ZenRuikei[j - 1] + r.ZenKingaku[j];
            }
            // "口座" is net worth: liabilities count against the assets.
            const bool subtract = g == 2 && !r.Karigata;
            for (int j = 0; j < NenSyukeiPlaces; ++j) {
                if (subtract) {
                    sum.Kingaku[j] -= r.Kingaku[j];
                    sum.ZenKingaku[j] -= r.ZenKingaku[j];
                    sum.Ruikei[j] -= r.Ruikei[j];
                    sum.ZenRuikei[j] -= r.ZenRuikei[j];
                } else {
                    sum.Kingaku[j] += r.Kingaku[j];
                    sum.ZenKingaku[j] += r.ZenKingaku[j];
                    sum.Ruikei[j] += r.Ruikei[j];
                    sum.ZenRuikei[j] += r.ZenRuikei[j];
                }
            }
        }
    }
    TNenSyukeiRec &total = SumRows[3];
    for (int j = 0; j <= ColCount; ++j) {
        total.Kingaku[j] = SumRows[0].Kingaku[j] - SumRows[1].Kingaku[j];
        total.ZenKingaku[j] = SumRows[0].ZenKingaku[j] - SumRows[1].ZenKingaku[j];
        total.Ruikei[j] = SumRows[0].Ruikei[j] - SumRows[1].Ruikei[j];
        total.ZenRuikei[j] = SumRows[0].ZenRuikei[j] - SumRows[1].ZenRuikei[j];
    }

    auto ratio = [](Currency a, Currency b) { return b.isZero() ? 0.0 : a.toDouble() / b.toDouble() * 100.0; };
    for (TNenSyukeiArray *array : {&IriRows, &DeruRows, &KouzaRows, &SumRows}) {
        for (TNenSyukeiRec &r : *array) {
            for (int j = 0; j <= ColCount; ++j) {
                if (!Switches.Getuji && j == ColCount) {
                    r.Hiritu[j] = 0;
                    r.RuikeiHiritu[j] = 0;
                    continue;
                }
                r.Hiritu[j] = ratio(r.Kingaku[j], r.ZenKingaku[j]);
                r.RuikeiHiritu[j] = ratio(r.Ruikei[j], r.ZenRuikei[j]);
            }
        }
    }
}

#include "figures/YosanJissekiData.h"

#include <algorithm>
#include <climits>

#include <QList>
#include <QVariant>

#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/HimokuCache.h"
#include "engine/JournalStretches.h"
#include "engine/MasterTotals.h"
#include "engine/SimeDate.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;


namespace {

enum WindowIndex { IriKako = 0, IriIma = 1, DeruKako = 2, DeruIma = 3 };

// Amounts are REAL in the book. Summing them as reals would drift on books with
// decimals; each amount becomes its exact count of ten-thousandths first (the
// rounding Currency::fromDouble does), and the engine sums integers.
constexpr auto RawAmount = "SUM(CAST(ROUND(KINGAKU * 10000) AS INTEGER))";

// The first day of the calendar month under which a side's budget of an
// accounting month is stored.
QDate budgetDate(const TBook &book, int nendo, int month, THimokuKind side)
{
    int year = 0;
    int calMonth = 0;
    NendoToCalendar(nendo, month, book.values->CurSimeTuki, book.values->CurShiftNendo,
                    GetGroupSimeShift(*book.caches, numberOf(side)), year, calMonth);
    return QDate(year, calMonth, 1);
}

Database *openBookDatabase(const TBook &book)
{
    if (book.isOpen() && book.db().isOpen())
        return &book.db();
    return nullptr;
}

} // namespace

TYosanJissekiData::TYosanJissekiData()
{
    const QDate today = QDate::currentDate();
    KakoYear = today.year();
    KakoMonth = today.month();
    m_imaYear = uint16_t(today.year());
    m_imaMonth = uint16_t(today.month());
}

TYosanJissekiData::TYosanJissekiData(const TBook &book) : TYosanJissekiData()
{
    m_book = book;
    if (book.values) {
        m_imaYear = book.values->CurYear;
        m_imaMonth = book.values->CurMonth;
    }
}

void TYosanJissekiData::ChangeMonths(int kakoYear, int kakoMonth, int imaYear, int imaMonth)
{
    if (Database *db = openBookDatabase(m_book)) {
        ChangeMonths(*db, kakoYear, kakoMonth, imaYear, imaMonth);
        return;
    }
    KakoYear = kakoYear;
    KakoMonth = kakoMonth;
    m_imaYear = uint16_t(imaYear);
    m_imaMonth = uint16_t(imaMonth);
    rebuildRows();
    sumTotals();
    IriImaDate = budgetDate(m_book, imaYear, imaMonth, THimokuKind::Income);
    DeruImaDate = budgetDate(m_book, imaYear, imaMonth, THimokuKind::Expense);
}

void TYosanJissekiData::ChangeMonths(Database &db, int kakoYear, int kakoMonth, int imaYear, int imaMonth)
{
    compute(db, kakoYear, kakoMonth, imaYear, imaMonth,
            (1u << IriKako) | (1u << IriIma) | (1u << DeruKako) | (1u << DeruIma));
}

void TYosanJissekiData::ChangeImaSide(int year, int month, THimokuKind side)
{
    if (Database *db = openBookDatabase(m_book)) {
        ChangeImaSide(*db, year, month, side);
        return;
    }
    ChangeMonths(KakoYear, KakoMonth, year, month);
}

void TYosanJissekiData::ChangeImaSide(Database &db, int year, int month, THimokuKind side)
{
    const unsigned window = side == THimokuKind::Income    ? 1u << IriIma
                            : side == THimokuKind::Expense ? 1u << DeruIma
                                                           : 0u;
    compute(db, KakoYear, KakoMonth, year, month, window);
}

void TYosanJissekiData::compute(Database &db, int kakoYear, int kakoMonth, int imaYear, int imaMonth,
                                unsigned windowMask)
{
    KakoYear = kakoYear;
    KakoMonth = kakoMonth;
    m_imaYear = uint16_t(imaYear);
    m_imaMonth = uint16_t(imaMonth);
    // A book on a network share needs no refresh here: every figure comes from
    // a query sent now, which sees what other users have written.
    rebuildRows();

    const auto wanted = [windowMask](int window) { return (windowMask & (1u << window)) != 0; };
    Window budgets[4];
    budgets[IriKako].start = budgetDate(m_book, KakoYear, KakoMonth, THimokuKind::Income);
    budgets[IriIma].start = budgetDate(m_book, imaYear, imaMonth, THimokuKind::Income);
    budgets[DeruKako].start = budgetDate(m_book, KakoYear, KakoMonth, THimokuKind::Expense);
    budgets[DeruIma].start = budgetDate(m_book, imaYear, imaMonth, THimokuKind::Expense);
    IriImaDate = budgets[IriIma].start;
    DeruImaDate = budgets[DeruIma].start;
    for (int i = 0; i < 4; ++i)
        budgets[i] = wanted(i) ? Window{budgets[i].start, budgets[i].start} : Window{};

    Window actuals[4];
    int closingDay = 0;
    int simeShift = 0;
    const struct
    {
        int window;
        THimokuKind side;
        int year;
        int month;
    } periods[4] = {{IriKako, THimokuKind::Income, KakoYear, KakoMonth},
                    {IriIma, THimokuKind::Income, imaYear, imaMonth},
                    {DeruKako, THimokuKind::Expense, KakoYear, KakoMonth},
                    {DeruIma, THimokuKind::Expense, imaYear, imaMonth}};
    // A side closes as its group row does, the row coded by the side's kind.
    for (const auto &p : periods)
        if (wanted(p.window))
            GetHimokuSimePeriod(*m_book.caches, db, numberOf(p.side), p.year, p.month, m_book.values->CurSimeTuki,
                                m_book.values->CurShiftNendo, closingDay, simeShift, actuals[p.window].start,
                                actuals[p.window].end);

    // Totals are summed even when a query fails, so they always agree with
    // the rows that were filled.
    try {
        addBudgets(db, budgets);
        addActuals(db, actuals);
    } catch (...) {
        sumTotals();
        throw;
    }
    sumTotals();
}

void TYosanJissekiData::ChangeImaMonth(int year, int month)
{
    ChangeMonths(KakoYear, KakoMonth, year, month);
}
void TYosanJissekiData::ChangeImaMonth(Database &db, int year, int month)
{
    ChangeMonths(db, KakoYear, KakoMonth, year, month);
}
void TYosanJissekiData::ChangeKakoMonth(int year, int month)
{
    ChangeMonths(year, month, m_imaYear, m_imaMonth);
}
void TYosanJissekiData::ChangeKakoMonth(Database &db, int year, int month)
{
    ChangeMonths(db, year, month, m_imaYear, m_imaMonth);
}

void TYosanJissekiData::GetRows(THimokuKind side, TYosanJissekiArray &rows) const
{
    if (side == THimokuKind::Income)
        rows = IriRows;
    else if (side == THimokuKind::Expense)
        rows = DeruRows;
}

int TYosanJissekiData::RowCount(THimokuKind side) const
{
    if (side == THimokuKind::Income)
        return IriRows.size();
    if (side == THimokuKind::Expense)
        return DeruRows.size();
    return 0;
}

void TYosanJissekiData::rebuildRows()
{
    // The caches change only as a whole (a new list or an emptied one), and a
    // change to a list shared with the copy kept here gives it data of its
    // own: while both still share, the rows and their index stand, and only
    // their figures go back to zero.
    if (m_book.caches->IriHimokuArray.isSharedWith(m_iriSource) &&
        m_book.caches->DeruHimokuArray.isSharedWith(m_deruSource) &&
        IriRows.size() == m_book.caches->IriHimokuArray.size() &&
        DeruRows.size() == m_book.caches->DeruHimokuArray.size()) {
        for (TYosanJissekiArray *rows : {&IriRows, &DeruRows})
            for (TYosanJissekiRec &r : *rows)
                r.KakoYosan = r.KakoJisseki = r.ImaYosan = r.ImaJisseki = Currency();
        return;
    }
    m_iriSource = m_book.caches->IriHimokuArray;
    m_deruSource = m_book.caches->DeruHimokuArray;
    auto build = [](const THimokuArray &cache) {
        TYosanJissekiArray rows;
        rows.reserve(cache.size());
        for (const THimokuData &h : cache) {
            TYosanJissekiRec r;
            r.Code = h.Code;
            r.Name = h.Name;
            rows << r;
        }
        return rows;
    };
    IriRows = build(m_book.caches->IriHimokuArray);
    DeruRows = build(m_book.caches->DeruHimokuArray);
    auto index = [](const TYosanJissekiArray &rows) {
        QList<std::pair<int, int>> byCode;
        byCode.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            byCode.append({rows[i].Code, int(i)});
        // A code twice in a cache is found at its first row, as the caches' own lookup finds it.
        std::stable_sort(byCode.begin(), byCode.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        return byCode;
    };
    m_iriIndex = index(IriRows);
    m_deruIndex = index(DeruRows);
}

int TYosanJissekiData::rowOf(const QList<std::pair<int, int>> &index, int code)
{
    const auto it = std::lower_bound(index.cbegin(), index.cend(), code,
                                     [](const std::pair<int, int> &entry, int c) { return entry.first < c; });
    return it != index.cend() && it->first == code ? it->second : -1;
}

void TYosanJissekiData::addBudgets(Database &db, const Window windows[4])
{
    QList<QDate> dates;
    for (int i = 0; i < 4; ++i)
        if (windows[i].valid() && !dates.contains(windows[i].start))
            dates << windows[i].start;
    if (dates.isEmpty())
        return;

    QStringList marks;
    for (qsizetype i = 0; i < dates.size(); ++i)
        marks << u"?"_s;
    Statement st(db, u"SELECT RECDATE, HIMOKUCODE, BUNRUI, %1 FROM Yosan WHERE RECDATE IN (%2) "
                     "GROUP BY RECDATE, HIMOKUCODE, BUNRUI"_s.arg(QLatin1StringView(RawAmount), marks.join(u',')));
    for (qsizetype i = 0; i < dates.size(); ++i)
        st.bind(int(i + 1), dates.at(i));

    struct Contradiction
    {
        QString date;
        qlonglong code;
        qlonglong bunrui;
    };
    QList<Contradiction> contradictions;
    while (st.next()) {
        if (st.isNull(1) || st.isNull(2))
            continue;
        const QDate date = QDate::fromString(st.textValue(0), Qt::ISODate);
        const int code = int(st.intValue(1));
        const qlonglong bunrui = st.intValue(2);
        // A budget row's BUNRUI is the kind of the categories it budgets,
        // compared whole so that no stray number passes for a kind.
        const bool income = bunrui == numberOf(THimokuKind::Income);
        const bool expense = bunrui == numberOf(THimokuKind::Expense);
        const Currency amount = Currency::fromRaw(st.intValue(3));
        const int iri = rowOf(m_iriIndex, code);
        const int deru = rowOf(m_deruIndex, code);
        // A budget stored under the other side of its category can only come
        // from a category that changed sides; it is removed, never counted.
        if ((iri >= 0 && expense) || (deru >= 0 && income)) {
            contradictions << Contradiction{st.textValue(0), code, bunrui};
            continue;
        }
        if (income && iri >= 0) {
            if (date == windows[IriKako].start)
                IriRows[iri].KakoYosan += amount;
            if (date == windows[IriIma].start)
                IriRows[iri].ImaYosan += amount;
        }
        if (expense && deru >= 0) {
            if (date == windows[DeruKako].start)
                DeruRows[deru].KakoYosan += amount;
            if (date == windows[DeruIma].start)
                DeruRows[deru].ImaYosan += amount;
        }
    }
    if (contradictions.isEmpty())
        return;

    const bool ownTransaction = !db.inTransaction();
    if (ownTransaction)
        db.begin(Database::TransactionMode::Immediate);
    try {
        Statement del(db, u"DELETE FROM Yosan WHERE RECDATE = ? AND HIMOKUCODE = ? AND BUNRUI = ?"_s);
        for (const Contradiction &c : contradictions) {
            del.reset();
            del.bind(1, c.date);
            del.bind(2, c.code);
            del.bind(3, c.bunrui);
            del.exec();
        }
        if (ownTransaction)
            db.commit();
    } catch (...) {
        if (ownTransaction)
            db.rollback();
        throw;
    }
    if (m_book.data)
        m_book.noteChange();
}

void TYosanJissekiData::addActuals(Database &db, const Window windows[4])
{
    // Income counts on the credit side, expense on the debit side: transfers
    // and refunds booked the other way round count nowhere. An empty RESERVED
    // is a booked line.
    if (addKeptActuals(db, windows))
        return;
    const QString reserved = IncludeReserved ? QString() : u" AND COALESCE(RESERVED, 0) = 0"_s;
    const QString sql = u"SELECT %1, %2 FROM Master WHERE RECDATE BETWEEN ? AND ?%3 GROUP BY %1"_s;

    auto add = [&](int windowIndex, const QString &codeColumn, const QList<std::pair<int, int>> &index,
                   TYosanJissekiArray &rows, bool kako) {
        const Window &w = windows[windowIndex];
        if (!w.valid())
            return;
        Statement st(db, sql.arg(codeColumn, QLatin1StringView(RawAmount), reserved));
        st.bind(1, w.start);
        st.bind(2, w.end);
        while (st.next()) {
            if (st.isNull(0) || st.isNull(1))
                continue;
            const int row = rowOf(index, int(st.intValue(0)));
            if (row < 0)
                continue;
            const Currency amount = Currency::fromRaw(st.intValue(1));
            (kako ? rows[row].KakoJisseki : rows[row].ImaJisseki) += amount;
        }
    };
    add(IriKako, u"KASICODE"_s, m_iriIndex, IriRows, true);
    add(IriIma, u"KASICODE"_s, m_iriIndex, IriRows, false);
    add(DeruKako, u"KARICODE"_s, m_deruIndex, DeruRows, true);
    add(DeruIma, u"KARICODE"_s, m_deruIndex, DeruRows, false);
}

bool TYosanJissekiData::addKeptActuals(Database &db, const Window windows[4])
{
    // Each month as stretches of the kept totals: it starts at its first day
    // and ends before the day after its last, so that the months of both
    // sides, however their closing days fall, are cut from one computation
    // (a month's rows, and the lines of a month a closing day cuts).
    QList<QDate> edges;
    for (int i = 0; i < 4; ++i)
        if (windows[i].valid())
            edges << windows[i].start << windows[i].end.addDays(1);
    if (edges.isEmpty())
        return true;
    // After an unclean end the kept totals wait for the verdict of the check
    // aside: until it has read the journal, the months' lines, read through
    // the date index, give the figures without that wait.
    if (MasterTotals::FiguresAwaitComparison(db, m_book.keptTrust))
        return false;
    // The book keeps the rows read for its next figures; a book handed
    // without its parts keeps none.
    TKeptStretchRows ownRows;
    TJournalStretches kept(m_book.stretchRows ? *m_book.stretchRows : ownRows, m_book.keptTrust);
    if (!kept.Compute(db, edges, IncludeReserved, TStretchSpan::Between))
        return false;
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const QHash<qint64, TCodeStretches> &codes = kept.Codes();
    auto add = [&](int windowIndex, bool debit, const QList<std::pair<int, int>> &index, TYosanJissekiArray &rows,
                   bool kako) {
        const Window &w = windows[windowIndex];
        if (!w.valid())
            return;
        // Stretch i lies between edges i-1 and i: the month is the stretches
        // after its first day's edge up to its end's.
        const int first = int(std::lower_bound(edges.cbegin(), edges.cend(), w.start) - edges.cbegin()) + 1;
        const int last = int(std::lower_bound(edges.cbegin(), edges.cend(), w.end.addDays(1)) - edges.cbegin());
        for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
            const QList<qint64> &sums = debit ? it->Debit : it->Credit;
            if (sums.isEmpty() || it.key() < INT_MIN || it.key() > INT_MAX)
                continue;
            const int row = rowOf(index, int(it.key()));
            if (row < 0)
                continue;
            Currency &into = kako ? rows[row].KakoJisseki : rows[row].ImaJisseki;
            for (int s = first; s <= last; ++s)
                into += Currency::fromRaw(sums.at(s));
        }
    };
    add(IriKako, false, m_iriIndex, IriRows, true);
    add(IriIma, false, m_iriIndex, IriRows, false);
    add(DeruKako, true, m_deruIndex, DeruRows, true);
    add(DeruIma, true, m_deruIndex, DeruRows, false);
    return true;
}

void TYosanJissekiData::sumTotals()
{
    auto sum = [](const TYosanJissekiArray &rows, Currency TYosanJissekiRec::*column) {
        Currency total;
        for (const TYosanJissekiRec &r : rows)
            total += r.*column;
        return total;
    };
    IriKakoYosan = sum(IriRows, &TYosanJissekiRec::KakoYosan);
    IriKakoJisseki = sum(IriRows, &TYosanJissekiRec::KakoJisseki);
    IriImaYosan = sum(IriRows, &TYosanJissekiRec::ImaYosan);
    IriImaJisseki = sum(IriRows, &TYosanJissekiRec::ImaJisseki);
    DeruKakoYosan = sum(DeruRows, &TYosanJissekiRec::KakoYosan);
    DeruKakoJisseki = sum(DeruRows, &TYosanJissekiRec::KakoJisseki);
    DeruImaYosan = sum(DeruRows, &TYosanJissekiRec::ImaYosan);
    DeruImaJisseki = sum(DeruRows, &TYosanJissekiRec::ImaJisseki);
}

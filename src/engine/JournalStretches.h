#pragma once

#include <memory>

#include <QDate>
#include <QHash>
#include <QList>

class Database;
class TKeptTotalsTrust;

// What the journal adds up to for one code, on its debit side and on its
// credit side, in ten-thousandths: one sum per stretch, and the lines that
// have no date apart. A side that never moved has no list.
struct TCodeStretches
{
    QList<qint64> Debit;
    QList<qint64> Credit;
    qint64 UndatedDebit = 0;
    qint64 UndatedCredit = 0;
};

// The rows of a book's kept totals its computations have read, kept for the
// next ones while the book stays in the same state (BookStamp.h): a page's
// first computation reads its rows; another year, another content or another
// page of the same book reads none of them again until anything is written.
// The book owns them (TBookParts), so that the computations of a second book
// open at the same time neither read from them nor throw them away.
class TKeptStretchRows
{
public:
    TKeptStretchRows();
    ~TKeptStretchRows();
    TKeptStretchRows(const TKeptStretchRows &) = delete;
    TKeptStretchRows &operator=(const TKeptStretchRows &) = delete;

    struct Rows;

private:
    friend class TJournalStretches;
    std::unique_ptr<Rows> m_rows;
};

// Which stretches a computation needs. Between: only those between the first
// and the last date (1 .. n-1), for figures of a span that carry nothing into
// it: what lies before the first date and after the last one, and the lines
// without a date, are not read, and their sums stay at zero.
enum class TStretchSpan { All, Between };

// The journal's sums per code in the stretches that a few dates cut the
// calendar into, read from the kept totals (MasterTotals.h) instead of the
// lines: the years and months that no date cuts come from their rows, and
// only the lines of a month that a date cuts are read, on the shorter sides
// of the cuts (the longest side is the month's row less them). However many
// years the book holds, a computation reads a few thousand rows.
//
// With the sorted, distinct dates e0 < e1 < ... < en-1, stretch 0 holds the
// lines dated before e0, stretch i those on or after e(i-1) and before ei,
// stretch n those on or after the last. A date compares as the journal's
// text does in the engine ("RECDATE < '2026-05-01'"), whatever the text.
class TJournalStretches
{
public:
    // Reads what kept does not hold yet of the book's rows, and keeps it
    // there; trust is what the run knows of the book's totals (the book's
    // own, null for a connection of no book object).
    TJournalStretches(TKeptStretchRows &kept, TKeptTotalsTrust *trust) : m_kept(kept), m_trust(trust) {}

    // False, with nothing computed, when the book's kept totals are not in
    // place (the figures then come from the lines). Scheduled lines count
    // only with includeReserved. Engine errors propagate.
    bool Compute(Database &db, const QList<QDate> &edges, bool includeReserved,
                 TStretchSpan span = TStretchSpan::All);

    // By code, the codes met only.
    const QHash<qint64, TCodeStretches> &Codes() const { return m_codes; }
    int StretchCount() const { return m_stretches; }

private:
    TKeptStretchRows &m_kept;
    TKeptTotalsTrust *m_trust = nullptr;
    QHash<qint64, TCodeStretches> m_codes;
    int m_stretches = 0;
};

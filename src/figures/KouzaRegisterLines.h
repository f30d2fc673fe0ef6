#pragma once

#include <cstdint>

#include <QDate>
#include <QList>

#include "engine/BookCodes.h"
#include "engine/BookStamp.h"
#include "figures/RegisterSubject.h"
#include "platform/db/Currency.h"

class Database;
struct THimokuCaches;

// One line of the passbook register with its running balance.
struct TRegisterRow
{
    int32_t DataNo = 0;
    QDate RecDate;
    Currency Kingaku;
    int32_t KariCode = 0, KasiCode = 0;
    int32_t HinmeiCode = 0, ShopCode = 0, PersonCode = 0;
    TTaxTreatment ZeiAtukai = TTaxTreatment::NotTaxed;
    bool Reserved = false;
    bool FirstOfDate = false;
    bool LastOfDate = false;
    TRegisterDirection Direction = TRegisterDirection::None;
    Currency Balance;      // after the line
};

// One day of the balance chart.
struct TChartDay
{
    QDate Day;
    Currency Balance;
    bool HasValue = false;
};

// The lines of a passbook register: a subject's journal lines in date
// order, each with its direction (money in or out of the subject) and the
// balance after it. The lines are read once through the journal's date index,
// and the balances are worked out in the same pass.
//
// The category caches of the open book must be loaded (LoadHimokuCaches):
// the net worth and the year's result tell a line's direction by its codes'
// classes.
class TKouzaRegisterLines
{
public:
    // The lines of the book whose category caches these are; the caches
    // outlive the lines.
    explicit TKouzaRegisterLines(const THimokuCaches &caches) : m_caches(&caches) {}

    // Reads the subject's lines (and the journal's row 0, DATANO 0)
    // and computes the balances. Engine errors propagate and leave the lines
    // empty and closed. The same subject opened again on the same state of
    // the book and categories keeps the lines it has (BookStamp.h).
    void Open(Database &db, const TRegisterSubject &subject);
    void Close();
    bool IsOpen() const { return m_open; }

    const QList<TRegisterRow> &Rows() const { return m_rows; }
    const TRegisterSubject &Subject() const { return m_subject; }
    Currency NyukinTotal() const { return m_nyukin; }
    Currency SyukkinTotal() const { return m_syukkin; }
    // 差額 and 残額 of the totals bar, in the subject's own direction.
    Currency Difference() const;
    Currency EndBalance() const;

    // The last row dated on or before the date; the first row when every row
    // is later; -1 for no rows.
    int RowOnOrBefore(const QDate &date) const;
    // The last row dated on or before the day (searched from the end); -1 when none.
    int LastRowOnOrBefore(const QDate &day) const;
    // One point per day from the day before the period to its end, each the
    // balance at the end of that day; none while the balances are not known
    // (TRegisterSubject::balancesKnown).
    QList<TChartDay> ChartDays() const;

private:
    TRegisterDirection directionOf(int kari, int kasi) const;

    const THimokuCaches *m_caches;
    // The state the open lines were read in, and the categories they were
    // told apart by.
    TBookStamp m_stamp;
    QByteArray m_classesRead;
    QList<TRegisterRow> m_rows;
    TRegisterSubject m_subject;
    Currency m_nyukin, m_syukkin;
    bool m_open = false;
};

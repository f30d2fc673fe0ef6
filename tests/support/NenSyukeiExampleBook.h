#pragma once

#include <QString>
#include <QVariant>

#include "BookFixture.h"
#include "JournalLine.h"
#include "TestEnv.h"
#include "engine/HimokuCache.h"
#include "figures/NenSyukeiData.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

// The annual totals of a small book worked out by hand. Fiscal year 2026,
// closing in December unless a case says otherwise.
//
//   accounts  100 現金 (opening 10,000), 302 銀行 (500,000), 303 カード (credit,
//             2,000 owed); income 101 給与; expense 201 食費, 202 日用品, hidden 203.
namespace NenSyukeiExample {

using namespace Qt::StringLiterals;

inline Currency yen(const char *text) { return Currency::fromString(QString::fromLatin1(text)); }

inline const TNenSyukeiRec &row(const TNenSyukeiArray &rows, int code)
{
    for (const TNenSyukeiRec &r : rows)
        if (r.Code == code)
            return r;
    static const TNenSyukeiRec none;
    return none;
}

enum Code { Salary = 101, Food = 201, Goods = 202, Hidden = 203, Cash = 100, Bank = 302, Card = 303 };

// The book, for a test class that derives from it next to QObject and calls
// openBook() and closeBook() from its init() and cleanup().
class Book
{
protected:
    BookFixture::SeedBook m_book;
    Database &db() { return m_book.db; }
    // The figures under test, computed afresh in each case.
    TNenSyukeiData m_data;
    // The test's own values and caches the figures read, as the book hands them on.
    BookFixture::OwnBook m_own;
    TBook book() const { return m_own.book(); }
    int m_dataNo = 1;

    int addLine(const QString &date, const QString &amount, int kari, int kasi, const QVariant &reserved = 0,
                double quantity = 0, int person = 0)
    {
        const int no = ++m_dataNo;
        InsertJournalLine(db(), {.dataNo = no, .date = date, .amount = amount.toDouble(), .quantity = quantity,
                                 .person = person, .debit = kari, .credit = kasi, .reserved = reserved});
        return no;
    }
    void setGroupClosing(int group, int day)
    {
        db().exec(u"UPDATE Himoku SET SIMEBI = %1 WHERE CODE = %2"_s.arg(day).arg(group));
        BookFixture::loadCaches(book(), db());
    }
    // The lines of the book's main example (see the header of the namespace).
    void addExampleLines()
    {
        addLine(u"2025-06-10"_s, u"300000"_s, Bank, Salary);        // before the span
        addLine(u"2025-03-10"_s, u"700"_s, Food, Cash);             // the year before, March
        addLine(u"2026-01-05"_s, u"1200.75"_s, Food, Cash);
        addLine(u"2026-01-09"_s, u"400"_s, Hidden, Cash);           // hidden: only cash counts it
        addLine(u"2026-01-20"_s, u"50000"_s, Cash, Bank);           // transfer
        addLine(u"2026-02-03"_s, u"3000"_s, Food, Card);            // bought on the card
        addLine(u"2026-02-27"_s, u"5000"_s, Card, Bank);            // card repaid
        addLine(u"2026-03-15"_s, u"250000.25"_s, Bank, Salary);
        addLine(u"2026-03-16"_s, u"999"_s, Food, Cash, 1);          // scheduled
        addLine(u"2026-03-17"_s, u"0.50"_s, Food, Cash, QVariant()); // empty RESERVED: booked
        addLine(u"2026-04-02"_s, u"100"_s, Goods, Cash);            // a group that sums to 0
        addLine(u"2026-04-02"_s, u"-100"_s, Goods, Cash);
        addLine(u"2026-05-01"_s, u"12.75"_s, Goods, Cash);
        addLine(u"2027-01-01"_s, u"8000"_s, Food, Cash);            // after the span
    }
    void openBook()
    {
        m_own.renew();
        Database &d = m_book.open();
        BookFixture::addHimoku(d, {.code = Salary, .pos = 1, .name = u"給与"_s, .bunrui = 1});
        BookFixture::addHimoku(d, {.code = Food, .pos = 1, .name = u"食費"_s, .bunrui = 2});
        BookFixture::addHimoku(d, {.code = Goods, .pos = 2, .name = u"日用品"_s, .bunrui = 2});
        BookFixture::addHimoku(d, {.code = Hidden, .pos = 3, .name = u"旧費目"_s, .bunrui = 2, .visible = false});
        BookFixture::addHimoku(d, {.code = Bank, .pos = 2, .name = u"銀行"_s, .bunrui = 5, .syokizan = 500000});
        BookFixture::addHimoku(d, {.code = Card, .pos = 3, .name = u"カード"_s, .bunrui = 9, .syokizan = 2000});
        d.exec(u"UPDATE Himoku SET SYOKIZAN = 10000 WHERE CODE = 100"_s);
        BookFixture::loadCaches(book(), d);
        m_data = TNenSyukeiData(book());
        m_dataNo = 1;
    }
    void closeBook() { m_book.close(); }
};

} // namespace NenSyukeiExample

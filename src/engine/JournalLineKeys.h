#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class Statement;

// How a journal line counts in the kept totals (MasterTotals.h): its period,
// its codes, its flag and its amount, read by one statement (select) and told
// apart here (Line::read), so that the totals, the log, a fresh sum and the
// figures' own reads all take a line the same way, whatever a statement of
// the user left in its columns.
//
// A date counts by its month when its text begins "yyyy-mm" (digits): the
// journal's own comparisons with a day ("RECDATE < '2026-05-01'") then agree
// with the month's place, whatever follows. Anything else is kept as it
// stands and compared as the engine compares it: a number before every date,
// a blob after every one.
namespace JournalLineKeys {

// The KIND of a row of the totals.
enum Kind { KindYear = 0, KindMonth = 1, KindOther = 2, KindNone = 3 };

// A PERIOD value: an integer (a year, a month as yyyymm, 0 for no date), a
// text (a date that is not one, '' for a number) or a blob. Ordered as the
// engine orders them: integers, then texts, then blobs, texts and blobs byte
// by byte.
struct Period
{
    enum Type { Integer = 0, Text = 1, Blob = 2 };
    Type type = Integer;
    qint64 value = 0;
    QByteArray bytes;

    static Period number(qint64 v) { return Period{Integer, v, {}}; }
    // The column of the statement's current row.
    static Period read(const Statement &st, int column);
    void bind(Statement &st, int index) const;

    bool operator<(const Period &o) const;
    bool operator==(const Period &o) const { return type == o.type && value == o.value && bytes == o.bytes; }
};

// One line as select() gives it.
struct Line
{
    int kind = KindNone;               // KindYear for a dated line
    Period period;                     // its year, or what a line of KindOther keeps
    qint64 year = 0;                   // of a dated line
    qint64 month = 0;                  // yyyymm of a dated line
    std::optional<qint64> debitCode;   // none when the line has no debit code
    std::optional<qint64> creditCode;
    int reserved = 0;
    qint64 amount = 0;                 // ten-thousandths, signed as asked
    QByteArrayView date;               // the stored text of a date, until the next step

    static Line read(const Statement &st);
};

// The statement that gives every line of table (the journal or the log)
// for Line::read; sign, when given, is a column the amount is multiplied by;
// where, when given, a condition on the table's columns.
QString select(const QString &table, const QString &sign = QString(), const QString &where = QString());

// Whether a date's text begins "yyyy-mm", with its year and month (yyyymm).
bool DatedMonth(QByteArrayView date, qint64 &year, qint64 &month);

// How the engine compares two texts (byte by byte, the shorter first when
// one begins the other): < 0, 0 or > 0.
int compareText(QByteArrayView a, QByteArrayView b);

} // namespace JournalLineKeys

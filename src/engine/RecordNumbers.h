#pragma once

#include <stdexcept>

#include <QString>
#include <QtGlobal>

class Database;

// Raised when no record number could be taken or set; carries the text the user
// sees in the standard error box.
class ERecordNumberError : public std::runtime_error
{
public:
    explicit ERecordNumberError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The record-number counters of a book: one row of the table AutoInc per numbered
// table (NAME the table's lower-cased file name, such as "master.db") plus the slip
// counter "receiptno"; MAXNO is the last number given. Numbers are never given
// twice, also to two processes on one book, and a number is given again only
// once the counter has run out and no row holds it any more.
class RecordNumbers
{
public:
    static constexpr int Tries = 20;
    static constexpr int RetryDelayMs = 50;

    // Takes the next number of the counter (the name in any case; a missing counter
    // row is created and gives 1), and never one at or below a number in use: for
    // a table numbered by its key (the journal, the categories, ...) and for the
    // slip numbers it lies above the highest the book holds, however that came in
    // (the SQL page, another program). When the counter has reached Limit()
    // the numbers above the highest a row holds are given again; none left
    // there either raises ERecordNumberError with ExhaustedMessage() naming
    // that highest number. Each try is one BEGIN IMMEDIATE transaction; a
    // busy book or a failed statement counts as a failed try, and after Tries
    // failed tries, RetryDelayMs apart, ERecordNumberError "データ番号を取得できません。"
    // is raised, saying that another program is writing the book. Inside an open transaction of the caller a try is a
    // savepoint, and the number belongs to the caller's transaction.
    static int GetNewDataNo(Database &db, const QString &tableName);
    // Takes count numbers in a row (count >= 1) and gives the first: the same
    // rules, all of them within Limit() or none.
    static int GetNewDataNos(Database &db, const QString &tableName, int count);

    // The highest number the program can give and hold for the counter: what
    // the column it numbers is read into (32767 for the category codes and the
    // tax rates' numbers, 2147483647 for the rest).
    static int Limit(const QString &tableName);
    // What the user reads when the counter's numbers have run out (count of
    // them were wanted): what ran out, why, and what to do.
    static QString ExhaustedMessage(const QString &tableName, qint64 highest, int count = 1);

    // Makes the counter hold value (the next number given is value + 1), creating
    // the row when missing; the same tries, then ERecordNumberError
    // "データ番号を設定できません".
    static void SetDataNo(Database &db, const QString &tableName, int value);
};

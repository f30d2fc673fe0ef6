#pragma once

// One journal line written straight into a book's Master table, for a test's
// set-up. The fields are named after what they mean and come in the table's
// column order, so a designated initialiser names only what the test cares
// about; the rest take what the engine's line defaults give a new line of the
// expense page's monthly table (tests/engine/tst_journallinehelper.cpp holds
// them to it): no date, amount or codes yet. A book refuses a line without
// them, so a test names them (only a book whose rules were dropped, as an
// earlier version's had none, takes such a line). A null QVariant writes
// NULL, as a column left out of an INSERT did; a null DATANO takes the number
// after the highest (the book's AutoInc counter is not moved: a test that
// saves lines after these sets it itself).

#include <QVariant>

class Database;

struct JournalLine
{
    QVariant dataNo;           // DATANO: null takes the next number
    int lineNo = 1;            // GYONO
    QVariant date;             // RECDATE: a QDate or "yyyy-MM-dd"
    QVariant amount;           // KINGAKU
    QVariant quantity = 1.0;   // QUANTITY
    QVariant shop = 0;         // SHOPCODE
    QVariant item = 0;         // HINMEICODE
    QVariant person = 0;       // PERSONCODE
    QVariant debitSide;        // KARISIDE
    QVariant debit;            // KARICODE
    QVariant credit;           // KASICODE
    QVariant reserved = false; // RESERVED: a scheduled line, not yet booked
    QVariant lookupNo = 0;     // LOOKUPNO
    QVariant receiptNo = 0;    // RECEIPTNO
    QVariant recKind = 1;      // RECKIND
    QVariant style = 1;        // STYLE: the monthly table
    QVariant origin = 2;       // ORIGIN: the expense page
    QVariant tax = 0;          // ZEIATUKAI
};

void InsertJournalLine(Database &db, const JournalLine &line);

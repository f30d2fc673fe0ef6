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

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include "engine/BookCodes.h"

class ClientDataSet;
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
    QVariant recKind = 1;      // RECKIND: 1, as every line entered in the program has
    TInputMode style = TInputMode::Table;        // STYLE
    TFrameKind origin = TFrameKind::Expense;     // ORIGIN
    TTaxTreatment tax = TTaxTreatment::NotTaxed; // ZEIATUKAI
};

// Hidden categories of no class for the codes a book made bare lacks, so
// that lines written on them by hand are taken by the book's rules.
void AddBareCategories(Database &db, const QList<qint64> &codes);
void InsertJournalLine(Database &db, const JournalLine &line);

// A new line of a page's data set behind its last, as the grid appends (no
// line moves to make room), with what the expense page's table gives a typed
// line; newItem names an item the save is to make for it.
void AppendPageLine(ClientDataSet &lines, const QDate &date, double amount, int debit, int credit,
                    const QString &newItem = {});

/*
 * Writes test set-up lines into a book in two ways. InsertJournalLine first gives each positive
 * code on the line a category through AddBareCategories, then inserts one Master row with its
 * eighteen columns bound in order. AppendPageLine instead adds and posts a row through a page's
 * ClientDataSet with the expense table's values for a typed line.
 */
#include "JournalLine.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/Currency.h"
#include "platform/db/Database.h"

void AddBareCategories(Database &db, const QList<qint64> &codes)
{
    for (const qint64 code : codes) {
        // The numbered parameter ?1 is used three times but bound once. The NOT EXISTS guard makes
        // a code already in Himoku, or repeated in codes, a no-op, so a line whose debit equals
        // its credit still adds one row. The name is a fixed word followed by the code.
        Statement add(db, QStringLiteral("INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, VISIBLE, SYSTEM) "
                                         "SELECT ?1, 0, '費目' || ?1, 0, 0, 0 WHERE NOT EXISTS "
                                         "(SELECT 1 FROM Himoku WHERE CODE = ?1)"));
        add.bind(1, code);
        add.exec();
    }
}

void InsertJournalLine(Database &db, const JournalLine &line)
{
    // The book takes no line on a category it lacks: a book made bare (with
    // the schema's rows alone) gets a hidden category of no class for each
    // code the line names, so that the line is what the test is about.
    QList<qint64> codes;
    // Only positive codes get a category. A null QVariant converts to 0 and is skipped, so a line
    // left without debit or credit writes NULL there and adds no category.
    for (const QVariant &code : {line.debit, line.credit})
        if (code.toLongLong() > 0)
            codes << code.toLongLong();
    AddBareCategories(db, codes);
    Statement st(db, QStringLiteral("INSERT INTO Master (DATANO, GYONO, RECDATE, KINGAKU, QUANTITY, SHOPCODE, "
                                    "HINMEICODE, PERSONCODE, KARISIDE, KARICODE, KASICODE, RESERVED, LOOKUPNO, "
                                    "RECEIPTNO, RECKIND, STYLE, ORIGIN, ZEIATUKAI) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The order must match the column list above, since position i binds as parameter i + 1; the
    // three enums go in as their numbers.
    const QVariantList values{line.dataNo,   line.lineNo,    line.date,     line.amount,   line.quantity, line.shop,
                              line.item,     line.person,    line.debitSide, line.debit,  line.credit,   line.reserved,
                              line.lookupNo, line.receiptNo, line.recKind,
                              numberOf(line.style), numberOf(line.origin), numberOf(line.tax)};
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.exec();
}

void AppendPageLine(ClientDataSet &c, const QDate &date, double amount, int debit, int credit, const QString &newItem)
{
    // Moving to the last row and then past it puts the new row behind the last one, so no existing
    // line moves.
    c.last();
    c.next();
    c.append();
    c["DATANO"].setValue(0);
    c["RECDATE"].setValue(date);
    c["KINGAKU"].setValue(QVariant::fromValue(Currency::fromDouble(amount)));
    c["QUANTITY"].setValue(1.0);
    c["KARICODE"].setValue(debit);
    c["KASICODE"].setValue(credit);
    c["SHOPCODE"].setValue(0);
    c["HINMEICODE"].setValue(0);
    c["PERSONCODE"].setValue(0);
    c["KARISIDE"].setValue(true);
    c["RESERVED"].setValue(false);
    c["LOOKUPNO"].setValue(0);
    c["RECEIPTNO"].setValue(0);
    c["RECKIND"].setValue(0);
    c["STYLE"].setValue(numberOf(TInputMode::Table));
    c["ORIGIN"].setValue(numberOf(TFrameKind::None));
    c["ZEIATUKAI"].setValue(numberOf(TTaxTreatment::Unspecified));
    // An item name turns the HINMEICODE of 0 set above into -1, with the name in HinmeiName; an
    // empty newItem keeps 0.
    if (!newItem.isEmpty()) {
        c["HINMEICODE"].setValue(-1);
        c["HinmeiName"].setValue(newItem);
    }
    c.post();
}

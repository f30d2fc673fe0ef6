#include "JournalLine.h"

#include "platform/db/Database.h"

void InsertJournalLine(Database &db, const JournalLine &line)
{
    Statement st(db, QStringLiteral("INSERT INTO Master (DATANO, GYONO, RECDATE, KINGAKU, QUANTITY, SHOPCODE, "
                                    "HINMEICODE, PERSONCODE, KARISIDE, KARICODE, KASICODE, RESERVED, LOOKUPNO, "
                                    "RECEIPTNO, RECKIND, STYLE, ORIGIN, ZEIATUKAI) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QVariantList values{line.dataNo,   line.lineNo,   line.date,     line.amount,   line.quantity, line.shop,
                              line.item,     line.person,   line.debitSide, line.debit,   line.credit,   line.reserved,
                              line.lookupNo, line.receiptNo, line.recKind, line.style,    line.origin,   line.tax};
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.exec();
}

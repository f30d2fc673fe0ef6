#include <QtTest>

#include "BookFixture.h"
#include "JournalLine.h"
#include "engine/DatModEvents.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"

using namespace Qt::StringLiterals;

// The tests write their journal lines through InsertJournalLine: what a test
// leaves out must be what the engine gives a new line, or every fixture line
// would be one the program never writes.
class TestJournalLineHelper : public QObject
{
    Q_OBJECT

    BookFixture::SeedBook m_book;

    QVariantList row(int dataNo)
    {
        Statement st(m_book.db, u"SELECT * FROM Master WHERE DATANO = ?"_s);
        st.bind(1, dataNo);
        QVariantList values;
        if (st.next())
            for (int c = 0; c < st.columnCount(); ++c)
                values << (st.columnName(c) == u"DATANO"_s ? QVariant() : st.value(c));
        return values;
    }

private slots:
    void init() { m_book.open(); }
    void cleanup() { m_book.close(); }

    void leftOutFieldsAreTheEnginesNewLine()
    {
        // The date, the amount and the codes a line must have in the book.
        InsertJournalLine(m_book.db, {.dataNo = 1, .date = u"2026-05-04"_s, .amount = 5.0, .debit = 107, .credit = 100});
        Table master(m_book.db, u"Master.DB"_s);
        master.open();
        master.append();
        SetMeisaiDefaults(master);
        // What a new line of the expense page's monthly table sets over them.
        master.fieldByName(u"DATANO"_s)->setValue(2);
        master.fieldByName(u"GYONO"_s)->setValue(1);
        master.fieldByName(u"ORIGIN"_s)->setValue(2);
        master.fieldByName(u"RECDATE"_s)->setValue(u"2026-05-04"_s);
        master.fieldByName(u"KINGAKU"_s)->setValue(5.0);
        master.fieldByName(u"KARICODE"_s)->setValue(107);
        master.fieldByName(u"KASICODE"_s)->setValue(100);
        master.post();
        const QVariantList helper = row(1);
        QVERIFY(!helper.isEmpty());
        QCOMPARE(helper, row(2));
    }

    void namedFieldsLandInTheirColumns()
    {
        InsertJournalLine(m_book.db, {.dataNo = 7, .lineNo = 3, .date = QDate(2026, 5, 4), .amount = 1234.5,
                                      .quantity = 2, .shop = 11, .item = 12, .person = 13, .debitSide = 1,
                                      .debit = 107, .credit = 100, .reserved = true, .lookupNo = 14,
                                      .receiptNo = 15, .recKind = 2, .style = TInputMode::Bill,
                                      .origin = TFrameKind::Income, .tax = TTaxTreatment::Excluded});
        QCOMPARE(row(7), (QVariantList{QVariant(), 3, u"2026-05-04"_s, 1234.5, 2.0, 11, 12, 13, 1, 107, 100, 1, 14,
                                       15, 2, 3, 1, 2}));
        // Without a number the line takes the one after the highest.
        InsertJournalLine(m_book.db, {.date = u"2026-05-04"_s, .amount = 1, .debit = 107, .credit = 100});
        QCOMPARE(m_book.db.scalar(u"SELECT MAX(DATANO) FROM Master"_s).toInt(), 8);
    }
};

QTEST_MAIN(TestJournalLineHelper)
#include "tst_journallinehelper.moc"

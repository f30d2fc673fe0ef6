/*
 * Tests that cards plan, post and find their scheduled lines. The plan tests need no book: they
 * build a card with fixed accounts and amounts through card(), run PlanReserveLines, and compare
 * describe()'s one-line text with the expected row. The other tests open the shared JournalBook.
 * They either save generated lines through ApplyMeisaiUpdates, or insert rows directly with
 * addScheduled and then read them back through the due-line SQL. cleanup() closes the book after
 * each test that opened one.
 */
#include <QtTest>

#include "JournalBook.h"
#include "JournalLine.h"
#include "engine/MeisaiSave.h"
#include "engine/ReserveCard.h"
#include "platform/db/Database.h"
#include "platform/db/LocalSql.h"

using namespace Qt::StringLiterals;

// Registers TReserveCard with the meta-type system so that addColumn<TReserveCard> and QFETCH can
// carry whole cards as data rows.
Q_DECLARE_METATYPE(TReserveCard)

// Scheduled-entry cards: which lines a card gives for its months (posting
// day cut to the month, holiday rules that leave the month, monthly amounts,
// the lock date, months that have a line already), the lines as they reach
// the book through the journal save, and the due-line query.
class TestReserveCard : public QObject
{
    Q_OBJECT

    JournalBook book;

    // Every card from here has receipt 7, debit 201, credit 101 and 1000 a month. In the expected
    // rows below, the default post day 0 gives each month's last day, and shift 0 leaves dates
    // where they fall.
    static TReserveCard card(int startYear, int startMonth, int endYear, int endMonth, int postDate = 0,
                             int shift = 0)
    {
        TReserveCard c;
        c.ReceiptNo = 7;
        c.Kind = 2;
        c.KariCode = 201;
        c.KasiCode = 101;
        c.Kingaku = Currency::fromInt(1000);
        c.PostDate = postDate;
        c.HolidayShift = shift;
        c.StartYear = startYear;
        c.StartMonth = startMonth;
        c.EndYear = endYear;
        c.EndMonth = endMonth;
        return c;
    }

    // The year and month come from MonthCode, not from Date, so a shifted line still shows its own
    // month (2026/1:2026-02-02). An empty plan joins to an empty string, which matches the
    // QString() rows.
    static QString describe(const QList<TReserveLinePlan> &plan)
    {
        QStringList out;
        for (const TReserveLinePlan &p : plan) {
            uint16_t y = 0, m = 0;
            DecodeMonthCode(p.MonthCode, y, m);
            out << u"%1/%2:%3=%4"_s.arg(y).arg(m).arg(p.Date.toString(Qt::ISODate)).arg(p.Amount.toInt());
        }
        return out.join(u' ');
    }

    // The condition is pasted into the SQL as written, so it only takes the literal conditions of
    // these tests.
    int rows(const QString &where)
    {
        return book.data->MainDatabase.scalar(u"SELECT COUNT(*) FROM Master WHERE "_s + where).toInt();
    }

    // The static counter starts at 9000 and is shared by every call in the run, so each row gets
    // its own DATANO even when two rows share a date and line number. Passing reserved false
    // inserts a booked line.
    void addScheduled(const QDate &date, int gyono, bool reserved = true)
    {
        static int dataNo = 9000;
        InsertJournalLine(book.data->MainDatabase,
                          {.dataNo = ++dataNo, .lineNo = gyono, .date = date.toString(Qt::ISODate), .amount = 500,
                           .debit = 201, .credit = 101, .reserved = reserved ? 1 : 0, .receiptNo = 7,
                           .style = TInputMode::Scheduled});
    }

private slots:
    // Only the tests that touch a book open one.
    void cleanup()
    {
        // Only a test that opened a book has dm set; the plan tests skip the close.
        if (book.dm)
            book.close();
    }

    // An invalid lock means no lock date. With sundaysOnly false, plannedLines treats 2026-02-11
    // as a holiday.
    void plannedLines_data()
    {
        QTest::addColumn<TReserveCard>("card");
        QTest::addColumn<QDate>("lock");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("sundaysOnly");

        QTest::newRow("month end cut to each month") << card(2026, 1, 2026, 4) << QDate()
            << u"2026/1:2026-01-31=1000 2026/2:2026-02-28=1000 2026/3:2026-03-31=1000 2026/4:2026-04-30=1000"_s << false;
        QTest::newRow("the 31st in a leap February") << card(2028, 2, 2028, 2, 0) << QDate()
            << u"2028/2:2028-02-29=1000"_s << false;
        QTest::newRow("day 30 in February") << card(2026, 2, 2026, 3, 30) << QDate()
            << u"2026/2:2026-02-28=1000 2026/3:2026-03-30=1000"_s << false;
        // Saturday the 31st and Saturday the 28th move into the next month but keep their month.
        QTest::newRow("after weekend leaves the month") << card(2026, 1, 2026, 2, 0, 4) << QDate()
            << u"2026/1:2026-02-02=1000 2026/2:2026-03-02=1000"_s << false;
        // 2026-01-31 is a Saturday, so shift 3 moves it back to Friday the 30th.
        QTest::newRow("before weekend") << card(2026, 1, 2026, 1, 0, 3) << QDate()
            << u"2026/1:2026-01-30=1000"_s << false;
        QTest::newRow("after Sunday leaves Saturday") << card(2026, 1, 2026, 1, 0, 2) << QDate()
            << u"2026/1:2026-01-31=1000"_s << false;
        // 2026-05-31 is a Sunday, so shift 2 moves it forward to Monday June 1, outside May.
        QTest::newRow("after Sunday moves Sunday") << card(2026, 5, 2026, 5, 0, 2) << QDate()
            << u"2026/5:2026-06-01=1000"_s << false;
        // 2026-02-11 is a Wednesday and is only a holiday because of the test predicate. Shift 1
        // puts the line on the 10th.
        QTest::newRow("before a national holiday") << card(2026, 2, 2026, 2, 11, 1) << QDate()
            << u"2026/2:2026-02-10=1000"_s << false;
        QTest::newRow("Sundays only ignores the holiday") << card(2026, 2, 2026, 2, 11, 1) << QDate()
            << u"2026/2:2026-02-11=1000"_s << true;
        QTest::newRow("start after end") << card(2026, 5, 2026, 4) << QDate() << QString() << false;
        QTest::newRow("across the year") << card(2026, 12, 2027, 1, 15) << QDate()
            << u"2026/12:2026-12-15=1000 2027/1:2027-01-15=1000"_s << false;
        // A lock of Feb 28 drops January and February, so a line dated on the lock date is not
        // planned either.
        QTest::newRow("lock date on a line's date") << card(2026, 1, 2026, 4) << QDate(2026, 2, 28)
            << u"2026/3:2026-03-31=1000 2026/4:2026-04-30=1000"_s << false;
        // The lock is compared with the shifted date.
        QTest::newRow("lock before the shifted date") << card(2026, 1, 2026, 1, 0, 4) << QDate(2026, 2, 1)
            << u"2026/1:2026-02-02=1000"_s << false;
        // Here January's line is dropped because the lock equals its shifted date, Feb 2. With a
        // lock of Feb 1 just above, the line stays even though its day before the shift, Jan 31,
        // is earlier than that lock.
        QTest::newRow("lock on the shifted date") << card(2026, 1, 2026, 1, 0, 4) << QDate(2026, 2, 2) << QString()
            << false;
        // Slots 0, 1 and 3 give January, February and April here. March's slot is left unset, so
        // March gets no line.
        TReserveCard monthly = card(2026, 1, 2026, 4, 10);
        monthly.Monthly = true;
        monthly.MonthGaku[0] = Currency::fromInt(100);
        monthly.MonthGaku[1] = Currency::fromInt(200);
        monthly.MonthGaku[3] = Currency::fromInt(400);
        QTest::newRow("monthly skips a month of 0") << monthly << QDate()
            << u"2026/1:2026-01-10=100 2026/2:2026-02-10=200 2026/4:2026-04-10=400"_s << false;
        // A fixed card still plans a line of 0 each month, unlike a monthly card with a 0 month.
        TReserveCard zero = card(2026, 1, 2026, 2, 5);
        zero.Kingaku = Currency();
        QTest::newRow("fixed amount of 0 still books") << zero << QDate()
            << u"2026/1:2026-01-05=0 2026/2:2026-02-05=0"_s << false;
    }

    void plannedLines()
    {
        QFETCH(TReserveCard, card);
        QFETCH(QDate, lock);
        QFETCH(QString, expected);
        QFETCH(bool, sundaysOnly);
        // When left empty, the planner gets no holiday test, and the row expects Feb 11 to stay.
        HolidayTest holidays;
        if (!sundaysOnly)
            holidays = [](const QDate &d) { return d == QDate(2026, 2, 11); };
        // The empty set means no month has a line yet.
        QCOMPARE(describe(PlanReserveLines(card, {}, lock, holidays)), expected);
    }

    void monthsWithALineAreLeft()
    {
        const TReserveCard c = card(2026, 1, 2026, 3, 20);
        // Existing lines are keyed by EncodeMonthCode, so February's code alone is enough to skip
        // that month.
        const QSet<int> existing{EncodeMonthCode(2026, 2)};
        QCOMPARE(describe(PlanReserveLines(c, existing, QDate(), {})),
                 u"2026/1:2026-01-20=1000 2026/3:2026-03-20=1000"_s);
    }

    // Generated lines are pending until the journal save; then the ones after
    // today are scheduled, the others booked, each with its month's code, and
    // regenerating adds only months that have no line.
    void generateSaveAndRegenerate()
    {
        book.open();
        TMeisaiClientDataSet &lines = book.lines();
        // Clears the entry state before the style and frames are set, so the generated lines take
        // these values.
        lines.ResetEntryState();
        lines.CltDataStyle = TInputMode::Scheduled;
        lines.CltOrigin = TFrameKind::Reserve;
        lines.CltSyuSiIdo = TFrameKind::Expense;
        TReserveCard c = card(2026, 1, 2026, 4, 15);
        c.KariCode = book.food;
        c.KasiCode = book.bank;
        const QDate today(2026, 2, 20);
        // Four months from January to April are added to the dataset, but nothing is written to
        // Master until the save.
        QCOMPARE(GenerateReserveLines(book.data, lines, c, today, QDate(), {}), 4);
        QCOMPARE(rows(u"RECEIPTNO = 7"_s), 0);
        QVERIFY(ApplyMeisaiUpdates(book.book()));
        QCOMPARE(rows(u"RECEIPTNO = 7 AND STYLE = 4 AND ORIGIN = 2"_s), 4);
        // With today Feb 20, the Jan 15 and Feb 15 lines are booked, and the Mar 15 and Apr 15
        // lines are scheduled.
        QCOMPARE(rows(u"RECEIPTNO = 7 AND RESERVED = 0 AND RECDATE <= '2026-02-20'"_s), 2);
        QCOMPARE(rows(u"RECEIPTNO = 7 AND RESERVED = 1 AND RECDATE > '2026-02-20'"_s), 2);
        // LOOKUPNO holds the month code, which is how regeneration recognises the months already
        // present.
        QCOMPARE(rows(u"RECEIPTNO = 7 AND LOOKUPNO = %1 AND RECDATE = '2026-03-15'"_s.arg(EncodeMonthCode(2026, 3))), 1);

        // Reloaded: March deleted, the amount changed; only March comes back, at the new amount.
        lines.close();
        // Reloads the receipt without March, so the planner sees only January, February and April
        // as taken.
        lines.setCommandText(u"SELECT * FROM \"Master.db\" D WHERE RECEIPTNO = 7 AND RECDATE <> '2026-03-15'"_s);
        lines.open();
        c.Kingaku = Currency::fromInt(2500);
        QCOMPARE(GenerateReserveLines(book.data, lines, c, today, QDate(), {}), 1);
        lines.close();
        lines.setCommandText(u"SELECT * FROM \"Master.db\" D WHERE RECEIPTNO = 7"_s);
        lines.open();
        // With all four months loaded, nothing is planned and the dataset holds no pending change.
        QCOMPARE(GenerateReserveLines(book.data, lines, c, today, QDate(), {}), 0);
        QCOMPARE(lines.changeCount(), 0);
    }

    void dueLines()
    {
        book.open();
        const QDate today(2026, 3, 10);
        // The Mar 11 line is after today and the Mar 1 line is booked, so neither is due. The
        // others come back ordered by date, then line number.
        addScheduled(today.addDays(1), 1);
        addScheduled(today, 2);
        addScheduled(today, 1);
        addScheduled(QDate(2026, 2, 28), 1);
        addScheduled(QDate(2026, 2, 27), 1);
        addScheduled(QDate(2026, 3, 1), 1, false);
        TMeisaiClientDataSet &lines = *book.data->MeisaiClt;
        auto open = [&](const QDate &lock) {
            lines.close();
            // DueEntriesSql returns the statement as a list of lines, which are joined into one
            // command.
            lines.setCommandText(DueEntriesSql(today, lock).join(u'\n'));
            lines.open();
            QStringList got;
            for (lines.first(); !lines.eof(); lines.next())
                got << lines.fieldByName(u"RECDATE"_s)->asDate().toString(u"MM-dd"_s) + u"/"_s
                        + lines.fieldByName(u"GYONO"_s)->asString();
            return got.join(u' ');
        };
        QCOMPARE(open(QDate()), u"02-27/1 02-28/1 03-10/1 03-10/2"_s);
        // A line on the lock date is not offered.
        QCOMPARE(open(QDate(2026, 2, 28)), u"03-10/1 03-10/2"_s);

        // Only the scheduled lines on or before the lock are counted: Feb 27 and Feb 28 give Count
        // 2. The booked Mar 1 line is left out.
        const TLockedReserved locked = CountLockedReserved(book.data->MainDatabase, QDate(2026, 2, 28));
        QCOMPARE(locked.Count, 2);
        QCOMPARE(locked.First, QDate(2026, 2, 27));
        QCOMPARE(locked.Last, QDate(2026, 2, 28));
        QVERIFY(LockedReservedMessage(locked).contains(u"2 件"_s));
        QCOMPARE(CountLockedReserved(book.data->MainDatabase, QDate()).Count, 0);
        QVERIFY(LockedReservedMessage(TLockedReserved()).isEmpty());
    }

    // The start-up's search for due scheduled lines goes through the index of
    // the scheduled lines, not through years of the date index; no query of
    // the booked lines is ever planned through that index.
    void dueLinesReadTheScheduledIndex_data()
    {
        // scheduledIndex says whether the plan text must name Master_RESERVED.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("scheduledIndex");
        const QDate today(2026, 3, 10);
        QTest::newRow("due lines") << DueEntriesSql(today, QDate()).join(u'\n') << true;
        QTest::newRow("due lines after the lock date") << DueEntriesSql(today, QDate(2026, 2, 28)).join(u'\n')
                                                       << true;
        QTest::newRow("a month's booked lines")
            << u"SELECT * FROM \"Master.db\" D WHERE (RECDATE >= \"03/01/2026\") AND (RECDATE <= \"03/31/2026\") "
               "AND (RESERVED = FALSE)"_s
            << false;
        QTest::newRow("a month's booked sums")
            << u"SELECT RECDATE, KARICODE, SUM(KINGAKU) FROM \"Master.db\" WHERE (RECDATE >= \"03/01/2026\") "
               "AND (RECDATE <= \"03/31/2026\") AND (RESERVED = FALSE) GROUP BY RECDATE, KARICODE"_s
            << false;
    }
    void dueLinesReadTheScheduledIndex()
    {
        QFETCH(QString, sql);
        QFETCH(bool, scheduledIndex);
        book.open();
        // The engine's query text goes through LocalSql::translate so that SQLite plans the same
        // SQL the engine runs. The last column of each plan row holds its detail text.
        Statement plan(book.data->MainDatabase, u"EXPLAIN QUERY PLAN "_s + LocalSql::translate(sql));
        QString text;
        while (plan.next())
            text += plan.textValue(plan.columnCount() - 1) + u'\n';
        QVERIFY2(text.contains(u"Master_RESERVED"_s) == scheduledIndex, qPrintable(text));
        // Queries of booked lines must be planned through the date index instead.
        if (!scheduledIndex)
            QVERIFY2(text.contains(u"Master_RECDATE"_s), qPrintable(text));
    }

    // A book made before that index existed gets it when it is opened, and
    // offers the same due lines.
    void aBookMadeBeforeGetsTheScheduledIndex()
    {
        book.open();
        addScheduled(QDate(2026, 2, 27), 1);
        addScheduled(QDate(2026, 3, 11), 1);
        addScheduled(QDate(2026, 3, 1), 1, false);
        // The folder is read before CloseData, and the book is closed so that its file can be
        // opened on a separate connection.
        const QString folder = book.dm->dataFolder();
        book.dm->CloseData(false);
        auto indexes = [&folder] {
            Database db;
            db.open(folder + u"/PomuZenitData.db"_s);
            return db.scalar(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'Master_RESERVED'"_s)
                .toInt();
        };
        {
            Database db;
            db.open(folder + u"/PomuZenitData.db"_s);
            db.exec(u"DROP INDEX Master_RESERVED"_s);
        }
        QCOMPARE(indexes(), 0);
        // OpenBook takes the folder by non-const reference, so a copy is passed.
        QString f = folder;
        QVERIFY(book.dm->OpenBook(u"家計簿"_s, f));
        QCOMPARE(indexes(), 1);
        Statement due(book.data->MainDatabase, LocalSql::translate(DueEntriesSql(QDate(2026, 3, 10), QDate()).join(u'\n')));
        QStringList dates;
        while (due.next())
            dates << due.textValue(2); // RECDATE
        // The Mar 11 line is not yet due and the Mar 1 line is booked, so only Feb 27 remains.
        QCOMPARE(dates, QStringList{u"2026-02-27"_s});
    }

    void newCardNames()
    {
        book.open();
        Database &db = book.data->MainDatabase;
        QCOMPARE(NewReserveCardName(db), u"新規予約1"_s);
        db.exec(u"INSERT INTO ReserveList (DATANO, RECEIPTNO, NAME, RECKIND) VALUES (1, 1, '新規予約1', 0)"_s);
        db.exec(u"INSERT INTO ReserveList (DATANO, RECEIPTNO, NAME, RECKIND) VALUES (2, 2, '新規予約3', 4)"_s);
        // With 1 and 3 taken, the expected name uses 2.
        QCOMPARE(NewReserveCardName(db), u"新規予約2"_s);
    }
};

// QTEST_MAIN supplies main(). Because the QObject class is declared in this .cpp, the moc output
// has to be included at the end.
QTEST_MAIN(TestReserveCard)
#include "tst_reservecard.moc"

#include <QtTest>

#include "BookFixture.h"
#include "engine/DatModSql.h"
#include "engine/WorkProgress.h"
#include "platform/db/Database.h"
#include "platform/prompt/Messages.h"

using namespace Qt::StringLiterals;

namespace {

// A window that keeps what it was shown.
struct FakeWindow : WorkProgressWindow
{
    QList<int> *values;
    explicit FakeWindow(QList<int> *v) : values(v) {}
    void setValue(int permille) override { values->append(permille); }
};

void addHolidays(Database &db, int year, int count)
{
    for (int i = 0; i < count; ++i) {
        Statement st(db, u"INSERT INTO DateList (DATANO, RECDATE, NAME, TYPE) VALUES (NULL, ?, '祝日', 1)"_s);
        st.bind(1, QDate(year, 1, 1).addDays(i * 3));
        st.exec();
    }
}

} // namespace

// The engine asks through hooks the rooms above fill in: the window of long
// work comes only from its maker and only once the work has taken a moment;
// the holiday check hands the missing years to its question and opens the
// calendar only on Yes; without the hooks nothing is shown and the check ends
// as a cancel.
class TestEngineHooks : public QObject
{
    Q_OBJECT

    BookFixture::SeedBook m_book;

private slots:
    void cleanup()
    {
        WorkProgress::MakeWindow = nullptr;
        TDatModSql::AskMissingHolidays = nullptr;
        TDatModSql::ShowHolidayCalendar = nullptr;
    }

    void progressWindowComesFromItsMaker()
    {
        {
            // No maker: long work shows nothing.
            WorkProgress bare(u"作業"_s);
            QElapsedTimer timer;
            timer.start();
            QTRY_VERIFY((bare.step(1, 2), timer.elapsed() > WorkProgress::ShowAfterMs));
            QVERIFY(!bare.shown());
        }
        QStringList captions;
        QList<int> values;
        WorkProgress::MakeWindow = [&](const QString &caption) -> std::unique_ptr<WorkProgressWindow> {
            captions << caption;
            return std::make_unique<FakeWindow>(&values);
        };
        {
            WorkProgress quick(u"すぐ済む"_s);
            quick.step(1, 2);
            quick.step(2, 2);
            QVERIFY(!quick.shown());
        }
        QVERIFY(captions.isEmpty());
        {
            WorkProgress slow(u"自動バックアップ中"_s);
            QTRY_VERIFY((slow.step(250, 1000), slow.shown()));
            slow.step(1000, 1000); // the end is always shown
            QCOMPARE(captions, QStringList{u"自動バックアップ中"_s});
            QCOMPARE(values.first(), 250);
            QCOMPARE(values.last(), 1000);
        }
        // A maker that gives no window (no widgets): nothing is shown.
        WorkProgress::MakeWindow = [](const QString &) { return std::unique_ptr<WorkProgressWindow>(); };
        WorkProgress none(u"作業"_s);
        QElapsedTimer timer;
        timer.start();
        QTRY_VERIFY((none.step(1, 2), timer.elapsed() > WorkProgress::ShowAfterMs));
        QVERIFY(!none.shown());
    }

    void holidayCheckAsksThroughItsHooks()
    {
        Database &db = m_book.open();
        TDatModSql sql(db);
        addHolidays(db, 2016, 15);
        int year = -1;
        // Unset: a missing year ends the check as a cancel, with nothing shown.
        QCOMPARE(sql.CheckHolidayYears(2015, 2016, false, year), int(mrCancel));
        QCOMPARE(year, -1);

        QList<int> askedYears;
        bool askedOneYear = true;
        int answer = mrIgnore;
        TDatModSql::AskMissingHolidays = [&](const QList<int> &years, bool oneYear, int &chosen) {
            askedYears = years;
            askedOneYear = oneYear;
            chosen = years.last();
            return answer;
        };
        QList<int> calendarYears;
        TDatModSql::ShowHolidayCalendar = [&](Database &on, int y) {
            QCOMPARE(&on, &db);
            calendarYears << y;
        };
        QCOMPARE(sql.CheckHolidayYears(2014, 2017, false, year), int(mrIgnore));
        QCOMPARE(askedYears, (QList<int>{2014, 2015, 2017}));
        QVERIFY(!askedOneYear);
        QCOMPARE(year, 2017);

        // The opening's check: this year alone; the calendar only after Yes.
        QCOMPARE(sql.CheckBookHolidays(2016), int(mrOk));
        QCOMPARE(sql.CheckBookHolidays(2019), int(mrIgnore));
        QVERIFY(askedOneYear);
        QVERIFY(calendarYears.isEmpty());
        answer = mrYes;
        QCOMPARE(sql.CheckBookHolidays(2019), int(mrYes));
        QCOMPARE(calendarYears, QList<int>{2019});
        m_book.close();
    }
};

QTEST_MAIN(TestEngineHooks)
#include "tst_enginehooks.moc"

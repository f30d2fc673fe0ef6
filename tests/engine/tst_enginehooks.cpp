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

// A window with キャンセル, pressed when the test says so.
struct CancellableWindow : FakeWindow
{
    QStringList *texts;
    bool *pressed;
    bool *offered;
    CancellableWindow(QList<int> *v, QStringList *t, bool *p, bool *o) : FakeWindow(v), texts(t), pressed(p), offered(o) {}
    void setText(const QString &text) override { texts->append(text); }
    void offerCancel() override { *offered = true; }
    bool cancelRequested() const override { return *pressed; }
    void resume() override { *pressed = false; }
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
        WorkProgress::ShowAfterMs = 400;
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

    // Work of several routines shows one bar: a bar made while a part of
    // another lives shows no window of its own and fills that part, the
    // outer bar's text names the work, and キャンセル of the outer bar is
    // seen by the routine inside it, until the user goes on after all.
    void nestedWorkFillsOneBar()
    {
        WorkProgress::ShowAfterMs = 0;
        QStringList captions, texts;
        QList<int> values;
        bool pressed = false, offered = false;
        WorkProgress::MakeWindow = [&](const QString &caption) -> std::unique_ptr<WorkProgressWindow> {
            captions << caption;
            return std::make_unique<CancellableWindow>(&values, &texts, &pressed, &offered);
        };
        {
            WorkProgress outer(u"バックアップを新しいパスワードで書き直しています"_s, WorkProgress::Cancel::Offered);
            outer.setText(u"家計簿_1.pbk（1 / 2）"_s);
            outer.step(0, 2000);
            QVERIFY(outer.shown());
            const WorkProgress::Part second(outer, 1000, 2000, 2000);
            WorkProgress inner(u"家計簿を新しいパスワードで書き直しています"_s);
            inner.setText(u"内側"_s);
            QTRY_VERIFY((inner.step(50, 100), values.contains(750)));
            QVERIFY(inner.shown());
            QVERIFY(!inner.cancelRequested());
            pressed = true;
            QVERIFY(inner.cancelRequested());
            inner.resumeAfterCancel();
            QVERIFY(!outer.cancelRequested());
        }
        QCOMPARE(captions, QStringList{u"バックアップを新しいパスワードで書き直しています"_s});
        QCOMPARE(texts, QStringList{u"家計簿_1.pbk（1 / 2）"_s});
        QVERIFY(offered);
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
        TDatModSql::ShowHolidayCalendar = [&](Database &on, int y, TDatMod *) {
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

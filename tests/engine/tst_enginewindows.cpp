#include <QtTest>

#include "TestWindows.h"
#include "BookFixture.h"
#include "DialogQueue.h"
#include "TestEnv.h"
#include "engine/BookSchema.h"
#include "session/DatMod.h"
#include "engine/DatModSql.h"
#include "engine/EngineWindows.h"
#include "engine/Utils.h"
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

// Windows that do what the test says and keep what they were asked.
struct ScriptedWindows : TestWindows
{
    std::function<std::unique_ptr<WorkProgressWindow>(const QString &)> makeBar;
    std::function<int(const QList<int> &, bool, int &)> askYears;
    std::function<void(Database &, int, TBookData *)> showCalendar;

    std::unique_ptr<WorkProgressWindow> progressWindow(const QString &caption) const override
    {
        return makeBar ? makeBar(caption) : nullptr;
    }
    int askMissingHolidays(const QList<int> &years, bool oneYear, int &chosenYear) const override
    {
        return askYears ? askYears(years, oneYear, chosenYear) : TestWindows::askMissingHolidays(years, oneYear, chosenYear);
    }
    void showHolidayCalendar(Database &db, int year, TBookData *book) const override
    {
        if (showCalendar)
            showCalendar(db, year, book);
    }
};

// Windows that keep every message and question they are handed and answer
// each with answer.
struct TellingWindows : TestWindows
{
    struct Told
    {
        QString text;
        MsgDlgButtons buttons;
    };
    mutable QList<Told> told;
    int answer = mrNo;
    int message(const QString &text, MsgDlgType, MsgDlgButtons buttons) const override
    {
        told.append({text, buttons});
        return answer;
    }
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

// The engine asks through the windows it is handed: the window of long work
// comes only from them and only once the work has taken a moment; the holiday
// check hands the missing years to its question and opens the calendar only
// on Yes; the windows that show nothing end the check as a cancel. Its
// messages and questions go to the same windows, never past them.
class TestEngineWindows : public QObject
{
    Q_OBJECT

    BookFixture::SeedBook m_book;

private slots:
    void cleanup()
    {
        WorkProgress::ShowAfterMs = 400;
    }

    void progressWindowComesFromItsWindows()
    {
        {
            // The windows that show nothing: long work shows nothing.
            WorkProgress bare(TEngineWindows::none(), u"作業"_s);
            QElapsedTimer timer;
            timer.start();
            QTRY_VERIFY((bare.step(1, 2), timer.elapsed() > WorkProgress::ShowAfterMs));
            QVERIFY(!bare.shown());
        }
        QStringList captions;
        QList<int> values;
        ScriptedWindows windows;
        windows.makeBar = [&](const QString &caption) -> std::unique_ptr<WorkProgressWindow> {
            captions << caption;
            return std::make_unique<FakeWindow>(&values);
        };
        {
            WorkProgress quick(windows, u"すぐ済む"_s);
            quick.step(1, 2);
            quick.step(2, 2);
            QVERIFY(!quick.shown());
        }
        QVERIFY(captions.isEmpty());
        {
            WorkProgress slow(windows, u"自動バックアップ中"_s);
            QTRY_VERIFY((slow.step(250, 1000), slow.shown()));
            slow.step(1000, 1000); // the end is always shown
            QCOMPARE(captions, QStringList{u"自動バックアップ中"_s});
            QCOMPARE(values.first(), 250);
            QCOMPARE(values.last(), 1000);
        }
        // Windows that give no bar (no widgets): nothing is shown.
        windows.makeBar = [](const QString &) { return std::unique_ptr<WorkProgressWindow>(); };
        WorkProgress none(windows, u"作業"_s);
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
        ScriptedWindows windows;
        windows.makeBar = [&](const QString &caption) -> std::unique_ptr<WorkProgressWindow> {
            captions << caption;
            return std::make_unique<CancellableWindow>(&values, &texts, &pressed, &offered);
        };
        {
            WorkProgress outer(windows, u"バックアップを新しいパスワードで書き直しています"_s, WorkProgress::Cancel::Offered);
            outer.setText(u"家計簿_1.pbk（1 / 2）"_s);
            outer.step(0, 2000);
            QVERIFY(outer.shown());
            const WorkProgress::Part second(outer, 1000, 2000, 2000);
            // Made by a routine handed no windows of its own.
            WorkProgress inner(TEngineWindows::none(), u"家計簿を新しいパスワードで書き直しています"_s);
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

    void holidayCheckAsksThroughItsWindows()
    {
        Database &db = m_book.open();
        ScriptedWindows windows;
        TDatModSql sql(db, windows);
        addHolidays(db, 2016, 15);
        int year = -1;
        {
            // The windows that show nothing: a missing year ends the check as
            // a cancel.
            TDatModSql bare(db, TEngineWindows::none());
            QCOMPARE(bare.CheckHolidayYears(2015, 2016, false, year), int(mrCancel));
            QCOMPARE(year, -1);
        }

        QList<int> askedYears;
        bool askedOneYear = true;
        int answer = mrIgnore;
        windows.askYears = [&](const QList<int> &years, bool oneYear, int &chosen) {
            askedYears = years;
            askedOneYear = oneYear;
            chosen = years.last();
            return answer;
        };
        QList<int> calendarYears;
        windows.showCalendar = [&](Database &on, int y, TBookData *) {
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

    // What the session says and asks on a missing book folder, and what a
    // book's rule says, reach the windows the session was made with or handed
    // later, and nothing reaches the program's message windows past them.
    void messagesGoThroughTheSessionsWindows()
    {
        TestEnv env;
        DialogQueue pastTheWindows;
        TellingWindows windows;
        TDatMod dm(windows);
        QString folder = env.path(u"missing"_s);
        QVERIFY(!dm.OpenBook(u"家計簿"_s, folder));
        QCOMPARE(windows.told.size(), 2);
        QVERIFY2(windows.told[0].text.startsWith(u"家計簿のデータフォルダが見つかりません。"_s),
                 qPrintable(windows.told[0].text));
        QCOMPARE(windows.told[1].text, u"データフォルダの設定を修正しますか？"_s);
        QCOMPARE(windows.told[1].buttons, MsgDlgButtons(mbYes | mbNo | mbHelp));

        // A folder the engine refuses, through the windows it is handed.
        TellingWindows later;
        dm.SetWindows(later);
        QVERIFY(!CheckFolderWritable(dm.bookData().Windows(), QString()));
        QCOMPARE(later.told.size(), 1);
        QVERIFY(later.told[0].text.startsWith(u"指定されたフォルダは使用できません。"_s));
        QCOMPARE(windows.told.size(), 2);
        QVERIFY(pastTheWindows.done());
    }

    // The windows that show nothing answer each message as closing its window
    // would, ask no text and no folder, and show nothing anywhere.
    void windowsThatShowNothingAnswerAsAClosedWindow_data()
    {
        QTest::addColumn<unsigned>("buttons");
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << unsigned(mbOK) << int(mrOk);
        QTest::newRow("no buttons") << 0u << int(mrOk);
        QTest::newRow("yes no") << unsigned(mbYesNo) << int(mrNo);
        QTest::newRow("yes no help") << unsigned(mbYes | mbNo | mbHelp) << int(mrNo);
        QTest::newRow("OK cancel") << unsigned(mbOKCancel) << int(mrCancel);
        QTest::newRow("yes no cancel") << unsigned(mbYesNoCancel) << int(mrCancel);
    }
    void windowsThatShowNothingAnswerAsAClosedWindow()
    {
        QFETCH(unsigned, buttons);
        QFETCH(int, answer);
        DialogQueue nothingShown;
        const TEngineWindows &none = TEngineWindows::none();
        QCOMPARE(none.message(u"変更を保存しますか？"_s, MsgDlgType::Information, buttons), answer);
        QString typed = u"元のまま"_s;
        QVERIFY(!none.askText(u"データベース登録"_s, u"データの名称を入力してください。"_s, typed));
        QCOMPARE(typed, u"元のまま"_s);
        QVERIFY(none.askFolder(u"作業用フォルダの場所を指定してください。"_s, QString()).isEmpty());
        none.showError(u"エラー"_s);
        QVERIFY(nothingShown.done());
    }

    // A session's query module asks through the windows handed to the
    // session, whenever they were handed, and the calendar saves through its
    // book.
    void queryModuleAsksThroughItsModulesWindows()
    {
        TestEnv env;
        TDatMod dm(TestWindows::scripted());
        dm.bookData().MainDatabase.open(env.path(u"book.db"_s), QString(), true);
        BookSchema::createEmptyBook(dm.bookData().MainDatabase);
        const auto closed = qScopeGuard([&dm] { dm.bookData().MainDatabase.close(); });
        TDatModSql sql(dm.bookData());
        QCOMPARE(sql.CheckBookHolidays(2019), int(mrCancel));

        ScriptedWindows windows;
        windows.askYears = [](const QList<int> &years, bool, int &chosen) {
            chosen = years.first();
            return int(mrYes);
        };
        TBookData *savesThrough = nullptr;
        windows.showCalendar = [&](Database &on, int, TBookData *book) {
            QCOMPARE(&on, &dm.bookData().MainDatabase);
            savesThrough = book;
        };
        dm.SetWindows(windows);
        QCOMPARE(sql.CheckBookHolidays(2019), int(mrYes));
        QCOMPARE(savesThrough, &dm.bookData());
    }
};

QTEST_MAIN(TestEngineWindows)
#include "tst_enginewindows.moc"

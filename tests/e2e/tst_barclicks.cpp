#include <algorithm>
#include <functional>

#include <QProgressDialog>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include "DialogQueue.h"
#include "JournalPageDriver.h"
#include "app/HeldClicks.h"
#include "books/DataOpProgress.h"
#include "books/DataOpSqlPage.h"
#include "books/FormDataOperation.h"
#include "books/FrameDataKanri.h"
#include "controls/ColorPageControl.h"
#include "controls/FrameBtn.h"
#include "engine/WorkProgress.h"
#include "pagekit/PageNo.h"

using namespace Qt::StringLiterals;

// Clicks the user makes on the program's windows while a bar of work is up,
// made as the window system hands them on (so that a window the bar blocked
// would never see them): whichever bar it is, a tab clicked is shown once
// the bar is down and the book is there, anything else is not carried out
// and said once, and キャンセル on the bar is heard.
class TestBarClicks : public QObject, public JournalPageDriver
{
    Q_OBJECT

    TFrameDataKanri *kanri = nullptr;

    // The bar up whose caption or line under it holds text; null when none is.
    static QProgressDialog *barUp(const QString &text)
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows)
            if (auto *bar = qobject_cast<QProgressDialog *>(w);
                bar && bar->isVisible() && (bar->windowTitle().contains(text) || bar->labelText().contains(text)))
                return bar;
        return nullptr;
    }

    // A left click on widget at pos, through the window system as the
    // user's pointer makes it.
    static void clickAsTheUser(QWidget *widget, QPoint pos)
    {
        QWidget *top = widget->window();
        QVERIFY(top->windowHandle());
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, pos));
    }

    // Runs the event loop as the program's own runs, waiting for the user
    // between its turns, until done() holds: what the program leaves for
    // its idle moment comes then (the tests' own waits never block).
    static bool waitAsTheProgram(const std::function<bool()> &done)
    {
        for (int turn = 0; turn < 100 && !done(); ++turn) {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return done();
    }

    void clickTabAsTheUser(TPageNo pageNo)
    {
        QTabBar *tabs = window->MainPageControl->tabBar();
        clickAsTheUser(tabs, tabs->tabRect(PageIndex(pageNo)).center());
    }

    void showKanri()
    {
        QVERIFY(window->SelectPage(TPageNo::Kanri));
        kanri = qobject_cast<TFrameDataKanri *>(window->currentFrame());
        QVERIFY(kanri);
        kanri->ApplicationEvents1Idle();
    }

    // 管理 → データを一括修正 → SQL, past their warnings.
    TDataOpSqlPage *openSqlPage()
    {
        showKanri();
        if (!kanri)
            return nullptr;
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"必ずバックアップをとってから実行してください。"_s)
            .answer(mrOk, u"このページでは直接SQL文を発行して高度な操作を行います。"_s);
        QTest::mouseClick(kanri->FrBtnOperation, Qt::LeftButton);
        if (!kanri->dataOperation() || !QTest::qWaitFor([this] { return kanri->dataOperation()->isVisible(); }))
            return nullptr;
        QTest::mouseClick(kanri->dataOperation()->FrBtnSQL, Qt::LeftButton);
        return dialogs.done() ? kanri->dataOperation()->TabSQL : nullptr;
    }

    // press() called once, at the first step of the bar whose caption holds
    // caption, while work() runs the work the user started; where the
    // window was then. True once the bar came and press() was made.
    bool pressUnderTheBar(const QString &caption, const std::function<void()> &press,
                          const std::function<void()> &work, int *pageUnderTheBar)
    {
        int presses = 0;
        QTimer underTheBar;
        connect(&underTheBar, &QTimer::timeout, this, [&] {
            if (presses > 0 || !barUp(caption))
                return;
            ++presses;
            press();
            *pageUnderTheBar = window->currentPageNo();
        });
        underTheBar.start(0);
        work();
        underTheBar.stop();
        return presses == 1;
    }

private slots:
    void init()
    {
        makeBook();
        WorkProgress::ShowAfterMs = 0;
        TDataOpProgress::setShowAfterMs(0);
    }
    void cleanup()
    {
        dropWorld();
        WorkProgress::ShowAfterMs = 400;
        TDataOpProgress::setShowAfterMs(400);
    }

    // Under the bar of work the user started with a click, 日記's tab clicked
    // is shown once the bar is down (the password change, which opens the
    // book again after its bars), or said as not taken
    // when the work left no book to show it of (the log-out's backup); a
    // button pressed (the calculator's; on the data operations, the one that
    // would run the statement again) is not carried out, and said.
    void pressesUnderABarAreCarriedOutOrSaid_data()
    {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<bool>("tab");
        QTest::newRow("password change, tab") << u"password"_s << true;
        QTest::newRow("password change, button") << u"password"_s << false;
        QTest::newRow("log-out's backup, tab") << u"log-out"_s << true;
        QTest::newRow("log-out's backup, button") << u"log-out"_s << false;
        // The data operations cover the window and its tabs.
        QTest::newRow("statement, button") << u"statement"_s << false;
    }
    void pressesUnderABarAreCarriedOutOrSaid()
    {
        QFETCH(QString, bar);
        QFETCH(bool, tab);
        windows.password = [](const QString &, QString &typed) {
            typed = u"pass1"_s;
            return true;
        };
        if (bar == u"log-out"_s) {
            // A book large enough for its backup to take a few steps.
            Database db;
            db.open(folder + u"/PomuZenitData.db"_s);
            db.exec(u"WITH RECURSIVE c(x) AS (SELECT 100 UNION ALL SELECT x + 1 FROM c WHERE x < 60000) "
                    "INSERT INTO Memo (DATANO, RECDATE, MEMO) SELECT x, '2030-01-01', hex(randomblob(60)) FROM c"_s);
        }
        QVERIFY(start());
        QString caption;
        QWidget *button = window->FrBtnCalclatar;
        std::function<void()> work;
        if (bar == u"statement"_s) {
            TDataOpSqlPage *sql = openSqlPage();
            QVERIFY(sql);
            sql->MemoSQL->setPlainText(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000) "
                                       "SELECT COUNT(*) FROM c"_s);
            button = sql->FrBtnNoDataSet;
            caption = u"SQL文を実行しています"_s;
            work = [sql] { QTest::mouseClick(sql->FrBtnNoDataSet, Qt::LeftButton); };
        } else {
            showKanri();
            QVERIFY(kanri);
            const bool password = bar == u"password"_s;
            caption = password ? u"家計簿を新しいパスワードで書き直しています"_s : u"自動バックアップ中"_s;
            TFrameBtn *start = password ? kanri->FrBtnPassword : kanri->FrBtnLogOut;
            work = [start] { QTest::mouseClick(start, Qt::LeftButton); };
        }
        const bool bookStays = bar != u"log-out"_s;
        const bool pageComes = tab && bookStays;
        DialogQueue dialogs;
        if (!pageComes)
            dialogs.answer(mrOk, THeldClicks::RefusedText);
        const int pageBefore = window->currentPageNo();
        QSignalSpy shown(window.get(), &TMainForm::pageShown);
        int pageUnderTheBar = -1;
        QVERIFY(pressUnderTheBar(
            caption,
            [&] {
                if (tab)
                    clickTabAsTheUser(TPageNo::Nikki);
                else
                    clickAsTheUser(button, button->rect().center());
            },
            work, &pageUnderTheBar));
        // Nothing reached the window under the bar.
        QCOMPARE(pageUnderTheBar, pageBefore);
        QVERIFY2(waitAsTheProgram([&] { return dialogs.done() && (!pageComes || !shown.isEmpty()); }),
                 qPrintable(dialogs.failures().join(u'\n')));
        QCOMPARE(window->currentPageNo(), pageComes ? int(TPageNo::Nikki) : pageBefore);
        QCOMPARE(shown.size(), pageComes ? 1 : 0);
        QCOMPARE(dm->bookData().DataOpen, bookStays);
        QVERIFY(!window->calculator() || !window->calculator()->isVisible());
    }

    // キャンセル on the statement's bar, clicked as the user clicks it, is
    // heard: the statement stops and says so.
    void cancelOnTheBarIsHeard()
    {
        QVERIFY(start());
        TDataOpSqlPage *sql = openSqlPage();
        QVERIFY(sql);
        sql->MemoSQL->setPlainText(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000000) "
                                   "SELECT COUNT(*) FROM c"_s);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"SQL文の実行をキャンセルしました。"_s);
        int pageUnderTheBar = -1;
        bool ran = true;
        QVERIFY(pressUnderTheBar(
            u"SQL文を実行しています"_s,
            [] {
                QProgressDialog *bar = barUp(u"SQL文を実行しています"_s);
                QVERIFY(bar);
                auto *cancel = bar->findChild<QPushButton *>();
                QVERIFY(cancel && cancel->isVisible());
                clickAsTheUser(cancel, cancel->rect().center());
            },
            [&] { ran = sql->RunWithoutResult(); }, &pageUnderTheBar));
        QVERIFY(!ran);
        QVERIFY(dialogs.done());
    }
};

QTEST_MAIN(TestBarClicks)
#include "tst_barclicks.moc"

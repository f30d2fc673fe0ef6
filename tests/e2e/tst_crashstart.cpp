#include <algorithm>
#include <functional>
#include <optional>

#include <QDialog>
#include <QDir>
#include <QInputMethodEvent>
#include <QProgressDialog>
#include <QTabBar>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

#include "JournalLine.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "controls/ColorPageControl.h"
#include "controls/MySpeedButton.h"
#include "diary/FrameMemoList.h"
#include "diary/MemoPanelGrid.h"
#include "session/DatModBackUp.h"
#include "engine/BookCheck.h"
#include "session/DatModLock.h"
#include "engine/DerivedData.h"
#include "engine/HimokuCache.h"
#include "engine/MasterTotals.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/WorkProgress.h"
#include "annual/FrameNenSyusi.h"
#include "app/HeldClicks.h"
#include "chart/FrameChart.h"
#include "controls/ChartView.h"
#include "imexport/ExchangeText.h"
#include "imexport/FormImport.h"
#include "imexport/ImportReviewPage.h"
#include "journal/FrameDeru.h"
#include "journal/DeruLineActions.h"
#include "journal/DeruPeriodNavigator.h"
#include "journal/DeruSelecterWiring.h"
#include "journal/MeisaiGrid.h"
#include "pagekit/PageNo.h"
#include "passbook/FrameKouzaSyukei.h"
#include "passbook/KouzaRegisterColumns.h"

using namespace Qt::StringLiterals;

// What the window has drawn of a page by the time the check's bar comes up:
// the paints the page (or anything in it) got, and whether it was on screen.
class BarWatch : public QObject
{
public:
    BarWatch(TMainForm &window, TPageNo pageNo) : m_window(window), m_pageNo(pageNo)
    {
        qApp->installEventFilter(this);
    }
    ~BarWatch() override { qApp->removeEventFilter(this); }

    bool barShown = false;
    bool pageShownUnderBar = false;
    int pagePaintsBeforeBar = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWidget *page = m_window.frameOf(m_pageNo);
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!barShown && event->type() == QEvent::Paint && page && widget
            && (widget == page || page->isAncestorOf(widget)))
            ++pagePaintsBeforeBar;
        const auto *bar = qobject_cast<QProgressDialog *>(watched);
        if (!barShown && event->type() == QEvent::Show && bar && bar->labelText() == BookCheckCaption()) {
            barShown = true;
            pageShownUnderBar = page && page->isVisible();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TMainForm &m_window;
    TPageNo m_pageNo;
};

// The statements on the book's connection that read the journal while the
// window waits for the check of the book under its bar: whatever asks for
// figures there adds up the journal's lines, which the wait is for the check
// to add up.
class JournalReadsInTheWait
{
public:
    JournalReadsInTheWait(TDatMod &session) : m_db(session.bookData().MainDatabase.handle())
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &JournalReadsInTheWait::started, this);
        m_watch << QObject::connect(&session.bookData().events(), &TBookEvents::checkWaitBegins, [this] {
            m_waiting = true;
            ++waits;
        });
        m_watch << QObject::connect(&session.bookData().events(), &TBookEvents::checkWaitEnded, [this] { m_waiting = false; });
    }
    ~JournalReadsInTheWait()
    {
        sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
        for (const QMetaObject::Connection &c : std::as_const(m_watch))
            QObject::disconnect(c);
    }

    int waits = 0;
    QStringList reads;

private:
    static int started(unsigned, void *self, void *, void *text)
    {
        auto *watch = static_cast<JournalReadsInTheWait *>(self);
        const QString sql = QString::fromUtf8(static_cast<const char *>(text));
        if (watch->m_waiting && sql.contains(u"FROM Master "_s))
            watch->reads << sql;
        return 0;
    }

    sqlite3 *m_db;
    bool m_waiting = false;
    QList<QMetaObject::Connection> m_watch;
};

// The start after an unclean end, as the user meets it on a damaged book:
// the book is shown at once and checked aside of the window, and the user
// types before the verdict. A save waits for it and keeps what was typed in
// a file the message names; a page that meets the damage first says it
// once, as the check would, and the program goes on.
class TestCrashStart : public QObject, public JournalPageDriver
{
    Q_OBJECT

    QString bookFile() const { return folder + u"/PomuZenitData.db"_s; }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Journal lines of a year long past, one of them on a day of its own,
    // and the pages that hold that day overwritten (its row's page and its
    // date's index page): the book opens on today's month without reading
    // them, and whatever reads the whole journal meets the damage.
    void damageAnOldJournalPage()
    {
        qsizetype pageSize = 0;
        {
            Database db;
            db.open(bookFile());
            AddBareCategories(db, {107});
            db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                    u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                    u"SELECT 50000 + i, date('2018-01-01', '+' || (i % 700) || ' days'), i, 107, 100 FROM n "
                    u"WHERE date('2018-01-01', '+' || (i % 700) || ' days') <> '2019-02-14'"_s);
            db.exec(u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                    u"VALUES (53000, '2019-02-14', 1, 107, 100)"_s);
            // Into the kept totals, as the program's own commit puts them.
            Transaction fold(db, Database::TransactionMode::Immediate);
            MasterTotals::Fold(db, nullptr);
            fold.commit();
            pageSize = db.scalar(u"PRAGMA page_size"_s).toLongLong();
        }
        QFile file(bookFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype PageSize = pageSize;
        QVERIFY(PageSize > 0);
        int pages = 0;
        for (qsizetype at = bytes.indexOf("2019-02-14"); at >= 0; at = bytes.indexOf("2019-02-14", at + 1)) {
            const qsizetype page = at / PageSize * PageSize;
            // A page kind no tree has, so that every read of the page fails
            // alike; cell pointers out of range alone are read through the
            // engine's mask, and what that meets differs from run to run.
            bytes[page] = char(0xff);
            bytes.replace(page + 20, 200, QByteArray(200, char(0xff)));
            at = page + PageSize - 1;
            ++pages;
        }
        QCOMPARE(pages, 2);
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // The journal's index of the items booked with each category made
    // unreadable (its pages of a kind no tree has): whatever looks up an
    // item's categories, or a category's items, meets the damage.
    void damageTheItemIndexes()
    {
        QList<qint64> roots;
        qsizetype pageSize = 0;
        {
            Database db;
            db.open(bookFile());
            for (const QString &name : {u"Master_ITEMS_KARICODE"_s, u"Master_ITEMS_KASICODE"_s})
                roots << db.scalar(u"SELECT rootpage FROM sqlite_master WHERE name = ?"_s, {name}).toLongLong();
            pageSize = db.scalar(u"PRAGMA page_size"_s).toLongLong();
        }
        QFile file(bookFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        for (qint64 root : roots) {
            QVERIFY(root > 1 && pageSize > 0);
            QVERIFY(file.seek((root - 1) * pageSize));
            QCOMPARE(file.write(QByteArray(220, char(0xff))), 220);
        }
    }

    // The lines of the journal, read without an index.
    static int journalLines(const QString &path)
    {
        Database db;
        db.open(path);
        return db.scalar(u"SELECT SUM(1) FROM Master NOT INDEXED"_s).toInt();
    }

    // A line of today's, paid from the cash account, in the journal and in
    // the totals the book keeps of it.
    void addLineOfToday(int amount)
    {
        Database db;
        db.open(bookFile());
        db.exec(u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) VALUES (60000, '%1', %2, 107, 100)"_s
                    .arg(QDate::currentDate().toString(Qt::ISODate))
                    .arg(amount));
        Transaction fold(db, Database::TransactionMode::Immediate);
        MasterTotals::Fold(db, nullptr);
        fold.commit();
    }

    // What 通帳 shows: the names and figures of its assets table (the total
    // first), and the amount and balance of each line of its register.
    struct PassbookShown
    {
        QStringList names, figures, amounts, balances;
    };
    static PassbookShown passbookShown(TFrameKouzaSyukei &tutyo)
    {
        PassbookShown shown;
        TCurrencyGrid *assets = tutyo.PnlGaiyo->HyouSisan;
        shown.figures << assets->displayText(1, 1);
        for (int r = assets->fixedRows(); r < assets->rowCount(); ++r) {
            shown.names << assets->displayText(0, r).trimmed();
            shown.figures << assets->displayText(1, r);
        }
        const TKouzaRegister &lines = *tutyo.Register;
        const auto text = [&lines](int row, TRegisterCol col) {
            return lines.data(lines.index(row, registerSection(col))).toString();
        };
        for (int row = 0; row < lines.rowCount(); ++row) {
            shown.amounts << text(row, TRegisterCol::KariGaku) + text(row, TRegisterCol::KasiGaku);
            shown.balances << text(row, TRegisterCol::ZanGaku);
        }
        return shown;
    }

    // The register's line whose amount shows figure; -1 when none.
    static qsizetype lineOf(const QStringList &amounts, const QString &figure)
    {
        const auto at = std::find_if(amounts.cbegin(), amounts.cend(),
                                     [&figure](const QString &amount) { return amount.contains(figure); });
        return at == amounts.cend() ? -1 : at - amounts.cbegin();
    }

    // The lock file as a kill leaves it.
    void markKilled()
    {
        TDatModLock killed;
        QVERIFY(killed.acquireShared(folder) && killed.tryExclusive());
        killed.markOpen();
    }

    // A new line of the food category on the month shown, its item and
    // amount typed in the grid.
    void typeLine(TFrameDeru *page, const QString &item, const QString &amount)
    {
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, 2);
        QVERIFY(food > 0);
        QVERIFY(page->LoadCell(food, -1, false, page->navigator()->PeriodStart));
        newLine(page);
        typeInto(page, u"HinmeiName"_s, item, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, amount, Qt::Key_Tab);
    }

    // The program started after a kill, the check held back, and a line of
    // bread for 345 typed on the expense page and not saved; the page.
    TFrameDeru *startAfterAKillAndType()
    {
        markKilled();
        TFrameDeru *page = start();
        if (!page || !QTest::qWaitFor([page] { return page->attached(); }) || !dm->crashCheck().running())
            return nullptr;
        typeLine(page, u"パン"_s, u"345"_s);
        return QTest::currentTestFailed() ? nullptr : page;
    }

    // Whether a bar is up whose caption or line under it holds text.
    static bool barUp(const QString &text)
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.cbegin(), windows.cend(), [&text](QWidget *w) {
            const auto *bar = qobject_cast<QProgressDialog *>(w);
            return bar && bar->isVisible() && (bar->windowTitle().contains(text) || bar->labelText().contains(text));
        });
    }

    // The bar up, whichever work it is for; null when none is.
    static QWidget *barShown()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto bar = std::find_if(windows.cbegin(), windows.cend(), [](QWidget *w) {
            return qobject_cast<QProgressDialog *>(w) && w->isVisible();
        });
        return bar == windows.cend() ? nullptr : *bar;
    }

    // When the user clicks while a damaged book is mended: as the book is let
    // go (the check's verdict in, no bar up yet), or under the mend's bar.
    enum class ClickMoment { LetGo, MendBar };

    // The check after the kill let read, on a book whose kept totals alone
    // are damaged, and click() called once, as the user clicks, at moment
    // (the bars' steps let the timers in). The book is mended and shown
    // again; true once it is and click() came once.
    bool mendClickingAt(ClickMoment moment, const std::function<void()> &click)
    {
        int clicks = 0;
        const auto clickOnce = [&] {
            ++clicks;
            click();
        };
        QTimer underTheBar;
        if (moment == ClickMoment::MendBar) {
            connect(&underTheBar, &QTimer::timeout, this, [&] {
                if (clicks == 0 && barUp(DerivedDataMendCaption()))
                    clickOnce();
            });
            underTheBar.start(0);
        }
        const QMetaObject::Connection letGo = moment == ClickMoment::LetGo
            ? connect(dm.get(), &TDatMod::bookAboutToGo, this, clickOnce)
            : QMetaObject::Connection();
        // Back once shown again: the check's end alone comes before the book
        // is let go.
        QSignalSpy shownAgain(dm.get(), &TDatMod::bookShown);
        dm->crashCheck().letRead();
        const bool back = QTest::qWaitFor(
            [&] { return !shownAgain.isEmpty() && !dm->crashCheck().running() && dm->bookData().DataOpen; }, 30000);
        disconnect(letGo);
        return back && clicks == 1;
    }

    void clickTab(TPageNo pageNo)
    {
        QTabBar *bar = window->MainPageControl->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(PageIndex(pageNo)).center());
    }

private slots:
    void init()
    {
        // The check reads the book only once something waits for it: the
        // user's typing always comes before its verdict here.
        TCrashCheck::CheckStartsWhenIdle = false;
        makeBook();
    }
    void cleanup()
    {
        dropWorld();
        TCrashCheck::CheckStartsWhenIdle = true;
        WorkProgress::ShowAfterMs = 400;
    }

    // 通帳's tab clicked while the book found damaged in its kept totals is
    // away, as it is let go or under the mend's bar: once the mend is said,
    // the book comes back on 通帳, shown once, not on the page the user left.
    void tabClickedWhileTheBookIsMendedShowsItsPage_data()
    {
        QTest::addColumn<bool>("underTheBar");
        QTest::newRow("let go") << false;
        QTest::newRow("under the bar") << true;
    }
    void tabClickedWhileTheBookIsMendedShowsItsPage()
    {
        QFETCH(bool, underTheBar);
        BookFixture::damageRootPage(bookFile(), u"MasterTotals"_s);
        WorkProgress::ShowAfterMs = 0;
        QVERIFY(startAfterAKillAndType());
        QSignalSpy shown(window.get(), &TMainForm::pageShown);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"集計用のデータ"_s);
        QVERIFY(mendClickingAt(underTheBar ? ClickMoment::MendBar : ClickMoment::LetGo, [this] { clickTab(TPageNo::Tutyo); }));
        QTRY_COMPARE(window->currentPageNo(), int(TPageNo::Tutyo));
        QVERIFY(window->frameOf(TPageNo::Tutyo) && window->frameOf(TPageNo::Tutyo)->isVisible());
        QVERIFY(dialogs.done());
        // The click is carried out once, and nothing else was refused.
        QTRY_VERIFY(!shown.isEmpty());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().first().value<TPageNo>(), TPageNo::Tutyo);
    }

    // A page's button pressed, a key typed on the page or on the bar itself
    // (the keyboard follows the bar as it comes up) while the book is
    // mended: not carried out on a page with no book under it, nor dropped
    // without a word. Once the book is back on the same month, one message
    // says they were not taken.
    void pressesWhileTheBookIsMendedAreRefusedWithAWord_data()
    {
        QTest::addColumn<QString>("press");
        QTest::newRow("month button") << u"button"_s;
        QTest::newRow("key on the page") << u"page key"_s;
        QTest::newRow("key on the bar") << u"bar key"_s;
    }
    void pressesWhileTheBookIsMendedAreRefusedWithAWord()
    {
        QFETCH(QString, press);
        BookFixture::damageRootPage(bookFile(), u"MasterTotals"_s);
        WorkProgress::ShowAfterMs = 0;
        TFrameDeru *page = startAfterAKillAndType();
        QVERIFY(page);
        const QDate month = page->navigator()->PeriodStart;
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"集計用のデータ"_s).answer(mrOk, THeldClicks::RefusedText);
        QVERIFY(mendClickingAt(ClickMoment::MendBar, [this, press] {
            auto *deru = qobject_cast<TFrameDeru *>(window->frameOf(TPageNo::Deru));
            if (press == u"button") {
                QTest::mouseClick(deru->navigator()->MySpdBtnPriMonth, Qt::LeftButton);
            } else if (press == u"page key") {
                QTest::keyClick(deru->MyDbGridMeisai, Qt::Key_F12);
            } else {
                QWidget *bar = barShown();
                QVERIFY(bar);
                QTest::keyClick(bar, Qt::Key_8);
            }
        }));
        QTRY_VERIFY(dialogs.done());
        QCOMPARE(window->currentPageNo(), int(TPageNo::Deru));
        page = qobject_cast<TFrameDeru *>(window->frameOf(TPageNo::Deru));
        QVERIFY(page && page->isVisible());
        QCOMPARE(page->navigator()->PeriodStart, month);
    }

    // 通帳 clicked first after a kill, and while its figures wait for the
    // check under its bar the user clicks 日記's tab or types on the bar:
    // nothing reaches the window under the bar, and nothing is lost. Once
    // the wait is over the last tab clicked is the page shown (once), and a
    // key is said as refused; on a book found damaged in its kept totals the
    // click goes with the book to its mend and is carried out once the book
    // is back.
    void pressesUnderTheChecksBarAreCarriedOutOrRefused_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("key");
        QTest::newRow("sound, tab") << false << false;
        QTest::newRow("sound, key on the bar") << false << true;
        QTest::newRow("damaged totals, tab") << true << false;
        QTest::newRow("damaged totals, key on the bar") << true << true;
    }
    void pressesUnderTheChecksBarAreCarriedOutOrRefused()
    {
        QFETCH(bool, damaged);
        QFETCH(bool, key);
        if (damaged)
            BookFixture::damageRootPage(bookFile(), u"MasterTotals"_s);
        markKilled();
        WorkProgress::ShowAfterMs = 0;
        QVERIFY(start());
        QVERIFY(dm->crashCheck().running());
        DialogQueue dialogs;
        if (damaged)
            dialogs.answer(mrOk, DerivedDataMendedText(dm->AutoBackUpFolder() + u'/' + DamagedBackUpName(u"家計簿"_s)));
        if (key)
            dialogs.answer(mrOk, THeldClicks::RefusedText);
        QSignalSpy shown(window.get(), &TMainForm::pageShown);
        // The press as the user makes it, once, under the check's bar (its
        // steps let the timers in); where the window was then.
        int presses = 0;
        int pageUnderTheBar = -1;
        QTimer underTheBar;
        connect(&underTheBar, &QTimer::timeout, this, [&] {
            if (presses > 0 || !barUp(BookCheckCaption()))
                return;
            ++presses;
            if (key) {
                if (QWidget *bar = barShown())
                    QTest::keyClick(bar, Qt::Key_8);
            } else {
                clickTab(TPageNo::Nikki);
            }
            pageUnderTheBar = window->currentPageNo();
        });
        underTheBar.start(0);
        clickTab(TPageNo::Tutyo);
        QTRY_VERIFY(presses == 1 && !dm->crashCheck().running() && dm->bookData().DataOpen);
        underTheBar.stop();
        // The click did not reach the tabs while 通帳 was waiting.
        QCOMPARE(pageUnderTheBar, int(TPageNo::Tutyo));
        const TPageNo wanted = key ? TPageNo::Tutyo : TPageNo::Nikki;
        QTRY_COMPARE(window->currentPageNo(), int(wanted));
        QTRY_VERIFY(dialogs.done());
        QVERIFY(!window->inRescueLayout());
        QVERIFY(window->frameOf(wanted) && window->frameOf(wanted)->isVisible());
        // 日記 is shown once, whichever road brought the click.
        const auto shownOf = [&shown](TPageNo pageNo) {
            return std::count_if(shown.cbegin(), shown.cend(),
                                 [pageNo](const QList<QVariant> &s) { return s.first().value<TPageNo>() == pageNo; });
        };
        QCOMPARE(shownOf(TPageNo::Nikki), key ? 0 : 1);
    }

    // 日記's tab clicked under the check's bar as 通帳 waits; as the wait
    // ends a question is up, and the program is closed before the click
    // could be carried out: it is said as not taken while the window is
    // still there, not dropped without a word.
    void clickHeldUnderTheChecksBarIsSaidWhenTheProgramCloses()
    {
        markKilled();
        WorkProgress::ShowAfterMs = 0;
        QVERIFY(start());
        QVERIFY(dm->crashCheck().running());
        int presses = 0;
        QTimer underTheBar;
        connect(&underTheBar, &QTimer::timeout, this, [&] {
            if (presses > 0 || !barUp(BookCheckCaption()))
                return;
            ++presses;
            clickTab(TPageNo::Nikki);
        });
        underTheBar.start(0);
        QDialog question;
        question.setModal(true);
        connect(&dm->bookData().events(), &TBookEvents::checkWaitEnded, &question, [&question] { question.show(); });
        clickTab(TPageNo::Tutyo);
        QTRY_VERIFY(presses == 1 && question.isVisible() && !dm->crashCheck().running());
        underTheBar.stop();
        QVERIFY(window->currentPageNo() != int(TPageNo::Nikki));
        DialogQueue dialogs;
        dialogs.answer(mrOk, THeldClicks::RefusedText);
        stop();
        QVERIFY(dialogs.done());
    }

    // 日記 after a kill: a click on another day saves the day typed, which
    // waits for the check under its bar, and the user types Japanese right
    // away, as an input method commits it to the box with the focus. What
    // the bar held is not typed into the day left (still in the box while
    // its save waits) and not dropped unsaid: the day left keeps what was
    // typed into it, and the Japanese is said as not taken, with the keys;
    // once the bar is down, what is typed goes to the day clicked.
    void japaneseTypedWhileADaysSaveWaitsGoesToNoOtherDay()
    {
        markKilled();
        WorkProgress::ShowAfterMs = 0;
        QVERIFY(start());
        QVERIFY(dm->crashCheck().running());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QVERIFY(window->SelectPage(TPageNo::Nikki));
        auto *diary = qobject_cast<TFrameMemoList *>(window->frameOf(TPageNo::Nikki));
        QVERIFY(diary);
        const QDate left(2026, 3, 10);
        diary->ShowDate(left);
        // Into the box with the window's focus: under the bar too, where the
        // window system may leave the keyboard with the window (the bar is
        // not modal, and not every desktop hands it the focus).
        const auto commit = [this](const QString &preedit, const QString &text) {
            QInputMethodEvent composing(preedit, {});
            QCoreApplication::sendEvent(window->focusWidget(), &composing);
            QInputMethodEvent committed;
            committed.setCommitString(text);
            QCoreApplication::sendEvent(window->focusWidget(), &committed);
        };
        const auto stored = [this](const QDate &day) {
            return dm->bookData().MainDatabase.scalar(u"SELECT MEMO FROM Memo WHERE RECDATE = ?"_s,
                                                      {day.toString(Qt::ISODate)}).toString();
        };
        TMemoPanelGrid *grid = diary->DBCtrlGrid1;
        const int row = diary->currentRow();
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->panelRect(row).center());
        commit(u"はれ"_s, u"晴れ"_s);
        DialogQueue dialogs;
        dialogs.answer(mrOk, THeldClicks::RefusedText);
        int typed = 0;
        QTimer underTheBar;
        connect(&underTheBar, &QTimer::timeout, this, [&] {
            if (typed > 0 || !barUp(BookCheckCaption()))
                return;
            ++typed;
            commit(u"にほんご"_s, u"日本語"_s);
        });
        underTheBar.start(0);
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->panelRect(row + 1).center());
        QTRY_VERIFY(typed == 1 && !dm->crashCheck().running() && dialogs.done());
        underTheBar.stop();
        QCOMPARE(diary->currentDate(), left.addDays(1));
        QCOMPARE(stored(left), u"晴れ"_s);
        QCOMPARE(diary->DBMemo1->toPlainText(), QString());
        commit(u"くもり"_s, u"曇り"_s);
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->panelRect(row + 2).center());
        QCOMPARE(stored(left), u"晴れ"_s);
        QCOMPARE(stored(left.addDays(1)), u"曇り"_s);
    }

    // F12 on a line typed before the verdict on a book whose journal holds a
    // row the engine cannot read: the save waits for the check, which finds
    // the damage; nothing is written into the book, and the one message
    // says the book is damaged, where the line typed was kept (the
    // program's own exchange file, beside the damaged book's copy, ready to
    // import) and how to restore the book. The window goes to the rescue
    // layout.
    void saveBeforeTheVerdictOnADamagedBookKeepsTheLine()
    {
        BookFixture::makeRowUnreadable(bookFile(), true);
        TFrameDeru *page = startAfterAKillAndType();
        QVERIFY(page);
        const QByteArray before = readAll(bookFile());
        const QString generations = dm->AutoBackUpFolder();
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"家計簿のデータベースが壊れています。\r"_s + bookFile()
                                     + u"\r\r保存していなかった明細 1 件は、家計簿に書き込まずに次のファイルに残しました。"_s);
            page->MyDbGridMeisai->setFocus();
            QTest::keyClick(page->MyDbGridMeisai, Qt::Key_F12);
            QVERIFY(dialogs.done());
            const QString said = dialogs.shownTexts().value(0);
            QVERIFY2(said.contains(u"管理の「インポート／エクスポート」で取り込んでください。"_s)
                         && said.contains(u"管理の「バックアップされた家計簿を復元する」"_s)
                         && !said.contains(u"使用中"_s),
                     qPrintable(said));
        }
        QVERIFY(!dm->bookData().DataOpen);
        QCOMPARE(readAll(bookFile()), before);
        const QStringList kept = QDir(generations).entryList({u"家計簿_未保存の明細_*.pep"_s}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(QDir(generations).exists(u"家計簿_damaged.pbk"_s));
        const ExchangeFile file = readExchangeFile(generations + u'/' + kept.first());
        QCOMPARE(file.lineCount(), 3);
        QCOMPARE(file.line(0), QString::fromUtf16(kExchangeVersionLine));
        QVERIFY(file.line(1).startsWith(u"未保存の明細,"_s));
        const QStringList fields = SplitLine(file.line(2), u',', u'"');
        QCOMPARE(fields.size(), 19);
        QCOMPARE(fields.at(0), u"追加"_s);
        QCOMPARE(fields.at(6), u"食費"_s);
        QCOMPARE(fields.at(8), u"345"_s);
        QCOMPARE(fields.at(11), u"パン"_s);
    }

    // Typing an item on the expense page, whose choices read the journal's
    // index of the items booked with each category, on a book whose journal
    // pages and that index the engine cannot read: no box from the list of
    // choices in the middle of the typing (which ended the editor under its
    // own key and the program with it), and the damage said once, as the
    // check says it; the check aside is no longer waited for.
    void typingThatMeetsTheDamageSaysItOnce()
    {
        {
            // An item of that name used with no category's list: its
            // choices are looked for among the items booked in the journal.
            Database db;
            db.open(bookFile());
            db.exec(u"INSERT INTO HinmeiMast (CODE, NAME, QUANTITY, GAKU, ZEIATUKAI) VALUES (5000, 'kara', 1, 0, 3)"_s);
        }
        damageAnOldJournalPage();
        damageTheItemIndexes();
        markKilled();
        TFrameDeru *page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, 2);
        QVERIFY(page->LoadCell(food, -1, false, page->navigator()->PeriodStart));
        newLine(page);
        // The item's choices beside the lines, as a click into the cell
        // shows them.
        QWidget *itemButton = page->ToolBar1->widgetForAction(page->selecterWiring()->columnButton(TSelectorKind::Item));
        QVERIFY(itemButton && itemButton->isVisible());
        QTest::mouseClick(itemButton, Qt::LeftButton);
        QLineEdit *editor = nullptr;
        openCellEditor(page, u"HinmeiName"_s, editor);
        QVERIFY(editor);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"家計簿のデータベースが壊れています。\r"_s + bookFile());
        QTest::keyClicks(editor, u"ka"_s);
        QTRY_VERIFY(!dm->bookData().DataOpen);
        QVERIFY(dialogs.done());
        QVERIFY(!dm->crashCheck().running());
    }

    // A line typed on the expense page and not saved when the check after a
    // kill finds damage in the kept totals alone: the book is mended and
    // shown again, and the one message says so and names the file the line
    // was kept in (the page reads the mended book again), which holds it.
    void lineTypedBeforeAMendIsKeptAndSaid()
    {
        BookFixture::damageRootPage(bookFile(), u"MasterTotals"_s);
        QVERIFY(startAfterAKillAndType());
        const QString generations = dm->AutoBackUpFolder();
        DialogQueue dialogs;
        dialogs.answer(mrOk, DerivedDataMendedText(generations + u'/' + DamagedBackUpName(u"家計簿"_s))
                                 + u"\r\r保存していなかった明細 1 件は、家計簿に書き込まずに次のファイルに残しました。"_s);
        dm->crashCheck().letRead();
        QTRY_VERIFY(!dm->crashCheck().running() && dm->bookData().DataOpen);
        QTRY_VERIFY(dialogs.done());
        QVERIFY(!window->inRescueLayout());
        const QStringList kept = QDir(generations).entryList({u"家計簿_未保存の明細_*.pep"_s}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(dialogs.shownTexts().value(0).endsWith(u'\r' + generations + u'/' + kept.first()));
        const ExchangeFile file = readExchangeFile(generations + u'/' + kept.first());
        QCOMPARE(file.lineCount(), 3);
        const QStringList fields = SplitLine(file.line(2), u',', u'"');
        QCOMPARE(fields.value(0), u"追加"_s);
        QCOMPARE(fields.value(8), u"345"_s);
        QCOMPARE(fields.value(11), u"パン"_s);
    }

    // Two lines of today's month paid for food from cash, 3,510 and 1,200,
    // saved in the book before the kill; on the book whose kept totals alone
    // are then damaged, the 3,510 typed over as 9,999 and the 1,200 deleted
    // (削除) on the expense page before the verdict, neither saved. The
    // mend's message says both were kept in the file it names; the book is
    // shown again as it was saved. The file imported as the message says
    // changes the one line in place and deletes the other; imported again it
    // is refused as taken in: the book holds exactly what the user meant,
    // once.
    void changedAndDeletedLinesAcrossAMendAreTakenInOnce()
    {
        {
            // Typed on the expense page's table, as its save writes them.
            Database db;
            db.open(bookFile());
            for (const auto &[dataNo, amount] : {std::pair{60000, 3510}, std::pair{60001, 1200}})
                InsertJournalLine(db, JournalLine{.dataNo = dataNo,
                                                  .date = QDate::currentDate(),
                                                  .amount = amount,
                                                  .debit = 107,
                                                  .credit = 100});
            Transaction fold(db, Database::TransactionMode::Immediate);
            MasterTotals::Fold(db, nullptr);
            fold.commit();
        }
        BookFixture::damageRootPage(bookFile(), u"MasterTotals"_s);
        const int before = journalLines(bookFile());
        markKilled();
        TFrameDeru *page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        QVERIFY(dm->crashCheck().running());
        // The day's food lines, as a click on its cell shows them.
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, 2);
        QCOMPARE(food, 107);
        clickCell(page, page->table()->columnOfDate(QDate::currentDate()), page->table()->rowOfCode(food));
        QTRY_COMPARE(page->curCode(), food);
        QTRY_VERIFY(!page->cellLoadPending());
        TMeisaiClientDataSet *lines = MeisaiClt(dm->bookData());
        QTRY_COMPARE(lines->recordCount(), 2);
        const auto rowOf = [&](int dataNo) {
            for (int r = 0; r < lines->recordCount(); ++r)
                if (lineText(r, "DATANO") == QString::number(dataNo))
                    return r;
            return -1;
        };
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        const int changed = rowOf(60000);
        QVERIFY(changed >= 0);
        QVERIFY(!grid->isCellReadOnly(changed, gridColumn(page, u"KINGAKU"_s)));
        grid->setFocus();
        grid->setCurrentIndex(grid->dataModel()->index(changed, gridColumn(page, u"KINGAKU"_s)));
        typeInto(page, u"KINGAKU"_s, u"9999"_s, Qt::Key_Return);
        const int deleted = rowOf(60001);
        QVERIFY(deleted >= 0);
        lines->setRecNo(deleted + 1);
        grid->setCurrentIndex(grid->dataModel()->index(deleted, gridColumn(page, u"KINGAKU"_s)));
        page->lineActions()->DataSetDelete1->trigger();
        QTRY_COMPARE(lines->recordCount(), 1);

        const QString generations = dm->AutoBackUpFolder();
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, DerivedDataMendedText(generations + u'/' + DamagedBackUpName(u"家計簿"_s))
                                     + u"\r\r保存していなかった明細（変更 1 件、削除 1 件）は、家計簿に書き込まずに"
                                       u"次のファイルに残しました。"_s);
            dm->crashCheck().letRead();
            QTRY_VERIFY(!dm->crashCheck().running() && dm->bookData().DataOpen);
            QTRY_VERIFY(dialogs.done());
        }
        const QStringList keptFiles = QDir(generations).entryList({u"家計簿_未保存の明細_*.pep"_s}, QDir::Files);
        QCOMPARE(keptFiles.size(), 1);
        const QString kept = generations + u'/' + keptFiles.first();
        Database &db = dm->bookData().MainDatabase;
        const auto amountOf = [&db](int dataNo) {
            return db.scalar(u"SELECT KINGAKU FROM Master WHERE DATANO = ?"_s, {dataNo});
        };
        // Shown again as saved: nothing the user did is in it yet.
        QCOMPARE(amountOf(60000).toDouble(), 3510.0);
        QCOMPARE(amountOf(60001).toDouble(), 1200.0);

        for (int time = 0; time < 2; ++time) {
            DialogQueue dialogs;
            TFormImport form(book(), db, kept, true);
            if (time == 0) {
                dialogs.answer(mrOk, u"保存していなかった明細を家計簿に取り込みました（追加 0 件、変更 1 件、削除 1 件）。"_s);
                QVERIFY(form.Prepare());
                form.show();
                QVERIFY(QTest::qWaitForWindowExposed(&form));
                QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
            } else {
                dialogs.answer(mrOk, u"このファイルの明細は、すでにこの家計簿に取り込んであります。"_s);
                QVERIFY(!form.Prepare());
            }
            QString why;
            QVERIFY2(dialogs.done(&why), qPrintable(why));
            QCOMPARE(amountOf(60000).toDouble(), 9999.0);
            QVERIFY(amountOf(60001).isNull());
            QCOMPARE(journalLines(bookFile()), before - 1);
        }
    }

    // The program closed while the check after a kill still runs on a book
    // whose kept totals alone are damaged: the close mends them as the next
    // start would and says so, with no advice to restore, keeps a generation
    // of the book with every line and records the close; the next start
    // opens the book with every line, without a word.
    void closeDuringTheCheckMendsDamagedTotals()
    {
        BookFixture::damageRootPage(bookFile(), u"MasterTotals"_s);
        const int lines = journalLines(bookFile());
        markKilled();
        QVERIFY(start());
        QVERIFY(dm->crashCheck().running());
        const QString generations = dm->AutoBackUpFolder();
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, DerivedDataMendedText(generations + u'/' + DamagedBackUpName(u"家計簿"_s)));
            stop();
            QVERIFY(dialogs.done());
            QVERIFY(!dialogs.shownTexts().join(u' ').contains(u"復元"_s));
        }
        QVERIFY(QFile::exists(generations + u'/' + BackUpGenerationName(u"家計簿"_s, 1)));
        QCOMPARE(readAll(folder + u'/' + TDatModLock::fileName()), TDatModLock::closedMark(bookFile()));
        QCOMPARE(journalLines(bookFile()), lines);
        DialogQueue none;
        QVERIFY(start());
        QVERIFY(!dm->crashCheck().running());
        QVERIFY(none.done());
    }

    // 通帳, 集計 or グラフ clicked first after a kill: the page is on screen
    // and drawn before its figures wait for the check, and the check's bar
    // is up while they wait (not a grey area under it); the figures then come,
    // and the check ends on its own.
    void pageIsDrawnBeforeItsFiguresWait_data()
    {
        QTest::addColumn<int>("pageNo");
        QTest::newRow("通帳") << int(TPageNo::Tutyo);
        QTest::newRow("集計") << int(TPageNo::Syukei);
        QTest::newRow("グラフ") << int(TPageNo::Chart);
    }
    void pageIsDrawnBeforeItsFiguresWait()
    {
        QFETCH(int, pageNo);
        const TPageNo page = TPageNo(pageNo);
        markKilled();
        // The bar at the first step of any wait, however short.
        WorkProgress::ShowAfterMs = 0;
        const auto restore = qScopeGuard([] { WorkProgress::ShowAfterMs = 400; });
        QVERIFY(start());
        QVERIFY(dm->crashCheck().running());
        BarWatch watch(*window, page);
        DialogQueue dialogs;
        // 集計 says, once its figures are shown, when its two totals cannot agree.
        if (page == TPageNo::Syukei)
            dialogs.answer(mrOk, u"収支金額 と 資産合計 は一致しません"_s);
        QTabBar *bar = window->MainPageControl->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(PageIndex(page)).center());
        QTRY_VERIFY(watch.barShown);
        QVERIFY(watch.pageShownUnderBar);
        QVERIFY(watch.pagePaintsBeforeBar > 0);
        QTRY_VERIFY(!dm->crashCheck().running());
        QVERIFY(dm->bookData().DataOpen && !window->inRescueLayout());
        if (page == TPageNo::Tutyo) {
            auto *tutyo = qobject_cast<TFrameKouzaSyukei *>(window->frameOf(page));
            QVERIFY(tutyo);
            QTRY_VERIFY(tutyo->Register->IsOpen());
        }
        QTRY_VERIFY(dialogs.done());
    }

    // 通帳 or 集計 clicked first after a kill on a damaged book: its figures
    // wait for the check, which finds the damage. A damaged journal: one
    // message, the book's own (its file, how to restore it), not the page's
    // with the engine's words; the book is marked damaged and kept as found,
    // and the window goes to the rescue layout. Damaged kept totals alone
    // (the figures came from the journal the check read): the book is mended
    // and shown again, with the message that says so.
    void firstFiguresOnADamagedBook_data()
    {
        QTest::addColumn<int>("pageNo");
        QTest::addColumn<bool>("journal");
        QTest::newRow("通帳, journal") << int(TPageNo::Tutyo) << true;
        QTest::newRow("集計, journal") << int(TPageNo::Syukei) << true;
        QTest::newRow("グラフ, journal") << int(TPageNo::Chart) << true;
        QTest::newRow("通帳, kept totals") << int(TPageNo::Tutyo) << false;
    }
    void firstFiguresOnADamagedBook()
    {
        QFETCH(int, pageNo);
        QFETCH(bool, journal);
        if (journal)
            damageAnOldJournalPage();
        else
            BookFixture::damageRootPage(bookFile(), u"MasterTotals"_s);
        markKilled();
        QVERIFY(start());
        QVERIFY(dm->crashCheck().running());
        const QString generations = dm->AutoBackUpFolder();
        DialogQueue dialogs;
        // 集計 says what its own reading met (and its note on its totals)
        // before the book says it is damaged, as a page that catches the
        // damage itself does.
        if (journal && TPageNo(pageNo) == TPageNo::Syukei)
            dialogs.errorBox(u"集計できませんでした。"_s).answer(mrOk, u"収支金額 と 資産合計 は一致しません"_s);
        if (journal)
            dialogs.answer(mrOk, u"家計簿のデータベースが壊れています。\r"_s + bookFile());
        else
            dialogs.answer(mrOk, DerivedDataMendedText(generations + u'/' + DamagedBackUpName(u"家計簿"_s)));
        QTabBar *bar = window->MainPageControl->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(PageIndex(TPageNo(pageNo))).center());
        QTRY_VERIFY(dialogs.done());
        QTRY_VERIFY(!dm->crashCheck().running());
        QVERIFY(QFile::exists(generations + u'/' + DamagedBackUpName(u"家計簿"_s)));
        if (!journal) {
            QTRY_VERIFY(dm->bookData().DataOpen);
            QVERIFY(!window->inRescueLayout());
            QVERIFY(!dm->bookDamaged());
            QCOMPARE(dm->bookData().MainDatabase.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
            return;
        }
        QTRY_VERIFY(window->inRescueLayout());
        QVERIFY(dialogs.shownTexts().last().contains(u"管理の「バックアップされた家計簿を復元する」"_s));
        QCOMPARE(readAll(folder + u'/' + TDatModLock::fileName()), QByteArray("damaged\n"));
    }

    // 通帳 clicked first after a kill: while its balances wait for the check
    // under its bar, the page already lists the accounts and the lines of
    // the month of the first (today's line among them), every balance blank
    // rather than read from totals the check has not yet vouched for. Once
    // the wait is over the balances are there.
    void passbookListsBeforeItsBalances()
    {
        addLineOfToday(4321);
        markKilled();
        WorkProgress::ShowAfterMs = 0;
        QVERIFY(start());
        QVERIFY(dm->crashCheck().running());
        const auto tutyo = [this] { return qobject_cast<TFrameKouzaSyukei *>(window->frameOf(TPageNo::Tutyo)); };
        std::optional<PassbookShown> underTheBar;
        const QMetaObject::Connection watch = connect(&dm->bookData().events(), &TBookEvents::checkWaitBegins, this, [&] {
            if (!underTheBar && tutyo())
                underTheBar = passbookShown(*tutyo());
        });
        const auto unwatch = qScopeGuard([watch] { disconnect(watch); });
        clickTab(TPageNo::Tutyo);
        // The page's figures come once it is drawn and the window idle,
        // which a machine busy with other work can put off for seconds.
        QTRY_VERIFY_WITH_TIMEOUT(underTheBar.has_value(), 30000);
        QVERIFY2(underTheBar->names.contains(u"現金"_s), qPrintable(underTheBar->names.join(u'|')));
        QVERIFY2(std::all_of(underTheBar->figures.cbegin(), underTheBar->figures.cend(), [](const QString &f) { return f.isEmpty(); }),
                 qPrintable(underTheBar->figures.join(u'|')));
        QVERIFY2(lineOf(underTheBar->amounts, u"4,321"_s) >= 0, qPrintable(underTheBar->amounts.join(u'|')));
        QVERIFY2(std::all_of(underTheBar->balances.cbegin(), underTheBar->balances.cend(), [](const QString &b) { return b.isEmpty(); }),
                 qPrintable(underTheBar->balances.join(u'|')));

        QTRY_VERIFY_WITH_TIMEOUT(!dm->crashCheck().running(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(tutyo()->Register->IsOpen() && tutyo()->Register->Subject().balancesKnown, 30000);
        const PassbookShown after = passbookShown(*tutyo());
        QVERIFY(!after.figures.first().isEmpty());
        const qsizetype line = lineOf(after.amounts, u"4,321"_s);
        QVERIFY(line >= 0);
        QVERIFY(!after.balances.at(line).isEmpty());
    }

    // Tabs clicked one after another after a kill, quicker than the first
    // page's figures come: each page puts its figures off until it is drawn,
    // and the first to wait for the check lets the window's timers in under
    // the bar. None of the pages' figures is added up from the journal's
    // lines (nor reads any line) inside that wait, where they could no
    // longer wait for the check's sum; they come after it, and the last page
    // clicked shows its own.
    void figuresAskedDuringTheWaitComeAfterIt_data()
    {
        QTest::addColumn<QList<int>>("pages");
        const int tutyo = int(TPageNo::Tutyo), syukei = int(TPageNo::Syukei), chart = int(TPageNo::Chart);
        QTest::newRow("集計, グラフ, 集計") << QList<int>{syukei, chart, syukei};
        QTest::newRow("通帳, グラフ, 通帳") << QList<int>{tutyo, chart, tutyo};
        QTest::newRow("グラフ, 集計, グラフ") << QList<int>{chart, syukei, chart};
    }
    void figuresAskedDuringTheWaitComeAfterIt()
    {
        QFETCH(QList<int>, pages);
        markKilled();
        WorkProgress::ShowAfterMs = 0;
        QVERIFY(start());
        QVERIFY(dm->crashCheck().running());
        JournalReadsInTheWait journal(*dm);
        const TPageNo last = TPageNo(pages.last());
        // 集計 says its note on its totals once its figures are shown, when
        // it is the page on screen then.
        DialogQueue dialogs;
        if (last == TPageNo::Syukei)
            dialogs.answer(mrOk, u"収支金額 と 資産合計 は一致しません"_s);
        // One click after the other, before the event loop turns.
        for (const int page : std::as_const(pages))
            clickTab(TPageNo(page));
        QTRY_VERIFY(!dm->crashCheck().running());
        QTRY_COMPARE(window->currentPageNo(), int(last));
        switch (last) {
        case TPageNo::Tutyo: {
            auto *tutyo = qobject_cast<TFrameKouzaSyukei *>(window->frameOf(last));
            QVERIFY(tutyo);
            QTRY_VERIFY(tutyo->Register->IsOpen() && tutyo->Register->Subject().balancesKnown);
            break;
        }
        case TPageNo::Syukei: {
            auto *syukei = qobject_cast<TFrameNenSyusi *>(window->frameOf(last));
            QVERIFY(syukei);
            QTRY_VERIFY(syukei->figures().Year != 0 && syukei->SyusiHyou->rowCount() > 1);
            break;
        }
        default: {
            auto *chart = qobject_cast<TFrameChart *>(window->frameOf(last));
            QVERIFY(chart);
            QTRY_VERIFY(!chart->NenkanChart->Figures().bars.isEmpty() || !chart->NenkanChart->Figures().lines.isEmpty());
            break;
        }
        }
        QTRY_VERIFY(dialogs.done());
        QVERIFY(journal.waits > 0);
        QVERIFY2(journal.reads.isEmpty(), qPrintable(journal.reads.join(u"\n"_s)));
    }

    // The start after a kill meets the date index with its root page
    // overwritten and mends it: after the message the book's page is shown
    // and answers, and the tabs 集計, 通帳 and 管理 each show their page.
    void pagesAnswerAfterTheStartMendsAnIndex()
    {
        BookFixture::damageRootPage(bookFile(), u"Master_RECDATE"_s);
        markKilled();
        // As the program starts: the check reads once the window is idle.
        TCrashCheck::CheckStartsWhenIdle = true;
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"集計用のデータ"_s);
        start();
        QTRY_VERIFY(dialogs.done());
        QTRY_VERIFY(dm->bookData().DataOpen && !dm->crashCheck().running());
        QVERIFY(!window->inRescueLayout());
        QTRY_VERIFY(window->frameOf(TPageNo::Deru) && window->frameOf(TPageNo::Deru)->isVisible());
        QTabBar *bar = window->MainPageControl->tabBar();
        for (const TPageNo pageNo : {TPageNo::Syukei, TPageNo::Tutyo, TPageNo::Kanri}) {
            QVERIFY(bar->isTabEnabled(PageIndex(pageNo)));
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(PageIndex(pageNo)).center());
            QTRY_COMPARE(window->currentPageNo(), int(pageNo));
            QWidget *frame = window->frameOf(pageNo);
            QVERIFY(frame);
            QTRY_VERIFY(frame->isVisible());
        }
    }
};

QTEST_MAIN(TestCrashStart)
#include "tst_crashstart.moc"

#include <QDir>
#include <QPointer>
#include <QLabel>
#include <QSignalSpy>
#include <QFile>
#include <QScreen>
#include <QTabBar>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "PageContextFixture.h"
#include "TestEnv.h"
#include "app/FormCalclater.h"
#include "app/FormMemoRandum.h"
#include "app/FramePlaceholder.h"
#include "app/MainForm.h"
#include "app/Startup.h"
#include "app/PageFrames.h"
#include "books/FrameDataKanri.h"
#include "controls/ColorPageControl.h"
#include "controls/FrameBtn.h"
#include "dialogs/EngineDialogs.h"
#include "session/DatMod.h"
#include "engine/DatModSchema.h"
#include "engine/FormatSettings.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "journal/FrameDeru.h"
#include "pagekit/FrameInterface.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

// A page whose answers the test sets: whether it may be left, whether its
// commit at shut-down succeeds, fails or throws.
class TestPage : public QFrame, public IFrameInterface, public IFrameCloseCommit
{
    Q_OBJECT
public:
    TestPage(const TPageContext &, QWidget *parent) : QFrame(parent) {}
    void RefreshPage() override { ++refreshes; }
    void InitPage() override { ++inits; }
    TReleaseOrder ReleaseOrder() override { return TReleaseOrder::Tail; }
    bool LeavePage() override { return mayLeave; }
    TPageNo PageNo() override { return TPageNo::Yosan; }
    bool CommitForClose() override
    {
        ++commits;
        if (throwOnCommit)
            throw std::runtime_error("データ番号を取得できません");
        return mayLeave;
    }
    static inline bool mayLeave = true;
    static inline bool throwOnCommit = false;
    static inline int commits = 0;
    static inline int inits = 0;
    static inline int refreshes = 0;
};

// A page that cannot open on its book (damaged or held by another process).
class FailingPage : public QFrame, public IFrameInterface
{
    Q_OBJECT
public:
    FailingPage(const TPageContext &, QWidget *parent) : QFrame(parent) { made = this; }
    void RefreshPage() override {}
    void InitPage() override
    {
        ++inits;
        throw EDatabaseError(QStringLiteral("database disk image is malformed"), 11);
    }
    TReleaseOrder ReleaseOrder() override { return TReleaseOrder::Tail; }
    bool LeavePage() override { return true; }
    TPageNo PageNo() override { return TPageNo::Yosan; }
    static inline QPointer<FailingPage> made;
    static inline int inits = 0;
};

// The main window driven offscreen over a book made in the test's own folder.
class TestMainForm : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TDatMod> dm;
    std::unique_ptr<TMainForm> window;
    // The program's own parts of the window, as a case may change them.
    TMainForm::Parts parts;

    QString makeBook(const QString &name, const QByteArray &ini = QByteArray())
    {
        const QString folder = env->path("books/" + name);
        BookFixture::writeEmptyBook(folder, QString(), ini);
        dm->UserIni()->WriteStringAndUpdate("DataFolders", name, folder);
        return folder;
    }
    TMainForm *openWindow()
    {
        window = std::make_unique<TMainForm>(*dm, parts);
        window->show();
        return window.get();
    }
    QString autoBackUp(const QString &book, int n) const
    {
        return env->path(QStringLiteral("place/AutoBackUp/%1_%2.pbk").arg(book).arg(n));
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        FixProgramFormats();
        dm = std::make_unique<TDatMod>(DialogWindows::shared());
        dm->UserIni()->WriteStringAndUpdate("CurrentFolders", "DataPlace", env->path("place"));
        TestPage::mayLeave = true;
        TestPage::throwOnCommit = false;
        TestPage::commits = 0;
        TestPage::inits = 0;
        TestPage::refreshes = 0;
        parts = StandardWindowParts(*dm);
        // The welcome note is the management page's to test.
        parts.showFirstUseNote = nullptr;
        // The start-up without book steps: a start with no book registered has
        // no way to make one, and one with several no chooser.
        parts.openBook = [](TDatMod &session) { return OpenBookAtStart(session, {}); };
    }
    void cleanup()
    {
        window.reset();
        dm.reset();
        env.reset();
    }

    // Every tab has its caption and shows its page's frame, made once and kept;
    // the 支出 page is the one shown after the start-up opening.
    void everyPageCanBeShown()
    {
        DialogQueue dialogs;
        parts.pages[TPageNo::Yosan] = TMainForm::PageClassOf<TestPage>();
        makeBook("家計簿");
        TMainForm *w = openWindow();
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(!w->inRescueLayout());
        QCOMPARE(w->currentPageNo(), int(TPageNo::Deru));
        QCOMPARE(w->MainPageControl->currentIndex(), int(TPageNo::Deru));
        QCOMPARE(w->windowTitle(), QStringLiteral("ぽむぬろ君v3 Zenit  [家計簿]"));

        const QStringList captions{"収入", "支出", "振替", "予算", "通帳", "集計",
                                   "日記", "抽出", "グラフ", "予約", "管理"};
        for (int page = 0; page < PageCount; ++page) {
            QCOMPARE(w->MainPageControl->tabText(page), captions[page]);
            // Click the tab as a user does.
            QTabBar *bar = w->MainPageControl->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
            QCOMPARE(w->currentPageNo(), page);
            QWidget *frame = w->frameOf(PageAt(page));
            QVERIFY(frame);
            QTRY_VERIFY(frame->isVisible());
            QCOMPARE(frame->parentWidget(), w->TabSheets[page]);
            // Pages whose class is not there yet show their caption.
            if (auto *placeholder = qobject_cast<TFramePlaceholder *>(frame)) {
                QCOMPARE(placeholder->caption(), captions[page]);
                QCOMPARE(placeholder->initCount, 1);
            } else {
                QVERIFY(w->HasPageFrame(PageAt(page)));
                QVERIFY(frame->objectName().endsWith('A'));
            }
        }
        QCOMPARE(w->createdFrames().size(), int(PageCount));
        // Back to an existing page: the same frame, refreshed, not made again.
        QWidget *yosan = w->frameOf(TPageNo::Yosan);
        QCOMPARE(TestPage::refreshes, 0);
        QVERIFY(w->SelectPage(TPageNo::Yosan));
        QCOMPARE(w->frameOf(TPageNo::Yosan), yosan);
        QCOMPARE(TestPage::inits, 1);
        QCOMPARE(TestPage::refreshes, 1);
        QCOMPARE(w->freeableFrames().last(), yosan);
        QCOMPARE(w->createdFrames().size(), int(PageCount));
        // The idle work hides the frames not on show.
        w->IdleWork();
        QVERIFY(!w->frameOf(TPageNo::Iri)->isVisibleTo(w->TabSheets[PageIndex(TPageNo::Iri)]));
        QVERIFY(dialogs.done());
    }

    // The start-up opens the book before any page is shown: the first page
    // reads it when it is made, and nothing makes it read the book again
    // once the opening's deferred work has run. A book opened again under a
    // shown page is read again by that page.
    void startReadsTheFirstPageOnce()
    {
        DialogQueue dialogs;
        // The expense page is the one the start-up shows.
        parts.pages[TPageNo::Deru] = TMainForm::PageClassOf<TestPage>();
        const QString folder = makeBook("家計簿");
        TMainForm *w = openWindow();
        QVERIFY(qobject_cast<TestPage *>(w->currentFrame()));
        QCOMPARE(w->currentPageNo(), int(TPageNo::Deru));
        // Posted after whatever the opening left to run at the next turn.
        bool settled = false;
        QTimer::singleShot(0, w, [&settled] { settled = true; });
        QTRY_VERIFY(settled);
        QCOMPARE(TestPage::inits, 1);
        QCOMPARE(TestPage::refreshes, 0);

        dm->CloseAndBackUp(false);
        QString pointed = folder;
        QVERIFY(dm->OpenBook("家計簿", pointed));
        QTRY_COMPARE(TestPage::refreshes, 1);
        QCOMPARE(TestPage::inits, 1);
        QVERIFY(dialogs.done());
    }

    // A page whose opening fails is gone entirely: nothing of it is left for
    // the window's end to touch, and the next showing makes it anew.
    void pageThatFailsToOpenLeavesNothingBehind()
    {
        DialogQueue dialogs;
        parts.pages[TPageNo::Yosan] = TMainForm::PageClassOf<FailingPage>();
        makeBook("家計簿");
        TMainForm *w = openWindow();
        FailingPage::inits = 0;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            bool failed = false;
            try {
                w->ShowPage(TPageNo::Yosan);
            } catch (const EDatabaseError &) {
                failed = true;
            }
            QVERIFY(failed);
            QCOMPARE(FailingPage::inits, attempt);
            QVERIFY(FailingPage::made.isNull());
            QVERIFY(!w->frameOf(TPageNo::Yosan));
            QVERIFY(!w->createdFrames().contains(nullptr));
        }
        window.reset();
        QVERIFY(dialogs.done());
    }

    // A page that refuses to be left keeps the window on it, whether the user
    // clicks another tab or the program asks to switch; the flush runs after
    // every switch that happens.
    void refusingPageKeepsWindowAndFlushFollowsSwitch()
    {
        DialogQueue dialogs;
        parts.pages[TPageNo::Yosan] = TMainForm::PageClassOf<TestPage>();
        makeBook("家計簿");
        TMainForm *w = openWindow();
        QVERIFY(w->SelectPage(TPageNo::Yosan));
        QCOMPARE(w->frameOf(TPageNo::Yosan)->objectName(), QStringLiteral("TestPageA"));

        TestPage::mayLeave = false;
        QTabBar *bar = w->MainPageControl->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(PageIndex(TPageNo::Tutyo)).center());
        QCOMPARE(w->currentPageNo(), int(TPageNo::Yosan));
        QCOMPARE(w->MainPageControl->currentIndex(), int(TPageNo::Yosan));
        QVERIFY(!w->SelectPage(TPageNo::Iri));
        QCOMPARE(w->currentPageNo(), int(TPageNo::Yosan));
        QVERIFY(!w->frameOf(TPageNo::Iri));

        // Something was written: the switch flushes it.
        TestPage::mayLeave = true;
        dm->bookData().DataChanged = true;
        QVERIFY(w->SelectPage(TPageNo::Tutyo));
        QVERIFY(!dm->bookData().DataChanged);
        QVERIFY(dm->bookData().BookIni());
        QVERIFY(dialogs.done());
    }

    // Closing saves the placement and writes an automatic backup generation of
    // the open book; a commit that fails or throws asks first.
    void closeAsksOnFailedCommitThenWritesPlacementAndBackUp()
    {
        parts.pages[TPageNo::Yosan] = TMainForm::PageClassOf<TestPage>();
        makeBook("家計簿");
        dm->UserIni()->WriteIntegerAndUpdate("BackUp", "AutoBackUpCount", 2);
        TMainForm *w = openWindow();
        QVERIFY(w->SelectPage(TPageNo::Yosan));

        {
            DialogQueue dialogs;
            TestPage::throwOnCommit = true;
            dialogs.answer(mrNo, TMainForm::ForceCloseText);
            QVERIFY(!w->close());
            QVERIFY(w->isVisible());
            QVERIFY(dm->bookData().DataOpen);
            QVERIFY(!QFile::exists(autoBackUp("家計簿", 1)));
            QVERIFY(dialogs.done());
        }
        {
            DialogQueue dialogs;
            TestPage::throwOnCommit = false;
            TestPage::mayLeave = false;
            dialogs.answer(mrYes, TMainForm::ForceCloseText);
            dm->UserIni()->eraseSection("MainForm");
            QVERIFY(w->close());
            QVERIFY(dialogs.done());
        }
        QCOMPARE(TestPage::commits, 2);
        QVERIFY(!dm->bookData().DataOpen);
        QVERIFY(QFile::exists(autoBackUp("家計簿", 1)));
        QVERIFY(w->windowTitle().endsWith(QStringLiteral("[オフライン]")));
        for (const char *key : {"Top", "Left", "Width", "Height", "Maximized"})
            QVERIFY2(dm->UserIni()->valueExists("MainForm", key), key);
    }

    // The first run opens maximised on the work area; later runs restore the
    // normal placement, also after closing while maximised.
    void placementFirstRunAndLater()
    {
        {
            DialogQueue dialogs;
            makeBook("家計簿");
            TMainForm *w = openWindow();
            QVERIFY(w->windowState() & Qt::WindowMaximized);
            const QRect work = w->screen()->availableGeometry();
            QCOMPARE(dm->UserIni()->readInteger("MainForm", "Width", 0), work.width() - 20);
            QCOMPARE(dm->UserIni()->readInteger("MainForm", "Height", 0), work.height() - 40);
            QVERIFY(dm->UserIni()->readBool("MainForm", "Maximized", false));
            QVERIFY(w->close());
            QVERIFY(dialogs.done());
            window.reset();
        }
        dm->UserIni()->WriteIntegerAndUpdate("MainForm", "Left", 30);
        dm->UserIni()->WriteIntegerAndUpdate("MainForm", "Top", 40);
        dm->UserIni()->WriteIntegerAndUpdate("MainForm", "Width", 700);
        dm->UserIni()->WriteIntegerAndUpdate("MainForm", "Height", 500);
        dm->UserIni()->WriteBoolAndUpdate("MainForm", "Maximized", false);
        {
            DialogQueue dialogs;
            TMainForm *w = openWindow();
            QVERIFY(!(w->windowState() & Qt::WindowMaximized));
            QCOMPARE(w->size(), QSize(700, 500));
            QCOMPARE(w->normalPlacement(), QRect(30, 40, 700, 500));
            w->setWindowState(Qt::WindowMaximized);
            QTRY_VERIFY(w->size() != QSize(700, 500));
            QVERIFY(w->close());
            QVERIFY(dialogs.done());
        }
        QVERIFY(dm->UserIni()->readBool("MainForm", "Maximized", false));
        QCOMPARE(dm->UserIni()->readInteger("MainForm", "Left", 0), 30);
        QCOMPARE(dm->UserIni()->readInteger("MainForm", "Top", 0), 40);
        QCOMPARE(dm->UserIni()->readInteger("MainForm", "Width", 0), 700);
        QCOMPARE(dm->UserIni()->readInteger("MainForm", "Height", 0), 500);
    }

    // The tool-bar view: pages on the window under the action tool bar, the
    // page actions (and their Alt keys) switch, a refusing page keeps its action.
    void toolBarView()
    {
        DialogQueue dialogs;
        parts.pages[TPageNo::Yosan] = TMainForm::PageClassOf<TestPage>();
        makeBook("家計簿");
        dm->UserIni()->WriteIntegerAndUpdate("MainForm", "ViewStyle", 1);
        TMainForm *w = openWindow();
        QVERIFY(w->ActionToolBar1->isVisible());
        QVERIFY(!w->MainPageControl->isVisible());
        QCOMPARE(w->currentPageNo(), int(TPageNo::Deru));
        QVERIFY(w->PageActions[PageIndex(TPageNo::Deru)]->isChecked());
        QVERIFY(w->frameOf(TPageNo::Deru)->isVisible());

        w->PageActions[PageIndex(TPageNo::Yosan)]->trigger();
        QCOMPARE(w->currentPageNo(), int(TPageNo::Yosan));
        QVERIFY(w->frameOf(TPageNo::Yosan)->isVisible());
        TestPage::mayLeave = false;
        w->PageActions[PageIndex(TPageNo::Iri)]->trigger();
        QCOMPARE(w->currentPageNo(), int(TPageNo::Yosan));
        QVERIFY(w->PageActions[PageIndex(TPageNo::Yosan)]->isChecked());
        TestPage::mayLeave = true;
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_T, Qt::AltModifier);
        QTRY_COMPARE(w->currentPageNo(), int(TPageNo::Tutyo));
        QVERIFY(dialogs.done());
    }

    // The calculator and notepad buttons open the windows the program's
    // start-up installs: the calculator made with the book's pages, the
    // notepad on its first use.
    void toolButtonsOpenTheirWindows()
    {
        DialogQueue dialogs;
        makeBook("家計簿");
        TMainForm *w = openWindow();
        QVERIFY(w->isVisible());
        QVERIFY(!w->FrBtnCalclatar->isHidden());
        QVERIFY(!w->FrBtnMemo->isHidden());
        QVERIFY(qobject_cast<TFormCalclater *>(w->calculator()));
        QTest::mouseClick(w->FrBtnCalclatar, Qt::LeftButton);
        QVERIFY(w->calculator()->isVisible());
        QTest::mouseClick(w->FrBtnMemo, Qt::LeftButton);
        QVERIFY(qobject_cast<TFormMemoRandum *>(w->notepad()));
        QVERIFY(w->notepad()->isVisible());
        QVERIFY(w->close());
        QVERIFY(dialogs.done());
    }

    // The top-right buttons: the notepad is made once and only with a book
    // open, and closed before the book closes; the help button turns the next
    // click into the no-help message; the item hint is hidden by the timer.
    void toolButtonsHelpAndHint()
    {
        DialogQueue dialogs;
        int notepadsMade = 0;
        QPointer<QWidget> notepad;
        parts.makeNotepad = [&](QWidget *owner) {
            ++notepadsMade;
            notepad = new QWidget(owner, Qt::Tool);
            return notepad.data();
        };
        makeBook("家計簿");
        TMainForm *w = openWindow();
        QTest::mouseClick(w->FrBtnMemo, Qt::LeftButton);
        QTest::mouseClick(w->FrBtnMemo, Qt::LeftButton);
        QCOMPARE(notepadsMade, 1);
        QVERIFY(notepad && notepad->isVisible());

        w->FrBtnHelp->SetDown(true);
        dialogs.answer(mrOk, NoHelpText());
        QTest::mouseClick(w->TabSheets[PageIndex(TPageNo::Deru)], Qt::LeftButton);
        QVERIFY(!w->FrBtnHelp->down());

        QSignalSpy ticks(w, &TMainForm::hintTimerTick);
        w->ShowItemHint(w->frameOf(TPageNo::Deru), 100, 80, QStringLiteral("キャベツ"));
        QVERIFY(w->ST_Hinmei->isVisible());
        QCOMPARE(w->ST_Hinmei->text(), QStringLiteral("キャベツ"));
        QCOMPARE(w->ST_Hinmei->geometry().bottom() + 1,
                 w->frameOf(TPageNo::Deru)->mapTo(w, QPoint(100, 80)).y());
        QTRY_VERIFY_WITH_TIMEOUT(!w->ST_Hinmei->isVisible(), 5000);
        QVERIFY(ticks.count() >= 1);

        QVERIFY(w->close());
        QVERIFY(!notepad || !notepad->isVisible());
        QVERIFY(dialogs.done());
    }

    // On a narrow window the tab row ends before the top-right buttons, so no
    // tab slides under them.
    void tabsLeaveRoomForTheButtons()
    {
        DialogQueue dialogs;
        makeBook("家計簿");
        TMainForm *w = openWindow();
        w->showNormal();
        w->resize(800, 560);
        QTRY_COMPARE(w->width(), 800);
        QTabBar *bar = w->MainPageControl->tabBar();
        const int barRight = bar->mapTo(w, QPoint(bar->width(), 0)).x();
        const int buttonsLeft = w->PnlTopMenu->mapTo(w, QPoint(0, 0)).x();
        QVERIFY2(barRight <= buttonsLeft, qPrintable(QString("%1 > %2").arg(barRight).arg(buttonsLeft)));
        QVERIFY(dialogs.done());
    }

    // A page asks through the navigator of the context the window handed it,
    // and the window answers: the jump, the pages it has, the hint, the tab
    // pictures and the all-buttons switch it keeps for the next start.
    void pagesAskTheWindowThroughTheirNavigator()
    {
        DialogQueue dialogs;
        makeBook("家計簿");
        parts.pages.remove(TPageNo::Chart);
        TMainForm *w = openWindow();
        auto *deru = qobject_cast<TFrameDeru *>(w->frameOf(TPageNo::Deru));
        QVERIFY(deru);
        TPageNavigator *nav = deru->pageContext().navigator.get();
        QCOMPARE(nav, w->pageContext().navigator.get());
        QCOMPARE(deru->pageContext().owner.data(), w);
        QCOMPARE(deru->pageContext().book.data, &dm->bookData());
        QVERIFY(nav->canShowJournalLines());

        Table *master = dm->bookData().MasterTbl;
        master->append();
        master->fieldByName("DATANO")->setAsInteger(501);
        master->fieldByName("RECDATE")->setAsDate(QDate(2024, 5, 1));
        master->fieldByName("KINGAKU")->setAsInteger(1200);
        master->fieldByName("KARICODE")->setAsInteger(100);
        master->fieldByName("KASICODE")->setAsInteger(99);
        master->fieldByName("ORIGIN")->setAsInteger(1);
        master->post();
        QSignalSpy shown(nav, &TPageNavigator::pageShown);
        QVERIFY(nav->showJournalLine(501));
        QCOMPARE(w->currentPageNo(), int(TPageNo::Iri));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).value<TPageNo>(), TPageNo::Iri);
        QVERIFY(!nav->showJournalLine(999));

        QVERIFY(nav->hasPage(TPageNo::Syukei));
        QVERIFY(!nav->hasPage(TPageNo::Chart));

        nav->showItemHint(deru, 100, 80, QStringLiteral("キャベツ"));
        QVERIFY(w->ST_Hinmei->isVisible());
        QCOMPARE(w->ST_Hinmei->text(), QStringLiteral("キャベツ"));

        nav->showSeason(QDate(2024, 7, 1));
        QCOMPARE(w->seasonImages(), &w->ImageListSummer);
        nav->showSeason(QDate(2024, 1, 1));
        QCOMPARE(w->seasonImages(), &w->ImageListSnow);
        nav->showBudgetPace(130);
        QCOMPARE(w->tabImageIndex(TPageNo::Yosan), 3);

        QVERIFY(nav->allButtonsShown());
        nav->setAllButtonsShown(false);
        QVERIFY(!dm->UserIni()->ReadOrWriteBool(QStringLiteral("MainForm"), QStringLiteral("AllBtnShow"), true));
        QVERIFY(w->close());
        window.reset();
        w = openWindow();
        QVERIFY(!w->pageContext().navigator->allButtonsShown());
        QVERIFY(dialogs.done());
    }

    // The jump to an entry shows the page of the entry's origin; an origin of
    // no journal page does nothing.
    void jumpToEntry()
    {
        DialogQueue dialogs;
        makeBook("家計簿");
        TMainForm *w = openWindow();
        Table *master = dm->bookData().MasterTbl;
        auto append = [&](int dataNo, int origin) {
            master->append();
            master->fieldByName("DATANO")->setAsInteger(dataNo);
            master->fieldByName("RECDATE")->setAsDate(QDate(2024, 5, 1));
            master->fieldByName("KINGAKU")->setAsInteger(1200);
            master->fieldByName("KARICODE")->setAsInteger(100);
            master->fieldByName("KASICODE")->setAsInteger(99);
            master->fieldByName("ORIGIN")->setAsInteger(origin);
            master->post();
        };
        append(501, 1);
        append(502, 4);
        QVERIFY(w->JumpToDataNo(501));
        QCOMPARE(w->currentPageNo(), int(TPageNo::Iri));
        QCOMPARE(w->MainPageControl->currentIndex(), int(TPageNo::Iri));
        QVERIFY(!w->JumpToDataNo(502));
        QVERIFY(!w->JumpToDataNo(999));
        QCOMPARE(w->currentPageNo(), int(TPageNo::Iri));
        QVERIFY(dialogs.done());
    }

    // Without account management the 振替 tab and action are hidden and the
    // later tabs move up one position; page numbers stay.
    void transferTabFollowsAccountManagement()
    {
        DialogQueue dialogs;
        makeBook("家計簿", "[State]\nKouzaUse=0\n");
        TMainForm *w = openWindow();
        QVERIFY(!dm->Book().values->KouzaUseFlag);
        QVERIFY(!w->MainPageControl->isTabVisible(PageIndex(TPageNo::Kouza)));
        QVERIFY(!w->PageActions[PageIndex(TPageNo::Kouza)]->isVisible());
        QCOMPARE(w->tabPosition(TPageNo::Kouza), -1);
        QCOMPARE(w->tabPosition(TPageNo::Yosan), 2);
        QCOMPARE(w->tabPosition(TPageNo::Kanri), 9);
        QVERIFY(!w->SelectPage(TPageNo::Kouza));
        QVERIFY(w->SelectPage(TPageNo::Kanri));
        QCOMPARE(w->currentPageNo(), int(TPageNo::Kanri));
        QCOMPARE(w->MainPageControl->currentIndex(), int(TPageNo::Kanri));
        // Positions, not page numbers, decide the odd and even images.
        w->SetTabImagesByRate(92);
        QCOMPARE(w->tabImageIndex(TPageNo::Iri), 0);    // position 0
        QCOMPARE(w->tabImageIndex(TPageNo::Deru), 1);   // position 1
        QCOMPARE(w->tabImageIndex(TPageNo::Yosan), 0);  // position 2
        QCOMPARE(w->tabImageIndex(TPageNo::Kanri), 4);  // the active tab
        QCOMPARE(w->tabImageIndex(TPageNo::Kouza), -1);
        QVERIFY(dialogs.done());
    }

    // The currency decimals follow the book at every opening, not only the first.
    void currencyDecimalsFollowEveryOpening()
    {
        DialogQueue dialogs;
        makeBook("小数", "[State]\nCurrencyDecimals=2\n");
        TMainForm *w = openWindow();
        QCOMPARE(Formats().currencyDecimals, 2);
        const QString folder = makeBook("整数");
        dm->CloseAndBackUp(false);
        QString f = folder;
        QVERIFY(dm->OpenBook("整数", f));
        QCOMPARE(Formats().currencyDecimals, 0);
        QVERIFY(w->windowTitle().endsWith(QStringLiteral("[整数]")));
        QVERIFY(dialogs.done());
    }

    // Without a book the management page fills the window alone. A start-up
    // that could not give one (here it has no way to make one) failed, and
    // the page says so in red.
    void noBookShowsRescueLayout()
    {
        DialogQueue dialogs;
        TMainForm *w = openWindow();
        QVERIFY(w->inRescueLayout());
        QVERIFY(!w->MainPageControl->isVisible());
        QVERIFY(w->currentFrame() && w->currentFrame()->isVisible());
        QVERIFY(w->windowTitle().endsWith(QStringLiteral("[オフライン]")));
        QVERIFY(!w->CanLeavePage());
        auto *kanri = qobject_cast<TFrameDataKanri *>(w->currentFrame());
        QVERIFY(kanri && kanri->RescueMode());
        QCOMPARE(kanri->LbRescure->text(), QStringLiteral("正常に起動できませんでした。緊急モードです。"));
        QCOMPARE(kanri->LbRescure->palette().color(QPalette::WindowText), QColor(Qt::red));

        // A book opened from there brings the pages back, on the 支出 page.
        QString folder = makeBook("家計簿");
        QVERIFY(dm->OpenBook("家計簿", folder));
        QTRY_VERIFY(!w->inRescueLayout());
        QVERIFY(w->MainPageControl->isVisible());
        QCOMPARE(w->currentPageNo(), int(TPageNo::Deru));
        QVERIFY(w->windowTitle().endsWith(QStringLiteral("[家計簿]")));
        QVERIFY(w->close());
        QVERIFY(dialogs.done());
    }

    // The book usually comes back from a button of the rescue page itself,
    // whose handler goes on (and may show dialogs, running events) after the
    // pages are back: the page must outlive that.
    void rescuePageOutlivesTheBookItBringsBack()
    {
        DialogQueue dialogs;
        TMainForm *w = openWindow();
        const QPointer<QWidget> rescue = w->currentFrame();
        QVERIFY(w->inRescueLayout() && rescue);
        QString folder = makeBook("家計簿");
        QVERIFY(dm->OpenBook("家計簿", folder));
        QTRY_VERIFY(!w->inRescueLayout());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(rescue);
        QVERIFY(!rescue->isVisible());
        QCOMPARE(w->currentPageNo(), int(TPageNo::Deru));
        QVERIFY(w->close());
        QVERIFY(dialogs.done());
    }

    void roundAmount_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half away") << 0 << "1234.5" << "1235";
        QTest::newRow("toward zero") << 1 << "1234.5" << "1234";
        QTest::newRow("up") << 2 << "1234.5" << "1235";
        QTest::newRow("half away negative") << 0 << "-1234.5" << "-1235";
        QTest::newRow("toward zero negative") << 1 << "-1234.5" << "-1234";
        QTest::newRow("up negative") << 2 << "-1234.5" << "-1234";
    }
    void roundAmount()
    {
        QFETCH(int, mode);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        Formats().currencyDecimals = 0;
        QCOMPARE(RoundAmount(Currency::fromString(value), uint8_t(mode)).toString(0), expected);
    }

    void pageMargin_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("margin");
        QTest::newRow("640") << 640 << 0;
        QTest::newRow("800") << 800 << 0;
        QTest::newRow("859") << 859 << 0;
        QTest::newRow("860") << 860 << 1;
        QTest::newRow("1024") << 1024 << 3;
        QTest::newRow("1600") << 1600 << 9;
        QTest::newRow("2560") << 2560 << 9;
    }
    void pageMargin()
    {
        QFETCH(int, screenWidth);
        QFETCH(int, margin);
        QCOMPARE(TMainForm::PageMargin(screenWidth), margin);
    }

    void tabImageRate_data()
    {
        QTest::addColumn<double>("percentage");
        QTest::addColumn<int>("odd");
        QTest::addColumn<int>("even");
        QTest::newRow("0") << 0.0 << 0 << 0;
        QTest::newRow("89.9") << 89.9 << 0 << 0;
        QTest::newRow("90") << 90.0 << 1 << 0;
        QTest::newRow("95") << 95.0 << 1 << 1;
        QTest::newRow("100.9") << 100.9 << 1 << 1;
        QTest::newRow("101") << 101.0 << 2 << 1;
        QTest::newRow("110") << 110.0 << 2 << 2;
        QTest::newRow("119.9") << 119.9 << 2 << 2;
        QTest::newRow("120") << 120.0 << 3 << 3;
    }
    void tabImageRate()
    {
        QFETCH(double, percentage);
        QFETCH(int, odd);
        QFETCH(int, even);
        QCOMPARE(TMainForm::TabImageForRate(percentage, true), odd);
        QCOMPARE(TMainForm::TabImageForRate(percentage, false), even);
    }

    void seasonImages()
    {
        TMainForm w(*dm);
        w.SetSeasonImages(QDate(2024, 2, 29));
        QCOMPARE(w.seasonImages(), &w.ImageListSnow);
        w.SetSeasonImages(QDate(2024, 3, 1));
        QCOMPARE(w.seasonImages(), &w.ImageListSpring);
        w.SetSeasonImages(QDate(2024, 8, 31));
        QCOMPARE(w.seasonImages(), &w.ImageListSummer);
        w.SetSeasonImages(QDate(2024, 11, 30));
        QCOMPARE(w.seasonImages(), &w.ImageListApple);
        w.SetSeasonImages(QDate(2024, 12, 1));
        QCOMPARE(w.seasonImages(), &w.ImageListSnow);
        // The tabs show the season's pictures, each set once: the same
        // season asked again keeps the very picture.
        const qint64 snow = w.MainPageControl->tabIcon(PageIndex(TPageNo::Deru)).cacheKey();
        QVERIFY(!w.MainPageControl->tabIcon(PageIndex(TPageNo::Deru)).isNull());
        w.SetSeasonImages(QDate(2024, 3, 1));
        const qint64 spring = w.MainPageControl->tabIcon(PageIndex(TPageNo::Deru)).cacheKey();
        QVERIFY(spring != snow);
        w.SetSeasonImages(QDate(2024, 4, 1));
        QCOMPARE(w.MainPageControl->tabIcon(PageIndex(TPageNo::Deru)).cacheKey(), spring);
        w.SetSeasonImages(QDate(2025, 1, 1));
        QCOMPARE(w.MainPageControl->tabIcon(PageIndex(TPageNo::Deru)).cacheKey(), snow);
        QCOMPARE(TMainForm::SpaceOutCaption(QStringLiteral("収入")), QStringLiteral(" 収 入 "));
    }
};

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"

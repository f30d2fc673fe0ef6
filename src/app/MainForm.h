#pragma once

#include <functional>

#include <QAction>
#include <QColor>
#include <QDate>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include "app/HeldClicks.h"
#include "pagekit/FrameInterface.h"
#include "pagekit/PageContext.h"
#include "pagekit/PageNo.h"
#include "platform/db/Currency.h"
#include "platform/prompt/WaitCursor.h"

class QActionGroup;
class QFont;
class QLabel;
class QStackedWidget;
class QToolBar;
class TColorPageControl;
class TFrameBtn;
class TDatMod;
struct TStartupOpening;
class TMyDBGrid;

// The program's one window: eleven pages on a page control (or on a tool bar in
// the alternative view), the calculator, notepad and help buttons at the top
// right, the floating item hint, the window placement and the shut-down road.
//
// Pages plug in by number through the page classes of the window's parts, so
// the window never knows their classes:
//     parts.pages[TPageNo::Deru] = {"TFrameDeru",
//                                   [](const TPageContext &c, QWidget *p) { return new TFrameDeru(c, p); }};
// or parts.pages[TPageNo::Deru] = TMainForm::PageClassOf<TFrameDeru>(). The widget a
// factory returns must also derive from IFrameInterface. Pages with no class
// get a TFramePlaceholder showing the page's caption.
//
// The window makes one page context (the book, the look, the navigator) and
// hands it to every page it makes; it answers the navigator's requests, so a
// page never knows this class.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // Why the window shows the management page alone: a book failed to open
    // or was lost, or the start-up ended without one because the user made
    // or chose none (nothing failed then).
    enum class RescueReason { Failure, NoBook };
    using FrameFactory = std::function<QWidget *(const TPageContext &context, QWidget *parent)>;
    // A page's class: the name its frame is known by and how it is made.
    struct PageClass
    {
        QString className;
        FrameFactory factory;
    };
    template <class T> static PageClass PageClassOf()
    {
        return {QString::fromLatin1(T::staticMetaObject.className()),
                [](const TPageContext &context, QWidget *parent) { return new T(context, parent); }};
    }

    // The windows and pages of other parts the window shows, handed to it
    // when it is made (the program's own: StandardWindowParts). Each one
    // unset leaves its part out.
    struct Parts
    {
        // The page classes by page number; whatever a factory holds (the
        // switches the 集計 and グラフ pages share) lasts as long as this window.
        QMap<TPageNo, PageClass> pages;
        // The management page in its rescue layout, made on the window itself
        // when no book could be opened; unset: a placeholder with the caption 管理.
        FrameFactory rescueFrame;
        // Tells the rescue page why it is shown, each time it is.
        std::function<void(QWidget *frame, RescueReason reason)> showRescueReason;
        // The welcome note shown once at the first showing.
        std::function<void(QWidget *owner)> showFirstUseNote;
        // The calculator and the notepad windows; unset: their buttons are hidden.
        std::function<QWidget *(QWidget *owner)> makeCalculator;
        std::function<QWidget *(QWidget *owner)> makeNotepad;
        // Detaches the calculator from the field a page bound it to.
        std::function<void(QWidget *calculator)> unbindCalculator;
        // Collects and offers the due scheduled entries after the start-up opening.
        std::function<void(QWidget *owner)> offerDueReservations;
        // The start-up opening at the first showing, which decides what the
        // session opens (the program's: OpenBookAtStart with its book steps);
        // unset: nothing is opened.
        std::function<TStartupOpening(TDatMod &session)> openBook;
    };

    // Whether this window has a class for the page (else its placeholder shows).
    bool HasPageFrame(TPageNo pageNo) const;

    static const QString CaptionBase;     // "ぽむぬろ君v3 Zenit"
    static const QString OfflineText;     // "オフライン"
    static const QString ForceCloseText;  // "終了を強行しますか？"
    // The journal lines typed and not saved in the window's book, which a
    // forced close drops.
    int UnsavedJournalLines() const;
    // The question of a forced close, saying how many lines it drops.
    static QString ForceCloseQuestion(int unsavedLines);
    static QString PageCaption(TPageNo pageNo);

    // The window on the session's book with the program's own parts, or
    // with parts. The window shows the session's book; of the program's
    // pages only the book management is handed what opens and closes books
    // (StandardWindowParts).
    explicit TMainForm(TDatMod &session, QWidget *parent = nullptr);
    TMainForm(TDatMod &session, Parts parts, QWidget *parent = nullptr);
    ~TMainForm() override;

    // ---- components -------------------------------------------------------

    TColorPageControl *MainPageControl = nullptr;
    QList<QWidget *> TabSheets;          // by page number: TabIri, TabDeru, ...
    QWidget *PnlTopMenu = nullptr;
    TFrameBtn *FrBtnCalclatar = nullptr;
    TFrameBtn *FrBtnMemo = nullptr;
    TFrameBtn *FrBtnHelp = nullptr;
    QToolBar *ActionToolBar1 = nullptr;
    QList<QAction *> PageActions;        // by page number: ActIri ... ActKanri
    QAction *ActCalc = nullptr;
    QAction *ActiMemo = nullptr;
    QAction *HelpContents1 = nullptr;
    QTimer Timer;
    QLabel *ST_Hinmei = nullptr;
    QList<QIcon> ImageListSpring, ImageListSummer, ImageListApple, ImageListSnow;

    // ---- state shared with the pages ---------------------------------------

    int WriteMode = 0;       // the selector's write mode of the journal pages

    // ---- services ---------------------------------------------------------

    // Caption base + "  [" + text + "]".
    void SetBookCaption(const QString &text);
    // Caption base, then the open book's name or "オフライン".
    void SetTitleCaption();
    // Shows the 振替 tab and action only with account management on.
    void OrderPageTabs();
    // Asks the current page whether it may be left; false without a book.
    bool CanLeavePage();
    // Flushes the tables and shows the page's frame (made on first use).
    void ShowPage(TPageNo pageNo);
    // Switches to a page the way a click on its tab (or action) does: asks the
    // current page first. False when the page kept the window.
    bool SelectPage(TPageNo pageNo);
    // Shows a journal entry on its page; false when it was not found or the
    // current page could not be left.
    bool JumpToDataNo(int dataNo);
    // The floating item hint over control, its left at x - a third of its width
    // and its bottom at y; hidden again by the timer.
    void ShowItemHint(QWidget *control, int x, int y, const QString &text);
    void SetSeasonImages(const QDate &date);
    void SetTabImagesByRate(double percentage);
    // Shows the calculator (when there is one) and the notepad (with a book open).
    void ShowCalculator();
    void ShowNotepad();
    // The help of a control: no help file comes with the program.
    void ShowContextHelp(QWidget *control);

    // The start-up road of the first showing: welcome note, start-up opening,
    // then the expense page or the rescue layout. Runs once, from showEvent.
    void FormShow();
    // The pages with a book open (after the start-up or after the rescue
    // layout opened a book): the 支出 page.
    void ShowBookPages();
    // The same at the start-up, where damage the first page meets is said by
    // the session, which shows the book again when it mends it.
    void showFirstBookPage();
    // The management page alone on the window, when no book is open.
    void ShowRescueLayout(RescueReason reason = RescueReason::Failure);
    // The shut-down questions and work; false keeps the program running.
    bool FormCloseQuery();

    // What every page of this window is handed.
    const TPageContext &pageContext() const { return m_context; }

    // ---- state for callers and tests ----------------------------------------

    // The shown page's number (its tab index); -1 while none is shown.
    int currentPageNo() const { return m_currentPage; }
    QWidget *currentFrame() const { return m_currentFrame; }
    QWidget *frameOf(TPageNo pageNo) const;
    QList<QWidget *> createdFrames() const { return m_created; }
    QList<QWidget *> freeableFrames() const { return m_freeable; }
    TViewStyle viewStyle() const { return m_viewStyle; }
    bool inRescueLayout() const { return m_rescue; }
    int tabImageIndex(TPageNo pageNo) const;
    const QList<QIcon> *seasonImages() const { return m_seasonImages; }
    QRect normalPlacement() const { return m_normalPlacement; }
    QWidget *calculator() const { return m_calculator; }
    QWidget *notepad() const { return m_notepad; }
    int pageMargin() const { return m_margin; }

    // The visible position of a page's tab (-1 when hidden).
    int tabPosition(TPageNo pageNo) const;
    // The idle work: hides the frames not shown.
    void IdleWork();

    // ---- rules ------------------------------------------------------------

    // The page control's margin for a screen width: (width - 800) div 60, 0 to 9.
    static int PageMargin(int screenWidth);
    // The image of a tab at an odd or even position for a budget percentage.
    static int TabImageForRate(double percentage, bool oddPosition);
    // 収入 -> " 収 入 ".
    static QString SpaceOutCaption(const QString &caption);

signals:
    // Each tick of the hint timer: pages hide their own pop-up labels.
    void hintTimerTick();
    // A page was shown (after the flush).
    void pageShown(TPageNo pageNo);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void buildActions();
    void makeTabImages();
    void LoadPlacement();
    void SavePlacement();
    void rememberPlacement();
    void ShowFrame(TPageNo pageNo, QWidget *parent);
    void installSessionHooks();
    // What was pressed while the window's input was held (THeldClicks),
    // once nothing holds it any more: the page of the last tab clicked
    // shown, anything else said as refused; without a book to show a page
    // of, all of it said as refused.
    void carryOutHeldInput(int page, bool refused);
    void carryOutPendingHeldInput();
    // What is waiting to be carried out, said as not taken now.
    void sayPendingHeldInput();
    void makePageContext(const TBook &book);
    void tabChanged(int index);
    void pageActionTriggered(TPageNo pageNo);
    void applyTabImages();
    void layoutTopMenu();
    void applyMargin();
    void TimerTimer();
    void setHelpMode(bool on);
    // The user's settings the start finds it cannot write are said once,
    // before its first write; the start goes on with them in memory.
    void sayUnwritableSettings();
    // The end of the start and of the close: the settings they changed are
    // written, once per file, and what could not be is said.
    void finishStartWrites();
    void finishCloseWrites();

    QList<QWidget *> m_frames;       // by page number, null until made
    QList<QWidget *> m_created;
    QList<QWidget *> m_freeable;
    QPointer<QWidget> m_currentFrame;
    QPointer<QWidget> m_rescueFrame;
    QPointer<QWidget> m_calculator;
    QPointer<QWidget> m_notepad;
    QStackedWidget *m_toolBarHost = nullptr;
    QWidget *m_central = nullptr;
    QActionGroup *m_pageGroup = nullptr;
    int m_currentPage = -1;
    int m_shownTab = -1;
    TViewStyle m_viewStyle = TViewStyle::Tabs;
    bool m_showTabImages = true;
    const QList<QIcon> *m_seasonImages = nullptr;
    int m_rateImages[2] = {0, 0};   // even, odd positions
    QRect m_normalPlacement;
    bool m_loadingPlacement = false;
    bool m_firstShown = false;
    bool m_rescue = false;
    // The first page could not be made for damage the session says: the book
    // shown again (mended) brings the pages.
    bool m_pagesAwaitMend = false;
    // The input held while the book is away for its check and mend.
    THeldClicks *m_heldClicks = nullptr;
    // What was pressed while the input was held, waiting to be carried out.
    THeldClicks::Held m_pendingHeld;
    bool m_pendingHeldQueued = false;
    QMetaObject::Connection m_pendingHeldAtIdle;
    // The book is let go for its mend: the input stays held until it is
    // shown again or refused.
    bool m_bookAway = false;
    bool m_pendingFree = false;
    bool m_switching = false;
    bool m_closing = false;
    // The start holds the settings' writes from the window's making to the
    // end of its first showing.
    bool m_startHoldsSettings = false;
    int m_margin = 0;
    QString m_captionBase;
    TPageContext m_context;
    // The session the start-up made, whose book the window shows.
    TDatMod *m_session = nullptr;
    Parts m_parts;
};



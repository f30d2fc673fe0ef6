#include "app/MainForm.h"
#include "app/FormCalclater.h"
#include "chooser/FormFukuHinmei.h"

#include <array>
#include <cmath>
#include <exception>
#include <utility>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/FramePlaceholder.h"
#include "app/HeldClicks.h"
#include "app/PageFrames.h"
#include "controls/ColorPageControl.h"
#include "controls/ControlUtils.h"
#include "controls/FrameBtn.h"
#include "controls/MyDBGrid.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "engine/FormatSettings.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Vocabulary.h"
#include "pagekit/FrameInterface.h"
#include "pagekit/PageWidgets.h"
#include "platform/db/Abort.h"
#include "platform/db/Table.h"
#include "platform/settings/MemIniFile.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/HintSwitch.h"
#include "platform/ui/IdleHook.h"

const QString TMainForm::CaptionBase = ProgramTitle();
const QString TMainForm::OfflineText = QStringLiteral("オフライン");
const QString TMainForm::ForceCloseText = QStringLiteral("終了を強行しますか？");


namespace {

struct PageDef
{
    const char *sheetName;
    QStringView caption;
    const char *actionName;
    QStringView actionCaption;
    char key;
};

// Page number = index = the tag of the page's action.
const std::array<PageDef, PageCount> Pages{{
    {"TabIri", u"収入", "ActIri", u"収入(&N)", 'N'},
    {"TabDeru", u"支出", "ActDeru", u"支出(&S)", 'S'},
    {"TabKouza", u"振替", "ActKouza", u"振替(&K)", 'K'},
    {"TabYosan", u"予算", "ActYosan", u"予算(&Y)", 'Y'},
    {"TabKouzaSyukei", u"通帳", "ActTutyo", u"通帳(&T)", 'T'},
    {"TabSyukei", u"集計", "ActNenSyusi", u"集計(&L)", 'L'},
    {"TabNikki", u"日記", "ActMemoList", u"日記(&D)", 'D'},
    {"TabTyusyutu", u"抽出", "ActTyusyutu", u"抽出(&Q)", 'Q'},
    {"TabChart", u"グラフ", "ActGraph", u"グラフ(&G)", 'G'},
    {"TabReserve", u"予約", "ActReserve", u"予約(&R)", 'R'},
    {"TabKanri", u"管理", "ActKanri", u"管理(&M)", 'M'},
}};

IFrameInterface *frameInterface(QWidget *frame)
{
    return dynamic_cast<IFrameInterface *>(frame);
}

// The per-user store is the session's; without it (a window made on its
// own) the defaults stand and nothing is written.
bool readBool(TMyRegistryIniFile *reg, const QString &key, bool def)
{
    return reg ? reg->ReadOrWriteBool(QStringLiteral("MainForm"), key, def) : def;
}
int readInt(TMyRegistryIniFile *reg, const QString &key, int def)
{
    return reg ? reg->ReadOrWriteInteger(QStringLiteral("MainForm"), key, def) : def;
}

bool bookIsOpen(const TDatMod *dm)
{
    return dm && dm->folderReady() && dm->bookData().DataOpen;
}

// One tab image: a round badge in the season's colour, filled up to the rate
// step (0 to 3); image 4, the active tab, is a brighter badge with a star.
QIcon drawTabImage(const QColor &colour, int index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1.5, 1.5, 13, 13);
    p.setPen(QPen(colour.darker(160), 1));
    if (index == 4) {
        p.setBrush(colour.lighter(115));
        p.drawEllipse(r);
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const double a = -M_PI / 2 + i * M_PI / 5;
            const double rad = (i % 2) ? 2.6 : 6.0;
            star << QPointF(8 + rad * std::cos(a), 8 + rad * std::sin(a));
        }
        p.setBrush(QColor(255, 220, 40));
        p.setPen(QPen(QColor(160, 110, 0), 0.8));
        p.drawPolygon(star);
        return QIcon(pm);
    }
    p.setBrush(Qt::white);
    p.drawEllipse(r);
    // The higher the step, the more of the badge is filled from the bottom and
    // the warmer its colour, so an overspent month shows at a glance.
    static const QColor warn[4] = {QColor(), QColor(255, 200, 0), QColor(255, 120, 0), QColor(220, 0, 0)};
    const QColor fill = index == 0 ? colour : warn[index];
    const double level = 0.4 + 0.2 * index;
    p.save();
    p.setClipRect(QRectF(0, 16 - 16 * level, 16, 16 * level));
    p.setBrush(fill);
    p.drawEllipse(r);
    p.restore();
    return QIcon(pm);
}

} // namespace

// ---- page classes ------------------------------------------------------------

bool TMainForm::HasPageFrame(TPageNo pageNo) const
{
    const auto registered = m_parts.pages.constFind(pageNo);
    return registered != m_parts.pages.constEnd() && registered->factory;
}

QString TMainForm::PageCaption(TPageNo pageNo)
{
    if (!IsPageIndex(PageIndex(pageNo)))
        return QString();
    return Pages[size_t(PageIndex(pageNo))].caption.toString();
}

// ---- rules -------------------------------------------------------------------

int TMainForm::PageMargin(int screenWidth)
{
    return qBound(0, (screenWidth - 800) / 60, 9);
}

int TMainForm::TabImageForRate(double p, bool odd)
{
    if (p < 90)
        return 0;
    if (p < 95)
        return odd ? 1 : 0;
    if (p < 101)
        return 1;
    if (p < 110)
        return odd ? 2 : 1;
    if (p < 120)
        return 2;
    return 3;
}

QString TMainForm::SpaceOutCaption(const QString &caption)
{
    QString out = QStringLiteral(" ");
    for (const QChar c : caption) {
        out += c;
        out += QLatin1Char(' ');
    }
    return out;
}

// ---- creation ----------------------------------------------------------------

TMainForm::TMainForm(TDatMod &session, QWidget *parent)
    : TMainForm(session, StandardWindowParts(session), parent)
{
}

TMainForm::TMainForm(TDatMod &session, Parts parts, QWidget *parent)
    : QMainWindow(parent), m_session(&session), m_parts(std::move(parts))
{
    const TBook book = session.Book();
    setObjectName(QStringLiteral("TMainForm"));
    m_captionBase = CaptionBase;
    setWindowTitle(CaptionBase);
    // What the start reads and seeds, and places, reaches each settings file
    // in one write at the end of the first showing.
    session.HoldSettingsWrites();
    m_startHoldsSettings = true;
    // Asked before any key of the section is read, as every read seeds the section.
    const bool firstRun = !book.reg || book.reg->SectionKeyCount(QStringLiteral("MainForm")) == 0;

    for (int i = 0; i < PageCount; ++i)
        m_frames.append(nullptr);
    buildUi();
    buildActions();
    m_heldClicks = new THeldClicks(this, MainPageControl->tabBar(), PageActions,
                                   [this](THeldClicks::Held held) { carryOutHeldInput(held.page, held.refused); });

    m_showTabImages = readBool(book.reg, QStringLiteral("ShowTabImage"), true);
    if (!m_showTabImages) {
        for (int i = 0; i < PageCount; ++i)
            MainPageControl->setTabText(i, SpaceOutCaption(PageCaption(PageAt(i))));
    }
    makePageContext(book);
    Formats().twoDigitYearWindow = 50;

    m_loadingPlacement = true;
    if (firstRun) {
        const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        if (TMyRegistryIniFile *reg = book.reg) {
            reg->WriteBoolAndUpdate(QStringLiteral("MainForm"), QStringLiteral("Maximized"), true);
            reg->WriteIntegerAndUpdate(QStringLiteral("MainForm"), QStringLiteral("Top"), 10);
            reg->WriteIntegerAndUpdate(QStringLiteral("MainForm"), QStringLiteral("Left"), 10);
            reg->WriteIntegerAndUpdate(QStringLiteral("MainForm"), QStringLiteral("Width"), work.width() - 20);
            reg->WriteIntegerAndUpdate(QStringLiteral("MainForm"), QStringLiteral("Height"), work.height() - 40);
        }
        const QSize size(work.width() - 20, work.height() - 40);
        resize(size);
        move(work.center() - QPoint(size.width() / 2, size.height() / 2));
        m_normalPlacement = QRect(pos(), size);
        setWindowState(Qt::WindowMaximized);
    } else {
        LoadPlacement();
    }
    m_loadingPlacement = false;
    m_viewStyle = ViewStyleOf(readInt(m_context.book.reg, QStringLiteral("ViewStyle"), 0));

    WriteMode = readInt(m_context.book.reg, QStringLiteral("KakikatAuto"), 0);
    readInt(m_context.book.reg, QStringLiteral("ResourceCount"), 3);
    {
        // The stored switch, not a change of it: nothing to write back.
        QSignalBlocker quiet(m_context.navigator.get());
        m_context.navigator->setAllButtonsShown(readBool(m_context.book.reg, QStringLiteral("AllBtnShow"), true));
    }
    SetHintsShown(!readBool(m_context.book.reg, QStringLiteral("NoShowHint"), false));

    makeTabImages();
    SetSeasonImages(QDate::currentDate());
    SetTabImagesByRate(0);

    SetControlHelpContext(FrBtnCalclatar, 10099);
    SetControlHelpContext(FrBtnMemo, 10118);

    connect(&Timer, &QTimer::timeout, this, &TMainForm::TimerTimer);
    connect(IdleHook::instance(), &IdleHook::idle, this, &TMainForm::IdleWork);
    installSessionHooks();
    qApp->installEventFilter(this);
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
    // A window never shown still lets the settings it held go to the disk.
    if (m_startHoldsSettings && m_session) {
        m_startHoldsSettings = false;
        m_session->ReleaseSettingsWrites();
    }
    // The frames go with their tab sheets after this body, when the lists the
    // destroyed handlers would touch are gone already.
    for (QWidget *frame : std::as_const(m_created))
        disconnect(frame, nullptr, this, nullptr);
    // Nor does the session reach the window while it is being taken
    // apart (the notepad's close below may still write to the book).
    if (m_session) {
        disconnect(m_session, nullptr, this, nullptr);
        disconnect(&m_session->bookData().events(), nullptr, this, nullptr);
    }
    // The tool windows belong to the application, not to this window.
    delete m_calculator.data();
    delete m_notepad.data();
}

void TMainForm::buildUi()
{
    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(m_central);
    auto *layout = new QVBoxLayout(m_central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    MainPageControl = new TColorPageControl(m_central);
    MainPageControl->setObjectName(QStringLiteral("MainPageControl"));
    MainPageControl->setPageColor(QColor(255, 231, 219));
    MainPageControl->tabBar()->setMouseTracking(true);   // hot tracking
    MainPageControl->setIconSize(QSize(16, 16));
    const QColor sheetColour(222, 224, 233);
    {
        QSignalBlocker block(MainPageControl);
        for (int i = 0; i < PageCount; ++i) {
            auto *sheet = new QWidget;
            sheet->setObjectName(QString::fromLatin1(Pages[size_t(i)].sheetName));
            sheet->setProperty("pageNo", i);
            auto *sheetLayout = new QVBoxLayout(sheet);
            sheetLayout->setContentsMargins(0, 0, 0, 0);
            QPalette pal = sheet->palette();
            pal.setColor(QPalette::Window, sheetColour);
            sheet->setPalette(pal);
            sheet->setAutoFillBackground(true);
            MainPageControl->addTab(sheet, PageCaption(PageAt(i)));
            TabSheets.append(sheet);
        }
    }
    MainPageControl->colorTabBar()->setMinimumHeight(27);
    connect(MainPageControl, &QTabWidget::currentChanged, this, &TMainForm::tabChanged);
    connect(MainPageControl, &TColorPageControl::sheetEdgeColor, this, [this](QColor &colour) {
        if (m_currentFrame)
            colour = m_currentFrame->palette().color(QPalette::Window);
    });
    layout->addWidget(MainPageControl);

    m_toolBarHost = new QStackedWidget(m_central);
    m_toolBarHost->setObjectName(QStringLiteral("ToolBarClient"));
    m_toolBarHost->hide();
    layout->addWidget(m_toolBarHost);

    PnlTopMenu = new QWidget(m_central);
    PnlTopMenu->setObjectName(QStringLiteral("PnlTopMenu"));
    auto makeButton = [this](const char *name, const QString &caption, int width) {
        auto *b = new TFrameBtn(PnlTopMenu);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setFixedSize(width, 23);
        return b;
    };
    FrBtnCalclatar = makeButton("FrBtnCalclatar", QStringLiteral("電卓"), 48);
    FrBtnMemo = makeButton("FrBtnMemo", QStringLiteral("メモ"), 48);
    FrBtnHelp = makeButton("FrBtnHelp", QStringLiteral("?"), 25);
    FrBtnHelp->setToolTip(QStringLiteral("調べたい所をクリックします。"));
    FrBtnHelp->setGroupIndex(1);
    FrBtnHelp->setAllowAllUp(true);
    auto *menuLayout = new QHBoxLayout(PnlTopMenu);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->setSpacing(0);
    menuLayout->addWidget(FrBtnCalclatar);
    menuLayout->addWidget(FrBtnMemo);
    menuLayout->addWidget(FrBtnHelp);
    connect(FrBtnCalclatar, &QAbstractButton::clicked, this, &TMainForm::ShowCalculator);
    connect(FrBtnMemo, &QAbstractButton::clicked, this, &TMainForm::ShowNotepad);
    connect(FrBtnHelp, &TMySpeedButton::downChanged, this, &TMainForm::setHelpMode);

    ST_Hinmei = new QLabel(this);
    ST_Hinmei->setObjectName(QStringLiteral("ST_Hinmei"));
    ST_Hinmei->setFrameShape(QFrame::Box);
    ST_Hinmei->setAutoFillBackground(true);
    QPalette hintPal = ST_Hinmei->palette();
    hintPal.setColor(QPalette::Window, QColor(255, 255, 225));
    ST_Hinmei->setPalette(hintPal);
    ST_Hinmei->hide();
}

void TMainForm::buildActions()
{
    ActionToolBar1 = new QToolBar(this);
    ActionToolBar1->setObjectName(QStringLiteral("ActionToolBar1"));
    ActionToolBar1->setMovable(false);
    ActionToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::TopToolBarArea, ActionToolBar1);
    ActionToolBar1->hide();

    m_pageGroup = new QActionGroup(this);
    m_pageGroup->setExclusive(true);
    for (int i = 0; i < PageCount; ++i) {
        const PageDef &def = Pages[size_t(i)];
        auto *a = new QAction(def.actionCaption.toString(), this);
        a->setObjectName(QString::fromLatin1(def.actionName));
        a->setCheckable(true);
        a->setData(i);
        a->setShortcut(QKeySequence(Qt::ALT | Qt::Key(def.key)));
        m_pageGroup->addAction(a);
        ActionToolBar1->addAction(a);
        PageActions.append(a);
        connect(a, &QAction::triggered, this, [this, i] { pageActionTriggered(PageAt(i)); });
    }
    ActionToolBar1->addSeparator();
    ActCalc = new QAction(QStringLiteral("電卓(&C)"), this);
    ActCalc->setObjectName(QStringLiteral("ActCalc"));
    ActCalc->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
    connect(ActCalc, &QAction::triggered, this, &TMainForm::ShowCalculator);
    // Alt+O opens the notepad, as the action's caption says; the diary keeps Alt+D.
    ActiMemo = new QAction(QStringLiteral("覚書(&O)"), this);
    ActiMemo->setObjectName(QStringLiteral("ActiMemo"));
    ActiMemo->setShortcut(QKeySequence(Qt::ALT | Qt::Key_O));
    connect(ActiMemo, &QAction::triggered, this, &TMainForm::ShowNotepad);
    HelpContents1 = new QAction(QStringLiteral("ヘルプ(&H)"), this);
    HelpContents1->setObjectName(QStringLiteral("HelpContents1"));
    HelpContents1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_H));
    connect(HelpContents1, &QAction::triggered, this, [this] { ShowContextHelp(nullptr); });
    ActionToolBar1->addAction(ActCalc);
    ActionToolBar1->addAction(ActiMemo);
    ActionToolBar1->addAction(HelpContents1);
    // The Alt keys belong to the tool bar's actions: they work only while the
    // tool bar is shown, not in the page-tab view.
}

void TMainForm::makeTabImages()
{
    auto make = [](const QColor &colour) {
        QList<QIcon> list;
        for (int i = 0; i <= 4; ++i)
            list.append(drawTabImage(colour, i));
        return list;
    };
    ImageListSpring = make(QColor(255, 170, 200));
    ImageListSummer = make(QColor(90, 200, 90));
    ImageListApple = make(QColor(230, 80, 60));
    ImageListSnow = make(QColor(150, 200, 255));
}

void TMainForm::makePageContext(const TBook &book)
{
    m_context.book = book;
    m_context.owner = this;
    m_context.look.palette = TPagePalette::forDepth(screen() ? screen()->depth() : 32);
    // Read each time a page asks, so that a font chosen in the settings reaches
    // the pages that apply it again when they are shown.
    m_context.look.commonFont = [this](QFont &font, QColor &colour) {
        font = this->font();
        colour = palette().color(QPalette::Text);
        if (m_context.book.reg)
            LoadFontFromRegistry(m_context.book.reg, QStringLiteral("MainForm"), font, colour);
    };
    // Parented to no one: the pages share it and the last copy deletes it.
    m_context.navigator = std::make_shared<TPageNavigator>();
    TPageNavigator *nav = m_context.navigator.get();
    connect(nav, &TPageNavigator::journalLineWanted, this,
            [this](int dataNo, bool *shown) { *shown = JumpToDataNo(dataNo); });
    connect(nav, &TPageNavigator::pageAsked, this, [this](TPageNo pageNo, bool *exists) { *exists = HasPageFrame(pageNo); });
    connect(nav, &TPageNavigator::itemHintWanted, this, &TMainForm::ShowItemHint);
    connect(nav, &TPageNavigator::seasonWanted, this, &TMainForm::SetSeasonImages);
    connect(nav, &TPageNavigator::budgetPaceChanged, this, &TMainForm::SetTabImagesByRate);
    connect(nav, &TPageNavigator::calculatorBindWanted, this, [this](DataSet *dataSet, const QString &fieldName) {
        TFormCalclater::Bind(m_calculator, dataSet, fieldName);
    });
    connect(nav, &TPageNavigator::allButtonsShownChanged, this, [reg = m_context.book.reg](bool shown) {
        if (reg)
            reg->WriteBoolAndUpdate(QStringLiteral("MainForm"), QStringLiteral("AllBtnShow"), shown);
    });
    connect(this, &TMainForm::pageShown, nav, &TPageNavigator::pageShown);

    connect(nav, &TPageNavigator::windowLookAsked, this, [this](TWindowLook *look, bool *known) {
        *look = {m_viewStyle, m_showTabImages};
        *known = true;
    });
    connect(nav, &TPageNavigator::notepadCloseWanted, this, [this] {
        if (m_notepad)
            m_notepad->close();
    });
    connect(nav, &TPageNavigator::pageArrangementWanted, this, &TMainForm::OrderPageTabs);
    // At once, without the close work: the rescue layout's way out.
    connect(nav, &TPageNavigator::programEndWanted, this, [] { QCoreApplication::exit(0); });
}

void TMainForm::installSessionHooks()
{
    TDatMod *const dm = m_session;
    if (!dm)
        return;
    connect(dm, &TDatMod::captionText, this, &TMainForm::SetBookCaption);
    // Runs at every opening of a book, from the start-up, the management page or
    // the rescue layout alike: the decimals of one book must never carry over
    // to the next, or amounts typed into it would be rounded to the wrong unit.
    connect(dm, &TDatMod::bookShown, this, [this, dm] {
        if (TMyMemIniFile *bookIni = BookIniOf(m_context.book))
            Formats().currencyDecimals = qBound(
                0, bookIni->ReadOrWriteInteger(QStringLiteral("State"), QStringLiteral("CurrencyDecimals"), 0), 4);
        SetTitleCaption();
        OrderPageTabs();
        // The budget marks on the tabs were the book before's: the opened
        // book shows none until its expense page has figured its own pace.
        SetTabImagesByRate(0);
        // A book opened from the rescue layout: the pages come back once the
        // opening has finished (caches and holidays are read after this hook).
        if (m_rescue && m_firstShown)
            QTimer::singleShot(0, this, [this, dm] {
                if (m_rescue && bookIsOpen(dm))
                    ShowBookPages();
            });
        // A book opened again under a shown page (a conversion, the data
        // operations' reopen) would leave the page showing what it read of
        // the book before: it reads the book again once the opening is done.
        // Only a page shown before the opening: at the start-up no page is
        // shown yet, and the first page reads the book when it is made.
        else if (m_firstShown && m_currentFrame)
            QTimer::singleShot(0, this, [this, dm, shown = QPointer<QWidget>(m_currentFrame)] {
                if (!m_rescue && bookIsOpen(dm) && shown && shown == m_currentFrame)
                    if (IFrameInterface *f = frameInterface(m_currentFrame))
                        f->RefreshPage();
            });
        // A book opened again (mended) after its first page could not be
        // made: the pages come as after any opening (unless the damage that
        // stopped it is still to be taken up).
        else if (m_firstShown && m_pagesAwaitMend)
            QTimer::singleShot(0, this, [this, dm] {
                if (m_pagesAwaitMend && !m_rescue && bookIsOpen(dm) && !m_currentFrame && !dm->crashCheck().saysDamageMet()) {
                    m_pagesAwaitMend = false;
                    ShowBookPages();
                }
            });
        // What was pressed while the book was away, once the page shown
        // before has read the book again (queued after that), and once no
        // bar is up any more.
        m_bookAway = false;
        m_heldClicks->release();
    });
    // A book refused says why nothing more is done on it: what was pressed
    // meanwhile goes with it.
    connect(dm, &TDatMod::bookLost, this, [this] {
        m_bookAway = false;
        m_heldClicks->take();
        m_pendingHeld = {};
        m_heldClicks->release();
        ShowRescueLayout();
    });
    // Under the check's bar the input is held as while the book is away: a
    // click on the window is carried out once the wait is over, or goes
    // with the book to its mend when the check found it damaged.
    connect(&dm->bookData().events(), &TBookEvents::checkWaitBegins, this, [this] { m_heldClicks->hold(); });
    connect(&dm->bookData().events(), &TBookEvents::checkWaitEnded, this, [this](bool bookGoes) {
        if (!bookGoes && !m_bookAway)
            m_heldClicks->release();
    });
    // Without a book no budget is watched: the marks of the book closed (a
    // log-out leaves the tabs up) go with it. A book closed while the window
    // waits for its check ends the window's own hold: what was pressed is
    // carried out on the book opened next, or said as not taken once the
    // program waits for the user without a book (a log-out) or as the
    // window closes.
    connect(&dm->bookData().events(), &TBookEvents::closed, this, [this] {
        SetTabImagesByRate(0);
        if (m_bookAway || !m_heldClicks->holdingOwn())
            return;
        const THeldClicks::Held held = m_heldClicks->take();
        m_heldClicks->release();
        carryOutHeldInput(held.page, held.refused);
    });
    // A cell still being typed into goes into its line (an editor commits
    // when it loses the focus) before a damaged book is let go, so that the
    // line is kept with the rest.
    connect(dm, &TDatMod::bookAboutToGo, this, [this] {
        // Until it is back, nothing pressed reaches the pages.
        m_bookAway = true;
        m_heldClicks->hold();
        if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
            focus->clearFocus();
    });
}

void TMainForm::carryOutHeldInput(int page, bool refused)
{
    if (page < 0 && !refused)
        return;
    // The later tab clicked wins; what is already waiting to be carried out
    // goes with it.
    if (page >= 0)
        m_pendingHeld.page = page;
    m_pendingHeld.refused = m_pendingHeld.refused || refused;
    if (m_pendingHeldQueued)
        return;
    m_pendingHeldQueued = true;
    // After what the event loop already has to do for the book (a page
    // reading it again), and not under a box a page put up meanwhile: the
    // page would change under it.
    QTimer::singleShot(0, this, &TMainForm::carryOutPendingHeldInput);
}

void TMainForm::carryOutPendingHeldInput()
{
    m_pendingHeldQueued = false;
    if (!m_pendingHeld.any())
        return;
    // Held again (another wait or bar, the book let go for its mend): it
    // goes with what is held now.
    if (m_heldClicks->holding()) {
        m_heldClicks->holdAgain(m_pendingHeld);
        m_pendingHeld = {};
        return;
    }
    // No book to show a page of: the work may still open it again (a
    // password change does, after its bars); once the program waits for the
    // user and there is still none, not taken, and said.
    if (m_rescue || !bookIsOpen(m_session)) {
        if (!m_pendingHeldAtIdle)
            m_pendingHeldAtIdle = connect(IdleHook::instance(), &IdleHook::idle, this, [this] {
                disconnect(std::exchange(m_pendingHeldAtIdle, {}));
                if (m_rescue || !bookIsOpen(m_session))
                    sayPendingHeldInput();
                else
                    carryOutPendingHeldInput();
            });
        return;
    }
    if (QApplication::activeModalWidget()) {
        m_pendingHeldQueued = true;
        QTimer::singleShot(50, this, &TMainForm::carryOutPendingHeldInput);
        return;
    }
    // Presses refused under the bar of a wait that ended before the check's
    // verdict are said once the verdict is settled: one of damage takes the
    // book away to its mend, and they go with it, said after the mend's
    // message as when the wait itself met the verdict. The tab clicked is
    // shown now.
    if (m_pendingHeld.refused && m_session && m_session->crashCheck().unsettled()) {
        if (const int page = std::exchange(m_pendingHeld.page, -1); page >= 0)
            SelectPage(PageAt(page));
        m_pendingHeldQueued = true;
        QTimer::singleShot(50, this, &TMainForm::carryOutPendingHeldInput);
        return;
    }
    const THeldClicks::Held held = std::exchange(m_pendingHeld, {});
    if (held.page >= 0)
        SelectPage(PageAt(held.page));
    if (held.refused)
        MessageDlg(THeldClicks::RefusedText, MsgDlgType::Information, mbOK);
}

void TMainForm::sayPendingHeldInput()
{
    if (std::exchange(m_pendingHeld, {}).any())
        MessageDlg(THeldClicks::RefusedText, MsgDlgType::Information, mbOK);
}

// ---- caption, tabs, images ------------------------------------------------------

void TMainForm::SetBookCaption(const QString &text)
{
    setWindowTitle(m_captionBase + QStringLiteral("  [") + text + QLatin1Char(']'));
}

void TMainForm::SetTitleCaption()
{
    m_captionBase = CaptionBase;
    SetBookCaption(bookIsOpen(m_session) ? m_session->bookName() : OfflineText);
}

void TMainForm::OrderPageTabs()
{
    for (int i = 0; i < PageCount; ++i) {
        const bool visible = PageAt(i) != TPageNo::Kouza || m_context.book.values->KouzaUseFlag;
        MainPageControl->setTabVisible(i, visible);
        PageActions[i]->setVisible(visible);
    }
    // The calculator and notepad windows come from their own units; until one
    // is installed its button and menu entry would do nothing, so they are hidden.
    FrBtnCalclatar->setVisible(static_cast<bool>(m_parts.makeCalculator));
    ActCalc->setVisible(static_cast<bool>(m_parts.makeCalculator));
    FrBtnMemo->setVisible(static_cast<bool>(m_parts.makeNotepad));
    ActiMemo->setVisible(static_cast<bool>(m_parts.makeNotepad));
    applyTabImages();
    layoutTopMenu();
}

int TMainForm::tabPosition(TPageNo pageNo) const
{
    const int tab = PageIndex(pageNo);
    if (!IsPageIndex(tab) || !MainPageControl->isTabVisible(tab))
        return -1;
    int pos = 0;
    for (int i = 0; i < tab; ++i)
        if (MainPageControl->isTabVisible(i))
            ++pos;
    return pos;
}

int TMainForm::tabImageIndex(TPageNo pageNo) const
{
    if (!m_showTabImages || !IsPageIndex(PageIndex(pageNo)))
        return -1;
    const int pos = tabPosition(pageNo);
    if (pos < 0)
        return -1;
    if (PageIndex(pageNo) == MainPageControl->currentIndex() && m_shownTab >= 0)
        return 4;
    return m_rateImages[pos % 2];
}

void TMainForm::applyTabImages()
{
    if (!m_showTabImages || !m_seasonImages)
        return;
    // Every cell of a journal page asks again; a tab whose picture is the
    // same keeps it, since setting one repaints the whole tab strip and page.
    for (int i = 0; i < PageCount; ++i) {
        const int index = tabImageIndex(PageAt(i));
        const QIcon icon = index >= 0 ? m_seasonImages->at(index) : QIcon();
        if (MainPageControl->tabIcon(i).cacheKey() != icon.cacheKey())
            MainPageControl->setTabIcon(i, icon);
    }
}

void TMainForm::SetSeasonImages(const QDate &date)
{
    if (!m_showTabImages)
        return;
    switch (date.month()) {
    case 12: case 1: case 2: m_seasonImages = &ImageListSnow; break;
    case 3: case 4: case 5: m_seasonImages = &ImageListSpring; break;
    case 6: case 7: case 8: m_seasonImages = &ImageListSummer; break;
    default: m_seasonImages = &ImageListApple; break;
    }
    applyTabImages();
}

void TMainForm::SetTabImagesByRate(double percentage)
{
    if (!m_showTabImages)
        return;
    m_rateImages[0] = TabImageForRate(percentage, false);
    m_rateImages[1] = TabImageForRate(percentage, true);
    applyTabImages();
}

// ---- pages ---------------------------------------------------------------------

QWidget *TMainForm::frameOf(TPageNo pageNo) const
{
    const int index = PageIndex(pageNo);
    return IsPageIndex(index) ? m_frames[index] : nullptr;
}

bool TMainForm::CanLeavePage()
{
    if (!m_context.book.isOpen())
        return false;
    IFrameInterface *frame = frameInterface(m_currentFrame);
    if (!frame)
        return false;
    bool allowed = false;
    try {
        allowed = frame->LeavePage();
    } catch (const EAbort &) {
        allowed = false;    // the page has told the user why
    } catch (const std::exception &e) {
        // A failed commit keeps the page, with its change log, as a refusal does.
        ShowExceptionBox(QString::fromUtf8(e.what()));
        allowed = false;
    }
    if (allowed && m_calculator && m_parts.unbindCalculator)
        m_parts.unbindCalculator(m_calculator);
    return allowed;
}

void TMainForm::tabChanged(int index)
{
    if (m_switching || m_rescue || !m_firstShown || index == m_shownTab || index < 0)
        return;
    if (!CanLeavePage()) {
        QSignalBlocker block(MainPageControl);
        MainPageControl->setCurrentIndex(m_shownTab);
        return;
    }
    m_shownTab = index;
    applyTabImages();
    ShowPage(PageAt(index));
}

void TMainForm::pageActionTriggered(TPageNo pageNo)
{
    if (PageIndex(pageNo) == m_currentPage) {
        PageActions[PageIndex(pageNo)]->setChecked(true);
        return;
    }
    if (!CanLeavePage()) {
        if (IsPageIndex(m_currentPage))
            PageActions[m_currentPage]->setChecked(true);
        return;
    }
    ShowPage(pageNo);
}

bool TMainForm::SelectPage(TPageNo pageNo)
{
    const int index = PageIndex(pageNo);
    if (!IsPageIndex(index) || m_rescue)
        return false;
    if (index == m_currentPage)
        return true;
    if (m_viewStyle == TViewStyle::Tabs) {
        if (!MainPageControl->isTabVisible(index))
            return false;
        MainPageControl->setCurrentIndex(index);
    } else {
        if (!PageActions[index]->isVisible())
            return false;
        pageActionTriggered(pageNo);
    }
    return m_currentPage == index;
}

void TMainForm::ShowPage(TPageNo pageNo)
{
    const int index = PageIndex(pageNo);
    if (!IsPageIndex(index))
        return;
    m_pendingFree = true;
    m_context.book.flush();
    // The page shown reads the categories as the book holds them now, also
    // after the SQL page or another program changed them.
    FollowCategoryChanges(m_context.book);
    QWidget *parent = m_toolBarHost;
    if (m_viewStyle == TViewStyle::Tabs) {
        if (MainPageControl->currentIndex() != index) {
            QSignalBlocker block(MainPageControl);
            MainPageControl->setCurrentIndex(index);
        }
        m_shownTab = index;
        applyTabImages();
        parent = TabSheets[index];
    }
    ShowFrame(pageNo, parent);
    if (m_viewStyle == TViewStyle::Menu)
        PageActions[index]->setChecked(true);
    emit pageShown(pageNo);
}

void TMainForm::ShowFrame(TPageNo pageNo, QWidget *parent)
{
    const int index = PageIndex(pageNo);
    QWidget *frame = m_frames[index];
    if (frame) {
        if (m_freeable.removeOne(frame))
            m_freeable.append(frame);
        if (parent == m_toolBarHost)
            m_toolBarHost->setCurrentWidget(frame);
        frame->show();
        frame->raise();
        m_currentFrame = frame;
        m_currentPage = index;
        if (IFrameInterface *f = frameInterface(frame))
            f->RefreshPage();
        return;
    }

    WaitCursor wait;
    const auto registered = m_parts.pages.constFind(pageNo);
    QString className;
    if (HasPageFrame(pageNo)) {
        frame = registered->factory(m_context, parent);
        className = registered->className;
    } else {
        frame = new TFramePlaceholder(pageNo, PageCaption(pageNo), parent);
        className = QStringLiteral("TFramePlaceholder");
    }
    IFrameInterface *iface = frameInterface(frame);
    if (!iface) {
        delete frame;
        throw Exception(QStringLiteral("Page %1 frame does not implement IFrameInterface").arg(index));
    }
    ClearParentBackground(frame);
    frame->hide();
    frame->setObjectName(className + QLatin1Char('A'));
    if (parent == m_toolBarHost)
        m_toolBarHost->addWidget(frame);
    else
        parent->layout()->addWidget(frame);
    m_frames[index] = frame;
    // A frame that goes away takes its place with it: the next showing makes it anew.
    connect(frame, &QObject::destroyed, this, [this, index, frame] {
        if (m_frames[index] == frame)
            m_frames[index] = nullptr;
        m_created.removeAll(frame);
        m_freeable.removeAll(frame);
    });
    try {
        iface->InitPage();
    } catch (...) {
        // A page that could not open (a damaged or busy book) goes entirely:
        // left in place, its destroyed handler would outlive this window's
        // lists, and the next showing would find a half-made page.
        disconnect(frame, nullptr, this, nullptr);
        if (m_frames[index] == frame)
            m_frames[index] = nullptr;
        delete frame;
        throw;
    }
    if (parent == m_toolBarHost)
        m_toolBarHost->setCurrentWidget(frame);
    frame->show();
    frame->raise();
    m_created.append(frame);
    switch (iface->ReleaseOrder()) {
    case TReleaseOrder::Head: m_freeable.prepend(frame); break;
    case TReleaseOrder::Tail: m_freeable.append(frame); break;
    case TReleaseOrder::Never: break;
    }
    m_currentFrame = frame;
    m_currentPage = index;
}

void TMainForm::IdleWork()
{
    if (!m_pendingFree)
        return;
    // Frames are kept alive (memory is no concern here); the ones not on show
    // are hidden so that they stop painting and taking idle work.
    for (QWidget *frame : std::as_const(m_created)) {
        bool shown;
        if (m_viewStyle == TViewStyle::Tabs)
            shown = frame->parentWidget() == MainPageControl->currentWidget();
        else
            shown = frame == m_currentFrame;
        if (!shown)
            frame->hide();
    }
    m_pendingFree = false;
}

bool TMainForm::JumpToDataNo(int dataNo)
{
    if (!m_session || !m_context.book.data->MasterTbl || !m_context.book.data->MasterTbl->isActive())
        return false;
    Table *master = m_context.book.data->MasterTbl;
    if (!master->locate(QStringLiteral("DATANO"), dataNo))
        return false;
    const QDate recDate = master->fieldByName(QStringLiteral("RECDATE"))->asDate();
    const TFrameKind origin = frameKindOf(master->fieldByName(QStringLiteral("ORIGIN"))->asInteger());
    const int kariCode = master->fieldByName(QStringLiteral("KARICODE"))->asInteger();
    const int kasiCode = master->fieldByName(QStringLiteral("KASICODE"))->asInteger();
    const TInputMode style = inputModeOf(master->fieldByName(QStringLiteral("STYLE"))->asInteger());
    const int receiptNo = master->fieldByName(QStringLiteral("RECEIPTNO"))->asInteger();
    const int lookupNo = master->fieldByName(QStringLiteral("LOOKUPNO"))->asInteger();
    if (!CanLeavePage())
        return false;
    TPageNo page;
    int code;
    switch (origin) {
    case TFrameKind::Income: page = TPageNo::Iri; code = kasiCode; break;
    case TFrameKind::Expense: page = TPageNo::Deru; code = kariCode; break;
    case TFrameKind::Transfer: page = TPageNo::Kouza; code = GetHimokuBu1(*m_context.book.caches, kariCode) == TClassGroup::Asset ? kariCode : kasiCode; break;
    default: return false;
    }
    // Leaving was granted above; the page is shown without asking again.
    ShowPage(page);
    if (auto *target = dynamic_cast<IJournalEntryTarget *>(m_currentFrame.data()))
        target->ShowJournalEntry({dataNo, code, true, style, origin, lookupNo, receiptNo, recDate});
    return m_currentPage == PageIndex(page);
}

// ---- first showing, rescue layout ---------------------------------------------

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_firstShown)
        FormShow();
}

void TMainForm::FormShow()
{
    TDatMod *const dm = m_session;
    if (m_firstShown)
        return;
    m_firstShown = true;
    // Also when a step of the showing fails: the settings must not stay
    // held for the whole run.
    const auto finished = qScopeGuard([this] {
        try {
            finishStartWrites();
        } catch (const std::exception &) {
        }
    });
    sayUnwritableSettings();
    TMyRegistryIniFile *reg = m_context.book.reg;
    if (reg && !reg->ReadOrWriteBool(QStringLiteral("MainForm"), QStringLiteral("v3FirstUseShow"), false)) {
        // A note that fails to show must not keep the book from opening.
        try {
            if (m_parts.showFirstUseNote)
                m_parts.showFirstUseNote(this);
        } catch (const EAbort &) {
        } catch (const std::exception &e) {
            ShowExceptionBox(QString::fromUtf8(e.what()));
        }
        reg->WriteBoolAndUpdate(QStringLiteral("MainForm"), QStringLiteral("v3FirstUseShow"), true);
    }
    SetTitleCaption();
    if (m_viewStyle == TViewStyle::Menu) {
        MainPageControl->hide();
        PnlTopMenu->hide();
        ActionToolBar1->show();
        m_toolBarHost->show();
    } else {
        ActionToolBar1->hide();
        m_toolBarHost->hide();
        MainPageControl->show();
        PnlTopMenu->show();
    }
    bool opened = false;
    bool cancelled = false;
    if (dm && m_parts.openBook) {
        cancelled = m_parts.openBook(*dm).cancelled;
        opened = bookIsOpen(dm) && !cancelled;
    }
    if (opened)
        showFirstBookPage();
    else
        // A start-up the user ended without a book (the first-book wizard or
        // the chooser cancelled) failed in nothing: the page says so and how
        // to make or choose a book.
        ShowRescueLayout(cancelled ? RescueReason::NoBook : RescueReason::Failure);
}

namespace {

const QString SettingsKeptText =
    QStringLiteral("変更した設定はこのプログラムを終了するまで覚えておき、書き込めるようになったときに保存します。");

// The books the user's settings list in memory but not on the disk: made or
// added while the settings could not be written, the next start would not
// find them, so the user is told where each one is.
QString unregisteredBooksText(TMyRegistryIniFile *reg)
{
    const MemIniFile onDisk(reg->fileName());
    QString text;
    for (const QString &name : BookNames(reg))
        if (!onDisk.valueExists(QStringLiteral("DataFolders"), name))
            text += QStringLiteral("\r\r家計簿「%1」はユーザー設定に登録されていないため、次の起動では開かれません。"
                                   "家計簿は次のフォルダにあります。\r%2")
                        .arg(name, BookFolder(reg, name));
    return text;
}

} // namespace

void TMainForm::sayUnwritableSettings()
{
    TMyRegistryIniFile *reg = m_context.book.reg;
    if (!reg || reg->failuresQuiet())
        return;
    const QString why = reg->writeRefusal();
    if (why.isEmpty())
        return;
    reg->keepFailuresQuiet();
    MessageDlg(QStringLiteral("ユーザー設定のフォルダに設定を書き込めません。\r") + QFileInfo(reg->fileName()).absolutePath()
                   + QStringLiteral("\r") + why + QStringLiteral("\r\r") + SettingsKeptText,
               MsgDlgType::Warning, mbOK);
}

void TMainForm::finishStartWrites()
{
    TDatMod *const dm = m_session;
    if (!m_startHoldsSettings || !dm)
        return;
    m_startHoldsSettings = false;
    const QString failed = dm->ReleaseSettingsWrites();
    if (!failed.isEmpty())
        MessageDlg(failed + QStringLiteral("\r\r") + SettingsKeptText, MsgDlgType::Warning, mbOK);
}

void TMainForm::finishCloseWrites()
{
    TDatMod *const dm = m_session;
    if (!dm)
        return;
    const QString failed = dm->ReleaseSettingsWrites();
    TMyRegistryIniFile *reg = m_context.book.reg;
    QString text = failed;
    // Told at the start already, and still not written as the program ends.
    if (text.isEmpty() && m_closing && reg && reg->failuresQuiet() && reg->unwritten())
        text = QStringLiteral("ユーザー設定のフォルダに書き込めません。\r") + QFileInfo(reg->fileName()).absolutePath()
            + QStringLiteral("\r") + reg->writeRefusal();
    if (!text.isEmpty())
        MessageDlg(text + QStringLiteral("\r\r変更した設定は保存されていません。") + (reg ? unregisteredBooksText(reg) : QString()),
                   MsgDlgType::Warning, mbOK);
}

void TMainForm::showFirstBookPage()
{
    try {
        ShowBookPages();
    } catch (const EDatabaseError &e) {
        // Damage the first page met is the session's to say, once; the book
        // it shows again mended gets its page then (the book-shown hook).
        if (!e.isDamage() || !m_session || !m_session->crashCheck().saysDamageMet())
            throw;
        m_pagesAwaitMend = true;
    }
}

void TMainForm::ShowBookPages()
{
    if (TMyMemIniFile *bookIni = BookIniOf(m_context.book))
        Formats().currencyDecimals =
            qBound(0, bookIni->ReadOrWriteInteger(QStringLiteral("State"), QStringLiteral("CurrencyDecimals"), 0), 4);
    if (!m_calculator && m_parts.makeCalculator)
        m_calculator = m_parts.makeCalculator(this);
    if (m_parts.offerDueReservations)
        m_parts.offerDueReservations(this);
    if (m_rescue) {
        m_rescue = false;
        // Hidden, not deleted: the book usually comes back from one of the
        // rescue page's own buttons, whose handler and button are still on
        // the stack, and any dialog it shows after would run the deletion.
        // The page is shown again should the book be lost once more.
        if (m_rescueFrame)
            m_rescueFrame->hide();
        m_currentFrame = nullptr;
    }
    if (m_viewStyle == TViewStyle::Menu) {
        ActionToolBar1->show();
        m_toolBarHost->show();
    } else {
        MainPageControl->show();
        PnlTopMenu->show();
    }
    SetTitleCaption();
    OrderPageTabs();
    ShowPage(TPageNo::Deru);
}

void TMainForm::ShowRescueLayout(RescueReason reason)
{
    m_rescue = true;
    MainPageControl->hide();
    ActionToolBar1->hide();
    m_toolBarHost->hide();
    if (!m_rescueFrame) {
        QWidget *frame = m_parts.rescueFrame ? m_parts.rescueFrame(m_context, m_central)
                                            : new TFramePlaceholder(TPageNo::Kanri, PageCaption(TPageNo::Kanri), m_central);
        frame->setObjectName(frame->metaObject()->className() + QStringLiteral("A"));
        m_central->layout()->addWidget(frame);
        if (IFrameInterface *f = frameInterface(frame))
            f->InitPage();
        m_rescueFrame = frame;
    }
    if (m_parts.showRescueReason)
        m_parts.showRescueReason(m_rescueFrame, reason);
    m_rescueFrame->show();
    m_currentFrame = m_rescueFrame;
    m_currentPage = -1;
    m_shownTab = -1;
    SetTitleCaption();
    PnlTopMenu->raise();
}

// ---- tool buttons, hint, help ---------------------------------------------------

void TMainForm::ShowCalculator()
{
    if (!m_calculator)
        return;
    m_calculator->show();
    m_calculator->raise();
}

void TMainForm::ShowNotepad()
{
    if (!bookIsOpen(m_session) || !m_parts.makeNotepad)
        return;
    if (!m_notepad)
        m_notepad = m_parts.makeNotepad(this);
    if (m_notepad) {
        m_notepad->show();
        m_notepad->raise();
    }
}

void TMainForm::ShowContextHelp(QWidget *widget)
{
    ShowHelp(std::max(0, HelpContextAt(widget)));
}

void TMainForm::setHelpMode(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // While the help button is down, the next click on the window asks for the
    // help of what was clicked instead of doing what the click would do.
    if (event->type() == QEvent::MouseButtonPress && FrBtnHelp && FrBtnHelp->down()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this && widget != FrBtnHelp) {
            FrBtnHelp->SetDown(false);
            ShowContextHelp(widget);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::ShowItemHint(QWidget *control, int x, int y, const QString &text)
{
    ST_Hinmei->setText(text);
    ST_Hinmei->adjustSize();
    const QPoint at = control ? control->mapTo(this, QPoint(x, y)) : QPoint(x, y);
    ST_Hinmei->move(at.x() - ST_Hinmei->width() / 3, at.y() - ST_Hinmei->height());
    ST_Hinmei->show();
    ST_Hinmei->raise();
    Timer.start(1500);
}

void TMainForm::TimerTimer()
{
    if (m_closing)
        return;
    ST_Hinmei->hide();
    emit hintTimerTick();
}

// ---- placement, resize ------------------------------------------------------------

void TMainForm::LoadPlacement()
{
    const QString s = QStringLiteral("MainForm");
    TMyRegistryIniFile *reg = m_context.book.reg;
    const int top = reg->ReadOrWriteInteger(s, QStringLiteral("Top"), 100);
    const int left = reg->ReadOrWriteInteger(s, QStringLiteral("Left"), 150);
    const int width = reg->ReadOrWriteInteger(s, QStringLiteral("Width"), 800);
    const int height = reg->ReadOrWriteInteger(s, QStringLiteral("Height"), 560);
    const bool maximized = reg->ReadOrWriteBool(s, QStringLiteral("Maximized"), false);
    move(left, top);
    resize(width, height);
    m_normalPlacement = QRect(left, top, width, height);
    if (maximized)
        setWindowState(Qt::WindowMaximized);
}

void TMainForm::rememberPlacement()
{
    if (m_loadingPlacement || (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    m_normalPlacement = QRect(pos(), size());
}

void TMainForm::SavePlacement()
{
    TMyRegistryIniFile *reg = m_context.book.reg;
    if (!reg)
        return;
    const bool maximized = windowState() & Qt::WindowMaximized;
    const QRect r = (maximized || (windowState() & Qt::WindowMinimized)) ? m_normalPlacement : QRect(pos(), size());
    const QString s = QStringLiteral("MainForm");
    reg->WriteIntegerAndUpdate(s, QStringLiteral("Top"), r.top());
    reg->WriteIntegerAndUpdate(s, QStringLiteral("Left"), r.left());
    reg->WriteIntegerAndUpdate(s, QStringLiteral("Width"), r.width());
    reg->WriteIntegerAndUpdate(s, QStringLiteral("Height"), r.height());
    reg->WriteBoolAndUpdate(s, QStringLiteral("Maximized"), maximized);
}

void TMainForm::applyMargin()
{
    m_margin = PageMargin(screen() ? screen()->geometry().width() : 800);
    if (m_viewStyle == TViewStyle::Tabs)
        m_central->layout()->setContentsMargins(m_margin, m_margin, m_margin, m_margin);
}

void TMainForm::layoutTopMenu()
{
    PnlTopMenu->adjustSize();
    const int width = FrBtnCalclatar->width() + FrBtnMemo->width() + FrBtnHelp->width();
    PnlTopMenu->setFixedSize(width, FrBtnCalclatar->height());
    PnlTopMenu->move(m_central->width() - width - m_margin, m_margin);
    PnlTopMenu->raise();
    // The buttons float over the tab row's right end: keep that much of the row
    // free, so that on a narrow window the tabs scroll instead of sliding under
    // the buttons.
    // The tab widget sizes its corner by the corner's size hint, which a spacer
    // in a layout gives.
    QWidget *room = MainPageControl->cornerWidget(Qt::TopRightCorner);
    if (!room) {
        room = new QWidget(MainPageControl);
        room->setObjectName(QStringLiteral("TopMenuRoom"));
        auto *roomLayout = new QHBoxLayout(room);
        roomLayout->setContentsMargins(0, 0, 0, 0);
        roomLayout->addSpacerItem(new QSpacerItem(width, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));
        MainPageControl->setCornerWidget(room, Qt::TopRightCorner);
        MainPageControl->setUsesScrollButtons(true);
        room->show();
    }
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    rememberPlacement();
    applyMargin();
    layoutTopMenu();
}

void TMainForm::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    rememberPlacement();
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        layoutTopMenu();
}

// ---- shut-down -------------------------------------------------------------------

int TMainForm::UnsavedJournalLines() const
{
    TDatMod *const dm = m_session;
    // The journal pages keep the lines typed and not yet saved in the
    // journal data set's change log: new, changed and deleted lines.
    ClientDataSet *lines = dm ? dm->bookData().MeisaiClt : nullptr;
    if (!lines || !lines->isActive() || lines->changeCount() == 0)
        return 0;
    ClientDataSet pending;
    pending.cloneCursor(*lines);
    pending.setStatusFilter({UpdateStatus::Modified, UpdateStatus::Inserted, UpdateStatus::Deleted});
    return pending.recordCount();
}

QString TMainForm::ForceCloseQuestion(int unsavedLines)
{
    if (unsavedLines <= 0)
        return ForceCloseText;
    return QStringLiteral("保存されていない %1 行は失われます。\r").arg(unsavedLines) + ForceCloseText;
}

bool TMainForm::FormCloseQuery()
{
    TDatMod *const dm = m_session;
    bool refused = false;
    if (auto *commit = dynamic_cast<IFrameCloseCommit *>(m_currentFrame.data())) {
        // An error in the commit is a refusal: the change log is still there,
        // and closing without asking would throw it away.
        try {
            refused = !commit->CommitForClose();
        } catch (...) {
            refused = true;
        }
    }
    if (refused && MessageDlg(ForceCloseQuestion(UnsavedJournalLines()), MsgDlgType::Information, mbYesNo) != mrYes)
        return false;

    // From here the window must be able to close whatever fails: each step's
    // error is dropped so that the next step (above all the book's close) runs.
    try {
        SavePlacement();
    } catch (const std::exception &) {
    }
    if (dm && dm->bookData().DataOpen) {
        if (m_notepad)
            m_notepad->close();
        try {
            dm->CloseAndBackUp(true);
        } catch (const EAbort &) {
            // Said already.
        } catch (const std::exception &e) {
            // The program ends all the same; the user hears that the book
            // did not close cleanly and what its next opening does about it.
            MessageDlg(QStringLiteral("家計簿を正しく閉じられませんでした。次に開くときに家計簿を点検します。\r")
                           + QString::fromUtf8(e.what()),
                       MsgDlgType::Error, mbOK);
        }
    }
    Timer.stop();
    return true;
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // The places and choices the close records reach each settings file in
    // one write at its end.
    if (m_session)
        m_session->HoldSettingsWrites();
    const auto finished = qScopeGuard([this] {
        try {
            finishCloseWrites();
        } catch (const std::exception &) {
        }
    });
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // What was pressed under the bars of the close is not carried out: the
    // window goes.
    sayPendingHeldInput();
    m_closing = true;
    if (TFormFukuHinmei *sub = ExistingFormFukuHinmei(this))
        sub->SavePlacement();
    if (m_calculator)
        m_calculator->close();
    event->accept();
}

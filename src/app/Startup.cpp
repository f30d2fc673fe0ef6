#include "app/Startup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/MainForm.h"
#include "app/ProgramWindows.h"
#include "dialogs/FormCalender.h"
#include "session/DatMod.h"
#include "engine/DatModSql.h"
#include "engine/FormatSettings.h"
#include "engine/MeisaiSave.h"
#include "engine/Vocabulary.h"
#include "engine/BookData.h"
#include "session/BookFolders.h"
#include "shelf/BookStartup.h"
#include "platform/db/Abort.h"
#include "platform/db/Database.h"
#include "platform/prompt/Messages.h"
#include "platform/system/FileModes.h"
#include "platform/system/SingleInstance.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GuiThreadFills.h"

QString Startup::mutexName()
{
    return QStringLiteral("PomuNurokun2_EX_Mutex");
}

QString Startup::applicationTitle()
{
    return QStringLiteral("ぽむぬろ君v3");
}

QString Startup::desktopFileName()
{
    return QStringLiteral("jp.kirafu.pomuzenit");
}

QIcon Startup::programIcon()
{
    // The small sizes are drawn apart from the large ones (a plain cover and a
    // heavy yen sign) so that the mark still reads in a title bar or a panel.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/pomuzenit-%1.png").arg(size), QSize(size, size));
    return icon;
}

Startup::Startup(QObject *parent)
    : QObject(parent)
{
}

Startup::~Startup()
{
    if (auto *application = qobject_cast<Application *>(QCoreApplication::instance()))
        application->setSaidElsewhere(nullptr);
    m_mainForm.reset();
    m_datModSql.reset();
    m_datMod.reset();
}

bool Startup::claimInstance()
{
    m_instance = std::make_unique<SingleInstance>(mutexName());
    m_exitCode = 0;
    if (!m_instance->acquire()) {
        // A copy that was asked to come to the front ends quietly; any other
        // refusal is said, so a start never vanishes without a word.
        const SingleInstance::Outcome outcome = m_instance->outcome();
        QString text;
        if (outcome == SingleInstance::Outcome::Unreachable)
            text = applicationTitle()
                + QStringLiteral(" はすでに起動していますが、呼び出せませんでした。\r"
                                 "起動中のウィンドウを確かめるか、終了してからもう一度起動してください。");
        else if (outcome == SingleInstance::Outcome::NoLock && m_instance->lockPath().isEmpty())
            text = QStringLiteral("起動を確かめるためのファイルを作れないため、起動できません。\r")
                + m_instance->problem();
        else if (outcome == SingleInstance::Outcome::NoLock)
            text = QStringLiteral("起動を確かめるためのファイルを作れないため、起動できません。\r")
                + m_instance->lockPath() + QStringLiteral("\r(") + m_instance->problem() + QLatin1Char(')');
        m_instance.reset();
        if (!text.isEmpty()) {
            m_exitCode = 1;
            SetMessageCaption(applicationTitle());
            MessageDlg(text, MsgDlgType::Error, mbOK);
        }
        return false;
    }
    connect(m_instance.get(), &SingleInstance::activationRequested, this, &Startup::raiseMainWindow);
    return true;
}

void Startup::prepareApplication()
{
    // Fixed for the whole run: nothing below follows the desktop's regional settings.
    FixProgramFormats();
    QCoreApplication::setOrganizationName(QStringLiteral("Kirafu"));
    QCoreApplication::setApplicationName(QStringLiteral("PomuZenit"));
    // Every window and dialog takes the program's mark, and the desktop ties
    // the running windows to the installed desktop entry of that name (the
    // window class, PomuZenit, is the entry's StartupWMClass).
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(desktopFileName());
    // Message boxes carry the program's name; windows carry their own titles
    // (an application display name would be appended to each of them).
    SetMessageCaption(applicationTitle());
    UsePrivateFileModes();
    installQtTranslation();
    // The windows' fills stay on their thread (GuiThreadFills.h).
    GuiThreadFills::Keep(true);
}

bool Startup::installQtTranslation()
{
    // Qt's own dialogs (files, colours, fonts, printing) speak Japanese like
    // the rest of the program, whatever the desktop's language.
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

void Startup::createModules()
{
    // Each fully made before the next: the session opens the per-user
    // store, the query module works on its database, and the main window reads
    // both when it is first shown.
    // The engine's questions and messages are the program's: its dialogs
    // (progress, holidays, a refused journal row), the data password in its
    // own masked dialog, a book of an older schema level brought up to date
    // when it is opened, the lines typed kept from a damaged book, and its
    // message windows. What a start opens is the start-up's own (the
    // first-book wizard, the chooser).
    m_windows = std::make_unique<TProgramWindows>();
    m_datMod = std::make_unique<TDatMod>(*m_windows);
    // A copy its single-instance guard missed is still refused a book this
    // user's other copy has open.
    m_datMod->setClaimsBookForUser(true);
    m_datModSql = std::make_unique<TDatModSql>(m_datMod->bookData());
    // The one book of the run, handed to every part from here on.
    m_book = m_datMod->Book();
    if (auto *application = qobject_cast<Application *>(QCoreApplication::instance()))
        application->setSaidElsewhere(this);
    m_mainForm = std::make_unique<TMainForm>(*m_datMod);
}

bool Startup::saidElsewhere(const std::exception &error) const
{
    // Damage a page meets is said by the session, once, as its check
    // would say it; the error that reached the event loop is not said again.
    const auto *engine = dynamic_cast<const EDatabaseError *>(&error);
    return engine && engine->isDamage() && m_datMod && m_datMod->crashCheck().saysDamageMet();
}

TMainForm *Startup::mainForm() const
{
    return m_mainForm.get();
}

void Startup::raiseMainWindow()
{
    // A copy still starting up has no window yet; the request is simply dropped.
    TMainForm *window = m_mainForm.get();
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    emit mainWindowRaised();
}

int Startup::run()
{
    int code = 0;
    if (m_mainForm) {
        m_mainForm->show();
        code = QApplication::exec();
    }
    if (m_instance)
        m_instance->release();
    return code;
}

int Startup::execute()
{
    // The questions of every part are shown in the program's own windows, from
    // the first one on (a refused start already says why).
    InstallMessageWindows();
    if (!claimInstance())
        return m_exitCode;
    prepareApplication();
    createModules();
    return run();
}

StartupBookSteps ProgramBookSteps(std::function<int()> importVer1)
{
    StartupBookSteps steps;
    steps.firstBook = [importVer1 = std::move(importVer1)](TBookOpener &books) {
        return StartFirstBook(books, importVer1);
    };
    steps.chooser = [](TBookOpener &books) { ChooseBookAtStartup(books); };
    return steps;
}

TStartupOpening OpenBookAtStart(TDatMod &session, const StartupBookSteps &steps)
{
    bool cancelled = false;
    try {
        const QStringList books = session.BeginStartup();
        if (books.size() == 1) {
            // The one listed book, whatever "Current" names: it may still name
            // a book that was taken off the list, which never comes back.
            return session.OpenAtStartup(books.first(), BookFolder(session.UserIni(), books.first()));
        }
        if (books.isEmpty()) {
            if (!steps.firstBook)
                return {};
            // Ended without a book, by the user or by a failure the steps
            // have said: the start failed in nothing.
            if (!steps.firstBook(session))
                return {false, true};
            if (session.folderReady())
                session.LoginAndOpen();
        } else {
            // The chooser opens the book chosen itself; closed without one
            // (or failing), it leaves none open.
            cancelled = true;
            if (steps.chooser)
                steps.chooser(session);
            cancelled = !(session.folderReady() && session.bookData().DataOpen);
        }
    } catch (const EAbort &) {
        return {false, cancelled};
    } catch (const std::exception &e) {
        ShowExceptionBox(ErrorText(e));
        return {false, cancelled};
    }
    session.bookData().DataChanged = false;
    return {true, cancelled};
}

#include <cstdio>

#include <unistd.h>

#include <QAbstractTableModel>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QThreadPool>
#include <QtTest>

#include "TestWindows.h"
#include "DialogQueue.h"
#include "FileReplacements.h"
#include "OpenWindows.h"
#include "TestEnv.h"
#include "app/MainForm.h"
#include "app/PageFrames.h"
#include "app/ProgramWindows.h"
#include "app/Startup.h"
#include "books/FormFirstUse.h"
#include "books/FrameDataKanri.h"
#include "books/PasswordDlg.h"
#include "controls/FrameBtn.h"
#include "dialogs/FormCalender.h"
#include "shelf/FormNewData.h"
#include "dialogs/ModalForm.h"
#include "session/BookFolders.h"
#include "engine/BookOpener.h"
#include "engine/BookSchema.h"
#include "session/DatMod.h"
#include "engine/DatModSql.h"
#include "engine/EngineWindows.h"
#include "engine/FormatSettings.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "pagekit/PageNo.h"
#include "platform/db/Database.h"
#include "platform/system/Folders.h"
#include "platform/system/SingleInstance.h"
#include "platform/ui/Application.h"

using namespace Qt::StringLiterals;

// Start-up: one running copy per user (a second start raises the first copy's
// window and ends), and the run-wide settings made before the main window.
//
// The two-process cases start this test program again in "--instance" mode,
// where it runs the program's own start-up and reports on stdout what happens.
class TestStartup : public QObject
{
    Q_OBJECT

    static QStringList instanceArgs(bool minimized)
    {
        QStringList args{QStringLiteral("--instance")};
        if (minimized)
            args << QStringLiteral("--minimized");
        return args;
    }
    static bool waitForLine(QProcess &p, const QByteArray &line, QByteArray &seen)
    {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (seen.contains(line))
                return true;
            if (p.state() == QProcess::NotRunning && !p.waitForReadyRead(0))
                return seen.contains(line);
            p.waitForReadyRead(200);
            seen += p.readAllStandardOutput();
        }
        return seen.contains(line);
    }
    // The user's cache folder setting, put back as it was when a test that
    // moves it ends.
    static auto cacheSettingKept()
    {
        const QByteArray before = qgetenv("XDG_CACHE_HOME");
        return qScopeGuard([before] {
            if (before.isEmpty())
                qunsetenv("XDG_CACHE_HOME");
            else
                qputenv("XDG_CACHE_HOME", before);
        });
    }
    static void startSelf(QProcess &p, const QStringList &args)
    {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), args);
    }

private slots:
    void secondStartRaisesFirstAndEnds()
    {
        TestEnv env;
        QProcess first;
        QByteArray firstOut;
        startSelf(first, instanceArgs(true));
        QVERIFY2(waitForLine(first, "ready minimized=1", firstOut), firstOut.constData());

        QProcess second;
        QByteArray secondOut;
        startSelf(second, instanceArgs(false));
        QVERIFY(second.waitForFinished(20000));
        secondOut = second.readAllStandardOutput();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(secondOut.contains("second copy"), secondOut.constData());
        QVERIFY2(!secondOut.contains("ready"), secondOut.constData()); // it made no window

        // The first copy came to the front, restored from minimised, and runs on.
        QVERIFY2(waitForLine(first, "raised minimized=0 visible=1", firstOut), firstOut.constData());
        QCOMPARE(first.state(), QProcess::Running);

        // A copy that died without letting go does not block the next start.
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        QProcess third;
        QByteArray thirdOut;
        startSelf(third, instanceArgs(false));
        QVERIFY2(waitForLine(third, "ready", thirdOut), thirdOut.constData());
        third.kill();
        third.waitForFinished(10000);
    }

    void realProgramStartsOnce()
    {
        const QString exe = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/pomuzenit"));
        if (!QFileInfo(exe).isExecutable())
            QSKIP("the pomuzenit executable is not built in this tree");
        TestEnv env;
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(exe, {});
        QVERIFY(first.waitForStarted(10000));
        // The first copy holds the lock once it listens; wait for its socket.
        SingleInstance probe(Startup::mutexName());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(probe.socketPath()), 20000);
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(exe, {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished(10000);
    }

    // A copy that holds the lock without answering, or a lock that cannot be
    // made: the start says why it ends, naming each folder it tried for the
    // lock and why it could not use it, and ends with a failure status.
    void refusedStartIsSaid_data()
    {
        QTest::addColumn<bool>("heldByAnother");
        QTest::addColumn<QString>("message");
        QTest::newRow("copy does not answer") << true << QStringLiteral("すでに起動していますが、呼び出せませんでした。");
        QTest::newRow("no folder for the lock") << false << QStringLiteral("起動を確かめるためのファイルを作れない");
    }
    void refusedStartIsSaid()
    {
        QFETCH(bool, heldByAnother);
        QFETCH(QString, message);
        TestEnv env;
        const auto restoreCache = cacheSettingKept();
        std::unique_ptr<QLockFile> held;
        if (heldByAnother) {
            const SingleInstance probe(Startup::mutexName());
            QVERIFY(probe.folder().startsWith(env.root()));
            held = std::make_unique<QLockFile>(probe.lockPath());
            QVERIFY(held->tryLock(0));
        } else {
            // No runtime folder, and a temporary location nothing can be made in.
            qunsetenv("XDG_RUNTIME_DIR");
            QVERIFY(TestEnv::writeFile(env.path("not-a-folder"), "x"));
            qputenv("TMPDIR", env.path("not-a-folder").toUtf8());
            // Nor the user's cache folder for the one in the home.
            qputenv("XDG_CACHE_HOME", env.path("not-a-folder").toUtf8());
        }

        DialogQueue dialogs;
        dialogs.answer(mrOk, message);
        Startup startup;
        QVERIFY(!startup.claimInstance());
        QCOMPARE(startup.exitCode(), 1);
        QVERIFY(dialogs.done());
        if (heldByAnother)
            return;
        const QString file = env.path("not-a-folder");
        const QString said = dialogs.shownTexts().value(0);
        for (const QString &line : {u"　XDG_RUNTIME_DIR：設定されていません。"_s,
                                    u"　%1/pomuzenit-%2：フォルダが見つかりません。"_s.arg(file).arg(::geteuid()),
                                    u"　%1/pomuzenit-%2：「%1」がフォルダではなくファイルです。"_s.arg(file).arg(
                                        ::geteuid())})
            QVERIFY2(said.split(u'\r').contains(line), qPrintable(said));
    }

    // The lock and the socket are the user's runtime folder's, never the
    // shared temporary folder's, and a copy started with another temporary
    // folder still finds the first.
    void instanceLivesInTheRuntimeFolder()
    {
        TestEnv env;
        SingleInstance first(Startup::mutexName());
        QVERIFY(first.acquire());
        QVERIFY(QFileInfo::exists(QDir(env.path("runtime")).filePath(first.serverName() + ".lock")));
        QVERIFY(QDir(env.path("tmp")).isEmpty());
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", env.path("other-tmp").toUtf8());
        SingleInstance later(Startup::mutexName());
        qputenv("TMPDIR", tmp);
        QVERIFY(!later.acquire());
        QCOMPARE(later.outcome(), SingleInstance::Outcome::Raised);
        QTRY_COMPARE(asked.count(), 1);
    }

    // Without a runtime folder, the temporary folder's name for this user
    // made first by another user: that folder is never used, every start
    // finds the same folder of the user's own (none left behind), and a
    // second copy hands its start over to the first.
    void folderOfAnotherUserIsNeverUsed()
    {
        TestEnv env;
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        qunsetenv("XDG_RUNTIME_DIR");
        const auto restoreCache = cacheSettingKept();
        qputenv("XDG_CACHE_HOME", env.path("home/.cache").toUtf8());
        const QString temp = Folders::systemTempFolder();
        const QString taken = temp + QStringLiteral("/pomuzenit-%1").arg(::geteuid());
        QVERIFY(QDir().mkpath(taken));
        QCOMPARE(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
        const QStringList tempBefore = QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        const QString work = Folders::tempWorkFolder();
        QVERIFY(!work.isEmpty());
        QVERIFY2(!work.startsWith(temp), qPrintable(work));
        QCOMPARE(Folders::runtimeFolder(), work);
        QCOMPARE(Folders::tempWorkFolder(), work);

        QProcess first;
        QByteArray firstOut;
        startSelf(first, instanceArgs(false));
        QVERIFY2(waitForLine(first, "ready", firstOut), firstOut.constData());
        for (int start = 0; start < 2; ++start) {
            QProcess later;
            startSelf(later, instanceArgs(false));
            QVERIFY(later.waitForFinished(20000));
            const QByteArray out = later.readAllStandardOutput();
            QVERIFY2(out.contains("second copy") && !out.contains("ready"), out.constData());
            QCOMPARE(later.exitCode(), 0);
        }
        QVERIFY2(waitForLine(first, "raised", firstOut), firstOut.constData());
        first.kill();
        first.waitForFinished(10000);
        QStringList tempAfter = QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // Qt's own stand-in for the missing runtime folder, one for the
        // user whatever the number of starts, is Qt's, not the program's.
        tempAfter.removeAll(QStringLiteral("runtime-root"));
        QVERIFY2(tempAfter == tempBefore, qPrintable(tempAfter.join(u' ')));
        QVERIFY(QDir(taken).isEmpty());
        QCOMPARE(QDir(QFileInfo(work).path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(work).fileName()});
    }

    // A second copy its single-instance guard missed (another runtime
    // folder) makes its modules as the start-up does: the book the first
    // copy has open is refused, said with the book's folder, and opens once
    // the first copy has let it go. A process sharing the book without the
    // start-up's claim (another user's) opens it beside the first as before.
    void secondCopyIsRefusedTheBookTheFirstHolds()
    {
        TestEnv env;
        Startup first;
        first.createModules();
        TDatMod *const dm = first.session();
        const QString folder = env.path(QStringLiteral("place/家計簿"));
        QVERIFY(QDir().mkpath(folder) && CreateBookFromTemplate(TEngineWindows::none(), folder));
        QString f = folder;
        {
            DialogQueue dialogs;
            QVERIFY(dm->OpenBook(QStringLiteral("家計簿"), f));
        }
        qputenv("XDG_RUNTIME_DIR", env.path("other-runtime").toUtf8());
        Startup second;
        QVERIFY(second.claimInstance());
        second.createModules();
        TDatMod *const later = second.session();
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, QStringLiteral("この家計簿は、すでに起動しているもう一つのこのプログラムが開いているため"
                                                "開けません。そちらのウィンドウをお使いください。\r")
                                     + folder);
            f = folder;
            QVERIFY(!later->OpenBook(QStringLiteral("家計簿"), f));
            QVERIFY(dialogs.done());
            QVERIFY(!later->bookData().DataOpen);
        }
        {
            TDatMod sharing(TestWindows::scripted());
            DialogQueue dialogs;
            f = folder;
            QVERIFY(sharing.OpenBook(QStringLiteral("家計簿"), f));
            sharing.CloseAndBackUp(false);
        }
        dm->CloseAndBackUp(false);
        DialogQueue dialogs;
        f = folder;
        QVERIFY(later->OpenBook(QStringLiteral("家計簿"), f));
        later->CloseAndBackUp(false);
    }

    void requestDuringStartUpIsDropped()
    {
        TestEnv env;
        Startup startup;
        QVERIFY(startup.claimInstance());
        QSignalSpy raised(&startup, &Startup::mainWindowRaised);
        // Another start before the main window exists: nothing to raise.
        {
            SingleInstance later(Startup::mutexName());
            QVERIFY(!later.acquire());
        }
        QTest::qWait(50);
        QCOMPARE(raised.count(), 0);

        startup.prepareApplication();
        startup.createModules();
        TMainForm *window = startup.mainForm();
        window->showMinimized();
        {
            SingleInstance later(Startup::mutexName());
            QVERIFY(!later.acquire());
        }
        QTRY_COMPARE(raised.count(), 1);
        QVERIFY(!window->isMinimized());
        QVERIFY(window->isVisible());
    }

    void runWideSettingsAndModules()
    {
        TestEnv env;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Startup startup;
        startup.prepareApplication();
        // The windows' fills stay on the window's thread (GuiThreadFills.h).
        QVERIFY(QThreadPool::globalInstance()->contains(QThread::currentThread()));
        QCOMPARE(Formats().shortDateFormat, QStringLiteral("yy/MM/dd"));
        QCOMPARE(Formats().twoDigitYearWindow, 50);
        QCOMPARE(Formats().currencyDecimals, 0);
        QVERIFY(Formats().currencyString.isEmpty());
        QCOMPARE(DateToStr(QDate(2026, 1, 2)), QStringLiteral("26/01/02"));
        // No display name: the platform would add it to every window's title.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("PomuZenit"));
        startup.createModules();
        // The session first (it opens the per-user store), the query module
        // on its book object, then the main window.
        const TBook &book = startup.book();
        QVERIFY(startup.session());
        QCOMPARE(book.data, &startup.session()->bookData());
        QVERIFY(book.reg);
        QCOMPARE(book.reg, startup.session()->UserIni());
        QCOMPARE(book.reg->fileName(), env.path(QStringLiteral("config/Kirafu/PomuZenit.ini")));
        QVERIFY(book.sql);
        QCOMPARE(&book.sql->database(), &book.data->MainDatabase);
        QCOMPARE(book.data->QueryModule(), book.sql);
        TMainForm *const window = startup.mainForm();
        QVERIFY(window);
        QCOMPARE(window->pageContext().book.data, book.data);
        // Of the pages, the book management alone is handed what opens and
        // closes books, the session; the context every page gets has none.
        const std::unique_ptr<QWidget> kanri(
            StandardPageClasses(*startup.session())[TPageNo::Kanri].factory(window->pageContext(), nullptr));
        QVERIFY(qobject_cast<TFrameDataKanri *>(kanri.get()));
        QCOMPARE(&qobject_cast<TFrameDataKanri *>(kanri.get())->BookOpener(), static_cast<TBookOpener *>(startup.session()));
        QCOMPARE(window->objectName(), QStringLiteral("TMainForm"));
        QVERIFY(window->windowTitle().contains(QStringLiteral("ぽむぬろ君v3")));
        // Every window carries the program's mark at the sizes a desktop asks for.
        const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
        for (const int size : {16, 24, 32, 48, 64, 128, 256})
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        QCOMPARE(window->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    }

    // The installed desktop entry names this program, its icon and its window
    // class; a desktop that finds no match shows the window apart from the
    // entry it was started from.
    void desktopEntryMatchesTheProgram()
    {
        TestEnv env;
        Startup startup;
        startup.prepareApplication();
        const QString id = QGuiApplication::desktopFileName();
        QCOMPARE(id, Startup::desktopFileName());
        QSettings entry(qEnvironmentVariable("POMU_SOURCE_DIR") + QStringLiteral("/resources/desktop/") + id
                            + QStringLiteral(".desktop"),
                        QSettings::IniFormat);
        QCOMPARE(entry.status(), QSettings::NoError);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("pomuzenit"));
        QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), id);
        // Qt's window class on X is the application name.
        QCOMPARE(entry.value(QStringLiteral("StartupWMClass")).toString(), QCoreApplication::applicationName());
        QVERIFY(QFileInfo::exists(qEnvironmentVariable("POMU_SOURCE_DIR") + QStringLiteral("/resources/desktop/") + id
                                  + QStringLiteral(".metainfo.xml")));
    }

    // Every question of the session that the program answers is put in
    // place by the program's own start-up; nothing here installs one. The calendar's
    // save then marks the book changed and flushes the book's tables.
    void startUpInstallsTheProgramsAnswers()
    {
        TestEnv env;
        Startup startup;
        startup.prepareApplication();
        startup.createModules();
        TDatMod *const dm = startup.session();
        // The engine asks in the program's windows, not the ones that show
        // nothing.
        const auto *windows = dynamic_cast<const TProgramWindows *>(&dm->Windows());
        QVERIFY(windows);
        // What the module says reaches the window.
        dm->setCaption(QStringLiteral("自動バックアップ中"));
        QVERIFY(startup.mainForm()->windowTitle().endsWith(QStringLiteral("[自動バックアップ中]")));
        // The data password is asked in the masked dialog, not the plain input box.
        {
            bool masked = false;
            QTimer::singleShot(0, [&masked] {
                if (TPasswordDlg *dialog = OpenWindowOf<TPasswordDlg>()) {
                    masked = dialog->EditPassword->echoMode() == QLineEdit::Password;
                    dialog->reject();
                }
            });
            QString typed;
            QVERIFY(!dm->AskDataPassword(QStringLiteral("パスワードの入力 :"), typed));
            QVERIFY(masked);
        }

        const QString folder = env.path(QStringLiteral("place/家計簿"));
        QDir().mkpath(folder);
        QVERIFY(CreateBookFromTemplate(TEngineWindows::none(), folder));
        RegisterBook(dm->UserIni(), QStringLiteral("家計簿"), folder, true);
        // A book of the level before is brought up to date when it opens.
        TMyMemIniFile(TMyMemIniFile::fileIn(folder)).WriteIntegerAndUpdate(QStringLiteral("DataLevel"), QStringLiteral("DataLevel"), 5);
        DialogQueue dialogs;
        QString f = folder;
        QVERIFY(dm->OpenBook(QStringLiteral("家計簿"), f));
        QCOMPARE(dm->bookData().BookIni()->readInteger(QStringLiteral("DataLevel"), QStringLiteral("DataLevel"), 0), BookSchema::Level);
        QVERIFY(startup.mainForm()->windowTitle().endsWith(QStringLiteral("[家計簿]")));
        // Held in the book's settings, not yet written: only a flush writes it.
        dm->bookData().BookIni()->writeString(QStringLiteral("Check"), QStringLiteral("Flushed"), QStringLiteral("yes"));
        {
            // The calendar as the management page of the start-up's window opens it.
            TFrameDataKanri page(startup.mainForm()->pageContext(), *dm);
            bool saved = false;
            ModalForms::push([&saved](QDialog &d) {
                auto &calendar = dynamic_cast<TFormCalender &>(d);
                calendar.ShowYear = 2026;
                calendar.show();
                calendar.InsertRow();
                const int row = calendar.DateListModel->rowCount() - 1;
                const QAbstractItemModel *days = calendar.DateListModel;
                saved = calendar.DateListModel->setData(days->index(row, 0), QStringLiteral("26/06/01"))
                     && calendar.DateListModel->setData(days->index(row, 2), QStringLiteral("創立記念"));
                calendar.Save();
                saved = saved && calendar.changeCount() == 0;
                return int(mrOk);
            });
            page.ApplicationEvents1Idle();
            page.FrCalender->click();
            QVERIFY(saved);
        }
        QCOMPARE(MemIniFile(TMyMemIniFile::fileIn(folder))
                     .readString(QStringLiteral("Check"), QStringLiteral("Flushed"), QString()),
                 QStringLiteral("yes"));
        QVERIFY(!dm->bookData().DataChanged);
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(
            dm->bookData().MainDatabase.scalar(QStringLiteral("SELECT COUNT(*) FROM DateList WHERE NAME = '創立記念'")).toInt(),
            1);
        dm->CloseAndBackUp(false);
        QVERIFY(dialogs.done());
    }

    // An error that reached the event loop is asked of the start-up that owns
    // the session (the session says damage it met once, as its check would):
    // damage the session has not said gets the error box while the start-up
    // lives, and after it is gone, with nobody left to ask.
    void errorTheSessionHasNotSaidGetsItsBox()
    {
        TestEnv env;
        const EDatabaseError unsaid(QStringLiteral("壊れた頁"), 11); // SQLITE_CORRUPT
        QVERIFY(unsaid.isDamage());
        {
            Startup startup;
            startup.prepareApplication();
            startup.createModules();
            QVERIFY(!startup.session()->crashCheck().saysDamageMet());
            DialogQueue dialogs;
            dialogs.errorBox(QStringLiteral("壊れた頁"));
            Application::handleException(std::make_exception_ptr(unsaid));
            QVERIFY(dialogs.done());
        }
        DialogQueue dialogs;
        dialogs.errorBox(QStringLiteral("壊れた頁"));
        Application::handleException(std::make_exception_ptr(unsaid));
        QVERIFY(dialogs.done());
    }

    // A start reads and seeds dozens of settings and places its window: each
    // settings file is written once at its end, the close once more at most,
    // and a start that changes nothing writes nothing. Every write syncs the
    // disk twice, which a slow disk feels at every start.
    void eachSettingsFileWrittenOncePerStartAndClose()
    {
        TestEnv env;
        const QString folder = env.path(QStringLiteral("place/家計簿"));
        QVERIFY(QDir().mkpath(folder) && CreateBookFromTemplate(TEngineWindows::none(), folder));
        const QString settings = Folders::userSettingsFile();
        QVERIFY(TestEnv::writeFile(settings, (QStringLiteral("[DataFolders]\n家計簿=") + folder
                                              + QStringLiteral("\n[CurrentFolders]\nCurrent=家計簿\n"
                                                               "[MainForm]\nv3FirstUseShow=1\n"))
                                                 .toUtf8()));
        const QString user = QFileInfo(settings).fileName();
        const QString own = QFileInfo(TMyMemIniFile::fileIn(folder)).fileName();
        FileReplacements written({QFileInfo(settings).absolutePath(), folder});
        QVERIFY(written.ok());
        for (const bool first : {true, false}) {
            DialogQueue dialogs;
            Startup startup;
            startup.prepareApplication();
            startup.createModules();
            TMainForm *window = startup.mainForm();
            window->show();
            QTRY_COMPARE(window->currentPageNo(), int(TPageNo::Deru));
            QVERIFY(startup.book().data->DataOpen);
            QCoreApplication::processEvents();
            const QMap<QString, int> atStart = written.take();
            // The first start seeds both files; the second finds them whole.
            QCOMPARE(atStart.value(user), first ? 1 : 0);
            QCOMPARE(atStart.value(own), first ? 1 : 0);
            QVERIFY(window->close());
            const QMap<QString, int> atClose = written.take();
            QVERIFY2(atClose.value(user) <= 1, qPrintable(QString::number(atClose.value(user))));
            QVERIFY2(atClose.value(own) <= 1, qPrintable(QString::number(atClose.value(own))));
            QVERIFY(dialogs.done());
        }
        // What the start held reached the disk.
        QVERIFY(MemIniFile(settings).valueExists(QStringLiteral("MainForm"), QStringLiteral("Top")));
        QVERIFY(MemIniFile(TMyMemIniFile::fileIn(folder)).valueExists(QStringLiteral("State"), QStringLiteral("TaxCalc")));
    }

    // Settings that cannot be written (their folder a file, the file a
    // folder, a folder that refuses new files) are said once at the start,
    // naming the folder, and the program goes on with them in memory: the
    // window works, and its close says they were not saved.
    void unwritableSettingsAreSaidAndKeptInMemory_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::newRow("folder is a file") << QStringLiteral("folder");
        QTest::newRow("file is a folder") << QStringLiteral("file");
        QTest::newRow("folder refuses new files") << QStringLiteral("refuses");
    }
    void unwritableSettingsAreSaidAndKeptInMemory()
    {
        QFETCH(QString, blocked);
        TestEnv env;
        ModalForms::clear();
        const QString settings = Folders::userSettingsFile();
        const QString settingsFolder = QFileInfo(settings).absolutePath();
        const QString folder = env.path(QStringLiteral("place/家計簿"));
        std::unique_ptr<UnwritableFolder> refusing;
        if (blocked == u"folder") {
            QVERIFY(TestEnv::writeFile(settingsFolder, "not a folder"));
        } else if (blocked == u"file") {
            QVERIFY(QDir().mkpath(settings));
        } else {
            // Earlier settings, readable, that name the book.
            QVERIFY(QDir().mkpath(folder) && CreateBookFromTemplate(TEngineWindows::none(), folder));
            QVERIFY(TestEnv::writeFile(settings, (QStringLiteral("[DataFolders]\n家計簿=") + folder
                                                  + QStringLiteral("\n[CurrentFolders]\nCurrent=家計簿\n"
                                                                   "[MainForm]\nv3FirstUseShow=1\n"))
                                                     .toUtf8()));
            refusing = std::make_unique<UnwritableFolder>(settingsFolder);
            if (!refusing->ok())
                QSKIP("no folder refuses new files here");
        }
        const auto onDisk = [&settings] {
            QFile f(settings);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = onDisk();
        DialogQueue dialogs;
        dialogs.answer(mrOk, QStringLiteral("ユーザー設定のフォルダに設定を書き込めません。\r") + settingsFolder + u'\r');
        if (blocked != u"refuses") {
            // Nothing read names a book: the wizard, whose キャンセル leaves
            // the management page, after the welcome note where no settings
            // are there (a folder in their place is a user's who has seen it).
            if (blocked == u"folder")
                ModalForms::push([](QDialog &d) { return dynamic_cast<TFormFirstUse &>(d).windowTitle() == u"はじめに"
                                                              ? int(mrOk) : int(mrCancel); });
            ModalForms::push([](QDialog &d) {
                (void)dynamic_cast<TFormNewData &>(d);
                return int(mrCancel);
            });
        }
        dialogs.answer(mrOk, QStringLiteral("変更した設定は保存されていません。"));
        {
            Startup startup;
            startup.prepareApplication();
            startup.createModules();
            TMainForm *window = startup.mainForm();
            window->show();
            QCOMPARE(ModalForms::pending(), 0);
            if (blocked == u"refuses") {
                QTRY_COMPARE(window->currentPageNo(), int(TPageNo::Deru));
                // The pages answer: another tab shows its page.
                window->ShowPage(TPageNo::Tutyo);
                QCOMPARE(window->currentPageNo(), int(TPageNo::Tutyo));
            } else {
                QVERIFY(window->inRescueLayout());
                QVERIFY(window->currentFrame() && window->currentFrame()->isVisible());
            }
            QCOMPARE(dialogs.shownTexts().size(), 1);
            QVERIFY(window->close());
        }
        QVERIFY(dialogs.done());
        QCOMPARE(dialogs.shownTexts().size(), 2);
        if (blocked == u"refuses")
            QCOMPARE(onDisk(), before);
    }

    void modulesFreedInReverseOrder()
    {
        TestEnv env;
        QPointer<TDatMod> dm;
        QPointer<TDatModSql> sql;
        QPointer<TMainForm> window;
        {
            Startup startup;
            startup.prepareApplication();
            startup.createModules();
            dm = startup.session();
            sql = startup.book().sql;
            window = startup.mainForm();
        }
        QVERIFY(!window);
        QVERIFY(!sql);
        QVERIFY(!dm);
    }
};

// "--instance [--minimized]": run the program's start-up and report.
static int runInstance(int argc, char **argv)
{
    Application app(argc, argv);
    const bool minimized = app.arguments().contains(QStringLiteral("--minimized"));
    Startup startup;
    if (!startup.claimInstance()) {
        std::printf("second copy\n");
        std::fflush(stdout);
        return 0;
    }
    startup.prepareApplication();
    startup.createModules();
    QObject::connect(&startup, &Startup::mainWindowRaised, [&startup] {
        std::printf("raised minimized=%d visible=%d\n", int(startup.mainForm()->isMinimized()),
                    int(startup.mainForm()->isVisible()));
        std::fflush(stdout);
    });
    QTimer::singleShot(0, &startup, [&startup, minimized] {
        if (minimized)
            startup.mainForm()->showMinimized();
        std::printf("ready minimized=%d\n", int(startup.mainForm()->isMinimized()));
        std::fflush(stdout);
    });
    return startup.run();
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--instance") == 0)
        return runInstance(argc, argv);
    Application app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"

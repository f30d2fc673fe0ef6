#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "TestWindows.h"
#include "../imexport/Ver1Fixture.h"
#include "DialogQueue.h"
#include "FirstBookWizard.h"
#include "TestEnv.h"
#include "app/MainForm.h"
#include "app/ProgramWindows.h"
#include "app/Startup.h"
#include "books/FormFirstUse.h"
#include "books/FrameDataKanri.h"
#include "controls/FrameBtn.h"
#include "shelf/BookStartup.h"
#include "dialogs/EngineDialogs.h"
#include "dialogs/FormInputNewName.h"
#include "shelf/FormNewData.h"
#include "shelf/FormSelectData.h"
#include "shelf/FormStartData.h"
#include "dialogs/ModalForm.h"
#include "engine/Book.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "engine/EngineWindows.h"
#include "engine/MyRegistryIniFile.h"
#include "imexport/FormHenkan.h"
#include "imexport/FormHenkanKouza.h"
#include "imexport/FormOldDataInport.h"
#include "imexport/ImportVer1Data.h"
#include "pagekit/PageNo.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/system/Folders.h"

using namespace Qt::StringLiterals;

// A new user on a fresh machine (an empty HOME): the first start shows the
// welcome note and the new-book wizard, makes a book from the template and
// opens it; closing writes its first backup generation; the second start opens
// the same book directly, asking nothing. The start-up routines are driven as
// the program's start-up runs them, with the user's answers queued.
class TestFirstStart : public QObject
{
    Q_OBJECT

    // The real キャンセル button of the window on screen.
    static int pressCancel(QDialog &d)
    {
        d.show();
        for (QPushButton *b : d.findChildren<QPushButton *>())
            if (b->text() == u"キャンセル"_s && b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
        return d.result();
    }

private slots:
    void firstAndSecondStart()
    {
        TestEnv env;
        ModalForms::clear();
        QString bookFolder;

        // ---- first start ----
        {
            const TProgramWindows windows;
            TDatMod dm(TestWindows::scripted());
            dm.SetWindows(windows);
            DialogQueue dialogs;
            ModalForms::push([](QDialog &d) { return dynamic_cast<TFormFirstUse &>(d).windowTitle() == u"はじめに"_s
                                                         ? int(mrOk) : int(mrCancel); });
            AnswerFirstBookWizard(true); // in the documents folder
            dialogs.answer(mrOk, u"家計簿1　を作成しました。"_s);

            ShowFirstUseNote(*dm.UserIni(), nullptr);
            const TStartupOpening started = OpenBookAtStart(dm, ProgramBookSteps());
            QVERIFY(started);
            QVERIFY(dialogs.done());
            QCOMPARE(ModalForms::pending(), 0);
            QVERIFY(dm.folderReady() && dm.bookData().DataOpen && !started.cancelled);
            QCOMPARE(dm.bookName(), u"家計簿1"_s);
            bookFolder = dm.dataFolder();
            QCOMPARE(bookFolder, QDir::homePath() + "/Documents/PomuZenitDir/家計簿1");
            QVERIFY(dm.bookData().HimokuTbl->isActive());
            dm.CloseAndBackUp(true);
        }
        QVERIFY(QFile::exists(QDir::homePath() + "/Documents/PomuZenitDir/AutoBackUp/家計簿1_1.pbk"));

        // ---- second start: no note, no wizard, no question ----
        {
            const TProgramWindows windows;
            TDatMod dm(TestWindows::scripted());
            dm.SetWindows(windows);
            DialogQueue dialogs;
            ShowFirstUseNote(*dm.UserIni(), nullptr);
            const TStartupOpening started = OpenBookAtStart(dm, ProgramBookSteps());
            QVERIFY(started);
            QVERIFY(dialogs.done());
            QVERIFY(dm.folderReady() && dm.bookData().DataOpen && !started.cancelled);
            QCOMPARE(dm.bookName(), u"家計簿1"_s);
            QCOMPARE(dm.dataFolder(), bookFolder);
            dm.CloseAndBackUp(true);
        }
        QVERIFY(QFile::exists(QDir::homePath() + "/Documents/PomuZenitDir/AutoBackUp/家計簿1_2.pbk"));
    }

    // A book made while the user's settings cannot be written: the close
    // says it is not registered and where it is. At the next start the
    // wizard proposes the same name and folder; the book found there is said
    // with its line count and opened as it is, never replaced by an empty one.
    void bookMadeWhileSettingsCannotBeWrittenIsFoundAgain()
    {
        TestEnv env;
        ModalForms::clear();
        const QString settingsFolder = QFileInfo(Folders::userSettingsFile()).absolutePath();
        QVERIFY(QDir().mkpath(settingsFolder));
        UnwritableFolder refusing(settingsFolder);
        if (!refusing.ok())
            QSKIP("no folder refuses new files here");
        const QString folder = QDir::homePath() + u"/Documents/PomuZenitDir/家計簿1"_s;
        const QString unwritable = u"ユーザー設定のフォルダに設定を書き込めません。\r"_s + settingsFolder + u'\r';
        const QString unregistered = u"家計簿「家計簿1」はユーザー設定に登録されていないため、次の起動では開かれません。"
                                     u"家計簿は次のフォルダにあります。\r"_s + folder;
        const auto welcome = [](QDialog &d) {
            return dynamic_cast<TFormFirstUse &>(d).windowTitle() == u"はじめに"_s ? int(mrOk) : int(mrCancel);
        };
        const auto memos = [&folder] {
            Database db;
            db.open(folder + u"/PomuZenitData.db"_s);
            return db.scalar(u"SELECT COUNT(*) FROM Memo WHERE MEMO = '残す'"_s).toInt();
        };
        for (const bool first : {true, false}) {
            DialogQueue dialogs;
            dialogs.answer(mrOk, unwritable);
            ModalForms::push(welcome);
            AnswerFirstBookWizard(true);
            if (first)
                dialogs.answer(mrOk, u"家計簿1　を作成しました。"_s);
            else
                dialogs.answer(mrYes, u"このフォルダにはすでに家計簿があります（明細 "_s);
            dialogs.answer(mrOk, unregistered);
            Startup startup;
            startup.prepareApplication();
            startup.createModules();
            TMainForm *window = startup.mainForm();
            window->show();
            QTRY_COMPARE(window->currentPageNo(), int(TPageNo::Deru));
            QCOMPARE(ModalForms::pending(), 0);
            QCOMPARE(startup.session()->dataFolder(), folder);
            if (first)
                startup.session()->bookData().MainDatabase.exec(
                    u"INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES (900, '2024-05-01', '残す')"_s);
            else
                QVERIFY2(dialogs.shownTexts().join(u'|').contains(u"行）。\r"_s + folder + u"\rこの家計簿を開きますか？"_s),
                         qPrintable(dialogs.shownTexts().join(u'|')));
            QVERIFY(window->close());
            QVERIFY(dialogs.done());
            QCOMPARE(memos(), 1);
        }
    }

    // Settings that are there but cannot be read (a folder in their place)
    // are no first start: the start says so, naming the file, and offers the
    // book found where new books go; はい opens it without the wizard.
    void unreadableSettingsOfferTheBookThatIsThere()
    {
        TestEnv env;
        ModalForms::clear();
        const QString settings = Folders::userSettingsFile();
        QString folder;
        {
            const TProgramWindows windows;
            TDatMod dm(TestWindows::scripted());
            dm.SetWindows(windows);
            DialogQueue dialogs;
            AnswerFirstBookWizard(true);
            dialogs.answer(mrOk, u"家計簿1　を作成しました。"_s);
            QVERIFY(OpenBookAtStart(dm, ProgramBookSteps()));
            QVERIFY(dialogs.done());
            folder = dm.dataFolder();
            dm.CloseAndBackUp(false);
        }
        QVERIFY(QFile::remove(settings) && QDir().mkpath(settings));

        DialogQueue dialogs;
        dialogs.answer(mrOk, u"ユーザー設定のフォルダに設定を書き込めません。"_s);
        dialogs.answer(mrYes, u"ユーザー設定ファイルを読み込めません。\r"_s + settings
                                  + u"\r同じ名前のフォルダがあります。\r登録してあった家計簿の一覧は読めないため、"
                                    "設定は初めからになります。\r\r次のフォルダに家計簿があります（明細 "_s);
        dialogs.answer(mrOk, u"家計簿「家計簿1」はユーザー設定に登録されていないため"_s);
        {
            Startup startup;
            startup.prepareApplication();
            startup.createModules();
            TMainForm *window = startup.mainForm();
            window->show();
            QTRY_COMPARE(window->currentPageNo(), int(TPageNo::Deru));
            QCOMPARE(ModalForms::pending(), 0);
            QCOMPARE(startup.session()->dataFolder(), folder);
            QCOMPARE(startup.session()->bookName(), u"家計簿1"_s);
            QVERIFY(window->close());
        }
        QVERIFY(dialogs.done());
        QVERIFY(dialogs.shownTexts().at(1).contains(u"行）。\r"_s + folder + u"\rこの家計簿を開きますか？"_s));
        QVERIFY(QDir().rmdir(settings));
    }

    // Settings whose bytes are no settings text (another program's data
    // written over them) are no first start either: the file is kept aside
    // as it was, named, and the start says that the books it listed are
    // listed no more and how to list one again. The book it named outside
    // the place new books go is opened again as the message says, after
    // the wizard's キャンセル.
    void settingsOfOtherBytesAreKeptAsideAndSaid()
    {
        TestEnv env;
        ModalForms::clear();
        const QString settings = Folders::userSettingsFile();
        const QString folder = env.path(u"elsewhere/家計簿"_s);
        QVERIFY(QDir().mkpath(folder) && CreateBookFromTemplate(TEngineWindows::none(), folder));
        const QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(1, '\0') + "\xff\xfe[DataFolders]\n"
                                 + u"家計簿="_s.toUtf8() + folder.toUtf8() + "\n\xc3\x28";
        QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()) && TestEnv::writeFile(settings, bytes));

        DialogQueue dialogs;
        dialogs.answer(mrOk, u"ユーザー設定ファイルを読み込めません。\r"_s + settings
                                 + u"\r設定として読めないバイトがあります。\r読めなかったファイルは、次の名前で残しました。\r"_s
                                 + settings + u".unreadable-"_s);
        ModalForms::push([](QDialog &d) { return pressCancel(dynamic_cast<TFormNewData &>(d)); });
        Startup startup;
        startup.prepareApplication();
        startup.createModules();
        TMainForm *window = startup.mainForm();
        window->show();
        QCOMPARE(ModalForms::pending(), 0);
        QVERIFY(window->inRescueLayout());
        const QString said = dialogs.shownTexts().value(0);
        QVERIFY2(said.contains(u"登録してあった家計簿の一覧は読めない"_s), qPrintable(said));
        // The file kept aside holds what was there, under the name said.
        const QString aside = said.section(u'\r', 4, 4);
        QVERIFY2(aside.startsWith(settings + u".unreadable-"_s), qPrintable(said));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        QFile now(settings);
        QVERIFY(!now.open(QIODevice::ReadOnly) || !now.readAll().contains("\x89PNG"));

        // The way the message gives: 管理, the list's editor, リストに追加.
        auto *kanri = qobject_cast<TFrameDataKanri *>(window->currentFrame());
        QVERIFY(kanri);
        QVERIFY2(said.contains(u"「"_s + kanri->FrBtnEditDataList->text() + u"」の「リストに追加」"_s), qPrintable(said));
        ModalForms::push([&dialogs, folder](QDialog &d) {
            auto &chooser = dynamic_cast<TFormSelectData &>(d);
            chooser.show();
            dialogs.folder(folder).input(u"家計簿"_s);
            QTest::mouseClick(chooser.FrBtnAddList, Qt::LeftButton);
            chooser.SelectBook(0);
            QTest::mouseClick(chooser.FrBtnOpen, Qt::LeftButton);
            return chooser.result();
        });
        QTest::mouseClick(kanri->FrBtnEditDataList, Qt::LeftButton);
        QTRY_VERIFY(!window->inRescueLayout());
        QCOMPARE(startup.session()->dataFolder(), folder);
        QCOMPARE(ModalForms::pending(), 0);
        QVERIFY(window->close());
        QVERIFY(dialogs.done());
    }

    // A new user who presses キャンセル in the first-book wizard, in either
    // of its windows, has made no book and nothing failed: the program's own
    // start-up shows the management page saying that no book is open and
    // which buttons make or choose one, not the red notice of a failed
    // start; the button it names makes the book and brings the pages. The
    // same for a user of several books who closes the chooser.
    void cancelledFirstStartSaysNoBookIsOpen_data()
    {
        QTest::addColumn<QString>("ended");
        QTest::newRow("base folder window") << u"folder"_s;
        QTest::newRow("start choice window") << u"choice"_s;
        QTest::newRow("chooser of several books") << u"chooser"_s;
    }
    void cancelledFirstStartSaysNoBookIsOpen()
    {
        QFETCH(QString, ended);
        TestEnv env;
        ModalForms::clear();
        DialogQueue dialogs;
        ModalForms::push([](QDialog &d) { return dynamic_cast<TFormFirstUse &>(d).windowTitle() == u"はじめに"_s
                                                     ? int(mrOk) : int(mrCancel); });
        if (ended == u"folder") {
            ModalForms::push([](QDialog &d) { return pressCancel(dynamic_cast<TFormNewData &>(d)); });
        } else if (ended == u"chooser") {
            // Its window closed, as the chooser has no キャンセル of its own.
            ModalForms::push([](QDialog &d) {
                auto &chooser = dynamic_cast<TFormSelectData &>(d);
                chooser.show();
                chooser.close();
                return chooser.result();
            });
        } else {
            ModalForms::push([](QDialog &d) {
                auto &w = dynamic_cast<TFormNewData &>(d);
                w.show();
                QTest::mouseClick(w.ActiOK, Qt::LeftButton);
                return w.result();
            });
            ModalForms::push([](QDialog &d) { return pressCancel(dynamic_cast<TFormStartData &>(d)); });
        }

        Startup startup;
        startup.prepareApplication();
        startup.createModules();
        if (ended == u"chooser")
            for (const QString &name : {u"家計"_s, u"店"_s}) {
                const QString folder = env.path(u"books/"_s + name);
                QVERIFY(QDir().mkpath(folder) && CreateBookFromTemplate(TEngineWindows::none(), folder));
                RegisterBook(startup.book().reg, name, folder, false);
            }
        TMainForm *window = startup.mainForm();
        window->show();
        QCOMPARE(ModalForms::pending(), 0);
        QVERIFY(window->inRescueLayout());
        auto *kanri = qobject_cast<TFrameDataKanri *>(window->currentFrame());
        QVERIFY(kanri && kanri->RescueMode() && kanri->isVisible());
        const QString notice = kanri->LbRescure->text();
        QVERIFY(kanri->LbRescure->isVisible());
        QVERIFY2(notice.startsWith(u"家計簿が開かれていません。"_s), qPrintable(notice));
        QVERIFY2(!notice.contains(u"緊急モード"_s) && !notice.contains(u"正常に起動できません"_s), qPrintable(notice));
        QVERIFY(kanri->LbRescure->palette().color(QPalette::WindowText) != QColor(Qt::red));
        // The buttons it names are there to press.
        for (TFrameBtn *b : {kanri->FrBtnCreateNew, kanri->FrBtnOtherOpen}) {
            QVERIFY2(notice.contains(u"「"_s + b->text() + u"」"_s), qPrintable(b->text()));
            QVERIFY(b->isVisible() && b->isEnabled());
        }

        // Followed, the advice makes the first book and the pages come.
        ModalForms::push([](QDialog &d) {
            auto &w = dynamic_cast<TFormNewData &>(d);
            w.show();
            QTest::mouseClick(w.FrBtnCreateNew, Qt::LeftButton);
            return w.result();
        });
        ModalForms::push([](QDialog &) { return int(mrOk); }); // the proposed name and place
        dialogs.answer(mrOk, u"家計簿1　を作成しました。"_s);
        QTest::mouseClick(kanri->FrBtnCreateNew, Qt::LeftButton);
        QTRY_VERIFY(!window->inRescueLayout());
        QCOMPARE(window->currentPageNo(), int(TPageNo::Deru));
        QCOMPARE(startup.session()->bookName(), u"家計簿1"_s);
        QCOMPARE(ModalForms::pending(), 0);
        QVERIFY(window->close());
        QVERIFY(dialogs.done());
    }

    // The welcome wizard's "Ver1のデータを読み込む": the first version's
    // folder becomes the first book, opened at once.
    void firstStartReadsFirstVersionData()
    {
        TestEnv env;
        ModalForms::clear();
        const QString oldFolder = env.path(u"ver1"_s);
        QVERIFY(Ver1Fixture::writeFolder(oldFolder, Ver1Fixture::standardData()));

        const TProgramWindows windows;
        TDatMod dm(windows);
        DialogQueue dialogs;
        ModalForms::push([](QDialog &d) {
            auto &w = dynamic_cast<TFormNewData &>(d);
            w.ActMyDocument->setChecked(true);
            w.ActiOKExecute();
            return w.result();
        });
        ModalForms::push([](QDialog &d) {
            auto &s = dynamic_cast<TFormStartData &>(d);
            s.setItemIndex(1); // "Ver1のデータを読み込む"
            s.BtnExecuteClick();
            return s.result();
        });
        ModalForms::push([oldFolder](QDialog &d) {
            auto &f = dynamic_cast<TFormOldDataInport &>(d);
            f.LbEditOther->setText(oldFolder);
            f.FrBtnNextClick();
            return f.result();
        });
        dialogs.input(u"家計簿1"_s);
        ModalForms::push([](QDialog &d) {
            auto &h = dynamic_cast<TFormHenkan &>(d);
            h.FrBtnExecClick();
            return h.result();
        });
        ModalForms::push([](QDialog &d) {
            auto &k = dynamic_cast<TFormHenkanKouza &>(d);
            k.FrBtnExecClick(); // every account cash
            return k.result();
        });
        dialogs.answer(mrOk, u"収入合計："_s);

        const TStartupOpening started = OpenBookAtStart(dm, ProgramBookSteps(Ver1ImportOn(dm.Book(), &dm)));
        QVERIFY(started);
        QVERIFY(dialogs.done());
        QCOMPARE(ModalForms::pending(), 0);
        QVERIFY(dm.folderReady() && dm.bookData().DataOpen && !started.cancelled);
        QCOMPARE(dm.bookName(), u"家計簿1"_s);
        QCOMPARE(dm.dataFolder(), QDir::homePath() + "/Documents/PomuZenitDir/家計簿1");
        QCOMPARE(CurrentBookName(dm.UserIni()), u"家計簿1"_s);
        QCOMPARE(dm.bookData().MainDatabase.scalar(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s).toInt(), 9);
        QCOMPARE(dm.bookData().MainDatabase.scalar(u"SELECT SUM(KINGAKU) FROM Master WHERE KASICODE = 100"_s).toDouble(),
                 12194.5);
        dm.CloseAndBackUp(false);
    }
};

QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"

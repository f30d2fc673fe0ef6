#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "BookFixture.h"
#include "OpenWindows.h"
#include "DialogQueue.h"
#include "KeptCopyCheck.h"
#include "TestEnv.h"
#include "PageContextFixture.h"
#include "books/FormFirstUse.h"
#include "books/FrameDataKanri.h"
#include "books/PasswordDlg.h"
#include "controls/FrameBtn.h"
#include "dialogs/EngineDialogs.h"
#include "dialogs/FormInputNewName.h"
#include "shelf/FormNewData.h"
#include "shelf/FormSelectData.h"
#include "dialogs/ModalForm.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "session/DatModBackUp.h"
#include "session/DataPassword.h"
#include "session/KeptCopies.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/WorkProgress.h"
#include "pagekit/PageNavigator.h"

using namespace Qt::StringLiterals;

// The management page as far as it is built: its page answers, the rescue
// layout, creating and choosing books from it, and the welcome note.
class TestFrameDataKanri : public QObject, private BookFixture::BookPlace
{
    Q_OBJECT

private slots:
    void init() { openPlaceWithDialogs(); }
    void cleanup() { closePlace(); }

    void pageAnswersAndRescueLayout()
    {
        QWidget window;
        const TPageContext context = StandalonePageContext(dm->Book());
        auto *page = new TFrameDataKanri(context, *dm, &window);
        page->InitPage();
        IFrameInterface *frame = page;
        QCOMPARE(frame->PageNo(), TPageNo::Kanri);
        QCOMPARE(frame->ReleaseOrder(), TReleaseOrder::Head);
        QVERIFY(frame->LeavePage());
        QVERIFY(page->LbRescure->isHidden());
        QVERIFY(page->FrBtnClose->isHidden());
        QVERIFY(!page->FrBtnLogIn->isHidden());

        page->SetRescueMode(true);
        QVERIFY(!page->LbRescure->isHidden());
        QCOMPARE(page->LbRescure->text(), u"正常に起動できませんでした。緊急モードです。"_s);
        QVERIFY(!page->FrBtnClose->isHidden());
        QVERIFY(page->FrBtnLogIn->isHidden());
        // Without a book only the book-independent buttons work.
        QVERIFY(!page->FrBtnBackUp->isEnabled());
        QVERIFY(!page->FrBtnLogOut->isEnabled());
        QVERIFY(page->FrBtnCreateNew->isEnabled());

        // 終了 asks the window to end the program.
        QSignalSpy ended(context.navigator.get(), &TPageNavigator::programEndWanted);
        page->FrBtnClose->click();
        QCOMPARE(ended.count(), 1);
        delete page;
    }

    void rescueCreatesAndOpensABook()
    {
        std::unique_ptr<TFrameDataKanri> made(
            TFrameDataKanri::CreateRescueFrame(StandalonePageContext(dm->Book()), *dm, nullptr));
        TFrameDataKanri &page = *made;
        QVERIFY(page.RescueMode());
        DialogQueue dialogs;
        ModalForms::push([](QDialog &d) {
            auto &w = dynamic_cast<TFormNewData &>(d);
            if (w.JvPageControl1->currentWidget() != w.TabSelectData)
                return int(mrCancel);
            w.FrBtnCreateNewClick();
            return w.result();
        });
        ModalForms::push([](QDialog &d) {
            auto &f = dynamic_cast<TFormInputNewName &>(d);
            return f.EditKakeiboName->text() == u"家計簿1"_s ? int(mrOk) : int(mrCancel);
        });
        dialogs.answer(mrOk, u"家計簿1　を作成しました。"_s);
        page.FrBtnCreateNew->click();
        QVERIFY(dialogs.done());
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(dm->bookName(), u"家計簿1"_s);
        QCOMPARE(BookFolder(userStore(), u"家計簿1"_s), place() + "/家計簿1");
        QVERIFY(page.FrBtnBackUp->isEnabled());
        QVERIFY(!page.FrBtnLogIn->isEnabled());
        // The rescue layout stays, with the book's settings now at hand.
        QVERIFY(page.RescueMode());
        QVERIFY(page.FrHimoku->isEnabled());
        QVERIFY(page.FrTaxSet->isEnabled());
    }

    void cancelledCreationReopensTheFormerBook()
    {
        const QString folder = makeBook(u"A"_s);
        QString f = folder;
        QVERIFY(dm->OpenBook(u"A"_s, f));
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        DialogQueue dialogs;
        ModalForms::push([](QDialog &) { return int(mrCancel); });
        page.FrBtnCreateNewClick();
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(dm->bookName(), u"A"_s);
        QCOMPARE(BookNames(userStore()), QStringList{u"A"_s});
    }

    void otherOpenChoosesABook()
    {
        makeBook(u"A"_s);
        makeBook(u"B"_s);
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        DialogQueue dialogs;
        ModalForms::push([this](QDialog &d) {
            auto &c = dynamic_cast<TFormSelectData &>(d);
            if (c.DetailMode)
                return int(mrCancel);
            c.SelectBook(int(BookNames(userStore()).indexOf(u"A"_s)));
            c.ActionOpenExecute();
            return c.result();
        });
        page.FrBtnOtherOpenClick();
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(dm->bookName(), u"A"_s);

        // Logging out closes the book (writing its generation) and offers log-in.
        page.FrBtnLogOutClick();
        QVERIFY(!dm->bookData().DataOpen);
        QVERIFY(page.FrBtnLogIn->isEnabled());
        QVERIFY(QFile::exists(place() + "/AutoBackUp/A_1.pbk"));
        page.FrBtnLogInClick();
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(dm->bookName(), u"A"_s);
    }

    // What the password box takes, typed or committed by an input method:
    // full-width digits as digits; a character that is no half-width letter,
    // digit or sign, or a ninth, is refused with the rule and the box keeps
    // what it had, never a password cut to eight without a word.
    void passwordBoxKeepsItsRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("eight signs") << u"-1/+*.#!"_s << u"-1/+*.#!"_s << QString();
        QTest::newRow("full-width digits") << u"１２３"_s << u"123"_s << QString();
        QTest::newRow("a ninth character") << u"abcdefghi"_s << u"abcdefgh"_s
                                           << u"パスワードは8文字までです。（9文字あります。）"_s;
        QTest::newRow("nine full-width digits") << u"１２３４５６７８９"_s << QString()
                                                << u"パスワードは8文字までです。（9文字あります。）"_s;
        QTest::newRow("kana") << u"あ"_s << QString() << u"半角の英字・数字・記号だけ"_s;
        QTest::newRow("a blank") << u"a "_s << u"a"_s << u"半角の英字・数字・記号だけ"_s;
    }
    void passwordBoxKeepsItsRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, refusal);
        TPasswordDlg dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTRY_VERIFY(dialog.EditPassword->hasFocus());
        DialogQueue dialogs;
        if (!refusal.isEmpty())
            dialogs.answer(mrOk, refusal);
        if (typed.at(0).unicode() < 128) {
            QTest::keyClicks(dialog.EditPassword, typed);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(typed);
            QApplication::sendEvent(dialog.EditPassword, &commit);
        }
        QTRY_COMPARE(dialogs.pending(), 0);
        QApplication::processEvents();
        QVERIFY(dialogs.done());
        QCOMPARE(dialog.EditPassword->text(), kept);
        QVERIFY(dialog.EditPassword->hasFocus());
    }

    // The password button: once a password is set, changed or removed the
    // book is opened again with the log-in, which asks for the password the
    // book has now (and nothing once it has none). Typed into the program's
    // own password dialog, each answer followed by Enter.
    void passwordButtonLogsInAgain()
    {
        const QString folder = makeBook(u"A"_s);
        QString f = folder;
        QVERIFY(dm->OpenBook(u"A"_s, f));
        windows.password = TPasswordDlg::HookFor(*dm);
        QStringList answers, prompts;
        QTimer typist;
        typist.setInterval(0);
        connect(&typist, &QTimer::timeout, this, [&] {
            TPasswordDlg *dialog = OpenWindowOf<TPasswordDlg>();
            if (!dialog || !dialog->isVisible() || answers.isEmpty())
                return;
            prompts << dialog->LbMesaage->text();
            QTest::keyClicks(dialog->EditPassword, answers.takeFirst());
            QTest::keyClick(dialog->EditPassword, Qt::Key_Return);
        });
        typist.start();
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        page.ApplicationEvents1Idle();
        DialogQueue dialogs;

        answers = {u"pw"_s, u"pw"_s, u"pw"_s};
        page.FrBtnPassword->click();
        QCOMPARE(prompts, (QStringList{u"新しいパスワードを入力してください。\n半角英数だけです。（空欄で解除）"_s,
                                       u"もう一度新しいパスワードを入力してください。\n今回は * で隠します。"_s,
                                       u"パスワードの入力 :"_s}));
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(dm->password().BookProtected());

        prompts.clear();
        answers = {u"pw"_s, QString(), QString()};
        // The generations the two changes' closes wrote keep the password.
        const QString generations = dm->AutoBackUpFolder();
        dialogs.answer(mrOk, u"パスワードを解除しました。次のバックアップは解除する前のパスワードで保護されたままです。"
                             u"これらから復元するときは、解除する前のパスワードを入力してください。\r"_s
                                 + generations + u'/' + BackUpGenerationName(u"A"_s, 1) + u'\r' + generations + u'/'
                                 + BackUpGenerationName(u"A"_s, 2));
        page.FrBtnPassword->click();
        QCOMPARE(prompts, (QStringList{u"現在のパスワードを入力してください。"_s,
                                       u"新しいパスワードを入力してください。\n半角英数だけです。（空欄で解除）"_s,
                                       u"もう一度新しいパスワードを入力してください。\n今回は * で隠します。"_s}));
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(!dm->password().BookProtected());
        QVERIFY(answers.isEmpty());
        QVERIFY(dialogs.done());
    }

    // A change the book's database or settings file, its folder or its disk cannot take
    // is refused before anything happens: said with the file or folder and
    // why, no password asked, no close, the book open as it was.
    void refusedPasswordChangeLeavesTheBookOpen_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("settings file is a folder") << u"settings"_s;
        QTest::newRow("settings file is read-only") << u"read-only"_s;
        QTest::newRow("settings file is unchangeable") << u"immutable"_s;
        QTest::newRow("book's database is unchangeable") << u"database"_s;
        QTest::newRow("no room for the rewrite") << u"room"_s;
        QTest::newRow("folder refuses new files") << u"folder"_s;
    }
    void refusedPasswordChangeLeavesTheBookOpen()
    {
        QFETCH(QString, refusal);
        const QString folder = makeBook(u"A"_s);
        QString f = folder;
        QVERIFY(dm->OpenBook(u"A"_s, f));
        bool asked = false;
        windows.password = [&asked](const QString &, QString &) {
            asked = true;
            return false;
        };
        const QString settings = TMyMemIniFile::fileIn(folder);
        std::unique_ptr<UnwritableFolder> refusing;
        std::unique_ptr<UnwritableFile> fixedSettings;
        QString said;
        if (refusal == u"settings") {
            QVERIFY(QFile::remove(settings) && QDir().mkpath(settings));
            said = u"家計簿の設定ファイルに書き込めません。\r"_s + settings + u"\r同じ名前のフォルダがあります。"_s;
        } else if (refusal == u"read-only") {
            // Its folder takes new files: only the file's own mode says no.
            QVERIFY(QFile::setPermissions(settings, QFile::ReadOwner));
            said = u"家計簿の設定ファイルに書き込めません。\r"_s + settings + u"\rファイルが読み取り専用です。"_s;
        } else if (refusal == u"immutable") {
            fixedSettings = std::make_unique<UnwritableFile>(settings);
            if (!fixedSettings->ok())
                QSKIP("no file can be made unchangeable here");
            said = u"家計簿の設定ファイルに書き込めません。\r"_s + settings + u"\rファイルが変更できないように設定されています。"_s;
        } else if (refusal == u"database") {
            // Made so while the book is open: its folder and settings file
            // take writes.
            const QString database = folder + u"/PomuZenitData.db"_s;
            fixedSettings = std::make_unique<UnwritableFile>(database);
            if (!fixedSettings->ok())
                QSKIP("no file can be made unchangeable here");
            said = u"家計簿のデータベースを置き換えられません。\r"_s + database + u"\rファイルが変更できないように設定されています。"_s;
        } else if (refusal == u"room") {
            windows.room = [](const QString &) { return qint64(100000); };
            said = u"ディスクの空きが足りません。\r"_s + folder + u"\r新しいパスワードで家計簿を書き直すには"_s;
        } else {
            refusing = std::make_unique<UnwritableFolder>(folder);
            if (!refusing->ok())
                QSKIP("no folder refuses new files here");
            said = u"家計簿のフォルダに書き込めません。\r"_s + folder + u"\r"_s;
        }
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        page.ApplicationEvents1Idle();
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"パスワードを変更できません。家計簿は元のままです。\r"_s + said);
        page.FrBtnPassword->click();
        QVERIFY(dialogs.done());
        QVERIFY(!asked);
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(!dm->password().BookProtected());
        QVERIFY(page.FrBtnPassword->isEnabled());
        // Not closed: the close would have written the first generation.
        QVERIFY(!QFileInfo::exists(place() + u"/AutoBackUp/A_1.pbk"_s));
        refusing.reset();
        fixedSettings.reset();
        if (refusal == u"settings")
            QVERIFY(QDir().rmdir(settings));
        if (refusal == u"read-only")
            QVERIFY(QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner));
    }

    // Setting or changing a password rewrites the kept backups under one bar
    // of their own (no routine's bar over it), naming each backup as it
    // goes; キャンセル there asks first, then leaves the backups not yet
    // rewritten as they are, each named with the password it needs. Only
    // those readable without any password may go, and only when the user,
    // told which, says so. The book comes back, asking the password it has
    // now.
    void stoppingTheBackUpsRewriteKeepsEveryBackUp_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("removePlain"); // the answer to removing the plain ones (0: not asked)
        QTest::newRow("setting, the plain ones removed") << QString() << int(mrYes);
        QTest::newRow("setting, the plain ones kept") << QString() << int(mrNo);
        QTest::newRow("changing") << u"old1"_s << 0;
    }
    void stoppingTheBackUpsRewriteKeepsEveryBackUp()
    {
        QFETCH(QString, before);
        QFETCH(int, removePlain);
        book().reg->WriteIntegerAndUpdate("BackUp", "AutoBackUpCount", 3);
        const QString folder = makeBook(u"A"_s);
        if (!before.isEmpty())
            ProtectBookFolder(TEngineWindows::none(), nullptr, folder, QString(), before);
        windows.password = [before](const QString &, QString &typed) {
            typed = before;
            return true;
        };
        QString f = folder;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(dm->OpenBook(u"A"_s, f));
            dm->CloseAndBackUp(true);
        }
        QVERIFY(dm->OpenBook(u"A"_s, f));
        const QString generations = dm->AutoBackUpFolder() + u"/"_s;
        windows.password = TPasswordDlg::HookFor(*dm);
        const int showAfter = WorkProgress::ShowAfterMs;
        WorkProgress::ShowAfterMs = 0;
        auto restore = qScopeGuard([showAfter] { WorkProgress::ShowAfterMs = showAfter; });

        QStringList answers{u"pw"_s, u"pw"_s, u"pw"_s};
        if (!before.isEmpty())
            answers.prepend(before);
        QStringList bars;
        bool pressed = false;
        QTimer user;
        user.setInterval(0);
        connect(&user, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *bar = qobject_cast<QProgressDialog *>(w);
                if (!bar || !bar->isVisible())
                    continue;
                if (bars.isEmpty() || bars.last() != bar->windowTitle() + u" | "_s + bar->labelText())
                    bars << bar->windowTitle() + u" | "_s + bar->labelText();
                if (!pressed && bar->labelText().contains(u"（2 / 3）"_s)) {
                    pressed = true;
                    QTest::mouseClick(bar->findChild<QPushButton *>(), Qt::LeftButton);
                }
            }
            TPasswordDlg *dialog = OpenWindowOf<TPasswordDlg>();
            if (dialog && dialog->isVisible() && !answers.isEmpty()) {
                QTest::keyClicks(dialog->EditPassword, answers.takeFirst());
                QTest::keyClick(dialog->EditPassword, Qt::Key_Return);
            }
        });
        user.start();
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        page.ApplicationEvents1Idle();
        const QString notRewritten = generations + u"A_2.pbk\r"_s + generations + u"A_3.pbk"_s;
        DialogQueue dialogs;
        dialogs.answer(mrYes, u"中止しますか？\rまだ新しいパスワードで書き直していないバックアップは、書き直さずにそのまま残します。"_s);
        if (removePlain != 0)
            dialogs.answer(removePlain, u"次のバックアップは新しいパスワードで書き直していないため、パスワードなしで読めます。\r"_s
                                            + notRewritten + u"\r\r削除しますか？"_s);
        dialogs.answer(mrOk, u"中止しました。\r\r"_s
                                 + (removePlain == mrYes ? u"パスワードなしで読める次のバックアップを削除しました。\r"_s
                                    : removePlain == mrNo
                                        ? u"次のバックアップは新しいパスワードで書き直していないため、パスワードなしで読めるまま残っています。\r"_s
                                        : u"次のバックアップは新しいパスワードで書き直していないため、以前のパスワードで保護されたまま"
                                          u"残っています。これらから復元するときは、そのバックアップを作ったときのパスワードを入力してください。\r"_s)
                                 + notRewritten);
        page.FrBtnPassword->click();
        QVERIFY(dialogs.done());
        QVERIFY(answers.isEmpty());
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(dm->password().BookProtected());

        // One bar over the backups, naming each in turn.
        const QString caption = u"バックアップを新しいパスワードで書き直しています"_s;
        const qsizetype first = bars.indexOf(caption + u" | "_s + caption + u"\nA_1.pbk（1 / 3）"_s);
        QVERIFY2(first >= 0, qPrintable(bars.join(u"\n"_s)));
        for (const QString &shown : bars.mid(first))
            QVERIFY2(shown.startsWith(caption + u" | "_s + caption + u"\n"_s), qPrintable(shown));
        QVERIFY(bars.contains(caption + u" | "_s + caption + u"\nA_2.pbk（2 / 3）"_s));

        // What was rewritten opens only with the new password; what was not
        // is there as it was, under the password it had, unless the user
        // chose to remove it.
        const QStringList kept = KeptArchivesOf(generations, u"A"_s);
        QCOMPARE(kept.size(), removePlain == mrYes ? 1 : 3);
        const QStringList databases = KeptCopyCheck::keptDatabases(generations, u"A"_s, folder, env->path(u"scratch"_s));
        for (const QString &database : databases) {
            const QString key = database.contains(u"A_1.pbk"_s) ? u"pw"_s : before;
            QVERIFY2(KeptCopyCheck::opensWith(database, key), qPrintable(database));
        }
        QVERIFY(!KeptCopiesPending(folder));
    }

    void welcomeNoteShowsOnce()
    {
        int shown = 0;
        ModalForms::push([&shown](QDialog &d) {
            auto &note = dynamic_cast<TFormFirstUse &>(d);
            shown += note.windowTitle() == u"はじめに"_s;
            return int(mrOk);
        });
        ShowFirstUseNote(*book().reg, nullptr);
        QCOMPARE(shown, 1);
        QVERIFY(book().reg->readBool("MainForm", "v3FirstUseShow", false));
        ShowFirstUseNote(*book().reg, nullptr); // no handler queued: a second showing would throw
        QCOMPARE(shown, 1);
        // The note went when it was closed.
        QVERIFY(!OpenWindowOf<TFormFirstUse>());
    }
};

QTEST_MAIN(TestFrameDataKanri)
#include "tst_framedatakanri.moc"

/*
 * Drives the program's book registry and book opening against real book folders: the rules for new
 * book names, registering, unregistering and renaming, the start-up opening by number of
 * registered books, recovery of a moved folder, copying a book under each copy option, and the
 * chooser's edits to the list. Each slot runs between init, which opens a fresh place and sets the
 * dialog windows, and cleanup, which closes the place and drops queued form handlers. Modal forms
 * are answered by handlers pushed onto ModalForms in the order the code under test shows them, and
 * message boxes, name inputs and folder pickers by a DialogQueue that tests check with done(). The
 * helpers open a book's PomuZenitData.db with their own Database to seed or read rows, apart from
 * the book the program has open.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "TestEnv.h"
#include "TestWindows.h"
#include "app/Startup.h"
#include "shelf/BookStartup.h"
#include "dialogs/EngineDialogs.h"
#include "dialogs/FormInputNewName.h"
#include "shelf/FormNewData.h"
#include "shelf/FormSelectData.h"
#include "shelf/FormStartData.h"
#include "dialogs/ModalForm.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

using namespace Qt::StringLiterals;

// New books from the template, the book list, the start-up opening with zero,
// one and several books as the program's start-up runs it, moved folders, copies and the chooser. Books are
// restored from the template into the test's own folder; dialogs and forms are
// answered from queues.
class TestBooks : public QObject, private BookFixture::BookPlace
{
    Q_OBJECT

private:
    static constexpr int CopyAllRows = TFormNewData::CopyAll;

    // Books made here are registered without becoming the current one.
    QString makeBook(const QString &name, bool registered = true)
    {
        // The returned folder is what later checks compare with the registry's folder and the open
        // book's folder.
        return BookPlace::makeBook(name, registered, false);
    }
    // Uses a connection of its own on the book's file, so rows can be seeded whether or not the
    // program has that book open.
    static void exec(const QString &folder, const QString &sql)
    {
        Database db;
        db.open(folder + "/PomuZenitData.db");
        db.exec(sql);
    }
    // Returns the first column of the first row as an int, so it also reads single values such as
    // AutoInc's MAXNO, not only COUNT(*).
    static int count(const QString &folder, const QString &sql)
    {
        Database db;
        db.open(folder + "/PomuZenitData.db");
        return db.scalar(sql).toInt();
    }
    // Every column of the journal's row 0, as stored.
    static QStringList rowZero(const QString &folder)
    {
        Database db;
        db.open(folder + "/PomuZenitData.db");
        Statement st(db, "SELECT * FROM Master WHERE DATANO = 0");
        QStringList out;
        // With no row 0 the list is empty; copyKeepsOrEmptiesByOption checks that a fresh book's
        // row 0 is not empty, so two empty lists cannot pass as equal.
        if (!st.next())
            return out;
        for (int c = 0; c < st.columnCount(); ++c)
            out << st.columnName(c) + '=' + (st.isNull(c) ? u"NULL"_s : st.value(c).toString());
        return out;
    }
    // The user's part in the name-and-place form: the name typed, OK.
    static void typeNewName(const QString &name, QString *title = nullptr)
    {
        // The handler runs on the next modal form shown; the dynamic_cast to a reference throws
        // std::bad_cast if another form comes up, so a form shown out of order fails the test
        // instead of being answered wrongly.
        ModalForms::push([name, title](QDialog &d) {
            auto &f = dynamic_cast<TFormInputNewName &>(d);
            // The title is read before the name is set, so it records the prompt the form opened
            // with, such as the "already used" text on a second showing.
            if (title)
                *title = f.LbNewNameTitle->text();
            // A null name leaves the form's suggested name as it is; firstStartMakesAndOpensABook
            // relies on this to accept 家計簿1.
            if (!name.isNull())
                f.EditKakeiboName->setText(name);
            return int(mrOk);
        });
    }
    static void cancelForm()
    {
        // Ends the next modal form with mrCancel, whichever form it is.
        ModalForms::push([](QDialog &) { return int(mrCancel); });
    }
    // The start-up opening with the program's book steps (without the first
    // version's conversion).
    TStartupOpening startUp() { return OpenBookAtStart(*dm, ProgramBookSteps()); }

private slots:
    void init()
    {
        // The program's dialogs; the start-up's book steps are the
        // program's (startUp below).
        openPlace();
        // Set on every init, so each slot starts from the shared program dialogs;
        // copyOfAProtectedBookAsksItsPassword then sets its own password answer on the same
        // windows.
        windows.base = &DialogWindows::shared();
    }
    void cleanup()
    {
        // Clearing the queue drops handlers a test pushed but no form used, so they cannot answer
        // the next slot's forms.
        closePlace();
        ModalForms::clear();
    }

    // The expected name is 家計簿N with the lowest free N: none gives 1, 1 and 2 give 3, only 2 gives
    // 1, and 家計簿 or 家計簿01 do not take N=1.
    void newBookName_data()
    {
        QTest::addColumn<QStringList>("registered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringList() << u"家計簿1"_s;
        QTest::newRow("1 and 2") << QStringList{u"家計簿1"_s, u"家計簿2"_s} << u"家計簿3"_s;
        QTest::newRow("gap at 1") << QStringList{u"家計簿2"_s} << u"家計簿1"_s;
        QTest::newRow("other names") << QStringList{u"家計簿"_s, u"家計簿01"_s} << u"家計簿1"_s;
    }
    void newBookName()
    {
        QFETCH(QStringList, registered);
        QFETCH(QString, expected);
        for (const QString &name : registered)
            RegisterBook(userStore(), name, place() + "/" + name, false);
        QCOMPARE(NewBookName(userStore()), expected);
    }

    // A name is usable when BookNameFault returns empty text; the rows cover path separators, the
    // dot names, colon, star, quote, pipe, a line break, a leading blank and characters Shift-JIS
    // cannot hold.
    void bookNameFault_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain") << u"家計簿1"_s << true;
        QTest::newRow("blank inside") << u"my book"_s << true;
        QTest::newRow("equals sign") << u"a=b"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("slash") << u"../other"_s << false;
        QTest::newRow("backslash") << u"a\\b"_s << false;
        QTest::newRow("dot") << u"."_s << false;
        QTest::newRow("dot dot") << u".."_s << false;
        QTest::newRow("colon") << u"a:b"_s << false;
        QTest::newRow("star") << u"a*"_s << false;
        QTest::newRow("quote") << u"a\"b"_s << false;
        QTest::newRow("pipe") << u"a|b"_s << false;
        QTest::newRow("newline") << u"a\nb"_s << false;
        QTest::newRow("leading blank") << u" a"_s << false;
        // The archives carry the name in Shift-JIS: what it cannot hold is refused.
        QTest::newRow("emoji") << u"家計簿😀"_s << false;
        QTest::newRow("outside Shift-JIS") << u"𠮷野家の家計"_s << false;
        QTest::newRow("Korean") << u"가계부"_s << false;
        // These three rows are accepted, so circled digits, the wave dash and half-width kana pass
        // the Shift-JIS test.
        QTest::newRow("circled digit") << u"家計簿①"_s << true;
        QTest::newRow("wave dash") << u"家計簿～２"_s << true;
        QTest::newRow("half-width kana") << u"ｶｹｲﾎﾞ"_s << true;
    }
    void bookNameFault()
    {
        QFETCH(QString, name);
        QFETCH(bool, usable);
        QCOMPARE(BookNameFault(name).isEmpty(), usable);
    }
    void bookNameFaultNamesTheCharacters()
    {
        // Each refused character is named once, in order of first appearance and space separated:
        // 😀 appears twice in the input but the fault ends with "😀 𠮷".
        const QString fault = BookNameFault(u"a😀b𠮷😀"_s);
        QVERIFY2(fault.startsWith(u"家計簿の名称に次の文字は使えません。"_s), qPrintable(fault));
        QVERIFY(fault.endsWith(u"😀 𠮷"_s));
        // Renaming asks again after saying why.
        RegisterBook(userStore(), u"A"_s, place() + "/A", true);
        DialogQueue dialogs;
        // The first input gives 家計簿😀, the refusal that names 😀 is answered OK, and the second
        // input 家計簿 is taken.
        dialogs.input(u"家計簿😀"_s).answer(mrOk, u"😀"_s).input(u"家計簿"_s);
        QString name = u"A"_s;
        // name starts as A and holds the accepted name once AskNewBookName returns true.
        QVERIFY(AskNewBookName(TestWindows::scripted(), userStore(), name));
        QCOMPARE(name, u"家計簿"_s);
    }

    // A book's folder is absolute whatever is typed or passed: no folder is the
    // place of new books, a relative one is refused, and the list never holds
    // a path that depends on the folder the program ran in.
    void bookFoldersAreAbsolute()
    {
        // The handler fills both the name and the folder box of the name-and-place form, then
        // answers OK.
        const auto typeNameAndFolder = [](const QString &name, const QString &dir) {
            ModalForms::push([name, dir](QDialog &d) {
                auto &f = dynamic_cast<TFormInputNewName &>(d);
                f.EditKakeiboName->setText(name);
                f.DirEditEditKakeiboDir->setText(dir);
                return int(mrOk);
            });
        };
        DialogQueue dialogs;
        TFormNewData wizard(*dm);
        typeNameAndFolder(u"相対"_s, u"relative/place"_s);
        // The relative folder is refused with this message and the form comes back; the second
        // answer leaves the folder empty, which gives place()/空.
        dialogs.answer(mrOk, u"指定されたフォルダは使用できません。"_s);
        typeNameAndFolder(u"空"_s, QString());
        QString name, folder;
        QVERIFY(wizard.AskNewBookFolder(name, folder));
        QCOMPARE(name, u"空"_s);
        QCOMPARE(folder, place() + u"/空"_s);
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(dialogs.done());
        // The relative folder was refused before anything was made: nothing appears under the
        // working directory.
        QVERIFY(!QFileInfo::exists(u"relative"_s));

        // A relative path passed to RegisterBook is stored resolved and normalized against the
        // current directory: rel/../book reads back as <current>/book.
        RegisterBook(userStore(), u"R"_s, u"rel/../book"_s, false);
        QCOMPARE(BookFolder(userStore(), u"R"_s), QDir::current().absoluteFilePath(u"book"_s));
    }

    void askNewBookNameRefusesTakenAndUnusableNames()
    {
        // 家計簿1 is registered so that typing it again counts as taken.
        RegisterBook(userStore(), u"家計簿1"_s, place() + "/x", false);
        DialogQueue dialogs;
        // The taken name is followed by a step with the "already used" text, the unusable a/b by a
        // refusal answered OK, and the third name 新しい本 is taken.
        dialogs.input(u"家計簿1"_s, u"データの名称を入力してください。"_s)
            .input(u"a/b"_s, u"この名称はすでに使われています。"_s)
            .answer(mrOk, u"使えません"_s)
            .input(u"新しい本"_s);
        QString name = u"家計簿2"_s;
        QVERIFY(AskNewBookName(TestWindows::scripted(), userStore(), name));
        QCOMPARE(name, u"新しい本"_s);
        QVERIFY(dialogs.done());

        DialogQueue cancelled;
        // An empty input is a cancel: AskNewBookName returns false and name keeps the value it
        // had.
        cancelled.input(QString());
        QVERIFY(!AskNewBookName(TestWindows::scripted(), userStore(), name));
        QCOMPARE(name, u"新しい本"_s);
    }

    void registerAndUnregisterKeepCurrentSound()
    {
        RegisterBook(userStore(), u"A"_s, place() + "/A", true);
        RegisterBook(userStore(), u"B"_s, place() + "/B", false);
        UnregisterBook(userStore(), u"A"_s);
        // The removed book must not stay current: the next start would read it
        // back and list it again with a folder that does not exist.
        QCOMPARE(CurrentBookName(userStore()), u"B"_s);
        QCOMPARE(BookNames(userStore()), QStringList{u"B"_s});
        // Renaming carries the current mark to the new name and keeps the folder place()/B, so no
        // folder is moved.
        RenameBook(userStore(), u"B"_s, u"C"_s);
        QCOMPARE(CurrentBookName(userStore()), u"C"_s);
        QCOMPARE(BookFolder(userStore(), u"C"_s), place() + "/B");
    }

    void firstStartMakesAndOpensABook()
    {
        DialogQueue dialogs;
        const QString base = env->path("chosen");
        // A file where the folder would go: the folder cannot be made.
        QFile blocker(env->path("blocker"));
        // An empty file named blocker makes blocker/books impossible to create, because its parent
        // is a file.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ModalForms::push([this, base](QDialog &d) {
            auto &w = dynamic_cast<TFormNewData &>(d);
            // Offered: the dedicated folder and the documents folder.
            if (!w.EditSenyoDir->text().endsWith("/PomuZenitDir") || !w.EditMyDocument->text().endsWith("/PomuZenitDir"))
                return int(mrCancel);
            w.ActSenyouDir->setChecked(true);
            w.EditSenyoDir->setText(env->path("blocker/books"));
            w.ActiOKExecute(); // refused by the write test: the page stays
            // Had the unusable folder been taken, the handler cancels and the later checks fail.
            if (w.result() == mrOk)
                return int(mrCancel);
            w.EditSenyoDir->setText(base);
            w.ActiOKExecute();
            return w.result();
        });
        // The queued answers follow the order the messages appear: the folder refusal, then
        // "choose one", then the created notice.
        dialogs.answer(mrOk, u"指定されたフォルダは作成できません。"_s);
        ModalForms::push([](QDialog &d) {
            auto &s = dynamic_cast<TFormStartData &>(d);
            s.BtnExecuteClick(); // nothing chosen: refused with a message
            if (s.result() == mrOk)
                return int(mrCancel);
            // After the refused empty choice, the first item is chosen and execution goes on to
            // the name form.
            s.setItemIndex(0);
            s.BtnExecuteClick();
            return s.result();
        });
        dialogs.answer(mrOk, u"どちらか選択してください。"_s);
        QString title;
        typeNewName(QString(), &title);
        // The expected notice has a full-width space between the book name and the rest of the
        // text.
        dialogs.answer(mrOk, u"家計簿1　を作成しました。"_s);

        const TStartupOpening started = startUp();
        QVERIFY(started);
        QVERIFY(dialogs.done());
        QCOMPARE(title, u"データの名称を入力してください。"_s);
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(!started.cancelled);
        QCOMPARE(dm->bookName(), u"家計簿1"_s);
        // The chosen base is stored as DataPlace under CurrentFolders, and the new book's folder
        // is base/家計簿1.
        QCOMPARE(book().reg->readString("CurrentFolders", "DataPlace", QString()), base);
        QCOMPARE(BookFolder(userStore(), u"家計簿1"_s), base + "/家計簿1");
        QCOMPARE(CurrentBookName(userStore()), u"家計簿1"_s);
        QVERIFY(dm->bookData().HimokuTbl->isActive());
    }

    void firstStartCancelledRegistersNothing()
    {
        DialogQueue dialogs;
        // Cancelling the first form ends the start-up: it returns false with cancelled set,
        // nothing is open and nothing is registered.
        cancelForm();
        const TStartupOpening started = startUp();
        QVERIFY(!started);
        // Ended by the user, which failed in nothing.
        QVERIFY(started.cancelled);
        QVERIFY(!dm->bookData().DataOpen);
        QVERIFY(BookNames(userStore()).isEmpty());
    }

    // The start-up by number of registered books, with steps of its own in
    // place of the dialogs.
    void startupByBookCount()
    {
        // None: the first-book step; refusing it ends the start-up, cancelled.
        int firstBookRuns = 0;
        StartupBookSteps steps;
        // A firstBook step that returns false is a refusal; it runs once and the start-up reports
        // cancelled.
        steps.firstBook = [&firstBookRuns](TBookOpener &) { ++firstBookRuns; return false; };
        const TStartupOpening refused = OpenBookAtStart(*dm, steps);
        QVERIFY(!refused);
        QVERIFY(refused.cancelled);
        QCOMPARE(firstBookRuns, 1);
        QVERIFY(!dm->bookData().DataOpen);
        QVERIFY(BookNames(userStore()).isEmpty());
        // None and no first-book step: nothing to show, the start failed.
        const TStartupOpening without = OpenBookAtStart(*dm, {});
        QVERIFY(!without && !without.cancelled);

        // None, and the first-book step makes and points at a book: it is opened.
        const QString made = makeBook(u"新"_s, false);
        // The step registers 新 as current and opens it through the opener; returning its result
        // lets the start-up report the book as open.
        steps.firstBook = [&](TBookOpener &books) {
            RegisterBook(userStore(), u"新"_s, made, true);
            QString f = made;
            return books.OpenDataFolder(u"新"_s, f);
        };
        const TStartupOpening firstBook = OpenBookAtStart(*dm, steps);
        QVERIFY(firstBook);
        QVERIFY(dm->bookData().DataOpen && !firstBook.cancelled);
        QCOMPARE(dm->bookName(), u"新"_s);
        // The book is closed so that DataOpen below reflects only the next run.
        dm->CloseAndBackUp(false);

        // Several: the chooser; closed without a choice leaves the start-up cancelled.
        makeBook(u"二"_s);
        bool chooserShown = false;
        steps.chooser = [&chooserShown](TBookOpener &) { chooserShown = true; };
        const TStartupOpening chosen = OpenBookAtStart(*dm, steps);
        // The chooser step chose nothing, yet the result is true; only cancelled and DataOpen show
        // that no book was opened.
        QVERIFY(chosen);
        QVERIFY(chooserShown);
        QVERIFY(chosen.cancelled);
        QVERIFY(!dm->bookData().DataOpen);
    }

    void oneBookOpensDirectly()
    {
        const QString folder = makeBook(u"家計簿1"_s);
        // A stale current name (the book was unlisted) never comes back.
        book().reg->WriteStringAndUpdate("CurrentFolders", "Current", u"消えた本"_s);
        DialogQueue dialogs;
        QVERIFY(startUp());
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(dm->bookName(), u"家計簿1"_s);
        QCOMPARE(BookNames(userStore()), QStringList{u"家計簿1"_s});
        QVERIFY(dialogs.done());
    }

    void severalBooksGoThroughTheChooser()
    {
        makeBook(u"A"_s);
        const QString b = makeBook(u"B"_s);
        makeBook(u"C"_s);
        // C is made current so the chooser's first selection can be checked as C.
        book().reg->WriteStringAndUpdate("CurrentFolders", "Current", u"C"_s);
        DialogQueue dialogs;
        QString selectedAtFirst;
        ModalForms::push([&selectedAtFirst](QDialog &d) {
            auto &c = dynamic_cast<TFormSelectData &>(d);
            selectedAtFirst = c.selectedName();
            // Index 1 is B, the list being A, B, C; opening sets the form's result that the
            // handler returns.
            c.SelectBook(1);
            c.ActionOpenExecute();
            return c.result();
        });
        const TStartupOpening started = startUp();
        QVERIFY(started);
        QCOMPARE(selectedAtFirst, u"C"_s);
        QVERIFY(dm->bookData().DataOpen);
        QVERIFY(!started.cancelled);
        QCOMPARE(dm->bookName(), u"B"_s);
        // The open book's folder is the one makeBook returned for B.
        QCOMPARE(dm->dataFolder(), b);
        QVERIFY(dialogs.done());
    }

    void chooserClosedWithoutABook()
    {
        makeBook(u"A"_s);
        makeBook(u"B"_s);
        DialogQueue dialogs;
        ModalForms::push([](QDialog &d) {
            // CancelClick sets the dialog's result, which the handler hands back as the form's
            // result.
            dynamic_cast<TFormSelectData &>(d).CancelClick();
            return d.result();
        });
        QVERIFY(startUp().cancelled);
        QVERIFY(!dm->bookData().DataOpen);
    }

    void movedFolderIsCorrectedAndStored()
    {
        const QString old = makeBook(u"家計簿1"_s);
        const QString moved = place() + "/moved";
        // Renaming the folder leaves the registered path pointing at nothing.
        QVERIFY(QDir().rename(old, moved));
        DialogQueue dialogs;
        // The answers in order: OK to "folder not found", Yes to correcting it, moved from the
        // folder picker, and Yes to saving the corrected setting.
        dialogs.answer(mrOk, u"家計簿のデータフォルダが見つかりません。"_s)
            .answer(mrYes, u"データフォルダの設定を修正しますか？"_s)
            .folder(moved)
            .answer(mrYes, u"修正したデータフォルダの設定を保存しますか"_s);
        QVERIFY(startUp());
        QVERIFY(dialogs.done());
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(BookFolder(userStore(), u"家計簿1"_s), moved);

        // In the chooser: the list shows the corrected folder after the opening.
        dm->CloseAndBackUp(false);
        makeBook(u"B"_s);
        const QString moved2 = place() + "/moved2";
        QVERIFY(QDir().rename(moved, moved2));
        TFormSelectData chooser(*dm);
        DialogQueue again;
        again.answer(mrOk, u"見つかりません"_s)
            .answer(mrYes, u"修正しますか"_s)
            .folder(moved2)
            .answer(mrYes, u"保存しますか"_s);
        ModalForms::push([this, moved2](QDialog &d) {
            auto &c = dynamic_cast<TFormSelectData &>(d);
            // With two books listed, 家計簿1 is found by its index in BookNames rather than assumed
            // at 0.
            c.SelectBook(int(BookNames(userStore()).indexOf(u"家計簿1"_s)));
            c.ActionOpenExecute();
            return c.result();
        });
        // mrOk from the chooser means the book was opened after the correction, and the corrected
        // folder is kept in the list.
        QCOMPARE(chooser.showModal(), int(mrOk));
        QCOMPARE(BookFolder(userStore(), u"家計簿1"_s), moved2);
        QVERIFY(again.done());
    }

    void newBookNamesAreChecked()
    {
        // 家計簿1 is registered and a folder 家計簿2 exists without being registered, so the two
        // refusals differ.
        RegisterBook(userStore(), u"家計簿1"_s, place() + "/家計簿1", false);
        QDir().mkpath(place() + "/家計簿2");
        DialogQueue dialogs;
        TFormNewData wizard(*dm);
        QString title1, title2, title3;
        typeNewName(u"家計簿1"_s, &title1);   // taken: asked again in red
        typeNewName(u"../escape"_s, &title2); // not a folder name
        dialogs.answer(mrOk, u"使えません"_s);
        typeNewName(u"家計簿2"_s, &title3);   // existing folder: used after Yes
        dialogs.answer(mrNo, u"このフォルダはすでに存在します。"_s);
        cancelForm();
        // After No on the existing folder the form comes back and cancelForm ends it, so
        // AskNewBookFolder returns false.
        QString name = u"家計簿2"_s, folder;
        QVERIFY(!wizard.AskNewBookFolder(name, folder));
        // The second showing's title is the "already used" prompt raised by the taken name before
        // it.
        QCOMPARE(title2, u"この名称はすでに使われています。"_s);
        QVERIFY(dialogs.done());
        // ../escape is refused before any folder is made outside place().
        QVERIFY(!QFileInfo::exists(env->path("escape")));
        QCOMPARE(BookNames(userStore()), QStringList{u"家計簿1"_s});

        DialogQueue yes;
        // Second round: Yes to the existing-folder question takes it, and the folder returned is
        // place()/家計簿2.
        typeNewName(u"家計簿2"_s);
        yes.answer(mrYes, u"このフォルダはすでに存在します。"_s);
        QVERIFY(wizard.AskNewBookFolder(name, folder));
        QCOMPARE(folder, place() + "/家計簿2");
    }

    // A folder that holds a book is never taken for a new one: a copy says
    // so, with the book's line count, and asks another name or place.
    void folderHoldingABookIsNotTakenForACopy()
    {
        const QString held = place() + "/家計簿2";
        QVERIFY(QDir().mkpath(held) && CreateBookFromTemplate(TEngineWindows::none(), held));
        const auto bytes = [&held] {
            QFile f(held + "/PomuZenitData.db");
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // The file's bytes are kept to prove later that the existing book was neither written nor
        // replaced.
        const QByteArray before = bytes();
        DialogQueue dialogs;
        TFormNewData wizard(*dm);
        typeNewName(u"家計簿2"_s);
        // The message carries the book's line count, 0 here, and the folder, joined by carriage
        // returns.
        dialogs.answer(mrOk, u"このフォルダにはすでに家計簿があります（明細 0 行）。\r"_s + held
                                 + u"\r別の名称か場所を指定してください。"_s);
        cancelForm();
        QString name = u"家計簿2"_s, folder;
        QVERIFY(!wizard.AskNewBookFolder(name, folder));
        QVERIFY(dialogs.done());
        QCOMPARE(bytes(), before);
    }

    void copyKeepsOrEmptiesByOption_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("journalRows");
        QTest::addColumn<int>("budgetRows");
        QTest::addColumn<int>("cardRows");
        // Option 0 keeps the journal's 3 rows (row 0 and DATANO 1 and 2), the budget and the card;
        // 1 keeps the card but leaves row 0 only and no budget; 2 keeps settings only.
        QTest::newRow("everything") << 0 << 3 << 1 << 1;
        QTest::newRow("settings and cards") << 1 << 1 << 0 << 1;
        QTest::newRow("settings only") << 2 << 1 << 0 << 0;
    }
    void copyKeepsOrEmptiesByOption()
    {
        QFETCH(int, option);
        QFETCH(int, journalRows);
        QFETCH(int, budgetRows);
        QFETCH(int, cardRows);
        const QString source = makeBook(u"元"_s);
        {
            // The braces end this connection's scope before exec opens its own connections on the
            // same file.
            Database db;
            db.open(source + "/PomuZenitData.db");
            InsertJournalLine(db, {.dataNo = 1, .date = "2024-05-01", .amount = 100, .debit = 107, .credit = 100});
            InsertJournalLine(db, {.dataNo = 2, .date = "2024-05-02", .amount = 200, .debit = 107, .credit = 100});
        }
        exec(source, "INSERT INTO Yosan (DATANO, RECDATE, HIMOKUCODE, KINGAKU) VALUES (1, '2024-05-01', 100, 5000)");
        exec(source, "INSERT INTO ReserveList (DATANO, RECEIPTNO, NAME) VALUES (1, 7, 'card')");
        exec(source, "INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES (1, '2024-05-01', 'diary')");
        exec(source, "INSERT INTO Himoku (CODE, NAME, BUNRUI) VALUES (150, 'mine', 2)");
        // AutoInc's master.db counter is set to 77, a known value the copy must keep.
        exec(source, "DELETE FROM AutoInc WHERE NAME = 'master.db'");
        exec(source, "INSERT INTO AutoInc (NAME, MAXNO) VALUES ('master.db', 77)");
        // A file beside the database, expected in the copy with the same content.
        QFile memo(source + "/MemoRandum.txt");
        QVERIFY(memo.open(QIODevice::WriteOnly));
        memo.write("note");
        memo.close();

        DialogQueue dialogs;
        TFormNewData wizard(*dm);
        QString folder = source;
        // The copy starts from the open book: after FrBtnCopyClick the wizard shows its folder as
        // the source.
        QVERIFY(dm->OpenDataFolder(u"元"_s, folder));
        wizard.FrBtnCopyClick();
        QCOMPARE(wizard.LbEditDir->text(), source);
        wizard.setCopyOption(option);
        typeNewName(u"写し"_s);
        QVERIFY(wizard.CopyBook());
        QVERIFY(dialogs.done());

        const QString copy = BookFolder(userStore(), u"写し"_s);
        QCOMPARE(copy, place() + "/写し");
        QCOMPARE(CurrentBookName(userStore()), u"写し"_s);
        QCOMPARE(dm->bookName(), u"写し"_s);
        QCOMPARE(count(copy, "SELECT COUNT(*) FROM Master"), journalRows);
        QCOMPARE(count(copy, "SELECT COUNT(*) FROM Master WHERE DATANO = 0"), 1);
        // Row 0 of the copy is the one a new book has, column by column.
        const QString fresh = makeBook(u"新"_s, false);
        // The copy's row 0 must equal, column by column, the row 0 of a fresh unregistered book.
        QCOMPARE(rowZero(copy), rowZero(fresh));
        QVERIFY(!rowZero(fresh).isEmpty());
        QCOMPARE(count(copy, "SELECT COUNT(*) FROM Yosan"), budgetRows);
        QCOMPARE(count(copy, "SELECT COUNT(*) FROM ReserveList"), cardRows);
        // The memo row is dropped under every option, while the custom Himoku row and the AutoInc
        // counter are kept.
        QCOMPARE(count(copy, "SELECT COUNT(*) FROM Memo"), 0);
        QCOMPARE(count(copy, "SELECT COUNT(*) FROM Himoku WHERE CODE = 150"), 1);
        QCOMPARE(count(copy, "SELECT MAXNO FROM AutoInc WHERE NAME = 'master.db'"), 77);
        QVERIFY(QFile::exists(copy + "/PomuZenitData.ini"));
        QFile copiedMemo(copy + "/MemoRandum.txt");
        QVERIFY(copiedMemo.open(QIODevice::ReadOnly));
        QCOMPARE(copiedMemo.readAll(), QByteArray("note"));
        // The source is untouched.
        QCOMPARE(count(source, "SELECT COUNT(*) FROM Master"), 3);
        QCOMPARE(count(source, "SELECT COUNT(*) FROM Memo"), 1);

        // The copy, now the current book, can be logged into and opened.
        QVERIFY(dm->LoginAndOpen());
        QVERIFY(dm->bookData().DataOpen);
    }

    void copyOfAProtectedBookAsksItsPassword()
    {
        const QString source = makeBook(u"鍵"_s);
        {
            Database db;
            db.open(source + "/PomuZenitData.db");
            db.exec("INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES (1, '2024-05-01', 'diary')");
        }
        {
            // A plain book is protected by exporting it into an encrypted one.
            {
                Database enc;
                enc.open(source + "/enc.db", u"pw"_s, true);
                enc.exec("CREATE TABLE made (x)");
                enc.exec("DROP TABLE made");
            }
            Database plain;
            plain.open(source + "/PomuZenitData.db");
            // SQLCipher's sqlcipher_export copies the whole plain book into the attached keyed
            // file, which then replaces PomuZenitData.db.
            plain.exec(QString("ATTACH DATABASE '%1' AS enc KEY 'pw'").arg(source + "/enc.db"));
            plain.exec("SELECT sqlcipher_export('enc')");
            plain.exec("DETACH DATABASE enc");
        }
        QVERIFY(QFile::remove(source + "/PomuZenitData.db"));
        QVERIFY(QFile::rename(source + "/enc.db", source + "/PomuZenitData.db"));
        int asked = 0;
        // The password answer counts its calls and gives pw; the copy is expected to ask exactly
        // once.
        windows.password = [&asked](const QString &, QString &password) {
            ++asked;
            password = u"pw"_s;
            return true;
        };
        DialogQueue dialogs;
        TFormNewData wizard(*dm);
        QString folder = source;
        QVERIFY(dm->OpenDataFolder(u"鍵"_s, folder));
        wizard.setCopyOption(TFormNewData::CopySettingsOnly);
        typeNewName(u"鍵の写し"_s);
        QVERIFY(wizard.CopyBook());
        QCOMPARE(asked, 1);
        QVERIFY(dm->LoginAndOpen());
        QCOMPARE(dm->bookName(), u"鍵の写し"_s);
        // The settings-only copy has no memo row even though the source has one.
        QCOMPARE(dm->bookData().MainDatabase.scalar("SELECT COUNT(*) FROM Memo").toInt(), 0);
        // The copy is as protected as its source.
        Database plain;
        plain.open(BookFolder(userStore(), u"鍵の写し"_s) + "/PomuZenitData.db");
        // Without the key the copy's file cannot be read.
        QVERIFY(!plain.canRead());
    }

    void chooserEditsTheList()
    {
        const QString a = makeBook(u"A"_s);
        makeBook(u"B"_s);
        book().reg->WriteStringAndUpdate("CurrentFolders", "Current", u"A"_s);
        TFormSelectData chooser(*dm);
        // With StatusBook holding the current name, FillBookList selects A and shows its folder.
        chooser.SetDetailMode(true);
        chooser.StatusBook->setText(CurrentBookName(userStore()));
        chooser.FillBookList();
        QCOMPARE(chooser.selectedName(), u"A"_s);
        QCOMPARE(chooser.LbEditDir->text(), a);
        // Drawing the widget must give an image while a book is selected.
        QVERIFY(!chooser.grab().isNull()); // the list draws its selected book

        DialogQueue dialogs;
        // A folder already listed selects its book instead of adding it twice.
        dialogs.folder(a).answer(mrOk, u"すでに登録されています。"_s);
        chooser.SelectBook(1);
        chooser.AddList();
        QCOMPARE(chooser.selectedName(), u"A"_s);
        QCOMPARE(BookNames(userStore()).size(), 2);

        // Removing the current book moves "Current" to one still listed.
        chooser.ActionDeleteExecute();
        QCOMPARE(BookNames(userStore()), QStringList{u"B"_s});
        QCOMPARE(CurrentBookName(userStore()), u"B"_s);
        QVERIFY(QFileInfo::exists(a + "/PomuZenitData.db"));
        // Deleting the last listed book is refused with this message and the list stays.
        dialogs.answer(mrOk, u"リストを空にすることはできません。"_s);
        chooser.ActionDeleteExecute();
        QCOMPARE(BookNames(userStore()), QStringList{u"B"_s});

        // Adding back under a new name; renaming keeps the folder.
        dialogs.folder(a).input(u"A2"_s);
        chooser.AddList();
        QCOMPARE(BookFolder(userStore(), u"A2"_s), a);
        chooser.SelectBook(int(BookNames(userStore()).indexOf(u"B"_s)));
        // Renaming the current B to B2 moves the current mark and the selection to B2.
        dialogs.input(u"B2"_s, u"データの名称を入力してください。"_s);
        chooser.RenameBook();
        QCOMPARE(CurrentBookName(userStore()), u"B2"_s);
        QVERIFY(!IsRegisteredBook(userStore(), u"B"_s));
        QCOMPARE(chooser.selectedName(), u"B2"_s);

        // Relocating asks first; No changes nothing.
        const QString elsewhere = env->path("elsewhere");
        // No to the relocation question leaves B2's folder at place()/B.
        dialogs.folder(elsewhere).answer(mrNo, u" のデータフォルダを変更していいですか？"_s);
        chooser.SelectFolder();
        QCOMPARE(BookFolder(userStore(), u"B2"_s), place() + "/B");
        chooser.SelectBook(int(BookNames(userStore()).indexOf(u"B2"_s)));
        // With B2 selected again, Yes moves its registered folder to elsewhere.
        dialogs.folder(elsewhere).answer(mrYes, u"B2 のデータフォルダを変更していいですか？"_s);
        chooser.SelectFolder();
        QCOMPARE(BookFolder(userStore(), u"B2"_s), elsewhere);
        QVERIFY(dialogs.done());
    }
};

QTEST_MAIN(TestBooks)
#include "tst_books.moc"

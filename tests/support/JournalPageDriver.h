#pragma once

#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolBar>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "PageContextFixture.h"
#include "TestEnv.h"
#include "TestWindows.h"
#include "app/MainForm.h"
#include "app/PageFrames.h"
#include "app/ProgramWindows.h"
#include "books/DataOpSqlPage.h"
#include "books/FormDataOperation.h"
#include "books/FrameDataKanri.h"
#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "dialogs/EngineDialogs.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "engine/DatModEvents.h"
#include "engine/DatModSql.h"
#include "engine/EngineWindows.h"
#include "engine/FormatSettings.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Vocabulary.h"
#include "journal/DeruSelecterWiring.h"
#include "journal/FrameDeru.h"
#include "journal/MeisaiGrid.h"
#include "journal/SlipPanel.h"
#include "platform/db/DataSetModel.h"

// The program as a user meets it, for the tests that drive the expense page:
// a temporary world with one book made from the template, the main window
// started on it, and the user's ways of typing into the page. A test class
// derives from it next to QObject and calls makeBook() and dropWorld() from its
// init() and cleanup().
struct JournalPageDriver
{
    std::unique_ptr<TestEnv> env;
    TProgramWindows programWindows;
    TestWindows windows;
    std::unique_ptr<TDatMod> dm;
    std::unique_ptr<TDatModSql> dmSql;
    std::unique_ptr<TMainForm> window;
    QString folder;

    // The book on the driver's modules: the one the window is handed once it
    // is started (copies share its objects).
    TBook book() const { return BookFixture::testBook(dm.get(), dmSql.get()); }

    // A new book "家計簿" from the template, registered as the current one.
    void makeBook()
    {
        env = std::make_unique<TestEnv>();
        FixProgramFormats();
        // The session makes the per-user store.
        dm = std::make_unique<TDatMod>(TestWindows::scripted());
        book().reg->WriteStringAndUpdate(QStringLiteral("CurrentFolders"), QStringLiteral("DataPlace"),
                                         env->path(QStringLiteral("place")));
        folder = env->path(QStringLiteral("books/家計簿"));
        QDir().mkpath(folder);
        QVERIFY(CreateBookFromTemplate(TEngineWindows::none(), folder));
        RegisterBook(book().reg, QStringLiteral("家計簿"), folder, true);
    }

    // Starts the main window as the program does; the expense page it shows,
    // or nullptr when no book was opened.
    TFrameDeru *start()
    {
        if (!dm)
            dm = std::make_unique<TDatMod>(TestWindows::scripted());
        // The program's answers, without the holiday check after the opening.
        windows.base = &programWindows;
        windows.skipHolidayCheck = true;
        dm->SetWindows(windows);
        InstallTableEvents(dm->bookData());
        // The second session, as the program's start-up makes it (the
        // category pickers fill from it).
        dmSql = std::make_unique<TDatModSql>(dm->bookData());
        // The welcome note is the management page's to test.
        TMainForm::Parts parts = StandardWindowParts(*dm);
        parts.showFirstUseNote = nullptr;
        window = std::make_unique<TMainForm>(*dm, std::move(parts));
        window->resize(1200, 800);
        window->show();
        window->activateWindow();
        // Typing needs the window active; a platform that cannot say so is not waited for.
        (void)QTest::qWaitForWindowActive(window.get());
        if (!dm->bookData().DataOpen)
            return nullptr;
        return qobject_cast<TFrameDeru *>(window->frameOf(TPageNo::Deru));
    }

    // Closes the program (the book is closed and backed up as at its end).
    void stop()
    {
        if (window)
            window->close();
        window.reset();
        dmSql.reset();
        dm.reset();
    }

    void dropWorld()
    {
        stop();
        env.reset();
    }

    // The page of a tab selected as the user selects it; null when it is not
    // shown then.
    template <class Page> Page *show(TPageNo pageNo)
    {
        if (!window->SelectPage(pageNo))
            return nullptr;
        auto *page = qobject_cast<Page *>(window->frameOf(pageNo));
        return page && page->isVisible() ? page : nullptr;
    }

    // A statement that changes one row, run on the SQL page of the data
    // operations (管理, データを一括修正) as the user runs it: the warnings
    // on the way there answered, the statement typed and run, the operations
    // closed again.
    void runOnTheSqlPage(const QString &statement)
    {
        auto *kanri = show<TFrameDataKanri>(TPageNo::Kanri);
        QVERIFY(kanri);
        kanri->ApplicationEvents1Idle();
        DialogQueue dialogs;
        dialogs.answer(mrOk, QStringLiteral("必ずバックアップをとってから実行してください。"))
            .answer(mrOk, QStringLiteral("このページでは直接SQL文を発行して高度な操作を行います。"))
            .answer(mrOk, QStringLiteral("1 件のデータを変更します。"));
        QTest::mouseClick(kanri->FrBtnOperation, Qt::LeftButton);
        QTRY_VERIFY(kanri->dataOperation() && kanri->dataOperation()->isVisible());
        QTest::mouseClick(kanri->dataOperation()->FrBtnSQL, Qt::LeftButton);
        TDataOpSqlPage *sql = kanri->dataOperation()->TabSQL;
        QVERIFY(sql);
        sql->MemoSQL->setPlainText(statement);
        QTest::mouseClick(sql->FrBtnNoDataSet, Qt::LeftButton);
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        kanri->dataOperation()->close();
    }

    // Clicks a cell of the monthly table.
    static void clickCell(TFrameDeru *page, int col, int row)
    {
        page->Hyou->model()->scrollIntoView(col, row);
        const QRect r = page->Hyou->cellRect(col, row);
        QVERIFY(!r.isEmpty());
        QTest::mouseClick(page->Hyou->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Clicks the cell of code on the day's column, waits for its lines, then
    // presses Down in the detail grid to start a new line there, as a user
    // begins one. The column and row of the cell come back in col and row.
    void startLineInCell(TFrameDeru *page, int code, const QDate &day, int &col, int &row)
    {
        col = page->table()->columnOfDate(day);
        row = page->table()->rowOfCode(code);
        clickCell(page, col, row);
        QTRY_COMPARE(page->curCode(), code);
        QTRY_VERIFY(!page->cellLoadPending());
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QTRY_VERIFY(MeisaiClt(dm->bookData())->state() == DataSetState::Insert);
    }

    // The table back in front as the user gets it: a click on its column
    // button (a cell of a column with choices shows the selector instead).
    static void showTable(TFrameDeru *page)
    {
        QAction *button = page->selecterWiring()->columnButton(TSelectorKind::MonthTable);
        QVERIFY(button);
        // A button the narrow bar folded away is pressed from its menu.
        QWidget *w = page->ToolBar1->widgetForAction(button);
        if (w && w->isVisible())
            QTest::mouseClick(w, Qt::LeftButton);
        else
            button->trigger();
        QTRY_COMPARE(page->PnLeftStack->currentWidget(), page->Hyou);
        QVERIFY(page->Hyou->isVisible());
    }

    static int gridColumn(TFrameDeru *page, const QString &field)
    {
        const QList<TMyDBGridColumn> cols = page->MyDbGridMeisai->columns();
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].fieldName == field && cols[i].visible)
                return i;
        return -1;
    }

    // Japanese text arrives committed by the input method; plain keys otherwise.
    static void typeText(QLineEdit *editor, const QString &text)
    {
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(editor, text);
        else
            editor->insert(text);
    }

    // A field of the detail's line at row (from 0), as the page holds it.
    QString lineText(int row, const char *field)
    {
        TMeisaiClientDataSet *m = MeisaiClt(dm->bookData());
        m->setRecNo(row + 1);
        return m->fieldByName(QString::fromLatin1(field))->asString();
    }

    // Opens the in-place editor of a column of the current line, its text
    // selected as a click into the cell leaves it.
    static void openCellEditor(TFrameDeru *page, const QString &field, QLineEdit *&editor)
    {
        editor = nullptr;
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        const int col = gridColumn(page, field);
        QVERIFY2(col >= 0, qPrintable(field));
        const QModelIndex index = grid->dataModel()->index(grid->currentIndex().row(), col);
        QVERIFY(index.isValid());
        // Tab from the previous column may have opened the next editor: leave it unchanged.
        grid->postEditor();
        grid->setFocus();
        grid->setCurrentIndex(index);
        grid->edit(index);
        QTRY_VERIFY(grid->editorMode());
        editor = qobject_cast<QLineEdit *>(grid->inplaceEditor());
        QVERIFY(editor);
        editor->setFocus();
        editor->selectAll();
    }

    // Types text into a column of the current line through its in-place
    // editor and leaves it with key.
    static void typeInto(TFrameDeru *page, const QString &field, const QString &text, Qt::Key key)
    {
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        QLineEdit *editor = nullptr;
        openCellEditor(page, field, editor);
        QVERIFY(editor);
        const int col = gridColumn(page, field);
        typeText(editor, text);
        QTest::keyClick(editor, key);
        // The key either closes the editor or moves it to the next column.
        if (key == Qt::Key_Return)
            QTRY_VERIFY(!grid->editorMode());
        else
            QTRY_VERIFY(!grid->editorMode() || grid->currentIndex().column() != col);
    }

    // Types into a slip header box: click, text, Enter.
    static void typeHeader(TSlipFieldEdit *box, const QString &text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        box->setFocus();
        box->selectAll();
        typeText(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // A new line in the detail grid: Down appends one when none is being made.
    void newLine(TFrameDeru *page)
    {
        TMeisaiClientDataSet *lines = MeisaiClt(dm->bookData());
        if (lines->state() == DataSetState::Insert)
            return;
        page->MyDbGridMeisai->setFocus();
        QTest::keyClick(page->MyDbGridMeisai, Qt::Key_Down);
        QTRY_VERIFY(lines->state() == DataSetState::Insert);
    }
};

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "DialogQueue.h"
#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "books/DataOpProgress.h"
#include "books/DataOpSqlPage.h"
#include "books/DataOpSqlResult.h"
#include "books/FormDataOperation.h"
#include "books/FrameDataKanri.h"
#include "controls/FrameBtn.h"
#include "controls/MyDBNavigator.h"
#include "session/DatModLock.h"
#include "platform/db/Database.h"
#include "platform/prompt/DialogScript.h"

using namespace Qt::StringLiterals;

// The data operations in the running program, opened from the management
// page as a user opens them, on a book made from the template.
class TestDataOperations : public QObject, public JournalPageDriver
{
    Q_OBJECT

    TFrameDataKanri *kanri = nullptr;

    // 管理 → データを一括修正, after its warning.
    void openDataOperations()
    {
        QVERIFY(window->SelectPage(TPageNo::Kanri));
        kanri = qobject_cast<TFrameDataKanri *>(window->currentFrame());
        QVERIFY(kanri);
        kanri->ApplicationEvents1Idle();
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"必ずバックアップをとってから実行してください。"_s);
        QTest::mouseClick(kanri->FrBtnOperation, Qt::LeftButton);
        QVERIFY(dialogs.done());
        QVERIFY(kanri->dataOperation());
        QTRY_VERIFY(kanri->dataOperation()->isVisible());
    }

    // The SQL page after its warning.
    TDataOpSqlPage *openSqlPage()
    {
        openDataOperations();
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"このページでは直接SQL文を発行して高度な操作を行います。"_s);
        QTest::mouseClick(kanri->dataOperation()->FrBtnSQL, Qt::LeftButton);
        if (!dialogs.done())
            return nullptr;
        return kanri->dataOperation()->TabSQL;
    }
    // The statement typed and run with 結果セット『あり』, as an editable result.
    static void runLive(TDataOpSqlPage &p, const QString &statement)
    {
        p.MemoSQL->setPlainText(statement);
        if (!p.ChkBoxRequestLive->isChecked())
            QTest::mouseClick(p.ChkBoxRequestLive, Qt::LeftButton, {}, QPoint(4, p.ChkBoxRequestLive->height() / 2));
        QTest::mouseClick(p.FrBtnDataSet, Qt::LeftButton);
    }
    // A cell of the result chosen with a click, its editor opened with F2,
    // the text typed over what it held and the editor left with Tab.
    static void typeIntoCell(TDataOpSqlPage &p, int row, int column, const QString &text)
    {
        QTableView *grid = p.MyDBGridSql;
        const QModelIndex index = p.Model->index(row, column);
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        QCOMPARE(grid->currentIndex(), index);
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Tab);
    }
    QString journal()
    {
        QStringList out;
        Statement st(dm->bookData().MainDatabase, u"SELECT DATANO, RECDATE, KINGAKU, KARICODE, SHOPCODE FROM Master "
                                           "WHERE DATANO > 0 ORDER BY DATANO"_s);
        while (st.next())
            out << u"%1:%2:%3:%4:%5"_s.arg(st.textValue(0), st.textValue(1), st.textValue(2), st.textValue(3),
                                          st.textValue(4));
        return out.join(u' ');
    }
    QString backUps() { return book().reg->readString(u"CurrentFolders"_s, u"DataPlace"_s, QString()) + u"/AutoBackUp"_s; }

private slots:
    void init()
    {
        makeBook();
        // The book's lock date, set before this run of the program: lines on
        // or before the last day of 2010 are locked.
        QFile ini(folder + u"/PomuZenitData.ini"_s);
        QVERIFY(ini.open(QIODevice::Append));
        ini.write(u"\n[Sime]\nLockDate=%1\n"_s.arg(DateToDayNumber(QDate(2010, 12, 31))).toUtf8());
        ini.close();
        QVERIFY(start());
        QCOMPARE(book().values->CurLockDate, QDate(2010, 12, 31));
        // A line of 2007 (locked) and one of 2026, 食費 from 現金.
        InsertJournalLine(dm->bookData().MainDatabase,
                          {.dataNo = 1, .date = u"2007-05-01"_s, .amount = 100.0, .debit = 107, .credit = 100});
        InsertJournalLine(dm->bookData().MainDatabase,
                          {.dataNo = 2, .date = u"2026-01-06"_s, .amount = 200.0, .debit = 107, .credit = 100});
    }
    void cleanup()
    {
        DialogScript::setRefuseUnscripted(true);
        TDataOpProgress::setShowAfterMs(400);
        dropWorld();
    }

    // Every road of the SQL page into the journal keeps the journal's rules:
    // a cell typed into the editable result and posted (the navigator's post,
    // or the next line chosen with the arrow key), and a typed statement. A
    // refused change is told in the journal pages' words and leaves the book
    // as it was; one that passes is committed only after the question.
    void journalRulesOnEveryRoad_data()
    {
        QTest::addColumn<QString>("road"); // "post", "down" (a cell) or "typed"
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");  // of SELECT * FROM Master
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("after");
        const QString before = u"1:2007-05-01:100.0:107:0 2:2026-01-06:200.0:107:0"_s;
        const QString locked = u"ロックされた日付のデータは入力できません。"_s;
        const QString unknown = u"この家計簿にないコードの明細があるので保存できません。"_s;
        constexpr int date = 2, amount = 3, shop = 5, kari = 9;
        QTest::newRow("a locked line's amount") << u"post"_s << 1 << amount << u"500"_s << locked << before;
        QTest::newRow("a locked line's amount, left with the arrow")
            << u"down"_s << 1 << amount << u"500"_s << locked << before;
        QTest::newRow("a line moved onto a locked day") << u"post"_s << 2 << date << u"2008-01-01"_s << locked << before;
        QTest::newRow("an amount beyond the book's") << u"post"_s << 2 << amount << u"100000000000000"_s
                                                     << u"金額が大きすぎます。"_s << before;
        QTest::newRow("a category the book has not") << u"post"_s << 2 << kari << u"999"_s
                                                     << unknown + u"\r費目・口座のコード 999"_s << before;
        QTest::newRow("a shop the book has not") << u"down"_s << 1 << shop << u"777"_s << locked << before;
        QTest::newRow("a shop the book has not, open line") << u"post"_s << 2 << shop << u"777"_s
                                                            << u"店名のコード 777"_s << before;
        QTest::newRow("an open line's amount") << u"post"_s << 2 << amount << u"300"_s
                                               << u"1 件のデータを変更します。"_s
                                               << u"1:2007-05-01:100.0:107:0 2:2026-01-06:300.0:107:0"_s;
        QTest::newRow("typed: every amount")
            << u"typed"_s << 0 << 0 << u"UPDATE Master SET KINGAKU = KINGAKU + 1 WHERE DATANO > 0"_s << locked
            << before;
        QTest::newRow("typed: a locked line deleted") << u"typed"_s << 0 << 0
                                                      << u"DELETE FROM \"Master.db\" WHERE DATANO = 1"_s
                                                      << u"ロックされた日付のデータは削除できません。"_s << before;
        QTest::newRow("typed: a locked line replaced")
            << u"typed"_s << 0 << 0
            << u"INSERT OR REPLACE INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
               "VALUES (1, '2026-02-01', 5, 107, 100)"_s
            << u"ロックされた日付のデータは削除できません。"_s << before;
        QTest::newRow("typed: a locked line's number taken")
            << u"typed"_s << 0 << 0 << u"UPDATE OR REPLACE Master SET DATANO = 1 WHERE DATANO = 2"_s
            << u"ロックされた日付のデータは削除できません。"_s << before;
        QTest::newRow("typed: the rules dropped first")
            << u"typed"_s << 0 << 0 << u"DROP TRIGGER pz_rule_update; UPDATE Master SET KINGAKU = 0"_s
            << u"このプログラムが使うもので、削除できません。"_s << before;
        QTest::newRow("typed: an unknown code") << u"typed"_s << 0 << 0
                                                << u"UPDATE Master SET KARICODE = 999 WHERE DATANO = 2"_s
                                                << unknown << before;
        QTest::newRow("typed: open lines") << u"typed"_s << 0 << 0
                                           << u"UPDATE Master SET KINGAKU = 250 WHERE RECDATE > '2010-12-31'"_s
                                           << u"1 件のデータを変更します。"_s
                                           << u"1:2007-05-01:100.0:107:0 2:2026-01-06:250.0:107:0"_s;
    }
    void journalRulesOnEveryRoad()
    {
        QFETCH(QString, road);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, told);
        QFETCH(QString, after);
        TDataOpSqlPage *p = openSqlPage();
        QVERIFY(p);
        dm->bookData().DataChanged = false;
        DialogQueue dialogs;
        dialogs.answer(mrOk, told);
        if (road == u"typed") {
            p->MemoSQL->setPlainText(typed);
            QTest::mouseClick(p->FrBtnNoDataSet, Qt::LeftButton);
        } else {
            runLive(*p, u"SELECT * FROM Master WHERE DATANO > 0 ORDER BY DATANO"_s);
            QVERIFY(p->CanModify());
            typeIntoCell(*p, line - 1, column, typed);
            QVERIFY(p->Editing());
            if (road == u"down") {
                // The arrow from the line above, to the line below; the last
                // line posts with the navigator.
                QTest::keyClick(p->MyDBGridSql, line == 1 ? Qt::Key_Down : Qt::Key_Up);
            } else {
                QTest::mouseClick(p->MyDBNavigator2->BtnPost, Qt::LeftButton);
            }
            QVERIFY(!p->Editing());
        }
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        const bool refused = after == journal() && !told.contains(u"件のデータを変更します"_s);
        QCOMPARE(journal(), after);
        QCOMPARE(dm->bookData().DataChanged, !refused);
        if (refused)
            QVERIFY(dialogs.shownTexts().constLast().endsWith(u"データは変更されていません。"_s));
        if (road != u"typed") {
            // The line shows what the book holds.
            Statement st(dm->bookData().MainDatabase, u"SELECT * FROM Master WHERE DATANO = ?"_s);
            st.bind(1, line);
            QVERIFY(st.next());
            QCOMPARE(p->Model->index(line - 1, column).data().toString(), st.textValue(column));
        }
        QVERIFY(!dm->bookData().MainDatabase.inTransaction());
    }

    // A locked line of the editable result is not deleted by the navigator:
    // the data operations' journal page's words, and the line stays.
    void lockedLineNotDeleted()
    {
        TDataOpSqlPage *p = openSqlPage();
        QVERIFY(p);
        runLive(*p, u"SELECT DATANO, RECDATE, KINGAKU FROM Master WHERE DATANO > 0 ORDER BY DATANO"_s);
        QTest::mouseClick(p->MyDBGridSql->viewport(), Qt::LeftButton, {},
                          p->MyDBGridSql->visualRect(p->Model->index(0, 2)).center());
        const QString before = journal();
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"レコードを削除してもよいですか？"_s)
            .answer(mrOk, u"ロックされた日付のデータは削除できません。"_s);
        QTest::mouseClick(p->MyDBNavigator2->BtnDelete, Qt::LeftButton);
        QVERIFY(dialogs.done());
        QCOMPARE(journal(), before);
        QCOMPARE(p->Model->rowCount(), 2);
        // The open line goes, after the same question as a typed statement.
        QTest::mouseClick(p->MyDBGridSql->viewport(), Qt::LeftButton, {},
                          p->MyDBGridSql->visualRect(p->Model->index(1, 2)).center());
        dialogs.answer(mrOk, u"レコードを削除してもよいですか？"_s).answer(mrOk, u"1 件のデータを変更します。"_s);
        QTest::mouseClick(p->MyDBNavigator2->BtnDelete, Qt::LeftButton);
        QVERIFY(dialogs.done());
        QCOMPARE(journal(), u"1:2007-05-01:100.0:107:0"_s);
        QCOMPARE(p->Model->rowCount(), 1);
    }

    // The first line written from the editable result in this run of the
    // program writes the automatic backup first and says so in the question;
    // キャンセル keeps the book (and the grid) as they were, and the next
    // write asks again without a second backup.
    void firstGridWriteTakesTheBackUp()
    {
        TDataOpSqlPage *p = openSqlPage();
        QVERIFY(p);
        const QString first = backUps() + u"/家計簿_1.pbk"_s;
        QVERIFY(!QFile::exists(first));
        runLive(*p, u"SELECT DATANO, KINGAKU FROM Master WHERE DATANO > 0 ORDER BY DATANO"_s);
        DialogQueue dialogs;
        dialogs.answer(mrCancel, u"1 件のデータを変更します。\r（実行前の家計簿は自動バックアップに保存しました。）"_s);
        typeIntoCell(*p, 1, 1, u"999"_s);
        QTest::mouseClick(p->MyDBNavigator2->BtnPost, Qt::LeftButton);
        QVERIFY(dialogs.done());
        QVERIFY(QFile::exists(first));
        QCOMPARE(p->Model->index(1, 1).data().toString(), u"200.0"_s);
        QCOMPARE(journal(), u"1:2007-05-01:100.0:107:0 2:2026-01-06:200.0:107:0"_s);
        QVERIFY(!dm->bookData().DataChanged);
        dialogs.answer(mrOk, u"1 件のデータを変更します。"_s);
        typeIntoCell(*p, 1, 1, u"999"_s);
        QTest::mouseClick(p->MyDBNavigator2->BtnPost, Qt::LeftButton);
        QVERIFY(dialogs.done());
        QVERIFY(!dialogs.shownTexts().constLast().contains(u"自動バックアップ"_s));
        QVERIFY(!QFile::exists(backUps() + u"/家計簿_2.pbk"_s));
        QCOMPARE(journal(), u"1:2007-05-01:100.0:107:0 2:2026-01-06:999.0:107:0"_s);
        QCOMPARE(p->Model->index(1, 1).data().toString(), u"999.0"_s);
    }

    // A statement that takes a while: its bar with キャンセル stands over the
    // program's window, not in a corner of the screen, and is gone before
    // the question whether to commit comes up.
    void barOverTheWindowAndGoneBeforeTheQuestion()
    {
        window->move(300, 200);
        TDataOpSqlPage *p = openSqlPage();
        QVERIFY(p);
        TDataOpProgress::setShowAfterMs(0);
        DialogScript::setRefuseUnscripted(false);
        QRect bar;
        bool barAtQuestion = true;
        QString question;
        auto *watch = new QTimer(this);
        watch->setInterval(0);
        connect(watch, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<QProgressDialog *>(w);
                if (progress && progress->objectName() == TDataOpProgress::dialogObjectName() && progress->isVisible())
                    bar = progress->frameGeometry();
            }
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            watch->stop();
            question = box->text();
            barAtQuestion = false;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == TDataOpProgress::dialogObjectName() && w->isVisible())
                    barAtQuestion = true;
            for (QAbstractButton *b : box->buttons())
                if (b->text() == u"キャンセル"_s)
                    b->click();
        });
        watch->start();
        p->MemoSQL->setPlainText(u"INSERT INTO Memo (DATANO, RECDATE, MEMO) SELECT x, '2030-01-01', 'x' FROM "
                                 "(WITH RECURSIVE c(x) AS (SELECT 100 UNION ALL SELECT x + 1 FROM c WHERE x < 200000) "
                                 "SELECT x FROM c)"_s);
        QVERIFY(!p->RunWithoutResult());
        QVERIFY2(question.contains(u"件のデータを変更します。"_s), qPrintable(question));
        QVERIFY(!barAtQuestion);
        QVERIFY(!bar.isEmpty());
        QVERIFY2(window->frameGeometry().contains(bar.center()),
                 qPrintable(u"bar at %1,%2"_s.arg(bar.center().x()).arg(bar.center().y())));
        QCOMPARE(dm->bookData().MainDatabase.scalar(u"SELECT COUNT(*) FROM Memo WHERE DATANO >= 100"_s).toInt(), 0);
    }

    // The book cannot be opened again when the dialog ends (here a table of
    // it went behind the program's back): the user is told, the book counts
    // as closed, and the program goes on on the management page, the book's
    // lock let go.
    void failedReopenClosesTheBookAndGoesOn()
    {
        openDataOperations();
        dm->bookData().MainDatabase.exec(u"DROP TABLE ShopList"_s);
        dm->bookData().DataChanged = true;
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"家計簿を開き直せませんでした。家計簿を閉じます。"_s);
        QTest::mouseClick(kanri->dataOperation()->FrBtnEnd, Qt::LeftButton);
        QTRY_VERIFY(!kanri->dataOperation());
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        QVERIFY(!dm->bookData().DataOpen);
        QVERIFY(window->inRescueLayout());
        QVERIFY(qobject_cast<TFrameDataKanri *>(window->currentFrame()));
        QVERIFY(window->windowTitle().endsWith(u"[オフライン]"_s));
        // Another program may take the book now.
        TDatModLock other;
        QVERIFY(other.acquireShared(folder));
        QVERIFY(other.tryExclusive());
        // The files as they were are kept beside the backup generations.
        const QString backups = book().reg->readString(u"CurrentFolders"_s, u"DataPlace"_s, QString()) + u"/AutoBackUp"_s;
        QVERIFY2(QFile::exists(backups + u"/家計簿_damaged.pbk"_s), qPrintable(QDir(backups).entryList().join(u' ')));
        QVERIFY(!QFile::exists(backups + u"/家計簿_1.pbk"_s));
    }

    // A book closed and opened again under the shown page, as a conversion
    // started from the rescue page or the data operations' reopen do, is what
    // the page shows afterwards, not what it read before.
    void shownPageFollowsTheBookOpenedUnderIt()
    {
        auto *page = qobject_cast<TFrameDeru *>(window->currentFrame());
        QVERIFY(page);
        QVERIFY(!page->categoryList().isEmpty());
        const int code = page->categoryList().first().Code;
        dm->CloseAndBackUp(false);
        {
            Database book;
            book.open(folder + u"/PomuZenitData.db"_s);
            Statement(book, u"UPDATE Himoku SET NAME = '変換した費目' WHERE CODE = %1"_s.arg(code)).exec();
            book.close();
        }
        QString pointed = folder;
        QVERIFY(dm->OpenDataFolder(u"家計簿"_s, pointed, true));
        QVERIFY(dm->LoginAndOpen());
        QCOMPARE(window->currentFrame(), page);
        QTRY_COMPARE(page->categoryList().first().Name, u"変換した費目"_s);
    }
};

QTEST_MAIN(TestDataOperations)
#include "tst_dataoperations.moc"

/*
 * Exercises the category and account settings dialog (TFormHimokuSettei), its closing-day history
 * dialog (TFormSimebiList), the entry-options panel (THimokuSonota) and the expense page
 * (TFrameDeru) against a book made fresh for each test. Most tests edit the dialog's pending rows,
 * then save, close or cancel, and check the Himoku, Master, SimebiList and Yosan tables with
 * direct SQL. Message boxes are answered ahead of time through DialogQueue, whose done() confirms
 * the expected boxes came up. Modal dialogs raised by the code under test are driven by callbacks
 * pushed onto ModalForms before the action that opens them.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "PageContextFixture.h"
#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "dialogs/EngineDialogs.h"
#include "dialogs/FormHimokuSettei.h"
#include "dialogs/FormSimebiList.h"
#include "dialogs/HimokuListView.h"
#include "dialogs/HimokuSetteiRows.h"
#include "dialogs/HimokuSonota.h"
#include "dialogs/ModalForm.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"
#include "engine/Vocabulary.h"
#include "journal/FrameDeru.h"
#include "journal/MeisaiGrid.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

// The category and account settings dialog on a book from the shipped
// template: the order list and its renumbering, names, deletes, saving in one
// go, the closing day with its history, the journal page's 設定 button, and
// what the entry options do to the expense page.
class TestHimokuSettei : public QObject, public BookFixture::BookPlace
{
    Q_OBJECT

    Database &db() { return dm->bookData().MainDatabase; }
    // Pre-incremented by addLine, so lines added here get DATANO 5001 and up; the reorder test
    // relies on this when it selects DATANO > 5000.
    int nextDataNo = 5000;
    // Folder of the book made in init; onDisk reads the settings file from it.
    QString folder;

    // One journal line per call: kari is the debit code and kasi the credit code, each with a
    // fresh DATANO.
    void addLine(const QString &date, int kari, int kasi, int amount)
    {
        InsertJournalLine(db(), {.dataNo = ++nextDataNo, .date = date, .amount = amount, .debit = kari, .credit = kasi});
    }

    // Names of the visible expense categories in stored POS order.
    QStringList storedOrder(int bunrui = 2)
    {
        QStringList names;
        // Only rows with VISIBLE = 1 and CODE above 3 are taken, so hidden rows drop out. The
        // default bunrui 2 is the expense page kind and 1 the income kind, matching the dialog's
        // pageKind values.
        Statement st(db(), u"SELECT NAME FROM Himoku WHERE BUNRUI = ? AND VISIBLE = 1 AND CODE > 3 ORDER BY POS"_s);
        st.bind(1, bunrui);
        while (st.next())
            names << st.textValue(0);
        return names;
    }

    // Reads column 0 of the order grid by row index, which is the order the dialog shows; it is
    // compared against storedOrder to see that the view and the table agree.
    QStringList listed(TFormHimokuSettei &f)
    {
        QStringList names;
        for (int r = 0; r < f.STGridPos->rowCount(); ++r)
            names << f.STGridPos->item(r, 0)->text();
        return names;
    }

    std::unique_ptr<TFrameDeru> openExpensePage()
    {
        // The page is sized before InitPage and handed back owned, so each caller decides when it
        // is destroyed.
        auto page = std::make_unique<TFrameDeru>(StandalonePageContext(dm->Book()));
        page->resize(1100, 700);
        page->InitPage();
        return page;
    }

    bool hasQuantityColumn(TFrameDeru &page)
    {
        // The quantity option is seen on the page only as a QUANTITY column in its journal grid,
        // so the scan stops at the first match.
        for (const TMyDBGridColumn &c : page.MyDbGridMeisai->columns())
            if (c.fieldName == u"QUANTITY"_s)
                return true;
        return false;
    }

    // The settings file as it is on disk, not as the store holds it.
    QString onDisk(const QString &section, const QString &key)
    {
        TMyMemIniFile file(TMyMemIniFile::fileIn(folder));
        return file.readString(section, key, u"<none>"_s);
    }

    int codeOf(const QString &name)
    {
        // Looks up the category code by its visible name.
        return db().scalar(u"SELECT CODE FROM Himoku WHERE NAME = ?"_s, {name}).toInt();
    }

private slots:
    // Each test gets a new place and a new book from the 家計簿 template; cleanup closes the place,
    // so nothing carries from one test to the next.
    void init()
    {
        openPlaceWithDialogs();
        folder = makeBook(u"家計簿"_s);
        QVERIFY(!folder.isEmpty());
        // A copy is passed, so whatever OpenBook does with its second argument leaves folder as
        // makeBook returned it.
        QString f = folder;
        QVERIFY(dm->OpenBook(u"家計簿"_s, f));
        QVERIFY(dm->bookData().DataOpen);
    }
    void cleanup() { closePlace(); }

    // A negative index stands for the last row; the test turns it into n - 1 once it knows how
    // many categories there are.
    void reorderKeepsEveryLinesCategory_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("first to last") << 0 << -1;
        QTest::newRow("last to first") << -1 << 0;
        QTest::newRow("one down") << 1 << 2;
    }
    void reorderKeepsEveryLinesCategory()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        const QStringList before = storedOrder();
        // More than three categories are needed so that the first-to-last, last-to-first and
        // one-down moves each give a different order.
        QVERIFY(before.size() > 3);
        const int food = codeOf(u"食費"_s);
        // One line debits 食費 and one debits the last category, both against code 100, so the moves
        // shift the positions of categories that journal lines use.
        addLine(u"2026-01-05"_s, food, 100, 1200);
        addLine(u"2026-01-06"_s, codeOf(before.last()), 100, 800);
        // Snapshot of each new line's debit code before the reorder, compared after the save.
        QList<std::pair<int, int>> lines;
        Statement st(db(), u"SELECT DATANO, KARICODE FROM Master WHERE DATANO > 5000 ORDER BY DATANO"_s);
        while (st.next())
            lines.append({int(st.intValue(0)), int(st.intValue(1))});

        const int n = int(before.size());
        // Example with 10 categories: "first to last" gives f = 0 and t = 9, and
        // QStringList::move(0, 9) puts the first name at the end, as a drag of the first header
        // section to the last place does.
        const int f = from < 0 ? n - 1 : from;
        const int t = to < 0 ? n - 1 : to;
        QStringList expected = before;
        expected.move(f, t);

        TFormHimokuSettei dialog(book());
        QCOMPARE(listed(dialog), before);
        // Dragging a line by its number on the left.
        dialog.STGridPos->verticalHeader()->moveSection(f, t);
        QCOMPARE(listed(dialog), expected);
        // The dragged category stays the current row, and its name is what the name edit shows.
        QCOMPARE(dialog.rows().row(dialog.currentRow()).name(), before.at(f));
        QCOMPARE(dialog.DBEditHimokuName->text(), before.at(f));
        QVERIFY(dialog.rows().hasChanges());
        QVERIFY(dialog.SaveChanges());
        // After the save the table gives the dragged order, and the next query checks that POS
        // runs 0, 1, 2 and so on without gaps.
        QCOMPARE(storedOrder(), expected);
        Statement pos(db(), u"SELECT POS FROM Himoku WHERE BUNRUI = 2 AND VISIBLE = 1 AND CODE > 3 ORDER BY POS"_s);
        for (int i = 0; pos.next(); ++i)
            QCOMPARE(int(pos.intValue(0)), i);
        // The lines still name the same categories.
        QList<std::pair<int, int>> after;
        Statement again(db(), u"SELECT DATANO, KARICODE FROM Master WHERE DATANO > 5000 ORDER BY DATANO"_s);
        while (again.next())
            after.append({int(again.intValue(0)), int(again.intValue(1))});
        // A reorder only rewrites POS: the journal lines keep their debit codes and the code of 食費
        // still names 食費, so codes are never reassigned.
        QCOMPARE(after, lines);
        QCOMPARE(db().scalar(u"SELECT NAME FROM Himoku WHERE CODE = ?"_s, {food}).toString(), u"食費"_s);
    }

    void upDownButtonsAndGapsRenumber()
    {
        // Gaps in the stored POS are closed when the page opens.
        db().exec(u"UPDATE Himoku SET POS = POS * 10 WHERE BUNRUI = 1 AND CODE > 3"_s);
        TFormHimokuSettei dialog(book());
        // Combo index 0 is page kind 1, the income page.
        dialog.SelectPage(0);
        dialog.CmbBoxTitle->setCurrentIndex(0);
        QCOMPARE(dialog.pageKind(), 1);
        const QStringList before = listed(dialog);
        // Closing the gaps on opening already counts as a pending change, before anything is
        // clicked.
        QVERIFY(dialog.rows().hasChanges());
        dialog.setCurrentRow(dialog.rows().shown().first());
        // Down on the first shown row swaps it with the second.
        dialog.SpinButtonDownClick();
        QStringList expected = before;
        expected.swapItemsAt(0, 1);
        QCOMPARE(listed(dialog), expected);
        // Up at the top does nothing.
        dialog.SpinButtonUpClick();
        dialog.SpinButtonUpClick();
        QCOMPARE(listed(dialog), before);
        // close() here stores the pending rows: the stored order matches and, for 12 names,
        // MAX(POS) is 11.
        dialog.close();
        QCOMPARE(storedOrder(1), before);
        QCOMPARE(db().scalar(u"SELECT MAX(POS) FROM Himoku WHERE BUNRUI = 1 AND VISIBLE = 1 AND CODE > 3"_s).toInt(),
                 before.size() - 1);
    }

    void deleteGuard_data()
    {
        // Each use is an INSERT with %1 for the category code, and deleted is whether the dialog
        // is expected to remove the category.
        QTest::addColumn<QString>("use");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("unused") << QString() << true;
        QTest::newRow("journal line") << u"INSERT INTO Master (DATANO, GYONO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                                         "VALUES (9001, 1, '2026-02-01', 500, %1, 100)"_s
                                      << false;
        QTest::newRow("item list") << u"INSERT INTO HinmeiList (DATANO, HIMOKUCODE, OYACODE, KOCODE) "
                                      "VALUES (9001, %1, 0, 6)"_s
                                   << false;
        QTest::newRow("closing history") << u"INSERT INTO SimebiList (DATANO, CODE, STARTDATE, SIMEBI) "
                                            "VALUES (9001, %1, NULL, 25)"_s
                                         << false;
        // A budget line alone does not block the delete, unlike journal lines, item lists and
        // closing history.
        QTest::newRow("budget only") << u"INSERT INTO Yosan (DATANO, RECDATE, HIMOKUCODE, KINGAKU, BUNRUI) "
                                        "VALUES (9001, '2026-01-01', %1, 3000, 2)"_s
                                     << true;
    }
    void deleteGuard()
    {
        QFETCH(QString, use);
        QFETCH(bool, deleted);
        // A plain expense category, code 700, placed last by its POS of 99 and not a system row.
        db().exec(u"INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, VISIBLE, SYSTEM, SIMEBI) "
                  "VALUES (700, 99, '試し費目', 2, 1, 0, 31)"_s);
        if (!use.isEmpty())
            db().exec(use.arg(700));
        TFormHimokuSettei dialog(book());
        dialog.setCurrentRow(dialog.rows().indexOfCode(700));
        {
            DialogQueue dialogs;
            // Only a blocked delete is expected to bring up the in-use box; the unused and
            // budget-only cases are expected to delete without any box.
            if (!deleted)
                dialogs.answer(mrOk, u"このデータは既に使用されていますので削除できません。"_s);
            dialog.DataSetDelete1Execute();
            QVERIFY(dialogs.done());
        }
        // indexOfCode gives a negative index once a row is gone, so the delete is seen in the
        // dialog before SaveChanges writes it.
        QCOMPARE(dialog.rows().indexOfCode(700) < 0, deleted);
        QVERIFY(dialog.SaveChanges());
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM Himoku WHERE CODE = 700"_s).toInt(), deleted ? 0 : 1);
        // No budget is left of a deleted category.
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM Yosan WHERE HIMOKUCODE = 700"_s).toInt(),
                 !deleted && use.contains(u"Yosan"_s) ? 1 : 0);
    }

    void systemRowsAreNotDeleted()
    {
        TFormHimokuSettei dialog(book());
        dialog.SelectPage(0);
        // Combo index 2 is page kind 3, the account page, where code 100 lives.
        dialog.CmbBoxTitle->setCurrentIndex(2);
        QCOMPARE(dialog.pageKind(), 3);
        dialog.setCurrentRow(dialog.rows().indexOfCode(100));
        DialogQueue dialogs;
        // Code 100 is a system reserved row: the delete is refused with this box and the row stays
        // in the dialog.
        dialogs.answer(mrOk, u"システム予約費目です。削除できません。"_s);
        dialog.DataSetDelete1Execute();
        QVERIFY(dialogs.done());
        QVERIFY(dialog.rows().indexOfCode(100) >= 0);
    }

    void newRowsAndNames()
    {
        TFormHimokuSettei dialog(book());
        // New rows are named 新規費目 with a running number in insert order, and the newest one
        // becomes current.
        dialog.DataSetInsert1Execute();
        dialog.DataSetInsert1Execute();
        QVERIFY(listed(dialog).contains(u"新規費目1"_s));
        QVERIFY(listed(dialog).contains(u"新規費目2"_s));
        QCOMPARE(dialog.rows().row(dialog.currentRow()).name(), u"新規費目2"_s);

        // A name of another page kind, the list title and an empty name are
        // refused; the row keeps its name.
        for (const QString &taken : {u"給与"_s, u"費目名"_s, u""_s}) {
            DialogQueue dialogs;
            dialogs.answer(mrOk);
            dialog.DBEditHimokuName->setText(taken);
            QVERIFY(!dialog.DataSetPost1Execute());
            QVERIFY(dialogs.done());
            QCOMPARE(dialog.rows().row(dialog.currentRow()).name(), u"新規費目2"_s);
        }
        // Quotes are just characters of a name.
        const QString quoted = u"子供\"塾\" 'A'"_s;
        dialog.DBEditHimokuName->setText(quoted);
        QVERIFY(dialog.DataSetPost1Execute());
        QVERIFY(dialog.SaveChanges());
        const int code = codeOf(quoted);
        // The saved row has a code above 100, sits on the expense page (BUNRUI 2), and comes out
        // with ZEIATUKAI 1.
        QVERIFY(code > 100);
        QCOMPARE(db().scalar(u"SELECT BUNRUI FROM Himoku WHERE CODE = ?"_s, {code}).toInt(), 2);
        QCOMPARE(db().scalar(u"SELECT ZEIATUKAI FROM Himoku WHERE CODE = ?"_s, {code}).toInt(), 1);
        // The same quoted name is now taken for another row.
        dialog.DataSetInsert1Execute();
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"この名称は既に使用されていますので登録できません。"_s);
        dialog.DBEditHimokuName->setText(quoted);
        QVERIFY(!dialog.DataSetPost1Execute());
        QVERIFY(dialogs.done());
        // Cancelling drops the unposted new row, leaving no pending change.
        dialog.DataSetCancelUpdates1Execute();
        QVERIFY(!dialog.rows().hasChanges());
    }

    void anEmptyPageIsNotSaved()
    {
        const QStringList before = storedOrder();
        TFormHimokuSettei dialog(book());
        // Every row, on any page kind, is hidden in the pending rows only; nothing reaches the
        // table unless the save goes through.
        for (int i = 0; i < dialog.rows().rows().size(); ++i)
            dialog.rows().row(i).set(u"VISIBLE"_s, false);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"設定を空にしないでください"_s);
        // With no visible row left the save is refused with a box, the pending changes are kept,
        // and the stored order is unchanged.
        QVERIFY(!dialog.SaveChanges());
        QVERIFY(dialogs.done());
        QVERIFY(dialog.rows().hasChanges());
        QCOMPARE(storedOrder(), before);
    }

    void closingDayChangeKeepsItsHistory()
    {
        db().exec(u"UPDATE Himoku SET SIMEBI = 25 WHERE CODE = 125"_s);
        TFormHimokuSettei dialog(book());
        // Account page (combo index 2); code 125 starts with a closing day of 25.
        dialog.CmbBoxTitle->setCurrentIndex(2);
        dialog.setCurrentRow(dialog.rows().indexOfCode(125));
        DialogQueue dialogs;
        // Answering No to applying month end to past data leads the dialog to open the history
        // dialog instead, handled by the callback pushed next.
        dialogs.answer(mrNo, u"過去のデータの締め日も 月末 にしていいですか？"_s);
        ModalForms::push([](QDialog &d) {
            auto &h = dynamic_cast<TFormSimebiList &>(d);
            // QCOMPARE returns from the function it sits in, so it is wrapped in a void lambda and
            // the outer callback can still return the dialog's result.
            [&] {
                // The history shows the old closing day, 25, from the start (empty start month),
                // and 月末 from a later month.
                QCOMPARE(h.DBGrid1->rowCount(), 2);
                QCOMPARE(h.DBGrid1->item(0, 0)->text(), QString());
                QCOMPARE(h.DBGrid1->item(0, 1)->text(), u"25"_s);
                QCOMPARE(h.DBGrid1->item(1, 1)->text(), u"月末"_s);
            }();
            h.BtnSave->click();
            return h.result();
        });
        // Combo index i is closing day i + 1 (index 9 shows 10 further down), so index 30 is the
        // month-end entry, stored as 31.
        dialog.DBCmbSimebi->setCurrentIndex(30);
        QVERIFY(dialogs.done());
        // The new history row starts at the first day of the current month.
        const QDate month(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        QStringList rows;
        Statement st(db(), u"SELECT DATANO, STARTDATE, SIMEBI FROM SimebiList WHERE CODE = 125 ORDER BY STARTDATE"_s);
        while (st.next()) {
            QVERIFY(!st.isNull(0));
            rows << st.textValue(1) + u"/"_s + st.textValue(2);
        }
        // Two stored rows, each with a DATANO: no start date with 25, then this month's first day
        // with 31.
        QCOMPARE(rows, (QStringList{u"/25"_s, month.toString(Qt::ISODate) + u"/31"_s}));
        // SIMEHISTROY on the category marks that its closing day comes from SimebiList.
        QVERIFY(db().scalar(u"SELECT SIMEHISTROY FROM Himoku WHERE CODE = 125"_s).toBool());
        // A closing day with history is changed in the history only.
        QVERIFY(!dialog.DBCmbSimebi->isEnabled());
        QVERIFY(dialog.FrBtnKouzaSimeRireki->isEnabled());
        dialog.close();
        // Closing the dialog stores the category's own SIMEBI as 31, the latest history value.
        QCOMPARE(db().scalar(u"SELECT SIMEBI FROM Himoku WHERE CODE = 125"_s).toInt(), 31);
        // The closing-day arithmetic reads the history.
        BookFixture::loadCaches(book(), db());
        THimokuData card;
        QVERIFY(GetHimokuData(*book().caches, 125, card));
        QVERIFY(card.SimeHistroy);
        QCOMPARE(card.SimeHistoryCount, 2);
    }

    void historyDuplicatesAndClosing()
    {
        TFormSimebiList history(db(), *book().values);
        // Arguments are the category code, the title shown and the month-label shift (0: labels as
        // the calendar).
        history.LoadForCode(2, u"支出"_s, 0);
        history.Append();
        // Both appended rows start in the same month, so saving them together is a duplicate.
        history.Append();
        // The second row typed into, so that closing does not give it up.
        history.CmbSimeBi->setCurrentIndex(9);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"適用開始月度が重複しています。"_s);
            // A refused save writes no rows at all, as storedCount of 0 shows.
            QVERIFY(!history.Save());
            QVERIFY(dialogs.done());
        }
        QCOMPARE(history.storedCount(), 0);
        // Closing and answering Yes goes the same checked way: the dialog stays.
        {
            DialogQueue dialogs;
            // Two answers queued in order: Yes to saving on close, then OK to the duplicate box;
            // close() returns false and the dialog stays open.
            dialogs.answer(mrYes, u"変更内容を保存しますか？。"_s).answer(mrOk, u"重複"_s);
            QVERIFY(!history.close());
            QVERIFY(dialogs.done());
        }
        // Removing the current, second row leaves one row; closing with Yes then saves it.
        history.DeleteRow();
        DialogQueue dialogs;
        dialogs.answer(mrYes);
        QVERIFY(history.close());
        QVERIFY(dialogs.done());
        QCOMPARE(history.storedCount(), 1);
        // The saved row gets a DATANO above 0, and the category is marked as having history.
        QVERIFY(db().scalar(u"SELECT DATANO FROM SimebiList WHERE CODE = 2"_s).toInt() > 0);
        QVERIFY(db().scalar(u"SELECT SIMEHISTROY FROM Himoku WHERE CODE = 2"_s).toBool());
    }

    // The history's month box: a month past 12 is refused with the range
    // named, and Escape gives up a month being typed (the row shows as it
    // was) before a second Escape closes the dialog, which has nothing to ask.
    void historyMonthTypingRefusedAndGivenUp()
    {
        {
            // Made and saved in its own scope, so this dialog is gone before the second one opens
            // on the stored row.
            TFormSimebiList history(db(), *book().values);
            history.LoadForCode(2, u"支出"_s, 0);
            history.Append();
            QVERIFY(history.Save());
        }
        const QString stored = db().scalar(u"SELECT STARTDATE FROM SimebiList WHERE CODE = 2"_s).toString();
        TFormSimebiList history(db(), *book().values);
        history.LoadForCode(2, u"支出"_s, 0);
        history.show();
        // Key clicks and the focus widget need the history window to be active.
        QVERIFY(QTest::qWaitForWindowActive(&history));
        // Selecting the first cell loads that row's month into EditMonth; its text is kept to
        // compare against later.
        history.DBGrid1->setCurrentCell(0, 0);
        const QString shown = history.EditMonth->text();
        DialogQueue dialogs;
        history.EditMonth->setFocus();
        // Ctrl+A selects the whole month so the typed text replaces it.
        QTest::keyClick(history.EditMonth, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(history.EditMonth, u"13"_s);
        dialogs.answer(mrOk, u"1から12までの数を入れてください。"_s);
        // 13 is out of range: Return brings up the range box and the edit goes back to the row's
        // month.
        QTest::keyClick(history.EditMonth, Qt::Key_Return);
        QVERIFY(dialogs.done());
        QCOMPARE(history.EditMonth->text(), shown);
        QTest::keyClick(history.EditMonth, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(history.EditMonth, u"5"_s);
        // The Escape goes to whatever has focus, as a user's key would; the first one only gives
        // up the typed 5.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(history.isVisible());
        QCOMPARE(history.EditMonth->text(), shown);
        // The second Escape closes the dialog without a box, since nothing is pending; the stored
        // start date is unchanged.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!history.isVisible());
        QVERIFY(dialogs.done());
        QCOMPARE(db().scalar(u"SELECT STARTDATE FROM SimebiList WHERE CODE = 2"_s).toString(), stored);
    }

    void historyMonthLabels_data()
    {
        QTest::addColumn<int>("simeShift");
        QTest::addColumn<QDate>("stored");
        // With a shift of -1 the label runs one month behind the stored month: May 1, 2014 is
        // labelled 2014年 4月度.
        QTest::newRow("as the calendar") << 0 << QDate(2014, 4, 1);
        QTest::newRow("label one month behind") << -1 << QDate(2014, 5, 1);
    }
    void historyMonthLabels()
    {
        QFETCH(int, simeShift);
        QFETCH(QDate, stored);
        TFormSimebiList history(db(), *book().values);
        history.LoadForCode(125, u"カード"_s, simeShift);
        QCOMPARE(history.monthFromLabel(2014, 4), stored);
        QCOMPARE(history.monthLabel(stored), u"2014年 4月度"_s);
        // Both 0 and 31 stand for month end: "0" is read as 31, and 0 is shown as 月末.
        QCOMPARE(TFormSimebiList::simeBiFromText(u"0"_s), 31);
        QCOMPARE(TFormSimebiList::simeBiText(0), u"月末"_s);
    }

    void cancellingTheDialogWritesNothing()
    {
        const QStringList before = storedOrder();
        TFormHimokuSettei dialog(book());
        // A drag and a new row, then the cancel should undo both in the dialog and on close.
        dialog.STGridPos->verticalHeader()->moveSection(0, 2);
        dialog.DataSetInsert1Execute();
        dialog.DataSetCancelUpdates1Execute();
        QCOMPARE(listed(dialog), before);
        dialog.close();
        QCOMPARE(storedOrder(), before);
        // No row with an inserted default name reaches the table.
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM Himoku WHERE NAME LIKE '新規費目%'"_s).toInt(), 0);
    }

    void accountsPageOnlyWithAccountManagement()
    {
        // KouzaUseFlag is read when the dialog is built: without it the page combo has two
        // entries, with it a third, the account page. The first dialog sits in its own scope so it
        // is gone before the flag changes.
        book().values->KouzaUseFlag = false;
        {
            TFormHimokuSettei dialog(book());
            QCOMPARE(dialog.CmbBoxTitle->count(), 2);
        }
        book().values->KouzaUseFlag = true;
        TFormHimokuSettei dialog(book());
        QCOMPARE(dialog.CmbBoxTitle->count(), 3);
        QCOMPARE(dialog.CmbBoxTitle->itemText(2), u"口座の設定"_s);
    }

    // Opens the list view of a page in edit mode, as the user does.
    void openListEditMode(TFormHimokuSettei &dialog, int page)
    {
        // Page kinds are 1-based and the combo is 0-based, so kind 2 is index 1.
        if (page != dialog.pageKind())
            dialog.CmbBoxTitle->setCurrentIndex(page - 1);
        QCOMPARE(dialog.pageKind(), page);
        // The edit-mode button is hidden until the list view button is down; a click on 一覧 shows
        // the list and the button.
        if (!dialog.FrBtnItiran->down()) {
            QVERIFY(dialog.FrBtnEditGrid->isHidden());
            QTest::mouseClick(dialog.FrBtnItiran, Qt::LeftButton);
        }
        QVERIFY(!dialog.FrBtnEditGrid->isHidden());
        // The list view has one line per pending row, hidden ones included, and starts read-only.
        QCOMPARE(dialog.MyDBGrid1->rowCount(), dialog.rows().rows().size());
        QCOMPARE(dialog.MyDBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
        DialogQueue dialogs;
        // Turning on edit mode always shows this warning box first; only then are the list's edit
        // triggers on.
        dialogs.answer(mrOk, u"一覧の編集可能モードはデータに不具合が生じた場合のみにしてください。"_s);
        QTest::mouseClick(dialog.FrBtnEditGrid, Qt::LeftButton);
        QVERIFY(dialog.FrBtnEditGrid->down());
        QVERIFY(dialogs.done());
        QVERIFY(dialog.MyDBGrid1->editTriggers() != QAbstractItemView::NoEditTriggers);
    }

    // Types a cell of the list view the way its editor commits it; the
    // dialog reads it once the editor is gone (a posted call).
    void typeCell(TFormHimokuSettei &dialog, int code, const QString &field, const QString &text)
    {
        // The line is found by code, and the column by the field's place in
        // THimokuListView::fields().
        const int line = dialog.rows().indexOfCode(code);
        QVERIFY(line >= 0);
        dialog.MyDBGrid1->item(line, int(THimokuListView::fields().indexOf(field)))->setText(text);
        QCoreApplication::processEvents();
    }

    QString cellText(TFormHimokuSettei &dialog, int code, const QString &field)
    {
        const int line = dialog.rows().indexOfCode(code);
        return dialog.MyDBGrid1->item(line, int(THimokuListView::fields().indexOf(field)))->text();
    }

    void listViewEditMode_data()
    {
        // shown and stored empty mean the cell and the table keep what they had before; message,
        // when given, is the box the typed text brings.
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("code"); // 0: 食費
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");   // empty: as before
        QTest::addColumn<QString>("stored");  // empty: as before
        QTest::addColumn<QString>("message"); // the box the text brings
        // Typed names map to stored numbers: 月末 is 31, なし is -1, and an empty tax cell shows 対象外
        // and stores 0.
        QTest::newRow("closing day month end") << 2 << 0 << u"SIMEBI"_s << u"月末"_s << u"月末"_s << u"31"_s << QString();
        QTest::newRow("closing day none") << 2 << 0 << u"SIMEBI"_s << u"なし"_s << u"なし"_s << u"-1"_s << QString();
        QTest::newRow("closing day 40 is no day") << 2 << 0 << u"SIMEBI"_s << u"40"_s << QString() << QString()
                                                  << u"「締日」に「40」は入力できません。"_s;
        QTest::newRow("tax empty") << 2 << 0 << u"ZEIATUKAI"_s << QString() << u"対象外"_s << u"0"_s << QString();
        QTest::newRow("tax name") << 2 << 0 << u"ZEIATUKAI"_s << u"外税"_s << u"外税"_s << u"2"_s << QString();
        QTest::newRow("tax unknown") << 2 << 0 << u"ZEIATUKAI"_s << u"税込"_s << QString() << QString()
                                     << u"「税扱」に「税込」は入力できません。"_s;
        QTest::newRow("add day before") << 2 << 0 << u"SIMEADDDAY"_s << u"さらにその前日"_s << u"さらにその前日"_s << u"-1"_s
                                        << QString();
        QTest::newRow("add day other text") << 2 << 0 << u"SIMEADDDAY"_s << u"何か"_s << QString() << QString()
                                            << u"「締め日調整追加」に「何か」は入力できません。"_s;
        QTest::newRow("month label") << 2 << 0 << u"SIMESHIFT"_s << u"一ヶ月前"_s << u"一ヶ月前"_s << u"-1"_s << QString();
        QTest::newRow("holiday shift") << 2 << 0 << u"SIMEHOLIDAYSHIFT"_s << u"土日曜祝日の後"_s << u"土日曜祝日の後"_s
                                       << u"4"_s << QString();
        QTest::newRow("holiday shift unknown") << 2 << 0 << u"SIMEHOLIDAYSHIFT"_s << u"x"_s << QString() << QString()
                                               << u"「締日調整」に「x」は入力できません。"_s;
        QTest::newRow("month label unknown") << 2 << 0 << u"SIMESHIFT"_s << u"翌月"_s << QString() << QString()
                                             << u"「月度表記」に「翌月」は入力できません。"_s;
        QTest::newRow("special") << 2 << 0 << u"TOKUBETU"_s << u"○"_s << u"○"_s << u"1"_s << QString();
        QTest::newRow("hidden") << 2 << 0 << u"VISIBLE"_s << u"×"_s << u"×"_s << u"0"_s << QString();
        // A two-digit year is widened: 14/04/01 shows as 2014/04/01 and is stored as 2014-04-01; a
        // date before the book's range is refused.
        QTest::newRow("start date") << 2 << 0 << u"STARTDATE"_s << u"14/04/01"_s << u"2014/04/01"_s << u"2014-04-01"_s
                                    << QString();
        QTest::newRow("start date before the book's") << 2 << 0 << u"STARTDATE"_s << u"1979/12/31"_s << QString()
                                                      << QString() << u"無効な日付です。「1979/12/31」"_s;
        QTest::newRow("quoted name") << 2 << 0 << u"NAME"_s << u"外食\"A\""_s << u"外食\"A\""_s << u"外食\"A\""_s
                                     << QString();
        QTest::newRow("name in use") << 2 << 0 << u"NAME"_s << u"給与"_s << QString() << QString()
                                     << u"\"給与\" この名称は既に使用されていますので登録できません。"_s;
        // Moving a category to the income page is allowed but tells so with a box; 未使用 is refused.
        QTest::newRow("to the income page") << 2 << 0 << u"BUNRUI"_s << u"収入"_s << u"収入"_s << u"1"_s
                                            << u"支出 のページから 収入 のページに設定が移動します。"_s;
        QTest::newRow("unused class") << 2 << 0 << u"BUNRUI"_s << u"未使用"_s << QString() << QString()
                                      << u"「分類」に「未使用」は入力できません。"_s;
        // The initial balance is an expression: 1000*2 is worked out to 2000 and shown with a
        // separator as 2,000; 1000+ has no result and is refused.
        QTest::newRow("initial balance") << 3 << 125 << u"SYOKIZAN"_s << u"1000*2"_s << u"2,000"_s << u"2000"_s
                                         << QString();
        QTest::newRow("initial balance no amount") << 3 << 125 << u"SYOKIZAN"_s << u"1000+"_s << QString() << QString()
                                                   << u"式が正しくありません。"_s;
        QTest::newRow("payment month") << 3 << 125 << u"CYCLE"_s << u"翌々月"_s << u"翌々月"_s << u"2"_s << QString();
        QTest::newRow("payment month unknown") << 3 << 125 << u"CYCLE"_s << u"来月"_s << QString() << QString()
                                               << u"「振込月」に「来月」は入力できません。"_s;
        QTest::newRow("payment day shift") << 3 << 125 << u"HOLIDAYSHIFT"_s << u"土日曜祝日の前"_s << u"土日曜祝日の前"_s
                                           << u"3"_s << QString();
        QTest::newRow("account kind, same page") << 3 << 125 << u"BUNRUI"_s << u"銀行"_s << u"銀行"_s << u"5"_s
                                                 << QString();
    }
    void listViewEditMode()
    {
        QFETCH(int, page);
        QFETCH(int, code);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        book().values->KouzaUseFlag = true;
        if (code == 0)
            code = codeOf(u"食費"_s);
        // The column to read comes from the field name in the data table.
        const QString column = u"SELECT "_s + field + u" FROM Himoku WHERE CODE = ?"_s;
        // Value before the edit, as text, for cases where the table must stay unchanged.
        const QString before = db().scalar(column, {code}).toString();
        TFormHimokuSettei dialog(book());
        openListEditMode(dialog, page);
        const QString shownBefore = cellText(dialog, code, field);
        {
            DialogQueue dialogs;
            if (!message.isEmpty())
                dialogs.answer(mrOk, message);
            typeCell(dialog, code, field, text);
            QVERIFY(dialogs.done());
        }
        QCOMPARE(cellText(dialog, code, field), shown.isEmpty() ? shownBefore : shown);
        // A refused text is put back in the cell's editor in the same column, and SaveChanges
        // refuses again with the same box until Escape gives the text up.
        if (stored.isEmpty()) {
            // Refused: the text is back in its cell's editor to correct, and
            // the save says why again; Escape gives it up.
            QWidget *editor = dialog.MyDBGrid1->indexWidget(dialog.MyDBGrid1->currentIndex());
            QVERIFY(editor);
            QCOMPARE(dialog.MyDBGrid1->currentColumn(), int(THimokuListView::fields().indexOf(field)));
            {
                DialogQueue dialogs;
                dialogs.answer(mrOk, message);
                QVERIFY(!dialog.SaveChanges());
                QVERIFY(dialogs.done());
            }
            editor = dialog.MyDBGrid1->indexWidget(dialog.MyDBGrid1->currentIndex());
            QVERIFY(editor);
            QTest::keyClick(editor, Qt::Key_Escape);
            QVERIFY(!dialog.MyDBGrid1->indexWidget(dialog.MyDBGrid1->currentIndex()));
        }
        // The edited row is the current one; its panel shows the same.
        QCOMPARE(dialog.rows().row(dialog.currentRow()).code(), code);
        if (field == u"NAME"_s)
            QCOMPARE(dialog.DBEditHimokuName->text(), dialog.rows().row(dialog.currentRow()).name());
        if (field == u"VISIBLE"_s)
            QVERIFY(!listed(dialog).contains(u"食費"_s));
        QVERIFY(dialog.SaveChanges());
        QCOMPARE(db().scalar(column, {code}).toString(), stored.isEmpty() ? before : stored);
    }

    void listViewReadOnlyColumnsAndAccounts()
    {
        book().values->KouzaUseFlag = true;
        const int food = codeOf(u"食費"_s);
        TFormHimokuSettei dialog(book());
        // The list view without edit mode; column 2 is the name.
        QTest::mouseClick(dialog.FrBtnItiran, Qt::LeftButton);
        // Before edit mode nothing typed reaches the rows.
        dialog.MyDBGrid1->item(dialog.rows().indexOfCode(food), 2)->setText(u"別名"_s);
        QCoreApplication::processEvents();
        // Typing before edit mode leaves the row's name as it was.
        QCOMPARE(dialog.rows().row(dialog.rows().indexOfCode(food)).name(), u"食費"_s);
        openListEditMode(dialog, 2);
        const int line = dialog.rows().indexOfCode(food);
        // These columns stay read-only in edit mode; the name column becomes editable.
        for (const QString &field : {u"CODE"_s, u"POS"_s, u"Karigata"_s, u"SYSTEM"_s, u"Bu1Name"_s, u"Bu2Name"_s})
            QVERIFY(!(dialog.MyDBGrid1->item(line, int(THimokuListView::fields().indexOf(field)))->flags()
                      & Qt::ItemIsEditable));
        QVERIFY(dialog.MyDBGrid1->item(line, 2)->flags() & Qt::ItemIsEditable);
        // The account is typed by its name, one of the page's account list.
        const int last = dialog.DBCmbKouza->count() - 1;
        QVERIFY(last > 0);
        const QString account = dialog.DBCmbKouza->itemText(last);
        const int accountCode = dialog.DBCmbKouza->itemData(last).toInt();
        typeCell(dialog, food, u"AITECODE"_s, account);
        QCOMPARE(cellText(dialog, food, u"AITECODE"_s), account);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"「使用口座」に「どこにもない口座」は入力できません。"_s);
            // An account name not in the list is refused and the cell keeps the account typed
            // before.
            typeCell(dialog, food, u"AITECODE"_s, u"どこにもない口座"_s);
            QVERIFY(dialogs.done());
        }
        QCOMPARE(cellText(dialog, food, u"AITECODE"_s), account);
        // The refused name is back in its cell to correct; Escape gives it up.
        QWidget *editor = dialog.MyDBGrid1->indexWidget(dialog.MyDBGrid1->currentIndex());
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Escape);
        // Leaving the list view leaves edit mode too.
        QTest::mouseClick(dialog.FrBtnItiran, Qt::LeftButton);
        QVERIFY(!dialog.FrBtnItiran->down());
        QVERIFY(!dialog.FrBtnEditGrid->down());
        QVERIFY(dialog.FrBtnEditGrid->isHidden());
        QVERIFY(!dialog.MyDBGrid1->isVisibleTo(&dialog));
        QVERIFY(dialog.STGridPos->isVisibleTo(&dialog));
        QCOMPARE(dialog.MyDBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The panel's account combo follows the value typed in the list, and close stores it.
        QCOMPARE(dialog.DBCmbKouza->currentData().toInt(), accountCode);
        dialog.close();
        QCOMPARE(db().scalar(u"SELECT AITECODE FROM Himoku WHERE CODE = ?"_s, {food}).toInt(), accountCode);
    }

    void enterMovesOnOrTakesTheRowIn()
    {
        book().values->KouzaUseFlag = true;
        TFormHimokuSettei dialog(book());
        dialog.CmbBoxTitle->setCurrentIndex(2);
        dialog.setCurrentRow(dialog.rows().indexOfCode(125));
        // The dialog must be shown and active for focus moves and key clicks to work.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.DBEditSyokizan->setFocus();
        dialog.DBEditSyokizan->selectAll();
        QTest::keyClicks(dialog.DBEditSyokizan, u"1500"_s);
        // Return in the initial balance takes 1500 into the row and moves focus to the closing-day
        // combo.
        QTest::keyClick(dialog.DBEditSyokizan, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dialog.DBCmbSimebi);
        QCOMPARE(dialog.rows().row(dialog.currentRow()).value(u"SYOKIZAN"_s).toDouble(), 1500.0);
        // Enter on the combo moves focus on to the holiday-shift combo without closing the dialog.
        QTest::keyClick(dialog.DBCmbSimebi, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), dialog.DBCmbSimeHolidayShift);
        QVERIFY(dialog.isVisible()); // Enter closes nothing
        // Enter in the memo takes the row in: its name edit too.
        dialog.DBEditKouzaName->setText(u"給与"_s);
        dialog.DBEditKouzaMemo->setFocus();
        dialog.DBEditKouzaMemo->setText(u"引落し 27日"_s);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"この名称は既に使用されていますので登録できません。"_s);
            // Return in the memo posts the whole panel: the memo is taken even though the name 給与,
            // already in use, is refused.
            QTest::keyClick(dialog.DBEditKouzaMemo, Qt::Key_Return);
            QVERIFY(dialogs.done());
        }
        QCOMPARE(dialog.rows().row(dialog.currentRow()).value(u"MEMO"_s).toString(), u"引落し 27日"_s);
        dialog.DBEditKouzaName->setText(u"テスト用カード"_s);
        // Return in the name edit posts the name and keeps focus there.
        QTest::keyClick(dialog.DBEditKouzaName, Qt::Key_Return);
        QCOMPARE(dialog.rows().row(dialog.currentRow()).name(), u"テスト用カード"_s);
        QCOMPARE(QApplication::focusWidget(), dialog.DBEditKouzaName);
        // The expense page's panel hands the focus on the same way.
        dialog.CmbBoxTitle->setCurrentIndex(1);
        dialog.DBCmbKouza->setFocus();
        // On the expense page Return in the account combo moves focus to the tax combo.
        QTest::keyClick(dialog.DBCmbKouza, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dialog.DBCmbZeiAtukai);
        dialog.close();
        QCOMPARE(db().scalar(u"SELECT NAME FROM Himoku WHERE CODE = 125"_s).toString(), u"テスト用カード"_s);
    }

    void counterpartAccountsAreReadAgainWhenDroppedDown()
    {
        book().values->KouzaUseFlag = true;
        TFormHimokuSettei dialog(book());
        dialog.CmbBoxTitle->setCurrentIndex(2);
        dialog.setCurrentRow(dialog.rows().indexOfCode(125));
        const int last = dialog.DBCmbAiteKouza->count() - 1;
        const int chosen = dialog.DBCmbAiteKouza->itemData(last).toInt();
        dialog.DBCmbAiteKouza->setCurrentIndex(last);
        // setCurrentIndex does not emit activated, so the signal is sent by hand as a user's pick
        // would send it.
        emit dialog.DBCmbAiteKouza->activated(last);
        // An account saved meanwhile, ahead of every other one.
        db().exec(u"INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, VISIBLE, SYSTEM, SIMEBI) "
                  "VALUES (701, -1, '新しい口座', 3, 1, 0, 31)"_s);
        // The combo's entries are not read again until the list drops down.
        QCOMPARE(dialog.DBCmbAiteKouza->findText(u"新しい口座"_s), -1);
        dialog.show();
        dialog.DBCmbAiteKouza->showPopup();
        // After showPopup the new account is first, and the choice is still the same code although
        // its index moved by one.
        QCOMPARE(dialog.DBCmbAiteKouza->findText(u"新しい口座"_s), 0);
        QCOMPARE(dialog.DBCmbAiteKouza->currentData().toInt(), chosen);
        dialog.DBCmbAiteKouza->hidePopup();
        // Rereading the list does not change the row's counterpart account.
        QCOMPARE(dialog.rows().row(dialog.currentRow()).value(u"AITECODE"_s).toInt(), chosen);
    }

    void helpButtonAsksForTheClickedControl()
    {
        TFormHimokuSettei dialog(book());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const int rows = int(dialog.rows().rows().size());
        // While ? is down the cursor is the what's-this cursor and the next click asks for help on
        // the clicked control.
        QTest::mouseClick(dialog.FrBtnHelp, Qt::LeftButton);
        QVERIFY(dialog.FrBtnHelp->down());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
        {
            DialogQueue dialogs;
            // BtnInsert has no help text, so the box shows NoHelpText().
            dialogs.answer(mrOk, NoHelpText());
            // The click asks for help instead of adding a row.
            QTest::mouseClick(dialog.BtnInsert, Qt::LeftButton);
            QVERIFY(dialogs.done());
        }
        // The help click adds no row, and help mode ends with the cursor restored.
        QCOMPARE(int(dialog.rows().rows().size()), rows);
        QVERIFY(!dialog.FrBtnHelp->down());
        QVERIFY(!QApplication::overrideCursor());
        // Up again, a click does what it says.
        QTest::mouseClick(dialog.BtnInsert, Qt::LeftButton);
        QCOMPARE(int(dialog.rows().rows().size()), rows + 1);
        // ? pressed twice lets go without asking.
        QTest::mouseClick(dialog.FrBtnHelp, Qt::LeftButton);
        QTest::mouseClick(dialog.FrBtnHelp, Qt::LeftButton);
        QVERIFY(!dialog.FrBtnHelp->down());
        QVERIFY(!QApplication::overrideCursor());
        // Drops the row added after help mode.
        dialog.DataSetCancelUpdates1Execute();
    }

    void historyInsertStandsInFrontUntilPosted()
    {
        // A history with no start date and closing day 25, and one from 2035-01-01 with closing
        // day 20.
        db().exec(u"INSERT INTO SimebiList (DATANO, CODE, STARTDATE, SIMEBI) VALUES (801, 2, NULL, 25)"_s);
        db().exec(u"INSERT INTO SimebiList (DATANO, CODE, STARTDATE, SIMEBI) VALUES (802, 2, '2035-01-01', 20)"_s);
        TFormSimebiList history(db(), *book().values);
        history.LoadForCode(2, u"支出"_s, 0);
        QCOMPARE(history.DBGrid1->rowCount(), 2);
        QCOMPARE(history.DBGrid1->currentRow(), 0);
        // A new row stands at the top with this month and 月末, ahead of the sorted rows, and
        // becomes current.
        history.BtnInsert->click();
        QCOMPARE(history.DBGrid1->rowCount(), 3);
        const QDate today = QDate::currentDate();
        const QString thisMonth = history.monthLabel(QDate(today.year(), today.month(), 1));
        QCOMPARE(history.DBGrid1->currentRow(), 0);
        QCOMPARE(history.DBGrid1->item(0, 0)->text(), thisMonth);
        QCOMPARE(history.DBGrid1->item(1, 1)->text(), u"25"_s);
        QCOMPARE(history.CmbSimeBi->currentText(), u"月末"_s);
        // Posted with a closing day of its own, it goes to its month's place.
        history.CmbSimeBi->setCurrentIndex(9);
        // Posting with closing day 10 (combo index 9) moves the row to its month's place, here
        // between the undated row and 2035, and it stays current.
        history.BtnPost->click();
        QCOMPARE(history.DBGrid1->item(0, 1)->text(), u"25"_s);
        QCOMPARE(history.DBGrid1->item(1, 0)->text(), thisMonth);
        QCOMPARE(history.DBGrid1->item(1, 1)->text(), u"10"_s);
        QCOMPARE(history.DBGrid1->currentRow(), 1);
        // An insert left where it stands is still checked for its month.
        history.DBGrid1->setCurrentCell(0, 0);
        // A second insert, left at the top unposted, starts in the same month as the posted row,
        // so the save is refused as a duplicate.
        history.BtnInsert->click();
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"適用開始月度が重複しています。"_s);
            QVERIFY(!history.Save());
            QVERIFY(dialogs.done());
        }
        history.DeleteRow();
        // With that row gone the save writes three rows in start order, each with a DATANO above
        // 0.
        QVERIFY(history.Save());
        QStringList rows;
        Statement st(db(), u"SELECT DATANO, STARTDATE, SIMEBI FROM SimebiList WHERE CODE = 2 ORDER BY STARTDATE"_s);
        while (st.next()) {
            QVERIFY(st.intValue(0) > 0);
            rows << st.textValue(1) + u"/"_s + st.textValue(2);
        }
        QCOMPARE(rows, (QStringList{u"/25"_s, QDate(today.year(), today.month(), 1).toString(Qt::ISODate) + u"/10"_s,
                                    u"2035-01-01/20"_s}));
    }

    // The entry options of the settings dialog against what the expense page
    // does after its refresh.
    void pageOptionsReachTheExpensePage()
    {
        // Account use off in the book's settings, so the options panel hides the account-only box.
        BookIniOf(book())->WriteBoolAndUpdate(u"State"_s, u"KouzaUse"_s, false);
        auto page = openExpensePage();
        QVERIFY(!hasQuantityColumn(*page));
        // Before the options: no quantity column, two fixed columns and no code input.
        QCOMPARE(page->Hyou->fixedCols(), 2);
        QVERIFY(!dm->bookData().MeisaiClt->CltCodeInput);

        THimokuSonota options(book());
        // Loads the options of page kind 2, the expense page.
        options.LoadPage(db(), 2);
        QVERIFY(options.ChkBoxZeiAutoData->isVisibleTo(&options));
        QVERIFY(!options.ChkBoxKouzaOnly->isVisibleTo(&options));
        options.ChkBoxQuantity->setChecked(true);
        options.ChkBoxYosan->setChecked(true);
        options.ChkBoxCode->setChecked(true);
        // "Enter moves right" turns "append at the last line" off.
        options.ChkBoxYoko->setChecked(true);
        QVERIFY(!options.ChkBoxAppendLeft->isEnabled());
        options.ChkBoxYoko->setChecked(false);
        QVERIFY(options.ChkBoxAppendLeft->isEnabled());
        // Each box is written to the Deru section on disk as soon as it changes, with no save
        // call, and YokoMove ends at 0 after the uncheck.
        QCOMPARE(onDisk(u"Deru"_s, u"UseQuantity"_s), u"1"_s);
        QCOMPARE(onDisk(u"Deru"_s, u"ShowYosanRitu"_s), u"1"_s);
        QCOMPARE(onDisk(u"Deru"_s, u"CodeInput"_s), u"1"_s);
        QCOMPARE(onDisk(u"Deru"_s, u"YokoMove"_s), u"0"_s);
        // The income page's section is untouched.
        QCOMPARE(onDisk(u"Iri"_s, u"UseQuantity"_s), u"<none>"_s);

        // The page's data sets are let go before the refresh that reads the new options.
        page->DetachDataSets();
        page->RefreshPage();
        QVERIFY(hasQuantityColumn(*page));
        // After the refresh the page has a quantity column, one more fixed column and code input
        // on.
        QCOMPARE(page->Hyou->fixedCols(), 3);
        QVERIFY(dm->bookData().MeisaiClt->CltCodeInput);
    }

    // The expense page's 設定 button: the dialog on the expense page, and the
    // page showing a renamed category after it closes.
    void expensePageSettingsButton()
    {
        book().values->KouzaUseFlag = false;
        const int food = codeOf(u"食費"_s);
        TFrameDeru page(StandalonePageContext(dm->Book()));
        page.resize(1100, 700);
        page.InitPage();
        // The button is found by its object name on the page.
        auto *button = page.findChild<TFrameBtn *>(u"FrBtnSettei"_s);
        QVERIFY(button);
        QVERIFY(button->isVisibleTo(&page));
        // Pushed before the click, the callback runs when the page opens the dialog: it checks the
        // expense page is shown, renames 食費 and closes, which saves.
        ModalForms::push([food](QDialog &d) {
            auto &f = dynamic_cast<TFormHimokuSettei &>(d);
            [&] { QCOMPARE(f.pageKind(), 2); }();
            f.setCurrentRow(f.rows().indexOfCode(food));
            f.DBEditHimokuName->setText(u"食料品"_s);
            f.close();
            return f.result();
        });
        button->click();
        // No callback left shows the page did open the settings dialog.
        QCOMPARE(ModalForms::pending(), 0);
        QCOMPARE(db().scalar(u"SELECT NAME FROM Himoku WHERE CODE = ?"_s, {food}).toString(), u"食料品"_s);
        // The new name reaches the table, the expense category cache and a row in column 0 of the
        // page's grid.
        QCOMPARE(FindHimokuName(food, &book().caches->DeruHimokuArray), u"食料品"_s);
        bool shown = false;
        for (int r = 0; r < page.Hyou->rowCount(); ++r)
            shown = shown || page.Hyou->cells(0, r) == u"食料品"_s;
        QVERIFY(shown);
    }
};

// QTEST_MAIN builds the application and runs the tests; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestHimokuSettei)
#include "tst_himokusettei.moc"

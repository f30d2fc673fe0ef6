/*
 * Exercises the data-operation dialog on books built from the shipped template, driving its
 * journal, master, choice-list and SQL pages through their own handlers and buttons. Each test
 * slot gets a fresh book and form from init() and loses them in cleanup(), seeds rows with the
 * small helpers below, and queues the expected message texts with their answers in a DialogQueue
 * before acting. Results are read back from the database, mostly as "DATANO:value" strings from
 * codes(), and from the pages' models and labels. Data-driven slots pair a _data slot with rows
 * read by QFETCH. db(), book(), dm, form and env are not declared in this class; they come from
 * the DataOpPlace base and the fixture headers.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include "BookFixture.h"
#include "DataOpFixture.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "TestEnv.h"
#include "PageContextFixture.h"
#include "books/DataOpCodePanel.h"
#include "books/DataOpJournalPage.h"
#include "books/DataOpListPage.h"
#include "books/DataOpMasterPage.h"
#include "books/DataOpSqlPage.h"
#include "books/FormDataOperation.h"
#include "books/FrameDataKanri.h"
#include "books/InputStringDlg.h"
#include "controls/FrameBtn.h"
#include "controls/PickListDelegate.h"
#include "dialogs/ModalForm.h"
#include "session/DatMod.h"
#include "engine/DatModSql.h"
#include "engine/FormatSettings.h"
#include "engine/HimokuCache.h"
#include "engine/MasterCodes.h"
#include "engine/RecordNumbers.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

// Categories of the shipped template.
constexpr int Cash = 100;
// Salary and Bonus are income categories, so a recode between them reaches only the credit side,
// as the recodeCategory rows expect.
constexpr int Salary = 101;
constexpr int Bonus = 102;
// Food and Goods are expense categories, whose recodes apply to the debit side; the template shows
// Goods with the name the longJournalReadAsShown check expects.
constexpr int Food = 107;
constexpr int Goods = 108;

const QString kConfirm = u"実行すると元には戻せません。"_s;

} // namespace

// The data operations on books made from the shipped template, through the
// dialog's own routines and the messages a user answers.
class TestDataOperation : public QObject, public DataOpPlace
{
    Q_OBJECT

    void addLine(int no, const QString &date, int kari, int kasi, double amount = 1000, int item = 0, int shop = 0,
                 int person = 0)
    {
        // kari is written as the debit code and kasi as the credit code; the designated
        // initializers must follow the declaration order of the line struct, as C++20 requires.
        InsertJournalLine(db(), {.dataNo = no, .date = date, .amount = amount, .shop = shop, .item = item,
                                 .person = person, .debit = kari, .credit = kasi});
    }
    void addName(const QString &table, int code, const QString &name)
    {
        // The table name is spliced into the text because a name cannot be bound; code and name
        // are bound as parameters 1 and 2.
        Statement st(db(), u"INSERT INTO %1 (CODE, NAME) VALUES (?, ?)"_s.arg(table));
        st.bind(1, code);
        st.bind(2, name);
        st.exec();
    }
    void addChoice(const QString &table, int no, int himoku, int oya, int ko, bool visible)
    {
        Statement st(db(), u"INSERT INTO %1 (DATANO, HIMOKUCODE, OYACODE, KOCODE, VISIBLE) VALUES (?,?,?,?,?)"_s.arg(table));
        // Values are listed in column order and bound 1-based below, so the list must keep the
        // order of the column list in the statement.
        const QVariantList v{no, himoku, oya, ko, visible};
        for (int i = 0; i < v.size(); ++i)
            st.bind(i + 1, v.at(i));
        st.exec();
    }
    // Reads the first column of the first row as an int; a NULL result, such as MAX over an empty
    // table, reads as 0.
    int scalar(const QString &text, const QVariantList &params = {}) { return db().scalar(text, params).toInt(); }
    QString codes(const QString &field)
    {
        QStringList out;
        Statement st(db(), u"SELECT DATANO, %1 FROM Master WHERE DATANO > 0 ORDER BY DATANO"_s.arg(field));
        while (st.next())
            out << u"%1:%2"_s.arg(st.intValue(0)).arg(st.intValue(1));
        return out.join(u' ');
    }
    static void choose(QComboBox *combo, int code)
    {
        // Combo entries start with "code:", so the colon keeps code 10 from matching an entry for
        // 107.
        const int i = combo->findText(QString::number(code) + u":"_s, Qt::MatchStartsWith);
        // A failing QVERIFY2 here returns from choose() only; QtTest still records the failure and
        // the test is marked failed.
        QVERIFY2(i >= 0, qPrintable(u"no entry for %1"_s.arg(code)));
        combo->setCurrentIndex(i);
    }
    TDataOpJournalPage &journal() { return *form->TabMain; }
    // The numbers of the lines the journal grid lists, every one of them.
    QList<int> listed()
    {
        TDataOpJournalPage &p = journal();
        // Asks the page to read the whole listing first, so rows beyond the first block count; if
        // that fails the result is empty, which any test expecting lines will catch.
        if (!p.CompleteListing())
            return {};
        QList<int> out;
        // Each grid row maps to a journal line through the model, and its data number is what the
        // tests compare.
        for (int r = 0; r < p.Model->rowCount(); ++r)
            out << p.Model->line(r).dataNo;
        return out;
    }
    static QString shown(QAbstractItemModel *model, int row, int column)
    {
        // Reads the display text of a cell, which is what a user sees, such as "1,500" for an
        // amount of 1500.
        return model->index(row, column).data().toString();
    }
    // Types into a grid cell as a user does: its editor opened on the cell,
    // the text typed over what it held, Enter to close it unless left open.
    static void typeInto(QTableView *grid, int row, int column, const QString &text, bool close = true)
    {
        const QModelIndex cell = grid->model()->index(row, column);
        grid->setCurrentIndex(cell);
        // Opening the editor through the view goes through its delegate as a double-click would.
        grid->edit(cell);
        // The editor is found as the index widget of the cell; the QVERIFY fails if the delegate
        // opens anything other than a line edit.
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(cell));
        QVERIFY(editor);
        // Selecting everything first makes the committed text replace the old value.
        editor->selectAll();
        // Japanese text comes from the input method, committed at once.
        QInputMethodEvent typed;
        // A commit string is inserted directly into the line edit, with no pre-edit step.
        typed.setCommitString(text);
        QCoreApplication::sendEvent(editor, &typed);
        if (close) {
            // The grid closes its editor and takes the text a moment later.
            QTest::keyClick(editor, Qt::Key_Return);
            // QTRY_VERIFY polls until the editor is gone, failing after QtTest's default timeout.
            QTRY_VERIFY(!grid->indexWidget(cell));
        }
    }
    TDataOpMasterPage &master() { return *form->TabMaster; }

private slots:
    void init()
    {
        // The book must open before the form; if opening fails QVERIFY returns and no form is
        // created.
        QVERIFY(openDataOpBook());
        openDataOpForm();
    }
    void cleanup()
    {
        // QtTest calls cleanup after every test function, so each test starts from a newly opened
        // book.
        closeDataOpBook();
    }

    // A category recode over a period: the lines of the period and side move,
    // nothing else does; income targets apply to the credit side only; locked
    // lines stay; いいえ writes nothing.
    void recodeCategory_data()
    {
        // side is the index of the target radio button: 0 debit, 1 credit, 2 both, as the row
        // names show.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("side");
        // An invalid date means no edit lock.
        QTest::addColumn<QDate>("lockDate");
        // answer is the reply to the "N 件あります。" question; mrNone marks a row where that question
        // never appears.
        QTest::addColumn<int>("answer");
        // The messages expected in order; every note other than the count question is answered
        // with mrOk.
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("kari");
        QTest::addColumn<QString>("kasi");

        const QString kariBefore = u"1:107 2:107 3:107 4:108 5:100"_s;
        const QString kasiBefore = u"1:100 2:100 3:100 4:100 5:101"_s;
        const QString expenseNote = u"支出費目は入金先（借方）だけに適用されます。"_s;
        QTest::newRow("food to goods in 2026, both sides")
            << Food << Goods << 2 << QDate() << int(mrYes) << QStringList{expenseNote, u"2 件あります。"_s}
            << u"1:108 2:108 3:107 4:108 5:100"_s << kasiBefore;
        QTest::newRow("debit only")
            << Food << Goods << 0 << QDate() << int(mrYes) << QStringList{u"2 件あります。"_s}
            << u"1:108 2:108 3:107 4:108 5:100"_s << kasiBefore;
        // No line has Food as its credit, so the side note is shown but no count question follows
        // and nothing is written.
        QTest::newRow("credit only finds no food line")
            << Food << Goods << 1 << QDate() << int(mrNone) << QStringList{expenseNote}
            << kariBefore << kasiBefore;
        QTest::newRow("salary to bonus: credit side only")
            << Salary << Bonus << 2 << QDate() << int(mrYes)
            << QStringList{u"収入費目は出金先（貸方）だけに適用されます。"_s, u"1 件あります。"_s} << kariBefore
            << u"1:100 2:100 3:100 4:100 5:102"_s;
        QTest::newRow("January locked")
            << Food << Goods << 2 << QDate(2026, 1, 31) << int(mrYes)
            << QStringList{expenseNote, u"編集ロックされた日付（2026/01/31 以前）のデータ 1 件は変更しません。"_s,
                           u"1 件あります。"_s}
            << u"1:107 2:108 3:107 4:108 5:100"_s << kasiBefore;
        // Answering no leaves both sides as before and DataChanged stays false.
        QTest::newRow("answered no") << Food << Goods << 2 << QDate() << int(mrNo)
                                     << QStringList{expenseNote, u"2 件あります。"_s} << kariBefore << kasiBefore;
    }
    void recodeCategory()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, side);
        QFETCH(QDate, lockDate);
        QFETCH(int, answer);
        QFETCH(QStringList, notes);
        QFETCH(QString, kari);
        QFETCH(QString, kasi);
        addLine(1, u"2026-01-10"_s, Food, Cash);
        addLine(2, u"2026-02-10"_s, Food, Cash);
        addLine(3, u"2025-12-31"_s, Food, Cash);
        addLine(4, u"2026-03-01"_s, Goods, Cash);
        addLine(5, u"2026-04-25"_s, Cash, Salary);
        // The lock date is set on the book values before the page lists and recodes, so the
        // operation sees it.
        book().values->CurLockDate = lockDate;

        TDataOpJournalPage &p = journal();
        // The category combos are filled before choose() looks for their entries.
        p.FillCombos();
        p.ChkStart->setChecked(true);
        p.DTPStart->setDate(QDate(2026, 1, 1));
        p.ChkEnd->setChecked(true);
        p.DTPEnd->setDate(QDate(2026, 12, 31));
        p.RefreshJournal();
        QCOMPARE(p.Model->rowCount(), 4);
        QCOMPARE(p.BvlLbMainCount->text(), u"データ数：　4件"_s);
        choose(p.CmbHimokuMoto, from);
        choose(p.CmbHimokuAto, to);
        p.RGTaisyo->button(side)->setChecked(true);

        DialogQueue dialogs;
        for (const QString &n : notes)
            dialogs.answer(n.contains(u"件あります"_s) ? answer : int(mrOk), n);
        // Cleared first so the check below shows whether this operation, and not the seeding,
        // marked the book changed.
        dm->bookData().DataChanged = false;
        p.FrBtnHimokuExecuteClick();
        // done() is checked so each queued message must have appeared as expected.
        QVERIFY(dialogs.done());
        QCOMPARE(codes(u"KARICODE"_s), kari);
        QCOMPARE(codes(u"KASICODE"_s), kasi);
        // Only a yes marks the book changed; no, or a run without a question, writes nothing.
        QCOMPARE(dm->bookData().DataChanged, answer == mrYes);
        // A month's view reads the journal by date: January's food moved with it.
        if (answer == mrYes && to == Goods && !lockDate.isValid())
            QCOMPARE(scalar(u"SELECT COUNT(*) FROM Master WHERE KARICODE = ? AND RECDATE BETWEEN "
                            "'2026-01-01' AND '2026-01-31'"_s, {Goods}),
                     1);
    }

    // A recode that would leave a line with one category on both sides (a
    // line another program wrote between two categories) is refused with
    // the journal pages' words, and no line moves.
    void recodeOntoTheOtherSideIsRefused()
    {
        addLine(1, u"2026-01-10"_s, Food, Cash);
        addLine(2, u"2026-01-11"_s, Food, Goods);
        TDataOpJournalPage &p = journal();
        p.FillCombos();
        p.RefreshJournal();
        choose(p.CmbHimokuMoto, Food);
        choose(p.CmbHimokuAto, Goods);
        p.RGTaisyo->button(2)->setChecked(true);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"支出費目は入金先（借方）だけに適用されます。"_s)
            .answer(mrYes, u"2 件あります。"_s)
            .answer(mrOk, u"出金元と入金先が同じです。"_s);
        dm->bookData().DataChanged = false;
        p.FrBtnHimokuExecuteClick();
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        // The refusal text carries no "（詳細）" part, unlike the failures on the SQL page.
        QVERIFY(!dialogs.shownTexts().constLast().contains(u"（詳細）"_s));
        QCOMPARE(codes(u"KARICODE"_s), u"1:107 2:107"_s);
        QCOMPARE(codes(u"KASICODE"_s), u"1:100 2:108"_s);
        QVERIFY(!dm->bookData().DataChanged);
    }

    // A journal longer than a block: the first lines show at once, the rest
    // is read once the window is up (the count then shown), the navigator
    // goes to the last line, and a change acts on every line of the listing,
    // read into the grid or not.
    void longJournalReadAsShown()
    {
        // A recursive CTE inserts 450 Food-on-Cash lines of amount 100, one a day from 2020-01-02.
        db().exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 450) "
                  "INSERT INTO Master (DATANO, GYONO, RECDATE, KINGAKU, QUANTITY, KARICODE, KASICODE, RESERVED, "
                  "STYLE, ORIGIN, HINMEICODE, SHOPCODE, PERSONCODE) "
                  "SELECT i, 1, date('2020-01-01', '+' || i || ' days'), 100, 1, 107, 100, 0, 1, 2, 0, 0, 0 FROM n"_s);
        TDataOpJournalPage &p = journal();
        p.FillCombos();
        p.RefreshJournal();
        // Only the first block is read at once; the label then shows it as "200件以上".
        QCOMPARE(p.Model->rowCount(), TDataOpJournalModel::BlockSize);
        QCOMPARE(p.BvlLbMainCount->text(), u"データ数：　200件以上"_s);

        choose(p.CmbHimokuMoto, Food);
        choose(p.CmbHimokuAto, Goods);
        // click() rather than setChecked goes through the button's signals as a user's click does.
        p.RGTaisyo->button(0)->click();
        DialogQueue dialogs;
        // The count covers all 450 lines of the listing, not just the block read into the grid.
        dialogs.answer(mrYes, u"450 件あります。"_s);
        p.FrBtnHimokuExecute->click();
        QVERIFY(dialogs.done());
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM Master WHERE KARICODE = ?"_s, {Goods}), 450);

        // Showing the window lets the page read the rest of the journal; QTRY_COMPARE waits for
        // the count label to change.
        form->show();
        QTRY_COMPARE(p.BvlLbMainCount->text(), u"データ数：　450件"_s);
        QCOMPARE(p.Model->rowCount(), 450);
        p.DBNavigator1->BtnLast->click();
        // The last button moves the current row to 449, the 450th line.
        QCOMPARE(p.DBGridMain->currentIndex().row(), 449);
        QCOMPARE(shown(p.Model, 449, 0), u"450"_s);
        // Column 2 of the last line shows the new debit code with its name, so the grid shows the
        // recoded values.
        QCOMPARE(shown(p.Model, 449, 2), QString::number(Goods) + u": 日用品"_s);
    }

    // The navigator's delete removes the current line from the book after
    // its question; a line on or before the lock date stays, with a word.
    void navigatorDeletesALine()
    {
        addLine(1, u"2026-01-10"_s, Food, Cash);
        addLine(2, u"2026-02-10"_s, Food, Cash);
        addLine(3, u"2026-03-10"_s, Food, Cash);
        book().values->CurLockDate = QDate(2026, 1, 31);
        TDataOpJournalPage &p = journal();
        p.RefreshJournal();
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"レコードを削除してもよいですか？"_s);
        dialogs.answer(mrOk, u"ロックされた日付のデータは削除できません。"_s);
        p.DBNavigator1->BtnDelete->click();
        p.DBNavigator1->BtnNext->click();
        dialogs.answer(mrOk, u"レコードを削除してもよいですか？"_s);
        p.DBNavigator1->BtnDelete->click();
        QVERIFY(dialogs.done());
        QCOMPARE(listed(), (QList<int>{1, 3}));
        QCOMPARE(codes(u"KARICODE"_s), u"1:107 3:107"_s);
        QCOMPARE(p.DBGridMain->currentIndex().row(), 1);
        QVERIFY(dm->bookData().DataChanged);
    }

    // Names typed into the conditions are matched as they stand: quotes, "%"
    // and "_" find their own names and nothing else.
    void nameConditions_data()
    {
        QTest::addColumn<QString>("text");
        // like is the index of the match button: 0 exact, 1 starts with, 2 contains, as the row
        // names show.
        QTest::addColumn<int>("like");
        // exclude picks the button listing lines whose item does not match, instead of those that
        // do.
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("exact name with a quote") << u"O\"Brien"_s << 0 << false << QList<int>{1};
        QTest::newRow("exact unregistered name") << u"米"_s << 0 << false << QList<int>{};
        QTest::newRow("contains %") << u"%"_s << 2 << false << QList<int>{2};
        QTest::newRow("contains _") << u"_"_s << 2 << false << QList<int>{4};
        QTest::newRow("starts with 50") << u"50"_s << 1 << false << QList<int>{2, 3};
        // Matches nothing; the Master count checked after the listing shows all six lines are
        // still there.
        QTest::newRow("semicolon and quote") << u"'; DROP TABLE Master; --"_s << 2 << false << QList<int>{};
        QTest::newRow("exclude a_b") << u"a_b"_s << 0 << true << QList<int>{1, 2, 3, 5, 6};
    }
    void nameConditions()
    {
        QFETCH(QString, text);
        QFETCH(int, like);
        QFETCH(bool, exclude);
        QFETCH(QList<int>, shown);
        addName(u"HinmeiMast"_s, 101, u"O\"Brien"_s);
        addName(u"HinmeiMast"_s, 102, u"50%オフ"_s);
        addName(u"HinmeiMast"_s, 103, u"50円"_s);
        addName(u"HinmeiMast"_s, 104, u"a_b"_s);
        addName(u"HinmeiMast"_s, 105, u"axb"_s);
        for (int i = 1; i <= 5; ++i)
            addLine(i, u"2026-01-0%1"_s.arg(i), Food, Cash, 100, 100 + i);
        addLine(6, u"2026-01-06"_s, Food, Cash);
        TDataOpJournalPage &p = journal();
        p.EditHinmei->setText(text);
        p.RGLikeKouza->button(like)->setChecked(true);
        (exclude ? p.RadioButton5 : p.RBPickUp)->setChecked(true);
        p.RefreshJournal();
        QCOMPARE(listed(), shown);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 6);
        // The names are shown with their codes, or alone.
        if (!shown.isEmpty() && shown.first() == 1) {
            QCOMPARE(this->shown(p.Model, 0, 6), u"101: O\"Brien"_s);
            // Clearing the box drops the code prefix from the item column at once, with no new
            // listing.
            p.ChkBoxShowCode->setChecked(false);
            QCOMPARE(this->shown(p.Model, 0, 6), u"O\"Brien"_s);
        }
    }

    // Sorting by a title: the same title twice turns the order and its arrow.
    void titleClickSorts()
    {
        addLine(1, u"2026-01-02"_s, Food, Cash, 300);
        addLine(2, u"2026-01-01"_s, Goods, Cash, 100);
        TDataOpJournalPage &p = journal();
        p.RefreshJournal();
        QCOMPARE(listed(), (QList<int>{2, 1}));
        // Column 5 is the amount; the first click sorts ascending, 100 then 300, and marks only
        // that title.
        p.DBGridMainTitleClick(5);
        QCOMPARE(p.Model->headerData(5, Qt::Horizontal).toString(), u"金額 ↑"_s);
        QCOMPARE(p.Model->headerData(1, Qt::Horizontal).toString(), u"日付"_s);
        QCOMPARE(listed(), (QList<int>{2, 1}));
        // A second click on the same title turns the order to descending, 300 then 100.
        p.DBGridMainTitleClick(5);
        QCOMPARE(p.Model->headerData(5, Qt::Horizontal).toString(), u"金額 ↓"_s);
        QCOMPARE(listed(), (QList<int>{1, 2}));
    }

    // Item, shop and person codes: the from-code must exist, the to-code too;
    // a system code becomes 0; the change is the lines' only.
    void convertShopCode()
    {
        addName(u"ShopMast"_s, 101, u"八百屋"_s);
        addName(u"ShopMast"_s, 102, u"スーパー"_s);
        addLine(1, u"2026-01-01"_s, Food, Cash, 100, 0, 101);
        addLine(2, u"2026-01-02"_s, Food, Cash, 100, 0, 102);
        addLine(3, u"2026-01-03"_s, Goods, Cash, 100, 0, 101);
        TDataOpJournalPage &p = journal();
        p.RefreshJournal();
        // Button 2 switches the code panel to shop codes, as its label shows.
        p.FrBtnHimokuCodeClick(2);
        QCOMPARE(p.CodePanel->MotoLabel->text(), u"変換元　店名コード"_s);
        p.CodePanel->MotoCode->setText(u"50"_s);
        // EditMotoCodeValueSet is the handler run when the value is confirmed; here it turns 50
        // into 0.
        p.EditMotoCodeValueSet();
        QCOMPARE(p.CodePanel->MotoCode->text(), u"0"_s);

        DialogQueue dialogs;
        // 109 is not in ShopMast, so the run stops with a message and no line changes.
        p.CodePanel->MotoCode->setText(u"109"_s);
        p.CodePanel->AtoCode->setText(u"102"_s);
        dialogs.answer(mrOk, u"該当する変換元コードは存在しません。"_s);
        p.FrBtnHinmeiExecuteClick();
        p.CodePanel->MotoCode->setText(u"101"_s);
        p.EditMotoCodeValueSet();
        // Confirming 101 fills both names: the from-name from 101 and the to-name from 102 typed
        // before.
        QCOMPARE(p.CodePanel->MotoName->text(), u"八百屋"_s);
        QCOMPARE(p.CodePanel->AtoName->text(), u"スーパー"_s);
        dialogs.answer(mrYes, u"2 件あります。"_s);
        p.FrBtnHinmeiExecuteClick();
        QVERIFY(dialogs.done());
        QCOMPARE(codes(u"SHOPCODE"_s), u"1:102 2:102 3:102"_s);
        // The categories stay as they were; only the shop codes changed.
        QCOMPARE(codes(u"KARICODE"_s), u"1:107 2:107 3:108"_s);
    }

    // Amounts: letters, amounts too large and amounts the book cannot keep
    // are refused; a value goes to every shown line after the one question,
    // the lines not shown keep theirs.
    void convertAmount()
    {
        addLine(1, u"2026-01-01"_s, Food, Cash, 100);
        addLine(2, u"2026-01-02"_s, Goods, Cash, 200);
        TDataOpJournalPage &p = journal();
        p.FillCombos();
        choose(p.CmbKari, Food);
        p.RefreshJournal();
        QCOMPARE(p.Model->rowCount(), 1);
        // Button 4 switches the panel to the amount conversion.
        p.FrBtnHimokuCodeClick(4);
        DialogQueue dialogs;
        p.FltEditKingaku->setText(u"12a"_s);
        dialogs.answer(mrOk, u"金額には数値を入力してください。"_s);
        p.FrBtnKingakuExecuteClick();
        // A refused amount leaves both lines as they were.
        QCOMPARE(codes(u"KINGAKU"_s), u"1:100 2:200"_s);
        // An amount beyond what the journal pages take is refused alike.
        p.FltEditKingaku->setText(u"100,000,000,000,000"_s);
        dialogs.answer(mrOk, u"金額が大きすぎます。"_s);
        p.FrBtnKingakuExecuteClick();
        QCOMPARE(codes(u"KINGAKU"_s), u"1:100 2:200"_s);
        // So is one the book would keep as another amount (.99 as .98).
        p.FltEditKingaku->setText(u"99,999,999,999,999.99"_s);
        dialogs.answer(mrOk, u"金額の桁数が多すぎます。"_s);
        p.FrBtnKingakuExecuteClick();
        QCOMPARE(codes(u"KINGAKU"_s), u"1:100 2:200"_s);
        p.FltEditKingaku->setText(u"1,500"_s);
        dialogs.answer(mrYes, u"1 件あります。"_s);
        p.FrBtnKingakuExecuteClick();
        QVERIFY(dialogs.done());
        QCOMPARE(codes(u"KINGAKU"_s), u"1:1500 2:200"_s);
        // The grid shows the new amount with its separator.
        QCOMPARE(shown(p.Model, 0, 5), u"1,500"_s);
    }

    // The delete guard: a name the journal or a scheduled entry uses stays;
    // one only in a choice list goes with its choices after the question.
    void deleteGuard()
    {
        addName(u"HinmeiMast"_s, 101, u"米"_s);
        addName(u"HinmeiMast"_s, 102, u"味噌"_s);
        addName(u"HinmeiMast"_s, 103, u"醤油"_s);
        addLine(1, u"2026-01-01"_s, Food, Cash, 100, 101);
        addChoice(u"HinmeiList"_s, 1, Food, 102, 0, true);
        // Name 102 is only in choice rows: as parent in row 1 and as child in row 2.
        addChoice(u"HinmeiList"_s, 2, Food, 101, 102, true);
        // Name 103 is only in a scheduled entry.
        db().exec(u"INSERT INTO ReserveList (DATANO, NAME, HINMEICODE) VALUES (1, 'x', 103)"_s);
        // Opening the item page through its button, as the form's menu does.
        form->ShowOperationPage(form->FrBtnHinmei);
        TDataOpMasterPage &p = master();
        QCOMPARE(p.LbMastTitle->text(), u"品名テーブル編集"_s);
        QCOMPARE(p.Rows().size(), 3);

        DialogQueue dialogs;
        QVERIFY(p.SelectCode(101));
        dialogs.answer(mrOk, u"家計簿で使用されていますので削除できません。"_s);
        p.DeleteCurrent();
        QVERIFY(p.SelectCode(103));
        dialogs.answer(mrOk, u"予約のページで使用されていますので削除できません。"_s);
        p.DeleteCurrent();
        QVERIFY(p.SelectCode(102));
        // Answering no to the choice-list warning keeps all three names.
        dialogs.answer(mrNo, u"選択肢に登録されいますが"_s);
        p.DeleteCurrent();
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM HinmeiMast WHERE CODE > 100"_s), 3);
        QVERIFY(p.SelectCode(102));
        // Yes removes 102 together with both choice rows that refer to it, one as parent and one
        // as child.
        dialogs.answer(mrYes, u"選択肢に登録されいますが"_s);
        p.DeleteCurrent();
        QVERIFY(dialogs.done());
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM HinmeiMast WHERE CODE = 102"_s), 0);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM HinmeiList"_s), 0);
        // The grid drops the deleted row without a new query.
        QCOMPARE(p.Rows().size(), 2);
    }

    // Deleting the unused names of a search: used ones stay without a word;
    // yes-to-all takes the rest; an abort writes nothing.
    void bulkDeleteUnused_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QList<int>>("left");
        QTest::addColumn<QString>("report");
        // 101 is used by a line and 103 by a scheduled entry, so 102 and 104 go without further
        // questions.
        QTest::newRow("yes to all") << QList<int>{mrYesToAll} << QList<int>{101, 103} << u"2件 削除しました。"_s;
        // The first per-name question is about 102, answered no; 104 is then deleted.
        QTest::newRow("no then yes") << QList<int>{mrNo, mrYes} << QList<int>{101, 102, 103} << u"1件 削除しました。"_s;
        // An abort after a yes writes nothing, and no report follows, so none is queued.
        QTest::newRow("yes then abort") << QList<int>{mrYes, mrAbort} << QList<int>{101, 102, 103, 104} << QString();
    }
    void bulkDeleteUnused()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QList<int>, left);
        QFETCH(QString, report);
        addName(u"ShopMast"_s, 101, u"店A"_s);
        addName(u"ShopMast"_s, 102, u"店B"_s);
        addName(u"ShopMast"_s, 103, u"店C"_s);
        addName(u"ShopMast"_s, 104, u"店D"_s);
        addName(u"ShopMast"_s, 105, u"別の店"_s);
        addLine(1, u"2026-01-01"_s, Food, Cash, 100, 0, 101);
        db().exec(u"INSERT INTO ReserveList (DATANO, NAME, SHOPCODE) VALUES (1, 'x', 103)"_s);
        form->ShowOperationPage(form->FrBtnShop);
        TDataOpMasterPage &p = master();
        // Button 1 matches names starting with the text: 店A to 店D, but not 別の店.
        p.RGLikeIndex->button(1)->setChecked(true);
        p.LbEditName->setText(u"店"_s);
        p.RunMasterQuery();
        QCOMPARE(p.Rows().size(), 4);
        DialogQueue dialogs;
        // The first message asks whether to delete the unused names automatically.
        dialogs.answer(mrYes, u"家計簿データで使用していない 店名 を自動的に削除します。"_s);
        // One answer per question about a name, in the order the names come.
        for (int a : answers)
            dialogs.answer(a, u"を削除してよろしいですか？"_s);
        if (!report.isEmpty())
            dialogs.answer(mrOk, report);
        p.FrBtnAllDeleteClick();
        QVERIFY(dialogs.done());
        QList<int> got;
        // Only codes 101 to 104 are read, so the check ignores template rows and name 105.
        Statement st(db(), u"SELECT CODE FROM ShopMast WHERE CODE > 100 AND CODE < 105 ORDER BY CODE"_s);
        while (st.next())
            got << int(st.intValue(0));
        QCOMPARE(got, left);
        // Name 105 was outside the search and stays.
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM ShopMast WHERE CODE = 105"_s), 1);
    }

    // Merging shops: every line keeps a shop (the target), choices follow
    // without duplicates, the merged names go; an abort writes nothing.
    void mergeShops()
    {
        addName(u"ShopMast"_s, 101, u"コンビニ"_s);
        addName(u"ShopMast"_s, 102, u"コンビニ駅前"_s);
        addName(u"ShopMast"_s, 103, u"コンビニ本町"_s);
        addLine(1, u"2026-01-01"_s, Food, Cash, 100, 0, 101);
        addLine(2, u"2026-01-02"_s, Food, Cash, 100, 0, 102);
        addLine(3, u"2026-01-03"_s, Food, Cash, 100, 0, 103);
        // Food's choice for 101 is hidden and number 1; its choice for 102 is visible and number
        // 2.
        addChoice(u"ShopList"_s, 1, Food, 101, 0, false);
        addChoice(u"ShopList"_s, 2, Food, 102, 0, true);
        addChoice(u"ShopList"_s, 3, Goods, 103, 0, true);
        form->ShowOperationPage(form->FrBtnShop);
        TDataOpMasterPage &p = master();
        // Button 2 matches names containing the text, so all three shops are listed.
        p.RGLikeIndex->button(2)->setChecked(true);
        p.LbEditName->setText(u"コンビニ"_s);
        p.RunMasterQuery();
        QVERIFY(p.GrpBoxTougou->isEnabled());
        p.IntEditTougou->setText(u"101"_s);
        // Confirming the target code fills in its name.
        p.IntEditTougouValueSet();
        QCOMPARE(p.EditTougou->text(), u"コンビニ"_s);

        DialogQueue dialogs;
        // Yes for 102 and then abort on 103 leaves every line as it was, 102's included.
        dialogs.answer(mrYes, u"102: コンビニ駅前 を処理してよろしいですか？"_s).answer(mrAbort, u"103:"_s);
        p.FrBtnTougouClick();
        QCOMPARE(codes(u"SHOPCODE"_s), u"1:101 2:102 3:103"_s);
        // The second run answers yes-to-all at the first question, so 102 and 103 both merge into
        // 101.
        dialogs.answer(mrYesToAll, u"102:"_s);
        p.FrBtnTougouClick();
        QVERIFY(dialogs.done());
        QCOMPARE(codes(u"SHOPCODE"_s), u"1:101 2:101 3:101"_s);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM ShopMast WHERE CODE > 100"_s), 1);
        // Food's two choices became one, the lower-numbered, visible.
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM ShopList WHERE HIMOKUCODE = ?"_s, {Food}), 1);
        QCOMPARE(scalar(u"SELECT DATANO FROM ShopList WHERE HIMOKUCODE = ?"_s, {Food}), 1);
        QCOMPARE(scalar(u"SELECT VISIBLE FROM ShopList WHERE HIMOKUCODE = ?"_s, {Food}), 1);
        // Goods' choice for 103 now points at 101.
        QCOMPARE(scalar(u"SELECT OYACODE FROM ShopList WHERE HIMOKUCODE = ?"_s, {Goods}), 101);
    }

    // Merging names leaves the lines on or before the lock date as they are,
    // says how many, and keeps a name those lines still use.
    void mergeLeavesLockedLines()
    {
        addName(u"HinmeiMast"_s, 101, u"コーヒー"_s);
        addName(u"HinmeiMast"_s, 102, u"コーヒー豆"_s);
        addName(u"HinmeiMast"_s, 103, u"アイスコーヒー"_s);
        addLine(1, u"2010-12-31"_s, Food, Cash, 100, 102);
        addLine(2, u"2011-01-01"_s, Food, Cash, 100, 102);
        addLine(3, u"2011-01-02"_s, Food, Cash, 100, 103);
        book().values->CurLockDate = QDate(2010, 12, 31);
        form->ShowOperationPage(form->FrBtnHinmei);
        TDataOpMasterPage &p = master();
        // Button 2 matches names containing the text, so all three are listed.
        p.RGLikeIndex->button(2)->click();
        p.LbEditName->setText(u"コーヒー"_s);
        p.RunMasterQuery();
        p.IntEditTougou->setText(u"101"_s);
        DialogQueue dialogs;
        dialogs.answer(mrYesToAll, u"102: コーヒー豆 を処理してよろしいですか？"_s);
        // One message says how many locked lines stay and that their names are kept.
        dialogs.answer(mrOk, u"編集ロックされた日付（2010/12/31 以前）のデータ 1 件は変更しません。\r"
                             "それらの行で使われている品名は削除しません。"_s);
        p.FrBtnTougou->click();
        QVERIFY(dialogs.done());
        QCOMPARE(codes(u"HINMEICODE"_s), u"1:102 2:101 3:101"_s);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM HinmeiMast WHERE CODE IN (102, 103)"_s), 1);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM HinmeiMast WHERE CODE = 102"_s), 1);
    }

    // Duplicate choices: the lowest-numbered row of a group stays, visible
    // when any was; a group never disappears whole.
    void duplicateChoices_data()
    {
        // One Food choice row per value, numbered from 10, all with parent 101 and no child.
        QTest::addColumn<QList<bool>>("visible");
        QTest::addColumn<int>("keptVisible");
        QTest::newRow("three visible") << QList<bool>{true, true, true} << 1;
        // Neither row was visible, so the row kept stays hidden.
        QTest::newRow("two hidden") << QList<bool>{false, false} << 0;
        QTest::newRow("hidden first, visible second") << QList<bool>{false, true} << 1;
    }
    void duplicateChoices()
    {
        QFETCH(QList<bool>, visible);
        QFETCH(int, keptVisible);
        addName(u"HinmeiMast"_s, 101, u"米"_s);
        for (int i = 0; i < visible.size(); ++i)
            addChoice(u"HinmeiList"_s, 10 + i, Food, 101, 0, visible.at(i));
        // Same parent and child but another category, so it is no duplicate of the Food rows and
        // stays.
        addChoice(u"HinmeiList"_s, 20, Goods, 101, 0, false);
        // Called statically on the database, with no page involved.
        TDataOpMasterPage::DeleteDuplicateListRows(db(), u"HinmeiList"_s);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM HinmeiList WHERE HIMOKUCODE = ?"_s, {Food}), 1);
        QCOMPARE(scalar(u"SELECT DATANO FROM HinmeiList WHERE HIMOKUCODE = ?"_s, {Food}), 10);
        QCOMPARE(scalar(u"SELECT VISIBLE FROM HinmeiList WHERE HIMOKUCODE = ?"_s, {Food}), keptVisible);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM HinmeiList WHERE HIMOKUCODE = ?"_s, {Goods}), 1);
    }

    // Choice lists: the search matches names as typed; copying shows a hidden
    // row already there and appends the rest; conversions and deletions touch
    // the shown rows only, in one go; an abort deletes nothing.
    void choiceLists()
    {
        addName(u"HinmeiMast"_s, 101, u"米"_s);
        addName(u"HinmeiMast"_s, 102, u"米粉"_s);
        addName(u"HinmeiMast"_s, 103, u"玄米"_s);
        addName(u"HinmeiMast"_s, 104, u"穀物"_s);
        addChoice(u"HinmeiList"_s, 1, Food, 104, 101, true);
        addChoice(u"HinmeiList"_s, 2, Food, 104, 102, true);
        addChoice(u"HinmeiList"_s, 3, Food, 104, 103, true);
        addChoice(u"HinmeiList"_s, 4, Goods, 104, 102, false);
        addChoice(u"HinmeiList"_s, 5, Goods, 103, 0, true);
        // Sets the table's data-number counter to 5, so the next appended row gets number 6.
        RecordNumbers::SetDataNo(db(), u"HinmeiList.db"_s, 5);
        form->ShowOperationPage(form->FrBtnHinmeiList);
        TDataOpListPage &p = *form->TabSelectList;
        QCOMPARE(p.LbListTitle->text(), u"品名選択肢テーブル編集"_s);
        QCOMPARE(p.Rows().size(), 5);
        // Button 1 matches child names starting with 米: 米 (101) and 米粉 (102), not 玄米 (103).
        p.RGListLikeIndex->button(1)->setChecked(true);
        p.LbEditKoName->setText(u"米"_s);
        // Typing the name only flags the list for a new query; the idle handler below runs it.
        QVERIFY(p.ListRequery);
        form->ApplicationEvents1Idle();
        QList<int> shown;
        for (const auto &r : p.Rows())
            shown << r.dataNo;
        // Rows 1, 2 and 4 have a matching child; row 3's child is 103 and row 5 has none.
        QCOMPARE(shown, (QList<int>{1, 2, 4}));
        // Column 6 shows the child's name.
        QCOMPARE(p.Model->item(0, 6)->text(), u"米"_s);

        DialogQueue dialogs;
        // Copy the shown rows to 日用品: row 4 is there already (made visible),
        // 米 of 食費 is appended, 米粉 of 食費 finds row 4 too.
        p.FrBtnListHimokuClick(3);
        choose(p.CmbListCopy, Goods);
        dialogs.answer(mrYes, u"3 件あります。"_s);
        // Row 1 (parent 104, child 101) is appended to Goods as number 6; row 2's pair already
        // exists as row 4, which is made visible.
        p.FrBtnListCopyExecClick();
        QCOMPARE(scalar(u"SELECT VISIBLE FROM HinmeiList WHERE DATANO = 4"_s), 1);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM HinmeiList WHERE HIMOKUCODE = ? AND OYACODE = 104"_s, {Goods}), 2);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM HinmeiList"_s), 6);
        QCOMPARE(scalar(u"SELECT MAX(DATANO) FROM HinmeiList"_s), 6);

        // Parent codes of every shown row, "すべて".
        p.FrBtnListHimokuClick(1);
        p.CodePanel->All->setChecked(true);
        p.CodePanel->AtoCode->setText(u"103"_s);
        // The listing now also holds row 6, whose child is 米: rows 1, 2, 4 and 6.
        const int shownNow = p.Rows().size();
        QCOMPARE(shownNow, 4);
        dialogs.answer(mrYes, u"4 件あります。"_s);
        p.FrBtnOyaKoClick();
        // The four shown rows plus row 5, which already had parent 103, make five.
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM HinmeiList WHERE OYACODE = 103"_s), 5);
        // Row 3 was not shown and keeps parent 104.
        QCOMPARE(scalar(u"SELECT OYACODE FROM HinmeiList WHERE DATANO = 3"_s), 104);

        // Deleting: abort on the second row deletes nothing; yes-to-all the rest.
        dialogs.answer(mrYes, u"データNo 1:"_s).answer(mrAbort, u"データNo 2:"_s);
        p.FrBtnAllListDeleteClick();
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM HinmeiList"_s), 6);
        // No keeps row 1; yes-to-all from row 2 takes rows 2, 4 and 6, after the count question
        // for 3 rows.
        dialogs.answer(mrNo, u"データNo 1:"_s).answer(mrYesToAll, u"データNo 2:"_s);
        dialogs.answer(mrYes, u"3 件あります。"_s);
        p.FrBtnAllListDeleteClick();
        QVERIFY(dialogs.done());
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM HinmeiList"_s), 3);
        // Rows 1 and 3 and 5 remain: row 1 was declined and rows 3 and 5 were never shown.
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM HinmeiList WHERE DATANO IN (1, 3, 5)"_s), 3);
    }

    // "追加": a new name (quotes and all) gets the next code; a known one is
    // reported with its code and not added again.
    void addThroughInputDialog()
    {
        // Numbered as the program numbers names.
        QCOMPARE(GetOrAddMasterCode(db(), u"Person.DB"_s, u"祖母"_s, true), 103);
        // The person page lists three rows before anything is added.
        form->ShowOperationPage(form->FrBtnPerson);
        TDataOpMasterPage &p = master();
        QCOMPARE(p.Rows().size(), 3);
        DialogQueue dialogs;
        // ModalForms::push queues a handler for the next modal dialog; it returns the result the
        // dialog would close with.
        ModalForms::push([](QDialog &d) {
            auto &dlg = dynamic_cast<TInputStringDlg &>(d);
            // A dialog with another title or prompt is cancelled, so a wrong dialog adds nothing
            // and the queued message is not shown.
            if (dlg.windowTitle() != u"新規作成"_s || dlg.LbPrompt->text() != u"使用者を入力してください。"_s)
                return int(mrCancel);
            dlg.EditString->setText(u"\"太郎\""_s);
            return int(mrOk);
        });
        dialogs.answer(mrOk, u"で登録しました。"_s);
        p.DataSetInsert1Execute();
        ModalForms::push([](QDialog &d) {
            dynamic_cast<TInputStringDlg &>(d).EditString->setText(u"祖母"_s);
            return int(mrOk);
        });
        // A name already known is reported with its code and not added a second time.
        dialogs.answer(mrOk, u"コード： 103で既に登録済みです。"_s);
        p.DataSetInsert1Execute();
        // Cancelling the input dialog adds nothing and shows no message, so none is queued.
        ModalForms::push([](QDialog &) { return int(mrCancel); });
        p.DataSetInsert1Execute();
        QVERIFY(dialogs.done());
        const int code = scalar(u"SELECT CODE FROM Person WHERE NAME = ?"_s, {u"\"太郎\""_s});
        // The new name gets a code above 103.
        QVERIFY(code > 103);
        // The full message carries the new code followed by the note about the current filter.
        QVERIFY(dialogs.shownTexts().contains(u"コード： %1で登録しました。\r抽出条件によっては現在のリストには表示されないことがあります。"_s.arg(code)));
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM Person"_s), 5);
    }

    // Renaming in the grid: the line is written by 登録 (clicked with the
    // cell still open) and not before; 取消 puts a typed name back; an empty
    // name is refused at once; a move to another line with the navigator
    // writes the line.
    void renameInGrid()
    {
        addName(u"ShopMast"_s, 101, u"八百屋"_s);
        addName(u"ShopMast"_s, 102, u"魚屋"_s);
        form->ShowOperationPage(form->FrBtnShop);
        form->show();
        // The form is shown and exposed first so the grid editors and mouse clicks act on a real
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        TDataOpMasterPage &p = master();
        QCOMPARE(p.BvlCanEdit->text(), u"編集可能"_s);
        // The cell is closed, but nothing is written yet: the old name is still in the table.
        typeInto(p.DBGridMast, 0, 1, u"八百屋'本店"_s);
        QVERIFY(p.Editing());
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM ShopMast WHERE NAME = ?"_s, {u"八百屋"_s}), 1);
        QTest::mouseClick(p.BtnCancel, Qt::LeftButton);
        QCOMPARE(shown(p.Model, 0, 1), u"八百屋"_s);
        QVERIFY(!p.Editing());
        // The editor is left open, so clicking 登録 must take the typed text from the editor itself.
        typeInto(p.DBGridMast, 0, 1, u"八百屋'本店"_s, false);
        QTest::mouseClick(p.BtnPost, Qt::LeftButton);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM ShopMast WHERE NAME = ?"_s, {u"八百屋'本店"_s}), 1);
        QVERIFY(!p.Editing());

        DialogQueue dialogs;
        dialogs.answer(mrOk, u"店名を入力してください。"_s);
        // A blank name is refused when the cell closes, without 登録, and the last saved name comes
        // back.
        typeInto(p.DBGridMast, 0, 1, u" "_s);
        QVERIFY(dialogs.done());
        QCOMPARE(shown(p.Model, 0, 1), u"八百屋'本店"_s);
        QVERIFY(!p.Editing());

        // Row 1 gets a new name that is written when the navigator moves to row 0.
        typeInto(p.DBGridMast, 1, 1, u"鮮魚店"_s);
        p.MyDBNavigator1->BtnFirst->click();
        QCOMPARE(p.DBGridMast->currentIndex().row(), 0);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM ShopMast WHERE NAME = ?"_s, {u"鮮魚店"_s}), 1);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM ShopMast WHERE NAME = ?"_s, {u"八百屋'本店"_s}), 1);
    }

    // The item columns: numbers are checked, the tax treatment is taken by
    // name, short name or number, any other text leaves it.
    void itemCells_data()
    {
        // Column 2 is quantity, 3 amount and 4 tax treatment; field is the column read back.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("decimals"); // the book's currency decimals
        QTest::newRow("quantity") << 2 << u"2.5"_s << u"QUANTITY"_s << u"2.5"_s << QString() << 0;
        // Unreadable text leaves the stored quantity at 1.
        QTest::newRow("quantity letters") << 2 << u"abc"_s << u"QUANTITY"_s << u"1"_s << u"「abc」は数として読めません。数量には数値を入力してください。"_s << 0;
        QTest::newRow("amount") << 3 << u"1,280"_s << u"GAKU"_s << u"1280"_s << QString() << 0;
        QTest::newRow("amount junk") << 3 << u"12円"_s << u"GAKU"_s << u"0"_s
                                     << u"「12円」は数として読めません。金額には数値を入力してください。"_s << 0;
        // The rule of every amount, in the words of every page.
        QTest::newRow("amount of sixteen digits") << 3 << u"12,345,678,901,234.56"_s << u"GAKU"_s << u"0"_s
                                                  << AmountNotKeptMessage() << 0;
        QTest::newRow("amount past the range") << 3 << u"-100000000000000"_s << u"GAKU"_s << u"0"_s
                                               << AmountTooLargeMessage() << 0;
        QTest::newRow("amount of fifteen digits") << 3 << u"1234567890123.45"_s << u"GAKU"_s << u"1234567890123.45"_s
                                                  << QString() << 2;
        QTest::newRow("amount past the book's decimals")
            << 3 << u"1.5"_s << u"GAKU"_s << u"0"_s << u"1.5：この家計簿の金額は小数点以下 0 桁までです。"_s << 0;
        QTest::newRow("tax by name") << 4 << u"外税"_s << u"ZEIATUKAI"_s << u"2"_s << QString() << 0;
        QTest::newRow("tax short") << 4 << u"内"_s << u"ZEIATUKAI"_s << u"1"_s << QString() << 0;
        QTest::newRow("tax number") << 4 << u"0"_s << u"ZEIATUKAI"_s << u"0"_s << QString() << 0;
        // Text that is no tax name, short name or number leaves the starting value, 3 here.
        QTest::newRow("tax other text") << 4 << u"税"_s << u"ZEIATUKAI"_s << u"3"_s << QString() << 0;
    }
    void itemCells()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        QFETCH(int, decimals);
        const int was = Formats().currencyDecimals;
        Formats().currencyDecimals = decimals;
        // The scope guard restores the decimals even when a check returns early, so later tests
        // see the former setting.
        const auto restore = qScopeGuard([was] { Formats().currencyDecimals = was; });
        // Adds 米 through the code the program uses to add names; its code lies above 100.
        QCOMPARE(GetOrAddMasterCode(db(), u"HinmeiMast.db"_s, u"米"_s, true) > 100, true);
        form->ShowOperationPage(form->FrBtnHinmei);
        TDataOpMasterPage &p = master();
        QCOMPARE(p.Rows().size(), 1);
        DialogQueue dialogs;
        if (!refusal.isEmpty())
            dialogs.answer(mrOk, refusal);
        typeInto(p.DBGridMast, 0, column, typed);
        // 登録 writes the row after the cell has closed.
        p.BtnPost->click();
        QVERIFY(dialogs.done());
        QCOMPARE(db().scalar(u"SELECT %1 FROM HinmeiMast WHERE NAME = ?"_s.arg(field), {u"米"_s}).toString(), stored);
    }

    // Free SQL: a select shows its rows, an update writes, a failing statement
    // is told in Japanese and leaves the book as it was.
    void freeSql()
    {
        addLine(1, u"2026-01-01"_s, Food, Cash, 100);
        addLine(2, u"2026-01-02"_s, Goods, Cash, 200);
        DialogQueue dialogs;
        // Opening the SQL page first shows its notice, answered with mrOk.
        dialogs.answer(mrOk, u"このページでは直接SQL文を発行して高度な操作を行います。"_s);
        form->ShowOperationPage(form->FrBtnSQL);
        QVERIFY(dialogs.done());
        TDataOpSqlPage &p = *form->TabSQL;

        // The button shows the list of table names.
        p.SpeedButton1->click();
        QVERIFY(!p.CmbBoxTblList->isHidden());
        const int master = p.CmbBoxTblList->findText(u"Master.DB"_s);
        QVERIFY(master >= 0);
        QCOMPARE(p.CmbBoxTblList->findText(u"HinmeiMast.db"_s, Qt::MatchExactly) >= 0, true);
        // Picking a table writes its SELECT into the memo and runs it.
        p.CmbBoxTblListChange(master);
        QCOMPARE(p.MemoSQL->toPlainText(), u"SELECT *\nFROM \"Master.DB\""_s);
        QCOMPARE(p.Model->rowCount(), 3); // row 0 included: this page filters nothing
        QCOMPARE(p.BvlLbSQLCount->text(), u"データ数：　3件"_s);

        p.MemoSQL->setPlainText(u"UPDATE \"Master.DB\" SET KINGAKU = 5 WHERE KARICODE = 108"_s);
        dialogs.answer(mrOk, u"1 件のデータを変更します。"_s);
        QVERIFY(p.RunWithoutResult());
        QVERIFY(dialogs.done());
        QCOMPARE(codes(u"KINGAKU"_s), u"1:100 2:5"_s);
        // A statement without result clears the count label.
        QCOMPARE(p.BvlLbSQLCount->text(), QString());

        const struct
        {
            QString sql;
            bool withResult;
        } failing[] = {{u"SELEC * FROM Master"_s, true},
                       {u"SELECT * FROM NoSuchTable"_s, true},
                       {u"UPDATE Master SET KINGAKU = 1 WHERE DATANO > 0; UPDATE Nothing SET A = 1"_s, false},
                       {u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                        "VALUES (1, '2026-01-05', 1, 107, 100)"_s,
                        false}};
        for (const auto &f : failing) {
            dialogs.answer(mrOk, u"SQL文を実行できませんでした。データは変更されていません。"_s);
            p.MemoSQL->setPlainText(f.sql);
            // Each failing statement makes its run return false.
            QVERIFY(!(f.withResult ? p.RunWithResult() : p.RunWithoutResult()));
            QVERIFY(dialogs.done());
            // The failure text carries the detail part.
            QCOMPARE(dialogs.shownTexts().last().contains(u"（詳細）"_s), true);
            QCOMPARE(codes(u"KINGAKU"_s), u"1:100 2:5"_s);
            // After a failure the result grid is empty.
            QCOMPARE(p.Model->rowCount(), 0);
        }
        // Another database file is out of this page's reach.
        const QString other = env->path(u"other.db"_s);
        dialogs.answer(mrOk, u"このページでは開いている家計簿のデータだけを操作できます。"_s);
        p.MemoSQL->setPlainText(
            u"UPDATE Master SET KINGAKU = 1 WHERE DATANO > 0;\n attach database '%1' as o"_s.arg(other));
        QVERIFY(!p.RunWithoutResult());
        QVERIFY(dialogs.done());
        // No file is created by the attach, and the update before it is not applied.
        QVERIFY(!QFile::exists(other));
        QCOMPARE(codes(u"KINGAKU"_s), u"1:100 2:5"_s);
    }

    // The management page's button opens the dialog after its warning, once.
    void managementButtonOpensTheDialog()
    {
        // The fixture's form is dropped so only the dialog the page opens exists.
        form.reset();
        QWidget window;
        window.resize(900, 600);
        // The page is parented to the window, which deletes it at the end of the test.
        auto *page = new TFrameDataKanri(StandalonePageContext(dm->Book()), *dm, &window);
        // The idle handler sets the button's enabled state.
        page->ApplicationEvents1Idle();
        QVERIFY(page->FrBtnOperation->isEnabled());
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"必ずバックアップをとってから実行してください。"_s);
        page->FrBtnOperation->click();
        QVERIFY(dialogs.done());
        QVERIFY(page->dataOperation());
        // The dialog is a child of the page's window and covers its whole rect.
        QCOMPARE(page->dataOperation()->parentWidget(), &window);
        QCOMPARE(page->dataOperation()->geometry(), window.rect());
        QVERIFY(!page->dataOperation()->FrBtnHinmeiList->isHidden());
        // While the dialog is open, the idle handler disables the button, so it opens only once.
        page->ApplicationEvents1Idle();
        QVERIFY(!page->FrBtnOperation->isEnabled());
        page->dataOperation()->FrBtnEnd->click();
        // Closing through 終了 clears the page's dialog pointer; QTRY_VERIFY waits for it.
        QTRY_VERIFY(!page->dataOperation());
    }
};

// QTEST_MAIN creates the application and runs the private slots in order, with init and cleanup
// around each.
QTEST_MAIN(TestDataOperation)
#include "tst_dataoperation.moc"

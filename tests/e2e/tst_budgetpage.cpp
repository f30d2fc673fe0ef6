#include <QClipboard>
#include <QInputMethodEvent>
#include <QScopeGuard>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "WorkbookReader.h"
#include "budget/FrameYosan.h"
#include "figures/YosanJissekiData.h"
#include "budget/YosanTables.h"
#include "controls/ColorUpDown.h"
#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "controls/MySpeedButton.h"
#include "controls/NumberText.h"
#include "engine/DatModEvents.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "engine/YosanWarn.h"
#include "pagekit/PageNavigator.h"
#include "platform/system/Exception.h"
#include "printing/ExcelExport.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Food = 107;    // 食費 of the template
constexpr int Daily = 108;   // 日用品
constexpr int Cash = 100;    // 現金

Currency yen(qint64 v) { return Currency::fromInt(v); }

} // namespace

// The budget page as a user meets it: the program started on a book from the
// template, the page picked by its tab, budgets typed into its table.
class TestBudgetPage : public QObject, public JournalPageDriver
{
    Q_OBJECT

    TFrameDeru *m_deru = nullptr;
    QDate m_month; // the first day of the shown (current) month

    Database &db() { return dm->bookData().MainDatabase; }

    void addExpense(const QDate &date, int code, qint64 amount, bool scheduled = false)
    {
        static int dataNo = 900000;
        InsertJournalLine(db(), {.dataNo = ++dataNo, .lineNo = 0, .date = date, .amount = double(amount),
                                 .debitSide = 1, .debit = code, .credit = Cash, .reserved = scheduled ? 1 : 0});
    }

    QList<QPair<QString, double>> storedBudgets(const QDate &month, int bunrui = 2)
    {
        QList<QPair<QString, double>> rows;
        Statement st(db(), u"SELECT HIMOKUCODE, KINGAKU FROM Yosan WHERE RECDATE = ? AND BUNRUI = ? ORDER BY HIMOKUCODE, rowid"_s);
        st.bind(1, month);
        st.bind(2, bunrui);
        while (st.next())
            rows.append({QString::number(st.intValue(0)), st.doubleValue(1)});
        return rows;
    }

    TFrameYosan *openBudgetPage()
    {
        if (!window->SelectPage(TPageNo::Yosan))
            return nullptr;
        return qobject_cast<TFrameYosan *>(window->frameOf(TPageNo::Yosan));
    }

    int rowOf(TFrameYosan *p, int code)
    {
        for (int row = TYosanTables::FirstCategoryRow; row < p->YosanHyou->rowCount(); ++row)
            if (p->YosanHyou->objects(0, row).toInt() == code)
                return row;
        return -1;
    }

    // Types into a budget cell as the user does: select it, type, Enter.
    void typeBudget(TFrameYosan *p, int row, const QString &text)
    {
        p->YosanHyou->setFocus();
        p->YosanHyou->selectCellAt(1, row);
        QVERIFY(p->YosanHyou->showEditor(QString(), true));
        QLineEdit *editor = p->YosanHyou->inplaceEditor();
        editor->selectAll();
        editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

private slots:
    void init()
    {
        makeBook();
        m_deru = start();
        QVERIFY(m_deru);
        const QDate today = QDate::currentDate();
        m_month = QDate(today.year(), today.month(), 1);
    }
    void cleanup() { dropWorld(); }

    // The page of the menu: the shown month's expense budgets against actuals.
    void showsTheMonthAgainstItsActuals()
    {
        addExpense(m_month, Food, 45000);
        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        QVERIFY(p->isVisible());
        QCOMPARE(window->currentPageNo(), int(TPageNo::Yosan));
        QCOMPARE(p->Edit_ImaNen->text().toInt(), m_month.year());
        QCOMPARE(p->Edit_ImaTuki->text().toInt(), m_month.month());
        QCOMPARE(p->YosanHyou->cells(0, 0), u"支　出"_s);
        const int row = rowOf(p, Food);
        QVERIFY(row > 0);
        QCOMPARE(p->JissekiHyou->getValue(0, row), yen(45000));
        // 印刷 offers the spreadsheet export; the five tables go on one sheet,
        // income tables before expense ones, and the page stays on its side.
        QVERIFY(p->FrBtnPrint->isVisible());
        {
            SetOpenExportedWorkbook(false);
            QTemporaryDir dir;
            const QString file = dir.filePath(u"予算表.xlsx"_s);
            DialogQueue dialogs;
            dialogs.saveFile(file);
            p->findChild<QAction *>(u"MenuPrintHyouExcel"_s)->trigger();
            QVERIFY(dialogs.done());
            QCOMPARE(int(p->Side), 2);
            QCOMPARE(p->JissekiHyou->getValue(0, row), yen(45000));
            QString skip;
            const QList<QStringList> rows = ReadWorkbooks({file}, &skip).value(u"予算表"_s);
            if (skip.isEmpty()) {
                QVERIFY(SheetCell(rows, 1, 1).endsWith(u"月分"_s));
                const int top = p->SyusiHyou->rowCount() + 2 + 2;
                const int yc = p->YosanHyou->colCount(), jc = p->JissekiHyou->colCount();
                QCOMPARE(SheetCell(rows, top + row + 1, 2 * yc + jc + 2), u"45,000"_s);
                QCOMPARE(SheetCell(rows, top + 1, 2 * yc + jc + 2), p->JissekiHyou->displayText(0, 0));
            }
        }
        // The income side.
        QTest::mouseClick(p->FrBtnIri, Qt::LeftButton);
        QCOMPARE(p->Side, uint8_t(1));
        QCOMPARE(p->YosanHyou->cells(0, 0), u"収　入"_s);
        QCOMPARE(p->JissekiHyou->cells(2, 0), u"充足率"_s);
    }

    // The side buttons and the tables start right under the top area, and a
    // window taller than the tables keeps the spare height below them.
    void tablesStartUnderTheTopArea()
    {
        window->resize(1200, 1000);
        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        QTRY_VERIFY(p->YosanHyou->height() > 0);
        const int topBottom = std::max(p->SyusiHyou->geometry().bottom(), p->PnlKakoBtn->geometry().bottom());
        const int buttonsTop = p->FrBtnIri->mapTo(p, QPoint(0, 0)).y();
        QVERIFY2(buttonsTop > topBottom && buttonsTop - topBottom <= 20,
                 qPrintable(u"top area ends at %1, side buttons start at %2"_s.arg(topBottom).arg(buttonsTop)));
        QCOMPARE(p->FrBtnCopy->mapTo(p, QPoint(0, 0)).y(), buttonsTop);
        // All categories shown, the tables no taller than their rows.
        for (TCurrencyGrid *table : {p->YosanHyou, p->JissekiHyou, p->KakoHyou})
            QCOMPARE(table->height(), table->maximumHeight());
        QVERIFY(p->YosanHyou->geometry().bottom() < p->height() - 100);
    }

    // Budgets typed as amounts or one-operator expressions on the old budget.
    void budgetsTypedAsExpressions_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("product") << "3000*4" << QString() << qint64(12000);
        QTest::newRow("negative budget") << "-500" << QString() << qint64(-500);
        QTest::newRow("minus on the old budget") << "1000" << "-500" << qint64(500);
        QTest::newRow("double the old budget") << "1,500" << "*2" << qint64(3000);
        QTest::newRow("half rounded") << "1001" << "/2" << qint64(501);
    }
    void budgetsTypedAsExpressions()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(qint64, stored);
        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        const int row = rowOf(p, Food);
        typeBudget(p, row, first);
        if (!second.isEmpty())
            typeBudget(p, row, second);
        QCOMPARE(p->YosanHyou->getValue(1, row), yen(stored));
        QCOMPARE(storedBudgets(m_month), (QList<QPair<QString, double>>{{QString::number(Food), double(stored)}}));
        QVERIFY(dm->bookData().DataChanged);
        // Enter moved on to the next category.
        QCOMPARE(p->YosanHyou->model()->row(), row + 1);
        // Clearing the cell deletes the month's budget row.
        typeBudget(p, row, QString());
        QVERIFY(storedBudgets(m_month).isEmpty());
    }

    // What the user's keys put on a selected budget cell: every key opens
    // the editor and stays in it (no key is dropped), digits composed or
    // pasted in full width are digits, and a text that is no amount is
    // refused naming it, the stored budget kept and the text back in the
    // editor.
    void budgetCellTakesEveryKey_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("letters typed") << "keys" << "abc" << qint64(8000);
        QTest::newRow("digits then a letter typed") << "keys" << "12x" << qint64(8000);
        QTest::newRow("full-width digits composed") << "composition" << "１２３" << qint64(123);
        QTest::newRow("kana composed") << "composition" << "あいう" << qint64(8000);
        QTest::newRow("full-width digits pasted") << "paste" << "４５０" << qint64(450);
    }
    void budgetCellTakesEveryKey()
    {
        QFETCH(QString, road);
        QFETCH(QString, text);
        QFETCH(qint64, stored);
        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        const int row = rowOf(p, Food);
        typeBudget(p, row, u"8000"_s);
        p->YosanHyou->setFocus();
        p->YosanHyou->selectCellAt(1, row);
        DialogQueue dialogs;
        const bool refused = stored == 8000;
        if (refused)
            dialogs.answer(mrOk, u"「%1」は入力できません。"_s.arg(text));
        if (road == u"keys"_s) {
            // Each key goes where the focus is: the first opens the editor.
            for (const QChar c : text)
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        } else if (road == u"composition"_s) {
            QInputMethodEvent preedit(text, {});
            QApplication::sendEvent(QApplication::focusWidget(), &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(QApplication::focusWidget(), &commit);
        } else {
            QTest::keyClick(p->YosanHyou, Qt::Key_F2);
            QApplication::clipboard()->setText(text);
            QTest::keyClick(p->YosanHyou->inplaceEditor(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(p->YosanHyou->inplaceEditor(), Qt::Key_V, Qt::ControlModifier);
        }
        QVERIFY(p->YosanHyou->isEditorOpen());
        QCOMPARE(p->YosanHyou->inplaceEditor()->text(), PlainDigits(text));
        QTest::keyClick(p->YosanHyou->inplaceEditor(), Qt::Key_Return);
        QVERIFY(dialogs.done());
        QCOMPARE(p->YosanHyou->getValue(1, row), yen(stored));
        QCOMPARE(storedBudgets(m_month), (QList<QPair<QString, double>>{{QString::number(Food), double(stored)}}));
        if (refused) {
            QTRY_VERIFY(p->YosanHyou->isEditorOpen());
            QCOMPARE(p->YosanHyou->inplaceEditor()->text(), text);
            QTest::keyClick(p->YosanHyou->inplaceEditor(), Qt::Key_Escape);
        }
    }

    // F2 opens the budget as plain text; emptied and left by a click on
    // another cell, the budget is cleared and the click goes through.
    void editorLeftByAClick()
    {
        BookFixture::addBudget(db(), m_month.toString(Qt::ISODate), Food, 65000, 2);
        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        const int row = rowOf(p, Food);
        p->YosanHyou->setFocus();
        p->YosanHyou->selectCellAt(1, row);
        QTest::keyClick(p->YosanHyou, Qt::Key_F2);
        QVERIFY(p->YosanHyou->isEditorOpen());
        QCOMPARE(p->YosanHyou->inplaceEditor()->text(), u"65000"_s);
        p->YosanHyou->inplaceEditor()->clear();
        const QRect other = p->YosanHyou->cellRect(1, row + 2);
        QVERIFY(other.isValid());
        QTest::mouseClick(p->YosanHyou->viewport(), Qt::LeftButton, {}, other.center());
        QVERIFY(!p->YosanHyou->isEditorOpen());
        QVERIFY(storedBudgets(m_month).isEmpty());
        QCOMPARE(p->YosanHyou->model()->row(), row + 2);
    }

    // 特別 brings the special categories in, 予約 the scheduled lines; both
    // are the book's settings.
    void bookSwitches()
    {
        db().exec(u"UPDATE Himoku SET TOKUBETU = 1 WHERE CODE = %1"_s.arg(Daily));
        LoadHimokuCaches(*book().caches, db(), book().values->TokubetuShowFlag);
        addExpense(m_month, Food, 1000);
        addExpense(m_month, Food, 2000, true);
        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        QCOMPARE(rowOf(p, Daily), -1);
        QCOMPARE(p->JissekiHyou->getValue(0, rowOf(p, Food)), yen(1000));
        QTest::mouseClick(p->SpBtnTokubetu, Qt::LeftButton);
        QVERIFY(book().values->TokubetuShowFlag);
        QVERIFY(BookIniOf(book())->readBool(u"State"_s, u"TokubetuShow"_s, false));
        QVERIFY(rowOf(p, Daily) > 0);
        QTest::mouseClick(p->SpBtnReserve, Qt::LeftButton);
        QVERIFY(book().values->IncludeReservedFlag);
        QVERIFY(BookIniOf(book())->readBool(u"State"_s, u"IncludeReseved"_s, false));
        QCOMPARE(p->JissekiHyou->getValue(0, rowOf(p, Food)), yen(3000));
    }

    // A switch the book's store cannot take (its settings file is a folder):
    // the store's refusal comes out of the click, and the button and the
    // book's value stay as they were.
    void switchTheStoreRefusesStaysOff_data()
    {
        QTest::addColumn<bool>("reserve");
        QTest::newRow("予約") << true;
        QTest::newRow("特別") << false;
    }
    void switchTheStoreRefusesStaysOff()
    {
        QFETCH(bool, reserve);
        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        const QString settings = BookIniOf(book())->fileName();
        QVERIFY(QFile::remove(settings) && QDir().mkpath(settings));
        const auto mended = qScopeGuard([&] { QDir(settings).removeRecursively(); });
        TMySpeedButton *button = reserve ? p->SpBtnReserve : p->SpBtnTokubetu;
        const bool &value = reserve ? book().values->IncludeReservedFlag : book().values->TokubetuShowFlag;
        QVERIFY(!button->down() && !value);
        button->SetDown(true); // as a click leaves it before it tells the page
        QVERIFY_THROWS_EXCEPTION(Exception, reserve ? p->ToggleReserve() : p->ToggleTokubetu());
        QVERIFY(!button->down());
        QVERIFY(!value);
    }

    // Refused text: the message in Japanese, the budget as it was, and the
    // typed text back in the editor to be corrected. Told once, the user gives
    // the text up by Escape or by leaving the page, without a second message.
    void refusedTextKeepsTheUsersText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters") << "12a" << "式が正しくありません。";
        QTest::newRow("division by zero") << "100/0" << "0で除算できません。";
        QTest::newRow("two operators") << "1+2+3" << "式が正しくありません。";
        QTest::newRow("too large") << "1000000000000000" << AmountTooLargeMessage();
        QTest::newRow("too large a product") << "*100000000000" << AmountTooLargeMessage();
    }
    void refusedTextKeepsTheUsersText()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        const int row = rowOf(p, Food);
        typeBudget(p, row, u"8000"_s);
        auto refusedOnce = [&] {
            DialogQueue dialogs;
            dialogs.answer(mrOk, message);
            typeBudget(p, row, text);
            QVERIFY(dialogs.done());
            QCOMPARE(p->YosanHyou->getValue(1, row), yen(8000));
            QCOMPARE(storedBudgets(m_month), (QList<QPair<QString, double>>{{QString::number(Food), 8000.0}}));
            QTRY_VERIFY(p->YosanHyou->isEditorOpen());
            QCOMPARE(p->YosanHyou->inplaceEditor()->text(), text);
            QCOMPARE(p->YosanHyou->model()->row(), row);
        };
        refusedOnce();
        // Escape gives up the text: the cell shows the stored budget.
        QTest::keyClick(p->YosanHyou->inplaceEditor(), Qt::Key_Escape);
        QVERIFY(!p->YosanHyou->isEditorOpen());
        QCOMPARE(p->YosanHyou->cells(1, row), QString());
        QCOMPARE(p->YosanHyou->getValue(1, row), yen(8000));

        // Refused again; leaving the page now gives the text up, no second
        // message (the dialog queue fails on one).
        refusedOnce();
        {
            DialogQueue dialogs;
            QVERIFY(window->SelectPage(TPageNo::Deru));
            QVERIFY(dialogs.done());
        }
        QCOMPARE(window->currentPageNo(), int(TPageNo::Deru));
        QCOMPARE(storedBudgets(m_month), (QList<QPair<QString, double>>{{QString::number(Food), 8000.0}}));
        p = openBudgetPage();
        QVERIFY(p);
        QVERIFY(!p->YosanHyou->isEditorOpen());
        QCOMPARE(p->YosanHyou->getValue(1, rowOf(p, Food)), yen(8000));
    }

    // A text still in the editor when the page is left is taken as the
    // budget; refused, it is told once and the page stays, with the text back
    // in the editor; the next try leaves, giving the text up.
    void leavingWithARefusedText()
    {
        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        const int row = rowOf(p, Food);
        p->YosanHyou->setFocus();
        p->YosanHyou->selectCellAt(1, row);
        QVERIFY(p->YosanHyou->showEditor(u"12a"_s, true));
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"式が正しくありません。"_s);
            QVERIFY(!window->SelectPage(TPageNo::Deru));
            QVERIFY(dialogs.done());
        }
        QCOMPARE(window->currentPageNo(), int(TPageNo::Yosan));
        QTRY_VERIFY(p->YosanHyou->isEditorOpen());
        QCOMPARE(p->YosanHyou->inplaceEditor()->text(), u"12a"_s);
        {
            DialogQueue dialogs;
            QVERIFY(window->SelectPage(TPageNo::Deru));
            QVERIFY(dialogs.done());
        }
        QVERIFY(storedBudgets(m_month).isEmpty());
    }

    // Closing the program mid-edit: a budget in the editor is saved first; a
    // refused one is shown, and the user is asked whether to close anyway.
    // Asked once, the next close gives the text up.
    void closingMidEdit()
    {
        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        const int row = rowOf(p, Food);
        p->YosanHyou->setFocus();
        p->YosanHyou->selectCellAt(1, row);
        QVERIFY(p->YosanHyou->showEditor(u"7000"_s, true));
        QVERIFY(p->CommitForClose());
        QCOMPARE(storedBudgets(m_month), (QList<QPair<QString, double>>{{QString::number(Food), 7000.0}}));

        QVERIFY(p->YosanHyou->showEditor(u"7000/0"_s, true));
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"0で除算できません。"_s).answer(mrNo, TMainForm::ForceCloseText);
            QVERIFY(!window->close());
            QVERIFY(dialogs.done());
        }
        QVERIFY(window->isVisible());
        QTRY_VERIFY(p->YosanHyou->isEditorOpen());
        QCOMPARE(p->YosanHyou->inplaceEditor()->text(), u"7000/0"_s);
        {
            DialogQueue dialogs;
            QVERIFY(window->close());
            QVERIFY(dialogs.done());
        }
        // The book as it was left on disk.
        Database closed;
        closed.open(folder + u"/PomuZenitData.db"_s);
        QCOMPARE(closed.scalar(u"SELECT KINGAKU FROM Yosan WHERE HIMOKUCODE = ?"_s, {Food}).toDouble(), 7000.0);
        QCOMPARE(closed.scalar(u"SELECT COUNT(*) FROM Yosan"_s).toInt(), 1);
    }

    // Copying the past month's budget or actual: asked first; Yes stores every
    // category's budget at once, No leaves the book and shows what it holds.
    void copyFromThePastMonth_data()
    {
        QTest::addColumn<bool>("actual");
        QTest::addColumn<int>("answer");
        QTest::newRow("budget, yes") << false << int(mrYes);
        QTest::newRow("budget, no") << false << int(mrNo);
        QTest::newRow("actual, yes") << true << int(mrYes);
    }
    void copyFromThePastMonth()
    {
        QFETCH(bool, actual);
        QFETCH(int, answer);
        const QDate past = m_month.addMonths(-1);
        BookFixture::addBudget(db(), past.toString(Qt::ISODate), Food, 30000, 2);
        BookFixture::addBudget(db(), past.toString(Qt::ISODate), Daily, 5000, 2);
        addExpense(past.addDays(2), Food, 28000);
        addExpense(past.addDays(3), Daily, 6100);
        BookFixture::addBudget(db(), m_month.toString(Qt::ISODate), Food, 99999, 2);

        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        QCOMPARE(p->KakoMonth, uint16_t(past.month()));
        const int food = rowOf(p, Food);
        QCOMPARE(p->KakoHyou->getValue(1, food), yen(30000));
        {
            DialogQueue dialogs;
            dialogs.answer(answer, u"この予算で登録しますか？"_s);
            QTest::mouseClick(actual ? p->FrBtnJissekiCopy : p->FrBtnCopy, Qt::LeftButton);
            QVERIFY(dialogs.done());
        }
        const qint64 food2 = answer == mrNo ? 99999 : actual ? 28000 : 30000;
        QCOMPARE(p->YosanHyou->getValue(1, food), yen(food2));
        const QList<QPair<QString, double>> stored = storedBudgets(m_month);
        if (answer == mrNo) {
            QCOMPARE(stored, (QList<QPair<QString, double>>{{QString::number(Food), 99999.0}}));
            return;
        }
        // Every expense category has its row; the copied ones their amounts.
        QCOMPARE(stored.size(), p->YosanHyou->rowCount() - TYosanTables::FirstCategoryRow);
        QVERIFY(stored.contains(QPair<QString, double>(QString::number(Food), double(food2))));
        QVERIFY(stored.contains(QPair<QString, double>(QString::number(Daily), actual ? 6100.0 : 5000.0)));
        QCOMPARE(p->YosanJisseki.DeruImaYosan, yen(actual ? 34100 : 35000));
    }

    // A copy that fails part-way leaves the month's budgets as they were.
    void failedCopyWritesNothing()
    {
        const QDate past = m_month.addMonths(-1);
        BookFixture::addBudget(db(), past.toString(Qt::ISODate), Food, 30000, 2);
        BookFixture::addBudget(db(), m_month.toString(Qt::ISODate), Food, 99999, 2);
        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        // The engine refuses the last category's new row.
        const int lastCode = p->YosanHyou->objects(0, p->YosanHyou->rowCount() - 1).toInt();
        db().exec(u"CREATE TRIGGER refuse_last BEFORE INSERT ON Yosan WHEN NEW.HIMOKUCODE = %1 "
                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s.arg(lastCode));
        dm->bookData().DataChanged = false;
        {
            DialogQueue dialogs;
            dialogs.answer(mrYes, u"この予算で登録しますか？"_s).answer(mrOk, u"予算を保存できませんでした。"_s);
            QTest::mouseClick(p->FrBtnCopy, Qt::LeftButton);
            QVERIFY(dialogs.done());
        }
        QCOMPARE(storedBudgets(m_month), (QList<QPair<QString, double>>{{QString::number(Food), 99999.0}}));
        QCOMPARE(p->YosanHyou->getValue(1, rowOf(p, Food)), yen(99999));
        QVERIFY(!dm->bookData().DataChanged);
    }

    // Two stored rows of one month and category: the typed budget replaces
    // both, so the page shows what was typed.
    void typedBudgetReplacesDuplicateRows()
    {
        BookFixture::addBudget(db(), m_month.toString(Qt::ISODate), Food, 1000, 2);
        BookFixture::addBudget(db(), m_month.toString(Qt::ISODate), Food, 2000, 2);
        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        const int row = rowOf(p, Food);
        QCOMPARE(p->YosanHyou->getValue(1, row), yen(3000));
        typeBudget(p, row, u"5000"_s);
        QCOMPARE(p->YosanHyou->getValue(1, row), yen(5000));
        QCOMPARE(storedBudgets(m_month), (QList<QPair<QString, double>>{{QString::number(Food), 5000.0}}));
    }

    // With the lock date on the month, budgets can be neither typed nor copied.
    void lockDateRefusesBudgets()
    {
        book().values->CurLockDate = m_month;
        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        QVERIFY(!p->BudgetEditable());
        QVERIFY(!p->YosanHyou->model()->allowEdit());
        const int row = rowOf(p, Food);
        p->YosanHyou->selectCellAt(1, row);
        QVERIFY(!p->YosanHyou->showEditor());
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, QString::fromUtf16(kLockedDateMessage));
            QVERIFY(!p->SetBudgetText(row, u"1000"_s));
            dialogs.answer(mrOk, QString::fromUtf16(kLockedDateMessage));
            QTest::mouseClick(p->FrBtnCopy, Qt::LeftButton);
            QVERIFY(dialogs.done());
        }
        QVERIFY(storedBudgets(m_month).isEmpty());
        // The next month is open.
        p->StepImaMonth(true);
        QVERIFY(p->BudgetEditable());
        QVERIFY(p->YosanHyou->model()->allowEdit());
    }

    // A year or month is taken when its typing ends (Enter, or the box left
    // by Tab), not digit by digit; one out of range is refused with the range
    // named and the box shows the month the page is on again. The other pages
    // follow the month chosen here, and a past month chosen after it leaves
    // it shown.
    void monthTakenWhenTypingEnds()
    {
        TFrameYosan *p = openBudgetPage();
        QVERIFY(p);
        const TPageNavigator &pages = *window->pageContext().navigator;
        DialogQueue dialogs;
        const auto type = [](QLineEdit *box, const QString &text) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, text);
        };
        type(p->Edit_ImaNen, u"2020"_s);
        QCOMPARE(pages.analysisYear(0), m_month.year());
        QTest::keyClick(p->Edit_ImaNen, Qt::Key_Return);
        QCOMPARE(pages.analysisYear(0), 2020);
        QCOMPARE(p->YosanJisseki.DeruImaDate, QDate(2020, m_month.month(), 1));
        // A letter stays as typed, and the text is refused whole when the
        // typing ends: never read as the month its digits make.
        type(p->Edit_ImaTuki, u"4x"_s);
        QCOMPARE(p->Edit_ImaTuki->text(), u"4x"_s);
        dialogs.answer(mrOk, u"月の「4x」は数として読めません。1から12までの月を入れてください。"_s);
        QTest::keyClick(p->Edit_ImaTuki, Qt::Key_Return);
        QVERIFY(dialogs.done());
        QCOMPARE(p->Edit_ImaTuki->text(), QString::number(m_month.month()));
        QCOMPARE(pages.analysisMonth(0), m_month.month());
        // Left by Tab: April.
        type(p->Edit_ImaTuki, u"4"_s);
        QCOMPARE(pages.analysisMonth(0), m_month.month());
        QTest::keyClick(p->Edit_ImaTuki, Qt::Key_Tab);
        QCOMPARE(pages.analysisMonth(0), 4);
        QCOMPARE(p->YosanJisseki.DeruImaDate, QDate(2020, 4, 1));
        // 13, 0 and an emptied box are no month: refused, the page stays on April.
        for (const QString &typed : {u"13"_s, u"0"_s, QString()}) {
            type(p->Edit_ImaTuki, typed);
            if (typed.isEmpty())
                QTest::keyClick(p->Edit_ImaTuki, Qt::Key_Delete);
            QCOMPARE(pages.analysisMonth(0), 4);
            dialogs.answer(mrOk, u"1から12までの月を入れてください。"_s);
            QTest::keyClick(p->Edit_ImaTuki, Qt::Key_Return);
            QVERIFY(dialogs.done());
            QCOMPARE(p->Edit_ImaTuki->text(), u"4"_s);
            QCOMPARE(pages.analysisMonth(0), 4);
        }
        // A year outside the book's years is refused with them named, in
        // either year box; the page stays where it was.
        const QString pastYear = p->Edit_KakoNen->text();
        for (const QString &typed : {u"99"_s, u"1979"_s, u"2080"_s, u"2100"_s}) {
            for (QLineEdit *box : {p->Edit_ImaNen, p->Edit_KakoNen}) {
                type(box, typed);
                dialogs.answer(mrOk, u"「%1」は入れられる範囲を超えています。1980から2079までの年を入れてください。"_s.arg(typed));
                QTest::keyClick(box, Qt::Key_Return);
                QVERIFY2(dialogs.done(), qPrintable(typed));
            }
            QCOMPARE(p->Edit_ImaNen->text(), u"2020"_s);
            QCOMPARE(p->Edit_KakoNen->text(), pastYear);
            QCOMPARE(pages.analysisYear(0), 2020);
        }
        // A budget typed next is the shown month's.
        const int row = rowOf(p, Food);
        typeBudget(p, row, u"3000"_s);
        QCOMPARE(storedBudgets(QDate(2020, 4, 1)), (QList<QPair<QString, double>>{{QString::number(Food), 3000}}));
        QVERIFY(storedBudgets(QDate(2020, 1, 1)).isEmpty());

        const QString pastMonth = p->Edit_KakoTuki->text();
        QTest::mouseClick(p->UpDown_Kako->downButton(), Qt::LeftButton);
        QVERIFY(p->Edit_KakoTuki->text() != pastMonth);
        QCOMPARE(p->Edit_ImaNen->text(), u"2020"_s);
        QCOMPARE(p->Edit_ImaTuki->text(), u"4"_s);
        QCOMPARE(p->YosanJisseki.DeruImaDate, QDate(2020, 4, 1));
        QVERIFY(dialogs.done());
    }

    // The expense page's budget percentage and the tab images follow a budget
    // changed here.
    void expensePageFollowsABudgetChange()
    {
        db().exec(u"UPDATE Himoku SET YOSANWARN = 1 WHERE CODE = %1"_s.arg(Food));
        LoadHimokuCaches(*book().caches, db(), book().values->TokubetuShowFlag);
        BookIniOf(book())->WriteBoolAndUpdate(u"Deru"_s, u"ShowYosanRitu"_s, true);
        addExpense(m_month, Food, 5000);
        m_deru->RefreshPage();

        struct Case
        {
            QString budget;
            qint64 rate;
            int image;
        };
        for (const Case &c : {Case{u"1000000"_s, 1, 0}, Case{u"100"_s, 5000, 3}}) {
            TFrameYosan *p = openBudgetPage();
            QVERIFY(p);
            typeBudget(p, rowOf(p, Food), c.budget);
            // The expense page's budgets are current before it is shown again.
            QCOMPARE(book().warns->Deru.TotalBudget(), yen(c.budget.toLongLong()));
            QVERIFY(window->SelectPage(TPageNo::Deru));
            QCOMPARE(m_deru->Hyou->getValue(2, m_deru->table()->rowOfCode(Food)), yen(c.rate));
            QCOMPARE(window->tabImageIndex(TPageNo::Yosan), c.image);
        }
    }
};

QTEST_MAIN(TestBudgetPage)
#include "tst_budgetpage.moc"

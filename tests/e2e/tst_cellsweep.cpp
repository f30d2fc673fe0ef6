#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

#include "CellSweep.h"
#include "DialogQueue.h"
#include "books/DataOpListPage.h"
#include "books/FormDataOperation.h"
#include "books/FrameDataKanri.h"
#include "budget/FrameYosan.h"
#include "budget/YosanTables.h"
#include "controls/CurrencyGrid.h"
#include "dialogs/FormHimokuSettei.h"
#include "dialogs/HimokuSonota.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"

using namespace Qt::StringLiterals;
using namespace BoxSweep;

// Every editable cell of the grids of the pages and of the data operations,
// swept as CellSweep.h says (the settings dialogs' grids in
// tst_dialogcellsweep.cpp, which runs beside it).
class TestCellSweep : public QObject, private CellSweeper
{
    Q_OBJECT

    Cells budgetCells()
    {
        if (!window->SelectPage(TPageNo::Yosan))
            return {};
        auto *page = qobject_cast<TFrameYosan *>(window->frameOf(TPageNo::Yosan));
        if (!page || !QTest::qWaitFor([page] { return page->isVisible(); }, 2000))
            return {};
        QTest::qWait(10);
        Cells g = stringGrid(page->YosanHyou, TYosanTables::FirstCategoryRow, {1});
        // The budget cell shows its amount, not the text it was typed as.
        TCurrencyGrid *grid = page->YosanHyou;
        g.text = [grid](int col, int row) { return grid->displayText(col, row); };
        return g;
    }

    // The choice lists of the data operations (kind 0 the items', 1 the
    // shops'), opened from the management page as a user opens them.
    Cells choiceList(int kind)
    {
        if (!window->SelectPage(TPageNo::Kanri))
            return {};
        auto *kanri = qobject_cast<TFrameDataKanri *>(window->frameOf(TPageNo::Kanri));
        if (!kanri)
            return {};
        if (!kanri->dataOperation()) {
            WindowCatcher warning;
            warning.underTest = window.get();
            QTest::mouseClick(kanri->FrBtnOperation, Qt::LeftButton);
            if (!QTest::qWaitFor([kanri] { return kanri->dataOperation() && kanri->dataOperation()->isVisible(); }, 3000))
                return {};
        }
        TFormDataOperation *op = kanri->dataOperation();
        TDataOpListPage *list = op->TabSelectList;
        QPushButton *button = kind == 0 ? op->FrBtnHinmeiList : op->FrBtnShopList;
        if (op->Pages->currentWidget() != list || list->ListKind != kind) {
            QTest::mouseClick(button, Qt::LeftButton);
            if (!QTest::qWaitFor([op, list] { return op->Pages->currentWidget() == list; }, 2000))
                return {};
        }
        if (list->Model->rowCount() == 0) {
            QTest::mouseClick(list->BtnInsert, Qt::LeftButton);
            (void)QTest::qWaitFor([list] { return list->Model->rowCount() > 0; }, 2000);
        }
        return itemView(list->DBGridList, 0);
    }

    // The quantity column (数量を使用する in the page's 設定) and the reserve
    // column (予約 on the page's bar) switched on, as a user switches them.
    bool showQuantityAndReserve(TPageNo pageNo)
    {
        TFrameDeru *page = journalPage(pageNo);
        if (!page)
            return false;
        const bool opened = withDialog(pageNo, u"設定"_s, [](QDialog *d) {
            auto *form = qobject_cast<TFormHimokuSettei *>(d);
            QCheckBox *box = form ? form->PnlSonota->ChkBoxQuantity : nullptr;
            if (!box || box->isChecked())
                return;
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
        });
        if (!opened)
            return false;
        page = journalPage(pageNo);
        if (page && !page->topBar()->SpBtnReserve->down())
            QTest::mouseClick(page->topBar()->SpBtnReserve, Qt::LeftButton);
        return page && QTest::qWaitFor([page] {
                   return gridColumn(page, u"QUANTITY"_s) >= 0 && gridColumn(page, u"RESERVED"_s) >= 0;
               }, 2000);
    }

    // The lines of a card saved on the 予約 page.
    Cells reserveLines()
    {
        auto *page = qobject_cast<TFrameReserve *>(window->frameOf(TPageNo::Reserve));
        if (!page || !window->SelectPage(TPageNo::Reserve) || !QTest::qWaitFor([page] { return page->isVisible(); }, 2000))
            return {};
        TReserveLinePanel *panel = page->LinePanel;
        if (panel->MyDbGridMeisai->model()->rowCount() == 0)
            return {};
        Cells g = itemView(panel->MyDbGridMeisai, 0);
        g.save = [panel] {
            if (QWidget *button = panel->TlBarDBNav->widgetForAction(panel->DataSetApplyUpdates1))
                QTest::mouseClick(button, Qt::LeftButton);
        };
        TMeisaiClientDataSet *lines = MeisaiClt(dm->bookData());
        g.reset = [lines] {
            if (lines->state() == DataSetState::Insert || lines->state() == DataSetState::Edit)
                lines->cancel();
            lines->cancelUpdates();
        };
        return g;
    }

    static QList<QPair<QString, TPageNo>> journals()
    {
        return {{u"支出"_s, TPageNo::Deru}, {u"収入"_s, TPageNo::Iri}, {u"口座"_s, TPageNo::Kouza}};
    }

private slots:
    void init() { beginCase(); }
    void cleanup() { endCase(); }

    void journalCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("slip");
        QTest::addColumn<bool>("extras");
        const auto list = journals();
        for (int i = 0; i < list.size(); ++i) {
            QTest::newRow(qPrintable(list[i].first)) << i << false << false;
            QTest::newRow(qPrintable(list[i].first + u" フリー"_s)) << i << true << false;
            QTest::newRow(qPrintable(list[i].first + u"（数量・予約）"_s)) << i << false << true;
        }
    }
    void journalCells()
    {
        QFETCH(int, row);
        QFETCH(bool, slip);
        QFETCH(bool, extras);
        const TPageNo pageNo = journals().at(row).second;
        if (extras)
            QVERIFY(showQuantityAndReserve(pageNo));
        const QString name = QString::fromUtf8(QTest::currentDataTag());
        sweep(name, [this, pageNo, slip] { return journalLine(pageNo, slip); });
        report(name);
    }

    // A code refused in a choice cell is said once when it is typed, and
    // once more when the program is closed over it, while the window is
    // still there: the close asks, いいえ keeps the window with the code to
    // mend, はい ends the program without it and without a further word.
    void refusedChoiceCodeHoldsTheClose()
    {
        Cells g = choiceList(0);
        QVERIFY(g.widget);
        const int child = 5;
        const QString said = u"「999」という子コード"_s;
        auto *view = static_cast<QAbstractItemView *>(g.widget);
        // What the child code's cell holds in its editor, empty when none is open.
        const auto typedThere = [view, &g] {
            auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(view->model()->index(g.row, 5)));
            return editor ? editor->text() : QString();
        };
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, said);
            select(g, child);
            typeKeys(g.widget, u"999"_s, true);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(typedThere(), u"999"_s);
            QVERIFY(dialogs.done());
        }
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, said).answer(mrNo, TMainForm::ForceCloseText);
            window->close();
            QVERIFY(dialogs.done());
            QVERIFY(window->isVisible());
            QTRY_COMPARE(typedThere(), u"999"_s);
        }
        DialogQueue dialogs;
        // The row the test book needed for a cell, unfinished, goes with a word.
        dialogs.answer(mrOk, said).answer(mrYes, TMainForm::ForceCloseText).answer(mrOk, u"追加した行は登録しませんでした"_s);
        window->close();
        QVERIFY(!window->isVisible());
        dropWorld();
        QVERIFY(dialogs.done());
    }

    // With code entry on, a code typed into the category cell that no listed
    // category has is refused naming it, and the cell keeps its category;
    // a listed code is taken as its category.
    void codeEntryKeepsTheCellOverAnUnlistedCode()
    {
        BookIniOf(book())->WriteBoolAndUpdate(u"Deru"_s, u"CodeInput"_s, true);
        // The page reads its options again as it is shown afresh.
        QVERIFY(window->SelectPage(TPageNo::Iri));
        const Cells g = journalLine(TPageNo::Deru, true);
        QVERIFY(g.widget);
        auto *page = qobject_cast<TFrameDeru *>(window->frameOf(TPageNo::Deru));
        QVERIFY(MeisaiClt(dm->bookData())->CltCodeInput);
        const int col = gridColumn(page, u"KARICODE"_s);
        QVERIFY(col >= 0);
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, 2);
        QVERIFY(food >= 100);
        const auto enter = [&](const QString &typed) {
            WindowCatcher catcher;
            catcher.underTest = window.get();
            select(g, col);
            typeKeys(g.widget, typed, true);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::qWait(30);
            (void)QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 2000);
            giveUp(g);
            return catcher.refusals();
        };
        QVERIFY(enter(QString::number(food)).isEmpty());
        QCOMPARE(g.text(col, g.row), u"食費"_s);
        for (const QString &unlisted : {u"4321"_s, u"99"_s}) {
            const QList<Shown> said = enter(unlisted);
            QCOMPARE(said.size(), 1);
            QVERIFY2(said.first().text.contains(u"「%1」というコードの費目はありません"_s.arg(unlisted)),
                     qPrintable(said.first().text));
            QCOMPARE(g.text(col, g.row), u"食費"_s);
        }
    }

    // A journal grid's date cell takes a day in every form the page's date
    // box takes: the book's short form, the full year, eight digits in one
    // run, full-width digits, and the month and day alone.
    void dateCellTakesTheDateBoxForms_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("yy/MM/dd") << u"yy/MM/dd"_s;
        QTest::newRow("yyyy/MM/dd") << u"yyyy/MM/dd"_s;
        QTest::newRow("yyyyMMdd") << u"yyyyMMdd"_s;
        QTest::newRow("full width") << u"ｆｕｌｌ"_s;
        QTest::newRow("M/d") << u"M/d"_s;
    }
    void dateCellTakesTheDateBoxForms()
    {
        QFETCH(QString, format);
        const Cells g = journalLine(TPageNo::Deru, true);
        QVERIFY(g.widget);
        auto *grid = static_cast<TMeisaiGrid *>(g.widget);
        const int col = gridColumn(qobject_cast<TFrameDeru *>(window->frameOf(TPageNo::Deru)), u"RECDATE"_s);
        QVERIFY(col >= 0);
        const QDate day = qobject_cast<TFrameDeru *>(window->frameOf(TPageNo::Deru))->navigator()->PeriodStart.addDays(6);
        QString typed = day.toString(format == u"ｆｕｌｌ"_s ? u"yyyy/MM/dd"_s : format);
        if (format == u"ｆｕｌｌ"_s)
            for (QChar &c : typed)
                if (c.isDigit())
                    c = QChar(c.unicode() - u'0' + 0xFF10);
        WindowCatcher catcher;
        catcher.underTest = window.get();
        select(g, col);
        typeKeys(grid, typed, true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!grid->editorMode());
        QVERIFY2(catcher.shown.isEmpty(), qPrintable(catcher.shown.isEmpty() ? QString() : catcher.shown.first().text));
        QCOMPARE(shownValue(g.text(col, g.row)), day.toString(u"yy/MM/dd"_s));
    }

    void gridCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("予算") << 0;
        QTest::newRow("品名選択肢編集") << 1;
        QTest::newRow("店名選択肢編集") << 2;
        QTest::newRow("予約") << 3;
    }
    void gridCells()
    {
        QFETCH(int, row);
        std::function<Cells()> open;
        switch (row) {
        case 0: open = [this] { return budgetCells(); }; break;
        case 3:
            QVERIFY(openSavedCard(u"電気代"_s, u"1000"_s, 10));
            open = [this] { return reserveLines(); };
            break;
        default: open = [this, row] { return choiceList(row - 1); }; break;
        }
        sweep(QString::fromUtf8(QTest::currentDataTag()), open);
        report(QString::fromUtf8(QTest::currentDataTag()));
    }
};

QTEST_MAIN(TestCellSweep)
#include "tst_cellsweep.moc"

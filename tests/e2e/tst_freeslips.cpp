#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QToolBar>
#include <QtTest>

#include "DialogQueue.h"
#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "RealMessageBox.h"
#include "controls/FrameBtn.h"
#include "controls/MySpeedButton.h"
#include "engine/HimokuCache.h"
#include "journal/DeruLineActions.h"
#include "journal/DeruPanelLayout.h"
#include "journal/DeruPeriodNavigator.h"
#include "journal/DeruSlipSide.h"
#include "journal/DeruTopBar.h"
#include "journal/SlipPanel.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

// Free slips on the expense page as a household user meets them: a day of the
// monthly table whose only line is a free slip's takes new lines of its own,
// and a free slip's date cell takes a month and day as it is written on the
// slip; a date that is none is refused with the keyboard left in its cell.
class TestFreeSlips : public QObject, public JournalPageDriver
{
    Q_OBJECT

    TMeisaiClientDataSet *lines() { return MeisaiClt(dm->bookData()); }
    int count(const QString &where)
    {
        return dm->bookData().MainDatabase.scalar(u"SELECT COUNT(*) FROM Master WHERE "_s + where).toInt();
    }

    // A button of the line bar as the user presses it; the extra controls are
    // shown first when the button is among them.
    static void clickNavButton(TFrameDeru *page, QAction *action)
    {
        if (!action->isVisible())
            QTest::mouseClick(page->panelLayout()->SpBtnControl, Qt::LeftButton);
        QWidget *button = page->lineActions()->TlBarDBNav->widgetForAction(action);
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The expense page in free-slip mode with a new slip and its first line.
    TFrameDeru *newFreeSlipLine()
    {
        TFrameDeru *page = start();
        if (!page || !QTest::qWaitFor([page] { return page->attached(); }, 5000))
            return nullptr;
        QTest::mouseClick(page->topBar()->FrBtnFree, Qt::LeftButton);
        if (!QTest::qWaitFor([page] { return page->inputMode() == 7; }))
            return nullptr;
        QTest::mouseClick(page->slipSide()->SlipPanel->SpBtnNewReceipt, Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return ReceiptClt(dm->bookData())->recordCount() == 1 && lines()->isActive(); }))
            return nullptr;
        newLine(page);
        return QTest::currentTestFailed() ? nullptr : page;
    }

private slots:
    void init() { makeBook(); }
    void cleanup() { dropWorld(); }

    // Today's 食費 holds one line, a free slip's, which the table page may
    // not change. 挿入, or Tab past the slip line's last cell, starts a line
    // of the table there; the amount typed into it is saved, the slip line
    // stays as it was.
    void dayWithOnlyASlipLineTakesANewLine_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("挿入") << u"insert"_s;
        QTest::newRow("Tab past the slip line") << u"tab"_s;
    }
    void dayWithOnlyASlipLineTakesANewLine()
    {
        QFETCH(QString, road);
        const QDate today = QDate::currentDate();
        {
            Database db;
            db.open(folder + u"/PomuZenitData.db"_s);
            const int food = db.scalar(u"SELECT CODE FROM Himoku WHERE NAME = '食費' AND BUNRUI = 2"_s).toInt();
            InsertJournalLine(db, {.dataNo = 50, .date = today, .amount = 1200, .debit = food, .credit = 100,
                                   .receiptNo = 7, .style = TInputMode::Free});
        }
        DialogQueue dialogs;
        TFrameDeru *page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, 2);
        clickCell(page, page->table()->columnOfDate(today), page->table()->rowOfCode(food));
        QTRY_VERIFY(page->curCode() == food && page->curDate() == today && !page->cellLoadPending());
        QCOMPARE(lines()->recordCount(), 1);
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        if (road == u"insert"_s) {
            clickNavButton(page, page->lineActions()->DataSetInsert1);
        } else {
            const QModelIndex amount = grid->dataModel()->index(0, gridColumn(page, u"KINGAKU"_s));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(amount).center());
            QTRY_COMPARE(grid->currentIndex(), amount);
            for (int i = 0; i < grid->columnCount() && lines()->state() != DataSetState::Insert; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QTRY_COMPARE(lines()->state(), DataSetState::Insert);
        QCOMPARE(grid->dataModel()->rowCount(), 2);
        typeInto(page, u"KINGAKU"_s, u"800"_s, Qt::Key_Tab);
        QCOMPARE(lines()->fieldByName(u"KINGAKU"_s)->asCurrency(), Currency::fromInt(800));
        clickNavButton(page, page->lineActions()->DataSetApplyUpdates1);
        QTRY_COMPARE(lines()->changeCount(), 0);
        const QString typedLine = u"DATANO > 0 AND STYLE = 1 AND KINGAKU = 800 AND KARICODE = %1 AND RECDATE = '%2'"_s;
        QCOMPARE(count(typedLine.arg(food).arg(today.toString(Qt::ISODate))), 1);
        QCOMPARE(count(u"DATANO = 50 AND KINGAKU = 1200 AND STYLE = 7"_s), 1);
        QVERIFY(dialogs.done());
    }

    // A month and day typed into a free slip's date cell is that day of the
    // slip's month; a month and day that is no day is refused, and the keys
    // typed next after the message go into the cell to correct it.
    void monthAndDayInTheDateCell_data()
    {
        QTest::addColumn<QString>("leave"); // how the refused text is left
        QTest::newRow("Enter") << u"Enter"_s;
        QTest::newRow("Tab") << u"Tab"_s;
        QTest::newRow("保存") << u"保存"_s;
    }
    void monthAndDayInTheDateCell()
    {
        QFETCH(QString, leave);
        TFrameDeru *page = nullptr;
        QDate start, day;
        {
            DialogQueue dialogs;
            page = newFreeSlipLine();
            QVERIFY(page);
            start = page->navigator()->PeriodStart;
            day = start.addDays(7);
            typeInto(page, u"RECDATE"_s, u"%1/%2"_s.arg(day.month()).arg(day.day()), Qt::Key_Tab);
            QCOMPARE(lines()->fieldByName(u"RECDATE"_s)->asDate(), day);
            QVERIFY(dialogs.done());
        }

        TMeisaiGrid *grid = page->MyDbGridMeisai;
        QLineEdit *editor = nullptr;
        openCellEditor(page, u"RECDATE"_s, editor);
        QVERIFY(editor);
        typeText(editor, u"2/30"_s);
        const QString told = closeRealMessageBox(page->window(), [&] {
            if (leave == u"保存"_s)
                clickNavButton(page, page->lineActions()->DataSetApplyUpdates1);
            else
                QTest::keyClick(editor, leave == u"Tab"_s ? Qt::Key_Tab : Qt::Key_Return);
        });
        QCOMPARE(told, u"無効な日付です。「2/30」は日付として読めません（1980/01/01 から 2079/12/31 までの日付を入れてください）。"_s);
        QVERIFY(grid->editorMode());
        QTRY_COMPARE(QApplication::focusWidget(), grid->inplaceEditor());
        QCOMPARE(lines()->fieldByName(u"RECDATE"_s)->asDate(), day);
        // The keys typed next correct the text in the cell.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        for (QChar c : u"%1/%2"_s.arg(start.month()).arg(start.day()))
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!grid->editorMode() || grid->currentIndex().row() > 0);
        lines()->first();
        QCOMPARE(lines()->fieldByName(u"RECDATE"_s)->asDate(), start);
        page->CancelAllChanges();
    }
};

QTEST_MAIN(TestFreeSlips)
#include "tst_freeslips.moc"

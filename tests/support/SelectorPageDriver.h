#pragma once

#include <QAction>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QListView>
#include <QStackedWidget>
#include <QtTest>

#include "JournalPageDriver.h"
#include "chooser/FrameSelecter.h"
#include "engine/BookCodes.h"
#include "engine/HimokuCache.h"
#include "journal/DeruSelecterWiring.h"
#include "journal/FrameDeru.h"
#include "journal/MeisaiGrid.h"

// The expense page with the selector beside its lines, for the tests that
// choose instead of typing: the page started on the template's 食費 and
// 日用品, today's 食費 cell opened, a column's choices, the write mode, and the
// clicks on tiles and grid cells as the user makes them. A test class derives
// from it next to QObject, calls makeBook() from its init() and, from its
// cleanup(), sets page back to nullptr and calls dropWorld().
struct SelectorPageDriver : JournalPageDriver
{
    TFrameDeru *page = nullptr;
    int food = 0, goods = 0;

    // The program started on its expense page, the codes of 食費 and 日用品 known.
    void openPage()
    {
        page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        food = GetHimokuCodeByName(*book().caches, QStringLiteral("食費"), numberOf(THimokuKind::Expense));
        goods = GetHimokuCodeByName(*book().caches, QStringLiteral("日用品"), numberOf(THimokuKind::Expense));
        QVERIFY(food > 0 && goods > 0);
    }

    // Today's 食費 cell clicked, its lines loaded.
    void openFood()
    {
        QVERIFY(page);
        clickCell(page, page->table()->columnOfDate(QDate::currentDate()), page->table()->rowOfCode(food));
        QTRY_COMPARE(page->curCode(), food);
        QTRY_VERIFY(!page->cellLoadPending());
    }

    // The selector showing the choices of a column kind, opened by its button.
    void openColumn(int kind)
    {
        QAction *button = page->selecterWiring()->columnButton(selectorKindOf(kind));
        QVERIFY2(button && button->isVisible(), qPrintable(QString::number(kind)));
        button->trigger();
        QCOMPARE(page->PnLeftStack->currentWidget(), page->FrSelecter);
        QCOMPARE(page->FrSelecter->SelectorKind, kind);
    }

    // The selector's write mode, by a click on its button.
    void setMode(int mode)
    {
        page->FrSelecter->RGKakiKata->button(mode)->click();
        QCOMPARE(int(page->FrSelecter->WriteMode), mode);
    }

    // A click on the tile of that name, as the user makes it.
    void pick(const QString &name, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        TFrameSelecter *sel = page->FrSelecter;
        QVERIFY2(sel->LocateName(name), qPrintable(name));
        QListView *view = sel->DBCtlGridSelecter;
        view->scrollTo(view->currentIndex());
        const QRect r = view->visualRect(view->currentIndex());
        QVERIFY(!r.isEmpty());
        QTest::mouseClick(view->viewport(), button, keys, r.center());
    }

    // A click on a cell of the detail grid, as the user makes it; the cell
    // becomes the grid's current one.
    void clickGridCell(int row, int col)
    {
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        const QModelIndex index = grid->dataModel()->index(row, col);
        QVERIFY(index.isValid());
        grid->scrollTo(index);
        const QRect r = grid->visualRect(index);
        QVERIFY(!r.isEmpty());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QTRY_COMPARE(grid->currentIndex(), index);
    }
    void clickGridCell(int row, const QString &field) { clickGridCell(row, gridColumn(page, field)); }
};

#include <QtTest>

#include "controls/CurrencyGrid.h"
#include "controls/GridSnapshot.h"
#include "engine/FormatSettings.h"

using namespace Qt::StringLiterals;

// A print keeps what the money table showed when it was taken: the texts as
// drawn, the stack amounts, the alignments, the layout and the amounts.
class TestGridSnapshot : public QObject
{
    Q_OBJECT

    // Two columns over three rows: a caption column, one fixed row, the
    // second row two lines tall, one negative amount with a stack amount.
    static void fill(TCurrencyGrid &grid)
    {
        grid.setColCount(2);
        grid.setRowCount(3);
        grid.setFixedCols(1);
        grid.setFixedRows(1);
        grid.model()->setDataDraw(true);
        grid.model()->setStack(true);
        grid.model()->setColWidth(0, 80);
        grid.model()->setColWidth(1, 120);
        grid.setCells(0, 0, u"科目"_s);
        grid.setCells(1, 0, u"金額"_s);
        grid.setCells(0, 1, u"食費"_s);
        grid.setCells(0, 2, u"住居費"_s);
        grid.setValue(1, 1, Currency::fromInt(-12345));
        grid.setStackValue(1, 1, Currency::fromInt(678));
        // A stacking table makes every row two lines tall; the head and the
        // last row are set back to one.
        grid.setRowStack(0, false);
        grid.setRowStack(2, false);
        grid.setCellAlignment(1, 1, CellAlignment::taRightJustify);
        grid.setCellAlignment(1, 0, CellAlignment::taCenter);
    }

private slots:
    void init() { Formats().currencyDecimals = 0; }

    void takesTheTableAsShown()
    {
        TCurrencyGrid grid;
        fill(grid);
        const TGridSnapshot s = GridSnapshotOf(grid);
        QCOMPARE(s.cols, 2);
        QCOMPARE(s.rows, 3);
        QCOMPARE(s.fixedCols, 1);
        QCOMPARE(s.fixedRows, 1);
        QVERIFY(s.stack);
        QCOMPARE(s.colWidth(0), 80);
        QCOMPARE(s.colWidth(1), 120);
        QCOMPARE(s.rowStack, (std::vector<bool>{false, true, false}));
        QCOMPARE(s.font, grid.font());
        // Each cell as the grid itself answers it.
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.cols; ++c) {
                QCOMPARE(s.cell(c, r).shown, grid.displayText(c, r));
                QCOMPARE(s.cell(c, r).value, grid.getValue(c, r));
                QCOMPARE(s.cell(c, r).ownText, !grid.cells(c, r).isEmpty());
                QCOMPARE(s.cell(c, r).alignment, grid.getCellAlignment(c, r));
            }
        QCOMPARE(s.cell(1, 1).shown, u"-12,345"_s);
        QCOMPARE(s.cell(1, 1).stack, u"678"_s);
        QVERIFY(!s.cell(1, 1).ownText);   // an amount, not a caption
        QCOMPARE(s.cell(1, 1).alignment, CellAlignment::taRightJustify);
        QCOMPARE(s.cell(1, 0).alignment, CellAlignment::taCenter);
        QVERIFY(s.cell(1, 2).shown.isEmpty());   // a zero amount shows blank
    }

    // Outside the table the snapshot answers as the grid does: nothing.
    void outsideTheTable()
    {
        TCurrencyGrid grid;
        fill(grid);
        const TGridSnapshot s = GridSnapshotOf(grid);
        for (const QPoint &p : {QPoint(-1, 0), QPoint(0, -1), QPoint(2, 0), QPoint(0, 3)}) {
            QVERIFY(s.shown(p.x(), p.y()).isEmpty());
            QCOMPARE(s.value(p.x(), p.y()), Currency());
        }
        QCOMPARE(s.value(1, 1), Currency::fromInt(-12345));
        QVERIFY(TGridSnapshot().isEmpty());
        QVERIFY(!s.isEmpty());
    }

    // The page may recompute or go away while the preview is open: what was
    // taken stays.
    void staysAsTaken()
    {
        TGridSnapshot s;
        {
            TCurrencyGrid grid;
            fill(grid);
            s = GridSnapshotOf(grid);
            grid.setValue(1, 1, Currency::fromInt(1));
            grid.setCells(0, 1, u"光熱費"_s);
            grid.model()->setColWidth(1, 10);
        }
        QCOMPARE(s.shown(1, 1), u"-12,345"_s);
        QCOMPARE(s.shown(0, 1), u"食費"_s);
        QCOMPARE(s.colWidth(1), 120);
    }
};

QTEST_MAIN(TestGridSnapshot)
#include "tst_gridsnapshot.moc"

/*
 * Tests that TCurrencyGridSource mirrors a Qt table model into a TCurrencyGrid. A model reset
 * rebuilds the grid's size and every cell, and a dataChanged signal updates one cell and marks it
 * changed. Table is a writable in-memory model that answers DisplayRole, TextAlignmentRole and the
 * source's AmountRole and ObjectRole. text() and amount() build its cells. The grid is addressed
 * as (column, row), the model as (row, column).
 */
#include <QtTest>

#include <QAbstractTableModel>

#include "controls/CurrencyGrid.h"
#include "controls/CurrencyGridSource.h"

using namespace Qt::StringLiterals;

namespace {

Currency yen(qint64 v) { return Currency::fromInt(v); }

// A table whose cells a test writes: a text or an amount each, an alignment
// and an object where set.
class Table : public QAbstractTableModel
{
public:
    // Fields left unset stay invalid QVariants, so the model answers nothing for that role.
    struct Cell
    {
        QString text;
        QVariant amount;
        QVariant alignment;
        QVariant object;
    };
    QList<QList<Cell>> rows;

    // Wrapping the assignment in a reset makes the source rebuild the whole grid, not patch it.
    void replace(const QList<QList<Cell>> &next)
    {
        beginResetModel();
        rows = next;
        endResetModel();
    }
    // Row and column must already exist; only that one index is reported as changed.
    void change(int row, int col, const Cell &cell)
    {
        rows[row][col] = cell;
        emit dataChanged(index(row, col), index(row, col));
    }
    int rowCount(const QModelIndex & = {}) const override { return int(rows.size()); }
    // Every row is taken to be as long as the first; an empty table has zero columns.
    int columnCount(const QModelIndex & = {}) const override { return rows.isEmpty() ? 0 : int(rows[0].size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const Cell &c = rows.at(index.row()).at(index.column());
        switch (role) {
        case Qt::DisplayRole: return c.text;
        case Qt::TextAlignmentRole: return c.alignment;
        case TCurrencyGridSource::AmountRole: return c.amount;
        case TCurrencyGridSource::ObjectRole: return c.object;
        default: return {};
        }
    }
};

Table::Cell text(const QString &t, Qt::Alignment a = {})
{
    // A zero alignment stays an invalid QVariant, so the grid keeps its own default, left justify,
    // as the named cell below shows.
    return {t, {}, a ? QVariant(int(a)) : QVariant(), {}};
}
Table::Cell amount(qint64 v) { return {{}, QVariant::fromValue(yen(v)), {}, {}}; }

} // namespace

class TestCurrencyGridSource : public QObject
{
    Q_OBJECT

private slots:
    // A reset gives the table the model's size and cells and leaves nothing
    // of what the table showed before.
    void resetTakesEveryCell()
    {
        TCurrencyGrid grid;
        Table model;
        // The source is built before the model is filled, so it sees every reset.
        TCurrencyGridSource source(&grid, &model);
        // These cells are set before the reset; the checks below show they do not survive it.
        grid.setCells(0, 0, u"old"_s);
        grid.setValue(1, 0, yen(99));
        Table::Cell named = text(u"食費"_s);
        named.object = 201;
        model.replace({{text(u"title"_s, Qt::AlignCenter), text(u"right"_s, Qt::AlignRight), text(u""_s)},
                       {named, amount(1234), amount(-5)}});

        QCOMPARE(grid.colCount(), 3);
        QCOMPARE(grid.rowCount(), 2);
        QCOMPARE(grid.cells(0, 0), u"title"_s);
        QCOMPARE(grid.getCellAlignment(0, 0), CellAlignment::taCenter);
        QCOMPARE(grid.getCellAlignment(1, 0), CellAlignment::taRightJustify);
        // Column 1, row 0 now holds the model's text cell "right", so the earlier yen(99) is gone.
        QCOMPARE(grid.getValue(1, 0), Currency());
        QCOMPARE(grid.cells(0, 1), u"食費"_s);
        QCOMPARE(grid.getCellAlignment(0, 1), CellAlignment::taLeftJustify);
        QCOMPARE(grid.objects(0, 1).toInt(), 201);
        QCOMPARE(grid.getValue(1, 1), yen(1234));
        QCOMPARE(grid.displayText(1, 1), u"1,234"_s);
        QCOMPARE(grid.getValue(2, 1), yen(-5));

        // The next contents replace these whole, objects included.
        model.replace({{text(u"a"_s), amount(7)}});
        QCOMPARE(grid.colCount(), 2);
        QCOMPARE(grid.rowCount(), 1);
        QCOMPARE(grid.cells(0, 0), u"a"_s);
        QCOMPARE(grid.objects(0, 0), QVariant());
        QCOMPARE(grid.getValue(1, 0), yen(7));
    }

    // A changed cell is taken alone and marked for repainting; the others
    // keep theirs.
    void changedCellsFollow()
    {
        TCurrencyGrid grid;
        Table model;
        TCurrencyGridSource source(&grid, &model);
        model.replace({{text(u"x"_s), amount(1), amount(2)}});
        // Both amount cells are cleared first, so only the cell changed next can read as changed.
        grid.model()->clearChanged(1, 0);
        grid.model()->clearChanged(2, 0);
        model.change(0, 1, amount(10));
        QCOMPARE(grid.getValue(1, 0), yen(10));
        QCOMPARE(grid.getValue(2, 0), yen(2));
        QVERIFY(grid.model()->isChanged(1, 0));
        QVERIFY(!grid.model()->isChanged(2, 0));
        // Qt::AlignHCenter maps to taCenter, the same as Qt::AlignCenter.
        model.change(0, 0, text(u"y"_s, Qt::AlignHCenter));
        QCOMPARE(grid.cells(0, 0), u"y"_s);
        QCOMPARE(grid.getCellAlignment(0, 0), CellAlignment::taCenter);
    }
};

QTEST_MAIN(TestCurrencyGridSource)
#include "tst_currencygridsource.moc"

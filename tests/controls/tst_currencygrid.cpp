/*
 * Tests the currency grid's model and widget. On the model side it checks cell texts, per-cell
 * amount formatting, index checks, stacked second values, the totals row and column, and colours.
 * On the widget side it checks the cached amount glyphs, painting, partial repaints, focus
 * repaints and the in-place editor. The model slots need no window. The widget slots show a
 * TCurrencyGrid and inspect a grabbed image or the paint regions PaintSpy collects. The currency
 * decimals live in the shared Formats(), so cleanup sets them back to 0 after every slot.
 */
#include <QtTest>

#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QPainter>
#include <QLineEdit>

#include "controls/AmountGlyphs.h"
#include "controls/ColorValue.h"
#include "controls/CurrencyGrid.h"
#include "controls/CurrencyGridModel.h"
#include "engine/FormatSettings.h"

using namespace Qt::StringLiterals;

namespace {

// Writes the shared format that every model reads when it formats, so it affects grids made
// earlier too.
void setDecimals(int decimals)
{
    Formats().currencyDecimals = decimals;
}

// Takes a whole amount, unlike fromRaw, which takes stored units (see the displayText rows).
Currency yen(qint64 v)
{
    return Currency::fromInt(v);
}

// Whether the cell shows pixels of a clearly red text.
bool hasRedPixels(const QImage &image, const QRect &rect)
{
    // QRect's bottom() and right() are the last pixels inside, so the inclusive loops cover the
    // whole cell.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The loose thresholds let antialiased glyph edges count as red.
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                return true;
        }
    return false;
}

bool hasDarkPixels(const QImage &image, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 90 && c.green() < 90 && c.blue() < 90)
                return true;
        }
    return false;
}

// Records the regions the viewport is asked to paint.
class PaintSpy : public QObject
{
public:
    // Union of every region the viewport was asked to paint.
    QRegion painted;
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(e)->region();
            ++count;
        }
        // Returning false lets the viewport still handle and paint the event.
        return false;
    }
};

} // namespace

class TestCurrencyGrid : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { setDecimals(0); }

    void displayText_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("dataDraw");
        QTest::addColumn<qlonglong>("raw");
        QTest::addColumn<QString>("string");
        QTest::addColumn<QString>("shown");
        // A zero amount with no string shows nothing.
        QTest::newRow("zero is blank") << 0 << true << 0LL << "" << "";
        // Raw units carry four decimals: 12340000 is 1,234, and −50000 is −5.
        QTest::newRow("thousands") << 0 << true << 12340000LL << "" << "1,234";
        QTest::newRow("negative") << 0 << true << -50000LL << "" << "-5";
        // 12345000 is 1234.5, shown with two decimals as 1,234.50.
        QTest::newRow("two decimals") << 2 << true << 12345000LL << "" << "1,234.50";
        // A zero amount falls back to the cell's string.
        QTest::newRow("zero shows the cell's string") << 0 << true << 0LL << "合 計" << "合 計";
        // With amounts drawing switched off, the string is shown even over a non-zero amount.
        QTest::newRow("amounts off: the string") << 0 << false << 12340000LL << "x" << "x";
    }
    void displayText()
    {
        QFETCH(int, decimals);
        QFETCH(bool, dataDraw);
        QFETCH(qlonglong, raw);
        QFETCH(QString, string);
        QFETCH(QString, shown);
        setDecimals(decimals);
        CurrencyGridModel m;
        m.setDataDraw(dataDraw);
        m.setValue(1, 1, Currency::fromRaw(raw));
        // This comes after setValue because setValue empties the cell string (see
        // setValueFlagsOnlyDifferences).
        m.setCells(1, 1, string);
        QCOMPARE(m.displayText(1, 1), shown);
    }

    // The decimals of the book opened last apply to a grid made earlier.
    void decimalsFollowTheOpenBook()
    {
        CurrencyGridModel m;
        m.setValue(1, 1, Currency::fromRaw(123400)); // 12.34
        // At 0 decimals the stored 12.34 shows as 12; the amount itself is kept, so raising
        // decimals brings back .34.
        QCOMPARE(m.displayText(1, 1), QStringLiteral("12"));
        setDecimals(2);
        QCOMPARE(m.displayText(1, 1), QStringLiteral("12.34"));
        setDecimals(0);
        QCOMPARE(m.displayText(1, 1), QStringLiteral("12"));
    }

    // Formatted amounts are kept per cell: every way an amount changes must
    // show the new amount, totals moved by a summed cell included.
    void amountTextsFollowChanges()
    {
        CurrencyGridModel m;
        m.setColCount(4);
        m.setRowCount(4);
        GridTotalsLayout t;
        t.sumRow = 3;
        t.sumCol = 3;
        t.firstRow = 1;
        t.firstCol = 1;
        // The totals sit in row 3 and column 3, summing from index 1, so (3,3) is the grand total.
        m.setTotalsLayout(t);
        m.setValue(1, 1, yen(1000));
        QCOMPARE(m.displayText(1, 1), QStringLiteral("1,000"));
        QCOMPARE(m.displayText(3, 3), QStringLiteral("1,000"));
        m.setValue(1, 1, yen(-25000));
        QCOMPARE(m.displayText(1, 1), QStringLiteral("-25,000"));
        // (3, 1) is row 1's total in the sum column.
        QCOMPARE(m.displayText(3, 1), QStringLiteral("-25,000"));
        QCOMPARE(m.displayText(3, 3), QStringLiteral("-25,000"));
        m.clearValues();
        QCOMPARE(m.displayText(1, 1), QString());
        m.setValue(1, 1, yen(7));
        QCOMPARE(m.displayText(1, 1), QStringLiteral("7"));
        m.clearAll();
        QCOMPARE(m.displayText(1, 1), QString());
        m.setValue(2, 2, yen(3));
        // Changing the column count clears the values, as setRowCount does in
        // resizeClearsEverything.
        m.setColCount(5);
        QCOMPARE(m.displayText(2, 2), QString());
    }

    void textEventsReplaceTexts()
    {
        CurrencyGridModel m;
        // Stack mode gives each cell a second amount, formatted by stackText.
        m.setStack(true);
        m.setValue(2, 2, yen(10));
        m.setStackValue(2, 2, yen(-3000));
        QCOMPARE(m.stackText(2, 2), QStringLiteral("-3,000"));
        // onGetText receives the formatted text and may change it; onGetText2 does the same for
        // the stack text.
        m.onGetText = [](int c, int r, QString &t) { t += QStringLiteral("円"); };
        m.onGetText2 = [](int, int, QString &t) { t = QStringLiteral("s"); };
        QCOMPARE(m.displayText(2, 2), QStringLiteral("10円"));
        QCOMPARE(m.stackText(2, 2), QStringLiteral("s"));
        // A negative index leaves the caller's text alone.
        QString keep = QStringLiteral("keep");
        m.cellText(-1, 2, keep);
        QCOMPARE(keep, QStringLiteral("keep"));
    }

    void setValueFlagsOnlyDifferences()
    {
        CurrencyGridModel m;
        m.setCells(1, 1, QStringLiteral("text"));
        // The string is cleared even though the amount equals the default, but the changed flag
        // stays off because the amount did not differ.
        m.setValue(1, 1, Currency());
        QCOMPARE(m.cells(1, 1), QString()); // emptied even though the amount is the same
        QVERIFY(!m.isChanged(1, 1));
        m.setValue(1, 1, yen(5));
        QVERIFY(m.isChanged(1, 1));

        QSignalSpy spy(&m, &SoftStringGridModel::cellChanged);
        // (1, 1) is the only flagged cell, so exactly one cellChanged arrives, with column 1 and
        // row 1.
        m.invalidateChangedCells();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QCOMPARE(spy.at(0).at(1).toInt(), 1);
    }

    void indexRule()
    {
        // Negative indices are ignored without an error: a default value, no message, left
        // alignment.
        CurrencyGridModel m; // 5 × 5
        QCOMPARE(m.getValue(-1, -1), Currency());
        m.setValue(-1, -1, yen(1));
        QVERIFY(m.lastIndexError().isEmpty());
        QCOMPARE(m.getCellAlignment(-1, -1), CellAlignment::taLeftJustify);

        // Index 5 is one past the default count, so the call records the message with the column
        // and row.
        QCOMPARE(m.getValue(5, 0), Currency());
        QVERIFY(m.lastIndexError().startsWith(QStringLiteral("TCurrencyGrid　インデックスが範囲を超えています")));
        QVERIFY(m.lastIndexError().endsWith(QStringLiteral(" Col= 5 Row= 0")));
        m.setValue(0, 7, yen(1));
        QVERIFY(m.lastIndexError().endsWith(QStringLiteral(" Col= 0 Row= 7")));
        QVERIFY(!m.getRowStack(5));
    }

    void stackValues()
    {
        CurrencyGridModel m;
        // Without stack mode the stack value is dropped and no row reports a stack.
        m.setStackValue(1, 1, yen(9));
        QCOMPARE(m.getStackValue(1, 1), Currency());
        QVERIFY(!m.getRowStack(1));
        m.setStack(true);
        QVERIFY(m.getRowStack(1));
        m.setCells(1, 1, QStringLiteral("a"));
        // Unlike setValue, setStackValue leaves the cell string in place.
        m.setStackValue(1, 1, yen(9));
        QCOMPARE(m.getStackValue(1, 1), yen(9));
        QCOMPARE(m.cells(1, 1), QStringLiteral("a")); // the string stays
        // clearValues empties stack values but keeps strings; only clearAll clears the strings.
        m.clearValues();
        QCOMPARE(m.getStackValue(1, 1), Currency());
        QCOMPARE(m.cells(1, 1), QStringLiteral("a"));
        m.clearAll();
        QCOMPARE(m.cells(1, 1), QString());
    }

    void resizeClearsEverything()
    {
        CurrencyGridModel m;
        m.setStack(true);
        m.setValue(1, 1, yen(1));
        m.setStackValue(1, 1, yen(2));
        m.setCellAlignment(0, 1, CellAlignment::taCenter);
        m.setCells(0, 1, QStringLiteral("食費"));
        m.setObjects(0, 1, 12);
        // A new row count resets values, stack values, alignments, strings and objects.
        m.setRowCount(6);
        QCOMPARE(m.getValue(1, 1), Currency());
        QCOMPARE(m.getStackValue(1, 1), Currency());
        QCOMPARE(m.getCellAlignment(0, 1), CellAlignment::taLeftJustify);
        QCOMPARE(m.cells(0, 1), QString());
        QVERIFY(!m.objects(0, 1).isValid());
    }

    // Kinds follow the header band also when a form sets the fixed counts after
    // the counts; otherwise former header cells would refuse every selection.
    void kindsFollowFixedCounts()
    {
        CurrencyGridModel m;
        m.setColCount(6);
        m.setRowCount(6);
        m.setFixedCols(3);
        m.setFixedRows(2);
        // cellKind takes the column first: column 2 is below the 3 fixed columns, so (2, 3) is
        // fixed until the fixed columns drop to 2.
        QCOMPARE(m.cellKind(2, 3), CellKind::csFixed);
        QCOMPARE(m.cellKind(3, 2), CellKind::csNormal);
        m.setFixedCols(2);
        QCOMPARE(m.cellKind(2, 3), CellKind::csNormal);
        QVERIFY(m.canSelectCell(2, 3));
    }

    void refusedCellInFirstDataRowScrollsToTop()
    {
        CurrencyGridModel m;
        m.setColCount(5);
        m.setRowCount(100);
        m.setFixedRows(2);
        m.setClientSize(300, 200);
        m.setTopRow(40);
        QVERIFY(!m.canSelectCell(0, 2)); // a header column of the first data row
        // Refusing a header cell in row 2, the first data row below the 2 fixed rows, moves the
        // top row from 40 back to 2.
        QCOMPARE(m.topRow(), 2);
    }

    // The monthly table's totals: column 1 sums the day columns, row 1 sums the
    // category rows (the percentage column 2 left out); they follow every change.
    void totalsFollowCells()
    {
        CurrencyGridModel m;
        m.setColCount(8);
        m.setRowCount(6);
        m.setFixedCols(3);
        m.setFixedRows(2);
        m.setTotalsLayout(GridTotalsLayout{1, 1, 2, 3, {2}});
        m.setValue(2, 3, yen(55)); // a percentage: counted nowhere
        m.setValue(3, 2, yen(100));
        m.setValue(4, 2, yen(-30));
        m.setValue(4, 5, yen(7));
        // Row 2 totals 100 + (−30) = 70, and row 5 totals 7.
        QCOMPARE(m.getValue(1, 2), yen(70));
        QCOMPARE(m.getValue(1, 5), yen(7));
        QCOMPARE(m.getValue(3, 1), yen(100));
        // Column 4 totals −30 + 7 = −23, and column 3 totals 100.
        QCOMPARE(m.getValue(4, 1), yen(-23));
        QCOMPARE(m.getValue(2, 1), Currency());
        // The grand total is 70 + 7 = 77, which equals 100 − 23; column 2's 55 is left out.
        QCOMPARE(m.getValue(1, 1), yen(77));

        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 8; ++c)
                m.clearChanged(c, r);
        m.setValue(3, 2, yen(150));
        // Only the cell and the totals it feeds are flagged for repainting.
        int flagged = 0;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 8; ++c)
                flagged += m.isChanged(c, r);
        // The 4 flagged cells are (3, 2), its row total (1, 2), its column total (3, 1) and the
        // grand total (1, 1), which moves from 77 to 127.
        QCOMPARE(flagged, 4);
        QCOMPARE(m.getValue(1, 1), yen(127));

        // A recount gives the same totals and flags nothing new.
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 8; ++c)
                m.clearChanged(c, r);
        // The recount yields equal values, and flags are set only when a value differs, so nothing
        // is flagged.
        m.recalcTotals();
        QCOMPARE(m.getValue(1, 1), yen(127));
        QCOMPARE(m.getValue(4, 1), yen(-23));
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 8; ++c)
                QVERIFY(!m.isChanged(c, r));
    }

    void colours_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("brush");
        QTest::addColumn<QColor>("font");
        // The flag bits are combined and passed as a GridDrawState.
        const int sel = int(GridDrawFlag::Selected), foc = int(GridDrawFlag::Focused), fix = int(GridDrawFlag::Fixed);
        // Selection colours override the row colours; focus changes only the brush.
        QTest::newRow("selected, unfocused") << 2 << 2 << sel << ColorValue::fromBgr(0x800000) << QColor(Qt::white);
        QTest::newRow("selected and focused") << 2 << 2 << (sel | foc) << ColorValue::fromBgr(0xECFFDF)
                                              << QColor(Qt::white);
        // Row 3 is odd and gets the odd colour; row 2 gets the even one.
        QTest::newRow("odd row") << 2 << 3 << 0 << QColor(Qt::yellow) << QColor(Qt::black);
        QTest::newRow("even row") << 2 << 2 << 0 << QColor(Qt::cyan) << QColor(Qt::black);
        // Column 0 with the Fixed flag takes the fixed colour.
        QTest::newRow("header") << 0 << 2 << fix << QColor(Qt::gray) << QColor(Qt::black);
    }
    void colours()
    {
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(int, state);
        QFETCH(QColor, brush);
        QFETCH(QColor, font);
        CurrencyGridModel m;
        m.setRowOddColor(Qt::yellow);
        m.setRowEvenColor(Qt::cyan);
        m.setFixedColor(Qt::gray);
        const GridCellColors colors = m.cellColors(col, row, GridDrawState(state));
        QCOMPARE(colors.brush, brush);
        QCOMPARE(colors.font, font);
        // onDrawColor runs after the default choice, so its brush wins in every row of the table,
        // selected and header included.
        m.onDrawColor = [](int, int, GridDrawState, QColor &f, QColor &, QColor &b) {
            f = Qt::green;
            b = Qt::magenta;
        };
        QCOMPARE(m.cellColors(col, row, GridDrawState(state)).brush, QColor(Qt::magenta));
    }

    void hotTracking()
    {
        CurrencyGridModel m;
        m.setColCount(6);
        m.setRowCount(6);
        m.setFixedCols(2);
        m.setFixedRows(2);
        m.setNoSelectCols(2);
        m.setRowHotTrack(true);
        // With row hot tracking, choosing (3, 4) marks columns 0 and 1 of row 4 and no other
        // cells.
        m.chooseCell(3, 4);
        QVERIFY(m.isHotTracked(0, 4));
        QVERIFY(m.isHotTracked(1, 4));
        QVERIFY(!m.isHotTracked(0, 3));
        QVERIFY(!m.isHotTracked(3, 0)); // columns are not tracked
        QVERIFY(!m.isHotTracked(3, 4)); // data cells never
    }

    // Painted: a negative amount is red, a positive one dark, a zero one blank;
    // painting clears the changed flag.
    void paintsNegativeInRed()
    {
        TCurrencyGrid grid;
        grid.resize(400, 200);
        CurrencyGridModel *m = grid.model();
        m->setColCount(4);
        m->setRowCount(4);
        // White rows and no selection leave only the text to colour pixels.
        m->setRowOddColor(Qt::white);
        m->setRowEvenColor(Qt::white);
        m->clearSelection();
        grid.setValue(1, 1, yen(-1234));
        grid.setValue(2, 1, yen(1234));
        grid.setValue(3, 1, Currency());
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // cellRect gives a cell's place in viewport coordinates, matching the grabbed image.
        const QImage image = grid.viewport()->grab().toImage();
        QVERIFY(hasRedPixels(image, m->cellRect(1, 1)));
        QVERIFY(!hasRedPixels(image, m->cellRect(2, 1)));
        QVERIFY(hasDarkPixels(image, m->cellRect(2, 1)));
        QVERIFY(!hasDarkPixels(image, m->cellRect(3, 1)));
        // Painting the cell cleared the flag its setValue had set.
        QVERIFY(!m->isChanged(1, 1));
    }

    // Amounts are drawn from glyphs looked up once: they must measure and look
    // as the text engine would draw them, and anything else must be left to it.
    void amountGlyphsMatchTheTextEngine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("covered");
        QTest::newRow("digits") << u"1234567890"_s << true;
        QTest::newRow("separators") << u"-98,765"_s << true;
        QTest::newRow("percent") << u"12.5%"_s << true;
        QTest::newRow("kanji") << u"12円"_s << false;
        QTest::newRow("letters") << u"abc"_s << false;
        QTest::newRow("full-width digits") << u"１２３"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void amountGlyphsMatchTheTextEngine()
    {
        QFETCH(QString, text);
        QFETCH(bool, covered);
        QFont font;
        font.setPixelSize(13);
        const AmountGlyphs *glyphs = AmountGlyphs::forFont(font);
        QVERIFY(glyphs);
        // An equal font returns the same cached object, checked by pointer.
        QCOMPARE(AmountGlyphs::forFont(font), glyphs);
        // In these rows, plain digits with comma, minus, period or percent are covered; kanji,
        // letters, full-width digits and empty text are left to the text engine.
        QCOMPARE(glyphs->covers(text), covered);
        if (!covered)
            return;
        const QFontMetrics fm(font);
        // The advance must equal QFontMetrics' width so right-aligned amounts land where drawn
        // text would.
        QCOMPARE(glyphs->advance(text), fm.horizontalAdvance(text));
        auto render = [&](bool withGlyphs) {
            QImage image(200, 30, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setFont(font);
            p.setPen(Qt::black);
            if (withGlyphs)
                glyphs->draw(p, QPointF(5, 20), text);
            else
                p.drawText(QPointF(5, 20), text);
            return image;
        };
        // The two images are compared pixel for pixel.
        QCOMPARE(render(true), render(false));
    }

    // Recomputing a table repaints only the cells whose amounts changed.
    void repaintsOnlyChangedCells()
    {
        TCurrencyGrid grid;
        grid.resize(700, 400);
        CurrencyGridModel *m = grid.model();
        m->setColCount(40);
        m->setRowCount(300);
        m->setFixedCols(2);
        m->setFixedRows(2);
        for (int r = 2; r < 300; ++r)
            for (int c = 2; c < 40; ++c)
                m->setValue(c, r, yen(r));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Waits until the first paint has cleared the flag.
        QTRY_VERIFY(!m->isChanged(5, 6)); // painted once
        PaintSpy spy;
        grid.viewport()->installEventFilter(&spy);
        for (int r = 2; r < 300; ++r)
            for (int c = 2; c < 40; ++c)
                m->setValue(c, r, yen(r)); // as before: nothing differs
        m->setValue(5, 6, yen(1));
        m->invalidateChangedCells();
        QTRY_VERIFY(spy.count > 0);
        // The union of all repainted regions must fit the cell with one pixel of slack around it.
        QVERIFY(m->cellRect(5, 6).adjusted(-1, -1, 2, 2).contains(spy.painted.boundingRect()));
    }

    // The focus coming to the table or leaving it repaints the current cell,
    // the one cell that shows it, not every cell of the table.
    void focusRepaintsTheCurrentCell()
    {
        QWidget window;
        auto *other = new QLineEdit(&window);
        auto *grid = new TCurrencyGrid(&window);
        other->setGeometry(0, 0, 100, 24);
        grid->setGeometry(0, 30, 700, 400);
        CurrencyGridModel *m = grid->model();
        m->setColCount(40);
        m->setRowCount(300);
        m->setFixedCols(2);
        m->setFixedRows(2);
        for (int r = 2; r < 300; ++r)
            for (int c = 2; c < 40; ++c)
                m->setValue(c, r, yen(r));
        m->chooseCell(5, 6);
        window.resize(720, 440);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QTRY_VERIFY(!m->isChanged(5, 6)); // painted once
        const QRect current = m->cellRect(5, 6).adjusted(-1, -1, 2, 2);
        // Focus moves into the grid and then back to the line edit; each move must repaint only
        // the current cell.
        for (QWidget *to : {static_cast<QWidget *>(grid), static_cast<QWidget *>(other)}) {
            PaintSpy spy;
            grid->viewport()->installEventFilter(&spy);
            to->setFocus();
            QTRY_VERIFY(to->hasFocus());
            QTRY_VERIFY(spy.count > 0);
            // The class name in the failure message tells which focus move failed.
            QVERIFY2(current.contains(spy.painted.boundingRect()), qPrintable(to->metaObject()->className()));
            // Removed on each pass, so the next pass counts only its own paint events.
            grid->viewport()->removeEventFilter(&spy);
        }
    }

    void editorNeedsAllowEdit()
    {
        TCurrencyGrid grid;
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setFocus();
        grid.model()->chooseCell(1, 1);
        // Editing is on by default, yet a key opens no editor until setAllowEdit(true).
        QVERIFY(grid.model()->options().testFlag(GridOption::Editing));
        QTest::keyClick(&grid, Qt::Key_5);
        QVERIFY(!grid.isEditorOpen());

        grid.model()->setAllowEdit(true);
        QTest::keyClick(&grid, Qt::Key_5);
        QVERIFY(grid.isEditorOpen());
        // No key is dropped: a letter stays for the page to refuse with its
        // reason, and a full-width digit is the digit.
        QTest::keyClick(grid.inplaceEditor(), Qt::Key_A);
        QTest::keyClick(grid.inplaceEditor(), Qt::Key_Plus);
        QInputMethodEvent commit;
        commit.setCommitString(u"６"_s);
        QApplication::sendEvent(grid.inplaceEditor(), &commit);
        // Traced: the 5 that opened the editor, then a, +, and the committed ６ as 6.
        QCOMPARE(grid.inplaceEditor()->text(), QStringLiteral("5a+6"));
        QTest::keyClick(grid.inplaceEditor(), Qt::Key_Return);
        QVERIFY(!grid.isEditorOpen());
        // Return closes the editor and stores the text as typed in the cell string.
        QCOMPARE(grid.model()->cells(1, 1), QStringLiteral("5a+6"));
    }
};

// QTEST_MAIN supplies main and the application object the widgets need.
QTEST_MAIN(TestCurrencyGrid)
#include "tst_currencygrid.moc"

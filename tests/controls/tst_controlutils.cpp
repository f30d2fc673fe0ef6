/*
 * Checks the shared control helpers against fixed expectations: measuring and owner-drawing menu
 * items, filling the month and year combo boxes, and finding a control's help context through its
 * parent chain. Each slot builds its own widgets. The only state the slots share is the program
 * formats, which init resets before every slot.
 */
#include <QAction>
#include <QComboBox>
#include <QPainter>
#include <QtTest>

#include "BookFixture.h"
#include "controls/ControlUtils.h"
#include "engine/FormatSettings.h"
#include "engine/Vocabulary.h"

// The routines the pages' controls share: owner-drawn menu items, the year and
// month combo boxes and the help context of a control.
class TestControlUtils : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every slot, so each slot starts from the same program formats.
    void init() { FixProgramFormats(); }

    void menuItems()
    {
        QAction separator;
        separator.setSeparator(true);
        QAction item(QStringLiteral("削除(&D)"));
        int height = 20;
        // For a separator the result is 3, not 20 × 1.5 = 30, so the factor does not apply to it.
        MeasureMenuItem(&separator, height, 1.5);
        QCOMPARE(height, 3);
        height = 20;
        // A normal item is scaled: 20 × 1.25 gives 25.
        MeasureMenuItem(&item, height, 1.25);
        QCOMPARE(height, 25);

        const QRect rect(0, 0, 120, 20);
        const QColor selectedColor(0xC0, 0xE0, 0xFF), normalColor(Qt::white);
        const auto paint = [&](const QAction *a, bool selected) {
            QImage image(rect.size(), QImage::Format_RGB32);
            // The red fill marks any pixel DrawMenuItem leaves untouched, so a background check
            // cannot pass by accident.
            image.fill(Qt::red);
            QPainter painter(&image);
            DrawMenuItem(painter, a, rect, selected, selectedColor, normalColor);
            return image;
        };
        // Looks for an exact match anywhere in the image, which is how the caption's pen colour is
        // detected.
        const auto hasColour = [](const QImage &image, const QColor &c) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y) == c)
                        return true;
            return false;
        };
        QImage selected = paint(&item, true);
        // Pixel (60, 3) lies in the top band of the 20-pixel-high item, so it samples the
        // background.
        QCOMPARE(selected.pixelColor(60, 3), selectedColor);
        QVERIFY(hasColour(selected, QColor(Qt::blue)));   // the caption of a selected item
        QImage normal = paint(&item, false);
        QCOMPARE(normal.pixelColor(60, 3), normalColor);
        QVERIFY(!hasColour(normal, QColor(Qt::blue)));
        // An unselected caption is drawn in black and never in the selection's blue.
        QVERIFY(hasColour(normal, QColor(Qt::black)));
        item.setEnabled(false);
        QCOMPARE(paint(&item, true).pixelColor(60, 3), normalColor); // disabled is never highlighted
        // At y = 3 a separator shows only the normal background.
        QImage sep = paint(&separator, false);
        QCOMPARE(sep.pixelColor(60, 3), normalColor);
        QVERIFY(sep.pixelColor(60, 9) != normalColor);  // the etched line in the middle
    }

    void monthAndYearCombos()
    {
        QComboBox combo;
        // Traced: after month 3 the list starts at 4, runs to 12 and wraps to 1, 2, 3. The current
        // item is the one whose data is 5.
        FillMonthCombo(&combo, 3, 5);
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        QCOMPARE(items.join(QLatin1Char(',')), QStringLiteral("4,5,6,7,8,9,10,11,12,1,2,3"));
        QCOMPARE(combo.currentData().toInt(), 5);
        // With 12 as the month the wrap begins at once, so the first item is 1.
        FillMonthCombo(&combo, 12, 1);
        QCOMPARE(combo.itemText(0), QStringLiteral("1"));
        const int year = QDate::currentDate().year();
        // The span is year − 2 through year + 1, four items. With 0 as the last argument, the
        // current item holds this year.
        FillYearCombo(&combo, 2, 1, 0);
        QCOMPARE(combo.count(), 4);
        QCOMPARE(combo.itemText(0), QString::number(year - 2));
        QCOMPARE(combo.currentData().toInt(), year);
        combo.setEditable(true);
        // 1999 is outside the span of this year alone, so no item is chosen (index −1), but the
        // editable text still reads 1999.
        FillYearCombo(&combo, 0, 0, 1999);
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(combo.currentText(), QStringLiteral("1999"));
    }

    // The help context of a control is its own, else the nearest parent's up
    // to its window; none gives 0, no control -1.
    void helpContextWalk()
    {
        QWidget window;
        auto *panel = new QWidget(&window);
        auto *button = new QWidget(panel);
        QCOMPARE(HelpContextAt(nullptr), -1);
        QCOMPARE(HelpContextAt(button), 0);
        // Each context set closer to the button overrides the one above it: window, then panel,
        // then the button itself.
        SetControlHelpContext(&window, 10058);
        QCOMPARE(HelpContextAt(button), 10058);
        SetControlHelpContext(panel, 10065);
        QCOMPARE(HelpContextAt(button), 10065);
        SetControlHelpContext(button, 10073);
        QCOMPARE(HelpContextAt(button), 10073);
        // A tool window does not take its owner's context.
        QWidget tool(&window, Qt::Tool);
        QCOMPARE(HelpContextAt(&tool), 0);
    }
};

// QTEST_MAIN supplies main and the application object the widgets need.
QTEST_MAIN(TestControlUtils)
#include "tst_controlutils.moc"

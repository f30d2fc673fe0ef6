#include <QtTest>
#include <QtWidgets>

#include "controls/ChartView.h"

using namespace Qt::StringLiterals;

namespace {

TChartBarSet barSet(const QString &label, const QColor &color, QList<double> values)
{
    TChartBarSet set;
    set.label = label;
    set.color = color;
    set.values = std::move(values);
    return set;
}

// Three months: A and B stacked, both with a refund in March, and a line
// above them all.
TChartFigures stackedMonths()
{
    TChartFigures f;
    f.title = u"テスト"_s;
    f.categories = {u"1月"_s, u"2月"_s, u"3月"_s};
    f.barKind = TChartBarKind::Stacked;
    f.bars << barSet(u"A"_s, Qt::red, {10, 20, -5}) << barSet(u"B"_s, Qt::green, {5, 0, -5});
    TChartLine line;
    line.name = u"線"_s;
    line.color = Qt::magenta;
    line.points = {{0, 40}, {1, 40}, {2, 40}};
    f.lines << line;
    f.valueAxis = TChartAxis::Fitted(-10, 40);
    return f;
}

} // namespace

// The chart widget: its axis rules, its legend, what a click hits and the zoom
// by mouse.
class TestChartView : public QObject
{
    Q_OBJECT

    std::unique_ptr<TChartView> view;

    TChartView *shown(const TChartFigures &figures, QSize size = QSize(600, 400))
    {
        view = std::make_unique<TChartView>();
        view->resize(size);
        view->SetFigures(figures);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view.get();
    }

    // A point of the plot by its share of the width and height.
    QPoint inPlot(double across, double down) const
    {
        const QRectF plot = view->PlotArea();
        return (plot.topLeft() + QPointF(plot.width() * across, plot.height() * down)).toPoint();
    }

    // Why the labels of a value axis do not read as round amounts (every
    // step the same 1, 2, 2.5 or 5 times a power of ten, each label a
    // multiple of it, grouped by thousands); empty when they do.
    static QString notRound(const QStringList &labels)
    {
        if (labels.size() < 2)
            return u"%1 labels"_s.arg(labels.size());
        QList<double> values;
        for (const QString &label : labels) {
            bool ok = false;
            const qint64 v = QString(label).remove(u',').toLongLong(&ok);
            if (!ok || label != QLocale(QLocale::English).toString(v))
                return u"\"%1\" is no amount as the program writes one"_s.arg(label);
            values << double(v);
        }
        const double step = values[1] - values[0];
        const double power = std::pow(10.0, std::floor(std::log10(step)));
        const double mantissa = step / power;
        const double rounds[] = {1.0, 2.0, 2.5, 5.0};
        if (std::none_of(std::begin(rounds), std::end(rounds), [&](double m) { return std::abs(mantissa - m) < 1e-9; }))
            return u"a step of %1"_s.arg(step);
        for (int i = 0; i < values.size(); ++i)
            if (std::abs(values[i] / step - std::round(values[i] / step)) > 1e-9 ||
                (i > 0 && std::abs(values[i] - values[i - 1] - step) > 1e-9))
                return u"%1 off the steps of %2"_s.arg(values[i]).arg(step);
        return QString();
    }

    void drag(const QPoint &from, const QPoint &to)
    {
        QTest::mousePress(view.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view.get(), (from + to) / 2);
        QTest::mouseMove(view.get(), to);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, to);
    }

private slots:
    void cleanup() { view.reset(); }

    // The automatic range: a tenth to spare in whole thousands (smaller steps
    // under a thousand), widened to round ends with a tick on every round
    // figure.
    void fittedRange_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("ticks");
        QTest::newRow("refunds below zero") << -1200.0 << 12000.0 << -5000.0 << 15000.0 << 5;
        QTest::newRow("no figures") << 0.0 << 0.0 << 0.0 << 1000.0 << 6;
        QTest::newRow("quantities") << 0.0 << 37.0 << 0.0 << 50.0 << 6;
        QTest::newRow("a million") << 0.0 << 1234567.0 << 0.0 << 1500000.0 << 4;
        QTest::newRow("below zero only") << -6000.0 << 0.0 << -8000.0 << 0.0 << 5;
    }
    void fittedRange()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        const TChartAxis axis = TChartAxis::Fitted(low, high);
        QTEST(axis.min, "min");
        QTEST(axis.max, "max");
        QTEST(axis.tickCount, "ticks");
        // Every tick on a round figure of the same step.
        const QList<double> ticks = axis.Ticks();
        QCOMPARE(ticks.size(), axis.tickCount);
        const double step = ticks[1] - ticks[0];
        for (double t : ticks)
            QCOMPARE(std::fmod(t, step), 0.0);
    }

    // Shares of a budget: 0 to 150 by 50 for a longest bar of 125 %.
    void roundRangeOfShares()
    {
        double min = 0, max = 0;
        int ticks = 0;
        TChartAxis::RoundRange(0, 140, min, max, ticks);
        QCOMPARE(min, 0.0);
        QCOMPARE(max, 150.0);
        QCOMPARE(ticks, 4);
    }

    // A range fixed by the figures keeps its ends and reads in round steps
    // counted from zero, at most five of them.
    void roundTicks_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QList<double>>("ticks");
        QTest::newRow("a million and a tenth") << 0.0 << 1144000.0 << QList<double>{0, 250000, 500000, 750000, 1000000};
        QTest::newRow("across zero") << -1000.0 << 1000.0 << QList<double>{-1000, -500, 0, 500, 1000};
        QTest::newRow("ends off the steps") << -1300.0 << 2100.0 << QList<double>{-1000, 0, 1000, 2000};
    }
    void roundTicks()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        const TChartAxis axis = TChartAxis::RoundTicks(min, max);
        QCOMPARE(axis.min, min);
        QCOMPARE(axis.max, max);
        QTEST(axis.Ticks(), "ticks");
    }

    // A bottom axis of days reads as dates, six ticks spread over the month.
    void dateLabels()
    {
        TChartAxis axis;
        axis.dateFormat = u"yy/M/d"_s;
        axis.tickCount = 6;
        axis.min = double(QDate(2026, 11, 30).toJulianDay());
        axis.max = double(QDate(2026, 12, 31).toJulianDay());
        QStringList labels;
        for (double t : axis.Ticks())
            labels << axis.LabelOf(t);
        QCOMPARE(labels, (QStringList{u"26/11/30"_s, u"26/12/6"_s, u"26/12/12"_s, u"26/12/18"_s, u"26/12/24"_s,
                                      u"26/12/31"_s}));
        QCOMPARE(TChartAxis().LabelOf(-0.4), u"0"_s);
    }

    // A legend with more entries than its height holds lists those that fit,
    // the sets with figures first, says how many it leaves out under them, and
    // lists them all again given the room.
    void legendLeavesOutWhatDoesNotFit()
    {
        TChartFigures f;
        f.categories = {u"1月"_s, u"2月"_s};
        QStringList all;
        for (int i = 0; i < 60; ++i) {
            f.bars << barSet(u"費目%1"_s.arg(i), Qt::blue, {i % 3 == 0 ? 100.0 : 0.0, 0.0});
            all.prepend(f.bars.last().label);
        }
        f.valueAxis = TChartAxis::Fitted(0, 100);
        TChartView *v = shown(f, QSize(600, 300));
        QVERIFY(v);
        TChartLook look;
        look.legendReversed = true;
        v->SetLook(look);

        const QStringList listed = v->LegendEntries();
        const int leftOut = v->LegendEntriesLeftOut();
        QVERIFY(leftOut > 0);
        QVERIFY(listed.size() >= 3);
        QCOMPARE(int(listed.size()) + leftOut, 60);
        QCOMPARE(v->LegendNote(), u"ほか %1 項目"_s.arg(leftOut));
        // Fewer than the twenty sets with figures fit: only those are listed,
        // in the legend's order (the last set first).
        QVERIFY(listed.size() < 20);
        QStringList expected;
        for (int i = 59; i >= 0 && expected.size() < listed.size(); --i)
            if (i % 3 == 0)
                expected << u"費目%1"_s.arg(i);
        QCOMPARE(listed, expected);
        // Each entry inside the chart and above the note.
        const QRectF note = v->LegendNoteRect();
        QVERIFY(QRectF(v->rect()).contains(note));
        for (int i = 0; i < listed.size(); ++i) {
            QVERIFY(QRectF(v->rect()).contains(v->LegendEntryRect(i)));
            QVERIFY(v->LegendEntryRect(i).bottom() <= note.top());
        }

        v->resize(600, 2000);
        QCOMPARE(v->LegendEntriesLeftOut(), 0);
        QCOMPARE(v->LegendEntries(), all);
        QVERIFY(v->LegendNote().isEmpty());
        QVERIFY(v->LegendNoteRect().isEmpty());
    }

    // A click on a bar names its set and category, the stacks going up from
    // zero and the refunds down; a click on the line names the place and
    // value there; a click on nothing says nothing.
    void clickHitsBarAndLine()
    {
        TChartView *v = shown(stackedMonths());
        QVERIFY(v);
        QSignalSpy bars(v, &TChartView::BarClicked);
        QSignalSpy lines(v, &TChartView::LineClicked);
        // January: A from 0 to 10, B from 10 to 15.
        QVERIFY(v->BarRect(1, 0).top() < v->BarRect(0, 0).top());
        QCOMPARE(v->BarRect(1, 0).bottom(), v->BarRect(0, 0).top());
        // February: B has no bar.
        QVERIFY(v->BarRect(1, 1).isEmpty());
        const auto clickAt = [v](const QPointF &at) { QTest::mouseClick(v, Qt::LeftButton, {}, at.toPoint()); };
        clickAt(v->BarRect(1, 0).center());
        clickAt(v->BarRect(0, 2).center()); // March, A's refund just under zero
        clickAt(v->BarRect(1, 2).center()); // B's under it
        QCOMPARE(bars.size(), 3);
        QCOMPARE(bars[0].mid(0, 2), (QVariantList{1, 0}));
        QCOMPARE(bars[1].mid(0, 2), (QVariantList{0, 2}));
        QCOMPARE(bars[2].mid(0, 2), (QVariantList{1, 2}));
        QVERIFY(v->BarRect(1, 2).top() >= v->BarRect(0, 2).bottom() - 0.5);

        // On the line between February and March, where it crosses no bar.
        clickAt((v->PixelOf(1, 40) + v->PixelOf(2, 40)) / 2 + QPointF(0, 1));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0][0].toInt(), 0);
        const QPointF at = lines[0][1].toPointF();
        QVERIFY2(std::abs(at.x() - 1.5) < 0.05 && std::abs(at.y() - 40) < 1.5,
                 qPrintable(u"%1 %2"_s.arg(at.x()).arg(at.y())));

        // Above February's bar, below the line.
        clickAt(v->PixelOf(1, 30));
        QCOMPARE(bars.size(), 3);
        QCOMPARE(lines.size(), 1);
        QVERIFY(!v->IsZoomed());
    }

    // Horizontal bars side by side: the first category at the bottom, the
    // first set below the second within it.
    void horizontalBars()
    {
        TChartFigures f;
        f.categories = {u"下"_s, u"上"_s};
        f.barKind = TChartBarKind::Horizontal;
        f.bars << barSet(u"予算"_s, Qt::blue, {100, 50}) << barSet(u"実績"_s, Qt::red, {80, 120});
        f.bars[1].marked = {0};
        f.bars[1].markedColor = Qt::darkBlue;
        f.valueAxis = TChartAxis::Fitted(0, 120);
        TChartView *v = shown(f);
        QVERIFY(v);
        QVERIFY(v->BarRect(0, 0).top() > v->BarRect(0, 1).bottom());
        QVERIFY(v->BarRect(0, 0).top() >= v->BarRect(1, 0).bottom() - 0.5);
        QVERIFY(v->BarRect(1, 1).width() > v->BarRect(0, 1).width() * 2.3);
        QSignalSpy bars(v, &TChartView::BarClicked);
        QTest::mouseClick(v, Qt::LeftButton, {}, v->BarRect(1, 1).center().toPoint());
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars[0].mid(0, 2), (QVariantList{1, 1}));
        // The marked bar in its own colour, the others in the set's.
        const QImage image = v->grab().toImage();
        QCOMPARE(image.pixelColor(v->BarRect(1, 0).center().toPoint()), QColor(Qt::darkBlue));
        QCOMPARE(image.pixelColor(v->BarRect(1, 1).center().toPoint()), QColor(Qt::red));
        QCOMPARE(image.pixelColor(v->BarRect(0, 1).center().toPoint()), QColor(Qt::blue));
    }

    // A drag from top left to bottom right zooms into the dragged rectangle,
    // the reverse drag undoes the zoom, a right click zooms out a step; a
    // click is no zoom.
    void zoomByMouse()
    {
        TChartView *v = shown(stackedMonths());
        QVERIFY(v);
        const TChartAxis whole = v->ShownValueAxis();
        QTest::mouseClick(v, Qt::LeftButton, {}, inPlot(0.5, 0.5));
        QVERIFY(!v->IsZoomed());

        drag(inPlot(0.1, 0.2), inPlot(0.4, 0.7));
        QVERIFY(v->IsZoomed());
        const TChartAxis zoomed = v->ShownValueAxis();
        const double span = whole.max - whole.min;
        QVERIFY(std::abs(zoomed.max - (whole.max - span * 0.2)) < span * 0.02);
        QVERIFY(std::abs(zoomed.min - (whole.max - span * 0.7)) < span * 0.02);
        QCOMPARE(notRound(v->ValueLabelsDrawn()), QString());
        // Only January's column stays in sight, with its label.
        QCOMPARE(v->CategoryLabelsDrawn(), QStringList{u"1月"_s});

        QTest::mouseClick(v, Qt::RightButton, {}, inPlot(0.5, 0.5));
        const TChartAxis out = v->ShownValueAxis();
        QVERIFY(std::abs((out.max - out.min) - 2 * (zoomed.max - zoomed.min)) < span * 0.001);
        QVERIFY(v->IsZoomed());

        drag(inPlot(0.6, 0.7), inPlot(0.2, 0.2));
        QVERIFY(!v->IsZoomed());
        QCOMPARE(v->ShownValueAxis(), whole);
        QCOMPARE(v->CategoryLabelsDrawn(), (QStringList{u"1月"_s, u"2月"_s, u"3月"_s}));
    }

    // Amounts read as the program writes them everywhere, grouped by
    // thousands.
    void amountLabels_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("zero") << 0.0 << u"0"_s;
        QTest::newRow("just under zero") << -0.4 << u"0"_s;
        QTest::newRow("hundreds") << 999.0 << u"999"_s;
        QTest::newRow("thousands") << 36693.0 << u"36,693"_s;
        QTest::newRow("millions") << 1234567.0 << u"1,234,567"_s;
        QTest::newRow("below zero") << -105750.0 << u"-105,750"_s;
    }
    void amountLabels()
    {
        QFETCH(double, value);
        QTEST(TChartAxis::Fitted(0, 1000).LabelOf(value), "label");
    }

    // A zoom of figures of a hundred thousand and more reads in round
    // steps, grouped by thousands, as the figures' own axis does; the axis
    // comes back whole with the zoom undone.
    void zoomedAxisReadsRoundAmounts()
    {
        TChartFigures f = stackedMonths();
        f.bars[0].values = {98000, 105750, 12000};
        f.bars[1].values = {3000, 0, -7000};
        f.valueAxis = TChartAxis::Fitted(-7000, 108750);
        TChartView *v = shown(f);
        QVERIFY(v);
        const QStringList whole = v->ValueLabelsDrawn();
        QCOMPARE(notRound(whole), QString());
        drag(inPlot(0.1, 0.13), inPlot(0.5, 0.91));
        QVERIFY(v->IsZoomed());
        const QStringList zoomed = v->ValueLabelsDrawn();
        QVERIFY(zoomed != whole);
        QCOMPARE(notRound(zoomed), QString());
        QVERIFY2(std::any_of(zoomed.cbegin(), zoomed.cend(), [](const QString &l) { return l.contains(u','); }),
                 qPrintable(zoomed.join(u" / "_s)));
        drag(inPlot(0.6, 0.7), inPlot(0.2, 0.2));
        QCOMPARE(v->ValueLabelsDrawn(), whole);
    }

    // The user's zoom moves the axes in an animation on a view that asks for
    // it, the new range at once; a new drawing shows at once.
    void onlyTheUsersZoomIsAnimated()
    {
        TChartView *v = shown(stackedMonths());
        QVERIFY(v);
        v->SetZoomAnimated(true);
        drag(inPlot(0.1, 0.1), inPlot(0.6, 0.6));
        QVERIFY(v->ZoomAnimating());
        QVERIFY(v->IsZoomed());
        QVERIFY(v->ShownValueAxis().max < stackedMonths().valueAxis.max);
        v->SetFigures(stackedMonths());
        QVERIFY(!v->ZoomAnimating());
        QVERIFY(!v->IsZoomed());
    }
};

QTEST_MAIN(TestChartView)
#include "tst_chartview.moc"

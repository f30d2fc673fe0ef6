#include "BenchChart.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "BenchHelperProgram.h"
#include "GenerateBook.h"
#include "chart/ChartContents.h"
#include "controls/ChartView.h"
#include "engine/Book.h"
#include "engine/BookParts.h"
#include "engine/FormatSettings.h"
#include "engine/HimokuCache.h"
#include "engine/Vocabulary.h"
#include "figures/NenSyukeiData.h"
#include "figures/YosanJissekiData.h"
#include "platform/db/Database.h"
#include "platform/system/Exception.h"

using namespace Qt::StringLiterals;

// Each content is drawn as the page draws it once its page is shown: the
// calculator's computation for the year (the month for the budget contents),
// the series made of its figures, handed to the chart view of the page's size
// and painted. A drawing is timed right after the view showed another content
// for the year (month) before, which is what a click on 表示項目 or the year
// box meets; the first drawing is timed on a new view that has drawn nothing.
// Beside each drawing stand the computation of its figures alone, from the
// same state, and what the chart adds to them: the series made of figures
// computed untimed just before, handed to the view and painted. That is the
// drawing's own cost, which is to stay within 5 ms on any book (the two
// others differ by it too, but a calculator's run on a large book varies by
// more than that).
//
// The helper prints one line per drawing; the benchmark's parent runs it on
// the empty and the large book and prints both side by side.

namespace {

constexpr double TargetMs = 5.0;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Between two clicks the page returns to the event loop, which paints and
// deletes what was put aside for deletion; a loop of drawings does not, so it
// does the same here, untimed.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Median of runs, each the mean of `repeat` calls of `once` with `before` run
// untimed ahead of every call.
double measureAfter(int runs, int repeat, const std::function<void()> &before, const std::function<void()> &once)
{
    before();
    once();
    std::vector<double> samples;
    for (int r = 0; r < runs; ++r) {
        qint64 ns = 0;
        for (int i = 0; i < repeat; ++i) {
            before();
            settle();
            QElapsedTimer timer;
            timer.start();
            once();
            ns += timer.nsecsElapsed();
        }
        samples.push_back(double(ns) / 1e6 / repeat);
    }
    return median(samples);
}

struct Row
{
    QString name;
    int sets = 0;
    double drawing = 0;
    double figures = 0;
    double added = 0;
};

QString ms(double v) { return QString::number(v, 'f', v < 10 ? 2 : 1); }

// The rows the helper printed for one book.
QList<Row> readRows(const QByteArray &out)
{
    QList<Row> rows;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() == 6 && f[0] == "ROW")
            rows << Row{QString::fromUtf8(f[1]), f[2].toInt(), f[3].toDouble(), f[4].toDouble(), f[5].toDouble()};
    }
    return rows;
}

QList<Row> runHelper(const QString &book, int runs)
{
    return readRows(RunBenchHelper(u"pomu-bench-chart"_s, {book, QString::number(runs)}, "chart page"));
}

} // namespace

// The measurement itself, in the helper program (the chart view needs a
// graphical application, which the benchmark's parent process is not).
int MeasureCharts(const QString &book, int runs)
{
    FixProgramFormats();
    // The helper's own book: values and caches of its own, on no session
    // (the figures read the database they are given).
    TBookParts parts;
    const TBook run = parts.book();
    Database db;
    db.open(GenerateBook::databasePath(book));
    db.begin(Database::TransactionMode::Immediate);
    LoadHimokuCaches(*run.caches, db, run.values->TokubetuShowFlag);
    const QDate today = QDate::currentDate();
    const int year = today.year();
    const int month = today.month();
    const QDate monthBefore = QDate(year, month, 1).addMonths(-1);

    // The view of the page's size in a window, as on the page: the layout
    // of what it draws is part of the drawing.
    QWidget window;
    window.resize(1220, 780);
    window.show();
    TChartLook look;
    look.titleBold = true;
    look.legendReversed = true;
    std::unique_ptr<TChartView> view;
    const auto newView = [&] {
        view = std::make_unique<TChartView>(&window);
        view->setGeometry(10, 10, 1200, 760);
        view->SetLook(look);
        view->show();
        settle();
    };
    newView();
    TChartContents contents;
    TNenSyukeiData nen(run);
    TYosanJissekiData yosan(run);
    TChartOptions options;
    options.YearText = QString::number(year);
    options.MonthText = QString::number(month);

    // The calculator's computation of a content's figures, for the year
    // (month) or the one before.
    const auto figures = [&](int content, bool before) {
        const TChartContentRow &row = ChartContentAt(content);
        const bool monthly = row.calculator == TChartCalculator::MonthBudget;
        const int y = before ? (monthly ? monthBefore.year() : year - 1) : year;
        const int m = before && monthly ? monthBefore.month() : month;
        if (monthly)
            yosan.ChangeImaSide(db, y, m, row.side);
        else
            nen.Calculate(db, y,
                          row.calculator == TChartCalculator::YearBalances ? TNenSyukeiScope::Whole
                                                                           : TNenSyukeiScope::Movements);
    };
    const auto series = [&](int content) {
        contents.Draw(content, {nen, yosan}, options);
        view->SetFigures(contents.Figures);
        view->repaint();
    };
    const auto drawing = [&](int content, bool before) {
        figures(content, before);
        series(content);
    };
    // Another content than the one drawn, showing the year (month) before.
    const auto other = [](int content) { return content == ccDeru ? ccIri : ccDeru; };

    const auto print = [](const QString &name, int sets, double draw, double figuresOnly, double added) {
        std::printf("ROW\t%s\t%d\t%.4f\t%.4f\t%.4f\n", qPrintable(name), sets, draw, figuresOnly, added);
    };
    const int repeat = 3;
    {
        // The page's first content on a view that has drawn nothing yet.
        const double first = measureAfter(runs, repeat, newView, [&] { drawing(ccDeru, false); });
        const int sets = int(contents.Figures.bars.size());
        const double alone = measureAfter(runs, repeat, newView, [&] { figures(ccDeru, false); });
        const double added = measureAfter(
            runs, repeat,
            [&] {
                newView();
                figures(ccDeru, false);
            },
            [&] { series(ccDeru); });
        print(u"first drawing, 支出実績 on a new chart"_s, sets, first, alone, added);
    }
    for (int content = 0; content < ChartContentCount; ++content) {
        const auto state = [&] { drawing(other(content), true); };
        const double draw = measureAfter(runs, repeat, state, [&] { drawing(content, false); });
        const int sets = int(contents.Figures.bars.size());
        const double alone = measureAfter(runs, repeat, state, [&] { figures(content, false); });
        const double added = measureAfter(
            runs, repeat,
            [&] {
                state();
                figures(content, false);
            },
            [&] { series(content); });
        print(u"%1, after another content"_s.arg(ChartContentAt(content).title), sets, draw, alone, added);
    }
    db.rollback();
    db.close();
    ClearHimokuCaches(*run.caches);
    return 0;
}

void BenchChart(const QString &emptyBook, const QString &largeBook, int runs)
{
    const QList<Row> empty = runHelper(emptyBook, runs);
    const QList<Row> large = runHelper(largeBook, runs);
    if (empty.size() != large.size() || large.isEmpty())
        throw std::runtime_error("the chart page measurement printed no rows");
    std::printf("\nchart drawings: the figures computed, the series made and handed to a chart view of the page's size "
                "and painted (median ms of %d runs); beside each the computation of its figures alone, and what the "
                "chart adds to them (the series made and painted, its figures computed before) on the large book "
                "(target: at most %.0f ms)\n",
                runs, TargetMs);
    std::printf("%-44s %6s %9s %9s %6s %9s %9s %9s  %s\n", "drawing", "sets", "empty", "figures", "sets", "large",
                "figures", "added", "result");
    for (int i = 0; i < large.size(); ++i) {
        const Row &e = empty[i];
        const Row &l = large[i];
        const double added = l.added;
        std::printf("%-44s %6d %9s %9s %6d %9s %9s %9s  %s\n", qPrintable(l.name), e.sets, qPrintable(ms(e.drawing)),
                    qPrintable(ms(e.figures)), l.sets, qPrintable(ms(l.drawing)), qPrintable(ms(l.figures)),
                    qPrintable(ms(added)), added <= TargetMs ? "met" : "NOT MET");
    }
}

#ifdef POMU_BENCH_CHART_MAIN
int main(int argc, char **argv)
{
    // The chart view is a widget: a graphical application, which the
    // benchmark's parent process is not.
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: pomu-bench-chart book-folder runs\n");
        return 2;
    }
    try {
        return MeasureCharts(QString::fromLocal8Bit(argv[1]), std::max(1, atoi(argv[2])));
    } catch (const EDatabaseError &e) {
        std::fprintf(stderr, "pomu-bench-chart: %s\n", qPrintable(e.message()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pomu-bench-chart: %s\n", e.what());
    }
    return 1;
}
#endif

#include "controls/ChartAxis.h"

#include <algorithm>
#include <cmath>

#include <QDate>

namespace {

// A round number near x: 1, 2 or 5 times a power of ten; the smallest such
// number not below x when ceiling, else the nearest (Heckbert's nice numbers).
double niceNumber(double x, bool ceiling)
{
    const double power = std::pow(10.0, std::floor(std::log10(x)));
    const double q = x / power;
    double nice = 10;
    if (ceiling)
        nice = q <= 1.0 ? 1 : q <= 2.0 ? 2 : q <= 5.0 ? 5 : 10;
    else
        nice = q < 1.5 ? 1 : q < 3.0 ? 2 : q < 7.0 ? 5 : 10;
    return nice * power;
}

// More ticks than a chart has room for are never drawn; the limit keeps an
// interval set for another range from making a loop of millions.
constexpr int MostTicks = 1000;

} // namespace

QList<double> TChartAxis::Ticks() const
{
    QList<double> ticks;
    if (!(max >= min))
        return ticks;
    if (tickInterval > 0) {
        const double span = max - min;
        const double slack = span * 1e-9;
        double k = std::ceil((min - tickAnchor) / tickInterval - 1e-9);
        for (double at = tickAnchor + k * tickInterval; at <= max + slack && ticks.size() < MostTicks;
             at = tickAnchor + (++k) * tickInterval)
            ticks << (std::abs(at) < slack ? 0.0 : at);
        return ticks;
    }
    const int count = std::clamp(tickCount, 2, MostTicks);
    ticks.reserve(count);
    for (int i = 0; i < count; ++i)
        ticks << (i == count - 1 ? max : min + (max - min) * i / (count - 1));
    return ticks;
}

QString TChartAxis::LabelOf(double value) const
{
    if (!dateFormat.isEmpty())
        return QDate::fromJulianDay(qint64(std::floor(value + 1e-9))).toString(dateFormat);
    // Whole numbers, grouped by thousands as every amount of the program
    // reads; a value just under zero reads 0, not "-0".
    const qint64 whole = std::llround(value);
    QString digits = QString::number(whole < 0 ? -whole : whole);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return whole < 0 ? u'-' + digits : digits;
}

TChartAxis TChartAxis::Spanning(double low, double high) const
{
    TChartAxis axis = *this;
    axis.min = low;
    axis.max = high;
    return axis;
}

TChartAxis TChartAxis::Zoomed(double low, double high) const
{
    if (!(high > low))
        return Spanning(low, high);
    TChartAxis axis = RoundTicks(low, high);
    axis.dateFormat = dateFormat;
    return axis;
}

TChartAxis TChartAxis::Fitted(double low, double high)
{
    TChartAxis axis;
    FitRange(low, high, axis.min, axis.max, axis.tickCount);
    return axis;
}

void TChartAxis::FitRange(double low, double high, double &min, double &max, int &ticks)
{
    // Whole thousands, or a smaller power of ten for small figures (quantities).
    double step = 1000.0;
    const double largest = std::max(std::abs(low), std::abs(high)) * 1.1;
    while (step > 1.0 && largest > 0 && largest < step)
        step /= 10.0;
    double top = std::ceil(high * 1.1 / step) * step;
    const double bottom = std::floor(low * 1.1 / step) * step;
    if (top <= bottom)
        top = bottom + step;
    RoundRange(bottom, top, min, max, ticks);
}

void TChartAxis::RoundRange(double low, double high, double &min, double &max, int &ticks)
{
    if (!(high > low))
        high = low + 1;
    // Rounded from a new axis's tick count, so a range fitted twice to the
    // same figures comes out the same.
    const double range = niceNumber(high - low, true);
    const double step = niceNumber(range / (DefaultTicks - 1), false);
    const double first = std::floor(low / step);
    const double last = std::ceil(high / step);
    ticks = int(last - first) + 1;
    min = first * step;
    max = last * step;
}

TChartAxis TChartAxis::RoundTicks(double min, double max)
{
    TChartAxis axis;
    if (!(max > min))
        return axis;
    // The smallest round step that gives at most DefaultTicks intervals.
    const double rough = (max - min) / DefaultTicks;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power * 10.0;
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    }
    axis.min = min;
    axis.max = max;
    axis.tickInterval = step;
    axis.tickAnchor = 0;
    return axis;
}

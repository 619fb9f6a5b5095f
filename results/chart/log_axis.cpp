// Decades are counted as whole exponents rather than by multiplying a tick by ten until it
// passes the end: a product that underflows to 0 or overflows to infinity would never get there.
#include "results/chart/log_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// 10^-307 and 10^308 are the decades a double holds as normal numbers.
constexpr int lowestDecade = -307;
constexpr int highestDecade = 308;

// The gap between tick labels a reader needs, in pixels.
constexpr double labelSpacing = 18.0;

// 1, 2 and 5 within a decade, as logarithms, and the next decade's 1.
const double steps[] = {0.0, std::log10(2.0), std::log10(5.0), 1.0};

double powerOfTen(int decade)
{
    return std::pow(10.0, decade);
}

}  // namespace

double LogScale::low() const
{
    return std::pow(10.0, lowEnd);
}

double LogScale::high() const
{
    return std::pow(10.0, highEnd);
}

double LogScale::at(double value) const
{
    double decades = std::isnan(value) || value <= 0.0 ? lowEnd : std::log10(value);
    decades = std::clamp(decades, lowEnd, highEnd);
    return from + (to - from) * (decades - lowEnd) / (highEnd - lowEnd);
}

void AxisRange::include(double value)
{
    if (!(value > 0.0) || !std::isfinite(value))
        return;
    smallest = smallest > 0.0 ? std::min(smallest, value) : value;
    largest = std::max(largest, value);
}

LogScale decadesAround(const AxisRange& range, double from, double to)
{
    LogScale scale;
    scale.from = from;
    scale.to = to;
    if (!(range.smallest > 0.0))
        return scale;
    // The room is a factor of 1.15, added in logarithms so it cannot overflow.
    const double room = std::log10(1.15);
    const double low = std::log10(range.smallest) - room;
    const double high = std::log10(range.largest) + room;
    const double lowDecade = std::floor(low);
    const double highDecade = std::floor(high);
    double lowStep = 0.0;
    for (const double step : steps)
        if (lowDecade + step <= low)
            lowStep = step;
    double highStep = 1.0;
    for (auto step = std::rbegin(steps); step != std::rend(steps); ++step)
        if (highDecade + *step >= high)
            highStep = *step;
    scale.lowEnd = std::clamp(lowDecade + lowStep, static_cast<double>(lowestDecade), highestDecade - 1.0);
    scale.highEnd = std::clamp(highDecade + highStep, scale.lowEnd + steps[1], static_cast<double>(highestDecade));
    scale.lowDecade = static_cast<int>(std::floor(scale.lowEnd));
    scale.highDecade = static_cast<int>(std::ceil(scale.highEnd - 1e-9));
    return scale;
}

std::vector<double> ticksOf(const LogScale& scale)
{
    const double perDecade = std::abs(scale.to - scale.from) / (scale.highEnd - scale.lowEnd);
    const bool roomy = perDecade >= 110.0;
    int stride = 1;
    for (const int step : {1, 2, 5, 10, 20, 50, 100, 200})
        if (step * perDecade >= labelSpacing || step == 200) {
            stride = step;
            break;
        }
    std::vector<double> ticks;
    // A tick within the axis' ends, the logarithms' rounding forgiven.
    const auto within = [&](double decade, double step) {
        return decade + step >= scale.lowEnd - 1e-9 && decade + step <= scale.highEnd + 1e-9;
    };
    for (int decade = scale.lowDecade; decade <= scale.highDecade; ++decade) {
        if ((decade - scale.lowDecade) % stride != 0)
            continue;
        if (within(decade, 0.0))
            ticks.push_back(powerOfTen(decade));
        if (roomy)
            for (const double multiple : {2.0, 5.0})
                if (within(decade, std::log10(multiple)))
                    ticks.push_back(multiple * powerOfTen(decade));
    }
    // An end that is no decade is labelled too where it has room, so the axis says where it ends.
    for (const double end : {scale.lowEnd, scale.highEnd}) {
        bool roomFor = std::fabs(end - std::round(end)) > 1e-9;
        for (double tick : ticks)
            roomFor = roomFor && std::fabs(std::log10(tick) - end) * perDecade >= 1.6 * labelSpacing;
        if (roomFor)
            ticks.push_back(std::pow(10.0, end));
    }
    std::sort(ticks.begin(), ticks.end());
    if (ticks.size() < 2) {
        // Both ends, and the one decade between them if there is one.
        std::vector<double> ends{scale.low(), scale.high()};
        if (ticks.size() == 1 && std::fabs(std::log10(ticks[0]) - scale.lowEnd) > 1e-9 &&
            std::fabs(std::log10(ticks[0]) - scale.highEnd) > 1e-9)
            ends.insert(ends.begin() + 1, ticks[0]);
        ticks = ends;
    }
    return ticks;
}

std::string tickLabel(double value)
{
    char text[32];
    if (value < 0.001 || value >= 1e15) {
        // "1e308", "5e-7": the shortest form, as the labels sit in a narrow margin.
        const int decade = static_cast<int>(std::floor(std::log10(value) + 1e-9));
        const double lead = std::round(value / std::pow(10.0, decade));
        std::snprintf(text, sizeof text, "%ge%d", lead, decade);
        return text;
    }
    const char* const suffixes[] = {"", "k", "M", "G", "T"};
    int power = 0;
    while (value >= 1000.0 && power < 4) {
        value /= 1000.0;
        ++power;
    }
    if (value < 1.0 && power == 0)
        std::snprintf(text, sizeof text, "%g", value);
    else
        std::snprintf(text, sizeof text, "%g%s", std::round(value * 10.0) / 10.0, suffixes[power]);
    return text;
}

// A span's ticks are the integers every printed figure of it allows. Its seconds allow those
// within half a printed unit; an orvane rate, whose KB credited we know from the file size,
// allows those within half a KB/s of it, which at orvane's sizes is one millisecond at most; a
// single orvane pass is held between its printed seconds and what its record size's exact total
// leaves once the other three passes have their limits.
#include "results/analysis/tick_recovery.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "disk/record_size_steps.h"
#include "disk/timed_passes.h"

namespace {

// A printed figure is exact to far better than this; it only absorbs the rounding of the
// divisions below, so that a reading on a rounding boundary is not lost.
constexpr double slack = 1e-7;

const Figure* figureOf(const Report& report, const FigureKind& kind)
{
    for (const Figure& figure : report.figures)
        if (figure.kind == &kind)
            return &figure;
    return nullptr;
}

// orvane's seconds have one rate each at most (a record size's, the whole run's).
const FigureKind* rateKindOf(const FigureKind& seconds)
{
    return seconds.rates.empty() ? nullptr : seconds.rates.front();
}

// Half of the last printed digit of a figure, in its unit.
double halfPrintedUnit(const FigureKind& kind)
{
    return 0.5 * std::pow(10.0, -kind.decimals);
}

// The whole numbers of ticks from low to high, none if there is none.
std::optional<SpanTicks> wholeTicksWithin(double low, double high)
{
    const double first = std::max(0.0, std::ceil(low - slack));
    const double last = std::floor(high + slack);
    if (!(first <= last))
        return std::nullopt;
    return SpanTicks{first, last};
}

std::optional<int> fileMegabytes(const Report& report)
{
    char* end = nullptr;
    const long value = std::strtol(report.fileMb.c_str(), &end, 10);
    // orvane runs 1 to 10 MB; a heading claiming more is no block of it, and the crediting's
    // 32-bit byte counts would not hold a file of 512 MB.
    if (report.fileMb.empty() || *end != '\0' || value < 1 || value > 10)
        return std::nullopt;
    return static_cast<int>(value);
}

// KB credited to the passes an orvane span holds: the sequential ones four times what they move.
std::optional<double> creditedKilobytes(const Report& report, const FigureKind& seconds)
{
    const std::optional<int> megabytes = fileMegabytes(report);
    if (!megabytes)
        return std::nullopt;
    const std::vector<std::string>& sizes = recordSizeNames();
    double bytes = 0.0;
    for (int k = 0; k < recordSizeStepCount; ++k) {
        if (seconds.group == FigureGroup::DiskRecordSize && sizes[static_cast<std::size_t>(k)] != seconds.recordSize)
            continue;
        const RecordSizeStep step = recordSizeStepFor(k, *megabytes);
        bytes += 2 * sequentialPassBytes(step) + 2 * randomPassBytes(step);
    }
    return bytes / 1024.0;
}

// A span as its own seconds and, for orvane's record sizes and whole run, its rate allow.
std::optional<SpanTicks> countedSpan(const Report& report, const FigureKind& seconds)
{
    const Figure* printed = figureOf(report, seconds);
    if (printed == nullptr || printed->printed.empty())
        return std::nullopt;
    const double ticks = *figureValue(*printed) / secondsPerTick;
    const double half = halfPrintedUnit(seconds) / secondsPerTick;
    std::optional<SpanTicks> span = wholeTicksWithin(ticks - half, ticks + half);
    if (!span || span->whole() || seconds.program != Program::Orvane)
        return span;

    const FigureKind* rateKind = rateKindOf(seconds);
    const Figure* rate = rateKind ? figureOf(report, *rateKind) : nullptr;
    const std::optional<double> kilobytes = creditedKilobytes(report, seconds);
    if (rate == nullptr || !kilobytes)
        return span;
    // n/a: the report divided by 0 seconds.
    if (rate->printed.empty())
        return span->low == 0.0 ? std::optional<SpanTicks>(SpanTicks{0.0, 0.0}) : std::nullopt;
    const double value = *figureValue(*rate);
    const double rateHalf = halfPrintedUnit(*rateKind);
    const double ticksPerKilobyte = 1.0 / secondsPerTick;
    const double fewest = *kilobytes * ticksPerKilobyte / (value + rateHalf);
    const double most = value > rateHalf ? *kilobytes * ticksPerKilobyte / (value - rateHalf) : span->high;
    return wholeTicksWithin(std::max(span->low, std::max(1.0, fewest)), std::min(span->high, most));
}

// One orvane pass: its printed seconds, narrowed by its record size's total less the others.
std::optional<SpanTicks> boundedPass(const Report& report, const FigureKind& pass)
{
    const std::optional<SpanTicks> own = countedSpan(report, pass);
    if (!own)
        return std::nullopt;
    const FigureKind* total = nullptr;
    std::vector<SpanTicks> others;
    for (const FigureKind& other : figureCatalogue(pass.program)) {
        if (other.recordSize != pass.recordSize || !other.isSeconds)
            continue;
        if (other.group == FigureGroup::DiskRecordSize)
            total = &other;
        else if (other.group == pass.group && other.name != pass.name) {
            const std::optional<SpanTicks> span = countedSpan(report, other);
            if (!span)
                return own;
            others.push_back(*span);
        }
    }
    const std::optional<SpanTicks> sum = total ? countedSpan(report, *total) : std::nullopt;
    if (!sum)
        return own;
    double othersLow = 0.0;
    double othersHigh = 0.0;
    for (const SpanTicks& other : others) {
        othersLow += other.low;
        othersHigh += other.high;
    }
    return wholeTicksWithin(std::max(own->low, sum->low - othersHigh), std::min(own->high, sum->high - othersLow));
}

}  // namespace

bool ticksRecoverable(const FigureKind& kind)
{
    if (kind.group == FigureGroup::Calibration || kind.group == FigureGroup::DiskPass)
        return false;
    const FigureKind* seconds = spanSecondsOf(kind);
    if (seconds == nullptr || seconds->startPhase != ClockPhase::Random)
        return false;
    // Seconds printed to the tick, or a rate whose work we know tells every tick apart.
    return halfPrintedUnit(*seconds) <= 0.5 * secondsPerTick * (1.0 + slack) || kind.program == Program::Orvane;
}

std::optional<SpanTicks> spanTicksOf(const Report& report, const FigureKind& kind)
{
    const FigureKind* seconds = spanSecondsOf(kind);
    if (seconds == nullptr || kind.group == FigureGroup::Calibration)
        return std::nullopt;
    if (seconds->group == FigureGroup::DiskPass)
        return boundedPass(report, *seconds);
    std::optional<SpanTicks> span = countedSpan(report, *seconds);
    if (!span)
        return span;
    // Read from the start of a tick, n ticks mean a span of n up to n + 1; from a phase that
    // is fixed but unknown, anything between n - 1 and n + 1.
    if (seconds->startPhase == ClockPhase::RoundedDown)
        span->high = span->low + 1.0;
    if (seconds->startPhase == ClockPhase::Unknown) {
        span->high = span->low + 1.0;
        span->low = std::max(0.0, span->low - 1.0);
    }
    return span;
}

std::optional<double> rateWorkOf(const Report& report, const FigureKind& kind)
{
    const FigureKind* seconds = spanSecondsOf(kind);
    if (seconds == nullptr || seconds == &kind)
        return std::nullopt;
    if (kind.program == Program::Orvane)
        return creditedKilobytes(report, *seconds);
    // veskar's seconds are whole ticks and its rates are printed to the unit, so a rate times its
    // seconds is the work to within half a unit per second of span: the whole count for every
    // row shorter than a second, and to a ten-millionth of it for longer ones. A row of 0 ms
    // prints no rate; its work is then the program's fixed count, where it has one.
    const Figure* rate = figureOf(report, kind);
    if (rate == nullptr)
        return std::nullopt;
    const std::optional<SpanTicks> span = countedSpan(report, *seconds);
    if (!rate->printed.empty() && span && span->whole() && span->low > 0.0)
        return std::round(*figureValue(*rate) * span->low * secondsPerTick);
    if (span && span->whole() && span->low == 0.0 && kind.fixedWork > 0.0)
        return kind.fixedWork;
    return std::nullopt;
}

// The estimators and the choice between them. Why each is as it is:
//
// One estimand, the mean: a figure's interval must mean the same whether the span is 4 ticks
// (a 1 MB file) or 40 (10 MB), and whether run, plot or compare shows it. The median of long
// spans, which this code once chose from 50 ticks on, is a different quantity wherever the runs
// have a tail (2.7 to 3.7 % apart with one slow run in ten), and compare always took the mean.
// medianOfTicks stays for the yardsticks that compare the two.
//
// median: a reading of a span of true length d is floor(d + U) for a clock phase U uniform on
// [0, 1), so d + U - 1/2 lies in [reading - 1/2, reading + 1/2). Spreading the k readings of a
// tied tick count evenly over that tick (the grouped-data median) gives a sample whose order
// statistics stand for those of d + U - 1/2, the span's own distribution smoothed by a tick, with
// the same median where that distribution is even across a tick. The interval interpolates
// between two adjacent order statistics (Hettmansperger and Sheather) so that it holds 95 % and
// not the 96 to 98 % the nearest whole order statistics happen to give.
//
// mean_ticks: the mean of the tick counts is unbiased for the mean span, and the t interval
// holds for any spread the runs show. What it cannot see is spread the sample happens not to
// show: a span of 3.05 ticks reads 3 in most of 20 runs, and a sample of twenty 3s has no spread
// at all, though the span is not 3. But readings are whole ticks, and a whole-numbered quantity
// of mean mu has a variance of at least f (1 - f), f the fraction of mu (the least is that of
// the two ticks around mu). So the interval holds every mu within t standard errors of the
// sample's mean, the variance taken as the sample's or that least one at mu, whichever gives the
// wider reach: the way the score interval of a proportion (Wilson's) treats a sample of zeros.
// Both reaches take Student's quantile of the runs, so that two or three runs hold as well.
// Over a session the runs are not independent: a machine that drifts, or a neighbour that comes
// and goes, makes neighbouring runs alike, and the runs' spread then understates how far the mean
// lies from the session's. The means of five time-ordered batches see that; where they spread
// more, the interval takes their reach (batch means, with four degrees of freedom).
//
// bound: the mean span lies between the means of the runs' lower and upper limits; each of those
// means gets its own interval, and the bound runs from the lower one's low end to the upper
// one's high end.
#include "results/analysis/estimators.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "results/analysis/distributions.h"
#include "results/analysis/session_drift.h"
#include "results/analysis/statistics.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The readings, sorted, each tie of k equal readings spread over the tick around them.
std::vector<double> dequantised(std::vector<double> ticks)
{
    std::sort(ticks.begin(), ticks.end());
    std::vector<double> spread(ticks.size());
    for (std::size_t start = 0; start < ticks.size();) {
        std::size_t end = start;
        while (end < ticks.size() && ticks[end] == ticks[start])
            ++end;
        const double count = static_cast<double>(end - start);
        for (std::size_t at = start; at < end; ++at)
            spread[at] = ticks[start] - 0.5 + (static_cast<double>(at - start) + 0.5) / count;
        start = end;
    }
    return spread;
}

std::vector<double> lowsOf(const std::vector<SpanTicks>& runs)
{
    std::vector<double> lows;
    for (const SpanTicks& run : runs)
        lows.push_back(run.low);
    return lows;
}

}  // namespace

std::string_view estimatorName(Estimator estimator)
{
    switch (estimator) {
    case Estimator::Median:
        return "median";
    case Estimator::MeanTicks:
        return "mean_ticks";
    case Estimator::Bound:
        return "bound";
    }
    return "bound";
}

bool isBound(const Estimate& estimate)
{
    return estimate.estimator == Estimator::Bound;
}

bool namesABound(std::string_view estimatorName)
{
    return estimatorName == "bound";
}

Estimator estimatorFor(const std::vector<SpanTicks>& runs)
{
    for (const SpanTicks& run : runs)
        if (!run.whole())
            return Estimator::Bound;
    return Estimator::MeanTicks;
}

bool allReadingsEqual(const std::vector<SpanTicks>& runs)
{
    if (runs.size() < 2)
        return false;
    for (const SpanTicks& run : runs)
        if (!run.whole() || run.low != runs.front().low)
            return false;
    return true;
}

Estimate estimateTicks(const std::vector<SpanTicks>& runs)
{
    if (allReadingsEqual(runs)) {
        // Every run read the same tick: a span from a random phase reads two ticks unless its
        // length is a whole number of ticks, so these readings say as much of a span that starts
        // at one phase every time, which may lie anywhere from a tick below to a tick above.
        std::vector<SpanTicks> widened;
        for (const SpanTicks& run : runs)
            widened.push_back(SpanTicks{std::max(0.0, run.low - 1.0), run.high + 1.0});
        Estimate bound = boundOfTicks(widened);
        bound.equalReadings = true;
        // For show only, as every bound's (documents leave it null): the tick they all read.
        bound.estimate = runs.front().low;
        bound.ticksPerRun = runs.front().low;
        return bound;
    }
    if (estimatorFor(runs) == Estimator::MeanTicks)
        return meanOfTicksOverSession(lowsOf(runs));
    return boundOfTicks(runs);
}

double readingSkewness(const std::vector<double>& ticks)
{
    const double n = static_cast<double>(ticks.size());
    if (ticks.size() < 3)
        return 0.0;
    const auto [low, high] = std::minmax_element(ticks.begin(), ticks.end());
    if (*high - *low <= 1.0)
        return 0.0;
    double mean = 0.0;
    for (double value : ticks)
        mean += value;
    mean /= n;
    double second = 0.0;
    double third = 0.0;
    for (double value : ticks) {
        const double away = value - mean;
        second += away * away;
        third += away * away * away;
    }
    second /= n;
    third /= n;
    return third / std::pow(second, 1.5);
}

bool heavyTailed(const std::vector<double>& ticks)
{
    // The sample's skewness scatters widely at few runs (its standard error is about sqrt(6 / n),
    // 0.5 at 20), so Cochran's rule on it alone marked plain log-normal readings in up to 15 % of
    // trials of 20 runs. The rule is applied to the least skewness the sample is sure of instead:
    // its own less two standard errors. A slow run in ten three times as long (skewness near 2.7)
    // is still marked wherever it shows.
    const double skewness = std::fabs(readingSkewness(ticks));
    const double n = static_cast<double>(ticks.size());
    if (n < 4.0)
        return false;
    const double error = std::sqrt(6.0 * n * (n - 1.0) / ((n - 2.0) * (n + 1.0) * (n + 3.0)));
    const double sure = skewness - 2.0 * error;
    return sure > 0.0 && n < 25.0 * sure * sure;
}

bool farOutReadings(const std::vector<double>& ticks)
{
    if (ticks.size() < 4)
        return false;
    const Quartiles quartiles = quartilesOf(ticks);
    const double reach = 3.0 * std::max(1.0, quartiles.upper - quartiles.lower);
    const auto [low, high] = std::minmax_element(ticks.begin(), ticks.end());
    return *low < quartiles.lower - reach || *high > quartiles.upper + reach;
}

Estimate meanOfTicksOverSession(const std::vector<double>& ticks)
{
    Estimate result = meanOfTicks(ticks);
    result.heavyTail = heavyTailed(ticks);
    result.farOut = farOutReadings(ticks);
    // Batches of neighbouring runs share the machine's state of their moment: where their means
    // spread more than the runs' own spread says, the interval reaches as far as theirs does, with
    // the batches' degrees of freedom. The wider of two intervals that each hold 95 % where their
    // case is holds at least that in both; with independent runs it holds 97 to 98 %, the price
    // of holding a drifting machine (a test for drift first would let moderate drift through).
    if (const std::optional<double> variance = batchMeansVariance(ticks)) {
        const double half = studentQuantile(0.975, static_cast<double>(driftBatches - 1)) * std::sqrt(*variance);
        result.ciLow = std::min(result.ciLow, std::max(0.0, result.estimate - half));
        result.ciHigh = std::max(result.ciHigh, result.estimate + half);
    }
    return result;
}

Estimate medianOfTicks(const std::vector<double>& ticks)
{
    const std::vector<double> y = dequantised(ticks);
    const long long n = static_cast<long long>(y.size());
    Estimate result;
    result.estimator = Estimator::Median;
    result.estimate = medianOf(y);
    result.ticksPerRun = result.estimate;

    // Coverage of [y(k), y(n-k+1)] (1-based) is P(k <= B <= n-k) for B binomial(n, 1/2).
    const std::vector<double> cumulative = halfBinomialCumulative(n);
    auto coverage = [&cumulative](long long k) {
        return 1.0 - 2.0 * cumulative[static_cast<std::size_t>(k - 1)];
    };
    long long k = 1;
    if (coverage(1) < 0.95) {
        // Too few runs for 95 %: the whole range, which is all order statistics can give.
        result.ciLow = y.front();
        result.ciHigh = y.back();
        return result;
    }
    while (k + 1 <= n / 2 && coverage(k + 1) >= 0.95)
        ++k;
    const double atK = coverage(k);
    const double atNext = coverage(k + 1);
    const double share = atK > atNext ? (atK - 0.95) / (atK - atNext) : 0.0;
    const double nd = static_cast<double>(n);
    const double kd = static_cast<double>(k);
    const double lambda = (nd - kd) * share / (kd + (nd - 2.0 * kd) * share);
    auto at = [&y](long long rank) { return y[static_cast<std::size_t>(rank - 1)]; };
    result.ciLow = (1.0 - lambda) * at(k) + lambda * at(k + 1);
    result.ciHigh = (1.0 - lambda) * at(n - k + 1) + lambda * at(n - k);
    return result;
}

double quantisedStandardError(const std::vector<double>& ticks)
{
    const double n = static_cast<double>(ticks.size());
    const double mean = meanOf(ticks);
    const double variance = sampleVarianceOf(ticks);

    const double zSquared = normalQuantile975 * normalQuantile975;
    const double fraction = mean - std::floor(mean);
    const double shrunk = (n * fraction + zSquared / 2.0) / (n + zSquared);
    const double quantisationFloor = shrunk * (1.0 - shrunk);
    return std::sqrt(std::max(variance, quantisationFloor) / n);
}

Estimate meanOfTicks(const std::vector<double>& ticks)
{
    Estimate result;
    result.estimator = Estimator::MeanTicks;
    const double n = static_cast<double>(ticks.size());
    double sum = 0.0;
    for (double value : ticks)
        sum += value;
    result.estimate = sum / n;
    result.ticksPerRun = result.estimate;
    if (ticks.size() < 2) {
        // One run says nothing of how far the next one lies.
        result.ciLow = 0.0;
        result.ciHigh = infinity;
        return result;
    }
    double squares = 0.0;
    for (double value : ticks)
        squares += (value - result.estimate) * (value - result.estimate);
    const double variance = squares / (n - 1.0);
    const double t = studentQuantile(0.975, n - 1.0);
    // The least variance is known, but whether the sample's own is below it is not: two runs that
    // read the same tick say little of the next. So the floor takes Student's quantile of the
    // runs as the sample's variance does; the normal one held only 86 to 90 % at two runs (the
    // coverage test's rows of 2 and 3 runs), and from 20 runs on the two differ by under 5 %.
    const double zSquared = t * t;

    // Every mean mu whose distance from the sample's is within t standard errors, the variance
    // being at least the least an integer reading of mean mu can have; the interval is the run of
    // such mu around the sample's mean, found by stepping out and then halving the last step.
    const double mean = result.estimate;
    auto allowed = [&](double mu) {
        const double fraction = mu - std::floor(mu);
        const double floorVariance = fraction * (1.0 - fraction);
        return (mean - mu) * (mean - mu) <= std::max(t * t * variance, zSquared * floorVariance) / n;
    };
    const double widest = std::sqrt(std::max(t * t * variance, zSquared * 0.25) / n);
    constexpr int steps = 256;
    auto edge = [&](double direction) {
        double inside = mean;
        for (int step = 1; step <= steps; ++step) {
            const double mu = mean + direction * widest * step / steps;
            if (!allowed(mu))
                break;
            inside = mu;
        }
        double outside = inside + direction * widest / steps;
        for (int halving = 0; halving < 30; ++halving) {
            const double middle = (inside + outside) / 2.0;
            if (allowed(middle))
                inside = middle;
            else
                outside = middle;
        }
        return inside;
    };
    // No span is shorter than nothing.
    result.ciLow = std::max(0.0, edge(-1.0));
    result.ciHigh = edge(1.0);
    return result;
}

Estimate boundOfTicks(const std::vector<SpanTicks>& runs)
{
    std::vector<double> lows;
    std::vector<double> highs;
    std::vector<double> middles;
    for (const SpanTicks& run : runs) {
        lows.push_back(run.low);
        highs.push_back(run.high);
        middles.push_back((run.low + run.high) / 2.0);
    }
    Estimate result;
    result.estimator = Estimator::Bound;
    result.estimate = medianOf(middles);
    result.ticksPerRun = result.estimate;
    result.ciLow = meanOfTicks(lows).ciLow;
    result.ciHigh = meanOfTicks(highs).ciHigh;
    return result;
}

Estimate inFigureUnit(const Estimate& ticks, const FigureKind& kind, double work)
{
    Estimate result = ticks;
    if (kind.seconds == nullptr) {
        result.estimate = ticks.estimate * secondsPerTick;
        result.ciLow = ticks.ciLow * secondsPerTick;
        result.ciHigh = ticks.ciHigh * secondsPerTick;
        return result;
    }
    auto rate = [work](double spanTicks) { return spanTicks > 0.0 ? work / (spanTicks * secondsPerTick) : infinity; };
    result.estimate = rate(ticks.estimate);
    result.ciLow = rate(ticks.ciHigh);
    result.ciHigh = rate(ticks.ciLow);
    return result;
}

std::optional<Estimate> estimateFigure(const std::vector<Report>& runs, const FigureKind& kind)
{
    std::vector<SpanTicks> spans;
    std::vector<double> works;
    for (const Report& run : runs) {
        if (run.program != programName(kind.program))
            continue;
        if (const std::optional<SpanTicks> span = spanTicksOf(run, kind))
            spans.push_back(*span);
        if (const std::optional<double> work = rateWorkOf(run, kind))
            works.push_back(*work);
    }
    if (spans.empty())
        return std::nullopt;
    Estimate ticks = estimateTicks(spans);
    ticks.runs = spans.size();
    if (kind.seconds == nullptr)
        return inFigureUnit(ticks, kind, 0.0);
    // A rate of a span estimated at 0 ticks has no value, as the report's n/a has none.
    if (works.empty() || !(ticks.estimate > 0.0))
        return std::nullopt;
    return inFigureUnit(ticks, kind, medianOf(works));
}

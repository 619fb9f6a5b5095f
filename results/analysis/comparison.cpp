// Where every run's span is recovered in whole clock ticks (tick_recovery.h), the verdict rests
// on the difference of the mean tick counts: the mean of a span's readings is its length however
// far below one tick it lies, so such figures are compared by what they measured, not by the
// clock's steps. Everything else (orvane's single passes, veskar's calibration count, a figure a
// hand-written document names) is compared by the Mann-Whitney U test of the printed values,
// exact up to exactRankTestMostRuns runs a side; a 0 or "n/a" there is a span the clock did not
// resolve, and a ratio over it means nothing, so such a figure is never called faster or slower,
// nor shown with a change. With fewer than five repetitions on a side the change is shown and the
// verdict withheld: a t interval of four runs, or a rank test of four, moves with each run.
// All tests made are then judged as one family (family_error.h), so that the exit status's
// false alarms stay within alpha however many figures there are; where the two sides are
// separate sessions, the difference of their means holds the drift between sessions too
// (session_drift.h). Runs that all read one tick are bounds, as run reads them.
// Figures are gathered through an ordered index of their keys, so a log of thousands of file
// sizes costs n log n key comparisons, not n squared; each run is brought down to the numbers its
// figures' tests need as it is read (CompareSide), so no side is ever held as whole runs.
#include "results/analysis/comparison.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "results/analysis/distributions.h"
#include "results/analysis/exact_rank_test.h"
#include "results/analysis/family_error.h"
#include "results/analysis/history_sessions.h"
#include "results/analysis/session_drift.h"
#include "results/analysis/weighted_total.h"
#include "results/analysis/statistics.h"
#include "results/analysis/tick_recovery.h"
#include "results/report/figure_catalogue.h"

namespace {

int decimalsOf(const std::string& printed)
{
    const std::size_t point = printed.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(printed.size() - point - 1);
}

// Whether a figure of this kind has a span, whole ticks or limits: every figure of the catalogue
// but veskar's calibration count. Only then are its runs' spans (and a rate's works) kept.
bool keepsSpans(const FigureKind* kind)
{
    return kind != nullptr && kind->group != FigureGroup::Calibration && spanSecondsOf(*kind) != nullptr;
}

// One figure's runs of both sides; a side that lacks it has none.
struct FigureSamples {
    FigureKey key;
    const FigureRuns* base = nullptr;
    const FigureRuns* fresh = nullptr;
    int decimals = 0;  // the most any of its values was printed with
};

struct SampleTable {
    std::vector<FigureSamples> inOrder;  // as the base shows them, then what only the new holds
    std::map<FigureKey, std::size_t> indexOf;
};

// A side's keys as compared: the build left out for a program of one build there.
std::vector<FigureKey> comparedKeys(const CompareSide& side)
{
    std::vector<FigureKey> keys = side.keys;
    for (FigureKey& key : keys)
        if (!keyedByBuild(side, key.program))
            key.build.clear();
    return keys;
}

template <typename Side>
void gather(SampleTable& table, const CompareSide& runs, Side side)
{
    const std::vector<FigureKey> keys = comparedKeys(runs);
    for (std::size_t at = 0; at < keys.size(); ++at) {
        const auto [found, added] = table.indexOf.try_emplace(keys[at], table.inOrder.size());
        if (added)
            table.inOrder.push_back(FigureSamples{keys[at], nullptr, nullptr, 0});
        FigureSamples& samples = table.inOrder[found->second];
        side(samples) = &runs.figures[at];
        samples.decimals = std::max(samples.decimals, runs.figures[at].decimals);
    }
}

std::optional<double> medianOfValues(const RunColumn<double>& values)
{
    std::vector<double> known;
    for (std::size_t at = 0; at < values.size(); ++at)
        if (const std::optional<double> value = values[at])
            known.push_back(*value);
    if (known.empty())
        return std::nullopt;
    return medianOf(known);
}

bool anyZeroReading(const RunColumn<double>& values)
{
    for (std::size_t at = 0; at < values.size(); ++at)
        if (const std::optional<double> value = values[at]; !value || *value == 0.0)
            return true;
    return false;
}

// n/a counted as 0, as a span the clock did not resolve.
std::vector<double> valuesOf(const RunColumn<double>& values)
{
    std::vector<double> known;
    for (std::size_t at = 0; at < values.size(); ++at)
        known.push_back(values[at].value_or(0.0));
    return known;
}

// The catalogue says which way is better. A figure it does not know (a hand-written document
// may name any) goes the way the catalogue's figures of the same unit go.
bool lowerIsBetterFor(const FigureKey& key)
{
    if (key.kind != nullptr)
        return key.kind->isSeconds;
    for (Program candidate : {Program::Orvane, Program::Veskar})
        for (const FigureKind& kind : figureCatalogue(candidate))
            if (kind.unit == key.unit)
                return kind.isSeconds;
    return false;
}

// No run lasts this many ticks (32 years); a document that says one did is compared by its
// printed values, whose test needs no sums of squares of them.
constexpr double mostTicks = 1e12;

// Every run's span, whole or limits; none where a run lacks it.
std::optional<std::vector<SpanTicks>> allSpans(const RunColumn<SpanTicks>& spans)
{
    std::vector<SpanTicks> all;
    for (std::size_t at = 0; at < spans.size(); ++at) {
        const std::optional<SpanTicks> span = spans[at];
        if (!span || !(span->high <= mostTicks) || !(span->low >= 0.0) || span->low > span->high)
            return std::nullopt;
        all.push_back(*span);
    }
    if (all.empty())
        return std::nullopt;
    return all;
}

std::vector<double> knownWorks(const RunColumn<double>& works)
{
    std::vector<double> known;
    for (std::size_t at = 0; at < works.size(); ++at)
        if (const std::optional<double> work = works[at])
            known.push_back(*work);
    return known;
}

// A rate's ticks compare as its rate only where both sides divide the same work (orvane's file
// size is in the key; veskar's floating-point test does 50 times less after a failed calibration),
// and some work at all: a rate of n/a in every run, or of 0, leaves the printed values to judge.
// A seconds figure divides nothing: its work is 0.
std::optional<double> commonWork(const FigureKind& kind, const std::vector<double>& baseWorks,
                                 const std::vector<double>& freshWorks)
{
    if (kind.seconds == nullptr)
        return 0.0;
    std::vector<double> works = baseWorks;
    works.insert(works.end(), freshWorks.begin(), freshWorks.end());
    if (works.empty() || !(works.front() > 0.0) || !std::isfinite(works.front()))
        return std::nullopt;
    for (double work : works)
        if (!(std::fabs(work - works.front()) <= 1e-9 * works.front()))
            return std::nullopt;
    return works.front();
}

SideEstimate sideEstimateOf(const Estimate& ticks, const FigureKind& kind, double work)
{
    const Estimate inUnit = inFigureUnit(ticks, kind, work);
    return SideEstimate{inUnit.estimate, inUnit.ciLow, inUnit.ciHigh, ticks.ticksPerRun,
                        isBound(ticks)};
}

bool passesThreshold(double changePercent, double thresholdPercent)
{
    // The change of two means is no printed number, so only the rounding of the ratio is forgiven.
    return std::fabs(changePercent) >= thresholdPercent * (1.0 - 1e-12);
}

// A test waiting for the level the family gives it. For the difference of means: new less base in
// ticks, or, between separate sessions, the log of new over base (a session's drift is a share of
// the figure, the same share of a span of 4 ticks and of 40). For bounds, two one-sided
// statistics: new's least less base's most (slower), new's most less base's least (faster).
struct PendingTest {
    CompareTest test = CompareTest::None;
    bool logScale = false;
    double difference = 0.0;
    double standardError = 0.0;
    double degreesOfFreedom = 0.0;
    double baseMean = 0.0;
    bool rate = false;
    // Bounds only: the other statistic, and the ends of each side it is made of.
    double upperDifference = 0.0;
    double upperStandardError = 0.0;
    double upperDegreesOfFreedom = 0.0;
    double baseLow = 0.0;
    double baseHigh = 0.0;
    double driftShare = 0.0;  // the part of the standard error that is drift (family_error.h)
    bool weightedTotal = false;  // the weighted total's test, which the family judges first
};

// The change in percent of a span whose new length is factor times base's: for a rate, turned round.
double changeOfFactor(double factor, bool rate)
{
    if (!rate)
        return (factor - 1.0) * 100.0;
    return factor > 0.0 ? (1.0 / factor - 1.0) * 100.0 : std::numeric_limits<double>::infinity();
}

// A rate is work over the span, so with the same work its change is the span's turned round.
double changeAt(const PendingTest& test, double differenceTicks)
{
    if (test.logScale)
        return changeOfFactor(std::exp(differenceTicks), test.rate);
    return changeOfFactor((test.baseMean + differenceTicks) / test.baseMean, test.rate);
}

// One part of a standard error and the degrees of freedom its estimate has.
struct VariancePart {
    double variance = 0.0;
    double degreesOfFreedom = 0.0;
};

// Satterthwaite's degrees of freedom of a sum of estimated variances.
double combinedDegreesOfFreedom(const std::vector<VariancePart>& parts)
{
    double total = 0.0;
    double weighted = 0.0;
    for (const VariancePart& part : parts) {
        total += part.variance;
        if (part.degreesOfFreedom > 0.0)
            weighted += part.variance * part.variance / part.degreesOfFreedom;
    }
    return weighted > 0.0 ? total * total / weighted : 1e9;
}

double totalOf(const std::vector<VariancePart>& parts)
{
    double total = 0.0;
    for (const VariancePart& part : parts)
        total += part.variance;
    return total;
}

// The drift between sessions of one figure: the share of a session's mean it may move by, as
// learnt from history or assumed. Degrees of freedom 0: taken as known.
struct DriftUsed {
    DriftSource source = DriftSource::None;
    double relativeVariance = 0.0;
    double degreesOfFreedom = 0.0;
    std::size_t sessions = 0;
    std::vector<double> sessionMeans;  // of the history's sessions, ticks, where learnt
};

void noteDrift(FigureComparison& result, const DriftUsed& drift)
{
    result.drift = drift.source;
    if (drift.source == DriftSource::None)
        return;
    result.driftPercent = std::sqrt(drift.relativeVariance) * 100.0;
    result.driftSessions = drift.sessions;
}

double pOf(double statistic, double standardError, double degreesOfFreedom)
{
    if (standardError > 0.0)
        return studentTwoSidedTail(statistic / standardError, degreesOfFreedom);
    return statistic == 0.0 ? 1.0 : 0.0;
}

// A side's standard error over its session: the runs' (kept above quantisation's), or its batch
// means' where those spread clearly more, by three times the variance (about the 95 % point of
// F with 4 and 19 to 39 degrees of freedom: the batches' variance of independent runs scatters
// that far by chance, and taking the larger of the two every time cost a third of the power on
// +20 % at 1 MB). A burst of load within the session spreads its batches further than that.
double sessionError(const std::vector<double>& ticks, double runsError)
{
    const std::optional<double> batches = batchMeansVariance(ticks);
    return batches && *batches > 3.0 * runsError * runsError ? std::sqrt(*batches) : runsError;
}

// The difference of the mean tick counts, new less base: each side's standard error kept above
// what quantisation alone gives. Within one session that is all: a drift moves both builds alike.
// Between separate sessions each side's mean also lies a session's drift from the machine's, so
// the test is of the log of their ratio, with twice the drift's relative variance added.
std::optional<PendingTest> compareTicks(FigureComparison& result, const std::vector<double>& base,
                                        const std::vector<double>& fresh, const FigureKind& kind, double work,
                                        const CompareRule& rule, const DriftUsed& drift)
{
    const Estimate baseTicks = meanOfTicksOverSession(base);
    const Estimate newTicks = meanOfTicksOverSession(fresh);
    result.estimator = Estimator::MeanTicks;
    result.baseEstimate = sideEstimateOf(baseTicks, kind, work);
    result.newEstimate = sideEstimateOf(newTicks, kind, work);
    PendingTest test;
    test.test = CompareTest::DifferenceOfMeans;
    test.baseMean = baseTicks.estimate;
    test.rate = kind.seconds != nullptr;
    test.difference = newTicks.estimate - baseTicks.estimate;
    // Every run of a side read 0: the span is under a tick there, and no ratio over it holds.
    if (baseTicks.estimate == 0.0 || newTicks.estimate == 0.0) {
        result.verdict = Verdict::ZeroReading;
        return std::nullopt;
    }
    result.changePercent = changeAt(test, test.difference);
    if (result.baseRuns < rule.minimumRuns || result.newRuns < rule.minimumRuns) {
        result.verdict = Verdict::TooFewRuns;
        return std::nullopt;
    }
    const double baseError = quantisedStandardError(base);
    const double newError = quantisedStandardError(fresh);
    std::vector<VariancePart> parts;
    if (rule.separateSessions) {
        test.logScale = true;
        // A session's mean is as far from its session's level as its batches say where they
        // spread more than its runs (a neighbour's build that came and went within the session):
        // the error run's interval holds (estimators.h). Interleaved, such a burst meets both
        // builds alike and the runs' spread is the test's.
        const double baseShare = sessionError(base, baseError) / baseTicks.estimate;
        const double newShare = sessionError(fresh, newError) / newTicks.estimate;
        // The base build's level: BASE's session alone, or, with a history of that build (the
        // history's rule keeps no other), the mean over BASE and the history's sessions, which
        // lies a k-th of a session's drift from the machine's. NEW's session is one session.
        double baseLevel = std::log(baseTicks.estimate);
        double sessions = 1.0;
        for (double mean : drift.sessionMeans)
            if (mean > 0.0) {
                baseLevel += std::log(mean);
                sessions += 1.0;
            }
        baseLevel /= sessions;
        test.difference = std::log(newTicks.estimate) - baseLevel;
        test.baseMean = std::exp(baseLevel);
        result.baselineSessions = static_cast<std::size_t>(sessions);
        result.changePercent = changeAt(test, test.difference);
        parts = {{baseShare * baseShare / sessions, static_cast<double>(base.size() - 1)},
                 {newShare * newShare, static_cast<double>(fresh.size() - 1)},
                 {drift.relativeVariance * (1.0 + 1.0 / sessions), drift.degreesOfFreedom}};
        noteDrift(result, drift);
    } else {
        parts = {{baseError * baseError, static_cast<double>(base.size() - 1)},
                 {newError * newError, static_cast<double>(fresh.size() - 1)}};
    }
    const double variance = totalOf(parts);
    test.standardError = std::sqrt(variance);
    test.degreesOfFreedom = combinedDegreesOfFreedom(parts);
    test.driftShare = rule.separateSessions && variance > 0.0 ? std::sqrt(parts[2].variance / variance) : 0.0;
    result.test = CompareTest::DifferenceOfMeans;
    result.p = pOf(test.difference, test.standardError, test.degreesOfFreedom);
    return test;
}

struct EndSample {
    double mean = 0.0;
    double variance = 0.0;  // of the mean
    double degreesOfFreedom = 0.0;
};

EndSample endOf(const std::vector<double>& ends)
{
    const double error = quantisedStandardError(ends);
    return EndSample{meanOf(ends), error * error, static_cast<double>(ends.size() - 1)};
}

// A side's spans as its own runs show them, as run reads them: runs that all read one tick are a
// bound a tick either way (the phase check); whole ticks otherwise stay whole.
std::vector<SpanTicks> asRunReadsThem(const std::vector<SpanTicks>& spans)
{
    if (!allReadingsEqual(spans))
        return spans;
    std::vector<SpanTicks> widened;
    for (const SpanTicks& span : spans)
        widened.push_back(SpanTicks{std::max(0.0, span.low - 1.0), span.high + 1.0});
    return widened;
}

// Where a side only bounds its span: the mean span lies between the means of its runs' limits, so
// new is slower only where new's least exceeds base's most by more than their errors (and the
// drift between sessions) allow, and faster the other way round. Conservative by the bounds'
// width: a change within it is not seen, and no change is estimated.
std::optional<PendingTest> compareBounds(FigureComparison& result, const std::vector<SpanTicks>& base,
                                         const std::vector<SpanTicks>& fresh, const FigureKind& kind,
                                         double work, const CompareRule& rule, const DriftUsed& drift)
{
    result.estimator = Estimator::Bound;
    result.baseEstimate = sideEstimateOf(estimateTicks(base), kind, work);
    result.newEstimate = sideEstimateOf(estimateTicks(fresh), kind, work);
    if (result.baseRuns < rule.minimumRuns || result.newRuns < rule.minimumRuns) {
        result.verdict = Verdict::TooFewRuns;
        return std::nullopt;
    }
    const std::vector<SpanTicks> baseSpans = asRunReadsThem(base);
    const std::vector<SpanTicks> newSpans = asRunReadsThem(fresh);
    std::vector<double> baseLows, baseHighs, newLows, newHighs;
    for (const SpanTicks& span : baseSpans) {
        baseLows.push_back(span.low);
        baseHighs.push_back(span.high);
    }
    for (const SpanTicks& span : newSpans) {
        newLows.push_back(span.low);
        newHighs.push_back(span.high);
    }
    const EndSample baseLow = endOf(baseLows);
    const EndSample baseHigh = endOf(baseHighs);
    const EndSample newLow = endOf(newLows);
    const EndSample newHigh = endOf(newHighs);
    PendingTest test;
    test.test = CompareTest::Bounds;
    test.rate = kind.seconds != nullptr;
    test.baseLow = baseLow.mean;
    test.baseHigh = baseHigh.mean;
    VariancePart driftPart;
    if (rule.separateSessions) {
        const double baseMiddle = (baseLow.mean + baseHigh.mean) / 2.0;
        const double newMiddle = (newLow.mean + newHigh.mean) / 2.0;
        driftPart = {drift.relativeVariance * (baseMiddle * baseMiddle + newMiddle * newMiddle), drift.degreesOfFreedom};
        noteDrift(result, drift);
    }
    const std::vector<VariancePart> slower = {{newLow.variance, newLow.degreesOfFreedom},
                                              {baseHigh.variance, baseHigh.degreesOfFreedom}, driftPart};
    const std::vector<VariancePart> faster = {{newHigh.variance, newHigh.degreesOfFreedom},
                                              {baseLow.variance, baseLow.degreesOfFreedom}, driftPart};
    test.difference = newLow.mean - baseHigh.mean;
    test.standardError = std::sqrt(totalOf(slower));
    test.degreesOfFreedom = combinedDegreesOfFreedom(slower);
    test.upperDifference = newHigh.mean - baseLow.mean;
    test.upperStandardError = std::sqrt(totalOf(faster));
    test.upperDegreesOfFreedom = combinedDegreesOfFreedom(faster);
    const double total = totalOf(slower);
    test.driftShare = total > 0.0 ? std::sqrt(driftPart.variance / total) : 0.0;
    // Each one-sided statistic's tail, doubled: a two-sided p for "some change either way".
    const double slowerP = test.difference > 0.0 ? pOf(test.difference, test.standardError, test.degreesOfFreedom) : 1.0;
    const double fasterP =
        test.upperDifference < 0.0 ? pOf(test.upperDifference, test.upperStandardError, test.upperDegreesOfFreedom) : 1.0;
    result.test = CompareTest::Bounds;
    result.p = std::min(1.0, std::min(slowerP, fasterP));
    return test;
}

// The verdict of a pending test at the level the family gave it: its interval taken at 1 - level,
// so that it excludes no change exactly when p is below that level. A "same" then bounds the
// change by the farther end of that interval.
void judgePending(FigureComparison& result, const PendingTest& test, double level, const CompareRule& rule)
{
    result.judgedAlpha = level;
    const auto halfOf = [level](double error, double freedom) {
        return level > 0.0 ? studentQuantile(1.0 - level / 2.0, freedom) * error : std::numeric_limits<double>::infinity();
    };
    double spanLow = 0.0;   // the change of the span, as a factor of base's
    double spanHigh = 0.0;
    bool slower = false;
    bool faster = false;
    if (test.test == CompareTest::Bounds) {
        const double low = test.difference - halfOf(test.standardError, test.degreesOfFreedom);
        const double high = test.upperDifference + halfOf(test.upperStandardError, test.upperDegreesOfFreedom);
        spanLow = test.baseHigh > 0.0 ? std::max(0.0, test.baseHigh + low) / test.baseHigh : 0.0;
        spanHigh = test.baseLow > 0.0 ? std::max(0.0, test.baseLow + high) / test.baseLow
                                      : std::numeric_limits<double>::infinity();
        slower = low > 0.0;
        faster = high < 0.0;
    } else {
        const double half = halfOf(test.standardError, test.degreesOfFreedom);
        const double low = test.difference - half;
        const double high = test.difference + half;
        spanLow = test.logScale ? std::exp(low) : std::max(0.0, test.baseMean + low) / test.baseMean;
        spanHigh = test.logScale ? std::exp(high) : (test.baseMean + high) / test.baseMean;
        slower = low > 0.0;
        faster = high < 0.0;
    }
    // For a rate the longer span is the lower rate: the ends swap.
    result.changeLowPercent = changeOfFactor(test.rate ? spanHigh : spanLow, test.rate);
    result.changeHighPercent = changeOfFactor(test.rate ? spanLow : spanHigh, test.rate);
    // What a "same" rules out: any change beyond the interval's farther end.
    const double reach = std::max(std::fabs(*result.changeLowPercent), std::fabs(*result.changeHighPercent));
    result.detectablePercent = std::max(reach, rule.thresholdPercent);
    // The change judged against the threshold: the estimate where there is one, else (bounds) the
    // least change the interval allows, so that a bound is called changed only by a change that
    // surely reaches the threshold.
    const double judgedChange = test.test == CompareTest::Bounds
                                    ? (slower == !test.rate ? *result.changeLowPercent : *result.changeHighPercent)
                                    : *result.changePercent;
    if (!((slower || faster) && passesThreshold(judgedChange, rule.thresholdPercent))) {
        result.verdict = Verdict::Same;
        return;
    }
    // A longer span is slower, whether the figure is its seconds or a rate over it.
    result.verdict = slower ? Verdict::Slower : Verdict::Faster;
}

void compareValues(FigureComparison& result, const FigureSamples& samples, const CompareRule& rule)
{
    if (anyZeroReading(samples.base->values) || anyZeroReading(samples.fresh->values)) {
        result.verdict = Verdict::ZeroReading;
        return;
    }
    const double base = *result.baseMedian;
    const double fresh = *result.newMedian;
    // new / base - 1 rather than (new - base) / base: the difference of two medians of opposite
    // sign near the largest double would overflow.
    const double change = (fresh / base - 1.0) * 100.0;
    if (std::isfinite(change))
        result.changePercent = change;
    if (result.baseRuns < rule.minimumRuns || result.newRuns < rule.minimumRuns) {
        result.verdict = Verdict::TooFewRuns;
        return;
    }
    result.test = std::max(result.baseRuns, result.newRuns) <= exactRankTestMostRuns ? CompareTest::ExactU
                                                                                      : CompareTest::NormalU;
    result.p = exactMannWhitneyU(valuesOf(samples.base->values), valuesOf(samples.fresh->values)).p;
    if (!(*result.p < rule.alpha && reachesThreshold(base, fresh, rule.thresholdPercent, samples.decimals))) {
        result.verdict = Verdict::Same;
        return;
    }
    result.verdict = (fresh < base) == lowerIsBetterFor(result.key) ? Verdict::Faster : Verdict::Slower;
}

// A figure with no span between separate sessions: its printed values say nothing of the drift.
void leaveUnjudged(FigureComparison& result, const FigureSamples& samples)
{
    if (anyZeroReading(samples.base->values) || anyZeroReading(samples.fresh->values)) {
        result.verdict = Verdict::ZeroReading;
        return;
    }
    result.changePercent = std::isfinite(*result.newMedian / *result.baseMedian)
                               ? std::optional<double>((*result.newMedian / *result.baseMedian - 1.0) * 100.0)
                               : std::nullopt;
    result.verdict = Verdict::NotJudged;
}

// What a session's run tells of a span for its drift: the count where it is whole, else the
// middle of its limits (a session's limits move with the machine as its counts do).
double sessionValueOf(const SpanTicks& span)
{
    return (span.low + span.high) / 2.0;
}

// The drift between sessions of this figure: learnt from the history's sessions that hold it,
// as a share of the figure; else assumed (session_drift.h).
DriftUsed driftFor(const FigureKey& figure, const std::vector<const HistorySession*>& history)
{
    FigureKey key = figure;
    key.build.clear();
    std::vector<std::vector<double>> sessions;
    for (const HistorySession* session : history) {
        const auto spans = session->spansOf.find(key);
        if (spans == session->spansOf.end())
            continue;
        const std::optional<std::vector<SpanTicks>> all = allSpans(spans->second);
        if (!all)
            continue;
        std::vector<double> values;
        for (const SpanTicks& span : *all)
            values.push_back(sessionValueOf(span));
        sessions.push_back(std::move(values));
    }
    if (const std::optional<SessionSpread> spread = relativeSessionSpreadOf(sessions)) {
        DriftUsed drift{DriftSource::History, spread->variance, spread->degreesOfFreedom, sessions.size(), {}};
        for (const std::vector<double>& session : sessions)
            if (session.size() >= 2)
                drift.sessionMeans.push_back(meanOf(session));
        return drift;
    }
    return DriftUsed{DriftSource::Assumed, assumedDriftShare * assumedDriftShare, 0.0, 0, {}};
}

struct SampleComparison {
    FigureComparison figure;
    std::optional<PendingTest> pending;  // where a test awaits its level
};

bool allWhole(const std::vector<SpanTicks>& spans)
{
    for (const SpanTicks& span : spans)
        if (!span.whole())
            return false;
    return true;
}

std::vector<double> lowsOf(const std::vector<SpanTicks>& spans)
{
    std::vector<double> lows;
    for (const SpanTicks& span : spans)
        lows.push_back(span.low);
    return lows;
}

SampleComparison compareSamples(const FigureSamples& samples, const CompareRule& rule,
                                const std::vector<const HistorySession*>& history)
{
    FigureComparison result;
    result.key = samples.key;
    result.baseRuns = samples.base->values.size();
    result.newRuns = samples.fresh->values.size();
    result.baseMedian = medianOfValues(samples.base->values);
    result.newMedian = medianOfValues(samples.fresh->values);
    result.decimals = samples.decimals;

    const FigureKind* kind = samples.base->kind;
    const std::optional<std::vector<SpanTicks>> base = keepsSpans(kind) ? allSpans(samples.base->spans) : std::nullopt;
    const std::optional<std::vector<SpanTicks>> fresh =
        base ? allSpans(samples.fresh->spans) : std::nullopt;
    const std::optional<double> work =
        fresh ? commonWork(*kind, knownWorks(samples.base->works), knownWorks(samples.fresh->works)) : std::nullopt;
    if (work) {
        const DriftUsed drift = rule.separateSessions ? driftFor(samples.key, history) : DriftUsed{};
        const bool counted = ticksRecoverable(*kind) && allWhole(*base) && allWhole(*fresh);
        if (counted && meanOf(lowsOf(*base)) > 0.0 && meanOf(lowsOf(*fresh)) > 0.0) {
            // Each side as run reads it, from its own runs: one whose runs all read one tick is a
            // bound (the phase check), and then the bounds' test judges the pair.
            // (The test is made before result is copied out: it fills result in.)
            std::optional<PendingTest> pending =
                !allReadingsEqual(*base) && !allReadingsEqual(*fresh)
                    ? compareTicks(result, lowsOf(*base), lowsOf(*fresh), *kind, *work, rule, drift)
                    : compareBounds(result, *base, *fresh, *kind, *work, rule, drift);
            return {result, pending};
        }
        if (counted) {
            // Every run of a side read 0: below a tick there, and no ratio over it holds.
            result.estimator = Estimator::MeanTicks;
            result.baseEstimate = sideEstimateOf(estimateTicks(*base), *kind, *work);
            result.newEstimate = sideEstimateOf(estimateTicks(*fresh), *kind, *work);
            if (result.baseEstimate->bound || result.newEstimate->bound)
                result.estimator = Estimator::Bound;
            result.verdict = Verdict::ZeroReading;
            return {result, std::nullopt};
        }
        if (!anyZeroReading(samples.base->values) && !anyZeroReading(samples.fresh->values)) {
            std::optional<PendingTest> pending = compareBounds(result, *base, *fresh, *kind, *work, rule, drift);
            return {result, pending};
        }
        // A single pass printed 0.00: its bound is shown, and no change stated over it.
        result.estimator = Estimator::Bound;
        result.baseEstimate = sideEstimateOf(estimateTicks(*base), *kind, *work);
        result.newEstimate = sideEstimateOf(estimateTicks(*fresh), *kind, *work);
        result.verdict = Verdict::ZeroReading;
        return {result, std::nullopt};
    }
    if (rule.separateSessions)
        leaveUnjudged(result, samples);
    else
        compareValues(result, samples, rule);
    return {result, std::nullopt};
}

// The record sizes of one orvane group (program, build, file size) whose spans both sides read in
// whole ticks in every run, and each side's runs of them ([record size][run]).
struct RecordSizeRuns {
    FigureKey group;
    std::vector<FigureKey> sizes;
    std::vector<std::vector<double>> base;
    std::vector<std::vector<double>> fresh;
    int decimals = 0;
};

bool sameGroup(const FigureKey& one, const FigureKey& other)
{
    return one.program == other.program && one.build == other.build && one.fileMb == other.fileMb;
}

std::optional<std::vector<double>> wholeTicks(const RunColumn<SpanTicks>& spans)
{
    const std::optional<std::vector<SpanTicks>> all = allSpans(spans);
    if (!all || !allWhole(*all))
        return std::nullopt;
    return lowsOf(*all);
}

std::vector<RecordSizeRuns> recordSizeGroups(const SampleTable& table)
{
    std::vector<RecordSizeRuns> groups;
    for (const FigureSamples& samples : table.inOrder) {
        const FigureKind* kind = samples.key.kind;
        if (samples.base == nullptr || samples.fresh == nullptr || kind == nullptr ||
            kind->group != FigureGroup::DiskRecordSize || !kind->isSeconds)
            continue;
        // A record size whose runs all read one tick on a side is a bound there (the phase
        // check), as its own figure is, and weighs in no estimate.
        const std::optional<std::vector<double>> base = wholeTicks(samples.base->spans);
        const std::optional<std::vector<double>> fresh = wholeTicks(samples.fresh->spans);
        if (!base || !fresh || std::adjacent_find(base->begin(), base->end(), std::not_equal_to<>()) == base->end() ||
            std::adjacent_find(fresh->begin(), fresh->end(), std::not_equal_to<>()) == fresh->end())
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const RecordSizeRuns& known) { return sameGroup(known.group, samples.key); });
        if (group == groups.end()) {
            groups.push_back(RecordSizeRuns{samples.key, {}, {}, {}, 0});
            group = groups.end() - 1;
        }
        // Every record size of a side holds the same runs, or the weighted total has none.
        if (!group->base.empty() && (group->base.front().size() != base->size() ||
                                     group->fresh.front().size() != fresh->size()))
            continue;
        group->sizes.push_back(samples.key);
        group->base.push_back(*base);
        group->fresh.push_back(*fresh);
        group->decimals = std::max(group->decimals, samples.decimals);
    }
    return groups;
}

// A history session's runs of the group's record sizes, where it read every one whole in the
// same runs.
std::optional<std::vector<std::vector<double>>> historyRuns(const HistorySession& session,
                                                            const std::vector<FigureKey>& sizes)
{
    std::vector<std::vector<double>> runs;
    for (FigureKey key : sizes) {
        key.build.clear();
        const auto spans = session.spansOf.find(key);
        if (spans == session.spansOf.end())
            return std::nullopt;
        std::optional<std::vector<double>> ticks = wholeTicks(spans->second);
        if (!ticks || (!runs.empty() && ticks->size() != runs.front().size()))
            return std::nullopt;
        runs.push_back(std::move(*ticks));
    }
    return runs;
}

// The weighted total of one group between separate sessions, compared as any counted span is,
// in seconds (the group's record sizes are seconds figures, which is all compareTicks asks of
// the kind): against BASE with the assumed drift on both sides; and where BASE and the history
// are sessions enough, its level and error from them as a sample of sessions instead.
std::optional<SampleComparison> compareWeightedTotal(const RecordSizeRuns& group, const CompareRule& rule,
                                                     const std::vector<const HistorySession*>& history)
{
    if (group.sizes.size() < 2)
        return std::nullopt;
    std::vector<std::vector<std::vector<double>>> baseSessions{group.base};
    for (const HistorySession* session : history)
        if (std::optional<std::vector<std::vector<double>>> runs = historyRuns(*session, group.sizes))
            baseSessions.push_back(std::move(*runs));
    const std::optional<std::vector<double>> weights = recordSizeWeights(baseSessions);
    if (!weights)
        return std::nullopt;
    std::vector<std::vector<double>> baseTotals;
    for (const std::vector<std::vector<double>>& session : baseSessions)
        baseTotals.push_back(weightedRuns(session, *weights));
    const std::vector<double>& base = baseTotals.front();
    const std::vector<double> fresh = weightedRuns(group.fresh, *weights);
    if (!(meanOf(base) > 0.0) || !(meanOf(fresh) > 0.0))
        return std::nullopt;

    FigureComparison result;
    result.key = FigureKey{group.group.program, group.group.build, group.group.fileMb, std::string(weightedTotalName), "", "s", nullptr};
    result.baseRuns = base.size();
    result.newRuns = fresh.size();
    result.decimals = group.decimals;
    result.baseMedian = medianOf(base) * secondsPerTick;
    result.newMedian = medianOf(fresh) * secondsPerTick;
    const DriftUsed assumed{DriftSource::Assumed, assumedDriftShare * assumedDriftShare, 0.0, 0, {}};
    std::optional<PendingTest> test = compareTicks(result, base, fresh, *group.sizes.front().kind, 0.0, rule, assumed);
    const std::optional<SessionLevelTest> level = againstBaseSessions(baseTotals, fresh);
    if (!level) {
        // Named even on a row of too few runs: the row says what its change would be judged with.
        noteDrift(result, assumed);
        result.baselineSessions = 1;
    } else {
        result.drift = DriftSource::History;
        result.driftPercent = level->driftPercent;
        result.driftSessions = baseTotals.size() - 1;
        result.baselineSessions = baseTotals.size();
        result.changePercent = changeOfFactor(std::exp(level->difference), false);
        if (test) {
            test->difference = level->difference;
            test->standardError = level->standardError;
            test->degreesOfFreedom = level->degreesOfFreedom;
            test->driftShare = level->driftShare;
            test->baseMean = std::exp(std::log(meanOf(fresh)) - level->difference);
            result.p = pOf(test->difference, test->standardError, test->degreesOfFreedom);
        }
    }
    if (test)
        test->weightedTotal = true;
    return SampleComparison{result, test};
}

// Each group's weighted total, after the group's last figure.
void addWeightedTotals(Comparison& comparison, std::vector<std::optional<PendingTest>>& pending,
                       const SampleTable& table, const CompareRule& rule,
                       const std::vector<const HistorySession*>& history)
{
    for (const RecordSizeRuns& group : recordSizeGroups(table)) {
        const std::optional<SampleComparison> compared = compareWeightedTotal(group, rule, history);
        if (!compared)
            continue;
        std::size_t after = 0;
        for (std::size_t at = 0; at < comparison.figures.size(); ++at)
            if (sameGroup(comparison.figures[at].key, group.group))
                after = at + 1;
        comparison.figures.insert(comparison.figures.begin() + static_cast<std::ptrdiff_t>(after), compared->figure);
        pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(after), compared->pending);
    }
}

// The span a figure measures: a rate and its seconds are one, so they are one test of the family.
FigureKey spanKeyOf(const FigureKey& key)
{
    const FigureKind* seconds = key.kind != nullptr ? spanSecondsOf(*key.kind) : nullptr;
    if (seconds == nullptr)
        return key;
    return FigureKey{key.program, key.build, key.fileMb, seconds->name, key.recordSize, seconds->unit, seconds};
}

// The family's levels over the spans judged: a span's p is the largest of its figures', so each of
// them is a valid test of the span's no change and the family's error stays within alpha. Within
// one session, Holm's levels; between separate sessions, the level of the largest statistic under
// the drift they share (family_error.h). A U test's verdict, made at alpha, stands only where its
// p is also below its span's level.
void judgeFamily(Comparison& comparison, const std::vector<std::optional<PendingTest>>& pending,
                 const CompareRule& rule)
{
    std::map<FigureKey, std::size_t> spanOf;
    std::vector<double> spanP;
    std::vector<double> spanDrift;
    std::vector<bool> spanCounted;  // by the difference of means, not bounds
    std::vector<bool> spanWeighted;  // a weighted total
    std::vector<std::size_t> member(comparison.figures.size(), 0);
    for (std::size_t at = 0; at < comparison.figures.size(); ++at) {
        const FigureComparison& figure = comparison.figures[at];
        if (!figure.p)
            continue;
        const double drift = pending[at] ? pending[at]->driftShare : 0.0;
        const auto [found, added] = spanOf.try_emplace(spanKeyOf(figure.key), spanP.size());
        const bool counted = figure.test == CompareTest::DifferenceOfMeans;
        if (added) {
            spanP.push_back(*figure.p);
            spanDrift.push_back(drift);
            spanCounted.push_back(counted);
            spanWeighted.push_back(pending[at] && pending[at]->weightedTotal);
        } else {
            spanP[found->second] = std::max(spanP[found->second], *figure.p);
            spanDrift[found->second] = std::min(spanDrift[found->second], drift);
            spanCounted[found->second] = spanCounted[found->second] && counted;
        }
        member[at] = found->second;
    }
    comparison.familySize = spanP.size();
    comparison.familyAlpha = rule.alpha;
    std::vector<double> levels;
    if (rule.separateSessions) {
        // Counted spans and bounds are two families, alpha split between them (the union of their
        // errors stays within alpha): a bound's own error is wide and its test rarely fires, so in
        // one family with the counted spans it would raise their common level's critical value as
        // if it were that many more independent tests. Bounds get a fifth of alpha.
        // The weighted totals come first, with their share of alpha (weighted_total.h); where
        // every one of them is called changed, their share passes on to the figures, which
        // then get all of alpha: a family whose first test was rightly rejected has no error to
        // spend on it.
        comparison.familyMethod = "common_drift";
        std::vector<double> weightedShares;
        std::vector<double> countedShares;
        std::vector<double> boundShares;
        for (std::size_t span = 0; span < spanP.size(); ++span)
            (spanWeighted[span] ? weightedShares : spanCounted[span] ? countedShares : boundShares)
                .push_back(spanDrift[span]);
        const double weightedAlpha = weightedShares.empty() ? 0.0 : rule.alpha * weightedTotalAlphaShare;
        const double weightedLevel = commonDriftLevel(weightedShares, weightedAlpha);
        bool everyWeightedChanged = !weightedShares.empty();
        for (std::size_t span = 0; span < spanP.size(); ++span)
            if (spanWeighted[span] && !(spanP[span] < weightedLevel))
                everyWeightedChanged = false;
        const double rest = everyWeightedChanged ? rule.alpha : rule.alpha - weightedAlpha;
        const double boundAlpha = countedShares.empty() ? rest : boundShares.empty() ? 0.0 : rest / 5.0;
        const double countedLevel = commonDriftLevel(countedShares, rest - boundAlpha);
        const double boundLevel = commonDriftLevel(boundShares, boundAlpha);
        for (std::size_t span = 0; span < spanP.size(); ++span)
            levels.push_back(spanWeighted[span] ? weightedLevel : spanCounted[span] ? countedLevel : boundLevel);
    } else {
        comparison.familyMethod = "holm";
        levels = holmLevels(spanP, rule.alpha);
    }
    for (std::size_t at = 0; at < comparison.figures.size(); ++at) {
        FigureComparison& figure = comparison.figures[at];
        if (!figure.p)
            continue;
        const double level = levels[member[at]];
        if (pending[at]) {
            judgePending(figure, *pending[at], level, rule);
            continue;
        }
        figure.judgedAlpha = level;
        if ((figure.verdict == Verdict::Faster || figure.verdict == Verdict::Slower) && !(*figure.p < level))
            figure.verdict = Verdict::Same;
    }
}

}  // namespace

bool isWeightedTotal(const FigureKey& key)
{
    return key.kind == nullptr && key.name == weightedTotalName && key.recordSize.empty();
}

bool reachesThreshold(double base, double fresh, double thresholdPercent, int decimals)
{
    if (fresh == base)
        return false;  // no change reaches a threshold, not even 0
    const double lastUnit = std::pow(10.0, -decimals);
    // Halves: each side's exact value is a multiple of half the last unit. Both terms are at most
    // the largest double, so the overflow of new - base is met by halving first.
    const double difference = std::fabs(fresh / 2 - base / 2);
    const double needed = thresholdPercent / 100.0 * std::fabs(base) / 2;
    return difference >= needed - lastUnit * 1e-6 / 2;
}

void addRun(CompareSide& side, const Report& run)
{
    ++side.runCount;
    side.buildsOf[run.program].insert(run.build);
    for (const Figure& figure : run.figures) {
        FigureKey key = figureKeyOf(run, figure);
        const auto [found, added] = side.indexOf.try_emplace(key, side.keys.size());
        if (added) {
            side.figures.push_back(FigureRuns{{}, {}, {}, 0, key.kind});
            side.keys.push_back(std::move(key));
        }
        FigureRuns& runs = side.figures[found->second];
        runs.values.push_back(figureValue(figure));
        runs.decimals = std::max(runs.decimals, decimalsOf(figure.printed));
        if (keepsSpans(runs.kind)) {
            runs.spans.push_back(spanTicksOf(run, *runs.kind));
            runs.works.push_back(rateWorkOf(run, *runs.kind));
        }
    }
}

bool keyedByBuild(const CompareSide& side, const std::string& program)
{
    const auto builds = side.buildsOf.find(program);
    return builds != side.buildsOf.end() && builds->second.size() > 1;
}

void addRun(HistorySession& session, const Report& run)
{
    session.programs.insert(run.program);
    session.builds.insert(run.program + " " + run.build);
    // A run counts once for a figure it holds twice.
    std::set<FigureKey> taken;
    for (const Figure& figure : run.figures) {
        FigureKey key = figureKeyOf(run, figure);
        key.build.clear();
        if (!key.fileMb.empty())
            session.fileSizes.insert(run.program + " " + key.fileMb);
        const FigureKind* kind = key.kind;
        if (!keepsSpans(kind) || !taken.insert(key).second)
            continue;
        session.spansOf[key].push_back(spanTicksOf(run, *kind));
    }
}

Comparison compareSides(const CompareSide& base, const CompareSide& fresh, const CompareRule& rule,
                        const std::vector<HistorySession>& history)
{
    SampleTable table;
    gather(table, base, [](FigureSamples& samples) -> auto& { return samples.base; });
    gather(table, fresh, [](FigureSamples& samples) -> auto& { return samples.fresh; });

    Comparison comparison;
    std::vector<const HistorySession*> used;
    if (rule.separateSessions && !history.empty()) {
        const HistoryChoice choice = chooseHistory(history, base, fresh);
        comparison.historyNotes = choice.notes;
        for (std::size_t at : choice.kept)
            used.push_back(&history[at]);
        // One session's mean has no spread to learn from: the drift stays assumed, and says so.
        if (used.size() == 1)
            comparison.historyNotes.push_back("history " + used.front()->origin.path +
                                              " is the only session used: a drift is learnt from two or more");
    }
    comparison.historySessions = used.size();
    std::vector<std::optional<PendingTest>> pending;
    for (const FigureSamples& samples : table.inOrder) {
        if (samples.fresh == nullptr) {
            comparison.onlyInBase.push_back(samples.key);
        } else if (samples.base == nullptr) {
            comparison.onlyInNew.push_back(samples.key);
        } else {
            SampleComparison compared = compareSamples(samples, rule, used);
            comparison.figures.push_back(compared.figure);
            pending.push_back(compared.pending);
        }
    }
    if (rule.separateSessions)
        addWeightedTotals(comparison, pending, table, rule, used);
    judgeFamily(comparison, pending, rule);
    return comparison;
}

const char* verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Faster:
        return "faster";
    case Verdict::Slower:
        return "slower";
    case Verdict::Same:
        return "same";
    case Verdict::TooFewRuns:
        return "too few runs";
    case Verdict::ZeroReading:
        return "below clock resolution";
    case Verdict::NotJudged:
        return "no verdict across sessions";
    }
    return "";
}

const char* driftSourceName(DriftSource source)
{
    switch (source) {
    case DriftSource::None:
        return "";
    case DriftSource::History:
        return "history";
    case DriftSource::Assumed:
        return "assumed";
    }
    return "";
}

const char* compareTestName(CompareTest test)
{
    switch (test) {
    case CompareTest::None:
        return "";
    case CompareTest::DifferenceOfMeans:
        return "difference_of_means";
    case CompareTest::Bounds:
        return "bounds";
    case CompareTest::ExactU:
        return "exact_u";
    case CompareTest::NormalU:
        return "normal_u";
    }
    return "";
}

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
#include <limits>
#include <map>
#include <set>

#include "results/analysis/distributions.h"
#include "results/analysis/exact_rank_test.h"
#include "results/analysis/family_error.h"
#include "results/analysis/session_drift.h"
#include "results/analysis/statistics.h"
#include "results/analysis/tick_recovery.h"
#include "results/report/figure_catalogue.h"

namespace {

int decimalsOf(const std::string& printed)
{
    const std::size_t point = printed.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(printed.size() - point - 1);
}

// Whether a figure of this kind is compared by its spans (recovered ticks) or shown with them
// (the bounds of a single pass): only then are its runs' spans kept.
bool keepsSpans(const FigureKind* kind)
{
    return kind != nullptr && (ticksRecoverable(*kind) || kind->group == FigureGroup::DiskPass);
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

// One side's tick counts, where every run's report fixes its span in whole ticks, and the work a
// rate divides by them (none for seconds, and none known where every run printed n/a).
struct SideTicks {
    std::vector<double> ticks;
    std::vector<double> works;
};

// No run lasts this many ticks (32 years); a document that says one did is compared by its
// printed values, whose test needs no sums of squares of them.
constexpr double mostTicks = 1e12;

// The spans and works kept of a figure whose ticks are recoverable; works may be empty (history).
std::optional<SideTicks> recoveredTicks(const RunColumn<SpanTicks>& spans, const RunColumn<double>& works)
{
    SideTicks side;
    for (std::size_t at = 0; at < spans.size(); ++at) {
        const std::optional<SpanTicks> span = spans[at];
        if (!span || !span->whole() || !(span->low <= mostTicks))
            return std::nullopt;
        side.ticks.push_back(span->low);
        if (at < works.size())
            if (const std::optional<double> work = works[at])
                side.works.push_back(*work);
    }
    return side;
}

// A rate's ticks compare as its rate only where both sides divide the same work (orvane's file
// size is in the key; veskar's floating-point test does 50 times less after a failed calibration),
// and some work at all: a rate of n/a in every run, or of 0, leaves the printed values to judge.
// A seconds figure divides nothing: its work is 0.
std::optional<double> commonWork(const FigureKind& kind, const SideTicks& base, const SideTicks& fresh)
{
    if (kind.seconds == nullptr)
        return 0.0;
    std::vector<double> works = base.works;
    works.insert(works.end(), fresh.works.begin(), fresh.works.end());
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
    return SideEstimate{inUnit.estimate, inUnit.ciLow, inUnit.ciHigh, ticks.ticksPerRun};
}

// A single orvane pass: the limits its printed hundredths leave, per side, for show; the verdict
// stays with the printed values.
void attachBounds(FigureComparison& result, const FigureSamples& samples, const FigureKind& kind)
{
    const auto boundOf = [&kind](const FigureRuns& runs) -> std::optional<SideEstimate> {
        std::vector<SpanTicks> spans;
        for (std::size_t at = 0; at < runs.spans.size(); ++at) {
            const std::optional<SpanTicks> span = runs.spans[at];
            if (!span)
                return std::nullopt;
            spans.push_back(*span);
        }
        return sideEstimateOf(boundOfTicks(spans), kind, 0.0);
    };
    result.baseEstimate = boundOf(*samples.base);
    result.newEstimate = boundOf(*samples.fresh);
    if (result.baseEstimate && result.newEstimate)
        result.estimator = Estimator::Bound;
    else
        result.baseEstimate = result.newEstimate = std::nullopt;
}

bool passesThreshold(double changePercent, double thresholdPercent)
{
    // The change of two means is no printed number, so only the rounding of the ratio is forgiven.
    return std::fabs(changePercent) >= thresholdPercent * (1.0 - 1e-12);
}

// A difference of mean tick counts waiting for the level the family gives it.
struct TickTest {
    double difference = 0.0;  // new less base, ticks
    double standardError = 0.0;
    double degreesOfFreedom = 0.0;
    double baseMean = 0.0;
    bool rate = false;
};

// A rate is work over the span, so with the same work its change is the span's turned round.
double changeAt(const TickTest& test, double differenceTicks)
{
    const double newSpan = test.baseMean + differenceTicks;
    if (!test.rate)
        return differenceTicks / test.baseMean * 100.0;
    return newSpan > 0.0 ? (test.baseMean / newSpan - 1.0) * 100.0 : std::numeric_limits<double>::infinity();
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

double sampleVariance(const std::vector<double>& ticks)
{
    double mean = 0.0;
    for (double value : ticks)
        mean += value;
    mean /= static_cast<double>(ticks.size());
    double squares = 0.0;
    for (double value : ticks)
        squares += (value - mean) * (value - mean);
    return ticks.size() > 1 ? squares / static_cast<double>(ticks.size() - 1) : 0.0;
}

// The difference of the mean tick counts, new less base: each side's standard error kept above
// what quantisation alone gives, and where the sides are separate sessions, the spread of a
// session's mean about the machine's, once per side: learnt from earlier sessions where they hold
// the figure, else taken as the larger side's run-to-run spread (sessions a minute apart were
// measured to differ as much as single runs do: docs/measurement.md).
std::optional<TickTest> compareTicks(FigureComparison& result, const SideTicks& base, const SideTicks& fresh,
                                     const FigureKind& kind, double work, const CompareRule& rule,
                                     const std::optional<SessionSpread>& history)
{
    // Each side's estimate as run shows it; the test of the difference below needs no batches
    // where the sides were interleaved, as a drift then moves both alike.
    const Estimate baseTicks = meanOfTicksOverSession(base.ticks);
    const Estimate newTicks = meanOfTicksOverSession(fresh.ticks);
    result.estimator = Estimator::MeanTicks;
    result.baseEstimate = sideEstimateOf(baseTicks, kind, work);
    result.newEstimate = sideEstimateOf(newTicks, kind, work);
    TickTest test;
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
    const auto sidePart = [](const std::vector<double>& ticks) {
        const double error = quantisedStandardError(ticks);
        return VariancePart{error * error, static_cast<double>(ticks.size() - 1)};
    };
    std::vector<VariancePart> parts = {sidePart(base.ticks), sidePart(fresh.ticks)};
    if (rule.separateSessions) {
        if (history) {
            result.drift = DriftSource::History;
            parts.push_back({2.0 * history->variance, history->degreesOfFreedom});
        } else {
            result.drift = DriftSource::RunSpread;
            const bool baseWider = sampleVariance(base.ticks) >= sampleVariance(fresh.ticks);
            const std::vector<double>& wider = baseWider ? base.ticks : fresh.ticks;
            parts.push_back({2.0 * sampleVariance(wider), static_cast<double>(wider.size() - 1)});
        }
    }
    double variance = 0.0;
    for (const VariancePart& part : parts)
        variance += part.variance;
    test.standardError = std::sqrt(variance);
    test.degreesOfFreedom = combinedDegreesOfFreedom(parts);
    result.test = CompareTest::DifferenceOfMeans;
    result.p = test.standardError > 0.0 ? studentTwoSidedTail(test.difference / test.standardError, test.degreesOfFreedom)
                                        : (test.difference == 0.0 ? 1.0 : 0.0);
    return test;
}

// The verdict of a difference of means at the level the family gave it: its interval taken at
// 1 - level, so that it excludes no change exactly when p is below that level.
void judgeTicks(FigureComparison& result, const TickTest& test, double level, const CompareRule& rule)
{
    result.judgedAlpha = level;
    const double half = level > 0.0 ? studentQuantile(1.0 - level / 2.0, test.degreesOfFreedom) * test.standardError
                                    : std::numeric_limits<double>::infinity();
    const double low = test.difference - half;
    const double high = test.difference + half;
    // For a rate the longer span is the lower rate: the ends swap.
    result.changeLowPercent = test.rate ? changeAt(test, high) : changeAt(test, low);
    result.changeHighPercent = test.rate ? changeAt(test, low) : changeAt(test, high);
    // The least change either way whose interval would have excluded none, or the threshold.
    const double reach = std::max(std::fabs(changeAt(test, half)), std::fabs(changeAt(test, -half)));
    result.detectablePercent = std::max(reach, rule.thresholdPercent);
    const bool excludesNoChange = low > 0.0 || high < 0.0;
    if (!(excludesNoChange && passesThreshold(*result.changePercent, rule.thresholdPercent))) {
        result.verdict = Verdict::Same;
        return;
    }
    // A longer span is slower, whether the figure is its seconds or a rate over it.
    result.verdict = test.difference > 0.0 ? Verdict::Slower : Verdict::Faster;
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

std::vector<SpanTicks> spansOf(const std::vector<double>& ticks)
{
    std::vector<SpanTicks> spans;
    for (double value : ticks)
        spans.push_back(SpanTicks{value, value});
    return spans;
}

bool equalReadings(const std::vector<double>& ticks)
{
    return allReadingsEqual(spansOf(ticks));
}

// The spread between sessions of this figure, learnt from the history's sessions.
std::optional<SessionSpread> historySpread(const FigureSamples& samples,
                                           const std::vector<HistorySession>& history)
{
    FigureKey key = samples.key;
    key.build.clear();
    std::vector<std::vector<double>> sessions;
    for (const HistorySession& session : history) {
        const auto spans = session.spansOf.find(key);
        if (spans == session.spansOf.end())
            continue;
        if (const std::optional<SideTicks> ticks = recoveredTicks(spans->second, {}))
            sessions.push_back(ticks->ticks);
    }
    return sessionSpreadOf(sessions);
}

struct SampleComparison {
    FigureComparison figure;
    std::optional<TickTest> ticks;  // where the difference of means awaits its level
};

SampleComparison compareSamples(const FigureSamples& samples, const CompareRule& rule,
                                const std::vector<HistorySession>& history)
{
    FigureComparison result;
    result.key = samples.key;
    result.baseRuns = samples.base->values.size();
    result.newRuns = samples.fresh->values.size();
    result.baseMedian = medianOfValues(samples.base->values);
    result.newMedian = medianOfValues(samples.fresh->values);
    result.decimals = samples.decimals;

    const FigureKind* kind = samples.base->kind;
    if (kind != nullptr && ticksRecoverable(*kind)) {
        const std::optional<SideTicks> base = recoveredTicks(samples.base->spans, samples.base->works);
        const std::optional<SideTicks> fresh =
            base ? recoveredTicks(samples.fresh->spans, samples.fresh->works) : std::nullopt;
        const std::optional<double> work = fresh ? commonWork(*kind, *base, *fresh) : std::nullopt;
        // The phase check, as run makes it: a side whose runs all read one tick is a bound, a
        // tick either way (a span that starts at one phase every time reads so too), and the
        // figure is judged by its printed values, as every bound is.
        if (work && (equalReadings(base->ticks) || equalReadings(fresh->ticks))) {
            result.estimator = Estimator::Bound;
            result.baseEstimate = sideEstimateOf(estimateTicks(spansOf(base->ticks)), *kind, *work);
            result.newEstimate = sideEstimateOf(estimateTicks(spansOf(fresh->ticks)), *kind, *work);
            compareValues(result, samples, rule);
            return {result, std::nullopt};
        }
        if (work) {
            const std::optional<SessionSpread> spread =
                rule.separateSessions ? historySpread(samples, history) : std::nullopt;
            std::optional<TickTest> test = compareTicks(result, *base, *fresh, *kind, *work, rule, spread);
            return {result, test};
        }
    }
    if (kind != nullptr && kind->group == FigureGroup::DiskPass)
        attachBounds(result, samples, *kind);
    compareValues(result, samples, rule);
    return {result, std::nullopt};
}

// The span a figure measures: a rate and its seconds are one, so they are one test of the family.
FigureKey spanKeyOf(const FigureKey& key)
{
    const FigureKind* seconds = key.kind != nullptr ? spanSecondsOf(*key.kind) : nullptr;
    if (seconds == nullptr)
        return key;
    return FigureKey{key.program, key.build, key.fileMb, seconds->name, key.recordSize, seconds->unit, seconds};
}

// Holm's levels over the spans judged: a span's p is the largest of its figures', so each of them
// is a valid test of the span's no change and the family's error stays within alpha. A U test's
// verdict, made at alpha, stands only where its p is also below its span's level.
void judgeFamily(Comparison& comparison, const std::vector<std::optional<TickTest>>& ticks, const CompareRule& rule)
{
    std::map<FigureKey, std::size_t> spanOf;
    std::vector<double> spanP;
    std::vector<std::size_t> member(comparison.figures.size(), 0);
    for (std::size_t at = 0; at < comparison.figures.size(); ++at) {
        const FigureComparison& figure = comparison.figures[at];
        if (!figure.p)
            continue;
        const auto [found, added] = spanOf.try_emplace(spanKeyOf(figure.key), spanP.size());
        if (added)
            spanP.push_back(*figure.p);
        else
            spanP[found->second] = std::max(spanP[found->second], *figure.p);
        member[at] = found->second;
    }
    comparison.familySize = spanP.size();
    const std::vector<double> levels = holmLevels(spanP, rule.alpha);
    for (std::size_t at = 0; at < comparison.figures.size(); ++at) {
        FigureComparison& figure = comparison.figures[at];
        if (!figure.p)
            continue;
        const double level = levels[member[at]];
        if (ticks[at]) {
            judgeTicks(figure, *ticks[at], level, rule);
            continue;
        }
        figure.judgedAlpha = level;
        if ((figure.verdict == Verdict::Faster || figure.verdict == Verdict::Slower) && !(*figure.p < level))
            figure.verdict = Verdict::Same;
    }
}

}  // namespace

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
        if (keepsSpans(runs.kind))
            runs.spans.push_back(spanTicksOf(run, *runs.kind));
        if (runs.kind != nullptr && ticksRecoverable(*runs.kind))
            runs.works.push_back(rateWorkOf(run, *runs.kind));
    }
}

bool keyedByBuild(const CompareSide& side, const std::string& program)
{
    const auto builds = side.buildsOf.find(program);
    return builds != side.buildsOf.end() && builds->second.size() > 1;
}

void addRun(HistorySession& session, const Report& run)
{
    // A run counts once for a figure it holds twice.
    std::set<FigureKey> taken;
    for (const Figure& figure : run.figures) {
        FigureKey key = figureKeyOf(run, figure);
        key.build.clear();
        const FigureKind* kind = key.kind;
        if (kind == nullptr || !ticksRecoverable(*kind) || !taken.insert(key).second)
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
    std::vector<std::optional<TickTest>> ticks;
    for (const FigureSamples& samples : table.inOrder) {
        if (samples.fresh == nullptr) {
            comparison.onlyInBase.push_back(samples.key);
        } else if (samples.base == nullptr) {
            comparison.onlyInNew.push_back(samples.key);
        } else {
            SampleComparison compared = compareSamples(samples, rule, history);
            comparison.figures.push_back(compared.figure);
            ticks.push_back(compared.ticks);
        }
    }
    judgeFamily(comparison, ticks, rule);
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
    case DriftSource::RunSpread:
        return "run_spread";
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
    case CompareTest::ExactU:
        return "exact_u";
    case CompareTest::NormalU:
        return "normal_u";
    }
    return "";
}

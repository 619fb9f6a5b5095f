// The estimators' 95 % intervals against spans of known length, simulated as a millisecond clock
// reads them: a span of true length d ticks starts at a random phase, so it reads floor(d) + 1
// ticks with probability frac(d) and floor(d) otherwise, and d itself varies from run to run by
// the jitter of a machine (even, skewed, or with the odd slow run). Every row is 2000 trials
// from a fixed seed, so the test gives the same counts on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "results/analysis/estimators.h"
#include "results/run/precision.h"

namespace {

constexpr int trials = 2000;

enum class Jitter {
    None,       // the same length in every run
    Normal,     // d = length + spread Z
    LogNormal,  // d = length exp(spread Z): median length, skewed to the slow side
    SlowRuns,   // d = length + spread Z, and one run in ten takes half the length longer
};

struct Span {
    double length = 0;  // ticks
    Jitter jitter = Jitter::None;
    double spread = 0;  // ticks, or the log-normal's sigma
};

double normalCdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

constexpr double slowShare = 0.1;
constexpr double slowExtra = 0.5;  // of the length

double drawLength(const Span& span, std::mt19937_64& random)
{
    std::normal_distribution<double> z;
    switch (span.jitter) {
    case Jitter::None:
        return span.length;
    case Jitter::Normal:
        return std::max(0.0, span.length + span.spread * z(random));
    case Jitter::LogNormal:
        return span.length * std::exp(span.spread * z(random));
    case Jitter::SlowRuns: {
        const double base = std::max(0.0, span.length + span.spread * z(random));
        return std::uniform_real_distribution<double>()(random) < slowShare ? base + slowExtra * span.length : base;
    }
    }
    return span.length;
}

double trueMean(const Span& span)
{
    if (span.jitter == Jitter::LogNormal)
        return span.length * std::exp(span.spread * span.spread / 2);
    if (span.jitter == Jitter::SlowRuns)
        return span.length * (1 + slowShare * slowExtra);
    return span.length;
}

double trueMedian(const Span& span)
{
    if (span.jitter != Jitter::SlowRuns)
        return span.length;
    // The mixture's distribution function is 1/2 there, found by bisection.
    auto cdf = [&span](double x) {
        return (1 - slowShare) * normalCdf((x - span.length) / span.spread) +
               slowShare * normalCdf((x - span.length * (1 + slowExtra)) / span.spread);
    };
    double low = span.length - 10 * span.spread;
    double high = span.length * (1 + slowExtra) + 10 * span.spread;
    for (int step = 0; step < 200; ++step) {
        const double middle = (low + high) / 2;
        if (cdf(middle) < 0.5)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2;
}

// One run's reading of a span: the clock's phase decides between the two tick counts around d.
double reading(double length, std::mt19937_64& random)
{
    return std::floor(length + std::uniform_real_distribution<double>()(random));
}

struct CoverageRow {
    const char* row;
    Span span;
    int runs;
    Estimator estimator;
    double atLeast = 0.93;  // share of trials whose interval holds the truth
    double atMost = 0.97;
};

// Shares of trials whose interval held the truth, and the estimators the readings called for.
struct Coverage {
    double covered = 0;
    double chosen = 0;  // share of trials in which estimatorFor chose the row's estimator
};

Coverage coverageOf(const CoverageRow& row, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    const double truth = row.estimator == Estimator::Median ? trueMedian(row.span) : trueMean(row.span);
    int covered = 0;
    int chosen = 0;
    std::vector<double> ticks(static_cast<std::size_t>(row.runs));
    std::vector<SpanTicks> spans(ticks.size());
    for (int trial = 0; trial < trials; ++trial) {
        for (std::size_t run = 0; run < ticks.size(); ++run) {
            ticks[run] = reading(drawLength(row.span, random), random);
            spans[run] = SpanTicks{ticks[run], ticks[run]};
        }
        const Estimate estimate = row.estimator == Estimator::Median ? medianOfTicks(ticks) : meanOfTicks(ticks);
        covered += estimate.ciLow <= truth && truth <= estimate.ciHigh;
        chosen += estimatorFor(spans) == row.estimator;
    }
    return {static_cast<double>(covered) / trials, static_cast<double>(chosen) / trials};
}

template <std::size_t count>
void expectCoverage(const CoverageRow (&rows)[count])
{
    for (std::size_t at = 0; at < count; ++at) {
        const CoverageRow& row = rows[at];
        const Coverage coverage = coverageOf(row, 20261224 + at);
        std::printf("  %-52s covered %5.1f %%  %s chosen in %5.1f %%\n", row.row, 100 * coverage.covered,
                    std::string(estimatorName(row.estimator)).c_str(), 100 * coverage.chosen);
        EXPECT_GE(coverage.covered, row.atLeast) << row.row;
        EXPECT_LE(coverage.covered, row.atMost) << row.row;
        EXPECT_GE(coverage.chosen, 0.9) << row.row << ": the readings should call for this estimator";
    }
}

TEST(EstimatorCoverage, MeanOfFewTicksCoversTheMeanSpan)
{
    const CoverageRow rows[] = {
        {"0.3 ticks, jitter 0.15, 60 runs", {0.3, Jitter::Normal, 0.15}, 60, Estimator::MeanTicks},
        {"0.925 ticks, jitter 0.2, 40 runs", {0.925, Jitter::Normal, 0.2}, 40, Estimator::MeanTicks},
        {"1.5 ticks, jitter 0.2, 20 runs", {1.5, Jitter::Normal, 0.2}, 20, Estimator::MeanTicks},
        {"2.7 ticks, jitter 0.3, 50 runs", {2.7, Jitter::Normal, 0.3}, 50, Estimator::MeanTicks},
        {"3.32 ticks, jitter 0.3, 120 runs", {3.32, Jitter::Normal, 0.3}, 120, Estimator::MeanTicks},
        {"10.7 ticks, jitter 1, 120 runs", {10.7, Jitter::Normal, 1.0}, 120, Estimator::MeanTicks},
        {"40.2 ticks, jitter 0.5, 20 runs", {40.2, Jitter::Normal, 0.5}, 20, Estimator::MeanTicks},
        {"3 ticks log-normal 0.2, 20 runs", {3.0, Jitter::LogNormal, 0.2}, 20, Estimator::MeanTicks},
        {"5.5 ticks log-normal 0.4, 60 runs", {5.5, Jitter::LogNormal, 0.4}, 60, Estimator::MeanTicks},
        {"2.2 ticks, one run in ten slow, 100 runs", {2.2, Jitter::SlowRuns, 0.2}, 100, Estimator::MeanTicks},
        {"7.4 ticks, one run in ten slow, 200 runs", {7.4, Jitter::SlowRuns, 0.5}, 200, Estimator::MeanTicks},
    };
    expectCoverage(rows);
}

// Long spans are means too, as run, plot and compare show them: one estimand whatever the length.
TEST(EstimatorCoverage, MeanOfManyTicksCoversTheMeanSpan)
{
    const CoverageRow rows[] = {
        {"55.3 ticks, jitter 2, 20 runs", {55.3, Jitter::Normal, 2.0}, 20, Estimator::MeanTicks},
        {"82.5 ticks, jitter 4, 50 runs", {82.5, Jitter::Normal, 4.0}, 50, Estimator::MeanTicks},
        {"120.7 ticks, jitter 3, 200 runs", {120.7, Jitter::Normal, 3.0}, 200, Estimator::MeanTicks},
        {"1000.5 ticks, jitter 30, 31 runs", {1000.5, Jitter::Normal, 30.0}, 31, Estimator::MeanTicks},
        {"80 ticks log-normal 0.1, 30 runs", {80.0, Jitter::LogNormal, 0.1}, 30, Estimator::MeanTicks},
        {"266 ticks log-normal 0.3, 100 runs", {266.0, Jitter::LogNormal, 0.3}, 100, Estimator::MeanTicks},
        {"60.4 ticks, one run in ten slow, 100 runs", {60.4, Jitter::SlowRuns, 2.0}, 100, Estimator::MeanTicks},
    };
    expectCoverage(rows);
}

// The median of dequantised readings, which benchlog no longer reports but the yardsticks still
// compare with, against the median span.
TEST(EstimatorCoverage, MedianOfManyTicksCoversTheMedianSpan)
{
    const CoverageRow rows[] = {
        {"55.3 ticks, jitter 2, 20 runs", {55.3, Jitter::Normal, 2.0}, 20, Estimator::Median},
        {"120.7 ticks, jitter 3, 200 runs", {120.7, Jitter::Normal, 3.0}, 200, Estimator::Median},
        {"60.4 ticks, one run in ten slow, 100 runs", {60.4, Jitter::SlowRuns, 2.0}, 100, Estimator::Median},
    };
    for (std::size_t at = 0; at < std::size(rows); ++at) {
        const Coverage coverage = coverageOf(rows[at], 20261224 + at);
        std::printf("  %-52s covered %5.1f %%  median\n", rows[at].row, 100 * coverage.covered);
        EXPECT_GE(coverage.covered, rows[at].atLeast) << rows[at].row;
        EXPECT_LE(coverage.covered, rows[at].atMost) << rows[at].row;
    }
}

// A machine that drifts over the session: each run's span is the length times the machine's
// state, which moves slowly (an autoregressive state with correlation rho from run to run), or
// steps once (a neighbour that starts halfway), or climbs steadily. The truth is the mean length
// over the session's states; the runs' own spread sees only the short-term part of it, the
// batches see the rest.
TEST(EstimatorCoverage, IntervalsHoldAMachineThatDriftsOverTheSession)
{
    enum class Drift { Autoregressive, Step, Climb };
    struct DriftRow {
        const char* row;
        double length;  // ticks
        Drift drift;
        double size;    // the state's spread (autoregressive), the step or the climb, a share
        double rho;
        int runs;
        double atLeast;   // for the estimate over the session
        double plainAtMost;  // what the mean without batches held at most: where it fails
    };
    const DriftRow rows[] = {
        {"10.7 ticks, state 5 %, rho 0.5, 40 runs", 10.7, Drift::Autoregressive, 0.05, 0.5, 40, 0.93, 0.93},
        {"10.7 ticks, state 5 %, rho 0.8, 100 runs", 10.7, Drift::Autoregressive, 0.05, 0.8, 100, 0.93, 0.85},
        {"10.7 ticks, state 5 %, rho 0.9, 200 runs", 10.7, Drift::Autoregressive, 0.05, 0.9, 200, 0.93, 0.85},
        {"40.2 ticks, state 3 %, rho 0.8, 100 runs", 40.2, Drift::Autoregressive, 0.03, 0.8, 100, 0.93, 0.80},
        {"10.7 ticks, a step of 10 % halfway, 60 runs", 10.7, Drift::Step, 0.10, 0, 60, 0.93, 1.0},
        {"40.2 ticks, climbing 10 %, 100 runs", 40.2, Drift::Climb, 0.10, 0, 100, 0.93, 1.0},
        {"3.3 ticks, no drift, 100 runs (the price)", 3.3, Drift::Autoregressive, 0.0, 0, 100, 0.93, 1.0},
        {"40.2 ticks, jitter only, 20 runs (the price)", 40.2, Drift::Autoregressive, 0.0, 0, 20, 0.93, 1.0},
    };
    constexpr int driftTrials = 1000;
    std::uint64_t seed = 4100;
    for (const DriftRow& row : rows) {
        std::mt19937_64 random(++seed);
        std::normal_distribution<double> z;
        int covered = 0;
        int plainCovered = 0;
        std::vector<double> ticks(static_cast<std::size_t>(row.runs));
        for (int trial = 0; trial < driftTrials; ++trial) {
            double state = row.drift == Drift::Autoregressive ? row.size * z(random) : 0.0;
            double truth = 0.0;
            for (int run = 0; run < row.runs; ++run) {
                const double share = static_cast<double>(run) / row.runs;
                if (row.drift == Drift::Autoregressive)
                    state = row.rho * state + std::sqrt(1 - row.rho * row.rho) * row.size * z(random);
                else
                    state = row.drift == Drift::Step ? (share >= 0.5 ? row.size : 0.0) : row.size * share;
                const double length = row.length * (1 + state);
                truth += length / row.runs;
                ticks[static_cast<std::size_t>(run)] = reading(std::max(0.0, length + 0.3 * z(random)), random);
            }
            // The truth of the machine is its mean over the states it could be in: the long-run
            // length for the autoregressive state, this session's for the step and the climb.
            const double target = row.drift == Drift::Autoregressive ? row.length : truth;
            const Estimate session = meanOfTicksOverSession(ticks);
            covered += session.ciLow <= target && target <= session.ciHigh;
            const Estimate plain = meanOfTicks(ticks);
            plainCovered += plain.ciLow <= target && target <= plain.ciHigh;
        }
        std::printf("  %-48s covered %5.1f %% over the session (the runs' spread alone: %5.1f %%)\n", row.row,
                    100.0 * covered / driftTrials, 100.0 * plainCovered / driftTrials);
        EXPECT_GE(covered, row.atLeast * driftTrials) << row.row;
        EXPECT_LE(plainCovered, row.plainAtMost * driftTrials) << row.row;
    }
}

// --precision on spans with a tail, run by the product's stopping rule itself: judged from 20
// runs on, then each twentieth more, claiming the target from 228 runs on where the interval is
// within it and the tail check passes, or stopping at the cap (here 3000 runs). The bimodal machine has one run in ten three
// times as long; the Pareto ones add to 2 % of runs a Pareto share of the length (at least as
// long again) of tail index 3 (finite variance, infinite fourth moment) or 1.5 (infinite
// variance, where no interval of a mean can be trusted: it must not claim the target).
TEST(EstimatorCoverage, PrecisionOnTailsHoldsWhereItClaimsTheTarget)
{
    enum class Tail { Bimodal, Pareto };
    struct TailRow {
        const char* row;
        double length;
        Tail tail;
        double index;     // Pareto's
        double target;    // percent
        double share;     // of runs in the Pareto tail
        double atLeast;   // coverage where reached
        double claimsAtMost = 1.0;  // share of trials that claim the target
    };
    const TailRow rows[] = {
        {"10 ticks, one run in ten 3 x, --precision 5", 10, Tail::Bimodal, 0, 5, 0, 0.93},
        {"4 ticks, one run in ten 3 x, --precision 5", 4, Tail::Bimodal, 0, 5, 0, 0.93},
        // A tail in 2 % of runs is seen in none of 40 runs as often as not, and no check on the
        // readings can find it there: the least rounds of a claim are what holds this row.
        {"10 ticks, Pareto 3 in 2 % of runs, --precision 5", 10, Tail::Pareto, 3.0, 5, 0.02, 0.93},
        {"10 ticks, Pareto 3 in 10 % of runs, --precision 5", 10, Tail::Pareto, 3.0, 5, 0.10, 0.93},
        // Infinite variance: no interval of a mean holds, so the less often the rule claims the
        // target here the better (it claimed in 44 % of trials before the least rounds).
        {"10 ticks, Pareto 1.5 in 2 % of runs, --precision 5", 10, Tail::Pareto, 1.5, 5, 0.02, 0.0, 0.1},
    };
    constexpr int tailTrials = 300;
    constexpr int mostRuns = 3000;
    std::uint64_t seed = 5100;
    for (const TailRow& row : rows) {
        std::mt19937_64 random(++seed);
        std::normal_distribution<double> z;
        std::uniform_real_distribution<double> share;
        const double truth = row.tail == Tail::Bimodal
                                 ? row.length * (1 + 0.1 * 2)
                                 : row.length * (1 + row.share * row.index / (row.index - 1));
        int reached = 0;
        int reachedCovered = 0;
        int plainReached = 0;
        int plainCovered = 0;
        std::vector<std::size_t> reachedAt;
        for (int trial = 0; trial < tailTrials; ++trial) {
            std::vector<double> ticks;
            bool plainDone = false;
            bool covers = false;
            // The product's own rule, one run a round, with no time limit but the cap of runs.
            PrecisionStop rule = precisionStopFor(PrecisionTarget{row.target, INFINITY, mostRuns});
            const auto look = [&] {
                const Estimate estimate = meanOfTicksOverSession(ticks);
                const double half = (estimate.ciHigh - estimate.ciLow) / 2 / estimate.estimate * 100;
                covers = estimate.ciLow <= truth && truth <= estimate.ciHigh;
                // What the rule did before the tail check: the first time the interval was narrow.
                if (!plainDone && ticks.size() >= precisionMinimumRounds && half <= row.target) {
                    plainDone = true;
                    ++plainReached;
                    plainCovered += covers;
                }
                return PrecisionJudgement{half, half <= row.target && !estimate.heavyTail, false, estimate.farOut};
            };
            for (StopAnswer answer; !answer.stop;) {
                double length = std::max(0.0, row.length + 0.05 * row.length * z(random));
                if (row.tail == Tail::Bimodal && share(random) < 0.1)
                    length *= 3;
                if (row.tail == Tail::Pareto && share(random) < row.share)
                    length += row.length * std::pow(1 - share(random), -1 / row.index);
                ticks.push_back(reading(length, random));
                answer = afterRound(rule, static_cast<int>(ticks.size()), 0.0, look);
                if (answer.reached) {
                    ++reached;
                    reachedCovered += covers;
                    reachedAt.push_back(ticks.size());
                }
            }
        }
        std::sort(reachedAt.begin(), reachedAt.end());
        const double coverage = reached > 0 ? static_cast<double>(reachedCovered) / reached : 1.0;
        std::printf("  %-50s reached in %5.1f %% (median %zu runs), covered %5.1f %% of those; without the tail "
                    "check %5.1f %%\n",
                    row.row, 100.0 * reached / tailTrials, reachedAt.empty() ? 0 : reachedAt[reachedAt.size() / 2],
                    100 * coverage, plainReached > 0 ? 100.0 * plainCovered / plainReached : 100.0);
        EXPECT_GE(coverage, row.atLeast) << row.row;
        EXPECT_LE(reached, row.claimsAtMost * tailTrials) << row.row;
    }
}

// The phase check: a span that starts at one phase in every run (after a tick some earlier wait
// ended on) reads the same tick in nearly every run, though its length is no whole number of
// ticks, and the mean of such readings misses by up to a tick. Runs that all read the same tick
// are read as a bound, n - 1 to n + 1: how often that catches a fixed phase, how often it takes a
// random phase for one (harmless: the bound holds), and how often what is reported holds the mean.
TEST(EstimatorCoverage, ThePhaseCheckCatchesSpansFromOnePhase)
{
    struct PhaseRow {
        const char* row;
        double length;
        double jitter;
        bool fixedPhase;  // every run starts just after a tick; else at a random phase
        int runs;
        double caughtAtLeast;
        double caughtAtMost;
    };
    const PhaseRow rows[] = {
        {"33.33 ticks from one phase, jitter 0.05, 20 runs", 33.33, 0.05, true, 20, 0.99, 1.0},
        {"2.52 ticks from one phase, jitter 0.05, 60 runs", 2.52, 0.05, true, 60, 0.99, 1.0},
        {"1.75 ticks from one phase, jitter 0.2, 20 runs", 1.75, 0.2, true, 20, 0.0, 1.0},
        {"3.5 ticks, random phase, 20 runs", 3.5, 0.0, false, 20, 0.0, 0.01},
        {"3.05 ticks, random phase, 20 runs", 3.05, 0.0, false, 20, 0.2, 0.5},
        {"10.7 ticks, random phase, jitter 1, 20 runs", 10.7, 1.0, false, 20, 0.0, 0.01},
    };
    std::uint64_t seed = 6100;
    for (const PhaseRow& row : rows) {
        std::mt19937_64 random(++seed);
        std::normal_distribution<double> z;
        int caught = 0;
        int covered = 0;
        std::vector<SpanTicks> spans(static_cast<std::size_t>(row.runs));
        for (int trial = 0; trial < trials; ++trial) {
            for (SpanTicks& span : spans) {
                const double length = std::max(0.0, row.length + row.jitter * z(random));
                const double ticks =
                    row.fixedPhase ? std::floor(1e-3 + length) : reading(length, random);
                span = SpanTicks{ticks, ticks};
            }
            const Estimate estimate = estimateTicks(spans);
            caught += estimate.equalReadings;
            covered += estimate.ciLow <= row.length && row.length <= estimate.ciHigh;
        }
        std::printf("  %-52s read as a bound in %5.1f %%, what is reported holds the mean in %5.1f %%\n", row.row,
                    100.0 * caught / trials, 100.0 * covered / trials);
        EXPECT_GE(caught, row.caughtAtLeast * trials) << row.row;
        EXPECT_LE(caught, row.caughtAtMost * trials) << row.row;
    }
}

// Two and three runs, as `run --repeat 2` and 3 give: the floor under the variance is itself
// read against Student's quantile of so few runs, not the normal one, which with two runs
// covered some 87 % where the readings happened to agree.
TEST(EstimatorCoverage, TwoAndThreeRunsHoldTheMeanSpan)
{
    const CoverageRow rows[] = {
        {"0.4 ticks, jitter 0.05, 2 runs", {0.4, Jitter::Normal, 0.05}, 2, Estimator::MeanTicks, 0.93, 1.0},
        {"1.5 ticks, jitter 0.2, 2 runs", {1.5, Jitter::Normal, 0.2}, 2, Estimator::MeanTicks, 0.93, 1.0},
        {"3.3 ticks, jitter 0.3, 2 runs", {3.3, Jitter::Normal, 0.3}, 2, Estimator::MeanTicks, 0.93, 1.0},
        {"10.7 ticks, jitter 1, 2 runs", {10.7, Jitter::Normal, 1.0}, 2, Estimator::MeanTicks, 0.93, 1.0},
        {"0.4 ticks, jitter 0.05, 3 runs", {0.4, Jitter::Normal, 0.05}, 3, Estimator::MeanTicks, 0.93, 1.0},
        {"1.5 ticks, jitter 0.2, 3 runs", {1.5, Jitter::Normal, 0.2}, 3, Estimator::MeanTicks, 0.93, 1.0},
        {"3.3 ticks, jitter 0.3, 3 runs", {3.3, Jitter::Normal, 0.3}, 3, Estimator::MeanTicks, 0.93, 1.0},
        {"10.7 ticks, jitter 1, 3 runs", {10.7, Jitter::Normal, 1.0}, 3, Estimator::MeanTicks, 0.93, 1.0},
        {"4.05 ticks, no jitter, 2 runs", {4.05, Jitter::None, 0}, 2, Estimator::MeanTicks, 0.93, 1.0},
        {"4.05 ticks, no jitter, 3 runs", {4.05, Jitter::None, 0}, 3, Estimator::MeanTicks, 0.93, 1.0},
    };
    expectCoverage(rows);
}

// Without jitter, or with far less than a tick, the readings take two values only, as a coin
// with probability frac(d) does, and no interval from them can hold 95 % exactly at every d:
// where they cannot, these hold more often, never less.
TEST(EstimatorCoverage, SpansWithoutJitterAreCoveredAtLeastAsOften)
{
    const CoverageRow rows[] = {
        {"0.3 ticks, jitter 0.05, 20 runs", {0.3, Jitter::Normal, 0.05}, 20, Estimator::MeanTicks, 0.93, 1.0},
        {"0.3 ticks, jitter 0.15, 20 runs", {0.3, Jitter::Normal, 0.15}, 20, Estimator::MeanTicks, 0.93, 1.0},
        {"0.925 ticks, jitter 0.1, 40 runs", {0.925, Jitter::Normal, 0.1}, 40, Estimator::MeanTicks, 0.93, 1.0},
        {"3.05 ticks, no jitter, 20 runs", {3.05, Jitter::None, 0}, 20, Estimator::MeanTicks, 0.93, 1.0},
        {"0.02 ticks, no jitter, 20 runs", {0.02, Jitter::None, 0}, 20, Estimator::MeanTicks, 0.93, 1.0},
        {"2.5 ticks, no jitter, 20 runs", {2.5, Jitter::None, 0}, 20, Estimator::MeanTicks, 0.93, 1.0},
        {"0.85 ticks, no jitter, 200 runs", {0.85, Jitter::None, 0}, 200, Estimator::MeanTicks, 0.93, 1.0},
        {"5.0 ticks, no jitter, 20 runs", {5.0, Jitter::None, 0}, 20, Estimator::MeanTicks, 0.93, 1.0},
        {"300.2 ticks, no jitter, 40 runs", {300.2, Jitter::None, 0}, 40, Estimator::MeanTicks, 0.93, 1.0},
    };
    expectCoverage(rows);
}

// An orvane pass printed in hundredths: the runs' limits hold the mean span at least 95 % of the
// time (a bound is wider than an interval by design).
TEST(EstimatorCoverage, BoundsOfPassesPrintedInHundredthsHoldTheMeanSpan)
{
    struct BoundRow {
        const char* row;
        Span span;
        int runs;
    };
    const BoundRow rows[] = {
        {"1.3 ticks, 20 runs", {1.3, Jitter::Normal, 0.2}, 20},
        {"4.9 ticks, 120 runs", {4.9, Jitter::Normal, 0.5}, 120},
        {"12.6 ticks, 40 runs", {12.6, Jitter::LogNormal, 0.2}, 40},
    };
    std::uint64_t seed = 7;
    for (const BoundRow& row : rows) {
        std::mt19937_64 random(seed++);
        int covered = 0;
        std::vector<SpanTicks> spans(static_cast<std::size_t>(row.runs));
        for (int trial = 0; trial < trials; ++trial) {
            for (SpanTicks& span : spans) {
                // Printed to the hundredth of a second: 10 ticks, rounded to the nearest.
                const double printed = 10 * std::nearbyint(reading(drawLength(row.span, random), random) / 10);
                span = SpanTicks{std::max(0.0, printed - 5), printed + 5};
            }
            const Estimate bound = estimateTicks(spans);
            EXPECT_EQ(bound.estimator, Estimator::Bound);
            covered += bound.ciLow <= trueMean(row.span) && trueMean(row.span) <= bound.ciHigh;
        }
        std::printf("  %-52s covered %5.1f %%  bound\n", row.row, 100.0 * covered / trials);
        EXPECT_GE(covered, 0.95 * trials) << row.row;
    }
}

// A span that starts as the clock ticks over reads its whole ticks rounded down, the same in
// nearly every run: the mean of such readings misses by up to a tick, however many runs there
// are. Read as n to n + 1 ticks, as the recovery reads veskar's floating-point test, the bound
// still holds the mean span.
TEST(EstimatorCoverage, BoundsOfSpansStartingOnATickHoldTheMeanSpan)
{
    struct OnTickRow {
        const char* row;
        Span span;
        int runs;
    };
    const OnTickRow rows[] = {
        {"33.8 ticks, barely any jitter, 60 runs", {33.8, Jitter::Normal, 0.05}, 60},
        {"34.1 ticks, 0.3 tick jitter, 20 runs", {34.1, Jitter::Normal, 0.3}, 20},
        {"2.5 ticks, log-normal, 200 runs", {2.5, Jitter::LogNormal, 0.1}, 200},
    };
    std::uint64_t seed = 11;
    for (const OnTickRow& row : rows) {
        std::mt19937_64 random(seed++);
        int covered = 0;
        int meanCovered = 0;
        std::vector<SpanTicks> spans(static_cast<std::size_t>(row.runs));
        std::vector<double> ticks(spans.size());
        for (int trial = 0; trial < trials; ++trial) {
            for (std::size_t run = 0; run < spans.size(); ++run) {
                ticks[run] = std::floor(drawLength(row.span, random));
                spans[run] = SpanTicks{ticks[run], ticks[run] + 1};
            }
            const Estimate bound = estimateTicks(spans);
            EXPECT_EQ(bound.estimator, Estimator::Bound);
            covered += bound.ciLow <= trueMean(row.span) && trueMean(row.span) <= bound.ciHigh;
            const Estimate mean = meanOfTicks(ticks);
            meanCovered += mean.ciLow <= trueMean(row.span) && trueMean(row.span) <= mean.ciHigh;
        }
        std::printf("  %-52s covered %5.1f %%  bound (the mean of the readings: %5.1f %%)\n", row.row,
                    100.0 * covered / trials, 100.0 * meanCovered / trials);
        EXPECT_GE(covered, 0.95 * trials) << row.row;
    }
}

// veskar's tests after its calibration run one after the other from the tick that ends it: the
// floating-point test, then the three memory tests, each starting where the one before ended. So
// a memory test starts at a phase the spans before it fix, nearly the same in every run: the mean
// of its readings misses by up to a tick however many runs there are. Read as n - 1 to n + 1
// ticks, the bound holds each test's mean span; the total, which adds the tests before the
// calibration (from a random phase) to this chain, holds its mean when read as n to n + 1; and so
// does the elapsed time, which ends a fixed time after the chain, read as n - 1 to n + 1. The
// lengths are those the clock magnifier measured (33.33, 0.82, 1.75 and 2.52 ms); the jitter of the
// floating-point test, which sets the phase the memory tests start at, goes from none to one
// that spreads that phase nearly evenly, where the mean would do again.
TEST(EstimatorCoverage, TestsAfterATickAreBoundedWhereTheirMeanMisses)
{
    struct ChainRow {
        const char* row;
        double jitter;   // ticks, normal, of the floating-point test; each memory test's is 0.05
        int runs;
        bool meanMisses;  // the mean of the readings covers a memory test in under 90 % of trials
    };
    const ChainRow rows[] = {
        {"no jitter, 60 runs", 0.0, 60, true},
        {"jitter 0.05 tick, 60 runs", 0.05, 60, true},
        {"jitter 0.2 tick, 200 runs", 0.2, 200, true},
        {"jitter 1.5 ticks, 60 runs", 1.5, 60, false},
    };
    const double chain[] = {33.33, 0.82, 1.75, 2.52};  // floating point, create, copy, random copy
    const double before = 135.2;                      // null loop, integer, multiply, from a random phase
    const double afterLast = 0.4;                     // the report's lines, before the run's last reading
    const double runBefore = 3135;                    // the run's start to the calibration's tick, whole ticks
    constexpr int chainTrials = 1000;
    std::uint64_t seed = 31;
    for (const ChainRow& row : rows) {
        std::mt19937_64 random(seed++);
        std::normal_distribution<double> z;
        std::uniform_real_distribution<double> phase;
        int boundCovered[4] = {};
        int meanCovered[4] = {};
        int totalCovered = 0;
        int elapsedCovered = 0;
        const auto runs = static_cast<std::size_t>(row.runs);
        std::vector<std::vector<SpanTicks>> spans(4, std::vector<SpanTicks>(runs));
        std::vector<std::vector<double>> readings(4, std::vector<double>(runs));
        std::vector<SpanTicks> totals(runs);
        std::vector<SpanTicks> elapsed(runs);
        for (int trial = 0; trial < chainTrials; ++trial) {
            for (std::size_t run = 0; run < runs; ++run) {
                // The tests before the calibration: a span from a random phase, read whole.
                const double start = phase(random);
                double total = std::floor(start + before + 0.3 * z(random)) - std::floor(start);
                double at = 1e-3;  // just past the tick the calibration ended on
                for (int test = 0; test < 4; ++test) {
                    const double end = at + chain[test] + (test == 0 ? row.jitter : 0.05) * z(random);
                    const double ticks = std::floor(end) - std::floor(at);
                    readings[static_cast<std::size_t>(test)][run] = ticks;
                    spans[static_cast<std::size_t>(test)][run] = SpanTicks{std::max(0.0, ticks - 1), ticks + 1};
                    total += ticks;
                    at = end;
                }
                totals[run] = SpanTicks{total, total + 1};
                // The whole run, from a random phase some 3135 ticks before the calibration's
                // tick to a fixed time after the last test.
                const double runStart = -(runBefore + phase(random));
                const double ticks = std::floor(at + afterLast) - std::floor(runStart);
                elapsed[run] = SpanTicks{std::max(0.0, ticks - 1), ticks + 1};
            }
            for (int test = 1; test < 4; ++test) {
                const Estimate bound = boundOfTicks(spans[static_cast<std::size_t>(test)]);
                boundCovered[test] += bound.ciLow <= chain[test] && chain[test] <= bound.ciHigh;
                const Estimate mean = meanOfTicks(readings[static_cast<std::size_t>(test)]);
                meanCovered[test] += mean.ciLow <= chain[test] && chain[test] <= mean.ciHigh;
            }
            double trueTotal = before;
            for (double length : chain)
                trueTotal += length;
            const Estimate total = boundOfTicks(totals);
            totalCovered += total.ciLow <= trueTotal && trueTotal <= total.ciHigh;
            const double trueElapsed = runBefore + 0.5 + 1e-3 + (trueTotal - before) + afterLast;
            const Estimate whole = boundOfTicks(elapsed);
            elapsedCovered += whole.ciLow <= trueElapsed && trueElapsed <= whole.ciHigh;
        }
        int worstMean = chainTrials;
        for (int test = 1; test < 4; ++test) {
            std::printf("  %-28s %-12s bound covers %5.1f %%  (the mean of the readings: %5.1f %%)\n", row.row,
                        test == 1 ? "create" : test == 2 ? "copy" : "random copy", 100.0 * boundCovered[test] / chainTrials,
                        100.0 * meanCovered[test] / chainTrials);
            EXPECT_GE(boundCovered[test], 0.95 * chainTrials) << row.row << " test " << test;
            worstMean = std::min(worstMean, meanCovered[test]);
        }
        std::printf("  %-28s %-12s bound covers %5.1f %%\n", row.row, "total", 100.0 * totalCovered / chainTrials);
        EXPECT_GE(totalCovered, 0.95 * chainTrials) << row.row << " total";
        std::printf("  %-28s %-12s bound covers %5.1f %%\n", row.row, "elapsed", 100.0 * elapsedCovered / chainTrials);
        EXPECT_GE(elapsedCovered, 0.95 * chainTrials) << row.row << " elapsed";
        EXPECT_EQ(worstMean < 0.9 * chainTrials, row.meanMisses) << row.row;
    }
}

}  // namespace

namespace {

// The tail check on readings with no tail beyond a log-normal's, and on a bimodal machine (one
// run in ten three times as long): how often each is marked heavy_tail at the run counts people
// use, and how often the interval over the session holds the mean, over all trials and over those
// in which the slow mode showed (a mode absent from the runs is in no check: one time in eight at
// 20 runs, 0.9^20).
TEST(EstimatorCoverage, TheTailCheckSparesLogNormalAndFindsTheBimodal)
{
    struct TailCase {
        const char* row;
        double length;
        double sigma;       // of the log-normal run-to-run factor
        bool bimodal;
        int runs;
        double flaggedAtMost;  // share of trials marked heavy_tail
        double coveredAtLeast; // where the slow mode showed (bimodal) or over all trials
    };
    const TailCase cases[] = {
        {"4 ticks, log-normal 0.1", 4, 0.1, false, 20, 0.05, 0.93},
        {"6.5 ticks, log-normal 0.1", 6.5, 0.1, false, 20, 0.05, 0.93},
        {"40 ticks, log-normal 0.1", 40, 0.1, false, 20, 0.05, 0.93},
        {"40 ticks, log-normal 0.2", 40, 0.2, false, 20, 0.05, 0.93},
        {"100 ticks, log-normal 0.1", 100, 0.1, false, 40, 0.05, 0.93},
        {"10 ticks, one run in ten 3 x", 10, 0.05, true, 20, 1.0, 0.93},
        {"40 ticks, one run in ten 3 x", 40, 0.05, true, 20, 1.0, 0.93},
        {"10 ticks, one run in ten 3 x, 40 runs", 10, 0.05, true, 40, 1.0, 0.93},
    };
    const int tailTrials = 2000;
    std::uint64_t seed = 5300;
    for (const TailCase& row : cases) {
        std::mt19937_64 random(++seed);
        std::normal_distribution<double> z;
        std::uniform_real_distribution<double> share;
        const double truth = row.bimodal ? row.length * std::exp(row.sigma * row.sigma / 2) * 1.2
                                         : row.length * std::exp(row.sigma * row.sigma / 2);
        int flagged = 0;
        int covered = 0;
        int shown = 0;
        int shownCovered = 0;
        for (int trial = 0; trial < tailTrials; ++trial) {
            std::vector<double> ticks;
            bool slowShown = false;
            for (int run = 0; run < row.runs; ++run) {
                double length = row.length * std::exp(row.sigma * z(random));
                if (row.bimodal && share(random) < 0.1) {
                    length *= 3;
                    slowShown = true;
                }
                ticks.push_back(reading(length, random));
            }
            const Estimate estimate = meanOfTicksOverSession(ticks);
            const bool holds = estimate.ciLow <= truth && truth <= estimate.ciHigh;
            flagged += estimate.heavyTail;
            covered += holds;
            if (slowShown) {
                ++shown;
                shownCovered += holds;
            }
        }
        const double coverage = row.bimodal ? static_cast<double>(shownCovered) / std::max(shown, 1)
                                            : static_cast<double>(covered) / tailTrials;
        std::printf("  tail %-40s marked heavy_tail %5.1f %%, held %5.1f %% (%5.1f %% where the slow mode showed)\n",
                    row.row, 100.0 * flagged / tailTrials, 100.0 * covered / tailTrials,
                    100.0 * shownCovered / std::max(shown, 1));
        EXPECT_LE(static_cast<double>(flagged) / tailTrials, row.flaggedAtMost) << row.row;
        if (row.bimodal) {
            // Marked in three quarters of the trials where the slow mode showed, or more (it shows
            // in 88 % of 20 runs; one slow run in forty is too few to be sure of a tail).
            EXPECT_GE(static_cast<double>(flagged) / std::max(shown, 1), 0.75) << row.row;
        }
        EXPECT_GE(coverage, row.coveredAtLeast) << row.row;
    }
}

}  // namespace

// The difference of mean spans on simulated quantised runs: its interval holds the true
// difference, two sets of runs of one span give false alarms at most alpha, and the power on a
// known shift is printed (for the documentation) and kept above what it was measured at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "results/analysis/mean_difference.h"

namespace {

struct Side {
    double ticks;   // the span's true mean length
    double jitter;  // run to run, ticks
};

std::vector<double> readings(const Side& side, std::size_t runs, std::mt19937_64& random)
{
    std::normal_distribution<double> z;
    std::uniform_real_distribution<double> phase;
    std::vector<double> ticks;
    for (std::size_t run = 0; run < runs; ++run)
        ticks.push_back(std::floor(std::max(0.0, side.ticks + side.jitter * z(random)) + phase(random)));
    return ticks;
}

struct PairRow {
    const char* row;
    Side base, fresh;
    std::size_t runs;  // a side
};

struct Outcome {
    double alarms = 0;   // share of trials with p below 0.05
    double covered = 0;  // share whose interval holds the true difference
};

Outcome outcomeOf(const PairRow& row, int trials, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    int alarms = 0;
    int covered = 0;
    const double truth = row.fresh.ticks - row.base.ticks;
    for (int trial = 0; trial < trials; ++trial) {
        const std::vector<double> base = readings(row.base, row.runs, random);
        const std::vector<double> fresh = readings(row.fresh, row.runs, random);
        const MeanDifference result = meanDifference(base, fresh);
        alarms += result.p < 0.05;
        covered += result.ciLow <= truth && truth <= result.ciHigh;
    }
    return {static_cast<double>(alarms) / trials, static_cast<double>(covered) / trials};
}

TEST(MeanDifference, OneSpanTwiceGivesFalseAlarmsAtMostAlpha)
{
    const PairRow rows[] = {
        {"2 ticks, jitter 0.2, 200 runs", {2.0, 0.2}, {2.0, 0.2}, 200},
        {"2 ticks, no jitter, 200 runs", {2.0, 0}, {2.0, 0}, 200},
        {"3.05 ticks, no jitter, 20 runs", {3.05, 0}, {3.05, 0}, 20},
        {"0.4 ticks, jitter 0.05, 20 runs", {0.4, 0.05}, {0.4, 0.05}, 20},
        {"10.7 ticks, jitter 1, 120 runs", {10.7, 1.0}, {10.7, 1.0}, 120},
        {"3.3 ticks, jitter 0.3, 40 runs", {3.3, 0.3}, {3.3, 0.3}, 40},
    };
    constexpr int trials = 10000;
    std::uint64_t seed = 40;
    for (const PairRow& row : rows) {
        const Outcome outcome = outcomeOf(row, trials, seed++);
        std::printf("  A/A %-36s false alarms %4.1f %%  interval held %5.1f %%\n", row.row, 100 * outcome.alarms,
                    100 * outcome.covered);
        // Alpha, and the simulation's own error: two standard errors of a 5 % share.
        EXPECT_LE(outcome.alarms, 0.05 + 2 * std::sqrt(0.05 * 0.95 / trials)) << row.row;
    }
}

TEST(MeanDifference, IntervalHoldsTheTrueDifference)
{
    const PairRow rows[] = {
        {"2 against 2.1 ticks, jitter 0.2, 200 runs", {2.0, 0.2}, {2.1, 0.2}, 200},
        {"3.3 against 2.9 ticks, jitter 0.3, 40 runs", {3.3, 0.3}, {2.9, 0.3}, 40},
        {"10.7 against 11.2 ticks, jitter 1, 120 runs", {10.7, 1.0}, {11.2, 1.0}, 120},
        {"0.9 against 1.2 ticks, jitter 0.3, 20 runs", {0.9, 0.3}, {1.2, 0.3}, 20},
    };
    std::uint64_t seed = 60;
    for (const PairRow& row : rows) {
        const Outcome outcome = outcomeOf(row, 2000, seed++);
        std::printf("  %-44s interval held %5.1f %%\n", row.row, 100 * outcome.covered);
        EXPECT_GE(outcome.covered, 0.93) << row.row;
        EXPECT_LE(outcome.covered, 0.97) << row.row;
    }
    // With far less jitter than a tick the floors make it hold more often, never less.
    const Outcome nearlyExact = outcomeOf({"", {0.9, 0.1}, {1.2, 0.1}, 20}, 2000, seed);
    std::printf("  0.9 against 1.2 ticks, jitter 0.1, 20 runs   interval held %5.1f %%\n", 100 * nearlyExact.covered);
    EXPECT_GE(nearlyExact.covered, 0.95);
}

TEST(MeanDifference, PowerOnAFivePercentShiftOfATwoTickSpan)
{
    struct PowerRow {
        PairRow pair;
        double atLeast;  // a little under what it measured, so a weaker test is caught
    };
    const PowerRow rows[] = {
        {{"no jitter", {2.0, 0}, {2.1, 0}, 200}, 0.95},
        {{"jitter 0.1 tick", {2.0, 0.1}, {2.1, 0.1}, 200}, 0.6},
        {{"jitter 0.2 tick", {2.0, 0.2}, {2.1, 0.2}, 200}, 0.5},
        {{"jitter 0.4 tick", {2.0, 0.4}, {2.1, 0.4}, 200}, 0.3},
    };
    std::uint64_t seed = 80;
    for (const PowerRow& row : rows) {
        const Outcome outcome = outcomeOf(row.pair, 2000, seed++);
        std::printf("  2 -> 2.1 ticks, 200 runs a side, %-16s power %5.1f %%\n", row.pair.row, 100 * outcome.alarms);
        EXPECT_GE(outcome.alarms, row.atLeast) << row.pair.row;
    }
}

}  // namespace

// One test of a change that moves every span of orvane's run, between separate sessions. The
// total is the sum of all 24 passes' readings, and at 1 MB most of them last under a tick, so it
// is mostly the clock's rounding of the short record sizes: 16384's four passes read 0 or 1 tick
// each for a span of 0.4, and weigh in the total as much as 512's 3.9 ticks of mostly signal.
// Weighting each record size's readings by what they tell (its mean over its runs' variance,
// Gauss's weights for a common factor) keeps the signal and drops most of that rounding: the
// weighted total's session mean spreads 12 % less than the total's at 1 MB, and a run 20 % slower
// everywhere is found in 86 % of comparisons with a history of ten, against 76 % by the total
// alone, each test at all of alpha (docs/measurement.md). Its level is found from sessions of the
// base build as a sample of sessions, which needs no split of a session's spread into runs and
// drift.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

// The figure's name in compare's output: a row of its own, after its group's figures, in seconds
// (the weighted sum of the record sizes' means is the sum of their means).
inline constexpr std::string_view weightedTotalName = "weighted_total";

// Each record size's weight, from runs of the base build ([session][record size][run], ticks):
// its mean over its variance, the variance kept at least a twelfth of a tick squared (the
// rounding of a span that lasts under one), scaled so that the weighted sum of the means is the
// sum of the means (the weighted total reads in the ticks of the total). A record size that read
// 0 in every run weighs 0. None where no record size has a reading.
std::optional<std::vector<double>> recordSizeWeights(
    const std::vector<std::vector<std::vector<double>>>& baseSessions);

// Each run's weighted total of one session ([record size][run]); every record size holds the
// same runs.
std::vector<double> weightedRuns(const std::vector<std::vector<double>>& sizes, const std::vector<double>& weights);

// New's session against base's sessions (BASE and its history, each its runs' weighted totals),
// on the log scale: the difference of new's log mean from their logs' mean, with the error a new
// session shows about that mean, their logs' variance times 1 + 1/k (k sessions, k - 1 degrees of
// freedom), plus what new's own runs put in beyond theirs where new has fewer or wilder runs (its
// batches' spread where a burst within the session spread them, as for every side). None with
// fewer than three sessions of base (two would tell their spread with one degree of freedom), or
// where a session's mean is not above 0.
struct SessionLevelTest {
    double difference = 0.0;        // log of new over base's level
    double standardError = 0.0;
    double degreesOfFreedom = 0.0;
    double driftShare = 0.0;        // the part of the error beyond the runs' own (family_error.h)
    double driftPercent = 0.0;      // that part, as the standard deviation of a session's mean
};
std::optional<SessionLevelTest> againstBaseSessions(const std::vector<std::vector<double>>& baseSessions,
                                                    const std::vector<double>& fresh);

// Base's sessions, fewest that tell a spread of their own; with fewer the drift is assumed.
inline constexpr std::size_t weightedTotalLeastSessions = 3;

// The share of alpha the weighted totals get, the figures the rest; where every weighted total
// is called changed, the figures get all of alpha (the weighted totals' share passes on to them,
// which keeps the family's error within alpha, as Holm's steps do).
inline constexpr double weightedTotalAlphaShare = 0.7;

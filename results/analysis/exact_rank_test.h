// The two-sided Mann-Whitney U test with its exact distribution, for the few runs where the
// normal approximation in statistics.h is too coarse: under no change every choice of which
// pooled runs are the first sample's is equally likely, and the p-value counts those choices.
// Tied values keep their mean ranks, and the count is over the very ranks the sample has, so a
// sample of repeated clock ticks is tested exactly too.
#pragma once

#include <vector>

// Up to this many runs a side the exact count takes at most a few milliseconds; beyond it the
// normal approximation is as good as exact.
inline constexpr std::size_t exactRankTestMostRuns = 50;

struct ExactRankTest {
    double u = 0.0;  // of the first sample: pairs (a, b) with a > b, ties counted one half
    double p = 1.0;  // two-sided: the share of choices at least as far from the middle as this one
};

// p is 1 for an empty sample and for one holding a value that is not finite. Beyond
// exactRankTestMostRuns runs a side, the normal approximation of statistics.h.
ExactRankTest exactMannWhitneyU(const std::vector<double>& first, const std::vector<double>& second);

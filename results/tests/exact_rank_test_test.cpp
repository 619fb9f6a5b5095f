// The exact U test against p-values counted by hand for small samples, against a brute-force
// count over every way to split the pooled runs (ties included), and its false alarms on two
// samples of one quantised span.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "results/analysis/exact_rank_test.h"

namespace {

// p by listing every choice of the first sample's positions among the pooled values.
double bruteForceP(const std::vector<double>& first, const std::vector<double>& second)
{
    std::vector<double> pooled = first;
    pooled.insert(pooled.end(), second.begin(), second.end());
    const std::size_t n = pooled.size();
    auto uOf = [&pooled, n](unsigned mask) {
        double u = 0;
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = 0; b < n; ++b)
                if ((mask >> a & 1u) && !(mask >> b & 1u))
                    u += pooled[a] > pooled[b] ? 1.0 : pooled[a] == pooled[b] ? 0.5 : 0.0;
        return u;
    };
    const double middle = static_cast<double>(first.size() * second.size()) / 2;
    const double observed = std::fabs(uOf((1u << first.size()) - 1) - middle);
    double all = 0;
    double asFar = 0;
    for (unsigned mask = 0; mask < (1u << n); ++mask) {
        if (static_cast<std::size_t>(__builtin_popcount(mask)) != first.size())
            continue;
        ++all;
        asFar += std::fabs(uOf(mask) - middle) >= observed - 1e-9;
    }
    return asFar / all;
}

TEST(ExactRankTest, PValuesOfSmallSamples)
{
    struct PCase {
        const char* row;
        std::vector<double> first, second;
        double u, p;
    };
    const PCase cases[] = {
        // Complete separation: 2 of the C(10, 5) = 252 splits are as extreme.
        {"5 below 5", {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, 0, 2.0 / 252},
        {"5 above 5", {6, 7, 8, 9, 10}, {1, 2, 3, 4, 5}, 25, 2.0 / 252},
        // 3 against 4 separated: 2 of C(7, 3) = 35.
        {"3 below 4", {1, 2, 3}, {4, 5, 6, 7}, 0, 2.0 / 35},
        // U = 1 of 4 against 4: P(U <= 1) = 2 of 70 splits, both sides 4 of 70.
        {"4 against 4, one pair out of order", {1, 2, 3, 5}, {4, 6, 7, 8}, 1, 4.0 / 70},
        {"one against one", {1}, {2}, 0, 1.0},
        {"nothing to test: all equal", {3, 3, 3}, {3, 3}, 3, 1.0},
        {"a value that is no number", {1, 2, NAN}, {4, 5, 6}, 0, 1.0},
    };
    for (const PCase& row : cases) {
        const ExactRankTest test = exactMannWhitneyU(row.first, row.second);
        EXPECT_DOUBLE_EQ(test.u, row.u) << row.row;
        EXPECT_NEAR(test.p, row.p, 1e-12) << row.row;
    }
}

TEST(ExactRankTest, TiedTicksCountedAsEverySplitWouldBe)
{
    struct TieCase {
        const char* row;
        std::vector<double> first, second;
    };
    const TieCase cases[] = {
        {"two tick counts", {3, 3, 3, 4, 3}, {4, 4, 3, 4, 4, 4}},
        {"three tick counts, unequal sizes", {2, 3, 3, 4}, {3, 4, 4, 4, 4, 2, 4}},
        {"mostly zeros", {0, 0, 0, 0, 1, 0}, {0, 1, 1, 0, 1, 1}},
        {"no overlap with ties", {1, 1, 2}, {5, 5, 5, 6}},
    };
    for (const TieCase& row : cases)
        EXPECT_NEAR(exactMannWhitneyU(row.first, row.second).p, bruteForceP(row.first, row.second), 1e-12) << row.row;
}

TEST(ExactRankTest, ManyRunsTakeTheNormalApproximation)
{
    std::vector<double> first;
    std::vector<double> second;
    for (int run = 0; run < 5000; ++run) {
        first.push_back(run % 7);
        second.push_back(run % 5);
    }
    // 5000 runs a side would need gigabytes counted exactly; the answer must come at once.
    const ExactRankTest test = exactMannWhitneyU(first, second);
    EXPECT_GT(test.p, 0.0);
    EXPECT_LE(test.p, 1.0);
}

TEST(ExactRankTest, FalseAlarmsOnOneSpanAtMostAlpha)
{
    struct AlarmCase {
        const char* row;
        double ticks;
        double jitter;
        std::size_t runs;
    };
    const AlarmCase cases[] = {
        {"2.4 ticks, 5 runs a side", 2.4, 0.2, 5},
        {"0.6 ticks, 8 runs a side", 0.6, 0.1, 8},
        {"30.5 ticks, 12 runs a side", 30.5, 2.0, 12},
    };
    std::mt19937_64 random(16);
    for (const AlarmCase& row : cases) {
        constexpr int trials = 2000;
        int alarms = 0;
        std::normal_distribution<double> z;
        std::uniform_real_distribution<double> phase;
        for (int trial = 0; trial < trials; ++trial) {
            std::vector<double> sides[2];
            for (std::vector<double>& side : sides)
                for (std::size_t run = 0; run < row.runs; ++run)
                    side.push_back(std::floor(std::max(0.0, row.ticks + row.jitter * z(random)) + phase(random)));
            alarms += exactMannWhitneyU(sides[0], sides[1]).p < 0.05;
        }
        // An exact test's false alarms never exceed alpha; the margin is the simulation's own
        // error (two standard errors of a share near 5 % of 2000 trials).
        EXPECT_LE(alarms, 0.05 * trials + 2 * std::sqrt(0.05 * 0.95 * trials)) << row.row;
        std::printf("  %-32s false alarms %4.1f %%\n", row.row, 100.0 * alarms / trials);
    }
}

}  // namespace

// The weighted total's parts: weights that follow what each record size's runs tell, and new's
// session against base's sessions as a sample of sessions.
#include "results/analysis/weighted_total.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(WeightedTotal, EachRecordSizeWeighsWhatItsRunsTell)
{
    struct WeightCase {
        const char* row;
        std::vector<std::vector<std::vector<double>>> sessions;  // [session][size][run]
        std::vector<double> weights;                             // none: empty
    };
    const WeightCase cases[] = {
        // Mean 4 over variance 4/3 against mean 1 over variance 2/3: 3 to 1.5, scaled so that the
        // weighted means sum to the means' 5.
        {"a steadier size weighs more", {{{3, 5, 3, 5}, {1, 0, 1, 2}}}, {3 * 5 / 13.5, 1.5 * 5 / 13.5}},
        // A size that never read a tick tells nothing, and its zero variance divides nothing.
        {"a size that read 0 weighs 0", {{{3, 5, 3, 5}, {0, 0, 0, 0}}}, {1.0, 0.0}},
        // A variance below rounding's is taken as a twelfth of a tick squared.
        {"one tick every run", {{{2, 2, 2, 2}, {4, 6, 4, 6}}}, {24 * 7 / 66.75, 3.75 * 7 / 66.75}},
        // The base build's sessions pooled: the second session's spread is the size's too.
        {"sessions pooled", {{{4, 4}, {1, 1}}, {{4, 4}, {1, 3}}}, {}},
        {"no reading at all", {{{0, 0}, {0, 0}}}, {}},
        {"one run", {{{3}, {1}}}, {}},
    };
    for (const WeightCase& row : cases) {
        const std::optional<std::vector<double>> weights = recordSizeWeights(row.sessions);
        if (std::string(row.row) == "sessions pooled") {
            ASSERT_TRUE(weights) << row.row;
            EXPECT_GT((*weights)[0], (*weights)[1]) << row.row;
            EXPECT_NEAR((*weights)[0] * 4 + (*weights)[1] * 1.5, 5.5, 1e-12) << row.row;
            continue;
        }
        if (row.weights.empty()) {
            EXPECT_FALSE(weights) << row.row;
            continue;
        }
        ASSERT_TRUE(weights) << row.row;
        ASSERT_EQ(weights->size(), row.weights.size()) << row.row;
        for (std::size_t at = 0; at < row.weights.size(); ++at)
            EXPECT_NEAR((*weights)[at], row.weights[at], 1e-12) << row.row << " size " << at;
    }
    EXPECT_EQ(weightedRuns({{1, 2}, {3, 4}}, {2.0, 0.5}), (std::vector<double>{3.5, 6.0}));
}

TEST(WeightedTotal, NewIsJudgedAgainstTheSessionsOfBase)
{
    const std::vector<double> level = {10, 11, 9, 10};
    // Three sessions of base at mean 10 and 10.5 and 9.5 (log spread) and a new one at their level.
    const std::vector<std::vector<double>> sessions = {{10, 11, 9, 10}, {10.5, 11.5, 9.5, 10.5}, {9.5, 10.5, 8.5, 9.5}};
    const std::optional<SessionLevelTest> same = againstBaseSessions(sessions, level);
    ASSERT_TRUE(same);
    double logs[3] = {std::log(10.0), std::log(10.5), std::log(9.5)};
    const double mean = (logs[0] + logs[1] + logs[2]) / 3;
    double spread = 0;
    for (double value : logs)
        spread += (value - mean) * (value - mean) / 2;
    EXPECT_NEAR(same->difference, std::log(10.0) - mean, 1e-12);
    EXPECT_NEAR(same->standardError, std::sqrt(spread * (1 + 1.0 / 3)), 1e-12);
    EXPECT_NEAR(same->degreesOfFreedom, 2.0, 1e-9);
    // New of fewer, wilder runs lies further from the level than base's sessions do.
    const std::optional<SessionLevelTest> wild = againstBaseSessions(sessions, {5, 15});
    ASSERT_TRUE(wild);
    EXPECT_GT(wild->standardError, 5 * same->standardError);
    // Two sessions tell a spread with one degree of freedom: the drift is assumed instead.
    EXPECT_FALSE(againstBaseSessions({sessions[0], sessions[1]}, level));
    EXPECT_FALSE(againstBaseSessions({sessions[0], sessions[1], {0, 0, 0}}, level));
    EXPECT_FALSE(againstBaseSessions(sessions, {0, 0}));
}

// The test is exact for sessions alike: with a known truth (sessions whose level spreads by 5 %
// and runs by 20 %), new's session of the same machine is called off its base's level at the
// 5 % level in 5 % of trials, and one 30 % slower in most.
TEST(WeightedTotal, ItsLevelHoldsForSessionsAlike)
{
    std::mt19937_64 random(5);
    std::normal_distribution<double> z;
    const auto session = [&](double factor) {
        const double level = 100 * factor * std::exp(0.05 * z(random));
        std::vector<double> runs;
        for (int run = 0; run < 20; ++run)
            runs.push_back(level * std::exp(0.2 * z(random)));
        return runs;
    };
    const int trials = 4000;
    int off = 0;
    int found = 0;
    for (int trial = 0; trial < trials; ++trial) {
        std::vector<std::vector<double>> base;
        for (int at = 0; at < 11; ++at)
            base.push_back(session(1.0));
        for (const double factor : {1.0, 1.3}) {
            const std::optional<SessionLevelTest> test = againstBaseSessions(base, session(factor));
            ASSERT_TRUE(test);
            const double t = test->difference / test->standardError;
            // t with 10 degrees of freedom, two-sided 5 %.
            (factor == 1.0 ? off : found) += std::fabs(t) > 2.228;
        }
    }
    EXPECT_NEAR(static_cast<double>(off) / trials, 0.05, 3 * std::sqrt(0.05 * 0.95 / trials));
    EXPECT_GT(static_cast<double>(found) / trials, 0.85);
}

}  // namespace

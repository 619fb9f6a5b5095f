// Student's t and the symmetric binomial against values from printed tables.
#include <gtest/gtest.h>

#include "results/analysis/distributions.h"

namespace {

TEST(Distributions, StudentQuantilesAsTablesGiveThem)
{
    struct QuantileCase {
        double probability, degreesOfFreedom, t;
    };
    // The probability is cumulative, so 0.975 leaves 2.5 % above t: the bound of a two-sided 95 %
    // interval. At a million degrees of freedom the quantile has come down to the normal one,
    // 1.9600.
    const QuantileCase cases[] = {
        {0.975, 1, 12.7062}, {0.975, 2, 4.3027}, {0.975, 5, 2.5706}, {0.975, 19, 2.0930},
        {0.975, 119, 1.9801}, {0.975, 1e6, 1.9600}, {0.95, 10, 1.8125}, {0.995, 30, 2.7500},
    };
    for (const QuantileCase& row : cases)
        EXPECT_NEAR(studentQuantile(row.probability, row.degreesOfFreedom), row.t, 5e-4)
            << row.probability << " at " << row.degreesOfFreedom;
}

TEST(Distributions, StudentTailsAsTablesGiveThem)
{
    struct TailCase {
        double t, degreesOfFreedom, tail;
    };
    // Both tails together: 2.0930 at 19 degrees of freedom gives back 0.05, twice the 0.025 that
    // the quantile 0.975 leaves above it.
    const TailCase cases[] = {{0, 7, 1.0}, {2.0930, 19, 0.05}, {1.0, 1, 0.5}, {3.0, 4, 0.0400}, {2.2281, 10, 0.05}};
    for (const TailCase& row : cases)
        EXPECT_NEAR(studentTwoSidedTail(row.t, row.degreesOfFreedom), row.tail, 5e-4) << row.t;
}

TEST(Distributions, HalfBinomialCumulative)
{
    const std::vector<double> ten = halfBinomialCumulative(10);
    // One entry for each count from 0 to 10, hence 11. Entry 5 adds 1 + 10 + 45 + 120 + 210 + 252
    // = 638 of the 1024 outcomes.
    ASSERT_EQ(ten.size(), 11u);
    EXPECT_NEAR(ten[0], 1.0 / 1024, 1e-15);
    EXPECT_NEAR(ten[1], 11.0 / 1024, 1e-15);
    EXPECT_NEAR(ten[5], 638.0 / 1024, 1e-14);
    EXPECT_NEAR(ten[10], 1.0, 1e-14);
    // 2^-3000 underflows a double; the lower tail must still come out, and not as nothing.
    const std::vector<double> many = halfBinomialCumulative(3000);
    EXPECT_GT(many[1400], 0.0);
    // By symmetry the sum up to the centre is one half plus half the centre's own probability,
    // about 0.01456.
    EXPECT_NEAR(many[1500], 0.5 + 0.5 * 0.01456, 1e-4);
}

}  // namespace

// The statistics against values worked out by hand and the two p-values the comparison rule is
// defined by.
#include <gtest/gtest.h>

#include "results/analysis/statistics.h"

#include <cmath>

namespace {

// Both ends are included: range(0, 9) holds ten values. A from above to gives an empty vector.
std::vector<double> range(int from, int to)
{
    std::vector<double> values;
    for (int value = from; value <= to; ++value)
        values.push_back(value);
    return values;
}

TEST(Statistics, MannWhitneyWithTieAndContinuityCorrection)
{
    struct UCase {
        const char* row;
        std::vector<double> first, second;
        // The tolerance is half a unit in the last digit written: 0.139864 has six decimals, hence
        // 5e-7.
        double u, p, tolerance;  // p as far as it is given
    };
    // The expected u counts the pairs in which the first sample's value is larger, with a tie as
    // one half. For 0..4 against 0..9 that is 0+1+2+3+4 = 10 wins plus five ties, 12.5. Swapping
    // fully separated samples of ten turns 0 into 10 * 10 = 100, while p stays the same.
    const UCase cases[] = {
        {"0..9 against 20..29", range(0, 9), range(20, 29), 0.0, 0.000182672, 5e-10},
        {"0..4 against 0..9, five ties", range(0, 4), range(0, 9), 12.5, 0.139864, 5e-7},
        {"swapped sides, same p", range(20, 29), range(0, 9), 100.0, 0.000182672, 5e-10},
        {"all the same: no spread to test", {3, 3, 3, 3, 3}, {3, 3, 3, 3, 3}, 12.5, 1.0, 0.0},
        {"identical samples", range(1, 6), range(1, 6), 18.0, 1.0, 0.0},
    };
    for (const UCase& row : cases) {
        const MannWhitney result = mannWhitneyU(row.first, row.second);
        EXPECT_DOUBLE_EQ(result.u, row.u) << row.row;
        EXPECT_NEAR(result.p, row.p, row.tolerance) << row.row;
    }
}

TEST(Statistics, MedianQuartilesMinimumMaximum)
{
    struct SummaryCase {
        std::vector<double> sample;
        double minimum, lower, median, upper, maximum;
    };
    // Quartiles interpolate linearly at position (n - 1) * q of the sorted sample. For 1..8 the
    // lower one is at 7 * 0.25 = 1.75, between 2 and 3, giving 2.75. Two samples are unsorted, so
    // input order must not matter.
    const SummaryCase cases[] = {
        {{7}, 7, 7, 7, 7, 7},
        {{4, 1}, 1, 1.75, 2.5, 3.25, 4},
        {{5, 1, 3, 2, 4}, 1, 2, 3, 4, 5},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 1, 2.75, 4.5, 6.25, 8},
    };
    for (const SummaryCase& row : cases) {
        const Quartiles quartiles = quartilesOf(row.sample);
        EXPECT_DOUBLE_EQ(minimumOf(row.sample), row.minimum);
        EXPECT_DOUBLE_EQ(quartiles.lower, row.lower);
        EXPECT_DOUBLE_EQ(quartiles.median, row.median);
        EXPECT_DOUBLE_EQ(medianOf(row.sample), row.median);
        EXPECT_DOUBLE_EQ(quartiles.upper, row.upper);
        EXPECT_DOUBLE_EQ(maximumOf(row.sample), row.maximum);
    }
}

}  // namespace

namespace {

TEST(Statistics, MediansOfValuesNearTheLargestDoubleStayFinite)
{
    struct MedianCase {
        const char* row;
        std::vector<double> sample;
        double median;
    };
    // Each row defeats a simple formula: 1.0e308 + 1.6e308 exceeds the largest double, about
    // 1.8e308, as does the difference between -1.1e308 and 1.1e308. Subtracting equal infinities
    // gives NaN, which would fail the comparison.
    const MedianCase cases[] = {
        {"odd count, the middle one taken as it is", {-1.1e308, -1.1e308, -1.1e308, 1.1e308, 1.1e308}, -1.1e308},
        {"the midpoint of opposite signs", {-1.1e308, 1.1e308}, 0.0},
        {"the midpoint of two large of one sign", {1.0e308, 1.6e308}, 1.3e308},
        {"the midpoint of two equal infinities", {INFINITY, INFINITY}, INFINITY},
    };
    for (const MedianCase& row : cases)
        EXPECT_DOUBLE_EQ(medianOf(row.sample), row.median) << row.row;
}

}  // namespace

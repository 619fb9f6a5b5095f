// Welch's interval and test on floored standard errors.
#include "results/analysis/mean_difference.h"

#include <cmath>
#include <limits>

#include "results/analysis/distributions.h"
#include "results/analysis/estimators.h"
#include "results/analysis/statistics.h"

// Subtracts the first mean from the second, so a positive result means longer spans in the second
// set. One combined standard error and one count of degrees of freedom serve both interval and
// test, so the two agree about a difference of 0.
MeanDifference meanDifference(const std::vector<double>& firstTicks, const std::vector<double>& secondTicks)
{
    MeanDifference result;
    // A single run would put 0 into the n - 1 divisors below, so this returns before them.
    if (firstTicks.size() < 2 || secondTicks.size() < 2) {
        result.ciLow = -std::numeric_limits<double>::infinity();
        result.ciHigh = std::numeric_limits<double>::infinity();
        if (!firstTicks.empty() && !secondTicks.empty())
            result.difference = meanOf(secondTicks) - meanOf(firstTicks);
        return result;
    }
    const double se1 = quantisedStandardError(firstTicks);
    const double se2 = quantisedStandardError(secondTicks);
    const double v1 = se1 * se1;
    const double v2 = se2 * se2;
    const double se = std::sqrt(v1 + v2);
    result.difference = meanOf(secondTicks) - meanOf(firstTicks);
    // Equal errors with 20 runs a side give 4v^2 / (2v^2 / 19) = 38.
    result.degreesOfFreedom = (v1 + v2) * (v1 + v2) /
                              (v1 * v1 / static_cast<double>(firstTicks.size() - 1) +
                               v2 * v2 / static_cast<double>(secondTicks.size() - 1));
    const double half = studentQuantile(0.975, result.degreesOfFreedom) * se;
    result.ciLow = result.difference - half;
    result.ciHigh = result.difference + half;
    result.p = studentTwoSidedTail(result.difference / se, result.degreesOfFreedom);
    return result;
}

// Student's t through the regularised incomplete beta function (its continued fraction, which
// converges in a few dozen steps for every argument it is used with here), and the symmetric
// binomial through log-gamma sums, so neither needs a table nor underflows at thousands of runs.
#include "results/analysis/distributions.h"

#include <algorithm>
#include <cmath>

namespace {

// The continued fraction of the incomplete beta function, by the modified Lentz method.
double betaContinuedFraction(double a, double b, double x)
{
    constexpr double tiny = 1e-300;
    constexpr double epsilon = 1e-15;
    double c = 1.0;
    double d = 1.0 - (a + b) * x / (a + 1.0);
    if (std::fabs(d) < tiny)
        d = tiny;
    d = 1.0 / d;
    double fraction = d;
    for (int m = 1; m <= 1000; ++m) {
        const double even = m * (b - m) * x / ((a + 2.0 * m - 1.0) * (a + 2.0 * m));
        d = 1.0 + even * d;
        d = std::fabs(d) < tiny ? 1.0 / tiny : 1.0 / d;
        c = 1.0 + even / c;
        if (std::fabs(c) < tiny)
            c = tiny;
        fraction *= d * c;
        const double odd = -(a + m) * (a + b + m) * x / ((a + 2.0 * m) * (a + 2.0 * m + 1.0));
        d = 1.0 + odd * d;
        d = std::fabs(d) < tiny ? 1.0 / tiny : 1.0 / d;
        c = 1.0 + odd / c;
        if (std::fabs(c) < tiny)
            c = tiny;
        const double step = d * c;
        fraction *= step;
        if (std::fabs(step - 1.0) < epsilon)
            break;
    }
    return fraction;
}

// I_x(a, b).
double regularisedBeta(double a, double b, double x)
{
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    // The fraction converges fast on the side of the mean; the other side by symmetry.
    if (x < (a + 1.0) / (a + b + 2.0))
        return front * betaContinuedFraction(a, b, x) / a;
    return 1.0 - front * betaContinuedFraction(b, a, 1.0 - x) / b;
}

}  // namespace

double studentTwoSidedTail(double t, double degreesOfFreedom)
{
    if (!std::isfinite(t))
        return std::isnan(t) ? 1.0 : 0.0;
    const double nu = degreesOfFreedom;
    return regularisedBeta(nu / 2.0, 0.5, nu / (nu + t * t));
}

double studentQuantile(double probability, double degreesOfFreedom)
{
    // Two-sided tail 2 (1 - probability), found by bisection: the tail falls as t grows.
    const double tail = 2.0 * (1.0 - probability);
    double low = 0.0;
    double high = 1.0;
    while (studentTwoSidedTail(high, degreesOfFreedom) > tail && high < 1e12)
        high *= 2.0;
    for (int step = 0; step < 200 && high - low > 1e-12 * high; ++step) {
        const double middle = (low + high) / 2.0;
        if (studentTwoSidedTail(middle, degreesOfFreedom) > tail)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2.0;
}

std::vector<double> halfBinomialCumulative(long long n)
{
    // Each term from log-gamma sums, as 2^-n alone underflows beyond a thousand runs.
    const double logHalfToN = static_cast<double>(n) * std::log(0.5);
    const double logNFactorial = std::lgamma(static_cast<double>(n) + 1.0);
    std::vector<double> cumulative(static_cast<std::size_t>(n + 1));
    double sum = 0.0;
    for (long long i = 0; i <= n; ++i) {
        sum += std::exp(logNFactorial - std::lgamma(static_cast<double>(i) + 1.0) -
                        std::lgamma(static_cast<double>(n - i) + 1.0) + logHalfToN);
        cumulative[static_cast<std::size_t>(i)] = std::min(1.0, sum);
    }
    return cumulative;
}

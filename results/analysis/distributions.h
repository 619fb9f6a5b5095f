// The few probability distributions the estimators and tests need: Student's t (its two-sided
// tail and its quantile, for any positive degrees of freedom, as Welch's test gives fractional
// ones) and the symmetric binomial that order statistics of a median are counted with.
#pragma once

#include <vector>

// The quantile of the standard normal distribution at 0.975: the half-width of a 95 % interval
// in standard errors.
inline constexpr double normalQuantile975 = 1.959963984540054;
// At 0.75: a quartile of the standard normal, for limits at 75 %.
inline constexpr double normalQuantile75 = 0.6744897501960817;

// P(|T| >= t) for T with degreesOfFreedom > 0.
double studentTwoSidedTail(double t, double degreesOfFreedom);
// The t with P(T <= t) = probability, for 0.5 <= probability < 1.
double studentQuantile(double probability, double degreesOfFreedom);

// P(B <= k) for k = 0 to n, B binomial with n trials of probability 1/2; accurate in the lower
// half, where the order statistics of a median are counted.
std::vector<double> halfBinomialCumulative(long long n);

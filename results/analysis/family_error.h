// The error over a family of tests: compare judges some forty figures at once, and its exit
// status says whether any of them changed, so alpha must bound the chance that any unchanged one
// is called changed, not each one's alone. Holm's step-down levels do that for any dependence
// between the tests, and reject everything Bonferroni's alpha / m would and more.
#pragma once

#include <vector>

// The level each test is judged at, in the order given: the i-th smallest p (from 0) is tested
// against alpha / (m - i) while every smaller one was rejected; from the first that is not, every
// later one keeps that first failed level, so a test is rejected exactly when p < its level and
// an interval at 1 - level excludes no change exactly then.
std::vector<double> holmLevels(const std::vector<double>& p, double alpha);

// Between separate sessions most of each test's error is the drift of the machine from one session
// to the other, and that drift is one for every figure of the session: the tests are then nearly
// one test, and Holm's alpha / m, made for tests that could be independent, asks far more than
// the family's error needs (a slowdown of every span by half was found in few pairs). So the
// family is judged by its largest statistic under the one-factor model that drift gives: test i's
// statistic is share_i Z0 + sqrt(1 - share_i^2) Z_i, Z0 the drift common to all, Z_i its own
// error, share_i^2 the part of its variance that is drift. The level returned is the two-sided
// normal level at the critical value c with P(max_i |statistic_i| > c) = alpha; every test is
// judged at it (single step, which holds the family's error for any shares). With no drift it is
// Sidak's level, a hair above Bonferroni's; with all drift, alpha itself.
double commonDriftLevel(const std::vector<double>& driftShares, double alpha);

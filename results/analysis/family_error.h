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

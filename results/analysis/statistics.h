// Summaries of a sample of one figure over repeated runs, and the two-sided Mann-Whitney U test
// that tells a change from the spread of repetitions. Every function takes the sample by value
// and orders its own copy; an empty sample has no summary (these functions need one value).
#pragma once

#include <utility>
#include <vector>

double minimumOf(std::vector<double> sample);
double maximumOf(std::vector<double> sample);
double medianOf(std::vector<double> sample);
// The arithmetic mean; NaN for an empty sample.
double meanOf(const std::vector<double>& values);
// The sample variance, over n - 1; 0 for fewer than two values.
double sampleVarianceOf(const std::vector<double>& values);

// Quartiles by linear interpolation between order statistics: the p-quantile of n sorted values
// x[0..n-1] is x[h] + (h - floor(h)) (x[floor(h)+1] - x[floor(h)]) with h = (n - 1) p (the method
// of most spreadsheets and R's default). The median (p = 0.5) is the same either way.
struct Quartiles {
    double lower = 0.0;   // p = 0.25
    double median = 0.0;  // p = 0.5
    double upper = 0.0;   // p = 0.75
};
double quantileOf(std::vector<double> sample, double p);
Quartiles quartilesOf(std::vector<double> sample);

struct MannWhitney {
    double u = 0.0;  // U of the first sample: pairs (a, b) with a > b, ties counted one half
    double z = 0.0;  // |U - mean| less the continuity correction 0.5, over the tie-corrected deviation
    double p = 1.0;  // two-sided
};

// Both samples in one list sorted by value, each value marked 0 for the first sample and 1 for
// the second: what the rank tests rank.
std::vector<std::pair<double, int>> pooledSorted(const std::vector<double>& first, const std::vector<double>& second);

// Normal approximation with tie correction and continuity correction. p is 1 when every value
// is the same (no spread to test against) or a sample is empty.
MannWhitney mannWhitneyU(const std::vector<double>& first, const std::vector<double>& second);

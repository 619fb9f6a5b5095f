// The difference of the mean spans of two sets of runs, from their tick counts, with its 95 %
// interval and a test of no change that holds for quantised readings: Welch's t with each side's
// standard error kept above what quantisation alone gives (quantisedStandardError). Twenty runs
// that all read 3 ticks against twenty that all read 4 are not a certain change of exactly one
// tick, and Welch's test on the bare sample variances, both 0, would say they are.
#pragma once

#include <vector>

struct MeanDifference {
    double difference = 0.0;  // second mean less first, in ticks
    double ciLow = 0.0;       // 95 %
    double ciHigh = 0.0;
    double degreesOfFreedom = 0.0;  // Welch and Satterthwaite's
    double p = 1.0;                 // two-sided, of no change
};

// Each side needs two runs at least; with fewer the result says nothing (p 1, infinite interval).
MeanDifference meanDifference(const std::vector<double>& firstTicks, const std::vector<double>& secondTicks);

// Per figure over the repetitions of a run: n, median, quartiles, minimum and maximum, and the
// regime the figure measured. Figures are grouped by build, figure, record size and unit; a
// rate printed as n/a has no value and is not counted in n.
#pragma once

#include <string>
#include <vector>

#include "results/report/report.h"

struct FigureSummary {
    std::string build;       // the build that measured it ("orvane-v3"), the record's build
    std::string program;
    std::string figure;
    std::string recordSize;  // "" where the figure has none
    std::string unit;
    int n = 0;               // repetitions with a value
    int missing = 0;         // repetitions that printed n/a
    double median = 0.0;
    double lowerQuartile = 0.0;
    double upperQuartile = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    std::string regime;
    const FigureKind* kind = nullptr;  // the figures' catalogue entry; null for one no program of ours prints
};

// In the order the figures first appear. The regime is filled in by the caller.
std::vector<FigureSummary> summarizeFigures(const std::vector<Report>& runs);

// The interquartile range as a share of the median, in %; 0 when the median is 0.
double relativeSpread(const FigureSummary& summary);

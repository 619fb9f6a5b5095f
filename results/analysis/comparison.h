// Comparing two sets of runs figure by figure: every run in a set is one repetition; a figure is
// matched by program, file size, figure name, record size and unit, and never mixed with another.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/report/report.h"

struct FigureKey {
    std::string program;
    std::string fileMb;
    std::string name;
    std::string recordSize;
    std::string unit;
    bool operator==(const FigureKey&) const = default;
};

struct CompareRule {
    double alpha = 0.05;         // a change needs p below this
    double thresholdPercent = 5;  // and at least this size
    std::size_t minimumRuns = 5;  // on each side, for any verdict
};

enum class Verdict { Faster, Slower, Same, TooFewRuns, BelowResolution };

struct FigureComparison {
    FigureKey key;
    std::size_t baseRuns = 0;
    std::size_t newRuns = 0;
    std::optional<double> baseMedian;     // none when every value is "n/a"
    std::optional<double> newMedian;
    std::optional<double> changePercent;  // none where a median is 0 or none
    std::optional<double> p;              // only where the test was made
    Verdict verdict = Verdict::Same;
};

struct Comparison {
    std::vector<FigureComparison> figures;  // in the order the base shows them
    std::vector<FigureKey> onlyInBase;
    std::vector<FigureKey> onlyInNew;
};

Comparison compareRuns(const std::vector<Report>& base, const std::vector<Report>& fresh,
                       const CompareRule& rule);

const char* verdictName(Verdict verdict);

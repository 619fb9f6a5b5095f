// Comparing two sets of runs figure by figure: every run in a set is one repetition; a figure is
// matched by its key (program, build where a set holds several of one program, file size,
// figure name, record size and unit), and never mixed with another.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/analysis/figure_key.h"
#include "results/report/report.h"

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
    std::optional<double> changePercent;  // none where a median is 0 or none, or below resolution
    std::optional<double> p;              // only where the test was made
    Verdict verdict = Verdict::Same;
    int decimals = 0;  // the most any of its values was printed with
};

struct Comparison {
    std::vector<FigureComparison> figures;  // in the order the base shows them
    std::vector<FigureKey> onlyInBase;
    std::vector<FigureKey> onlyInNew;
    std::string baseBuild;  // the build the user chose of each side, where one was
    std::string newBuild;
};

// A set that holds runs of several builds of one program (a results file of
// `run --builds orvane,orvane-v3`) keys that program's figures by build, so its builds are
// matched build to build and never pooled; a set of one build per program leaves the build out
// of the key, so it matches a log, or a single build picked from another results file.
Comparison compareRuns(const std::vector<Report>& base, const std::vector<Report>& fresh,
                       const CompareRule& rule);

// Whether new differs from base by at least thresholdPercent of base, as the printed decimals
// say: both are medians of numbers printed with at most `decimals` decimals, so their exact
// values are multiples of half the last printed unit, and a difference that falls short of the
// threshold by less than a millionth of that unit is the rounding of binary fractions, not a
// shortfall (0.20 to 0.21 is exactly 5 %).
bool reachesThreshold(double base, double fresh, double thresholdPercent, int decimals);

const char* verdictName(Verdict verdict);

// The page of benchlog compare: the verdict first (which figures got slower or faster), then
// each figure's change with its interval as a forest plot beside the same-zone of the threshold,
// the table of every figure with its verdict and its "same (< X %)" limit (compare --wide's
// table, analysis/comparison_table.h), the drift the intervals hold and where it came from,
// and the false-alarm rate the status keeps.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/comparison.h"
#include "results/analysis/comparison_table.h"

struct CompareSources {
    std::string basePath;
    std::string newPath;
    std::vector<std::string> historyPaths;
};

// The forest plot: one row per figure, its change and interval against 0 and the threshold.
std::string forestPlotSvg(const Comparison& comparison, const CompareRule& rule);

std::string comparePage(const Comparison& comparison, const CompareRule& rule, const CompareSources& sources);

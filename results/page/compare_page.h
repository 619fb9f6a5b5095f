// The page of benchlog compare: the verdict first (which figures got slower or faster), then
// each figure's change with its interval as a forest plot beside the same-zone of the threshold,
// the table of every figure with its verdict and its "same (< X %)" limit, the drift the
// intervals hold and where it came from, and the false-alarm rate the status keeps.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/comparison.h"
#include "results/analysis/comparison_table.h"
#include "results/formats/table.h"

struct CompareSources {
    std::string basePath;
    std::string newPath;
    std::vector<std::string> historyPaths;
};

// Every matched figure as one table: its key, runs, both sides, the change with its interval,
// p, the test and the verdict. Built from the judgement as compare's terminal tables are, so
// their texts agree (comparison_table.cpp writes those, still on its own).
Table comparisonTable(const Comparison& comparison, const CompareRule& rule);

// The forest plot: one row per figure, its change and interval against 0 and the threshold.
std::string forestPlotSvg(const Comparison& comparison, const CompareRule& rule);

std::string comparePage(const Comparison& comparison, const CompareRule& rule, const CompareSources& sources);

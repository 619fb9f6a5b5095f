// Two sets of runs held in memory compared as benchlog compare compares what it read, for the
// tests: each set gathered into a side run by run, then the sides compared.
#pragma once

#include <vector>

#include "results/analysis/comparison.h"
#include "results/report/report.h"

// `history` holds earlier sessions, each a set of runs.
Comparison compareRuns(const std::vector<Report>& base, const std::vector<Report>& fresh,
                       const CompareRule& rule, const std::vector<std::vector<Report>>& history = {});

// The summary benchlog run prints on standard output: per build a heading with its note (runs,
// regime evidence), then one line per figure with the median and its spread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "results/analysis/figure_summary.h"

// buildNotes: text shown after each build's name in its heading.
std::string summaryTable(const std::vector<FigureSummary>& figures, const std::map<std::string, std::string>& buildNotes);

// Chart input from runs held in memory, for the tests: kept by the very rule the plot command
// uses for a file.
#pragma once

#include <string>
#include <vector>

#include "results/chart/chart_input.h"

// Runs as one input's.
std::vector<ChartRun> chartRunsOf(const std::vector<Report>& runs);

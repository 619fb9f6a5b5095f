// Chart input from runs or text held in memory, for the tests: read by the very reader and
// kept by the very rule the plot command uses for a file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "results/chart/chart_input.h"

// Runs as one input's.
std::vector<ChartRun> chartRunsOf(const std::vector<Report>& runs);

// Reads text as the input named path, through a temporary file.
InputOutcome readChartText(const std::string& path, const std::string& text, ChartInput& input,
                           std::FILE* diagnostics = stderr);

// The summary of every figure over the runs, each with the regime it was measured in: for
// orvane the page cache or the device, for veskar the cache the arrays fit, and for a span too
// short for the clock, below resolution.
#pragma once

#include <vector>

#include "results/analysis/figure_summary.h"
#include "results/run/attempt.h"
#include "results/run/results_file.h"

// Also settles context.diskRegime from the first orvane report's file size, when not yet known.
std::vector<FigureSummary> summarize(const std::vector<RunAttempt>& attempts, RunContext& context);

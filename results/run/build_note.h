// The note under a build's heading in the summary: its runs, the regime they ran in and, for
// orvane, the device's evidence for that regime.
#pragma once

#include <vector>

#include "results/run/attempt.h"
#include "results/run/plan.h"
#include "results/run/results_file.h"
#include "results/run/summary_table.h"

// index is the build's place among the planned builds, as the attempts record it.
BuildNote buildNote(const PlannedBuild& build, int index, const std::vector<RunAttempt>& attempts,
                    const RunContext& context);

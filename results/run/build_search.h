// The builds a run request names, each found on disk before anything runs: a name of neither
// program, or a build found nowhere, refuses the whole request.
#pragma once

#include <vector>

#include "results/run/plan.h"
#include "results/run/session.h"

// Fills builds in the order named, each build once; false, with the reason on standard error,
// when the request cannot be run.
bool planBuilds(const RunRequest& request, const RunSystem& system, std::vector<PlannedBuild>& builds);

bool isOrvane(const PlannedBuild& build);

// How many rounds a run request asks for: a fixed repeat, or, under --precision, as many as the
// precision rule wants within the time allowed. The request's repeat and --precision are read
// here only, so the loop, the bar and the results file agree on which of the two a run follows.
#pragma once

#include <vector>

#include "results/run/plan.h"
#include "results/run/session.h"
#include "results/run/stopping_rule.h"

bool precisionAsked(const RunRequest& request);

PrecisionTarget precisionTargetOf(const RunRequest& request);

// The runs planned: none under --precision, where the rule decides as the runs come in.
int runsPlanned(const RunRequest& request, int buildCount);

// The request's rule over these builds: its repeat, or its target judged on their figures.
StoppingRule stoppingRuleFor(const RunRequest& request, const std::vector<PlannedBuild>& builds);

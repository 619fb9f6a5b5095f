// How many rounds a run request asks for: a fixed repeat, or, under --precision, as many as the
// precision rule wants within the time allowed. The request's repeat, --precision and
// --max-time are read here only, so the loop, the bar and the results file agree on which of
// the two a run follows.
#pragma once

#include <vector>

#include "results/run/plan.h"
#include "results/run/progress.h"
#include "results/run/session.h"
#include "results/run/stopping_rule.h"

bool precisionAsked(const RunRequest& request);

PrecisionTarget precisionTargetOf(const RunRequest& request);

// The runs planned of each build, and of all: none under --precision, where the rule decides
// as the runs come in.
int runsOfEachBuild(const RunRequest& request);
int runsPlanned(const RunRequest& request, int buildCount);

// The results file's "repeat": the runs of each build asked for, or under --precision the rounds
// run, which the chart's title and every reader of "repeat" expect.
int recordedRepeat(const RunRequest& request, int roundsRun);

// Under --precision, the bar shows the target, the time allowed and the worst figure so far.
void showTarget(Progress& progress, const RunRequest& request, double worstPercent);

// The request's rule over these builds: its repeat, or its target judged on their figures.
StoppingRule stoppingRuleFor(const RunRequest& request, const std::vector<PlannedBuild>& builds);

// How many rounds a run request asks for: a fixed repeat, or, under --precision, as many as the
// precision rule wants within the time allowed. A test's own rule, when the request holds one,
// overrides both.
#pragma once

#include <vector>

#include "results/run/plan.h"
#include "results/run/precision.h"
#include "results/run/session.h"

bool precisionAsked(const RunRequest& request);

PrecisionTarget precisionTargetOf(const RunRequest& request);

// The runs planned: none under --precision, where the rule decides as the runs come in.
int runsPlanned(const RunRequest& request, int buildCount);

// Asked after each round: run another one? roundsDone whole rounds are behind, elapsedSeconds
// since the first run started.
bool anotherRound(const RunRequest& request, const std::vector<PlannedBuild>& builds, PrecisionRule& rule,
                  int roundsDone, const std::vector<RunAttempt>& attempts, double elapsedSeconds);

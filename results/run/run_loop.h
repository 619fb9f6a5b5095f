// The interleaved rounds: each build once per round, until the request's rounds are done or an
// interruption comes. Between two children the loop only settles the finished one and redraws
// the progress; nothing is parsed for statistics or written to a file.
#pragma once

#include <string>
#include <vector>

#include "results/run/attempt.h"
#include "results/run/plan.h"
#include "results/run/progress_display.h"
#include "results/run/session.h"

// Every run made, in the order made; roundsDone is set to the whole rounds among them.
std::vector<RunAttempt> runRounds(const std::vector<PlannedBuild>& builds, const RunRequest& request,
                                  const RunSystem& system, ProgressDisplay& display, int& roundsDone);

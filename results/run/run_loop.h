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
#include "results/run/stopping_rule.h"

struct RoundsRun {
    std::vector<RunAttempt> attempts;  // every run made, in the order made
    int rounds = 0;                    // the whole rounds among them
    StopAnswer answer;                 // the rule's, once the rounds are over
};

// Rounds until the rule stops them or an interruption comes.
RoundsRun runRounds(const std::vector<PlannedBuild>& builds, const RunRequest& request, const RunSystem& system,
                    ProgressDisplay& display, StoppingRule& rule);

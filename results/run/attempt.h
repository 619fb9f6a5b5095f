// One run of one build in a benchlog run: how the child ended, what it cost, and the figures it
// reported, or why it has none.
#pragma once

#include <optional>
#include <string>

#include "platform/child_process.h"
#include "results/report/report.h"

struct RunAttempt {
    int build = 0;       // index into the planned builds
    int repetition = 0;  // 1 to the repeat count
    ChildEnding ending;
    double wallSeconds = 0.0;        // from start to end of the child, as benchlog saw it
    std::optional<Report> record; // the report's figures; none for a failed run
    std::string failure;             // "" for a run that reported; else what went wrong
    bool interrupted = false;        // an interruption ended it before it could report
};

// Reads the child's standard output as a report of the program; records a failure when the
// child did not exit with 0 or printed no complete report (the message it printed instead is
// kept).
void settleAttempt(RunAttempt& attempt, Program program, const std::string& buildName);

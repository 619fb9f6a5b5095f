// Standard error between runs: the bar on a terminal, plain lines elsewhere, both through the
// RunSystem's message sink. Once standard error
// is gone (a closed pipe or terminal), nothing more is written to it and the runs go on.
#pragma once

#include <string>
#include <vector>

#include "results/run/attempt.h"
#include "results/run/progress.h"
#include "results/run/session.h"

struct ProgressDisplay {
    const RunSystem& system;
    bool bar = false;
    bool open = true;

    // Text as it is: the bar, which moves the cursor, or lines the sink has made.
    void show(const std::string& text)
    {
        open = open && system.messages.write(text);
    }
};

// Seconds left: every run still to come at the mean of its build's runs so far; -1 while a build
// still to run has not run once.
double estimateLeft(const std::vector<RunAttempt>& attempts, const std::vector<int>& runsLeft);

// The runs not cut short by the interruption.
int runsDone(const std::vector<RunAttempt>& attempts);

// The bar before a run; on a terminal only, the plain lines tell of finished runs.
void showStarting(ProgressDisplay& display, const Progress& progress);

// A finished run: a plain line, or on a terminal a line above the bar for a failure only.
void showFinished(ProgressDisplay& display, const Progress& progress, const std::string& buildName,
                  const RunAttempt& attempt);

// The last state of the bar, left on the screen, with the worst figure's precision at the end.
void showLastBar(ProgressDisplay& display, const std::vector<RunAttempt>& attempts, const RunRequest& request,
                 int planned, double seconds, double worstPercent);

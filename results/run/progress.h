// What benchlog run shows on standard error between two runs: a progress bar redrawn in place on
// a terminal, or one plain line per finished run anywhere else. Both are drawn only between
// runs; while a child measures, benchlog writes nothing.
#pragma once

#include <string>

#include "results/analysis/number_text.h"

struct Progress {
    int done = 0;                 // runs finished
    int total = 0;                // runs planned; 0 under --precision, where no count is planned
    std::string running;          // the build about to run, "" when none
    double elapsedSeconds = 0.0;  // since the first run started
    double leftSeconds = -1.0;    // estimate of what is left, -1 while unknown
    // Under --precision: the half-width asked for and the time allowed, and the least precise
    // recoverable figure's half-width at the last judgement (-1 before the first, infinite while
    // some figure has no interval), all as a share of the estimates in %.
    double targetPercent = 0.0;   // 0: no --precision
    double maxSeconds = 0.0;
    double worstPercent = -1.0;
};

// "\r[########            ] 4/10  orvane-v3  0:42 elapsed, about 1:03 left" and an erase to the
// end of the line, so a shorter text leaves nothing behind. Under --precision the bar fills with
// the time allowed: "\r[##    ] 41 runs  veskar  1:02 of 10:00  worst 3.4 %, target 2.0 %".
std::string progressBar(const Progress& progress);

// "4/10 orvane-v3 finished in 2.1 s" with the outcome appended ("", or ": failed ..."); "4
// orvane-v3 ..." when no count is planned. The message sink adds who speaks and the line end.
std::string finishedRunLine(const Progress& progress, const std::string& buildName, double runSeconds,
                            const std::string& outcome);

// 0:42, 12:05, 1:02:03.
std::string clockText(double seconds);

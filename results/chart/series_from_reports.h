// Turns the inputs of benchlog plot into ChartData: every file benchlog reads, and for the
// results files of benchlog run also the host and the regimes recorded beside the runs.
#pragma once

#include <string>
#include <vector>

#include "results/chart/series.h"
#include "results/report/report.h"

// What one input file gave: its runs, and what a results file of benchlog run adds.
struct ChartInput {
    std::string path;
    std::vector<Report> runs;
    std::string host;             // machine.host of a run's results file, else ""
    std::string diskRegime;       // regimes.orvane, else ""
    std::string arrayRegime;      // regimes.veskar_memory, else ""
    std::string started;          // when the run began, e.g. "2026-12-22T17:52:39"
    int repeat = 0;               // runs of each build
};

// Reads the extras of a run's results file from its text; leaves them empty for anything else.
void readRunExtras(const std::string& text, ChartInput& input);

// One series per input, build and (for orvane) drive and file size; the rates are medians with
// their minimum and maximum over the repetitions. orvane's rate of a pass is the file size over
// its seconds (megabytes per second), the bytes it actually moved.
ChartData chartDataFrom(const std::vector<ChartInput>& inputs, const std::string& title);

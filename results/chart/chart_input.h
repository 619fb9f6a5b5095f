// Reads one input of benchlog plot, once: its runs, and for a results file of benchlog run also
// the host, the start and the regimes recorded beside them. Reading once is what lets the input
// be a FIFO or standard input, which can be read only once.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "results/report/input_files.h"
#include "results/report/report.h"

// What one input file gave: its runs, and what a results file of benchlog run adds.
struct ChartInput {
    std::string path;
    std::vector<Report> runs;
    std::string host;         // machine.host of a run's results file, else ""
    std::string diskRegime;   // regimes.orvane, else ""
    std::string arrayRegime;  // regimes.veskar_memory, else ""
    std::string started;      // when the run began, e.g. "2026-12-22T17:52:39"; may be short or ""
    int repeat = 0;           // runs of each build
};

// Reads path ("-" for standard input) as benchlog's other commands read it, with the same
// diagnostics, into input.
InputOutcome readChartInput(const std::string& path, ChartInput& input, std::FILE* diagnostics = stderr);

// The same for an input already open, read to its end and left open; name is what the
// diagnostics call it.
InputOutcome readChartStream(const std::string& name, std::FILE* file, ChartInput& input,
                             std::FILE* diagnostics = stderr);

// The same for an input already held as text, e.g. by a test: read by the same reader.
InputOutcome readChartText(const std::string& path, const std::string& text, ChartInput& input,
                           std::FILE* diagnostics = stderr);

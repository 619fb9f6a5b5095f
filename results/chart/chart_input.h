// Reads one input of benchlog plot, once: its runs, and for a results file of benchlog run also
// the host, the start and the regimes recorded beside them. Reading once is what lets the input
// be a FIFO or standard input, which can be read only once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "results/analysis/tick_recovery.h"
#include "results/report/input_files.h"
#include "results/report/report.h"

// What the chart needs of one figure of one run, the figures being those chartKindsRead lists
// for the run's program: its span in ticks as the report fixes or bounds it, its printed value,
// and what a rate divides by its span.
struct ChartReading {
    SpanTicks span;
    double value = 0.0;
    double work = 0.0;
};

// One run as the chart keeps it, since plot holds every run of every input until the estimates
// are made: who measured it (program, source, drive, file size and build, no figures), one copy
// shared by every run of an input alike in it, and a reading of each figure the chart draws.
struct ChartRun {
    std::shared_ptr<const Report> identity;
    std::vector<ChartReading> readings;  // by the place of their kind in chartKindsRead
    std::uint64_t hasSpan = 0;           // one bit per reading
    std::uint64_t hasValue = 0;
    std::uint64_t hasWork = 0;
    std::vector<std::pair<std::size_t, double>> moreValues;  // a figure printed twice in one run: the later values
};

// What one input file gave: its runs, and what a results file of benchlog run adds.
struct ChartInput {
    std::string path;
    std::vector<ChartRun> runs;
    std::string host;         // machine.host of a run's results file, else ""
    std::string diskRegime;   // regimes.orvane, else ""
    std::string arrayRegime;  // regimes.veskar_memory, else ""
    std::string started;      // when the run began, e.g. "2026-12-22T17:52:39"; may be short or ""
    int repeat = 0;           // runs of each build
    std::vector<std::shared_ptr<const Report>> recentIdentities;  // while reading: those runs may share
};

// Keeps run in input as the chart keeps its runs.
void keepChartRun(ChartInput& input, const Report& run);

// Reads path ("-" for standard input) as benchlog's other commands read it, with the same
// diagnostics, into input.
InputOutcome readChartInput(const std::string& path, ChartInput& input, std::FILE* diagnostics = stderr);

// The same for an input already open, read to its end and left open; name is what the
// diagnostics call it.
InputOutcome readChartStream(const std::string& name, std::FILE* file, ChartInput& input,
                             std::FILE* diagnostics = stderr);

// The same for an input already held as text (run's page, the page of plot): read by the same
// reader.
InputOutcome readChartText(const std::string& path, const std::string& text, ChartInput& input,
                           std::FILE* diagnostics = stderr);

// A results file of benchlog run as its page reads it: the document's own members (the machine,
// the builds, the statistics, how the run ended) as they stand, and of its runs, which are nearly
// all of its bytes, only what the page draws: each figure's values in run order, and each build's
// runs, failures and time. The runs are dropped as they are read, so a session of ten thousand
// rounds costs its numbers, not its JSON.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/figure_summary.h"
#include "results/report/document_reader.h"
#include "results/run/figure_estimates.h"

struct FigureValues {
    std::string build;
    std::string figure;
    std::string recordSize;  // "" where none
    std::string unit;
    std::vector<double> values;  // as printed, in run order; "n/a" is left out
};

struct BuildRuns {
    std::string build;
    std::string program;
    int runs = 0;
    int failed = 0;
    double wallSeconds = 0.0;           // the runs' time together, as benchlog saw each
    std::string fileMb;                 // orvane's file size as its runs printed it; "" for none
    std::vector<std::string> failures;  // the first few messages
    // Each run's block counts as its resource use reported them (-1: not told), and whether it
    // failed, in run order: what the summary's note under the build's heading is made of.
    struct RunBlocks {
        bool failed = false;
        long long inputs = -1;
        long long outputs = -1;
    };
    std::vector<RunBlocks> blocks;
};

struct RunRecord {
    std::string path;
    JsonValue document;  // every member but "runs"
    std::vector<FigureValues> values;
    std::vector<BuildRuns> builds;  // in the order first met
    // The statistics as run's summary holds them, rebuilt from the file: what the terminal said.
    std::vector<FigureSummary> figures;
    std::vector<FigureEstimate> estimates;
};

// The member of a document's object, or null where it is none or the value is no object.
const JsonValue& memberOf(const JsonValue& object, const char* key);

// Reads text, a whole results file. False, with problem saying why, for bytes that are no JSON
// or a document without "statistics" (no results file of benchlog run).
bool readRunRecord(const std::string& path, const std::string& text, RunRecord& record, std::string& problem);

// The values of one figure, none where the runs gave it no value.
const FigureValues* valuesOf(const RunRecord& record, const FigureSummary& figure);

// The parts of a results file of benchlog run that judging a fleet needs: the machine's facts,
// the builds, each figure's statistics, and per build how many runs there were and how many
// failed. The "runs" (nearly all of the file's bytes) are stepped over by a scanner that knows
// strings, escapes and nesting but builds nothing, so a fleet of large files reads at the speed
// of the disk cache; the file goes through a fixed buffer, so memory stays bounded for a file
// of any size. The full reader is document_reader.h.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "results/report/document_reader.h"
#include "results/report/figure_catalogue.h"

struct ScannedStatistic {
    std::string build;
    std::string program;
    std::string figure;
    std::string recordSize;  // empty where the figure has none (null)
    std::string unit;
    long long n = 0;        // runs that gave the figure
    long long missing = 0;  // runs that completed without it
    std::string estimator;  // "median", "mean_ticks", "bound"; empty where none was computed
    std::optional<double> estimate;  // null or absent: none (a bound may carry none)
    std::optional<double> ciLow;
    std::optional<double> ciHigh;    // null: the interval reaches no limit (a rate of 0 s)
    const FigureKind* kind = nullptr;  // the catalogue's entry; none for a figure it does not know
};

// The runs of one build.
struct ScannedRuns {
    std::string build;
    std::string program;
    long long runs = 0;
    long long failed = 0;  // "status" present and not 0
    std::string fileMb;    // orvane's file size as the runs give it; sizes that differ joined by ","
};

// One leaf of the "machine" object, by its path: "host", "drive.mount_options", "caches.0.bytes"
// (an array's elements by their index). A null leaf is not kept: it is unknown.
struct ScannedFact {
    std::string path;
    std::string value;     // a string decoded; a number, true or false as written
    bool isString = false;
    bool isNumber = false;
    bool inArray = false;  // somewhere below an array
    double number = 0.0;
};

struct BuildFlags {
    std::string build;
    std::string flags;     // empty where the build's flags are not known
    std::string compiler;  // empty where not known
    std::string path;      // the program run
};

// Plain records rather than JSON values: a JSON library's value may need memory to be destroyed,
// which it cannot have when a cap on memory is what made reading fail.
struct ScannedResults {
    std::string generator;
    std::string started;  // when the session began, as the file writes it; empty where it says none
    std::vector<ScannedFact> machine;  // empty where the file has none
    std::vector<BuildFlags> builds;
    bool interrupted = false;
    bool hasStatistics = false;
    std::vector<ScannedStatistic> statistics;
    std::vector<ScannedRuns> runs;  // per build, in the order first met
};

// Most statistics entries and builds one file may hold: a session of every figure of both
// programs in several builds is a few hundred; more is no file of ours, and must not make
// memory grow.
inline constexpr std::size_t maxScannedEntries = 100000;
// Leaves of "machine" and the depth of its nesting: a few dozen and three levels are ours.
inline constexpr std::size_t maxMachineFacts = 10000;
inline constexpr int maxMachineDepth = 16;

// Reads the file to its end. False, with problem saying what is wrong, where the bytes are no
// benchlog document, the document is cut short or damaged, or it is no results file (it has no
// "statistics").
bool scanResultsFile(std::FILE* file, ScannedResults& results, std::string& problem);

struct ScannedFile {
    std::string path;
    bool read = false;  // opened, and a results file read to its end; else problem says why
    std::string problem;
    ScannedResults results;
};

// Every file, on up to threads threads at once (each file on one thread, its buffer its own);
// the results in the order given. "-" is standard input.
std::vector<ScannedFile> scanResultsFiles(const std::vector<std::string>& paths, unsigned threads);

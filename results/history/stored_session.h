// One session as the store of sessions keeps it: what its results file says of the machine, the
// builds and every figure, and the file's own bytes, so that a later benchlog can judge its runs
// again. Plain records, the same for either database.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct StoredBuild {
    std::string build;
    std::string program;
    std::string flags;   // empty where the build's flags are not known
    std::string fileMb;  // orvane's file size; empty for veskar
    long long runs = 0;
    long long failed = 0;
};

// One statistics entry of the results file: a figure of one build.
struct StoredFigure {
    std::string program;
    std::string build;
    std::string fileMb;
    std::string figure;      // "seq_write", "copy_array", ...
    std::string recordSize;  // empty where the figure has none
    std::string unit;
    bool higherIsBetter = false;
    std::string estimator;   // "median", "mean_ticks", "bound"; empty where none was computed
    std::optional<double> estimate;  // none for a bound
    std::optional<double> low;
    std::optional<double> high;      // none: the interval reaches no limit
    long long runs = 0;
    long long missing = 0;
};

struct StoredSession {
    std::string contentHash;   // SHA-256 of the file's bytes, in hexadecimal: what the session is known by
    std::string started;       // as the results file says, ISO 8601; empty where it says none
    std::string addedFrom;     // the name history add was given, as UTF-8
    std::string machineClass;  // the facts that make machines alike, as one text
    std::string node;          // the scheduler's node, else the host
    std::string host;
    std::string generator;
    bool interrupted = false;
    std::string machineJson;   // every fact of "machine", as one JSON object of path and value
    std::vector<StoredBuild> builds;
    std::vector<StoredFigure> figures;
    std::string resultsFile;   // the bytes as read
};

// A figure as a series names it: "seq_write 512 (1 MB file)", "copy_array".
inline std::string seriesFigureLabel(const std::string& figure, const std::string& recordSize,
                                     const std::string& fileMb)
{
    std::string label = figure;
    if (!recordSize.empty())
        label += " " + recordSize;
    if (!fileMb.empty())
        label += " (" + fileMb + " MB file)";
    return label;
}

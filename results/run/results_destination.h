// Where the results document goes: the file is opened before the first run, so a run of many
// minutes cannot end in a file that cannot be written, and at the end the document is written
// there or, failing that, somewhere it is not lost.
#pragma once

#include <string>
#include <vector>

#include "platform/replacement_file.h"
#include "results/run/plan.h"
#include "results/run/session.h"

// Opens path for replacement (an existing file stays as it is until the new one is complete),
// or for "" a new file stem.json in the current folder. False, with the reason on standard
// error, for a path that cannot be written or that is one of the programs to run.
bool openResults(const std::string& path, const std::string& stem, const std::vector<PlannedBuild>& builds,
                 const RunSystem& system, ReplacementFile& results);

enum class SavedAt {
    AsAsked,         // the -o file, or standard output for -o -
    Fallback,        // a new file in a fallback folder
    StandardOutput,  // standard output, when no file took them
    Nowhere,
};

struct Saved {
    SavedAt at = SavedAt::Nowhere;
    std::string path;  // the file, for AsAsked to a file and for Fallback
};

// Writes text to the opened results file, or to standard output when toStandardOutput; should
// that fail, to a new file stem.json in the first fallback folder that takes one, or else to
// standard output (unless that is what failed). runs is the count a message of loss names.
Saved saveResults(const std::string& text, bool toStandardOutput, ReplacementFile& results, const std::string& stem,
                  int runs, const RunSystem& system);

// The summary's "results:" line: where the document went.
std::string savedLine(const Saved& saved);

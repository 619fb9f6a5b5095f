// Reads one input named on the command line: a file of orvane blocks and veskar reports in any
// mix, or a document benchlog wrote (told apart by its first character after white space and a
// byte-order mark, '{'); "-" is standard input. Damage goes to standard error as
// "FILE:LINE: what is wrong"; the runs go to takeRun.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "results/report/document_reader.h"
#include "results/report/report.h"

struct InputOutcome {
    bool readable = false;   // opened and read to its end
    long long blocks = 0;    // blocks or runs with figures found, damaged ones included
    long long damaged = 0;   // of these, skipped for damage
    long long failedRuns = 0;  // a document's runs that failed and hold no figures
};

// A benchlog document's members beside its runs go to takeMember, where it is given.
InputOutcome readInput(const std::string& path, const std::function<void(const Report&)>& takeRun,
                       std::FILE* diagnostics = stderr, const MemberSink& takeMember = {});

// The same for an input already open (a temporary file, a stream of the caller's): name is what
// the diagnostics call it, and the stream is read to its end and left open.
InputOutcome readInputStream(const std::string& name, std::FILE* file,
                             const std::function<void(const Report&)>& takeRun, std::FILE* diagnostics = stderr,
                             const MemberSink& takeMember = {});

// Lines are read through a fixed buffer: a longer line is cut there and read as no line of any
// block, so no input can make the reader's memory grow.
inline constexpr std::size_t maxLineLength = 64 * 1024;

// What reading every input of a command, in the order given, came to.
struct ReadSummary {
    bool anyUnusable = false;  // an input could not be read, or held no block at all
    bool anyDamaged = false;
};

// Every input is first checked to exist, and every regular file after the first to hold a
// block, so that a name mistyped or a wrong file is told before any run is read. An input without a single block (or whose every run failed) is most likely the wrong
// file, so it counts as unusable even when the other inputs were fine.
ReadSummary readInputs(const std::vector<std::string>& paths, const std::function<void(const Report&)>& takeRun,
                       std::FILE* diagnostics = stderr);

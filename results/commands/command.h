// The commands of benchlog. Each is a file of its own, command_NAME.cpp, whose addNameCommand
// adds the subcommand, its options and its action to the command line; main only lists them.
// The action leaves the program's exit status in the outcome.
#pragma once

#include <CLI/CLI.hpp>

#include "results/report/input_files.h"

struct CommandOutcome {
    int exitStatus = 0;
};

// Exit statuses shared by the commands.
inline constexpr int exitAllRead = 0;
inline constexpr int exitSomeDamaged = 1;  // csv and json: some block was skipped
inline constexpr int exitSlower = 1;       // compare: some figure got slower
inline constexpr int exitBadInput = 2;     // usage, unreadable input, no block at all
inline constexpr int exitRunFailed = 1;    // run: some run failed
inline constexpr int exitNotWritten = 2;   // run: the results file failed; they went elsewhere

// The status a shell reports for a program ended by that signal (130 for Ctrl-C).
inline int exitForSignal(int signalNumber)
{
    return 128 + signalNumber;
}

// 2 when an input was unusable, 1 when a block was damaged, else 0.
inline int readingStatus(const ReadSummary& summary)
{
    if (summary.anyUnusable)
        return exitBadInput;
    return summary.anyDamaged ? exitSomeDamaged : exitAllRead;
}

void addCsvCommand(CLI::App& app, CommandOutcome& outcome);
void addJsonCommand(CLI::App& app, CommandOutcome& outcome);
void addCompareCommand(CLI::App& app, CommandOutcome& outcome);
void addRunCommand(CLI::App& app, CommandOutcome& outcome);
void addPlotCommand(CLI::App& app, CommandOutcome& outcome);

// The commands of benchlog. Each is a file of its own, commands/NAME.cpp (csv and json share
// commands/conversion.cpp), whose addNameCommand
// adds the subcommand, its options and its action to the command line; main only lists them.
// The action leaves the program's exit status in the outcome.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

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
inline constexpr int exitNotWritten = 2;   // run: the results file (or the summary) failed
inline constexpr int exitNothingSaved = 3; // run: no file and no standard output took the results
inline constexpr int exitNodeOff = 1;      // fleet: an outlier, a node below reference or a failed run

// 2 when an input was unusable, 1 when a block was damaged, else 0.
inline int readingStatus(const ReadSummary& summary)
{
    if (summary.anyUnusable)
        return exitBadInput;
    return summary.anyDamaged ? exitSomeDamaged : exitAllRead;
}

// Option checks that name what is allowed. CLI11's own ranges print their bounds with six
// decimals (the largest double as 309 digits) and call a word that is no number "not in range";
// these say "abc is not a number from 0 to 1". Not-a-number and the infinities are refused: no
// comparison with NaN is ever true, so it would silently switch off every rule it takes part in.
inline std::string boundText(double bound)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", bound);
    return text;
}

inline CLI::Validator numberWithin(double lowest, double highest)
{
    const std::string allowed = highest == std::numeric_limits<double>::infinity()
                                    ? "a number of " + boundText(lowest) + " or more"
                                    : "a number from " + boundText(lowest) + " to " + boundText(highest);
    return CLI::Validator(
        [lowest, highest, allowed](std::string& text) -> std::string {
            // An underflow (1e-400) is read as the nearest double, as CLI11 reads it; an overflow
            // is an infinity and refused.
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            const bool whole = !text.empty() && end == text.c_str() + text.size();
            if (!whole || !std::isfinite(value) || value < lowest || value > highest)
                return "'" + text + "' is not " + allowed;
            return "";
        },
        allowed);
}

inline CLI::Validator numberAtLeast(double lowest)
{
    return numberWithin(lowest, std::numeric_limits<double>::infinity());
}

// A whole number from lowest to highest, written in decimal digits only.
inline CLI::Validator wholeNumberWithin(long long lowest, long long highest)
{
    const std::string allowed = "a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest);
    return CLI::Validator(
        [lowest, highest, allowed](std::string& text) -> std::string {
            char* end = nullptr;
            errno = 0;
            const long long value = std::strtoll(text.c_str(), &end, 10);
            const bool whole = !text.empty() && end == text.c_str() + text.size() && text.find_first_of(" \t+") != 0;
            if (!whole || errno == ERANGE || value < lowest || value > highest)
                return "'" + text + "' is not " + allowed;
            return "";
        },
        allowed);
}

void addCsvCommand(CLI::App& app, CommandOutcome& outcome);
void addJsonCommand(CLI::App& app, CommandOutcome& outcome);
void addCompareCommand(CLI::App& app, CommandOutcome& outcome);
void addRunCommand(CLI::App& app, CommandOutcome& outcome);
void addPlotCommand(CLI::App& app, CommandOutcome& outcome);
void addFleetCommand(CLI::App& app, CommandOutcome& outcome);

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
// these say "abc is not a number from 0 to 1". A number is written plainly, as a person types
// it: digits, a point, an exponent. Blanks, hexadecimal, "inf" and "nan" (which strtod would all
// take) are refused: no comparison with NaN is ever true, so it would silently switch off every
// rule it takes part in. So is a number too small to hold (1e-400 would become 0, or lose its
// digits as a subnormal): the option would mean something else than was written.
inline std::string boundText(double bound)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", bound);
    return text;
}

// An optional minus, digits with at most one point among or after them, and an optional
// exponent of digits; nothing before or after.
inline bool isPlainDecimal(const std::string& text)
{
    std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    std::size_t digits = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+'))
            ++at;
        const std::size_t exponentStart = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == exponentStart)
            return false;
    }
    return at == text.size();
}

// Whether the digits before any exponent hold anything but zeros: then a value of 0 is an underflow.
inline bool writesNonZero(const std::string& text)
{
    for (const char c : text) {
        if (c == 'e' || c == 'E')
            break;
        if (c >= '1' && c <= '9')
            return true;
    }
    return false;
}

inline CLI::Validator numberWithin(double lowest, double highest)
{
    const std::string allowed = highest == std::numeric_limits<double>::infinity()
                                    ? "a number of " + boundText(lowest) + " or more"
                                    : "a number from " + boundText(lowest) + " to " + boundText(highest);
    return CLI::Validator(
        [lowest, highest, allowed](std::string& text) -> std::string {
            if (!isPlainDecimal(text))
                return "'" + text + "' is not " + allowed;
            const double value = std::strtod(text.c_str(), nullptr);
            if ((value == 0.0 && writesNonZero(text)) || std::fpclassify(value) == FP_SUBNORMAL)
                return "'" + text + "' is too close to 0 to be held as a number; write 0 or a larger one";
            if (!std::isfinite(value) || value < lowest || value > highest)
                return "'" + text + "' is not " + allowed;
            return "";
        },
        allowed);
}

inline CLI::Validator numberAtLeast(double lowest)
{
    return numberWithin(lowest, std::numeric_limits<double>::infinity());
}

// A whole number from lowest to highest, written in decimal digits only (an optional minus):
// strtoll alone would also take leading blanks and line ends, and a plus.
inline CLI::Validator wholeNumberWithin(long long lowest, long long highest)
{
    const std::string allowed = "a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest);
    return CLI::Validator(
        [lowest, highest, allowed](std::string& text) -> std::string {
            const std::size_t digitsStart = !text.empty() && text[0] == '-' ? 1 : 0;
            const bool digitsOnly = text.size() > digitsStart &&
                                    text.find_first_not_of("0123456789", digitsStart) == std::string::npos;
            char* end = nullptr;
            errno = 0;
            const long long value = digitsOnly ? std::strtoll(text.c_str(), &end, 10) : 0;
            if (!digitsOnly || errno == ERANGE || value < lowest || value > highest)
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
void addHistoryCommand(CLI::App& app, CommandOutcome& outcome);

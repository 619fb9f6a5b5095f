// benchlog: reads the reports orvane and veskar write back as data (CSV, JSON), compares runs,
// repeats runs and draws charts. main lists the commands, each of which lives in a file of its
// own, and turns what the command line got wrong into a message that names the word at fault
// and what is allowed there.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/process_start.h"
#include "results/benchlog_version.h"
#include "results/commands/command.h"

namespace {

const char* const commandList = "csv, json, compare, run, plot or fleet";

// "benchlog" or "benchlog compare": the part of the command line a message is about.
std::string commandName(const CLI::App& app)
{
    const auto chosen = app.get_subcommands();
    return chosen.empty() ? std::string("benchlog") : "benchlog " + chosen.front()->get_name();
}

// CLI11's own ranges say "Value 0 not in range 0.000000 to 1797...(309 digits).000000": the
// bounds as std::to_string prints them. Said again with the bounds as a person writes them;
// the largest double as upper bound means no bound, and a lower bound that prints as 0.000000
// with it is CLI11's PositiveNumber (the smallest positive double). The checks of command.h say
// it plainly in the first place.
std::string plainRangeText(const std::string& message)
{
    static const std::regex range("Value (.*) not in range (\\S+) to (\\S+)$");
    std::smatch match;
    if (!std::regex_search(message, match, range))
        return message;
    const double lowest = std::strtod(match[2].str().c_str(), nullptr);
    const double highest = std::strtod(match[3].str().c_str(), nullptr);
    const std::string word = "'" + match[1].str() + "' is not ";
    char bounds[96];
    if (highest < std::numeric_limits<double>::max())
        std::snprintf(bounds, sizeof bounds, "a number from %g to %g", lowest, highest);
    else if (lowest == 0.0)
        std::snprintf(bounds, sizeof bounds, "a number above 0");
    else
        std::snprintf(bounds, sizeof bounds, "a number of %g or more", lowest);
    return message.substr(0, static_cast<std::size_t>(match.position(0))) + word + bounds;
}

std::string usageMessage(const CLI::App& app, const CLI::ParseError& error)
{
    const std::string name = commandName(app);
    const auto chosen = app.get_subcommands();
    const std::vector<std::string> extras = chosen.empty() ? app.remaining() : chosen.front()->remaining();
    const std::string help = "Run '" + name + " --help' for what it takes.\n";
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !extras.empty()) {
        const std::string& word = extras.front();
        if (!word.empty() && word[0] == '-')
            return name + ": unknown option '" + word + "'\n" + help;
        if (name == "benchlog")
            return "benchlog: unknown command '" + word + "'; the commands are " + commandList + "\n" + help;
        return name + ": unexpected argument '" + word + "'\n" + help;
    }
    return name + ": " + plainRangeText(error.what()) + "\n" + help;
}

// Help and version go to standard output like any data: a write that fails is an error too,
// or a script would take an empty help text for success.
int finishStandardOutput(const char* what)
{
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    const int reason = errno;
    std::fprintf(stderr, "benchlog: cannot write the %s: %s\n", what,
                 reason != 0 ? std::strerror(reason) : "write error");
    return exitBadInput;
}

}  // namespace

int main(int argc, char** argv)
{
    ignoreFileSizeSignal();
    CLI::App app{"benchlog: the reports of orvane and veskar as data, and a statistical comparison of runs"};
    app.name("benchlog");
    app.set_version_flag("--version", std::string("benchlog ") + suiteVersion);
    app.require_subcommand(0, 1);
    CommandOutcome outcome;
    addCsvCommand(app, outcome);
    addJsonCommand(app, outcome);
    addCompareCommand(app, outcome);
    addRunCommand(app, outcome);
    addPlotCommand(app, outcome);
    addFleetCommand(app, outcome);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        errno = 0;
        app.exit(help);
        return finishStandardOutput("help");
    } catch (const CLI::CallForVersion& version) {
        errno = 0;
        app.exit(version);
        return finishStandardOutput("version");
    } catch (const CLI::ParseError& error) {
        std::fputs(usageMessage(app, error).c_str(), stderr);
        return exitBadInput;
    }
    if (app.get_subcommands().empty()) {
        std::fprintf(stderr, "benchlog: a command is required: %s\nRun 'benchlog --help' for what each does.\n",
                     commandList);
        return exitBadInput;
    }
    return outcome.exitStatus;
}

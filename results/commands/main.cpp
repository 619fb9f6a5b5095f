// benchlog: reads the reports orvane and veskar write back as data (CSV, JSON), compares runs,
// repeats runs and draws charts. main lists the commands, each of which lives in a file of its
// own, and turns what the command line got wrong into a message that names the word at fault
// and what is allowed there. Every message of every command goes out through a MessageSink
// (report/message_sink.h), so no byte of a word the user gave can move the terminal's cursor
// or forge a line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/process_start.h"
#include "results/benchlog_version.h"
#include "results/commands/command.h"
#include "results/report/message_sink.h"

namespace {

const char* const commandList = "csv, json, compare, run, plot, fleet or history";

// "benchlog" or "benchlog compare": the part of the command line a message is about.
std::string commandName(const CLI::App& app)
{
    const auto chosen = app.get_subcommands();
    return chosen.empty() ? std::string("benchlog") : "benchlog " + chosen.front()->get_name();
}

MessageSink messagesOf(const CLI::App& app)
{
    const auto chosen = app.get_subcommands();
    return commandMessages(chosen.empty() ? "" : chosen.front()->get_name());
}

// What was wrong with the command line, in one line: the word at fault is quoted as given, and
// the sink makes it printable with the rest.
std::string usageMessage(const CLI::App& app, const CLI::ParseError& error)
{
    const auto chosen = app.get_subcommands();
    const std::vector<std::string> extras = chosen.empty() ? app.remaining() : chosen.front()->remaining();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !extras.empty()) {
        const std::string& word = extras.front();
        if (!word.empty() && word[0] == '-')
            return "unknown option '" + word + "'";
        if (chosen.empty())
            return "unknown command '" + word + "'; the commands are " + commandList;
        return "unexpected argument '" + word + "'";
    }
    return error.what();
}

// Help and version go to standard output like any data: a write that fails is an error too,
// or a script would take an empty help text for success.
int finishStandardOutput(const char* what)
{
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    const int reason = errno;
    say(commandMessages(""),
        std::string("cannot write the ") + what + ": " + (reason != 0 ? std::strerror(reason) : "write error"));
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
    addHistoryCommand(app, outcome);
    try {
        app.parse(argc, argv);
    } catch (const std::bad_alloc&) {
        // The command's own memory is gone with the unwinding; the message needs only a little.
        say(messagesOf(app), "out of memory; nothing more was written");
        return exitBadInput;
    } catch (const CLI::CallForHelp& help) {
        errno = 0;
        app.exit(help);
        return finishStandardOutput("help");
    } catch (const CLI::CallForVersion& version) {
        errno = 0;
        app.exit(version);
        return finishStandardOutput("version");
    } catch (const CLI::ParseError& error) {
        say(messagesOf(app), usageMessage(app, error));
        printDiagnostic(stderr, "Run '" + commandName(app) + " --help' for what it takes.");
        return exitBadInput;
    } catch (const std::exception& error) {
        // No command throws on purpose; a message and status 2 are still better than an abort.
        say(messagesOf(app), std::string("cannot go on: ") + error.what());
        return exitBadInput;
    }
    if (app.get_subcommands().empty()) {
        say(messagesOf(app), std::string("a command is required: ") + commandList);
        printDiagnostic(stderr, "Run 'benchlog --help' for what each does.");
        return exitBadInput;
    }
    return outcome.exitStatus;
}

// benchlog run: runs orvane and veskar repeatedly and records the figures with the machine's
// facts and the regime of every figure.
#include <memory>
#include <string>
#include <vector>

#include "results/commands/command.h"
#include "results/run/session.h"

void addRunCommand(CLI::App& app, CommandOutcome& outcome)
{
    CLI::App* command = app.add_subcommand(
        "run", "Run the benchmarks repeatedly, interleaved, and record every figure with the machine's facts");
    auto request = std::make_shared<RunRequest>();
    command->add_option("--repeat", request->repeat, "Runs of each build (default 5)")->check(CLI::PositiveNumber);
    command->add_option("--drive", request->drive, "orvane's drive letter (default d)");
    command->add_option("--size", request->size, "orvane's file size character: 1 to 9, : for 10 MB (default 2)");
    command->add_option("--programs", request->programs, "Programs to run (default orvane,veskar)")
        ->delimiter(',')
        ->check(CLI::IsMember({"orvane", "veskar"}));
    command->add_option("--builds", request->builds, "Builds to run instead, e.g. orvane,orvane-v3")->delimiter(',');
    command->add_option("-o,--output", request->outputPath,
                        "Results file (default benchlog-HOST-YYYYmmdd-HHMMSS.json in the current directory)");
    command->footer(
        "Programs are taken from benchlog's own directory, then from PATH. orvane runs in console mode\n"
        "(orvane DRIVE SIZE 0), so no ORVANE.LOG is written; ORVANE_DRIVES passes through.\n"
        "Exit status: 0 all runs reported, 1 a run failed, 2 usage or results file, 130 after Ctrl-C.");
    command->callback([request, &outcome] { outcome.exitStatus = runBenchmarks(*request); });
}

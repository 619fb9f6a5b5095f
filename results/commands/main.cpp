// benchlog: reads the reports orvane and veskar write back as data (CSV, JSON) and compares runs.
// main only lists the commands; each lives in a file of commands/.
#include <CLI/CLI.hpp>

#include "results/benchlog_version.h"
#include "results/commands/command.h"

int main(int argc, char** argv)
{
    CLI::App app{"benchlog: the reports of orvane and veskar as data, and a statistical comparison of runs"};
    app.name("benchlog");
    app.set_version_flag("--version", std::string("benchlog ") + suiteVersion);
    app.require_subcommand(1);
    CommandOutcome outcome;
    addCsvCommand(app, outcome);
    addJsonCommand(app, outcome);
    addCompareCommand(app, outcome);
    addRunCommand(app, outcome);
    addPlotCommand(app, outcome);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version end with 0; every other parse error is a usage error.
        return app.exit(error) == 0 ? 0 : exitBadInput;
    }
    return outcome.exitStatus;
}

// benchlog csv FILE...: every figure of every block as one CSV row.
#include <string>
#include <vector>

#include "results/commands/command.h"
#include "results/formats/csv.h"
#include "results/formats/standard_output.h"
#include "results/report/input_files.h"

// Registers the csv subcommand, whose action streams the inputs run by run: the header enters the
// output's pending text first, each run's rows follow it, and the writer may empty that text
// between runs.
void addCsvCommand(CLI::App& app, CommandOutcome& outcome)
{
    CLI::App* command = app.add_subcommand("csv", "Write every figure of the inputs as CSV, one row per figure");
    auto files = std::make_shared<std::vector<std::string>>();
    command->add_option("FILE", *files, "orvane logs, captured orvane or veskar output, benchlog JSON; - for standard input")
        ->required();
    command->callback([files, &outcome] {
        OutputWriter output;
        startOutput(output);
        output.pending += csvHeader;
        const ReadSummary summary = readInputs(*files, [&output](const Report& run) {
            appendCsvRows(output.pending, run);
            writeWhenFull(output);
        });
        // A failed write outranks the reading status: damaged input and a failed output together
        // give 2, not 1.
        outcome.exitStatus = finishOutput(output) ? readingStatus(summary) : exitBadInput;
    });
}

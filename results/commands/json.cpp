// benchlog json FILE...: the runs of the inputs as one benchlog JSON document.
#include <string>
#include <vector>

#include "results/commands/command.h"
#include "results/formats/json.h"
#include "results/formats/standard_output.h"
#include "results/report/input_files.h"

// Registers a subcommand whose callback streams each run that readInputs hands over into one JSON
// document, between an opening and a closing that are appended even when no run arrives.
void addJsonCommand(CLI::App& app, CommandOutcome& outcome)
{
    CLI::App* command = app.add_subcommand("json", "Write the runs of the inputs as a benchlog JSON document");
    // Shared with the callback, which runs during parsing, after this function has returned.
    auto files = std::make_shared<std::vector<std::string>>();
    command->add_option("FILE", *files, "orvane logs, captured orvane or veskar output, benchlog JSON; - for standard input")
        ->required();
    command->callback([files, &outcome] {
        OutputWriter output;
        startOutput(output);
        appendJsonOpening(output.pending);
        bool first = true;
        const ReadSummary summary = readInputs(*files, [&](const Report& run) {
            appendJsonRun(output.pending, run, first);
            first = false;
            writeWhenFull(output);
        });
        appendJsonClosing(output.pending);
        // A failed finishOutput outranks the reading: exitBadInput is then set even if every input
        // was read.
        outcome.exitStatus = finishOutput(output) ? readingStatus(summary) : exitBadInput;
    });
}

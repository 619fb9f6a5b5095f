// benchlog csv FILE... and benchlog json FILE...: the runs of the inputs, read one at a time and
// written in one of the two formats as they come. The two commands differ only in their format.
#include <memory>
#include <string>
#include <vector>

#include "results/commands/command.h"
#include "results/formats/csv.h"
#include "results/formats/json.h"
#include "results/formats/standard_output.h"
#include "results/report/input_files.h"

namespace {

struct OutputFormat {
    void (*opening)(std::string& out);
    void (*run)(std::string& out, const Report& run, bool first);
    void (*closing)(std::string& out);
};

const OutputFormat csvFormat{[](std::string& out) { out += csvHeader; },
                             [](std::string& out, const Report& run, bool) { appendCsvRows(out, run); },
                             [](std::string&) {}};
const OutputFormat jsonFormat{appendJsonOpening, appendJsonRun, appendJsonClosing};

int convert(const std::vector<std::string>& files, const OutputFormat& format)
{
    OutputWriter output;
    startOutput(output);
    format.opening(output.pending);
    bool first = true;
    const ReadSummary summary = readInputs(files, [&](const Report& run) {
        format.run(output.pending, run, first);
        first = false;
        writeWhenFull(output);
    });
    const int status = readingStatus(summary);
    // Bad input writes nothing, so that no half a document is taken for a whole one. The output
    // is held a megabyte at a time and every file after the first is looked at ahead for a
    // block (readInputs), so rows have gone out only when a later input is a pipe that held none.
    if (status == exitBadInput) {
        discardPending(output);
        return status;
    }
    format.closing(output.pending);
    return finishOutput(output) ? status : exitBadInput;
}

void addConversionCommand(CLI::App& app, CommandOutcome& outcome, const char* name, const char* description,
                          const OutputFormat& format)
{
    CLI::App* command = app.add_subcommand(name, description);
    auto files = std::make_shared<std::vector<std::string>>();
    command->add_option("FILE", *files, "orvane logs, captured orvane or veskar output, benchlog JSON;\n"
                        "- for standard input")
        ->required();
    command->callback([files, &outcome, &format] { outcome.exitStatus = convert(*files, format); });
}

}  // namespace

void addCsvCommand(CLI::App& app, CommandOutcome& outcome)
{
    addConversionCommand(app, outcome, "csv", "Write every figure of the inputs as CSV, one row per figure", csvFormat);
}

void addJsonCommand(CLI::App& app, CommandOutcome& outcome)
{
    addConversionCommand(app, outcome, "json", "Write the runs of the inputs as a benchlog JSON document", jsonFormat);
}

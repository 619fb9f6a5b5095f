// benchlog plot: one SVG chart of the figures of any inputs benchlog reads.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/replacement_file.h"
#include "results/chart/chart_input.h"
#include "results/chart/series_from_reports.h"
#include "results/chart/svg_chart.h"
#include "results/commands/command.h"
#include "results/report/message_sink.h"
#include "results/report/utf8_text.h"

namespace {

const MessageSink plotMessages = commandMessages("plot");

struct PlotRequest {
    std::vector<std::string> files;
    std::string outputPath;
    std::string title;
};

void sayNotWritten(const std::string& path, int error)
{
    say(plotMessages, "cannot write " + path + ": " + std::strerror(error));
}

bool writeChart(const std::string& path, const std::string& svg)
{
    ReplacementFile file;
    if (!openReplacement(file, path)) {
        sayNotWritten(path, errno);
        return false;
    }
    if (!writeReplacement(file, svg)) {
        sayNotWritten(path, errno);
        return false;
    }
    return true;
}

// Whether the chart would replace one of its inputs: a file named as one, or the file standard
// input reads, however either is spelt.
bool replacesAnInput(const PlotRequest& request)
{
    for (const std::string& path : request.files) {
        const bool same = path == "-" ? sameFileAsStandardInput(request.outputPath)
                                      : sameExistingFile(path, request.outputPath);
        if (same)
            return true;
    }
    return false;
}

int plot(const PlotRequest& request)
{
    if (replacesAnInput(request)) {
        say(plotMessages, request.outputPath + " is also an input; the chart would replace it");
        return exitBadInput;
    }
    std::vector<ChartInput> inputs;
    int status = exitAllRead;
    for (const std::string& path : request.files) {
        ChartInput input;
        const InputOutcome outcome = readChartInput(path, input);
        if (!outcome.readable || outcome.blocks == 0) {
            if (outcome.readable)
                say(plotMessages, path + " holds no results");
            status = exitBadInput;
            continue;
        }
        if (outcome.damaged > 0 && status == exitAllRead)
            status = exitSomeDamaged;
        inputs.push_back(std::move(input));
    }
    if (status == exitBadInput)
        return status;
    // A title given is text of the chart's, as a document's names are (utf8_text.h).
    const ChartData data = chartDataFrom(inputs, request.title.empty() ? defaultChartTitle(inputs) : utf8Text(request.title));
    if (data.disk.empty() && data.system.empty()) {
        say(plotMessages, "the inputs hold no completed run");
        return exitBadInput;
    }
    if (!writeChart(request.outputPath, svgChart(data)))
        return exitBadInput;
    return status;
}

}  // namespace

void addPlotCommand(CLI::App& app, CommandOutcome& outcome)
{
    CLI::App* command = app.add_subcommand("plot", "Draw the figures of the inputs as an SVG chart");
    auto request = std::make_shared<PlotRequest>();
    command->add_option("FILE", request->files, "Results of benchlog run, benchlog JSON, orvane logs, captured output")
        ->required();
    command->add_option("-o,--output", request->outputPath, "The SVG file to write (never one of the inputs)")->required();
    command->add_option("--title", request->title, "The chart's title (default: the host or the input)");
    command->footer("One series per input (and build, drive and file size), each figure its estimate over the runs\n"
                    "with a 95 % interval (none for a single run): orvane's four passes of each record size in plain\n"
                    "MB/s moved, and single passes where the report prints them finely enough; veskar's tests as bars.\n"
                    "An existing chart is replaced only by a complete new one.\n"
                    "Exit status: 0 all read, 1 some block damaged and skipped, 2 bad input or unwritable chart.");
    command->callback([request, &outcome] { outcome.exitStatus = plot(*request); });
}

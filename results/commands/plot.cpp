// benchlog plot: one SVG chart of the figures of any inputs benchlog reads.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "results/chart/series_from_reports.h"
#include "results/commands/command.h"
#include "results/report/input_files.h"
#include "results/chart/svg_chart.h"

namespace {

struct PlotRequest {
    std::vector<std::string> files;
    std::string outputPath;
    std::string title;
};

std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string defaultTitle(const std::vector<ChartInput>& inputs)
{
    if (inputs.size() == 1 && !inputs.front().host.empty()) {
        const ChartInput& run = inputs.front();
        return run.host + ": " + std::to_string(run.repeat) + (run.repeat == 1 ? " run" : " runs") + " of each build, " +
               run.started.substr(0, 10) + " " + run.started.substr(11, 5);
    }
    return inputs.size() == 1 ? "Benchmark results: " + inputs.front().path
                              : "Benchmark results of " + std::to_string(inputs.size()) + " inputs";
}

int plot(const PlotRequest& request)
{
    std::vector<ChartInput> inputs;
    int status = exitAllRead;
    for (const std::string& path : request.files) {
        ChartInput input;
        input.path = path;
        const InputOutcome outcome = readInput(path, [&](const Report& run) { input.runs.push_back(run); });
        if (!outcome.readable || outcome.blocks == 0) {
            if (outcome.readable)
                std::fprintf(stderr, "benchlog plot: %s holds no results\n", path.c_str());
            status = exitBadInput;
            continue;
        }
        if (outcome.damaged > 0 && status == exitAllRead)
            status = exitSomeDamaged;
        if (path != "-")
            readRunExtras(readText(path), input);
        inputs.push_back(std::move(input));
    }
    if (status == exitBadInput)
        return status;
    const ChartData data = chartDataFrom(inputs, request.title.empty() ? defaultTitle(inputs) : request.title);
    if (data.disk.empty() && data.system.empty()) {
        std::fprintf(stderr, "benchlog plot: the inputs hold no completed run\n");
        return exitBadInput;
    }
    std::ofstream out(request.outputPath, std::ios::binary | std::ios::trunc);
    out << svgChart(data);
    out.close();
    if (!out) {
        std::fprintf(stderr, "benchlog plot: cannot write %s\n", request.outputPath.c_str());
        return exitBadInput;
    }
    return status;
}

}  // namespace

void addPlotCommand(CLI::App& app, CommandOutcome& outcome)
{
    CLI::App* command = app.add_subcommand("plot", "Draw the figures of the inputs as an SVG chart");
    auto request = std::make_shared<PlotRequest>();
    command->add_option("FILE", request->files, "Results of benchlog run, benchlog JSON, orvane logs, captured output")
        ->required();
    command->add_option("-o,--output", request->outputPath, "The SVG file to write")->required();
    command->add_option("--title", request->title, "The chart's title (default: the host or the input)");
    command->footer("One series per input (and build, drive and file size): orvane's rate of each pass against\n"
                    "record size, veskar's rate of each test as bars, minimum-maximum whiskers over repetitions.\n"
                    "Exit status: 0 all read, 1 some block damaged and skipped, 2 bad input or unwritable chart.");
    command->callback([request, &outcome] { outcome.exitStatus = plot(*request); });
}

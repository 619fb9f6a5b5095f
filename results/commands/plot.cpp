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
#include "results/page/run_page.h"
#include "results/report/message_sink.h"
#include "results/report/open_input.h"
#include "results/report/utf8_text.h"

namespace {

// Turns the named inputs into one SVG chart, or into a page when the output's name asks for one,
// and leaves the exit status in the shared outcome. The command line fills a PlotRequest, and the
// callback hands it to plot, which first refuses an output that is also an input and then goes on
// itself or passes the request to plotPage. Both read every input before they write, so a bad one
// is reported with the others and nothing is written. Both end in writeChart, which goes through a
// ReplacementFile.
const MessageSink plotMessages = commandMessages("plot");

struct PlotRequest {
    std::vector<std::string> files;
    std::string outputPath;
    std::string title;
};

// Takes the error number by value, so building the message here cannot change the errno the caller
// saw.
void sayNotWritten(const std::string& path, int error)
{
    say(plotMessages, "cannot write " + path + ": " + std::strerror(error));
}

// On false the reason has already been said, so callers only return a status. errno is passed on
// straight after the failing call, before anything else can overwrite it.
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
        // As an input, "-" means standard input and has no path to compare, so it needs its own
        // check.
        const bool same = path == "-" ? sameFileAsStandardInput(request.outputPath)
                                      : sameExistingFile(path, request.outputPath);
        if (same)
            return true;
    }
    return false;
}

// An output named .html or .htm is the page of the inputs rather than the chart alone.
bool pageWanted(const std::string& path)
{
    // Five characters are the length of ".html"; a shorter path is taken whole, since the
    // subtraction would wrap around below zero.
    std::string end = path.substr(path.size() >= 5 ? path.size() - 5 : 0);
    for (char& c : end)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // The ending is in lower case by now: "page.HTM" gives "e.htm", and dropping its first
    // character leaves ".htm".
    return end == ".html" || end.substr(1) == ".htm";
}

// The page: each input, a results file of benchlog run, read once as text for both its record
// and the chart of all of them.
int plotPage(const PlotRequest& request)
{
    std::vector<ChartInput> inputs;
    std::vector<RunRecord> records;
    int status = exitAllRead;
    for (const std::string& path : request.files) {
        std::string text;
        std::string problem;
        RunRecord record;
        if (!readWholeInput(path, text, problem) || !readRunRecord(path, text, record, problem)) {
            // The hint about results files is added only when the problem's own text mentions one.
            say(plotMessages, path + ": " + problem +
                                  (problem.find("results file") != std::string::npos
                                             ? "; a page is made of results files of benchlog run"
                                             : ""));
            status = exitBadInput;
            continue;
        }
        ChartInput input;
        const InputOutcome outcome = readChartText(path, text, input);
        // Damage raises the status only from exitAllRead, so it never hides a bad input: damaged,
        // bad, damaged ends as exitBadInput.
        if (outcome.damaged > 0 && status == exitAllRead)
            status = exitSomeDamaged;
        // Inputs and records are added together, after both reads, so they stay in the same order.
        inputs.push_back(std::move(input));
        records.push_back(std::move(record));
    }
    if (status == exitBadInput)
        return status;
    const std::string title = request.title.empty() ? defaultChartTitle(inputs) : utf8Text(request.title);
    const ChartData data = chartDataFrom(inputs, title);
    // Without any series the page is still written, with an empty chart; plot refuses the same
    // data for an SVG.
    const std::string chart = data.disk.empty() && data.system.empty() ? "" : svgChart(data);
    if (!writeChart(request.outputPath, runPage(records, chart, title)))
        return exitBadInput;
    return status;
}

int plot(const PlotRequest& request)
{
    // This must come before any reading or writing, as a finished chart would take the input's
    // place.
    if (replacesAnInput(request)) {
        say(plotMessages, request.outputPath + " is also an input; the " +
                              (pageWanted(request.outputPath) ? "page" : "chart") + " would replace it");
        return exitBadInput;
    }
    if (pageWanted(request.outputPath))
        return plotPage(request);
    std::vector<ChartInput> inputs;
    int status = exitAllRead;
    for (const std::string& path : request.files) {
        ChartInput input;
        const InputOutcome outcome = readChartInput(path, input);
        // A readable input with no blocks counts as bad too, but only that case gets its message
        // here.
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
    CLI::App* command =
        app.add_subcommand("plot", "Draw the figures of the inputs as an SVG chart, or as a page (.html)");
    // The options write into this request and the callback reads it during parsing, after this
    // function has returned; the callback's copy of the pointer keeps it alive.
    auto request = std::make_shared<PlotRequest>();
    command->add_option("FILE", request->files, "Results of benchlog run, benchlog JSON, orvane logs, captured output")
        ->required();
    command->add_option("-o,--output", request->outputPath, "The SVG file to write, or with a name ending .html a\n"
                        "self-contained page of results files (never one of the inputs)")->required();
    command->add_option("--title", request->title, "The chart's title (default: the host or the input)");
    command->footer("One series per input (and build, drive and file size), each figure its estimate over the runs\n"
                    "with a 95 % interval (none for a single run): orvane's four passes of each record size in plain\n"
                    "MB/s moved, and single passes where the report prints them finely enough; veskar's tests as bars.\n"
                    "An output named .html or .htm is one page instead: per results file of benchlog run what ran\n"
                    "and how it ended, the machine's facts, every figure's interval beside a strip of its runs,\n"
                    "and the chart. An existing chart or page is replaced only by a complete new one.\n"
                    "Exit status: 0 all read, 1 some block damaged and skipped, 2 bad input or unwritable chart.");
    // The outcome is held by reference, so it must outlive the parsing.
    command->callback([request, &outcome] { outcome.exitStatus = plot(*request); });
}

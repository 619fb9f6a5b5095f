// benchlog fleet FILE...: the results files of one measurement run on many nodes, judged node by
// node within each machine class: per figure each node's estimate and interval, its ratio to
// the class's median and a verdict; the nodes found off first, with the facts in which they
// differ from the rest. Reference bands are written from a good fleet and judged against
// later; the fleet may be drawn as a chart.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/replacement_file.h"
#include "results/analysis/fleet_judgement.h"
#include "results/analysis/fleet_reference.h"
#include "results/analysis/fleet_table.h"
#include "results/chart/fleet_panel.h"
#include "results/commands/command.h"
#include "results/formats/standard_output.h"
#include "results/page/fleet_page.h"
#include "results/page/page_file.h"
#include "results/report/printable_text.h"
#include "results/report/results_file_scan.h"

namespace {

struct FleetRequest {
    std::vector<std::string> files;
    FleetRule rule;
    bool asJson = false;
    bool asCsv = false;
    std::string referencePath;
    std::string writeReferencePath;
    std::string plotPath;
    std::string title;
    std::string htmlPath;  // --html: the fleet's page as well
};

void complain(const std::string& message)
{
    printDiagnostic(stderr, "benchlog fleet: " + message);
}

bool writeFile(const std::string& path, const std::string& text)
{
    ReplacementFile file;
    if (!openReplacement(file, path)) {
        complain("cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    if (std::fwrite(text.data(), 1, text.size(), file.stream) != text.size()) {
        const int error = errno;
        abandonReplacement(file);
        complain("cannot write " + path + ": " + std::strerror(error));
        return false;
    }
    if (!commitReplacement(file)) {
        complain("cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

// The whole of a small file, refused beyond limit bytes.
bool readSmallFile(const std::string& path, long long limit, std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        complain("cannot read " + path + ": " + std::strerror(errno));
        return false;
    }
    char buffer[65536];
    std::size_t got = 0;
    bool tooLarge = false;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
        if (static_cast<long long>(text.size()) > limit) {
            tooLarge = true;
            break;
        }
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        complain("cannot read " + path + ": " + std::strerror(error));
        return false;
    }
    if (tooLarge) {
        complain(path + " is larger than any fleet reference (" + std::to_string(limit) + " bytes)");
        return false;
    }
    return true;
}

// No output may be one of the inputs, or another output: it would replace what is being read.
bool outputsApart(const FleetRequest& request)
{
    const std::vector<std::pair<const char*, std::string>> outputs = {
        {"--write-reference", request.writeReferencePath}, {"--plot", request.plotPath}, {"--html", request.htmlPath}};
    for (const auto& [option, path] : outputs) {
        if (path.empty())
            continue;
        for (const std::string& input : request.files)
            if (input != "-" && (input == path || sameExistingFile(input, path))) {
                complain(path + " (" + option + ") is also an input; it would be replaced");
                return false;
            }
        if (!request.referencePath.empty() &&
            (request.referencePath == path || sameExistingFile(request.referencePath, path))) {
            complain(path + " (" + option + ") is also the reference read; it would be replaced");
            return false;
        }
    }
    if (!request.writeReferencePath.empty() && !request.plotPath.empty() &&
        (request.writeReferencePath == request.plotPath ||
         sameExistingFile(request.writeReferencePath, request.plotPath))) {
        complain("--write-reference and --plot name one file");
        return false;
    }
    for (const std::string& other : {request.writeReferencePath, request.plotPath})
        if (!request.htmlPath.empty() && !other.empty() && !inputNamedBy(request.htmlPath, {other}).empty()) {
            complain("--html names the file of another output");
            return false;
        }
    return true;
}

std::vector<FleetNode> readNodes(const std::vector<std::string>& paths, bool& allRead)
{
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<ScannedFile> files = scanResultsFiles(paths, threads);
    std::vector<FleetNode> nodes;
    allRead = true;
    for (ScannedFile& file : files) {
        if (!file.read) {
            complain(paths[static_cast<std::size_t>(&file - files.data())] + ": " + file.problem);
            allRead = false;
            continue;
        }
        if (file.results.runs.empty() && file.results.statistics.empty()) {
            complain(file.path + ": holds no run");
            allRead = false;
            continue;
        }
        nodes.push_back(fleetNodeFrom(file.path, std::move(file.results)));
    }
    for (const std::string& name : markSharedNames(nodes)) {
        std::string where;
        int count = 0;
        for (const FleetNode& node : nodes)
            if (node.name == name) {
                where += (count++ == 0 ? "" : ", ") + nodeLabel(node) + " is " + node.file;
            }
        complain("the node " + (name.empty() ? std::string("(no name)") : name) + " is named in " +
                 std::to_string(count) + " files, each ranked as a node of its own: " + where);
    }
    return nodes;
}

int fleet(const FleetRequest& request)
{
    if (request.asJson && request.asCsv) {
        complain("--json and --csv cannot both be given");
        return exitBadInput;
    }
    if (std::count(request.files.begin(), request.files.end(), std::string("-")) > 1) {
        complain("standard input (-) can be read only once");
        return exitBadInput;
    }
    if (!outputsApart(request))
        return exitBadInput;
    std::vector<ReferenceClass> reference;
    if (!request.referencePath.empty()) {
        std::string text;
        std::string problem;
        if (!readSmallFile(request.referencePath, maxReferenceBytes, text))
            return exitBadInput;
        if (!readReference(text, reference, problem)) {
            complain(request.referencePath + ": " + problem);
            return exitBadInput;
        }
    }
    bool allRead = true;
    const std::vector<FleetNode> nodes = readNodes(request.files, allRead);
    if (nodes.empty()) {
        complain("no results file to judge");
        return exitBadInput;
    }
    FleetJudgement judgement = judgeFleet(nodes, request.rule);
    if (!request.referencePath.empty()) {
        const std::vector<FleetClass> missing = classesWithoutReference(judgement, reference);
        for (const FleetClass& key : missing)
            complain(request.referencePath + " holds no reference for the class " + classDescription(key) +
                     "; a reference is for the class it was written from");
        if (!missing.empty()) {
            for (const ReferenceClass& entry : reference)
                complain("its classes: " + classDescription(entry.key));
            return exitBadInput;
        }
        judgement = judgeFleet(nodes, request.rule, &reference);
    }
    OutputWriter output;
    startOutput(output);
    if (request.asJson)
        writeFleetJson(output, judgement, nodes, request.rule);
    else if (request.asCsv)
        writeFleetCsv(output, judgement, nodes);
    else
        writeFleetTable(output, judgement, nodes);
    if (!finishOutput(output))
        return exitBadInput;
    bool written = true;
    if (!request.writeReferencePath.empty()) {
        if (anyNodeOff(judgement))
            complain("some node of this fleet is off; a reference should come from a fleet known to be good");
        written = writeFile(request.writeReferencePath, referenceText(judgement, request.rule)) && written;
    }
    if (!request.plotPath.empty()) {
        const std::string title = request.title.empty() ? "benchlog fleet: " + std::to_string(nodes.size()) + " nodes"
                                                        : request.title;
        written = writeFile(request.plotPath, fleetChart(judgement, nodes, title)) && written;
    }
    if (!request.htmlPath.empty()) {
        const std::string title = request.title.empty() ? "benchlog fleet: " + std::to_string(nodes.size()) + " nodes"
                                                        : request.title;
        const std::string chart = nodes.size() <= fleetChartUpToNodes ? fleetChart(judgement, nodes, title) : "";
        written = writeFile(request.htmlPath, fleetPage(judgement, nodes, request.rule, chart, title)) && written;
    }
    if (!allRead || !written)
        return exitBadInput;
    return anyNodeOff(judgement) ? exitNodeOff : exitAllRead;
}

}  // namespace

void addFleetCommand(CLI::App& app, CommandOutcome& outcome)
{
    CLI::App* command = app.add_subcommand(
        "fleet", "Judge the results files of many nodes, machine class by class");
    auto request = std::make_shared<FleetRequest>();
    command->add_option("FILE", request->files, "Results files of benchlog run, one per node")->required();
    command->add_option("--threshold", request->rule.thresholdPercent,
                        "a node is off only by at least this many percent of its class's\n"
                        "median (default 5)")
        ->check(numberAtLeast(0.0));
    command->add_flag("--json", request->asJson, "write every node and figure as JSON instead of a table");
    command->add_flag("--csv", request->asCsv, "write every node and figure as CSV instead of a table");
    command->add_option("--reference", request->referencePath,
                        "judge each node also against this reference (written by\n"
                        "--write-reference)");
    command->add_option("--write-reference", request->writeReferencePath,
                        "write each class's median and band per figure to this file,\n"
                        "from a good fleet");
    command->add_option("--plot", request->plotPath, "draw the fleet as an SVG chart to this file");
    command->add_option("--html", request->htmlPath, "write the fleet as one self-contained page to this file");
    command->add_option("--title", request->title, "the chart's and the page's title");
    command->footer(
        "Nodes are grouped by program, build, file size, processor model, logical processors, memory\n"
        "size, cache sizes and file system; a class is never ranked against another. A node is an\n"
        "outlier when its whole 95 % interval lies outside its class's band: the median of the nodes'\n"
        "estimates, widened by 4 median absolute deviations or by the threshold, whichever is wider.\n"
        "With --reference, a node whose whole interval lies on the worse side of the reference's band\n"
        "is below reference. For each node found off, the machine facts in which it differs from the\n"
        "rest of its class (mount options, kernel, clock source, free memory, ...).\n"
        "Exit status: 0 every node within, 1 an outlier, a node below reference or a failed run,\n"
        "2 usage, unreadable input, a reference for another class or an unwritable output.");
    command->callback([request, &outcome] {
        // Memory a fleet needs grows with its nodes; under a cap on it, a message and status 2,
        // never an abort.
        try {
            outcome.exitStatus = fleet(*request);
        } catch (const std::bad_alloc&) {
            // A literal: building the message could itself run out.
            std::fputs("benchlog fleet: out of memory\n", stderr);
            outcome.exitStatus = exitBadInput;
        }
    });
}

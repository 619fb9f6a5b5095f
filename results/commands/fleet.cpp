// benchlog fleet FILE...: the results files of one measurement run on many nodes, judged node by
// node within each machine class: per figure each node's estimate and interval, its ratio to
// the class's median and a verdict; the nodes found off first, with the facts in which they
// differ from the rest. Reference bands are written from a good fleet and judged against
// later; the fleet may be drawn as a chart.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <unordered_map>
#include <optional>
#include <string_view>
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
#include "results/analysis/number_text.h"
#include "results/formats/standard_output.h"
#include "results/page/fleet_page.h"
#include "results/page/page_file.h"
#include "results/report/message_sink.h"
#include "results/report/printable_text.h"
#include "results/report/results_file_scan.h"

namespace {

// Shared by the functions below, so that what readNodes, the reference steps and the writers
// report goes through one sink.
const MessageSink fleetMessages = commandMessages("fleet");

// Filled by the options bound in addFleetCommand and then passed as const to fleet() and the
// helpers under it. An empty path or title means that the option was not given, and the code tests
// for exactly that before it reads, writes or draws.
struct FleetRequest {
    std::vector<std::string> files;
    // Holds the value of --threshold. The same rule goes to both calls of judgeFleet and to the
    // JSON, the reference and the page, so that what they state agrees with how the nodes were
    // judged.
    FleetRule rule;
    bool asJson = false;
    bool asCsv = false;
    bool wide = false;
    std::string referencePath;
    std::string writeReferencePath;
    std::string plotPath;
    std::string title;
    std::string htmlPath;  // --html: the fleet's page as well
};

// Puts text at path by way of a ReplacementFile: open, write, then commit. A short write is
// abandoned before the commit. Each of the three failures is reported here, so a caller only has
// to carry the false on into its exit status.
bool writeFile(const std::string& path, const std::string& text)
{
    ReplacementFile file;
    if (!openReplacement(file, path)) {
        say(fleetMessages, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    if (std::fwrite(text.data(), 1, text.size(), file.stream) != text.size()) {
        // errno is kept before the replacement is abandoned, since the calls made in cleaning up
        // may set it anew and the message would then give the wrong reason.
        const int error = errno;
        abandonReplacement(file);
        say(fleetMessages, "cannot write " + path + ": " + std::strerror(error));
        return false;
    }
    if (!commitReplacement(file)) {
        say(fleetMessages, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

// The whole of a small file, refused beyond limit bytes.
bool readSmallFile(const std::string& path, long long limit, std::string& text)
{
    // Binary mode, so that the bytes come as they are stored and the limit counts bytes of the
    // file.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        say(fleetMessages, "cannot read " + path + ": " + std::strerror(errno));
        return false;
    }
    char buffer[65536];
    std::size_t got = 0;
    bool tooLarge = false;
    // The size is tested after a chunk is appended, so a file of exactly limit bytes passes, and
    // text can grow past the limit by no more than one buffer, 65536 bytes, before the loop stops.
    // text is appended to and not cleared, so the caller has to hand in an empty string for the
    // limit to be the file's own.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
        if (static_cast<long long>(text.size()) > limit) {
            tooLarge = true;
            break;
        }
    }
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart and has
    // to be asked while the stream is still open. errno is taken before fclose, which may change
    // it.
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        say(fleetMessages, "cannot read " + path + ": " + std::strerror(error));
        return false;
    }
    if (tooLarge) {
        say(fleetMessages, path + " is larger than any fleet reference (" +
                              std::to_string(limit) + " bytes)");
        return false;
    }
    return true;
}

// No output may be one of the inputs, or another output: it would replace what is being read.
bool outputsApart(const FleetRequest& request)
{
    // The three outputs with the option that names each, so that one loop can hold them against
    // the inputs and the reference and still name the option at fault. An option that was not
    // given has an empty path and is skipped.
    const std::vector<std::pair<const char*, std::string>> outputs = {
        {"--write-reference", request.writeReferencePath}, {"--plot", request.plotPath}, {"--html", request.htmlPath}};
    for (const auto& [option, path] : outputs) {
        if (path.empty())
            continue;
        // A dash is refused for these three, as standard output already carries the table, JSON or
        // CSV, and two documents would run into each other there.
        if (path == "-") {
            say(fleetMessages, std::string(option) +
                                  " -: standard output holds the table (or --json, --csv); name a file");
            return false;
        }
        // A dash among the inputs is standard input and has no path to compare. For the others
        // equal names are enough; sameExistingFile is asked as well, for one file reached by two
        // spellings or a link.
        for (const std::string& input : request.files)
            if (input != "-" && (input == path || sameExistingFile(input, path))) {
                say(fleetMessages,
                          path + " (" + option + ") is also an input; it would be replaced");
                return false;
            }
        // The reference may be read and written in one command, but not under one name: the new
        // bands would take the place of those this fleet was just judged by.
        if (!request.referencePath.empty() &&
            (request.referencePath == path || sameExistingFile(request.referencePath, path))) {
            say(fleetMessages, path + " (" + option +
                                  ") is also the reference read; it would be replaced");
            return false;
        }
    }
    // The loop above holds outputs against what is read; from here on they are held against each
    // other. Equal names are tested first, which also works where neither file exists yet.
    if (!request.writeReferencePath.empty() && !request.plotPath.empty() &&
        (request.writeReferencePath == request.plotPath ||
         sameExistingFile(request.writeReferencePath, request.plotPath))) {
        say(fleetMessages, "--write-reference and --plot name one file");
        return false;
    }
    // --html is compared with the two other outputs in turn. An empty other is an option not
    // given, and a non-empty answer from inputNamedBy is taken as a match.
    for (const std::string& other : {request.writeReferencePath, request.plotPath})
        if (!request.htmlPath.empty() && !other.empty() && !inputNamedBy(request.htmlPath, {other}).empty()) {
            say(fleetMessages, "--html names the file of another output");
            return false;
        }
    return true;
}

// Where a file is no document, what it most likely is: a document with a scheduler's capture of
// the summary or progress around it, or a program's printed report.
std::string hintFor(const std::string& path, const std::string& problem)
{
    // The hint depends on the exact wording of two of the scanner's problems: if either is
    // reworded there, it has to be reworded here too, or the hint no longer appears. Standard
    // input gets no hint, as it has been read already and cannot be opened again by name.
    if (path == "-" || (problem != "not a benchlog document" && problem != "more after the document's end"))
        return "";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return "";
    // Just the first 64 KiB are looked at, however large the file is. The string is cut to what
    // fread returned, so a short file is searched without the zero bytes that filled the rest; an
    // empty one finds nothing and gets no hint.
    std::string start(65536, '\0');
    start.resize(std::fread(start.data(), 1, start.size(), file));
    std::fclose(file);
    // The marker is looked for with and without a space after the colon, as JSON allows both. This
    // test comes before that for a printed report, so a capture that holds both is explained as a
    // document with lines around it.
    if (start.find("\"format\": \"benchlog\"") != std::string::npos ||
        start.find("\"format\":\"benchlog\"") != std::string::npos)
        return "; it holds a results document with other lines around it (progress or the summary, as srun's "
               "--output writes without --error): give --error a file of its own";
    if (start.find("Total elapsed time") != std::string::npos)
        return "; it looks like a program's printed report (a console capture): benchlog run -o FILE writes the "
               "results file fleet reads";
    return "";
}

// What makes two inputs one node: the same results, that is the same machine facts and the same
// statistics, which two sessions never share. A second name of one file (a link, "./" before it)
// holds them as a copy does; its device and inode tell which it was.
std::string contentOf(const ScannedResults& results)
{
    // Seventeen significant digits are enough to tell any two different finite doubles apart, so
    // values that differ in their last bit do not make two nodes look alike. The longest finite
    // text, such as -1.2345678901234567e-308 with its bar, is 25 characters and fits the buffer of
    // 32.
    const auto exact = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g|", value);
        return std::string(text);
    };
    std::string text;
    // Facts, statistics and runs are added in the order in which they were scanned, so the same
    // entries in another order count as different contents. The file's name is left out, or a copy
    // under a second name would not be recognised.
    for (const ScannedFact& fact : results.machine)
        text += fact.path + "=" + fact.value + "\n";
    for (const ScannedStatistic& entry : results.statistics) {
        text += entry.build + "|" + entry.figure + "|" + entry.recordSize + "|" + entry.unit + "|" +
                std::to_string(entry.n) + "|";
        // A missing number is written as a word of its own, so that an absent interval does not
        // compare equal to one of zero.
        for (const std::optional<double>& number : {entry.estimate, entry.ciLow, entry.ciHigh})
            text += number ? exact(*number) : std::string("null|");
        text += "\n";
    }
    for (const ScannedRuns& runs : results.runs)
        text += runs.build + "|" + std::to_string(runs.runs) + "|" + std::to_string(runs.failed) + "\n";
    return text;
}

// A node is counted once however often it is named: three copies of one slow file would be the
// median and put every good node off. Only the contents' hashes are kept, so a fleet of a
// thousand nodes holds no second copy of their statistics; a hash met again is checked in full.
void dropRepeatedNodes(std::vector<FleetNode>& nodes)
{
    // Maps a content's hash to the positions in kept of the nodes that have it. Positions are held
    // and not pointers, because kept moves its elements when it grows. For the inputs A, B and a
    // copy of A, kept becomes A, B; the third input finds position 0 under its hash and is dropped
    // with a message.
    std::unordered_map<std::size_t, std::vector<std::size_t>> seen;
    std::vector<FleetNode> kept;
    for (FleetNode& node : nodes) {
        const std::string content = contentOf(node.results);
        std::vector<std::size_t>& alike = seen[std::hash<std::string>{}(content)];
        // The lookup rebuilds the contents of the kept candidates and compares the full text, so
        // two different nodes whose hashes happen to be equal are both kept.
        const auto first = std::find_if(alike.begin(), alike.end(),
                                        [&](std::size_t k) { return contentOf(kept[k].results) == content; });
        if (first == alike.end()) {
            // The position is noted before the node is added, while the size of kept is still the
            // index the node is about to get. The other way round it would point one past the
            // node.
            alike.push_back(kept.size());
            kept.push_back(std::move(node));
            continue;
        }
        const std::string& earlier = kept[*first].file;
        // Decides the wording alone: the node is dropped in either case. It is still whole here,
        // as it is moved from only on the path that keeps it.
        const bool sameFile = node.file == earlier || sameExistingFile(node.file, earlier);
        say(fleetMessages, node.file + (sameFile ? " is the file " : " holds the results of ") +
                              earlier + ": counted once");
    }
    // The nodes that stay are in the order in which they were first named on the command line.
    nodes = std::move(kept);
}

// Scans the inputs on several threads and turns those that can be used into nodes. An input that
// cannot be read or holds nothing is reported and passed over, with allRead set to false: the rest
// of the fleet is still judged, but fleet() then writes no reference and does not end with
// success.
std::vector<FleetNode> readNodes(const std::vector<std::string>& paths, bool& allRead)
{
    // hardware_concurrency may return 0 where the number is not known, and the outer max turns
    // that into one thread. So 0 gives 1, 4 gives 4 and 64 gives 8.
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<ScannedFile> files = scanResultsFiles(paths, threads);
    std::vector<FleetNode> nodes;
    allRead = true;
    for (ScannedFile& file : files) {
        // The element's place in the vector is used as its index into paths. This needs
        // scanResultsFiles to give one entry per path, in the order of the paths, whichever thread
        // finishes first.
        const std::string& path = paths[static_cast<std::size_t>(&file - files.data())];
        if (!file.read) {
            say(fleetMessages, path + ": " + file.problem + hintFor(path, file.problem));
            allRead = false;
            continue;
        }
        // A document that was read but has neither runs nor statistics would be a node with
        // nothing to judge, so it counts as an input that failed. One of the two is enough to
        // pass.
        if (file.results.runs.empty() && file.results.statistics.empty()) {
            say(fleetMessages, file.path + ": holds no run");
            allRead = false;
            continue;
        }
        nodes.push_back(fleetNodeFrom(file.path, std::move(file.results)));
    }
    // Repeats go before shared names are looked for. Otherwise a file given twice would be
    // announced as two nodes that share a name, and then one of them would be dropped.
    dropRepeatedNodes(nodes);
    // Different results under one name stay separate nodes. The message lists which label stands
    // for which file, since the labels are what tells such nodes apart in the output.
    for (const std::string& name : markSharedNames(nodes)) {
        std::string where;
        int count = 0;
        for (const FleetNode& node : nodes)
            if (node.name == name) {
                where += (count++ == 0 ? "" : ", ") + nodeLabel(node) + " is " + node.file;
            }
        say(fleetMessages, "the node " + (name.empty() ? std::string("(no name)") : name) +
                              " is named in " + std::to_string(count) +
                              " files, each ranked as a node of its own: " + where);
    }
    return nodes;
}

// Reads and parses the reference; false means that the reason has already been reported. The size
// limit is tested before the parser sees any of the text.
bool readReferenceFile(const std::string& path, std::vector<ReferenceClass>& reference)
{
    std::string text;
    std::string problem;
    if (!readSmallFile(path, maxReferenceBytes, text))
        return false;
    if (!readReference(text, reference, problem)) {
        say(fleetMessages, path + ": " + problem);
        return false;
    }
    return true;
}

// The fleet against the reference, or false where the reference cannot judge it: a class it
// has no band for, or a class none of whose figures it has (their units differ, say).
bool judgeAgainstReference(const FleetRequest& request, const std::vector<FleetNode>& nodes,
                           const std::vector<ReferenceClass>& reference, FleetJudgement& judgement)
{
    // The judgement passed in was made from the fleet alone, and its classes are what the
    // reference is checked for. Every class that is missing is named before the refusal, so that
    // one run shows them all.
    const std::vector<FleetClass> missing = classesWithoutReference(judgement, reference);
    for (const FleetClass& key : missing)
        say(fleetMessages, request.referencePath + " holds no reference for the class " +
                              classDescription(key) + "; a reference is for the class it was written from");
    if (!missing.empty()) {
        for (const ReferenceClass& entry : reference)
            say(fleetMessages, "its classes: " + classDescription(entry.key));
        return false;
    }
    // The fleet is judged again from the nodes, this time with the reference, and the result
    // replaces the caller's. The table, the files and the exit status in fleet() therefore follow
    // the second judgement.
    judgement = judgeFleet(nodes, request.rule, &reference);
    bool judged = true;
    for (const ClassReport& report : judgement.classes) {
        std::string without;
        std::size_t banded = 0;
        // Counts the figures that have a reference and collects the judged ones that have none.
        // With three judged figures and a reference for two, the third is named and the class
        // still passes; with a reference for none, banded is 0 and the function ends false.
        for (const ClassFigure& figure : report.figures) {
            if (figure.reference)
                ++banded;
            else if (figure.band.judged)
                without += (without.empty() ? "" : ", ") + figureName(figure.name) +
                           (figureRecordSize(figure.name).empty() ? "" : " " + figureRecordSize(figure.name)) + " (" +
                           figureUnit(figure.name) + ")";
        }
        // A class whose own figures were not judged, for want of nodes say, leaves this text empty
        // and is no reason to refuse the reference.
        if (without.empty())
            continue;
        say(fleetMessages, request.referencePath + " has no band for " + without +
                              " of the class " + classDescription(report.key) +
                              (banded == 0 ? ": it judges nothing of this class" : ""));
        judged = judged && banded > 0;
    }
    return judged;
}

// Nothing is written where the fleet could not be read whole: a reference from part of a good
// fleet would hold the bands of fewer nodes than it says.
bool writeReference(const FleetRequest& request, const FleetJudgement& judgement, bool allRead)
{
    if (!allRead) {
        say(fleetMessages, "--write-reference: not written, since some input could not be read");
        return false;
    }
    std::string text;
    std::vector<std::string> leftOut;
    std::string problem;
    // A class with too few nodes is left out and reported below while the others are written. A
    // false result is a failure of the whole reference, and then no file is touched.
    if (!referenceText(judgement, request.rule, text, leftOut, problem)) {
        say(fleetMessages, "--write-reference: not written: " + problem);
        return false;
    }
    for (const std::string& description : leftOut)
        say(fleetMessages, "--write-reference: left out the class " + description +
                              ": fewer than " + std::to_string(leastNodesToJudge) + " nodes gave any figure");
    // A warning and no refusal: the reference is written all the same, and the choice of a good
    // fleet stays with the user.
    if (anyNodeOff(judgement))
        say(fleetMessages,
                  "some node of this fleet is off or not judged; a reference should come from a "
                  "fleet known to be good");
    return writeFile(request.writeReferencePath, text);
}

// Runs the command in an order that matters: conflicting arguments and clashing paths are refused
// first, then the reference and the nodes are read, the fleet is judged, standard output is
// written, and last the files. Nothing is written before the judgement stands, so a refusal up to
// that point leaves existing files as they were.
int fleet(const FleetRequest& request)
{
    if (request.asJson && request.asCsv) {
        say(fleetMessages, "--json and --csv cannot both be given");
        return exitBadInput;
    }
    if (std::count(request.files.begin(), request.files.end(), std::string("-")) > 1) {
        say(fleetMessages, "standard input (-) can be read only once");
        return exitBadInput;
    }
    if (!outputsApart(request))
        return exitBadInput;
    std::vector<ReferenceClass> reference;
    // The reference is read ahead of the nodes, so that an unreadable one is reported before a
    // large fleet is scanned for nothing.
    if (!request.referencePath.empty() && !readReferenceFile(request.referencePath, reference))
        return exitBadInput;
    bool allRead = true;
    const std::vector<FleetNode> nodes = readNodes(request.files, allRead);
    if (nodes.empty()) {
        say(fleetMessages, "no results file to judge");
        return exitBadInput;
    }
    // This first judgement is needed even with --reference: judgeAgainstReference takes the
    // fleet's classes from it before it judges again.
    FleetJudgement judgement = judgeFleet(nodes, request.rule);
    if (!request.referencePath.empty() && !judgeAgainstReference(request, nodes, reference, judgement))
        return exitBadInput;
    OutputWriter output;
    startOutput(output);
    if (request.asJson)
        writeFleetJson(output, judgement, nodes, request.rule);
    else if (request.asCsv)
        writeFleetCsv(output, judgement, nodes);
    else
        writeFleetTable(output, judgement, nodes, FleetTableOptions{request.wide});
    // When standard output fails, the command ends before the reference, the chart and the page
    // are written.
    if (!finishOutput(output))
        return exitBadInput;
    // In the lines below the writer stands on the left of &&, so it is called whatever happened
    // before. If the reference cannot be written, the chart and the page are still tried, and
    // written stays false for the exit status.
    bool written = true;
    if (!request.writeReferencePath.empty())
        written = writeReference(request, judgement, allRead) && written;
    if (!request.plotPath.empty()) {
        const std::string title = request.title.empty() ? "benchlog fleet: " + std::to_string(nodes.size()) + " nodes"
                                                        : request.title;
        written = writeFile(request.plotPath, fleetChart(judgement, nodes, title)) && written;
    }
    if (!request.htmlPath.empty()) {
        const std::string title = request.title.empty() ? "benchlog fleet: " + std::to_string(nodes.size()) + " nodes"
                                                        : request.title;
        // Beyond fleetChartUpToNodes nodes the page gets an empty chart text and is still written.
        // --plot has no such limit and draws a fleet of any size.
        const std::string chart = nodes.size() <= fleetChartUpToNodes ? fleetChart(judgement, nodes, title) : "";
        written = writeFile(request.htmlPath, fleetPage(judgement, nodes, request.rule, chart, title)) && written;
    }
    // An input that failed or a file not written outranks the verdict: with one unreadable file
    // and one node off, the status is exitBadInput and not exitNodeOff.
    if (!allRead || !written)
        return exitBadInput;
    return anyNodeOff(judgement) ? exitNodeOff : exitAllRead;
}

// The help's numbers are the rule's own constants, so it cannot tell of other defaults.
std::string ruleHelp()
{
    const auto number = [](double value) { return formatted("%g", value); };
    return "Nodes are grouped by program, build, processor model, logical processors, memory size and\n"
           "cache sizes, and for orvane also file size and file system; a class is never ranked against\n"
           "another. A node is an outlier when its whole 95 % interval lies outside its class's band: the\n"
           "median of the nodes' estimates, widened by " +
           number(defaultSpreadMads) +
           " median absolute deviations or by the threshold,\n"
           "whichever is wider; a class of fewer than " +
           std::to_string(leastNodesToJudge) +
           " nodes is not judged. With --reference, a node\n"
           "whose whole interval lies on the worse side of the reference's band and of its class's is\n"
           "below reference, and where most of its class lies beyond the reference, the class moved.\n"
           "For each node found off, the machine facts in which it differs from the rest of its class,\n"
           "the likely causes first.\n"
           "Exit status: 0 every node judged and within, 1 a node off, not judged or without a result, or\n"
           "a failed run, 2 usage, unreadable input, a reference that cannot judge this fleet or an\n"
           "unwritable output.";
}

}  // namespace

void addFleetCommand(CLI::App& app, CommandOutcome& outcome)
{
    CLI::App* command = app.add_subcommand(
        "fleet", "Judge the results files of many nodes, machine class by class");
    // The options keep references to the fields of this request, and they are filled in when the
    // command line is parsed, after this function has returned. The callback's copy of the shared
    // pointer keeps the request alive until then; outcome is held by reference and has to outlive
    // the parsing.
    auto request = std::make_shared<FleetRequest>();
    command->add_option("FILE", request->files, "Results files of benchlog run, one per node")->required();
    // A negative threshold is refused while the command line is parsed, so the judgement does not
    // see one. Zero is allowed.
    command->add_option("--threshold", request->rule.thresholdPercent,
                        "a node is off only by at least this many percent of its class's\n"
                        "median (default " +
                            formatted("%g", defaultThresholdPercent) + ")")
        ->check(numberAtLeast(0.0));
    command->add_flag("--json", request->asJson, "write every node and figure as JSON instead of a table");
    command->add_flag("--csv", request->asCsv, "write every node and figure as CSV instead of a table");
    command->add_flag("--wide", request->wide, "list every row in the table, not only those not within");
    command->add_option("--reference", request->referencePath,
                        "judge each node also against this reference (written by\n"
                        "--write-reference)");
    command->add_option("--write-reference", request->writeReferencePath,
                        "write each class's median and band per figure to this file,\n"
                        "from a good fleet");
    command->add_option("--plot", request->plotPath, "draw the fleet as an SVG chart to this file");
    command->add_option("--html", request->htmlPath, "write the fleet as one self-contained page to this file");
    command->add_option("--title", request->title, "the chart's and the page's title");
    command->footer(ruleHelp());
    // Runs once the options have been parsed, and hands the status back through outcome.
    command->callback([request, &outcome] {
        // Memory a fleet needs grows with its nodes; under a cap on it, a message and status 2,
        // never an abort.
        try {
            outcome.exitStatus = fleet(*request);
        } catch (const std::bad_alloc&) {
            // What the judgement held is freed by now, so the message has room.
            say(fleetMessages, "out of memory");
            outcome.exitStatus = exitBadInput;
        }
    });
}

// benchlog compare BASE NEW: per matched figure, the estimates of both sides and the change with
// its test (the difference of the mean clock ticks where the reports fix them, the Mann-Whitney U
// test of the printed values elsewhere), as a table (narrow, or one column per key field with
// --wide) or as JSON; exit status 1 when a figure got slower, so a CI job can be gated on it.
#include <cstdio>
#include <string_view>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/replacement_file.h"
#include "results/analysis/comparison.h"
#include "results/analysis/comparison_table.h"
#include "results/analysis/stored_history.h"
#include "results/commands/command.h"
#include "results/formats/json.h"
#include "results/formats/standard_output.h"
#include "results/page/compare_page.h"
#include "results/page/page_file.h"
#include "results/report/content_hash.h"
#include "results/report/input_files.h"
#include "results/report/message_sink.h"
#include "results/report/printable_text.h"
#include "results/report/utf8_text.h"

namespace {

const MessageSink compareMessages = commandMessages("compare");

struct CompareOptions {
    std::string basePath;
    std::string newPath;
    std::string baseBuild;  // only the runs of this build, where given
    std::string newBuild;
    std::vector<std::string> historyPaths;  // earlier sessions, one per file
    bool oneSession = false;                // BASE and NEW were interleaved in one session
    CompareRule rule;
    bool asJson = false;
    bool wide = false;
    std::string htmlPath;  // --html: the page of the comparison as well
};

// --html: the page, written after the table; false with a message where it could not be.
bool writeComparePage(const CompareOptions& options, const Comparison& comparison, const CompareRule& rule)
{
    std::string problem;
    if (writePageFile(options.htmlPath, comparePage(comparison, rule, {options.basePath, options.newPath, options.historyPaths}),
                      problem))
        return true;
    say(compareMessages, "cannot write " + options.htmlPath + ": " + problem);
    return false;
}

std::string listOf(const std::set<std::string>& builds)
{
    std::string text;
    for (const std::string& build : builds)
        text += (text.empty() ? "" : ", ") + (build.empty() ? std::string("(none recorded)") : build);
    return text;
}

// One side's runs, of the chosen build where one is named, each brought down to its figures'
// numbers as it is read. False, with a message, when the side gives nothing to compare: an input
// unusable, or no completed run (of that build).
bool readSide(const char* side, const std::string& path, const std::string& build, CompareSide& runs)
{
    std::set<std::string> buildsSeen;
    const ReadSummary summary = readInputs({path}, [&](const Report& run) {
        buildsSeen.insert(run.build);
        if (build.empty() || run.build == build)
            addRun(runs, run);
    });
    if (summary.anyUnusable)
        return false;
    if (runs.runCount > 0)
        return true;
    const std::string named = std::string(side) + " (" + path + ")";
    if (build.empty())
        say(compareMessages, named + " holds no completed run");
    else
        say(compareMessages, named + " holds no run of the build '" + build + "'; its builds: " + listOf(buildsSeen));
    return false;
}

// Builds of one program among the runs of a side, when there are several; else none.
std::set<std::string> severalBuilds(const CompareSide& runs)
{
    for (const auto& [program, builds] : runs.buildsOf)
        if (keyedByBuild(runs, program))
            return builds;
    return {};
}

// Nothing compared is no pass: a gate on the status must not succeed on it. Where one side holds
// several builds and the other one, each build of the first is keyed by its name and the other
// side's figures by none, so the user is told how to pick.
void explainNothingMatched(const Comparison& comparison, const CompareSide& base, const CompareSide& fresh)
{
    say(compareMessages, "BASE and NEW have no figure in common (" + std::to_string(comparison.onlyInBase.size()) +
                             " only in BASE, " + std::to_string(comparison.onlyInNew.size()) + " only in NEW)");
    const std::set<std::string> baseBuilds = severalBuilds(base);
    const std::set<std::string> newBuilds = severalBuilds(fresh);
    if (baseBuilds.empty() != newBuilds.empty()) {
        const bool inNew = baseBuilds.empty();
        say(compareMessages, std::string(inNew ? "NEW" : "BASE") + " holds the builds " +
                                 listOf(inNew ? newBuilds : baseBuilds) + "; choose one with " +
                                 (inNew ? "--new-build" : "--base-build"));
    }
}

// Where a side or a history session came from: its file's identity and content, where it is a
// file (standard input has neither, and is told apart by nothing).
SessionOrigin originOf(const std::string& path)
{
    SessionOrigin origin;
    origin.path = path;
    if (path == "-")
        return origin;
    const FileIdentity identity = fileIdentityOf(path);
    origin.identified = identity.known;
    origin.device = identity.device;
    origin.inode = identity.inode;
    // Only a plain file is read again: a FIFO would wait for a writer that has gone.
    if (identity.regular)
        origin.contentHash = contentHashOf(path);
    return origin;
}

// A table shows names as a terminal would: a build or figure name with a line end or an ESC in
// it (which a document may hold) would otherwise forge a row or move the cursor. JSON escapes
// them itself.
FigureKey printableKey(const FigureKey& key)
{
    return FigureKey{printableText(key.program), printableText(key.build), printableText(key.fileMb),
                     printableText(key.name),    printableText(key.recordSize), printableText(key.unit), key.kind};
}

Comparison printableNames(const Comparison& comparison)
{
    Comparison shown = comparison;
    for (FigureComparison& figure : shown.figures)
        figure.key = printableKey(figure.key);
    for (FigureKey& key : shown.onlyInBase)
        key = printableKey(key);
    for (FigureKey& key : shown.onlyInNew)
        key = printableKey(key);
    for (std::string& note : shown.historyNotes)
        note = printableText(note);
    shown.baseBuild = printableText(comparison.baseBuild);
    shown.newBuild = printableText(comparison.newBuild);
    return shown;
}

void runCompare(const CompareOptions& options, CommandOutcome& outcome)
{
    if (options.basePath == "-" && options.newPath == "-") {
        say(compareMessages, "BASE and NEW cannot both be standard input (-)");
        outcome.exitStatus = exitBadInput;
        return;
    }
    // One session has no drift between its builds, so a history would teach it nothing it uses;
    // taking it silently would let the user believe it was used.
    if (options.oneSession && !options.historyPaths.empty()) {
        printDiagnostic(stderr, "benchlog compare: --history is for separate sessions; with --one-session BASE and NEW "
                                "share one session, and no drift between sessions is held");
        outcome.exitStatus = exitBadInput;
        return;
    }
    // A build named on the command line is read as a document's names are (utf8_text.h).
    const std::string baseBuild = utf8Text(options.baseBuild);
    const std::string newBuild = utf8Text(options.newBuild);
    if (!options.htmlPath.empty()) {
        std::vector<std::string> inputs = options.historyPaths;
        inputs.insert(inputs.end(), {options.basePath, options.newPath});
        if (const std::string input = inputNamedBy(options.htmlPath, inputs); !input.empty()) {
            say(compareMessages, options.htmlPath + " (--html) is also an input; it would be replaced");
            outcome.exitStatus = exitBadInput;
            return;
        }
    }
    CompareSide base;
    CompareSide fresh;
    const bool baseRead = readSide("BASE", options.basePath, baseBuild, base);
    const bool newRead = readSide("NEW", options.newPath, newBuild, fresh);
    base.origin = originOf(options.basePath);
    fresh.origin = originOf(options.newPath);
    if (!baseRead || !newRead) {
        outcome.exitStatus = exitBadInput;
        return;
    }
    // Earlier sessions, one per file, each keyed as BASE's runs are: the spread between their
    // means is what a separate session may differ by.
    std::vector<HistorySession> history;
    for (const std::string& path : options.historyPaths) {
        // A store of sessions gives the sessions of BASE's machine class, as many files would.
        if (namesSessionStore(path)) {
            std::size_t taken = 0;
            std::string problem;
            if (!historyFromStore(path, options.basePath, options.newPath, base, fresh, history, taken, problem)) {
                say(compareMessages, "--history " + path + ": " + problem);
                outcome.exitStatus = exitBadInput;
                return;
            }
            continue;
        }
        HistorySession session;
        session.origin = originOf(path);
        if (readInputs({path}, [&](const Report& run) { addRun(session, run); }).anyUnusable) {
            outcome.exitStatus = exitBadInput;
            return;
        }
        history.push_back(std::move(session));
    }
    CompareRule rule = options.rule;
    // Two inputs are two sessions unless said otherwise; one results file compared build against
    // build is one session, its builds interleaved, however its two names are spelt.
    rule.separateSessions = !options.oneSession && options.basePath != options.newPath &&
                            !sameExistingFile(options.basePath, options.newPath);
    Comparison comparison = compareSides(base, fresh, rule, history);
    comparison.baseBuild = baseBuild;
    comparison.newBuild = newBuild;
    if (comparison.figures.empty()) {
        explainNothingMatched(comparison, base, fresh);
        outcome.exitStatus = exitBadInput;
        return;
    }
    OutputWriter output;
    startOutput(output);
    if (options.asJson) {
        output.pending = comparisonJson(comparison, rule);
        escapeTerminalControls(output.pending);
    } else {
        const Comparison shown = printableNames(comparison);
        output.pending = options.wide ? wideComparisonTable(shown, rule) : narrowComparisonTable(shown, rule);
    }
    if (!finishOutput(output) || (!options.htmlPath.empty() && !writeComparePage(options, comparison, rule))) {
        outcome.exitStatus = exitBadInput;
        return;
    }
    outcome.exitStatus = exitAllRead;
    for (const FigureComparison& figure : comparison.figures)
        if (figure.verdict == Verdict::Slower)
            outcome.exitStatus = exitSlower;
}

}  // namespace

void addCompareCommand(CLI::App& app, CommandOutcome& outcome)
{
    CLI::App* command = app.add_subcommand(
        "compare", "Compare the runs of BASE with those of NEW, figure by figure");
    auto options = std::make_shared<CompareOptions>();
    command->add_option("BASE", options->basePath, "the runs to compare against (any input benchlog reads)")
        ->required();
    command->add_option("NEW", options->newPath, "the runs to compare (any input benchlog reads)")->required();
    command->add_option("--alpha", options->rule.alpha, "the chance that unchanged builds have any figure called changed\n"
                        "(default 0.05); each figure is judged at its Holm level, its interval\n"
                        "at 1 - that level")
        ->check(numberWithin(0.0, 1.0));
    command->add_option("--threshold", options->rule.thresholdPercent,
                        "a change needs at least this many percent (default 5)")
        ->check(numberAtLeast(0.0));
    command->add_option("--base-build", options->baseBuild,
                        "only BASE's runs of this build, from a results file of benchlog run");
    command->add_option("--new-build", options->newBuild, "only NEW's runs of this build");
    command->add_option("--history", options->historyPaths,
                        "earlier sessions of BASE's build, one per file, or a store of sessions\n"
                        "(history add): the spread between sessions they show is held in the\n"
                        "intervals of separate sessions; a file that is BASE, NEW, given twice,\n"
                        "or of another program, build or size is not used, with a note")
        ->expected(1, -1);
    command->add_flag("--one-session", options->oneSession,
                      "BASE and NEW were run interleaved in one session (as run --builds\n"
                      "does): no drift between them");
    command->add_flag("--json", options->asJson, "write the comparison as JSON instead of a table");
    command->add_flag("--wide", options->wide, "a table of one column per field (wider than 100 columns)");
    command->add_option("--html", options->htmlPath,
                        "also write the comparison as one self-contained page to this file\n"
                        "(never one of the inputs)");
    command->footer("A results file of several builds of one program is compared build by build; pick one\n"
                    "build of each side with --base-build and --new-build (the same file may be both).\n"
                    "The strong form is one session: run base and new interleaved (benchlog run --builds base,new)\n"
                    "and compare that file with itself by build. Two different files are separate sessions, whose\n"
                    "means differ also by how the machine drifted between them: every figure's test then holds\n"
                    "that drift (learnt from --history, else assumed at 15 % of the figure), and a smaller change\n"
                    "gets no verdict. same (< X %): a change larger than X lies outside the change's interval.\n"
                    "The exit status holds alpha over all figures at once (Holm within one session, the level\n"
                    "of the largest under a shared drift between sessions).\n"
                    "Exit status: 0 no figure got slower, 1 some figure got slower, 2 usage or bad input (or a\n"
                    "page that could not be written).");
    command->callback([options, &outcome] { runCompare(*options, outcome); });
}

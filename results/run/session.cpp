// The run loop and the steps around it. Everything that is not a measurement (finding the
// programs, reading the machine's facts, parsing, statistics, writing) happens before the first
// child or after the last; between two children benchlog only reads the finished child's output
// and redraws its progress. Every question to the system goes through the RunSystem.
#include "results/run/session.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/replacement_file.h"
#include "results/analysis/figure_summary.h"
#include "results/analysis/regime.h"
#include "results/analysis/statistics.h"
#include "results/report/figure_catalogue.h"
#include "results/report/printable_text.h"
#include "results/run/figure_estimates.h"
#include "results/run/plan.h"
#include "results/run/precision.h"
#include "results/run/progress.h"
#include "results/run/results_file.h"
#include "results/run/summary_table.h"

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string twoDigits(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string isoTime(const LocalTime& time)
{
    return std::to_string(time.year) + "-" + twoDigits(time.month + 1) + "-" + twoDigits(time.day) + "T" +
           twoDigits(time.hour) + ":" + twoDigits(time.minute) + ":" + twoDigits(time.second);
}

// The default results name without its ".json": benchlog-HOST-YYYYmmdd-HHMMSS. A host name may
// hold characters a file name should not.
std::string defaultFileStem(const std::string& host, const LocalTime& time)
{
    std::string safeHost;
    for (char c : host)
        safeHost += isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ? c : '_';
    if (safeHost.empty())
        safeHost = "host";
    return "benchlog-" + safeHost + "-" + std::to_string(time.year) + twoDigits(time.month + 1) + twoDigits(time.day) +
           "-" + twoDigits(time.hour) + twoDigits(time.minute) + twoDigits(time.second);
}

// Two runs started in the same second, or a name someone planted in a shared folder, must not
// meet in one file: the name is made new, stem.json, else stem-2.json, stem-3.json...
// folder "" is the current one, and the name is then given as a plain file name.
bool openNumberedNewFile(ReplacementFile& file, const std::string& folder, const std::string& stem)
{
    constexpr int tries = 1000;
    for (int number = 1; number <= tries; ++number) {
        std::string name = folder.empty() ? stem : folder + "/" + stem;
        if (number > 1) {
            name += '-';
            name += std::to_string(number);
        }
        name += ".json";
        if (openNewFile(file, name))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool isOrvane(const PlannedBuild& build)
{
    return programNamed(build.program) == Program::Orvane;
}

bool planBuilds(const RunRequest& request, const RunSystem& system, std::vector<PlannedBuild>& builds)
{
    const std::vector<std::string>& names = request.builds.empty() ? request.programs : request.builds;
    for (const std::string& name : names) {
        const std::string program = programOfBuild(name);
        if (program.empty()) {
            system.writeDiagnostics("benchlog run: " + printableText(name) + " is no build of orvane or veskar\n");
            return false;
        }
        const std::string path = system.findProgram(name);
        if (path.empty()) {
            system.writeDiagnostics("benchlog run: cannot find " + printableText(name) + " beside benchlog or on PATH\n");
            return false;
        }
        if (std::none_of(builds.begin(), builds.end(), [&](const PlannedBuild& b) { return b.buildName == name; }))
            builds.push_back({program, name, path});
    }
    if (builds.empty()) {
        system.writeDiagnostics("benchlog run: no program to run\n");
        return false;
    }
    return true;
}

// The results file is opened before the first run, so a run of many minutes cannot end in a
// file that cannot be written; an existing file stays as it is until the new one is complete.
// The default name is made new in the current folder.
bool openResults(const std::string& path, const std::string& stem, const std::vector<PlannedBuild>& builds,
                 const RunSystem& system, ReplacementFile& results)
{
    if (path.empty()) {
        if (openNumberedNewFile(results, "", stem))
            return true;
        system.writeDiagnostics("benchlog run: cannot write " + printableText(stem) + ".json in the current folder: " +
                                std::strerror(errno) + "\n");
        return false;
    }
    for (const PlannedBuild& build : builds)
        if (sameExistingFile(path, build.path)) {
            system.writeDiagnostics("benchlog run: the results file " + printableText(path) + " is the program " +
                                    printableText(build.buildName) + "; name another file\n");
            return false;
        }
    if (!openReplacement(results, path)) {
        if (system.interruptionSignal() != 0)
            system.writeDiagnostics("benchlog run: interrupted while opening " + printableText(path) +
                                    "; nothing was run\n");
        else
            system.writeDiagnostics("benchlog run: cannot write " + printableText(path) + ": " + std::strerror(errno) +
                                    "\n");
        return false;
    }
    return true;
}

// orvane fails at once on a drive folder that does not exist, with a message that names no
// folder; the user learns which folder it was before the first run.
void noteMissingDrive(const RunRequest& request, const std::vector<PlannedBuild>& builds, const RunSystem& system)
{
    if (std::none_of(builds.begin(), builds.end(), isOrvane))
        return;
    const std::string folder = system.driveDirectory(request.drive[0]);
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        system.writeDiagnostics("benchlog run: drive " + request.drive.substr(0, 1) + " is the folder " +
                                printableText(folder.empty() ? "(none)" : folder) +
                                ", which does not exist: orvane cannot run there\n");
}

RunContext gatherContext(const RunRequest& request, const RunSystem& system, const LocalTime& startedAt)
{
    RunContext context;
    context.startedAt = isoTime(startedAt);
    context.repeat = request.repeat;
    context.machine = system.machineFacts();
    context.drive = system.driveFacts(system.driveDirectory(request.drive[0]));
    context.arrayRegime = arrayRegime(context.machine.caches);
    context.size = request.size;
    return context;
}

std::vector<std::string> argumentsFor(const PlannedBuild& build, const RunRequest& request)
{
    // Log switch 0: the report comes to the console, so the user's ORVANE.LOG is never touched.
    if (isOrvane(build))
        return {request.drive.substr(0, 1), orvaneSizeArgument(request.size), "0"};
    return {};
}

// Standard error between runs: the bar on a terminal, plain lines elsewhere. Once standard error
// is gone (a closed pipe or terminal), nothing more is written to it and the runs go on.
struct ProgressDisplay {
    const RunSystem& system;
    bool bar = false;
    bool open = true;

    void show(const std::string& text)
    {
        open = open && system.writeDiagnostics(text);
    }
};

// Seconds left: every run still to come at the mean of its build's runs so far. Unknown while a
// build still to run has not run once: builds can differ a hundredfold, and a guess from the
// others would show "0:00 left" before an hour of work.
double estimateLeft(const std::vector<RunAttempt>& attempts, const std::vector<int>& runsLeft)
{
    std::map<int, std::pair<double, int>> byBuild;
    for (const RunAttempt& attempt : attempts) {
        byBuild[attempt.build].first += attempt.wallSeconds;
        ++byBuild[attempt.build].second;
    }
    double left = 0.0;
    for (std::size_t build = 0; build < runsLeft.size(); ++build) {
        if (runsLeft[build] == 0)
            continue;
        const auto found = byBuild.find(static_cast<int>(build));
        if (found == byBuild.end())
            return -1.0;
        left += runsLeft[build] * found->second.first / found->second.second;
    }
    return left;
}

// A run counts as done when it was not cut short by the interruption.
int runsDone(const std::vector<RunAttempt>& attempts)
{
    return static_cast<int>(std::count_if(attempts.begin(), attempts.end(),
                                          [](const RunAttempt& attempt) { return !attempt.interrupted; }));
}

RunAttempt runOnce(const PlannedBuild& build, int buildIndex, int repetition, const RunRequest& request,
                   const RunSystem& system)
{
    RunAttempt attempt;
    attempt.build = buildIndex;
    attempt.repetition = repetition;
    const double start = system.secondsNow();
    attempt.ending = system.runChild(build.path, argumentsFor(build, request));
    attempt.wallSeconds = system.secondsNow() - start;
    return attempt;
}

// What the finished child reported, or why it did not. None for a child that an interruption
// kept from starting at all: there is no run to record.
std::optional<RunAttempt> settled(RunAttempt attempt, const PlannedBuild& build, const RunRequest& request,
                                  const RunSystem& system)
{
    const bool interrupted = system.interruptionSignal() != 0;
    if (interrupted && !attempt.ending.started)
        return std::nullopt;
    if (interrupted && isOrvane(build))
        system.tidyDrive(request.drive[0]);
    settleAttempt(attempt, build.program, build.buildName);
    // The report is parsed; its text is not kept, so ten thousand runs stay a few megabytes.
    attempt.ending.standardOutput.clear();
    attempt.ending.standardOutput.shrink_to_fit();
    attempt.ending.standardError.clear();
    attempt.ending.standardError.shrink_to_fit();
    if (interrupted && !attempt.failure.empty()) {
        attempt.failure = "interrupted (" + attempt.failure + ")";
        attempt.interrupted = true;
    }
    return attempt;
}

bool precisionAsked(const RunRequest& request)
{
    return request.precisionPercent > 0.0;
}

PrecisionTarget precisionTargetOf(const RunRequest& request)
{
    return {request.precisionPercent, request.maxSeconds, maximumRepeat};
}

// The runs planned: none under --precision, where the rule decides as the runs come in.
int runsPlanned(const RunRequest& request, int buildCount)
{
    return precisionAsked(request) ? 0 : buildCount * request.repeat;
}

bool anotherRound(const RunRequest& request, const std::vector<PlannedBuild>& builds, PrecisionRule& rule,
                  int roundsDone, const std::vector<RunAttempt>& attempts, double elapsedSeconds)
{
    if (request.anotherRound)
        return request.anotherRound(roundsDone, attempts);
    if (precisionAsked(request))
        return rule.anotherRound(builds, attempts, roundsDone, elapsedSeconds);
    return roundsDone < request.repeat;
}

// The bar before a run; on a terminal only, the plain lines tell of finished runs.
void showStarting(ProgressDisplay& display, const Progress& progress)
{
    if (display.bar)
        display.show(progressBar(progress));
}

// A finished run: a plain line, or on a terminal a line above the bar for a failure only.
void showFinished(ProgressDisplay& display, const Progress& progress, const std::string& buildName,
                  const RunAttempt& attempt)
{
    const std::string outcome = attempt.failure.empty() ? "" : ": failed, " + printableText(attempt.failure);
    const std::string line = finishedRunLine(progress, buildName, attempt.wallSeconds, outcome);
    if (!display.bar)
        display.show(line);
    else if (!outcome.empty())
        display.show("\r\x1b[K" + line);
}

// The interleaved rounds, until the stopping rule says enough or an interruption comes.
std::vector<RunAttempt> runRounds(const std::vector<PlannedBuild>& builds, const RunRequest& request,
                                  const RunSystem& system, ProgressDisplay& display, int& roundsDone)
{
    const int buildCount = static_cast<int>(builds.size());
    const int planned = runsPlanned(request, buildCount);
    std::vector<RunAttempt> attempts;
    std::vector<int> runsLeft(builds.size(), precisionAsked(request) ? 0 : request.repeat);
    PrecisionRule rule{precisionTargetOf(request), {}};
    const double firstStart = system.secondsNow();
    roundsDone = 0;
    for (int round = 1;
         round == 1 || anotherRound(request, builds, rule, round - 1, attempts, system.secondsNow() - firstStart);
         ++round) {
        for (const int index : roundOrder(buildCount, round)) {
            if (system.interruptionSignal() != 0)
                return attempts;
            const PlannedBuild& build = builds[static_cast<std::size_t>(index)];
            Progress progress{static_cast<int>(attempts.size()),
                              planned > 0 ? std::max(planned, static_cast<int>(attempts.size()) + 1) : 0,
                              build.buildName, system.secondsNow() - firstStart,
                              planned > 0 ? estimateLeft(attempts, runsLeft) : -1.0};
            if (precisionAsked(request)) {
                progress.targetPercent = request.precisionPercent;
                progress.maxSeconds = request.maxSeconds;
                progress.worstPercent = rule.state.worstPercent;
            }
            showStarting(display, progress);
            std::optional<RunAttempt> attempt = settled(runOnce(build, index, round, request, system), build, request, system);
            if (!attempt)
                return attempts;
            attempts.push_back(*attempt);
            int& left = runsLeft[static_cast<std::size_t>(index)];
            left = std::max(0, left - 1);
            progress.done = static_cast<int>(attempts.size());
            showFinished(display, progress, build.buildName, *attempt);
        }
        // A round whose last run an interruption cut short is not done.
        if (!attempts.empty() && attempts.back().interrupted)
            return attempts;
        roundsDone = round;
    }
    return attempts;
}

// The last state of the bar, left on the screen: after an interruption it shows how far the run
// got, not a full bar.
void showLastBar(ProgressDisplay& display, const std::vector<RunAttempt>& attempts, const RunRequest& request,
                 int planned, double seconds, double worstPercent)
{
    if (!display.bar)
        return;
    Progress progress{runsDone(attempts), planned > 0 ? std::max(planned, static_cast<int>(attempts.size())) : 0, "",
                      seconds, -1};
    if (precisionAsked(request)) {
        progress.targetPercent = request.precisionPercent;
        progress.maxSeconds = request.maxSeconds;
        progress.worstPercent = worstPercent;
    }
    display.show(progressBar(progress) + "\n");
}

// Block counts are whole numbers; the median of an even number of runs may fall between two.
long long medianCount(const std::vector<long long>& counts)
{
    return std::llround(medianOf(std::vector<double>(counts.begin(), counts.end())));
}

// The note under a build's heading in the summary: its runs and, for orvane, the device's
// evidence.
BuildNote buildNote(const PlannedBuild& build, int index, const std::vector<RunAttempt>& attempts,
                    const RunContext& context)
{
    int reported = 0;
    int failed = 0;
    std::vector<long long> inputs;
    std::vector<long long> outputs;
    for (const RunAttempt& attempt : attempts) {
        if (attempt.build != index)
            continue;
        (attempt.failure.empty() ? reported : failed) += 1;
        if (attempt.ending.blockInputs >= 0) {
            inputs.push_back(attempt.ending.blockInputs);
            outputs.push_back(attempt.ending.blockOutputs);
        }
    }
    BuildNote note;
    note.runs = std::to_string(reported) + (reported == 1 ? " run" : " runs");
    if (failed > 0)
        note.runs += ", " + std::to_string(failed) + " failed";
    if (isOrvane(build) && !context.diskRegime.empty()) {
        note.runs += "; " + context.diskRegime;
        if (!inputs.empty())
            note.evidence = "blocks per run (median): " + std::to_string(medianCount(inputs)) +
                            " read from the device, " + std::to_string(medianCount(outputs)) + " written to the " +
                            (context.diskRegime == synchronousWritesRegime ? "drive" : "cache");
    }
    if (programNamed(build.program) == Program::Veskar && !context.arrayRegime.empty())
        note.runs += "; arrays in " + context.arrayRegime;
    return note;
}

const FigureKind* kindOf(const FigureSummary& figure)
{
    const std::optional<Program> program = programNamed(figure.program);
    return program ? findFigureKind(*program, figure.figure, figure.recordSize, figure.unit) : nullptr;
}

void fillRegimes(std::vector<FigureSummary>& figures, const RunContext& context)
{
    // A rate's regime is that of the seconds it divides by.
    std::map<std::string, const FigureSummary*> seconds;
    for (const FigureSummary& figure : figures) {
        const FigureKind* kind = kindOf(figure);
        if (kind != nullptr && kind->lowerIsBetter)
            seconds[figure.build + "|" + figure.figure + "|" + figure.recordSize] = &figure;
    }
    for (FigureSummary& figure : figures) {
        const FigureKind* kind = kindOf(figure);
        const std::string spanName = kind != nullptr && !kind->secondsName.empty() ? kind->secondsName : figure.figure;
        const auto span = seconds.find(figure.build + "|" + spanName + "|" + figure.recordSize);
        std::optional<double> spanSeconds;
        if (span != seconds.end() && span->second->n > 0)
            spanSeconds = span->second->median;
        figure.regime = figureRegime(figure.program, figure.figure, spanSeconds, context.diskRegime, context.arrayRegime);
    }
}

std::vector<FigureSummary> summarize(const std::vector<RunAttempt>& attempts, RunContext& context)
{
    std::vector<Report> records;
    for (const RunAttempt& attempt : attempts)
        if (attempt.record)
            records.push_back(*attempt.record);
    for (const Report& record : records)
        if (programNamed(record.program) == Program::Orvane && context.diskRegime.empty())
            context.diskRegime = diskRegime(std::strtod(record.fileMb.c_str(), nullptr),
                                            context.machine.availableMemoryBytes, context.drive.synchronousWrites);
    std::vector<FigureSummary> figures = summarizeFigures(records);
    fillRegimes(figures, context);
    return figures;
}

bool writeAndCommit(ReplacementFile& file, const std::string& text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), file.stream) == text.size();
    const int error = errno;
    if (!written) {
        abandonReplacement(file);
        errno = error;
        return false;
    }
    return commitReplacement(file);
}

// Where the results document went.
enum class SavedAt {
    AsAsked,         // the -o file, or standard output for -o -
    Fallback,        // a new file in a fallback folder
    StandardOutput,  // standard output, when no file took them
    Nowhere,
};

struct Saved {
    SavedAt at = SavedAt::Nowhere;
    std::string path;  // the file, for AsAsked to a file and for Fallback
};

std::string reasonOf(int error)
{
    return error != 0 ? std::strerror(error) : "write error";
}

// Writes the results where asked; should that fail at the end, the measured runs are not lost:
// they go to a new file in the first fallback folder that takes one, or else to standard output
// (unless that is what failed). Each fallback file is made new, never opened through a name
// that exists: the fallback names can be foreseen, and a folder such as /tmp is everyone's.
Saved saveResults(const std::string& text, bool toStandardOutput, ReplacementFile& results, const std::string& stem,
                  int runs, const RunSystem& system)
{
    errno = 0;
    if (toStandardOutput ? system.writeOutput(text) : writeAndCommit(results, text))
        return {SavedAt::AsAsked, toStandardOutput ? "" : results.finalPath};
    const std::string failed = "benchlog run: cannot write " +
                               (toStandardOutput ? std::string("the results to standard output")
                                                 : printableText(results.finalPath)) +
                               ": " + reasonOf(errno);
    for (const std::string& folder : system.fallbackFolders) {
        ReplacementFile fallback;
        if (!openNumberedNewFile(fallback, folder, stem))
            continue;
        const std::string fallbackPath = fallback.finalPath;
        if (writeAndCommit(fallback, text)) {
            system.writeDiagnostics(failed + "; the results are in " + printableText(fallbackPath) + "\n");
            return {SavedAt::Fallback, fallbackPath};
        }
    }
    const std::string noFile = ", nor a file in the temporary or current folder";
    const std::string lost = std::to_string(runs) + (runs == 1 ? " run is" : " runs are") + " lost\n";
    if (!toStandardOutput) {
        errno = 0;
        if (system.writeOutput(text)) {
            system.writeDiagnostics(failed + noFile + "; the results follow on standard output\n");
            return {SavedAt::StandardOutput, ""};
        }
        system.writeDiagnostics(failed + noFile + ", nor standard output (" + reasonOf(errno) +
                                "): nothing could be saved; the " + lost);
        return {};
    }
    system.writeDiagnostics(failed + noFile + ": nothing could be saved; the " + lost);
    return {};
}

std::string savedLine(const Saved& saved)
{
    switch (saved.at) {
    case SavedAt::AsAsked:
        return saved.path.empty() ? "standard output" : saved.path;
    case SavedAt::Fallback:
        return saved.path;
    case SavedAt::StandardOutput:
        return "(standard output above)";
    case SavedAt::Nowhere:
        break;
    }
    return "none saved";
}

RunOutcome outcomeOf(const std::vector<RunAttempt>& attempts, int signalNumber, SavedAt saved, bool summaryWritten)
{
    if (signalNumber != 0)
        return {RunEnding::Interrupted, signalNumber};
    if (saved == SavedAt::Nowhere)
        return {RunEnding::NothingSaved, 0};
    if (saved != SavedAt::AsAsked)
        return {RunEnding::ResultsNotWritten, 0};
    if (!summaryWritten)
        return {RunEnding::SummaryNotWritten, 0};
    const bool anyFailed = std::any_of(attempts.begin(), attempts.end(),
                                       [](const RunAttempt& attempt) { return !attempt.failure.empty(); });
    return {anyFailed ? RunEnding::SomeFailed : RunEnding::AllReported, 0};
}

}  // namespace

std::string orvaneSizeArgument(const std::string& size)
{
    return size == "10" ? ":" : size;
}

RunOutcome runBenchmarks(const RunRequest& request, const RunSystem& system)
{
    std::vector<PlannedBuild> builds;
    if (!planBuilds(request, system, builds))
        return {RunEnding::Refused, 0};

    const LocalTime startedAt = system.localTime();
    RunContext context = gatherContext(request, system, startedAt);
    const std::string stem = defaultFileStem(context.machine.hostName, startedAt);
    // -o -: the document is standard output, and everything said to a person goes to standard
    // error, so a scheduler's file of a task's output holds the JSON alone.
    const bool toStandardOutput = request.outputPath == "-";
    const auto& writeSummary = toStandardOutput ? system.writeDiagnostics : system.writeOutput;
    ReplacementFile results;
    if (!toStandardOutput && !openResults(request.outputPath, stem, builds, system, results)) {
        // Waiting to open a FIFO, say, that nobody reads: the signal is the user's answer.
        if (const int signalNumber = system.interruptionSignal(); signalNumber != 0)
            return {RunEnding::Interrupted, signalNumber};
        return {RunEnding::Refused, 0};
    }
    noteMissingDrive(request, builds, system);

    ProgressDisplay display{system, system.diagnosticsOnTerminal};
    const double firstStart = system.secondsNow();
    int rounds = 0;
    const std::vector<RunAttempt> attempts = runRounds(builds, request, system, display, rounds);
    const double seconds = system.secondsNow() - firstStart;
    const int signalNumber = system.interruptionSignal();
    context.interrupted = signalNumber != 0;

    const std::vector<FigureSummary> figures = summarize(attempts, context);
    const std::vector<FigureEstimate> estimates = estimateFigures(builds, attempts, EstimatesOf::Everything);
    double worst = 0.0;
    for (const FigureEstimate& entry : estimates)
        if (entry.recoverable)
            worst = std::max(worst, entry.precisionPercent);
    showLastBar(display, attempts, request, runsPlanned(request, static_cast<int>(builds.size())), seconds, worst);
    if (precisionAsked(request)) {
        // No count was asked: the file records the rounds run, the runs of each build that the
        // chart's title and every reader of "repeat" expect.
        context.repeat = rounds;
        context.precision = PrecisionRecord{
            request.precisionPercent, request.maxSeconds, rounds,
            rounds >= precisionMinimumRounds && precisionReached(estimates, builds, precisionTargetOf(request))};
    }
    const Saved saved = saveResults(resultsText(runDocument(context, builds, attempts, figures, estimates)),
                                    toStandardOutput, results, stem, static_cast<int>(attempts.size()), system);

    std::vector<BuildSection> sections;
    for (std::size_t b = 0; b < builds.size(); ++b)
        sections.push_back({builds[b].buildName, buildNote(builds[b], static_cast<int>(b), attempts, context)});
    std::string summary = summaryTable(figures, sections, {request.wide, resolutionAdvice(context.size)});
    if (precisionAsked(request))
        summary += "\n" + precisionNote(estimates, builds, precisionTargetOf(request), rounds, seconds);
    summary += "\nresults: " + printableText(savedLine(saved)) + "\n";
    errno = 0;
    const bool summaryWritten = writeSummary(summary) || toStandardOutput;
    if (!summaryWritten)
        system.writeDiagnostics("benchlog run: cannot write the summary to standard output: " + reasonOf(errno) +
                                "\n");

    if (signalNumber != 0) {
        const int planned = runsPlanned(request, static_cast<int>(builds.size()));
        system.writeDiagnostics("benchlog run: interrupted; " + std::to_string(runsDone(attempts)) +
                                (planned > 0 ? " of " + std::to_string(planned) : std::string()) + " runs done" +
                                (saved.path.empty() ? "" : ", results in " + printableText(saved.path)) + "\n");
    }
    // A signal while the results were being written (to a FIFO nobody reads) ends it as well.
    return outcomeOf(attempts, signalNumber != 0 ? signalNumber : system.interruptionSignal(), saved.at, summaryWritten);
}

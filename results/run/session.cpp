// The run loop. Everything that is not a measurement (finding the programs, reading the machine's
// facts, parsing, statistics, writing) happens before the first child or after the last; between
// two children benchlog only reads the finished child's output and redraws its progress.
#include "results/run/session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/drive_names.h"
#include "platform/machine_facts.h"
#include "platform/program_search.h"
#include "platform/terminal.h"
#include "results/analysis/figure_summary.h"
#include "results/run/progress.h"
#include "results/analysis/regime.h"
#include "results/run/attempt.h"
#include "results/run/results_file.h"
#include "results/run/plan.h"
#include "results/analysis/statistics.h"
#include "results/run/summary_table.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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

// A host name may hold characters a file name should not.
std::string defaultOutputPath(const std::string& host, const LocalTime& time)
{
    std::string safeHost;
    for (char c : host)
        safeHost += isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ? c : '_';
    if (safeHost.empty())
        safeHost = "host";
    return "benchlog-" + safeHost + "-" + std::to_string(time.year) + twoDigits(time.month + 1) + twoDigits(time.day) +
           "-" + twoDigits(time.hour) + twoDigits(time.minute) + twoDigits(time.second) + ".json";
}

// Drive letter L's directory as orvane finds it ($ORVANE_DRIVES/l on POSIX, L:\ on Windows).
std::string driveDirectory(char letter, const char* rest)
{
    const std::string logical = std::string(1, letter) + ":\\" + rest;
    char path[4096];
    return mapDriveName(logical.c_str(), path, sizeof path) ? path : "";
}

// orvane deletes its scratch file when a signal ends it, but an older build or a child killed
// outright leaves it. It is ours (our child made it) and up to 10 MB, so it goes; a link or
// anything but a regular file is left alone.
void removeLeftScratchFile(char driveLetter)
{
    const std::string scratch = driveDirectory(driveLetter, "ORVANE.$$$");
    std::error_code error;
    if (!scratch.empty() && std::filesystem::symlink_status(scratch, error).type() == std::filesystem::file_type::regular)
        std::filesystem::remove(scratch, error);
}

bool planBuilds(const RunRequest& request, std::vector<PlannedBuild>& builds)
{
    std::vector<std::string> names = request.builds;
    if (names.empty())
        names = request.programs;
    for (const std::string& name : names) {
        const std::string program = programOfBuild(name);
        if (program.empty()) {
            std::fprintf(stderr, "benchlog run: %s is no build of orvane or veskar\n", name.c_str());
            return false;
        }
        const std::string path = findProgram(name);
        if (path.empty()) {
            std::fprintf(stderr, "benchlog run: cannot find %s beside benchlog or on PATH\n", name.c_str());
            return false;
        }
        bool known = false;
        for (const PlannedBuild& build : builds)
            known = known || build.buildName == name;
        if (!known)
            builds.push_back({program, name, path});
    }
    if (builds.empty()) {
        std::fprintf(stderr, "benchlog run: no program to run\n");
        return false;
    }
    return true;
}

std::vector<std::string> argumentsFor(const PlannedBuild& build, const RunRequest& request)
{
    // Log switch 0: the report comes to the console, so the user's ORVANE.LOG is never touched.
    if (build.program == "orvane")
        return {request.drive, request.size, "0"};
    return {};
}

double estimateLeft(const std::vector<RunAttempt>& attempts, const std::vector<PlannedRun>& plan, std::size_t next)
{
    std::map<int, std::pair<double, int>> byBuild;
    double all = 0.0;
    for (const RunAttempt& attempt : attempts) {
        byBuild[attempt.build].first += attempt.wallSeconds;
        ++byBuild[attempt.build].second;
        all += attempt.wallSeconds;
    }
    if (attempts.empty())
        return -1.0;
    double left = 0.0;
    for (std::size_t i = next; i < plan.size(); ++i) {
        const auto found = byBuild.find(plan[i].build);
        left += found != byBuild.end() ? found->second.first / found->second.second
                                       : all / static_cast<double>(attempts.size());
    }
    return left;
}

// Block counts are whole numbers; the median of an even number of runs may fall between two.
long long medianCount(const std::vector<long long>& counts)
{
    return std::llround(medianOf(std::vector<double>(counts.begin(), counts.end())));
}

// The heading note of a build in the summary: its runs and, for orvane, the device's evidence.
std::string buildNote(const PlannedBuild& build, int index, const std::vector<RunAttempt>& attempts,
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
    std::string note = std::to_string(reported) + (reported == 1 ? " run" : " runs");
    if (failed > 0)
        note += ", " + std::to_string(failed) + " failed";
    if (build.program == "orvane" && !context.diskRegime.empty()) {
        note += "; " + context.diskRegime;
        if (!inputs.empty())
            note += ", blocks per run (median): " + std::to_string(medianCount(inputs)) + " read from the device, " +
                    std::to_string(medianCount(outputs)) + " written to the cache";
    }
    if (build.program == "veskar" && !context.arrayRegime.empty())
        note += "; arrays in " + context.arrayRegime;
    return note;
}

void fillRegimes(std::vector<FigureSummary>& figures, const RunContext& context)
{
    // A rate's regime is that of the seconds it divides by.
    std::map<std::string, const FigureSummary*> seconds;
    for (const FigureSummary& figure : figures)
        if (figure.unit == "s")
            seconds[figure.build + "|" + figure.figure + "|" + figure.recordSize] = &figure;
    for (FigureSummary& figure : figures) {
        const auto span = seconds.find(figure.build + "|" + secondsFigureOf(figure.program, figure.figure) + "|" +
                                       figure.recordSize);
        std::optional<double> spanSeconds;
        if (span != seconds.end() && span->second->n > 0)
            spanSeconds = span->second->median;
        figure.regime = figureRegime(figure.program, figure.figure, spanSeconds, context.diskRegime, context.arrayRegime);
    }
}

std::string failureLine(const RunAttempt& attempt)
{
    return attempt.failure.empty() ? "" : ": failed, " + attempt.failure;
}

}  // namespace

int runBenchmarks(const RunRequest& request)
{
    if (request.repeat < 1) {
        std::fprintf(stderr, "benchlog run: --repeat needs a count of 1 or more\n");
        return 2;
    }
    if (request.drive.empty() || !isAsciiLetter(request.drive[0])) {
        std::fprintf(stderr, "benchlog run: --drive needs a drive letter, not \"%s\"\n", request.drive.c_str());
        return 2;
    }
    if (request.size.empty()) {
        std::fprintf(stderr, "benchlog run: --size needs orvane's size character (1 to 9, or : for 10 MB)\n");
        return 2;
    }
    std::vector<PlannedBuild> builds;
    if (!planBuilds(request, builds))
        return 2;

    RunContext context;
    const LocalTime startedAt = readLocalTime();
    context.startedAt = isoTime(startedAt);
    context.repeat = request.repeat;
    context.machine = readMachineFacts();
    context.drive = readDriveFacts(driveDirectory(request.drive[0], ""));
    context.arrayRegime = arrayRegime(context.machine.caches);

    // The results file is opened before the first run: a run of many minutes must not end in a
    // file that cannot be written.
    const std::string outputPath =
        request.outputPath.empty() ? defaultOutputPath(context.machine.hostName, startedAt) : request.outputPath;
    std::ofstream output(outputPath, std::ios::binary | std::ios::trunc);
    if (!output) {
        std::fprintf(stderr, "benchlog run: cannot write %s\n", outputPath.c_str());
        return 2;
    }

    const std::vector<PlannedRun> plan = interleavedRuns(static_cast<int>(builds.size()), request.repeat);
    const bool showBar = standardErrorIsTerminal();
    installInterruptForwarding();
    std::vector<RunAttempt> attempts;
    attempts.reserve(plan.size());
    const Clock::time_point firstStart = Clock::now();
    for (std::size_t i = 0; i < plan.size() && interruptionSignal() == 0; ++i) {
        const PlannedBuild& build = builds[static_cast<std::size_t>(plan[i].build)];
        Progress progress{static_cast<int>(i), static_cast<int>(plan.size()), build.buildName, secondsSince(firstStart),
                          estimateLeft(attempts, plan, i)};
        if (showBar) {
            std::fputs(progressBar(progress).c_str(), stderr);
            std::fflush(stderr);
        }
        RunAttempt attempt;
        attempt.build = plan[i].build;
        attempt.repetition = plan[i].repetition;
        const std::vector<std::string> arguments = argumentsFor(build, request);
        const Clock::time_point start = Clock::now();
        attempt.ending = runChild(build.path, arguments);
        attempt.wallSeconds = secondsSince(start);
        if (interruptionSignal() != 0 && build.program == "orvane")
            removeLeftScratchFile(request.drive[0]);
        settleAttempt(attempt, build.program, build.buildName);
        if (interruptionSignal() != 0 && !attempt.failure.empty())
            attempt.failure = "interrupted (" + attempt.failure + ")";
        attempts.push_back(attempt);
        progress.done = static_cast<int>(i + 1);
        if (!showBar)
            std::fputs(finishedRunLine(progress, build.buildName, attempt.wallSeconds, failureLine(attempt)).c_str(),
                       stderr);
        else if (!attempt.failure.empty())
            std::fprintf(stderr, "\r\x1b[K%s", finishedRunLine(progress, build.buildName, attempt.wallSeconds,
                                                                 failureLine(attempt)).c_str());
    }
    context.interrupted = interruptionSignal() != 0;
    if (showBar) {
        Progress done{static_cast<int>(attempts.size()), static_cast<int>(plan.size()), "", secondsSince(firstStart), -1};
        std::fprintf(stderr, "%s\n", progressBar(done).c_str());
    }

    std::vector<Report> records;
    for (const RunAttempt& attempt : attempts)
        if (attempt.record)
            records.push_back(*attempt.record);
    for (const Report& record : records)
        if (record.program == "orvane" && context.diskRegime.empty())
            context.diskRegime = diskRegime(std::strtod(record.fileMb.c_str(), nullptr), context.machine.availableMemoryBytes);
    std::vector<FigureSummary> figures = summarizeFigures(records);
    fillRegimes(figures, context);

    output << runDocument(context, builds, attempts, figures).dump(1) << "\n";
    output.close();
    if (!output) {
        std::fprintf(stderr, "benchlog run: cannot write %s\n", outputPath.c_str());
        return 2;
    }

    std::map<std::string, std::string> notes;
    for (std::size_t b = 0; b < builds.size(); ++b)
        notes[builds[b].buildName] = buildNote(builds[b], static_cast<int>(b), attempts, context);
    std::string summary = summaryTable(figures, notes);
    for (std::size_t b = 0; b < builds.size(); ++b)
        if (figures.end() == std::find_if(figures.begin(), figures.end(),
                                          [&](const FigureSummary& f) { return f.build == builds[b].buildName; }))
            summary += "\n" + builds[b].buildName + " (" + notes[builds[b].buildName] + "): no report\n";
    std::fputs(summary.c_str(), stdout);
    std::fprintf(stdout, "\nresults: %s\n", outputPath.c_str());

    if (context.interrupted) {
        std::fprintf(stderr, "benchlog run: interrupted; %zu of %zu runs done, results in %s\n", attempts.size(),
                     plan.size(), outputPath.c_str());
        return statusForInterruption(interruptionSignal());
    }
    for (const RunAttempt& attempt : attempts)
        if (!attempt.failure.empty())
            return 1;
    return 0;
}

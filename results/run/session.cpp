// The run from request to outcome: plan, open the results, run the rounds, then summarize, save
// and tell. Everything that is not a measurement (finding the programs, reading the machine's
// facts, parsing, statistics, writing) happens before the first child or after the last; between
// two children benchlog only reads the finished child's output and redraws its progress. Every
// question to the system goes through the RunSystem.
#include "results/run/session.h"

#include <algorithm>

#include "platform/replacement_file.h"
#include "results/analysis/figure_summary.h"
#include "results/analysis/regime.h"
#include "results/report/printable_text.h"
#include "results/run/build_note.h"
#include "results/run/build_search.h"
#include "results/run/drive_check.h"
#include "results/run/figure_estimates.h"
#include "results/run/figure_regimes.h"
#include "results/run/io_result.h"
#include "results/run/plan.h"
#include "results/run/precision.h"
#include "results/run/progress_display.h"
#include "results/run/requested_rounds.h"
#include "results/run/results_destination.h"
#include "results/run/results_file.h"
#include "results/run/results_name.h"
#include "results/run/run_loop.h"
#include "results/run/summary_table.h"
#include "results/run/time_text.h"

namespace {

RunContext gatherContext(const RunRequest& request, const RunSystem& system, const LocalTime& startedAt)
{
    RunContext context;
    context.startedAt = isoTime(startedAt);
    context.machine = system.machineFacts();
    context.drive = system.driveFacts(system.driveDirectory(request.drive[0]));
    context.arrayRegime = arrayRegime(context.machine.caches);
    context.size = request.size;
    return context;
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
    return runBenchmarks(request, system, stoppingRuleFor);
}

RunOutcome runBenchmarks(const RunRequest& request, const RunSystem& system, const StoppingRuleFor& ruleFor)
{
    std::vector<PlannedBuild> builds;
    if (!planBuilds(request, system, builds))
        return {RunEnding::Refused, 0};

    const LocalTime startedAt = system.localTime();
    RunContext context = gatherContext(request, system, startedAt);
    if (!driveWritable(request, builds, context.drive, system))
        return {RunEnding::Refused, 0};
    const std::string stem = defaultFileStem(context.machine.hostName, startedAt);
    // -o -: the document is standard output, and everything said to a person goes to standard
    // error, so a scheduler's file of a task's output holds the JSON alone.
    const bool toStandardOutput = request.outputPath == "-";
    const auto& writeSummary = toStandardOutput ? system.messages.write : system.writeOutput;
    ReplacementFile results;
    if (!toStandardOutput && !openResults(request.outputPath, stem, builds, system, results)) {
        // Waiting to open a FIFO, say, that nobody reads: the signal is the user's answer.
        if (const int signalNumber = system.interruptionSignal(); signalNumber != 0)
            return {RunEnding::Interrupted, signalNumber};
        return {RunEnding::Refused, 0};
    }
    noteMissingDrive(request, builds, system);

    ProgressDisplay display{system, system.diagnosticsOnTerminal};
    StoppingRule rule = ruleFor(request, builds);
    const ContentionSample before = system.sampleContention ? system.sampleContention() : ContentionSample{};
    const double firstStart = system.secondsNow();
    const RoundsRun run = runRounds(builds, request, system, display, rule);
    const std::vector<RunAttempt>& attempts = run.attempts;
    const int rounds = run.rounds;
    const double seconds = system.secondsNow() - firstStart;
    if (system.sampleContention && system.contentionBetween)
        context.contention = system.contentionBetween(before, system.sampleContention());
    const int signalNumber = system.interruptionSignal();
    context.interrupted = signalNumber != 0;

    const std::vector<FigureSummary> figures = summarize(attempts, context);
    const std::vector<FigureEstimate> estimates = estimateFigures(builds, attempts, EstimatesOf::Everything);
    showLastBar(display, attempts, request, runsPlanned(request, static_cast<int>(builds.size())), seconds,
                run.answer.worstPercent);
    context.repeat = recordedRepeat(request, rounds);
    if (precisionAsked(request)) {
        const PrecisionTarget target = precisionTargetOf(request);
        context.precision = PrecisionRecord{target.percent, target.maxSeconds, rounds, run.answer.reached, run.answer.reason};
    }
    const std::string text = resultsText(runDocument(context, builds, attempts, figures, estimates));
    const Saved saved = saveResults(text, toStandardOutput, results, stem, static_cast<int>(attempts.size()), system);

    std::vector<BuildSection> sections;
    for (std::size_t b = 0; b < builds.size(); ++b)
        sections.push_back({builds[b].buildName, buildNote(builds[b], static_cast<int>(b), attempts, context)});
    std::string summary = summaryTable(figures, estimates, sections, {request.wide, resolutionAdvice(context.size)});
    if (precisionAsked(request)) {
        summary += '\n';
        summary += precisionNote(estimates, builds, precisionTargetOf(request), run.answer, rounds, seconds);
    }
    summary += "\nresults: " + printableText(savedLine(saved)) + "\n";
    const IoResult summaryWrite = writeThrough(writeSummary, summary);
    const bool summaryWritten = summaryWrite.done || toStandardOutput;
    if (!summaryWritten)
        say(system.messages, "cannot write the summary to standard output: " + reasonOf(summaryWrite));

    if (signalNumber != 0) {
        const int planned = runsPlanned(request, static_cast<int>(builds.size()));
        say(system.messages, "interrupted; " + std::to_string(runsDone(attempts)) +
                                 (planned > 0 ? " of " + std::to_string(planned) : std::string()) + " runs done" +
                                 (saved.path.empty() ? "" : ", results in " + saved.path));
    }
    // The page is made of the results as saved, after the summary, so a page that fails loses nothing.
    const bool pageFailed = request.writePage && saved.at != SavedAt::Nowhere && !request.writePage(text, saved.path);
    // A signal while the results were being written (to a FIFO nobody reads) ends it as well.
    RunOutcome outcome =
        outcomeOf(attempts, signalNumber != 0 ? signalNumber : system.interruptionSignal(), saved.at, summaryWritten);
    outcome.pageFailed = pageFailed;
    return outcome;
}

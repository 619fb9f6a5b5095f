// A round whose last run an interruption cut short is not counted, and a child that the
// interruption kept from starting is no run at all.
#include "results/run/run_loop.h"

#include <algorithm>
#include <optional>

#include "results/run/build_search.h"
#include "results/run/requested_rounds.h"
#include "results/run/settled_run.h"

namespace {

// Plays the builds in rounds, one child at a time, and gathers a record of every run made. Each
// child is timed, settled, appended to the shared record and shown on the progress display before
// the next one starts. The stopping rule is asked after each whole round, and once more when the
// rounds are over, however they ended.
std::vector<std::string> argumentsFor(const PlannedBuild& build, const RunRequest& request)
{
    // Log switch 0: the report comes to the console, so the user's ORVANE.LOG is never touched.
    if (isOrvane(build))
        return {request.drive.substr(0, 1), orvaneSizeArgument(request.size), "0"};
    return {};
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

// The rounds themselves; returns at the rule's stop or an interruption, run.rounds whole.
void playRounds(const std::vector<PlannedBuild>& builds, const RunRequest& request, const RunSystem& system,
                ProgressDisplay& display, StoppingRule& rule, RoundsRun& run)
{
    const int buildCount = static_cast<int>(builds.size());
    const int planned = runsPlanned(request, buildCount);
    std::vector<RunAttempt>& attempts = run.attempts;
    std::vector<int> runsLeft(builds.size(), runsOfEachBuild(request));
    const double firstStart = system.secondsNow();
    StopAnswer answer;
    for (int round = 1; !answer.stop; ++round) {
        for (const int index : roundOrder(buildCount, round)) {
            if (system.interruptionSignal() != 0)
                return;
            const PlannedBuild& build = builds[static_cast<std::size_t>(index)];
            // With a planned total, the total shown is never below the run about to start: with 10
            // planned and 10 made it becomes 11. Without one, the total is 0 and the time left -1.
            Progress progress{static_cast<int>(attempts.size()),
                              planned > 0 ? std::max(planned, static_cast<int>(attempts.size()) + 1) : 0,
                              build.buildName, system.secondsNow() - firstStart,
                              planned > 0 ? estimateLeft(attempts, runsLeft) : -1.0};
            showTarget(progress, request, answer.worstPercent);
            showStarting(display, progress);
            std::optional<RunAttempt> attempt = settled(runOnce(build, index, round, request, system), build, request, system);
            if (!attempt)
                return;
            attempts.push_back(*attempt);
            int& left = runsLeft[static_cast<std::size_t>(index)];
            left = std::max(0, left - 1);
            progress.done = static_cast<int>(attempts.size());
            showFinished(display, progress, build.buildName, *attempt);
        }
        // Looking at the last attempt is enough, since a signal earlier in the round returns from
        // the inner loop. If the last child of round 3 fails under a signal, its attempt stays in
        // the list but rounds stays 2; if it still reported, round 3 counts.
        if (!attempts.empty() && attempts.back().interrupted)
            return;
        run.rounds = round;
        answer = rule.afterRound(attempts, round, system.secondsNow() - firstStart);
    }
}

}  // namespace

RoundsRun runRounds(const std::vector<PlannedBuild>& builds, const RunRequest& request, const RunSystem& system,
                    ProgressDisplay& display, StoppingRule& rule)
{
    RoundsRun run;
    playRounds(builds, request, system, display, rule, run);
    // Needed after an interruption too, when no round's answer has stopped the rule. The attempts
    // may then include runs beyond the whole rounds counted.
    run.answer = rule.atEnd(run.attempts, run.rounds);
    return run;
}

// The report is parsed as soon as the child ends and its text is not kept, so ten thousand runs
// stay a few megabytes.
#include "results/run/settled_run.h"

#include "results/run/build_search.h"

std::optional<RunAttempt> settled(RunAttempt attempt, const PlannedBuild& build, const RunRequest& request,
                                  const RunSystem& system)
{
    const bool interrupted = system.interruptionSignal() != 0;
    if (interrupted && !attempt.ending.started)
        return std::nullopt;
    if (interrupted && isOrvane(build))
        system.tidyDrive(request.drive[0]);
    settleAttempt(attempt, build.program, build.buildName);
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

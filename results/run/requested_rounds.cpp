// The request's repeat or --precision, turned into the run's plan and its stopping rule.
#include "results/run/requested_rounds.h"

#include "results/run/precision.h"

bool precisionAsked(const RunRequest& request)
{
    // Zero stands for no --precision. The functions below branch on this one test, so a request
    // cannot count as fixed in one place and open-ended in another.
    return request.precisionPercent > 0.0;
}

PrecisionTarget precisionTargetOf(const RunRequest& request)
{
    // The third member caps the rounds at the maximum repeat.
    return {request.precisionPercent, request.maxSeconds, maximumRepeat};
}

int runsOfEachBuild(const RunRequest& request)
{
    return precisionAsked(request) ? 0 : request.repeat;
}

int runsPlanned(const RunRequest& request, int buildCount)
{
    // Three builds with a repeat of 10 plan 30 runs; under --precision the product is 0, which
    // makes finishedRunLine print a bare count.
    return buildCount * runsOfEachBuild(request);
}

int recordedRepeat(const RunRequest& request, int roundsRun)
{
    return precisionAsked(request) ? roundsRun : request.repeat;
}

void showTarget(Progress& progress, const RunRequest& request, double worstPercent)
{
    // Leaving targetPercent at 0 is what makes progressBar draw the counted bar.
    if (!precisionAsked(request))
        return;
    progress.targetPercent = request.precisionPercent;
    progress.maxSeconds = request.maxSeconds;
    progress.worstPercent = worstPercent;
}

StoppingRule stoppingRuleFor(const RunRequest& request, const std::vector<PlannedBuild>& builds)
{
    if (!precisionAsked(request))
        return fixedRepeatRule(request.repeat);
    const PrecisionTarget target = precisionTargetOf(request);
    // The rule keeps its own copies of the builds and the target, so it stays valid after the
    // caller's vector is gone.
    return precisionRule(target, [builds, target](const std::vector<RunAttempt>& attempts) {
        return judgePrecision(builds, attempts, target);
    });
}

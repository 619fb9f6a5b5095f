// The request's repeat and --precision are read here only, so the loop, the bar and the results
// file agree on which of the two a run follows.
#include "results/run/requested_rounds.h"

bool precisionAsked(const RunRequest& request)
{
    return request.precisionPercent > 0.0;
}

PrecisionTarget precisionTargetOf(const RunRequest& request)
{
    return {request.precisionPercent, request.maxSeconds, maximumRepeat};
}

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

// The record sizes' weights, each run's weighted total, and new's session against base's.
#include "results/analysis/weighted_total.h"

#include <algorithm>
#include <cmath>

#include "results/analysis/session_drift.h"
#include "results/analysis/statistics.h"

namespace {

// The variance of a session's log mean that its own runs give: their variance over n, over the
// mean squared.
double runsShare(const std::vector<double>& runs)
{
    const double mean = meanOf(runs);
    return sampleVarianceOf(runs) / static_cast<double>(runs.size()) / (mean * mean);
}

// New's, as compare takes every side's between sessions: its batches' where they spread more than
// three times as far as its runs (a burst of load within the session, session_drift.h).
double sessionShare(const std::vector<double>& runs)
{
    const double mean = meanOf(runs);
    const double share = runsShare(runs);
    const std::optional<double> batches = batchMeansVariance(runs);
    return batches && *batches / (mean * mean) > 3.0 * share ? *batches / (mean * mean) : share;
}

}  // namespace

std::optional<std::vector<double>> recordSizeWeights(const std::vector<std::vector<std::vector<double>>>& baseSessions)
{
    if (baseSessions.empty())
        return std::nullopt;
    const std::size_t sizes = baseSessions.front().size();
    std::vector<double> weights(sizes, 0.0);
    double means = 0.0;
    double weighted = 0.0;
    for (std::size_t size = 0; size < sizes; ++size) {
        std::vector<double> all;
        for (const std::vector<std::vector<double>>& session : baseSessions)
            all.insert(all.end(), session[size].begin(), session[size].end());
        if (all.size() < 2)
            return std::nullopt;
        const double mean = meanOf(all);
        if (!(mean > 0.0))
            continue;
        weights[size] = mean / std::max(sampleVarianceOf(all), 1.0 / 12.0);
        means += mean;
        weighted += weights[size] * mean;
    }
    if (!(weighted > 0.0))
        return std::nullopt;
    for (double& weight : weights)
        weight *= means / weighted;
    return weights;
}

std::vector<double> weightedRuns(const std::vector<std::vector<double>>& sizes, const std::vector<double>& weights)
{
    std::vector<double> runs(sizes.empty() ? 0 : sizes.front().size(), 0.0);
    for (std::size_t size = 0; size < sizes.size(); ++size)
        for (std::size_t run = 0; run < runs.size(); ++run)
            runs[run] += weights[size] * sizes[size][run];
    return runs;
}

std::optional<SessionLevelTest> againstBaseSessions(const std::vector<std::vector<double>>& baseSessions,
                                                    const std::vector<double>& fresh)
{
    if (baseSessions.size() < weightedTotalLeastSessions || fresh.size() < 2)
        return std::nullopt;
    std::vector<double> levels;
    double baseRunsShare = 0.0;
    for (const std::vector<double>& session : baseSessions) {
        if (session.size() < 2 || !(meanOf(session) > 0.0))
            return std::nullopt;
        levels.push_back(std::log(meanOf(session)));
        baseRunsShare += runsShare(session);
    }
    if (!(meanOf(fresh) > 0.0))
        return std::nullopt;
    const double sessions = static_cast<double>(levels.size());
    baseRunsShare /= sessions;
    const double spread = sampleVarianceOf(levels);  // a session's runs and its drift together
    const double predicted = spread * (1.0 + 1.0 / sessions);
    const double freshShare = sessionShare(fresh);
    // A new session of fewer or wilder runs than base's lies further from the level than theirs.
    const double extra = std::max(0.0, freshShare - baseRunsShare);
    const double variance = predicted + extra;
    const double freedom = sessions - 1.0;
    // Satterthwaite's: the sessions' spread with k - 1, new's runs with theirs.
    const double weighted = predicted * predicted / freedom +
                            (extra > 0.0 ? extra * extra / static_cast<double>(fresh.size() - 1) : 0.0);
    const double drift = std::max(0.0, spread - baseRunsShare);
    SessionLevelTest test;
    test.difference = std::log(meanOf(fresh)) - meanOf(levels);
    test.standardError = std::sqrt(variance);
    test.degreesOfFreedom = weighted > 0.0 ? variance * variance / weighted : 1e9;
    test.driftShare = variance > 0.0 ? std::sqrt(std::min(1.0, drift * (1.0 + 1.0 / sessions) / variance)) : 0.0;
    test.driftPercent = std::sqrt(drift) * 100.0;
    return test;
}

// Batch means and the spread between sessions, by the method of moments.
#include "results/analysis/session_drift.h"

#include <algorithm>
#include <cmath>

#include "results/analysis/distributions.h"
#include "results/analysis/statistics.h"

// Batches follow the vector's order, so the ticks must come in time order; sorted ticks would show
// up as drift.
std::vector<double> batchMeans(const std::vector<double>& ticks)
{
    if (ticks.size() < driftLeastRuns)
        return {};
    // Rounds down: 23 runs give batches of 4, 4, 4, 4 and 7, as the last runs to the end.
    const std::size_t size = ticks.size() / driftBatches;
    std::vector<double> means;
    for (std::size_t batch = 0; batch < driftBatches; ++batch) {
        const auto first = ticks.begin() + static_cast<std::ptrdiff_t>(batch * size);
        const auto last = batch + 1 == driftBatches ? ticks.end() : first + static_cast<std::ptrdiff_t>(size);
        means.push_back(meanOf(std::vector<double>(first, last)));
    }
    return means;
}

std::optional<double> batchMeansVariance(const std::vector<double>& ticks)
{
    const std::vector<double> means = batchMeans(ticks);
    if (means.empty())
        return std::nullopt;
    return sampleVarianceOf(means) / static_cast<double>(means.size());
}

std::optional<SessionSpread> relativeSessionSpreadOf(const std::vector<std::vector<double>>& sessions)
{
    std::vector<double> means;
    double withinShare = 0.0;
    for (const std::vector<double>& session : sessions) {
        // A single run has no spread to measure, and sampleVarianceOf's 0 for it would pull the
        // runs' share down.
        if (session.size() < 2)
            continue;
        means.push_back(meanOf(session));
        withinShare += sampleVarianceOf(session) / static_cast<double>(session.size());
    }
    if (means.size() < 2)
        return std::nullopt;
    withinShare /= static_cast<double>(means.size());
    const double mean = meanOf(means);
    // Negated so that a NaN mean is turned away too, before the division by its square.
    if (!(mean > 0.0))
        return std::nullopt;
    // The lower 25 % point of chi-square by Wilson and Hilferty's cube, good to a few percent
    // from 2 degrees of freedom on.
    const double freedom = static_cast<double>(means.size() - 1);
    const double shape = 2.0 / (9.0 * freedom);
    // Ten sessions give 9 degrees of freedom and a quarter point near 5.9, so the variance grows
    // by 9 / 5.9, about 1.5.
    const double lowerQuarter = freedom * std::pow(1.0 - shape - normalQuantile75 * std::sqrt(shape), 3.0);
    // The floor keeps the divisor above 0 and the growth within 1000 times.
    const double upperVariance = sampleVarianceOf(means) * freedom / std::max(lowerQuarter, 1e-3 * freedom);
    return SessionSpread{std::max(0.0, upperVariance - withinShare) / (mean * mean), freedom};
}

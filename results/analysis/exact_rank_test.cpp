// The count runs over the pooled runs one at a time, keeping for every number of runs taken into
// the first sample so far and every sum of their ranks the number of ways to get there. Ranks are
// doubled, so that mean ranks of ties (halves) stay whole numbers and sums compare exactly.
#include "results/analysis/exact_rank_test.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "results/analysis/statistics.h"

ExactRankTest exactMannWhitneyU(const std::vector<double>& first, const std::vector<double>& second)
{
    ExactRankTest result;
    if (first.empty() || second.empty())
        return result;
    for (const std::vector<double>* side : {&first, &second})
        for (double value : *side)
            if (!std::isfinite(value))
                return result;
    // The count grows with the product of the sizes and the pooled ranks; beyond the few runs it
    // is meant for, the normal approximation is as good and costs nothing.
    if (std::max(first.size(), second.size()) > exactRankTestMostRuns) {
        const MannWhitney approximate = mannWhitneyU(first, second);
        return ExactRankTest{approximate.u, approximate.p};
    }
    const std::vector<std::pair<double, int>> pooled = pooledSorted(first, second);

    const long long total = static_cast<long long>(pooled.size());
    const long long taken = static_cast<long long>(first.size());
    std::vector<long long> doubledRanks(pooled.size());
    long long observed = 0;
    for (std::size_t start = 0; start < pooled.size();) {
        std::size_t end = start;
        while (end < pooled.size() && pooled[end].first == pooled[start].first)
            ++end;
        const long long doubledMean = static_cast<long long>(start + 1 + end);
        for (std::size_t at = start; at < end; ++at) {
            doubledRanks[at] = doubledMean;
            if (pooled[at].second == 0)
                observed += doubledMean;
        }
        start = end;
    }
    result.u = static_cast<double>(observed) / 2.0 - static_cast<double>(taken * (taken + 1)) / 2.0;

    const long long most = 2 * total * taken;  // no sum of taken doubled ranks exceeds it
    const std::size_t width = static_cast<std::size_t>(most + 1);
    // ways[j * width + s]: choices of j runs among those seen so far with doubled rank sum s.
    std::vector<double> ways(static_cast<std::size_t>(taken + 1) * width, 0.0);
    ways[0] = 1.0;
    for (long long i = 0; i < total; ++i) {
        const long long rank = doubledRanks[static_cast<std::size_t>(i)];
        for (long long j = std::min(i + 1, taken); j >= 1; --j) {
            double* into = &ways[static_cast<std::size_t>(j) * width];
            const double* from = &ways[static_cast<std::size_t>(j - 1) * width];
            for (long long s = most; s >= rank; --s)
                into[s] += from[s - rank];
        }
    }

    // The middle of the doubled rank sums is taken (total + 1); as far from it or further counts.
    const long long middle = taken * (total + 1);
    const long long distance = std::llabs(observed - middle);
    const double* sums = &ways[static_cast<std::size_t>(taken) * width];
    double all = 0.0;
    double asFar = 0.0;
    for (long long s = 0; s <= most; ++s) {
        all += sums[s];
        if (std::llabs(s - middle) >= distance)
            asFar += sums[s];
    }
    result.p = std::min(1.0, asFar / all);
    return result;
}

// Mann-Whitney from ranks: tied values share the mean of their ranks, and the variance of U
// shrinks by the ties' sum of (t^3 - t), so that a sample of repeated clock ticks (common: a
// millisecond clock prints the same few values again and again) is not taken as more certain
// than it is.
#include "results/analysis/statistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

double minimumOf(std::vector<double> sample)
{
    return *std::min_element(sample.begin(), sample.end());
}

double maximumOf(std::vector<double> sample)
{
    return *std::max_element(sample.begin(), sample.end());
}

double quantileOf(std::vector<double> sample, double p)
{
    std::sort(sample.begin(), sample.end());
    const double h = static_cast<double>(sample.size() - 1) * p;
    const std::size_t below = static_cast<std::size_t>(std::floor(h));
    if (below + 1 >= sample.size() || sample[below] == sample[below + 1])
        return sample[below];
    // std::lerp, not a + t (b - a): between values of opposite sign near the largest double the
    // difference overflows, and at t = 0 the product 0 * inf is NaN.
    return std::lerp(sample[below], sample[below + 1], h - static_cast<double>(below));
}

double meanOf(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double value : values)
        sum += value;
    return sum / static_cast<double>(values.size());
}

double sampleVarianceOf(const std::vector<double>& values)
{
    if (values.size() < 2)
        return 0.0;
    const double mean = meanOf(values);
    double squares = 0.0;
    for (double value : values)
        squares += (value - mean) * (value - mean);
    return squares / static_cast<double>(values.size() - 1);
}

double medianOf(std::vector<double> sample)
{
    return quantileOf(std::move(sample), 0.5);
}

Quartiles quartilesOf(std::vector<double> sample)
{
    std::sort(sample.begin(), sample.end());
    return {quantileOf(sample, 0.25), quantileOf(sample, 0.5), quantileOf(sample, 0.75)};
}

std::vector<std::pair<double, int>> pooledSorted(const std::vector<double>& first, const std::vector<double>& second)
{
    std::vector<std::pair<double, int>> pooled;
    for (double value : first)
        pooled.emplace_back(value, 0);
    for (double value : second)
        pooled.emplace_back(value, 1);
    std::sort(pooled.begin(), pooled.end());
    return pooled;
}

MannWhitney mannWhitneyU(const std::vector<double>& first, const std::vector<double>& second)
{
    MannWhitney result;
    const double n1 = static_cast<double>(first.size());
    const double n2 = static_cast<double>(second.size());
    if (first.empty() || second.empty())
        return result;

    const std::vector<std::pair<double, int>> pooled = pooledSorted(first, second);

    double firstRankSum = 0.0;
    double tieSum = 0.0;
    for (std::size_t start = 0; start < pooled.size();) {
        std::size_t end = start;
        while (end < pooled.size() && pooled[end].first == pooled[start].first)
            ++end;
        const double meanRank = (static_cast<double>(start + 1) + static_cast<double>(end)) / 2.0;
        for (std::size_t at = start; at < end; ++at)
            if (pooled[at].second == 0)
                firstRankSum += meanRank;
        const double t = static_cast<double>(end - start);
        tieSum += t * t * t - t;
        start = end;
    }

    const double n = n1 + n2;
    result.u = firstRankSum - n1 * (n1 + 1.0) / 2.0;
    const double mean = n1 * n2 / 2.0;
    const double variance = n1 * n2 / 12.0 * ((n + 1.0) - tieSum / (n * (n - 1.0)));
    if (!(variance > 0.0))
        return result;
    result.z = std::max(0.0, std::fabs(result.u - mean) - 0.5) / std::sqrt(variance);
    result.p = std::min(1.0, std::erfc(result.z / std::sqrt(2.0)));
    return result;
}

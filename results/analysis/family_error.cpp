// Holm's step-down procedure, as levels per test, and the level of the largest of tests that
// share one drift.
#include "results/analysis/family_error.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>

// Sorts indices rather than p itself and writes each level back at its test's own index, so the
// levels line up with p.
std::vector<double> holmLevels(const std::vector<double>& p, double alpha)
{
    const std::size_t m = p.size();
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A NaN p is no evidence: it sorts last.
    const auto key = [&p](std::size_t at) { return p[at] == p[at] ? p[at] : 2.0; };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    std::vector<double> levels(m, 0.0);
    bool stopped = false;
    double stoppedLevel = 0.0;
    for (std::size_t rank = 0; rank < m; ++rank) {
        const std::size_t at = order[rank];
        if (!stopped) {
            // With alpha 0.05 and p of 0.01, 0.03 and 0.04, the first passes 0.0167, the second
            // fails 0.025, and the third keeps 0.025 too.
            const double level = alpha / static_cast<double>(m - rank);
            if (key(at) < level) {
                levels[at] = level;
                continue;
            }
            stopped = true;
            stoppedLevel = level;
        }
        levels[at] = stoppedLevel;
    }
    return levels;
}

namespace {

double normalCumulative(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// P(max_i |share_i Z0 + sqrt(1 - share_i^2) Z_i| <= c), by the midpoint rule over Z0 from -8 to 8
// (the mass beyond is under 1e-15). Shares are grouped to 1/200, so that a family of thousands of
// figures costs a few hundred groups, not thousands of factors per point: one group's factor is
// raised to its count.
double allWithin(const std::map<int, std::size_t>& groups, double c)
{
    constexpr int points = 640;
    constexpr double reach = 8.0;
    const double step = 2.0 * reach / points;
    double total = 0.0;
    for (int at = 0; at < points; ++at) {
        const double z = -reach + (at + 0.5) * step;
        double logProduct = 0.0;
        for (const auto& [group, count] : groups) {
            const double share = group / 200.0;
            const double own = std::sqrt(std::max(0.0, 1.0 - share * share));
            double within = 0.0;
            if (own < 1e-9)
                within = std::fabs(share * z) <= c ? 1.0 : 0.0;
            else
                within = normalCumulative((c - share * z) / own) - normalCumulative((-c - share * z) / own);
            if (within <= 0.0) {
                logProduct = -INFINITY;
                break;
            }
            logProduct += static_cast<double>(count) * std::log(within);
        }
        total += std::exp(logProduct) * std::exp(-z * z / 2.0) / std::sqrt(2.0 * std::numbers::pi) * step;
    }
    return total;
}

}  // namespace

double commonDriftLevel(const std::vector<double>& driftShares, double alpha)
{
    if (driftShares.empty())
        return alpha;
    std::map<int, std::size_t> groups;
    for (double share : driftShares) {
        // A share is rounded down, to the side of less dependence, whose critical value is larger.
        const double clamped = share == share ? std::clamp(share, 0.0, 1.0) : 0.0;
        ++groups[static_cast<int>(std::floor(clamped * 200.0))];
    }
    double low = 0.0;
    double high = 10.0;
    for (int halving = 0; halving < 50; ++halving) {
        const double middle = (low + high) / 2.0;
        if (allWithin(groups, middle) >= 1.0 - alpha)
            high = middle;
        else
            low = middle;
    }
    // The larger end: its family's error is within alpha.
    return 2.0 * (1.0 - normalCumulative(high));
}

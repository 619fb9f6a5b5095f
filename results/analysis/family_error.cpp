// Holm's step-down procedure, as levels per test.
#include "results/analysis/family_error.h"

#include <algorithm>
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

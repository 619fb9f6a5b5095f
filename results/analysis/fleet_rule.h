// The outlier rule of a fleet, for one figure of one machine class: where the nodes' estimates
// are centred and how far they may stray (the band), and on which side of it a node's interval
// lies. The band is the median of the nodes' estimates, widened either way by a number of
// median absolute deviations (scaled to a normal's standard deviation) or by the practical
// threshold, whichever is wider. A node is outside only when its whole 95 % interval is, so
// that:
//   - it is far from the fleet, measured by the spread across nodes (the MAD part);
//   - its own noise cannot put it there (the whole interval, not the estimate, must clear);
//   - the difference is one that matters (the threshold part).
// A bound has no estimate: it is judged by its limits only. It takes part in the centre by the
// middle of its limits, which the median keeps from pulling far: where most nodes print a span
// too short to count (a bound) and one slow node a long one (an estimate), the centre must be
// the many, or the one slow node would be the centre and every other node off.
// The defaults are chosen by the simulation in fleet_simulation_test.cpp (docs/measurement.md).
#pragma once

#include <limits>
#include <vector>

// Median absolute deviations (each scaled by 1.4826, a normal's standard deviation) either
// side of the median.
inline constexpr double defaultSpreadMads = 4.0;
inline constexpr double defaultThresholdPercent = 5.0;

struct FleetRule {
    double spreadMads = defaultSpreadMads;
    double thresholdPercent = defaultThresholdPercent;
};

// One node's figure as its own results file gives it.
struct NodeInterval {
    bool hasResult = false;  // an interval to judge (a bound's limits count)
    bool bound = false;      // limits only: estimate is not used
    double estimate = std::numeric_limits<double>::quiet_NaN();
    double low = std::numeric_limits<double>::quiet_NaN();
    double high = std::numeric_limits<double>::quiet_NaN();  // +infinity: no upper limit
};

struct FigureBand {
    bool judged = false;  // enough nodes for a centre (at least one)
    double centre = std::numeric_limits<double>::quiet_NaN();
    double spread = std::numeric_limits<double>::quiet_NaN();  // the scaled MAD across nodes, or more
    double low = std::numeric_limits<double>::quiet_NaN();
    double high = std::numeric_limits<double>::quiet_NaN();
    int nodes = 0;  // the nodes the centre was taken over
};

FigureBand fleetBand(const std::vector<NodeInterval>& nodes, const FleetRule& rule);

enum class BandSide { Inside, Below, Above };

// Below or Above only when the whole interval lies outside [low, high].
BandSide sideOfBand(const NodeInterval& node, double low, double high);

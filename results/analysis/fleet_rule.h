// The outlier rule of a fleet, for one figure of one machine class: where the nodes' estimates
// are centred and how far they may stray (the band), on which side of it a node's interval lies,
// and the verdict each node gets. The band is the median of the nodes' estimates, widened either
// way by a number of median absolute deviations (scaled to a normal's standard deviation) or by
// the practical threshold, whichever is wider. A node is outside only when its whole 95 %
// interval is, so that:
//   - it is far from the fleet, measured by the spread across nodes (the MAD part);
//   - its own noise cannot put it there (the whole interval, not the estimate, must clear);
//   - the difference is one that matters (the threshold part).
// A bound has no estimate: it is judged by its limits only. It takes part in the centre by the
// middle of its limits, which the median keeps from pulling far: where most nodes print a span
// too short to count (a bound) and one slow node a long one (an estimate), the centre must be
// the many, or the one slow node would be the centre and every other node off.
// Against a reference (the band of a fleet known to be good), a node is below it when its whole
// interval lies on the worse side of the reference's band and of its class's: off both ways.
// Where most of the class lies there, the class moved (the machine room, the load, a new
// kernel), not its nodes: its nodes within their class say so, and none is singled out by the
// move alone; a node the reference alone puts below would be one whose interval happens to be
// narrow, in a class that moved by less than its band. A class too small to judge its nodes
// against each other is judged by the reference alone.
// The defaults are chosen by the simulation in fleet_simulation_test.cpp (docs/measurement.md).
#pragma once

#include <limits>
#include <optional>
#include <string_view>
#include <vector>

// Median absolute deviations (each scaled by 1.4826, a normal's standard deviation) either
// side of the median.
inline constexpr double defaultSpreadMads = 4.0;
inline constexpr double defaultThresholdPercent = 5.0;
// Fewer nodes have no majority to be off from: 4 MADs of two reach past both, and only
// arithmetic that underflows, as a document's 5e-324 does, could set one apart.
inline constexpr int leastNodesToJudge = 3;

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

// A reference's band for one figure of a class.
struct ReferenceBand {
    double centre = 0;
    double low = 0;
    double high = 0;
};

FigureBand fleetBand(const std::vector<NodeInterval>& nodes, const FleetRule& rule);

enum class BandSide { Inside, Below, Above };

// Below or Above only when the whole interval lies outside [low, high].
BandSide sideOfBand(const NodeInterval& node, double low, double high);

// The verdicts, and the names every output uses for them: "within", "outlier",
// "below_reference", "class_moved" (within its class, which lies off its reference),
// "not_judged" (fewer than leastNodesToJudge nodes of its class gave the figure, and no
// reference) and "no_result". Where enough nodes gave it but their centre is not known (most
// are known only from below), no node can be told apart: each is within.
enum class FleetVerdict { Within, Outlier, BelowReference, ClassMoved, NotJudged, NoResult };
std::string_view verdictName(FleetVerdict verdict);
// Off: what a site must look at. Only a node judged and within lets the fleet pass.
bool isOff(FleetVerdict verdict);

// One node's figure judged: its verdict and the sides it lies on, from which its note is told.
struct NodeVerdict {
    FleetVerdict verdict = FleetVerdict::Within;
    BandSide classSide = BandSide::Inside;
    BandSide referenceSide = BandSide::Inside;
    bool worse = false;  // the side it is off on is the worse one
};

struct FigureVerdicts {
    FigureBand band;
    bool classMoved = false;  // most of the class lies on the worse side of the reference
    std::vector<NodeVerdict> nodes;
};

// Every node of one class's figure, by the rule above.
FigureVerdicts judgeFigure(const std::vector<NodeInterval>& nodes, const std::optional<ReferenceBand>& reference,
                           bool lowerIsBetter, const FleetRule& rule);

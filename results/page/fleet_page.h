// The page of benchlog fleet: the nodes found off first, each with the facts in which it differs
// from the rest of its class (its likely cause); then per class what makes it one, each figure's
// band, and its nodes: every node and figure with its interval, ratio and verdict for a small
// class, a node x figure table of estimates for a large one (the nodes found off listed in full
// beside it); and the fleet's chart of the nodes sorted with their intervals and bands.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/fleet_judgement.h"
#include "results/formats/table.h"

// Above this many nodes a class's nodes are shown as one node x figure table.
inline constexpr std::size_t fleetRowsUpToNodes = 24;

// A class's rows (node, figure, estimate, interval, ratio, band, verdict), those given.
Table fleetRowsTable(const FleetJudgement& judgement, const std::vector<FleetNode>& nodes, int classIndex,
                     bool offOnly);
// A class as one row per node and one column per figure: each figure's estimate (a bound's
// limits), marked where the node is off in it.
Table fleetMatrixTable(const FleetJudgement& judgement, const std::vector<FleetNode>& nodes, int classIndex);

// Above this many nodes the fleet's chart, which names every node, is left out, and each large
// class draws its figures as small charts of its nodes sorted (sorted_nodes_chart.h).
inline constexpr std::size_t fleetChartUpToNodes = 100;

// chartSvg: fleetChart's SVG, "" for none (then each large class draws its own small charts).
std::string fleetPage(const FleetJudgement& judgement, const std::vector<FleetNode>& nodes, const FleetRule& rule,
                      const std::string& chartSvg, const std::string& title);

// A large class's nodes for one figure as a small chart: the nodes sorted by their estimates
// (a bound by the middle of its limits), their intervals one shaded area and their estimates one
// line, the class's band behind them, and each node found off a mark named by its title. Two
// paths and the marks of the nodes off, however many nodes: the fleet's own chart draws and
// names every node, which for a thousand nodes is more than a page should carry.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/fleet_judgement.h"

std::string sortedNodesSvg(const FleetJudgement& judgement, const std::vector<FleetNode>& nodes, int classIndex,
                           int figure);

// The fleet as a chart: per class and figure, the nodes sorted by their estimates with their
// intervals, the class's band (and the reference's, where one was given), the nodes found off
// marked in red and always named; the others named where there is room.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/fleet_judgement.h"

std::string fleetChart(const FleetJudgement& judgement, const std::vector<FleetNode>& nodes, const std::string& title);

#include "results/chart/fleet_panel.h"

std::string fleetChart(const FleetJudgement&, const std::vector<FleetNode>&, const std::string&)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n";
}

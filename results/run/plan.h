// The order of a benchlog run: every build once per round, the direction alternating from round
// to round (A B C, C B A, A B C ...). A slow drift of the machine (warming up, a neighbour's job
// starting) then falls on every build alike instead of on whichever ran last.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/report/figure_catalogue.h"

struct PlannedBuild {
    Program program = Program::Orvane;
    std::string buildName;  // "orvane", "orvane-v3", ...
    std::string path;       // where it was found
};

// The builds of one round (the first is round 1) in the order they run, as indexes into the
// planned builds. Rounds are asked for one at a time, so no plan of every run is ever built.
std::vector<int> roundOrder(int buildCount, int round);

// The program a build name belongs to: "orvane-v3" is an orvane build. None for a name of
// neither program.
std::optional<Program> programOfBuild(const std::string& buildName);

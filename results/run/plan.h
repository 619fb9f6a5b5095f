// The order of a benchlog run: every build once per round, the direction alternating from round
// to round (A B C, C B A, A B C ...). A slow drift of the machine (warming up, a neighbour's job
// starting) then falls on every build alike instead of on whichever ran last.
#pragma once

#include <string>
#include <vector>

struct PlannedBuild {
    std::string program;    // "orvane" or "veskar"
    std::string buildName;  // "orvane", "orvane-v3", ...
    std::string path;       // where it was found
};

struct PlannedRun {
    int build = 0;       // index into the planned builds
    int repetition = 0;  // 1 to the repeat count
};

// The builds of one round (the first is round 1) in the order they run.
std::vector<int> roundOrder(int buildCount, int round);

// Every run of repeat rounds, round after round.
std::vector<PlannedRun> interleavedRuns(int buildCount, int repeat);

// The program a build name belongs to: "orvane-v3" is an orvane build. Empty for a name of
// neither program.
std::string programOfBuild(const std::string& buildName);

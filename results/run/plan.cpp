// Interleaving of the runs, and the program a build name belongs to.
#include "results/run/plan.h"

std::vector<PlannedRun> interleavedRuns(int buildCount, int repeat)
{
    std::vector<PlannedRun> runs;
    for (int round = 1; round <= repeat; ++round)
        for (int i = 0; i < buildCount; ++i)
            runs.push_back({round % 2 == 1 ? i : buildCount - 1 - i, round});
    return runs;
}

std::string programOfBuild(const std::string& buildName)
{
    for (const char* program : {"orvane", "veskar"}) {
        const std::string name = program;
        if (buildName == name || buildName.rfind(name + "-", 0) == 0)
            return name;
    }
    return "";
}

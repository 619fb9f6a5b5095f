// Interleaving of the runs, and the program a build name belongs to.
#include "results/run/plan.h"

#include "results/report/figure_catalogue.h"

std::vector<int> roundOrder(int buildCount, int round)
{
    std::vector<int> order;
    // With three builds, round 1 gives 0, 1, 2 and round 2 gives 2, 1, 0.
    for (int i = 0; i < buildCount; ++i)
        order.push_back(round % 2 == 1 ? i : buildCount - 1 - i);
    return order;
}

std::optional<Program> programOfBuild(const std::string& buildName)
{
    for (const Program program : {Program::Orvane, Program::Veskar}) {
        const std::string name(programName(program));
        // The hyphen belongs to the prefix, so "orvane-v3" matches but "orvanes" does not.
        if (buildName == name || buildName.rfind(name + "-", 0) == 0)
            return program;
    }
    return std::nullopt;
}

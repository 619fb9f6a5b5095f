// A build is looked for beside benchlog or on PATH by the RunSystem; this file only says what a
// name is and what to tell the user when it is not to be had.
#include "results/run/build_search.h"

#include <algorithm>

#include "results/report/figure_catalogue.h"

bool isOrvane(const PlannedBuild& build)
{
    return build.program == Program::Orvane;
}

bool planBuilds(const RunRequest& request, const RunSystem& system, std::vector<PlannedBuild>& builds)
{
    const std::vector<std::string>& names = request.builds.empty() ? request.programs : request.builds;
    for (const std::string& name : names) {
        const std::optional<Program> program = programOfBuild(name);
        if (!program) {
            say(system.messages, name + " is no build of orvane or veskar");
            return false;
        }
        const std::string path = system.findProgram(name);
        if (path.empty()) {
            say(system.messages, "cannot find " + name + " beside benchlog or on PATH");
            return false;
        }
        if (std::none_of(builds.begin(), builds.end(), [&](const PlannedBuild& b) { return b.buildName == name; }))
            builds.push_back({*program, name, path});
    }
    if (builds.empty()) {
        say(system.messages, "no program to run");
        return false;
    }
    return true;
}

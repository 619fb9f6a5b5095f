// Program builds from the generated table; processor features from /proc/cpuinfo.
#include "testing/program_builds.h"

#include <fstream>
#include <set>
#include <sstream>

// Picks one program's builds from the generated table and gives tests what they need to run each
// as a parameter: its path, a valid test name, a printable name and the processor features it
// lacks here. An unknown program gives an empty list.
std::vector<ProgramBuild> buildsOf(const std::string& program)
{
    std::vector<ProgramBuild> builds;
    for (const ProgramBuild& build : programBuilds)
        if (program == build.program)
            builds.push_back(build);
    return builds;
}

std::string programPath(const ProgramBuild& build)
{
    return std::string(programDirectory) + "/" + build.buildName;
}

std::string missingCpuFeatures(const ProgramBuild& build)
{
    // Whole words are compared, so avx2 does not count as avx. If no flags line can be read, the
    // set stays empty and every needed feature is reported missing.
    std::set<std::string> present;
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("flags", 0) != 0)
            continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        for (std::string word; words >> word;)
            present.insert(word);
        break;
    }
    std::string missing;
    std::istringstream needed(build.cpuFeatures);
    for (std::string feature; needed >> feature;)
        if (present.count(feature) == 0)
            missing += (missing.empty() ? "" : " ") + feature;
    return missing;
}

std::string testNameOf(const ::testing::TestParamInfo<ProgramBuild>& info)
{
    std::string name = info.param.buildName;
    // GoogleTest allows no dashes in parameter names.
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

void PrintTo(const ProgramBuild& build, std::ostream* out)
{
    *out << build.buildName;
}

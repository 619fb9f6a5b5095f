// The order of the runs and the programs of build names.
#include <gtest/gtest.h>

#include "results/run/plan.h"

namespace {

// The runs of repeat rounds as "A1 B1 ...": the build's letter and its round.
std::string orderOf(int buildCount, int repeat)
{
    std::string text;
    for (int round = 1; round <= repeat; ++round)
        for (const int build : roundOrder(buildCount, round))
            text += static_cast<char>('A' + build) + std::to_string(round) + " ";
    return text;
}

TEST(InterleavedRuns, EveryRoundRunsEveryBuildInAlternatingDirection)
{
    EXPECT_EQ(orderOf(3, 3), "A1 B1 C1 C2 B2 A2 A3 B3 C3 ");
    EXPECT_EQ(orderOf(2, 4), "A1 B1 B2 A2 A3 B3 B4 A4 ");
    EXPECT_EQ(orderOf(1, 2), "A1 A2 ");
}

TEST(ProgramOfBuild, NamesTheProgramOrNothing)
{
    const std::pair<const char*, const char*> cases[] = {
        {"orvane", "orvane"}, {"orvane-v3", "orvane"}, {"veskar-o3", "veskar"},
        {"orvanex", ""},      {"vesk", ""},            {"", ""}, {"benchlog", ""},
    };
    for (const auto& [name, program] : cases)
    {
        const std::optional<Program> found = programOfBuild(name);
        EXPECT_EQ(found ? std::string(programName(*found)) : "", program) << name;
    }
}

}  // namespace

// The compare fuzz target's seeds and every input it ever found, replayed in every build: a
// seed is a real pair of inputs and must match figures; a regression must simply be survived
// with a table that holds no NaN.
#include <gtest/gtest.h>

#include <filesystem>

#include "results/fuzz/compare_input.h"
#include "testing/test_directory.h"

namespace {

namespace fs = std::filesystem;

TEST(CompareFuzzInputs, SeedsMatchFiguresAndRegressionsAreSurvived)
{
    const fs::path fuzzDirectory = BENCHLOG_FUZZ_DIRECTORY;
    int seeds = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzDirectory / "compare_corpus")) {
        const CompareFuzzOutcome outcome = compareFuzzInput(readWholeFile(entry.path().string()));
        EXPECT_GE(outcome.baseRuns, 2u) << entry.path();
        EXPECT_GE(outcome.newRuns, 2u) << entry.path();
        EXPECT_GE(outcome.figures, 1u) << entry.path();
        ++seeds;
    }
    EXPECT_GE(seeds, 4);
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzDirectory / "compare_regressions")) {
        const CompareFuzzOutcome outcome = compareFuzzInput(readWholeFile(entry.path().string()));
        EXPECT_EQ(outcome.table.find("nan"), std::string::npos) << entry.path() << "\n" << outcome.table;
    }
}

}  // namespace

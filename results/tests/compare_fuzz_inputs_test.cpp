// The compare fuzz target's seeds and every input it ever found, replayed in every build: a
// seed is a real pair of inputs and must match figures; a regression must be survived with a
// table that holds no NaN, and with the runs and figures its file holds, counted by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "results/fuzz/compare_input.h"
#include "testing/test_directory.h"

namespace {

namespace fs = std::filesystem;

const fs::path fuzzDirectory = BENCHLOG_FUZZ_DIRECTORY;

TEST(CompareFuzzInputs, SeedsMatchFigures)
{
    int seeds = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzDirectory / "compare_corpus")) {
        const CompareFuzzOutcome outcome = compareFuzzInput(readWholeFile(entry.path().string()));
        EXPECT_GE(outcome.baseRuns, 2u) << entry.path();
        EXPECT_GE(outcome.newRuns, 2u) << entry.path();
        EXPECT_GE(outcome.figures, 1u) << entry.path();
        ++seeds;
    }
    EXPECT_GE(seeds, 4);
}

// Each input the fuzzer found, with what it holds. A new regression gets its row here, so that
// a folder emptied, renamed or read as nothing cannot pass.
TEST(CompareFuzzInputs, RegressionsAreSurvivedWithWhatTheyHold)
{
    struct RegressionCase {
        const char* file;
        std::size_t baseRuns;
        std::size_t newRuns;
        std::size_t figures;
        const char* verdict;  // of its one figure, "" where it has several
    };
    const RegressionCase cases[] = {
        // Rates of -1.1e308 and 1.1e308 on both sides: the quartiles between them once overflowed
        // to NaN. Five runs a side, one figure, the same on each side.
        {"median_of_opposite_ends.json", 5, 5, 1, "same"},
        // A build named with CR, LF and ESC beside a plain one, compared with itself: the name
        // once reached the table raw and forged a row. Five runs of each build, its total alike.
        {"build_names_with_control_characters.json", 10, 10, 2, "same"},
    };
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzDirectory / "compare_regressions"))
        found.insert(entry.path().filename().string());
    for (const RegressionCase& row : cases) {
        ASSERT_EQ(found.erase(row.file), 1u) << row.file << " is not in compare_regressions";
        const CompareFuzzOutcome outcome = compareFuzzInput(readWholeFile((fuzzDirectory / "compare_regressions" / row.file).string()));
        EXPECT_EQ(outcome.baseRuns, row.baseRuns) << row.file;
        EXPECT_EQ(outcome.newRuns, row.newRuns) << row.file;
        EXPECT_EQ(outcome.figures, row.figures) << row.file;
        EXPECT_EQ(outcome.table.find("nan"), std::string::npos) << row.file << "\n" << outcome.table;
        // The verdict ends its row, "same" with what it bounds where an interval was made.
        const bool ends = outcome.table.find(std::string(" ") + row.verdict + "\n") != std::string::npos ||
                          outcome.table.find(std::string(" ") + row.verdict + " (<") != std::string::npos;
        EXPECT_TRUE(ends) << row.file << "\n" << outcome.table;
    }
    for (const std::string& file : found)
        ADD_FAILURE() << file << ": a regression without its row here";
}

}  // namespace

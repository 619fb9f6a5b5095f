// The plot fuzz target's seeds and every input it ever failed on, replayed in every build (not only
// the Clang one that fuzzes): a seed gives a chart; a regression gives a chart or none, and any
// chart is well-formed.
#include <gtest/gtest.h>

#include <filesystem>

#include "results/fuzz/plot_one_input.h"
#include "testing/test_directory.h"
#include "testing/xml_document.h"

namespace {

namespace fs = std::filesystem;

TEST(PlotFuzzInputs, SeedsGiveChartsAndRegressionsWellFormedOnesOrNone)
{
    const fs::path fuzzDirectory = BENCHLOG_FUZZ_DIRECTORY;
    int seeds = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzDirectory / "plot_corpus")) {
        const std::string svg = chartOfBytes(readWholeFile(entry.path().string()));
        ASSERT_FALSE(svg.empty()) << entry.path();
        EXPECT_EQ(parseXml(svg).error, "") << entry.path();
        ++seeds;
    }
    EXPECT_GE(seeds, 3);
    int regressions = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzDirectory / "plot_regressions")) {
        const std::string svg = chartOfBytes(readWholeFile(entry.path().string()));
        if (!svg.empty()) {
            EXPECT_EQ(parseXml(svg).error, "") << entry.path();
            ++regressions;
        }
    }
    EXPECT_GE(regressions, 6) << "the regressions are charts at the edges, not inputs refused";
}

}  // namespace

// The run summary as a reader sees it: every line within 100 columns for the widest figures the
// programs print, the wide form with the range, and the advice that fits the size run.
#include <gtest/gtest.h>

#include "results/analysis/regime.h"
#include "results/run/summary_table.h"

namespace {

FigureSummary summaryOf(const char* program, const char* figure, const char* recordSize, const char* unit, double low,
                        double high, const char* regime)
{
    FigureSummary summary;
    summary.build = program;
    summary.program = program;
    summary.figure = figure;
    summary.recordSize = recordSize;
    summary.unit = unit;
    summary.n = 5;
    summary.minimum = low;
    summary.lowerQuartile = low;
    summary.median = (low + high) / 2;
    summary.upperQuartile = high;
    summary.maximum = high;
    summary.regime = regime;
    return summary;
}

// The widest rows either program gives: 11-digit byte rates, the longest names and regimes.
std::vector<FigureSummary> widestFigures()
{
    return {summaryOf("orvane", "size_rate", "16384", "KB/s", 9999999, 99999999, belowResolutionRegime),
            summaryOf("orvane", "rand_write", "16384", "s", 0.001, 0.002, belowResolutionRegime),
            summaryOf("veskar", "random_copy_array", "", "B/s", 17476266667, 26214400000, belowResolutionRegime),
            summaryOf("veskar", "random_copy_array", "", "s", 0.0061, 0.0092, "memory")};
}

std::vector<BuildSection> sections()
{
    return {{"orvane", {"5 runs, 2 failed; page cache",
                        "blocks per run (median): 123456789 read from the device, 123456789 written to the cache"}},
            {"veskar", {"5 runs; arrays in memory", ""}}};
}

std::size_t widestLine(const std::string& text)
{
    std::size_t widest = 0;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        widest = std::max(widest, end - start);
    return widest;
}

TEST(SummaryTable, FitsOneHundredColumns)
{
    for (const char* size : {"2", ":"}) {
        const std::string text = summaryTable(widestFigures(), sections(), {false, resolutionAdvice(size)});
        EXPECT_LE(widestLine(text), 100u) << text;
        EXPECT_NE(text.find("  random_copy_array        B/s     5  21845333334  17476266667..26214400000   40%  below resolution\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("min..max"), std::string::npos);
    }
}

TEST(SummaryTable, TheWideFormAddsTheRange)
{
    const std::string text = summaryTable(widestFigures(), sections(), {true, ""});
    EXPECT_NE(text.find(" quartiles                  min..max  IQR%  regime\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0.002              0.001..0.002              0.001..0.002   67%  below resolution\n"), std::string::npos)
        << text;
}

TEST(SummaryTable, ABuildWithoutFiguresSaysSo)
{
    const std::string text = summaryTable({}, {{"orvane", {"0 runs, 2 failed", ""}}}, {false, ""});
    EXPECT_EQ(text, "orvane (0 runs, 2 failed)\n  no report\n");
}

TEST(ResolutionAdvice, NamesALargerFileOnlyWhereThereIsOne)
{
    EXPECT_NE(resolutionAdvice("2").find("benchlog run --size :"), std::string::npos);
    EXPECT_EQ(resolutionAdvice(":").find("--size"), std::string::npos);
    EXPECT_EQ(resolutionAdvice("10").find("--size"), std::string::npos);
    for (const char* size : {"1", ":"})
        EXPECT_EQ(resolutionAdvice(size).find("orvane --size"), std::string::npos) << "orvane has no such option";
}

}  // namespace

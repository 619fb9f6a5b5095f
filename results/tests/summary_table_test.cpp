// The run summary as a reader sees it: each figure's estimate and interval first (a bound with
// its limits, marked as one), every line within 100 columns for the widest figures the programs
// print, the printed values' medians and spread only in the wide form, and the advice that fits
// the size run.
#include <gtest/gtest.h>

#include <cmath>

#include <limits>

#include "results/analysis/regime.h"
#include "results/run/summary_table.h"

namespace {

// Five runs made up from two numbers: low is both the minimum and the lower quartile, high both
// the upper quartile and the maximum, and the median is the midpoint. The program's name doubles
// as the build label, so a BuildSection must carry the same name for its figures to stand under
// it.
FigureSummary summaryOf(const char* program, const char* figure, const char* recordSize, const char* unit, double low,
                        double high, const char* regime)
{
    FigureSummary summary;
    summary.build = program;
    summary.program = program;
    summary.figure = figure;
    summary.recordSize = recordSize;
    summary.unit = unit;
    // A program name that is not known leaves kind at its default. The lookup needs the unit as
    // well as the figure, because random_copy_array is reported both in B/s and in s.
    if (const std::optional<Program> known = programNamed(program))
        summary.kind = findFigureKind(*known, figure, recordSize, unit);
    summary.n = 5;
    summary.minimum = low;
    summary.lowerQuartile = low;
    summary.median = (low + high) / 2;
    summary.upperQuartile = high;
    summary.maximum = high;
    summary.regime = regime;
    return summary;
}

// The label comes from programName, the same text summaryOf takes as the build, so an estimate and
// a summary of the same figure, size and unit describe one row. The flag after the kind is false
// for a bound and true for the other estimators.
FigureEstimate estimateOf(Program program, const char* figure, const char* recordSize, const char* unit,
                          Estimator estimator, double estimate, double low, double high)
{
    const FigureKind* kind = findFigureKind(program, figure, recordSize, unit);
    // EXPECT rather than ASSERT, because googletest's ASSERT macros return without a value and do
    // not compile in a function that returns one. A misspelt figure is thus reported by name and
    // the null kind travels on.
    EXPECT_NE(kind, nullptr) << figure;
    return {std::string(programName(program)), kind, estimator != Estimator::Bound,
            Estimate{estimate, low, high, estimator, 3.0}, 10.0};
}

// The widest rows either program gives: 11-digit byte rates, the longest names and regimes, a
// bound of byte rates from a span that may be a few microseconds.
std::vector<FigureSummary> widestFigures()
{
    return {summaryOf("orvane", "size_rate", "16384", "KB/s", 9999999, 99999999, belowResolutionRegime),
            summaryOf("orvane", "rand_write", "16384", "s", 0.001, 0.002, belowResolutionRegime),
            summaryOf("veskar", "create_arrays", "", "B/s", 52428800000, 104857600000, belowResolutionRegime),
            summaryOf("veskar", "random_copy_array", "", "B/s", 17476266667, 26214400000, belowResolutionRegime),
            summaryOf("veskar", "random_copy_array", "", "s", 0.0061, 0.0092, "memory")};
}

// One estimate for each row of widestFigures, in the same order. The infinite upper limit of
// size_rate is the case that must read "at least 12260014", and the lower limit 0 of rand_write
// the one that must read "0..0.0008352".
std::vector<FigureEstimate> widestEstimates()
{
    return {estimateOf(Program::Orvane, "size_rate", "16384", "KB/s", Estimator::MeanTicks, 17066667, 12260014,
                       std::numeric_limits<double>::infinity()),
            estimateOf(Program::Orvane, "rand_write", "16384", "s", Estimator::Bound, 0.0, 0.0, 0.0008352),
            estimateOf(Program::Veskar, "create_arrays", "", "B/s", Estimator::Bound, 104857600000, 43401011350,
                       13221332791389),
            estimateOf(Program::Veskar, "random_copy_array", "", "B/s", Estimator::Bound, 34952533333, 23464895698,
                       51348450585),
            estimateOf(Program::Veskar, "random_copy_array", "", "s", Estimator::Median, 0.007712, 0.0071, 0.0083)};
}

std::vector<BuildSection> sections()
{
    // The second text of a build is the line under its heading; veskar has an empty one, for which
    // no line is printed.
    return {{"orvane", {"5 runs, 2 failed; page cache",
                        "blocks per run (median): 123456789 read from the device, 123456789 written to the cache"}},
            {"veskar", {"5 runs; arrays in memory", ""}}};
}

// Measures bytes between line ends, so text after the last newline does not count and text without
// a newline gives 0. For "ab\nabcd\n" the ends are at 2 and 7 and the starts at 0 and 3, which
// gives 2 and 4, so 4.
std::size_t widestLine(const std::string& text)
{
    std::size_t widest = 0;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        widest = std::max(widest, end - start);
    return widest;
}

TEST(SummaryTable, LeadsWithEachFiguresEstimateAndIntervalInOneHundredColumns)
{
    // The advice differs between the two sizes, as it names a larger file for "2" and none for
    // ":", so the width limit is checked with both texts while the rows must stay the same.
    for (const char* size : {"2", ":"}) {
        const std::string text = summaryTable(widestFigures(), widestEstimates(), sections(), {false, resolutionAdvice(size)});
        EXPECT_LE(widestLine(text), 100u) << text;
        // The first text runs from the heading to the second row, which fixes the order and the
        // alignment of the columns at once. In the median's row the limits take the decimals of
        // the estimate: 0.0071 beside 0.007712 is printed as 0.007100.
        const char* rows[] = {
            "orvane (5 runs, 2 failed; page cache)\n"
            "  blocks per run (median): 123456789 read from the device, 123456789 written to the cache\n"
            "  figure              size unit    n     estimate             95 % interval  regime\n"
            "  size_rate          16384 KB/s    5     17066667         at least 12260014  below resolution\n"
            "  rand_write         16384 s       5        bound              0..0.0008352  below resolution\n",
            "  create_arrays            B/s     5        bound 43401011350..13221332791389  below resolution\n",
            "  random_copy_array        s       5     0.007712        0.007100..0.008300  memory\n",
            "\nbound: the reports do not let us count this figure's clock ticks",
        };
        for (const char* row : rows)
            EXPECT_NE(text.find(row), std::string::npos) << row << "\nin\n" << text;
        // The spaces around "median" matter: the narrow form does hold "(median):" in its line of
        // blocks.
        for (const char* wideOnly : {" median ", "quartiles", "IQR%", "min..max", "printed:"})
            EXPECT_EQ(text.find(wideOnly), std::string::npos) << wideOnly << "\nin\n" << text;
    }
}

TEST(SummaryTable, AFigureWithoutAnEstimateShowsWhatThereIs)
{
    FigureSummary calibration = summaryOf("veskar", "calibration", "", "count", 81458933, 83180650, "");
    FigureSummary unread = summaryOf("veskar", "copy_array", "", "op/s", 0, 0, belowResolutionRegime);
    // With no value read at all the row must say n/a, although the summary's median is the number
    // 0.
    unread.n = 0;
    unread.missing = 5;
    const std::string text = summaryTable({calibration, unread}, {}, {{"veskar", {"5 runs", ""}}}, {false, ""});
    // The midpoint of 81458933 and 83180650 is 82319791.5, printed as 82319792. With no estimate
    // given, the median takes the estimate's column and the words say that it has no interval.
    EXPECT_NE(text.find("  calibration              count   5     82319792       median, no interval\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  copy_array               op/s    0          n/a                            below resolution\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("bound:"), std::string::npos) << "no bound, no note of one";
}

// A rate whose span read 0 ms in two of five runs printed n/a there: its printed values number
// three, but its estimate stands on all five spans, and its n says so.
TEST(SummaryTable, ARatesNCountsTheRunsItsEstimateUses)
{
    FigureSummary rate = summaryOf("orvane", "size_rate", "16384", "KB/s", 9999999, 99999999, belowResolutionRegime);
    rate.n = 3;
    rate.missing = 2;
    FigureEstimate entry = estimateOf(Program::Orvane, "size_rate", "16384", "KB/s", Estimator::MeanTicks, 17066667,
                                      12260014, INFINITY);
    // The summary counts three printed values and the estimate five runs; the 5 in the row can
    // only come from the estimate.
    entry.value->runs = 5;
    const std::string text = summaryTable({rate}, {entry}, {{"orvane", {"5 runs", ""}}}, {false, ""});
    EXPECT_NE(text.find("  size_rate          16384 KB/s    5     17066667"), std::string::npos) << text;
}

TEST(SummaryTable, TheWideFormAddsThePrintedValuesMediansAndSpread)
{
    const std::string text = summaryTable(widestFigures(), widestEstimates(), sections(), {true, ""});
    EXPECT_NE(text.find("  size_rate          16384 KB/s    5     17066667         at least 12260014  below resolution\n"),
              std::string::npos)
        << "the estimates first, as in the narrow form\n" << text;
    EXPECT_NE(text.find(" quartiles                  min..max  IQR%  regime\n"), std::string::npos) << text;
    // The median of 0.001 and 0.002 is 0.0015, shown with three decimals as 0.002, and the spread
    // is 0.001 / 0.0015, or 67 %.
    EXPECT_NE(text.find(" 0.002              0.001..0.002              0.001..0.002   67%  below resolution\n"), std::string::npos)
        << text;
    // Order is checked by comparing offsets of first occurrences. A missing left-hand text gives
    // npos, the largest offset, and so fails too.
    EXPECT_LT(text.find("0..0.0008352"), text.find("0.001..0.002")) << "estimates before medians\n" << text;
    EXPECT_LT(text.find("0.001..0.002"), text.find("\nveskar (")) << "each build's tables together\n" << text;
}

TEST(SummaryTable, ABuildWithoutFiguresSaysSo)
{
    const std::string text = summaryTable({}, {}, {{"orvane", {"0 runs, 2 failed", ""}}}, {false, ""});
    // The whole text is compared, so a stray blank line, column heading or note would fail here.
    EXPECT_EQ(text, "orvane (0 runs, 2 failed)\n  no report\n");
}

TEST(EstimateText, FourSignificantDigitsAndNeverAnExponent)
{
    struct TextCase {
        double value;
        const char* text;
    };
    // Leading zeros are not counted as digits, so 0.00039581 keeps 3958. The rate of 110400000000
    // is written out where printf's %.4g would give 1.104e+11.
    const TextCase cases[] = {
        {0.00039581, "0.0003958"}, {110400000000.0, "110400000000"}, {1.23456, "1.235"}, {0.0, "0"},
        {-0.0123456, "-0.01235"},  {std::numeric_limits<double>::quiet_NaN(), "n/a"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const TextCase& row : cases)
        EXPECT_EQ(estimateText(row.value), row.text) << row.value;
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

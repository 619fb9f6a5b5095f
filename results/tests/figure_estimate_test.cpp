// Estimates of whole figures from reports the real writers printed: the chain from printed text
// to ticks to an estimate in the figure's own unit loses nothing, and each figure gets the
// estimator its report allows.
#include <gtest/gtest.h>

#include <cmath>

#include "results/analysis/estimators.h"
#include "results/tests/parse_collect.h"
#include "results/tests/report_samples.h"

namespace {

// Runs of orvane d 1 0 whose four 512-byte passes take 1, 1, 2 and 0 ms and every other pass
// 0 or 1 ms, in turn, so the 512 column totals 4 ms and the run 4 + 2.5 x 5 on average.
std::vector<Report> diskRuns(int count)
{
    std::vector<Report> runs;
    for (int run = 0; run < count; ++run) {
        PassTable table = uniformPassTable(0, 1);
        for (int slot = 0; slot < passSlotCount; ++slot)
            table.slots[slot].elapsedMs = slot < 4 ? (slot == 2 ? 2 : slot == 3 ? 0 : 1) : (slot + run) % 2;
        const ParsedText parsed =
            parsedText(diskBlockText(table, RunSettings{'d', 1, 0}, LocalTime{2026, 11, 24, 4, 6, 0, 0}));
        runs.insert(runs.end(), parsed.runs.begin(), parsed.runs.end());
    }
    return runs;
}

const FigureKind& kindOf(Program program, const char* name, const char* recordSize, const char* unit)
{
    const FigureKind* kind = findFigureKind(program, name, recordSize, unit);
    EXPECT_NE(kind, nullptr) << name;
    static const FigureKind none;
    return kind ? *kind : none;
}

TEST(FigureEstimate, OrvaneRecordSizesAndTotalsFromTheirRates)
{
    const std::vector<Report> runs = diskRuns(20);
    struct EstimateCase {
        const char* name;
        const char* recordSize;
        const char* unit;
        Estimator estimator;
        double estimate;  // in the figure's unit
    };
    const double kilobytes512 = 10 * 1024;
    const EstimateCase cases[] = {
        // Every run reads the same ticks: the phase check reads them as bounds, a tick either way,
        // shown at the tick they read.
        {"size_total", "512", "s", Estimator::Bound, 0.004},
        {"size_rate", "512", "KB/s", Estimator::Bound, kilobytes512 / 0.004},
        {"size_total", "1024", "s", Estimator::Bound, 0.002},
        {"total", "", "s", Estimator::Bound, 0.004 + 5 * 0.002},
        {"total_rate", "", "KB/s", Estimator::Bound, 6 * kilobytes512 / 0.014},
        // A single pass only as printed: a bound, here 0.00 s, all the hundredths can say.
        {"rand_write", "512", "s", Estimator::Bound, 0.002},
    };
    for (const EstimateCase& row : cases) {
        const std::optional<Estimate> estimate =
            estimateFigure(runs, kindOf(Program::Orvane, row.name, row.recordSize, row.unit));
        ASSERT_TRUE(estimate) << row.name << " " << row.recordSize;
        EXPECT_EQ(estimate->estimator, row.estimator) << row.name << " " << row.recordSize;
        EXPECT_NEAR(estimate->estimate, row.estimate, 1e-9 * row.estimate) << row.name << " " << row.recordSize;
        EXPECT_LE(estimate->ciLow, estimate->estimate) << row.name;
        EXPECT_GE(estimate->ciHigh, estimate->estimate) << row.name;
    }
    // The bound of the 2 ms pass holds its truth, and is no estimate of it.
    const std::optional<Estimate> pass = estimateFigure(runs, kindOf(Program::Orvane, "rand_write", "512", "s"));
    ASSERT_TRUE(pass);
    EXPECT_LE(pass->ciLow, 0.002);
    EXPECT_GE(pass->ciHigh, 0.002);
}

TEST(FigureEstimate, VeskarRowsByTheirTicks)
{
    std::vector<Report> runs;
    for (int run = 0; run < 31; ++run) {
        SystemTimings timings;
        setTestCounts(timings);
        const double testMs[systemTestCount] = {80.0 + run % 7, 31.0 + run % 2, 94, 46, 2.0 + run % 2, 4, 7};
        for (int test = 0; test < systemTestCount; ++test)
            timings.entries[test].elapsedMs = testMs[test];
        const ParsedText parsed = parsedText(systemReportText(timings, 100, 3460));
        runs.insert(runs.end(), parsed.runs.begin(), parsed.runs.end());
    }
    // 80 to 86 ms, spread over more than two ticks: a mean too, as every span is, 82.8 ms.
    const std::optional<Estimate> nullLoop = estimateFigure(runs, kindOf(Program::Veskar, "null_loop", "", "op/s"));
    ASSERT_TRUE(nullLoop);
    EXPECT_EQ(nullLoop->estimator, Estimator::MeanTicks);
    EXPECT_NEAR(nullLoop->estimate, 2e8 / 0.083, 2e8 / 0.083 * 0.01);
    EXPECT_LT(nullLoop->ciLow, 2e8 / 0.083);
    EXPECT_GT(nullLoop->ciHigh, 2e8 / 0.083);
    // 31 and 32 ms in turn: the mean of the ticks, 31.48 ms.
    const std::optional<Estimate> integer = estimateFigure(runs, kindOf(Program::Veskar, "integer", "", "op/s"));
    ASSERT_TRUE(integer);
    EXPECT_EQ(integer->estimator, Estimator::MeanTicks);
    EXPECT_NEAR(integer->ticksPerRun, (16 * 31 + 15 * 32) / 31.0, 1e-12);
    EXPECT_NEAR(integer->estimate, 1e8 / (integer->ticksPerRun / 1000), 1);
    // The memory tests start a fixed time after the calibration's tick: 2 and 3 ms in turn
    // bound the mean span only to a tick either side, however many runs.
    const std::optional<Estimate> create = estimateFigure(runs, kindOf(Program::Veskar, "create_arrays", "", "s"));
    ASSERT_TRUE(create);
    EXPECT_EQ(create->estimator, Estimator::Bound);
    EXPECT_LE(create->ciLow, 0.00148);
    EXPECT_GE(create->ciHigh, 0.00348);
    // A constant 7 ms: all 31 runs the same tick, a span between 6 and 8 ms.
    const std::optional<Estimate> random = estimateFigure(runs, kindOf(Program::Veskar, "random_copy_array", "", "s"));
    ASSERT_TRUE(random);
    EXPECT_EQ(random->estimator, Estimator::Bound);
    EXPECT_DOUBLE_EQ(random->estimate, 0.007);
    // Each end a little beyond the tick: 31 equal limits still leave the floor of a quantised mean.
    EXPECT_LE(random->ciLow, 0.006);
    EXPECT_GT(random->ciLow, 0.0058);
    EXPECT_GE(random->ciHigh, 0.008);
    EXPECT_LT(random->ciHigh, 0.0082);
    // The calibration count has no span to estimate.
    EXPECT_FALSE(estimateFigure(runs, kindOf(Program::Veskar, "calibration", "", "count")));
}

TEST(FigureEstimate, ARateOfSpansThatAllReadZeroHasNoEstimate)
{
    std::vector<Report> runs;
    for (int run = 0; run < 5; ++run) {
        const ParsedText parsed = parsedText(
            diskBlockText(uniformPassTable(0, 1), RunSettings{'d', 1, 0}, LocalTime{2026, 11, 24, 4, 6, 0, 0}));
        runs.insert(runs.end(), parsed.runs.begin(), parsed.runs.end());
    }
    EXPECT_FALSE(estimateFigure(runs, kindOf(Program::Orvane, "size_rate", "512", "KB/s")));
    const std::optional<Estimate> seconds = estimateFigure(runs, kindOf(Program::Orvane, "size_total", "512", "s"));
    ASSERT_TRUE(seconds);
    EXPECT_EQ(seconds->estimate, 0.0);
    EXPECT_GT(seconds->ciHigh, 0.0) << "five runs of 0 ticks do not make the span exactly 0";
}

}  // namespace

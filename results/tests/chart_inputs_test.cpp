// From runs to chart data: each figure is the estimators' estimate and interval of its span over
// the runs, a rate the work over it (orvane's in plain megabytes moved per second); a pass the
// report prints too coarsely is known only from below; and each input, build, drive and size is
// one series, named by its file and build and listed in the order the inputs came. The runs are
// printed by the programs' own writers.
#include <gtest/gtest.h>

#include <cmath>

#include "results/analysis/tick_recovery.h"
#include "results/chart/series_from_reports.h"
#include "results/tests/chart_text.h"
#include "results/tests/identified_report.h"
#include "results/tests/parse_collect.h"
#include "results/tests/report_samples.h"

namespace {

Report orvaneRun(const std::string& source, const std::string& fileMb, const std::string& seqWrite512,
                    const std::string& drive = "D")
{
    Report run;
    run.program = "orvane";
    run.source = source;
    run.drive = drive;
    run.fileMb = fileMb;
    run.figures.push_back({"seq_write", "512", seqWrite512, "s"});
    run.figures.push_back({"seq_read", "512", "0.00", "s"});
    run.figures.push_back({"size_rate", "512", "12345", "KB/s"});
    return identified(run);
}

Report veskarRun(const std::string& source, const std::string& copyRate, const std::string& copySeconds)
{
    Report run;
    run.program = "veskar";
    run.source = source;
    run.figures.push_back({"copy_array", "", copySeconds, "s"});
    run.figures.push_back({"copy_array", "", copyRate, "op/s"});
    run.figures.push_back({"null_loop", "", "", "op/s"});
    return identified(run);
}

// A run as a results file of benchlog run holds it: named after the build that measured it.
Report ofBuild(Report run)
{
    run.build = run.source;
    return run;
}

// Runs of orvane whose passes took passMs(run, kind, step) milliseconds, printed by orvane's own
// writer.
template <typename PassMs>
std::string orvaneText(int runs, int fileMb, PassMs passMs)
{
    std::string text;
    for (int run = 0; run < runs; ++run) {
        PassTable table = uniformPassTable(0, fileMb);
        for (int step = 0; step < recordSizeStepCount; ++step)
            for (int kind = 0; kind < passKindCount; ++kind)
                table.slots[4 * step + kind].elapsedMs = passMs(run, kind, step);
        text += diskBlockText(table, RunSettings{'d', fileMb, 1}, LocalTime{2026, 11, 22, 2, 13, 1, run % 60}) +
                std::string(79, '=') + "\n";
    }
    return text;
}

// The same read back as plot reads a log.
ChartInput chartInputOf(const std::string& text)
{
    ChartInput input;
    readChartText("runs.log", text, input);
    return input;
}

const FigureKind& orvaneKind(const char* name, int step)
{
    const FigureKind* kind = findFigureKind(Program::Orvane, name, recordSizeNames()[static_cast<std::size_t>(step)], "s");
    EXPECT_NE(kind, nullptr) << name;
    return *kind;
}

double megabytesPerSecond(double megabytes, double seconds)
{
    return seconds > 0 ? megabytes / seconds : INFINITY;
}

// Each record size's four passes are recovered from the report's exact totals; the chart draws
// the estimators' estimate and interval of that span as plain megabytes moved per second: four
// times the file over the span.
TEST(ChartData, RecordSizesAreTheEstimatesOfTheirSpansInPlainMegabytesPerSecond)
{
    struct SpanCase {
        const char* what;
        int runs;
        int fileMb;
        double (*passMs)(int run, int kind, int step);
        Estimator estimator;
        double exactRate;  // where the span is known in advance: 4 x file over it; 0 where not
    };
    const SpanCase cases[] = {
        // Equal readings in every run: a bound by the phase check, drawn at the tick they read.
        {"ten runs of exactly 10 ms a pass", 10, 1, [](int, int, int) { return 10.0; }, Estimator::Bound, 100.0},
        {"twenty runs of 0 or 1 ms a pass", 20, 1,
         [](int run, int kind, int) { return (run + kind) % 3 == 0 ? 1.0 : 0.0; }, Estimator::MeanTicks, 0.0},
        {"thirty runs of some 80 ms a pass, spread", 30, 2,
         [](int run, int kind, int step) { return 60.0 + (run * 7 + kind * 3 + step) % 41; }, Estimator::MeanTicks, 0.0},
        {"one run of 2 ms", 1, 1, [](int, int kind, int) { return kind % 2 == 0 ? 1.0 : 0.0; }, Estimator::MeanTicks,
         4.0 / 0.002},
    };
    for (const SpanCase& row : cases) {
        const std::string text = orvaneText(row.runs, row.fileMb, row.passMs);
        const ChartInput input = chartInputOf(text);
        const std::vector<Report> runs = parsedText(text, "runs.log").runs;
        ASSERT_EQ(input.runs.size(), static_cast<std::size_t>(row.runs)) << row.what;
        const ChartData data = chartDataFrom({input}, "t");
        ASSERT_EQ(data.disk.size(), 1u) << row.what;
        for (int step = 0; step < chartRecordSizeCount; ++step) {
            const auto& rate = data.disk[0].recordSizes[step];
            ASSERT_TRUE(rate) << row.what << " step " << step;
            const std::optional<Estimate> seconds = estimateFigure(runs, orvaneKind("size_total", step));
            ASSERT_TRUE(seconds) << row.what;
            const double moved = 4.0 * row.fileMb;
            EXPECT_EQ(rate->estimator, row.estimator) << row.what;
            EXPECT_EQ(rate->runs, row.runs) << row.what;
            EXPECT_DOUBLE_EQ(rate->estimate, megabytesPerSecond(moved, seconds->estimate)) << row.what;
            if (row.exactRate > 0) {
                EXPECT_NEAR(rate->estimate, row.exactRate, row.exactRate * 1e-12) << row.what;
            }
            EXPECT_FALSE(rate->atLeast) << row.what;
            if (row.runs > 1) {
                EXPECT_TRUE(rate->hasInterval()) << row.what;
                EXPECT_DOUBLE_EQ(rate->low, megabytesPerSecond(moved, seconds->ciHigh)) << row.what;
                EXPECT_DOUBLE_EQ(rate->high, megabytesPerSecond(moved, seconds->ciLow)) << row.what;
                EXPECT_LE(rate->low, rate->estimate) << row.what;
                EXPECT_GE(rate->high, rate->estimate) << row.what;
            } else {
                EXPECT_FALSE(rate->hasInterval()) << row.what << ": one run has no interval";
                EXPECT_TRUE(rate->coarse) << row.what << ": one run of 2 clock ticks is drawn hollow";
            }
        }
    }
}

// A single pass is printed in hundredths of a second: where the runs print under three of them
// the chart knows only a least rate, from the bound's upper end; longer passes are drawn with
// their bound.
TEST(ChartData, PassesUnderWhatTheReportPrintsAreKnownOnlyFromBelow)
{
    // Sequential writes take 45 to 55 ms, the other passes 2 to 4 ms.
    const std::string text = orvaneText(12, 2, [](int run, int kind, int step) {
        return kind == 0 ? 45.0 + (run + step) % 11 : 2.0 + (run + kind) % 3;
    });
    const ChartInput input = chartInputOf(text);
    const std::vector<Report> runs = parsedText(text, "runs.log").runs;
    const ChartData data = chartDataFrom({input}, "t");
    ASSERT_EQ(data.disk.size(), 1u);
    const char* const names[] = {"seq_write", "seq_read", "rand_write", "rand_read"};
    for (int kind = 0; kind < chartPassKindCount; ++kind)
        for (int step = 0; step < chartRecordSizeCount; ++step) {
            const auto& rate = data.disk[0].passes[kind][step];
            ASSERT_TRUE(rate) << names[kind] << " step " << step;
            const std::optional<Estimate> seconds = estimateFigure(runs, orvaneKind(names[kind], step));
            ASSERT_TRUE(seconds);
            EXPECT_EQ(rate->estimator, Estimator::Bound) << names[kind];
            EXPECT_EQ(rate->atLeast, kind != 0) << names[kind] << " step " << step;
            EXPECT_DOUBLE_EQ(rate->low, megabytesPerSecond(2.0, seconds->ciHigh)) << names[kind];
            if (kind == 0) {
                EXPECT_DOUBLE_EQ(rate->estimate, megabytesPerSecond(2.0, seconds->estimate));
                EXPECT_DOUBLE_EQ(rate->high, megabytesPerSecond(2.0, seconds->ciLow));
                EXPECT_GT(rate->low, 2.0 / 0.065) << "held near the 45 to 55 ms the passes took";
                EXPECT_LT(rate->high, 2.0 / 0.035);
            }
        }
}

// veskar's rows are the estimates of their rates: the work over the estimated span. Over runs
// enough for an interval a row takes its part of the machine as its regime, however few ticks
// its span was; a single run of a few ticks is below resolution.
TEST(ChartData, VeskarRowsAreEstimatesWithIntervals)
{
    const auto reportOf = [](int run) {
        SystemTimings timings;
        setTestCounts(timings);
        for (int test = 0; test < systemTestCount; ++test)
            timings.entries[test].elapsedMs = test < 4 ? 40 + (run + test) % 5 : 1 + (run + test) % 2;
        return systemReportText(timings, 100, 3460);
    };
    std::string text;
    for (int run = 0; run < 20; ++run)
        text += reportOf(run);
    ChartInput input;
    input.arrayRegime = "L3";
    readChartText("veskar.txt", text, input);
    ASSERT_EQ(input.runs.size(), 20u);
    const ChartData data = chartDataFrom({input}, "t");
    ASSERT_EQ(data.system.size(), 1u);
    for (std::size_t row = 0; row < chartSystemRows().size(); ++row) {
        const auto& rate = data.system[0].rates[row];
        ASSERT_TRUE(rate) << chartSystemRows()[row].title;
        const std::optional<Estimate> expected = estimateFigure(parsedText(text, "veskar.txt").runs, *chartSystemRows()[row].rate);
        ASSERT_TRUE(expected);
        EXPECT_DOUBLE_EQ(rate->estimate, expected->estimate) << chartSystemRows()[row].title;
        EXPECT_DOUBLE_EQ(rate->low, expected->ciLow) << chartSystemRows()[row].title;
        EXPECT_DOUBLE_EQ(rate->high, expected->ciHigh) << chartSystemRows()[row].title;
        // The floating-point test starts on a clock tick and the memory tests a fixed time
        // after it: their readings only bound them.
        EXPECT_EQ(rate->estimator, row >= 3 ? Estimator::Bound : Estimator::MeanTicks) << chartSystemRows()[row].title;
        EXPECT_EQ(data.system[0].regimes[row], row < 4 ? "core" : "L3") << chartSystemRows()[row].title;
    }
    ChartInput one;
    one.arrayRegime = "L3";
    readChartText("veskar.txt", reportOf(0), one);
    ASSERT_EQ(one.runs.size(), 1u);
    const ChartData single = chartDataFrom({one}, "t");
    EXPECT_FALSE(single.system[0].rates[5]->hasInterval());
    EXPECT_EQ(single.system[0].regimes[5], "below resolution");
}

// A test that read 0 ms in every run prints no rate, but its work is fixed: the row is still
// bounded, from below by its work over the bound's upper end, about a tick and a half (the
// floor of six runs read at Student's quantile). Only the
// floating-point test, whose count a short calibration lowers, is then left without a figure.
TEST(ChartData, AVeskarRowOfNoTicksInEveryRunIsStillBounded)
{
    std::string text;
    for (int run = 0; run < 6; ++run) {
        SystemTimings timings;
        setTestCounts(timings);
        const double testMs[systemTestCount] = {45, 22, 67, 0, 0, 1.0 + run % 2, 0};
        for (int test = 0; test < systemTestCount; ++test)
            timings.entries[test].elapsedMs = testMs[test];
        text += systemReportText(timings, 100, 3460);
    }
    ChartInput input;
    readChartText("veskar.txt", text, input);
    ASSERT_EQ(input.runs.size(), 6u);
    const ChartData data = chartDataFrom({input}, "t");
    ASSERT_EQ(data.system.size(), 1u);
    const auto& rates = data.system[0].rates;
    EXPECT_FALSE(rates[FloatingPoint]) << "no count is fixed for the floating-point test";
    struct BoundCase {
        SystemTest test;
        double work;  // operations: 50 passes filling both arrays of 2048 records, 100 moving one
    };
    for (const BoundCase& row : {BoundCase{CreateArrays, 50 * 2 * 2048.0}, BoundCase{RandomCopy, 100 * 2048.0}}) {
        const auto& rate = rates[row.test];
        ASSERT_TRUE(rate) << chartSystemRows()[row.test].title;
        EXPECT_EQ(rate->estimator, Estimator::Bound) << chartSystemRows()[row.test].title;
        EXPECT_TRUE(std::isfinite(rate->low)) << chartSystemRows()[row.test].title;
        EXPECT_LE(rate->low, row.work / secondsPerTick) << chartSystemRows()[row.test].title;
        EXPECT_GE(rate->low, row.work / (1.6 * secondsPerTick)) << chartSystemRows()[row.test].title;
    }
}

TEST(ChartData, OneSeriesPerInputBuildDriveAndSize)
{
    ChartInput run;
    run.path = "a.json";
    run.host = "vm";
    run.arrayRegime = "L3";
    run.runs = chartRunsOf({ofBuild(orvaneRun("orvane", "10", "0.02")), ofBuild(orvaneRun("orvane-v3", "10", "0.02")),
                ofBuild(veskarRun("veskar", "51200000", "0.004")), ofBuild(veskarRun("veskar", "40960000", "0.005")),
                ofBuild(veskarRun("veskar", "61440000", "0.004"))});
    ChartInput log;
    log.path = "/logs/ORVANE.LOG";
    log.runs = chartRunsOf({orvaneRun("/logs/ORVANE.LOG", "2", "0.01", "C"), orvaneRun("/logs/ORVANE.LOG", "9", "0.05", "C")});
    const ChartData data = chartDataFrom({run, log}, "t");
    EXPECT_EQ(data.inputLabels,
              (std::vector<std::string>{"a.json: orvane (D, 10 MB) + veskar", "a.json: orvane-v3 (D, 10 MB)",
                                        "ORVANE.LOG: orvane (C, 2 MB)", "ORVANE.LOG: orvane (C, 9 MB)"}));
    ASSERT_EQ(data.system.size(), 1u);
    EXPECT_EQ(data.system[0].input, 0) << "veskar of the same run shares the baseline's colour";
    const auto& copy = data.system[0].rates[5];
    ASSERT_TRUE(copy);
    // The work is the rate times the span (204800, 204800 and 245760 bytes: their median 204800)
    // over the middle of the bound: 4, 5 and 4 ms read at an unknown phase, their median 4 ms.
    EXPECT_EQ(copy->estimator, Estimator::Bound);
    EXPECT_NEAR(copy->estimate, 204800 / 0.004, 1e-3);
    EXPECT_EQ(copy->runs, 3);
    EXPECT_EQ(data.system[0].regimes[5], "L3");
    EXPECT_FALSE(data.system[0].rates[0]) << "n/a in every run";
}

// The legend lists the inputs as they were given and each input's series as they came in it; a
// veskar series of its own names no drive.
TEST(ChartData, LegendFollowsTheInputsAndNamesEachBuild)
{
    ChartInput captured;
    captured.path = "out/veskar.txt";
    captured.runs = chartRunsOf({veskarRun("out/veskar.txt", "51200000", "0.004")});
    ChartInput log;
    log.path = "ORVANE.LOG";
    log.runs = chartRunsOf({orvaneRun("ORVANE.LOG", "10", "0.02"), orvaneRun("ORVANE.LOG", "2", "0.02"),
                orvaneRun("ORVANE.LOG", "10", "0.03")});
    ChartInput results;
    results.path = "-";
    results.host = "vm";
    results.runs = chartRunsOf({ofBuild(veskarRun("veskar-v3", "51200000", "0.004")), ofBuild(orvaneRun("orvane-v3", "1", "0.02")),
                    ofBuild(veskarRun("veskar", "51200000", "0.004"))});
    const ChartData data = chartDataFrom({captured, log, results}, "t");
    EXPECT_EQ(data.inputLabels, (std::vector<std::string>{"veskar.txt: veskar", "ORVANE.LOG: orvane (D, 10 MB)",
                                                          "ORVANE.LOG: orvane (D, 2 MB)",
                                                          "standard input: orvane-v3 (D, 1 MB) + veskar-v3",
                                                          "standard input: veskar"}));
    ASSERT_EQ(data.system.size(), 3u);
    EXPECT_EQ(data.system[0].input, 0);
    EXPECT_EQ(data.system[1].input, 3) << "veskar-v3 joins orvane-v3 of its input";
    EXPECT_EQ(data.system[2].input, 4);
}

// A build is what a results file names, never guessed from a file name: a plain log or captured
// output stored under a name like a build's is still the program's own build.
TEST(ChartData, AFileNamedLikeABuildIsNoBuild)
{
    struct NameCase {
        const char* path;
        std::string text;
        const char* label;
    };
    const NameCase cases[] = {
        {"orvane-nightly", sampleLogBlock(7), "orvane-nightly: orvane (D, 2 MB)"},
        {"logs/orvane-v3", sampleLogBlock(7), "orvane-v3: orvane (D, 2 MB)"},
        {"veskar-v3", sampleSystemOutput(37), "veskar-v3: veskar"},
    };
    for (const NameCase& row : cases) {
        ChartInput input;
        readChartText(row.path, row.text, input);
        ASSERT_FALSE(input.runs.empty()) << row.path;
        const ChartData data = chartDataFrom({input}, "t");
        EXPECT_EQ(data.inputLabels, std::vector<std::string>{row.label}) << row.path;
    }
}

// The chart's rows are the catalogue's figures: as many as the series hold, in the report's order.
TEST(ChartData, RowsAreTheCataloguesFigures)
{
    ASSERT_EQ(chartPassRows().size(), static_cast<std::size_t>(chartPassKindCount));
    ASSERT_EQ(chartRecordSizes().size(), static_cast<std::size_t>(chartRecordSizeCount));
    ASSERT_EQ(chartSystemRows().size(), static_cast<std::size_t>(chartSystemRowCount));
    EXPECT_EQ(chartPassRows().front().title, "Sequential writes");
    EXPECT_EQ(chartPassRows().back().title, "Random reads");
    EXPECT_EQ(chartRecordSizes().front(), 512);
    EXPECT_EQ(chartSystemRows().front().title, "Null loop");
    EXPECT_EQ(chartSystemRows().back().title, "Random copy array");
    for (const ChartRow& row : chartSystemRows()) {
        ASSERT_NE(row.rate, nullptr) << row.title;
        EXPECT_FALSE(row.rate->isSeconds) << row.title;
    }
}

TEST(ChartData, RunExtrasComeFromTheResultsFileOnly)
{
    ChartInput input;
    readChartText("results.json", R"({"format": "benchlog", "version": 1, "started": "2026-12-22T17:52:39", "repeat": 3,
                      "machine": {"host": "vm"}, "regimes": {"orvane": "page cache", "veskar_memory": "L2"}, "runs": []})",
                  input);
    EXPECT_EQ(input.host, "vm");
    EXPECT_EQ(input.diskRegime, "page cache");
    EXPECT_EQ(input.arrayRegime, "L2");
    EXPECT_EQ(input.repeat, 3);
    ChartInput log;
    readChartText("ORVANE.LOG", "\nDISK I/O results for 2 MB file on drive D   -   Tue Dec 22 12:36:55 2026\n", log);
    EXPECT_EQ(log.host, "");
    readChartText("odd.json", R"({"machine": "not an object", "regimes": [1]})", log);
    EXPECT_EQ(log.host, "");
    ChartInput huge;
    readChartText("huge.json", R"({"repeat": 99999999999999999999, "runs": [{"machine": {"host": "inner"}}]})", huge);
    EXPECT_EQ(huge.host, "") << "a run's own keys are not the results file's";
}

}  // namespace

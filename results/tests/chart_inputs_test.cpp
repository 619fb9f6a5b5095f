// From runs to chart data: orvane's seconds become the file size over the median seconds with
// the range of the repetitions, 0 s spans are below resolution, veskar's rates go as printed,
// and each input, build, drive and size is one series, named by its file and build and listed in
// the order the inputs came.
#include <gtest/gtest.h>

#include "results/chart/series_from_reports.h"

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
    return run;
}

Report veskarRun(const std::string& source, const std::string& copyRate, const std::string& copySeconds)
{
    Report run;
    run.program = "veskar";
    run.source = source;
    run.figures.push_back({"copy_array", "", copySeconds, "s"});
    run.figures.push_back({"copy_array", "", copyRate, "op/s"});
    run.figures.push_back({"null_loop", "", "", "op/s"});
    return run;
}

TEST(ChartData, DiskRatesAreTheFileSizeOverTheSecondsOfEachRepetition)
{
    ChartInput input;
    input.path = "results/benchlog-vm.json";
    input.host = "vm";
    input.diskRegime = "page cache";
    for (const char* seconds : {"0.02", "0.04", "0.01"})
        input.runs.push_back(orvaneRun("orvane", "10", seconds));
    const ChartData data = chartDataFrom({input}, "t");
    ASSERT_EQ(data.disk.size(), 1u);
    const auto& rate = data.disk[0].rates[0][0];
    ASSERT_TRUE(rate);
    EXPECT_DOUBLE_EQ(rate->median, 500.0);
    EXPECT_DOUBLE_EQ(rate->minimum, 250.0);
    EXPECT_DOUBLE_EQ(rate->maximum, 1000.0);
    EXPECT_TRUE(rate->coarse) << "a median of 0.02 s is two steps of the printed 0.01 s";
    EXPECT_FALSE(data.disk[0].rates[1][0]) << "0.00 s in every run: below resolution, no rate";
    EXPECT_EQ(data.disk[0].regime, "page cache");
    EXPECT_EQ(data.inputLabels, std::vector<std::string>{"benchlog-vm.json: orvane (D, 10 MB)"});
}

TEST(ChartData, ZeroSpansAreLeftOutOfTheRangeButCountForTheMedian)
{
    ChartInput input;
    input.path = "ORVANE.LOG";
    for (const char* seconds : {"0.00", "0.01", "0.02"})
        input.runs.push_back(orvaneRun("ORVANE.LOG", "2", seconds));
    const ChartData data = chartDataFrom({input}, "t");
    const auto& rate = data.disk[0].rates[0][0];
    ASSERT_TRUE(rate);
    EXPECT_DOUBLE_EQ(rate->median, 200.0);
    EXPECT_DOUBLE_EQ(rate->minimum, 100.0);
    EXPECT_DOUBLE_EQ(rate->maximum, 200.0);

    input.runs.push_back(orvaneRun("ORVANE.LOG", "2", "0.00"));
    input.runs.push_back(orvaneRun("ORVANE.LOG", "2", "0.00"));
    EXPECT_FALSE(chartDataFrom({input}, "t").disk[0].rates[0][0]) << "a median of 0 s has no rate";
}

TEST(ChartData, OneSeriesPerInputBuildDriveAndSize)
{
    ChartInput run;
    run.path = "a.json";
    run.host = "vm";
    run.arrayRegime = "L3";
    run.runs = {orvaneRun("orvane", "10", "0.02"), orvaneRun("orvane-v3", "10", "0.02"), veskarRun("veskar", "51200000", "0.004"),
                veskarRun("veskar", "40960000", "0.005"), veskarRun("veskar", "61440000", "0.004")};
    ChartInput log;
    log.path = "/logs/ORVANE.LOG";
    log.runs = {orvaneRun("/logs/ORVANE.LOG", "2", "0.01", "C"), orvaneRun("/logs/ORVANE.LOG", "9", "0.05", "C")};
    const ChartData data = chartDataFrom({run, log}, "t");
    EXPECT_EQ(data.inputLabels,
              (std::vector<std::string>{"a.json: orvane (D, 10 MB) + veskar", "a.json: orvane-v3 (D, 10 MB)",
                                        "ORVANE.LOG: orvane (C, 2 MB)", "ORVANE.LOG: orvane (C, 9 MB)"}));
    ASSERT_EQ(data.system.size(), 1u);
    EXPECT_EQ(data.system[0].input, 0) << "veskar of the same run shares the baseline's colour";
    const auto& copy = data.system[0].rates[5];
    ASSERT_TRUE(copy);
    EXPECT_DOUBLE_EQ(copy->median, 51200000);
    EXPECT_DOUBLE_EQ(copy->minimum, 40960000);
    EXPECT_DOUBLE_EQ(copy->maximum, 61440000);
    ChartInput slower;
    slower.path = "slow.log";
    slower.runs = {orvaneRun("slow.log", "10", "0.03")};
    EXPECT_FALSE(chartDataFrom({slower}, "t").disk[0].rates[0][0]->coarse) << "three steps are enough";
    EXPECT_EQ(data.system[0].regimes[5], "L3");
    EXPECT_FALSE(data.system[0].rates[0]) << "n/a in every run";
}

// The legend lists the inputs as they were given and each input's series as they came in it; a
// veskar series of its own names no drive.
TEST(ChartData, LegendFollowsTheInputsAndNamesEachBuild)
{
    ChartInput captured;
    captured.path = "out/veskar.txt";
    captured.runs = {veskarRun("out/veskar.txt", "51200000", "0.004")};
    ChartInput log;
    log.path = "ORVANE.LOG";
    log.runs = {orvaneRun("ORVANE.LOG", "10", "0.02"), orvaneRun("ORVANE.LOG", "2", "0.02"),
                orvaneRun("ORVANE.LOG", "10", "0.03")};
    ChartInput results;
    results.path = "-";
    results.host = "vm";
    results.runs = {veskarRun("veskar-v3", "51200000", "0.004"), orvaneRun("orvane-v3", "1", "0.02"),
                    veskarRun("veskar", "51200000", "0.004")};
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
        EXPECT_FALSE(row.rate->lowerIsBetter) << row.title;
    }
}

TEST(ChartData, RunExtrasComeFromTheResultsFileOnly)
{
    ChartInput input;
    readRunExtras(R"({"format": "benchlog", "started": "2026-12-22T17:52:39", "repeat": 3,
                      "machine": {"host": "vm"}, "regimes": {"orvane": "page cache", "veskar_memory": "L2"}})",
                  input);
    EXPECT_EQ(input.host, "vm");
    EXPECT_EQ(input.diskRegime, "page cache");
    EXPECT_EQ(input.arrayRegime, "L2");
    EXPECT_EQ(input.repeat, 3);
    ChartInput log;
    readRunExtras("\nDISK I/O results for 2 MB file on drive D   -   Tue Dec 22 12:36:55 2026\n", log);
    EXPECT_EQ(log.host, "");
    readRunExtras(R"({"machine": "not an object", "regimes": [1]})", log);
    EXPECT_EQ(log.host, "");
    ChartInput huge;
    readRunExtras(R"({"repeat": 99999999999999999999, "runs": [{"machine": {"host": "inner"}}]})", huge);
    EXPECT_EQ(huge.host, "") << "a run's own keys are not the results file's";
}

}  // namespace

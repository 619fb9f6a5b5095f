// The comparison rule: when a figure is called faster or slower, and when it is not.
#include <gtest/gtest.h>

#include "results/analysis/comparison.h"

namespace {

Report runWith(const std::string& printed, const std::string& unit, const std::string& fileMb = "2")
{
    Report run{"orvane", "", 0, 0, "", "", fileMb, {Figure{"seq_write", "512", printed, unit}}};
    return run;
}

std::vector<Report> runsOf(const std::vector<std::string>& values, const std::string& unit)
{
    std::vector<Report> runs;
    for (const std::string& value : values)
        runs.push_back(runWith(value, unit));
    return runs;
}

TEST(Comparison, VerdictsFollowTheRule)
{
    const std::vector<std::string> base = {"1.00", "1.01", "0.99", "1.02", "0.98", "1.00"};
    struct VerdictCase {
        const char* row;
        std::vector<std::string> fresh;
        std::string unit;
        Verdict verdict;
    };
    const VerdictCase cases[] = {
        {"seconds up 20 %: slower", {"1.20", "1.21", "1.19", "1.22", "1.18", "1.20"}, "s", Verdict::Slower},
        {"seconds down 20 %: faster", {"0.80", "0.81", "0.79", "0.82", "0.78", "0.80"}, "s", Verdict::Faster},
        {"a rate up 20 %: faster", {"1.20", "1.21", "1.19", "1.22", "1.18", "1.20"}, "KB/s", Verdict::Faster},
        {"significant but under the threshold", {"1.03", "1.04", "1.03", "1.05", "1.04", "1.03"}, "s", Verdict::Same},
        {"large but within the spread", {"0.50", "1.50", "0.99", "2.50", "0.98", "1.60"}, "s", Verdict::Same},
        {"four repetitions: too few", {"2.00", "2.00", "2.00", "2.00"}, "s", Verdict::TooFewRuns},
        {"a 0.00 on one side", {"1.20", "1.21", "0.00", "1.22", "1.18", "1.20"}, "s", Verdict::BelowResolution},
        {"an n/a on one side", {"1.20", "1.21", "", "1.22", "1.18", "1.20"}, "KB/s", Verdict::BelowResolution},
    };
    for (const VerdictCase& row : cases) {
        const Comparison comparison = compareRuns(runsOf(base, row.unit), runsOf(row.fresh, row.unit), CompareRule{});
        ASSERT_EQ(comparison.figures.size(), 1u) << row.row;
        EXPECT_EQ(verdictName(comparison.figures[0].verdict), std::string(verdictName(row.verdict))) << row.row;
    }
}

TEST(Comparison, ChangeAndMediansAreShownEvenWithTooFewRuns)
{
    const Comparison comparison = compareRuns(runsOf({"1.00", "2.00", "3.00"}, "s"), runsOf({"3.00"}, "s"), CompareRule{});
    ASSERT_EQ(comparison.figures.size(), 1u);
    const FigureComparison& figure = comparison.figures[0];
    EXPECT_DOUBLE_EQ(*figure.baseMedian, 2.0);
    EXPECT_DOUBLE_EQ(*figure.newMedian, 3.0);
    EXPECT_DOUBLE_EQ(*figure.changePercent, 50.0);
    EXPECT_FALSE(figure.p.has_value());
}

TEST(Comparison, FiguresWithoutAPartnerAreListedNotMixed)
{
    std::vector<Report> base = runsOf({"1.00"}, "s");
    const std::vector<Report> fresh = {runWith("1.00", "s", "4")};  // another file size: another figure
    base[0].figures.push_back(Figure{"total", "", "2.00", "s"});
    const Comparison comparison = compareRuns(base, fresh, CompareRule{});
    EXPECT_TRUE(comparison.figures.empty());
    ASSERT_EQ(comparison.onlyInBase.size(), 2u);
    ASSERT_EQ(comparison.onlyInNew.size(), 1u);
    EXPECT_EQ(comparison.onlyInNew[0].fileMb, "4");
}

}  // namespace

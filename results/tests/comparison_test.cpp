// The comparison rule: when a figure is called faster or slower, and when it is not.
#include <gtest/gtest.h>

#include "results/tests/identified_report.h"
#include "results/tests/compared_runs.h"

#include <cmath>

namespace {

// One orvane run holding a single figure of record size 512. The value stays text, so a case can
// pass "" for an n/a and its trailing zeros are kept.
Report runWith(const std::string& printed, const std::string& unit, const std::string& fileMb = "2",
               const std::string& name = "seq_write")
{
    return identified(Report{"orvane", "", 0, 0, "", "", fileMb, {Figure{name, "512", printed, unit}}});
}

// One run for each printed value, so the length of the list is the number of repetitions. The file
// size is 2 throughout, which keeps the runs under one figure.
std::vector<Report> runsOf(const std::vector<std::string>& values, const std::string& unit,
                           const std::string& name = "seq_write")
{
    std::vector<Report> runs;
    for (const std::string& value : values)
        runs.push_back(runWith(value, unit, "2", name));
    return runs;
}

// A figure the catalogue does not know has no span: within one session its printed values are
// all there is, and the U test judges them.
constexpr const char* unknownFigure = "custom_figure";

TEST(Comparison, VerdictsFollowTheRule)
{
    // Six runs with a median of 1.00, none further from it than 0.02. Each row below is judged
    // against them, printed in the row's own unit.
    const std::vector<std::string> base = {"1.00", "1.01", "0.99", "1.02", "0.98", "1.00"};
    struct VerdictCase {
        const char* row;
        std::vector<std::string> fresh;
        std::string unit;
        Verdict verdict;
    };
    // The same numbers up 20 % are slower in seconds and faster in KB/s. The fourth row lies
    // wholly above the base's highest 1.02, but its median of 1.035 is only 3.5 % up. The fifth
    // has a median of 1.245, up 24.5 %, yet its values fall on both sides of the base's.
    const VerdictCase cases[] = {
        {"seconds up 20 %: slower", {"1.20", "1.21", "1.19", "1.22", "1.18", "1.20"}, "s", Verdict::Slower},
        {"seconds down 20 %: faster", {"0.80", "0.81", "0.79", "0.82", "0.78", "0.80"}, "s", Verdict::Faster},
        {"a rate up 20 %: faster", {"1.20", "1.21", "1.19", "1.22", "1.18", "1.20"}, "KB/s", Verdict::Faster},
        {"significant but under the threshold", {"1.03", "1.04", "1.03", "1.05", "1.04", "1.03"}, "s", Verdict::Same},
        {"large but within the spread", {"0.50", "1.50", "0.99", "2.50", "0.98", "1.60"}, "s", Verdict::Same},
        {"four repetitions: too few", {"2.00", "2.00", "2.00", "2.00"}, "s", Verdict::TooFewRuns},
        {"a 0.00 on one side", {"1.20", "1.21", "0.00", "1.22", "1.18", "1.20"}, "s", Verdict::ZeroReading},
        {"an n/a on one side", {"1.20", "1.21", "", "1.22", "1.18", "1.20"}, "KB/s", Verdict::ZeroReading},
    };
    for (const VerdictCase& row : cases) {
        const Comparison comparison = compareRuns(runsOf(base, row.unit), runsOf(row.fresh, row.unit), CompareRule{});
        ASSERT_EQ(comparison.figures.size(), 1u) << row.row;
        // Compared by name, so that a failure prints the two verdicts as words. The std::string
        // makes it a comparison of text and not of pointers.
        EXPECT_EQ(verdictName(comparison.figures[0].verdict), std::string(verdictName(row.verdict))) << row.row;
    }
}

TEST(Comparison, ChangeAndMediansAreShownEvenWithTooFewRuns)
{
    // Three runs against one is too few for a test, so p stays empty. The medians still stand:
    // 2.00 to 3.00 is (3 - 2) / 2, or 50 %.
    const Comparison comparison = compareRuns(runsOf({"1.00", "2.00", "3.00"}, "s", unknownFigure),
                                              runsOf({"3.00"}, "s", unknownFigure), CompareRule{});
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
    // The base now holds two figures at file size 2 and the new side one at file size 4. seq_write
    // is on both sides, but its file size differs, so nothing pairs: two are left in the base and
    // one in the new set.
    base[0].figures.push_back(Figure{"total", "", "2.00", "s"});
    const Comparison comparison = compareRuns(base, fresh, CompareRule{});
    EXPECT_TRUE(comparison.figures.empty());
    ASSERT_EQ(comparison.onlyInBase.size(), 2u);
    ASSERT_EQ(comparison.onlyInNew.size(), 1u);
    EXPECT_EQ(comparison.onlyInNew[0].fileMb, "4");
}

// A run in seconds under a given build name. Everything but the build and the printed value is
// alike, so only the build can keep two such runs apart.
Report runOfBuild(const std::string& build, const std::string& printed)
{
    Report run = runWith(printed, "s");
    run.build = build;
    return run;
}

// In doubles 0.21 - 0.20 comes out just under 0.01, so a plain division would put the change a
// hair below 5 % and miss a threshold that the printed decimals reach exactly.
TEST(Comparison, AThresholdIsReachedAsThePrintedDecimalsSay)
{
    struct ThresholdCase {
        const char* row;
        double base, fresh, thresholdPercent;
        int decimals;
        bool reached;
    };
    // Rounding 0.2095 to its row's two decimals would give 0.21 and wrongly reach 5 %, so a
    // midpoint has to keep its extra digits. An unchanged value must not count as reaching 0 %,
    // though 0 is not below 0. In the last row the plain difference, 3e308, is more than a double
    // holds.
    const ThresholdCase cases[] = {
        {"0.20 to 0.21 is 5 % exactly", 0.20, 0.21, 5, 2, true},
        {"1.00 to 1.05 is 5 % exactly", 1.00, 1.05, 5, 2, true},
        {"0.300 to 0.315 is 5 % exactly", 0.300, 0.315, 5, 3, true},
        {"0.21 to 0.20 is 4.76 %", 0.21, 0.20, 5, 2, false},
        {"100 to 104 is 4 %", 100, 104, 5, 0, false},
        {"a midpoint: 0.200 to 0.2095 is 4.75 %", 0.200, 0.2095, 5, 2, false},
        {"no change reaches even 0 %", 0.20, 0.20, 0, 2, false},
        {"opposite signs near the largest double", -1.5e308, 1.5e308, 5, 0, true},
    };
    for (const ThresholdCase& row : cases)
        EXPECT_EQ(reachesThreshold(row.base, row.fresh, row.thresholdPercent, row.decimals), row.reached) << row.row;

    // The first case again, through the whole comparison: eight equal runs a side, 0.20 against
    // 0.21. A change computed slightly short of 5 % would turn this verdict into Same.
    const std::vector<std::string> base(8, "0.20");
    const std::vector<std::string> fresh(8, "0.21");
    const Comparison comparison =
        compareRuns(runsOf(base, "s", unknownFigure), runsOf(fresh, "s", unknownFigure), CompareRule{});
    ASSERT_EQ(comparison.figures.size(), 1u);
    EXPECT_EQ(comparison.figures[0].verdict, Verdict::Slower);
}

TEST(Comparison, ZeroReadingShowsNoChange)
{
    const std::vector<std::string> base = {"1.00", "1.01", "0.99", "1.02", "0.98", "1.00"};
    // The median here is 2.00, so a change of 100 % could be worked out. The single 0.00 among the
    // six withholds it, unlike too few runs, which leave the change shown.
    const std::vector<std::string> fresh = {"2.00", "2.01", "0.00", "2.02", "1.98", "2.00"};
    const Comparison comparison = compareRuns(runsOf(base, "s"), runsOf(fresh, "s"), CompareRule{});
    ASSERT_EQ(comparison.figures.size(), 1u);
    EXPECT_EQ(comparison.figures[0].verdict, Verdict::ZeroReading);
    EXPECT_FALSE(comparison.figures[0].changePercent.has_value());
}

TEST(Comparison, TheBuildsOfOneSetAreMatchedBuildToBuildNeverPooled)
{
    // Five runs of each build, interleaved in one set. Pooled, they would be one figure of ten
    // runs with a median of 1.50; kept apart, they are two figures with medians of 1.00 and 2.00.
    std::vector<Report> twoBuilds;
    for (int repetition = 0; repetition < 5; ++repetition) {
        twoBuilds.push_back(runOfBuild("orvane", "1.00"));
        twoBuilds.push_back(runOfBuild("orvane-v3", "2.00"));
    }
    // The set is compared with itself, so a build matched to the other one would show as unequal
    // medians and a verdict other than Same.
    const Comparison itself = compareRuns(twoBuilds, twoBuilds, CompareRule{});
    ASSERT_EQ(itself.figures.size(), 2u);
    for (const FigureComparison& figure : itself.figures) {
        EXPECT_EQ(figure.baseRuns, 5u) << figure.key.build;
        EXPECT_EQ(*figure.baseMedian, *figure.newMedian) << figure.key.build;
        EXPECT_EQ(figure.verdict, Verdict::Same) << figure.key.build;
    }
    EXPECT_EQ(itself.figures[0].key.build, "orvane");
    EXPECT_EQ(*itself.figures[1].baseMedian, 2.0);

    // A set of one build leaves the build out of the key: it matches a log, which has none.
    const std::vector<Report> oneBuild(5, runOfBuild("orvane-v3", "2.00"));
    // Five runs a side are enough for a verdict, and 1.00 to 2.00 seconds is slower. An empty
    // onlyInBase below shows that the log's figure did find its partner.
    const Comparison againstLog = compareRuns(runsOf({"1.00", "1.00", "1.00", "1.00", "1.00"}, "s"), oneBuild,
                                              CompareRule{});
    ASSERT_EQ(againstLog.figures.size(), 1u);
    EXPECT_EQ(againstLog.figures[0].verdict, Verdict::Slower);
    EXPECT_TRUE(againstLog.onlyInBase.empty());
}

TEST(Comparison, WhichWayIsBetterComesFromTheCatalogue)
{
    struct DirectionCase {
        const char* row;
        std::string program, name, unit;
        Verdict whenItGrows;
    };
    // Every row goes from 100 to 200, so the verdict depends only on which direction counts as
    // better. In the last row the name is no help, and growing seconds must still read as slower.
    const DirectionCase cases[] = {
        {"orvane seconds", "orvane", "seq_write", "s", Verdict::Slower},
        {"orvane rate", "orvane", "size_rate", "KB/s", Verdict::Faster},
        {"veskar rate", "veskar", "copy_array", "B/s", Verdict::Faster},
        {"veskar count", "veskar", "calibration", "count", Verdict::Faster},
        {"a figure the catalogue does not know, in seconds", "veskar", "warm_up", "s", Verdict::Slower},
    };
    for (const DirectionCase& row : cases) {
        std::vector<Report> base, fresh;
        for (int repetition = 0; repetition < 6; ++repetition) {
            // The orvane rows carry a record size and the veskar rows leave it empty. Both sides
            // get the same one, as the record size is part of what identifies a figure.
            const std::string record = row.program == "orvane" ? "512" : "";
            base.push_back(identified(Report{row.program, "", 0, 0, "", "", "", {Figure{row.name, record, "100", row.unit}}}));
            fresh.push_back(identified(Report{row.program, "", 0, 0, "", "", "", {Figure{row.name, record, "200", row.unit}}}));
        }
        const Comparison comparison = compareRuns(base, fresh, CompareRule{});
        ASSERT_EQ(comparison.figures.size(), 1u) << row.row;
        EXPECT_EQ(verdictName(comparison.figures[0].verdict), std::string(verdictName(row.whenItGrows))) << row.row;
    }
}

TEST(Comparison, ChangeOfMediansNearTheLargestDoubleIsNoNaN)
{
    // -110 followed by 306 zeros is -1.1e308 written out without an exponent. Three of the five
    // values are negative, so the median is the negative end. The two ends lie 2.2e308 apart,
    // beyond the largest double of about 1.8e308.
    const std::vector<std::string> huge = {"-110" + std::string(306, '0'), "-110" + std::string(306, '0'),
                                           "-110" + std::string(306, '0'), "110" + std::string(306, '0'),
                                           "110" + std::string(306, '0')};
    const Comparison comparison = compareRuns(runsOf(huge, "KB/s"), runsOf(huge, "KB/s"), CompareRule{});
    ASSERT_EQ(comparison.figures.size(), 1u);
    EXPECT_DOUBLE_EQ(*comparison.figures[0].baseMedian, -1.1e308);
    // Both sides are the same runs, so the change is exactly 0. A NaN from an overflow on the way
    // would fail here, since it equals nothing.
    EXPECT_DOUBLE_EQ(*comparison.figures[0].changePercent, 0.0);
}

}  // namespace

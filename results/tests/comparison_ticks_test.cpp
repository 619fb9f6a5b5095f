// compare on the recovered clock ticks: which test a figure gets, when a change is called, and
// how often it is called wrongly (two sets of runs of one span) or rightly (a known shift), on
// reports the real writers printed and on simulated spans read as the clock reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "results/tests/identified_report.h"
#include "results/tests/compared_runs.h"
#include "results/tests/parse_collect.h"
#include "results/tests/report_samples.h"

namespace {

// Runs of orvane d 1 0 whose passes take 0 ms, but for the 512-byte random read, which takes 1 ms
// in the share `longShare` of them (every run's order fixed, so the share is exact): the record
// size's four passes then total 0 or 1 ms, which the report fixes from its rate.
std::vector<Report> diskRuns(int count, double longShare)
{
    std::vector<Report> runs;
    for (int run = 0; run < count; ++run) {
        PassTable table = uniformPassTable(0, 1);
        table.slots[RandomRead].elapsedMs = run < std::lround(longShare * count) ? 1 : 0;
        const ParsedText parsed =
            parsedText(diskBlockText(table, RunSettings{'d', 1, 0}, LocalTime{2026, 11, 24, 4, 6, 0, 0}));
        runs.insert(runs.end(), parsed.runs.begin(), parsed.runs.end());
    }
    return runs;
}

// veskar reports whose integer test takes integerMs[run % size] ms and the floating-point test
// does `floatingOperations`; the other rows as in a run of today. The integer test is one of
// those that start at a random phase of the clock, which only makes their ticks a count.
std::vector<Report> systemRuns(int count, const std::vector<double>& integerMs, double floatingOperations = 0)
{
    std::vector<Report> runs;
    for (int run = 0; run < count; ++run) {
        SystemTimings timings;
        setTestCounts(timings);
        if (floatingOperations > 0)
            timings.entries[FloatingPoint].count = static_cast<std::int32_t>(floatingOperations);
        const double testMs[systemTestCount] = {80, integerMs[static_cast<std::size_t>(run) % integerMs.size()], 94, 46, 2, 4, 7};
        for (int test = 0; test < systemTestCount; ++test)
            timings.entries[test].elapsedMs = testMs[test];
        const ParsedText parsed = parsedText("In 3 seconds 72233520 tests were completed...\n" +
                                             systemReportText(timings, 0, 3300));
        runs.insert(runs.end(), parsed.runs.begin(), parsed.runs.end());
    }
    return runs;
}

const FigureComparison* figureNamed(const Comparison& comparison, const std::string& name,
                                    const std::string& recordSize, const std::string& unit)
{
    for (const FigureComparison& figure : comparison.figures)
        if (figure.key.name == name && figure.key.recordSize == recordSize && figure.key.unit == unit)
            return &figure;
    return nullptr;
}

TEST(ComparisonTicks, EachFigureGetsTheTestItsReportAllows)
{
    struct TestCase {
        const char* row;
        std::vector<Report> base, fresh;
        const char* name;
        const char* recordSize;
        const char* unit;
        CompareTest test;
        Verdict verdict;
        bool estimated;  // a side's estimate with its interval is given
    };
    const TestCase cases[] = {
        // Below one tick in every run, and 0.00 in the hundredths: once below clock resolution.
        {"a record size's passes of 0.3 against 0.9 ms", diskRuns(40, 0.3), diskRuns(40, 0.9), "size_total", "512", "s",
         CompareTest::DifferenceOfMeans, Verdict::Slower, true},
        {"its rate turned round: the longer span is the slower rate", diskRuns(40, 0.3), diskRuns(40, 0.9),
         "size_rate", "512", "KB/s", CompareTest::DifferenceOfMeans, Verdict::Slower, true},
        {"and the shorter the faster", diskRuns(40, 0.9), diskRuns(40, 0.3), "size_rate", "512", "KB/s",
         CompareTest::DifferenceOfMeans, Verdict::Faster, true},
        {"the same share on both sides", diskRuns(40, 0.5), diskRuns(40, 0.5), "size_total", "512", "s",
         CompareTest::DifferenceOfMeans, Verdict::Same, true},
        {"every run of a side 0 ms: no ratio holds", diskRuns(40, 0.0), diskRuns(40, 0.5), "size_total", "512", "s",
         CompareTest::None, Verdict::ZeroReading, true},
        {"a single pass stays as printed, a bound", diskRuns(40, 0.3), diskRuns(40, 0.9), "rand_read", "512", "s",
         CompareTest::None, Verdict::ZeroReading, true},
        {"veskar's integer test, 4 or 5 against 5 or 6 ms", systemRuns(10, {4, 5}), systemRuns(10, {5, 6}), "integer", "",
         "op/s", CompareTest::DifferenceOfMeans, Verdict::Slower, true},
        // Every run of a side reads the same tick: a bound by the phase check, a tick either way,
        // judged by the bounds: 4 against 5 ms is within them, 4 against 7 is not.
        {"veskar's integer test, 4 against 5 ms in every run", systemRuns(10, {4}), systemRuns(10, {5}), "integer", "",
         "op/s", CompareTest::Bounds, Verdict::Same, true},
        {"veskar's integer test, 4 against 7 ms in every run", systemRuns(10, {4}), systemRuns(10, {7}), "integer", "",
         "op/s", CompareTest::Bounds, Verdict::Slower, true},
        {"one side all one tick, the other spread: each as run reads it", systemRuns(10, {4}),
         systemRuns(10, {7, 8}), "integer", "", "s", CompareTest::Bounds, Verdict::Slower, true},
        {"a change the interval holds but under the threshold", systemRuns(40, {4, 4, 4, 5}),
         systemRuns(40, {4, 4, 4, 4, 4, 4, 4, 5, 4, 5}), "integer", "", "s", CompareTest::DifferenceOfMeans,
         Verdict::Same, true},
        // 50 times less work after a failed calibration: its ticks say nothing of the rate.
        {"a rate over unlike work is no tick count", systemRuns(10, {4}), systemRuns(10, {4}, 1e6), "floating_point",
         "", "op/s", CompareTest::ExactU, Verdict::Slower, false},
        {"the calibration count is no span", systemRuns(10, {4}), systemRuns(10, {4}), "calibration", "", "count",
         CompareTest::ExactU, Verdict::Same, false},
        {"veskar's copy starts a fixed time after a tick: its ticks only bound it", systemRuns(10, {4}),
         systemRuns(10, {4}), "copy_array", "", "s", CompareTest::Bounds, Verdict::Same, true},
        {"four runs a side: too few", systemRuns(4, {4}), systemRuns(4, {5}), "integer", "", "s", CompareTest::None,
         Verdict::TooFewRuns, true},
    };
    for (const TestCase& row : cases) {
        const Comparison comparison = compareRuns(row.base, row.fresh, CompareRule{});
        const FigureComparison* figure = figureNamed(comparison, row.name, row.recordSize, row.unit);
        ASSERT_NE(figure, nullptr) << row.row;
        EXPECT_STREQ(compareTestName(figure->test), compareTestName(row.test)) << row.row;
        EXPECT_STREQ(verdictName(figure->verdict), verdictName(row.verdict)) << row.row;
        EXPECT_EQ(figure->baseEstimate.has_value(), row.estimated) << row.row;
        if (figure->baseEstimate) {
            EXPECT_LE(figure->baseEstimate->ciLow, figure->baseEstimate->estimate) << row.row;
            EXPECT_GE(figure->baseEstimate->ciHigh, figure->baseEstimate->estimate) << row.row;
        }
        if (figure->test == CompareTest::Bounds) {
            // Bounds carry no estimate, and no change: only the change's limits.
            EXPECT_TRUE(figure->baseEstimate->bound || figure->newEstimate->bound) << row.row;
            EXPECT_FALSE(figure->changePercent) << row.row;
            ASSERT_TRUE(figure->changeLowPercent && figure->changeHighPercent) << row.row;
            EXPECT_LE(*figure->changeLowPercent, *figure->changeHighPercent) << row.row;
        }
        if (figure->test == CompareTest::DifferenceOfMeans) {
            ASSERT_TRUE(figure->changePercent && figure->changeLowPercent && figure->changeHighPercent) << row.row;
            EXPECT_LE(*figure->changeLowPercent, *figure->changePercent) << row.row;
            EXPECT_GE(*figure->changeHighPercent, *figure->changePercent) << row.row;
        }
        if (figure->verdict == Verdict::ZeroReading) {
            EXPECT_FALSE(figure->changePercent) << row.row;
        }
    }
}

TEST(ComparisonTicks, TheChangeShownIsTheOneJudged)
{
    // 0.3 against 0.9 ms: +200 % of the span, and its rate down by two thirds.
    const Comparison comparison = compareRuns(diskRuns(40, 0.3), diskRuns(40, 0.9), CompareRule{});
    const FigureComparison* span = figureNamed(comparison, "size_total", "512", "s");
    const FigureComparison* rate = figureNamed(comparison, "size_rate", "512", "KB/s");
    ASSERT_TRUE(span && rate);
    EXPECT_NEAR(*span->changePercent, 200.0, 1e-9);
    EXPECT_NEAR(*rate->changePercent, -100.0 * 2 / 3, 1e-9);
    EXPECT_NEAR(span->baseEstimate->estimate, 0.0003, 1e-12);
    EXPECT_NEAR(rate->newEstimate->estimate, 10 * 1024 / 0.0009, 1e-3);
    // The interval is taken at 1 - alpha: a threshold above the change, or an alpha so small that
    // the interval reaches no change, leaves the figure the same.
    struct RuleCase {
        const char* row;
        CompareRule rule;
        Verdict verdict;
    };
    const RuleCase rules[] = {
        {"the default rule", CompareRule{}, Verdict::Slower},
        {"a threshold of 250 %", CompareRule{0.05, 250, 5}, Verdict::Same},
        {"a threshold of 200 %", CompareRule{0.05, 200, 5}, Verdict::Slower},
        {"alpha 0: an interval without end", CompareRule{0.0, 5, 5}, Verdict::Same},
        {"alpha 1e-12", CompareRule{1e-12, 5, 5}, Verdict::Same},
    };
    for (const RuleCase& row : rules) {
        const Comparison judged = compareRuns(diskRuns(40, 0.3), diskRuns(40, 0.9), row.rule);
        EXPECT_STREQ(verdictName(figureNamed(judged, "size_total", "512", "s")->verdict), verdictName(row.verdict))
            << row.row;
    }
}

// Documents may hold what no run printed: spans of more ticks than a double counts, rates of
// nothing. Such sides are compared by their printed values, never by ticks that overflow into
// an infinite change or an interval of NaN.
TEST(ComparisonTicks, SpansNoRunCouldTakeAreNoTickCounts)
{
    // Three runs of the seconds given and three a millisecond longer: spans that vary, as a span
    // from a random phase does (runs that all read one tick are bounds, judged as printed).
    const auto side = [](const std::string& seconds, const std::string& rate) {
        Report run{"veskar", "doc", 0, 0, "", "", "", {}};
        run.figures = {Figure{"integer", "", seconds, "s"}, Figure{"integer", "", rate, "op/s"}};
        std::vector<Report> runs(6, identified(run));
        const std::size_t point = seconds.find('.');
        if (point != std::string::npos && seconds.size() == point + 4 && seconds.back() == '0')
            for (std::size_t at = 3; at < runs.size(); ++at)
                runs[at].figures[0].printed.back() = '1';
        return runs;
    };
    struct HostileCase {
        const char* row;
        std::vector<Report> base, fresh;
        bool secondsByTicks;  // the seconds are a span a run could take; the rate never is here
    };
    const std::string tooLong = "1" + std::string(307, '0') + ".000";  // 1e310 ticks: infinite
    const std::string veryLong = "1" + std::string(300, '0') + ".000";
    const HostileCase cases[] = {
        {"a span of 1e310 ticks", side(tooLong, "0"), side(veryLong, "0"), false},
        {"a span of 1e303 ticks against one of 1e9", side(veryLong, "0"), side("1000000.000", "0"), false},
        {"a rate of nothing over a million seconds", side("1000000.000", "0"), side("1000000.000", "0"), true},
    };
    for (const HostileCase& row : cases) {
        const Comparison comparison = compareRuns(row.base, row.fresh, CompareRule{});
        ASSERT_EQ(comparison.figures.size(), 2u) << row.row;
        for (const FigureComparison& figure : comparison.figures) {
            const bool byTicks = row.secondsByTicks && figure.key.unit == "s";
            EXPECT_EQ(figure.test == CompareTest::DifferenceOfMeans, byTicks) << row.row << " " << figure.key.unit;
            for (const std::optional<double>& value :
                 {figure.changePercent, figure.changeLowPercent, figure.changeHighPercent, figure.p})
                if (value) {
                    EXPECT_TRUE(std::isfinite(*value)) << row.row << " " << figure.key.unit;
                }
        }
    }
}

// A veskar report of one row: its seconds and its operations per second, as the report prints them.
Report integerRun(double ticks)
{
    constexpr double operations = 100000000;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", ticks / 1000);
    char rate[32] = "";
    if (ticks > 0)
        std::snprintf(rate, sizeof rate, "%.0f", operations / (ticks / 1000));
    Report run{"veskar", "sim", 0, 0, "", "", "", {}};
    run.figures = {Figure{"integer", "", seconds, "s"}, Figure{"integer", "", rate, "op/s"}};
    return identified(run);
}

// A single orvane pass as its hundredths print it, the ticks it read rounded as the writer rounds.
Report passRun(double ticks)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", ticks / 1000);
    return identified(Report{"orvane", "sim", 0, 0, "", "", "1", {Figure{"seq_write", "512", seconds, "s"}}});
}

struct Span {
    double ticks;   // the true mean length
    double jitter;  // run to run, ticks, normal
};

// What the clock shows of one run: the span from a random phase, in whole ticks.
double reading(const Span& span, std::mt19937_64& random)
{
    std::normal_distribution<double> z;
    std::uniform_real_distribution<double> phase;
    return std::floor(std::max(0.0, span.ticks + span.jitter * z(random)) + phase(random));
}

std::vector<Report> simulatedRuns(const Span& span, std::size_t runs, Report (*runOf)(double), std::mt19937_64& random)
{
    std::vector<Report> all;
    for (std::size_t run = 0; run < runs; ++run)
        all.push_back(runOf(reading(span, random)));
    return all;
}

struct Calls {
    double verdicts = 0;  // share of trials called faster or slower
    double tested = 0;    // share of trials the expected test was made in
};

Calls callsOf(const Span& base, const Span& fresh, std::size_t runs, Report (*runOf)(double), const char* unit,
              CompareTest test, const CompareRule& rule, int trials, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    int verdicts = 0;
    int tested = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const Comparison comparison =
            compareRuns(simulatedRuns(base, runs, runOf, random), simulatedRuns(fresh, runs, runOf, random), rule);
        for (const FigureComparison& figure : comparison.figures) {
            if (figure.key.unit != unit)
                continue;
            verdicts += figure.verdict == Verdict::Faster || figure.verdict == Verdict::Slower;
            tested += figure.test == test;
        }
    }
    return {static_cast<double>(verdicts) / trials, static_cast<double>(tested) / trials};
}

// Two sets of runs of one span: compare must call no more of them changed than alpha allows.
// The threshold is 0 here, so the test alone decides, the hardest case for it.
TEST(ComparisonTicks, OneSpanTwiceIsCalledChangedAtMostAlpha)
{
    struct AaCase {
        const char* row;
        Span span;
        std::size_t runs;
        Report (*runOf)(double);
        const char* unit;
        CompareTest test;
        int trials;
        bool trialsAbove;  // the same trials as the row above: a seconds figure and its rate are one span
    };
    const AaCase cases[] = {
        {"2 ticks, jitter 0.2, 200 runs", {2.0, 0.2}, 200, integerRun, "s", CompareTest::DifferenceOfMeans, 500, false},
        {"its rate", {2.0, 0.2}, 200, integerRun, "op/s", CompareTest::DifferenceOfMeans, 500, true},
        {"0.4 ticks, jitter 0.05, 20 runs", {0.4, 0.05}, 20, integerRun, "s", CompareTest::DifferenceOfMeans, 2000, false},
        {"3.3 ticks, jitter 0.3, 40 runs", {3.3, 0.3}, 40, integerRun, "s", CompareTest::DifferenceOfMeans, 1000, false},
        {"10.7 ticks, jitter 1, 120 runs", {10.7, 1.0}, 120, integerRun, "s", CompareTest::DifferenceOfMeans, 500, false},
        {"a pass of 14.6 ticks, jitter 2, as printed, 8 runs", {14.6, 2.0}, 8, passRun, "s", CompareTest::Bounds, 2000, false},
        {"a pass of 26 ticks, jitter 4, as printed, 30 runs", {26.0, 4.0}, 30, passRun, "s", CompareTest::Bounds, 500, false},
        {"a pass of 26 ticks, jitter 4, as printed, 60 runs", {26.0, 4.0}, 60, passRun, "s", CompareTest::Bounds, 500, false},
    };
    const CompareRule rule{0.05, 0, 5};
    std::uint64_t seed = 16;
    for (const AaCase& row : cases) {
        const Calls calls =
            callsOf(row.span, row.span, row.runs, row.runOf, row.unit, row.test, rule, row.trials, row.trialsAbove ? seed : ++seed);
        std::printf("A/A %-52s verdicts %5.1f %% of %d\n", row.row, 100 * calls.verdicts, row.trials);
        // Alpha and three standard errors of the trials (1 % of 500): a real excess shows, chance not.
        EXPECT_LE(calls.verdicts, 0.05 + 3 * std::sqrt(0.05 * 0.95 / row.trials)) << row.row;
        EXPECT_EQ(calls.tested, 1.0) << row.row;
    }
}

// The interval of the change holds the true one: in ticks, the truth is the difference of the
// two spans' lengths, and the interval shown in percent of the base's mean tick count is read
// back in ticks over that mean. At 1 - alpha it must hold about 1 - alpha of the trials; with
// far less jitter than a tick the floors on each side's standard error make it hold more often,
// never less. Printed for the documentation.
TEST(ComparisonTicks, TheChangeIntervalHoldsTheTrueChange)
{
    struct CoverageCase {
        const char* row;
        Span base, fresh;
        std::size_t runs;  // a side
        double atLeast, atMost;
    };
    // Measured (500 trials): see docs/measurement.md. The limits are 95 % less and more than
    // three standard errors of a share over 500 trials (1 %).
    const CoverageCase cases[] = {
        {"2 against 2.1 ticks, jitter 0.2, 200 runs", {2.0, 0.2}, {2.1, 0.2}, 200, 0.92, 0.98},
        {"3.3 against 2.9 ticks, jitter 0.3, 40 runs", {3.3, 0.3}, {2.9, 0.3}, 40, 0.92, 0.98},
        {"10.7 against 11.2 ticks, jitter 1, 120 runs", {10.7, 1.0}, {11.2, 1.0}, 120, 0.92, 0.98},
        {"0.9 against 1.2 ticks, jitter 0.3, 20 runs", {0.9, 0.3}, {1.2, 0.3}, 20, 0.92, 0.98},
        {"0.9 against 1.2 ticks, jitter 0.1, 20 runs", {0.9, 0.1}, {1.2, 0.1}, 20, 0.95, 1.0},
    };
    constexpr int trials = 500;
    const CompareRule rule{0.05, 0, 5};
    std::uint64_t seed = 60;
    for (const CoverageCase& row : cases) {
        std::mt19937_64 random(++seed);
        const double truth = row.fresh.ticks - row.base.ticks;
        int judged = 0;
        int held = 0;
        for (int trial = 0; trial < trials; ++trial) {
            const Comparison comparison = compareRuns(simulatedRuns(row.base, row.runs, integerRun, random),
                                                      simulatedRuns(row.fresh, row.runs, integerRun, random), rule);
            const FigureComparison* figure = figureNamed(comparison, "integer", "", "s");
            ASSERT_NE(figure, nullptr) << row.row;
            if (figure->test != CompareTest::DifferenceOfMeans)
                continue;
            ASSERT_TRUE(figure->baseEstimate && figure->changeLowPercent && figure->changeHighPercent) << row.row;
            const double perPercent = figure->baseEstimate->ticksPerRun / 100.0;
            ++judged;
            held += *figure->changeLowPercent * perPercent <= truth && truth <= *figure->changeHighPercent * perPercent;
        }
        const double share = static_cast<double>(held) / judged;
        std::printf("%-44s interval held %5.1f %% of %d\n", row.row, 100 * share, judged);
        // A side whose runs all read one tick count is a bound (the phase check), judged by its
        // printed values instead: rare here, and no trial of the interval.
        EXPECT_GE(judged, trials * 9 / 10) << row.row;
        EXPECT_GE(share, row.atLeast) << row.row;
        EXPECT_LE(share, row.atMost) << row.row;
    }
}

// The power on a known shift: a span of 2 ticks against one 5 % longer, 200 runs a side. With the
// threshold at the shift itself, a change is called only where the estimate reaches it too, about
// half the trials at best; at threshold 0 the test alone decides. A 10 % shift against the 5 %
// threshold shows what the default rule finds. Printed for the documentation, and kept above
// what it was measured at less four standard errors of the trials.
TEST(ComparisonTicks, PowerOnKnownShiftsOfTwoTicks)
{
    struct PowerCase {
        double shiftPercent;
        double jitter;
        double thresholdPercent;
        double atLeast;
    };
    // Measured (300 trials): 92, 68, 43 % at threshold 0; 47, 48, 43 % at 5; the 10 % shift 100,
    // 99, 95 %. Without jitter the base reads 2 ticks in every run, which the phase check reads
    // as a bound (a span from one phase every time reads so too), judged by the printed values:
    // nothing is found there (it was 100 % before that check).
    const PowerCase cases[] = {
        {5, 0.0, 0, 0.0},  {5, 0.1, 0, 0.80},  {5, 0.2, 0, 0.55},  {5, 0.4, 0, 0.30},
        {5, 0.0, 5, 0.0},  {5, 0.1, 5, 0.35},  {5, 0.2, 5, 0.35},  {5, 0.4, 5, 0.30},
        {10, 0.0, 5, 0.0}, {10, 0.1, 5, 0.95}, {10, 0.2, 5, 0.93}, {10, 0.4, 5, 0.85},
    };
    constexpr int trials = 300;
    for (const PowerCase& row : cases) {
        // One seed per jitter: both thresholds judge the very same trials.
        const std::uint64_t seed = 1600 + static_cast<std::uint64_t>(std::lround(row.jitter * 10));
        const Span shifted{2.0 * (1 + row.shiftPercent / 100), row.jitter};
        const Calls calls = callsOf({2.0, row.jitter}, shifted, 200, integerRun, "s", CompareTest::DifferenceOfMeans,
                                    CompareRule{0.05, row.thresholdPercent, 5}, trials, seed);
        std::printf("power: shift %.0f %%, jitter %.1f tick, threshold %.0f %%: %5.1f %% called slower\n",
                    row.shiftPercent, row.jitter, row.thresholdPercent, 100 * calls.verdicts);
        EXPECT_GE(calls.verdicts, row.atLeast) << row.shiftPercent << " " << row.jitter << " " << row.thresholdPercent;
    }
}

}  // namespace

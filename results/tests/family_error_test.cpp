// The gate's error over all the figures it judges, against known truths: Holm's levels on their
// own, then whole orvane reports of spans of known length read as the clock reads them, two sets
// of runs at a time, interleaved in one session or from separate sessions whose machine had
// moved between them. The share of pairs that would exit 1 must stay within alpha; the power on
// known shifts and what a "same" could have seen are printed for the documentation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "results/tests/compared_runs.h"
#include "results/analysis/family_error.h"
#include "results/analysis/weighted_total.h"
#include "results/tests/parse_collect.h"
#include "results/tests/report_samples.h"
#include "testing/test_directory.h"

namespace {

TEST(FamilyError, HolmStepsDownUntilTheFirstTestItKeeps)
{
    struct LevelCase {
        const char* row;
        std::vector<double> p;
        std::vector<double> levels;
    };
    const LevelCase cases[] = {
        {"one test is judged at alpha", {0.03}, {0.05}},
        {"every test kept: all at the first level", {0.2, 0.5, 0.9}, {0.05 / 3, 0.05 / 3, 0.05 / 3}},
        {"the smallest rejected, the next kept", {0.04, 0.001, 0.03}, {0.025, 0.05 / 3, 0.025}},
        {"all rejected, each at its own step", {0.01, 0.001, 0.02}, {0.025, 0.05 / 3, 0.05}},
        {"of two equal p the second is judged a step further", {0.01, 0.01}, {0.025, 0.05}},
        {"a NaN is kept and judged last", {NAN, 0.001}, {0.05, 0.025}},
        {"none", {}, {}},
    };
    for (const LevelCase& row : cases) {
        const std::vector<double> levels = holmLevels(row.p, 0.05);
        ASSERT_EQ(levels.size(), row.levels.size()) << row.row;
        for (std::size_t at = 0; at < levels.size(); ++at)
            EXPECT_DOUBLE_EQ(levels[at], row.levels[at]) << row.row << " test " << at;
    }
}

// The true mean length, in ticks, of each of orvane's 24 passes on a 1 MB file, as the clock
// magnifier measured them on the development machine (its size totals 3.9 to 0.4 ticks), and
// 10 MB, ten times as long, where the single passes print more than 0.00.
double passTicks(int slot, double scale)
{
    const double sizeTotals[] = {3.88, 2.21, 1.41, 0.94, 0.60, 0.41};
    const double shareOfPass[] = {0.32, 0.18, 0.28, 0.22};
    return scale * sizeTotals[slot / passKindCount] * shareOfPass[slot % passKindCount];
}

struct Machine {
    double scale = 1;        // 1 for a 1 MB file, 10 for 10 MB
    double runJitter = 0.1;  // run to run, a share of each pass's length, log-normal
    double sessionSpread = 0;  // a session's own factor on every pass, log-normal
    double level = 1;          // a factor on every pass: the machine's state when interleaved
};

// One session of runs: the machine's factor of the session, then each run's passes, each read from
// a random phase of the clock in whole ticks. `shift` lengthens every pass of the new build.
std::vector<Report> session(const Machine& machine, int runs, double shift, std::mt19937_64& random,
                            int onlySize = -1)
{
    std::normal_distribution<double> z;
    std::uniform_real_distribution<double> phase;
    const double sessionFactor = machine.level * std::exp(machine.sessionSpread * z(random));
    // The session's blocks one after another, as a log holds them, written and read back once.
    const int fileSizeMB = machine.scale >= 10 ? 10 : 1;
    std::FILE* log = std::tmpfile();
    for (int run = 0; run < runs; ++run) {
        PassTable table = uniformPassTable(0, fileSizeMB);
        const double runFactor = std::exp(machine.runJitter * z(random));
        for (int slot = 0; slot < passSlotCount; ++slot)
            table.slots[slot].elapsedMs =
                std::floor(passTicks(slot, machine.scale) * sessionFactor * runFactor *
                               (onlySize < 0 || slot / passKindCount == onlySize ? 1 + shift : 1) +
                           phase(random));
        writeResultsBlock(log, table, RunSettings{'d', fileSizeMB, 0}, LocalTime{2026, 11, 25, 4, 6, 0, 0});
    }
    const ParsedText parsed = parsedText(readAndCloseStream(log));
    EXPECT_EQ(parsed.runs.size(), static_cast<std::size_t>(runs));
    return parsed.runs;
}

struct GateCalls {
    double exitsSlower = 0;   // share of pairs in which some figure was called slower (exit 1)
    double anyVerdict = 0;    // ... called faster or slower
    double perFigureAlpha = 0;  // ... in which some tested figure had p below alpha: the old gate
    double medianDetectable = 0;  // of the total's "same", percent
};

struct GateCase {
    const char* row;
    Machine machine;
    int runs;
    double shift;             // of the new build, a share
    bool separateSessions;    // the two sides from sessions of their own; else interleaved in one
    int historySessions;      // earlier sessions given as history, 0 for none
    double thresholdPercent;
    int onlySize = -1;        // the shift on this record size's passes only (0 for 512); -1 on all
};

GateCalls gateCalls(const GateCase& row, int trials, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    CompareRule rule;
    rule.thresholdPercent = row.thresholdPercent;
    rule.separateSessions = row.separateSessions;
    int slower = 0;
    int verdicts = 0;
    int perFigure = 0;
    std::vector<double> detectable;
    for (int trial = 0; trial < trials; ++trial) {
        std::vector<std::vector<Report>> history;
        for (int earlier = 0; earlier < row.historySessions; ++earlier)
            history.push_back(session(row.machine, row.runs, 0, random));
        std::vector<Report> base;
        std::vector<Report> fresh;
        if (row.separateSessions) {
            base = session(row.machine, row.runs, 0, random);
            fresh = session(row.machine, row.runs, row.shift, random, row.onlySize);
        } else {
            // Interleaved: one session factor for both builds, each run of one followed by one of the other.
            Machine one = row.machine;
            one.sessionSpread = 0;
            const double factor = std::exp(row.machine.sessionSpread * std::normal_distribution<double>()(random));
            one.level = factor;
            base = session(one, row.runs, 0, random);
            fresh = session(one, row.runs, row.shift, random, row.onlySize);
        }
        const Comparison comparison = compareRuns(base, fresh, rule, history);
        bool anySlower = false;
        bool any = false;
        bool anyP = false;
        for (const FigureComparison& figure : comparison.figures) {
            anySlower = anySlower || figure.verdict == Verdict::Slower;
            any = any || figure.verdict == Verdict::Slower || figure.verdict == Verdict::Faster;
            anyP = anyP || (figure.p && *figure.p < rule.alpha &&
                            (!figure.changePercent || std::fabs(*figure.changePercent) >= rule.thresholdPercent));
            if (figure.key.name == "total" && figure.key.unit == "s" && figure.detectablePercent)
                detectable.push_back(*figure.detectablePercent);
        }
        slower += anySlower;
        verdicts += any;
        perFigure += anyP;
    }
    std::sort(detectable.begin(), detectable.end());
    return {static_cast<double>(slower) / trials, static_cast<double>(verdicts) / trials,
            static_cast<double>(perFigure) / trials, detectable.empty() ? NAN : detectable[detectable.size() / 2]};
}

void printCalls(const GateCase& row, const GateCalls& calls, int trials)
{
    std::printf("gate %-62s exit 1 %5.1f %%, any verdict %5.1f %%, per-figure alpha %5.1f %%, total same (< %.1f %%), %d pairs\n",
                row.row, 100 * calls.exitsSlower, 100 * calls.anyVerdict, 100 * calls.perFigureAlpha,
                calls.medianDetectable, trials);
}

// Trials per row: a few seconds in the suite; bench/compare_gate_proof sets
// BENCHLOG_GATE_TRIALS for the long version whose numbers docs/measurement.md gives.
int trialsOr(int fallback)
{
    const char* text = std::getenv("BENCHLOG_GATE_TRIALS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

double allowedAbove(double rate, int trials)
{
    return rate + 3 * std::sqrt(rate * (1 - rate) / trials);
}

// Unchanged builds: the gate exits 1 in at most alpha of pairs (and three standard errors of the
// trials), whichever way the runs were made: interleaved, or separate sessions whose machine moved
// by 3 to 15 % (the standard deviation of a session's factor) with the drift learnt from ten
// earlier sessions or assumed (session_drift.h's 10 %: a drift of 15 % is half again beyond it).
TEST(FamilyError, UnchangedBuildsExitOneInAtMostAlphaOfPairs)
{
    const GateCase cases[] = {
        {"interleaved, 1 MB, 20 runs, threshold 0", {1, 0.1, 0.1}, 20, 0, false, 0, 0},
        {"interleaved, 10 MB, 20 runs, threshold 5 %", {10, 0.1, 0.1}, 20, 0, false, 0, 5},
        {"separate, 1 MB, drift 3 %, no history", {1, 0.1, 0.03}, 20, 0, true, 0, 5},
        {"separate, 1 MB, drift 9 %, no history", {1, 0.1, 0.09}, 20, 0, true, 0, 5},
        {"separate, 1 MB, drift 15 %, no history", {1, 0.1, 0.15}, 20, 0, true, 0, 5},
        {"separate, 10 MB, drift 3 %, no history", {10, 0.1, 0.03}, 20, 0, true, 0, 5},
        {"separate, 10 MB, drift 9 %, no history", {10, 0.1, 0.09}, 20, 0, true, 0, 5},
        {"separate, 10 MB, drift 15 %, no history", {10, 0.1, 0.15}, 20, 0, true, 0, 5},
        {"separate, 1 MB, drift 3 %, history of 10", {1, 0.1, 0.03}, 20, 0, true, 10, 5},
        {"separate, 1 MB, drift 15 %, history of 10", {1, 0.1, 0.15}, 20, 0, true, 10, 5},
        {"separate, 10 MB, drift 3 %, history of 10", {10, 0.1, 0.03}, 20, 0, true, 10, 5},
        {"separate, 10 MB, drift 9 %, history of 10", {10, 0.1, 0.09}, 20, 0, true, 10, 5},
        {"separate, 10 MB, drift 15 %, history of 10", {10, 0.1, 0.15}, 20, 0, true, 10, 5},
    };
    const int trials = trialsOr(60);
    std::uint64_t seed = 2100;
    for (const GateCase& row : cases) {
        const GateCalls calls = gateCalls(row, trials, ++seed);
        printCalls(row, calls, trials);
        EXPECT_LE(calls.exitsSlower, allowedAbove(0.05, trials)) << row.row;
    }
}

// What the gate finds: between separate sessions, every span twice as long with no history, +50 %
// at 10 MB and +20 % at 1 MB with a history of ten sessions; interleaved in one session, +10 % at
// 40 runs a side. Each at least as often as the row says, less three standard errors of the
// trials.
TEST(FamilyError, PowerBetweenSessionsAndInterleaved)
{
    struct PowerCase {
        GateCase gate;
        double atLeast;  // of exits 1
    };
    // The least shares are what the long run (bench/compare_gate_proof, 400 pairs) found, less a
    // margin: between separate sessions the gate's power is that of a drift's, and of 24 passes
    // each rounded to its tick at 1 MB (docs/measurement.md).
    const PowerCase cases[] = {
        {{"separate, 1 MB, drift 9 %, no history, x2", {1, 0.1, 0.09}, 20, 1.0, true, 0, 5}, 0.90},
        {{"separate, 10 MB, drift 9 %, no history, x2", {10, 0.1, 0.09}, 20, 1.0, true, 0, 5}, 0.90},
        {{"separate, 10 MB, drift 15 %, no history, x2", {10, 0.1, 0.15}, 20, 1.0, true, 0, 5}, 0.80},
        {{"separate, 10 MB, drift 9 %, history of 10, +50 %", {10, 0.1, 0.09}, 20, 0.5, true, 10, 5}, 0.90},
        {{"separate, 1 MB, drift 3 %, history of 10, +20 %", {1, 0.1, 0.03}, 20, 0.2, true, 10, 5}, 0.80},
        {{"interleaved, 10 MB, 40 runs, +10 %", {10, 0.1, 0.1}, 40, 0.10, false, 0, 5}, 0.80},
        // A change of one record size only, which the weighted total dilutes: the figures keep
        // what alpha the weighted total leaves them.
        {{"separate, 10 MB, drift 3 %, history of 10, 16384 only x2", {10, 0.1, 0.03}, 20, 1.0, true, 10, 5, 5}, 0.95},
        {{"separate, 10 MB, drift 3 %, history of 10, 2048 only +30 %", {10, 0.1, 0.03}, 20, 0.3, true, 10, 5, 2}, 0.85},
    };
    const int trials = trialsOr(40);
    std::uint64_t seed = 2200;
    for (const PowerCase& row : cases) {
        const GateCalls calls = gateCalls(row.gate, trials, ++seed);
        printCalls(row.gate, calls, trials);
        EXPECT_GE(calls.exitsSlower, row.atLeast - 3 * std::sqrt(row.atLeast * (1 - row.atLeast) / trials) - 1e-9)
            << row.gate.row;
    }
}

// Between separate sessions the record sizes' weighted total is judged first, with its share of
// alpha, and once it is called changed the figures get all of alpha; within one session there is
// none (a drift moves both builds alike, and Holm's levels judge the figures as before).
TEST(FamilyError, TheWeightedTotalIsJudgedFirstAndPassesItsAlphaOn)
{
    std::mt19937_64 random(77);
    const Machine machine{10, 0.1, 0.03};
    std::vector<std::vector<Report>> history;
    for (int earlier = 0; earlier < 10; ++earlier)
        history.push_back(session(machine, 20, 0, random));
    const std::vector<Report> base = session(machine, 20, 0, random);
    CompareRule rule;
    rule.separateSessions = true;
    const auto weightedRow = [](const Comparison& comparison) -> const FigureComparison* {
        const FigureComparison* found = nullptr;
        for (const FigureComparison& figure : comparison.figures)
            if (isWeightedTotal(figure.key)) {
                EXPECT_EQ(found, nullptr) << "one weighted total a file size";
                found = &figure;
            }
        return found;
    };
    const auto countedLevel = [](const Comparison& comparison) {
        for (const FigureComparison& figure : comparison.figures)
            if (!isWeightedTotal(figure.key) && figure.test == CompareTest::DifferenceOfMeans && figure.judgedAlpha)
                return *figure.judgedAlpha;
        return 0.0;
    };
    const Comparison same = compareRuns(base, session(machine, 20, 0, random), rule, history);
    const Comparison slower = compareRuns(base, session(machine, 20, 0.5, random), rule, history);
    const FigureComparison* unchanged = weightedRow(same);
    const FigureComparison* changed = weightedRow(slower);
    ASSERT_NE(unchanged, nullptr);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(unchanged->verdict, Verdict::Same);
    EXPECT_EQ(changed->verdict, Verdict::Slower);
    EXPECT_EQ(changed->drift, DriftSource::History);
    EXPECT_EQ(changed->baselineSessions, 11u);
    EXPECT_NEAR(*changed->judgedAlpha, rule.alpha * weightedTotalAlphaShare, 1e-12);
    EXPECT_NEAR(*changed->changePercent, 50, 10);
    // It follows its group's figures: the last row of orvane's 10 MB.
    EXPECT_EQ(&slower.figures.back(), changed);
    // The figures' level with all of alpha against the rest of it, under the same drift shares
    // but for their draw: a factor of 1 / (1 - share) less a margin.
    EXPECT_GT(countedLevel(slower), 2.0 * countedLevel(same));

    CompareRule oneSession;
    EXPECT_EQ(weightedRow(compareRuns(base, session(machine, 20, 0.5, random), oneSession)), nullptr);
}

// "same (< X %)" bounds the change: with true slowdowns drawn evenly from 0 to 20 %, the total's
// "same" verdicts whose true change lies above X are at most 5 % of them.
TEST(FamilyError, ASameBoundsTheChange)
{
    struct HonestyCase {
        const char* row;
        Machine machine;
        int runs;
        bool separateSessions;
        int historySessions;
        const char* figure = "total";  // whose same verdicts are counted, in seconds
    };
    const HonestyCase cases[] = {
        {"interleaved, 1 MB, 40 runs", {1, 0.1, 0.1}, 40, false, 0},
        {"interleaved, 10 MB, 40 runs", {10, 0.1, 0.1}, 40, false, 0},
        {"separate, 10 MB, drift 9 %, no history", {10, 0.1, 0.09}, 20, true, 0},
        {"separate, 1 MB, drift 3 %, history of 10", {1, 0.1, 0.03}, 20, true, 10},
        {"separate, 10 MB, drift 9 %, no history, weighted", {10, 0.1, 0.09}, 20, true, 0, "weighted_total"},
        {"separate, 1 MB, drift 3 %, history of 10, weighted", {1, 0.1, 0.03}, 20, true, 10, "weighted_total"},
    };
    const int trials = trialsOr(60);
    std::uint64_t seed = 2300;
    for (const HonestyCase& row : cases) {
        std::mt19937_64 random(++seed);
        std::uniform_real_distribution<double> change(0.0, 0.2);
        CompareRule rule;
        rule.separateSessions = row.separateSessions;
        int same = 0;
        int beyond = 0;
        double largestRatio = 0.0;
        for (int trial = 0; trial < trials; ++trial) {
            const double shift = change(random);
            std::vector<std::vector<Report>> history;
            for (int earlier = 0; earlier < row.historySessions; ++earlier)
                history.push_back(session(row.machine, row.runs, 0, random));
            Machine one = row.machine;
            if (!row.separateSessions) {
                one.sessionSpread = 0;
                one.level = std::exp(row.machine.sessionSpread * std::normal_distribution<double>()(random));
            }
            const std::vector<Report> base = session(one, row.runs, 0, random);
            const std::vector<Report> fresh = session(one, row.runs, shift, random);
            for (const FigureComparison& figure : compareRuns(base, fresh, rule, history).figures) {
                if (figure.key.name != row.figure || figure.key.unit != "s" || figure.verdict != Verdict::Same ||
                    !figure.detectablePercent)
                    continue;
                ++same;
                beyond += shift * 100.0 > *figure.detectablePercent;
                largestRatio = std::max(largestRatio, shift * 100.0 / *figure.detectablePercent);
            }
        }
        std::printf("same bounds %-44s %d same, %d with the true change above X (%.1f %%), largest true / X %.2f\n",
                    row.row, same, beyond, same > 0 ? 100.0 * beyond / same : 0.0, largestRatio);
        EXPECT_LE(beyond, 0.05 * same + 3 * std::sqrt(0.05 * 0.95 * std::max(same, 1))) << row.row;
    }
}

}  // namespace

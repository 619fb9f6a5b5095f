// The change points and the newest check against series of known truth: hand-made series whose
// every change is known (a step, one that recovered, bounds, a threshold, hostile numbers), and
// simulated histories of orvane's 38 figures on a drifting machine, the fast rows of the proof
// whose long version is bench/change_point_proof (docs/measurement.md, "Across days").
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "platform/program_search.h"
#include "results/analysis/change_points.h"
#include "results/analysis/number_text.h"
#include "results/tests/session_history.h"
#include "testing/program_runner.h"
#include "testing/test_directory.h"

#include <nlohmann/json.hpp>

namespace {

// A series of seconds around `level` with a session drift of `drift` (log) and each session's
// own 95 % interval of +-2 %, stepped by the factors from their sessions on.
Series steppedSeries(std::size_t sessions, std::vector<std::pair<std::size_t, double>> steps, double drift,
                     std::uint64_t seed, bool higherIsBetter = false)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> z;
    Series series;
    series.machineClass = "test";
    series.build = "orvane";
    series.figure = "total";
    series.unit = higherIsBetter ? "KB/s" : "s";
    series.higherIsBetter = higherIsBetter;
    for (std::size_t at = 0; at < sessions; ++at) {
        double value = 0.1 * std::exp(drift * z(random));
        for (const auto& [from, factor] : steps)
            if (at >= from)
                value *= higherIsBetter ? 1 / factor : factor;
        SessionPoint point;
        point.session = std::string("s").append(std::to_string(at));
        point.estimate = value;
        point.low = value / 1.02;
        point.high = value * 1.02;
        point.runs = 20;
        series.points.push_back(point);
    }
    return series;
}

struct KnownCase {
    const char* row;
    std::vector<std::pair<std::size_t, double>> steps;  // session, factor of the seconds
    bool higherIsBetter;
    double thresholdPercent;
    std::vector<std::size_t> at;      // the changes expected, where they start
    std::vector<bool> slower;
    std::vector<bool> holds;
};

}  // namespace

// Every known change is found where it starts, with its size inside its interval, the right way
// round for seconds and for rates; a regression that recovered is still listed and no longer
// holds; a step below the threshold is none.
TEST(ChangePoints, KnownStepsAreFoundWhereTheyStart)
{
    const KnownCase cases[] = {
        {"no step", {}, false, 0, {}, {}, {}},
        {"seconds 30 % longer from session 40", {{40, 1.3}}, false, 0, {40}, {true}, {true}},
        {"a rate 30 % lower from session 40", {{40, 1.3}}, true, 0, {40}, {true}, {true}},
        {"30 % faster from session 25", {{25, 1 / 1.3}}, false, 0, {25}, {false}, {true}},
        {"slower at 30, recovered at 60", {{30, 1.4}, {60, 1 / 1.4}}, false, 0, {30, 60}, {true, false}, {false, true}},
        {"a step of 3 % under a threshold of 5 %", {{40, 1.03}}, false, 5, {}, {}, {}},
        {"a step of 8 % over a threshold of 5 %", {{40, 1.08}}, false, 5, {40}, {true}, {true}},
    };
    for (const KnownCase& row : cases) {
        const Series series = steppedSeries(80, row.steps, 0.01, 7, row.higherIsBetter);
        CheckOptions options;
        options.thresholdPercent = row.thresholdPercent;
        const std::vector<SeriesCheck> checks = checkSeries({series}, options);
        ASSERT_EQ(checks.size(), 1u) << row.row;
        const std::vector<LevelChange>& changes = checks[0].changes;
        ASSERT_EQ(changes.size(), row.at.size()) << row.row;
        for (std::size_t c = 0; c < changes.size(); ++c) {
            EXPECT_EQ(changes[c].at, row.at[c]) << row.row << ", change " << c;
            EXPECT_EQ(changes[c].slower, row.slower[c]) << row.row << ", change " << c;
            EXPECT_EQ(changes[c].holds, row.holds[c]) << row.row << ", change " << c;
            EXPECT_LE(changes[c].percentLow, changes[c].percent) << row.row;
            EXPECT_GE(changes[c].percentHigh, changes[c].percent) << row.row;
            // The true step, as the figure's own ratio, lies in its interval.
            const double factor = row.steps[c].second;
            const double truth = 100 * ((row.higherIsBetter ? 1 / factor : factor) - 1);
            EXPECT_LE(changes[c].percentLow, truth) << row.row;
            EXPECT_GE(changes[c].percentHigh, truth) << row.row;
        }
        EXPECT_EQ(checks[0].newest, NewestVerdict::Same) << row.row;
        EXPECT_GT(checks[0].driftSessions, 2u) << row.row;
    }
}

// The newest session judged against the segment before it: a doubled one is slower (and a rate
// halved), one like the others is the same; a window of bounds is judged by its limits, and a
// series of bounds alone is not judged, with the reason.
TEST(ChangePoints, TheNewestSessionsAgainstTheSegmentBeforeThem)
{
    struct NewestCase {
        const char* row;
        double newestFactor;  // on the newest session's seconds
        bool higherIsBetter;
        bool newestBound;  // the newest session a bound [0.9, 1.1] x its value
        bool allBounds;
        NewestVerdict verdict;
    };
    const NewestCase cases[] = {
        {"like the others", 1.0, false, false, false, NewestVerdict::Same},
        {"seconds doubled", 2.0, false, false, false, NewestVerdict::Slower},
        {"a rate halved", 2.0, true, false, false, NewestVerdict::Slower},
        {"seconds halved", 0.5, false, false, false, NewestVerdict::Faster},
        {"a bound wholly above the level", 2.0, false, true, false, NewestVerdict::Slower},
        {"a bound about the level", 1.0, false, true, false, NewestVerdict::Same},
        {"bounds only", 2.0, false, true, true, NewestVerdict::NotJudged},
    };
    for (const NewestCase& row : cases) {
        Series series = steppedSeries(40, {{39, row.newestFactor}}, 0.02, 11, row.higherIsBetter);
        for (std::size_t at = 0; at < series.points.size(); ++at) {
            SessionPoint& point = series.points[at];
            if ((row.newestBound && at + 1 == series.points.size()) || row.allBounds) {
                point.low = *point.estimate * 0.9;
                point.high = *point.estimate * 1.1;
                point.estimate.reset();
            }
        }
        const std::vector<SeriesCheck> checks = checkSeries({series}, {});
        EXPECT_EQ(checks[0].newest, row.verdict) << row.row << ": " << checks[0].note;
        if (row.verdict == NewestVerdict::NotJudged)
            EXPECT_NE(checks[0].note, "") << row.row;
        else {
            EXPECT_EQ(checks[0].driftSessions, 39u) << row.row;
            EXPECT_LE(checks[0].newestLow, checks[0].newestHigh) << row.row;
        }
        EXPECT_TRUE(checks[0].changes.empty()) << row.row << ": one wild session is no lasting change";
    }
}

// Hostile series: empty, one session, NaN, infinite and negative estimates, intervals of no width,
// open ends. Nothing crashes, nothing is NaN, and the results are the same on every call.
TEST(ChangePoints, HostileNumbersGiveVerdictsOrReasonsAlwaysTheSame)
{
    std::vector<Series> series(5);
    series[1].points.resize(1);
    series[1].points[0].estimate = 1.0;
    series[2] = steppedSeries(30, {{15, 1.5}}, 0.01, 3);
    series[2].points[3].estimate = NAN;
    series[2].points[4].estimate = INFINITY;
    series[2].points[5].estimate = -1.0;
    series[2].points[6].low = series[2].points[6].high = *series[2].points[6].estimate;
    series[2].points[7].high = INFINITY;
    series[2].points[8].low = 0;
    series[3] = steppedSeries(30, {}, 0.0, 5);
    for (SessionPoint& point : series[3].points)
        point.low = point.high = *point.estimate = 0.1;  // every session the same to the tick
    series[4] = steppedSeries(30, {}, 0.01, 9, true);
    series[4].points.back().low = NAN;
    series[4].points.back().estimate.reset();
    series[4].points[2].runs = std::numeric_limits<std::size_t>::max();  // a store's nonsense count
    series[4].points[5].runs = 0;
    const std::vector<SeriesCheck> first = checkSeries(series, {});
    const std::vector<SeriesCheck> again = checkSeries(series, {});
    ASSERT_EQ(first.size(), series.size());
    for (std::size_t s = 0; s < series.size(); ++s) {
        EXPECT_FALSE(std::isnan(first[s].p)) << "series " << s;
        EXPECT_EQ(first[s].changes.size(), again[s].changes.size()) << "series " << s;
        EXPECT_EQ(first[s].p, again[s].p) << "series " << s;
        for (const LevelChange& change : first[s].changes)
            EXPECT_TRUE(std::isfinite(change.percent)) << "series " << s;
    }
    EXPECT_EQ(first[0].newest, NewestVerdict::NotJudged);
    EXPECT_EQ(first[1].newest, NewestVerdict::NotJudged);
    ASSERT_EQ(first[2].changes.size(), 1u);
    EXPECT_EQ(first[2].changes[0].at, 15u);
    EXPECT_TRUE(first[3].changes.empty());
    EXPECT_EQ(first[3].newest, NewestVerdict::Same);
    EXPECT_TRUE(first[4].changes.empty()) << "a session of absurd weight is no change";
}

// The proof's fast rows (bench/change_point_proof prints the long table): simulated histories of
// 100 sessions of orvane's 38 figures, each session's estimates from 20 runs read as the clock
// reads them. Each row fails above its target plus three standard errors of its histories (or
// below, for power), so it fails on a method that is wrong, not on chance.
TEST(ChangePointProof, FalseAlarmsAndPowerOverWholeHistories)
{
#ifdef NDEBUG
    constexpr int histories = 60;
#else
    // The sanitizer build runs every path of the rows, fewer histories: it is four times slower.
    constexpr int histories = 20;
#endif
    struct ProofCase {
        const char* row;
        double scale;
        double drift;
        double step;
        std::size_t after;
        double mostAnyChange;  // target, share of histories
        double mostExits;
        double leastFound;
        double leastPlaced;
        double leastExits;
    };
    const ProofCase cases[] = {
        {"no change, 1 MB, the total drifting 9 %", 1, 0.09, 1.0, 0, 0.05, 0.05, 0, 0, 0},
        {"no change, 10 MB, the total drifting 2 %", 10, 0.02, 1.0, 0, 0.05, 0.05, 0, 0, 0},
        {"+10 %, 10 MB, drift 2 %, 5 sessions after", 10, 0.02, 1.10, 5, 1, 1, 0.90, 0.80, 0},
        {"x2 in the newest session, 1 MB, drift 9 %", 1, 0.09, 2.0, 1, 1, 1, 0, 0, 0.99},
    };
    std::uint64_t seed = 99;
    for (const ProofCase& row : cases) {
        HistoryMachine machine;
        machine.scale = row.scale;
        machine.totalDrift = row.drift;
        const ProofRates rates = proofRates(machine, 100, row.step, row.after, histories, seed++);
        std::printf("%-46s any change %5.1f %%, exit 1 %5.1f %%, found %5.1f %%, placed %5.1f %%\n", row.row,
                    100 * rates.anyChange, 100 * rates.exitsSlower, 100 * rates.found, 100 * rates.placed);
        const auto slack = [&](double share) { return 3 * std::sqrt(std::max(share * (1 - share), 0.01) / histories); };
        EXPECT_LE(rates.anyChange, row.mostAnyChange + slack(row.mostAnyChange)) << row.row;
        EXPECT_LE(rates.exitsSlower, row.mostExits + slack(row.mostExits)) << row.row;
        EXPECT_GE(rates.found, row.leastFound - slack(row.leastFound)) << row.row;
        EXPECT_GE(rates.placed, row.leastPlaced - slack(row.leastPlaced)) << row.row;
        EXPECT_GE(rates.exitsSlower, row.leastExits - slack(row.leastExits)) << row.row;
    }
}

#ifndef _WIN32
// bench/history_check_peer.py is the same test in plain Python, the peer the store's scale is
// measured against: on simulated histories (a step, one that recovered, a doubled newest
// session, bounds among them) it finds the same changes at the same sessions with the same
// sizes, and the same newest verdicts and p.
TEST(ChangePoints, ThePythonPeerFindsTheSame)
{
    const std::string python = findProgram("python3");
    if (python.empty()) {
        std::printf("python3 is not installed: the peer is not compared\n");
        return;
    }
    std::mt19937_64 random(17);
    HistoryMachine machine;
    machine.scale = 10;
    machine.totalDrift = 0.03;
    const std::vector<Series> series[] = {
        simulatedHistory(machine, 70, {}, random),
        simulatedHistory(machine, 70, {{30, 1.15}}, random),
        simulatedHistory(machine, 70, {{20, 1.3}, {45, 1 / 1.3}, {69, 2.0}}, random),
    };
    std::size_t compared = 0;
    for (const std::vector<Series>& history : series) {
        TestDirectory directory;
        std::string csv = "series,session,estimate,low,high,runs,higher_is_better\n";
        for (std::size_t s = 0; s < history.size(); ++s)
            for (const SessionPoint& point : history[s].points) {
                csv += std::to_string(s) + "," + point.session + ",";
                csv += point.estimate ? formatted("%.17g", *point.estimate) : std::string();
                csv += formatted(",%.17g,%.17g,%zu,%d\n", point.low, point.high, point.runs, history[s].higherIsBetter ? 1 : 0);
            }
        writeWholeFile(directory.path + "/series.csv", csv);
        RunOptions options;
        options.arguments = {BENCHLOG_BENCH_DIRECTORY "/history_check_peer.py", "--json", directory.path + "/series.csv"};
        const ProgramRun peer = runProgram(python, options);
        ASSERT_TRUE(peer.exitStatus == 0 || peer.exitStatus == 1) << describeEnding(peer) << peer.standardError;
        const nlohmann::json results = nlohmann::json::parse(peer.standardOutput);
        const std::vector<SeriesCheck> checks = checkSeries(history, {});
        for (std::size_t s = 0; s < history.size(); ++s) {
            const nlohmann::json& result = results.at(std::to_string(s));
            const std::string name = history[s].figure;
            ASSERT_EQ(result["changes"].size(), checks[s].changes.size()) << name;
            compared += checks[s].changes.size();
            for (std::size_t c = 0; c < checks[s].changes.size(); ++c) {
                EXPECT_EQ(result["changes"][c]["at"].get<std::size_t>(), checks[s].changes[c].at) << name;
                EXPECT_NEAR(result["changes"][c]["percent"].get<double>(), checks[s].changes[c].percent, 1e-6) << name;
                EXPECT_EQ(result["changes"][c]["holds"].get<bool>(), checks[s].changes[c].holds) << name;
            }
            const char* verdicts[] = {"same", "slower", "faster", "not judged"};
            EXPECT_EQ(result["newest"].get<std::string>(), verdicts[static_cast<int>(checks[s].newest)]) << name;
            EXPECT_NEAR(result["p"].get<double>(), checks[s].p, 1e-9 + 1e-6 * checks[s].p) << name;
        }
    }
    EXPECT_GT(compared, 20u) << "the steps were found, so there was something to compare";
}
#endif

// The fleet's outlier rule against fleets of known truth. Every node is the same machine: a
// figure's true value on a node is the fleet's value moved by the node's own offset (a session
// of its own, on hardware of its own: what one session's interval does not hold), and its runs
// scatter around that. Each node's interval is the t interval of its runs, as run's would be.
// Fleets of 4 to 1000 nodes, each with orvane's 38 figures, each figure with its own noise
// drawn from a table of what real figures show (a few tenths of a percent to a few percent
// between nodes, one to thirty percent from run to run, some with one run in ten three times
// as long).
// A false alarm is any node flagged in any figure of a fleet of identical nodes: at most one
// fleet in 20 may have one. The power is that of finding one node 10 % slow in every figure.
// FLEET_SIMULATION_FLEETS sets the fleets per row (default 200; docs/measurement.md used 2000).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "results/analysis/distributions.h"
#include "results/analysis/fleet_rule.h"

#include <optional>

namespace {

struct FigureNoise {
    double betweenNodes = 0;  // the nodes' true values spread by this share (a standard deviation)
    double perRun = 0;        // each run by this share about its node's value
    bool slowRuns = false;    // one run in ten three times as long, as a machine with a noisy neighbour
};

// Drawn from orvane's and veskar's figures on this machine and the audit of sessions: the
// between-node part is what separate sessions of one machine show.
const FigureNoise noiseTable[] = {
    {0.002, 0.01, false}, {0.005, 0.02, false}, {0.01, 0.05, false}, {0.02, 0.10, false},
    {0.005, 0.30, false}, {0.01, 0.03, true},   {0.02, 0.20, true},  {0.003, 0.01, true},
};
constexpr int figuresPerNode = 38;

int fleetsPerRow()
{
    const char* text = std::getenv("FLEET_SIMULATION_FLEETS");
    const int fleets = text != nullptr ? std::atoi(text) : 0;
    return fleets > 0 ? fleets : 200;
}

struct FleetOutcome {
    bool anyFalseAlarm = false;
    int slowFlagged = 0;  // figures in which the slow node was flagged
};

// The draws of one fleet's runs, made once per fleet.
struct RunDraws {
    explicit RunDraws(int runs) : chi(runs - 1), slowCount(runs, 0.1), t(studentQuantile(0.975, runs - 1)) {}
    std::normal_distribution<double> z;
    std::chi_squared_distribution<double> chi;
    std::binomial_distribution<int> slowCount;
    double t;
};

// Each node's interval of one figure of a fleet: node 0 slow by slowShare, every node by moved.
void drawIntervals(std::vector<NodeInterval>& intervals, const FigureNoise& noise, int runs, double slowShare,
                   double moved, RunDraws& draws, std::mt19937_64& random)
{
    std::normal_distribution<double>& z = draws.z;
    std::chi_squared_distribution<double>& chi = draws.chi;
    std::binomial_distribution<int>& slowCount = draws.slowCount;
    const double t = draws.t;
    for (std::size_t node = 0; node < intervals.size(); ++node) {
        double value = (1 + moved) * (1 + noise.betweenNodes * z(random));
        if (node == 0)
            value *= 1 + slowShare;
        const double sd = noise.perRun * value;
        double mean = value + sd / std::sqrt(runs) * z(random);
        double variance = sd * sd * chi(random) / (runs - 1);
        if (noise.slowRuns) {
            // k runs 2 value longer: their share moves the mean, and the two groups' distance
            // adds to the sample's variance.
            const int k = slowCount(random);
            mean += 2 * value * k / runs;
            variance += 4 * value * value * k * (runs - k) / (static_cast<double>(runs) * (runs - 1));
        }
        const double half = t * std::sqrt(variance) / std::sqrt(runs);
        intervals[node] = NodeInterval{true, false, mean, mean - half, mean + half};
    }
}

// One fleet; the node 0 is slow by slowShare in every figure (0: none is).
FleetOutcome simulateFleet(int nodes, int runs, double slowShare, const FleetRule& rule, std::mt19937_64& random)
{
    FleetOutcome outcome;
    RunDraws draws(runs);
    std::vector<NodeInterval> intervals(static_cast<std::size_t>(nodes));
    for (int figure = 0; figure < figuresPerNode; ++figure) {
        drawIntervals(intervals, noiseTable[figure % std::size(noiseTable)], runs, slowShare, 0.0, draws, random);
        const FigureVerdicts verdicts = judgeFigure(intervals, std::nullopt, true, rule);
        for (int node = 0; node < nodes; ++node) {
            const bool flagged = isOff(verdicts.nodes[static_cast<std::size_t>(node)].verdict);
            if (flagged && (node != 0 || slowShare == 0))
                outcome.anyFalseAlarm = true;
            if (flagged && node == 0 && slowShare != 0)
                ++outcome.slowFlagged;
        }
    }
    return outcome;
}

struct Rates {
    double falseAlarmFleets = 0;  // share of fleets of identical nodes with any alarm
    double slowFoundAny = 0;      // share of fleets whose slow node was flagged in some figure
    double slowFoundPerFigure = 0;
};

Rates simulate(int nodes, int runs, const FleetRule& rule, int fleets, unsigned seed)
{
    std::mt19937_64 random(seed);
    Rates rates;
    long long flaggedFigures = 0;
    int found = 0;
    int alarms = 0;
    for (int fleet = 0; fleet < fleets; ++fleet) {
        if (simulateFleet(nodes, runs, 0.0, rule, random).anyFalseAlarm)
            ++alarms;
        const FleetOutcome slow = simulateFleet(nodes, runs, 0.10, rule, random);
        flaggedFigures += slow.slowFlagged;
        if (slow.slowFlagged > 0)
            ++found;
    }
    rates.falseAlarmFleets = static_cast<double>(alarms) / fleets;
    rates.slowFoundAny = static_cast<double>(found) / fleets;
    rates.slowFoundPerFigure = static_cast<double>(flaggedFigures) / (static_cast<double>(fleets) * figuresPerNode);
    return rates;
}

struct FleetRow {
    int nodes;
    int runs;
};
const FleetRow fleetRows[] = {{4, 5}, {4, 50}, {8, 20}, {16, 50}, {32, 20}, {100, 50}, {300, 20}, {1000, 50}};

TEST(FleetSimulation, DefaultsKeepFalseAlarmsToOneFleetInTwenty)
{
    const int fleets = fleetsPerRow();
    const FleetRule rule;
    std::printf("  spread %.1f MADs, threshold %.1f %%, %d fleets per row of %d figures\n", rule.spreadMads,
                rule.thresholdPercent, fleets, figuresPerNode);
    for (const FleetRow& row : fleetRows) {
        const Rates rates = simulate(row.nodes, row.runs, rule, fleets, 1000u + static_cast<unsigned>(row.nodes));
        std::printf("  %4d nodes x %2d runs: fleets with a false alarm %5.1f %%; one node 10 %% slow found in "
                    "%5.1f %% of fleets, in %5.1f %% of its figures\n",
                    row.nodes, row.runs, 100 * rates.falseAlarmFleets, 100 * rates.slowFoundAny,
                    100 * rates.slowFoundPerFigure);
        EXPECT_LE(rates.falseAlarmFleets, 0.05) << row.nodes << " nodes, " << row.runs << " runs";
        if (row.nodes >= 8) {
            EXPECT_GE(rates.slowFoundAny, 0.9) << row.nodes << " nodes, " << row.runs << " runs";
        }
    }
}

// How the false alarms and the power move with the spread, so the default is seen to be the
// narrowest that holds at every fleet size.
TEST(FleetSimulation, NarrowerSpreadsRaiseFalseAlarms)
{
    const int fleets = std::max(50, fleetsPerRow() / 4);
    double worstAtDefault = 0;
    double worstNarrower = 0;
    for (double mads : {3.0, 4.0, 5.0, 6.0}) {
        const FleetRule rule{mads, defaultThresholdPercent};
        double worst = 0;
        for (const FleetRow& row : fleetRows)
            worst = std::max(worst, simulate(row.nodes, row.runs, rule, fleets, 77u).falseAlarmFleets);
        std::printf("  %.0f MADs: at worst %5.1f %% of fleets with a false alarm\n", mads, 100 * worst);
        if (mads == defaultSpreadMads)
            worstAtDefault = worst;
        if (mads == defaultSpreadMads - 1)
            worstNarrower = worst;
    }
    EXPECT_LE(worstAtDefault, 0.05);
    EXPECT_GT(worstNarrower, worstAtDefault);
}

// Against a reference taken from a good fleet of the same machines: a later even fleet, and one
// whose every node moved 16 % slower (the load of the host, a new kernel). In the even fleet any
// node off is a false alarm; in the moved one, any node singled out (below reference or an
// outlier) rather than its class said to have moved.
TEST(FleetSimulation, AgainstAReferenceAMovedClassSinglesOutNoNode)
{
    const int fleets = std::max(50, fleetsPerRow() / 4);
    const FleetRule rule;
    const FleetRow rows[] = {{4, 5}, {8, 20}, {32, 20}, {100, 50}};
    for (const FleetRow& row : rows) {
        std::mt19937_64 random(4242u + static_cast<unsigned>(row.nodes));
        int evenAlarms = 0;
        int movedSingled = 0;
        int movedSaid = 0;
        std::vector<NodeInterval> intervals(static_cast<std::size_t>(row.nodes));
        for (int fleet = 0; fleet < fleets; ++fleet) {
            bool evenAlarm = false;
            bool singled = false;
            bool said = false;
            RunDraws draws(row.runs);
            for (int figure = 0; figure < figuresPerNode; ++figure) {
                const FigureNoise& noise = noiseTable[figure % std::size(noiseTable)];
                drawIntervals(intervals, noise, row.runs, 0.0, 0.0, draws, random);
                const FigureBand good = fleetBand(intervals, rule);
                const ReferenceBand reference{good.centre, good.low, good.high};
                for (const double moved : {0.0, 0.16}) {
                    drawIntervals(intervals, noise, row.runs, 0.0, moved, draws, random);
                    const FigureVerdicts verdicts = judgeFigure(intervals, reference, true, rule);
                    for (const NodeVerdict& node : verdicts.nodes) {
                        const bool off = node.verdict == FleetVerdict::Outlier || node.verdict == FleetVerdict::BelowReference;
                        if (moved == 0)
                            evenAlarm = evenAlarm || isOff(node.verdict);
                        else
                            singled = singled || off;
                    }
                    said = said || (moved > 0 && verdicts.classMoved);
                }
            }
            evenAlarms += evenAlarm;
            movedSingled += singled;
            movedSaid += said;
        }
        const double even = static_cast<double>(evenAlarms) / fleets;
        const double single = static_cast<double>(movedSingled) / fleets;
        std::printf("  %4d nodes x %2d runs against a reference: even fleets with a false alarm %5.1f %%; fleets "
                    "moved 16 %% with a node singled out %5.1f %%, the move said in %5.1f %%\n",
                    row.nodes, row.runs, 100 * even, 100 * single, 100.0 * movedSaid / fleets);
        EXPECT_LE(even, 0.05) << row.nodes << " nodes";
        EXPECT_LE(single, 0.05) << row.nodes << " nodes";
        EXPECT_GE(static_cast<double>(movedSaid) / fleets, 0.9) << row.nodes << " nodes";
    }
}

}  // namespace

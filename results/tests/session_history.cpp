// The truth: each pass's mean length in ticks, the length the clock magnifier measured on the
// development machine (a 1 MB file; ten times as long at 10 MB). A session draws its machine
// factor and one factor per record size; each run draws its own jitter on every pass; each pass
// is read from a random phase of the clock in whole ticks. Sums of readings make the record sizes'
// totals and the whole run's, as orvane's report fixes them.
#include "results/tests/session_history.h"

#include <cmath>
#include <string>

#include "results/analysis/estimators.h"

namespace {

constexpr int recordSizes = 6;
constexpr int passKinds = 4;
// Index order pairs these names with sizeTotals in passTicks, so reordering or adding a size means
// changing both. The 1.26 and the factor 60 in simulatedHistory also rest on these six sizes.
const char* const sizeNames[recordSizes] = {"512", "1024", "2048", "4096", "8192", "16384"};
const char* const passNames[passKinds] = {"seq_write", "seq_read", "rand_write", "rand_read"};

// The shares sum to 1, so a size's four passes add up to its entry in sizeTotals. For 512 at scale
// 1, seq_write is 3.88 * 0.32 = 1.24 ticks.
double passTicks(int size, int kind, double scale)
{
    const double sizeTotals[recordSizes] = {3.88, 2.21, 1.41, 0.94, 0.60, 0.41};
    const double shareOfPass[passKinds] = {0.32, 0.18, 0.28, 0.22};
    return scale * sizeTotals[size] * shareOfPass[kind];
}

SessionPoint secondsPoint(const Estimate& ticks)
{
    SessionPoint point;
    // One tick is a millisecond, hence the 0.001 here and below.
    point.estimate = ticks.estimate * 0.001;
    point.low = ticks.ciLow * 0.001;
    point.high = ticks.ciHigh * 0.001;
    return point;
}

// A rate's interval is its span's turned round; a span reaching 0 s leaves it open above.
SessionPoint ratePoint(const Estimate& ticks, double work)
{
    SessionPoint point;
    point.estimate = work / (ticks.estimate * 0.001);
    // The longest time gives the lowest rate: 10240 KB over 4 to 5 ticks is 2,048,000 to 2,560,000
    // KB/s.
    point.low = work / (ticks.ciHigh * 0.001);
    point.high = ticks.ciLow > 0 ? work / (ticks.ciLow * 0.001) : INFINITY;
    return point;
}

}  // namespace

std::vector<Series> simulatedHistory(const HistoryMachine& machine, std::size_t sessions,
                                     const std::vector<HistoryStep>& steps, std::mt19937_64& random)
{
    std::vector<Series> figures;
    // The order of these calls fixes each series' index, and the slot counter below relies on it:
    // 12 size figures, 2 totals, then 24 passes.
    const auto add = [&](const std::string& figure, const std::string& unit, bool higher) {
        Series series;
        series.machineClass = "simulated";
        series.build = "orvane";
        series.figure = figure;
        series.unit = unit;
        series.higherIsBetter = higher;
        figures.push_back(series);
    };
    for (int size = 0; size < recordSizes; ++size) {
        add(std::string("size_total ") + sizeNames[size], "s", false);
        add(std::string("size_rate ") + sizeNames[size], "KB/s", true);
    }
    add("total", "s", false);
    add("total_rate", "KB/s", true);
    for (int size = 0; size < recordSizes; ++size)
        for (int kind = 0; kind < passKinds; ++kind)
            add(std::string(passNames[kind]) + " " + sizeNames[size], "s", false);

    // The record sizes' drift adds to the machine's; the total, which holds all six, averages
    // theirs away in part (the sum of its shares squared, 0.26), so both are set to give it
    // totalDrift.
    const double each = machine.totalDrift / std::sqrt(1.26);
    const double fileKB = machine.scale >= 10 ? 10240 : 1024;
    // Defaults matter here: z has mean 0 and deviation 1, phase is uniform from 0 up to but not
    // including 1.
    std::normal_distribution<double> z;
    std::uniform_real_distribution<double> phase;
    for (std::size_t session = 0; session < sessions; ++session) {
        // Steps multiply and last from session at onwards, counted from 0: two steps of 1.1 at 10
        // and 20 give 1.21 from session 20. A step at or past the session count has no effect.
        double stepFactor = 1.0;
        for (const HistoryStep& step : steps)
            if (session >= step.at)
                stepFactor *= step.factor;
        // Kept as a logarithm, drawn once per session and shared by all sizes, so it adds to each
        // size's own draw inside the exp.
        const double machineFactor = each * z(random);
        double sizeFactor[recordSizes];
        for (double& factor : sizeFactor)
            factor = std::exp(machineFactor + each * z(random)) * stepFactor;
        std::vector<double> sizeTicks[recordSizes];
        std::vector<double> totalTicks;
        std::vector<double> passLow[recordSizes][passKinds];
        std::vector<double> passHigh[recordSizes][passKinds];
        for (int run = 0; run < machine.runs; ++run) {
            // One draw covers all 24 passes of the run, so it moves its sizes and total together.
            const double runFactor = std::exp(machine.runJitter * z(random));
            double total = 0;
            for (int size = 0; size < recordSizes; ++size) {
                double column = 0;
                for (int kind = 0; kind < passKinds; ++kind) {
                    // Adding a random phase before the floor keeps the mean right despite whole
                    // ticks: 1.24 reads 1 about 76% of the time and 2 otherwise.
                    const double reading =
                        std::floor(passTicks(size, kind, machine.scale) * sizeFactor[size] * runFactor + phase(random));
                    column += reading;
                    // Printed in hundredths of a second: only limits of the pass.
                    const double printed = std::round(reading / 10) * 10;
                    // A reading of 14 prints as 10 and gives limits 5 to 15; a reading of 3 prints
                    // as 0 and gives 0 to 5, since a time can't be negative.
                    passLow[size][kind].push_back(std::max(0.0, printed - 5));
                    passHigh[size][kind].push_back(printed + 5);
                }
                sizeTicks[size].push_back(column);
                total += column;
            }
            totalTicks.push_back(total);
        }
        // Pushes must follow the order of the add calls, one point per series per session.
        std::size_t slot = 0;
        for (int size = 0; size < recordSizes; ++size) {
            const Estimate ticks = meanOfTicksOverSession(sizeTicks[size]);
            figures[slot++].points.push_back(secondsPoint(ticks));
            figures[slot++].points.push_back(ratePoint(ticks, 10 * fileKB));
        }
        const Estimate ticks = meanOfTicksOverSession(totalTicks);
        figures[slot++].points.push_back(secondsPoint(ticks));
        // 60 is the six sizes' 10 each.
        figures[slot++].points.push_back(ratePoint(ticks, 60 * fileKB));
        for (int size = 0; size < recordSizes; ++size)
            for (int kind = 0; kind < passKinds; ++kind) {
                // Only low and high are set; proofRates tells these figures from the estimated
                // ones by their missing estimate.
                SessionPoint bound;
                double low = 0;
                double high = 0;
                for (int run = 0; run < machine.runs; ++run) {
                    low += passLow[size][kind][static_cast<std::size_t>(run)];
                    high += passHigh[size][kind][static_cast<std::size_t>(run)];
                }
                // Averages the limits over the runs, so machine.runs must be at least 1.
                bound.low = low / machine.runs * 0.001;
                bound.high = high / machine.runs * 0.001;
                figures[slot++].points.push_back(bound);
            }
        // Runs after all pushes, because back() must be this session's point. Labels count from 1,
        // while step.at counts from 0.
        for (Series& series : figures) {
            series.points.back().session = "s" + std::to_string(session + 1);
            series.points.back().runs = static_cast<std::size_t>(machine.runs);
        }
    }
    return figures;
}

// Works on a copy, and leaves series that are already short enough as they are.
std::vector<Series> firstSessions(const std::vector<Series>& history, std::size_t sessions)
{
    std::vector<Series> cut = history;
    for (Series& series : cut)
        if (series.points.size() > sessions)
            series.points.resize(sessions);
    return cut;
}

// Simulates histories, checks each and returns the shares with each outcome. With a stepFactor of
// 1 there is no step, so anyChange and exitsSlower measure false alarms and the found and placed
// shares stay 0. One seed drives all histories in turn; histories must be above 0.
ProofRates proofRates(const HistoryMachine& machine, std::size_t sessions, double stepFactor, std::size_t after,
                      int histories, std::uint64_t seed, const CheckOptions& options)
{
    std::mt19937_64 random(seed);
    ProofRates rates;
    rates.histories = histories;
    const bool stepped = stepFactor != 1.0;
    for (int trial = 0; trial < histories; ++trial) {
        std::size_t at = sessions;
        std::size_t seen = sessions;
        if (stepped) {
            // Both ends are inclusive, so sessions / 5 must not exceed sessions - after. With 40
            // sessions and after 10, the step falls at 8 to 30 and the check sees exactly 10
            // sessions from it on.
            std::uniform_int_distribution<std::size_t> where(sessions / 5, sessions - after);
            at = where(random);
            seen = std::min(sessions, at + after);
        }
        const std::vector<Series> history =
            firstSessions(simulatedHistory(machine, sessions, {{at, stepFactor}}, random), seen);
        const std::vector<SeriesCheck> checks = checkSeries(history, options);
        bool any = false;
        bool slower = false;
        bool found = false;
        bool placed = false;
        int figuresFound = 0;
        int estimated = 0;
        for (std::size_t s = 0; s < history.size(); ++s) {
            any = any || !checks[s].changes.empty();
            slower = slower || checks[s].newest == NewestVerdict::Slower;
            bool figureFound = false;
            bool figurePlaced = false;
            for (const LevelChange& change : checks[s].changes) {
                // The indices are unsigned, so the smaller is taken from the larger to avoid
                // wrapping round.
                const std::size_t off = change.at > at ? change.at - at : at - change.at;
                // A change counts as found only if it goes the step's way and lies within after
                // sessions of it; placed needs it within one.
                if (stepped && change.slower == (stepFactor > 1) && off <= after) {
                    figureFound = true;
                    figurePlaced = figurePlaced || off <= 1;
                }
            }
            // The passes' bounds still count towards any and slower above, but not towards the
            // found shares.
            if (history[s].points.empty() || !history[s].points.front().estimate)
                continue;
            ++estimated;
            figuresFound += figureFound;
            found = found || figureFound;
            placed = placed || figurePlaced;
            // Only the total in seconds, not total_rate.
            if (history[s].figure == "total") {
                rates.totalFound += figureFound;
                rates.totalPlaced += figurePlaced;
            }
        }
        rates.anyChange += any;
        rates.exitsSlower += slower;
        rates.found += found;
        rates.placed += placed;
        // Adds this history's share of estimated figures that found the step: 7 of 14 adds 0.5.
        rates.figuresFound += estimated > 0 ? static_cast<double>(figuresFound) / estimated : 0;
    }
    // Pointers let the loop turn the sums into shares in place.
    for (double* share : {&rates.anyChange, &rates.exitsSlower, &rates.found, &rates.placed, &rates.totalFound,
                          &rates.totalPlaced, &rates.figuresFound})
        *share /= histories;
    return rates;
}

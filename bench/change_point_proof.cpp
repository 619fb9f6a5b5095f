// The long proof of the change points and the newest check: many simulated histories of orvane's
// 38 figures on a drifting machine (results/tests/session_history.h), each row printed as shares
// of its histories. The fast test (ChangePointProof) runs a few rows with fewer histories.
//   change_point_proof [HISTORIES]     default 1000 a row
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "results/tests/session_history.h"

namespace {

// Runs a fixed table of simulated cases one after another, then one speed measurement. Each row's
// settings go into a fresh HistoryMachine, proofRates turns that and a seed into fractions, and
// these are printed as percentages beside the time the row took. The running seed is the only
// state the rows share, and it carries on into the speed measurement. The measured rates are there
// to be read: they do not influence the exit status.
struct Row {
    const char* name;
    double scale;
    // A fraction, so 0.09 is the 9 % of the row's name.
    double drift;
    // A factor, not a difference: 1.10 is the +10 % of the names, 2.0 is x2, and 1.0 means no
    // change.
    double step;
    std::size_t after;
};

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that does not start with a number, so such an argument ends in the
    // usage message like zero or a negative count.
    const int histories = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (histories <= 0) {
        std::fprintf(stderr, "usage: change_point_proof [HISTORIES]\n");
        return 2;
    }
    const Row rows[] = {
        {"no change, 1 MB, drift 9 %", 1, 0.09, 1.0, 0},
        {"no change, 10 MB, drift 15 %", 10, 0.15, 1.0, 0},
        {"no change, 10 MB, drift 2 %", 10, 0.02, 1.0, 0},
        {"no change, 10 MB, no drift", 10, 0.0, 1.0, 0},
        {"+10 %, 1 MB, drift 9 %, 5 after", 1, 0.09, 1.10, 5},
        {"+10 %, 10 MB, drift 15 %, 5 after", 10, 0.15, 1.10, 5},
        {"+10 %, 1 MB, drift 9 %, 20 after", 1, 0.09, 1.10, 20},
        {"+10 %, 10 MB, drift 15 %, 20 after", 10, 0.15, 1.10, 20},
        {"+10 %, 10 MB, drift 4 %, 5 after", 10, 0.04, 1.10, 5},
        {"+10 %, 10 MB, drift 2 %, 5 after", 10, 0.02, 1.10, 5},
        {"+10 %, 10 MB, drift 1 %, 5 after", 10, 0.01, 1.10, 5},
        {"+2 %, 10 MB, drift 2 %, 5 after", 10, 0.02, 1.02, 5},
        {"+2 %, 10 MB, drift 2 %, 20 after", 10, 0.02, 1.02, 20},
        {"+2 %, 10 MB, drift 1 %, 20 after", 10, 0.01, 1.02, 20},
        {"x2, 1 MB, drift 9 %, newest session", 1, 0.09, 2.0, 1},
        {"x2, 10 MB, drift 15 %, newest session", 10, 0.15, 2.0, 1},
    };
    // The 100 sessions are plain text here and must agree with the argument given to proofRates
    // below.
    std::printf("%d histories of 100 sessions a row, 20 runs a session, 38 figures, alpha 0.05, window 1\n", histories);
    std::printf("%-40s %9s %9s %9s %9s %9s %9s %9s\n", "row", "any chg", "exit 1", "found", "placed", "total fd",
                "total pl", "figures");
    std::uint64_t seed = 20270102;
    for (const Row& row : rows) {
        const auto started = std::chrono::steady_clock::now();
        HistoryMachine machine;
        machine.scale = row.scale;
        machine.totalDrift = row.drift;
        // Each row takes the next seed, so a repeated run draws the same histories, while
        // inserting or moving a row changes the seeds of those after it.
        const ProofRates rates = proofRates(machine, 100, row.step, row.after, histories, seed++);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%-40s %8.1f%% %8.1f%% %8.1f%% %8.1f%% %8.1f%% %8.1f%% %8.1f%%  (%.1f s)\n", row.name,
                    100 * rates.anyChange, 100 * rates.exitsSlower, 100 * rates.found, 100 * rates.placed,
                    100 * rates.totalFound, 100 * rates.totalPlaced, 100 * rates.figuresFound, seconds);
        // Shows each finished row at once, even when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
    // The speed of one node's check over ten years of nightly sessions.
    HistoryMachine machine;
    machine.scale = 10;
    machine.totalDrift = 0.05;
    machine.runs = 5;
    // After the 16 rows the seed stands at 20270118.
    std::mt19937_64 random(seed);
    const std::vector<Series> history = simulatedHistory(machine, 3650, {{1000, 1.2}, {2500, 0.8}}, random);
    const auto started = std::chrono::steady_clock::now();
    const std::vector<SeriesCheck> all = checkSeries(history, {});
    const auto between = std::chrono::steady_clock::now();
    const std::vector<SeriesCheck> one = checkSeries({history[12]}, {});
    const auto ended = std::chrono::steady_clock::now();
    std::printf("checkSeries of 38 series x 3650 sessions: %.3f s; of one series (the total): %.1f ms\n",
                std::chrono::duration<double>(between - started).count(),
                1000 * std::chrono::duration<double>(ended - between).count());
    return all.size() == history.size() && one.size() == 1 ? 0 : 1;
}

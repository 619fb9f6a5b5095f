// Histories of sessions with a known truth, for the proof of the change points: orvane's 38
// figures on a machine that drifts from session to session, each session's estimates made by the
// very estimators `benchlog run` uses from runs read as the millisecond clock reads them. Shared
// by the fast test (few histories) and bench/change_point_proof (the long table).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "results/analysis/change_points.h"

struct HistoryMachine {
    double scale = 1;          // 1 for a 1 MB file, 10 for 10 MB
    double totalDrift = 0.09;  // sd of the session means of the total, as a share (log)
    double runJitter = 0.1;    // run to run, a share of each pass, log-normal
    int runs = 20;             // per session
};

// A step of every pass of the program, from session `at` on: `factor` 1.1 is 10 % longer.
struct HistoryStep {
    std::size_t at = 0;
    double factor = 1.0;
};

// orvane's 38 figures over `sessions` sessions, one Series each, oldest first: the six record
// sizes' totals and rates and the whole run's (estimated, by mean_ticks), then the 24 single
// passes (bounds). The drift is a factor common to the session (the machine's state) and one
// per record size, so figures are correlated as the real ones are; the total's drift comes out
// as totalDrift.
std::vector<Series> simulatedHistory(const HistoryMachine& machine, std::size_t sessions,
                                     const std::vector<HistoryStep>& steps, std::mt19937_64& random);

// The same history cut to its first `sessions` sessions.
std::vector<Series> firstSessions(const std::vector<Series>& history, std::size_t sessions);

// What the checks made of many histories of one machine, as shares of the histories.
struct ProofRates {
    int histories = 0;
    double anyChange = 0;       // some figure lists some change point
    double exitsSlower = 0;     // the newest check called some figure slower (exit 1)
    double found = 0;           // the step listed, slower, in some figure within `after` of it
    double placed = 0;          // ... and in some figure at most one session off
    double totalFound = 0;      // the same for the whole run's seconds alone
    double totalPlaced = 0;
    double figuresFound = 0;    // the share of the 14 estimated figures that list it
};

// `histories` histories of `sessions` sessions with no change (step.factor 1), or with every
// pass longer by step.factor from a session drawn between a fifth of the way and `after` before
// the end; each history checked as it stood `after` sessions past the step (the whole history
// when there is no step).
ProofRates proofRates(const HistoryMachine& machine, std::size_t sessions, double stepFactor, std::size_t after,
                      int histories, std::uint64_t seed, const CheckOptions& options = {});

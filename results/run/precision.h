// benchlog run --precision: more interleaved rounds until every recoverable figure of every build
// has a 95 % interval within the asked share of its estimate, or the time allowed is spent; and
// the note at the end on the figures that did not get there and the ones that only have bounds.
#pragma once

#include <string>
#include <vector>

#include "results/run/attempt.h"
#include "results/run/figure_estimates.h"
#include "results/run/plan.h"

// Rounds before the first judgement. The estimators' intervals were shown to hold their 95 % from
// 20 runs on (the coverage tables start there); with fewer, a sample can look tighter than the
// span is (one slow run in ten is missed by five runs more often than not), and the run would
// stop on luck.
inline constexpr int precisionMinimumRounds = 20;

// Judging costs more as runs pile up (every run's report is read again), so after the first few
// rounds it is done once per twentieth more rounds: the run goes at most 5 % beyond the round
// that got there, and judging stays a small share of a run of fast rounds.
inline constexpr int precisionCheckShare = 20;

struct PrecisionTarget {
    double percent = 0.0;       // the half-width asked for, as a share of the estimate
    double maxSeconds = 600.0;  // no round starts that would end later than this, at the pace so far
    int maxRounds = 10000;      // and never more rounds than this
};

// What the last judgement found.
struct PrecisionState {
    int roundsJudged = 0;              // 0 before the first
    double worstPercent = -1.0;        // the least precise recoverable figure's, -1 before the first
    bool reached = false;              // every build reported and every recoverable figure is there
    bool buildWithoutReport = false;   // some build has not reported once: nothing to wait for
    bool farOut = false;               // some recoverable figure has far-out readings
};

// Where the target is first reached before twice the minimum of rounds, or with far-out readings
// (a second mode or a tail), the run goes on to this many times the rounds and must still be
// within. With a tail, a narrow interval and a low mean come together (a few slow runs fewer make
// both, and in 20 runs a slow run in ten is seen in none one time in eight), so stopping the
// first time the interval is narrow picks samples whose mean is short: the intervals held only 82
// to 88 % there (bimodal runs, one in ten three times as long; docs/measurement.md). The later
// rounds are not chosen by the stop.
inline constexpr int precisionConfirmFactor = 2;

// The judgement of the runs so far.
PrecisionState judgePrecision(const std::vector<PlannedBuild>& builds, const std::vector<RunAttempt>& attempts,
                              const PrecisionTarget& target, int roundsDone);

// The rule asked before each round after the first.
struct PrecisionRule {
    PrecisionTarget target;
    PrecisionState state;
    int nextJudgement = 1;
    int confirmAt = 0;  // the rounds to reach before stopping on skewed readings, once reached

    // elapsedSeconds since the first run started, on the run's own monotonic clock.
    bool anotherRound(const std::vector<PlannedBuild>& builds, const std::vector<RunAttempt>& attempts,
                      int roundsDone, double elapsedSeconds);
};

// The note printed after the summary: whether every recoverable figure got there (never before
// the minimum of rounds), and if not which ones did not with the precision they reached; then
// the figures that only have bounds. In 100 columns.
std::string precisionNote(const std::vector<FigureEstimate>& estimates, const std::vector<PlannedBuild>& builds,
                          const PrecisionTarget& target, int rounds, double seconds);

// "1.9 %", "none" for an infinite one (no interval yet), ">999 %".
std::string precisionText(double percent);

// Every recoverable figure of every build within the target; false when some build has none.
// The caller also asks for the minimum of rounds.
bool precisionReached(const std::vector<FigureEstimate>& estimates, const std::vector<PlannedBuild>& builds,
                      const PrecisionTarget& target);

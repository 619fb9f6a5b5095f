// When benchlog run stops, decided in one place: a fixed repeat, or --precision's target. The
// loop, the progress bar, the results file and the closing note all read the rule's answer, so
// they cannot disagree on whether the target was reached or which figure was the worst.
#pragma once

#include <functional>
#include <vector>

#include "results/run/attempt.h"
#include "results/run/run_limits.h"

struct PrecisionTarget {
    double percent = 0.0;                // the half-width asked for, as a share of the estimate
    double maxSeconds = 0.0;             // no round starts that would end later, at the pace so far
    int maxRounds = maximumRepeat;       // and never more rounds than this
};

// Rounds before the first judgement. The estimators' intervals were shown to hold their 95 % from
// 20 runs on (the coverage tables start there); with fewer, a sample can look tighter than the
// span is. A build that has not reported by then is broken, not imprecise, and ends the run.
inline constexpr int precisionMinimumRounds = 20;

// Rounds before the target may be claimed. No test of the readings can see a tail that is not in
// them: a slow share p of runs is absent from n runs with probability (1 - p)^n, and a sample
// with a tail run in it fails the target (its interval is wide, its readings far out), so a stop
// on the first narrow interval picks the samples without one, whose mean lacks what the tail
// adds. The claim covers a tail down to one run in fifty: from 228 runs it is absent under 1 %
// of the time (0.98^228 = 0.010). Under 5 % (149 runs) and under 2 % (194) held 89 to 95 % and
// 93 to 96 % by seed in the simulation of such a tail; 228 held 93.6 to 98.4 %
// (docs/measurement.md, "Tails and the stopping rule").
inline constexpr int precisionClaimRounds = 228;

// Judging costs more as runs pile up (every run's report is read again), so after the first few
// rounds it is done once per twentieth more rounds: the run goes at most 5 % beyond the round
// that got there, and judging stays a small share of a run of fast rounds.
inline constexpr int precisionCheckShare = 20;

// Where the target is first within with far-out readings (a second mode or a tail), the run goes
// on to this many times the rounds and must still be within. With a tail, a narrow interval and
// a low mean come together (a few slow runs fewer make both), so stopping the first time the
// interval is narrow picks samples whose mean is short; the later rounds are not chosen by the
// stop. (A target within before twice the minimum of rounds was confirmed so too; the least
// rounds of a claim now lie beyond twice that.)
inline constexpr int precisionConfirmFactor = 2;
static_assert(precisionClaimRounds >= precisionConfirmFactor * 2 * precisionMinimumRounds,
              "a target within before round 40 is confirmed by the least rounds of a claim");

enum class StopReason {
    None,         // going on
    Repeat,       // the rounds asked for are done
    Reached,      // every recoverable figure of every build is within the target
    TimeAllowed,  // one more round would end after the time allowed, at the pace so far
    MostRounds,   // the most rounds a run makes
    NoReport,     // a build has not reported by the first judgement: nothing to wait for
    Interrupted,  // a signal ended the rounds
};

// Why a stop under --precision claimed no target, as the rule saw it: the closing note says so.
enum class Unclaimed {
    No,              // claimed, going on, or no target
    BeforeJudging,   // stopped (by the time or a signal) before precisionMinimumRounds
    BeforeClaiming,  // judged, but stopped before precisionClaimRounds
    NotWithin,       // rounds enough, or a build without a report: some figure is not within
};

struct StopAnswer {
    bool stop = false;
    bool reached = false;         // under --precision: the target is claimed
    double worstPercent = -1.0;   // the least precise recoverable figure's, -1 before any look
    StopReason reason = StopReason::None;
    Unclaimed unclaimed = Unclaimed::No;
};

// What a look at the runs so far found, under --precision.
struct PrecisionJudgement {
    double worstPercent = 0.0;        // infinite while some figure has no interval
    bool within = false;              // every build reported and every recoverable figure within
    bool buildWithoutReport = false;
    bool farOut = false;              // some recoverable figure has far-out readings
};

// The precision rule's state from round to round. judgeNow reads the runs: it is called only on
// the rounds the cadence names, as reading every report again costs more as runs pile up.
struct PrecisionStop {
    double maxSeconds = 0.0;
    int maxRounds = 0;
    int nextLook = 1;
    int confirmAt = 0;  // the rounds to reach before stopping on far-out readings, once within
    StopAnswer last;
};

PrecisionStop precisionStopFor(const PrecisionTarget& target);

// Asked after each whole round: roundsDone behind, elapsedSeconds since the first run started.
StopAnswer afterRound(PrecisionStop& rule, int roundsDone, double elapsedSeconds,
                      const std::function<PrecisionJudgement()>& judgeNow);

// Once the rounds are over however they ended: the answer of the round that stopped them, or,
// when something else did (an interruption), a look at every run made.
StopAnswer atEnd(PrecisionStop& rule, int roundsDone, const std::function<PrecisionJudgement()>& judgeNow);

// What the loop asks; attempts holds every run so far.
struct StoppingRule {
    std::function<StopAnswer(const std::vector<RunAttempt>& attempts, int roundsDone, double elapsedSeconds)>
        afterRound;
    std::function<StopAnswer(const std::vector<RunAttempt>& attempts, int roundsDone)> atEnd;
};

// Stops after repeat rounds; it claims no target.
StoppingRule fixedRepeatRule(int repeat);

// --precision's rule over the runs, read by judge on the rounds it looks.
StoppingRule precisionRule(const PrecisionTarget& target,
                           std::function<PrecisionJudgement(const std::vector<RunAttempt>& attempts)> judge);

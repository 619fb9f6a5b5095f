// The stopping rule's decisions. Under --precision the rule looks at the runs only between rounds,
// so every build has run as often as the others whenever it stops.
#include "results/run/stopping_rule.h"

#include <algorithm>
#include <memory>

namespace {

StopAnswer stopped(StopAnswer answer, StopReason reason)
{
    answer.stop = true;
    answer.reason = reason;
    return answer;
}

// A stop the figures did not choose (the time, the cap of rounds, an interruption): the runs made
// are judged as they stand, and claim the target once there are rounds enough for a claim.
StopAnswer lookAtTheEnd(PrecisionStop& rule, int roundsDone, const std::function<PrecisionJudgement()>& judgeNow,
                        StopReason reason, bool lookedThisRound)
{
    StopAnswer answer = rule.last;
    if (!lookedThisRound) {
        const PrecisionJudgement judgement = judgeNow();
        answer.worstPercent = judgement.worstPercent;
        answer.reached = judgement.within;
    }
    answer.reached = answer.reached && roundsDone >= precisionClaimRounds;
    answer.unclaimed = answer.reached                            ? Unclaimed::No
                       : roundsDone < precisionMinimumRounds ? Unclaimed::BeforeJudging
                       : roundsDone < precisionClaimRounds   ? Unclaimed::BeforeClaiming
                                                             : Unclaimed::NotWithin;
    return stopped(answer, reason);
}

}  // namespace

PrecisionStop precisionStopFor(const PrecisionTarget& target)
{
    PrecisionStop rule;
    rule.maxSeconds = target.maxSeconds;
    rule.maxRounds = target.maxRounds;
    return rule;
}

StopAnswer afterRound(PrecisionStop& rule, int roundsDone, double elapsedSeconds,
                      const std::function<PrecisionJudgement()>& judgeNow)
{
    // Before the first judgement the look only feeds the bar; from it on every look may stop.
    bool looked = false;
    if (roundsDone >= rule.nextLook) {
        looked = true;
        const PrecisionJudgement judgement = judgeNow();
        rule.nextLook = roundsDone + std::max(1, roundsDone / precisionCheckShare);
        rule.last.worstPercent = judgement.worstPercent;
        rule.last.reached = judgement.within;
        if (roundsDone >= precisionMinimumRounds && judgement.buildWithoutReport)
            return rule.last = stopped(StopAnswer{false, false, judgement.worstPercent, StopReason::None, Unclaimed::NotWithin},
                                       StopReason::NoReport);
        if (roundsDone >= precisionClaimRounds && judgement.within) {
            if (rule.confirmAt == 0 && judgement.farOut) {
                rule.confirmAt = roundsDone * precisionConfirmFactor;
                rule.nextLook = rule.confirmAt;
            } else if (roundsDone >= rule.confirmAt) {
                return rule.last = stopped(rule.last, StopReason::Reached);
            }
        }
    }
    if (roundsDone >= rule.maxRounds)
        return rule.last = lookAtTheEnd(rule, roundsDone, judgeNow, StopReason::MostRounds, looked);
    // The next round at the pace of the rounds so far must end in time: a run told ten minutes
    // ends within ten minutes, not one veskar round after.
    const double perRound = roundsDone > 0 ? elapsedSeconds / roundsDone : 0.0;
    if (elapsedSeconds + perRound > rule.maxSeconds)
        return rule.last = lookAtTheEnd(rule, roundsDone, judgeNow, StopReason::TimeAllowed, looked);
    StopAnswer going = rule.last;
    going.reached = false;
    return going;
}

StopAnswer atEnd(PrecisionStop& rule, int roundsDone, const std::function<PrecisionJudgement()>& judgeNow)
{
    if (rule.last.stop)
        return rule.last;
    return rule.last = lookAtTheEnd(rule, roundsDone, judgeNow, StopReason::Interrupted, false);
}

StoppingRule fixedRepeatRule(int repeat)
{
    const auto answerAt = [repeat](int roundsDone) {
        StopAnswer answer;
        answer.stop = roundsDone >= repeat;
        answer.reason = answer.stop ? StopReason::Repeat : StopReason::None;
        return answer;
    };
    return {[answerAt](const std::vector<RunAttempt>&, int roundsDone, double) { return answerAt(roundsDone); },
            [answerAt, repeat](const std::vector<RunAttempt>&, int roundsDone) {
                StopAnswer answer = answerAt(roundsDone);
                answer.stop = true;
                answer.reason = roundsDone >= repeat ? StopReason::Repeat : StopReason::Interrupted;
                return answer;
            }};
}

StoppingRule precisionRule(const PrecisionTarget& target,
                           std::function<PrecisionJudgement(const std::vector<RunAttempt>& attempts)> judge)
{
    // Both calls share one state: the rule's answer at the end is the one its last round gave.
    const auto rule = std::make_shared<PrecisionStop>(precisionStopFor(target));
    return {[rule, judge](const std::vector<RunAttempt>& attempts, int roundsDone, double elapsedSeconds) {
                return afterRound(*rule, roundsDone, elapsedSeconds, [&] { return judge(attempts); });
            },
            [rule, judge](const std::vector<RunAttempt>& attempts, int roundsDone) {
                return atEnd(*rule, roundsDone, [&] { return judge(attempts); });
            }};
}

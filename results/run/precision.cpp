// What --precision reads of the figures, and its closing note. When to look and when to stop is
// the stopping rule's (stopping_rule.h).
#include "results/run/precision.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "results/run/progress.h"
#include "results/run/summary_table.h"

namespace {

bool everyBuildReported(const std::vector<PlannedBuild>& builds, const std::vector<RunAttempt>& attempts)
{
    for (std::size_t b = 0; b < builds.size(); ++b)
        if (std::none_of(attempts.begin(), attempts.end(), [b](const RunAttempt& attempt) {
                return attempt.build == static_cast<int>(b) && attempt.record.has_value();
            }))
            return false;
    return true;
}

// A figure whose readings fail the tail check is never within: its interval may hold less than
// its 95 % however narrow it looks, until there are runs enough for its skew.
bool within(const FigureEstimate& entry, const PrecisionTarget& target)
{
    return entry.precisionPercent <= target.percent && !(entry.value && entry.value->heavyTail);
}

std::string row(const std::string& figure, const std::string& size, const std::string& unit,
                const std::string& estimate, const std::string& interval, const std::string& precision)
{
    std::string line = figureColumns(figure, size, unit);
    line += ' ';
    appendColumn(line, estimate, 13, true);
    line += ' ';
    appendColumn(line, interval, 29, true);
    line += ' ';
    appendColumn(line, precision, 10, true);
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line + "\n";
}

std::string figureRow(const FigureEstimate& entry)
{
    const FigureKind& kind = *entry.kind;
    if (!entry.value)
        return row(kind.name, kind.recordSize, kind.unit, "n/a", "", "none");
    const Estimate& value = *entry.value;
    const std::string interval = intervalText(value);
    if (value.estimator == Estimator::Bound)
        return row(kind.name, kind.recordSize, kind.unit, "", interval, "");
    return row(kind.name, kind.recordSize, kind.unit, estimateText(value.estimate), interval,
               (value.heavyTail ? "tail " : "") + precisionText(entry.precisionPercent));
}

// One table per build of the entries chosen, under the build's name; "" when none is chosen.
template <typename Choice>
std::string tables(const std::vector<FigureEstimate>& estimates, const std::vector<PlannedBuild>& builds,
                   const std::string& heading, Choice chosen)
{
    std::string text;
    for (const PlannedBuild& build : builds) {
        std::string rows;
        for (const FigureEstimate& entry : estimates)
            if (entry.build == build.buildName && chosen(entry))
                rows += figureRow(entry);
        if (!rows.empty())
            text += build.buildName + "\n" + heading + rows;
    }
    return text;
}

}  // namespace

PrecisionJudgement judgePrecision(const std::vector<PlannedBuild>& builds, const std::vector<RunAttempt>& attempts,
                                  const PrecisionTarget& target)
{
    PrecisionJudgement judgement;
    judgement.buildWithoutReport = !everyBuildReported(builds, attempts);
    const std::vector<FigureEstimate> estimates = estimateFigures(builds, attempts, EstimatesOf::RecoverableOnly);
    for (const FigureEstimate& entry : estimates) {
        judgement.worstPercent = std::max(judgement.worstPercent, entry.precisionPercent);
        judgement.farOut = judgement.farOut || (entry.value && entry.value->farOut);
    }
    judgement.within = everyFigureWithin(estimates, builds, target);
    return judgement;
}

bool everyFigureWithin(const std::vector<FigureEstimate>& estimates, const std::vector<PlannedBuild>& builds,
                       const PrecisionTarget& target)
{
    for (const PlannedBuild& build : builds) {
        bool any = false;
        for (const FigureEstimate& entry : estimates) {
            if (entry.build != build.buildName || !entry.recoverable)
                continue;
            any = true;
            if (!within(entry, target))
                return false;
        }
        if (!any)
            return false;
    }
    return true;
}

std::string precisionNote(const std::vector<FigureEstimate>& estimates, const std::vector<PlannedBuild>& builds,
                          const PrecisionTarget& target, const StopAnswer& answer, int rounds, double seconds)
{
    const std::string asked = percentText(target.percent);
    const std::string after = std::to_string(rounds) + (rounds == 1 ? " round, " : " rounds, ") + clockText(seconds);
    int recoverable = 0;
    int missed = 0;
    for (const FigureEstimate& entry : estimates) {
        if (!entry.recoverable)
            continue;
        ++recoverable;
        missed += within(entry, target) ? 0 : 1;
    }
    const std::string heading = row("figure", "size", "unit", "estimate", "95 % interval", "precision");
    const auto notWithin = [&](const FigureEstimate& entry) { return entry.recoverable && !within(entry, target); };
    const std::string missedLine = std::to_string(missed) + " of " + std::to_string(recoverable) +
                                   " recoverable figures not within " + asked;
    std::string text;
    if (answer.reached) {
        text = "precision: every recoverable figure within " + asked + " (95 % interval) after " + after +
               ";\nthe least precise " + precisionText(answer.worstPercent) + "\n";
    } else if (answer.unclaimed == Unclaimed::BeforeJudging) {
        // Stopped by the time allowed (or an interruption) before the first judgement.
        text = "precision: too few rounds to judge: " + after + ", where " + std::to_string(precisionMinimumRounds) +
               " are needed\n";
        if (missed > 0)
            text += missedLine + " so far\n" + tables(estimates, builds, heading, notWithin);
    } else if (answer.unclaimed == Unclaimed::BeforeClaiming) {
        text = std::string("precision: no claim of the target: ") +
               (answer.reason == StopReason::TimeAllowed ? "the time allowed ended the run" : "the run ended") +
               " after " + after + ",\nbefore the " + std::to_string(precisionClaimRounds) +
               " rounds a claim needs (fewer miss a slow run in fifty too often)\n";
        text += missed > 0 ? missedLine + " so far\n" + tables(estimates, builds, heading, notWithin)
                           : "every recoverable figure within " + asked + " so far\n";
    } else {
        text = "precision: " + missedLine + " after " + after + "\n";
        if (std::any_of(estimates.begin(), estimates.end(),
                        [](const FigureEstimate& entry) { return entry.value && entry.value->heavyTail; }))
            text += "tail: readings too skewed for a 95 % interval of so few runs (Cochran's rule: 25 x skewness^2);\n"
                    "  such a figure is not within, however narrow its interval\n";
        for (const PlannedBuild& build : builds)
            if (std::none_of(estimates.begin(), estimates.end(),
                             [&](const FigureEstimate& entry) { return entry.build == build.buildName; }))
                text += build.buildName + ": no report, nothing estimated\n";
        text += tables(estimates, builds, heading, notWithin);
    }
    const auto isBound = [](const FigureEstimate& entry) {
        return entry.value && entry.value->estimator == Estimator::Bound;
    };
    const std::string bounds = tables(estimates, builds, row("figure", "size", "unit", "", "mean within", ""), isBound);
    if (!bounds.empty()) {
        bool disk = false;
        bool system = false;
        bool equal = false;
        for (const FigureEstimate& entry : estimates)
            if (isBound(entry)) {
                if (entry.value->equalReadings)
                    equal = true;
                else if (entry.kind->program == Program::Orvane)
                    disk = true;
                else
                    system = true;
            }
        text += "\nbounds, not estimates: their means are known only to lie within limits, as\n";
        if (equal)
            text += "  every run read the same tick, as a span that starts at one phase of the clock every\n"
                    "  time does too: such a span lies anywhere from a tick below to a tick above\n";
        if (disk)
            text += "  orvane's single passes print only hundredths of a second\n";
        if (system)
            text += "  veskar's tests from the floating-point one on start at a phase its calibration's tick\n"
                    "  fixes, and its total and elapsed time hold them\n";
        text += bounds;
    }
    return text;
}

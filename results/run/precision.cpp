// What --precision reads of the figures, and its closing note. When to look and when to stop is
// the stopping rule's (stopping_rule.h).
#include "results/run/precision.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "results/run/progress.h"
#include "results/run/summary_table.h"

namespace {

// An attempt names its build by index, so builds must be the same list, in the same order, that
// the attempts were planned from. A failed attempt has no record and does not count; one success
// among several failures is enough.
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
    // An entry without a value carries an infinite precision, so the first comparison already
    // fails it for a finite target. The check of entry.value guards the read of heavyTail.
    return entry.precisionPercent <= target.percent && !(entry.value && entry.value->heavyTail);
}

// The note's table: the columns of the summary's figure columns (summary_table.h), then the
// estimate, its interval and the precision reached.
Table noteTable(const std::string& estimateHeader, const std::string& intervalHeader, const std::string& precisionHeader)
{
    // figureRow fills its cells by position: the labels first, then estimate, interval and
    // precision. A column added or moved here needs the same change in every branch there.
    Table table{"", figureLabelColumns(), {}};
    table.columns.push_back({"estimate", estimateHeader, Align::Right, "", 13, " ", false});
    table.columns.push_back({"ci", intervalHeader, Align::Right, "", 29, " ", true});
    table.columns.push_back({"precision_percent", precisionHeader, Align::Right, "%", 10, " ", false});
    return table;
}

// Builds one of three kinds of row: no value, a bound, or an estimate with its interval. Each must
// give six cells, matching noteTable. entry.kind is dereferenced unchecked, so it must be set.
TableRow figureRow(const FigureEstimate& entry)
{
    const FigureKind& kind = *entry.kind;
    TableRow row{{textCell(kind.name), textCell(kind.recordSize), textCell(kind.unit)}, ""};
    if (!entry.value) {
        row.cells.insert(row.cells.end(), {textCell("n/a"), TableCell{}, textCell("none")});
        return row;
    }
    const Estimate& value = *entry.value;
    TableCell interval = textCell(intervalText(value));
    // The cell shows the interval as text but also carries its two ends as numbers.
    interval.low = value.ciLow;
    interval.high = value.ciHigh;
    // A bound has limits but no point estimate, so the cells on both sides of the interval stay
    // empty; precisionNote heads those two columns with empty text when it prints bounds.
    if (value.estimator == Estimator::Bound) {
        row.cells.insert(row.cells.end(), {TableCell{}, interval, TableCell{}});
        row.mark = "bound";
        return row;
    }
    row.cells.push_back(numberCell(estimateText(value.estimate), value.estimate));
    row.cells.push_back(interval);
    // The "tail " prefix explains a row that looks narrow enough but still counts as missed. The
    // cell's number stays the plain precision.
    row.cells.push_back(numberCell((value.heavyTail ? "tail " : "") + precisionText(entry.precisionPercent),
                                   entry.precisionPercent));
    return row;
}

// One table per build of the entries chosen, under the build's name; "" when none is chosen.
template <typename Choice>
std::string tables(const std::vector<FigureEstimate>& estimates, const std::vector<PlannedBuild>& builds,
                   const Table& heading, Choice chosen)
{
    std::string text;
    for (const PlannedBuild& build : builds) {
        Table table = heading;
        for (const FigureEstimate& entry : estimates)
            if (entry.build == build.buildName && chosen(entry))
                table.rows.push_back(figureRow(entry));
        // A build with no chosen row adds not even its name, which lets precisionNote test the
        // whole result for empty to learn whether there is any bound to explain.
        if (!table.rows.empty())
            text += build.buildName + "\n" + tableText(table);
    }
    return text;
}

}  // namespace

// Computes its estimates anew from all attempts at each call. The verdict comes from
// everyFigureWithin, the same test that callers holding estimates can use; the other fields
// describe how far off the figures are.
PrecisionJudgement judgePrecision(const std::vector<PlannedBuild>& builds, const std::vector<RunAttempt>& attempts,
                                  const PrecisionTarget& target)
{
    PrecisionJudgement judgement;
    judgement.buildWithoutReport = !everyBuildReported(builds, attempts);
    const std::vector<FigureEstimate> estimates = estimateFigures(builds, attempts, EstimatesOf::RecoverableOnly);
    for (const FigureEstimate& entry : estimates) {
        // One entry with no usable interval makes the worst precision infinite, whatever the
        // others reached.
        judgement.worstPercent = std::max(judgement.worstPercent, entry.precisionPercent);
        judgement.farOut = judgement.farOut || (entry.value && entry.value->farOut);
    }
    judgement.within = everyFigureWithin(estimates, builds, target);
    return judgement;
}

// Skips entries that are not recoverable, so it gives the same answer for a list of everything as
// for one of recoverable figures only.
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
        // A build with no recoverable figure fails the target; otherwise a build whose runs all
        // failed would pass because nothing contradicted it. An empty list of builds does return
        // true.
        if (!any)
            return false;
    }
    return true;
}

// One of four openings is chosen by how the run stopped: target reached, too early to judge, too
// early to claim, or missed. The explanation of bounds follows any of them. estimates should hold
// every figure, not just the recoverable ones, or there are no bounds to show.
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
    const Table heading = noteTable("estimate", "95 % interval", "precision");
    // The same condition that counted missed above, so the rows listed agree with the number in
    // missedLine.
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
        // With nothing missed the text stops at the count of rounds, since figures that look
        // precise this early are not reported as a success.
        if (missed > 0)
            text += missedLine + " so far\n" + tables(estimates, builds, heading, notWithin);
    } else if (answer.unclaimed == Unclaimed::BeforeClaiming) {
        text = std::string("precision: no claim of the target: ") +
               (answer.reason == StopReason::TimeAllowed ? "the time allowed ended the run" : "the run ended") +
               " after " + after + ",\nbefore the " + std::to_string(precisionClaimRounds) +
               " rounds a claim needs (fewer miss a slow run in fifty too often)\n";
        // Even with every figure within, the line says "so far" and stands under the refusal to
        // claim.
        text += missed > 0 ? missedLine + " so far\n" + tables(estimates, builds, heading, notWithin)
                           : "every recoverable figure within " + asked + " so far\n";
    } else {
        text = "precision: " + missedLine + " after " + after + "\n";
        if (std::any_of(estimates.begin(), estimates.end(),
                        [](const FigureEstimate& entry) { return entry.value && entry.value->heavyTail; }))
            text += "tail: readings too skewed for a 95 % interval of so few runs (Cochran's rule: 25 x skewness^2);\n"
                    "  such a figure is not within, however narrow its interval\n";
        // Such a build has no entries, so no table would mention it; this line keeps it from
        // vanishing from the note.
        for (const PlannedBuild& build : builds)
            if (std::none_of(estimates.begin(), estimates.end(),
                             [&](const FigureEstimate& entry) { return entry.build == build.buildName; }))
                text += build.buildName + ": no report, nothing estimated\n";
        text += tables(estimates, builds, heading, notWithin);
    }
    const auto isBound = [](const FigureEstimate& entry) {
        return entry.value && entry.value->estimator == Estimator::Bound;
    };
    // Runs over all estimates, as bounds are not among the recoverable figures that the tables
    // above list.
    const std::string bounds = tables(estimates, builds, noteTable("", "mean within", ""), isBound);
    if (!bounds.empty()) {
        bool disk = false;
        bool system = false;
        bool equal = false;
        for (const FigureEstimate& entry : estimates)
            if (isBound(entry)) {
                // Equal readings are tested first, so an orvane bound of that sort sets equal and
                // not disk. The flags gather the reasons, and each explanation is printed once
                // however many bounds share it: two orvane bounds with differing readings give one
                // line on hundredths of a second.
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

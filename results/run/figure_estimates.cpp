// Asks analysis/estimators.h figure by figure, with the reported runs of one build at a time.
#include "results/run/figure_estimates.h"

#include <cmath>
#include <limits>

namespace {

// A figure belongs to the kind whose address it holds, not one of the same name, so reports and
// catalogue must share the same FigureKind objects.
bool printsFigure(const Report& report, const FigureKind& kind)
{
    for (const Figure& figure : report.figures)
        if (figure.kind == &kind)
            return true;
    return false;
}

}  // namespace

// An interval from 9.5 to 10.5 around an estimate of 10 has a half-width of 0.5 and gives 5 %.
double precisionPercentOf(const Estimate& estimate)
{
    const double halfWidth = (estimate.ciHigh - estimate.ciLow) / 2.0;
    // The negated comparison turns away NaN along with zero and negative estimates. An unbounded
    // end makes the half-width infinite or NaN, which isfinite catches before the division.
    if (!(estimate.estimate > 0.0) || !std::isfinite(halfWidth) || !std::isfinite(estimate.estimate))
        return std::numeric_limits<double>::infinity();
    return halfWidth / estimate.estimate * 100.0;
}

std::vector<FigureEstimate> estimateFigures(const std::vector<PlannedBuild>& builds,
                                            const std::vector<RunAttempt>& attempts, EstimatesOf which)
{
    std::vector<FigureEstimate> estimates;
    for (std::size_t b = 0; b < builds.size(); ++b) {
        std::vector<Report> runs;
        // Attempts refer to a build by its place in builds, so this index must stay in step with
        // the planned order. Failed attempts hold no record and add nothing.
        for (const RunAttempt& attempt : attempts)
            if (attempt.build == static_cast<int>(b) && attempt.record)
                runs.push_back(*attempt.record);
        if (runs.empty())
            continue;
        for (const FigureKind& kind : figureCatalogue(builds[b].program)) {
            if (kind.group == FigureGroup::Calibration)
                continue;
            const bool recoverable = ticksRecoverable(kind);
            if (which == EstimatesOf::RecoverableOnly && !recoverable)
                continue;
            // One run that printed the figure is enough for an entry; the other runs may lack it.
            bool printed = false;
            for (const Report& run : runs)
                printed = printed || printsFigure(run, kind);
            if (!printed)
                continue;
            FigureEstimate entry;
            entry.build = builds[b].buildName;
            entry.kind = &kind;
            entry.recoverable = recoverable;
            entry.value = estimateFigure(runs, kind);
            // A bound has limits, not a precision: a span the report fixes whose runs all read
            // one tick (the phase check) is never within a target.
            entry.precisionPercent = entry.value && entry.value->estimator != Estimator::Bound
                                         ? precisionPercentOf(*entry.value)
                                         : std::numeric_limits<double>::infinity();
            estimates.push_back(entry);
        }
    }
    return estimates;
}

const FigureEstimate* findEstimate(const std::vector<FigureEstimate>& estimates, const std::string& build,
                                   const FigureKind* figure)
{
    // The pointer leads into the caller's vector, so it holds only until that vector is changed or
    // destroyed. An entry without a value gives null, just like a missing one, which spares
    // callers a second check.
    for (const FigureEstimate& entry : estimates)
        if (entry.build == build && entry.kind == figure)
            return entry.value ? &entry : nullptr;
    return nullptr;
}

// The band and the verdicts of fleet_rule.h. The MAD is scaled by 1.4826 so that the spread reads
// as a standard deviation would for normal noise, the unit the simulation's defaults are stated
// in. The spread is never taken below the typical node's own standard error (the median of the
// intervals' half-widths over the normal quantile): estimates across nodes cannot honestly
// spread less than one node's measurement does, and a few nodes whose runs happen to agree
// (three of four without the one slow run in ten a noisy machine shows) would otherwise give a
// MAD near 0 and flag the fourth.
#include "results/analysis/fleet_rule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "results/analysis/distributions.h"
#include "results/analysis/statistics.h"

namespace {

// A normal's standard deviation in median absolute deviations.
constexpr double madToStandardDeviation = 1.4826;

BandSide worseSide(bool lowerIsBetter)
{
    return lowerIsBetter ? BandSide::Above : BandSide::Below;
}

}  // namespace

FigureBand fleetBand(const std::vector<NodeInterval>& nodes, const FleetRule& rule)
{
    std::vector<double> centres;
    std::vector<double> ownErrors;
    for (const NodeInterval& node : nodes) {
        if (!node.hasResult)
            continue;
        const bool limited = std::isfinite(node.low) && std::isfinite(node.high);
        if (!node.bound && std::isfinite(node.estimate))
            centres.push_back(node.estimate);
        else if (node.bound && limited)
            centres.push_back(node.low + (node.high - node.low) / 2);
        else if (node.bound && std::isfinite(node.low))
            // Known only from below (a rate whose span may have been 0 s): no centre of its own,
            // but above every node that has one. Left out, a slow node among fast ones, the only
            // one with both limits, became the centre and put all the others off.
            centres.push_back(std::numeric_limits<double>::infinity());
        if (limited)
            ownErrors.push_back((node.high - node.low) / (2 * normalQuantile975));
    }
    FigureBand band;
    if (centres.empty())
        return band;
    // Where such nodes reach the middle, the fleet's centre is not known and nothing is judged.
    const double centre = medianOf(centres);
    if (!std::isfinite(centre))
        return band;
    band.judged = true;
    band.nodes = static_cast<int>(centres.size());
    band.centre = centre;
    std::vector<double> deviations;
    deviations.reserve(centres.size());
    for (double value : centres)
        deviations.push_back(std::fabs(value - band.centre));
    const double ownError = ownErrors.empty() ? 0.0 : medianOf(std::move(ownErrors));
    band.spread = std::max(madToStandardDeviation * medianOf(std::move(deviations)), ownError);
    const double halfWidth =
        std::max(rule.spreadMads * band.spread, std::fabs(band.centre) * rule.thresholdPercent / 100.0);
    band.low = band.centre - halfWidth;
    band.high = band.centre + halfWidth;
    return band;
}

BandSide sideOfBand(const NodeInterval& node, double low, double high)
{
    if (!node.hasResult || std::isnan(node.low) || std::isnan(node.high))
        return BandSide::Inside;
    if (node.high < low)
        return BandSide::Below;
    if (node.low > high)
        return BandSide::Above;
    return BandSide::Inside;
}

std::string_view verdictName(FleetVerdict verdict)
{
    switch (verdict) {
    case FleetVerdict::Within: return "within";
    case FleetVerdict::Outlier: return "outlier";
    case FleetVerdict::BelowReference: return "below_reference";
    case FleetVerdict::ClassMoved: return "class_moved";
    case FleetVerdict::NotJudged: return "not_judged";
    case FleetVerdict::NoResult: return "no_result";
    }
    return "no_result";
}

bool isOff(FleetVerdict verdict)
{
    return verdict == FleetVerdict::Outlier || verdict == FleetVerdict::BelowReference ||
           verdict == FleetVerdict::ClassMoved;
}

FigureVerdicts judgeFigure(const std::vector<NodeInterval>& nodes, const std::optional<ReferenceBand>& reference,
                           bool lowerIsBetter, const FleetRule& rule)
{
    FigureVerdicts figure;
    figure.band = fleetBand(nodes, rule);
    const bool classJudged = figure.band.judged && figure.band.nodes >= leastNodesToJudge;
    const BandSide worse = worseSide(lowerIsBetter);
    figure.nodes.resize(nodes.size());
    int withResult = 0;
    int beyondReference = 0;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        NodeVerdict& node = figure.nodes[n];
        if (!nodes[n].hasResult)
            continue;
        ++withResult;
        if (classJudged)
            node.classSide = sideOfBand(nodes[n], figure.band.low, figure.band.high);
        if (reference)
            node.referenceSide = sideOfBand(nodes[n], reference->low, reference->high);
        beyondReference += node.referenceSide == worse;
    }
    // Most of the class lies off the reference where most of its nodes' whole intervals do: a
    // median alone would move with the one slow run in ten that two of four nodes happen to have.
    // A class too small to judge its nodes against each other cannot tell a move from its nodes.
    figure.classMoved = classJudged && reference && 2 * beyondReference > withResult;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        NodeVerdict& node = figure.nodes[n];
        if (!nodes[n].hasResult) {
            node.verdict = FleetVerdict::NoResult;
            continue;
        }
        const bool offClass = node.classSide != BandSide::Inside;
        const bool belowIt = node.referenceSide == worse;
        node.worse = offClass ? node.classSide == worse : belowIt;
        if (!classJudged)
            node.verdict = belowIt                                    ? FleetVerdict::BelowReference
                           : withResult < leastNodesToJudge && !reference ? FleetVerdict::NotJudged
                                                                          : FleetVerdict::Within;
        else if (offClass)
            node.verdict = belowIt && node.classSide == worse ? FleetVerdict::BelowReference : FleetVerdict::Outlier;
        else if (figure.classMoved)
            node.verdict = FleetVerdict::ClassMoved;
        else
            node.verdict = FleetVerdict::Within;
    }
    return figure;
}

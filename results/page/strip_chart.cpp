// The strip is 220 by 24 pixels: the bins' bars above, the interval's line below. Each strip has
// its own scale, from the lowest to the highest of its runs and its interval's finite ends: what
// it shows is where the runs lie against the interval, not one figure against another.
#include "results/page/strip_chart.h"

#include <algorithm>
#include <cmath>

#include "results/analysis/number_text.h"
#include "results/chart/svg_writer.h"
#include "results/formats/table.h"

namespace {

// Turns one figure's runs and interval into a small inline SVG. stripSvg first asks scaleOf for
// the value range, then feeds that range to binnedRuns for the bars and to Scale::at for the
// interval and the estimate, so bars and line share one horizontal axis. The title is put together
// from the raw input before anything is drawn, independently of the scale.
constexpr double stripWidth = 220;
constexpr double barsBottom = 14;
constexpr double barsTallest = 12;
constexpr double lineY = 19;

struct Scale {
    double low = 0;
    double high = 1;
    // Maps a value to an x between 4 and 216, leaving a margin of 4 on both sides: on a scale of 0
    // to 10, 2.5 gives 0.25 * 212 + 4 = 57. Values outside the range stick to the nearer edge.
    double at(double value) const
    {
        const double span = high - low;
        if (!(span > 0) || !std::isfinite(span))
            return stripWidth / 2;
        return std::clamp((value - low) / span, 0.0, 1.0) * (stripWidth - 8) + 4;
    }
};

Scale scaleOf(const StripInput& strip)
{
    double low = INFINITY;
    double high = -INFINITY;
    if (strip.values)
        for (const double value : *strip.values)
            if (std::isfinite(value)) {
                low = std::min(low, value);
                high = std::max(high, value);
            }
    // An infinite upper limit must not widen the range: the span would be infinite, and every
    // value would land in the middle.
    for (const std::optional<double>& end : {strip.low, strip.high, strip.estimate})
        if (end && std::isfinite(*end)) {
            low = std::min(low, *end);
            high = std::max(high, *end);
        }
    // Still infinite means that no finite value was found at all.
    if (!std::isfinite(low))
        return {0, 1};
    // A single distinct value gets room on both sides, so that it sits in the middle: 200 gives
    // 190 to 210, and 0 gives -1 to 1.
    if (!(high > low)) {
        const double pad = low == 0 ? 1 : std::fabs(low) * 0.05;
        return {low - pad, high + pad};
    }
    return {low, high};
}

}  // namespace

std::vector<int> binnedRuns(const std::vector<double>& values, double low, double high)
{
    std::vector<int> bins(stripBins, 0);
    const double span = high - low;
    for (const double value : values) {
        if (!std::isfinite(value))
            continue;
        double share = span > 0 && std::isfinite(span) ? (value - low) / span : 0.5;
        share = std::clamp(share, 0.0, 1.0);
        // A value equal to high has share 1 and would index bin 40, one past the end; the minimum
        // puts it in bin 39.
        ++bins[std::min(stripBins - 1, static_cast<int>(share * stripBins))];
    }
    return bins;
}

std::string stripSvg(const StripInput& strip)
{
    const Scale scale = scaleOf(strip);
    const std::size_t runs = strip.values ? strip.values->size() : 0;
    std::string words = strip.label + ": " + std::to_string(runs) + (runs == 1 ? " run" : " runs");
    if (runs > 0) {
        const auto [least, most] = std::minmax_element(strip.values->begin(), strip.values->end());
        words += " from " + estimateText(*least) + " to " + estimateText(*most);
    }
    if (strip.estimate)
        words += "; estimate " + estimateText(*strip.estimate);
    if (strip.low && strip.high)
        words += (strip.estimate ? "; 95 % interval " : "; bound: the mean lies within ") + estimateText(*strip.low) +
                 ".." + (std::isinf(*strip.high) ? std::string("no limit") : estimateText(*strip.high));
    std::string svg = "<svg class=\"plot strip\" width=\"220\" height=\"24\" viewBox=\"0 0 220 24\" role=\"img\">";
    svg += "<title>" + htmlText(words) + "</title>";
    if (runs > 0) {
        const std::vector<int> bins = binnedRuns(*strip.values, scale.low, scale.high);
        // This is 0 when no run is finite, but then every bin is skipped below and nothing is
        // divided by it.
        const int fullest = *std::max_element(bins.begin(), bins.end());
        const double binWidth = (stripWidth - 8) / stripBins;
        for (int b = 0; b < stripBins; ++b) {
            if (bins[static_cast<std::size_t>(b)] == 0)
                continue;
            // The square root keeps a bin of one run visible beside a bin of thousands.
            const double height = std::max(1.5, barsTallest * std::sqrt(static_cast<double>(bins[static_cast<std::size_t>(b)]) / fullest));
            // Bins are 212 / 40 = 5.3 wide and drawn 0.6 narrower, which leaves a gap between
            // neighbours.
            svg += "<rect class=\"bin\" x=\"" + coordinate(4 + b * binWidth) + "\" y=\"" +
                   coordinate(barsBottom - height) + "\" width=\"" + coordinate(binWidth - 0.6) + "\" height=\"" +
                   coordinate(height) + "\"/>";
        }
    }
    if (strip.low && strip.high && std::isfinite(*strip.low)) {
        const double x1 = scale.at(*strip.low);
        const bool open = !std::isfinite(*strip.high);
        // Without a finite upper limit the line runs on to x = 218, past the scale's last
        // position, and ends in an arrowhead instead of a tick.
        const double x2 = open ? stripWidth - 2 : scale.at(*strip.high);
        svg += "<path class=\"ci\" d=\"M" + coordinate(x1) + " " + coordinate(lineY - 3) + "v6M" + coordinate(x1) + " " +
               coordinate(lineY) + "H" + coordinate(x2) + (open ? "l-4 -3m4 3l-4 3" : "M" + coordinate(x2) + " " +
               coordinate(lineY - 3) + "v6") + "\"/>";
    }
    if (strip.estimate && std::isfinite(*strip.estimate))
        svg += "<circle class=\"point\" cx=\"" + coordinate(scale.at(*strip.estimate)) + "\" cy=\"" + coordinate(lineY) +
               "\" r=\"2.6\"/>";
    svg += "</svg>";
    return svg;
}

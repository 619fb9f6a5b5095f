// 260 by 90 pixels. The value axis is linear from the lowest finite end to the highest, band
// included; an interval without an upper limit is drawn to the top.
#include "results/page/sorted_nodes_chart.h"

#include <algorithm>
#include <cmath>

#include "results/analysis/number_text.h"
#include "results/chart/svg_writer.h"
#include "results/formats/table.h"

namespace {

// The plot area in pixels, 252 wide and 68 high; the space above top holds the label, whose
// baseline is at 11.
constexpr double top = 16, bottom = 84, left = 4, right = 256;

// Points into judgement.rows and owns nothing, so the judgement must outlive the drawing.
struct Placed {
    double at = 0;  // what the node is sorted by
    const FleetRow* row = nullptr;
};

}  // namespace

// Both indexes are used unchecked and must be valid for the judgement. Rows are collected first,
// then sorted and scaled, and then drawn from back to front: band, intervals, line, marked nodes.
std::string sortedNodesSvg(const FleetJudgement& judgement, const std::vector<FleetNode>& nodes, int classIndex,
                           int figure)
{
    const ClassReport& report = judgement.classes[static_cast<std::size_t>(classIndex)];
    const ClassFigure& name = report.figures[static_cast<std::size_t>(figure)];
    std::vector<Placed> placed;
    double least = INFINITY, most = -INFINITY;
    // Only finite values widen the axis; one infinite upper end would otherwise flatten all the
    // rest.
    const auto take = [&](double value) {
        if (std::isfinite(value)) {
            least = std::min(least, value);
            most = std::max(most, value);
        }
    };
    for (const FleetRow& row : judgement.rows) {
        if (row.classIndex != classIndex || row.figure != figure || !row.interval.hasResult)
            continue;
        const NodeInterval& interval = row.interval;
        // A bound has no estimate, so it is placed at its middle: 10 to 14 sorts as 12. Without an
        // upper limit it is placed at its low end.
        const double at = interval.bound ? (std::isfinite(interval.high) ? (interval.low + interval.high) / 2 : interval.low)
                                         : interval.estimate;
        if (!std::isfinite(at))
            continue;
        placed.push_back({at, &row});
        take(interval.low);
        take(interval.high);
        take(at);
    }
    if (name.band.judged) {
        take(name.band.low);
        take(name.band.high);
    }
    // Positions in this order become the x ranks below. The values are finite by now, which the
    // comparison needs, since NaN would break its ordering.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.at < b.at; });
    const std::string& recordSize = figureRecordSize(name.name);
    const std::string label = figureName(name.name) + (recordSize.empty() ? "" : " " + recordSize) + " " +
                              figureUnit(name.name);
    std::size_t offCount = 0;
    // Each comparison adds 1 or 0. The same two verdicts get a circle further down, so the count
    // matches the marks.
    for (const Placed& node : placed)
        offCount += node.row->verdict == FleetVerdict::Outlier || node.row->verdict == FleetVerdict::BelowReference;
    std::string words = label + ": " + std::to_string(placed.size()) + " nodes sorted by estimate";
    if (name.band.judged)
        words += ", band " + fourDigitText(name.band.low) + ".." + fourDigitText(name.band.high);
    words += ", " + std::to_string(offCount) + " off";
    std::string svg = "<svg class=\"plot sorted\" width=\"260\" height=\"90\" viewBox=\"0 0 260 90\" role=\"img\">";
    svg += "<title>" + htmlText(words) + "</title>";
    svg += "<text x=\"4\" y=\"11\">" + htmlText(shortenedToFit(visibleText(label), 250, 11)) + "</text>";
    // With no node to place, the title and label are still returned as a complete element.
    if (placed.empty() || !std::isfinite(least))
        return svg + "</svg>";
    // When all values are equal the range would be zero and y would divide by it. A single value
    // of 200 gets an axis from 190 to 210 and is drawn in the middle; a value of 0 gets -1 to 1.
    if (!(most > least)) {
        const double pad = least == 0 ? 1 : std::fabs(least) * 0.05;
        least -= pad;
        most += pad;
    }
    // SVG's y grows downwards, so larger values get smaller results: on an axis from 10 to 20, 10
    // gives 84, 15 gives 50 and 20 gives 16.
    const auto y = [&](double value) {
        if (!std::isfinite(value))
            return top;
        return bottom - (std::clamp(value, least, most) - least) / (most - least) * (bottom - top);
    };
    // Spreads the ranks evenly over the width: three nodes stand at 4, 130 and 256. A single node
    // is centred, which also avoids dividing by zero.
    const auto x = [&](std::size_t rank) {
        return placed.size() == 1 ? (left + right) / 2
                                  : left + static_cast<double>(rank) / static_cast<double>(placed.size() - 1) * (right - left);
    };
    // The rectangle starts at the band's high end, which is the upper edge on screen, so its
    // height comes out positive. A band with an open end is not drawn.
    if (name.band.judged && std::isfinite(name.band.low) && std::isfinite(name.band.high))
        svg += "<rect class=\"band\" x=\"" + coordinate(left) + "\" y=\"" + coordinate(y(name.band.high)) + "\" width=\"" +
               coordinate(right - left) + "\" height=\"" + coordinate(y(name.band.low) - y(name.band.high)) + "\"/>";
    // The intervals as one area: along the upper ends, then back along the lower ones.
    const auto step = [](std::string& path, double px, double py) {
        path += path.empty() ? 'M' : 'L';
        path += coordinate(px);
        path += ' ';
        path += coordinate(py);
    };
    std::string area;
    for (std::size_t r = 0; r < placed.size(); ++r)
        step(area, x(r), y(placed[r].row->interval.high));
    // The test comes before the decrement, so the unsigned index handles 0 and then stops. Going
    // backwards keeps the outline from crossing itself.
    for (std::size_t r = placed.size(); r-- > 0;)
        step(area, x(r), y(placed[r].row->interval.low));
    svg += "<path class=\"bin\" fill-opacity=\"0.35\" d=\"" + area + "Z\"/>";
    std::string line;
    for (std::size_t r = 0; r < placed.size(); ++r)
        step(line, x(r), y(placed[r].at));
    svg += "<path class=\"ci\" d=\"" + line + "\"/>";
    for (std::size_t r = 0; r < placed.size(); ++r) {
        const FleetRow& row = *placed[r].row;
        if (row.verdict != FleetVerdict::Outlier && row.verdict != FleetVerdict::BelowReference)
            continue;
        // The row gives a position in the class's members, and that member gives the position in
        // nodes; using row.member on nodes directly would name the wrong node.
        const FleetNode& node = nodes[static_cast<std::size_t>(report.members[static_cast<std::size_t>(row.member)].node)];
        svg += "<circle class=\"point bad\" cx=\"" + coordinate(x(r)) + "\" cy=\"" + coordinate(y(placed[r].at)) +
               "\" r=\"3\"><title>" + htmlText(nodeLabel(node) + ": " + fourDigitText(placed[r].at)) + "</title></circle>";
    }
    return svg + "</svg>";
}

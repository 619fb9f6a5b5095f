// The trend chart: one panel per series, its sessions left to right, oldest first. A session
// with an estimate is a dot on its 95 % interval; one with only a bound is a pale bar between its
// limits and no dot, since the session does not say where within them its mean lies. Each change
// point is a dashed line before its first session at the new level, named with its step, red
// where slower, green where faster, and the segments' levels between them drawn as grey steps.
// Every mark carries its session and numbers in data- attributes, so a test reads back exactly
// what was drawn.
#include "results/chart/history_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "results/analysis/number_text.h"
#include "results/chart/linear_axis.h"
#include "results/chart/marks.h"
#include "results/chart/svg_writer.h"

namespace {

constexpr double chartWidth = 800;
constexpr double leftMargin = 72;
constexpr double rightMargin = 24;
constexpr double headerHeight = 62;
// The four parts of a panel stack from its top edge and add up to 22 + 24 + 170 + 30 = 246 pixels,
// so three panels under the header make a chart 62 + 738 = 800 high.
constexpr double panelTitleHeight = 22;
constexpr double changeLabelHeight = 24;
constexpr double plotHeight = 170;
constexpr double axisArea = 30;
constexpr double panelHeight = panelTitleHeight + changeLabelHeight + plotHeight + axisArea;
const std::string slowerColour = "#C62828";
const std::string fasterColour = "#2E7D32";
const std::string pointColour = "#1F5F99";
const std::string boundColour = "#B8C7D9";

// Every finite limit and estimate, from 0 up: seconds and rates are never below it. An open
// upper limit (a rate whose span may reach 0 s) is drawn to the axis' top.
LinearAxis rangeOf(const Series& series)
{
    // Starting at infinity and minus infinity lets the first finite value replace both ends; a low
    // still infinite afterwards means that nothing finite was found.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    const auto take = [&](double value) {
        if (std::isfinite(value)) {
            low = std::min(low, std::max(value, 0.0));
            high = std::max(high, value);
        }
    };
    for (const SessionPoint& point : series.points) {
        take(point.low);
        take(point.high);
        if (point.estimate)
            take(*point.estimate);
    }
    // With no finite value, or none above 0, there is no range to scale by. The default axis from
    // 0 to 1 is returned, which keeps the divisor in yOf above zero.
    if (!std::isfinite(low) || !(high > 0))
        return {};
    // A flat series has next to no span to divide by, so it is widened by a tenth of its value on
    // both sides. A lone 50 becomes 45 to 55, the padding makes it 44.4 to 55.6, and roundAxis
    // gives 40 to 60 in steps of 5.
    if (high - low <= std::max(high * 1e-9, 1e-300)) {
        const double widening = std::max(high * 0.1, 1e-300);
        low -= widening;
        high += widening;
    }
    const double pad = (high - low) * 0.06;
    // Near the largest double the room above overflows: the axis then ends at the largest.
    const double top = high + pad;
    // The padding or the widening may push the lower end below zero, so it is cut off there.
    return roundAxis(std::max(low - pad, 0.0), std::isfinite(top) ? top : std::numeric_limits<double>::max());
}

std::string limitText(double value)
{
    return std::isfinite(value) ? exactNumber(value) : std::string(value > 0 ? "inf" : "-inf");
}

std::string percentText(double percent)
{
    return std::isfinite(percent) ? formatted("%+.1f %%", percent) : std::string("n/a");
}

// The index counts from 0 and the name from 1, to match the numbers under the plot: at 7, percent
// 12.34, slower and not holding reads "8: +12.3 % slower, recovered".
std::string changeName(const LevelChange& change)
{
    return std::to_string(change.at + 1) + ": " + percentText(change.percent) + (change.slower ? " slower" : " faster") + (change.holds ? "" : ", recovered");
}

// Draws one panel whose upper edge is at top, back to front: grid and axes, sessions, then levels
// and change lines. A null check leaves out the levels and the changes but still draws the
// sessions. The groups opened here are closed here, so the caller can append panels one after
// another.
void drawPanel(Svg& svg, const Series& series, const SeriesCheck* check, double top)
{
    const double plotTop = top + panelTitleHeight + changeLabelHeight;
    const double plotBottom = plotTop + plotHeight;
    const double plotLeft = leftMargin;
    const double plotRight = chartWidth - rightMargin;
    const std::size_t changes = check ? check->changes.size() : 0;
    const bool onlyBounds = std::none_of(series.points.begin(), series.points.end(),
                                         [](const SessionPoint& point) { return point.estimate.has_value(); });
    // The machine class stands in where the series names no node. The ending tells a series that
    // has only bounds apart from one with estimates but no change.
    std::string title = series.figure + " (" + series.unit + ", " + (series.higherIsBetter ? "higher" : "lower") +
                        " is better), " + (series.node.empty() ? series.machineClass : series.node) + ", " +
                        series.build + ": " + std::to_string(series.points.size()) + " sessions, " +
                        (onlyBounds ? std::string("only bounds, so no change can be placed") :
                         changes == 0 ? std::string("no change") :
                                        std::to_string(changes) + (changes == 1 ? " change" : " changes"));
    svg.add("<g class=\"history-panel\" data-figure=\"" + xmlText(series.figure) + "\" data-build=\"" +
            xmlText(series.build) + "\" data-changes=\"" + std::to_string(changes) + "\">");
    svg.label(plotLeft, top + 15, shortenedToFit(visibleText(title), plotRight - plotLeft, 12, true),
              "font-size=\"12\" font-weight=\"bold\" fill=\"#222\"");

    const LinearAxis axis = rangeOf(series);
    // SVG's y grows downwards, so the height above the axis' low is taken off plotBottom: on an
    // axis from 40 to 60, the value 50 lies 85 pixels up. Clamping puts an infinite upper limit at
    // the plot's top. NaN is caught first, since a clamp would let it through into the
    // coordinates.
    const auto yOf = [&](double value) {
        if (std::isnan(value))
            return plotBottom;
        const double clamped = std::clamp(value, axis.low, axis.high);
        return plotBottom - (clamped - axis.low) / (axis.high - axis.low) * plotHeight;
    };
    // Counting at least one slot keeps the pitch finite for an empty series. Sixteen sessions
    // share 704 pixels at 44 each, and the half slot in xOf centres the first one at 72 + 22 = 94.
    const std::size_t n = std::max<std::size_t>(series.points.size(), 1);
    const double pitch = (plotRight - plotLeft) / static_cast<double>(n);
    const auto xOf = [&](std::size_t at) { return plotLeft + pitch * (static_cast<double>(at) + 0.5); };

    // The quotient may come out a hair under a whole number, so it is rounded rather than cut,
    // which would lose the top line. From 40 to 60 by 5 gives 4 steps and five lines.
    const long long ticks = axis.step > 0 ? std::llround((axis.high - axis.low) / axis.step) : 0;
    for (long long tick = 0; tick <= ticks; ++tick) {
        // The last tick takes the axis' high itself, so that rounding in the product can't shift
        // the top line or its label.
        const double value = tick == ticks ? axis.high : axis.low + static_cast<double>(tick) * axis.step;
        const double y = yOf(value);
        svg.line(plotLeft, y, plotRight, y, gridLine);
        svg.label(plotLeft - 6, y + 3.5, fourDigitText(value), tickText + " text-anchor=\"end\" class=\"history-tick\"");
    }
    svg.line(plotLeft, plotTop, plotLeft, plotBottom, axisLine);
    svg.line(plotLeft, plotBottom, plotRight, plotBottom, axisLine);
    // Session numbers along the bottom, some eight of them, the first and the newest always.
    const std::size_t every = std::max<std::size_t>(1, (n + 7) / 8);
    for (std::size_t at = 0; at < series.points.size(); ++at)
        if (at % every == 0 || at + 1 == series.points.size()) {
            svg.line(xOf(at), plotBottom, xOf(at), plotBottom + 4, axisLine);
            svg.label(xOf(at), plotBottom + 15, std::to_string(at + 1), tickText + " text-anchor=\"middle\"");
        }

    // Marks thin out as sessions crowd, within limits that keep them visible: at a pitch of 44 the
    // stroke is 1.6 and the radius 3, at a pitch of 2 they are about 0.67 and 1.2.
    const double stroke = std::clamp(pitch / 3, 0.6, 1.6);
    const double radius = std::clamp(pitch / 3, 1.2, 3.0);
    for (std::size_t at = 0; at < series.points.size(); ++at) {
        const SessionPoint& point = series.points[at];
        const double x = xOf(at);
        const bool bound = !point.estimate;
        // A session carries either data-bound or data-value, never both. Its data-index counts
        // from 0, while the tooltip and the axis count from 1.
        std::string attributes = "class=\"history-point\" data-session=\"" + xmlText(point.session) +
                                 "\" data-index=\"" + std::to_string(at) + "\" data-low=\"" + limitText(point.low) +
                                 "\" data-high=\"" + limitText(point.high) + "\"" +
                                 (bound ? std::string(" data-bound=\"1\"") :
                                          " data-value=\"" + limitText(*point.estimate) + "\"");
        svg.add("<g " + attributes + ">");
        std::string tooltip = std::string("session ").append(std::to_string(at + 1)).append(" ").append(point.session);
        if (!point.started.empty())
            tooltip += ", " + point.started;
        tooltip += ": " + (bound ? std::string("bound ") : fourDigitText(*point.estimate) + ", 95 % ") +
                   fourDigitText(point.low) + " to " + (std::isfinite(point.high) ? fourDigitText(point.high) : "no limit") +
                   " " + series.unit + ", " + std::to_string(point.runs) + " runs";
        // As the first child of the group, this title is what a browser shows when the pointer
        // rests on any of the session's marks.
        svg.add("<title>" + xmlText(tooltip) + "</title>");
        // Without both limits there is nothing to span, so the bar or interval is left out; an
        // estimate still gets its dot. Bars are at least 2 pixels wide and 1 high, so that equal
        // limits remain visible.
        if (!std::isnan(point.low) && !std::isnan(point.high)) {
            if (bound)
                svg.add("<rect x=\"" + coordinate(x - std::max(pitch * 0.35, 1.0)) + "\" y=\"" + coordinate(yOf(point.high)) +
                        "\" width=\"" + coordinate(std::max(pitch * 0.7, 2.0)) + "\" height=\"" +
                        coordinate(std::max(yOf(point.low) - yOf(point.high), 1.0)) + "\" fill=\"" + boundColour + "\"/>");
            else
                svg.line(x, yOf(point.low), x, yOf(point.high),
                         "stroke=\"" + pointColour + "\" stroke-width=\"" + coordinate(stroke) + "\"");
        }
        // The dot comes after its interval because later SVG elements paint over earlier ones.
        if (!bound)
            svg.add("<circle cx=\"" + coordinate(x) + "\" cy=\"" + coordinate(yOf(*point.estimate)) + "\" r=\"" +
                    coordinate(radius) + "\" fill=\"" + pointColour + "\"/>");
        svg.add("</g>");
    }

    if (check) {
        // Each segment's level: the median of its estimates, a grey step, so the eye sees the
        // level move where the line is.
        std::vector<std::size_t> edges{0};
        // Neighbouring edges bound half-open segments: changes at 5 and 12 among 20 sessions give
        // 0, 5, 12, 20, hence sessions 0 to 4, 5 to 11 and 12 to 19. This relies on the changes
        // being in ascending order. The min keeps an index past the end from reading beyond the
        // points.
        for (const LevelChange& change : check->changes)
            edges.push_back(std::min(change.at, series.points.size()));
        edges.push_back(series.points.size());
        for (std::size_t j = 0; j + 1 < edges.size(); ++j) {
            std::vector<double> estimates;
            for (std::size_t at = edges[j]; at < edges[j + 1]; ++at)
                if (series.points[at].estimate && std::isfinite(*series.points[at].estimate))
                    estimates.push_back(*series.points[at].estimate);
            // A segment of bounds alone has no median to draw. An empty segment, as from a change
            // at 0 or two at the same index, also ends here, before edges[j + 1] - 1 could wrap
            // below zero.
            if (estimates.empty())
                continue;
            // Only the middle element has to be in its sorted place, so a full sort is not needed.
            // For an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3.
            std::nth_element(estimates.begin(), estimates.begin() + static_cast<std::ptrdiff_t>(estimates.size() / 2),
                             estimates.end());
            const double level = estimates[estimates.size() / 2];
            // Half a pitch is added at both ends, so the steps of adjoining segments meet exactly
            // at the change line between them.
            svg.line(xOf(edges[j]) - pitch / 2, yOf(level), xOf(edges[j + 1] - 1) + pitch / 2, yOf(level),
                     "class=\"history-level\" stroke=\"#777\" stroke-width=\"1.2\" stroke-dasharray=\"2 2\"");
        }
        // An end far to the left of the chart puts the first name on the lower row.
        double lastLabelEnd = -1e9;
        double labelRow = 0;
        for (const LevelChange& change : check->changes) {
            // The line stands midway between the last session before the change and the first one
            // after it.
            const double x = xOf(change.at) - pitch / 2;
            const std::string colour = change.slower ? slowerColour : fasterColour;
            const std::string name = changeName(change);
            svg.add("<g class=\"change-point\" data-index=\"" + std::to_string(change.at) + "\" data-session=\"" +
                    (change.at < series.points.size() ? xmlText(series.points[change.at].session) : std::string()) +
                    "\" data-percent=\"" + exactNumber(change.percent) + "\" data-low=\"" + exactNumber(change.percentLow) +
                    "\" data-high=\"" + exactNumber(change.percentHigh) + "\" data-slower=\"" +
                    (change.slower ? "1" : "0") + "\" data-holds=\"" + (change.holds ? "1" : "0") + "\">");
            svg.add("<title>" + xmlText("change at session " + std::to_string(change.at + 1) + ": " + name +
                                        ", 95 % " + percentText(change.percentLow) + " to " +
                                        percentText(change.percentHigh)) +
                    "</title>");
            svg.line(x, plotTop - 2, x, plotBottom,
                     "stroke=\"" + colour + "\" stroke-width=\"1.5\" stroke-dasharray=\"5 3\"");
            // Names of changes close together take turns on two rows, so none hides another.
            const double width = textWidth(name, 10, true);
            // A name that would start less than 4 pixels after the previous one's end switches
            // rows; otherwise it returns to the lower row. With the last end at 300, a name 100
            // wide centred on 340 starts at 290 and so switches.
            labelRow = x - width / 2 < lastLabelEnd + 4 ? 1 - labelRow : 0;
            // Near the plot's edges the name moves inwards so as not to be cut off, while its
            // dashed line stays at x.
            const double labelX = std::clamp(x, plotLeft + width / 2, plotRight - width / 2);
            // The rows' baselines lie 5 and 16 pixels above the plot, within the 24 kept for these
            // names.
            svg.add("<text class=\"change-label\" x=\"" + coordinate(labelX) + "\" y=\"" +
                    coordinate(plotTop - 5 - labelRow * 11) + "\" font-size=\"10\" font-weight=\"bold\" fill=\"" +
                    colour + "\" text-anchor=\"middle\">" + xmlText(name) + "</text>");
            lastLabelEnd = labelX + width / 2;
            svg.add("</g>");
        }
    }
    svg.add("</g>");
}

}  // namespace

// Writes the document in a single pass: header, then one drawPanel call per series with top moved
// down each time. Series and checks are paired by index alone, so both must be in the same order.
std::string historyChartSvg(const std::vector<Series>& series, const std::vector<SeriesCheck>& checks,
                            const std::string& title)
{
    // An empty list still gets the height of one panel, so the drawing has room below its header.
    const double height = headerHeight + panelHeight * static_cast<double>(std::max<std::size_t>(series.size(), 1));
    Svg svg;
    // XML allows this declaration only at the very start, so nothing may be added to the document
    // before it.
    svg.add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    svg.add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + coordinate(chartWidth) + "\" height=\"" +
            coordinate(height) + "\" viewBox=\"0 0 " + coordinate(chartWidth) + " " + coordinate(height) +
            "\" font-family=\"DejaVu Sans, sans-serif\" data-chart=\"history\">");
    svg.add("<title>" + xmlText(title) + "</title>");
    svg.add("<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>");
    svg.label(10, 24, shortenedToFit(visibleText(title), chartWidth - 20, 15, true),
              "font-size=\"15\" font-weight=\"bold\" fill=\"#111\"");
    const std::string key = "Each panel: one figure over its sessions, oldest at the left. Dots: estimates on their 95 % "
                            "intervals; pale bars: bounds, limits only; dashed lines: change points, named with their "
                            "step (red slower, green faster); grey steps: each segment's level.";
    // The key's baselines are 40 and 53, inside the header's 62; a third line, at 66, would reach
    // into the first panel.
    double keyY = 40;
    for (const std::string& line : wrappedToFit(visibleText(key), chartWidth - 20, 10, false, 2)) {
        svg.label(10, keyY, line, "font-size=\"10\" fill=\"#444\"");
        keyY += 13;
    }
    double top = headerHeight;
    for (std::size_t s = 0; s < series.size(); ++s) {
        // A series beyond the end of checks gets a null pointer, which drawPanel takes as no
        // changes to mark.
        drawPanel(svg, series[s], s < checks.size() ? &checks[s] : nullptr, top);
        top += panelHeight;
    }
    svg.add("</svg>");
    return svg.text;
}

// The fleet's chart: one panel per class and figure, the figures in which some node is off
// first, so a reader sees the fault without scrolling. Nodes run left to right from the worst
// estimate to the best (a bound by the middle of its limits, nodes without a result last), each a dot with
// its interval; the class's band is a grey strip, a reference's band two dashed lines. The
// chart grows wider with the nodes until each has room for its name (rotated, 10 px apart), up
// to a width past which only the nodes found off are named. Every mark carries its node and
// figure in data- attributes, so a test reads back what was drawn.
#include "results/chart/fleet_panel.h"

#include <algorithm>
#include <cmath>

#include "results/analysis/number_text.h"
#include "results/chart/marks.h"
#include "results/chart/svg_writer.h"

namespace {

constexpr double leftMargin = 72;
constexpr double rightMargin = 24;
constexpr double labelPitch = 11;     // the least distance between two rotated names
constexpr double widestChart = 2400;  // 200 nodes named; beyond, only the nodes found off
constexpr double narrowestChart = 800;
constexpr double headerHeight = 70;
constexpr double panelTitleHeight = 22;
constexpr double plotHeight = 170;
constexpr double nameArea = 74;
constexpr double panelHeight = panelTitleHeight + plotHeight + nameArea + 12;
const std::string offColour = "#C62828";
const std::string nodeColour = "#1F5F99";

struct NodeMark {
    const FleetRow* row = nullptr;
    std::string name;
    double order = 0;  // what the nodes are sorted by
};

bool isOff(const FleetRow& row)
{
    return row.verdict == FleetVerdict::Outlier || row.verdict == FleetVerdict::BelowReference;
}

struct Panel {
    int classIndex = 0;
    int figure = 0;
    std::vector<NodeMark> marks;
    bool anyOff = false;
};

std::vector<Panel> panelsOf(const FleetJudgement& judgement, const std::vector<FleetNode>& nodes)
{
    std::vector<Panel> panels;
    for (std::size_t c = 0; c < judgement.classes.size(); ++c)
        for (std::size_t f = 0; f < judgement.classes[c].figures.size(); ++f)
            panels.push_back(Panel{static_cast<int>(c), static_cast<int>(f), {}, false});
    const auto panelOf = [&](const FleetRow& row) -> Panel& {
        std::size_t index = 0;
        for (int c = 0; c < row.classIndex; ++c)
            index += judgement.classes[static_cast<std::size_t>(c)].figures.size();
        return panels[index + static_cast<std::size_t>(row.figure)];
    };
    for (const FleetRow& row : judgement.rows) {
        Panel& panel = panelOf(row);
        const ClassReport& report = judgement.classes[static_cast<std::size_t>(row.classIndex)];
        NodeMark mark;
        mark.row = &row;
        mark.name = nodeLabel(nodes[static_cast<std::size_t>(report.members[static_cast<std::size_t>(row.member)].node)]);
        const NodeInterval& interval = row.interval;
        const bool lowerIsBetter = report.figures[static_cast<std::size_t>(row.figure)].lowerIsBetter;
        if (!interval.hasResult)
            mark.order = std::numeric_limits<double>::infinity();
        else if (!interval.bound)
            mark.order = interval.estimate;
        else
            mark.order = std::isfinite(interval.high) ? interval.low + (interval.high - interval.low) / 2 : interval.low;
        // Worst first, as in the table: a slow node stands at the left, in any window's view.
        if (interval.hasResult && lowerIsBetter)
            mark.order = -mark.order;
        panel.anyOff = panel.anyOff || isOff(row);
        panel.marks.push_back(mark);
    }
    for (Panel& panel : panels)
        std::stable_sort(panel.marks.begin(), panel.marks.end(),
                         [](const NodeMark& a, const NodeMark& b) { return a.order < b.order; });
    std::stable_sort(panels.begin(), panels.end(), [](const Panel& a, const Panel& b) { return a.anyOff > b.anyOff; });
    return panels;
}

// A linear axis: its limits and the step of its ticks, each a round number (1, 2 or 5 times a
// power of ten), so a reader can say at a glance what a height is worth.
struct LinearAxis {
    double low = 0;
    double high = 1;
    double step = 0.25;
};

// Some five steps over the range (two to seven, once the limits are rounded out to whole steps).
LinearAxis roundAxis(double low, double high)
{
    const double raw = (high - low) / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * power;
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * power >= raw) {
            step = factor * power;
            break;
        }
    const LinearAxis rounded{std::floor(low / step) * step, std::ceil(high / step) * step, step};
    // Near the ends of the doubles (a document's 1e308 or 5e-324) the rounding overflows or
    // underflows; such a range keeps its own limits, in four even steps.
    const double steps = (rounded.high - rounded.low) / step;
    if (!(step > 0) || !std::isfinite(rounded.low) || !std::isfinite(rounded.high) || !(steps >= 1 && steps <= 8))
        return {low, high, (high - low) / 4};
    return rounded;
}

// The value range a panel shows: every finite limit, the band and the reference's. Seconds and
// rates are never below 0, so a band or interval reaching below it (a wide spread about a small
// median) is drawn from 0: an axis of negative seconds would show what cannot be.
LinearAxis rangeOf(const Panel& panel, const ClassFigure& figure)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    const auto take = [&](double value) {
        if (std::isfinite(value)) {
            low = std::min(low, std::max(value, 0.0));
            high = std::max(high, value);
        }
    };
    for (const NodeMark& mark : panel.marks)
        if (mark.row->interval.hasResult) {
            take(mark.row->interval.low);
            take(mark.row->interval.high);
            take(mark.row->interval.estimate);
        }
    take(figure.band.low);
    take(figure.band.high);
    if (figure.reference) {
        take(figure.reference->low);
        take(figure.reference->high);
    }
    if (!std::isfinite(low) || high <= 0)
        return {};
    // A range of one value, or one too narrow for the doubles to step through (a document's
    // 5e-324), is widened about it.
    if (high - low <= std::max(high * 1e-9, 1e-12)) {
        const double widening = std::max(high * 0.1, 1e-12);
        low -= widening;
        high += widening;
    }
    const double pad = (high - low) * 0.06;
    return roundAxis(std::max(low - pad, 0.0), high + pad);
}

void drawPanel(Svg& svg, const Panel& panel, const ClassReport& report, std::size_t classCount, double top,
               double width)
{
    const ClassFigure& figure = report.figures[static_cast<std::size_t>(panel.figure)];
    const double plotTop = top + panelTitleHeight;
    const double plotBottom = plotTop + plotHeight;
    const double plotLeft = leftMargin;
    const double plotRight = width - rightMargin;
    std::string title = figure.name.figure;
    if (!figure.name.recordSize.empty())
        title += " " + figure.name.recordSize;
    title += " (" + figure.name.unit + ", " + (figure.lowerIsBetter ? "lower" : "higher") + " is better)";
    if (classCount > 1)
        title += ", class " + std::to_string(panel.classIndex + 1) + ": " + report.key.program + " on " +
                 report.key.machine.processor;
    std::size_t off = 0;
    for (const NodeMark& mark : panel.marks)
        off += isOff(*mark.row);
    title += off == 0 ? ", no node off" : ", " + std::to_string(off) + " node" + (off == 1 ? "" : "s") + " off";
    svg.add("<g class=\"fleet-panel\" data-figure=\"" + xmlText(figure.name.figure) + "\" data-record-size=\"" +
            xmlText(figure.name.recordSize) + "\" data-class=\"" + std::to_string(panel.classIndex + 1) + "\">");
    svg.label(plotLeft, top + 15, shortenedToFit(visibleText(title), plotRight - plotLeft, 12, true),
              "font-size=\"12\" font-weight=\"bold\" fill=\"#222\"");

    const LinearAxis axis = rangeOf(panel, figure);
    const double low = axis.low;
    const double high = axis.high;
    const auto yOf = [&](double value) {
        const double clamped = std::clamp(value, low, high);
        return plotBottom - (clamped - low) / (high - low) * plotHeight;
    };
    if (figure.band.judged && std::isfinite(figure.band.low) && std::isfinite(figure.band.high))
        svg.add("<rect class=\"fleet-band\" x=\"" + coordinate(plotLeft) + "\" y=\"" + coordinate(yOf(figure.band.high)) +
                "\" width=\"" + coordinate(plotRight - plotLeft) + "\" height=\"" +
                coordinate(yOf(figure.band.low) - yOf(figure.band.high)) + "\" fill=\"#E6E6E6\" data-low=\"" +
                exactNumber(figure.band.low) + "\" data-high=\"" + exactNumber(figure.band.high) + "\" data-median=\"" +
                exactNumber(figure.band.centre) + "\"><title>band: " + xmlText(fourDigitText(figure.band.low)) + " to " +
                xmlText(fourDigitText(figure.band.high)) + ", median " + xmlText(fourDigitText(figure.band.centre)) +
                "</title></rect>");
    if (figure.band.judged && std::isfinite(figure.band.centre))
        svg.line(plotLeft, yOf(figure.band.centre), plotRight, yOf(figure.band.centre),
                 "stroke=\"#999\" stroke-width=\"1\"");
    if (figure.reference)
        for (double limit : {figure.reference->low, figure.reference->high})
            svg.line(plotLeft, yOf(limit), plotRight, yOf(limit),
                     "class=\"fleet-reference\" stroke=\"#6A1B9A\" stroke-width=\"1\" stroke-dasharray=\"5 3\"");
    const long long ticks = axis.step > 0 ? std::llround((high - low) / axis.step) : 0;
    for (long long tick = 0; tick <= ticks; ++tick) {
        const double value = tick == ticks ? high : low + static_cast<double>(tick) * axis.step;
        const double y = yOf(value);
        svg.line(plotLeft - 4, y, plotLeft, y, axisLine);
        svg.label(plotLeft - 6, y + 3.5, fourDigitText(value), tickText + " text-anchor=\"end\" class=\"fleet-tick\"");
    }
    svg.line(plotLeft, plotTop, plotLeft, plotBottom, axisLine);
    svg.line(plotLeft, plotBottom, plotRight, plotBottom, axisLine);

    const double pitch = (plotRight - plotLeft) / static_cast<double>(std::max<std::size_t>(panel.marks.size(), 1));
    const bool nameEvery = pitch >= labelPitch;
    for (std::size_t i = 0; i < panel.marks.size(); ++i) {
        const NodeMark& mark = panel.marks[i];
        const FleetRow& row = *mark.row;
        const NodeInterval& interval = row.interval;
        const double x = plotLeft + pitch * (static_cast<double>(i) + 0.5);
        const bool offNode = isOff(row);
        const std::string colour = offNode ? offColour : nodeColour;
        std::string attributes = "class=\"fleet-node\" data-node=\"" + xmlText(mark.name) + "\" data-verdict=\"" +
                                 std::string(verdictName(row.verdict)) + "\"";
        if (interval.hasResult)
            attributes += " data-low=\"" + exactNumber(interval.low) + "\" data-high=\"" +
                          (std::isfinite(interval.high) ? exactNumber(interval.high) : std::string("inf")) + "\"" +
                          (interval.bound ? "" : " data-value=\"" + exactNumber(interval.estimate) + "\"");
        svg.add("<g " + attributes + ">");
        std::string tooltip = mark.name + ": ";
        if (!interval.hasResult) {
            tooltip += "no result (" + row.note + ")";
            svg.label(x, plotBottom - 4, "\u00d7", "font-size=\"10\" fill=\"#888\" text-anchor=\"middle\"");
        } else {
            tooltip += (interval.bound ? std::string("bound") : fourDigitText(interval.estimate)) + ", 95 % " +
                       fourDigitText(interval.low) + " to " + fourDigitText(interval.high) + ", " +
                       std::string(verdictName(row.verdict));
            const double stroke = offNode ? 2 : 1.2;
            svg.line(x, yOf(interval.low), x, yOf(interval.high),
                     "stroke=\"" + colour + "\" stroke-width=\"" + coordinate(stroke) + "\"");
            if (!interval.bound)
                svg.add("<circle cx=\"" + coordinate(x) + "\" cy=\"" + coordinate(yOf(interval.estimate)) + "\" r=\"" +
                        coordinate(offNode ? 3.5 : std::clamp(pitch / 3, 1.5, 3.0)) + "\" fill=\"" + colour + "\"/>");
        }
        svg.add("<title>" + xmlText(tooltip) + "</title>");
        svg.add("</g>");
        if (nameEvery || offNode) {
            const std::string name = shortenedToFit(visibleText(mark.name), nameArea * 1.1, 9, offNode);
            svg.add("<text class=\"fleet-label\" data-node=\"" + xmlText(mark.name) + "\" x=\"" + coordinate(x + 3) +
                    "\" y=\"" + coordinate(plotBottom + 8) + "\" font-size=\"9\" fill=\"" + (offNode ? offColour : "#333") +
                    "\"" + (offNode ? " font-weight=\"bold\"" : "") + " text-anchor=\"end\" transform=\"rotate(-60 " +
                    coordinate(x + 3) + " " + coordinate(plotBottom + 8) + ")\">" + xmlText(name) + "</text>");
        }
    }
    svg.add("</g>");
}

}  // namespace

std::string fleetChart(const FleetJudgement& judgement, const std::vector<FleetNode>& nodes, const std::string& title)
{
    const std::vector<Panel> panels = panelsOf(judgement, nodes);
    std::size_t widestPanel = 1;
    for (const Panel& panel : panels)
        widestPanel = std::max(widestPanel, panel.marks.size());
    const double width = std::clamp(leftMargin + rightMargin + labelPitch * static_cast<double>(widestPanel),
                                    narrowestChart, widestChart);
    const double height = headerHeight + panelHeight * static_cast<double>(std::max<std::size_t>(panels.size(), 1));
    Svg svg;
    svg.add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + coordinate(width) + "\" height=\"" +
            coordinate(height) + "\" viewBox=\"0 0 " + coordinate(width) + " " + coordinate(height) +
            "\" font-family=\"DejaVu Sans, sans-serif\" data-chart=\"fleet\">");
    svg.add("<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>");
    svg.label(10, 24, shortenedToFit(visibleText(title), width - 20, 15, true),
              "font-size=\"15\" font-weight=\"bold\" fill=\"#111\"");
    const std::string key = "Each panel: one figure of one machine class. Nodes sorted by estimate, bars their 95 % "
                            "intervals, worst at the left; grey: the class's band; dashed: the reference's; red: nodes off, always named.";
    double keyY = 42;
    for (const std::string& line : wrappedToFit(visibleText(key), width - 20, 10, false, 2)) {
        svg.label(10, keyY, line, "font-size=\"10\" fill=\"#444\"");
        keyY += 13;
    }
    double top = headerHeight;
    for (const Panel& panel : panels) {
        drawPanel(svg, panel, judgement.classes[static_cast<std::size_t>(panel.classIndex)], judgement.classes.size(),
                  top, width);
        top += panelHeight;
    }
    svg.add("</svg>");
    return svg.text;
}

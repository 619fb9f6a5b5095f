// The fleet's chart. It leads with what a site must read first, on one screen: each class's
// verdict and the nodes found off with their likely causes. Then one panel per class and figure,
// the figures in which some node is off (or has no result) drawn full width first; the figures
// in which every node is within follow as small panels side by side, so an all-clear fleet of
// many figures stays a few screens tall. Nodes run left to right from the worst estimate to the
// best (a bound by the middle of its limits, nodes without a result last), each a dot with its
// interval; the class's band is a grey strip, a reference's band two dashed lines. A full panel
// grows wider with the nodes until each has room for its name (rotated, 10 px apart), up to a
// width past which only the nodes found off are named. A class's title names what sets it apart
// from the other classes. Every mark carries its node and figure in data- attributes, so a test
// reads back what was drawn.
#include "results/chart/fleet_panel.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "results/analysis/estimators.h"
#include "results/analysis/fleet_table.h"
#include "results/analysis/number_text.h"
#include "results/chart/linear_axis.h"
#include "results/chart/marks.h"
#include "results/chart/svg_writer.h"

namespace {

constexpr double leftMargin = 72;
constexpr double rightMargin = 24;
constexpr double labelPitch = 11;     // the least distance between two rotated names
constexpr double widestChart = 2400;  // 200 nodes named; beyond, only the nodes found off
constexpr double narrowestChart = 800;
constexpr double panelTitleHeight = 22;
constexpr double plotHeight = 130;
constexpr double nameArea = 74;
constexpr double panelHeight = panelTitleHeight + plotHeight + nameArea + 12;
constexpr double smallPlotHeight = 60;
constexpr double smallPanelHeight = panelTitleHeight + smallPlotHeight + 18;
constexpr double smallPanelWidth = 260;  // three side by side on the narrowest chart
constexpr double fullPanelWidth = 400;   // the least a full panel is drawn in, beside another
constexpr double lineHeight = 14;
constexpr int mostSummaryLines = 40;  // past these the header says how many more nodes are off
const std::string offColour = "#C62828";
const std::string nodeColour = "#1F5F99";

struct NodeMark {
    const FleetRow* row = nullptr;
    std::string name;
    double order = 0;  // what the nodes are sorted by
};

bool isOff(const FleetRow& row)
{
    return isOff(row.verdict);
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
        if (row.figure < 0)
            continue;
        Panel& panel = panelOf(row);
        const ClassReport& report = judgement.classes[static_cast<std::size_t>(row.classIndex)];
        NodeMark mark;
        mark.row = &row;
        mark.name = fleetText(
            nodeLabel(nodes[static_cast<std::size_t>(report.members[static_cast<std::size_t>(row.member)].node)]));
        const NodeInterval& interval = row.interval;
        const bool lowerIsBetter = figureLowerIsBetter(report.figures[static_cast<std::size_t>(row.figure)].name);
        if (!interval.hasResult)
            mark.order = std::numeric_limits<double>::infinity();
        else if (!interval.bound)
            mark.order = interval.estimate;
        else
            mark.order =
                std::isfinite(interval.high) ? interval.low + (interval.high - interval.low) / 2 : interval.low;
        // Worst first, as in the table: a slow node stands at the left, in any window's view.
        if (interval.hasResult && lowerIsBetter)
            mark.order = -mark.order;
        panel.anyOff = panel.anyOff || row.verdict != FleetVerdict::Within;
        panel.marks.push_back(mark);
    }
    // A figure no node gave has no rows, and the table names it.
    panels.erase(std::remove_if(panels.begin(), panels.end(), [](const Panel& panel) { return panel.marks.empty(); }),
                 panels.end());
    for (Panel& panel : panels)
        std::stable_sort(panel.marks.begin(), panel.marks.end(),
                         [](const NodeMark& a, const NodeMark& b) { return a.order < b.order; });
    std::stable_sort(panels.begin(), panels.end(), [](const Panel& a, const Panel& b) { return a.anyOff > b.anyOff; });
    return panels;
}

// A linear axis: its limits and the step of its ticks, each a round number (1, 2 or 5 times a
// power of ten), so a reader can say at a glance what a height is worth.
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

// Where a panel is drawn, and whether it is a full one that names its nodes.
struct PanelFrame {
    double left = 0;
    double top = 0;
    double width = 0;
    double plotHeight = 0;
    bool full = true;
};

std::string panelTitle(const Panel& panel, const ClassFigure& figure, const std::string& classTitle, bool full)
{
    std::string title = figureName(figure.name);
    if (!figureRecordSize(figure.name).empty())
        title += " " + figureRecordSize(figure.name);
    title += " (" + figureUnit(figure.name) +
             (full ? figureLowerIsBetter(figure.name) ? ", lower is better" : ", higher is better" : "") + ")";
    if (!classTitle.empty())
        title += ", " + classTitle;
    std::size_t off = 0;
    for (const NodeMark& mark : panel.marks)
        off += isOff(*mark.row);
    if (full)
        title += off == 0 ? ", no node off" : ", " + std::to_string(off) + " node" + (off == 1 ? "" : "s") + " off";
    if (figure.classMoved)
        title += ", the class moved off the reference";
    return title;
}

void drawBands(Svg& svg, const ClassFigure& figure, double left, double right, const std::function<double(double)>& yOf)
{
    if (figure.band.judged && std::isfinite(figure.band.low) && std::isfinite(figure.band.high))
        svg.add("<rect class=\"fleet-band\" x=\"" + coordinate(left) + "\" y=\"" + coordinate(yOf(figure.band.high)) +
                "\" width=\"" + coordinate(right - left) + "\" height=\"" +
                coordinate(yOf(figure.band.low) - yOf(figure.band.high)) + "\" fill=\"#E6E6E6\" data-low=\"" +
                exactNumber(figure.band.low) + "\" data-high=\"" + exactNumber(figure.band.high) + "\" data-median=\"" +
                exactNumber(figure.band.centre) + "\"><title>band: " + xmlText(fourDigitText(figure.band.low)) +
                " to " + xmlText(fourDigitText(figure.band.high)) + ", median " +
                xmlText(fourDigitText(figure.band.centre)) + "</title></rect>");
    if (figure.band.judged && std::isfinite(figure.band.centre))
        svg.line(left, yOf(figure.band.centre), right, yOf(figure.band.centre), "stroke=\"#999\" stroke-width=\"1\"");
    if (figure.reference)
        for (double limit : {figure.reference->low, figure.reference->high})
            svg.line(left, yOf(limit), right, yOf(limit),
                     "class=\"fleet-reference\" stroke=\"#6A1B9A\" stroke-width=\"1\" stroke-dasharray=\"5 3\"");
}

void drawAxis(Svg& svg, const LinearAxis& axis, double left, double right, double top, double bottom,
              const std::function<double(double)>& yOf)
{
    const long long ticks = axis.step > 0 ? std::llround((axis.high - axis.low) / axis.step) : 0;
    for (long long tick = 0; tick <= ticks; ++tick) {
        const double value = tick == ticks ? axis.high : axis.low + static_cast<double>(tick) * axis.step;
        const double y = yOf(value);
        svg.line(left - 4, y, left, y, axisLine);
        svg.label(left - 6, y + 3.5, fourDigitText(value), tickText + " text-anchor=\"end\" class=\"fleet-tick\"");
    }
    svg.line(left, top, left, bottom, axisLine);
    svg.line(left, bottom, right, bottom, axisLine);
}

// One node's mark: its interval and estimate, and a tooltip with its verdict.
void drawNode(Svg& svg, const NodeMark& mark, double x, double pitch, double bottom,
              const std::function<double(double)>& yOf)
{
    const FleetRow& row = *mark.row;
    const NodeInterval& interval = row.interval;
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
        tooltip += "no result (" + fleetText(row.note) + ")";
        svg.label(x, bottom - 4, "\u00d7", "font-size=\"10\" fill=\"#888\" text-anchor=\"middle\"");
    } else {
        tooltip += (interval.bound ? std::string(estimatorName(Estimator::Bound)) : fourDigitText(interval.estimate)) +
                   ", 95 % " + fourDigitText(interval.low) + " to " + fourDigitText(interval.high) + ", " +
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
}

void drawNodeName(Svg& svg, const NodeMark& mark, double x, double bottom)
{
    const bool offNode = isOff(*mark.row);
    const std::string name = shortenedToFit(visibleText(mark.name), nameArea * 1.1, 9, offNode);
    svg.add("<text class=\"fleet-label\" data-node=\"" + xmlText(mark.name) + "\" x=\"" + coordinate(x + 3) +
            "\" y=\"" + coordinate(bottom + 8) + "\" font-size=\"9\" fill=\"" + (offNode ? offColour : "#333") + "\"" +
            (offNode ? " font-weight=\"bold\"" : "") + " text-anchor=\"end\" transform=\"rotate(-60 " +
            coordinate(x + 3) + " " + coordinate(bottom + 8) + ")\">" + xmlText(name) + "</text>");
}

void drawPanel(Svg& svg, const Panel& panel, const ClassReport& report, const std::string& classTitle,
               const PanelFrame& frame)
{
    const ClassFigure& figure = report.figures[static_cast<std::size_t>(panel.figure)];
    const double plotTop = frame.top + panelTitleHeight;
    const double plotBottom = plotTop + frame.plotHeight;
    const double plotLeft = frame.left + leftMargin;
    const double plotRight = frame.left + frame.width - rightMargin;
    svg.add("<g class=\"fleet-panel\" data-figure=\"" + xmlText(fleetText(figureName(figure.name))) +
            "\" data-record-size=\"" + xmlText(fleetText(figureRecordSize(figure.name))) + "\" data-class=\"" +
            std::to_string(panel.classIndex + 1) + "\">");
    svg.label(frame.left + 10, frame.top + 15,
              shortenedToFit(visibleText(fleetText(panelTitle(panel, figure, classTitle, frame.full))),
                             frame.width - 20, frame.full ? 12 : 10, true),
              std::string("font-size=\"") + (frame.full ? "12" : "10") + "\" font-weight=\"bold\" fill=\"#222\"");
    const LinearAxis axis = rangeOf(panel, figure);
    const std::function<double(double)> yOf = [&](double value) {
        const double clamped = std::clamp(value, axis.low, axis.high);
        return plotBottom - (clamped - axis.low) / (axis.high - axis.low) * frame.plotHeight;
    };
    drawBands(svg, figure, plotLeft, plotRight, yOf);
    drawAxis(svg, axis, plotLeft, plotRight, plotTop, plotBottom, yOf);
    const double pitch = (plotRight - plotLeft) / static_cast<double>(std::max<std::size_t>(panel.marks.size(), 1));
    const bool nameEvery = frame.full && pitch >= labelPitch;
    for (std::size_t i = 0; i < panel.marks.size(); ++i) {
        const double x = plotLeft + pitch * (static_cast<double>(i) + 0.5);
        drawNode(svg, panel.marks[i], x, pitch, plotBottom, yOf);
        if (nameEvery || (frame.full && isOff(*panel.marks[i].row)))
            drawNodeName(svg, panel.marks[i], x, plotBottom);
    }
    svg.add("</g>");
}

// The lines the chart leads with: a class's verdict, then each node found off and why.
std::vector<std::pair<std::string, bool>> summaryLines(const FleetJudgement& judgement,
                                                       const std::vector<FleetNode>& nodes,
                                                       const std::vector<std::string>& classTitles)
{
    const std::vector<std::vector<MemberTally>> tallies = tallyMembers(judgement);
    std::vector<std::pair<std::string, bool>> lines;  // the text, and whether it names a node off
    int hidden = 0;
    for (std::size_t c = 0; c < judgement.classes.size(); ++c) {
        const ClassReport& report = judgement.classes[c];
        std::size_t off = 0;
        for (std::size_t m = 0; m < report.members.size(); ++m)
            off += tallyOff(tallies[c][m]) || report.members[m].failedRuns > 0 || tallies[c][m].noResult > 0 ||
                   tallies[c][m].notJudged > 0;
        lines.emplace_back((classTitles[c].empty() ? std::string("The fleet") : classTitles[c]) + ": " +
                               std::to_string(report.members.size()) + " nodes, " +
                               (off == 0 ? std::string("all within") : std::to_string(off) + " to look at"),
                           false);
        for (std::size_t m = 0; m < report.members.size(); ++m) {
            const MemberTally& tally = tallies[c][m];
            if (memberVerdictText(tally) == "within" && report.members[m].failedRuns == 0)
                continue;
            if (static_cast<int>(lines.size()) >= mostSummaryLines) {
                ++hidden;
                continue;
            }
            const ClassMember& member = report.members[m];
            const std::string cause = causeText(member);
            lines.emplace_back("  " + fleetText(nodeLabel(nodes[static_cast<std::size_t>(member.node)])) + ": " +
                                   memberVerdictText(tally) + (cause.empty() ? "" : "; " + fleetText(cause)),
                               tallyOff(tally));
        }
    }
    if (hidden > 0)
        lines.emplace_back("  and " + std::to_string(hidden) + " more nodes (the table lists them all)", false);
    return lines;
}

}  // namespace

namespace {

// Where everything goes: the chart's width, its header's lines and the grids of full and small
// panels below it.
struct ChartLayout {
    double width = narrowestChart;
    std::vector<std::pair<std::vector<std::string>, bool>> summary;  // each entry's lines; whether off
    std::vector<std::string> keyLines;
    double headerHeight = 0;
    std::size_t fullColumns = 1;
    std::size_t fullRows = 0;
    std::size_t smallColumns = 1;
    std::size_t smallRows = 0;
    double height = 0;
};

ChartLayout layoutOf(const std::vector<Panel>& panels, const std::vector<std::pair<std::string, bool>>& lines)
{
    ChartLayout layout;
    std::size_t widestPanel = 1;
    for (const Panel& panel : panels)
        widestPanel = std::max(widestPanel, panel.marks.size());
    const double named = leftMargin + rightMargin + labelPitch * static_cast<double>(widestPanel);
    layout.width = std::clamp(named, narrowestChart, widestChart);
    const std::string key =
        "Each panel: one figure of one machine class. Nodes sorted by estimate, bars their 95 % "
        "intervals, worst at the left; grey: the class's band; dashed: the reference's; red: nodes off, always named.";
    layout.keyLines = wrappedToFit(visibleText(key), layout.width - 20, 10, false, 2);
    // A node's line wraps (its causes are the point of it), up to three lines.
    std::size_t summaryLines = 0;
    for (const auto& [text, off] : lines) {
        layout.summary.emplace_back(wrappedToFit(visibleText(text), layout.width - 20, 11, off, 3), off);
        summaryLines += layout.summary.back().first.size();
    }
    layout.headerHeight = 36 + lineHeight * static_cast<double>(summaryLines) +
                          13 * static_cast<double>(layout.keyLines.size()) + 12;
    const std::size_t full = static_cast<std::size_t>(
        std::count_if(panels.begin(), panels.end(), [](const Panel& panel) { return panel.anyOff; }));
    // Full panels side by side where each still names every node.
    layout.fullColumns =
        std::max<std::size_t>(1, static_cast<std::size_t>(layout.width / std::max(fullPanelWidth, named)));
    layout.fullRows = (full + layout.fullColumns - 1) / layout.fullColumns;
    layout.smallColumns = std::max<std::size_t>(1, static_cast<std::size_t>(layout.width / smallPanelWidth));
    layout.smallRows = (panels.size() - full + layout.smallColumns - 1) / layout.smallColumns;
    layout.height = layout.headerHeight + panelHeight * static_cast<double>(layout.fullRows) +
                    smallPanelHeight * static_cast<double>(layout.smallRows) + 10;
    return layout;
}

void drawHeader(Svg& svg, const ChartLayout& layout, const std::string& title)
{
    svg.label(10, 24, shortenedToFit(visibleText(title), layout.width - 20, 15, true),
              "font-size=\"15\" font-weight=\"bold\" fill=\"#111\"");
    double y = 42;
    for (const auto& [parts, off] : layout.summary)
        for (const std::string& part : parts) {
            svg.label(10, y, part,
                      std::string("class=\"fleet-summary\" font-size=\"11\" fill=\"") + (off ? offColour : "#222") +
                          "\"" + (off ? " font-weight=\"bold\"" : ""));
            y += lineHeight;
        }
    for (const std::string& line : layout.keyLines) {
        svg.label(10, y + 4, line, "font-size=\"10\" fill=\"#444\"");
        y += 13;
    }
}

void drawPanels(Svg& svg, const ChartLayout& layout, const std::vector<Panel>& panels,
                const FleetJudgement& judgement, const std::vector<std::string>& classTitles)
{
    const double fullWidth = layout.width / static_cast<double>(layout.fullColumns);
    const double smallWidth = layout.width / static_cast<double>(layout.smallColumns);
    const double smallTop = layout.headerHeight + panelHeight * static_cast<double>(layout.fullRows);
    std::size_t full = 0;
    std::size_t small = 0;
    for (const Panel& panel : panels) {
        const ClassReport& report = judgement.classes[static_cast<std::size_t>(panel.classIndex)];
        const std::string& classTitle = classTitles[static_cast<std::size_t>(panel.classIndex)];
        const PanelFrame frame =
            panel.anyOff
                ? PanelFrame{fullWidth * static_cast<double>(full % layout.fullColumns),
                             layout.headerHeight + panelHeight * static_cast<double>(full / layout.fullColumns),
                             fullWidth, plotHeight, true}
                : PanelFrame{smallWidth * static_cast<double>(small % layout.smallColumns),
                             smallTop + smallPanelHeight * static_cast<double>(small / layout.smallColumns),
                             smallWidth, smallPlotHeight, false};
        drawPanel(svg, panel, report, classTitle, frame);
        ++(panel.anyOff ? full : small);
    }
}

}  // namespace

std::string fleetChart(const FleetJudgement& judgement, const std::vector<FleetNode>& nodes, const std::string& title)
{
    const std::vector<Panel> panels = panelsOf(judgement, nodes);
    std::vector<FleetClass> keys;
    for (const ClassReport& report : judgement.classes)
        keys.push_back(report.key);
    std::vector<std::string> classTitles = classDistinctions(keys);
    for (std::size_t c = 0; c < classTitles.size() && keys.size() > 1; ++c)
        classTitles[c] = "class " + std::to_string(c + 1) + " (" + fleetText(classTitles[c]) + ")";
    const ChartLayout layout = layoutOf(panels, summaryLines(judgement, nodes, classTitles));
    Svg svg;
    svg.add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + coordinate(layout.width) + "\" height=\"" +
            coordinate(layout.height) + "\" viewBox=\"0 0 " + coordinate(layout.width) + " " +
            coordinate(layout.height) + "\" font-family=\"DejaVu Sans, sans-serif\" data-chart=\"fleet\">");
    svg.add("<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>");
    drawHeader(svg, layout, title);
    drawPanels(svg, layout, panels, judgement, classTitles);
    svg.add("</svg>");
    return svg.text;
}

// The SVG chart writer. SVG is text, and the few shapes a chart needs (lines, circles, rects,
// text) are simpler to write out here than to bring in a plotting library with its own
// dependencies; every coordinate is computed in this file from the figures alone.
#include "results/chart/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Okabe and Ito's palette, which readers with any common colour-vision deficiency can tell apart;
// its yellow is left out, it vanishes on white. Beyond eight inputs the marker shape and the line
// dashes change as well, so twenty inputs stay distinguishable.
const char* const palette[] = {"#0072B2", "#E69F00", "#009E73", "#CC79A7", "#56B4E9", "#D55E00", "#000000", "#999999"};
constexpr int paletteSize = 8;
const char* const dashes[] = {"", "6 3", "2 2", "8 3 2 3"};
constexpr int shapeCount = 4;

constexpr int chartWidth = 800;
constexpr int baseHeight = 500;
constexpr int titleHeight = 44;
constexpr int legendColumnWidth = 196;
constexpr int legendRowHeight = 16;
constexpr int legendColumns = chartWidth / legendColumnWidth;

const char* colourOf(int series)
{
    return palette[series % paletteSize];
}

int shapeOf(int series)
{
    return (series / paletteSize) % shapeCount;
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string exact(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control characters are not allowed in XML 1.0 text.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n')
                out += c;
        }
    }
    return out;
}

// 1, 10, 100, 1k ... 1G, and 2 and 5 times those: a reader sees the magnitude at a glance.
std::string tickLabel(double value)
{
    const char* const suffixes[] = {"", "k", "M", "G", "T"};
    int power = 0;
    while (value >= 1000.0 && power < 4) {
        value /= 1000.0;
        ++power;
    }
    char text[32];
    if (value < 1.0 && power == 0)
        std::snprintf(text, sizeof text, "%g", value);
    else
        std::snprintf(text, sizeof text, "%g%s", std::round(value * 10.0) / 10.0, suffixes[power]);
    return text;
}

struct LogScale {
    double low = 1.0;  // values at the two ends of the axis
    double high = 10.0;
    double from = 0.0;  // pixel positions of low and high
    double to = 1.0;

    double at(double value) const
    {
        const double clamped = std::clamp(value, low, high);
        return from + (to - from) * (std::log10(clamped) - std::log10(low)) / (std::log10(high) - std::log10(low));
    }
};

// Whole decades around the data, so ticks fall on round numbers.
LogScale decadesAround(double smallest, double largest)
{
    LogScale scale;
    if (!(smallest > 0.0) || !(largest > 0.0) || !std::isfinite(smallest) || !std::isfinite(largest))
        return scale;
    // A little room beyond the extreme values, so no mark sits on the frame.
    scale.low = std::pow(10.0, std::floor(std::log10(smallest / 1.15)));
    scale.high = std::pow(10.0, std::ceil(std::log10(largest * 1.15)));
    if (scale.high <= scale.low)
        scale.high = scale.low * 10.0;
    return scale;
}

// Decades, and 2 and 5 times them where a decade has room for three labels.
std::vector<double> ticksOf(const LogScale& scale)
{
    const double decades = std::log10(scale.high / scale.low);
    const bool roomy = std::abs(scale.to - scale.from) / decades >= 110.0;
    std::vector<double> ticks;
    for (double decade = scale.low; decade <= scale.high * 1.0001; decade *= 10.0) {
        ticks.push_back(decade);
        if (roomy && decade * 10.0 <= scale.high * 1.0001) {
            ticks.push_back(decade * 2.0);
            ticks.push_back(decade * 5.0);
        }
    }
    return ticks;
}

struct Svg {
    std::string text;

    void add(const std::string& element) { text += element + "\n"; }

    void line(double x1, double y1, double x2, double y2, const std::string& style)
    {
        add("<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) + "\" y2=\"" +
            number(y2) + "\" " + style + "/>");
    }

    void label(double x, double y, const std::string& words, const std::string& style)
    {
        add("<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" " + style + ">" + escaped(words) + "</text>");
    }
};

// A marker centred on (x, y) with the series' shape; the attributes name the figure it stands for.
// A hollow marker stands for a figure whose span was only a few clock ticks long.
void marker(Svg& svg, int series, double x, double y, const std::string& attributes, double radius = 3.5,
            bool hollow = false)
{
    const std::string paint = hollow ? std::string("fill=\"white\" stroke=\"") + colourOf(series) + "\" stroke-width=\"1.4\" "
                                     : std::string("fill=\"") + colourOf(series) + "\" stroke=\"white\" stroke-width=\"0.8\" ";
    const std::string centre = "data-cx=\"" + number(x) + "\" data-cy=\"" + number(y) + "\" ";
    const double r = radius;
    auto point = [](double px, double py) { return number(px) + "," + number(py) + " "; };
    switch (shapeOf(series)) {
    case 0:
        svg.add("<circle class=\"point\" cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"" + number(r) + "\" " +
                paint + centre + attributes + "/>");
        break;
    case 1:
        svg.add("<rect class=\"point\" x=\"" + number(x - r * 0.9) + "\" y=\"" + number(y - r * 0.9) + "\" width=\"" +
                number(r * 1.8) + "\" height=\"" + number(r * 1.8) + "\" " + paint + centre + attributes + "/>");
        break;
    case 2:
        svg.add("<polygon class=\"point\" points=\"" + point(x, y - r * 1.2) + point(x + r * 1.15, y + r * 0.85) +
                point(x - r * 1.15, y + r * 0.85) + "\" " + paint + centre + attributes + "/>");
        break;
    default:
        svg.add("<polygon class=\"point\" points=\"" + point(x, y - r * 1.25) + point(x + r * 1.25, y) +
                point(x, y + r * 1.25) + point(x - r * 1.25, y) + "\" " + paint + centre + attributes + "/>");
    }
}

const std::string tickText = "font-size=\"10\" fill=\"#333\"";
const std::string gridLine = "stroke=\"#e3e3e3\" stroke-width=\"1\"";
const std::string axisLine = "stroke=\"#555\" stroke-width=\"1\"";

// The regime all series share, or "" when they differ.
std::string sharedRegime(const std::vector<std::string>& regimes)
{
    if (regimes.empty())
        return "";
    for (const std::string& regime : regimes)
        if (regime != regimes.front())
            return "";
    return regimes.front();
}

// The distinct regimes with how many series have each: "L2 (12), L3 (8)". One label per
// regime stays readable where one label per series would pile up.
std::string regimeCounts(const std::vector<std::string>& regimes)
{
    std::vector<std::pair<std::string, int>> counts;
    for (const std::string& regime : regimes) {
        if (regime.empty())
            continue;
        auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == regime; });
        if (found == counts.end())
            counts.push_back({regime, 1});
        else
            ++found->second;
    }
    std::string text;
    for (const auto& [regime, count] : counts)
        text += (text.empty() ? "" : ", ") + regime + " (" + std::to_string(count) + ")";
    return text;
}

// Inputs up to this many get a label beside each series or bar; more share one label per regime.
constexpr int labelledSeriesLimit = 6;

struct Box {
    double left, top, right, bottom;
};

// A series' regime is labelled once, in the first of the four plots where it has a point.
int firstDrawnKind(const DiskSeries& series)
{
    for (int kind = 0; kind < chartPassKindCount; ++kind)
        for (const auto& rate : series.rates[kind])
            if (rate)
                return kind;
    return -1;
}

void drawDiskPanel(Svg& svg, const std::vector<DiskSeries>& inputs, const Box& panel)
{
    double smallest = INFINITY;
    double largest = 0.0;
    bool belowResolution = false;
    bool coarse = false;
    for (const DiskSeries& series : inputs)
        for (const auto& kind : series.rates)
            for (const auto& rate : kind) {
                if (!rate) {
                    belowResolution = true;
                    continue;
                }
                coarse = coarse || rate->coarse;
                smallest = std::min(smallest, rate->minimum);
                largest = std::max(largest, rate->maximum);
            }
    std::vector<std::string> regimes;
    for (const DiskSeries& series : inputs)
        regimes.push_back(series.regime);
    const std::string commonRegime = sharedRegime(regimes);

    svg.label(panel.left, panel.top + 2, "orvane: transfer rate of each pass", "font-size=\"13\" font-weight=\"bold\"");
    std::string note = !commonRegime.empty() ? "all inputs: " + commonRegime
                       : static_cast<int>(inputs.size()) > labelledSeriesLimit ? regimeCounts(regimes)
                                                                               : "";
    if (coarse || belowResolution)
        note += std::string(note.empty() ? "" : "; ") + (coarse ? "\u25CB < 3 clock ticks" : "") +
                (coarse && belowResolution ? ", " : "") + (belowResolution ? "\u25BD 0 s" : "") + ": use a larger file";
    if (!note.empty())
        svg.label(panel.left, panel.top + 16, note, "font-size=\"10\" font-style=\"italic\" fill=\"#444\" class=\"regime\"");

    constexpr double axisTitleWidth = 16;
    const double gridLeft = panel.left + axisTitleWidth;
    const double gridTop = panel.top + 24;
    const double gridBottom = panel.bottom - 16;
    const double cellWidth = (panel.right - gridLeft) / 2;
    const double cellHeight = (gridBottom - gridTop) / 2;
    svg.add("<text transform=\"translate(" + number(panel.left + 10) + "," + number((gridTop + gridBottom) / 2) +
            ") rotate(-90)\" text-anchor=\"middle\" font-size=\"11\">megabytes per second (log scale)</text>");
    svg.label((gridLeft + panel.right) / 2, panel.bottom - 2, "record size in bytes (log scale, K = 1024)",
              "font-size=\"11\" text-anchor=\"middle\"");

    const int seriesCount = static_cast<int>(inputs.size());
    const double spread = std::min(3.0, 24.0 / std::max(1, seriesCount));
    for (int kind = 0; kind < chartPassKindCount; ++kind) {
        const double cellLeft = gridLeft + (kind % 2) * cellWidth;
        const double cellTop = gridTop + (kind / 2) * cellHeight;
        const Box plot{cellLeft + 34, cellTop + 16, cellLeft + cellWidth - 8, cellTop + cellHeight - 18};
        LogScale rates = decadesAround(smallest, largest);
        rates.from = plot.bottom;
        rates.to = plot.top;
        LogScale sizes{512, 16384, plot.left + 8, plot.right - 8};

        svg.label((plot.left + plot.right) / 2, cellTop + 11, chartPassNames[kind],
                  "font-size=\"11\" font-weight=\"bold\" text-anchor=\"middle\"");
        for (double tick : ticksOf(rates)) {
            svg.line(plot.left, rates.at(tick), plot.right, rates.at(tick), gridLine);
            svg.label(plot.left - 3, rates.at(tick) + 3, tickLabel(tick), tickText + " text-anchor=\"end\"");
        }
        for (int size : chartRecordSizes) {
            svg.line(sizes.at(size), plot.bottom, sizes.at(size), plot.bottom + 3, axisLine);
            svg.label(sizes.at(size), plot.bottom + 13, size == 512 ? "512" : std::to_string(size / 1024) + "K",
                      tickText + " text-anchor=\"middle\"");
        }
        svg.add("<rect x=\"" + number(plot.left) + "\" y=\"" + number(plot.top) + "\" width=\"" +
                number(plot.right - plot.left) + "\" height=\"" + number(plot.bottom - plot.top) +
                "\" fill=\"none\" " + axisLine + "/>");

        struct SeriesLabel {
            double x, y;
            std::string text;
            int input;
        };
        std::vector<SeriesLabel> seriesLabels;
        for (int s = 0; s < seriesCount; ++s) {
            const DiskSeries& series = inputs[static_cast<std::size_t>(s)];
            const int input = series.input;
            const double offset = (s - (seriesCount - 1) / 2.0) * spread;
            std::string path;
            double lastX = 0;
            double lastY = 0;
            for (int step = 0; step < chartRecordSizeCount; ++step) {
                const auto& rate = series.rates[kind][step];
                const double x = sizes.at(chartRecordSizes[step]) + offset;
                if (!rate) {
                    path += " ";
                    svg.add("<polygon class=\"below-resolution\" points=\"" + number(x - 3.5) + "," +
                            number(plot.bottom - 7) + " " + number(x + 3.5) + "," + number(plot.bottom - 7) + " " +
                            number(x) + "," + number(plot.bottom - 1) + "\" fill=\"none\" stroke=\"" + colourOf(input) +
                            "\" data-series=\"" + std::to_string(input) + "\" data-record-size=\"" +
                            std::to_string(chartRecordSizes[step]) + "\"/>");
                    continue;
                }
                const double y = rates.at(rate->median);
                path += path.empty() || path.back() == ' ' ? 'M' : 'L';
                path += number(x) + "," + number(y);
                lastX = x;
                lastY = y;
            }
            svg.add("<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colourOf(input) + "\" stroke-width=\"1.6\"" +
                    (shapeOf(input) > 0 ? std::string(" stroke-dasharray=\"") + dashes[shapeOf(input)] + "\"" : "") + "/>");
            for (int step = 0; step < chartRecordSizeCount; ++step) {
                const auto& rate = series.rates[kind][step];
                if (!rate)
                    continue;
                const double x = sizes.at(chartRecordSizes[step]) + offset;
                if (rate->maximum > rate->minimum) {
                    const std::string whisker = std::string("stroke=\"") + colourOf(input) + "\" stroke-width=\"1\"";
                    svg.add("<g class=\"whisker\" data-series=\"" + std::to_string(input) + "\" data-minimum=\"" +
                            exact(rate->minimum) + "\" data-maximum=\"" + exact(rate->maximum) + "\">");
                    svg.line(x, rates.at(rate->minimum), x, rates.at(rate->maximum), whisker);
                    svg.line(x - 2, rates.at(rate->minimum), x + 2, rates.at(rate->minimum), whisker);
                    svg.line(x - 2, rates.at(rate->maximum), x + 2, rates.at(rate->maximum), whisker);
                    svg.add("</g>");
                }
                marker(svg, input, x, rates.at(rate->median),
                       "data-panel=\"orvane\" data-pass=\"" + std::to_string(kind) + "\" data-series=\"" +
                           std::to_string(input) + "\" data-record-size=\"" + std::to_string(chartRecordSizes[step]) +
                           "\" data-value=\"" + exact(rate->median) + "\"",
                       seriesCount > 8 ? 2.6 : 3.5, rate->coarse);
            }
            if (commonRegime.empty() && seriesCount <= labelledSeriesLimit && !series.regime.empty() && lastX > 0 &&
                kind == firstDrawnKind(series))
                seriesLabels.push_back({lastX - 7, lastY + 12, series.regime, input});
        }
        // Below and left of each series' last point, where rising lines leave room; labels that
        // would overlap are moved apart.
        std::sort(seriesLabels.begin(), seriesLabels.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
        for (std::size_t i = 1; i < seriesLabels.size(); ++i)
            seriesLabels[i].y = std::max(seriesLabels[i].y, seriesLabels[i - 1].y + 10);
        for (const SeriesLabel& label : seriesLabels)
            svg.label(label.x, label.y, label.text,
                      std::string("font-size=\"9\" text-anchor=\"end\" class=\"regime\" fill=\"") +
                          colourOf(label.input) + "\"");
    }
}

void drawSystemPanel(Svg& svg, const std::vector<SystemSeries>& inputs, const Box& panel)
{
    double smallest = INFINITY;
    double largest = 0.0;
    for (const SystemSeries& series : inputs)
        for (const auto& rate : series.rates)
            if (rate) {
                smallest = std::min(smallest, rate->minimum);
                largest = std::max(largest, rate->maximum);
            }
    svg.label(panel.left, panel.top + 2, "veskar: rate of each test", "font-size=\"13\" font-weight=\"bold\"");

    constexpr double rowLabelWidth = 104;
    const Box plot{panel.left + rowLabelWidth, panel.top + 24, panel.right - 10, panel.bottom - 30};
    LogScale rates = decadesAround(smallest, largest);
    rates.from = plot.left;
    rates.to = plot.right;
    for (double tick : ticksOf(rates)) {
        svg.line(rates.at(tick), plot.top, rates.at(tick), plot.bottom, gridLine);
        svg.label(rates.at(tick), plot.bottom + 13, tickLabel(tick), tickText + " text-anchor=\"middle\"");
    }
    svg.label((plot.left + plot.right) / 2, panel.bottom - 2, "operations per second (log scale)",
              "font-size=\"11\" text-anchor=\"middle\"");
    svg.line(plot.left, plot.top, plot.left, plot.bottom, axisLine);
    svg.line(plot.left, plot.bottom, plot.right, plot.bottom, axisLine);

    const int seriesCount = static_cast<int>(inputs.size());
    const double rowHeight = (plot.bottom - plot.top) / chartSystemRowCount;
    const double barHeight = std::min(14.0, rowHeight * 0.8 / std::max(1, seriesCount));
    for (int row = 0; row < chartSystemRowCount; ++row) {
        const double rowTop = plot.top + row * rowHeight;
        const double barsTop = rowTop + (rowHeight - barHeight * seriesCount) / 2;
        std::vector<std::string> regimes;
        for (const SystemSeries& series : inputs)
            regimes.push_back(series.regimes[row]);
        const std::string commonRegime = sharedRegime(regimes);
        const bool labelEachBar = commonRegime.empty() && seriesCount <= labelledSeriesLimit;
        const std::string rowRegime = labelEachBar ? "" : commonRegime.empty() ? regimeCounts(regimes) : commonRegime;
        const double labelY = rowTop + rowHeight / 2 + (rowRegime.empty() ? 4 : -1);
        svg.label(plot.left - 5, labelY, chartSystemRowNames[row], "font-size=\"10\" text-anchor=\"end\"");
        if (!rowRegime.empty())
            svg.label(plot.left - 5, labelY + 11, rowRegime,
                      "font-size=\"9\" font-style=\"italic\" fill=\"#555\" text-anchor=\"end\" class=\"regime\"");
        for (int s = 0; s < seriesCount; ++s) {
            const SystemSeries& series = inputs[static_cast<std::size_t>(s)];
            const int input = series.input;
            const auto& rate = series.rates[row];
            const double y = barsTop + s * barHeight;
            if (!rate) {
                svg.label(plot.left + 3, y + barHeight - 1, "below resolution",
                          "font-size=\"9\" fill=\"#555\" class=\"regime\"");
                continue;
            }
            const double end = rates.at(rate->median);
            svg.add("<rect class=\"bar\" x=\"" + number(plot.left) + "\" y=\"" + number(y + 0.5) + "\" width=\"" +
                    number(end - plot.left) + "\" height=\"" + number(std::max(1.0, barHeight - 1)) + "\" fill=\"" +
                    colourOf(input) + "\" data-panel=\"veskar\" data-row=\"" + std::to_string(row) + "\" data-series=\"" +
                    std::to_string(input) + "\" data-value=\"" + exact(rate->median) + "\"/>");
            if (rate->maximum > rate->minimum && barHeight >= 4) {
                const double middle = y + barHeight / 2;
                svg.add("<g class=\"whisker\" data-series=\"" + std::to_string(input) + "\" data-minimum=\"" +
                        exact(rate->minimum) + "\" data-maximum=\"" + exact(rate->maximum) + "\">");
                svg.line(rates.at(rate->minimum), middle, rates.at(rate->maximum), middle, "stroke=\"#222\" stroke-width=\"1\"");
                svg.line(rates.at(rate->minimum), middle - 2, rates.at(rate->minimum), middle + 2, "stroke=\"#222\"");
                svg.line(rates.at(rate->maximum), middle - 2, rates.at(rate->maximum), middle + 2, "stroke=\"#222\"");
                svg.add("</g>");
            }
            const std::string& regime = series.regimes[row];
            if (labelEachBar && !regime.empty())
                svg.label(std::max(end, rates.at(rate->maximum)) + 3, y + barHeight - 1, regime,
                          "font-size=\"9\" fill=\"#333\" class=\"regime\"");
        }
    }
}

int legendRowsFor(std::size_t entries)
{
    return static_cast<int>((entries + legendColumns - 1) / legendColumns);
}

void drawLegend(Svg& svg, const std::vector<std::string>& labels, double top)
{
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const int s = static_cast<int>(i);
        const double x = 16 + (s % legendColumns) * legendColumnWidth;
        const double y = top + (s / legendColumns) * legendRowHeight + 8;
        svg.add("<g class=\"legend-entry\" data-series=\"" + std::to_string(s) + "\">");
        svg.add("<line x1=\"" + number(x) + "\" y1=\"" + number(y) + "\" x2=\"" + number(x + 18) + "\" y2=\"" +
                number(y) + "\" stroke=\"" + colourOf(s) + "\" stroke-width=\"1.6\"" +
                (shapeOf(s) > 0 ? std::string(" stroke-dasharray=\"") + dashes[shapeOf(s)] + "\"" : "") + "/>");
        marker(svg, s, x + 9, y, "data-legend=\"1\"");
        // Long labels are shortened to their column; the full text stays in the tooltip.
        std::string shown = labels[i];
        if (shown.size() > 30)
            shown = shown.substr(0, 14) + "\u2026" + shown.substr(shown.size() - 15);
        svg.add("<text x=\"" + number(x + 23) + "\" y=\"" + number(y + 3.5) + "\" font-size=\"10\"><title>" +
                escaped(labels[i]) + "</title>" + escaped(shown) + "</text>");
        svg.add("</g>");
    }
}

}  // namespace

ChartSize chartSizeFor(const ChartData& data)
{
    const int rows = legendRowsFor(data.inputLabels.size());
    return {chartWidth, baseHeight + std::max(0, rows - 2) * legendRowHeight};
}

std::string svgChart(const ChartData& data)
{
    const ChartSize size = chartSizeFor(data);
    Svg svg;
    svg.add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    svg.add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(size.width) + "\" height=\"" +
            std::to_string(size.height) + "\" viewBox=\"0 0 " + std::to_string(size.width) + " " +
            std::to_string(size.height) + "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">");
    svg.add("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>");
    svg.label(size.width / 2.0, 26, data.title, "font-size=\"17\" font-weight=\"bold\" text-anchor=\"middle\"");

    // One legend entry per input: an input that holds both programs has one colour in both panels.
    const std::vector<std::string>& labels = data.inputLabels;
    const int rows = std::max(1, legendRowsFor(labels.size()));
    const double legendTop = size.height - rows * legendRowHeight - 10;
    const double panelBottom = legendTop - 10;

    const bool both = !data.disk.empty() && !data.system.empty();
    const double split = both ? 470 : size.width;
    if (!data.disk.empty())
        drawDiskPanel(svg, data.disk, {10, titleHeight + 6, split - 10, panelBottom});
    if (!data.system.empty())
        drawSystemPanel(svg, data.system, {both ? split : 10.0, titleHeight + 6, size.width - 6.0, panelBottom});
    svg.line(10, legendTop - 4, size.width - 10, legendTop - 4, "stroke=\"#ccc\"");
    drawLegend(svg, labels, legendTop);
    svg.add("</svg>");
    return svg.text;
}

// The page around the panels. SVG is text, and the few shapes a chart needs (lines, circles,
// rects, text) are simpler to write out than to bring in a plotting library with its own
// dependencies; every coordinate is computed from the figures alone.
#include "results/chart/svg_chart.h"

#include <algorithm>
#include <set>

#include "results/analysis/regime.h"
#include "results/analysis/tick_recovery.h"
#include "results/chart/marks.h"
#include "results/chart/panels.h"

namespace {

constexpr int chartWidth = 800;
constexpr int baseHeight = 500;
constexpr int titleHeight = 44;
constexpr double textArea = chartWidth - 20;
constexpr int legendRowHeight = 16;
constexpr double legendWidth = 784;
constexpr double legendSwatch = 28;  // the line and marker before a label
constexpr int keyLineHeight = 12;
constexpr double keyFontSize = 9.5;

// As many columns as the longest label allows, up to four, and at least two where there are two
// entries: one absurdly long name is shortened rather than given a row of its own.
int legendColumnsFor(const std::vector<std::string>& labels)
{
    double widest = 0;
    for (const std::string& label : labels)
        widest = std::max(widest, textWidth(visibleText(label), 10) + legendSwatch);
    for (int columns = 4; columns > 2; --columns)
        if (widest <= legendWidth / columns)
            return columns;
    return labels.size() > 1 ? 2 : 1;
}

int legendRowsFor(const std::vector<std::string>& labels)
{
    const int columns = legendColumnsFor(labels);
    return static_cast<int>((labels.size() + columns - 1) / columns);
}

bool isCacheRegime(const std::string& regime)
{
    return regime.size() >= 2 && regime[0] == 'L' && regime[1] >= '0' && regime[1] <= '9';
}

// What the regime words, intervals and hollow marks on this chart mean, for a reader who has not
// read the manual: only those the chart shows.
std::string keyText(const ChartData& data)
{
    std::set<std::string> regimes;
    bool coarse = false;
    bool intervals = false;
    const auto look = [&](const std::optional<RateEstimate>& rate) {
        coarse = coarse || (rate && rate->coarse);
        intervals = intervals || (rate && !rate->atLeast && rate->hasInterval());
    };
    for (const DiskSeries& series : data.disk) {
        regimes.insert(series.regime);
        for (const auto& rate : series.recordSizes)
            look(rate);
        for (const auto& kind : series.passes)
            for (const auto& rate : kind)
                look(rate);
    }
    for (const SystemSeries& series : data.system) {
        for (const std::string& regime : series.regimes)
            regimes.insert(regime);
        for (const auto& rate : series.rates)
            look(rate);
    }
    const int arrayMegabytes = static_cast<int>(veskarArrayBytes / 2 / 1048576);
    std::vector<std::string> items;
    if (intervals)
        items.push_back("error bars: 95 % intervals over the runs, their estimator in each mark's tooltip "
                        "(median, mean_ticks, or bound: limits only)");
    if (regimes.count(pageCacheRegime))
        items.push_back(std::string(pageCacheRegime) + ": the file fit in free memory, so orvane timed memory, not the drive");
    if (regimes.count(deviceRegime))
        items.push_back(std::string(deviceRegime) + ": the file exceeded free memory, so the passes reached the drive");
    if (regimes.count(synchronousWritesRegime))
        items.push_back(std::string(synchronousWritesRegime) +
                        ": the drive's writes are synchronous (mounted -o sync), so the write passes timed the drive "
                        "and the reads the page cache");
    if (regimes.count(coreRegime))
        items.push_back(std::string(coreRegime) + ": the processor alone");
    std::string caches;
    for (const std::string& regime : regimes)
        if (isCacheRegime(regime))
            caches += (caches.empty() ? "" : ", ") + regime;
    if (!caches.empty())
        items.push_back(caches + ": the cache level that held veskar's two " + std::to_string(arrayMegabytes) +
                        " MB arrays");
    if (regimes.count(memoryRegime))
        items.push_back(std::string(memoryRegime) + ": no cache held veskar's arrays");
    if (coarse || regimes.count(belowResolutionRegime)) {
        const std::string words = belowResolutionRegime;
        items.push_back((coarse ? "\u25CB hollow (" + words + ")" : words) + ": one run of a span under " +
                        std::to_string(static_cast<int>(resolutionTicks)) + " clock ticks (" +
                        std::to_string(static_cast<int>(secondsPerTick * 1000)) +
                        " ms each), too short to trust; repeat the run (benchlog run) or use a larger file");
    }
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : "  \u00B7  ") + item;
    return text;
}

std::vector<std::string> keyLinesOf(const ChartData& data)
{
    return wrappedToFit(visibleText(keyText(data)), textArea, keyFontSize, false, 3);
}

// One line in the title's size when it fits, else two smaller lines, the second shortened with an
// ellipsis if need be: the whole title is also the document's own title.
void drawTitle(Svg& svg, const std::string& title, double width)
{
    const std::string visible = visibleText(title);
    const std::string style = " font-weight=\"bold\" text-anchor=\"middle\" class=\"title\"";
    if (textWidth(visible, 17, true) <= textArea) {
        svg.label(width / 2, 26, visible, "font-size=\"17\"" + style);
        return;
    }
    const std::vector<std::string> lines = wrappedToFit(visible, textArea, 13.5, true, 2);
    for (std::size_t i = 0; i < lines.size(); ++i)
        svg.label(width / 2, 17 + 16.0 * static_cast<double>(i), lines[i], "font-size=\"13.5\"" + style);
}

void drawLegend(Svg& svg, const std::vector<std::string>& labels, double top)
{
    const int columns = legendColumnsFor(labels);
    const double columnWidth = legendWidth / columns;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const int s = static_cast<int>(i);
        const double x = 16 + (s % columns) * columnWidth;
        const double y = top + (s / columns) * legendRowHeight + 8;
        svg.add("<g class=\"legend-entry\" data-series=\"" + std::to_string(s) + "\">");
        svg.add("<line x1=\"" + coordinate(x) + "\" y1=\"" + coordinate(y) + "\" x2=\"" + coordinate(x + 18) +
                "\" y2=\"" + coordinate(y) + "\" stroke=\"" + colourOf(s) + "\" stroke-width=\"1.6\"" + dashesOf(s) + "/>");
        marker(svg, s, x + 9, y, "data-legend=\"1\"");
        // A label too long for its column is shortened in the middle; the full text is its tooltip.
        const std::string visible = visibleText(labels[i]);
        svg.add("<text x=\"" + coordinate(x + 23) + "\" y=\"" + coordinate(y + 3.5) + "\" font-size=\"10\"><title>" +
                xmlText(visible) + "</title>" + xmlText(shortenedToFit(visible, columnWidth - legendSwatch, 10)) +
                "</text>");
        svg.add("</g>");
    }
}

}  // namespace

ChartSize chartSizeFor(const ChartData& data)
{
    const int rows = legendRowsFor(data.inputLabels);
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
    svg.add("<title>" + xmlText(data.title) + "</title>");
    svg.add("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>");
    drawTitle(svg, data.title, size.width);

    // One legend entry per input: an input that holds both programs has one colour in both panels.
    const std::vector<std::string>& labels = data.inputLabels;
    const int rows = std::max(1, legendRowsFor(labels));
    const double legendTop = size.height - rows * legendRowHeight - 10;
    const std::vector<std::string> keyLines = keyLinesOf(data);
    const double keyTop = legendTop - 6 - static_cast<double>(keyLines.size()) * keyLineHeight;
    const double panelBottom = keyTop - 8;

    const bool both = !data.disk.empty() && !data.system.empty();
    const double split = both ? 470 : size.width;
    if (!data.disk.empty())
        drawDiskPanel(svg, data.disk, {10, titleHeight + 6, split - 10, panelBottom});
    if (!data.system.empty())
        drawSystemPanel(svg, data.system, {both ? split : 10.0, titleHeight + 6, size.width - 6.0, panelBottom});
    for (std::size_t i = 0; i < keyLines.size(); ++i)
        svg.label(10, keyTop + 9 + keyLineHeight * static_cast<double>(i), keyLines[i],
                  "font-size=\"9.5\" fill=\"#444\" class=\"key\"");
    svg.line(10, legendTop - 4, size.width - 10, legendTop - 4, "stroke=\"#ccc\"");
    drawLegend(svg, labels, legendTop);
    svg.add("</svg>");
    return svg.text;
}

// veskar's panel: one row per test, one horizontal bar per series on one logarithmic rate axis,
// with each row's regime beside its name (shared) or beside each bar (where they differ).
#include <algorithm>

#include "results/analysis/regime.h"
#include "results/chart/log_axis.h"
#include "results/chart/marks.h"
#include "results/chart/panels.h"

namespace {

void drawRateAxis(Svg& svg, const LogScale& rates, const Box& plot, double titleY)
{
    for (double tick : ticksOf(rates)) {
        svg.line(rates.at(tick), plot.top, rates.at(tick), plot.bottom, gridLine);
        svg.label(rates.at(tick), plot.bottom + 13, tickLabel(tick), tickText + " text-anchor=\"middle\"");
    }
    svg.label((plot.left + plot.right) / 2, titleY, "operations per second (log scale)",
              "font-size=\"11\" text-anchor=\"middle\"");
    svg.line(plot.left, plot.top, plot.left, plot.bottom, axisLine);
    svg.line(plot.left, plot.bottom, plot.right, plot.bottom, axisLine);
}

void drawBar(Svg& svg, const LogScale& rates, double left, double y, double height, int row, int input,
             const RateRange& rate)
{
    const double end = rates.at(rate.median);
    svg.add("<rect class=\"bar\" x=\"" + coordinate(left) + "\" y=\"" + coordinate(y + 0.5) + "\" width=\"" +
            coordinate(end - left) + "\" height=\"" + coordinate(std::max(1.0, height - 1)) + "\" fill=\"" +
            colourOf(input) + "\" data-panel=\"" + std::string(programName(Program::Veskar)) + "\" data-row=\"" +
            std::to_string(row) + "\" data-series=\"" + std::to_string(input) + "\" data-value=\"" +
            exactNumber(rate.median) + "\"/>");
    // A whisker needs a bar tall enough to be seen across.
    if (rate.maximum > rate.minimum && height >= 4) {
        const double middle = y + height / 2;
        const double low = rates.at(rate.minimum);
        const double high = rates.at(rate.maximum);
        svg.add("<g class=\"whisker\" data-series=\"" + std::to_string(input) + "\" data-minimum=\"" +
                exactNumber(rate.minimum) + "\" data-maximum=\"" + exactNumber(rate.maximum) + "\">");
        svg.line(low, middle, high, middle, "stroke=\"#222\" stroke-width=\"1\"");
        svg.line(low, middle - 2, low, middle + 2, "stroke=\"#222\"");
        svg.line(high, middle - 2, high, middle + 2, "stroke=\"#222\"");
        svg.add("</g>");
    }
}

}  // namespace

void drawSystemPanel(Svg& svg, const std::vector<SystemSeries>& inputs, const Box& panel)
{
    AxisRange range;
    for (const SystemSeries& series : inputs)
        for (const auto& rate : series.rates)
            if (rate) {
                range.include(rate->minimum);
                range.include(rate->maximum);
            }
    svg.label(panel.left, panel.top + 2, std::string(programName(Program::Veskar)) + ": rate of each test",
              "font-size=\"13\" font-weight=\"bold\"");

    constexpr double rowLabelWidth = 104;
    const Box plot{panel.left + rowLabelWidth, panel.top + 24, panel.right - 10, panel.bottom - 30};
    const LogScale rates = decadesAround(range, plot.left, plot.right);
    drawRateAxis(svg, rates, plot, panel.bottom - 2);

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
        svg.label(plot.left - 5, labelY, chartSystemRows()[static_cast<std::size_t>(row)].title,
                  "font-size=\"10\" text-anchor=\"end\"");
        if (!rowRegime.empty())
            svg.label(plot.left - 5, labelY + 11, rowRegime,
                      "font-size=\"9\" font-style=\"italic\" fill=\"#555\" text-anchor=\"end\" class=\"regime\"");
        for (int s = 0; s < seriesCount; ++s) {
            const SystemSeries& series = inputs[static_cast<std::size_t>(s)];
            const auto& rate = series.rates[row];
            const double y = barsTop + s * barHeight;
            if (!rate) {
                svg.label(plot.left + 3, y + barHeight - 1, belowResolutionRegime, "font-size=\"9\" fill=\"#555\" class=\"regime\"");
                continue;
            }
            drawBar(svg, rates, plot.left, y, barHeight, row, series.input, *rate);
            const std::string& regime = series.regimes[row];
            if (labelEachBar && !regime.empty())
                svg.label(std::max(rates.at(rate->median), rates.at(rate->maximum)) + 3, y + barHeight - 1, regime,
                          "font-size=\"9\" fill=\"#333\" class=\"regime\"");
        }
    }
}

// veskar's panel: one row per test, one horizontal bar per series on one logarithmic rate axis,
// each bar the row's estimate over the runs with its 95 % interval across it, and each row's
// regime beside its name (shared) or beside each bar (where they differ).
#include <algorithm>
#include <cmath>

#include "results/analysis/regime.h"
#include "results/chart/log_axis.h"
#include "results/chart/marks.h"
#include "results/chart/panels.h"

namespace {

// The plot box ends 30 above the panel's bottom, so tick labels sit 13 below the box and the title
// goes at titleY, outside it. The panel calls this before any bar is drawn, because SVG paints
// later elements over earlier ones and the grid has to lie under the bars.
void drawRateAxis(Svg& svg, const LogScale& rates, const Box& plot, double titleY)
{
    for (double tick : ticksOf(rates)) {
        svg.line(rates.at(tick), plot.top, rates.at(tick), plot.bottom, gridLine);
        svg.label(rates.at(tick), plot.bottom + 13, tickLabel(tick), tickText + " text-anchor=\"middle\"");
    }
    svg.label((plot.left + plot.right) / 2, titleY, "operations per second (log scale)",
              "font-size=\"11\" text-anchor=\"middle\"");
    // The two axis lines follow the grid so that they cover a grid line falling on the same edge.
    svg.line(plot.left, plot.top, plot.left, plot.bottom, axisLine);
    svg.line(plot.left, plot.bottom, plot.right, plot.bottom, axisLine);
}

// Why a veskar row has only limits: its calibration ends just after a clock tick.
const std::string boundReason =
    "the test starts on, or a fixed time after, the clock tick that ends the calibration, so its readings only "
    "bound it";

// A rate with atLeast set is worded from its low end alone; its estimate and upper limit are not
// read.
std::string tooltipOf(const std::string& row, const RateEstimate& rate)
{
    if (rate.atLeast)
        return row + ": at least " + readableRate(rate.low) + " op/s, every run under one clock tick (" +
               estimatorWords(rate, boundReason) + ")";
    std::string text = row + ": " + readableRate(rate.estimate) + " op/s";
    if (rate.hasInterval())
        text += ", 95 % interval " + readableRate(rate.low) + " to " + readableRate(rate.high);
    return text + " (" + estimatorWords(rate, boundReason) + ")";
}

// The bar to the estimate and its interval across it; a rate known only from below is a pale
// band from its least value to the axis' end.
void drawBar(Svg& svg, const LogScale& rates, const Box& plot, double y, double height, int row, int input,
             const RateEstimate& rate)
{
    const std::string tooltip = tooltipOf(chartSystemRows()[static_cast<std::size_t>(row)].title, rate);
    if (rate.atLeast) {
        // The 0.5 offset and the height less 1 leave a gap between neighbouring bars: a slot of 14
        // is filled from y + 0.5 to y + 13.5. The floor of 1 keeps a very thin slot visible.
        drawBand(svg, input, {rates.at(rate.low), y + 0.5, plot.right, y + std::max(1.0, height - 1) + 0.5}, rate, tooltip,
                 "data-band-panel=\"" + std::string(programName(Program::Veskar)) + "\" data-row=\"" +
                     std::to_string(row) + "\"");
        return;
    }
    const double end = rates.at(rate.estimate);
    // A bound's bar is pale, outlined, and ends at the middle of its limits: no figure is claimed.
    const bool bound = rate.estimator == Estimator::Bound;
    // The title is the group's child, so the bar and the interval drawn across it share one
    // tooltip.
    svg.add(std::string("<g class=\"") + (bound ? "bound" : "estimate") + "\"><title>" + xmlText(tooltip) + "</title>");
    // The bound's extra text closes the fill value and leaves its stroke value open; the quote
    // before data-panel then closes whichever value came last. Changing either piece alone breaks
    // the markup.
    svg.add("<rect class=\"bar\" x=\"" + coordinate(plot.left) + "\" y=\"" + coordinate(y + 0.5) + "\" width=\"" +
            coordinate(end - plot.left) + "\" height=\"" + coordinate(std::max(1.0, height - 1)) + "\" fill=\"" +
            colourOf(input) + (bound ? std::string("\" fill-opacity=\"0.3\" stroke=\"") + colourOf(input) : std::string()) +
            "\" data-panel=\"" + std::string(programName(Program::Veskar)) + "\" data-row=\"" +
            std::to_string(row) + "\" data-series=\"" + std::to_string(input) + "\" " + estimateAttributes(rate) + "/>");
    // An interval needs a bar tall enough to be seen across.
    if (rate.hasInterval() && rate.high > rate.low && height >= 4)
        drawInterval(svg, rate, false, y + height / 2, rates.at(rate.low), rates.at(rate.high), std::isinf(rate.high),
                     "#222");
    svg.add("</g>");
}

}  // namespace

// Works in two passes: the first gathers the axis range and the subtitle's flags over every
// series, the second draws the rows on that one scale. Each series is indexed by row in both rates
// and regimes, up to chartSystemRowCount.
void drawSystemPanel(Svg& svg, const std::vector<SystemSeries>& inputs, const Box& panel)
{
    AxisRange range;
    bool singleRun = false;
    bool anyBound = false;
    for (const SystemSeries& series : inputs)
        for (const auto& rate : series.rates)
            if (rate) {
                range.include(rate->low);
                // Such a rate has only its low end to place on the axis, and it must not set the
                // flags for a single run or a bound either.
                if (rate->atLeast)
                    continue;
                range.include(rate->estimate);
                if (rate->hasInterval())
                    range.include(rate->high);
                // One rate without an interval is enough to change the subtitle of the whole
                // panel.
                singleRun = singleRun || !rate->hasInterval();
                anyBound = anyBound || rate->estimator == Estimator::Bound;
            }
    svg.label(panel.left, panel.top + 2, std::string(programName(Program::Veskar)) + ": rate of each test",
              "font-size=\"13\" font-weight=\"bold\"");
    svg.label(panel.left, panel.top + 16,
              std::string(singleRun ? "estimates; one run: no interval" : "estimates with 95 % intervals over the runs") +
                  (anyBound ? "; pale: limits only" : ""),
              "font-size=\"10\" font-style=\"italic\" fill=\"#444\"");

    constexpr double rowLabelWidth = 104;
    const Box plot{panel.left + rowLabelWidth, panel.top + 24, panel.right - 10, panel.bottom - 30};
    // The scale runs between the plot's left and right edges, so its results are used directly as
    // x coordinates.
    const LogScale rates = decadesAround(range, plot.left, plot.right);
    drawRateAxis(svg, rates, plot, panel.bottom - 2);

    const int seriesCount = static_cast<int>(inputs.size());
    const double rowHeight = (plot.bottom - plot.top) / chartSystemRowCount;
    // Bars share at most 80 % of a row and are never thicker than 14. In a row 40 high, four
    // series get 32 / 4 = 8 each, while a single series is capped at 14. The inner max avoids
    // dividing by zero when there are no series.
    const double barHeight = std::min(14.0, rowHeight * 0.8 / std::max(1, seriesCount));
    for (int row = 0; row < chartSystemRowCount; ++row) {
        const double rowTop = plot.top + row * rowHeight;
        // Centres the group of bars: four bars of 8 in a row of 40 leave 4 above and 4 below.
        const double barsTop = rowTop + (rowHeight - barHeight * seriesCount) / 2;
        std::vector<std::string> regimes;
        for (const SystemSeries& series : inputs)
            regimes.push_back(series.regimes[row]);
        const std::string commonRegime = sharedRegime(regimes);
        const bool labelEachBar = commonRegime.empty() && seriesCount <= labelledSeriesLimit;
        // A shared regime goes under the row's name. Where there is none, few series are labelled
        // bar by bar and the row's own text stays empty; above labelledSeriesLimit the row shows
        // regimeCounts instead.
        const std::string rowRegime = labelEachBar ? "" : commonRegime.empty() ? regimeCounts(regimes) : commonRegime;
        // A name alone has its baseline 4 below the row's middle; with a regime under it, the two
        // baselines fall at 1 above and 10 below.
        const double labelY = rowTop + rowHeight / 2 + (rowRegime.empty() ? 4 : -1);
        svg.label(plot.left - 5, labelY, chartSystemRows()[static_cast<std::size_t>(row)].title,
                  "font-size=\"10\" text-anchor=\"end\"");
        if (!rowRegime.empty())
            svg.label(plot.left - 5, labelY + 11, rowRegime,
                      "font-size=\"9\" font-style=\"italic\" fill=\"#555\" text-anchor=\"end\" class=\"regime\"");
        for (int s = 0; s < seriesCount; ++s) {
            // s only chooses the slot within the row; the colour and data-series come from
            // series.input, which need not equal s.
            const SystemSeries& series = inputs[static_cast<std::size_t>(s)];
            const auto& rate = series.rates[row];
            const double y = barsTop + s * barHeight;
            if (!rate) {
                // n/a in every run, or no span the report fixes: nothing to draw a rate from.
                svg.label(plot.left + 3, y + barHeight - 1, "no figure", "font-size=\"9\" fill=\"#555\" class=\"regime\"");
                // The slot stays reserved, since y depends on s, so a series keeps its place in
                // every row.
                continue;
            }
            drawBar(svg, rates, plot, y, barHeight, row, series.input, *rate);
            const std::string& regime = series.regimes[row];
            // The right end of what was drawn, so the regime label clears the interval as well as
            // the bar. The 0.0 simply loses to the estimate's position when there is no interval.
            const double barEnd = rate->atLeast ? plot.right
                                                : std::max(rates.at(rate->estimate),
                                                           rate->hasInterval() ? rates.at(rate->high) : 0.0);
            if (labelEachBar && !regime.empty())
                svg.label(std::min(barEnd + 3, plot.right - 30), y + barHeight - 1, regime,
                          "font-size=\"9\" fill=\"#333\" class=\"regime\"");
        }
    }
}

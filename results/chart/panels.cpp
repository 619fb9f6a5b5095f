// The panels place every mark from its figure alone; the few label positions that depend on
// each other (regime labels that would overlap) are moved apart here.
#include "results/chart/panels.h"

#include <algorithm>
#include <cmath>

#include "results/chart/log_axis.h"
#include "results/chart/marks.h"

namespace {

// A series' regime is labelled once, in the first of the four plots where it has a point.
int firstDrawnKind(const DiskSeries& series)
{
    // Kinds are tried in the order the plots are drawn, and one size with a rate is enough, so a
    // series whose sequential writes are all empty is labelled in the next plot that has a point.
    for (int kind = 0; kind < chartPassKindCount; ++kind)
        for (const auto& rate : series.rates[kind])
            if (rate)
                return kind;
    // No plot has the number -1, so the caller's comparison with the current kind fails and a
    // series without rates gets no label.
    return -1;
}

}  // namespace

// Works in two passes: the first over all rates finds the common axis range and what the note must
// say, the second draws the four plots. Within a plot the later elements cover the earlier ones,
// so grid, frame, lines, whiskers, markers and regime labels are added in that order.
void drawDiskPanel(Svg& svg, const std::vector<DiskSeries>& inputs, const Box& panel)
{
    // One range serves all four plots, which are equally high, so a given height means the same
    // rate in each of them.
    AxisRange range;
    bool belowResolution = false;
    bool coarse = false;
    for (const DiskSeries& series : inputs)
        for (const auto& kind : series.rates)
            for (const auto& rate : kind) {
                // An empty rate has no value to put on the axis; it only switches on the "0 s"
                // part of the note.
                if (!rate) {
                    belowResolution = true;
                    continue;
                }
                coarse = coarse || rate->coarse;
                // The extremes are included, not just the median, so that the axis is chosen with
                // the whisker ends in view.
                range.include(rate->minimum);
                range.include(rate->maximum);
            }
    std::vector<std::string> regimes;
    for (const DiskSeries& series : inputs)
        regimes.push_back(series.regime);
    // Empty when the regimes differ, and also when no series has one; the note and the labels
    // beside the lines both depend on it.
    const std::string commonRegime = sharedRegime(regimes);

    svg.label(panel.left, panel.top + 2, "orvane: transfer rate of each pass", "font-size=\"13\" font-weight=\"bold\"");
    // With differing regimes, up to six series leave this empty because each line gets its own
    // label; from seven on the counts stand here instead.
    std::string note = !commonRegime.empty() ? "all inputs: " + commonRegime
                       : static_cast<int>(inputs.size()) > labelledSeriesLimit ? regimeCounts(regimes)
                                                                               : "";
    // The separators depend on which parts are present. With a shared regime "page cache" and both
    // flags set the note reads "all inputs: page cache; ○ < 3 clock ticks, ▽ 0 s: use a larger
    // file"; with no regime text it starts at the first symbol.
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
    // The translation comes before the rotation, so the text turns about its own anchor point and
    // stays centred beside the grid.
    svg.add("<text transform=\"translate(" + coordinate(panel.left + 10) + "," + coordinate((gridTop + gridBottom) / 2) +
            ") rotate(-90)\" text-anchor=\"middle\" font-size=\"11\">megabytes per second (log scale)</text>");
    svg.label((gridLeft + panel.right) / 2, panel.bottom - 2, "record size in bytes (log scale, K = 1024)",
              "font-size=\"11\" text-anchor=\"middle\"");

    const int seriesCount = static_cast<int>(inputs.size());
    // Neighbouring series are set apart sideways so that their markers and whiskers don't hide
    // each other. Up to 8 series stand 3 px apart; 12 series stand 24 / 12 = 2 px apart. The inner
    // max avoids dividing by zero when there are no inputs.
    const double spread = std::min(3.0, 24.0 / std::max(1, seriesCount));
    for (int kind = 0; kind < chartPassKindCount; ++kind) {
        // The kinds fill the grid row by row: 0 and 1 on top, 2 and 3 below. Kind 2 has remainder
        // 0 and quotient 1, so it is at the lower left.
        const double cellLeft = gridLeft + (kind % 2) * cellWidth;
        const double cellTop = gridTop + (kind / 2) * cellHeight;
        const Box plot{cellLeft + 34, cellTop + 16, cellLeft + cellWidth - 8, cellTop + cellHeight - 18};
        // The bottom is passed first because SVG's y grows downwards, while higher rates belong
        // nearer the top.
        const LogScale rates = decadesAround(range, plot.bottom, plot.top);
        const double sizeFrom = std::log10(chartRecordSizes().front());
        const double sizeTo = std::log10(chartRecordSizes().back());
        const auto sizeAt = [&](int size) {
            // Positions go by logarithm, so each doubling takes the same width: from 512 to 16384
            // is five doublings, and 1024 lies one fifth of the way. The 8 px inset at both ends
            // keeps the outer sizes off the frame.
            return plot.left + 8 + (plot.right - plot.left - 16) * (std::log10(size) - sizeFrom) / (sizeTo - sizeFrom);
        };

        svg.label((plot.left + plot.right) / 2, cellTop + 11, chartPassRows()[static_cast<std::size_t>(kind)].title,
                  "font-size=\"11\" font-weight=\"bold\" text-anchor=\"middle\"");
        for (double tick : ticksOf(rates)) {
            svg.line(plot.left, rates.at(tick), plot.right, rates.at(tick), gridLine);
            svg.label(plot.left - 3, rates.at(tick) + 3, tickLabel(tick), tickText + " text-anchor=\"end\"");
        }
        for (int size : chartRecordSizes()) {
            svg.line(sizeAt(size), plot.bottom, sizeAt(size), plot.bottom + 3, axisLine);
            // 512 is written out because the integer division by 1024 would make it "0K".
            svg.label(sizeAt(size), plot.bottom + 13, size == 512 ? "512" : std::to_string(size / 1024) + "K",
                      tickText + " text-anchor=\"middle\"");
        }
        svg.add("<rect x=\"" + coordinate(plot.left) + "\" y=\"" + coordinate(plot.top) + "\" width=\"" +
                coordinate(plot.right - plot.left) + "\" height=\"" + coordinate(plot.bottom - plot.top) +
                "\" fill=\"none\" " + axisLine + "/>");

        // Labels are gathered while the series are drawn and written afterwards, since their final
        // heights depend on one another.
        struct SeriesLabel {
            double x, y;
            std::string text;
            int input;
        };
        std::vector<SeriesLabel> seriesLabels;
        for (int s = 0; s < seriesCount; ++s) {
            const DiskSeries& series = inputs[static_cast<std::size_t>(s)];
            // Two indices are in use: s is the place within this panel and sets the sideways
            // offset, while input is the legend entry and sets colour, dashes and shape.
            const int input = series.input;
            // Centres the group on its record size: three series get -3, 0 and +3 px, four get
            // -4.5, -1.5, 1.5 and 4.5.
            const double offset = (s - (seriesCount - 1) / 2.0) * spread;
            std::string path;
            double lastX = 0;
            double lastY = 0;
            for (int step = 0; step < chartRecordSizeCount; ++step) {
                const auto& rate = series.rates[kind][step];
                const double x = sizeAt(chartRecordSizes()[static_cast<std::size_t>(step)]) + offset;
                if (!rate) {
                    // The space marks a gap: the next point sees it and begins with M instead of
                    // L, so the line is broken there and doesn't suggest a rate that is missing.
                    path += " ";
                    // With no rate there is no height to draw at, so the open triangle sits just
                    // above the plot's lower edge, pointing down like the symbol in the note.
                    svg.add("<polygon class=\"below-resolution\" points=\"" + coordinate(x - 3.5) + "," +
                            coordinate(plot.bottom - 7) + " " + coordinate(x + 3.5) + "," + coordinate(plot.bottom - 7) + " " +
                            coordinate(x) + "," + coordinate(plot.bottom - 1) + "\" fill=\"none\" stroke=\"" + colourOf(input) +
                            "\" data-series=\"" + std::to_string(input) + "\" data-record-size=\"" +
                            std::to_string(chartRecordSizes()[static_cast<std::size_t>(step)]) + "\"/>");
                    continue;
                }
                const double y = rates.at(rate->median);
                path += path.empty() || path.back() == ' ' ? 'M' : 'L';
                path += coordinate(x) + "," + coordinate(y);
                // Ends up holding the rightmost point drawn, where the regime label is attached; 0
                // means that this plot has no point of the series.
                lastX = x;
                lastY = y;
            }
            svg.add("<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colourOf(input) + "\" stroke-width=\"1.6\"" +
                    dashesOf(input) + "/>");
            // A second loop over the sizes, so that whiskers and markers lie on top of the
            // finished line.
            for (int step = 0; step < chartRecordSizeCount; ++step) {
                const auto& rate = series.rates[kind][step];
                if (!rate)
                    continue;
                const double x = sizeAt(chartRecordSizes()[static_cast<std::size_t>(step)]) + offset;
                // Equal extremes, as a single run has, would give a whisker of no length, so none
                // is drawn.
                if (rate->maximum > rate->minimum) {
                    const std::string whisker = std::string("stroke=\"") + colourOf(input) + "\" stroke-width=\"1\"";
                    svg.add("<g class=\"whisker\" data-series=\"" + std::to_string(input) + "\" data-minimum=\"" +
                            exactNumber(rate->minimum) + "\" data-maximum=\"" + exactNumber(rate->maximum) + "\">");
                    svg.line(x, rates.at(rate->minimum), x, rates.at(rate->maximum), whisker);
                    svg.line(x - 2, rates.at(rate->minimum), x + 2, rates.at(rate->minimum), whisker);
                    svg.line(x - 2, rates.at(rate->maximum), x + 2, rates.at(rate->maximum), whisker);
                    svg.add("</g>");
                }
                marker(svg, input, x, rates.at(rate->median),
                       "data-panel=\"orvane\" data-pass=\"" + std::to_string(kind) + "\" data-series=\"" +
                           std::to_string(input) + "\" data-record-size=\"" + std::to_string(chartRecordSizes()[static_cast<std::size_t>(step)]) +
                           "\" data-value=\"" + exactNumber(rate->median) + "\"",
                       seriesCount > 8 ? 2.6 : 3.5, rate->coarse);
            }
            // A label beside the line needs differing regimes, few enough series, a regime to name
            // and a point to hang it on.
            if (commonRegime.empty() && seriesCount <= labelledSeriesLimit && !series.regime.empty() && lastX > 0 &&
                kind == firstDrawnKind(series))
                seriesLabels.push_back({lastX - 7, lastY + 12, series.regime, input});
        }
        // Below and left of each series' last point, where rising lines leave room; labels that
        // would overlap are moved apart.
        std::sort(seriesLabels.begin(), seriesLabels.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
        // Relies on the sort by height: each label is pushed at least 10 px below the one before,
        // already moved. Heights 100, 104 and 106 become 100, 110 and 120. Labels only ever move
        // down.
        for (std::size_t i = 1; i < seriesLabels.size(); ++i)
            seriesLabels[i].y = std::max(seriesLabels[i].y, seriesLabels[i - 1].y + 10);
        for (const SeriesLabel& label : seriesLabels)
            svg.label(label.x, label.y, label.text,
                      std::string("font-size=\"9\" text-anchor=\"end\" class=\"regime\" fill=\"") +
                          colourOf(label.input) + "\"");
    }
}

// All rows share one horizontal scale, and each series keeps the same place within every row, so
// bars can be compared along a row and between rows.
void drawSystemPanel(Svg& svg, const std::vector<SystemSeries>& inputs, const Box& panel)
{
    AxisRange range;
    for (const SystemSeries& series : inputs)
        for (const auto& rate : series.rates)
            if (rate) {
                range.include(rate->minimum);
                range.include(rate->maximum);
            }
    svg.label(panel.left, panel.top + 2, "veskar: rate of each test", "font-size=\"13\" font-weight=\"bold\"");

    constexpr double rowLabelWidth = 104;
    const Box plot{panel.left + rowLabelWidth, panel.top + 24, panel.right - 10, panel.bottom - 30};
    const LogScale rates = decadesAround(range, plot.left, plot.right);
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
    // The bars of a row together take at most 80 % of its height, and none is thicker than 14 px.
    // In a row of 50 px, two series get 14 px each and ten get 4 px.
    const double barHeight = std::min(14.0, rowHeight * 0.8 / std::max(1, seriesCount));
    for (int row = 0; row < chartSystemRowCount; ++row) {
        const double rowTop = plot.top + row * rowHeight;
        // Centres the block of bars: two of 14 px in a row of 50 px start 11 px below its top.
        const double barsTop = rowTop + (rowHeight - barHeight * seriesCount) / 2;
        // Regimes are gathered anew for each row, because here a series has one per row and not
        // one overall.
        std::vector<std::string> regimes;
        for (const SystemSeries& series : inputs)
            regimes.push_back(series.regimes[row]);
        const std::string commonRegime = sharedRegime(regimes);
        const bool labelEachBar = commonRegime.empty() && seriesCount <= labelledSeriesLimit;
        // Left empty when the bars carry their own labels; otherwise it is the shared regime or,
        // for more than six differing series, the counts.
        const std::string rowRegime = labelEachBar ? "" : commonRegime.empty() ? regimeCounts(regimes) : commonRegime;
        const double labelY = rowTop + rowHeight / 2 + (rowRegime.empty() ? 4 : -1);
        svg.label(plot.left - 5, labelY, chartSystemRows()[static_cast<std::size_t>(row)].title, "font-size=\"10\" text-anchor=\"end\"");
        if (!rowRegime.empty())
            svg.label(plot.left - 5, labelY + 11, rowRegime,
                      "font-size=\"9\" font-style=\"italic\" fill=\"#555\" text-anchor=\"end\" class=\"regime\"");
        for (int s = 0; s < seriesCount; ++s) {
            const SystemSeries& series = inputs[static_cast<std::size_t>(s)];
            const int input = series.input;
            const auto& rate = series.rates[row];
            const double y = barsTop + s * barHeight;
            // The text takes the bar's slot, so the series after it keep their places; the regime
            // label is skipped as well.
            if (!rate) {
                svg.label(plot.left + 3, y + barHeight - 1, "below resolution",
                          "font-size=\"9\" fill=\"#555\" class=\"regime\"");
                continue;
            }
            const double end = rates.at(rate->median);
            // Half a pixel above and below separates neighbouring bars, and the height never falls
            // under 1 px, so crowded bars stay visible. The bar starts at the axis's lower end,
            // which on a log scale isn't zero: its end tells the rate, not its length.
            svg.add("<rect class=\"bar\" x=\"" + coordinate(plot.left) + "\" y=\"" + coordinate(y + 0.5) + "\" width=\"" +
                    coordinate(end - plot.left) + "\" height=\"" + coordinate(std::max(1.0, barHeight - 1)) + "\" fill=\"" +
                    colourOf(input) + "\" data-panel=\"veskar\" data-row=\"" + std::to_string(row) + "\" data-series=\"" +
                    std::to_string(input) + "\" data-value=\"" + exactNumber(rate->median) + "\"/>");
            // The caps are 4 px high, so on a thinner bar they would reach into its neighbours;
            // the whisker is then left out.
            if (rate->maximum > rate->minimum && barHeight >= 4) {
                const double middle = y + barHeight / 2;
                svg.add("<g class=\"whisker\" data-series=\"" + std::to_string(input) + "\" data-minimum=\"" +
                        exactNumber(rate->minimum) + "\" data-maximum=\"" + exactNumber(rate->maximum) + "\">");
                svg.line(rates.at(rate->minimum), middle, rates.at(rate->maximum), middle, "stroke=\"#222\" stroke-width=\"1\"");
                svg.line(rates.at(rate->minimum), middle - 2, rates.at(rate->minimum), middle + 2, "stroke=\"#222\"");
                svg.line(rates.at(rate->maximum), middle - 2, rates.at(rate->maximum), middle + 2, "stroke=\"#222\"");
                svg.add("</g>");
            }
            const std::string& regime = series.regimes[row];
            // Placed past the bar's end or the highest rate, whichever is further right, so that
            // the text doesn't run over the whisker.
            if (labelEachBar && !regime.empty())
                svg.label(std::max(end, rates.at(rate->maximum)) + 3, y + barHeight - 1, regime,
                          "font-size=\"9\" fill=\"#333\" class=\"regime\"");
        }
    }
}


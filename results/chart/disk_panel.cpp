// orvane's panel, in plain megabytes per second moved against record size, both axes
// logarithmic and every plot on one rate scale. On top, each record size's four passes together:
// the report fixes their span in whole clock ticks, so these are estimates with 95 % intervals.
// Below, a small plot for each pass kind that some series ran long enough for the report's
// hundredths of a second to tell (limits only: a bound); the pass kinds none did are listed in a
// strip, "below what the report prints", rather than drawn as points at the axis' floor, where
// the slowest rates belong.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "results/analysis/regime.h"
#include "results/chart/log_axis.h"
#include "results/chart/marks.h"
#include "results/chart/panels.h"

namespace {

// Series are drawn side by side at each record size, at most this far from its tick either way,
// so equal rates do not hide one another.
constexpr double largestOffset = 12;
constexpr double stripFontSize = 9.5;
constexpr double stripLineHeight = 11.5;

// One plot: its frame and its rate axis.
struct RatePlot {
    Box frame;
    LogScale rates;

    // The smallest and largest record sizes sit inside the frame by the largest offset and a
    // marker's radius, so no series is drawn across the frame.
    double x(int recordSize) const
    {
        constexpr double inset = largestOffset + 4;
        const double from = std::log10(chartRecordSizes().front());
        const double to = std::log10(chartRecordSizes().back());
        return frame.left + inset + (frame.right - frame.left - 2 * inset) * (std::log10(recordSize) - from) / (to - from);
    }
};

// Where a series' regime is labelled, below and left of its last point.
struct SeriesLabel {
    double x, y;
    std::string text;
    int input;
};

// How series sit beside each other at a record size, and how large their markers are.
struct SeriesLayout {
    int count = 0;
    double spread = 0;
    double radius = 3.5;

    double offset(int s) const { return (s - (count - 1) / 2.0) * spread; }
};

using Cells = std::optional<RateEstimate>[chartRecordSizeCount];

int recordSizeAt(int step)
{
    return chartRecordSizes()[static_cast<std::size_t>(step)];
}

std::string recordSizeText(int size)
{
    return size < 1024 ? std::to_string(size) : std::to_string(size / 1024) + "K";
}

// A pass kind gets a plot of its own where some series has a figure of it the report prints
// finely enough; one the report prints too coarsely in every series goes to the strip.
bool drawnPass(const std::vector<DiskSeries>& inputs, int kind)
{
    for (const DiskSeries& series : inputs)
        for (const auto& rate : series.passes[kind])
            if (rate && !rate->atLeast)
                return true;
    return false;
}

bool measuredPass(const std::vector<DiskSeries>& inputs, int kind)
{
    for (const DiskSeries& series : inputs)
        for (const auto& rate : series.passes[kind])
            if (rate)
                return true;
    return false;
}

void drawFrame(Svg& svg, const RatePlot& plot, const std::string& title, double titleY)
{
    const Box& frame = plot.frame;
    svg.label((frame.left + frame.right) / 2, titleY, title, "font-size=\"11\" font-weight=\"bold\" text-anchor=\"middle\"");
    for (double tick : ticksOf(plot.rates)) {
        svg.line(frame.left, plot.rates.at(tick), frame.right, plot.rates.at(tick), gridLine);
        svg.label(frame.left - 3, plot.rates.at(tick) + 3, tickLabel(tick), tickText + " text-anchor=\"end\"");
    }
    for (int size : chartRecordSizes()) {
        svg.line(plot.x(size), frame.bottom, plot.x(size), frame.bottom + 3, axisLine);
        svg.label(plot.x(size), frame.bottom + 13, recordSizeText(size), tickText + " text-anchor=\"middle\"");
    }
    svg.add("<rect x=\"" + coordinate(frame.left) + "\" y=\"" + coordinate(frame.top) + "\" width=\"" +
            coordinate(frame.right - frame.left) + "\" height=\"" + coordinate(frame.bottom - frame.top) +
            "\" fill=\"none\" " + axisLine + "/>");
}

std::string tooltipOf(const std::string& what, int recordSize, const RateEstimate& rate)
{
    const std::string where = what + " at " + std::to_string(recordSize) + " bytes: ";
    if (rate.atLeast)
        return where + "at least " + readableRate(rate.low) + " MB/s, below what the report prints (" +
               estimatorWords(rate, "the report prints this span in hundredths of a second") + ")";
    std::string text = where + readableRate(rate.estimate) + " MB/s";
    if (rate.hasInterval())
        text += std::string(rate.estimator == Estimator::Bound ? ", within " : ", 95 % interval ") +
                readableRate(rate.low) + " to " + readableRate(rate.high);
    return text + " (" + estimatorWords(rate, "the report prints this span in hundredths of a second") + ")";
}

// One series in one plot: its line through the estimates (broken where only a least rate is
// known), each estimate's interval and marker, and the bands of least rates. Returns where its
// last point is, or x 0 when it has none.
std::pair<double, double> drawSeries(Svg& svg, const RatePlot& plot, const DiskSeries& series, const Cells& cells,
                                     const std::string& what, const std::string& passAttribute,
                                     const SeriesLayout& layout, int s)
{
    const std::string program(programName(Program::Orvane));
    const int input = series.input;
    const double offset = layout.offset(s);
    std::string path;
    std::pair<double, double> last{0, 0};
    for (int step = 0; step < chartRecordSizeCount; ++step) {
        const auto& rate = cells[step];
        if (!rate || rate->atLeast) {
            path += " ";
            continue;
        }
        const double x = plot.x(recordSizeAt(step)) + offset;
        const double y = plot.rates.at(rate->estimate);
        path += path.empty() || path.back() == ' ' ? 'M' : 'L';
        path += coordinate(x) + "," + coordinate(y);
        last = {x, y};
    }
    svg.add("<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colourOf(input) + "\" stroke-width=\"1.6\"" +
            dashesOf(input) + "/>");
    const double halfBand = std::max(1.5, std::min(4.0, layout.spread / 2));
    for (int step = 0; step < chartRecordSizeCount; ++step) {
        const auto& rate = cells[step];
        if (!rate)
            continue;
        const int size = recordSizeAt(step);
        const double x = plot.x(size) + offset;
        const std::string tooltip = tooltipOf(what, size, *rate);
        // A band is no mark of a figure: its panel has an attribute of its own.
        const std::string figure = passAttribute + " data-record-size=\"" + std::to_string(size) + "\"";
        if (rate->atLeast) {
            drawBand(svg, input, {x - halfBand, plot.frame.top + 1, x + halfBand, plot.rates.at(rate->low)}, *rate,
                     tooltip, "data-band-panel=\"" + program + "\"" + figure);
            continue;
        }
        svg.add("<g class=\"estimate\"><title>" + xmlText(tooltip) + "</title>");
        if (rate->hasInterval() && rate->high > rate->low)
            drawInterval(svg, *rate, true, x, plot.rates.at(rate->low), plot.rates.at(rate->high),
                         std::isinf(rate->high), colourOf(input));
        marker(svg, input, x, plot.rates.at(rate->estimate),
               "data-panel=\"" + program + "\"" + figure + " data-series=\"" + std::to_string(input) + "\" " +
                   estimateAttributes(*rate),
               layout.radius,
               rate->coarse);
        svg.add("</g>");
    }
    return last;
}

// Labels that would overlap are moved apart, downwards.
void drawSeriesLabels(Svg& svg, std::vector<SeriesLabel> labels)
{
    std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    for (std::size_t i = 1; i < labels.size(); ++i)
        labels[i].y = std::max(labels[i].y, labels[i - 1].y + 10);
    for (const SeriesLabel& label : labels)
        svg.label(label.x, label.y, label.text,
                  std::string("font-size=\"9\" text-anchor=\"end\" class=\"regime\" fill=\"") + colourOf(label.input) +
                      "\"");
}

bool anySingleRun(const std::vector<DiskSeries>& inputs)
{
    for (const DiskSeries& series : inputs)
        for (const auto& rate : series.recordSizes)
            if (rate && !rate->hasInterval())
                return true;
    return false;
}

// The line under the panel's heading: what the rates are, the regime every series shares (or how
// many have each), and that a single run draws no interval.
std::string panelNote(const std::vector<DiskSeries>& inputs, const std::string& commonRegime,
                      const std::vector<std::string>& regimes)
{
    std::string note = "plain MB/s moved, not the report's credited KB/s";
    const std::string regime = !commonRegime.empty() ? "all inputs: " + commonRegime
                               : static_cast<int>(inputs.size()) > labelledSeriesLimit ? regimeCounts(regimes)
                                                                                       : "";
    if (!regime.empty())
        note += "; " + regime;
    if (anySingleRun(inputs))
        note += "; one run: no interval";
    return note;
}

// Seconds as the chart's texts show them: "0.01 s".
std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

// The step the report prints a single pass to, from the catalogue.
double passPrintedStep()
{
    return std::pow(10.0, -chartPassRows().front().seconds->decimals);
}

// The strip's words: the pass kinds it stands for, and the bands drawn in the plots.
std::string stripText(const std::vector<std::string>& hidden, bool bands)
{
    std::string names;
    for (const std::string& name : hidden)
        names += (names.empty() ? "" : ", ") + name;
    std::string text;
    if (!names.empty())
        text = "Below what the report prints: " + names + ", each under " +
               secondsText(resolutionTicks * passPrintedStep()) + " and printed to " + secondsText(passPrintedStep()) +
               ", too coarse for a figure; the record sizes' totals above include them";
    if (bands)
        text += std::string(names.empty() ? "" : ". ") + "Pale columns: below what the report prints, or 0 ms in "
                "every run; at least the rate at their foot";
    return text + ".";
}

// The pass kinds with a plot of their own, and the titles of those measured but printed too
// coarsely in every series, which the strip names instead.
struct PassKinds {
    std::vector<int> drawn;
    std::vector<std::string> hidden;
};

PassKinds passKindsOf(const std::vector<DiskSeries>& inputs)
{
    PassKinds kinds;
    for (int kind = 0; kind < chartPassKindCount; ++kind) {
        if (drawnPass(inputs, kind))
            kinds.drawn.push_back(kind);
        else if (measuredPass(inputs, kind))
            kinds.hidden.push_back(chartPassRows()[static_cast<std::size_t>(kind)].title);
    }
    return kinds;
}

// Every plot's rate scale spans every rate drawn in any of them; bands says whether some rate is
// known only from below.
struct RateSpan {
    AxisRange range;
    bool bands = false;
};

RateSpan rateSpanOf(const std::vector<DiskSeries>& inputs, const std::vector<int>& drawnKinds)
{
    RateSpan span;
    const auto include = [&span](const std::optional<RateEstimate>& rate) {
        if (!rate)
            return;
        span.range.include(rate->low);
        if (rate->atLeast) {
            span.bands = true;
            return;
        }
        span.range.include(rate->estimate);
        if (rate->hasInterval())
            span.range.include(rate->high);
    };
    for (const DiskSeries& series : inputs) {
        for (const auto& rate : series.recordSizes)
            include(rate);
        for (int kind : drawnKinds)
            for (const auto& rate : series.passes[kind])
                include(rate);
    }
    return span;
}

void drawHeading(Svg& svg, const std::vector<DiskSeries>& inputs, const std::string& commonRegime,
                 const std::vector<std::string>& regimes, const Box& panel)
{
    svg.label(panel.left, panel.top + 2, std::string(programName(Program::Orvane)) + ": transfer rate by record size",
              "font-size=\"13\" font-weight=\"bold\"");
    svg.label(panel.left, panel.top + 16, panelNote(inputs, commonRegime, regimes),
              "font-size=\"10\" font-style=\"italic\" fill=\"#444\" class=\"regime\"");
}

// The strip at the foot of the panel; returns its top.
double drawStrip(Svg& svg, const std::vector<std::string>& hiddenKinds, bool bands, const Box& panel)
{
    const std::vector<std::string> lines =
        wrappedToFit(visibleText(stripText(hiddenKinds, bands)), panel.right - panel.left - 12, stripFontSize, false, 4);
    const double height = static_cast<double>(lines.size()) * stripLineHeight + 6;
    const double top = panel.bottom - height;
    svg.add("<g class=\"below-print-strip\">");
    svg.add("<rect x=\"" + coordinate(panel.left) + "\" y=\"" + coordinate(top) + "\" width=\"" +
            coordinate(panel.right - panel.left) + "\" height=\"" + coordinate(height) + "\" fill=\"" + belowPrintFill +
            "\" rx=\"3\"/>");
    for (std::size_t i = 0; i < lines.size(); ++i)
        svg.label(panel.left + 6, top + 12 + stripLineHeight * static_cast<double>(i), lines[i],
                  "font-size=\"9.5\" fill=\"#333\"");
    svg.add("</g>");
    return top;
}

// Both axes' titles, the record sizes' above the strip (or the panel's foot, where there is none);
// returns the grid the plots share, between the titles.
Box drawAxisTitles(Svg& svg, const Box& panel, double stripTop, bool strip)
{
    const double axisTitleY = stripTop - (strip ? 5 : 2);
    svg.label((panel.left + 16 + panel.right) / 2, axisTitleY, "record size in bytes (log scale, K = 1024)",
              "font-size=\"11\" text-anchor=\"middle\"");
    constexpr double axisTitleWidth = 16;
    const Box grid{panel.left + axisTitleWidth, panel.top + 24, panel.right, axisTitleY - 12};
    svg.add("<text transform=\"translate(" + coordinate(panel.left + 10) + "," + coordinate((grid.top + grid.bottom) / 2) +
            ") rotate(-90)\" text-anchor=\"middle\" font-size=\"11\">megabytes moved per second (log scale)</text>");
    return grid;
}

SeriesLayout layoutOf(std::size_t seriesCount)
{
    SeriesLayout layout;
    layout.count = static_cast<int>(seriesCount);
    layout.spread = std::min(3.0, 2 * largestOffset / std::max(1, layout.count));
    layout.radius = layout.count > 8 ? 2.6 : 3.5;
    return layout;
}

// The record sizes' plot fills the grid when no pass has one of its own; else it takes the upper
// part and the pass plots share the rest, side by side for two, two by two for more.
double passRowsOf(std::size_t passPlots)
{
    return passPlots == 0 ? 0 : passPlots <= 2 ? 1 : 2;
}

double recordSizePlotBottom(const Box& grid, std::size_t passPlots)
{
    if (passPlots == 0)
        return grid.bottom;
    return grid.top + (grid.bottom - grid.top) * (passRowsOf(passPlots) == 1 ? 0.52 : 0.40);
}

// The plot of each record size's four passes together, with the series' regimes beside their
// last points where the series differ in regime and are few enough to label.
void drawRecordSizePlot(Svg& svg, const std::vector<DiskSeries>& inputs, const AxisRange& range, const Box& grid,
                        double bottom, const std::string& commonRegime, const SeriesLayout& layout)
{
    const Box frame{grid.left + 34, grid.top + 16, grid.right - 8, bottom - 18};
    const RatePlot plot{frame, decadesAround(range, frame.bottom, frame.top)};
    drawFrame(svg, plot, chartRecordSizeRow().title + ": recovered from the report's totals", grid.top + 11);
    std::vector<SeriesLabel> labels;
    for (int s = 0; s < layout.count; ++s) {
        const DiskSeries& series = inputs[static_cast<std::size_t>(s)];
        const auto [lastX, lastY] =
            drawSeries(svg, plot, series, series.recordSizes, chartRecordSizeRow().title, "", layout, s);
        if (commonRegime.empty() && layout.count <= labelledSeriesLimit && !series.regime.empty() && lastX > 0)
            labels.push_back({lastX - 7, lastY + 12, series.regime, series.input});
    }
    drawSeriesLabels(svg, labels);
}

// A plot of each pass kind drawn, in the grid below top, on the record sizes' rate scale.
void drawPassPlots(Svg& svg, const std::vector<DiskSeries>& inputs, const std::vector<int>& drawnKinds,
                   const AxisRange& range, const Box& grid, double top, const std::string& commonRegime,
                   const SeriesLayout& layout)
{
    const std::size_t passPlots = drawnKinds.size();
    svg.label(grid.left, top + 10, "Single passes, printed to " + secondsText(passPrintedStep()) + ": limits only",
              "font-size=\"10\" font-style=\"italic\" fill=\"#444\"");
    const double columns = passPlots == 1 ? 1 : 2;
    const double cellWidth = (grid.right - grid.left) / columns;
    const double cellHeight = (grid.bottom - top - 12) / passRowsOf(passPlots);
    for (std::size_t i = 0; i < passPlots; ++i) {
        const int kind = drawnKinds[i];
        const double cellLeft = grid.left + static_cast<double>(i % 2) * cellWidth;
        const double cellTop = top + 12 + static_cast<double>(i / 2) * cellHeight;
        const Box frame{cellLeft + 34, cellTop + 16, cellLeft + cellWidth - 8, cellTop + cellHeight - 18};
        const RatePlot plot{frame, decadesAround(range, frame.bottom, frame.top)};
        const ChartRow& row = chartPassRows()[static_cast<std::size_t>(kind)];
        const std::string& title = row.title;
        // Where the write passes reached the drive and the reads did not, each plot says which.
        const std::string passRegime = diskPassRegime(commonRegime, *row.seconds);
        drawFrame(svg, plot, passRegime != commonRegime ? title + " (" + passRegime + ")" : title, cellTop + 11);
        for (int s = 0; s < layout.count; ++s) {
            const DiskSeries& series = inputs[static_cast<std::size_t>(s)];
            drawSeries(svg, plot, series, series.passes[kind], title, " data-pass=\"" + std::to_string(kind) + "\"",
                       layout, s);
        }
    }
}

}  // namespace

void drawDiskPanel(Svg& svg, const std::vector<DiskSeries>& inputs, const Box& panel)
{
    const PassKinds kinds = passKindsOf(inputs);
    const RateSpan rates = rateSpanOf(inputs, kinds.drawn);
    std::vector<std::string> regimes;
    for (const DiskSeries& series : inputs)
        regimes.push_back(series.regime);
    const std::string commonRegime = sharedRegime(regimes);

    drawHeading(svg, inputs, commonRegime, regimes, panel);
    const bool strip = !kinds.hidden.empty() || rates.bands;
    const double stripTop = strip ? drawStrip(svg, kinds.hidden, rates.bands, panel) : panel.bottom;
    const Box grid = drawAxisTitles(svg, panel, stripTop, strip);
    const SeriesLayout layout = layoutOf(inputs.size());
    const double recordSizesBottom = recordSizePlotBottom(grid, kinds.drawn.size());
    drawRecordSizePlot(svg, inputs, rates.range, grid, recordSizesBottom, commonRegime, layout);
    if (!kinds.drawn.empty())
        drawPassPlots(svg, inputs, kinds.drawn, rates.range, grid, recordSizesBottom + 2, commonRegime, layout);
}

// orvane's panel: four small plots, one per pass kind, of megabytes per second against record
// size, both on logarithmic axes and all four on one rate scale, so the passes compare at a glance.
#include <algorithm>
#include <cmath>

#include "results/chart/log_axis.h"
#include "results/chart/marks.h"
#include "results/chart/panels.h"

namespace {

// Series are drawn side by side at each record size, at most this far from its tick either way,
// so equal rates do not hide one another.
constexpr double largestOffset = 12;

// One of the four plots: its frame and its two axes.
struct PassPlot {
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

int recordSizeAt(int step)
{
    return chartRecordSizes()[static_cast<std::size_t>(step)];
}

// A series' regime is labelled once, in the first of the four plots where it has a point.
int firstDrawnKind(const DiskSeries& series)
{
    for (int kind = 0; kind < chartPassKindCount; ++kind)
        for (const auto& rate : series.rates[kind])
            if (rate)
                return kind;
    return -1;
}

void drawFrame(Svg& svg, const PassPlot& plot, const std::string& title, double titleY)
{
    const Box& frame = plot.frame;
    svg.label((frame.left + frame.right) / 2, titleY, title, "font-size=\"11\" font-weight=\"bold\" text-anchor=\"middle\"");
    for (double tick : ticksOf(plot.rates)) {
        svg.line(frame.left, plot.rates.at(tick), frame.right, plot.rates.at(tick), gridLine);
        svg.label(frame.left - 3, plot.rates.at(tick) + 3, tickLabel(tick), tickText + " text-anchor=\"end\"");
    }
    for (int size : chartRecordSizes()) {
        svg.line(plot.x(size), frame.bottom, plot.x(size), frame.bottom + 3, axisLine);
        svg.label(plot.x(size), frame.bottom + 13, size < 1024 ? std::to_string(size) : std::to_string(size / 1024) + "K",
                  tickText + " text-anchor=\"middle\"");
    }
    svg.add("<rect x=\"" + coordinate(frame.left) + "\" y=\"" + coordinate(frame.top) + "\" width=\"" +
            coordinate(frame.right - frame.left) + "\" height=\"" + coordinate(frame.bottom - frame.top) +
            "\" fill=\"none\" " + axisLine + "/>");
}

// A pass of 0 s: a hollow triangle on the axis, pointing down.
void drawZeroSpan(Svg& svg, const PassPlot& plot, double x, int input, int recordSize)
{
    const double bottom = plot.frame.bottom;
    svg.add("<polygon class=\"below-resolution\" points=\"" + coordinate(x - 3.5) + "," + coordinate(bottom - 7) + " " +
            coordinate(x + 3.5) + "," + coordinate(bottom - 7) + " " + coordinate(x) + "," + coordinate(bottom - 1) +
            "\" fill=\"none\" stroke=\"" + colourOf(input) + "\" data-series=\"" + std::to_string(input) +
            "\" data-record-size=\"" + std::to_string(recordSize) + "\"/>");
}

void drawWhisker(Svg& svg, const PassPlot& plot, double x, int input, const RateRange& rate)
{
    const std::string style = std::string("stroke=\"") + colourOf(input) + "\" stroke-width=\"1\"";
    const double low = plot.rates.at(rate.minimum);
    const double high = plot.rates.at(rate.maximum);
    svg.add("<g class=\"whisker\" data-series=\"" + std::to_string(input) + "\" data-minimum=\"" +
            exactNumber(rate.minimum) + "\" data-maximum=\"" + exactNumber(rate.maximum) + "\">");
    svg.line(x, low, x, high, style);
    svg.line(x - 2, low, x + 2, low, style);
    svg.line(x - 2, high, x + 2, high, style);
    svg.add("</g>");
}

// One series in one plot: its line through the medians (broken where a pass measured 0 s), the
// whiskers and the markers. Returns where its last point is, or x 0 when it has none.
std::pair<double, double> drawSeries(Svg& svg, const PassPlot& plot, const DiskSeries& series, int kind, double offset,
                                     double radius)
{
    const std::string program(programName(Program::Orvane));
    const int input = series.input;
    std::string path;
    std::pair<double, double> last{0, 0};
    for (int step = 0; step < chartRecordSizeCount; ++step) {
        const auto& rate = series.rates[kind][step];
        const double x = plot.x(recordSizeAt(step)) + offset;
        if (!rate) {
            path += " ";
            drawZeroSpan(svg, plot, x, input, recordSizeAt(step));
            continue;
        }
        const double y = plot.rates.at(rate->median);
        path += path.empty() || path.back() == ' ' ? 'M' : 'L';
        path += coordinate(x) + "," + coordinate(y);
        last = {x, y};
    }
    svg.add("<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colourOf(input) + "\" stroke-width=\"1.6\"" +
            dashesOf(input) + "/>");
    for (int step = 0; step < chartRecordSizeCount; ++step) {
        const auto& rate = series.rates[kind][step];
        if (!rate)
            continue;
        const double x = plot.x(recordSizeAt(step)) + offset;
        if (rate->maximum > rate->minimum)
            drawWhisker(svg, plot, x, input, *rate);
        marker(svg, input, x, plot.rates.at(rate->median),
               "data-panel=\"" + program + "\" data-pass=\"" + std::to_string(kind) + "\" data-series=\"" +
                   std::to_string(input) + "\" data-record-size=\"" + std::to_string(recordSizeAt(step)) +
                   "\" data-value=\"" + exactNumber(rate->median) + "\"",
               radius, rate->coarse);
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

// The line under the panel's heading: the regime every series shares (or how many have each), and
// what the hollow and 0 s marks ask of the user.
std::string panelNote(const std::vector<DiskSeries>& inputs, const std::string& commonRegime,
                      const std::vector<std::string>& regimes)
{
    bool zero = false;
    bool coarse = false;
    for (const DiskSeries& series : inputs)
        for (const auto& kind : series.rates)
            for (const auto& rate : kind) {
                zero = zero || !rate;
                coarse = coarse || (rate && rate->coarse);
            }
    std::string note = !commonRegime.empty() ? "all inputs: " + commonRegime
                       : static_cast<int>(inputs.size()) > labelledSeriesLimit ? regimeCounts(regimes)
                                                                               : "";
    if (coarse || zero)
        note += std::string(note.empty() ? "" : "; ") + (coarse ? "\u25CB < 3 clock ticks" : "") +
                (coarse && zero ? ", " : "") + (zero ? "\u25BD 0 s" : "") + ": use a larger file";
    return note;
}

}  // namespace

void drawDiskPanel(Svg& svg, const std::vector<DiskSeries>& inputs, const Box& panel)
{
    AxisRange range;
    for (const DiskSeries& series : inputs)
        for (const auto& kind : series.rates)
            for (const auto& rate : kind)
                if (rate) {
                    range.include(rate->minimum);
                    range.include(rate->maximum);
                }
    std::vector<std::string> regimes;
    for (const DiskSeries& series : inputs)
        regimes.push_back(series.regime);
    const std::string commonRegime = sharedRegime(regimes);

    svg.label(panel.left, panel.top + 2, std::string(programName(Program::Orvane)) + ": transfer rate of each pass",
              "font-size=\"13\" font-weight=\"bold\"");
    const std::string note = panelNote(inputs, commonRegime, regimes);
    if (!note.empty())
        svg.label(panel.left, panel.top + 16, note, "font-size=\"10\" font-style=\"italic\" fill=\"#444\" class=\"regime\"");

    constexpr double axisTitleWidth = 16;
    const double gridLeft = panel.left + axisTitleWidth;
    const double gridTop = panel.top + 24;
    const double gridBottom = panel.bottom - 16;
    const double cellWidth = (panel.right - gridLeft) / 2;
    const double cellHeight = (gridBottom - gridTop) / 2;
    svg.add("<text transform=\"translate(" + coordinate(panel.left + 10) + "," + coordinate((gridTop + gridBottom) / 2) +
            ") rotate(-90)\" text-anchor=\"middle\" font-size=\"11\">megabytes per second (log scale)</text>");
    svg.label((gridLeft + panel.right) / 2, panel.bottom - 2, "record size in bytes (log scale, K = 1024)",
              "font-size=\"11\" text-anchor=\"middle\"");

    const int seriesCount = static_cast<int>(inputs.size());
    const double spread = std::min(3.0, 2 * largestOffset / std::max(1, seriesCount));
    const double radius = seriesCount > 8 ? 2.6 : 3.5;
    for (int kind = 0; kind < chartPassKindCount; ++kind) {
        const double cellLeft = gridLeft + (kind % 2) * cellWidth;
        const double cellTop = gridTop + (kind / 2) * cellHeight;
        const Box frame{cellLeft + 34, cellTop + 16, cellLeft + cellWidth - 8, cellTop + cellHeight - 18};
        const PassPlot plot{frame, decadesAround(range, frame.bottom, frame.top)};
        drawFrame(svg, plot, chartPassRows()[static_cast<std::size_t>(kind)].title, cellTop + 11);
        std::vector<SeriesLabel> labels;
        for (int s = 0; s < seriesCount; ++s) {
            const DiskSeries& series = inputs[static_cast<std::size_t>(s)];
            const auto [lastX, lastY] = drawSeries(svg, plot, series, kind, (s - (seriesCount - 1) / 2.0) * spread, radius);
            if (commonRegime.empty() && seriesCount <= labelledSeriesLimit && !series.regime.empty() && lastX > 0 &&
                kind == firstDrawnKind(series))
                labels.push_back({lastX - 7, lastY + 12, series.regime, series.input});
        }
        drawSeriesLabels(svg, labels);
    }
}

// The steps of benchlog plot between reading an input and writing its chart, without the files.
#include "results/fuzz/plot_one_input.h"

#include <cstdio>

#include "results/chart/chart_input.h"
#include "results/chart/series_from_reports.h"
#include "results/chart/svg_chart.h"

std::string chartOfBytes(std::string_view bytes)
{
    static std::FILE* const discard = std::fopen("/dev/null", "w");
    ChartInput input;
    const InputOutcome outcome = readChartText("fuzz", std::string(bytes), input, discard);
    if (!outcome.readable || outcome.blocks == 0)
        return "";
    const std::vector<ChartInput> inputs{input};
    // The first line's bytes as the user's title, or the default title when it is empty.
    const std::string_view firstLine = bytes.substr(0, std::min(bytes.find('\n'), std::size_t{200}));
    const std::string title = firstLine.empty() ? defaultChartTitle(inputs) : std::string(firstLine);
    const ChartData data = chartDataFrom(inputs, title);
    if (data.disk.empty() && data.system.empty())
        return "";
    return svgChart(data);
}

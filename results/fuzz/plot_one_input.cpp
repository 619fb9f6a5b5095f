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
    // A stream over the bytes themselves: read as plot reads a file, with no file to make.
    std::FILE* file = bytes.empty() ? nullptr : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    const InputOutcome outcome = file != nullptr ? readChartStream("fuzz", file, input, discard) : InputOutcome{};
    if (file != nullptr)
        std::fclose(file);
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

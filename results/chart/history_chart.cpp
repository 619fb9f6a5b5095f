// PLACEHOLDER, to be replaced by the trend chart's real implementation when the branches are
// merged: a minimal valid SVG that only names its series, so the history page can be built and
// tested before the chart exists.
#include "results/chart/history_chart.h"

#include "results/chart/svg_writer.h"

std::string historyChartSvg(const std::vector<Series>& series, const std::vector<SeriesCheck>& checks,
                            const std::string& title)
{
    (void)checks;
    const int height = 40 + 16 * static_cast<int>(series.size());
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" "
                      "height=\"" + std::to_string(height) + "\" viewBox=\"0 0 800 " + std::to_string(height) + "\">\n";
    svg += "<title>" + xmlText(title) + "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"10\" y=\"20\" font-size=\"14\">" + xmlText(title) + "</text>\n";
    for (std::size_t s = 0; s < series.size(); ++s)
        svg += "<text x=\"10\" y=\"" + std::to_string(40 + 16 * s) + "\" font-size=\"11\">" +
               xmlText(series[s].build + " " + series[s].figure + " (" + series[s].unit + ")") + "</text>\n";
    return svg + "</svg>\n";
}

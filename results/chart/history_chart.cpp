// PLACEHOLDER, to be replaced at merge by the trend chart itself: a valid SVG that names each
// series and draws nothing else.
#include "results/chart/history_chart.h"

#include "results/chart/svg_writer.h"

std::string historyChartSvg(const std::vector<Series>& series, const std::vector<SeriesCheck>&,
                            const std::string& title)
{
    const auto escaped = [](const std::string& text) { return xmlText(text); };
    const std::size_t height = 40 + 20 * series.size();
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "width=\"640\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 640 " +
                      std::to_string(height) + "\">\n<title>" + escaped(title) + "</title>\n";
    svg += "<text x=\"10\" y=\"20\">" + escaped(title) + "</text>\n";
    for (std::size_t at = 0; at < series.size(); ++at)
        svg += "<text x=\"10\" y=\"" + std::to_string(40 + 20 * at) + "\">" +
               escaped(series[at].build + " " + series[at].figure) + "</text>\n";
    svg += "</svg>\n";
    return svg;
}

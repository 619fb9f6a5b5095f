#include "results/chart/history_chart.h"

std::string historyChartSvg(const std::vector<Series>&, const std::vector<SeriesCheck>&, const std::string&)
{
    return "";
}

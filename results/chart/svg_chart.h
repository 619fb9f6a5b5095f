// Draws ChartData as one SVG document: the title, an orvane panel and a veskar panel side by side
// when both programs are in the inputs, a key to the regime words the panels use, and the legend.
// Every plotted mark carries its figure in data- attributes, so tests and scripts can check what
// was drawn against what was read.
#pragma once

#include <string>

#include "results/chart/series.h"

struct ChartSize {
    int width = 0;
    int height = 0;
};

// 800 x 500, taller only when the legend needs more than two rows.
ChartSize chartSizeFor(const ChartData& data);

std::string svgChart(const ChartData& data);

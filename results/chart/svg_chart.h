// Draws ChartData as one SVG document: an orvane panel (rate of each pass kind against record
// size, both on logarithmic axes, one series per input with minimum-maximum whiskers) and a
// veskar panel (horizontal bars of each row's rate per input), side by side when both programs
// are in the inputs. Every plotted mark carries its figure in data- attributes, so tests and
// scripts can check what was drawn against what was read.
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

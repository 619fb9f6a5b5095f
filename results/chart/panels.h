// The chart's two panels, each drawn into its box: orvane's rate of each pass kind against record
// size (disk_panel.cpp: four small plots, both axes logarithmic, one line per series with
// minimum-maximum whiskers) and veskar's rate of each row as horizontal bars per series
// (system_panel.cpp).
#pragma once

#include <vector>

#include "results/chart/series.h"
#include "results/chart/svg_writer.h"

void drawDiskPanel(Svg& svg, const std::vector<DiskSeries>& series, const Box& panel);
void drawSystemPanel(Svg& svg, const std::vector<SystemSeries>& series, const Box& panel);

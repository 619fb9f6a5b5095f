// plot's two panels (the fleet's chart has its own, fleet_panel.h), each drawn into its box:
// orvane's plain megabytes moved per second against record size (disk_panel.cpp: each record
// size's four passes together, then the single passes the report prints finely enough, both
// axes logarithmic, one line per series with its intervals) and veskar's rate of each row as
// horizontal bars per series (system_panel.cpp).
#pragma once

#include <vector>

#include "results/chart/series.h"
#include "results/chart/svg_writer.h"

void drawDiskPanel(Svg& svg, const std::vector<DiskSeries>& series, const Box& panel);
void drawSystemPanel(Svg& svg, const std::vector<SystemSeries>& series, const Box& panel);

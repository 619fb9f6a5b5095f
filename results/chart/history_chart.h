// The trend chart of figures over sessions: each session's estimate with its 95 % interval,
// bounds drawn as bounds (a bar without a point), and each change point marked at its session
// and named with its step.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/change_points.h"

// One SVG document, a panel per series; checks[i] belongs to series[i] (checks may be empty, and
// then no change is marked).
std::string historyChartSvg(const std::vector<Series>& series,
                            const std::vector<SeriesCheck>& checks, const std::string& title);

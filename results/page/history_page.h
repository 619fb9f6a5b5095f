// The page of a figure's history over sessions (benchlog history show --html): the newest
// sessions' verdicts first, the trend chart (chart/history_chart.h) with each session's interval
// and the change points named, and per series the change points in words and its sessions as a
// table. It takes the records of analysis/change_points.h and knows nothing of the store.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/change_points.h"
#include "results/analysis/history_tables.h"
#include "results/formats/table.h"

// "+12.3 % (+8.0 .. +16.1 %) from session 7 (2027-01-02T10:00:00Z), slower, still holding"
std::string changeText(const Series& series, const LevelChange& change);

// checks[i] belongs to series[i]; checks may be empty (then nothing is judged or marked).
std::string historyPage(const std::vector<Series>& series, const std::vector<SeriesCheck>& checks,
                        const std::string& title);

// The page of benchlog run's results: what ran and how it ended first, then per results file the
// builds, the machine's facts and regimes, every figure's estimate and 95 % interval (a bound as
// its limits) with a strip of its runs beside it, and the chart of them all. The tables are the
// very tables run prints (summary_table.h), rebuilt from the file's statistics.
#pragma once

#include <string>
#include <vector>

#include "results/page/run_record.h"

// chartSvg is the chart of every record together (chart/svg_chart.h); "" for none.
std::string runPage(const std::vector<RunRecord>& records, const std::string& chartSvg, const std::string& title);

// The sentence the page opens with for one record: where it ran, what, and how it ended.
std::string runAnswer(const RunRecord& record);

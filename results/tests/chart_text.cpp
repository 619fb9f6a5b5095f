/*
 * Folds the runs, in order, into one ChartInput and returns the runs it kept.
 */
#include "results/tests/chart_text.h"

std::vector<ChartRun> chartRunsOf(const std::vector<Report>& runs)
{
    ChartInput input;
    for (const Report& run : runs)
        keepChartRun(input, run);
    return std::move(input.runs);
}

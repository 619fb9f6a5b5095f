// Turns the inputs of benchlog plot into ChartData: one legend entry per input, build and (for
// orvane) drive and file size, in the order the inputs and their runs came.
#pragma once

#include <string>
#include <vector>

#include "results/chart/chart_input.h"
#include "results/chart/series.h"

// Each rate is its estimate over the repetitions with its 95 % interval (estimators.h): the
// work over the estimated span. orvane's rates are plain megabytes per second, the bytes the
// passes moved: the file size per pass, four times it for a record size's four passes together.
// veskar's rows join the entry of orvane's of the same input and build variant where there is
// one, so both panels show an input in one colour.
ChartData chartDataFrom(const std::vector<ChartInput>& inputs, const std::string& title);

// The title when the user gave none: for one results file, its host, repetitions and start;
// else the input or how many there are.
std::string defaultChartTitle(const std::vector<ChartInput>& inputs);

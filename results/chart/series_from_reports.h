// Turns the inputs of benchlog plot into ChartData: one legend entry per input, build and (for
// orvane) drive and file size, in the order the inputs and their runs came.
#pragma once

#include <string>
#include <vector>

#include "results/chart/chart_input.h"
#include "results/chart/series.h"

// The rates are medians with their minimum and maximum over the repetitions. orvane's rate of a
// pass is the file size over its seconds (megabytes per second), the bytes it actually moved.
// veskar's rows join the entry of orvane's of the same input and build variant where there is
// one, so both panels show an input in one colour.
ChartData chartDataFrom(const std::vector<ChartInput>& inputs, const std::string& title);

// The title when the user gave none: for one results file, its host, repetitions and start;
// else the input or how many there are.
std::string defaultChartTitle(const std::vector<ChartInput>& inputs);

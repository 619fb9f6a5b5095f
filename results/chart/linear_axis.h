// Linear value axes of the fleet's and the history's panels: some five round steps (1, 2 or 5
// times a power of ten) over the range, its limits rounded out to whole steps.
#pragma once

struct LinearAxis {
    double low = 0;
    double high = 1;
    double step = 0.25;
};

// Two to seven steps once the limits are rounded out. Near the ends of the doubles (a document's
// 1e308 or 5e-324) the rounding overflows or underflows; such a range keeps its own limits, in
// four even steps.
LinearAxis roundAxis(double low, double high);

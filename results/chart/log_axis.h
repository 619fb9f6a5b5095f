// Logarithmic axes: the span around the data, where their ticks fall and how they are labelled.
// Any finite positive numbers give an axis from one of 1, 2 or 5 times a power of ten to another
// within the range of a double; numbers beyond it (infinite, zero, negative, not a number) are
// left out of the range and drawn at the axis end, so no input can make the ticks endless.
#pragma once

#include <string>
#include <vector>

struct LogScale {
    int lowDecade = 0;  // the decades the axis lies within, 10^lowDecade to 10^highDecade
    int highDecade = 1;
    double lowEnd = 0.0;  // the axis' ends, as logarithms: 1, 2 or 5 times a power of ten
    double highEnd = 1.0;
    double from = 0.0;  // pixel positions of the two ends
    double to = 1.0;

    double low() const;
    double high() const;
    // The pixel position of value; values beyond the ends (and 0, infinity, NaN) at the ends.
    double at(double value) const;
};

// The values an axis must show; those a log axis cannot place are ignored.
struct AxisRange {
    double smallest = 0.0;
    double largest = 0.0;
    void include(double value);
};

// The steps of 1, 2 and 5 times a power of ten around the range with a little room beyond its
// ends, so no mark sits on the frame; one decade, 1 to 10, when the range holds nothing. Whole
// decades would leave an interval of a few percent a pixel or two high: a range of 950 to 9300
// takes 500 to 20k, where whole decades took 100 to 100k.
LogScale decadesAround(const AxisRange& range, double from, double to);

// Decades, and 2 and 5 times them where a decade has room; where the decades are too many for
// their labels, every second, fifth, tenth... decade; the two ends where no decade falls between.
std::vector<double> ticksOf(const LogScale& scale);

// 1, 10, 100, 1k ... 1T, 2 and 5 times those, and powers of ten beyond: "1e18", "5e-5".
std::string tickLabel(double value);

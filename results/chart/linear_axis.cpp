/*
 * Takes a fifth of the range and rounds it up to 1, 2, 5 or 10 times a power of ten, then moves
 * both limits outwards to multiples of that step.
 */
#include "results/chart/linear_axis.h"

#include <cmath>
#include <initializer_list>

LinearAxis roundAxis(double low, double high)
{
    const double raw = (high - low) / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * power;
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * power >= raw) {
            step = factor * power;
            break;
        }
    const LinearAxis rounded{std::floor(low / step) * step, std::ceil(high / step) * step, step};
    const double steps = (rounded.high - rounded.low) / step;
    // The negated comparisons also catch NaN.
    if (!(step > 0) || !std::isfinite(rounded.low) || !std::isfinite(rounded.high) || !(steps >= 1 && steps <= 8))
        return {low, high, (high - low) / 4};
    return rounded;
}

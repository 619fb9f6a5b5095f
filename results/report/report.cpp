// Reading a printed figure as a number, and which way is better for it.
#include "results/report/report.h"

#include <cstdlib>

std::optional<double> figureValue(const Figure& figure)
{
    if (figure.printed.empty())
        return std::nullopt;
    return std::strtod(figure.printed.c_str(), nullptr);
}

bool lowerIsBetter(const Figure& figure)
{
    return figure.unit == "s";
}

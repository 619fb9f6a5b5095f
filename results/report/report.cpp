// Reading a printed figure as a number.
#include "results/report/report.h"

#include <cstdlib>

std::optional<double> figureValue(const Figure& figure)
{
    if (figure.printed.empty())
        return std::nullopt;
    return std::strtod(figure.printed.c_str(), nullptr);
}

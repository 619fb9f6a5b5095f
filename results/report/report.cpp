// Reading a printed figure as a number, and finding what the catalogue knows of it.
#include "results/report/report.h"

#include <cstdlib>

std::optional<double> figureValue(const Figure& figure)
{
    if (figure.printed.empty())
        return std::nullopt;
    return std::strtod(figure.printed.c_str(), nullptr);
}

const FigureKind* catalogueKindOf(std::optional<Program> program, const Figure& figure)
{
    return program ? findFigureKind(*program, figure.name, figure.recordSize, figure.unit) : nullptr;
}

// Fixed-width text: one table per build, the figures in the order the program prints them.
#include "results/run/summary_table.h"

#include <cstdio>

#include "results/analysis/regime.h"

namespace {

// Seconds with a decimal more than the programs print (a median of two readings can fall
// between them), everything else in whole units, never in exponent notation.
std::string valueText(const FigureSummary& figure, double value)
{
    char text[64];
    if (figure.unit == "s")
        std::snprintf(text, sizeof text, "%.*f", figure.program == "orvane" ? 3 : 4, value);
    else
        std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

std::string rangeText(const FigureSummary& figure, double low, double high)
{
    return valueText(figure, low) + ".." + valueText(figure, high);
}

}  // namespace


std::string summaryTable(const std::vector<FigureSummary>& figures, const std::map<std::string, std::string>& buildNotes)
{
    std::string text;
    std::string currentBuild;
    bool anyBelowResolution = false;
    char line[256];
    for (const FigureSummary& figure : figures) {
        if (figure.build != currentBuild || text.empty()) {
            currentBuild = figure.build;
            const auto note = buildNotes.find(figure.build);
            text += (text.empty() ? "" : "\n") + figure.build +
                    (note != buildNotes.end() && !note->second.empty() ? " (" + note->second + ")" : "") + "\n";
            std::snprintf(line, sizeof line, "  %-18s %5s %-5s %3s %12s %25s %25s %6s  %s\n", "figure", "size", "unit",
                          "n", "median", "quartiles", "min..max", "IQR%", "regime");
            text += line;
        }
        anyBelowResolution = anyBelowResolution || figure.regime == belowResolutionRegime;
        if (figure.n == 0) {
            std::snprintf(line, sizeof line, "  %-18s %5s %-5s %3d %12s %25s %25s %6s  %s\n", figure.figure.c_str(),
                          figure.recordSize.c_str(), figure.unit.c_str(), 0, "n/a", "", "", "", figure.regime.c_str());
        } else {
            std::snprintf(line, sizeof line, "  %-18s %5s %-5s %3d %12s %25s %25s %5.0f%%  %s\n", figure.figure.c_str(),
                          figure.recordSize.c_str(), figure.unit.c_str(), figure.n,
                          valueText(figure, figure.median).c_str(),
                          rangeText(figure, figure.lowerQuartile, figure.upperQuartile).c_str(),
                          rangeText(figure, figure.minimum, figure.maximum).c_str(), relativeSpread(figure),
                          figure.regime.c_str());
        }
        text += line;
    }
    if (anyBelowResolution)
        text += std::string("\n") + belowResolutionAdvice + ".\n";
    return text;
}
